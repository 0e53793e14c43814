#include "engine/app/kesp_wordfilter.h"

#include <algorithm>
#include <string>

WordFilter* gWordFilter = nullptr;
bool gWasProfanity = false;

namespace {

// isalnum of the C locale, on the byte as unsigned.
bool IsWordByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

size_t RunEnd(const std::string& s, size_t p) {
    while (p < s.size() && IsWordByte(s[p])) ++p;
    return p;
}

size_t RunStart(const std::string& s, size_t p) {
    while (p > 0 && IsWordByte(s[p - 1])) --p;
    return p;
}

// Exact test: the n bytes at p form a listed word.
bool Holds(const Dictionary& list, const std::string& s, size_t p, size_t n) {
    return n >= 2 && list.Exists(s.c_str() + p, static_cast<int>(n)) != 0;
}

// Prefix test: the length of the first listed word the text at p begins with.
size_t Prefix(const Dictionary& list, const std::string& s, size_t p) {
    return static_cast<size_t>(list.Exists(s.c_str() + p, -1));
}

}  // namespace

void LoadFilter() {
    if (!gWordFilter) gWordFilter = new WordFilter;
    gWordFilter->mBadWords.Load(String("data://filter/badwords.txt"));
    gWordFilter->mBadWholeWords.Load(String("data://filter/badwholewords.txt"));
    gWordFilter->mGoodWords.Load(String("data://filter/goodwords.txt"));
}

String ProfanityFilter(String text, String replacement, bool wholeWord) {
    if (!gWordFilter) LoadFilter();
    gWasProfanity = false;
    std::string s = text.c();
    const std::string r = replacement.c();
    if (s.empty()) return text;

    // Whole words.
    size_t p = 0;
    while (p < s.size()) {
        if (!IsWordByte(s[p])) {
            ++p;
            continue;
        }
        const size_t n = RunEnd(s, p) - p;
        if (Holds(gWordFilter->mBadWholeWords, s, p, n)) {
            gWasProfanity = true;
            s.replace(p, n, r);
            p += r.size() + 1;
        } else {
            p += n + 1;
        }
    }

    // Unwanted parts, also inside words.
    p = 0;
    while (p < s.size()) {
        const size_t a = Prefix(gWordFilter->mBadWords, s, p);
        if (a == 0) {
            ++p;
            continue;
        }
        size_t next = p + a + 1;
        if (IsWordByte(s[p])) {
            const size_t start = RunStart(s, p);
            const size_t n = RunEnd(s, p) - start;
            if (!Holds(gWordFilter->mGoodWords, s, start, n)) {
                gWasProfanity = true;
                // Never resume inside the inserted text: a replacement that
                // holds a listed word would be matched again and again.
                if (wholeWord) {
                    s.replace(start, n, r);
                    next = std::max(next, start + r.size());
                } else {
                    s.replace(p, a, r);
                    next = std::max(next, p + r.size());
                }
            }
        }
        p = next;
    }
    return String(s.c_str());
}

bool IsProfanity(String text) {
    if (!gWordFilter) LoadFilter();
    gWasProfanity = false;
    if (!gWordFilter->mBadWords.mLoaded) LoadFilter();
    const std::string s = text.c();

    size_t p = 0;
    while (p < s.size()) {
        if (!IsWordByte(s[p])) {
            ++p;
            continue;
        }
        const size_t n = RunEnd(s, p) - p;
        if (Holds(gWordFilter->mBadWholeWords, s, p, n)) return gWasProfanity = true;
        p += n + 1;
    }

    p = 0;
    while (p < s.size()) {
        const size_t a = Prefix(gWordFilter->mBadWords, s, p);
        if (a == 0) {
            ++p;
            continue;
        }
        if (IsWordByte(s[p])) {
            // Only the word's tail from the match can excuse it here.
            const String tail(s.substr(p, RunEnd(s, p) - p).c_str());
            if (!gWordFilter->mGoodWords.Exists(tail)) return gWasProfanity = true;
        }
        p += a + 1;
    }
    return false;
}

bool WasProfanity() { return gWasProfanity; }

void FreeWordFilter() {
    delete gWordFilter;
    gWordFilter = nullptr;
}
