// The replay verifier: feeds a recording's inputs back into the World and
// compares every tick with what was recorded.

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/ui/kesp_input.h"
#include "game/entities/drip_boss.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

bool gViewer = false;
uint64_t gReplayNext = 0;
int gReplayUpdatesMatched = 0;
int gReplaySaveNumber = 0;
bool gReplayWantBetweenSave = false;
int gReplayWantRestore = 0;
int gReplayDriverFrame = 0;
int gReplayLastProgressFrame = 0;
std::vector<std::string> gTickEvents;
std::string gViewerStopped;
bool gViewerDone = false;
bool gViewerExpectStart = false;
int gSegments = 0;
int gReplayDeaths = 0;
int gWinTick = -1;
int gWinTimer = 0;
int gLastRestore = 0;
std::string gLastRestoreDirMod;
std::vector<ViewerStep> gViewerPath;
int gViewerStep = 0;
std::string gViewerLevel;
std::string gReplayLevelFile;

namespace {

bool gReplayInTick = false;

// The saves a later restore loads: the index of the last 'R' record of each
// number (found when first needed).
std::map<int32_t, uint64_t> gLastRestoreAt;
bool gSavesPlanned = false;

void PlanRestores() {
    if (gSavesPlanned) return;
    gSavesPlanned = true;
    gLastRestoreAt.clear();
    for (size_t i = gReplayRecords.SkipUpdates(0); i < gReplayRecords.size(); i = gReplayRecords.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = gReplayRecords[i];
        if (rec.kind == 'R') gLastRestoreAt[rec.number] = i;
    }
}

// Whether a restore of save number comes at or after record index from.
bool RestoredFrom(int32_t number, uint64_t from) {
    PlanRestores();
    auto it = gLastRestoreAt.find(number);
    return it != gLastRestoreAt.end() && it->second >= from;
}

// Process CPU seconds when the recorded level started; -1 before.
double gLevelStartCpu = -1.0;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string ReadWhole(const std::string& path);

// The header's level hash as a number; -1 when it is none.
int64_t HeaderLevelHash() {
    const std::string text = ReplayHeader("level_hash", "");
    if (text.size() != 8) return -1;
    int64_t v = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return -1;
        v = v * 16 + digit;
    }
    return v;
}

