// The check's verdict: its machine-readable form read back as it was
// written and refused when damaged, its report's words of the level, what
// the game makes of it, and the check run apart (a stand-in program here)
// handed a sealed snapshot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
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

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// The verdict as a check sends it: exactly one frame, its length first. A
// frame cut short, bytes after it, or a field that stands once given twice
// (a reader that took the last would take a forger's) is no verdict.
TEST(VerdictFrame, ExactlyOneVerdict) {
    Verdict shared = Passed();
    shared.levelId = 12;
    shared.sharingId = 4242;
    Verdict read;
    std::string why;
    ASSERT_TRUE(ReadFramedVerdict(FrameVerdict(shared), read, &why)) << why;
    EXPECT_EQ(read.kind, Verdict::kPassed);
    EXPECT_EQ(read.winTick, 636);
    EXPECT_EQ(read.levelId, 12);
    EXPECT_EQ(read.sharingId, 4242);
    const std::string form = EncodeVerdict(Passed());
    const std::string framed = FrameVerdict(Passed());
    std::string kindTwice = form;
    recwire::U64(kindTwice, 1, 1);
    std::string winTwice = form;
    recwire::I64(winTwice, 6, 1);
    std::string framedTwice = framed.substr(0, 4);
    for (char& c : framedTwice) c = 0;
    framedTwice[0] = static_cast<char>(winTwice.size() & 0xFF);
    framedTwice[1] = static_cast<char>((winTwice.size() >> 8) & 0xFF);
    framedTwice += winTwice;
    std::string tooLong = framed;
    tooLong[3] = 0x7F;
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"nothing", std::string()},
        {"a length alone, cut short", framed.substr(0, 3)},
        {"a frame cut short", framed.substr(0, framed.size() - 1)},
        {"bytes after it", framed + "\x08\x01"},
        {"two frames", framed + framed},
        {"the form without its frame", form},
        {"a field given twice", framedTwice},
        {"a frame longer than a verdict", tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadFramedVerdict(c.bytes, read, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(read.kind, Verdict::kNone);
    }
    EXPECT_FALSE(DecodeVerdict(kindTwice, read, &why));
    EXPECT_FALSE(DecodeVerdict(winTwice, read, &why));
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
    std::ofstream(folder + "/verdict", std::ios::binary) << FrameVerdict(mine);
    Verdict others = Passed();
    std::ofstream(folder + "/others", std::ios::binary) << FrameVerdict(others);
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
               // The verdict written by the check's own process.
               << "exec '" << ZTP_PYTHON << "' -c 'import os, sys; os.write(3, open(sys.argv[1], \"rb\").read()); "
               << "sys.exit(int(sys.argv[2]))' '" << folder << "/'\"${ANSWER:-verdict}\" \"${STATUS:-0}\"\n";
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

// A process of the player's own beside the game opens every descriptor of
// the check it runs, and the game's own end of them, writes a verdict of
// its own into each one it can, and holds them open. The game takes the
// verdict only the check wrote, and never waits for that process.
TEST(RecordingCheckRun, NoOtherProcessWritesTheVerdictNorHoldsTheGame) {
    InstallPlatformHost();
    const std::string folder = MakeTempFolder("ztp-runcheck-forger-");
    const std::string bytes = "the run's bytes";
    // A whole play without a win: status 0, as a won one's.
    Verdict genuine = Passed();
    genuine.winTick = -1;
    genuine.recordingSha256 = HexSha(bytes);
    std::ofstream(folder + "/verdict", std::ios::binary) << FrameVerdict(genuine);
    // What would turn it into a won pass, written after it.
    Verdict forged = Passed();
    forged.recordingSha256 = HexSha(bytes);
    std::ofstream(folder + "/forged", std::ios::binary) << EncodeVerdict(forged);
    std::ofstream(folder + "/level.nubbo", std::ios::binary) << "LEVEL";
    const std::string program = folder + "/check.sh";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
               << "cd '" << folder << "'\n"
               << "cat > /dev/null\n"
               // Its own process writes the verdict, then names itself (from
               // the interpreter, so that the other process looks at no
               // descriptor a launcher in between held), then waits until
               // the other process has written and holds what it opened.
               << "exec '" << ZTP_PYTHON << "' -c 'import os, time; os.write(3, open(\"verdict\", \"rb\").read())\n"
               << "open(\"pid.new\", \"w\").write(str(os.getpid())); os.rename(\"pid.new\", \"pid\")\n"
               << "while not os.path.exists(\"ready\"): time.sleep(0.01)\n"
               << "raise SystemExit(0)'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string forger = folder + "/forger.py";
    {
        std::ofstream script(forger);
        // Only what could carry a verdict (a pipe's or a socket's end) is
        // opened and written: never a file either process has open.
        script << "import os, sys, time\n"
               << "folder, game = sys.argv[1], sys.argv[2]\n"
               << "while not os.path.exists(folder + '/pid'): time.sleep(0.01)\n"
               << "check = open(folder + '/pid').read().strip()\n"
               << "forged = open(folder + '/forged', 'rb').read()\n"
               << "links, held = set(), []\n"
               << "for pid in (check, game):\n"
               << "    for fd in os.listdir('/proc/%s/fd' % pid):\n"
               << "        path = '/proc/%s/fd/%s' % (pid, fd)\n"
               << "        try: link = os.readlink(path)\n"
               << "        except OSError: continue\n"
               << "        if not link.startswith(('pipe:', 'socket:')): continue\n"
               << "        if pid == check: links.add(link)\n"
               << "        elif link not in links: continue\n"
               << "        for flags in (os.O_WRONLY, os.O_RDWR):\n"
               << "            try: held.append(os.open(path, flags | os.O_NONBLOCK))\n"
               << "            except OSError: pass\n"
               << "for fd in held:\n"
               << "    try: os.write(fd, forged)\n"
               << "    except OSError: pass\n"
               << "open(folder + '/opened', 'w').write(str(len(held)))\n"
               << "open(folder + '/ready', 'w').close()\n"
               << "while True: time.sleep(60)\n";
    }
    gRecordingCheckProgram = program;
    RecordingCheck check(bytes, "run.qvxrec", folder + "/level.nubbo");
    const std::string game = std::to_string(getpid());
    std::vector<std::string> words = {ZTP_PYTHON, forger, folder, game};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t forgerPid = -1;
    ASSERT_EQ(posix_spawn(&forgerPid, ZTP_PYTHON, nullptr, nullptr, argv.data(), environ), 0);
    auto decided = std::async(std::launch::async, [&check] {
        RunVerdict verdict;
        while (!check.Poll(&verdict)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return verdict;
    });
    // The game decides while the other process still holds what it opened.
    const bool stalled = decided.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    EXPECT_FALSE(stalled) << "the game waited for the other process";
    kill(forgerPid, SIGKILL);
    waitpid(forgerPid, nullptr, 0);
    const RunVerdict verdict = decided.get();
    EXPECT_EQ(ReadTextFile(folder + "/opened"), "0");
    EXPECT_FALSE(verdict.undecided) << verdict.detail;
    EXPECT_FALSE(verdict.won);
    EXPECT_EQ(verdict.why, "its recording holds no win");
    gRecordingCheckProgram.clear();
}

}  // namespace
