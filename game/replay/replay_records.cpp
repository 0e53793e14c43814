// The list of replay records: whole records, and protobuf segments whose
// records are made from their compact lists when asked for.

#include "game/replay/replay_records.h"
#include "game/replay/recording_walk.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The first index of [lo, hi) at which before(index) is false, where before
// is true up to some index and false from there: looked for in steps that
// double from lo, so an answer near lo costs a few tests.
template <class Before>
size_t Gallop(size_t lo, size_t hi, Before before) {
    // With lo 0, hi 100 and the answer 5, the probes are 0, 2 and 6; the test fails at 6, so the
    // halving below only searches 3 to 5.
    size_t step = 1;
    while (lo < hi) {
        const size_t probe = std::min(hi - 1, lo + step - 1);
        if (!before(probe)) {
            // The test failed here, so the answer is at the probe or before it, and lo already
            // stands past the last index that passed.
            hi = probe;
            break;
        }
        lo = probe + 1;
        step *= 2;
    }
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Indexed by an event's kind, which must stay within 0 to 4. Make gives kind 4, the save, a number
// and a place as well.
const char* const kEventNames[5] = {"", "hurt", "die", "win", "save"};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTP_RECORDS_FRESH 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZTP_RECORDS_FRESH 1
#endif
#if defined(ZTP_RECORDS_FRESH)
// With the address sanitizer on, each made record gets its own heap block, freed when its slot is
// reused, so a reference kept too long is reported instead of quietly showing another record.
constexpr bool kFreshRecords = true;
#else
constexpr bool kFreshRecords = false;
#endif

// A record emptied in place (its texts keep their memory).
void Empty(ReplayRecord& r) {
    // Make and MakeTextRecord set only the fields their kind of record uses, so a field left out
    // here would carry over from the slot's previous record.
    r.kind = 0;
    r.tick = r.frame = r.inputs = r.pressed = 0;
    r.number = 0;
    r.state.clear();
    r.name.clear();
    r.extra.clear();
    r.place.clear();
    r.line.clear();
    r.hasKeyframe = false;
    r.keyTimer = 0;
    r.keyHash = 0;
    r.hasZoom = false;
    r.zoomBits = 0;
}

// line = prefix followed by v in decimal (made for every record: no
// temporaries).
void Numbered(std::string& line, const char* prefix, int64_t v) {
    // Filled from the end backwards. A 64-bit value takes at most 19 digits and a sign, which
    // leaves 28 characters for the prefix.
    char text[48];
    char* const end = text + sizeof text;
    char* p = end;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    const size_t n = std::strlen(prefix);
    p -= n;
    std::memcpy(p, prefix, n);
    line.assign(p, static_cast<size_t>(end - p));
}

// The line's words (parted by runs of blanks), at most `most` of them.
size_t Words(std::string_view line, std::string_view* words, size_t most) {
    // Only the space character parts words; a tab counts as part of a word. The views point into
    // the line, so they last no longer than its text.
    size_t n = 0;
    size_t i = 0;
    while (n < most) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        words[n++] = line.substr(start, i - start);
    }
    return n;
}

// The words from the first one on, joined by single blanks.
void Join(std::string& out, const std::vector<std::string_view>& words, size_t first) {
    out.clear();
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first) out += ' ';
        out.append(words[i].data(), words[i].size());
    }
}

// strtoul-like, locale-free, wrapping as u32.
uint32_t ParseU32(std::string_view word, uint32_t base) {
    // Parsing stops at the first character that is not a digit of the base, so "12ab" in base 10
    // gives 12 and a word without digits gives 0. "-1" gives 0xFFFFFFFF, and values too large wrap
    // instead of sticking at the maximum.
    uint32_t v = 0;
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    if (base == 16 && word.size() >= i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) i += 2;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        v = v * base + d;
    }
    return negative ? 0u - v : v;
}

}  // namespace

void AdviseHugePages(const void* data, size_t size) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // The start is rounded up and the end down to 2 MiB, so the advice never reaches memory
    // outside the block. A block from 3 MiB to 7 MiB is advised from 4 to 6 MiB; one that holds no
    // whole huge page is left alone.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Returns 0 for a line that makes no record. The word counts asked for here are what lets
