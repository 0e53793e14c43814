// Building a file value by value and reading a text file line by line.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/kesp_iobuffer.h"

// Each iteration starts from an empty buffer, so the time includes all the growth on the way to
// the full size.
static void BM_IOBufferWriteInt(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        IOBuffer b;
        for (int i = 0; i < count; ++i) b.WriteInt(i);
        benchmark::DoNotOptimize(b.mData);
    }
    // Each int counts as 4 bytes, so the registered 262144 values make 1 MiB per iteration.
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_IOBufferWriteInt)->Arg(262144);

static void BM_IOBufferWriteString(benchmark::State& state) {
    for (auto _ : state) {
        IOBuffer b;
        for (int i = 0; i < 10000; ++i) b.WriteString("Graphics.Resolution");
        benchmark::DoNotOptimize(b.mData);
    }
}
BENCHMARK(BM_IOBufferWriteString);

static void BM_ReadLine_1MB(benchmark::State& state) {
    std::string text;
    // Stops at the first line that reaches 1 MiB. Lines whose i divides by 3 end in a bare \n and
    // the others in \r\n, so both endings are met.
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "Setting.Number" + std::to_string(i) + "=" + std::to_string(i * 7) + (i % 3 ? "\r\n" : "\n");
    IOBuffer b;
    b.SetMemorySource(text.data(), static_cast<int>(text.size()));
    for (auto _ : state) {
        // The inner loop leaves the cursor at the end; without this, later iterations would read
        // no lines.
        b.SeekBeginning();
        int lines = 0;
        while (b.mCursor < b.mSize) {
            String line = b.ReadLine();
            benchmark::DoNotOptimize(line.mData);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadLine_1MB);
