// Any bytes as a level text: the rewrite keeps every byte that is not an
// ASCII letter in order, changes nothing on a second pass, and the String
// form agrees with the text up to its first zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/pfilter.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string NonLetters(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!IsLetter(c)) out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string out = QuorletWords(text);
    if (NonLetters(out) != NonLetters(text)) std::abort();
    if (QuorletWords(out) != out) std::abort();
    // Each replaced word had 3 letters at least and becomes 8 at most.
    if (out.size() > text.size() + (text.size() / 3 + 1) * 5) std::abort();

    const std::string head(text.c_str());
    const String filtered = QuorletWords(String(head.c_str()));
    if (std::strcmp(filtered.c(), QuorletWords(head).c_str()) != 0) std::abort();
    return 0;
}
