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
#include <utility>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "game/replay/replay.h"

ReplayRecordList gReplayRecords;
std::map<std::string, std::string> gHeader;
std::string gReplayPath;
std::string gReplayDir;
std::string gReplayName;
bool gReplayOn = false;
bool gReplayActions = false;
uint32_t gRecordingUpdateCap = 1u << 21;

namespace {

struct BadRecording {
    const char* what;
};

struct ReadEvent {
    uint32_t update = 0;
    int32_t kind = 0;
    int32_t value = 0;
    bool between = false;
    uint32_t zoom = 0;
};

struct ReadKeyframe {
    bool present = false;
    int32_t timer = 0;
    uint32_t hash = 0;
};

// The segment being read; keeps its capacity across segments.
struct ReadSegment {
    uint32_t restoredSave = 0;
    int32_t startTick = 0;
    int32_t startFrame = 0;
    ReadKeyframe startKeyframe;
    std::vector<uint32_t> inputGaps, inputValues, clockGaps;
    std::vector<int32_t> clockSkips;
    std::vector<ReadEvent> events;
    std::vector<std::pair<uint32_t, ReadKeyframe>> keyframes;
    const char* endReason = "unknown";
    uint32_t updates = 0;
    std::string dirmod;
};

void Refuse(const char* format, const char* a = nullptr, const char* b = nullptr) {
    std::printf(format, a, b);
    std::printf("\n");
    std::fflush(stdout);
}

void Expect(const protozero::pbf_reader& r, protozero::pbf_wire_type type) {
    if (r.wire_type() != type) throw BadRecording{"wrong wire type for a known field"};
}

using WT = protozero::pbf_wire_type;

// protozero's get_bool reads the value's first byte before it checks for the
// end of the message: a bool field cut off at the very end is refused here.
bool GetBool(protozero::pbf_reader& r) {
    if (r.length() == 0) throw protozero::end_of_buffer_exception{};
    return r.get_bool();
}

void ReadKeyframeMessage(protozero::pbf_reader r, uint32_t& update, ReadKeyframe& k) {
    update = 0;
    k = ReadKeyframe{true, 0, 0};
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                Expect(r, WT::varint);
                update = r.get_uint32();
                break;
            case 2:
                Expect(r, WT::varint);
                k.timer = r.get_int32();
                break;
            case 3:
                Expect(r, WT::fixed32);
                k.hash = r.get_fixed32();
                break;
            default:
                r.skip();
        }
    }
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

void ReadSegmentMessage(protozero::pbf_reader r, ReadSegment& s) {
    s.restoredSave = 0;
    s.startTick = 0;
    s.startFrame = 0;
    s.startKeyframe = ReadKeyframe{};
    s.inputGaps.clear();
    s.inputValues.clear();
    s.clockGaps.clear();
    s.clockSkips.clear();
    s.events.clear();
    s.keyframes.clear();
    s.endReason = "unknown";
    s.updates = 0;
    s.dirmod.clear();
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                Expect(r, WT::varint);
                s.restoredSave = r.get_uint32();
                break;
            case 2:
                Expect(r, WT::varint);
                s.startTick = r.get_int32();
                break;
            case 3:
                Expect(r, WT::varint);
                s.startFrame = r.get_int32();
                break;
            case 4: {
                Expect(r, WT::length_delimited);
                uint32_t update = 0;
                ReadKeyframeMessage(r.get_message(), update, s.startKeyframe);
                break;
            }
            case 5:
            case 13:
                Expect(r, WT::length_delimited);
                for (uint32_t v : r.get_packed_uint32()) s.inputGaps.push_back(v);
                break;
            case 6:
            case 14:
                Expect(r, WT::length_delimited);
                for (uint32_t v : r.get_packed_uint32()) s.inputValues.push_back(v);
                break;
            case 7:
                Expect(r, WT::length_delimited);
                for (uint32_t v : r.get_packed_uint32()) s.clockGaps.push_back(v);
                break;
            case 8:
                Expect(r, WT::length_delimited);
                for (int32_t v : r.get_packed_sint32()) s.clockSkips.push_back(v);
                break;
            case 9: {
                Expect(r, WT::length_delimited);
                protozero::pbf_reader e = r.get_message();
                ReadEvent ev;
                while (e.next()) {
                    switch (e.tag()) {
                        case 1:
                            Expect(e, WT::varint);
                            ev.update = e.get_uint32();
                            break;
                        case 2:
                            Expect(e, WT::varint);
                            ev.kind = e.get_int32();
                            break;
                        case 3:
                            Expect(e, WT::varint);
                            ev.value = e.get_int32();
                            break;
                        case 4:
                            Expect(e, WT::varint);
                            ev.between = GetBool(e);
                            break;
                        case 5:
                            Expect(e, WT::fixed32);
                            ev.zoom = e.get_fixed32();
                            break;
                        default:
                            e.skip();
                    }
                }
                s.events.push_back(ev);
                break;
            }
            case 10: {
                Expect(r, WT::length_delimited);
                uint32_t update = 0;
                ReadKeyframe k;
                ReadKeyframeMessage(r.get_message(), update, k);
                // Sorted, and the last of one update kept, once the segment is read.
                s.keyframes.emplace_back(update, k);
                break;
            }
            case 11: {
                Expect(r, WT::length_delimited);
                protozero::pbf_reader e = r.get_message();
                uint32_t reason = 0;
                while (e.next()) {
                    switch (e.tag()) {
                        case 1:
                            Expect(e, WT::varint);
                            reason = e.get_uint32();
                            break;
                        case 2:
                            Expect(e, WT::varint);
                            s.updates = e.get_uint32();
                            break;
                        default:
                            e.skip();
                    }
                }
                s.endReason = ReasonText(reason);
                break;
            }
            case 12:
                Expect(r, WT::length_delimited);
                s.dirmod = r.get_string();
                break;
            default:
                r.skip();
        }
    }
}