// MakeTextRecord index its words without checking again: a T line needs five because w[4] is read
// there.
char TextLineKind(std::string_view line) {
    std::string_view w[5];
    const size_t n = Words(line, w, 5);
    if (n == 0) return 0;
    if (w[0] == "E") return n >= 3 ? 'E' : 0;
    if (w[0] == "T") return n >= 5 ? 'T' : 0;
    if (w[0] == "S") return 'S';
    if (w[0] == "END") return 'X';
    if (w[0] == "DIRMOD") return n >= 2 ? 'D' : 0;
    if (w[0] == "RESTORE") return n >= 2 ? 'R' : 0;
    return 0;
}

// Words stops at six, so a line with more words after "between" matches too.
bool TextLineIsBetweenSave(std::string_view line) {
    std::string_view w[6];
    return Words(line, w, 6) == 6 && w[0] == "E" && w[2] == "save" && w[5] == "between";
}

// A line of no known kind sets only rec.kind and leaves the other fields as they were, so the
// caller passes an emptied record.
void MakeTextRecord(std::string_view line, ReplayRecord& rec) {
    rec.kind = TextLineKind(line);
    if (rec.kind == 0) return;
    rec.line.assign(line.data(), line.size());
    // Kept between calls for its memory alone: the views in it point into the line of the current
    // call and mean nothing afterwards.
    static thread_local std::vector<std::string_view> w;
    w.clear();
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    switch (rec.kind) {
        case 'E':
            rec.tick = ParseU32(w[1], 10);
            rec.name.assign(w[2]);
            // A save line with fewer than six words keeps its tick and name but gets no number,
            // extra or place.
            if (rec.name == "save" && w.size() >= 6) {
                rec.number = static_cast<int32_t>(ParseU32(w[3], 10));
                rec.extra.assign(w[4]);
                rec.place.assign(w[5]);
            }
            break;
        case 'T':
            rec.tick = ParseU32(w[1], 10);
            rec.frame = ParseU32(w[2], 10);
            // Inputs and pressed are written in hexadecimal, the tick and frame in decimal.
            rec.inputs = ParseU32(w[3], 16);
            rec.pressed = ParseU32(w[4], 16);
            Join(rec.state, w, 5);
            break;
        case 'S':
            Join(rec.state, w, 1);
            break;
        case 'X':
            Join(rec.name, w, 1);
            break;
        case 'D':
            rec.name.assign(w[1]);
            break;
        default:
            rec.number = static_cast<int32_t>(ParseU32(w[1], 10));
            break;
    }
}

void ReplayRecordList::clear() {
    // Swapping with a new list also gives back the memory, which clearing each container would
    // keep, and drops the cursor and the made records with the rest.
    ReplayRecordList empty;
    std::swap(*this, empty);
}

ReplayRecordList& ReplayRecordList::operator=(const std::vector<ReplayRecord>& records) {
    clear();
    for (const ReplayRecord& r : records) push_back(r);
    return *this;
}

ReplayRecordList& ReplayRecordList::operator=(std::initializer_list<ReplayRecord> records) {
    clear();
    for (const ReplayRecord& r : records) push_back(r);
    return *this;
}

void ReplayRecordList::push_back(ReplayRecord record) {
    // A literal part covers one unbroken run of mLiteral, so the last part is extended only if it
    // is literal and ends where mLiteral ends; otherwise a new part starts there.
    if (mParts.empty() || !mParts.back().literal || mParts.back().first + mParts.back().count != mLiteral.size()) {
        Part p;
        p.base = mSize;
        p.literal = true;
        p.first = mLiteral.size();
        mParts.push_back(p);
    }
    mLiteral.push_back(std::move(record));
    ++mParts.back().count;
    ++mSize;
}

// The kind is stored as given and must agree with the text: SkipUpdates and Updates go by it,
// while operator[] works the kind out again from the line.
void ReplayRecordList::AppendLine(std::string_view line, char kind) {
    // Line starts are 32-bit offsets into mLines, so a line that would take the text past that
    // range is made into a whole record at once.
    if (mLines.size() + line.size() > UINT32_MAX) {
        ReplayRecord record;
        MakeTextRecord(line, record);
        push_back(std::move(record));
        return;
    }
    if (mParts.empty() || !mParts.back().lines) {
        Part p;
        p.base = mSize;
        p.lines = true;
        p.first = mLineStarts.size();
        mParts.push_back(p);
    }
    mLineStarts.push_back(static_cast<uint32_t>(mLines.size()));
    mLineKinds.push_back(kind);
    mLines.append(line.data(), line.size());
    ++mParts.back().count;
    ++mSize;
}