void ExitProcess(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

// A watched run that reached its end (its win, or the last record of a play
// that was left) compares and feeds nothing more: the World may still be
// updated, but the recording has no tick for it.
bool ViewerAtEnd() { return gViewer && gViewerDone; }

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Index of the next tick record from gReplayNext; -1 when an 'R' or 'X'
// comes first or the list ends.
int64_t NextTickRecord() {
    for (uint64_t i = gReplayNext; i < gReplayRecords.size(); ++i) {
        const char k = gReplayRecords[i].kind;
        if (k == 'T') return static_cast<int64_t>(i);
        if (k == 'R' || k == 'X') return -1;
    }
    return -1;
}

uint32_t KeyBitsToActions(uint32_t held, uint32_t pressed) {
    uint32_t mask = 0;
    if (held & (1u << 0)) mask |= 0x1;
    if (held & (1u << 1)) mask |= 0x2;
    if (pressed & (1u << 4)) mask |= 0x4;
    if (held & (1u << 5)) mask |= 0x8;
    if (held & (1u << 6)) mask |= 0x10;
    if (held & (1u << 7)) mask |= 0x20;
    if (pressed & (1u << 8)) mask |= 0x40;
    if (pressed & (1u << 9)) mask |= 0x80;
    return mask;
}

std::string CheckKeyframe(const ReplayRecord& rec, World* world) {
    if (EnvSet("ZTP_REPLAY_INPUTS")) return std::string();
    const uint32_t hash = Rec3StateHash(world);
    bool match;
    if (EnvSet("QVX_RECORDINGS"))
        match = hash == rec.keyHash;
    else
        match = hash == rec.keyHash && world->shownTime == rec.keyTimer;
    if (match) return std::string();
    char text[256];
    std::snprintf(text, sizeof text,
                  "\nREPLAY     state hash: recorded %08x, replayed %08x\nREPLAY     timer: recorded %d, replayed %d",
                  rec.keyHash, hash, rec.keyTimer, world->shownTime);
    return text;
}

std::string DescribeStateDifference(const std::string& recorded, const std::string& replayed) {
    static const char* const kFields[7] = {"zoom",    "robot x",        "robot y",       "physics rng",
                                           "objects", "active objects", "paused objects"};
    const std::vector<std::string> a = ReplaySplit(recorded);
    const std::vector<std::string> b = ReplaySplit(replayed);
    std::string out;
    for (size_t i = 0; i < a.size() && i < b.size() && i <= 6; ++i)
        if (a[i] != b[i])
            out += std::string("\nREPLAY     ") + kFields[i] + ": recorded " + ReplayShown(a[i], 64) + ", replayed " +
                   ReplayShown(b[i], 64);
    return out;
}

// The recorded events of one update, compared with the replayed ones
// (gTickEvents) as they are taken; their text is kept only as far as a
// report shows it (a recording may hold many events in one update).
struct RecordedEvents {
    size_t count = 0;
    bool same = true;
    std::string shown;  // " e1 e2 ..."
    void Add(const std::string& event) {
        if (count >= gTickEvents.size() || gTickEvents[count] != event) same = false;
        ++count;
        if (shown.size() < 2048) shown += " " + event;
    }
    bool Match() const { return same && count == gTickEvents.size(); }
};

void CompareEvents(int tick, const RecordedEvents& recorded) {
    if (recorded.Match()) return;
    if (EnvSet("ZTP_REPLAY_INPUTS")) return;
    std::string b;
    for (const std::string& e : gTickEvents) b += " " + e;
    ReplayFinish(false, "events of update %d differ: recorded [%s ], replayed [%s ]", tick, recorded.shown.c_str(),
                 b.c_str());
}

void LookAhead() {
    if (!gViewerStopped.empty()) return;
    if (gViewer && gViewerStep >= 0 && static_cast<size_t>(gViewerStep) + 1 < gViewerPath.size() &&
        gViewerPath[static_cast<size_t>(gViewerStep)].end < gReplayNext) {
        ++gViewerStep;
        gReplayNext = gViewerPath[static_cast<size_t>(gViewerStep)].start;
        gReplayWantRestore =
            gReplayNext < gReplayRecords.size() ? gReplayRecords[static_cast<size_t>(gReplayNext)].number : 0;
        gReplayWantBetweenSave = false;
        return;
    }
    if (gReplayNext >= gReplayRecords.size()) return;
    const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(gReplayNext)];
    if (rec.kind == 'X') {
        Rec3EndSegmentAs(rec.name.c_str());
        if (gReplayNext + 1 == gReplayRecords.size()) {
            ReplayFinish(true, nullptr);
            return;
        }
        const ReplayRecord& after = gReplayRecords[static_cast<size_t>(gReplayNext + 1)];
        if (after.kind == 'R') gReplayWantRestore = after.number;
        return;
    }
    if (rec.kind == 'E' && rec.name == "save" && rec.place == "between") gReplayWantBetweenSave = true;
}

// A header text as the report shows it.
std::string ShownHeader(const char* key) { return ReplayShown(ReplayHeader(key, "")); }

// What the check met that its report adds after the verdict (a restore's
// drip bosses), in order; at most kMostNotes of them are kept.
std::vector<std::string> gReplayNotes;
int gNotesDropped = 0;
constexpr size_t kMostNotes = 16;

void ReportNote(const std::string& line) {
    if (gReplayNotes.size() < kMostNotes)
        gReplayNotes.push_back(line);
    else
        ++gNotesDropped;
}

// The matched updates when the win's update matched; 0 before.
int gWinMatched = 0;

