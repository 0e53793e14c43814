// The text recording reader over hostile files: each shape is written once,
// then read by ReplayOpen in a child process of its own, whose CPU time and
// peak resident memory are the figures (a reader that keeps too much shows
// in the peak even when it lets go before it ends).
//
//   build/bench/replay_text/replay_text_bench
//
// Counters per shape: cpu_s (the child's user and system time), peak_mb (its
// peak resident memory), base_mb (what it had at its start: this program),
// records (what the reader kept), refused (1 when it refused the file).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/replay/replay.h"
#include "tests/support/temp_files.h"

namespace {

// The shapes, by index: each written once into the temporary folder.
//   0: 2 MB of "S" lines, one record each;
//   1: 18 MB of "S" lines;
//   2: 27 MB of event lines;
//   3: 23 MB of distinct header keys;
//   4: one header line of 8 MB;
//   5: 63 MB of update lines with a state, as a long real recording holds;
//   6: 63 MB of lines that make no record.
const char* const kShapeNames[] = {"s_lines_2mb",   "s_lines_18mb", "event_lines_27mb", "header_keys_23mb",
                                   "long_line_8mb", "t_lines_63mb", "no_record_63mb"};

std::string Folder() {
    static const std::string folder = MakeTempFolder("ztp-text-bench-");
    return folder;
}

// Lines of a shape, written through a buffer of 1 MB (the program never
// holds a whole file, so the children start small).
class Writer {
public:
    explicit Writer(const std::string& path) : mOut(path, std::ios::binary) {}
    ~Writer() { Flush(); }
    void Add(const char* text, size_t n) {
        mBuffer.append(text, n);
        mBytes += n;
        if (mBuffer.size() >= (1u << 20)) Flush();
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    uint64_t Bytes() const { return mBytes; }

private:
    void Flush() {
        mOut.write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
        mBuffer.clear();
    }
    std::ofstream mOut;
    std::string mBuffer;
    uint64_t mBytes = 0;
};

std::string ShapePath(int which) {
    static std::string paths[7];
    std::string& path = paths[which];
    if (!path.empty()) return path;
    path = Folder() + "/" + kShapeNames[which] + ".txt";
    Writer w(path);
    const std::string head = "ZTPREC 2\nlevel_file=data://NOVICELEVEL.nubbo\nseed=1\n";
    char line[128];
    switch (which) {
        case 0:
        case 1: {
            const uint64_t size = which == 0 ? (2u << 20) : (18u << 20);
            w.Add(head + "BEGIN\n");
            while (w.Bytes() < size) w.Add("S\n", 2);
            break;
        }
        case 2: {
            w.Add(head + "BEGIN\nS 1 0 0\n");
            for (uint32_t i = 0; w.Bytes() < (27u << 20); ++i) {
                const int n = std::snprintf(line, sizeof line, "E %u hurt\n", i);
                w.Add(line, static_cast<size_t>(n));
            }
            break;
        }
        case 3: {
            w.Add(head);
            for (uint32_t i = 0; w.Bytes() < (23u << 20); ++i) {
                const int n = std::snprintf(line, sizeof line, "k%u=\n", i);
                w.Add(line, static_cast<size_t>(n));
            }
            w.Add("BEGIN\nS\n");
            break;
        }
        case 4: {
            w.Add(head + "title=");
            const std::string block(4096, 'a');
            while (w.Bytes() < (8u << 20)) w.Add(block);
            w.Add("\nBEGIN\nS\n");
            break;
        }
        case 5: {
            w.Add(head + "BEGIN\nS 1 180 579 6e0f5853 1d86499e 9 0\n");
            for (uint32_t t = 1; w.Bytes() < (63u << 20); ++t) {
                const int n = std::snprintf(line, sizeof line, "T %u %u 2 0 0.995000005 180.5 579 %08x d5815b18 9 0\n",
                                            t, t, t * 2654435761u);
                w.Add(line, static_cast<size_t>(n));
            }
            break;
        }
        default: {
            w.Add(head + "BEGIN\nS\n");
            while (w.Bytes() < (63u << 20)) w.Add("x\n", 2);
            break;
        }
    }
    return path;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Reads the shape in a child; its figures as counters.
void BM_ReadTextRecording(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string path = ShapePath(which);
    state.SetLabel(kShapeNames[which]);
    double cpu = 0, peakMb = 0, baseMb = 0, records = 0, refused = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            const long base = ResidentKb();
            if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
            ReplayReset();
            const bool ok = ReplayOpen(path);
            char said[96];
            const int n = std::snprintf(said, sizeof said, "%ld %zu %d", base, gReplayRecords.size(), ok ? 0 : 1);
            if (write(pipeFds[1], said, static_cast<size_t>(n)) != n) _exit(3);
            _exit(0);
        }
        close(pipeFds[1]);
        char said[96] = {0};
        size_t got = 0;
        for (ssize_t n; got + 1 < sizeof said && (n = read(pipeFds[0], said + got, sizeof said - 1 - got)) > 0;)
            got += static_cast<size_t>(n);
        close(pipeFds[0]);
        int status = 0;
        struct rusage usage {};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reading child failed");
            return;
        }
        cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        long base = 0;
        size_t kept = 0;
        int no = 0;
        std::sscanf(said, "%ld %zu %d", &base, &kept, &no);
        baseMb = static_cast<double>(base) / 1024.0;
        records = static_cast<double>(kept);
        refused = no;
        state.SetIterationTime(cpu);
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.counters["file_mb"] = static_cast<double>(file.tellg()) / (1024.0 * 1024.0);
    state.counters["cpu_s"] = cpu;
    state.counters["peak_mb"] = peakMb;
    state.counters["base_mb"] = baseMb;
    state.counters["records"] = records;
    state.counters["refused"] = refused;
}
BENCHMARK(BM_ReadTextRecording)->DenseRange(0, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
