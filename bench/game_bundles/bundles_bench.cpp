// Reading the play and tile sheets' records from memory into their members
// (pages faked, no GL), and one run of the asset generator.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/foundation/host.h"
#include "game/bundles/bundle_sheets.h"
#include "sheet_host.h"

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string,
// which ReadSheet takes as a sign that the assets are not built.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name selects the record file and is also given to the host, so it has to belong to the Sheet
// type passed.
template <class Sheet>
void ReadSheet(benchmark::State& state, const char* name) {
    MemorySheetHost host;
    host.mSheet = name;
    host.mRecords = ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/" + name + ".bundle");
    if (host.mRecords.empty()) {
        state.SkipWithError("no record file: build the game's assets first");
        return;
    }
    // Host and pages are installed before a sheet exists and outlive each one, since the sheets
    // are local to the loop.
    ScopedHost hostScope(&host);
    MemoryPages pages;
    ScopedSpriteGraphics pagesScope(&pages);
    for (auto _ : state) {
        // A new sheet each time makes Load start from an unloaded state; its destruction is timed
        // too.
        Sheet sheet;
        sheet.Load();
        benchmark::DoNotOptimize(sheet.mPages.mSize);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(host.mRecords.size()));
}

void BM_ReadPlayRecords(benchmark::State& state) { ReadSheet<Bundle_Play>(state, "Play"); }
BENCHMARK(BM_ReadPlayRecords);

void BM_ReadTilesRecords(benchmark::State& state) { ReadSheet<Bundle_Tiles>(state, "Tiles"); }
BENCHMARK(BM_ReadTilesRecords);

// One whole generator run: classes, five sheets, 63 sounds.
void BM_GeneratorRun(benchmark::State& state) {
    const std::string command =
        std::string(ZTP_ASSETGEN) + " --code " + ZTP_BENCH_TEMP + "/code --data " + ZTP_BENCH_TEMP + "/data";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the generator failed");
}
// The fixed count keeps the library from repeating this slow run until its usual minimum time is
// reached.
BENCHMARK(BM_GeneratorRun)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