void ReplayRecordList::ReserveLines(size_t bytes, size_t lines) {
    // Reserving is only a help to speed, so a size the line starts could not address is passed
    // over and AppendLine deals with the lines as they come.
    if (bytes > UINT32_MAX - mLines.size()) return;
    mLines.reserve(mLines.size() + bytes);
    mLineStarts.reserve(mLineStarts.size() + lines);
    mLineKinds.reserve(mLineKinds.size() + lines);
    // Asked for before the lines are written, since the kernel can give a huge page when memory is
    // first touched.
    AdviseHugePages(mLines.data(), mLines.capacity());
    AdviseHugePages(mLineStarts.data(), mLineStarts.capacity() * sizeof(uint32_t));
    AdviseHugePages(mLineKinds.data(), mLineKinds.capacity());
}

// Lines lie end to end with no separator, so a line ends where the next one starts, and the last
// at the end of the text.
std::string_view ReplayRecordList::Line(size_t k) const {
    const size_t start = mLineStarts[k];
    const size_t end = k + 1 < mLineStarts.size() ? mLineStarts[k + 1] : mLines.size();
    return std::string_view(mLines).substr(start, end - start);
}

// Nothing is expanded here: the segment's lists are copied to the ends of lists shared by all
// segments, and the part remembers its own range in each. Place relies on those ranges being
// sorted by update.
void ReplayRecordList::AppendSegment(const RecordedSegment& s) {
    Part p;
    p.base = mSize;
    p.restoredSave = s.restoredSave;
    p.dirmodFirst = mTexts.size();
    p.dirmodSize = s.dirmod.size();
    mTexts += s.dirmod;
    p.startTick = s.startTick;
    p.startFrame = s.startFrame;
    p.hasStartKeyframe = s.hasStartKeyframe;
    p.startKeyTimer = s.startKeyTimer;
    p.startKeyHash = s.startKeyHash;
    p.updates = s.updates;
    p.endReason = s.endReason;
    auto append = [](auto& to, const auto& from, size_t& first, size_t& end) {
        first = to.size();
        to.insert(to.end(), from.begin(), from.end());
        end = to.size();
    };
    append(mEvents, s.events, p.events, p.eventsEnd);
    append(mInputs, s.inputs, p.inputs, p.inputsEnd);
    append(mClock, s.clock, p.clock, p.clockEnd);
    append(mKeyframes, s.keyframes, p.keyframes, p.keyframesEnd);
    append(mZooms, s.zooms, p.zooms, p.zoomsEnd);
    // A segment with a restore, no dirmod, 10 updates and 2 events gives R, S, 12 records of
    // updates and events, and X: 15 in all.
    p.count = p.Head() + p.updates + (p.eventsEnd - p.events) + 1;
    mParts.push_back(p);
    mSize += p.count;
}

// Needs i below mSize. The cursor's part is tried first, as reads in order mostly stay in one
// segment.
size_t ReplayRecordList::FindPart(size_t i) const {
    if (mCursor.part < mParts.size()) {
        const Part& p = mParts[mCursor.part];
        if (i >= p.base && i - p.base < p.count) return mCursor.part;
    }
    auto after =
        std::upper_bound(mParts.begin(), mParts.end(), i, [](size_t index, const Part& p) { return index < p.base; });
    // The search finds the first part that starts after i, and the one before it holds i: with
    // bases 0, 15 and 40, index 20 finds the part at 40 and returns part 1.
    return static_cast<size_t>(after - mParts.begin()) - 1;
}

// A segment's updates and events, in record order: event k (of the part's
// sorted events) comes after the k events before it, the update records of
// its update and the earlier ones, and, made between updates, that update's
// own record (a save before the first update, at update 0u - 1, none).
size_t ReplayRecordList::EventOffset(const Part& p, size_t event) const {
    // An event inside an update comes before that update's record, as updates count from 0. With
    // events inside updates 1 and 3, the order is update 0, event, update 1, update 2, event,
    // update 3, so the events stand at offsets 1 and 4.
    const RecordedSegment::Event& e = mEvents[event];
    const uint32_t updatesBefore = e.update + (e.between ? 1u : 0u);
    return (event - p.events) + updatesBefore;
}

