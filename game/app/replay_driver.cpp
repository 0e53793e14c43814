// The headless replay check: "ZTP_REPLAY" names a recording that the game
// plays by itself, checking every tick, and then ends with the report.

#include "game/app/replay_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/settings_hold.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/app/page_fit.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

int64_t HeaderNumber(const char* key, int64_t fallback) {
    const std::string text = ReplayHeader(key, "");
    if (text.empty()) return fallback;
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return fallback;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v > 0x7FFFFFFF) return fallback;
        v = v * 10 + (*p - '0');
    }
    return negative ? -v : v;
}

void SetLevelTableCode() {
    const int64_t gameType = HeaderNumber("game_type", -1);
    if (gameType >= 0 && gameType <= 0x7FFFFFFF) gApp.mCurrentLevel = static_cast<int32_t>(gameType);
}

bool NonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool ReplayCheckRequested() { return NonEmptyVariable("ZTP_REPLAY"); }

void PrepareCheckStart() {
    if (!ReplayCheckRequested()) return;
    KeepVerdictDescriptor();
    UseNoSecrets();
    std::string why;
    if (!TakeCheckHome(&why)) ReplayFinishUnopened(why);
}
std::string ReplayLevelCopyFile() { return "sandbox://replay_level_" + ReplayWorkingTag() + ".nubbo"; }

bool ReplayCheckDrawsNothing() {
    if (!ReplayCheckRequested() || !FastModeRequested(std::getenv("ZTP_FAST"))) return false;
    // The preview pictures a replayed tick.
    return !NonEmptyVariable("QVX_PREVIEW_TICK") && !NonEmptyVariable("QVX_PREVIEW_LEVEL");
}

ReplayDriver::~ReplayDriver() {
    if (mReplay && ReplayNow() == mReplay.get()) BindReplay(nullptr);
}

void ReplayDriver::Run(std::unique_ptr<Replay> replay) {
    mReplay = std::move(replay);
    BindReplay(mReplay.get());
}

void ReplayDriver::Update() {
    if (!ReplayNow()) return;
    // A quit (a quit signal, a closed window) ends the check where it is,
    // failed, with its report: it never saves, restores or starts a level
    // for it, and its replay goes with the driver.
    if (gApp.IsQuit()) {
        ReplayFinishOwnFailure("the check was ended before the recording's end");
        return;
    }
    if (!gApp.mLoaded) return;
    Replay& r = *ReplayNow();
    ++mFrame;
    r.driverFrame = mFrame;
    if (mFrame == 30) gApp.GoIdle();
    if (mFrame == 90) StartLevel();
    if (mFrame <= 90) return;
    if (mRestoreCountdown > 0) {
        --mRestoreCountdown;
        if (mRestoreCountdown != 0) return;
        // Unpaced, many updates run between two pumps: a quit asked for
        // meanwhile ends the check before it loads another save.
        if (OS_Core::QuitWaiting()) {
            mRestoreCountdown = 1;
            return;
        }
        mRestoreCountdown = -1;
        const int restore = r.wantRestore;
        r.wantRestore = 0;
        if (!Restore(restore)) return;
    }
    // Before the game's next update: the saves made after the last one (or
    // after the restore, before the segment's first), and a segment's end.
    if (gGame && r.wantRestore == 0) gGame->mSaveName = String(ReplaySaveFileName(r.saveNumber + 1).c_str());
    while (gGame && r.wantBetweenSave) {
        gGame->mSaveName = String(ReplaySaveFileName(r.saveNumber + 1).c_str());
        ReplayRedoBetweenSave();
    }
    if (r.wantRestore != 0) {
        if (gGame) gGame->mSaveName = String("");
        ++r.next;
        gApp.GoIdle();
        mRestoreCountdown = 29;
        return;
    }
    ReplayCheckStall();
}

bool ReplayDriver::Restore(int number) {
    SetLevelTableCode();
    const std::string level = ReplayLevelCopyFile();
    // A later file of a play in several: the save it carries is restored
    // first, apart, and must restore what the check's own does.
    const std::string probe = "replay_" + ReplayWorkingTag() + "_" + std::to_string(number) + "_carried.sav";
    if (ReplayStartCarriedProbe("sandbox://" + probe)) {
        gTempSaveName = String(probe.c_str());
        if (Game* carried = gApp.GoNewGame(String(level.c_str()))) gApp.AddCPU(carried);
        if (!ReplayEndCarriedProbe("sandbox://" + probe)) return false;
    } else if (ReplayNow()->finished) {
        return false;
    }
    gTempSaveName = String(ReplaySaveFileName(number).c_str());
    Game* game = gApp.GoNewGame(String(level.c_str()));
    if (game) gApp.AddCPU(game);
    Replay& r = *ReplayNow();
    r.lastProgressFrame = r.driverFrame;
    if (!r.restartAlone.empty()) {
        // The checked file goes on from another save than the one before
        // made: it is verified from the save it carries, alone.
        gApp.GoIdle();
        if (!ReplayRestartAlone()) {
            ReplayFinishOwnFailure("the check couldn't start again from the save the recording carries");
            return false;
        }
        return StartFromCarriedSave();
    }
    // A restore that took place has taken its record; otherwise the game
    // refused the save or its level and started something else.
    if (r.stopped.empty() && r.next < r.Records().size() && r.Records()[static_cast<size_t>(r.next)].kind == 'R') {
        ReplayFinish(false, "RESTORE %d: the save couldn't be loaded on the level copy %s", number,
                     ReplayLevelCopyFile().c_str());
        return false;
    }
    return true;
}

