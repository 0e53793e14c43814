// The recording reader, the writer's per-tick work and the verifier over a
// stored recording.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/platform/platform_host.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/hostile_recordings.h"
#include "tests/support/world_text.h"

namespace {

std::atomic<int64_t> gAllocations{0};

// A recording of one hour: 180,000 updates, an input change every 25
// updates, a keyframe every 500.
std::string OneHour() {
    using namespace recwire;
    std::string header;
    Bytes(header, 1, std::string("10.0"));
    U64(header, 2, 1);
    Fixed32(header, 3, 1);
    U64(header, 4, 1);
    Bytes(header, 9, std::string("data://NOVICELEVEL.nubbo"));
    I64(header, 12, 1);
    std::string seg;
    I64(seg, 2, 0);
    I64(seg, 3, 0);
    std::string key;
    U64(key, 1, 0);
    Bytes(seg, 4, key);
    for (uint32_t u = 500; u <= 180000; u += 500) {
        std::string k;
        U64(k, 1, u);
        I64(k, 2, static_cast<int64_t>(u));
        Fixed32(k, 3, u * 2654435761u);
        Bytes(seg, 10, k);
    }
    std::string end;
    U64(end, 1, 2);
    U64(end, 2, 180000);
    Bytes(seg, 11, end);
    std::vector<uint32_t> gaps(7200, 25), values;
    for (uint32_t i = 0; i < 7200; ++i) values.push_back((i * 7) & 0x3F);
    PackedU32(seg, 13, gaps);
    PackedU32(seg, 14, values);
    std::string file;
    U64(file, 1, 4);
    Bytes(file, 2, header);
    Bytes(file, 3, seg);
    return file;
}

void BM_ReadRecording(benchmark::State& state) {
    const std::string bytes = OneHour();
    for (auto _ : state) {
        Recording recording;
        if (!ReadRecording(bytes.data(), bytes.size(), "hour.qvxrec", recording, nullptr))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(recording.records.size());
    }
    state.counters["updates"] = 180000;
    ReplayReset();
}
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMillisecond);

// Hostile files that claim far more than they hold, each to be answered in
// well under a second and 100 MB:
//   0: 128 KB, 16,000 events and two million updates claimed in one segment
//      without keyframes (refused);
//   1: 7 KB, 524 segments of 500 updates (262,000 updates; more are
//      refused);
//   2: 7 KB, one segment of 262,144 updates behind a keyframe every 500.
std::string HostileFile(int64_t which) {
    switch (which) {
        case 0:
            return hostile_recordings::Recording(2000000, 16000);
        case 1:
            return hostile_recordings::ManySegments(524);
        default:
            return hostile_recordings::KeyframedSegment(262144);
    }
}

