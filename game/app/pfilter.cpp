/*
 * Rewrites listed words in a text in a single pass from left to right. QuorletWords copies
 * non-letters as they come, gathers each run of letters, looks the whole run up with PfilterFind
 * and appends either the run or its replacement. The input is not changed, and replacements are
 * not scanned again.
 */
#include "game/app/pfilter.h"

#include <cstddef>

// Entries must be lower case, since PfilterFind lowers only the text's letters before comparing.
const QuorletVariant kQuorletVariants[17] = {
    {"nub", false},      {"nubs", true},      {"nubbo", false},    {"nubboo", false},   {"nubbie", false},
    {"nubbit", false},   {"nubbot", false},   {"nubbos", true},    {"nubboes", true},   {"nubbies", true},
    {"nubbits", true},   {"nubbling", false}, {"nubbykin", false}, {"nubbette", false}, {"nubblings", true},
    {"nubbykins", true}, {"nubbettes", true},
};

namespace {

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(unsigned char c) { return IsUpper(c) || IsLower(c); }
unsigned char Lower(unsigned char c) { return IsUpper(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

// The variant the n letters at p spell, ignoring ASCII case; null for none.
const QuorletVariant* PfilterFind(const std::string& text, size_t p, size_t n) {
    for (const QuorletVariant& v : kQuorletVariants) {
        size_t i = 0;
        while (i < n && v.word[i] &&
               static_cast<unsigned char>(v.word[i]) == Lower(static_cast<unsigned char>(text[p + i])))
            ++i;
        // Both must end together: "nubs" does not match the entry "nub", nor does "nu".
        if (i == n && v.word[i] == 0) return &v;
    }
    return nullptr;
}

}  // namespace

std::string QuorletWords(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    size_t p = 0;
    while (p < text.size()) {
        if (!IsLetter(static_cast<unsigned char>(text[p]))) {
            out += text[p++];
            continue;
        }
        size_t end = p;
        bool anyLower = false;
        while (end < text.size() && IsLetter(static_cast<unsigned char>(text[end]))) {
            anyLower = anyLower || IsLower(static_cast<unsigned char>(text[end]));
            ++end;
        }
        const size_t n = end - p;
        // The bounds are the shortest and longest table entries, so a longer variant added to the
        // table would need them widened.
        const QuorletVariant* v = (n >= 3 && n <= 9) ? PfilterFind(text, p, n) : nullptr;
        if (!v) {
            out.append(text, p, n);
        } else {
            std::string word = v->plural ? "quorlets" : "quorlet";
            // "NUBS" becomes "QUORLETS" and "Nub" becomes "Quorlet"; mixed case with a small first
            // letter, such as "nUB", gives "quorlet".
            if (!anyLower) {
                for (char& c : word) c = static_cast<char>(c - ('a' - 'A'));
            } else if (IsUpper(static_cast<unsigned char>(text[p]))) {
                word[0] = 'Q';
            }
            out += word;
        }
        p = end;
    }
    return out;
}

String QuorletWords(const String& text) {
    const std::string rewritten = QuorletWords(std::string(text.c()));
    return String(rewritten.c_str());
}

void SetupPFilter() {}