bool ReplayDriver::StartFromCarriedSave() {
    // A recording that begins from a save it carries: the check starts
    // there, restoring the save as the play did, on the level copy.
    const Replay& r = *ReplayNow();
    const std::string& carried = r.chain.play.carriedSave;
    const int number = r.Records().front().number;
    const std::string save = std::string("sandbox://") + ReplaySaveFileName(number);
    if (!ReplayNoteWorkingSave(save)) {
        ReplayFinishOwnFailure("the check's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
        return false;
    }
    std::string why;
    if (!ReplayWriteWorkingFile(save, carried.data(), carried.size(), &why)) {
        ReplayFinishOwnFailure(
            "the check couldn't write its copy %s of the save the recording carries (%s): the failure is "
            "the check's, not the recording's",
            save.c_str(), why.c_str());
        return false;
    }
    if (!ReplayCarriedSaveOfTheLevel(save)) return false;
    return Restore(number);
}

void ReplayDriver::StartLevel() {
    const std::string_view level = ReplayLevelCopy();
    if (level.empty()) return;
    // The Game plays the level from this process's own copy, so its saves
    // and restores name that copy and nothing another check or the player
    // keeps in the folder.
    const std::string copyFile = ReplayLevelCopyFile();
    if (!ReplayNoteWorkingFile(copyFile, level)) {
        ReplayFinishOwnFailure("the check's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
        return;
    }
    // Kept in memory, the copy is the bytes the check was given, not a copy
    // of them.
    const bool shared = mFiles && ReplayWorkingFilesInMemory();
    IOBuffer copy;
    if (shared)
        mFiles->Host().Share(copyFile, level);
    else
        copy.WriteRaw(level.data(), static_cast<int>(level.size()));
    if (!shared && !WriteGameFile(copyFile.c_str(), copy.mData, copy.mData && copy.mSize > 0 ? copy.mSize : 0)) {
        ReplayFinishOwnFailure(
            "the check couldn't write its level copy %s (%s): the failure is the check's, not the "
            "recording's",
            copyFile.c_str(), WriteFailureText(LastWriteError()).c_str());
        return;
    }
    Replay& r = *ReplayNow();
    r.levelFile = copyFile;
    SetLevelTableCode();
    gApp.mInput.injectHook = ReplayKeys;
    if (r.chain.FromSave()) {
        ReplayNoteLevelStart();
        StartFromCarriedSave();
        return;
    }
    auto* game = new Game();
    game->mLevelPath = String(copyFile.c_str());
    game->mSaveName = String(ReplaySaveFileName(1).c_str());
    auto* world = new World();
    game->AddCPU(world);
    world->LoadLevel(String(copyFile.c_str()), ReplayHeader("level_version", "") == "old");
    gApp.AddCPU(game);
    r.lastProgressFrame = r.driverFrame;
    ReplayNoteLevelStart();
}

void StartReplay() {
    AppStep("StartReplay");
    const char* path = std::getenv("ZTP_REPLAY");
    if (!path || !*path) {
        // What a viewer or a preview that was killed left in the player's
        // folder goes now (a check's folders are its own).
        ReplaySweepWorkingFiles();
        return;
    }
    // A check writes no settings, also in the folder of its own.
    HoldSettingsWrites(true);
    std::unique_ptr<Replay> replay;
    if (std::strcmp(path, "-") == 0) {
        // Handed over whole on standard input by the game that runs it: its
        // sealed memory file read where it lies, held once for the check.
        static std::string owned;
        std::string_view bytes;
        const bool read = MapAllOf(0, &bytes, &owned);
        // Ended while it waited for them.
        if (OS_Core::QuitAsked()) {
            ReplayFinishUnopened("the check was ended before the recording's end");
            return;
        }
        CheckInputView input;
        std::string why = "unreadable, or more than a check's input holds";
        if (!read || !ReadCheckInput(bytes, input, &why)) {
            ReplayFinishUnopened("the check's input is " + why);
            return;
        }
        replay = ReplayOpenInput(input);
    } else {
        replay = ReplayOpen(path);
    }
    // The check's replay is its driver's, bound to the recorder's table.
    auto* driver = new ReplayDriver();
    if (replay) driver->Run(std::move(replay));
    if (!ReplayNow() || !ReplayPlanSaves()) {
        std::fflush(stdout);
        RemoveCheckHome();
        std::_Exit(2);
    }
    int width = 0;
    int height = 0;
    if (ParseReplayResolution(ReplayHeader("resolution", ""), &width, &height))
        gReplayCameraWidth = static_cast<float>(width);
    driver->KeepFilesInMemory();
    gApp.mUpdateList.Add(driver);
}