// The file of a play in several that record index holds.
std::string LinkAt(uint64_t index) {
    std::string name;
    for (const ReplayLink& link : gReplayLinks)
        if (link.first <= index) name = link.name;
    return name;
}

// Whether record index is where a file of a play in several begins (after
// the first).
bool LinkStartsAt(uint64_t index) {
    for (size_t i = 1; i < gReplayLinks.size(); ++i)
        if (gReplayLinks[i].first == index) return true;
    return false;
}

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Virtual paths go through the file layer.
        IOBuffer in;
        in.SetFileSource(path.c_str());
        if (!in.mError && in.mData && in.mSize > 0) bytes.assign(in.mData, static_cast<size_t>(in.mSize));
        return bytes;
    }
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.append(block, got);
        if (static_cast<int64_t>(bytes.size()) > kMaxRecordingBytes) break;
    }
    std::fclose(f);
    return bytes;
}

}  // namespace

std::string LevelCopyPath() {
    const std::string current = gReplayDir + "/levels/" + ReplayHeader("level_hash", "") + ".quorlet";
    if (std::FILE* f = std::fopen(current.c_str(), "rb")) {
        std::fclose(f);
        return current;
    }
    return gReplayDir + "/" + ReplayHeader("level_copy", "");
}

void (*gReplayExit)(int code) = ExitProcess;

bool ReplayActiveNow() { return gReplayOn; }

std::string ReplayHeader(const char* key, const char* fallback) {
    auto it = gHeader.find(key);
    return it == gHeader.end() ? std::string(fallback ? fallback : "") : it->second;
}

std::string ReplayFileName() { return gReplayName; }

std::string ReplaySaveFileName(int n) { return "replay_" + ReplayWorkingTag() + "_" + std::to_string(n) + ".sav"; }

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

void ReplayFinish(bool passed, const char* format, ...) {
    char message[2048] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    if (gViewer) {
        if (passed) {
            gViewerDone = true;
            return;
        }
        if (!gViewerStopped.empty()) return;
        gViewerStopped = message[0] ? message : "the recording ends here";
        std::printf("REPLAY FAILED %s after %d matched updates: %s\n", ReplayShown(gReplayName, 1024).c_str(),
                    gReplayUpdatesMatched, message);
        std::fflush(stdout);
        return;
    }
    // A play from the save its recording carries, the play before it not
    // there whole, is verified from that save only: a verdict of its own.
    const bool fromSave = !gReplayCarriedSave.empty();
    const char* verdict = !passed ? "FAILED" : fromSave ? "FROM-SAVE" : "PASSED";
    const char* checked = passed ? "verified" : "checked";
    // A check that records again writes its recording once it passed; one
    // ended before leaves nothing of it.
    const std::string recordedAgain = passed ? Rec3WriteReplayRecording() : std::string();
    std::printf("REPLAY %s %s\n", verdict, ReplayShown(gReplayName, 1024).c_str());
    std::printf("REPLAY   level: %s by %s (plazaro %s), seed %s\n", ShownHeader("title").c_str(),
                ShownHeader("author").c_str(), ShownHeader("plazaro_id").c_str(), ShownHeader("seed").c_str());
    if (fromSave) {
        std::printf("REPLAY   %s from save %d, which the recording carries; the play before it isn't verified: %s\n",
                    checked, gReplayRecords.front().number, ReplayShown(gReplayChainBreak, 1024).c_str());
    } else if (gReplayLinks.size() > 1) {
        std::string files;
        for (size_t i = 0; i < gReplayLinks.size(); ++i)
            files += (i == 0 ? "" : ", ") + ReplayShown(gReplayLinks[i].name, 255);
        std::printf("REPLAY   %s from the level's start through %d files: %s\n", checked,
                    static_cast<int>(gReplayLinks.size()), files.c_str());
        if (!passed) std::printf("REPLAY   stopped in %s\n", ReplayShown(LinkAt(gReplayNext), 255).c_str());
    }
    std::printf("REPLAY   %d updates matched in %d segment(s)", gReplayUpdatesMatched, gSegments);
    if (gWinTick < 0)
        std::printf("\n");
    else if (fromSave)
        // The World's clock and timer come from the save, which nothing
        // verified: the win is told by the updates checked.
        std::printf(", won in update %d of them\n", gWinMatched);
    else
        std::printf(", won at update %d (as recorded)\n", gWinTick);
    std::printf("REPLAY   deaths: %d\n", gReplayDeaths);
    if (gWinTick >= 0 && !fromSave) std::printf("REPLAY   timer: %d\n", gWinTimer);
    if (gWorld) std::printf("REPLAY   physics: %d\n", gWorld->physics);
    for (const std::string& note : gReplayNotes) std::printf("REPLAY   %s\n", note.c_str());
    if (gNotesDropped > 0) std::printf("REPLAY   and %d more restores with drip bosses\n", gNotesDropped);
    if (!recordedAgain.empty()) std::printf("REPLAY   %s\n", recordedAgain.c_str());
    if (message[0]) std::printf("REPLAY   %s\n", message);
    std::fflush(stdout);
    // For benchmarks: the process's CPU time at the level start and now.
    if (EnvSet("ZTP_REPLAY_CPU"))
        std::fprintf(stderr, "REPLAY-CPU level %.6f end %.6f\n", gLevelStartCpu, ProcessCpuSeconds());
    ReplayRemoveWorkingFiles();
    gReplayExit(!passed ? 1 : fromSave ? 3 : 0);
}