// Sorts the keyframes by update, keeping the last one read of each update.
void SortKeyframes(ReadSegment& s) {
    std::stable_sort(s.keyframes.begin(), s.keyframes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < s.keyframes.size(); ++i) {
        if (kept > 0 && s.keyframes[kept - 1].first == s.keyframes[i].first)
            s.keyframes[kept - 1] = s.keyframes[i];
        else
            s.keyframes[kept++] = s.keyframes[i];
    }
    s.keyframes.resize(kept);
}

// The writer keeps a keyframe at least every 500 updates of a segment (and
// one at its end), so every update the reader expands is paid for by bytes
// of the file. False when the count runs further past the keyframes.
constexpr uint64_t kKeyframeSpacing = 500;
bool KeyframesCoverUpdates(const ReadSegment& s) {
    uint64_t covered = 0;
    for (const auto& kf : s.keyframes) {
        if (kf.first >= s.updates) break;
        if (kf.first > covered + kKeyframeSpacing) return false;
        covered = kf.first;
    }
    return s.updates <= covered + kKeyframeSpacing;
}

// Appends one segment (its keyframes sorted) to the records in the compact
// form they are made from: only what bears on its updates, each list sorted
// by update. Its records are made when they are read, so a segment costs
// what its file bytes hold, whatever update count it claims.
void AppendSegment(const ReadSegment& s) {
    static thread_local RecordedSegment out;
    out.restoredSave = s.restoredSave;
    out.dirmod = s.dirmod;
    out.startTick = s.startTick;
    out.startFrame = s.startFrame;
    out.hasStartKeyframe = s.startKeyframe.present;
    out.startKeyTimer = s.startKeyframe.timer;
    out.startKeyHash = s.startKeyframe.hash;
    out.updates = s.updates;
    out.endReason = s.endReason;

    // Events that make records: per update, those inside it before those
    // made between it and the next, each in file order.
    out.events.clear();
    out.zooms.clear();
    for (const ReadEvent& e : s.events) {
        if (e.update >= s.updates) continue;
        if (e.kind >= 1 && e.kind <= 4)
            out.events.push_back(RecordedSegment::Event{e.update, e.value, static_cast<uint8_t>(e.kind), e.between});
        else if (e.kind == 7)
            out.zooms.push_back(RecordedSegment::Zoom{e.update, e.zoom});
    }
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const RecordedSegment::Event& a, const RecordedSegment::Event& b) {
                         return a.update != b.update ? a.update < b.update : (!a.between && b.between);
                     });
    // An update's zoom is the last one set in it.
    std::stable_sort(
        out.zooms.begin(), out.zooms.end(),
        [](const RecordedSegment::Zoom& a, const RecordedSegment::Zoom& b) { return a.update < b.update; });
    size_t kept = 0;
    for (size_t i = 0; i < out.zooms.size(); ++i) {
        if (kept > 0 && out.zooms[kept - 1].update == out.zooms[i].update)
            out.zooms[kept - 1] = out.zooms[i];
        else
            out.zooms[kept++] = out.zooms[i];
    }
    out.zooms.resize(kept);

    // The input value and the clock's skip sum from each update they change
    // at (the gaps add up as 64-bit sums; the last change at an update wins).
    auto marks = [&](std::vector<RecordedSegment::Mark>& to, const std::vector<uint32_t>& gaps, auto valueAt) {
        to.clear();
        uint64_t at = 0;
        for (size_t c = 0; c < gaps.size(); ++c) {
            at += gaps[c];
            if (at >= s.updates) break;
            const uint32_t value = valueAt(c);
            if (!to.empty() && to.back().at == at)
                to.back().value = value;
            else
                to.push_back(RecordedSegment::Mark{static_cast<uint32_t>(at), value});
        }
    };
    marks(out.inputs, s.inputGaps, [&](size_t c) { return s.inputValues[c]; });
    uint32_t skipSum = 0;
    marks(out.clock, s.clockGaps, [&](size_t c) { return skipSum += static_cast<uint32_t>(s.clockSkips[c]); });

    // The keyframes after updates 1 to the update count.
    out.keyframes.clear();
    for (const auto& kf : s.keyframes)
        if (kf.first >= 1 && kf.first <= s.updates)
            out.keyframes.push_back(RecordedSegment::Keyframe{kf.first, kf.second.timer, kf.second.hash});

    gReplayRecords.AppendSegment(out);
}