// Reading (what the headless check and the viewer both do first); counters:
// the file's bytes, the records it reads as and the bytes the list holds.
void BM_LoadHostileRecording(benchmark::State& state) {
    const std::string bytes = HostileFile(state.range(0));
    Recording recording;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRecording(bytes.data(), bytes.size(), "hostile.qvxrec", recording, nullptr));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["records"] = static_cast<double>(recording.records.size());
    state.counters["held_bytes"] = static_cast<double>(recording.records.HeldBytes());
}
BENCHMARK(BM_LoadHostileRecording)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The viewer's work after reading: planning the path and counting its length.
void BM_PlanHostileRecording(benchmark::State& state) {
    ReplayTable replayTable;
    const std::string bytes = HostileFile(state.range(0));
    ReplayReset();
    Recording recording;
    const bool loaded = ReadRecording(bytes.data(), bytes.size(), "hostile.qvxrec", recording, nullptr);
    HoldReplay(std::make_unique<Replay>());
    ReplayNow()->chain = ChainOfOne(std::move(recording));
    if (!loaded) {
        state.SkipWithError("refused");
        return;
    }
    int length = 0;
    for (auto _ : state) {
        if (!PlanViewerSteps()) state.SkipWithError("no path");
        length = CountViewerLength();
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
    ReplayReset();
}
BENCHMARK(BM_PlanHostileRecording)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The writer's hooks of one tick, on a warm second segment.
void BM_RecorderTick(benchmark::State& state) {
    char pattern[] = "/tmp/ztp-bench-rec-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("QVX_RECORDINGS", pattern, 1);
    CountingRecorder services;
    ScopedGameServices scoped(&services);
    gPhysicsRand.Seed(3);
    std::unique_ptr<World> world = test_world::MakeWorld({"#....#", "#.R..#", "######"}, 1);
    gWorld = world.get();
    Rec3Reset();
    Rec3LevelStarted(world.get(), String("data://BENCH.nubbo"), false);
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ++services.counter;
            Rec3WorldUpdateStart(world.get());
            Rec3BeginTick(world.get());
            Rec3Actions(world.get(), static_cast<uint32_t>((i / 25) & 3));
            Rec3EndTick(world.get());
        }
    };
    // A first segment long enough that the lists' capacity covers a later one.
    ticks(220000);
    int number = 0;
    Rec3SaveIdentity(world.get(), &number);
    Rec3Saved(world.get(), std::string());
    Rec3LevelEnded(world.get());
    Rec3LevelResumed(world.get(), Rec3OpenNameNow(), number, std::string(), std::string(), String(""));
    ticks(2000);
    int64_t count = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = gAllocations.load(std::memory_order_relaxed);
        ticks(1);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++count;
        if ((count % 200000) == 0) {
            state.PauseTiming();
            Rec3LevelEnded(world.get());
            Rec3LevelResumed(world.get(), Rec3OpenNameNow(), number, std::string(), std::string(), String(""));
            ticks(2000);
            state.ResumeTiming();
        }
    }
    state.counters["allocations_per_tick"] =
        count ? static_cast<double>(allocations) / static_cast<double>(count) : 0.0;
    Rec3LevelEnded(world.get());
    gWorld = nullptr;
    world.reset();
    Rec3Reset();
    unsetenv("QVX_RECORDINGS");
    std::string remove = std::string("rm -rf ") + pattern;
    (void)std::system(remove.c_str());
}
BENCHMARK(BM_RecorderTick);

int gExitCode = -1;
void CatchExit(int code) {
    if (gExitCode < 0) gExitCode = code;
}

// The verifier over the stored NOVICELEVEL recording, every hook on.
void BM_ReplayCheck(benchmark::State& state) {
    InstallPlatformHost();
    CountingRecorder services;
    ScopedGameServices scoped(&services);
    const std::string fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";
    ReplayReset();
    if (!HoldReplay(ReplayOpen(fixtures + "NOVICELEVEL.qvxrec"))) {
        state.SkipWithError("no fixture");
        return;
    }
    const Chain chain = ReplayNow()->chain;
    const auto& header = chain.play.header;
    const std::string level = fixtures + header.at("level_copy");
    const bool old = header.count("level_version") && header.at("level_version") == "old";
    gReplayExit = CatchExit;
    gReplayCameraWidth = 569.0f;
    int64_t ticks = 0;
    // The reports go nowhere while the benchmark runs.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        HoldReplay(std::make_unique<Replay>());
        ReplayNow()->chain = chain;
        gExitCode = -1;
        auto world = std::make_unique<World>();
        gWorld = world.get();
        world->LoadLevel(String(level.c_str()), old);
        while (gExitCode < 0) {
            world->Update();
            ++ticks;
        }
        if (gExitCode != 0) state.SkipWithError("the replay failed");
        gWorld = nullptr;
        world.reset();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetItemsProcessed(ticks);
    ReplayReset();
    gReplayCameraWidth = 0.0f;
}
BENCHMARK(BM_ReplayCheck)->Unit(benchmark::kMillisecond);

}  // namespace

// The replacements pair malloc with free; GCC cannot see that new and delete
// here are the same pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