bool ReplayPlanSaves() {
    gSavesPlanned = false;
    PlanRestores();
    // The saves that wait for a restore at each point of the recording.
    std::set<int32_t> waiting;
    size_t most = 0;
    for (size_t i = gReplayRecords.SkipUpdates(0); i < gReplayRecords.size(); i = gReplayRecords.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = gReplayRecords[i];
        if (rec.kind == 'E' && rec.name == "save") {
            if (RestoredFrom(rec.number, i + 1)) {
                waiting.insert(rec.number);
                most = std::max(most, waiting.size());
            }
        } else if (rec.kind == 'R' && !RestoredFrom(rec.number, i + 1)) {
            waiting.erase(rec.number);
        }
    }
    if (most <= static_cast<size_t>(kMaxKeptSaves)) return true;
    std::printf(
        "REPLAY %s: not a readable recording (%d saves wait for later restores at once, more than the %d "
        "the check keeps)\n",
        gReplayPath.c_str(), static_cast<int>(most), kMaxKeptSaves);
    std::fflush(stdout);
    return false;
}

bool ReplayWritesSave(const std::string& path) {
    bool kept = false;
    if (gViewer) {
        // The viewer plays only the attempts that lead to the end: a save is
        // loaded again only where its step ends and the next one restores it.
        if (gViewerStep >= 0 && static_cast<size_t>(gViewerStep) + 1 < gViewerPath.size()) {
            const uint64_t end = gViewerPath[static_cast<size_t>(gViewerStep)].end;
            for (size_t i = gReplayRecords.SkipUpdates(static_cast<size_t>(gReplayNext)); i < gReplayRecords.size();
                 i = gReplayRecords.SkipUpdates(i + 1)) {
                const ReplayRecord& rec = gReplayRecords[i];
                if (rec.kind == 'X') break;
                if (rec.kind == 'E' && rec.name == "save") {
                    kept = i == end;
                    break;
                }
            }
        }
    } else {
        // The check numbers its saves in order; the restores name the number.
        kept = RestoredFrom(gReplaySaveNumber + 1, gReplayNext) &&
               (ReplayWorkingFileNoted(path) || ReplayWorkingSaves() < kMaxKeptSaves);
    }
    if (kept && !ReplayNoteWorkingSave(path)) {
        ReplayFinish(false, "the replay's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
        return false;
    }
    return kept;
}

bool ReplayCarriedSaveOfTheLevel(const std::string& save, const std::string& level) {
    // A save and a level copy of the level the header names: the save's
    // content hash and the copy's are the header's.
    const int64_t recorded = HeaderLevelHash();
    String savedPath;
    int savedHash = 0;
    if (!Game::SavedLevel(String(save.c_str()), &savedPath, &savedHash)) {
        ReplayFinish(false, "the save the recording carries is no save of the game");
        return false;
    }
    if (savedHash != recorded) {
        ReplayFinish(false, "the save the recording carries is of level %08x, the recording's level is %s",
                     static_cast<unsigned>(savedHash), ReplayShown(ReplayHeader("level_hash", "")).c_str());
        return false;
    }
    const int copyHash = HashLevelContent(String(level.c_str()));
    if (copyHash != recorded) {
        ReplayFinish(false, "the level copy is level %08x, the recording's level is %s",
                     static_cast<unsigned>(copyHash), ReplayShown(ReplayHeader("level_hash", "")).c_str());
        return false;
    }
    return true;
}

void ReplayNoteLevelStart() { gLevelStartCpu = ProcessCpuSeconds(); }

void ReplayLevelStarted(World* world) {
    if (!gReplayOn || !gViewerStopped.empty()) return;
    if (gViewer ? !gViewerExpectStart : gReplayNext != 0) return;
    // A recording that carries the save it begins from has no level start:
    // the level starts only when that save could not be loaded, which the
    // restore tells.
    if (!gReplayCarriedSave.empty()) return;
    gViewerExpectStart = false;
    const std::string seed = std::to_string(gPhysicsRand.mSeed);
    const std::string recorded = ReplayHeader("seed", "");
    if (seed != recorded) {
        ReplayFinish(false, "the level loads with seed %s, the recording has %s (wrong level copy?)", seed.c_str(),
                     recorded.c_str());
        return;
    }
    if (gReplayNext >= gReplayRecords.size()) return;
    const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(gReplayNext)];
    std::string difference;
    if (rec.hasKeyframe) {
        difference = CheckKeyframe(rec, world);
        if (!difference.empty()) {
            ReplayFinish(false, "the state right after loading differs:%s", difference.c_str());
            return;
        }
    } else {
        const std::string now = RecorderStateString(world);
        if (rec.state != now) {
            ReplayFinish(false, "the state right after loading differs:%s",
                         DescribeStateDifference(rec.state, now).c_str());
            return;
        }
    }
    ++gReplayNext;
    gSegments = 1;
}

