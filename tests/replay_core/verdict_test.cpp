// The check's verdict: its report read back as it was written, what the
// game makes of it, and the check run apart (a stand-in program here).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform_host.h"
#include "game/replay/recording_check.h"
#include "game/replay/replay_verdict.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"

namespace {

Verdict Passed() {
    Verdict v;
    v.kind = Verdict::kPassed;
    v.file = "run.qvxrec";
    v.title = "Novice";
    v.seed = "-4";
    v.updatesMatched = 636;
    v.segments = 2;
    v.winTick = 636;
    v.winMatched = 636;
    v.winTimer = 640;
    v.deaths = 1;
    v.physics = 1;
    return v;
}

TEST(VerdictReport, ReadBackAsWritten) {
    Verdict failed = Passed();
    failed.kind = Verdict::kFailed;
    failed.winTick = -1;
    failed.files = {"a.qvxrec", "run.qvxrec"};
    failed.stoppedIn = "run.qvxrec";
    failed.notes = {"restore of save 2: 1 drip boss(es)"};
    failed.message =
        "the keyframe after update 5 differs (the 4 updates before it ran):\nREPLAY     timer: "
        "recorded 1, replayed 2";
    Verdict fromSave = Passed();
    fromSave.kind = Verdict::kFromSave;
    fromSave.carriedSave = 3;
    fromSave.chainBreak = "a.qvxrec, which holds it, isn't beside the recording";
    Verdict altered = Passed();
    altered.kind = Verdict::kAltered;
    altered.altered = "replayed with ZTP_REPLAY_INPUTS: the recorded inputs were fed and nothing was compared";
    // A failure told without a reason, after its notes; one of the check's
    // own.
    Verdict noReason = failed;
    noReason.message.clear();
    noReason.notesDropped = 12;
    Verdict own = failed;
    own.ownFailure = true;
    own.message = "the check's working files can't be noted: the disk is full";
    for (const Verdict& v : {Passed(), failed, fromSave, altered, noReason, own}) {
        SCOPED_TRACE(v.Report());
        Verdict read;
        // Whatever the game printed before the report.
        ASSERT_TRUE(ReadVerdictReport("ztp 0.1.0\nPlazaro: no level-sharing service\n" + v.Report(), read));
        EXPECT_EQ(read.kind, v.kind);
        EXPECT_EQ(read.file, v.file);
        EXPECT_EQ(read.updatesMatched, v.updatesMatched);
        EXPECT_EQ(read.segments, v.segments);
        EXPECT_EQ(read.Won(), v.Won());
        if (v.Won() && v.carriedSave == 0) {
            EXPECT_EQ(read.winTick, v.winTick);
            EXPECT_EQ(read.winTimer, v.winTimer);
        }
        EXPECT_EQ(read.deaths, v.deaths);
        EXPECT_EQ(read.physics, v.physics);
        EXPECT_EQ(read.message, v.message);
        EXPECT_EQ(read.ownFailure, v.ownFailure);
    }
    EXPECT_EQ(Passed().ExitStatus(), 0);
    EXPECT_EQ(failed.ExitStatus(), 1);
    EXPECT_EQ(fromSave.ExitStatus(), 3);
    EXPECT_EQ(altered.ExitStatus(), 4);
    Verdict none;
    EXPECT_FALSE(ReadVerdictReport("REPLAY cannot open x.qvxrec\n", none));
    EXPECT_FALSE(ReadVerdictReport("", none));
}

// What the game sends or keeps: only a pass whose exit status says so too,
// with a win.
TEST(VerdictReport, WhatTheGameMakesOfIt) {
    Verdict noWin = Passed();
    noWin.winTick = -1;
    Verdict fromSave = Passed();
    fromSave.kind = Verdict::kFromSave;
    Verdict altered = Passed();
    altered.kind = Verdict::kAltered;
    Verdict failed = Passed();
    failed.kind = Verdict::kFailed;
    Verdict own = failed;
    own.ownFailure = true;
    // Undecided: nothing is known of the run, a later check may decide.
    struct Case {
        const char* what;
        Verdict verdict;
        int status;
        bool counts;
        bool undecided;
        const char* why;
    } const cases[] = {
        {"passed and won", Passed(), 0, true, false, ""},
        {"passed, another status", Passed(), 3, false, true, "the game couldn't check it"},
        {"no win", noWin, 0, false, false, "its recording holds no win"},
        {"from a save", fromSave, 3, false, false, "it didn't check from the level's start"},
        {"altered", altered, 4, false, false, "it wasn't checked as it was recorded"},
        {"failed", failed, 1, false, false, "it didn't check: its replay went another way than its recording"},
        {"failed for the check's own reason", own, 1, false, true, "the game couldn't check it"},
        {"unreadable", Verdict(), 2, false, false, "its recording can't be read"},
        {"no verdict", Verdict(), 1, false, true, "the game couldn't check it"},
    };
    for (const Case& c : cases) {
        const RunVerdict run = RunVerdictOf(c.verdict, c.status);
        EXPECT_EQ(run.passed && run.won, c.counts) << c.what;
        EXPECT_EQ(run.undecided, c.undecided) << c.what;
        EXPECT_EQ(run.why, c.why) << c.what;
        if (c.counts) {
            EXPECT_EQ(run.winUpdate, 636);
            EXPECT_EQ(run.timer, 640);
            EXPECT_EQ(run.deaths, 1);
        }
    }
}

// The check run apart, here a stand-in program: it sees the recording and
// the level as real paths, none of the game's variables that would change
// it, nothing the game holds open; its report and status are read; a check
// still running is ended with the game's quit signal.
TEST(RecordingCheckRun, RunsApartAndIsRead) {
    InstallPlatformHost();
    const std::string folder = MakeTempFolder("ztp-runcheck-");
    ScopedEnv env;
    env.Set("QVX_RECORDINGS", folder.c_str());
    env.Set("ZTP_REPLAY_INPUTS", "1");
    env.Set("ZTP_PHYSICS", "2");
    const std::string program = folder + "/check.sh";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
               << "env > '" << folder << "/env'\n"
               << "cp \"$ZTP_REPLAY\" '" << folder << "/checked'\n"
               << "ls /proc/$$/fd > '" << folder << "/fds'\n"
               << "[ -n \"$SLOW\" ] && { trap 'echo ended > \"" << folder
               << "/ended\"; kill $!; exit 1' TERM; sleep 30 & wait; }\n"
               << "printf 'ztp\\n"
               << Passed().Report() << "'\n"
               << "exit 0\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    gRecordingCheckProgram = program;
    const auto wait = [](RecordingCheck& check, RunVerdict* verdict) {
        for (int i = 0; i < 500; ++i) {
            if (check.Poll(verdict)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // Files the game holds open, as its folder's lock.
    std::vector<int> held;
    for (int i = 0; i < 10; ++i) held.push_back(open("/dev/null", O_RDONLY));
    {
        RecordingCheck check(std::string("the run's\0bytes", 15), "run.qvxrec", folder + "/level.nubbo");
        for (int fd : held) close(fd);
        RunVerdict verdict;
        ASSERT_TRUE(wait(check, &verdict));
        EXPECT_TRUE(verdict.passed);
        EXPECT_TRUE(verdict.won);
        EXPECT_EQ(verdict.timer, 640);
        EXPECT_EQ(check.Result().kind, Verdict::kPassed);
        EXPECT_EQ(check.Bytes(), std::string("the run's\0bytes", 15));
    }
    // It checked those bytes, in a folder of its own that went with it.
    std::ifstream checked(folder + "/checked", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(checked), std::istreambuf_iterator<char>()),
              std::string("the run's\0bytes", 15));
    std::ifstream in(folder + "/env");
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);) seen.push_back(line);
    const auto has = [&](const std::string& line) { return std::find(seen.begin(), seen.end(), line) != seen.end(); };
    const auto replayed = std::find_if(seen.begin(), seen.end(),
                                       [](const std::string& line) { return line.rfind("ZTP_REPLAY=", 0) == 0; });
    ASSERT_NE(replayed, seen.end());
    const std::filesystem::path copy = replayed->substr(11);
    EXPECT_EQ(copy.filename(), "run.qvxrec");
    EXPECT_NE(copy.parent_path(), folder);
    EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
    EXPECT_TRUE(has("ZTP_REPLAY_LEVEL=" + folder + "/level.nubbo"));
    EXPECT_TRUE(has("ZTP_FAST=1"));
    for (const char* dropped : {"QVX_RECORDINGS=", "ZTP_REPLAY_INPUTS=", "ZTP_PHYSICS="})
        for (const std::string& line : seen) EXPECT_NE(line.rfind(dropped, 0), 0u) << line;
    // Standard input, output and error, and the shell's own.
    std::ifstream fds(folder + "/fds");
    int count = 0;
    for (std::string line; std::getline(fds, line);) ++count;
    EXPECT_LE(count, 5);

    env.Set("SLOW", "1");
    {
        RecordingCheck check("run", "run.qvxrec", folder + "/level.nubbo");
        RunVerdict verdict;
        EXPECT_FALSE(check.Poll(&verdict));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/ended"));

    // No program to run, no folder to check in: nothing decided.
    gRecordingCheckProgram = folder + "/missing";
    RecordingCheck missing("run", "run.qvxrec", folder + "/level.nubbo");
    RunVerdict verdict;
    ASSERT_TRUE(wait(missing, &verdict));
    EXPECT_FALSE(verdict.passed);
    EXPECT_TRUE(verdict.undecided);
    EXPECT_EQ(verdict.why, "the game couldn't check it");
    gRecordingCheckProgram = program;
    env.Set("TMPDIR", (folder + "/no such folder").c_str());
    RecordingCheck nowhere("run", "run.qvxrec", folder + "/level.nubbo");
    ASSERT_TRUE(wait(nowhere, &verdict));
    EXPECT_TRUE(verdict.undecided);
    EXPECT_EQ(verdict.detail.rfind("no folder of its own to check it in: ", 0), 0u) << verdict.detail;
    gRecordingCheckProgram.clear();
}

}  // namespace
