// The recording readers on hand-built files: protobuf segments expanded into
// records, the text format, and every refusal line.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/hostile_recordings.h"
#include "tests/support/temp_files.h"

namespace {

using namespace recwire;

struct Seg {
    uint32_t restored = 0;
    int32_t startTick = 0;
    int32_t startFrame = 0;
    std::vector<uint32_t> inputGaps, inputValues, clockGaps;
    std::vector<int32_t> clockSkips;
    std::string events;     // encoded field-9 messages
    std::string keyframes;  // encoded field-10 messages
    uint32_t updates = 0;
    uint32_t reason = 2;
    std::string dirmod;
    std::string extra;  // appended raw
};

std::string Event(uint32_t update, int32_t kind, int32_t value = 0, bool between = false, uint32_t zoom = 0) {
    std::string e;
    U64(e, 1, update);
    I64(e, 2, kind);
    if (value) I64(e, 3, value);
    if (between) U64(e, 4, 1);
    if (kind == 7) Fixed32(e, 5, zoom);
    std::string out;
    Bytes(out, 9, e);
    return out;
}

std::string Keyframe(uint32_t field, uint32_t update, int32_t timer, uint32_t hash) {
    std::string k;
    U64(k, 1, update);
    I64(k, 2, timer);
    Fixed32(k, 3, hash);
    std::string out;
    Bytes(out, field, k);
    return out;
}

// A segment that carries a save (field 15) and the recording it named (16).
Seg Carrying(Seg s, const std::string& save, const std::string& from) {
    Bytes(s.extra, 15, save);
    if (!from.empty()) Bytes(s.extra, 16, from);
    return s;
}

std::string Segment(const Seg& s) {
    std::string m;
    if (s.restored) U64(m, 1, s.restored);
    I64(m, 2, s.startTick);
    I64(m, 3, s.startFrame);
    m += Keyframe(4, 0, 100, 0xABCD);
    PackedU32(m, 7, s.clockGaps);
    PackedS32(m, 8, s.clockSkips);
    m += s.events;
    m += s.keyframes;
    std::string end;
    U64(end, 1, s.reason);
    U64(end, 2, s.updates);
    Bytes(m, 11, end);
    if (!s.dirmod.empty()) Bytes(m, 12, s.dirmod);
    PackedU32(m, 13, s.inputGaps);
    PackedU32(m, 14, s.inputValues);
    m += s.extra;
    std::string out;
    Bytes(out, 3, m);
    return out;
}

std::string File(const std::vector<Seg>& segs, uint32_t format = 4, const std::string& headerExtra = "") {
    std::string h;
    Bytes(h, 1, std::string("10.0"));
    U64(h, 2, 1);
    Fixed32(h, 3, 0x12345678);
    U64(h, 4, 1);
    Bytes(h, 7, std::string("Novice"));
    Bytes(h, 9, std::string("data://NOVICELEVEL.nubbo"));
    I64(h, 11, -3);
    I64(h, 12, -123456);
    U64(h, 13, 569);
    U64(h, 14, 320);
    U64(h, 18, 86400000ull + 1500);
    h += headerExtra;
    std::string f;
    U64(f, 1, format);
    Bytes(f, 2, h);
    for (const Seg& s : segs) f += Segment(s);
    return f;
}

// The readers' bounds as they were, put back when it goes.
class KeptBounds {
public:
    ~KeptBounds() {
        gRecordingUpdateCap = mUpdates;
        gRecordingSegmentCap = mSegments;
        gRecordingEventCap = mEvents;
        gRecordingBetweenSaveCap = mBetweenSaves;
    }

private:
    uint32_t mUpdates = gRecordingUpdateCap;
    uint32_t mSegments = gRecordingSegmentCap;
    uint32_t mEvents = gRecordingEventCap;
    uint32_t mBetweenSaves = gRecordingBetweenSaveCap;
};

class RecordingReader : public ::testing::Test {
protected:
    ReplayTable replayTable;
    void SetUp() override { ReplayReset(); }
    void TearDown() override { ReplayReset(); }
    KeptBounds bounds;
    bool Load(const std::string& bytes) {
        ::testing::internal::CaptureStdout();
        const bool ok = ReplayFromBytes(bytes, "run.qvxrec");
        output = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    // Loads bytes afresh: read, or refused with the refusal given.
    bool LoadsOrRefuses(const std::string& bytes, const char* refusal, const char* name) {
        ReplayReset();
        const bool read = Load(bytes);
        if (refusal) {
            EXPECT_FALSE(read) << name;
            EXPECT_EQ(output, std::string("REPLAY run.qvxrec: not a readable recording (") + refusal + ")\n") << name;
        } else {
            EXPECT_TRUE(read) << name << ": " << output;
        }
        return read;
    }
    std::string Kinds() const {
        std::string k;
        for (const ReplayRecord& r : ReplayNow()->Records()) k += r.kind;
        return k;
    }
    std::string output;
};

TEST_F(RecordingReader, HeaderValues) {
    Seg s;
    ASSERT_TRUE(Load(File({s})));
    EXPECT_EQ(ReplayNow()->chain.play.header["format"], "4");
    EXPECT_EQ(ReplayNow()->chain.play.header["level_hash"], "12345678");
    EXPECT_EQ(ReplayNow()->chain.play.header["level_copy"], "levels/12345678.nubbo");
    EXPECT_EQ(ReplayNow()->chain.play.header["level_source"], "builtin");
    EXPECT_EQ(ReplayNow()->chain.play.header["game_type"], "-3");
    EXPECT_EQ(ReplayNow()->chain.play.header["seed"], "-123456");
    EXPECT_EQ(ReplayNow()->chain.play.header["resolution"], "569x320");
    EXPECT_EQ(ReplayNow()->chain.play.header["started"], "1970-01-02T00:00:01+0000");
    EXPECT_EQ(ReplayNow()->chain.play.header["resumed"], "0");
    EXPECT_EQ(ReplayNow()->chain.play.header.count("level_version"), 0u);
    EXPECT_TRUE(ReplayNow()->chain.play.actions);
    // A segment with 0 updates: start and end only.
    EXPECT_EQ(Kinds(), "SX");
    EXPECT_TRUE(ReplayNow()->Records()[0].hasKeyframe);
    EXPECT_EQ(ReplayNow()->Records()[0].keyTimer, 100);
    EXPECT_EQ(ReplayNow()->Records()[1].line, "END left");
}

TEST_F(RecordingReader, TheLastWholeFormatFieldCounts) {
    struct Case {
        std::string bytes;
        bool loads;
        bool actions;
        std::string kinds;
    };
    const std::string segment("\x1a\x00", 2);
    const Case cases[] = {
        // A later field 1 replaces an earlier one.
        {std::string("\x08\x04", 2) + segment + std::string("\x08\x03", 2), true, false, "SX"},
        {std::string("\x08\x03", 2) + segment + std::string("\x08\x04", 2), true, true, "SX"},
        // The bytes "08 03" inside a segment of length 2 are its restored
        // save number 3, not a format field: format 4 stays.
        {std::string("\x08\x04", 2) + segment + std::string("\x1a\x02\x08\x03", 4), true, true, "SXRSX"},
        // Inside a fixed32 of an unknown field.
        {std::string("\x08\x04", 2) + segment + std::string("\x25\x08\x03\x00\x00", 5), true, true, "SX"},
        // A cut field is refused.
        {std::string("\x08\x04", 2) + segment + std::string("\x1a\x05\x08\x03", 4), false, false, ""},
    };
    for (const Case& c : cases) {
        ReplayReset();
        EXPECT_EQ(Load(c.bytes), c.loads) << output;
        if (!c.loads) continue;
        EXPECT_EQ(ReplayNow()->chain.play.actions, c.actions);
        EXPECT_EQ(Kinds(), c.kinds);
    }
}

TEST_F(RecordingReader, FlagFieldsOfValueZero) {
    std::string extra;
    U64(extra, 10, 0);
    U64(extra, 15, 0);
    ASSERT_TRUE(Load(File({Seg{}}, 3, extra)));
    EXPECT_EQ(ReplayNow()->chain.play.header.count("level_version"), 0u);
    EXPECT_EQ(ReplayNow()->chain.play.header["touch_controls"], "0");
    EXPECT_FALSE(ReplayNow()->chain.play.actions);
}

TEST_F(RecordingReader, InputsAndPressedBits) {
    Seg s;
    s.updates = 3;
    s.inputGaps = {1};
    s.inputValues = {0x4};
    s.startTick = 10;
    s.startFrame = 50;
    ASSERT_TRUE(Load(File({s})));
    ASSERT_EQ(Kinds(), "STTTX");
    const uint32_t inputs[3] = {0, 4, 4};
    const uint32_t pressed[3] = {0, 4, 0};
    for (int i = 0; i < 3; ++i) {
        const ReplayRecord& t = ReplayNow()->Records()[1 + i];
        EXPECT_EQ(t.inputs, inputs[i]);
        EXPECT_EQ(t.pressed, pressed[i]);
        EXPECT_EQ(t.tick, 11u + i);
        EXPECT_EQ(t.frame, 51u + i);
        EXPECT_EQ(t.line, "T " + std::to_string(11 + i));
    }
}

TEST_F(RecordingReader, ClockMarksAddSkipsFromTheirUpdate) {
    Seg s;
    s.updates = 5;
    s.startFrame = 100;
    s.clockGaps = {1, 2};
    s.clockSkips = {3, -2};
    ASSERT_TRUE(Load(File({s})));
    const uint32_t frames[5] = {101, 105, 106, 105, 106};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReplayNow()->Records()[1 + i].frame, frames[i]) << i;
}

TEST_F(RecordingReader, EventsAroundTheirTickRecord) {
    Seg s;
    s.updates = 7;
    s.events = Event(5, 4, 2, true) + Event(5, 1) + Event(5, 4, 1, false) + Event(5, 5, 30) +
               Event(6, 7, 0, false, 0x3F800000) + Event(9, 2);
    ASSERT_TRUE(Load(File({s})));
    // E hurt, E save inside before T 6; E save between after it.
    ASSERT_EQ(Kinds(), "STTTTTEETETX");
    EXPECT_EQ(ReplayNow()->Records()[6].line, "E 6 hurt");
    EXPECT_EQ(ReplayNow()->Records()[7].line, "E 6 save 1 inside");
    EXPECT_EQ(ReplayNow()->Records()[9].line, "E 6 save 2 between");
    EXPECT_EQ(ReplayNow()->Records()[9].place, "between");
    EXPECT_EQ(ReplayNow()->Records()[9].number, 2);
    EXPECT_TRUE(ReplayNow()->Records()[10].hasZoom);
    EXPECT_EQ(ReplayNow()->Records()[10].zoomBits, 0x3F800000u);
}

TEST_F(RecordingReader, TheLaterOfTwoKeyframesWins) {
    Seg s;
    s.updates = 500;
    s.keyframes = Keyframe(10, 500, 1, 0x11) + Keyframe(10, 500, 2, 0x22);
    ASSERT_TRUE(Load(File({s})));
    const ReplayRecord& last = ReplayNow()->Records()[500];
    ASSERT_EQ(last.kind, 'T');
    EXPECT_TRUE(last.hasKeyframe);
    EXPECT_EQ(last.keyHash, 0x22u);
    EXPECT_EQ(last.keyTimer, 2);
    EXPECT_FALSE(ReplayNow()->Records()[499].hasKeyframe);
}

TEST_F(RecordingReader, RestoreAndDirmodBeforeTheSegment) {
    Seg a;
    a.updates = 1;
    a.reason = 3;
    Seg b;
    b.restored = 1;
    b.dirmod = "xy";
    b.updates = 1;
    b.reason = 1;
    ASSERT_TRUE(Load(File({a, b})));
    ASSERT_EQ(Kinds(), "STXRDSTX");
    EXPECT_EQ(ReplayNow()->Records()[2].name, "saved");
    EXPECT_EQ(ReplayNow()->Records()[3].line, "RESTORE 1");
    EXPECT_EQ(ReplayNow()->Records()[4].name, "xy");
    EXPECT_EQ(ReplayNow()->Records()[7].name, "won");
}

// A file's first segment, restored from a save it carries (fields 15 and 16):
// the records begin with that restore, the save's bytes and the recording it
// named are kept (that name cut to 255 bytes), and a carried save anywhere
// else is not read. Older files carry none.
TEST_F(RecordingReader, ASaveCarriedByTheFirstSegment) {
    Seg first;
    first.restored = 4;
    first.updates = 2;
    first.reason = 3;
    first.events = Event(1, 4, 5, true);
    Seg later;
    later.restored = 5;
    later.updates = 1;
    struct Case {
        const char* what;
        std::vector<Seg> segs;
        std::string carried;
        std::string from;
        bool read;
    } const cases[] = {
        {"carried",
         {Carrying(first, std::string("SAVE\0BYTES", 10), "old.qvxrec"), later},
         std::string("SAVE\0BYTES", 10),
         "old.qvxrec",
         true},
        {"named none", {Carrying(first, "SAVE", ""), later}, "SAVE", "", true},
        {"a long name", {Carrying(first, "SAVE", std::string(300, 'n'))}, "SAVE", std::string(255, 'n'), true},
        {"carried later only", {Seg{}, Carrying(later, "SAVE", "old.qvxrec")}, "", "", true},
        {"carried by a level start", {Carrying(Seg{}, "SAVE", "old.qvxrec")}, "", "", true},
        {"none", {first, later}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayReset();
        EXPECT_EQ(Load(File(c.segs)), c.read) << output;
        if (!c.read) continue;
        EXPECT_EQ(ReplayNow()->chain.play.carriedSave, c.carried);
        EXPECT_EQ(ReplayHeader("carried_from", "(none)"), c.carried.empty() ? "(none)" : c.from);
        if (!c.carried.empty()) {
            EXPECT_EQ(Kinds().substr(0, 5), "RSTTE");
            EXPECT_EQ(ReplayNow()->Records()[0].number, 4);
        }
    }
    // A file read after one that carried a save (as the replay viewer reads
    // one run after another) carries only its own.
    ReplayReset();
    ASSERT_TRUE(Load(File({Carrying(first, "SAVE", "old.qvxrec")})));
    ReplayNow()->Records().clear();
    ReplayNow()->chain.play.header.clear();
    ASSERT_TRUE(Load(File({Seg{}})));
    EXPECT_EQ(ReplayNow()->chain.play.carriedSave, "");
}

// Every field of a record, to compare records made in different orders.
std::string Fields(const ReplayRecord& r) {
    return std::string(1, r.kind) + " " + std::to_string(r.tick) + " " + std::to_string(r.frame) + " " +
           std::to_string(r.inputs) + " " + std::to_string(r.pressed) + " " + std::to_string(r.number) + " [" +
           r.state + "][" + r.name + "][" + r.extra + "][" + r.place + "][" + r.line + "] " +
           std::to_string(r.hasKeyframe) + " " + std::to_string(r.keyTimer) + " " + std::to_string(r.keyHash) + " " +
           std::to_string(r.hasZoom) + " " + std::to_string(r.zoomBits);
}

// Records are made from a segment's lists when they are read (and kept while
// records near them are read): read backwards or in jumps over more records
// than are kept, they are the records read in order, and the first record
// from an index on that is not an update is found without reading updates.
TEST_F(RecordingReader, RecordsReadInAnyOrderAreTheSame) {
    Seg a;
    a.updates = 1500;
    a.startTick = 100;
    a.startFrame = 7;
    a.inputGaps = {3, 0, 5, 40};
    a.inputValues = {1, 2, 4, 8};
    a.clockGaps = {2, 7};
    a.clockSkips = {1, -1};
    a.events = Event(4, 1) + Event(4, 4, 1, true) + Event(4, 4, 2) + Event(9, 7, 0, false, 0x40000000) + Event(10, 2) +
               Event(39, 4, 3, true);
    a.keyframes = Keyframe(10, 20, 5, 0x55) + Keyframe(10, 500, 6, 0x66) + Keyframe(10, 1000, 7, 0x77) +
                  Keyframe(10, 1500, 8, 0x88);
    a.reason = 3;
    Seg b;
    b.restored = 3;
    b.dirmod = "xy";
    b.updates = 30;
    b.events = Event(0, 3) + Event(29, 1);
    b.reason = 1;
    ASSERT_TRUE(Load(File({a, b, a})));
    const std::vector<ReplayRecord> inOrder = ReplayNow()->Records().Expanded();
    ASSERT_EQ(inOrder.size(), ReplayNow()->Records().size());
    const size_t n = inOrder.size();
    ASSERT_GT(n, 2 * ReplayRecordList::kMadeKept);
    for (size_t i = n; i-- > 0;) EXPECT_EQ(Fields(ReplayNow()->Records()[i]), Fields(inOrder[i])) << "backwards, " << i;
    for (size_t k = 0; k < 3 * n; ++k) {
        const size_t i = (k * 37 + k / 5) % n;
        EXPECT_EQ(Fields(ReplayNow()->Records()[i]), Fields(inOrder[i])) << "in jumps, " << i;
    }
    for (size_t i = 0; i <= n; ++i) {
        size_t next = i;
        while (next < n && inOrder[next].kind == 'T') ++next;
        EXPECT_EQ(ReplayNow()->Records().SkipUpdates(i), next) << i;
    }
    // Records added whole: the same answers.
    ReplayNow()->Records() = inOrder;
    for (size_t i = 0; i <= n; i += 7) {
        size_t next = i;
        while (next < n && inOrder[next].kind == 'T') ++next;
        EXPECT_EQ(ReplayNow()->Records().SkipUpdates(i), next) << i;
    }
    EXPECT_EQ(Fields(ReplayNow()->Records()[n / 2]), Fields(inOrder[n / 2]));
}

struct Refusal {
    const char* name;
    std::string bytes;
    const char* line;
};

TEST_F(RecordingReader, Refusals) {
    Seg unpaired;
    unpaired.inputGaps = {1, 2};
    unpaired.inputValues = {1};
    // Field 1 (format) as a length-delimited field.
    std::string bad;
    Bytes(bad, 1, std::string("xx"));
    std::string cut = File({Seg{}});
    cut.resize(cut.size() - 3);
    // What the game records of a play resumed from a save that its recording
    // lacks.
    Seg resumed;
    resumed.restored = 3;
    const std::vector<Refusal> cases = {
        {"unpaired", File({unpaired}), "REPLAY run.qvxrec: a segment's input or clock lists don't pair up\n"},
        {"format 5", File({Seg{}}, 5), "REPLAY run.qvxrec: format 5, which this game doesn't read (3 and 4)\n"},
        {"no segment", File({}), "REPLAY run.qvxrec has no recorded play\n"},
        {"begins with a restore", File({resumed, Seg{}}),
         "REPLAY run.qvxrec was recorded from a restored save it has no record of; it can't be replayed\n"},
        {"a carried save past the bound", File({Carrying(resumed, std::string((16u << 20) + 1, 's'), "a")}),
         "REPLAY run.qvxrec: not a readable recording (a carried save of more than 16777216 bytes)\n"},
        {"wrong wire type", bad + File({Seg{}}).substr(2),
         "REPLAY run.qvxrec: not a readable recording (wrong wire type for a known field)\n"},
        {"cut", cut, "REPLAY run.qvxrec: not a readable recording ("},
        {"field 0", std::string("\x00\x01", 2), "REPLAY run.qvxrec: not a readable recording ("},
        {"wire type 3", std::string("\x0B", 1), "REPLAY run.qvxrec: not a readable recording ("},
    };
    for (const Refusal& c : cases) {
        ReplayReset();
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_EQ(output.rfind(c.line, 0), 0u) << c.name << ": " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.name;
    }
}

TEST_F(RecordingReader, TooManyUpdates) {
    gRecordingUpdateCap = 1000;
    Seg s;
    s.updates = 600;
    s.keyframes = Keyframe(10, 500, 0, 1);
    EXPECT_TRUE(Load(File({s})));
    ReplayReset();
    EXPECT_FALSE(Load(File({s, s})));
    EXPECT_EQ(output, "REPLAY run.qvxrec: not a readable recording (too many updates)\n");
    // A huge count in a few bytes is refused before anything is expanded.
    ReplayReset();
    gRecordingUpdateCap = 1u << 21;
    s.updates = 0xFFFFFFFFu;
    EXPECT_FALSE(Load(File({s})));
    EXPECT_TRUE(ReplayNow()->Records().empty());
}

// The writer keeps a keyframe at least every 500 updates of a segment: a
// count that runs further past them is refused before anything is expanded.
TEST_F(RecordingReader, UpdatesBeyondTheKeyframesAreRefused) {
    const struct {
        const char* name;
        uint32_t updates;
        std::vector<uint32_t> keyframes;
        bool ok;
    } cases[] = {
        {"500, no keyframe", 500, {}, true},
        {"501, no keyframe", 501, {}, false},
        {"every 500 and the end", 1200, {500, 1000, 1200}, true},
        {"one of them missing", 1200, {500, 1200}, false},
        {"after deaths", 1100, {300, 800, 1100}, true},
        {"read out of order", 1000, {1000, 500}, true},
        {"the end alone", 600, {600}, false},
        {"past the end only", 600, {1100}, false},
    };
    for (const auto& c : cases) {
        ReplayReset();
        Seg s;
        s.updates = c.updates;
        for (uint32_t u : c.keyframes) s.keyframes += Keyframe(10, u, 0, u);
        EXPECT_EQ(Load(File({s})), c.ok) << c.name << ": " << output;
        if (!c.ok) {
            EXPECT_EQ(output, "REPLAY run.qvxrec: not a readable recording (more updates than the keyframes cover)\n")
                << c.name;
            EXPECT_TRUE(ReplayNow()->Records().empty()) << c.name;
        } else {
            EXPECT_EQ(ReplayNow()->Records().size(), c.updates + 2u) << c.name;
        }
    }
    // A quarter of a million updates claimed in a few bytes, with and without
    // events.
    for (uint32_t events : {0u, 300u}) {
        ReplayReset();
        EXPECT_FALSE(Load(hostile_recordings::Recording(250000, events))) << events;
        EXPECT_EQ(output, "REPLAY run.qvxrec: not a readable recording (more updates than the keyframes cover)\n");
        EXPECT_TRUE(ReplayNow()->Records().empty());
    }
}

// A recording may claim a quarter of a million updates in 7 KB, in hundreds of short
// segments or in one long one: what the reader keeps of it is bounded by the
// bytes of the file, not by the updates they claim, and every record is still
// there to be read.
TEST_F(RecordingReader, KeepsNoMoreThanTheFileHolds) {
    const struct {
        const char* name;
        std::string bytes;
        size_t segments;
        size_t updates;  // a segment's
    } cases[] = {
        {"256 segments of 500 updates", hostile_recordings::ManySegments(256), 256, 500},
        {"one segment of 262,144 updates", hostile_recordings::KeyframedSegment(262144), 1, 262144},
        {"524 segments of 500 updates", hostile_recordings::ManySegments(524), 524, 500},
    };
    for (const auto& c : cases) {
        ReplayReset();
        const size_t before = HeapInUse();
        ASSERT_TRUE(Load(c.bytes)) << c.name << ": " << output;
        const size_t after = HeapInUse();
        const size_t kept = after > before ? after - before : 0;
        EXPECT_LE(kept, 32 * c.bytes.size() + (size_t{256} << 10)) << c.name << ", a file of " << c.bytes.size();
        const size_t perSegment = c.updates + 2;  // S, the updates, X
        ASSERT_EQ(ReplayNow()->Records().size(), c.segments * perSegment) << c.name;
        const size_t last = c.segments - 1;
        EXPECT_EQ(ReplayNow()->Records()[last * perSegment].kind, 'S') << c.name;
        const ReplayRecord t = ReplayNow()->Records()[last * perSegment + c.updates];
        EXPECT_EQ(t.kind, 'T') << c.name;
        EXPECT_EQ(t.tick, c.updates) << c.name;
        EXPECT_EQ(t.frame, c.updates) << c.name;
        EXPECT_EQ(ReplayNow()->Records()[(last + 1) * perSegment - 1].line, "END left") << c.name;
        // The record of update 1,000 (index 1,000 after the start) carries
        // the keyframe after it when the segment has one there.
        const ReplayRecord keyed = ReplayNow()->Records()[1000];
        EXPECT_EQ(keyed.hasKeyframe, c.segments == 1) << c.name;
        if (c.segments == 1) {
            EXPECT_EQ(keyed.keyHash, 1000u * 2654435761u);
            EXPECT_EQ(keyed.keyTimer, 2);
        }
    }
}

// A protobuf recording keeps of each segment only what bears on its updates,
// and no more entries (events that make records or set the zoom, keyframes,
// input changes, clock marks) than a file may have updates, nor more than
// 2,048 segments or 1 MiB of DIRMOD texts: beyond these it is refused
// before it is kept.
TEST_F(RecordingReader, KeepsNoMoreEntriesThanUpdatesOfAFile) {
    gRecordingUpdateCap = 1000;
    auto events = [](uint32_t n, uint32_t update, int32_t kind) {
        std::string e;
        for (uint32_t i = 0; i < n; ++i) e += Event(update, kind, 0, false, i);
        return e;
    };
    auto changes = [](uint32_t n) {
        std::vector<uint32_t> gaps(n, 1);
        gaps[0] = 0;
        return gaps;
    };
    Seg hurts;
    hurts.updates = 1;
    hurts.events = events(1000, 0, 1);
    Seg tooManyHurts = hurts;
    tooManyHurts.events += Event(0, 2);
    // Zooms at distinct updates count; the last of one update replaces it.
    Seg zooms;
    zooms.updates = 500;
    zooms.events = events(2000, 3, 7) + events(1, 0, 7);
    for (uint32_t u = 4; u < 500; ++u) zooms.events += Event(u, 7, 0, false, u);
    Seg inputs;
    inputs.updates = 500;
    inputs.inputGaps = changes(500);
    inputs.inputValues = std::vector<uint32_t>(500, 4);
    inputs.clockGaps = changes(500);
    inputs.clockSkips = std::vector<int32_t>(500, 1);
    Seg inputsAndAKeyframe = inputs;
    inputsAndAKeyframe.keyframes = Keyframe(10, 250, 0, 1);
    // What lies past the segment's updates is not kept.
    Seg beyond;
    beyond.updates = 1;
    beyond.events = events(5000, 1, 1) + events(5000, 9, 7);
    beyond.keyframes = Keyframe(10, 2, 0, 1) + Keyframe(10, 2, 0, 1) + Keyframe(10, 0, 0, 1);
    beyond.inputGaps = std::vector<uint32_t>(5000, 1);
    beyond.inputValues = std::vector<uint32_t>(5000, 4);
    Seg empty;
    Seg dirmod;
    dirmod.restored = 1;
    dirmod.dirmod = std::string(1u << 19, 'L');
    const struct {
        const char* name;
        std::string bytes;
        const char* refusal;  // nullptr: read
        size_t records;
    } cases[] = {
        {"1,000 events", File({hurts}), nullptr, 1003},
        {"1,001 events", File({tooManyHurts}), "too many events, keyframes or input changes", 0},
        {"1,001 events in two segments", File({hurts, tooManyHurts}), "too many events, keyframes or input changes", 0},
        {"zooms at 498 updates", File({zooms}), nullptr, 502},
        {"500 input changes and 500 clock marks", File({inputs}), nullptr, 502},
        {"and a keyframe", File({inputsAndAKeyframe}), "too many events, keyframes or input changes", 0},
        {"10,000 events and 5,000 changes past the updates", File({beyond}), nullptr, 3},
        {"2,048 segments", File(std::vector<Seg>(2048, empty)), nullptr, 4096},
        {"2,049 segments", File(std::vector<Seg>(2049, empty)), "more than 2048 segments", 0},
        {"1 MiB of DIRMOD texts", File({empty, dirmod, dirmod}), nullptr, 10},
        {"more", File({empty, dirmod, dirmod, dirmod}), "more than 1048576 bytes of DIRMOD texts", 0},
    };
    for (const auto& c : cases) {
        if (LoadsOrRefuses(c.bytes, c.refusal, c.name)) {
            EXPECT_EQ(ReplayNow()->Records().size(), c.records) << c.name;
        }
    }
    // The records of the zooms: the last one set at each update.
    ReplayReset();
    ASSERT_TRUE(Load(File({zooms})));
    EXPECT_EQ(ReplayNow()->Records()[1].zoomBits, 0u);
    EXPECT_FALSE(ReplayNow()->Records()[2].hasZoom);
    EXPECT_EQ(ReplayNow()->Records()[4].zoomBits, 1999u);
    EXPECT_EQ(ReplayNow()->Records()[5].zoomBits, 4u);
    EXPECT_EQ(ReplayNow()->Records()[500].zoomBits, 499u);
}

// Beyond its updates a file asks the check for work: a record for each event,
// a save made again for each save between updates, a restore for each
// segment after the first. At most the bounds of them are read; one more is
// refused before it is kept. Events past a segment's updates make no record
// and count for nothing.
TEST_F(RecordingReader, EventsSavesBetweenUpdatesAndSegmentsWithinTheirBounds) {
    gRecordingEventCap = 6;
    gRecordingBetweenSaveCap = 3;
    gRecordingSegmentCap = 3;
    // One update with hurts, saves inside it and saves after it.
    auto update = [](int hurts, int inside, int between) {
        Seg s;
        s.updates = 1;
        for (int i = 0; i < hurts; ++i) s.events += Event(0, 1);
        for (int i = 0; i < inside; ++i) s.events += Event(0, 4, i + 1);
        for (int i = 0; i < between; ++i) s.events += Event(0, 4, i + 1, true);
        // Past the updates.
        for (int i = 0; i < 10; ++i) s.events += Event(1, 4, i + 1, true);
        return s;
    };
    Seg restored;
    restored.restored = 1;
    const struct {
        const char* name;
        std::vector<Seg> segments;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"six events, three saves between updates", {update(3, 0, 3)}, nullptr},
        {"seven events", {update(4, 0, 3)}, "more than 6 events"},
        {"seven in two segments", {update(3, 0, 0), update(4, 0, 0)}, "more than 6 events"},
        {"four saves between updates", {update(0, 0, 4)}, "more than 3 saves between updates"},
        {"saves inside updates count as events", {update(0, 6, 0)}, nullptr},
        {"three segments", {update(0, 0, 0), restored, restored}, nullptr},
        {"four segments", {update(0, 0, 0), restored, restored, restored}, "more than 3 segments"},
    };
    for (const auto& c : cases) LoadsOrRefuses(File(c.segments), c.refusal, c.name);
}

class RecordingTextReader : public ::testing::Test {
protected:
    ReplayTable replayTable;
    void SetUp() override { ReplayReset(); }
    void TearDown() override { ReplayReset(); }
    KeptBounds bounds;
    // Cases run as processes of their own, at the same time: each writes in
    // a folder of its own, under the file name the reader reports.
    bool Open(const std::string& text, const std::string& name = "run.txt") {
        Write(text, name);
        return OpenWritten();
    }
    void Write(const std::string& text, const std::string& name = "run.txt") {
        if (mDir.empty()) mDir = MakeTempFolder("recording_reader_");
        mPath = mDir + "/" + name;
        std::ofstream(mPath, std::ios::binary) << text;
    }
    // The file read (what it holds is the replay's then, also when it is
    // refused), and its refusal in output.
    bool OpenWritten() {
        Recording recording;
        std::string refusal;
        const bool ok = ReadRecordingFile(mPath, recording, &refusal);
        output = ok ? std::string() : refusal + "\n";
        HoldReplay(std::make_unique<Replay>());
        ReplayNow()->chain = ChainOfOne(std::move(recording));
        return ok;
    }
    // The one line of a refusal for being unreadable.
    std::string Unreadable(const std::string& why) const {
        return "REPLAY " + mPath + ": not a readable recording (" + why + ")\n";
    }
    std::string mDir;
    std::string mPath;
    std::string output;
};

// A figure of this process's /proc status ("VmRSS:", "VmHWM:"), in bytes.
size_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return static_cast<size_t>(std::atol(line.c_str() + std::strlen(field))) << 10;
    return 0;
}