// Brings the cursor to an offset among the segment's updates and events. Its positions only move
// forward, which makes reading in order cheap; a step back or a change of part starts again from
// the part's first entries.
void ReplayRecordList::Place(size_t part, size_t offset) const {
    const Part& p = mParts[part];
    Cursor& c = mCursor;
    if (c.part == part && c.offset == offset) return;
    if (c.part != part || offset < c.offset) {
        c.part = part;
        c.event = p.events;
        c.input = p.inputs;
        c.clock = p.clock;
        c.keyframe = p.keyframes;
        c.zoom = p.zooms;
    }
    c.offset = offset;
    // Offsets of sorted events strictly rise, so this finds the first event at or after the
    // offset. The events before it, taken from the offset, leave the number of updates before it.
    c.event = Gallop(c.event, p.eventsEnd, [&](size_t k) { return EventOffset(p, k) < offset; });
    const bool isEvent = c.event < p.eventsEnd && EventOffset(p, c.event) == offset;
    // Updates never go down as the offset goes up; a save made before the
    // first update stands at the first.
    const uint32_t update =
        isEvent ? (mEvents[c.event].update == recwalk::kBeforeFirstUpdate ? 0u : mEvents[c.event].update)
                : static_cast<uint32_t>(offset - (c.event - p.events));
    // Inputs and clock stop just past the last mark at or before the update, so Make reads the
    // value in force one entry back. The zoom search uses < instead and stops on the update's own
    // zoom, if it has one.
    c.input = Gallop(c.input, p.inputsEnd, [&](size_t k) { return mInputs[k].at <= update; });
    c.clock = Gallop(c.clock, p.clockEnd, [&](size_t k) { return mClock[k].at <= update; });
    c.keyframe = Gallop(c.keyframe, p.keyframesEnd, [&](size_t k) { return mKeyframes[k].update <= update; });
    c.zoom = Gallop(c.zoom, p.zoomsEnd, [&](size_t k) { return mZooms[k].update < update; });
}

// Takes the index through the segment's layout: an optional restore, an optional dirmod, the
// start, the updates mixed with events, then the end. The record must come in emptied, and p must
// be an element of mParts, since its position there is worked out from its address.
void ReplayRecordList::Make(const Part& p, size_t i, ReplayRecord& rec) const {
    size_t local = i - p.base;
    if (p.restoredSave != 0) {
        if (local == 0) {
            rec.kind = 'R';
            rec.number = static_cast<int32_t>(p.restoredSave);
            Numbered(rec.line, "RESTORE ", rec.number);
            return;
        }
        --local;
    }
    if (p.dirmodSize != 0) {
        if (local == 0) {
            rec.kind = 'D';
            rec.name = mTexts.substr(p.dirmodFirst, p.dirmodSize);
            return;
        }
        --local;
    }
    if (local == 0) {
        rec.kind = 'S';
        rec.line = "start of segment";
        if (p.hasStartKeyframe) {
            rec.hasKeyframe = true;
            rec.keyTimer = p.startKeyTimer;
            rec.keyHash = p.startKeyHash;
        }
        return;
    }
    const size_t offset = local - 1;
    if (offset >= p.Section()) {
        rec.kind = 'X';
        rec.name = p.endReason;
        rec.line = "END " + rec.name;
        return;
    }
    Place(static_cast<size_t>(&p - mParts.data()), offset);
    const Cursor& c = mCursor;
    if (c.event < p.eventsEnd && EventOffset(p, c.event) == offset) {
        const RecordedSegment::Event& e = mEvents[c.event];
        // Update 0 is the tick after startTick: from startTick 100 it is tick 101. A save before
        // the first update has update 0u - 1, so the sum wraps to 100, the start tick itself.
        const uint32_t tick = static_cast<uint32_t>(p.startTick) + 1u + e.update;
        rec.kind = 'E';
        rec.tick = tick;
        rec.name = kEventNames[e.kind];
        Numbered(rec.line, "E ", tick);
        rec.line += ' ';
        rec.line += rec.name;
        if (e.kind == 4) {
            rec.number = e.value;
            rec.place = e.between ? "between" : "inside";
            std::string number;
            Numbered(number, " ", e.value);
            rec.line += number;
            rec.line += ' ';
            rec.line += rec.place;
        }
        return;
    }
    const uint32_t update = static_cast<uint32_t>(offset - (c.event - p.events));
    const uint32_t tick = static_cast<uint32_t>(p.startTick) + 1u + update;
    rec.kind = 'T';
    rec.tick = tick;
    rec.inputs = c.input > p.inputs ? mInputs[c.input - 1].value : 0u;
    // The value before this update: the same unless it changed at it.
    size_t before = c.input;
    // With inputs 1 from update 0 and 3 from update 5, update 5 steps back to the value 1 and gets
    // pressed 2; update 6 finds no mark of its own, compares 3 with 3 and gets 0. One step is
    // enough only with at most one mark per update.
    if (before > p.inputs && mInputs[before - 1].at == update) --before;
    const uint32_t previous = before > p.inputs ? mInputs[before - 1].value : 0u;
    rec.pressed = rec.inputs & ~previous;
    const uint32_t skips = c.clock > p.clock ? mClock[c.clock - 1].value : 0u;
    // A clock mark holds the total skipped so far, not the latest step: from startFrame 1000,
    // update 4 with a mark of 2 is frame 1007.
    rec.frame = static_cast<uint32_t>(p.startFrame) + (update + 1u) + skips;
    Numbered(rec.line, "T ", tick);
    if (c.zoom < p.zoomsEnd && mZooms[c.zoom].update == update) {
        rec.hasZoom = true;
        rec.zoomBits = mZooms[c.zoom].bits;
    }
    // A keyframe numbered 10 goes with the record of update 9; the segment's start keyframe goes
    // with the S record.
    if (c.keyframe < p.keyframesEnd && mKeyframes[c.keyframe].update == update + 1u) {
        rec.hasKeyframe = true;
        rec.keyTimer = mKeyframes[c.keyframe].timer;
        rec.keyHash = mKeyframes[c.keyframe].hash;
    }
}

