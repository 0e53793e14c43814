// The text recording reader (format 2) on any file, and every record it
// reads.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/replay/fuzz_time_limit.h"
#include "game/replay/replay.h"
#include "tests/support/temp_files.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        // Memory-backed when there is /dev/shm.
        path = MakeTempFile("ztp-fuzztext-", "", "/dev/shm");
        if (path.empty()) path = MakeTempFile("ztp-fuzztext-");
        if (path.empty()) std::abort();
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gRecordingUpdateCap = 4096;
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    Recording recording;
    ReadRecordingFile(path, recording, nullptr);
    // Every record is made from its line when it is read: read them all,
    // and skip the updates from each.
    const ReplayRecordList& records = recording.records;
    uint64_t sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const ReplayRecord& r = records[i];
        sum += r.kind + r.tick + r.frame + r.inputs + r.pressed + r.state.size() + r.name.size() + r.line.size();
        if (i % 16 == 0) sum += records.SkipUpdates(i);
    }
    if (sum == 1) std::printf("%d\n", static_cast<int>(sum));
    return 0;
}