std::string Decimal(int64_t v) { return std::to_string(v); }

void ReadHeader(protozero::pbf_reader r, uint32_t& cameraWidth, uint32_t& pageHeight) {
    static const char* const kSources[5] = {"unknown", "builtin", "plazaro", "editor", "file"};
    while (r.next()) {
        switch (r.tag()) {
            case 2:
                Expect(r, WT::varint);
                gHeader["physics_version"] = Decimal(r.get_uint32());
                break;
            case 3: {
                Expect(r, WT::fixed32);
                char hex[16];
                std::snprintf(hex, sizeof hex, "%08x", r.get_fixed32());
                gHeader["level_hash"] = hex;
                gHeader["level_copy"] = std::string("levels/") + hex + ".nubbo";
                break;
            }
            case 4: {
                Expect(r, WT::varint);
                const uint32_t v = r.get_uint32();
                gHeader["level_source"] = v <= 4 ? kSources[v] : "unknown";
                break;
            }
            case 5:
                Expect(r, WT::varint);
                gHeader["level_id"] = Decimal(r.get_int64());
                break;
            case 6:
                Expect(r, WT::varint);
                gHeader["plazaro_id"] = Decimal(r.get_int64());
                break;
            case 7:
                Expect(r, WT::length_delimited);
                gHeader["title"] = r.get_string();
                break;
            case 8:
                Expect(r, WT::length_delimited);
                gHeader["author"] = r.get_string();
                break;
            case 9:
                Expect(r, WT::length_delimited);
                gHeader["level_file"] = r.get_string();
                break;
            case 10:
                Expect(r, WT::varint);
                if (GetBool(r)) gHeader["level_version"] = "old";
                break;
            case 11:
                Expect(r, WT::varint);
                gHeader["game_type"] = Decimal(r.get_int32());
                break;
            case 12:
                Expect(r, WT::varint);
                gHeader["seed"] = Decimal(r.get_int32());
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
                gHeader["touch_controls"] = GetBool(r) ? "1" : "0";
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
                gHeader["started"] = text;
                break;
            }
            default:
                r.skip();
        }
    }
}

}  // namespace

