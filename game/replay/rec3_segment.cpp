// A recording's segment as the writer writes it, and the bounds of the
// reader that a file being written keeps to.

#include "game/replay/rec3_writer_parts.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"

namespace rec3w {

namespace {

void WriteSegmentKeyframe(std::string& out, uint32_t field, const RecKeyframe& k, std::string& inner) {
    inner.clear();
    recwire::U64(inner, 1, k.update);
    recwire::I64(inner, 2, k.timer);
    recwire::Fixed32(inner, 3, k.hash);
    recwire::Bytes(out, field, inner);
}

// The most entries one update adds (an input change, a clock mark, a zoom,
// a hurt, a death, a win, a save, two timer events, a keyframe), and what the
// end of a segment may add (a save between updates and its keyframe, the
// end's keyframe).
constexpr uint64_t kEntriesPerUpdate = 10;
constexpr uint64_t kEntriesAtEnd = 3;
// The most events that make records one update adds (a hurt, a death, a win,
// a save); the end of a segment may add a save between updates.
constexpr uint64_t kEventsPerUpdate = 4;
// The most bytes one update adds to a segment (each entry above written
// whole), and what a segment's fixed fields take.
constexpr uint64_t kBytesPerUpdate = 256;
constexpr uint64_t kSegmentBytes = 512;

// What `more` updates and a segment's end may add at most.
SegmentCounts MostAdded(uint64_t more) {
    SegmentCounts added;
    added.updates = more;
    added.entries = more * kEntriesPerUpdate + kEntriesAtEnd;
    added.events = more * kEventsPerUpdate + 1;
    added.betweenSaves = more + 1;
    return added;
}

// Whether a file of these counts and bytes goes past a bound the reader keeps.
bool Exceeds(const SegmentCounts& c, uint64_t bytes) {
    const uint64_t cap = gRecordingUpdateCap;
    return c.segments > gRecordingSegmentCap || c.updates > cap || c.entries > cap || c.events > gRecordingEventCap ||
           c.betweenSaves > gRecordingBetweenSaveCap || bytes > static_cast<uint64_t>(kMaxRecordingBytes);
}

}  // namespace

void AppendSegment(std::string& file, const Segment& seg, const SegmentClose& close, SegmentScratch& scratch) {
    std::string& s = scratch.segment;
    std::string& inner = scratch.inner;
    s.clear();
    if (seg.restoredSave != 0) recwire::U64(s, 1, seg.restoredSave);
    recwire::I64(s, 2, seg.startTick);
    recwire::I64(s, 3, seg.startFrame);
    WriteSegmentKeyframe(s, 4, seg.startKeyframe, inner);
    recwire::PackedU32(s, 7, seg.clockGaps);
    recwire::PackedS32(s, 8, seg.clockSkips);
    for (const RecEvent& e : seg.events) {
        inner.clear();
        recwire::U64(inner, 1, e.update);
        recwire::I64(inner, 2, e.kind);
        if (e.value != 0) recwire::I64(inner, 3, e.value);
        if (e.between) recwire::U64(inner, 4, 1);
        if (e.kind == 7) recwire::Fixed32(inner, 5, e.zoom);
        if (!e.digest.empty()) recwire::Bytes(inner, 6, e.digest);
        recwire::Bytes(s, 9, inner);
    }
    for (const RecKeyframe& k : seg.keyframes) WriteSegmentKeyframe(s, 10, k, inner);
    inner.clear();
    recwire::U64(inner, 1, close.reason);
    recwire::U64(inner, 2, close.updates);
    recwire::I64(inner, 3, close.shownTime);
    recwire::U64(inner, 4, close.deaths);
    if (close.won) recwire::U64(inner, 5, 1);
    recwire::I64(inner, 6, close.ticksRun);
    recwire::Bytes(s, 11, inner);
    if (!seg.dirmod.empty()) recwire::Bytes(s, 12, seg.dirmod);
    recwire::PackedU32(s, 13, seg.inputGaps);
    recwire::PackedU32(s, 14, seg.inputValues);
    if (!seg.carriedSave.empty()) {
        recwire::Bytes(s, 15, seg.carriedSave);
        if (!seg.carriedFrom.empty()) recwire::Bytes(s, 16, seg.carriedFrom);
    }
    recwire::Bytes(file, 3, s);
}

SegmentCounts operator+(SegmentCounts a, const SegmentCounts& b) {
    a.segments += b.segments;
    a.updates += b.updates;
    a.entries += b.entries;
    a.events += b.events;
    a.betweenSaves += b.betweenSaves;
    return a;
}

SegmentCounts OpenSegmentCounts(const Segment& seg, uint32_t updates) {
    SegmentCounts open;
    open.segments = 1;
    open.updates = updates;
    open.entries = seg.events.size() + seg.keyframes.size() + seg.inputGaps.size() + seg.clockGaps.size();
    for (const RecEvent& e : seg.events) {
        if (e.kind < 1 || e.kind > 4) continue;
        ++open.events;
        if (e.kind == 4 && e.between) ++open.betweenSaves;
    }
    return open;
}

bool FileFull(const SegmentCounts& finished, uint64_t fileBytes, const Segment& open, uint32_t updates, uint64_t more) {
    const SegmentCounts counts = OpenSegmentCounts(open, updates) + MostAdded(more);
    // The open segment's bytes, over-counted.
    const uint64_t bytes = fileBytes + kSegmentBytes + open.carriedSave.size() + open.carriedFrom.size() +
                           open.dirmod.size() + counts.entries * 16 + more * kBytesPerUpdate;
    return Exceeds(finished + counts, bytes);
}

bool NoRoomForSegment(const SegmentCounts& counts, uint64_t fileBytes, size_t dirmodBytes) {
    SegmentCounts oneMore = MostAdded(1);
    oneMore.segments = 1;
    return Exceeds(counts + oneMore, fileBytes + kSegmentBytes + kBytesPerUpdate + dirmodBytes);
}

}  // namespace rec3w
