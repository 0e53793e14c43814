// The recorder hooks: what the World and the Game report of a play goes to
// the writer and, while a replay runs, to the verifier.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "game/levels/game.h"
#include "game/replay/rec3_state.h"
#include "game/replay/recording_check.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

// Forwards what a World reports of a play to the recording writer (the Rec3 calls) and, while a
// replay is active, to the replay as well. Each tick's action mask comes from the bot or the
// replay when one of them supplies it. A loaded save's identity waits in the two pending values
// from RecorderLoadedIdentity until the next RecorderLevelResumed uses and clears them. The
// remembered World lets a level's end name the recording that its own start or resume opened.
BotActions gBotActions = nullptr;
BotOnWin gBotOnWin = nullptr;
std::string gPendingRecording;
int gPendingSave = 0;

// The World whose start or resume opened a recording; set at every start
// and resume, so a level played unrecorded names no earlier recording.
const World* gRecordedWorld = nullptr;

// ", recording NAME" when world's play opened one, else nothing.
std::string RecordingClause(const World* world) {
    // Building the log text also updates gRecordedWorld, so this must run after Rec3LevelStarted
    // or Rec3LevelResumed has had its chance to open a recording.
    gRecordedWorld = Rec3Recording(world) ? world : nullptr;
    const std::string name = Rec3OpenNameNow();
    if (!gRecordedWorld || name.empty()) return std::string();
    return ", recording " + name;
}

}  // namespace

void RecorderLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 1,023 characters and the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (gConsoleSink) gConsoleSink(line);
}

RecorderServices* Recorder() { return Services().AsRecorder(); }

int RecorderInputKey(int index) {
    // Valid indices are 0 to 11; -1 answers both an index outside them and a missing recorder.
    if (index < 0 || index > 11) return -1;
    RecorderServices* r = Recorder();
    return r ? r->InputKey(index) : -1;
}

std::string RecorderStateLine(World* world) { return RecorderStateString(world); }

void RecorderSetBot(BotActions actions, BotOnWin onWin) {
    gBotActions = actions;
    gBotOnWin = onWin;
}

// The win callback alone decides: actions set with a null onWin leave the bot inactive.
bool RecorderBotActive() { return gBotOnWin != nullptr; }

int32_t RecorderServices::UpdateCounter() { return gAppPtr ? gAppPtr->mUpdateCount : 0; }

void RecorderServices::SetUpdateCounter(int32_t value) {
    // Without an app the value is dropped, and UpdateCounter reads 0.
    if (gAppPtr) gAppPtr->mUpdateCount = value;
}

void RecorderServices::RecorderLevelStarted(World* world, const String& path, bool versionOne) {
    const bool replaying = ReplayActiveNow();
    if (replaying) ReplayLevelStarted(world);
    Rec3LevelStarted(world, path, versionOne);
    const std::string recording = RecordingClause(world);
    RecorderLog("Level: started %s%s%s", path.c(), replaying ? " (a replay)" : "", recording.c_str());
}

void RecorderServices::RecorderLevelResumed(World* world) {
    // The save being loaded, and the level it names, for a recording that
    // has to carry it.
    const std::string savePath = std::string("sandbox://") + gTempSaveName.c();
    const String levelPath = gGame ? gGame->mLevelPath : String("");
    if (ReplayActiveNow()) {
        // ReplayRestored runs before ReplayLastRestore is asked, so the number and dirmod passed
        // to the writer are those of this restore, not the pending identity.
        ReplayRestored(world, savePath);
        std::string dirmod;
        const int number = ReplayLastRestore(&dirmod);
        Rec3LevelResumed(world, Rec3OpenNameNow(), number, dirmod, savePath, levelPath);
    } else {
        Rec3LevelResumed(world, gPendingRecording, gPendingSave, std::string(), savePath, levelPath);
    }
    const std::string of = gPendingRecording.empty() ? std::string() : " of " + gPendingRecording;
    const std::string recording = RecordingClause(world);
    // A save made while nothing was recorded has no number of any recording.
    if (gPendingSave <= 0)
        RecorderLog("Level: resumed from a save that names no recording%s", recording.c_str());
    else
        RecorderLog("Level: resumed from save %d%s%s", gPendingSave, of.c_str(), recording.c_str());
    // Cleared after the log line has used them, so a later resume can't inherit this save's
    // identity.
    gPendingRecording.clear();
    gPendingSave = 0;
}

void RecorderServices::RecorderWorldUpdateStart(World* world) {
    // A replay sets the recorded zoom first: a re-recording records it too.
    if (ReplayActiveNow()) ReplayWorldUpdateStart(world);
    Rec3WorldUpdateStart(world);
}

void RecorderServices::RecorderBeginTick(World* world) { Rec3BeginTick(world); }

bool RecorderServices::RecorderReplayActions(World* world, uint32_t* mask) {
    // The bot goes before a running replay. With no actions function it still returns true with
    // mask 0, meaning no actions; a false return leaves the mask untouched.
    if (gBotOnWin) {
        *mask = gBotActions ? gBotActions(world) : 0u;
        return true;
    }
    if (ReplayActiveNow()) return ReplayActions(world, mask);
    return false;
}

void RecorderServices::RecorderActions(World* world, uint32_t mask) { Rec3Actions(world, mask); }

