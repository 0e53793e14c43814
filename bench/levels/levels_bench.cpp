// Loading a large chunk tree and reading a large compressed level file.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/levels/savegame.h"

namespace {

// About 4 MiB of chunks: 4096 chunks of 1 KiB values, each with one child.
const IOBuffer& BigTree() {
    // Built on the first call and kept for the life of the process; later calls see a size other
    // than 0 and return the same bytes.
    static IOBuffer bytes;
    if (bytes.mSize == 0) {
        SaveGame save;
        save.Saving("");
        char values[1024] = {};
        for (int i = 0; i < 4096; ++i) {
            // Only this byte differs between the value blocks, and it repeats every 256 chunks: i
            // = 300 stores 44.
            values[0] = static_cast<char>(i);
            save.StartChunk();
            save.Sync(values, sizeof values);
            save.StartChunk();
            save.Sync(&i);
            // The first call closes the child and the second its parent, so the next chunk starts
            // beside the parent and not inside it.
            save.EndChunk();
            save.EndChunk();
        }
        save.Commit(bytes);
    }
    return bytes;
}

void BM_SaveGameLoad(benchmark::State& state) {
    const IOBuffer& tree = BigTree();
    for (auto _ : state) {
        // A new buffer and a new SaveGame per pass make every load start from the beginning of the
        // bytes with an empty tree.
        IOBuffer input;
        input.SetMemoryPointerSource(tree.mData, tree.mSize, false);
        SaveGame load;
        load.Load(input);
        benchmark::DoNotOptimize(load.mRoot);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tree.mSize);
}
BENCHMARK(BM_SaveGameLoad);

void BM_ReadLevelFile(benchmark::State& state) {
    LevelFileParts parts;
    parts.world.resize(10 << 20);
    uint32_t x = 1;
    for (size_t i = 0; i < parts.world.size(); ++i) {
        // Cell-like runs: long stretches of one code with occasional changes.
        if (i % 37 == 0) x = x * 1103515245u + 12345u;
        // Takes three of the top four bits, so codes run from 0 to 7. The first x is 1103527590,
        // whose top four bits are 4, so the first 37 bytes are all 4.
        parts.world[i] = static_cast<char>((x >> 28) & 7);
    }
    parts.name = "Benchmark";
    const std::string file = WriteLevelFile(parts);
    for (auto _ : state) {
        LevelFileParts read;
        bool ok = ReadLevelFile(file, read);
        benchmark::DoNotOptimize(ok);
    }
    // Counts the 10,485,760 bytes of the unpacked world, not the size of the file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(parts.world.size()));
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMillisecond);

}  // namespace
