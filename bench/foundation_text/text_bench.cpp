// Text searching and code-point walking.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/string_utf8.h"

namespace {

// A settings-like text with the pattern near its end.
std::string Haystack(int lines) {
    std::string text;
    // Each line is 30 bytes, so 100 lines put 3000 bytes in front of the match.
    for (int i = 0; i < lines; ++i) text += "Graphics.Resolution=1280x720\r\n";
    text += "Audio.MusicVolume=0.8\r\n";
    return text;
}

// Mixed one- to four-byte sequences, n code points.
std::string MixedText(int n) {
    // The pieces are 1, 2, 3 and 4 bytes long, so 10000 code points take 25000 bytes.
    static const char* const kPieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string text;
    for (int i = 0; i < n; ++i) text += kPieces[i % 4];
    return text;
}

void BM_StringFindI(benchmark::State& state) {
    String text(Haystack(static_cast<int>(state.range(0))).c_str());
    // The pattern is in lower case and the text has capitals, so it matches only when case is
    // ignored.
    for (auto _ : state) benchmark::DoNotOptimize(text.FindI("audio.musicvolume", 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.mLength);
}
BENCHMARK(BM_StringFindI)->Arg(100);

void BM_UTF8Walk(benchmark::State& state) {
    StringUTF8 text(MixedText(static_cast<int>(state.range(0))).c_str());
    for (auto _ : state) {
        // The previous walk stopped at the end of the text, so each iteration has to start again
        // from the first byte.
        text.StartUTF8(0);
        int sum = 0;
        // Zero marks the end; the text contains no zero code point, so the walk does not stop
        // early.
        for (int c = text.GetUTF8(); c != 0; c = text.GetUTF8()) sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UTF8Walk)->Arg(10000);

}  // namespace
