// Reading menu messages and service answers, and quoting texts.

#include <benchmark/benchmark.h>

#include <string>

#include "game/online/json.h"

namespace {

// A "play" message carrying 1 MiB of base64.
const std::string& BigMessage() {
    static std::string text;
    // Built on the first call and kept, so later runs of the benchmark reuse the same text.
    if (text.empty()) {
        static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string file(1 << 20, 'A');
        // Steps through the alphabet by 7, which shares no factor with 64, so each block of 64
        // characters uses every letter once. i / 64 shifts the next block by one: i = 0 gives 'A',
        // i = 1 gives 'H', i = 64 gives 'B'.
        for (size_t i = 0; i < file.size(); ++i) file[i] = kBase64[(i * 7 + i / 64) % 64];
        text = "{\"cmd\":\"play\",\"args\":{\"kind\":\"community\",\"id\":12,\"file\":\"" + file + "\"},\"id\":7}";
    }
    return text;
}

// A listing of 2,000 small objects.
const std::string& Listing() {
    static std::string text;
    if (text.empty()) {
        text = "{\"levels\":[";
        for (int i = 0; i < 2000; ++i) {
            if (i) text += ',';
            text += "{\"id\":" + std::to_string(1000 + i) + ",\"name\":\"Level number " + std::to_string(i) +
                    "\",\"author\":\"someone\",\"tags\":\"" + std::to_string(i * 3) +
                    "\",\"plays\":" + std::to_string(i * 17) + ",\"live\":true}";
        }
        text += "]}";
    }
    return text;
}

void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // A new value for each pass, so the time includes freeing the parsed tree as well as
        // building it.
        Json value;
        benchmark::DoNotOptimize(ParseJson(text, value));
        benchmark::DoNotOptimize(value.items.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The text is built while the arguments are evaluated, before the timed loop starts. Argument 0
// takes the big message, 1 the listing.
void BM_ParseJson(benchmark::State& state) { Parse(state, state.range(0) == 0 ? BigMessage() : Listing()); }
BENCHMARK(BM_ParseJson)->Arg(0)->Arg(1)->ArgNames({"listing"});

void BM_JsonQuote(benchmark::State& state) {
    std::string text(64 * 1024, 'a');
    // 37 is odd, so the index alternates between even and odd and the two escaped characters take
    // turns: a newline at 0, a quote at 37, a newline at 74.
    for (size_t i = 0; i < text.size(); i += 37) text[i] = (i % 2) ? '"' : '\n';
    for (auto _ : state) benchmark::DoNotOptimize(JsonQuote(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonQuote);

}  // namespace
