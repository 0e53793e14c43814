// The check's verdict: its machine-readable form read back as it was
// written and refused when damaged, its report's words of the level, what
// the game makes of it, and the check run apart (a stand-in program here)
// handed a sealed snapshot.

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

#include "engine/foundation/sha256.h"
#include "engine/platform/platform_host.h"
#include "game/replay/check_input.h"
#include "game/replay/recording_check.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay_verdict.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"

namespace {

std::string HexSha(const std::string& bytes) { return Utils::HexOf(Utils::Sha256Bytes(bytes)); }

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
    v.recordingSha256 = HexSha("run");
    v.levelSha256 = HexSha("level");
    v.levelNamedBySha256 = true;
    return v;
}

TEST(VerdictForm, ReadBackAsWritten) {
    Verdict failed = Passed();
    failed.kind = Verdict::kFailed;
    failed.winTick = -1;
    failed.files = {"a.qvxrec", "run.qvxrec"};
    failed.earlier = {{"a.qvxrec", HexSha("a")}};
    failed.message = "the keyframe after update 5 differs (the 4 updates before it ran):\nREPLAY     timer: 1";
    Verdict fromSave = Passed();
    fromSave.kind = Verdict::kFromSave;
    fromSave.carriedSave = 3;
    Verdict altered = Passed();
    altered.kind = Verdict::kAltered;
    altered.levelNamedBySha256 = false;
    Verdict own = failed;
    own.ownFailure = true;
    Verdict unreadable;
    unreadable.unreadable = true;
    unreadable.kind = Verdict::kFailed;
    unreadable.recordingSha256 = HexSha("junk");
    unreadable.message = "REPLAY x.qvxrec: not a readable recording (format 0)";
    Verdict builtin = Passed();
    builtin.builtin = "NOVICELEVEL";
    builtin.isBuiltin = true;
    for (const Verdict& v : {Passed(), failed, fromSave, altered, own, unreadable, builtin}) {
        SCOPED_TRACE(v.Report());
        Verdict read;
        std::string why;
        ASSERT_TRUE(DecodeVerdict(EncodeVerdict(v), read, &why)) << why;
        EXPECT_EQ(read.kind, v.kind);
        EXPECT_EQ(read.unreadable, v.unreadable);
        EXPECT_EQ(read.ExitStatus(), v.ExitStatus());
        EXPECT_EQ(read.file, v.file);
        EXPECT_EQ(read.recordingSha256, v.recordingSha256);
        EXPECT_EQ(read.levelSha256, v.levelSha256);
        EXPECT_EQ(read.levelNamedBySha256, v.levelNamedBySha256);
        ASSERT_EQ(read.earlier.size(), v.earlier.size());
        for (size_t i = 0; i < v.earlier.size(); ++i) {
            EXPECT_EQ(read.earlier[i].name, v.earlier[i].name);
            EXPECT_EQ(read.earlier[i].sha256, v.earlier[i].sha256);
        }
        EXPECT_EQ(read.files, v.files);
        EXPECT_EQ(read.Won(), v.Won());
        if (v.Won()) {
            EXPECT_EQ(read.winTick, v.winTick);
            EXPECT_EQ(read.winTimer, v.winTimer);
        }
        EXPECT_EQ(read.deaths, v.deaths);
        EXPECT_EQ(read.updatesMatched, v.updatesMatched);
        EXPECT_EQ(read.carriedSave, v.carriedSave);
        EXPECT_EQ(read.message, v.message);
        EXPECT_EQ(read.ownFailure, v.ownFailure);
        EXPECT_EQ(read.builtin, v.builtin);
        EXPECT_EQ(read.isBuiltin, v.isBuiltin);
    }
    EXPECT_EQ(Passed().ExitStatus(), 0);
    EXPECT_EQ(failed.ExitStatus(), 1);
    EXPECT_EQ(fromSave.ExitStatus(), 3);
    EXPECT_EQ(altered.ExitStatus(), 4);
    EXPECT_EQ(unreadable.ExitStatus(), 2);
}

// A report, the check's text, or a damaged form is no verdict.
TEST(VerdictForm, WhatIsNoVerdict) {
    std::string noDigest;
    recwire::U64(noDigest, 1, 1);
    std::string shortDigest = noDigest;
    recwire::Bytes(shortDigest, 2, std::string(31, 'x'));
    std::string winWithoutTimer = noDigest;
    recwire::Bytes(winWithoutTimer, 2, std::string(32, 'x'));
    recwire::I64(winWithoutTimer, 6, 636);
    std::string ownPass = noDigest;
    recwire::Bytes(ownPass, 2, std::string(32, 'x'));
    recwire::U64(ownPass, 9, 1);
    std::string noKind;
    recwire::Bytes(noKind, 2, std::string(32, 'x'));
    std::string otherKind = noKind;
    recwire::U64(otherKind, 1, 9);
    const std::string cut = EncodeVerdict(Passed()).substr(0, 40);
    for (const std::string& bytes :
         {std::string(), Passed().Report(), noDigest, shortDigest, winWithoutTimer, ownPass, noKind, otherKind, cut}) {
        Verdict read;
        std::string why;
        EXPECT_FALSE(DecodeVerdict(bytes, read, &why)) << testing::PrintToString(bytes);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(read.kind, Verdict::kNone);
    }
}