void ReplayWorldUpdateStart(World* world) {
    if (world != gWorld || !world || !gViewerStopped.empty() || ViewerAtEnd()) return;
    gReplayInTick = true;
    gTickEvents.clear();
    const int64_t next = NextTickRecord();
    if (next < 0) return;
    const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(next)];
    if (RecorderServices* r = Recorder()) r->SetUpdateCounter(static_cast<int32_t>(rec.frame));
    if (rec.hasZoom) {
        float zoom;
        std::memcpy(&zoom, &rec.zoomBits, sizeof zoom);
        world->zoom = zoom;
    }
}

bool ReplayActions(World* world, uint32_t* mask) {
    if (!world || world != gWorld) return false;
    if (gViewer) {
        const int64_t next = NextTickRecord();
        uint32_t m = 0;
        if (gReplayWantRestore == 0 && gViewerStopped.empty() && !gViewerDone && next >= 0) {
            const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(next)];
            m = gReplayActions ? rec.inputs : KeyBitsToActions(rec.inputs, rec.pressed);
        }
        *mask = m;
        return true;
    }
    if (!gReplayActions) return false;
    const int64_t next = NextTickRecord();
    *mask = (gReplayWantRestore != 0 || next < 0) ? 0u : gReplayRecords[static_cast<size_t>(next)].inputs;
    return true;
}

