// Bytes through the recording reader (any number of updates: nothing here
// makes the records of a segment's updates), then the viewer's path planning
// and length count: the plan only walks the records and ends, every step
// starts at the run's start or a restore, every step but the last ends at a
// save, and the length counts no more ticks than the records hold.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/replay/fuzz_time_limit.h"
#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReplayTable table;
    ReplayReset();
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Recording recording;
    if (!ReadRecording(bytes.data(), bytes.size(), "fuzz.qvxrec", recording, nullptr)) return 0;
    HoldReplay(std::make_unique<Replay>());
    ReplayNow()->viewer = true;
    ReplayNow()->chain = ChainOfOne(std::move(recording));
    const ReplayRecordList& records = ReplayNow()->Records();
    const std::vector<ViewerStep>& path = ReplayNow()->path;
    if (PlanViewerSteps()) {
        const size_t count = records.size();
        if (path.empty()) __builtin_trap();
        for (size_t i = 0; i < path.size(); ++i) {
            const ViewerStep& step = path[i];
            if (step.start >= count) __builtin_trap();
            const char kind = records[static_cast<size_t>(step.start)].kind;
            if (kind != (i == 0 && !ReplayNow()->chain.FromSave() ? 'S' : 'R')) __builtin_trap();
            const bool last = i + 1 == path.size();
            if (last != (step.end == ~uint64_t{0})) __builtin_trap();
            if (!last && (step.end >= count || records[static_cast<size_t>(step.end)].name != "save")) __builtin_trap();
        }
        const int64_t ticks = static_cast<int64_t>(records.Updates());
        const int length = CountViewerLength();
        if (length < 0 || length > ticks) __builtin_trap();
        ReplayViewerRewind();
        if (ReplayNow()->next != path.front().start) __builtin_trap();
        (void)ReplayViewerNextSave();
    } else if (!path.empty()) {
        __builtin_trap();
    }
    ReplayReset();
    return 0;
}
