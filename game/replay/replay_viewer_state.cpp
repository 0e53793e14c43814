// The replay viewer's state: opening a downloaded run, planning the path
// through its saves and restores, and the answers the play bar asks for.

#include <cstdio>
#include <map>
#include <utility>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/replay/replay.h"

std::string gViewerPlayer;
int gViewerLength = 0;

namespace {

ViewerRefusal gViewerRefusal = kViewerOpened;

constexpr uint64_t kLastStep = ~uint64_t{0};

// The header's "level_file" when it is a built-in or per-user level path
// whose content hash is the recorded one; empty otherwise.
std::string RecordedLevelFile() {
    const std::string path = ReplayHeader("level_file", "");
    if (!ReplayPathWithin(path, "data://") && !ReplayPathWithin(path, "sandbox://")) return std::string();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(HashLevelContent(String(path.c_str()))));
    if (ReplayHeader("level_hash", "") != hex) return std::string();
    IOBuffer in;
    in.SetFileSource(path.c_str());
    if (in.mError || !in.mData || in.mSize <= 0 || in.mSize > kMaxRecordingBytes) return std::string();
    return std::string(in.mData, static_cast<size_t>(in.mSize));
}

// 'T' records a step plays: from the record after start up to the first 'R'
// or 'X' (or end), and up to the step's end save (one 'T' more when that
// save was made inside a tick); a win stops right after its tick.
int StepTicks(const ViewerStep& step) {
    const size_t count = gReplayRecords.size();
    bool limited = false;
    bool insideTick = false;
    if (step.end != kLastStep && step.end < count) {
        limited = true;
        insideTick = gReplayRecords[static_cast<size_t>(step.end)].place != "between";
    }
    int ticks = 0;
    bool won = false;
    bool pastEnd = false;
    for (uint64_t i = step.start + 1; i < count;) {
        // A run of 'T' records, [i, updatesEnd), is counted at once.
        const uint64_t updatesEnd = gReplayRecords.SkipUpdates(static_cast<size_t>(i));
        if (updatesEnd > i) {
            if (limited && i > step.end) return insideTick ? ticks + 1 : ticks;
            if (won || pastEnd) return ticks + 1;
            if (!limited || updatesEnd <= step.end + 1) {
                ticks += static_cast<int>(updatesEnd - i);
                i = updatesEnd;
                continue;
            }
            // The run goes past the end save: the ticks up to it, and the
            // tick the save was made in.
            if (i <= step.end) ticks += static_cast<int>(step.end + 1 - i);
            return insideTick ? ticks + 1 : ticks;
        }
        const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(i)];
        if (rec.kind == 'R' || rec.kind == 'X') break;
        if (limited && i > step.end) {
            if (!insideTick) break;
            pastEnd = true;
        }
        if (rec.kind == 'E' && rec.name == "win") won = true;
        ++i;
    }
    return ticks;
}

}  // namespace

bool PlanViewerSteps() {
    struct Segment {
        uint64_t start = 0;
        int restored = 0;
    };
    gViewerPath.clear();
    std::vector<Segment> segments;
    std::map<int, std::pair<size_t, uint64_t>> saves;
    // Update records play no part here: they are skipped, a segment's at once.
    for (size_t i = gReplayRecords.SkipUpdates(0); i < gReplayRecords.size(); i = gReplayRecords.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = gReplayRecords[i];
        if (rec.kind == 'S') {
            const char before = i > 0 ? gReplayRecords[i - 1].kind : 0;
            if (i == 0 || (before != 'D' && before != 'R')) segments.push_back(Segment{i, 0});
        } else if (rec.kind == 'R') {
            segments.push_back(Segment{i, rec.number});
        } else if (rec.kind == 'E' && rec.name == "save" && !segments.empty()) {
            saves[rec.number] = std::make_pair(segments.size() - 1, static_cast<uint64_t>(i));
        }
    }
    if (segments.empty()) return false;
    size_t current = segments.size() - 1;
    uint64_t end = kLastStep;
    for (;;) {
        const Segment& segment = segments[current];
        gViewerPath.insert(gViewerPath.begin(), ViewerStep{segment.start, end});
        // A fresh start, or the restore of the save the recording carries.
        if (segment.restored == 0 || (segment.start == 0 && !gReplayCarriedSave.empty())) return true;
        auto found = saves.find(segment.restored);
        if (found == saves.end() || found->second.first >= current) {
            std::printf("REPLAY %s: save %d is restored, but not made before\n", gReplayName.c_str(), segment.restored);
            std::fflush(stdout);
            gViewerPath.clear();
            return false;
        }
        end = found->second.second;
        current = found->second.first;
    }
}