// A copy that isn't the built-in level its recording names is never called
// by that name; an older game's recording is told as such.
TEST(VerdictReport, TheLevelAsTheCopyIs) {
    Verdict v = Passed();
    v.title = "ELECTRICMAYHEM";
    v.builtin = "ELECTRICMAYHEM";
    v.isBuiltin = false;
    v.levelNamedBySha256 = false;
    const std::string report = v.Report();
    EXPECT_NE(report.find("REPLAY   level: a copy that isn't built-in level ELECTRICMAYHEM by "), std::string::npos)
        << report;
    EXPECT_NE(report.find("REPLAY   the level isn't built-in level ELECTRICMAYHEM, which the recording names\n"),
              std::string::npos);
    EXPECT_NE(report.find("REPLAY   the recording names its level only by its 30-bit content hash"), std::string::npos);
    EXPECT_NE(report.find("REPLAY   level SHA-256: " + HexSha("level") + "\n"), std::string::npos);
    v.isBuiltin = true;
    v.levelNamedBySha256 = true;
    const std::string same = v.Report();
    EXPECT_NE(same.find("REPLAY   level: ELECTRICMAYHEM by "), std::string::npos) << same;
    EXPECT_NE(same.find("REPLAY   the level is built-in level ELECTRICMAYHEM byte for byte\n"), std::string::npos);
    EXPECT_EQ(same.find("30-bit"), std::string::npos);
}

// What the game sends or keeps: only a pass of the file alone whose exit
// status says so too, with a win.
TEST(VerdictForm, WhatTheGameMakesOfIt) {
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
    Verdict unreadable;
    unreadable.unreadable = true;
    unreadable.kind = Verdict::kFailed;
    Verdict through = Passed();
    through.files = {"a.qvxrec", "run.qvxrec"};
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
        {"unreadable", unreadable, 2, false, false, "its recording can't be read"},
        {"unreadable, another status", unreadable, 1, false, true, "the game couldn't check it"},
        {"no verdict", Verdict(), 1, false, true, "the game couldn't check it"},
        {"passed through two files", through, 0, false, false,
         "it checks from the level's start only with the recordings before it"},
    };
    for (const Case& c : cases) {
        const RunVerdict run = RunVerdictOf(c.verdict, c.status);
        EXPECT_EQ(run.passed && run.won, c.counts) << c.what;
        EXPECT_EQ(run.undecided, c.undecided) << c.what;
        EXPECT_EQ(run.why, c.why) << c.what;
        EXPECT_EQ(run.recordingSha256, c.verdict.recordingSha256) << c.what;
        if (c.counts) {
            EXPECT_EQ(run.winUpdate, 636);
            EXPECT_EQ(run.timer, 640);
            EXPECT_EQ(run.deaths, 1);
            EXPECT_EQ(run.levelSha256, HexSha("level"));
            EXPECT_TRUE(run.levelNamedBySha256);
            EXPECT_TRUE(VerdictOfBytes(run, "run"));
            EXPECT_FALSE(VerdictOfBytes(run, "another run"));
        }
    }
}

TEST(CheckInputForm, ReadBackAndBounds) {
    CheckInput input;
    input.name = "run.qvxrec";
    input.bytes = std::string("the run's\0bytes", 15);
    input.earlier = {{"a.qvxrec", "A"}, {"b.qvxrec", std::string()}};
    input.level = "LEVEL";
    input.levelShown = "sandbox://downloaded.nubbo";
    CheckInput read;
    std::string why;
    ASSERT_TRUE(ReadCheckInput(CheckInputBytes(input), read, &why)) << why;
    EXPECT_EQ(read.name, input.name);
    EXPECT_EQ(read.bytes, input.bytes);
    EXPECT_EQ(read.earlier, input.earlier);
    EXPECT_EQ(read.level, input.level);
    EXPECT_EQ(read.levelShown, input.levelShown);
    CheckInput unnamed = input;
    unnamed.name.clear();
    CheckInput slashed = input;
    slashed.name = "../run.qvxrec";
    CheckInput many = input;
    many.earlier.assign(kMaxChainFiles, {"a.qvxrec", "A"});
    for (const CheckInput& bad : {unnamed, slashed, many}) {
        EXPECT_FALSE(ReadCheckInput(CheckInputBytes(bad), read, &why));
        EXPECT_TRUE(read.name.empty());
    }
    EXPECT_FALSE(ReadCheckInput(CheckInputBytes(input).substr(0, 20), read, &why));
}