// A made record lives in the slot for i modulo kMadeKept, so the reference holds only until
// another index with the same remainder is read or the list is cut, joined or cleared. Although
// const, a read changes the cursor and the slots, so threads must not read one list at the same
// time.
const ReplayRecord& ReplayRecordList::operator[](size_t i) const {
    static const ReplayRecord kNone;
    // An index past the end gives a shared empty record of kind 0, not an error.
    if (i >= mSize) return kNone;
    const Part& p = mParts[FindPart(i)];
    if (p.literal) return mLiteral[p.first + (i - p.base)];
    if (mMade.slots.empty()) mMade.slots.resize(kMadeKept);
    Made::Slot& slot = mMade.slots[i % kMadeKept];
    if (slot.index != i) {
        slot.index = i;
        ++mMadeRecords;
        if (kFreshRecords) slot.fresh = std::make_unique<ReplayRecord>();
        ReplayRecord& rec = kFreshRecords ? *slot.fresh : slot.record;
        if (!kFreshRecords) Empty(rec);
        if (p.lines)
            MakeTextRecord(Line(p.first + (i - p.base)), rec);
        else
            Make(p, i, rec);
    }
    return kFreshRecords ? *slot.fresh : slot.record;
}

// Returns the first index from i on whose record is not a T, or mSize if there is none. It makes
// no records and leaves the cursor where it is.
size_t ReplayRecordList::SkipUpdates(size_t i) const {
    while (i < mSize) {
        const Part& p = mParts[FindPart(i)];
        if (p.literal) {
            for (; i < p.base + p.count; ++i)
                if (mLiteral[p.first + (i - p.base)].kind != 'T') return i;
            continue;
        }
        if (p.lines) {
            for (; i < p.base + p.count; ++i)
                if (mLineKinds[p.first + (i - p.base)] != 'T') return i;
            continue;
        }
        const size_t local = i - p.base;
        const size_t head = p.Head();
        if (local < head) return i;
        const size_t offset = local - head;
        const size_t section = p.Section();
        if (offset >= section) return i;
        const size_t k = Gallop(p.events, p.eventsEnd, [&](size_t e) { return EventOffset(p, e) < offset; });
        // Everything between two events is updates, so the answer is the next event, or, after the
        // last one, the end record just past the section.
        const size_t at = p.base + head + (k < p.eventsEnd ? EventOffset(p, k) : section);
        // A segment cut short ends with updates.
        if (at < p.base + p.count) return at;
        i = p.base + p.count;
    }
    return mSize;
}

size_t ReplayRecordList::Updates() const {
    size_t n = 0;
    for (const Part& p : mParts) {
        if (p.lines) {
            for (size_t i = 0; i < p.count; ++i) n += mLineKinds[p.first + i] == 'T' ? 1 : 0;
        } else if (p.literal) {
            for (size_t i = 0; i < p.count; ++i) n += mLiteral[p.first + i].kind == 'T' ? 1 : 0;
        } else {
            // The updates among the records kept of its section.
            const size_t head = p.Head();
            // Truncate may have cut the part, so only the records still counted matter. With one
            // head record, events at offsets 3 and 8 and a count of 6, 5 section records remain,
            // one of them an event, which leaves 4 updates.
            const size_t kept = p.count > head ? std::min(p.count - head, p.Section()) : 0;
            const size_t k = Gallop(p.events, p.eventsEnd, [&](size_t e) { return EventOffset(p, e) < kept; });
            n += kept - (k - p.events);
        }
    }
    return n;
}

