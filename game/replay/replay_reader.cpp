// The recording readers: text recordings (format 2) and protobuf recordings
// (formats 3 and 4), expanded into one list of replay records.

#include <sys/stat.h>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <type_traits>
#include <utility>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "engine/foundation/sha256.h"
#include "engine/platform/os_core.h"
#include "game/replay/recording.h"
#include "game/replay/recording_walk.h"

uint32_t gRecordingUpdateCap = 1u << 18;
uint32_t gRecordingSegmentCap = 2048;
uint32_t gRecordingEventCap = 1u << 17;
uint32_t gRecordingBetweenSaveCap = 1u << 16;

namespace {

using BadRecording = recwalk::BadRecording;

// "more than N what", the refusal of a bound.
std::string MoreThan(uint64_t n, const char* what) { return "more than " + std::to_string(n) + " " + what; }

// Largest save a file may carry: a save of the largest level the editor
// makes is far smaller.
constexpr size_t kMaxCarriedSaveBytes = size_t{16} << 20;
// Most bytes of DIRMOD text one file may hold.
constexpr uint64_t kMaxDirmodBytes = 1u << 20;

// What a file kept so far, against its bounds: the entries of its segments'
// compact lists (events that make records or set a zoom, keyframes, input
// changes and clock marks, each within its segment's updates), at most as
// many as the updates a file may have.
// Apart from these, the events that make records (each costs the check a
// record to compare), the saves between updates among them (each one the
// check makes again) and the segments (each after the first a restore, which
// loads a save and its level) are bounded on their own.
struct ReadBudget {
    uint64_t updates = 0;
    uint64_t kept = 0;
    uint64_t segments = 0;
    uint64_t events = 0;
    uint64_t betweenSaves = 0;
    uint64_t dirmodBytes = 0;
    void Keep() {
        if (++kept > gRecordingUpdateCap) throw BadRecording{"too many events, keyframes or input changes"};
    }
    void Event(bool betweenSave) {
        if (++events > gRecordingEventCap) throw BadRecording{MoreThan(gRecordingEventCap, "events")};
        if (betweenSave && ++betweenSaves > gRecordingBetweenSaveCap)
            throw BadRecording{MoreThan(gRecordingBetweenSaveCap, "saves between updates")};
        Keep();
    }
};

// The segment being read, in the compact form the record list keeps; its
// lists keep their capacity across the segments of one file.
struct ReadSegment {
    RecordedSegment out;
    bool hasStartKeyframe = false;
    recwalk::SegmentKeyframe startKeyframe;
    uint64_t inputGaps = 0, inputValues = 0, clockGaps = 0, clockSkips = 0;
    // The save a segment that begins its file carries, and the recording
    // that save named.
    protozero::data_view carriedSave, carriedFrom;
};

// One refusal line into *to (when given); its texts (a path, what a file
// says) shown as ReplayShown shows them.
void Refuse(std::string* to, const char* format, const char* a = nullptr, const char* b = nullptr) {
    if (!to) return;
    const std::string shownA = a ? ReplayShown(a, 1024) : std::string();
    const std::string shownB = b ? ReplayShown(b, 1024) : std::string();
    char line[4096];
    std::snprintf(line, sizeof line, format, shownA.c_str(), shownB.c_str());
    *to = line;
}

const char* ReasonText(uint32_t reason) {
    switch (reason) {
        case 1:
            return "won";
        case 2:
            return "left";
        case 3:
            return "saved";
        case 4:
            return "restart";
        default:
            return "unknown";
    }
}

// The values of a segment's packed fields of two tags (one list written in
// either), one by one across the fields in file order.
template <typename Value>
class PackedValues {
public:
    PackedValues(protozero::pbf_reader segment, uint32_t tag, uint32_t otherTag)
        : mSegment(segment), mTag(tag), mOtherTag(otherTag) {}
    bool Next(Value& v) {
        while (mAt == mEnd) {
            if (!mSegment.next()) return false;
            if (mSegment.tag() != mTag && mSegment.tag() != mOtherTag) {
                mSegment.skip();
                continue;
            }
            auto range = Get();
            mAt = range.begin();
            mEnd = range.end();
        }
        v = *mAt;
        ++mAt;
        return true;
    }

private:
    using Iterator = std::conditional_t<std::is_same_v<Value, int32_t>, protozero::pbf_reader::const_sint32_iterator,
                                        protozero::pbf_reader::const_uint32_iterator>;
    protozero::iterator_range<Iterator> Get() {
        if constexpr (std::is_same_v<Value, int32_t>)
            return mSegment.get_packed_sint32();
        else
            return mSegment.get_packed_uint32();
    }
    protozero::pbf_reader mSegment;
    uint32_t mTag, mOtherTag;
    Iterator mAt{}, mEnd{};
};

// The changes of a pair of lists (gaps and values) from each update they
// fall on (the gaps add up as 64-bit sums; the last change at an update
// wins), up to the segment's update count.
template <typename Value, typename Fold>
void ReadMarks(const protozero::pbf_reader& segment, uint32_t gapTag, uint32_t gapTag2, uint32_t valueTag,
               uint32_t valueTag2, uint32_t updates, std::vector<RecordedSegment::Mark>& to, ReadBudget& budget,
               Fold fold) {
    to.clear();
    PackedValues<uint32_t> gaps(segment, gapTag, gapTag2);
    PackedValues<Value> values(segment, valueTag, valueTag2);
    uint64_t at = 0;
    uint32_t gap = 0;
    Value value{};
    while (gaps.Next(gap) && values.Next(value)) {
        at += gap;
        if (at >= updates) break;
        const uint32_t now = fold(value);
        if (!to.empty() && to.back().at == at) {
            to.back().value = now;
        } else {
            budget.Keep();
            to.push_back(RecordedSegment::Mark{static_cast<uint32_t>(at), now});
        }
    }
}

// Reads a segment in two walks over its fields: the first reads its values,
// its end and the length of its lists; once its update count is known (and
// within the file's bound), the second keeps of its lists only what bears on
// its updates, in the compact form, so that a segment costs no more than its
// updates and the entries within them, whatever its bytes claim.
struct FirstWalk {
    ReadSegment& seg;
    ReadBudget& budget;
    void RestoredSave(uint32_t v) { seg.out.restoredSave = v; }
    void StartTick(int32_t v) { seg.out.startTick = v; }
    void StartFrame(int32_t v) { seg.out.startFrame = v; }
    void StartKeyframe(const recwalk::SegmentKeyframe& k) {
        seg.hasStartKeyframe = true;
        seg.startKeyframe = k;
    }
    void InputGaps(size_t n) { seg.inputGaps += n; }
    void InputValues(size_t n) { seg.inputValues += n; }
    void ClockGaps(size_t n) { seg.clockGaps += n; }
    void ClockSkips(size_t n) { seg.clockSkips += n; }
    void Dirmod(protozero::data_view text) {
        budget.dirmodBytes += text.size() - seg.out.dirmod.size();
        if (budget.dirmodBytes > kMaxDirmodBytes) throw BadRecording{"more than 1048576 bytes of DIRMOD texts"};
        seg.out.dirmod.assign(text.data(), text.size());
    }
    void CarriedSave(protozero::data_view bytes) { seg.carriedSave = bytes; }
    void CarriedFrom(protozero::data_view name) { seg.carriedFrom = name; }
};

void ReadSegmentMessage(const protozero::pbf_reader& message, ReadSegment& seg, ReadBudget& budget) {
    RecordedSegment& s = seg.out;
    s.restoredSave = 0;
    s.startTick = 0;
    s.startFrame = 0;
    seg.hasStartKeyframe = false;
    seg.startKeyframe = recwalk::SegmentKeyframe{};
    seg.inputGaps = seg.inputValues = seg.clockGaps = seg.clockSkips = 0;
    seg.carriedSave = seg.carriedFrom = protozero::data_view();
    s.events.clear();
    s.zooms.clear();
    s.keyframes.clear();
    s.inputs.clear();
    s.clock.clear();
    s.dirmod.clear();
    FirstWalk walk{seg, budget};
    const recwalk::SegmentEnd end = recwalk::WalkSegment(message, walk);
    // Saves are numbered from 1 within what an int holds.
    if (s.restoredSave > 0x7FFFFFFFu) throw BadRecording{"a restored save's number past 2147483647"};
    s.endReason = ReasonText(end.reason);
    s.updates = end.updates;
}

// The second walk: the segment's events, keyframes and lists within its
// updates.
struct KeepWalk {
    RecordedSegment& s;
    ReadBudget& budget;
    void Event(const recwalk::SegmentEvent& e) {
        if (!recwalk::EventWithin(e, s.updates)) return;
        if (e.kind >= 1 && e.kind <= 4) {
            budget.Event(e.kind == 4 && e.between);
            s.events.push_back(RecordedSegment::Event{e.update, e.value, static_cast<uint8_t>(e.kind), e.between});
        } else if (e.kind == 7) {
            // An update's zoom is the last one set in it.
            if (!s.zooms.empty() && s.zooms.back().update == e.update) {
                s.zooms.back().bits = e.zoom;
            } else {
                budget.Keep();
                s.zooms.push_back(RecordedSegment::Zoom{e.update, e.zoom});
            }
        }
    }
    void Keyframe(const recwalk::SegmentKeyframe& k) {
        // The keyframes after updates 1 to the update count; the last of
        // one update is kept.
        if (k.update < 1 || k.update > s.updates) return;
        if (!s.keyframes.empty() && s.keyframes.back().update == k.update) {
            s.keyframes.back() = RecordedSegment::Keyframe{k.update, k.timer, k.hash};
        } else {
            budget.Keep();
            s.keyframes.push_back(RecordedSegment::Keyframe{k.update, k.timer, k.hash});
        }
    }
};

void KeepSegmentLists(const protozero::pbf_reader& message, ReadSegment& seg, ReadBudget& budget) {
    RecordedSegment& s = seg.out;
    KeepWalk walk{s, budget};
    recwalk::WalkSegment(message, walk);
    ReadMarks<uint32_t>(message, 5, 13, 6, 14, s.updates, s.inputs, budget, [](uint32_t v) { return v; });
    uint32_t skipSum = 0;
    ReadMarks<int32_t>(message, 7, 7, 8, 8, s.updates, s.clock, budget,
                       [&](int32_t v) { return skipSum += static_cast<uint32_t>(v); });
}

// Sorts a list by update (stable: file order within one update), keeping
// only the last of each update when `lastOnly`.
template <typename T, typename Less>
void SortByUpdate(std::vector<T>& list, Less less, bool lastOnly) {
    if (!std::is_sorted(list.begin(), list.end(), less)) std::stable_sort(list.begin(), list.end(), less);
    if (!lastOnly) return;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (kept > 0 && list[kept - 1].update == list[i].update)
            list[kept - 1] = list[i];
        else
            list[kept++] = list[i];
    }
    list.resize(kept);
}

