// The headless check's driver in process: a stored two-segment recording of
// NOVICELEVEL played through the application's level flow, one driver update
// and one Game update per application update.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/app/replay_driver.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/game_home.h"
#include "tests/support/temp_files.h"

namespace {

int gExitCode = -1;
void CatchExit(int code) {
    if (gExitCode < 0) gExitCode = code;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's home in this process: its per-user folders are kept from their
// first use, so every case of the process has the same ones.
const std::string& DriverHome() {
    static const std::string home = MakeTempFolder("ztp-driver-");
    return home;
}

const char* kRecording = ZTP_SOURCE_DIR "/tests/fixtures/recordings/NOVICELEVEL_RESUMED.qvxrec";

class ReplayDriverRun : public ::testing::Test {
protected:
    void SetUp() override {
        home = DriverHome();
        ASSERT_FALSE(home.empty());
        UseGameHome(home);
        unsetenv("QVX_RECORDINGS");
        unsetenv("ZTP_REPLAY_INPUTS");
        unsetenv("ZTP_REPLAY_LEVEL");
        unsetenv("ZTP_REPLAY_DIRMOD");
        std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s/", ZTP_BIN_ROOT);
        std::snprintf(OS_Core::gAppName, sizeof OS_Core::gAppName, "QuorletVantorium");
        // Where "sandbox://" leads (kept from the first use in this process).
        sandbox = Common::FixPath("sandbox://");
        std::filesystem::create_directories(sandbox);
        InstallAppHost();
        // As the check keeps them: in memory.
        driver.KeepFilesInMemory();
        gMath.Go();
        SetGameServices(&gAppServices);
        ReplayReset();
        gExitCode = -1;
        previousExit = gReplayExit;
        gReplayExit = CatchExit;
        gApp.mLoaded = true;
        gApp.mUpdateCount = 0;
        testing::internal::CaptureStdout();
        const bool opened = HoldReplay(ReplayOpen(kRecording));
        output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << output;
    }
    void TearDown() override {
        gApp.GoIdle();
        // The levels ended go now, not at the process's exit, after the
        // globals their objects use.
        if (gApp.mChildren) gApp.mChildren->Free();
        driver.mFiles.reset();
        gApp.mInput.injectHook = nullptr;
        gReplayExit = previousExit;
        SetGameServices(nullptr);
        ReplayReset();
        gApp.mLoaded = false;
        // Emptied, not removed: the next case of this process has the same
        // per-user folders, and finds them as empty as the first did.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(home, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    // One application update: the driver, then the running level.
    void Frame() {
        ++gApp.mUpdateCount;
        driver.Update();
        if (gExitCode < 0 && gGame) gGame->Core_Update();
    }
    // Updates until the check ends or limit updates ran, the report kept in
    // output; the updates run. each() runs after every update and answers
    // an error text or nothing (the report is captured meanwhile).
    int RunToTheEnd(int limit, const std::function<std::string()>& each = nullptr) {
        int n = 0;
        testing::internal::CaptureStdout();
        while (gExitCode < 0 && n < limit) {
            Frame();
            ++n;
            if (each && problem.empty()) problem = each();
        }
        output += testing::internal::GetCapturedStdout();
        return n;
    }
    // The check's files in its memory: one of them ("" when none), and its
    // saves.
    std::string MemoryFile(const std::string& path) const {
        const auto& files = driver.mFiles->Host().Files();
        const auto it = files.find(path);
        return it == files.end() ? std::string() : std::string(it->second);
    }
    int MemorySaves() const {
        int n = 0;
        for (const auto& [name, bytes] : driver.mFiles->Host().Files())
            n += name.size() > 4 && name.compare(name.size() - 4, 4, ".sav") == 0 ? 1 : 0;
        return n;
    }
    // Follows the restores: the frames at which one was wanted and at which
    // its Game came back.
    std::string WatchRestores() {
        const bool want = ReplayNow()->wantRestore != 0;
        if (want && !wanted) wantFrames.push_back(driver.mFrame);
        wanted = want;
        if (gGame != lastGame && gGame && driver.mFrame > 90) resumeFrames.push_back(driver.mFrame);
        lastGame = gGame;
        return std::string();
    }

    std::string home;
    std::string sandbox;
    std::string output;
    std::string problem;
    ReplayDriver driver;
    void (*previousExit)(int) = nullptr;
    bool wanted = false;
    Game* lastGame = nullptr;
    std::vector<int> wantFrames;
    std::vector<int> resumeFrames;
};

TEST_F(ReplayDriverRun, IdleAtFrameThirtyAndTheRecordedLevelAtNinety) {
    // A level the start-up began.
    Game* startup = new Game();
    gGame = startup;
    gApp.AddCPU(startup);
    gApp.mCurrentLevel = 7;
    gApp.mLoaded = false;
    for (int i = 0; i < 5; ++i) driver.Update();
    EXPECT_EQ(driver.mFrame, 0);
    EXPECT_EQ(ReplayNow()->driverFrame, 0);
    gApp.mLoaded = true;
    for (int frame = 1; frame <= 90; ++frame) {
        ++gApp.mUpdateCount;
        driver.Update();
        ASSERT_EQ(ReplayNow()->driverFrame, frame);
        if (frame < 30) {
            ASSERT_EQ(gGame, startup) << frame;
        }
        if (frame >= 30 && frame < 90) {
            ASSERT_EQ(gGame, nullptr) << frame;
            ASSERT_EQ(gWorld, nullptr) << frame;
            ASSERT_EQ(gApp.mCurrentLevel, 7) << frame;
        }
    }
    ASSERT_NE(gGame, nullptr);
    ASSERT_NE(gWorld, nullptr);
    EXPECT_EQ(std::string(gGame->mSaveName.c()), ReplaySaveFileName(1));
    // It plays the copy, a working file of this process, not the recorded
    // level_file.
    EXPECT_EQ(std::string(gGame->mLevelPath.c()), ReplayLevelCopyFile());
    EXPECT_EQ(ReplayLevelCopyFile(), "sandbox://replay_level_check.nubbo");
    EXPECT_EQ(gApp.mCurrentLevel, 0);  // the recording's game type
    EXPECT_EQ(gApp.mInput.injectHook, &ReplayKeys);
    EXPECT_EQ(gWorld->tick, 0);
    EXPECT_EQ(ReplayNow()->next, 1u);  // the start state was checked
    EXPECT_EQ(ReplayNow()->lastProgressFrame, 90);
    // The World loaded the copy the driver keeps in its memory.
    const std::string copy = MemoryFile(ReplayLevelCopyFile());
    EXPECT_FALSE(std::filesystem::exists(sandbox + "/" + ReplayLevelCopyFile().substr(10)));
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, ReadFile(ZTP_BIN_ROOT "/data/NOVICELEVEL.nubbo"));
    EXPECT_EQ(gExitCode, -1);
}

TEST_F(ReplayDriverRun, ARecordedRestoreWaitsTwentyNineUpdatesAndPasses) {
    bool saveMade = false;
    RunToTheEnd(20000, [&] {
        saveMade = saveMade || !MemoryFile("sandbox://" + ReplaySaveFileName(1)).empty();
        return WatchRestores();
    });
    EXPECT_EQ(gExitCode, 0) << output;
    EXPECT_EQ(output.rfind("REPLAY PASSED NOVICELEVEL_RESUMED.qvxrec\n", 0), 0u) << output;
    EXPECT_NE(output.find("in 2 segment(s)"), std::string::npos) << output;
    ASSERT_EQ(wantFrames.size(), 1u);
    ASSERT_EQ(resumeFrames.size(), 1u);
    // The save redone between ticks is the segment's last record: the same
    // update wants the restore and ends the level, and the 29th after it
    // loads the save.
    EXPECT_EQ(resumeFrames[0] - wantFrames[0], 29);
    EXPECT_EQ(ReplayNow()->lastRestore, 1);
    // The save redone between ticks is the one restored; it and the level
    // copy go when the check ends.
    EXPECT_TRUE(saveMade);
    EXPECT_TRUE(driver.mFiles->Host().Files().empty());
}

TEST_F(ReplayDriverRun, NothingIsFedOrLoadedDuringTheCountdown) {
    int countdownStart = -1;
    bool loaded = false;
    RunToTheEnd(20000, [&]() -> std::string {
        const int frame = driver.mFrame;
        if (driver.mRestoreCountdown == 29 && countdownStart < 0) countdownStart = frame;
        if (countdownStart < 0 || frame <= countdownStart || frame > countdownStart + 29) return std::string();
        const std::string at = " at update " + std::to_string(frame - countdownStart) + " of the countdown";
        if (frame < countdownStart + 29) {
            if (gGame || gWorld) return "a level runs" + at;
            if (driver.mRestoreCountdown != 29 - (frame - countdownStart)) return "wrong countdown" + at;
            if (ReplayNow()->wantRestore != 1) return "the restore is no longer wanted" + at;
            return std::string();
        }
        loaded = true;
        if (!gGame || !gWorld) return "no level after the countdown";
        if (driver.mRestoreCountdown != -1 || ReplayNow()->wantRestore != 0) return "the restore is still wanted";
        if (ReplayNow()->lastProgressFrame != frame) return "no progress noted at the restore";
        if (std::string(gTempSaveName.c()) != ReplaySaveFileName(1)) return "the restored save is not save 1";
        if (std::string(gGame->mLevelPath.c()) != ReplayLevelCopyFile()) return "the restore plays another level";
        if (gWorld->tick != 301) return "the restored World ran to tick " + std::to_string(gWorld->tick);
        return std::string();
    });
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(loaded);
    EXPECT_GT(countdownStart, 90);
    EXPECT_EQ(gExitCode, 0) << output;
}

TEST_F(ReplayDriverRun, TwoRestoresInARow) {
    // After the first ten updates of the resumed segment the recording cuts
    // it and restores the same save again: segment 2 is played twice.
    size_t restore = 0;
    while (restore < ReplayNow()->Records().size() && ReplayNow()->Records()[restore].kind != 'R') ++restore;
    ASSERT_LT(restore, ReplayNow()->Records().size());
    size_t cut = restore;
    int ticks = 0;
    while (ticks < 10) {
        ++cut;
        ASSERT_LT(cut, ReplayNow()->Records().size());
        if (ReplayNow()->Records()[cut].kind == 'T') ++ticks;
        ASSERT_NE(ReplayNow()->Records()[cut].kind, 'X');
    }
    std::vector<ReplayRecord> records = ReplayNow()->Records().Expanded();
    std::vector<ReplayRecord> again(records.begin() + static_cast<long>(restore),
                                    records.begin() + static_cast<long>(cut) + 1);
    ReplayRecord end;
    end.kind = 'X';
    end.name = "restart";
    end.line = "END restart";
    again.push_back(end);
    records.insert(records.begin() + static_cast<long>(restore), again.begin(), again.end());
    ReplayNow()->Records() = records;

    RunToTheEnd(20000, [this] { return WatchRestores(); });
    EXPECT_EQ(gExitCode, 0) << output;
    EXPECT_NE(output.find("in 3 segment(s)"), std::string::npos) << output;
    ASSERT_EQ(wantFrames.size(), 2u);
    ASSERT_EQ(resumeFrames.size(), 2u);
    EXPECT_EQ(resumeFrames[0] - wantFrames[0], 29);
    // Wanted after a tick: the next update ends the level, the 29th after
    // that one loads the save.
    EXPECT_EQ(resumeFrames[1] - wantFrames[1], 30);
    // Ticks 301 to 310 between the two restores, the first in the update
    // that loaded the save.
    EXPECT_EQ(wantFrames[1] - resumeFrames[0], 9);
}

TEST_F(ReplayDriverRun, AMissingSaveEndsTheCheckAtTheRestore) {
    bool removed = false;
    RunToTheEnd(20000, [&] {
        if (driver.mRestoreCountdown == 29 && !removed)
            removed = Host().DeleteFile(("sandbox://" + ReplaySaveFileName(1)).c_str()) == 0;
        return std::string();
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(gExitCode, 1) << output;
    EXPECT_NE(output.find("REPLAY FAILED NOVICELEVEL_RESUMED.qvxrec\n"), std::string::npos) << output;
    // The game started the level afresh instead: the restore took no record.
    EXPECT_NE(output.find("REPLAY   RESTORE 1: the save couldn't be loaded on the level copy " + ReplayLevelCopyFile() +
                          "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("the replay ran update"), std::string::npos) << output;
}

// A quit ends the check where it is, failed with its report, at the
// driver's next update: it neither counts on, nor restores the save, nor
// starts a level.
TEST_F(ReplayDriverRun, AQuitStopsTheCheckWhereItIs) {
    testing::internal::CaptureStdout();
    for (int n = 0; n < 20000 && gExitCode < 0 && driver.mRestoreCountdown != 29; ++n) Frame();
    const int frame = driver.mFrame;
    OS_Core::gWantShutdown = true;
    driver.Update();
    OS_Core::gWantShutdown = false;
    output += testing::internal::GetCapturedStdout();
    ASSERT_EQ(gExitCode, 1) << output;
    EXPECT_NE(output.find("REPLAY FAILED NOVICELEVEL_RESUMED.qvxrec\n"), std::string::npos) << output;
    EXPECT_NE(output.find("REPLAY   the check was ended before the recording's end\n"), std::string::npos) << output;
    EXPECT_EQ(driver.mFrame, frame);
    EXPECT_EQ(driver.mRestoreCountdown, 29);
    EXPECT_EQ(gGame, nullptr);
}

// Unpaced, a signal's quit waits in the queue until the next pump, many
// updates later: the restore that comes first is not made.
TEST_F(ReplayDriverRun, AQuitAskedBeforeTheNextPumpStopsTheRestore) {
    testing::internal::CaptureStdout();
    for (int n = 0; n < 20000 && gExitCode < 0 && driver.mRestoreCountdown != 1; ++n) Frame();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    OS_Core::RequestShutdown();
    for (int i = 0; i < 5; ++i) driver.Update();
    output += testing::internal::GetCapturedStdout();
    SDL_FlushEvent(SDL_QUIT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ASSERT_EQ(gExitCode, -1) << output;
    EXPECT_EQ(gGame, nullptr);
    EXPECT_EQ(ReplayNow()->wantRestore, 1);
    EXPECT_EQ(driver.mRestoreCountdown, 1);
}

TEST_F(ReplayDriverRun, AMissingLevelCopyEndsTheCheckAtNinety) {
    setenv("ZTP_REPLAY_LEVEL", (home + "/no_such.nubbo").c_str(), 1);
    ReplayReset();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(HoldReplay(ReplayOpen(kRecording)));
    output = testing::internal::GetCapturedStdout();
    const int ran = RunToTheEnd(200);
    EXPECT_EQ(ran, 90);
    EXPECT_EQ(gExitCode, 1);
    EXPECT_NE(output.find("REPLAY   level copy " + home + "/no_such.nubbo is missing\n"), std::string::npos) << output;
}

// The check keeps its level copy and saves in memory: nothing at their names
// in the per-user folder (a folder here, and a file another process writes
// there while the check waits to restore its save) reaches it, and it
// writes nothing there.
TEST_F(ReplayDriverRun, WhatLiesInThePlayersFolderChangesNothing) {
    const std::string level = sandbox + "/" + ReplayLevelCopyFile().substr(10);
    const std::string save = sandbox + "/" + ReplaySaveFileName(1);
    std::filesystem::create_directories(level);
    bool written = false;
    RunToTheEnd(20000, [&] {
        if (driver.mRestoreCountdown == 29 && !written) {
            std::ofstream(save, std::ios::binary) << "not the check's save";
            written = true;
        }
        return std::string();
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(gExitCode, 0) << output;
    EXPECT_NE(output.find("REPLAY PASSED NOVICELEVEL_RESUMED.qvxrec\n"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_directory(level));
    EXPECT_EQ(ReadFile(save), "not the check's save");
    std::filesystem::remove_all(level);
    std::filesystem::remove(save);
    for (const auto& entry : std::filesystem::directory_iterator(sandbox))
        EXPECT_NE(entry.path().filename().string().rfind("replay", 0), 0u) << entry.path();
}

#ifdef ZTP_HOSTILE_RECORDINGS
// Recordings of NOVICELEVEL made by tools/hostile_recordings, once per
// process: "saves_N" redoes N saves after one update, "restores_N" makes N
// restores, each followed by a save; each as protobuf and text.
const std::string& HostileFolder() {
    static const std::string folder = [] {
        std::string made = MakeTempFolder("ztp-hostile-");
        const std::string command =
            std::string(ZTP_HOSTILE_RECORDINGS) + " " ZTP_BIN_ROOT " " + made + " saves:300 restores:6 >/dev/null";
        if (std::system(command.c_str()) != 0) made.clear();
        return made;
    }();
    return folder;
}

class HostileCheck : public ReplayDriverRun, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ReplayDriverRun::SetUp();
        ASSERT_FALSE(HostileFolder().empty());
        ReplayReset();
        testing::internal::CaptureStdout();
        const bool opened = HoldReplay(ReplayOpen(HostileFolder() + "/" + GetParam())) && ReplayPlanSaves();
        output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << output;
    }
    // The check's saves now.
    int SavesNow() { return MemorySaves(); }
};

// The check passes, and at no update does it keep more saves than a
// restore still to come loads: none for saves nothing loads,
// one at a time for a chain of restores; none is left at the end.
TEST_P(HostileCheck, KeepsOnlyTheSavesARestoreStillLoads) {
    int most = 0;
    RunToTheEnd(40000, [&] {
        most = std::max(most, SavesNow());
        return std::string();
    });
    EXPECT_EQ(gExitCode, 0) << output;
    const bool restores = std::string(GetParam()).compare(0, 8, "restores") == 0;
    EXPECT_NE(output.find(restores ? "in 7 segment(s)" : "in 1 segment(s)"), std::string::npos) << output;
    EXPECT_EQ(most, restores ? 1 : 0);
    EXPECT_EQ(SavesNow(), 0);
    EXPECT_EQ(ReplayNow()->saveNumber, restores ? 7 : 300);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileCheck,
                         ::testing::Values("saves_300.qvxrec", "saves_300.ztprec", "restores_6.qvxrec",
                                           "restores_6.ztprec"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });
#endif

// ---- recordings that carry the save they begin from ----

const char* kCarried = ZTP_SOURCE_DIR "/tests/fixtures/recordings/NOVICELEVEL_CARRIED.qvxrec";

class CarriedCheck : public ReplayDriverRun {
protected:
    void SetUp() override {
        ReplayDriverRun::SetUp();
        ReplayReset();
        testing::internal::CaptureStdout();
        const bool opened = HoldReplay(ReplayOpen(kCarried)) && ReplayPlanSaves();
        output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << output;
    }
};

// The check restores the save the recording carries where another starts
// the level, says so, and leaves no file of it. The recording before it is
// not there: the play is verified from the save only, a verdict of its own,
// and what the save alone gives (the World's clock and timer) is not told.
TEST_F(CarriedCheck, StartsFromTheSaveTheRecordingCarries) {
    int firstTick = -1;
    RunToTheEnd(20000, [&] {
        if (gWorld && firstTick < 0) firstTick = gWorld->tick;
        return std::string();
    });
    EXPECT_EQ(gExitCode, 3) << output;
    EXPECT_EQ(output.rfind("REPLAY FROM-SAVE NOVICELEVEL_CARRIED.qvxrec\n", 0), 0u) << output;
    EXPECT_NE(output.find("REPLAY   verified from save 1, which the recording carries; the play before it isn't "
                          "verified: 20261216-161437-312_NOVICELEVEL.qvxrec, which holds it, isn't beside the "
                          "recording\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("REPLAY   336 updates matched in 1 segment(s), won in update 336 of them\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("636"), std::string::npos) << output;
    EXPECT_EQ(output.find("timer:"), std::string::npos) << output;
    // The World came from the save made after tick 300, at update 90.
    EXPECT_EQ(firstTick, 301);
    EXPECT_FALSE(std::filesystem::exists(sandbox + "/replay_1.sav"));
    EXPECT_FALSE(std::filesystem::exists(sandbox + "/replay_level.nubbo"));
}

// A carried save the game can't load ends the check with a clear line.
TEST_F(CarriedCheck, ASaveThatCantBeLoadedEndsTheCheck) {
    ReplayNow()->chain.play.carriedSave = "not a save of the game";
    const int ran = RunToTheEnd(2000);
    EXPECT_EQ(ran, 90);
    EXPECT_EQ(gExitCode, 1) << output;
    EXPECT_NE(output.find("REPLAY   the save the recording carries is no save of the game\n"), std::string::npos)
        << output;
    // One report: the level that started in the save's place is not compared.
    EXPECT_EQ(output.find("REPLAY FAILED"), output.rfind("REPLAY FAILED")) << output;
    EXPECT_FALSE(std::filesystem::exists(sandbox + "/replay_1.sav"));
}

// ---- plays recorded here, through the application's level flow ----

// The application's files, whose resume saves fail while `failSaves` is set
// (the disk full).
class SaveFailingHost : public AppHost {
public:
    bool WriteFile(const char* path, const char* bytes, int count) override {
        const std::string p = path ? path : "";
        // A save is written through a temporary file beside it ("X.sav.~...").
        if ((failSaves && p.find(".sav") != std::string::npos) ||
            (failRecordings && p.find(".qvxrec") != std::string::npos)) {
            SetLastWriteError(ENOSPC);
            return false;
        }
        return AppHost::WriteFile(path, bytes, count);
    }
    bool failSaves = false;
    bool failRecordings = false;
};

std::vector<uint32_t>& NoviceMasks() {
    static std::vector<uint32_t> masks = [] {
        std::vector<uint32_t> out;
        std::ifstream in(ZTP_SOURCE_DIR "/data/levels/NOVICELEVEL.moves");
        uint64_t count = 0;
        std::string mask;
        while (in >> count >> mask) out.insert(out.end(), count, static_cast<uint32_t>(std::stoul(mask, nullptr, 0)));
        return out;
    }();
    return masks;
}
uint32_t NoviceBot(World* world) {
    const size_t i = static_cast<size_t>(world->tick - 1);
    return i < NoviceMasks().size() ? NoviceMasks()[i] : 0u;
}
void NoviceWon(World*) {}

class RecordedHere : public ReplayDriverRun {
protected:
    void SetUp() override {
        ReplayDriverRun::SetUp();
        ReplayReset();
        Rec3Reset();
        recordings = home + "/recordings";
        setenv("QVX_RECORDINGS", recordings.c_str(), 1);
        ScopedHostOn();
        RecorderSetBot(NoviceBot, NoviceWon);
    }
    void TearDown() override {
        RecorderSetBot(nullptr, nullptr);
        unsetenv("QVX_RECORDINGS");
        gRecordingUpdateCap = cap;
        gPhysicsVersionOverride = 0;
        scopedHost.reset();
        gTempSaveName = String("");
        Rec3Reset();
        ReplayDriverRun::TearDown();
    }
    void ScopedHostOn() { scopedHost = std::make_unique<ScopedHost>(&host); }
    // No game, no recording, and the bot playing again, for the next case.
    void Afresh() {
        gApp.GoIdle();
        ReplayReset();
        std::filesystem::remove_all(recordings);
        setenv("QVX_RECORDINGS", recordings.c_str(), 1);
        RecorderSetBot(NoviceBot, NoviceWon);
        Rec3Reset();
    }
    // A level (NOVICELEVEL) played by NOVICELEVEL's stored input from the
    // start or from its resume save for `ticks` updates (or to its win),
    // then left.
    void Play(bool resume, int ticks, const char* level = "data://NOVICELEVEL.nubbo") {
        gTempSaveName = String("RESUME_NOVICELEVEL.sav");
        if (!resume) std::filesystem::remove(sandbox + "/RESUME_NOVICELEVEL.sav");
        Game* game = gApp.GoNewGame(String(level));
        ASSERT_NE(game, nullptr);
        gApp.AddCPU(game);
        for (int i = 0; i < ticks && gWorld && !gWorld->won; ++i) {
            ++gApp.mUpdateCount;
            game->Core_Update();
        }
        // The World's end, which the application's manager tells when it
        // destroys the World some updates later.
        World* world = gWorld;
        gApp.GoIdle();
        Services().RecorderLevelEnded(world);
    }
    // Each recording made, in the order of their names.
    std::vector<std::string> Recordings() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(recordings))
            if (entry.path().extension() == ".qvxrec") names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The check of one recording, as ZTP_REPLAY runs it; its report.
    std::string Check(const std::string& path) {
        RecorderSetBot(nullptr, nullptr);
        unsetenv("QVX_RECORDINGS");
        gApp.GoIdle();
        ReplayReset();
        gExitCode = -1;
        output.clear();
        driver.mFrame = 0;
        driver.mRestoreCountdown = -1;
        testing::internal::CaptureStdout();
        const bool opened = HoldReplay(ReplayOpen(path)) && ReplayPlanSaves();
        output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(opened) << output;
        if (opened) RunToTheEnd(40000);
        return output;
    }
    // One recording was made, and its check passes with this line.
    void OneRecordingPasses(const std::string& matched) {
        const std::vector<std::string> made = Recordings();
        ASSERT_EQ(made.size(), 1u);
        const std::string report = Check(made[0]);
        EXPECT_EQ(gExitCode, 0) << report;
        EXPECT_NE(report.find("REPLAY   " + matched + "\n"), std::string::npos) << report;
    }

    SaveFailingHost host;
    std::unique_ptr<ScopedHost> scopedHost;
    std::string recordings;
    const uint32_t cap = gRecordingUpdateCap;
};

// A save whose write failed keeps its number in the recording: the play
// resumed from the save before it, in a later start, still checks.
TEST_F(RecordedHere, APlayAfterAFailedSaveChecks) {
    Play(false, 120);
    host.failSaves = true;
    Play(true, 120);
    host.failSaves = false;
    EXPECT_EQ(TakeSaveFailure(), "the disk is full");
    Rec3Reset();
    Play(true, 120);
    OneRecordingPasses("360 updates matched in 3 segment(s)");
}

// A resume left before its first update (the game ended as it resumed)
// saves there: the next resume goes on in the same recording, which checks.
TEST_F(RecordedHere, AResumeLeftBeforeItsFirstUpdateChecks) {
    Play(false, 120);
    Play(true, 0);
    Rec3Reset();
    Play(true, 120);
    OneRecordingPasses("240 updates matched in 3 segment(s)");
}

// A play longer than one recording may hold is saved at the bound and
// resumed from that save, as leaving and coming back does: its recording goes
// on in a new file that carries the save. Each file checks whole, from the
// level's start through the files before it: in physics 1 and 2, and on a
// level whose resume differs from the play it was saved from (in physics 1 an
// energy token is made again beside the one the save holds). Alone, without
// the files before it, a later file checks from the save it carries only,
// with a verdict of its own.
TEST_F(RecordedHere, APlayPastTheBoundGoesOnInFilesThatEachCheck) {
    std::filesystem::create_directories(sandbox + "/EXTRALEVELS64");
    std::filesystem::copy_file(ZTP_SOURCE_DIR "/tests/fixtures/levels/physics2_v16.nubbo",
                               sandbox + "/EXTRALEVELS64/ENERGY.nubbo",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* level;
        int physics;  // forced, or 0 for the level's own
        int played;   // the physics the play had
    } const cases[] = {
        {"data://NOVICELEVEL.nubbo", 0, 1},
        {"data://NOVICELEVEL.nubbo", 2, 2},
        {"sandbox://EXTRALEVELS64/ENERGY.nubbo", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + std::to_string(c.played));
        const int physics = c.played;
        Afresh();
        gRecordingUpdateCap = 250;
        gPhysicsVersionOverride = c.physics;
        gApp.mUpdateCount = 1000;
        Play(false, 700, c.level);
        const std::vector<std::string> made = Recordings();
        ASSERT_EQ(made.size(), 3u);
        std::string names[3];
        for (size_t i = 0; i < 3; ++i) names[i] = std::filesystem::path(made[i]).filename().string();
        const std::string expected[] = {
            "REPLAY   250 updates matched in 1 segment(s)\n",
            "REPLAY   verified from the level's start through 2 files: " + names[0] + ", " + names[1] + "\n",
            "REPLAY   verified from the level's start through 3 files: " + names[0] + ", " + names[1] + ", " +
                names[2] + "\n",
        };
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(made[i]);
            const std::string report = Check(made[i]);
            EXPECT_EQ(gExitCode, 0) << report;
            EXPECT_EQ(report.rfind("REPLAY PASSED " + names[i] + "\n", 0), 0u) << report;
            EXPECT_NE(report.find(expected[i]), std::string::npos) << report;
            EXPECT_NE(report.find("REPLAY   physics: " + std::to_string(physics) + "\n"), std::string::npos) << report;
        }
        // The first file moved away: the second checks from its save only.
        std::filesystem::rename(made[0], made[0] + ".away");
        for (size_t i = 1; i < made.size(); ++i) {
            SCOPED_TRACE(made[i]);
            const std::string report = Check(made[i]);
            EXPECT_EQ(gExitCode, 3) << report;
            EXPECT_EQ(report.rfind("REPLAY FROM-SAVE " + names[i] + "\n", 0), 0u) << report;
            EXPECT_NE(report.find("REPLAY   verified from save " + std::to_string(i) +
                                  ", which the recording carries; the play before it isn't verified: " + names[0] +
                                  ", which holds it, isn't beside the recording\n"),
                      std::string::npos)
                << report;
        }
        gPhysicsVersionOverride = 0;
    }
}

// A play of the player's own level resumed apart from its recording (that
// one gone) carries its save; the level is trashed since. The check restores
// the save on the level copy beside the recording, as every restore, not on
// the level path the save names: in physics 1 and 2.
TEST_F(RecordedHere, ACarriedPlayChecksOnItsLevelCopyWhenItsLevelIsGone) {
    const std::string level = sandbox + "/EXTRALEVELS64/ENERGY.nubbo";
    for (const int physics : {0, 2}) {
        SCOPED_TRACE(physics);
        Afresh();
        std::filesystem::create_directories(sandbox + "/EXTRALEVELS64");
        std::filesystem::copy_file(ZTP_SOURCE_DIR "/tests/fixtures/levels/physics2_v16.nubbo", level,
                                   std::filesystem::copy_options::overwrite_existing);
        gPhysicsVersionOverride = physics;
        Play(false, 120, "sandbox://EXTRALEVELS64/ENERGY.nubbo");
        for (const std::string& made : Recordings()) std::filesystem::remove(made);
        Rec3Reset();
        Play(true, 120, "sandbox://EXTRALEVELS64/ENERGY.nubbo");
        gPhysicsVersionOverride = 0;
        const std::vector<std::string> made = Recordings();
        ASSERT_EQ(made.size(), 1u);
        std::filesystem::remove(level);
        const std::string report = Check(made[0]);
        EXPECT_EQ(gExitCode, 3) << report;
        EXPECT_NE(report.find("REPLAY   verified from save 1, which the recording carries"), std::string::npos)
            << report;
        EXPECT_NE(report.find("REPLAY   120 updates matched in 1 segment(s)\n"), std::string::npos) << report;
    }
    // The levels played (their phages on the game's list) go now, not at the
    // process's exit, after that list.
    gApp.GoIdle();
    gApp.KillChildren();
    if (gApp.mChildren) gApp.mChildren->ClearKillLists();
}

// A resume that would take its recording past the reader's bound on
// segments, or on saves made between updates (each leaving makes one), goes
// into a new file that carries its save: both files check.
TEST_F(RecordedHere, AResumePastASegmentOrSaveBoundGoesIntoANewFile) {
    struct Case {
        uint32_t segments;
        uint32_t betweenSaves;
    } const cases[] = {{3, 1u << 16}, {2048, 4}};
    const uint32_t segmentCap = gRecordingSegmentCap;
    const uint32_t betweenCap = gRecordingBetweenSaveCap;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.segments) + " segments, " + std::to_string(c.betweenSaves) + " saves");
        Afresh();
        gRecordingSegmentCap = c.segments;
        gRecordingBetweenSaveCap = c.betweenSaves;
        Play(false, 60);
        for (int i = 0; i < 3; ++i) Play(true, 60);
        const std::vector<std::string> made = Recordings();
        gRecordingSegmentCap = segmentCap;
        gRecordingBetweenSaveCap = betweenCap;
        ASSERT_EQ(made.size(), 2u);
        for (const std::string& path : made) {
            SCOPED_TRACE(path);
            const std::string report = Check(path);
            EXPECT_EQ(gExitCode, 0) << report;
        }
        EXPECT_NE(Check(made[1]).find("REPLAY   verified from the level's start through 2 files: "), std::string::npos);
    }
}

TEST(ReplayResolution, TwoNumbersAboveZeroAndWithinTheBound) {
    struct Case {
        const char* text;
        bool read;
        int width;
    };
    const Case cases[] = {
        {"569x320", true, 569},      {"8192x1", true, 8192},      {"16384x1", false, 0}, {"8193x1", false, 0},
        {"569x320 more", true, 569}, {"0x0", false, 0},           {"569x0", false, 0},   {"16385x10", false, 0},
        {"x320", false, 0},          {"569x", false, 0},          {"569*320", false, 0}, {"", false, 0},
        {"-5x3", false, 0},          {"99999999999x1", false, 0},
    };
    for (const Case& c : cases) {
        int width = -1;
        int height = -1;
        EXPECT_EQ(ParseReplayResolution(c.text, &width, &height), c.read) << c.text;
        EXPECT_EQ(width, c.read ? c.width : -1) << c.text;
    }
}

TEST_F(ReplayDriverRun, StartReplayAddsTheDriverAndTakesTheCameraWidth) {
    ReplayReset();
    gReplayCameraWidth = 0.0f;
    const int before = gApp.mUpdateList.mCount;
    // Empty: nothing starts.
    setenv("ZTP_REPLAY", "", 1);
    StartReplay();
    EXPECT_EQ(gApp.mUpdateList.mCount, before);
    EXPECT_FALSE(ReplayActiveNow());
    // A recording of a physics-1 play: its camera width, and a driver.
    setenv("ZTP_REPLAY", kRecording, 1);
    testing::internal::CaptureStdout();
    StartReplay();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ReplayActiveNow());
    EXPECT_EQ(gReplayCameraWidth, 569.0f);
    ASSERT_EQ(gApp.mUpdateList.mCount, before + 1);
    Object* added = gApp.mUpdateList.mItems[before];
    EXPECT_NE(dynamic_cast<ReplayDriver*>(added), nullptr);
    gApp.mUpdateList.Remove(before);
    delete added;
    unsetenv("ZTP_REPLAY");
    gReplayCameraWidth = 0.0f;
}

TEST_F(ReplayDriverRun, ANegativeOrMissingGameTypeKeepsTheLevelCode) {
    for (const char* gameType : {static_cast<const char*>("-2"), static_cast<const char*>(nullptr)}) {
        if (gameType)
            ReplayNow()->chain.play.header["game_type"] = gameType;
        else
            ReplayNow()->chain.play.header.erase("game_type");
        gApp.mCurrentLevel = 7;
        ReplayDriver fresh;
        for (int frame = 1; frame <= 90; ++frame) fresh.Update();
        ASSERT_NE(gGame, nullptr);
        EXPECT_EQ(gApp.mCurrentLevel, 7) << (gameType ? gameType : "absent");
        gApp.GoIdle();
        ReplayReset();
        testing::internal::CaptureStdout();
        const bool opened = HoldReplay(ReplayOpen(kRecording));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened);
    }
}

}  // namespace
namespace {

std::vector<std::string>* gBoundLog = nullptr;
void CollectBoundLog(const char* line) {
    if (gBoundLog) gBoundLog->push_back(line);
}

// The save at the bound fails: the play goes on unrecorded, and its end names
// no recording as finished. Its next resume, from a save of no recording,
// goes into a new file, and the log says so without a save number the save
// doesn't have.
TEST_F(RecordedHere, AFailedSaveAtTheBoundIsLoggedAsItIs) {
    std::vector<std::string> lines;
    gBoundLog = &lines;
    void (*saved)(const char*) = gConsoleSink;
    gConsoleSink = CollectBoundLog;
    gRecordingUpdateCap = 250;
    // The disk full at the bound only: the play is left, and saved, later.
    std::filesystem::remove(sandbox + "/RESUME_NOVICELEVEL.sav");
    gTempSaveName = String("RESUME_NOVICELEVEL.sav");
    Game* game = gApp.GoNewGame(String("data://NOVICELEVEL.nubbo"));
    ASSERT_NE(game, nullptr);
    gApp.AddCPU(game);
    host.failSaves = true;
    for (int i = 0; i < 300 && gWorld; ++i) {
        ++gApp.mUpdateCount;
        game->Core_Update();
    }
    host.failSaves = false;
    World* world = gWorld;
    gApp.GoIdle();
    Services().RecorderLevelEnded(world);
    const auto said = [&](const std::string& start) {
        for (const std::string& line : lines)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    };
    EXPECT_TRUE(said("Level: the play couldn't be saved; the rest of it is not recorded")) << lines.size();
    EXPECT_TRUE(said("Level: ended"));
    EXPECT_FALSE(said("Level: ended, recording")) << testing::PrintToString(lines);
    lines.clear();
    Play(true, 10);
    gConsoleSink = saved;
    gBoundLog = nullptr;
    EXPECT_TRUE(said("Level: resumed from a save that names no recording, recording "))
        << testing::PrintToString(lines);
    EXPECT_FALSE(said("Level: resumed from save 0")) << testing::PrintToString(lines);
}

}  // namespace