void ReplayKeys(unsigned char* keys) {
    Input* input = gInputPtr;
    unsigned char* previous = nullptr;
    if (input) previous = input->keys[1 - input->current];
    const int64_t next = NextTickRecord();
    const bool feed = gWorld && gReplayWantRestore == 0 && !gReplayActions && next >= 0;
    // Found once a tick: the lookup costs more than the twelve keys.
    RecorderServices* recorder = Recorder();
    for (int i = 0; i < 12; ++i) {
        const int k = recorder ? recorder->InputKey(i) : -1;
        if (k < 0 || k >= 512) continue;
        unsigned char held = 0;
        unsigned char before = 0;
        if (feed && i < 10) {
            const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(next)];
            held = (rec.inputs >> i) & 1u;
            before = held && !((rec.pressed >> i) & 1u);
        }
        keys[k] = held;
        if (previous && previous != keys) previous[k] = before;
    }
}

void ReplayEvent(World* world, const char* name) {
    if (world != gWorld || !world || !gViewerStopped.empty() || ViewerAtEnd() || !name) return;
    if (std::strcmp(name, "win") == 0) gWinTick = world->tick;
    if (std::strcmp(name, "die") == 0) ++gReplayDeaths;
    gTickEvents.push_back(name);
}

void ReplayEndTick(World* world) {
    if (world != gWorld || !world || !gViewerStopped.empty() || ViewerAtEnd()) return;
    const int u = world->tick;
    gReplayInTick = false;
    RecordedEvents recorded;
    for (;;) {
        if (gReplayNext >= gReplayRecords.size()) {
            ReplayFinish(false, "the replay ran update %d, but the recording has \"%s\" next", u, "(end of file)");
            return;
        }
        const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(gReplayNext)];
        if (rec.kind == 'E' && rec.tick == static_cast<uint32_t>(u) && rec.place != "between") {
            recorded.Add(rec.name == "save" ? "save" + std::to_string(rec.number) : rec.name);
            ++gReplayNext;
            continue;
        }
        if (rec.kind == 'T' && rec.tick == static_cast<uint32_t>(u)) {
            CompareEvents(u, recorded);
            if (!gViewerStopped.empty()) return;
            if (rec.hasKeyframe) {
                const std::string difference = CheckKeyframe(rec, world);
                if (!difference.empty()) {
                    ReplayFinish(false, "the keyframe after update %d differs (the %d updates before it ran):%s", u,
                                 gReplayUpdatesMatched, difference.c_str());
                    return;
                }
            } else if (!rec.state.empty() && !EnvSet("ZTP_REPLAY_INPUTS")) {
                const std::string now = RecorderStateString(world);
                if (now != rec.state) {
                    ReplayFinish(false, "update %d differs (the %d updates before it matched):%s", u,
                                 gReplayUpdatesMatched, DescribeStateDifference(rec.state, now).c_str());
                    return;
                }
            }
            ++gReplayNext;
            ++gReplayUpdatesMatched;
            gReplayLastProgressFrame = gReplayDriverFrame;
            if (u == gWinTick) {
                gWinTimer = world->shownTime;
                gWinMatched = gReplayUpdatesMatched;
            }
            if (gWinTick >= 0 && gViewer)
                gViewerDone = true;
            else
                LookAhead();
            return;
        }
        if (rec.kind == 'T') {
            ReplayFinish(false, "the replay ran update %d where the recording has update %d", u,
                         static_cast<int>(rec.tick));
            return;
        }
        ReplayFinish(false, "the replay ran update %d, but the recording has \"%s\" next", u,
                     ReplayShown(rec.line).c_str());
        return;
    }
}

String ReplaySaveIdentity(int* number) {
    if (gViewer) {
        // Update records play no part: a segment's are skipped at once.
        for (size_t i = gReplayRecords.SkipUpdates(static_cast<size_t>(gReplayNext)); i < gReplayRecords.size();
             i = gReplayRecords.SkipUpdates(i + 1)) {
            const ReplayRecord& rec = gReplayRecords[i];
            if (rec.kind == 'X') break;
            if (rec.kind == 'E' && rec.name == "save") {
                if (rec.number != 0) gReplaySaveNumber = rec.number - 1;
                break;
            }
        }
    }
    ++gReplaySaveNumber;
    if (number) *number = gReplaySaveNumber;
    return String(gReplayName.c_str());
}