bool LoadRecording3(const char* bytes, size_t size) {
    uint32_t format = 0;
    uint32_t cameraWidth = 0;
    uint32_t pageHeight = 0;
    uint64_t totalUpdates = 0;
    static thread_local ReadSegment segment;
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
                    ReadHeader(r.get_message(), cameraWidth, pageHeight);
                    break;
                case 3: {
                    Expect(r, WT::length_delimited);
                    ReadSegmentMessage(r.get_message(), segment);
                    if (segment.clockGaps.size() != segment.clockSkips.size() ||
                        segment.inputGaps.size() != segment.inputValues.size()) {
                        Refuse("REPLAY %s: a segment's input or clock lists don't pair up", gReplayPath.c_str());
                        return false;
                    }
                    totalUpdates += segment.updates;
                    if (totalUpdates > gRecordingUpdateCap) {
                        Refuse("REPLAY %s: not a readable recording (%s)", gReplayPath.c_str(), "too many updates");
                        return false;
                    }
                    SortKeyframes(segment);
                    if (!KeyframesCoverUpdates(segment)) {
                        Refuse("REPLAY %s: not a readable recording (%s)", gReplayPath.c_str(),
                               "more updates than the keyframes cover");
                        return false;
                    }
                    AppendSegment(segment);
                    break;
                }
                default:
                    r.skip();
            }
        }
    } catch (const protozero::exception& e) {
        Refuse("REPLAY %s: not a readable recording (%s)", gReplayPath.c_str(), e.what());
        return false;
    } catch (const BadRecording& e) {
        Refuse("REPLAY %s: not a readable recording (%s)", gReplayPath.c_str(), e.what);
        return false;
    }
    if (format != 3 && format != 4) {
        std::printf("REPLAY %s: format %d, which this game doesn't read (3 and 4)\n", gReplayPath.c_str(),
                    static_cast<int>(format));
        std::fflush(stdout);
        return false;
    }
    gReplayActions = format == 4;
    gHeader["format"] = Decimal(format);
    if (cameraWidth != 0 && pageHeight != 0) gHeader["resolution"] = Decimal(cameraWidth) + "x" + Decimal(pageHeight);
    gHeader["resumed"] = "0";
    // The game records a play resumed from a save that its recording lacks
    // into a file of its own, which begins with that restore.
    if (!gReplayRecords.empty() && gReplayRecords.front().kind == 'R') {
        Refuse("REPLAY %s was recorded from a restored save it has no record of; it can't be replayed",
               gReplayPath.c_str());
        return false;
    }
    if (gReplayRecords.empty() || gReplayRecords.front().kind != 'S') {
        Refuse("REPLAY %s has no recorded play", gReplayPath.c_str());
        return false;
    }
    return true;
}

namespace {

// Longest line of a text recording, not counting its line end.
constexpr size_t kMaxTextLine = 4095;
// Most header keys a text recording may set.
constexpr size_t kMaxTextHeaderKeys = 1024;

// The lines of a text file, read in blocks, up to kMaxRecordingBytes in all.
// A line loses its line end (LF, and every CR before it) and whatever follows
// a NUL byte in it.
class TextLines {
public:
    enum Result { kLine, kEnd, kTooLong, kTooLarge, kFailed };
    explicit TextLines(std::FILE* f) : mFile(f) {}
    Result Next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (mPos == mEnd) {
                if (std::feof(mFile) || std::ferror(mFile)) break;
                mEnd = std::fread(mBlock, 1, sizeof mBlock, mFile);
                mPos = 0;
                mRead += mEnd;
                if (mRead > static_cast<uint64_t>(kMaxRecordingBytes)) return kTooLarge;
                if (mEnd == 0) break;
            }
            any = true;
            const char* from = mBlock + mPos;
            const void* newline = std::memchr(from, '\n', mEnd - mPos);
            const size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - from) : mEnd - mPos;
            // Past the longest line only CRs may follow: they end the line.
            const size_t room = kMaxTextLine - std::min(line.size(), kMaxTextLine);
            line.append(from, std::min(n, room));
            for (size_t i = room; i < n; ++i)
                if (from[i] != '\r') return kTooLong;
            mPos += n;
            if (newline) {
                ++mPos;
                break;
            }
        }
        if (std::ferror(mFile)) return kFailed;
        if (!any) return kEnd;
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        return kLine;
    }
    uint64_t Number() const { return mNumber; }
    void Count() { ++mNumber; }
    // Bytes of the lines read so far.
    uint64_t Consumed() const { return mRead - (mEnd - mPos); }

private:
    std::FILE* mFile;
    char mBlock[65536];
    size_t mPos = 0;
    size_t mEnd = 0;
    uint64_t mRead = 0;
    uint64_t mNumber = 0;
};