// How far the resident memory of a child process grows at its peak while
// it opens the recording (with what it keeps, and what it holds on the way).
// What a small read may add to the peak beyond the reader's own: under
// AddressSanitizer the shadow of the pages it touches and the redzones and
// quarantine of its allocations.
#if defined(ZTP_HEAP_SANITIZER_COUNT)
constexpr size_t kSanitizerSlack = size_t{1} << 20;
#else
constexpr size_t kSanitizerSlack = 0;
#endif

size_t PeakWhileOpening(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return SIZE_MAX;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
        // Free memory the process holds goes back first: the reader's must
        // come as new pages.
        malloc_trim(0);
        const size_t before = StatusBytes("VmRSS:");
        // The peak starts from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        HoldReplay(ReplayOpen(path));
        const size_t grown = StatusBytes("VmHWM:") - std::min(before, StatusBytes("VmHWM:"));
        if (write(fds[1], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    size_t grown = SIZE_MAX;
    if (read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = SIZE_MAX;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return grown;
}

TEST_F(RecordingTextReader, LinesBecomeRecords) {
    ASSERT_TRUE(
        Open("ZTPREC 2\r\nseed=42\ntitle=A=B\nignored\nseed=43\nBEGIN\n"
             "S 1 0 0 00000000 00000000 1 0\n"
             "T  1 2 1f 0a  1 0 0 x y 3 4\n"
             "E 1 save 2 extra between\n"
             "E 1\n"
             "\n"
             "END left now\n"
             "RESTORE 2\n"
             "DIRMOD xy\n"
             "BOGUS 1 2\n"));
    EXPECT_EQ(ReplayNow()->chain.play.header["seed"], "43");
    EXPECT_EQ(ReplayNow()->chain.play.header["title"], "A=B");
    ASSERT_EQ(ReplayNow()->Records().size(), 6u);
    EXPECT_EQ(ReplayNow()->Records()[0].state, "1 0 0 00000000 00000000 1 0");
    const ReplayRecord& t = ReplayNow()->Records()[1];
    EXPECT_EQ(t.kind, 'T');
    EXPECT_EQ(t.frame, 2u);
    EXPECT_EQ(t.inputs, 0x1Fu);
    EXPECT_EQ(t.pressed, 0x0Au);
    EXPECT_EQ(t.state, "1 0 0 x y 3 4");
    EXPECT_EQ(ReplayNow()->Records()[2].number, 2);
    EXPECT_EQ(ReplayNow()->Records()[2].extra, "extra");
    EXPECT_EQ(ReplayNow()->Records()[2].place, "between");
    EXPECT_EQ(ReplayNow()->Records()[3].name, "left now");
    EXPECT_EQ(ReplayNow()->Records()[4].number, 2);
    EXPECT_EQ(ReplayNow()->Records()[5].name, "xy");
    EXPECT_EQ(ReplayNow()->Records().Updates(), 1u);
    EXPECT_FALSE(ReplayNow()->chain.play.actions);
    EXPECT_EQ(ReplayNow()->Name(), "run.txt");
}

TEST_F(RecordingTextReader, Refusals) {
    EXPECT_FALSE(Open("ZTPREC 3\nBEGIN\n"));
    EXPECT_EQ(output, "REPLAY " + mPath + ": not a version 2 recording (\"ZTPREC 3\")\n");
    ReplayReset();
    EXPECT_FALSE(Open("ZTPREC 2\nresumed=1\nBEGIN\nS a\n"));
    EXPECT_EQ(output,
              "REPLAY " + mPath + " was recorded from a restored save it has no record of; it can't be replayed\n");
    ReplayReset();
    EXPECT_FALSE(Open("ZTPREC 2\nBEGIN\nT 1 1 0 0\n"));
    EXPECT_EQ(output, "REPLAY " + mPath + " has no recorded play\n");
    ReplayReset();
    EXPECT_FALSE(Open("ZTPREC 2\nlevel_source=editor\nBEGIN\nS\n"));
    EXPECT_EQ(output, "REPLAY " + mPath +
                          " is a test play inside the editor, which the game no longer has; it can't be replayed\n");
    ReplayReset();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(HoldReplay(ReplayOpen("/nonexistent/x.qvxrec")));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "REPLAY cannot open /nonexistent/x.qvxrec\n");
    EXPECT_EQ(ReplayNow(), nullptr);
}

TEST_F(RecordingTextReader, ProtobufFilesAboveTheBoundAreNotRead) {
    // Sparse files of zero bytes: at the bound the bytes are read (and a zero
    // tag is refused); one byte more and the file is not read.
    char pattern[] = "/tmp/ztp-bigrec-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/big.qvxrec";
    std::ofstream(path).close();
    std::filesystem::resize_file(path, static_cast<uintmax_t>(kMaxRecordingBytes));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(HoldReplay(ReplayOpen(path)));
    std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("REPLAY " + path + ": not a readable recording (", 0), 0u) << said;
    ReplayReset();
    std::filesystem::resize_file(path, static_cast<uintmax_t>(kMaxRecordingBytes) + 1);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(HoldReplay(ReplayOpen(path)));
    said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "REPLAY " + path + ": not a readable recording (more than 67108864 bytes)\n");
    EXPECT_EQ(ReplayNow(), nullptr);
    std::filesystem::remove_all(folder);
}