// The writer keeps a keyframe at least every 500 updates of a segment (and
// one at its end), so every update the reader expands is paid for by bytes
// of the file. False when the count runs further past the keyframes.
constexpr uint64_t kKeyframeSpacing = 500;
bool KeyframesCoverUpdates(const RecordedSegment& s) {
    uint64_t covered = 0;
    for (const RecordedSegment::Keyframe& kf : s.keyframes) {
        if (kf.update >= s.updates) break;
        if (kf.update > covered + kKeyframeSpacing) return false;
        covered = kf.update;
    }
    return s.updates <= covered + kKeyframeSpacing;
}

std::string Decimal(int64_t v) { return std::to_string(v); }

void ReadHeader(protozero::pbf_reader r, std::map<std::string, std::string>& header, uint32_t& cameraWidth,
                uint32_t& pageHeight) {
    using WT = protozero::pbf_wire_type;
    using recwalk::Expect;
    static const char* const kSources[5] = {"unknown", "builtin", "plazaro", "editor", "file"};
    while (r.next()) {
        switch (r.tag()) {
            case 2:
                Expect(r, WT::varint);
                header["physics_version"] = Decimal(r.get_uint32());
                break;
            case 3: {
                Expect(r, WT::fixed32);
                char hex[16];
                std::snprintf(hex, sizeof hex, "%08x", r.get_fixed32());
                header["level_hash"] = hex;
                header["level_copy"] = std::string("levels/") + hex + ".nubbo";
                break;
            }
            case 4: {
                Expect(r, WT::varint);
                const uint32_t v = r.get_uint32();
                header["level_source"] = v <= 4 ? kSources[v] : "unknown";
                break;
            }
            case 5:
                Expect(r, WT::varint);
                header["level_id"] = Decimal(r.get_int64());
                break;
            case 6:
                Expect(r, WT::varint);
                header["plazaro_id"] = Decimal(r.get_int64());
                break;
            case 7:
                Expect(r, WT::length_delimited);
                header["title"] = r.get_string();
                break;
            case 8:
                Expect(r, WT::length_delimited);
                header["author"] = r.get_string();
                break;
            case 9:
                Expect(r, WT::length_delimited);
                header["level_file"] = r.get_string();
                break;
            case 10:
                Expect(r, WT::varint);
                if (FieldBool(r)) header["level_version"] = "old";
                break;
            case 11:
                Expect(r, WT::varint);
                header["game_type"] = Decimal(r.get_int32());
                break;
            case 12:
                Expect(r, WT::varint);
                header["seed"] = Decimal(r.get_int32());
                break;
            case 13:
                Expect(r, WT::varint);
                cameraWidth = r.get_uint32();
                break;
            case 14:
                Expect(r, WT::varint);
                pageHeight = r.get_uint32();
                break;
            case 15:
                Expect(r, WT::varint);
                header["touch_controls"] = FieldBool(r) ? "1" : "0";
                break;
            case 18: {
                Expect(r, WT::varint);
                const uint64_t ms = r.get_uint64();
                // Whole seconds within what the calendar conversion takes.
                const int64_t secs =
                    static_cast<int64_t>(ms / 1000 > (uint64_t{1} << 40) ? (uint64_t{1} << 40) : ms / 1000);
                std::time_t t = static_cast<std::time_t>(secs);
                std::tm utc{};
                gmtime_r(&t, &utc);
                char text[64];
                std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &utc);
                header["started"] = text;
                break;
            }
            case 20: {
                Expect(r, WT::length_delimited);
                const protozero::data_view digest = r.get_view();
                if (digest.size() != 32) throw BadRecording{"its level's SHA-256 is not 32 bytes"};
                header["level_sha256"] = Utils::HexOf(std::string(digest.data(), digest.size()));
                break;
            }
            default:
                r.skip();
        }
    }
}

}  // namespace
bool ReadRecording(const char* bytes, size_t size, const std::string& path, Recording& out, std::string* refusal) {
    using WT = protozero::pbf_wire_type;
    using recwalk::Expect;
    out.records.clear();
    out.header.clear();
    out.carriedSave.clear();
    out.actions = false;
    out.counts = RecordingCounts();
    uint32_t format = 0;
    uint32_t cameraWidth = 0;
    uint32_t pageHeight = 0;
    ReadBudget budget;
    ReadSegment segment;
    try {
        protozero::pbf_reader r(bytes, size);
        while (r.next()) {
            switch (r.tag()) {
                case 1:
                    Expect(r, WT::varint);
                    format = r.get_uint32();
                    break;
                case 2:
                    Expect(r, WT::length_delimited);
                    ReadHeader(r.get_message(), out.header, cameraWidth, pageHeight);
                    break;
                case 3: {
                    Expect(r, WT::length_delimited);
                    if (++budget.segments > gRecordingSegmentCap)
                        throw BadRecording{MoreThan(gRecordingSegmentCap, "segments")};
                    const protozero::pbf_reader message = r.get_message();
                    ReadSegmentMessage(message, segment, budget);
                    if (segment.clockGaps != segment.clockSkips || segment.inputGaps != segment.inputValues) {
                        Refuse(refusal, "REPLAY %s: a segment's input or clock lists don't pair up", path.c_str());
                        return false;
                    }
                    budget.updates += segment.out.updates;
                    if (budget.updates > gRecordingUpdateCap) {
                        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(), "too many updates");
                        return false;
                    }
                    KeepSegmentLists(message, segment, budget);
                    RecordedSegment& seg = segment.out;
                    // Events: per update, those inside it before those made
                    // between it and the next, each in file order; a save
                    // made before the first update first.
                    SortByUpdate(
                        seg.events,
                        [](const RecordedSegment::Event& a, const RecordedSegment::Event& b) {
                            return recwalk::EventPlace(a.update, a.between) < recwalk::EventPlace(b.update, b.between);
                        },
                        false);
                    SortByUpdate(
                        seg.zooms,
                        [](const RecordedSegment::Zoom& a, const RecordedSegment::Zoom& b) {
                            return a.update < b.update;
                        },
                        true);
                    SortByUpdate(
                        seg.keyframes,
                        [](const RecordedSegment::Keyframe& a, const RecordedSegment::Keyframe& b) {
                            return a.update < b.update;
                        },
                        true);
                    if (!KeyframesCoverUpdates(seg)) {
                        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(),
                               "more updates than the keyframes cover");
                        return false;
                    }
                    seg.hasStartKeyframe = segment.hasStartKeyframe;
                    seg.startKeyTimer = segment.startKeyframe.timer;
                    seg.startKeyHash = segment.startKeyframe.hash;
                    // A save is carried only by a segment restored from it
                    // that begins the file; anywhere else it is not read.
                    if (budget.segments == 1 && seg.restoredSave != 0 && !segment.carriedSave.empty()) {
                        if (segment.carriedSave.size() > kMaxCarriedSaveBytes)
                            throw BadRecording{"a carried save of more than 16777216 bytes"};
                        out.carriedSave.assign(segment.carriedSave.data(), segment.carriedSave.size());
                        // A recording's name; a longer text is cut.
                        out.header["carried_from"].assign(segment.carriedFrom.data(),
                                                          std::min<size_t>(segment.carriedFrom.size(), 255));
                    }
                    out.records.AppendSegment(seg);
                    break;
                }
                default:
                    r.skip();
            }
        }
    } catch (const protozero::exception& e) {
        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(), e.what());
        return false;
    } catch (const BadRecording& e) {
        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(), e.what.c_str());
        return false;
    }
    if (format != 3 && format != 4) {
        Refuse(refusal, "REPLAY %s: format %s, which this game doesn't read (3 and 4)", path.c_str(),
               Decimal(format).c_str());
        return false;
    }
    out.actions = format == 4;
    out.counts = RecordingCounts{size, budget.updates, budget.segments, budget.events, budget.betweenSaves};
    out.header["format"] = Decimal(format);
    if (cameraWidth != 0 && pageHeight != 0)
        out.header["resolution"] = Decimal(cameraWidth) + "x" + Decimal(pageHeight);
    out.header["resumed"] = "0";
    // A play resumed from a save that its recording lacks goes into a file of
    // its own, which begins with that restore and carries the save; a file
    // that begins with a restore and carries none can't be replayed.
    if (!out.records.empty() && out.records.front().kind == 'R' && out.carriedSave.empty()) {
        Refuse(refusal, "REPLAY %s was recorded from a restored save it has no record of; it can't be replayed",
               path.c_str());
        return false;
    }
    if (out.records.empty() || (out.records.front().kind != 'S' && out.carriedSave.empty())) {
        Refuse(refusal, "REPLAY %s has no recorded play", path.c_str());
        return false;
    }
    return true;
}