int CountViewerLength() {
    int64_t total = 0;
    for (const ViewerStep& step : gViewerPath) total += StepTicks(step);
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

bool ReplayOpenViewer(const std::string& id, const std::string& player, const std::string& recording,
                      const std::string& level, bool besideOthers) {
    gReplayPath = id;
    const size_t slash = id.rfind('/');
    gReplayDir = slash == std::string::npos ? "." : id.substr(0, slash);
    gReplayName = slash == std::string::npos ? id : id.substr(slash + 1);
    gReplayRecords.clear();
    gHeader.clear();
    gViewerPath.clear();
    gReplayLinks.clear();
    gReplayChainBreak.clear();
    gViewer = true;
    gViewerLevel = level;
    gViewerPlayer = player;
    auto refuse = [](ViewerRefusal why) {
        gViewer = false;
        gViewerPath.clear();
        gViewerRefusal = why;
        return false;
    };
    gViewerRefusal = kViewerOpened;
    if (!LoadRecording3(recording.data(), recording.size())) return refuse(kViewerUnreadable);
    if (besideOthers && !gReplayCarriedSave.empty()) ReplayFollowChain(recording);
    if (!PlanViewerSteps()) return refuse(kViewerUnreadable);
    gViewerLength = CountViewerLength();
    if (gViewerLevel.empty()) {
        ReadBoundedFile(LevelCopyPath(), &gViewerLevel);
        if (gViewerLevel.empty()) gViewerLevel = RecordedLevelFile();
        if (gViewerLevel.empty()) {
            std::printf("REPLAY %s: no level copy\n", id.c_str());
            std::fflush(stdout);
            return refuse(kViewerNoLevel);
        }
    }
    const std::string physics = ReplayHeader("physics_version", "1");
    if (physics != "1") {
        std::printf("REPLAY %s: physics version %s, this game has %d\n", id.c_str(), physics.c_str(), 1);
        std::fflush(stdout);
        return refuse(kViewerOtherPhysics);
    }
    if (ReplayHeader("touch_controls", "") == "1" && ReplayHeader("format", "") != "4") {
        std::printf("REPLAY %s was played with touch controls before recordings held actions\n", id.c_str());
        std::fflush(stdout);
        return refuse(kViewerOldTouch);
    }
    gReplayOn = true;
    ReplayViewerRewind();
    return true;
}

void ReplayViewerRewind() {
    gReplayNext = gViewerPath.empty() ? 0 : gViewerPath.front().start;
    gViewerStep = 0;
    gReplaySaveNumber = 0;
    gReplayUpdatesMatched = 0;
    gReplayWantBetweenSave = false;
    gReplayWantRestore = 0;
    gViewerStopped.clear();
    gViewerDone = false;
    gViewerExpectStart = true;
    gWinTick = -1;
    gReplayDeaths = 0;
    gSegments = 0;
}

void ReplayViewerClose() {
    gReplayOn = false;
    gViewer = false;
    gReplayRecords.clear();
    gViewerLevel.clear();
    gViewerPath.clear();
    gReplayLevelFile.clear();
}

bool ReplayViewerOpen() { return gReplayOn && gViewer; }
ViewerRefusal ReplayViewerRefusal() { return gViewerRefusal; }
std::string ReplayViewerStopped() { return gViewerStopped; }
bool ReplayViewerDone() { return gViewerDone; }
bool ReplayViewerWon() { return gWinTick >= 0; }
int ReplayViewerLength() { return gViewerLength; }
int ReplayViewerPosition() { return gReplayUpdatesMatched; }

int ReplayViewerNextSave() {
    for (uint64_t i = gReplayRecords.SkipUpdates(gReplayNext); i < gReplayRecords.size();
         i = gReplayRecords.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(i)];
        if (rec.kind == 'X') return 0;
        if (rec.kind == 'E' && rec.name == "save") return rec.number;
    }
    return 0;
}

bool RecorderServices::ReplayViewing() { return ReplayViewerOpen(); }
String RecorderServices::ReplayViewerPlayer() { return String(gViewerPlayer.c_str()); }