void RecorderServices::RecorderEvent(World* world, const char* name) {
    // The bot hears of the win before the writer and the replay do. A null world skips only the
    // log line.
    if (gBotOnWin && std::strcmp(name, "win") == 0) gBotOnWin(world);
    if (std::strcmp(name, "win") == 0 && world)
        RecorderLog("Level: won at %d ticks, %d deaths", world->shownTime, world->deathTicks / 1000);
    Rec3Event(world, name);
    if (ReplayActiveNow()) ReplayEvent(world, name);
}

void RecorderServices::RecorderEndTick(World* world) {
    Rec3EndTick(world);
    if (ReplayActiveNow()) ReplayEndTick(world);
}

String RecorderServices::RecorderSaveIdentity(int* saveNumber) {
    int number = 0;
    // The writer is asked during a replay too, but its answer is then dropped for the replay's own
    // identity.
    const std::string name = Rec3SaveIdentity(gWorld, &number);
    if (ReplayActiveNow()) return ReplaySaveIdentity(saveNumber);
    if (saveNumber) *saveNumber = number;
    return String(name.c_str());
}

void RecorderServices::RecorderSaved(const String& path, const std::string& bytes) {
    if (ReplayActiveNow()) ReplaySaved(path);
    Rec3Saved(gWorld, bytes);
}

void RecorderServices::RecorderSaveWritten(const String& path, const char* failure) {
    if (failure)
        RecorderLog("Level: the level's progress couldn't be saved to %s: %s", path.c(), failure);
    else
        RecorderLog("Level: saved to %s", path.c());
}

bool RecorderServices::RecorderWritesSave(const String& path) {
    // ReplayWritesSave is asked only during a replay; otherwise every save is written.
    return !ReplayActiveNow() || ReplayWritesSave(path.c());
}

bool RecorderServices::RecorderWritesWorkingSave(const String& path, const char* bytes, int count) {
    if (!ReplayActiveNow()) return false;
    std::string why;
    // A negative count becomes 0, since converting it straight to size_t would give a huge length.
    if (!ReplayWriteWorkingFile(path.c(), bytes, count > 0 ? static_cast<size_t>(count) : 0, &why)) {
        // The replay's own file, not the recording: the check ends saying so.
        ReplayFinishOwnFailure(
            "the check couldn't write its own save %s (%s): the failure is the check's, not the recording's",
            ReplayShown(path.c(), 1024).c_str(), why.c_str());
    }
    // True even after a failed write: the replay has taken the file over, and the failure was
    // reported above.
    return true;
}

void RecorderServices::RecorderLoadedIdentity(const String& name, int saveNumber) {
    gPendingRecording = name.c();
    gPendingSave = saveNumber;
}

String RecorderServices::RecorderRestoredLevel(const String& saved) {
    // The short circuit keeps ReplayNow from being dereferenced when no replay is active.
    if (!ReplayActiveNow() || ReplayNow()->levelFile.empty()) return saved;
    return String(ReplayNow()->levelFile.c_str());
}

void RecorderServices::RecorderLevelEnded(World* world) {
    // Compared before gRecordedWorld is cleared. For another World the name stays empty, so the
    // log can't credit it with an earlier recording.
    const bool recorded = world && world == gRecordedWorld;
    if (recorded) gRecordedWorld = nullptr;
    Rec3LevelEnded(world);
    // Read only after Rec3LevelEnded, which finishes the recording whose name is wanted.
    const std::string name = recorded ? Rec3LastFinishedName() : std::string();
    if (name.empty())
        RecorderLog("Level: ended");
    else
        RecorderLog("Level: ended, recording %s finished", name.c_str());
}

// gRecordedWorld is kept, unlike in RecorderRecordingEnds, so the later RecorderLevelEnded can
// still name the finished recording.
void RecorderServices::RecorderFinishPlay(World* world) { Rec3LevelEnded(world); }

bool RecorderServices::RecorderRecordingFull(World* world) {
    // Only asks and logs; the recording is not ended here, and its name is read while it is still
    // the open one.
    if (!Rec3RecordingFull(world)) return false;
    RecorderLog("Level: recording %s holds all one recording may; the play is saved and goes on from that save",
                Rec3OpenNameNow().c_str());
    return true;
}

void RecorderServices::RecorderRecordingEnds(World* world) {
    Rec3LevelEnded(world);
    // The rest of the play is in no recording: its end names none.
    if (world == gRecordedWorld) gRecordedWorld = nullptr;
    RecorderLog("Level: the play couldn't be saved; the rest of it is not recorded");
}

bool RecorderServices::ReplayActive() { return ReplayActiveNow(); }
std::unique_ptr<RunCheck> RecorderServices::StartRunCheck(std::string bytes, const std::string& name,
                                                          const std::string& level) {
    // The constructor already starts the check's process; a failed start shows up through Poll,
    // not as a null pointer here.
    return std::make_unique<RecordingCheck>(std::move(bytes), name, level);
}
std::string RecorderServices::Rec3Folder() { return Rec3FolderNow(); }
std::string RecorderServices::Rec3OpenName() { return Rec3OpenNameNow(); }
std::string RecorderServices::Rec3LastFinished() { return Rec3LastFinishedName(); }
std::string RecorderServices::PlayNotWhole() { return Rec3PlayNotWhole(); }
