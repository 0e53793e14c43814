// The word filter over hostile text and replacements, against fixed small
// lists: it ends, and what it returns stays within a bound of the input and
// replacement sizes.
//
// Input: byte 0 bit 0 is the whole-word flag; the rest is the text, then a
// zero byte, then the replacement. With bit 1 set the rest is instead a list
// file of unwanted words, loaded and run over a fixed text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/kesp_wordfilter.h"
#include "engine/foundation/host.h"

namespace {

// The three lists, served from memory; nothing else exists.
struct ListHost : HostServices {
    char* ReadFile(const char* path, int* count) override {
        std::string p = path ? path : "";
        const char* text = "";
        if (p == "fuzz://list.txt") {
            *count = static_cast<int>(mList.size());
            char* bytes = new char[mList.size() + 1];
            std::memcpy(bytes, mList.data(), mList.size());
            bytes[mList.size()] = 0;
            return bytes;
        }
        if (p == "data://filter/badwords.txt")
            text = "AB\r\nABC\r\nCAT\r\nDOG\r\n#HX\r\nX\r\nZZZ\r\n\xc3\x84Q\r\n";
        else if (p == "data://filter/badwholewords.txt")
            text = "TWIT\r\nCD\r\n";
        else if (p == "data://filter/goodwords.txt")
            text = "CONCATENATE\r\nCATENATE\r\nDOGMA\r\n";
        const int n = static_cast<int>(std::strlen(text));
        *count = n;
        char* bytes = new char[n + 1];
        std::memcpy(bytes, text, static_cast<size_t>(n) + 1);
        return bytes;
    }
    void ConsoleLine(const char*) override {}
    std::string mList;
};

// A list from the input as the unwanted words, over a fixed text.
void RunList(ListHost& host, const uint8_t* data, size_t size) {
    host.mList.assign(reinterpret_cast<const char*>(data), size);
    WordFilter* kept = gWordFilter;
    WordFilter filter;
    filter.mBadWords.Load(String("fuzz://list.txt"));
    filter.mGoodWords.Load(String("data://filter/goodwords.txt"));
    gWordFilter = &filter;
    const std::string text = "the cat sat on a dogma mat, concatenate \xc3\x84q twit 12ab34 #hx";
    const String out = ProfanityFilter(String(text.c_str()), String("*"), false);
    if (std::strlen(out.c()) > (text.size() + 1) * 4) std::abort();
    IsProfanity(String(text.c_str()));
    gWordFilter = kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ListHost host;
    static bool installed = [] {
        SetHost(&host);
        LoadFilter();
        return true;
    }();
    (void)installed;
    if (size < 1) return 0;
    if (data[0] & 2) {
        RunList(host, data + 1, size - 1);
        return 0;
    }
    const bool whole = (data[0] & 1) != 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = rest.find('\0');
    std::string text = rest.substr(0, zero);
    std::string replacement = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
    replacement = replacement.substr(0, replacement.find('\0'));

    const String out = ProfanityFilter(String(text.c_str()), String(replacement.c_str()), whole);
    const bool found = WasProfanity();
    const size_t length = std::strlen(out.c());
    const size_t r = replacement.size() + 1;
    if (length > (text.size() + 1) * r * r) std::abort();
    if (!found && std::string(out.c()) != text) std::abort();
    const bool profane = IsProfanity(String(text.c_str()));
    if (profane != WasProfanity()) std::abort();
    return 0;
}