namespace {

// Longest line of a text recording, not counting its line end.
constexpr size_t kMaxTextLine = 4095;
// Most header keys a text recording may set.
constexpr size_t kMaxTextHeaderKeys = 1024;

// The lines of a text recording's bytes. A line loses its line end (LF, and
// every CR before it) and whatever follows a NUL byte in it.
class TextLines {
public:
    enum Result { kLine, kEnd, kTooLong };
    TextLines(const char* bytes, size_t size) : mBytes(bytes), mEnd(size) {}
    Result Next(std::string& line) {
        line.clear();
        if (mPos >= mEnd) return kEnd;
        const char* from = mBytes + mPos;
        const void* newline = std::memchr(from, '\n', mEnd - mPos);
        const size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - from) : mEnd - mPos;
        // Past the longest line only CRs may follow: they end the line.
        const size_t kept = std::min(n, kMaxTextLine);
        line.assign(from, kept);
        for (size_t i = kept; i < n; ++i)
            if (from[i] != '\r') return kTooLong;
        mPos += n + (newline ? 1 : 0);
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        return kLine;
    }
    uint64_t Number() const { return mNumber; }
    void Count() { ++mNumber; }
    // Bytes of the lines read so far.
    uint64_t Consumed() const { return mPos; }

private:
    const char* mBytes;
    size_t mPos = 0;
    size_t mEnd;
    uint64_t mNumber = 0;
};

