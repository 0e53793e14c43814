// The word filter over a 10 KB text against a sorted list of 5,000 words
// made here; the two-letter index keeps each look-up within its group.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "engine/app/kesp_wordfilter.h"
#include "engine/foundation/host.h"

namespace {

// Measures replacing and detecting listed words in generated text. A fixed-seed generator feeds
// the word maker, which fills the lists and the text once; a small host then serves those lists as
// files while the filter loads. Both benchmarks call Prepare first, because the filter has no
// words from here until that load has run. After it the host is taken away again, and the loops
// work on strings already in memory.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very short periods, so the lowest eight are
    // dropped before callers take remainders.
    return state >> 8;
}

std::string Word(uint32_t& state) {
    std::string w;
    // The remainder is 0 to 4, so words have 4 to 8 letters.
    const int n = 4 + static_cast<int>(Next(state) % 5);
    for (int i = 0; i < n; ++i) w += static_cast<char>('A' + Next(state) % 26);
    return w;
}

struct Lists {
    std::string bad, whole, good, text;
    Lists() {
        uint32_t state = 12345;
        // The set drops repeated words, so the loop ends at 5,000 distinct ones, and walking it
        // yields them in sorted order.
        std::set<std::string> words;
        while (words.size() < 5000) words.insert(Word(state));
        for (const std::string& w : words) bad += w + "\r\n";
        whole = "TWIT\r\nPRAT\r\n";
        good = "CONCATENATE\r\n";
        // Mostly unlisted lower-case words, every tenth one listed.
        auto listed = words.begin();
        while (text.size() < 10 * 1024) {
            std::string w = Word(state);
            // Listed words are taken in sorted order and used once each, so the hits come from the
            // start of the alphabet.
            if (Next(state) % 10 == 0 && listed != words.end()) w = *listed++;
            // Adding 32 gives the lower-case letter in ASCII; this holds only because Word makes
            // nothing but A to Z.
            std::transform(w.begin(), w.end(), w.begin(), [](char c) { return static_cast<char>(c + 32); });
            text += w + " ";
        }
    }
};

const Lists& TheLists() {
    static Lists lists;
    return lists;
}

struct ListHost : HostServices {
    char* ReadFile(const char* path, int* count) override {
        std::string p = path ? path : "";
        // Any path other than the two below gets the good words.
        const std::string* text = &TheLists().good;
        if (p == "data://filter/badwords.txt") text = &TheLists().bad;
        if (p == "data://filter/badwholewords.txt") text = &TheLists().whole;
        *count = static_cast<int>(text->size());
        // A fresh array for each call, one byte longer than the reported count to hold the
        // terminating zero.
        char* bytes = new char[text->size() + 1];
        std::memcpy(bytes, text->c_str(), text->size() + 1);
        return bytes;
    }
};

void Prepare() {
    static ListHost host;
    // The initialiser of a static runs once, so whichever benchmark comes first loads the filter
    // and the other reuses it.
    static bool done = [] {
        SetHost(&host);
        LoadFilter();
        SetHost(nullptr);
        return true;
    }();
    (void)done;
}

void BM_ProfanityFilter(benchmark::State& state) {
    Prepare();
    const String text(TheLists().text.c_str());
    const String replacement("***");
    for (auto _ : state) benchmark::DoNotOptimize(ProfanityFilter(text, replacement, state.range(0) != 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.mLength);
}
BENCHMARK(BM_ProfanityFilter)->Arg(0)->Arg(1);

void BM_IsProfanity(benchmark::State& state) {
    Prepare();
    // Digits only: nothing listed, so the whole text is searched.
    std::string clean;
    // The length and the spaces stay as they were: c and m both become 2, since 2 % 10 and 12 % 10
    // are equal.
    for (char c : TheLists().text) clean += (c >= 'a' && c <= 'z') ? static_cast<char>('0' + (c - 'a') % 10) : c;
    const String text(clean.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(IsProfanity(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.mLength);
}
BENCHMARK(BM_IsProfanity);

}  // namespace