void ReplayRecordList::Append(ReplayRecordList&& other) {
    if (other.mLines.size() > UINT32_MAX - mLines.size()) {
        // Beyond what the line starts hold: the other's lines as records.
        for (size_t i = 0; i < other.mSize; ++i) push_back(other[i]);
        other.clear();
        return;
    }
    for (Part p : other.mParts) {
        // Parts are shifted by this list's sizes as they stand before the join, so this loop must
        // run before any of the lists below grow.
        p.base += mSize;
        if (p.literal) {
            p.first += mLiteral.size();
        } else if (p.lines) {
            p.first += mLineStarts.size();
        } else {
            p.dirmodFirst += mTexts.size();
            p.events += mEvents.size();
            p.eventsEnd += mEvents.size();
            p.inputs += mInputs.size();
            p.inputsEnd += mInputs.size();
            p.clock += mClock.size();
            p.clockEnd += mClock.size();
            p.keyframes += mKeyframes.size();
            p.keyframesEnd += mKeyframes.size();
            p.zooms += mZooms.size();
            p.zoomsEnd += mZooms.size();
        }
        mParts.push_back(p);
    }
    const auto move = [](auto& to, auto& from) {
        if (to.empty()) {
            // An empty list takes over the other's memory whole, without moving the entries one by
            // one.
            std::swap(to, from);
        } else {
            to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        }
    };
    // Must come before the text is joined, as it needs the old length: after 30 bytes of text, the
    // other's starts 0 and 12 become 30 and 42.
    for (uint32_t start : other.mLineStarts) mLineStarts.push_back(static_cast<uint32_t>(start + mLines.size()));
    move(mLiteral, other.mLiteral);
    move(mEvents, other.mEvents);
    move(mInputs, other.mInputs);
    move(mClock, other.mClock);
    move(mKeyframes, other.mKeyframes);
    move(mZooms, other.mZooms);
    mTexts += other.mTexts;
    mLines += other.mLines;
    move(mLineKinds, other.mLineKinds);
    mSize += other.mSize;
    mCursor = Cursor();
    mMade.slots.clear();
    other.clear();
}

void ReplayRecordList::Truncate(size_t n) {
    if (n >= mSize) return;
    // Handled apart because n - 1 below would wrap around.
    if (n == 0) {
        clear();
        return;
    }
    const size_t last = FindPart(n - 1);
    Part& p = mParts[last];
    // A segment cut here keeps its full lists and loses records only through the count, its end
    // record first. SkipUpdates and Updates allow for that.
    p.count = n - p.base;
    mParts.resize(last + 1);
    if (p.literal) {
        mLiteral.resize(p.first + p.count);
    } else if (p.lines) {
        const size_t lines = p.first + p.count;
        // The first dropped line's start is where the kept text ends, so it is read before the
        // starts are cut.
        if (lines < mLineStarts.size()) mLines.resize(mLineStarts[lines]);
        mLineStarts.resize(lines);
        mLineKinds.resize(lines);
    }
    mSize = n;
    // Records added later reuse the dropped indexes. An old slot would then answer with the
    // dropped record, and the cursor could carry positions from a removed part into a new one with
    // the same number.
    mCursor = Cursor();
    mMade.slots.clear();
}

std::vector<ReplayRecord> ReplayRecordList::Expanded() const {
    std::vector<ReplayRecord> out;
    out.reserve(mSize);
    // The copy is what makes this work, since the reference may be overwritten by a later read.
    for (size_t i = 0; i < mSize; ++i) out.push_back((*this)[i]);
    return out;
}

// Counts memory reserved, not just filled. Texts that literal records keep on the heap, and the
// made slots, are outside the sum.
size_t ReplayRecordList::HeldBytes() const {
    return mParts.capacity() * sizeof(Part) + mLiteral.capacity() * sizeof(ReplayRecord) +
           mEvents.capacity() * sizeof(RecordedSegment::Event) +
           (mInputs.capacity() + mClock.capacity()) * sizeof(RecordedSegment::Mark) +
           mKeyframes.capacity() * sizeof(RecordedSegment::Keyframe) +
           mZooms.capacity() * sizeof(RecordedSegment::Zoom) + mTexts.capacity() + mLines.capacity() +
           mLineStarts.capacity() * sizeof(uint32_t) + mLineKinds.capacity();
}

#undef ZTP_RECORDS_FRESH