// A line is at most 4095 bytes, not counting its line end (LF, CR LF or
// more CRs): a longer one is refused, so that its tail is never read as a
// line of its own.
TEST_F(RecordingTextReader, LinesLongerThanTheLimitAreRefused) {
    const std::string value(4095 - 6, 'a');  // "title=" and this: 4095 bytes
    const struct {
        const char* name;
        std::string text;
        int refusedLine;  // 0: read
    } cases[] = {
        {"4095 bytes", "ZTPREC 2\ntitle=" + value + "\nBEGIN\nS\n", 0},
        {"4095 bytes and CR LF", "ZTPREC 2\r\ntitle=" + value + "\r\nBEGIN\r\nS\r\n", 0},
        {"4095 bytes and CRs", "ZTPREC 2\ntitle=" + value + "\r\r\r\nBEGIN\nS\n", 0},
        {"a header value whose tail reads as a key", "ZTPREC 2\ntitle=" + value + "seed=99\nBEGIN\nS\n", 2},
        {"a CR inside", "ZTPREC 2\ntitle=" + value + "\rx\nBEGIN\nS\n", 2},
        {"a record", "ZTPREC 2\nBEGIN\nS\nEND " + std::string(5000, 'a') + "\nS\n", 4},
        {"the last line, without its line end", "ZTPREC 2\nBEGIN\nS\n" + std::string(4096, 'b'), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayReset();
        const bool ok = Open(c.text);
        if (c.refusedLine == 0) {
            EXPECT_TRUE(ok) << output;
            EXPECT_EQ(ReplayNow()->chain.play.header["title"], value);
            EXPECT_EQ(ReplayNow()->Records().size(), 1u);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(output, Unreadable("line " + std::to_string(c.refusedLine) + " is longer than 4095 bytes"));
        EXPECT_EQ(ReplayNow()->chain.play.header.count("seed"), 0u);
    }
}

// Bytes after a NUL in a line and all its trailing CRs are not part of it.
TEST_F(RecordingTextReader, LineEnds) {
    using namespace std::string_literals;
    ASSERT_TRUE(Open("ZTPREC 2\r\r\ntitle=ab\0cd\nBEGIN\nS\nDIRMOD xy\0 zz\r\nEND left\r\r\n"s)) << output;
    EXPECT_EQ(ReplayNow()->chain.play.header["title"], "ab");
    ASSERT_EQ(ReplayNow()->Records().size(), 3u);
    EXPECT_EQ(ReplayNow()->Records()[1].name, "xy");
    EXPECT_EQ(ReplayNow()->Records()[2].name, "left");
    EXPECT_EQ(ReplayNow()->Records()[2].line, "END left");
}

// Many short lines: the memory the reader takes for them (at its peak, in a
// process of its own) is a small multiple of the file's bytes, not a whole
// record each, and every record reads as its line says, in any order.
TEST_F(RecordingTextReader, KeepsNoMoreThanTheFileHolds) {
    const struct {
        const char* name;
        std::string head;
        std::string line;
        size_t lines;
        size_t records;
    } cases[] = {
        {"the most event lines", "ZTPREC 2\nBEGIN\nS\n", "E 7 hurt\n", size_t{1} << 17, (size_t{1} << 17) + 1},
        {"event lines", "ZTPREC 2\nBEGIN\nS\n", "E 7 hurt\n", 60000, 60001},
        {"update lines", "ZTPREC 2\nBEGIN\nS\n", "T 5 6 1f 0a 1 2 3\n", 30000, 30001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayReset();
        std::string text = c.head;
        text.reserve(c.head.size() + c.line.size() * c.lines);
        for (size_t i = 0; i < c.lines; ++i) text += c.line;
        Write(text);
        const size_t bytes = text.size();
        text = std::string();
        EXPECT_LE(PeakWhileOpening(mPath), 3 * bytes + (size_t{4} << 20)) << "a file of " << bytes;
        ASSERT_TRUE(OpenWritten()) << output;
        const size_t n = ReplayNow()->Records().size();
        ASSERT_EQ(n, c.records);
        for (size_t k = 0; k < 3 * ReplayRecordList::kMadeKept; ++k) {
            const size_t i = k % 3 == 0 ? n - 1 - k : (k * 7919) % n;
            const ReplayRecord& r = ReplayNow()->Records()[i];
            if (i == 0) {
                EXPECT_EQ(r.kind, 'S');
                continue;
            }
            std::string line = c.line;
            line.pop_back();
            ASSERT_EQ(r.line, line) << i;
            if (r.kind == 'E') {
                EXPECT_EQ(r.tick, 7u);
                EXPECT_EQ(r.name, "hurt");
            } else if (r.kind == 'T') {
                EXPECT_EQ(r.tick, 5u);
                EXPECT_EQ(r.frame, 6u);
                EXPECT_EQ(r.inputs, 0x1Fu);
                EXPECT_EQ(r.pressed, 0x0Au);
                EXPECT_EQ(r.state, "1 2 3");
            } else {
                EXPECT_EQ(r.kind, 'S') << i;
            }
        }
        const size_t skipped = ReplayNow()->Records().SkipUpdates(1);
        EXPECT_EQ(skipped, c.line[0] == 'T' ? n : 1u);
    }
}

// A header may hold 1024 keys (a later line of a key replaces its value);
// one key more is refused at once, having taken little memory.
TEST_F(RecordingTextReader, AHeaderOfTooManyKeysIsRefused) {
    std::string text = "ZTPREC 2\n";
    for (int i = 0; i < 1024; ++i) text += "k" + std::to_string(i) + "=v\n";
    text += "k5=again\nBEGIN\nS\n";
    ASSERT_TRUE(Open(text)) << output;
    EXPECT_EQ(ReplayNow()->chain.play.header.size(), 1024u);
    EXPECT_EQ(ReplayNow()->chain.play.header["k5"], "again");
    ReplayReset();
    EXPECT_FALSE(Open("ZTPREC 2\n" + text.substr(9, text.find("k5=again") - 9) + "k1024=v\nBEGIN\nS\n"));
    EXPECT_EQ(output, Unreadable("more than 1024 header keys"));
    // 200,000 keys in 2.3 MB: the check holds the file's bytes, and little
    // more.
    ReplayReset();
    text = "ZTPREC 2\n";
    for (int i = 0; i < 200000; ++i) text += "key" + std::to_string(i) + "=\n";
    text += "BEGIN\nS\n";
    Write(text);
    const size_t fileBytes = text.size();
    text = std::string();
    EXPECT_LE(PeakWhileOpening(mPath), fileBytes + (size_t{2} << 20) + kSanitizerSlack);
    EXPECT_FALSE(OpenWritten());
    EXPECT_EQ(output, Unreadable("more than 1024 header keys"));
}

// As in a protobuf recording: at most the bounds of updates, events, saves
// between updates and segments (each of a segment's start, end, restore and
// DIRMOD lines).
TEST_F(RecordingTextReader, TooManyUpdatesEventsSavesOrSegments) {
    gRecordingUpdateCap = 10;
    gRecordingEventCap = 29;
    gRecordingBetweenSaveCap = 3;
    gRecordingSegmentCap = 2;
    const auto lines = [](const char* line, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += line;
        return text;
    };
    const std::string start = "ZTPREC 2\nBEGIN\nS\n";
    const std::string between = "E 1 save 1 x.sav between\n";
    const struct {
        const char* name;
        std::string records;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"at every bound",
         lines("T 1 1 0 0\n", 10) + lines("E 1 hurt\n", 26) + lines(between.c_str(), 3) +
             "END left\nRESTORE 1\nDIRMOD x\nS\nEND left\nRESTORE 1\nDIRMOD x\n",
         nullptr},
        {"eleven updates", lines("T 1 1 0 0\n", 11), "too many updates"},
        {"thirty events", lines("E 1 hurt\n", 27) + lines(between.c_str(), 3), "more than 29 events"},
        {"four saves between updates", lines(between.c_str(), 4), "more than 3 saves between updates"},
        {"saves inside updates count as events", lines("E 1 save 1 x.sav inside\n", 29), nullptr},
        {"three segment starts", "S\nS\n", "more than 2 segments"},
        {"three ends", lines("END left\n", 3), "more than 2 segments"},
        {"three restores", lines("RESTORE 1\n", 3), "more than 2 segments"},
        {"three DIRMOD lines", lines("DIRMOD x\n", 3), "more than 2 segments"},
    };
    for (const auto& c : cases) {
        ReplayReset();
        const bool read = Open(start + c.records);
        if (c.refusal) {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(output, Unreadable(c.refusal)) << c.name;
        } else {
            EXPECT_TRUE(read) << c.name << ": " << output;
        }
    }
}

// A text recording larger than a protobuf one may be is refused unread.
TEST_F(RecordingTextReader, FilesAboveTheBoundAreNotRead) {
    Write("ZTPREC 2\nBEGIN\nS\n");
    std::filesystem::resize_file(mPath, static_cast<uintmax_t>(kMaxRecordingBytes) + 1);
    EXPECT_FALSE(OpenWritten());
    EXPECT_EQ(output, Unreadable("more than " + std::to_string(kMaxRecordingBytes) + " bytes"));
    EXPECT_TRUE(ReplayNow()->Records().empty());
}

TEST(ReplayPathSplit, FolderAndName) {
    Recording recording;
    recording.SetPath("run.qvxrec");
    EXPECT_EQ(recording.dir, ".");
    EXPECT_EQ(recording.name, "run.qvxrec");
    recording.SetPath("/nonexistent/x.qvxrec");
    EXPECT_EQ(recording.dir, "/nonexistent");
    EXPECT_EQ(recording.name, "x.qvxrec");
}

}  // namespace

// A header whose last field is a bool tag with no value byte after it: the
// reader refuses it without reading past the end of the message.
TEST_F(RecordingReader, ABoolFieldCutOffAtTheEndIsRefused) {
    for (const char tag : {'\x50', '\x78'}) {  // level_version (10), touch_controls (15)
        SCOPED_TRACE(static_cast<int>(tag));
        const std::string bytes = std::string("\x08\x04\x12\x01", 4) + tag;
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(output.find("REPLAY"), std::string::npos) << output;
    }
}