void ReplaySaved(const String& name) {
    (void)name;
    if (gReplayInTick) gTickEvents.push_back("save" + std::to_string(gReplaySaveNumber));
}

void ReplayRedoBetweenSave() {
    if (!gGame) return;
    gReplayWantBetweenSave = false;
    const int32_t recordedNumber =
        gReplayNext < gReplayRecords.size() ? gReplayRecords[static_cast<size_t>(gReplayNext)].number : 0;
    gGame->Save();
    ++gReplayNext;
    if (recordedNumber == gReplaySaveNumber)
        LookAhead();
    else
        ReplayFinish(false, "save %d was redone as save %d", recordedNumber, gReplaySaveNumber);
}

void ReplayRestored(World* world) {
    if (!gViewerStopped.empty()) return;
    if (gReplayNext >= gReplayRecords.size() || gReplayRecords[static_cast<size_t>(gReplayNext)].kind != 'R') {
        ReplayFinish(false, "a save was restored where the recording has none");
        return;
    }
    // The restore a recording begins with, of the save it carries (or, in a
    // play followed through several files, of the save the file before made):
    // the saves after it are numbered on from that one.
    const bool carried = gReplayNext == 0 && !gReplayCarriedSave.empty();
    const bool linked = LinkStartsAt(gReplayNext);
    const int n = gReplayRecords[static_cast<size_t>(gReplayNext)].number;
    ++gReplayNext;
    // Loaded: the check's save goes unless a later restore loads it again.
    if (!gViewer && !RestoredFrom(n, gReplayNext)) ReplayDropWorkingFile("sandbox://" + ReplaySaveFileName(n));
    std::string letters;
    if (gReplayNext < gReplayRecords.size() && gReplayRecords[static_cast<size_t>(gReplayNext)].kind == 'D') {
        letters = gReplayRecords[static_cast<size_t>(gReplayNext)].name;
        ++gReplayNext;
    }
    if (const char* dirmod = std::getenv("ZTP_REPLAY_DIRMOD")) {
        const char* colon = std::strchr(dirmod, ':');
        // Leading digits, as atoi reads them, without overflow.
        const char* p = dirmod;
        while (*p == ' ' || *p == '\t') ++p;
        bool negative = false;
        if (*p == '-' || *p == '+') negative = *p++ == '-';
        int64_t value = 0;
        for (; *p >= '0' && *p <= '9' && value <= 0x7FFFFFFF; ++p) value = value * 10 + (*p - '0');
        if (negative) value = -value;
        if (colon && value == n) letters = colon + 1;
    }
    std::vector<DripBoss*> bosses;
    if (world) {
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects.mItems[i]);
            if (p && p->kind == 17) bosses.push_back(static_cast<DripBoss*>(p));
        }
        for (int i = 0; i < world->parked.mCount; ++i) {
            Player* p = world->parked.mItems[i];
            if (p && p->kind == 17) bosses.push_back(static_cast<DripBoss*>(p));
        }
    }
    if (!bosses.empty()) {
        char line[512];
        std::snprintf(line, sizeof line, "restore of save %d: %d drip boss(es)%s%s", n, static_cast<int>(bosses.size()),
                      letters.empty() ? "" : ", DIRMOD ", ReplayShown(letters, 64).c_str());
        // The check's report tells it after its verdict.
        if (gViewer) {
            std::printf("REPLAY   %s\n", line);
            std::fflush(stdout);
        } else {
            ReportNote(line);
        }
    }
    for (size_t i = 0; i < letters.size() && i < bosses.size(); ++i) {
        if (letters[i] == 'x')
            bosses[i]->axisFactors = KespPoint(0.9f, 1.0f);
        else
            bosses[i]->axisFactors = KespPoint(1.0f, 0.9f);
    }
    gLastRestore = n;
    gLastRestoreDirMod = letters;
    // A carried save is the level's the header names: it restores its seed.
    if (carried) {
        const std::string seed = std::to_string(gPhysicsRand.mSeed);
        const std::string recorded = ReplayHeader("seed", "");
        if (seed != recorded) {
            ReplayFinish(false, "save %d, which the recording carries, restores seed %s; the recording has %s", n,
                         seed.c_str(), ReplayShown(recorded).c_str());
            return;
        }
    }
    if (gReplayNext >= gReplayRecords.size() || gReplayRecords[static_cast<size_t>(gReplayNext)].kind != 'S') {
        ReplayFinish(false, "the recording has no state after RESTORE");
        return;
    }
    const ReplayRecord& rec = gReplayRecords[static_cast<size_t>(gReplayNext)];
    std::string difference;
    if (rec.hasKeyframe) {
        difference = CheckKeyframe(rec, world);
    } else {
        const std::string now = RecorderStateString(world);
        if (now != rec.state) difference = DescribeStateDifference(rec.state, now);
        if (now != rec.state && difference.empty()) difference = " ";
    }
    if (!difference.empty()) {
        ReplayFinish(false, "the state right after restoring save %d differs:%s", n,
                     difference == " " ? "" : difference.c_str());
        return;
    }
    ++gReplayNext;
    ++gSegments;
    if (carried || linked) gReplaySaveNumber = n;
    // A save made or an end met before the segment's first update.
    LookAhead();
}

