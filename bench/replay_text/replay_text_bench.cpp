// The recording readers (text and protobuf) over hostile files: each shape
// is written once, then read by ReplayOpen in a child process of its own,
// which then makes every record once, in order, as a replay reads them; the
// child's CPU time and peak resident memory are the figures (a reader that
// keeps too much shows in the peak even when it lets go before it ends).
//
//   build/bench/replay_text/replay_text_bench [--benchmark_filter=Binary]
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

#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"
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

// Reads the file in a child, and makes its records; its figures as counters.
void ReadInChild(benchmark::State& state, const std::string& path) {
    ReplayTable replayTable;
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
            const bool ok = HoldReplay(ReplayOpen(path));
            const size_t count = ok ? ReplayNow()->Records().size() : 0;
            size_t made = 0;
            for (size_t i = 0; i < count; ++i) made += ReplayNow()->Records()[i].kind != 0;
            if (made != count) _exit(4);
            char said[96];
            const int n = std::snprintf(said, sizeof said, "%ld %zu %d", base, count, ok ? 0 : 1);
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
void BM_ReadTextRecording(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kShapeNames[which]);
    ReadInChild(state, ShapePath(which));
}
BENCHMARK(BM_ReadTextRecording)->DenseRange(0, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Protobuf (format 4) shapes, by index:
//   0: 60 MB of "hurt" events at update 0 of a one-update segment;
//   1: 60 MB of zoom events at update 0;
//   2: 60 MB of empty segments;
//   3: 60 MB of one-update segments;
//   4: 60 MB of segments that restore a save and make one;
//   5: 60 MB of input changes (packed gaps and values) in a segment of
//      2,000,000 updates;
//   6: 60 MB of keyframes at update 1;
//   7: a 60 MB DIRMOD text;
//   8: a 60 MB title;
//   9: big claims in few bytes: a segment of 4,294,967,295 updates, lists
//      and segments whose lengths run past the file;
//  10: 60 MB of clock marks in a segment of 2,000,000 updates.
const char* const kBinaryNames[] = {"hurt_events_60mb",   "zoom_events_60mb",    "empty_segments_60mb",
                                    "tiny_segments_60mb", "restores_saves_60mb", "input_changes_60mb",
                                    "keyframes_60mb",     "dirmod_60mb",         "title_60mb",
                                    "big_claims",         "clock_marks_60mb"};
constexpr uint64_t kBinaryBytes = 60u << 20;

std::string BinaryHead() {
    std::string header;
    recwire::Bytes(header, 1, std::string("10.0"));
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, 0x12345678u);
    recwire::U64(header, 4, 1);
    recwire::Bytes(header, 7, std::string("T"));
    recwire::Bytes(header, 9, std::string("data://NOVICELEVEL.nubbo"));
    std::string file;
    recwire::U64(file, 1, 4);
    recwire::Bytes(file, 2, header);
    return file;
}

std::string Keyframe(uint32_t update) {
    std::string k;
    recwire::U64(k, 1, update);
    recwire::I64(k, 2, 0);
    recwire::Fixed32(k, 3, 0);
    return k;
}

std::string End(uint32_t updates) {
    std::string e;
    recwire::U64(e, 1, 2);
    recwire::U64(e, 2, updates);
    return e;
}

// A segment's start fields.
std::string SegmentStart(uint32_t restored = 0) {
    std::string s;
    if (restored != 0) recwire::U64(s, 1, restored);
    recwire::I64(s, 2, 0);
    recwire::I64(s, 3, 0);
    recwire::Bytes(s, 4, Keyframe(0));
    return s;
}

// Keyframes every 500 updates up to `updates`, and the segment's end.
std::string SegmentTail(uint32_t updates) {
    std::string t;
    for (uint32_t u = 500; u < updates; u += 500) recwire::Bytes(t, 10, Keyframe(u));
    recwire::Bytes(t, 10, Keyframe(updates));
    recwire::Bytes(t, 11, End(updates));
    return t;
}

