/*
 * Measures how fast a loaded word list answers look-ups at every byte of a text. The words are
 * generated in memory and handed over by a host that stands in for the file system, so no disk is
 * read. That host has to be installed before the dictionary loads. Loading and building the text
 * happen once, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_dictionary.h"

namespace {

// Serves one in-memory word file.
class WordFileHost : public HostServices {
public:
    explicit WordFileHost(std::string text) : mText(std::move(text)) {}
    char* ReadFile(const char* path, int* count) override {
        // The array carries no terminator: its length travels only through count, and the host
        // keeps no pointer to it.
        char* bytes = new char[mText.size()];
        mText.copy(bytes, mText.size());
        *count = static_cast<int>(mText.size());
        return bytes;
    }
    void ConsoleLine(const char*) override {}

private:
    std::string mText;
};

// A sorted list of 26 * 26 * 8 words of 3 to 8 letters.
std::string MakeWordList() {
    std::string text;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (int k = 0; k < 8; ++k) {
                text += a;
                text += b;
                // Adds k % 6 + 1 letters to the two leading ones, so k = 0 to 7 gives lengths 3,
                // 4, 5, 6, 7, 8, 3, 4. For a = b = 'a' and k = 0 the sum is 970, 970 % 26 is 8,
                // and the word is "aai".
                for (int i = 0; i <= k % 6; ++i) text += static_cast<char>('a' + (a * 7 + b * 3 + k + i) % 26);
                text += "\r\n";
            }
    return text;
}

// The word filter's use: a look-up at every position of a text.
void BM_DictionaryExistsScan(benchmark::State& state) {
    WordFileHost host(MakeWordList());
    ScopedHost scoped(&host);
    Dictionary dictionary;
    // The host ignores the path, so the name given here has no effect on the words.
    dictionary.Load("words.txt");
    std::string text;
    while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog; abcd mnop qrst xyz. ";
    for (auto _ : state) {
        int found = 0;
        // Look-ups also start inside words and on spaces, not just at word starts.
        for (std::size_t i = 0; i < text.size(); ++i) found += dictionary.Exists(text.c_str() + i, -1);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DictionaryExistsScan);

}  // namespace