int ReplayLastRestore(std::string* dirmod) {
    if (dirmod) *dirmod = gLastRestoreDirMod;
    return gLastRestore;
}

void ReplayCheckStall() {
    if (gReplayDriverFrame - gReplayLastProgressFrame <= 1200) return;
    const std::string line = gReplayNext < gReplayRecords.size()
                                 ? ReplayShown(gReplayRecords[static_cast<size_t>(gReplayNext)].line)
                                 : "(end)";
    ReplayFinish(false, "the replay stalled after %d matched updates; the recording continues with \"%s\"",
                 gReplayUpdatesMatched, line.c_str());
}

std::string ReplayLevelCopy() {
    if (gViewer) return gViewerLevel;
    std::string path = LevelCopyPath();
    if (const char* level = std::getenv("ZTP_REPLAY_LEVEL"); level && *level) path = level;
    std::string bytes = ReadWhole(path);
    if (bytes.empty()) ReplayFinish(false, "level copy %s is missing", ReplayShown(path, 1024).c_str());
    return bytes;
}

void ReplayReset() {
    gReplayRecords.clear();
    gHeader.clear();
    gReplayPath.clear();
    gReplayDir.clear();
    gReplayName.clear();
    gReplayOn = false;
    gReplayActions = false;
    gReplayCarriedSave.clear();
    gViewer = false;
    gReplayNext = 0;
    gReplayUpdatesMatched = 0;
    gReplaySaveNumber = 0;
    gReplayWantBetweenSave = false;
    gReplayWantRestore = 0;
    gReplayDriverFrame = 0;
    gReplayLastProgressFrame = 0;
    gTickEvents.clear();
    gViewerStopped.clear();
    gViewerDone = false;
    gViewerExpectStart = false;
    gSegments = 0;
    gReplayDeaths = 0;
    gWinTick = -1;
    gWinTimer = 0;
    gLastRestore = 0;
    gLastRestoreDirMod.clear();
    gViewerPath.clear();
    gViewerStep = 0;
    gViewerLevel.clear();
    gViewerPlayer.clear();
    gViewerLength = 0;
    gReplayInTick = false;
    gLastRestoreAt.clear();
    gSavesPlanned = false;
    gReplayNotes.clear();
    gNotesDropped = 0;
    gWinMatched = 0;
    gReplayLinks.clear();
    gReplayChainBreak.clear();
    gReplayLevelFile.clear();
    ReplayForgetWorkingFiles();
}