bool ReadTextRecording(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Refuse("REPLAY cannot open %s", path.c_str());
        return false;
    }
    const std::string tooLarge = "more than " + std::to_string(kMaxRecordingBytes) + " bytes";
    // A file larger than the bound is refused unread.
    struct stat info;
    uint64_t size = 0;
    if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > kMaxRecordingBytes) {
            std::fclose(f);
            Refuse("REPLAY %s: not a readable recording (%s)", path.c_str(), tooLarge.c_str());
            return false;
        }
        size = static_cast<uint64_t>(info.st_size);
    }
    auto refuse = [&](const std::string& why) {
        std::fclose(f);
        Refuse("REPLAY %s: not a readable recording (%s)", path.c_str(), why.c_str());
        return false;
    };
    const auto lines = std::make_unique<TextLines>(f);
    std::string line;
    TextLines::Result got = lines->Next(line);
    if (got == TextLines::kTooLarge) return refuse(tooLarge);
    // An overlong first line is shown as far as the longest line goes.
    if (got != TextLines::kLine && got != TextLines::kTooLong) line.clear();
    if (got != TextLines::kLine || line != "ZTPREC 2") {
        std::printf("REPLAY %s: not a version 2 recording (\"%s\")\n", path.c_str(), line.c_str());
        std::fflush(stdout);
        std::fclose(f);
        return false;
    }
    lines->Count();
    bool begun = false;
    const size_t keysBefore = gHeader.size();
    std::string key;
    uint64_t updates = 0;
    uint64_t records = 0;
    const uint64_t recordCap = gRecordingUpdateCap * uint64_t{4};
    while ((got = lines->Next(line)) == TextLines::kLine) {
        lines->Count();
        if (!begun) {
            if (line == "BEGIN") {
                begun = true;
                // The lines kept are never more than the bytes after it, nor
                // their count more than one in two bytes or the records allowed.
                if (size > lines->Consumed()) {
                    const uint64_t rest = size - lines->Consumed();
                    gReplayRecords.ReserveLines(static_cast<size_t>(rest),
                                                static_cast<size_t>(std::min(rest / 2 + 1, recordCap)));
                }
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            key.assign(line, 0, eq);
            auto at = gHeader.find(key);
            if (at != gHeader.end()) {
                at->second.assign(line, eq + 1);
                continue;
            }
            if (gHeader.size() - keysBefore >= kMaxTextHeaderKeys)
                return refuse("more than " + std::to_string(kMaxTextHeaderKeys) + " header keys");
            gHeader.emplace(key, line.substr(eq + 1));
            continue;
        }
        const char kind = TextLineKind(line);
        if (kind == 0) continue;
        // The bounds of a protobuf recording: its updates, and a few records
        // for each.
        if (kind == 'T' && ++updates > gRecordingUpdateCap) return refuse("too many updates");
        if (++records > recordCap) return refuse("too many records");
        gReplayRecords.AppendLine(line);
    }
    if (got == TextLines::kTooLong)
        return refuse("line " + std::to_string(lines->Number() + 1) + " is longer than " +
                      std::to_string(kMaxTextLine) + " bytes");
    if (got == TextLines::kTooLarge) return refuse(tooLarge);
    if (got == TextLines::kFailed) {
        std::fclose(f);
        Refuse("REPLAY cannot open %s", path.c_str());
        return false;
    }
    std::fclose(f);
    auto resumed = gHeader.find("resumed");
    if (resumed != gHeader.end() && resumed->second == "1") {
        Refuse("REPLAY %s was recorded from a restored save it has no record of; it can't be replayed", path.c_str());
        return false;
    }
    if (gReplayRecords.empty() || gReplayRecords.front().kind != 'S') {
        Refuse("REPLAY %s has no recorded play", path.c_str());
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
    char block[65536];
    size_t got;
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

bool ReplayOpen(const std::string& path) {
    gReplayPath = path;
    const size_t slash = path.rfind('/');
    gReplayDir = slash == std::string::npos ? "." : path.substr(0, slash);
    gReplayName = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool binary = path.size() >= 8 && path.compare(path.size() - 7, 7, ".qvxrec") == 0;
    if (!binary) {
        if (!ReadTextRecording(path)) return false;
    } else {
        std::string bytes;
        bool tooLarge = false;
        if (!ReadBoundedFile(path, &bytes, &tooLarge)) {
            if (tooLarge)
                Refuse("REPLAY %s: not a readable recording (%s)", path.c_str(),
                       ("more than " + std::to_string(kMaxRecordingBytes) + " bytes").c_str());
            else
                Refuse("REPLAY cannot open %s", path.c_str());
            return false;
        }
        if (!LoadRecording3(bytes.data(), bytes.size())) return false;
    }
    auto source = gHeader.find("level_source");
    if (source != gHeader.end() && source->second == "editor") {
        Refuse("REPLAY %s is a test play inside the editor, which the game no longer has; it can't be replayed",
               path.c_str());
        return false;
    }
    gReplayOn = true;
    return true;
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

std::string ReplayJoin(const std::vector<std::string>& words, size_t first) {
    std::string out;
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}