bool ReadTextRecording(const std::string& path, const char* bytes, size_t size, Recording& out, std::string* refusal) {
    auto refuse = [&](const std::string& why) {
        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(), why.c_str());
        return false;
    };
    const auto lines = std::make_unique<TextLines>(bytes, size);
    std::string line;
    TextLines::Result got = lines->Next(line);
    // An overlong first line is shown as far as the longest line goes.
    if (got != TextLines::kLine && got != TextLines::kTooLong) line.clear();
    if (got != TextLines::kLine || line != "ZTPREC 2") {
        Refuse(refusal, "REPLAY %s: not a version 2 recording (\"%s\")", path.c_str(), line.c_str());
        return false;
    }
    lines->Count();
    bool begun = false;
    out.records.clear();
    out.header.clear();
    out.carriedSave.clear();
    out.actions = false;
    std::string key;
    // The bounds of a protobuf recording: its updates, events, saves between
    // updates and segments (a segment's start, end, restore and DIRMOD
    // lines, each of them).
    uint64_t updates = 0, events = 0, betweenSaves = 0;
    uint64_t segmentLines[4] = {0, 0, 0, 0};
    const uint64_t recordCap = uint64_t{gRecordingUpdateCap} + gRecordingEventCap + uint64_t{4} * gRecordingSegmentCap;
    while ((got = lines->Next(line)) == TextLines::kLine) {
        lines->Count();
        if (!begun) {
            if (line == "BEGIN") {
                begun = true;
                // The lines kept are never more than the bytes after it, nor
                // their count more than one in two bytes or the records allowed.
                if (size > lines->Consumed()) {
                    const uint64_t rest = size - lines->Consumed();
                    out.records.ReserveLines(static_cast<size_t>(rest),
                                             static_cast<size_t>(std::min(rest / 2 + 1, recordCap)));
                }
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            key.assign(line, 0, eq);
            auto at = out.header.find(key);
            if (at != out.header.end()) {
                at->second.assign(line, eq + 1);
                continue;
            }
            if (out.header.size() >= kMaxTextHeaderKeys)
                return refuse("more than " + std::to_string(kMaxTextHeaderKeys) + " header keys");
            out.header.emplace(key, line.substr(eq + 1));
            continue;
        }
        const char kind = TextLineKind(line);
        if (kind == 0) continue;
        if (kind == 'T') {
            if (++updates > gRecordingUpdateCap) return refuse("too many updates");
        } else if (kind == 'E') {
            if (++events > gRecordingEventCap) return refuse(MoreThan(gRecordingEventCap, "events"));
            if (TextLineIsBetweenSave(line) && ++betweenSaves > gRecordingBetweenSaveCap)
                return refuse(MoreThan(gRecordingBetweenSaveCap, "saves between updates"));
        } else {
            const int k = kind == 'S' ? 0 : kind == 'X' ? 1 : kind == 'R' ? 2 : 3;
            if (++segmentLines[k] > gRecordingSegmentCap) return refuse(MoreThan(gRecordingSegmentCap, "segments"));
        }
        out.records.AppendLine(line, kind);
    }
    if (got == TextLines::kTooLong)
        return refuse("line " + std::to_string(lines->Number() + 1) + " is longer than " +
                      std::to_string(kMaxTextLine) + " bytes");
    out.counts =
        RecordingCounts{lines->Consumed(), updates, std::max(segmentLines[0], segmentLines[2]), events, betweenSaves};
    auto resumed = out.header.find("resumed");
    if (resumed != out.header.end() && resumed->second == "1") {
        Refuse(refusal, "REPLAY %s was recorded from a restored save it has no record of; it can't be replayed",
               path.c_str());
        return false;
    }
    if (out.records.empty() || out.records.front().kind != 'S') {
        Refuse(refusal, "REPLAY %s has no recorded play", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ReadBoundedFile(const std::string& path, std::string* bytes, bool* tooLarge) {
    bytes->clear();
    if (tooLarge) *tooLarge = false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_size > kMaxRecordingBytes) {
        if (tooLarge) *tooLarge = true;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Read in place, all at once (a file of tens of megabytes grown block by
    // block costs its copies and page faults over again); a file that grew
    // since is read on in blocks up to the bound.
    bytes->reserve(static_cast<size_t>(info.st_size));
    AdviseHugePages(bytes->data(), bytes->capacity());
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    for (size_t n; got < bytes->size() && (n = std::fread(&(*bytes)[got], 1, bytes->size() - got, f)) > 0;) got += n;
    bytes->resize(got);
    char block[65536];
    bool ok = true;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        if (static_cast<int64_t>(bytes->size() + got) > kMaxRecordingBytes) {
            // It grew past the bound while read.
            if (tooLarge) *tooLarge = true;
            ok = false;
            break;
        }
        bytes->append(block, got);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (!ok) bytes->clear();
    return ok;
}

std::string Recording::Header(const char* key, const char* fallback) const {
    auto it = header.find(key);
    return it == header.end() ? std::string(fallback ? fallback : "") : it->second;
}

void Recording::SetPath(const std::string& p) {
    path = p;
    const size_t slash = p.rfind('/');
    dir = slash == std::string::npos ? "." : p.substr(0, slash);
    name = slash == std::string::npos ? p : p.substr(slash + 1);
}

bool ReadRecordingBytes(const std::string& path, std::string_view bytes, Recording& out, std::string* refusal) {
    out.SetPath(path);
    if (static_cast<int64_t>(bytes.size()) > kMaxRecordingBytes) {
        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(),
               ("more than " + std::to_string(kMaxRecordingBytes) + " bytes").c_str());
        return false;
    }
    const bool binary = path.size() >= 8 && path.compare(path.size() - 7, 7, ".qvxrec") == 0;
    if (!binary) {
        if (!ReadTextRecording(path, bytes.data(), bytes.size(), out, refusal)) return false;
    } else {
        if (!ReadRecording(bytes.data(), bytes.size(), path, out, refusal)) return false;
        if (!RecordingPhysicsKnown(out, refusal)) return false;
    }
    if (out.Header("level_source") == "editor") {
        Refuse(refusal,
               "REPLAY %s is a test play inside the editor, which the game no longer has; it can't be replayed",
               path.c_str());
        return false;
    }
    return true;
}

bool ReadRecordingFile(const std::string& path, Recording& out, std::string* refusal) {
    std::string bytes;
    if (!ReadRecordingFileBytes(path, &bytes, refusal)) {
        out.SetPath(path);
        return false;
    }
    return ReadRecordingBytes(path, bytes, out, refusal);
}

bool ReadRecordingFileBytes(const std::string& path, std::string* bytes, std::string* refusal) {
    bool tooLarge = false;
    if (ReadBoundedFile(path, bytes, &tooLarge)) return true;
    if (tooLarge)
        Refuse(refusal, "REPLAY %s: not a readable recording (%s)", path.c_str(),
               ("more than " + std::to_string(kMaxRecordingBytes) + " bytes").c_str());
    else
        Refuse(refusal, "REPLAY cannot open %s", path.c_str());
    return false;
}

bool ParseReplayResolution(const std::string& text, int* width, int* height) {
    int w = 0;
    int h = 0;
    size_t i = 0;
    auto number = [&](int& out) {
        const size_t start = i;
        int64_t v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i] - '0');
            if (v > 1000000) return false;
            ++i;
        }
        out = static_cast<int>(v);
        return i > start;
    };
    if (!number(w) || i >= text.size() || text[i] != 'x') return false;
    ++i;
    if (!number(h)) return false;
    if (w <= 0 || h <= 0 || w > OS_Core::kLargestWindowSide || h > OS_Core::kLargestWindowSide) return false;
    *width = w;
    *height = h;
    return true;
}

bool ReplayPageIsMade(int width, int height) {
    constexpr int kLeastWidth = 569;
    constexpr int kLeastHeight = 320;
    constexpr int kMostSide = OS_Core::kLargestWindowSide;
    return (width == kLeastWidth && height >= kLeastHeight && height <= kMostSide) ||
           (height == kLeastHeight && width >= kLeastWidth && width <= kMostSide);
}

bool RecordingPhysicsKnown(const Recording& recording, std::string* refusal) {
    const std::string physics = recording.Header("physics_version", "1");
    if (physics == "1") return true;
    Refuse(refusal, "REPLAY %s: physics version %s, this game has 1", recording.path.c_str(), physics.c_str());
    return false;
}

std::vector<std::string> ReplaySplit(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string ReplayShown(const std::string& text, size_t most) {
    std::string out;
    size_t end = text.size();
    if (end > most) {
        end = most;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    for (size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (end < text.size()) out += "...";
    return out;
}
