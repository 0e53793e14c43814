// The replay viewer's state: opening a downloaded run, planning the path
// through its saves and restores, and the answers the play bar asks for.

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/replay/replay.h"

namespace {

ViewerRefusal gViewerRefusal = kViewerOpened;

constexpr uint64_t kLastStep = ~uint64_t{0};

// The header's "level_file" when it is a built-in or per-user level path
// whose content hash is the recorded one; empty otherwise.
std::string RecordedLevelFile(const Replay& r) {
    const std::string path = r.Header("level_file");
    if (!ReplayPathWithin(path, "data://") && !ReplayPathWithin(path, "sandbox://")) return std::string();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(HashLevelContent(String(path.c_str()))));
    if (r.Header("level_hash") != hex) return std::string();
    IOBuffer in;
    in.SetFileSource(path.c_str());
    if (in.mError || !in.mData || in.mSize <= 0 || in.mSize > kMaxRecordingBytes) return std::string();
    return std::string(in.mData, static_cast<size_t>(in.mSize));
}

// 'T' records a step plays: from the record after start up to the first 'R'
// or 'X' (or end), and up to the step's end save (one 'T' more when that
// save was made inside a tick); a win stops right after its tick.
int StepTicks(const ReplayRecordList& records, const ViewerStep& step) {
    const size_t count = records.size();
    bool limited = false;
    bool insideTick = false;
    if (step.end != kLastStep && step.end < count) {
        limited = true;
        insideTick = records[static_cast<size_t>(step.end)].place != "between";
    }
    int ticks = 0;
    bool won = false;
    bool pastEnd = false;
    for (uint64_t i = step.start + 1; i < count;) {
        // A run of 'T' records, [i, updatesEnd), is counted at once.
        const uint64_t updatesEnd = records.SkipUpdates(static_cast<size_t>(i));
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
        const ReplayRecord& rec = records[static_cast<size_t>(i)];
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
    Replay& r = *ReplayNow();
    const ReplayRecordList& records = r.Records();
    struct Segment {
        uint64_t start = 0;
        int restored = 0;
    };
    r.path.clear();
    std::vector<Segment> segments;
    std::map<int, std::pair<size_t, uint64_t>> saves;
    // Update records play no part here: they are skipped, a segment's at once.
    for (size_t i = records.SkipUpdates(0); i < records.size(); i = records.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = records[i];
        if (rec.kind == 'S') {
            const char before = i > 0 ? records[i - 1].kind : 0;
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
        r.path.insert(r.path.begin(), ViewerStep{segment.start, end});
        // A fresh start, or the restore of the save the recording carries.
        if (segment.restored == 0 || (segment.start == 0 && r.chain.FromSave())) return true;
        auto found = saves.find(segment.restored);
        if (found == saves.end() || found->second.first >= current) {
            std::printf("REPLAY %s: save %d is restored, but not made before\n", r.Name().c_str(), segment.restored);
            std::fflush(stdout);
            r.path.clear();
            return false;
        }
        end = found->second.second;
        current = found->second.first;
    }
}

int CountViewerLength() {
    int64_t total = 0;
    for (const ViewerStep& step : ReplayNow()->path) total += StepTicks(ReplayNow()->Records(), step);
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

std::unique_ptr<Replay> ReplayOpenViewer(const std::string& id, const std::string& player, const std::string& recording,
                                         const std::string& level, bool besideOthers) {
    gViewerRefusal = kViewerOpened;
    auto refuse = [](ViewerRefusal why) {
        gViewerRefusal = why;
        return std::unique_ptr<Replay>();
    };
    Recording run;
    run.SetPath(id);
    std::string refusal;
    if (!ReadRecording(recording.data(), recording.size(), id, run, &refusal)) {
        std::printf("%s\n", refusal.c_str());
        std::fflush(stdout);
        return refuse(kViewerUnreadable);
    }
    auto replay = std::make_unique<Replay>();
    replay->viewer = true;
    const std::string dir = run.dir;
    replay->chain = besideOthers ? FollowChain(std::move(run), ChainFilesIn(dir)) : ChainOfOne(std::move(run));
    replay->SetLevel(level);
    replay->player = player;
    // The checks below read the replay being opened, bound while it opens;
    // the one bound before is bound again after.
    Replay* before = ReplayNow();
    BindReplay(replay.get());
    const auto fail = [&](ViewerRefusal why) {
        BindReplay(before);
        return refuse(why);
    };
    if (!PlanViewerSteps()) return fail(kViewerUnreadable);
    ReplayNow()->length = CountViewerLength();
    if (ReplayNow()->level.empty()) {
        std::string copy;
        ReadBoundedFile(LevelCopyPath(), &copy);
        if (copy.empty()) copy = RecordedLevelFile(*ReplayNow());
        ReplayNow()->SetLevel(std::move(copy));
        if (ReplayNow()->level.empty()) {
            std::printf("REPLAY %s: no level copy\n", id.c_str());
            std::fflush(stdout);
            return fail(kViewerNoLevel);
        }
    }
    const std::string physics = ReplayNow()->Header("physics_version", "1");
    if (physics != "1") {
        std::printf("REPLAY %s: physics version %s, this game has %d\n", id.c_str(), physics.c_str(), 1);
        std::fflush(stdout);
        return fail(kViewerOtherPhysics);
    }
    if (ReplayNow()->Header("touch_controls") == "1" && ReplayNow()->Header("format") != "4") {
        std::printf("REPLAY %s was played with touch controls before recordings held actions\n", id.c_str());
        std::fflush(stdout);
        return fail(kViewerOldTouch);
    }
    // The level the run plays is the one its recording names.
    const LevelMatch match = MatchRecordedLevel(ReplayNow()->chain.play.header, ReplayNow()->level, id);
    if (!match.same) {
        // Named as the recording names it: by SHA-256, or by the 30-bit hash
        // of an older game's recording.
        const bool bySha = match.namedBySha256;
        const std::string named = ReplayNow()->Header(bySha ? "level_sha256" : "level_hash");
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x",
                      static_cast<unsigned>(HashLevelBytes(ReplayNow()->level.data(), ReplayNow()->level.size())));
        const std::string is = bySha ? match.sha256 : std::string(hex);
        std::printf("REPLAY %s: its level is level %s, the recording's level is %s\n", id.c_str(), is.c_str(),
                    ReplayShown(named).c_str());
        std::fflush(stdout);
        return fail(kViewerOtherLevel);
    }
    ReplayViewerRewind();
    BindReplay(before);
    return replay;
}

void ReplayViewerRewind() {
    Replay& r = *ReplayNow();
    r.next = r.path.empty() ? 0 : r.path.front().start;
    r.step = 0;
    r.saveNumber = 0;
    r.updatesMatched = 0;
    r.wantBetweenSave = false;
    r.wantRestore = 0;
    r.stopped.clear();
    r.done = false;
    r.expectStart = true;
    r.winTick = -1;
    r.winMatched = 0;
    r.deaths = 0;
    r.segments = 0;
    r.probing = false;
    r.probed = false;
}

void ReplayViewerClose() { BindReplay(nullptr); }

bool ReplayViewerOpen() { return ReplayNow() && ReplayNow()->viewer; }
ViewerRefusal ReplayViewerRefusal() { return gViewerRefusal; }
std::string ReplayViewerStopped() { return ReplayNow() ? ReplayNow()->stopped : std::string(); }
bool ReplayViewerDone() { return ReplayNow() && ReplayNow()->done; }
bool ReplayViewerWon() { return ReplayNow() && ReplayNow()->winTick >= 0; }
int ReplayViewerLength() { return ReplayNow() ? ReplayNow()->length : 0; }
int ReplayViewerPosition() { return ReplayNow() ? ReplayNow()->updatesMatched : 0; }

int ReplayViewerNextSave() {
    if (!ReplayNow()) return 0;
    const ReplayRecordList& records = ReplayNow()->Records();
    for (uint64_t i = records.SkipUpdates(ReplayNow()->next); i < records.size(); i = records.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = records[static_cast<size_t>(i)];
        if (rec.kind == 'X') return 0;
        if (rec.kind == 'E' && rec.name == "save") return rec.number;
    }
    return 0;
}

bool RecorderServices::ReplayViewing() { return ReplayViewerOpen(); }
String RecorderServices::ReplayViewerPlayer() {
    return String(ReplayNow() && ReplayNow()->viewer ? ReplayNow()->player.c_str() : "");
}
