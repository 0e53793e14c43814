// The look before every write of a player's file: whether it is still what
// the game last read or wrote (a stat, and the SHA-256 of a file small
// enough to carry one in its stamp). The rule asks it under a millisecond.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/foundation/file_stamp.h"

namespace {

// A file of size bytes in a folder of its own, and the stamp of its read.
struct StampedFile {
    explicit StampedFile(size_t size) {
        char pattern[] = "/tmp/ztp-stamp-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/file.bin";
        std::string bytes(size, 'x');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        std::string read;
        ReadFileWhole(path.c_str(), read, stamp);
    }
    ~StampedFile() {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    std::string folder, path;
    FileStamp stamp;
};

}  // namespace

// Settings, best times and score lists are a few KiB, resume saves tens of
// KiB: their stamps carry the digest. Above kStampDigestLimit the stat alone
// decides.
static void BM_StillAsStamped(benchmark::State& state) {
    StampedFile file(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const bool same = StillAsStamped(file.path.c_str(), file.stamp);
        benchmark::DoNotOptimize(same);
        if (!same) state.SkipWithError("the file reads as changed");
    }
    state.counters["digest"] = file.stamp.hasDigest ? 1 : 0;
}
BENCHMARK(BM_StillAsStamped)
    ->Arg(4 << 10)
    ->Arg(kStampDigestLimit)
    ->Arg(kStampDigestLimit + 1)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMicrosecond);