std::string BinaryPath(int which) {
    static std::string paths[11];
    std::string& path = paths[which];
    if (!path.empty()) return path;
    path = Folder() + "/" + kBinaryNames[which] + ".qvxrec";
    Writer w(path);
    w.Add(BinaryHead());
    // One segment of `count` copies of `one` (as many as fit), between its
    // start and its tail.
    auto manyInOne = [&](const std::string& one, uint64_t count, uint32_t updates) {
        const std::string start = SegmentStart();
        const std::string tail = SegmentTail(updates);
        std::string head;
        recwire::Tag(head, 3, 2);
        recwire::Varint(head, start.size() + count * one.size() + tail.size());
        w.Add(head);
        w.Add(start);
        std::string block;
        for (int i = 0; i < 4096; ++i) block += one;
        uint64_t left = count;
        for (; left >= 4096; left -= 4096) w.Add(block);
        for (; left > 0; --left) w.Add(one);
        w.Add(tail);
    };
    switch (which) {
        case 0:
        case 1: {
            std::string e;
            recwire::U64(e, 1, 0);
            recwire::I64(e, 2, which == 0 ? 1 : 7);
            if (which == 1) recwire::Fixed32(e, 5, 0x3f800000u);
            std::string one;
            recwire::Bytes(one, 9, e);
            manyInOne(one, kBinaryBytes / one.size(), 1);
            break;
        }
        case 2:
        case 3:
        case 4: {
            std::string body;
            if (which == 4) {
                std::string e;
                recwire::U64(e, 1, 0);
                recwire::I64(e, 2, 4);
                recwire::I64(e, 3, 1);
                recwire::U64(e, 4, 1);
                recwire::Bytes(body, 9, e);
            }
            std::string first;
            recwire::Bytes(first, 3, SegmentStart() + body + SegmentTail(1));
            w.Add(first);
            std::string one;
            if (which == 2)
                recwire::Bytes(one, 3, std::string());
            else
                recwire::Bytes(one, 3, SegmentStart(which == 4 ? 1 : 0) + body + SegmentTail(1));
            std::string block;
            for (int i = 0; i < 4096; ++i) block += one;
            while (w.Bytes() + block.size() < kBinaryBytes) w.Add(block);
            break;
        }
        case 5:
        case 10: {
            // Half the bytes gaps (0 or 1), half values, as two packed fields.
            const uint32_t updates = 2000000;
            const uint64_t count = kBinaryBytes / 2;
            const std::string start = SegmentStart();
            const std::string tail = SegmentTail(updates);
            const uint32_t gapField = which == 5 ? 13 : 7;
            const uint32_t valueField = which == 5 ? 14 : 8;
            const uint64_t fieldBytes = 1 + static_cast<uint64_t>(recwire::VarintSize(count));
            std::string head;
            recwire::Tag(head, 3, 2);
            recwire::Varint(head, start.size() + 2 * (fieldBytes + count) + tail.size());
            w.Add(head);
            w.Add(start);
            std::string block(65536, '\0');
            for (uint32_t field : {gapField, valueField}) {
                std::string fieldHead;
                recwire::Tag(fieldHead, field, 2);
                recwire::Varint(fieldHead, count);
                w.Add(fieldHead);
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<char>(field == gapField ? (i % 3 == 0 ? 1 : 0) : (i % 5) * 2);
                uint64_t left = count;
                for (; left >= block.size(); left -= block.size()) w.Add(block);
                w.Add(block.data(), static_cast<size_t>(left));
            }
            w.Add(tail);
            break;
        }
        case 6: {
            std::string one;
            recwire::Bytes(one, 10, Keyframe(1));
            manyInOne(one, kBinaryBytes / one.size(), 1);
            break;
        }
        case 7:
        case 8: {
            const std::string big(kBinaryBytes, 'a');
            std::string item;
            if (which == 7) {
                std::string s = SegmentStart();
                recwire::Bytes(s, 12, big);
                s += SegmentTail(1);
                recwire::Bytes(item, 3, s);
            } else {
                std::string header;
                recwire::Bytes(header, 7, big);
                recwire::Bytes(item, 2, header);
                recwire::Bytes(item, 3, SegmentStart() + SegmentTail(1));
            }
            w.Add(item);
            break;
        }
        default: {
            // A segment that claims every update there is; a list and a
            // segment whose lengths run far past the file.
            std::string item;
            std::string s = SegmentStart();
            recwire::Bytes(s, 11, End(0xFFFFFFFFu));
            recwire::Bytes(item, 3, s);
            std::string claims = SegmentStart();
            recwire::Tag(claims, 13, 2);
            recwire::Varint(claims, 0xFFFFFFFu);
            recwire::Tag(item, 3, 2);
            recwire::Varint(item, claims.size() + 0xFFFFFFFu);
            item += claims;
            w.Add(item);
            break;
        }
    }
    return path;
}

void BM_ReadBinaryRecording(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kBinaryNames[which]);
    ReadInChild(state, BinaryPath(which));
}
BENCHMARK(BM_ReadBinaryRecording)->DenseRange(0, 10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