// The check run apart, here a stand-in program: handed the snapshot on a
// sealed memory file as its standard input, none of the game's variables
// that would change it, nothing the game holds open; its verdict is read
// from its descriptor 3, and stands only for the bytes it names; a check
// still running is ended with the game's quit signal.
TEST(RecordingCheckRun, RunsApartOnASealedSnapshot) {
    InstallPlatformHost();
    const std::string folder = MakeTempFolder("ztp-runcheck-");
    ScopedEnv env;
    env.Set("QVX_RECORDINGS", folder.c_str());
    env.Set("ZTP_REPLAY_INPUTS", "1");
    env.Set("ZTP_PHYSICS", "2");
    const std::string bytes("the run's\0bytes", 15);
    Verdict mine = Passed();
    mine.recordingSha256 = HexSha(bytes);
    std::ofstream(folder + "/verdict", std::ios::binary) << EncodeVerdict(mine);
    Verdict others = Passed();
    std::ofstream(folder + "/others", std::ios::binary) << EncodeVerdict(others);
    std::ofstream(folder + "/level.nubbo", std::ios::binary) << "LEVEL";
    const std::string program = folder + "/check.sh";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
               << "env > '" << folder << "/env'\n"
               << "ls /proc/$$/fd > '" << folder
               << "/fds'\n"
               // A handed-over input can't be written to.
               << "if printf x >> /proc/$$/fd/0 2>/dev/null; then echo wrote > '" << folder << "/wrote'; fi\n"
               << "cat > '" << folder << "/input'\n"
               << "[ -n \"$SLOW\" ] && { trap 'echo ended > \"" << folder
               << "/ended\"; kill $!; exit 1' TERM; sleep 30 & wait; }\n"
               << "cat '" << folder << "/'\"${ANSWER:-verdict}\" >&3\n"
               << "exit ${STATUS:-0}\n";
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
        RecordingCheck check(bytes, "run.qvxrec", folder + "/level.nubbo");
        for (int fd : held) close(fd);
        // The level changed once the check began: it checks what was read.
        std::ofstream(folder + "/level.nubbo", std::ios::binary) << "CHANGED";
        RunVerdict verdict;
        ASSERT_TRUE(wait(check, &verdict));
        EXPECT_TRUE(verdict.passed);
        EXPECT_TRUE(verdict.won);
        EXPECT_EQ(verdict.timer, 640);
        EXPECT_TRUE(VerdictOfBytes(verdict, check.Bytes()));
        EXPECT_EQ(check.Bytes(), bytes);
    }
    CheckInput handed;
    std::ifstream in(folder + "/input", std::ios::binary);
    std::string why;
    ASSERT_TRUE(
        ReadCheckInput(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), handed, &why))
        << why;
    EXPECT_EQ(handed.name, "run.qvxrec");
    EXPECT_EQ(handed.bytes, bytes);
    EXPECT_EQ(handed.level, "LEVEL");
    EXPECT_FALSE(std::filesystem::exists(folder + "/wrote"));
    std::ifstream envIn(folder + "/env");
    std::vector<std::string> seen;
    for (std::string line; std::getline(envIn, line);) seen.push_back(line);
    const auto has = [&](const std::string& line) { return std::find(seen.begin(), seen.end(), line) != seen.end(); };
    EXPECT_TRUE(has("ZTP_REPLAY=-"));
    EXPECT_TRUE(has("ZTP_REPLAY_VERDICT=3"));
    EXPECT_TRUE(has("ZTP_FAST=1"));
    for (const char* dropped : {"QVX_RECORDINGS=", "ZTP_REPLAY_INPUTS=", "ZTP_PHYSICS=", "ZTP_REPLAY_LEVEL="})
        for (const std::string& line : seen) EXPECT_NE(line.rfind(dropped, 0), 0u) << line;
    // Standard input, output and error, the verdict's descriptor, and the
    // shell's own.
    std::ifstream fds(folder + "/fds");
    int count = 0;
    for (std::string line; std::getline(fds, line);) ++count;
    EXPECT_LE(count, 6);

    // A verdict of other bytes, or a status that says otherwise, decides
    // nothing.
    for (const auto& [answer, status] : {std::pair<const char*, const char*>{"others", "0"}, {"verdict", "1"}}) {
        env.Set("ANSWER", answer);
        env.Set("STATUS", status);
        RecordingCheck check(bytes, "run.qvxrec", folder + "/level.nubbo");
        RunVerdict verdict;
        ASSERT_TRUE(wait(check, &verdict));
        EXPECT_FALSE(verdict.passed) << answer;
        EXPECT_TRUE(verdict.undecided) << answer;
        EXPECT_EQ(verdict.why, "the game couldn't check it");
    }
    env.Set("ANSWER", nullptr);
    env.Set("STATUS", nullptr);

    env.Set("SLOW", "1");
    {
        RecordingCheck check("run", "run.qvxrec", folder + "/level.nubbo");
        RunVerdict verdict;
        EXPECT_FALSE(check.Poll(&verdict));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/ended"));

    // No program to run: nothing decided.
    gRecordingCheckProgram = folder + "/missing";
    RecordingCheck missing("run", "run.qvxrec", folder + "/level.nubbo");
    RunVerdict verdict;
    ASSERT_TRUE(wait(missing, &verdict));
    EXPECT_FALSE(verdict.passed);
    EXPECT_TRUE(verdict.undecided);
    EXPECT_EQ(verdict.why, "the game couldn't check it");
    gRecordingCheckProgram.clear();
}

}  // namespace
