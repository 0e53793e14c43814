#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/levels/level_file.h"
#include "game/replay/replay.h"
#include "tests/world_levels/levels_test_support.h"

#ifdef ZTP_LEVEL_RUN

// The address sanitizer maps far more than any small memory limit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTP_LEVEL_RUN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZTP_LEVEL_RUN_ASAN 1
#endif

namespace {

struct Result {
    int code = -1;
    std::string out;
};

// Standard output only, or with standard error after it when asked.
Result RunTool(const std::string& args, bool withErrors = false, const std::string& program = ZTP_LEVEL_RUN) {
    std::string command = program + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0) result.out.append(block, n);
    int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(LevelRun, MasksGiveTheSameLinesEveryRun) {
    std::string masks = levels_test::TempFile("masks.txt", "3 0\n\n10 0x2\n5 6\n");
    std::string level = levels_test::FixturePath("full_v16.nubbo");
    Result first = RunTool(level + " --masks " + masks);
    Result second = RunTool(level + " --masks " + masks);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.out, second.out);
    std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 20u);
    std::regex tick("tick ([0-9]+) [0-9a-f]{8}");
    for (size_t i = 0; i < 18; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, tick)) << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(i + 1));
    }
    EXPECT_EQ(lines[18].rfind("state ", 0), 0u);
    EXPECT_EQ(lines[19], "not won after 18 ticks");
}

TEST(LevelRun, TicksAndPhysicsTwo) {
    std::string level = levels_test::FixturePath("physics2_v16.nubbo");
    Result run = RunTool(level + " --ticks 4 --physics 2");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(Lines(run.out).size(), 6u);
    EXPECT_EQ(Lines(run.out).back(), "not won after 4 ticks");
    Result none = RunTool(level + " --physics 2");
    EXPECT_EQ(none.out.rfind("state ", 0), 0u);
    EXPECT_EQ(Lines(none.out).back(), "not won after 0 ticks");
}

// A current-format level of physics 2 with a crate, which physics 1 refuses.
std::string CrateLevel() {
    std::unique_ptr<World> world = test_world::MakeWorld({"#######", "#R.C.N#", "#######"}, 2);
    LevelFileParts parts;
    parts.world = world->WriteWorld(1, nullptr);
    gWorld = nullptr;
    return levels_test::TempFile("crates.quorlet", WriteLevelFile(parts));
}

// The level plays in the version it carries unless --physics says
// otherwise; a recording must play in the level's own version.
TEST(LevelRun, PlaysTheLevelsOwnPhysicsAndRecordsOnlyInIt) {
    const std::string crates = CrateLevel();
    const std::string old = levels_test::FixturePath("physics2_v16.nubbo");
    const std::string folder = MakeTempFolder("level_run_record_");
    const struct {
        std::string args;
        int code;
        const char* last;  // the last line of standard output; "" for none
    } cases[] = {
        {crates + " --ticks 3", 0, "not won after 3 ticks"},
        {crates + " --ticks 3 --physics 2", 0, "not won after 3 ticks"},
        {crates + " --ticks 3 --physics 1", 1, "Level refused: crates in a level of the original physics"},
        {crates + " --ticks 3 --physics 1 --record " + folder, 2, ""},
        {old + " --ticks 3 --physics 2 --record " + folder, 2, ""},
    };
    for (const auto& c : cases) {
        Result run = RunTool(c.args);
        EXPECT_EQ(run.code, c.code) << c.args;
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.last) << c.args;
    }
    // The refusal is one line, and nothing was recorded.
    Result refused = RunTool(old + " --ticks 3 --physics 2 --record " + folder, true);
    EXPECT_EQ(refused.out, "level_run: --record plays the level's own physics version 1, not --physics 2\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // An old-format file plays version 1 unless told otherwise.
    EXPECT_EQ(RunTool(old + " --ticks 40").out, RunTool(old + " --ticks 40 --physics 1").out);
    EXPECT_NE(RunTool(old + " --ticks 40").out, RunTool(old + " --ticks 40 --physics 2").out);
}

// A recording folder that cannot be written: one line that says so and why,
// exit code 1, before any tick.
TEST(LevelRun, ARecordingFolderThatCannotBeWrittenIsOneLine) {
    const std::string level = levels_test::FixturePath("physics2_v16.nubbo");
    const std::string blocker = levels_test::TempFile("not_a_folder.txt", "x");
    const struct {
        std::string folder;
        std::string why;  // the engine's line about the first failure
    } cases[] = {
        {"/proc/nope/recs", "failed to make dir /proc/nope"},
        {blocker + "/recs", "failed to make dir " + blocker},
    };
    for (const auto& c : cases) {
        Result run = RunTool(level + " --ticks 3 --record " + c.folder, true);
        EXPECT_EQ(run.code, 1) << c.folder;
        EXPECT_EQ(run.out, "level_run: can't write the recording folder " + c.folder + " (" + c.why + ")\n");
    }
}

// A recording that could not be written is told with the failure of its own
// write, not with an earlier one of the run (the level copy's): with no file
// size allowed, every write of bytes fails.
TEST(LevelRun, ARecordingThatCannotBeWrittenIsToldWithItsOwnFailure) {
    const std::string level = levels_test::FixturePath("physics2_v16.nubbo");
    const std::string folder = MakeTempFolder("level_run_fsize_");
    Result run = RunTool("-c \"trap '' XFSZ; ulimit -f 0; exec " + std::string(ZTP_LEVEL_RUN) + " " + level +
                             " --ticks 3 --record " + folder + " 2>&1 >/dev/null\"",
                         false, "sh");
    EXPECT_EQ(run.code, 1);
    const std::regex line("level_run: can't write the recording in " + folder + " \\(unable to create file " + folder +
                          "/[^/]+\\.qvxrec with error 27\\)\n");
    EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
}

// A run that fails before it records leaves nothing behind: not the
// recording folder, nor the folders the check that it can be written made.
TEST(LevelRun, ARunThatFailsBeforeRecordingMakesNoFolder) {
    const std::string root = MakeTempFolder("level_run_nothing_");
    const std::string damaged = levels_test::TempFile("damaged_rec.quorlet", std::string("QVXL\0\x0a\xff\xff", 8));
    const std::string old = levels_test::FixturePath("physics2_v16.nubbo");
    const struct {
        std::string args;
        int code;
        const char* line;
    } cases[] = {
        {damaged + " --ticks 3 --record " + root + "/a/recs", 1, "Level refused: the file is damaged\n"},
        {damaged + " --ticks 3 --record " + root, 1, "Level refused: the file is damaged\n"},
        {old + " --ticks 3 --physics 2 --record " + root + "/a/recs", 2,
         "level_run: --record plays the level's own physics version 1, not --physics 2\n"},
    };
    for (const auto& c : cases) {
        Result run = RunTool(c.args, true);
        EXPECT_EQ(run.code, c.code) << c.args;
        EXPECT_EQ(run.out, c.line) << c.args;
        EXPECT_TRUE(std::filesystem::is_empty(root)) << c.args;
    }
    // A run that records makes the folder.
    Result recorded = RunTool(old + " --ticks 3 --record " + root + "/a/recs");
    EXPECT_EQ(recorded.code, 0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/recs/levels"));
}

// A file the game refuses: its refusal line alone, no tick, exit code 1.
TEST(LevelRun, RefusedLevelsExitWithOneAndRunNoTick) {
    std::string random;
    uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        random.push_back(static_cast<char>(x >> 24));
    }
    const struct {
        std::string level;
        const char* line;
    } cases[] = {
        {std::string(ZTP_SOURCE_DIR) + "/data/levels/NOVICELEVEL.txt", "Level refused: the file can't be read"},
        {levels_test::TempFile("random.nubbo", random), "Level refused: the file can't be read"},
        {levels_test::TempFile("damaged.quorlet", std::string("QVXL\0\x0a\xff\xff", 8)),
         "Level refused: the file is damaged"},
    };
    for (const auto& c : cases) {
        Result run = RunTool(c.level + " --ticks 5");
        EXPECT_EQ(run.code, 1) << c.level;
        EXPECT_EQ(run.out, std::string(c.line) + "\n") << c.level;
    }
}

#ifndef ZTP_LEVEL_RUN_ASAN
// A grid the memory left can't hold refuses the level: its line, exit 1.
TEST(LevelRun, ALevelTooBigForTheMemoryIsRefused) {
    // 8192 x 8192 cells of physics 2, the most the format allows.
    const std::string level = levels_test::TempFile(
        "huge.quorlet", std::string("QVXL\0\x0a\x0e\x08\x01\x10\x02\x32\x06\x08\x80\x40\x10\x80\x40\x3a\x00", 21));
    Result run = RunTool("-c 'ulimit -v 300000; exec " + std::string(ZTP_LEVEL_RUN) + " " + level + " --ticks 3 2>&1'",
                         false, "sh");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Level refused: the level is too big for the memory left\n");
}
#endif

#ifdef ZTP_BUILTIN_DATA
// The stored input that wins NOVICELEVEL: cut one tick before its win it
// does not win, cut at the win it does.
TEST(LevelRun, SaysAtWhichTickTheLevelWasWon) {
    std::string level = std::string(ZTP_BUILTIN_DATA) + "/NOVICELEVEL.nubbo";
    std::string moves = std::string(ZTP_SOURCE_DIR) + "/data/levels/NOVICELEVEL.moves";
    Result full = RunTool(level + " --masks " + moves);
    ASSERT_EQ(full.code, 0);
    std::smatch m;
    std::string last = Lines(full.out).back();
    ASSERT_TRUE(std::regex_match(last, m, std::regex("won at tick ([0-9]+)"))) << last;
    const size_t wonAt = std::stoul(m[1].str());
    ASSERT_GT(wonAt, 1u);

    // The same masks, one per line.
    std::vector<std::string> masks;
    std::ifstream in(moves);
    size_t count = 0;
    std::string mask;
    while (in >> count >> mask) masks.insert(masks.end(), count, mask);
    ASSERT_GE(masks.size(), wonAt);
    auto cut = [&masks](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += "1 " + masks[i] + "\n";
        return levels_test::TempFile("cut_" + std::to_string(n) + ".txt", text);
    };
    Result at = RunTool(level + " --masks " + cut(wonAt));
    EXPECT_EQ(Lines(at.out).back(), "won at tick " + std::to_string(wonAt));
    Result before = RunTool(level + " --masks " + cut(wonAt - 1));
    EXPECT_EQ(Lines(before.out).back(), "not won after " + std::to_string(wonAt - 1) + " ticks");
}
#endif

#ifdef ZTP_BUILTIN_DATA
// How many of a recording's keyframes hold the hash a plain run printed after
// the same tick (keyframes counts them all).
int KeyframesMatched(const std::string& runOut, const std::string& recording, int& keyframes) {
    std::map<uint32_t, std::string> hashes;
    for (const std::string& line : Lines(runOut)) {
        char hash[16];
        unsigned tick = 0;
        if (std::sscanf(line.c_str(), "tick %u %8s", &tick, hash) == 2) hashes[tick] = hash;
    }
    const std::string bytes = levels_test::ReadBytes(recording);
    Recording read;
    std::string refusal;
    EXPECT_TRUE(ReadRecording(bytes.data(), bytes.size(), recording, read, &refusal)) << refusal;
    int matched = 0;
    keyframes = 0;
    for (size_t i = 0; i < read.records.size(); ++i) {
        const ReplayRecord& rec = read.records[i];
        if (rec.kind != 'T' || !rec.hasKeyframe) continue;
        char recorded[16];
        std::snprintf(recorded, sizeof recorded, "%08x", rec.keyHash);
        if (hashes[rec.tick] == recorded) ++matched;
        ++keyframes;
    }
    return matched;
}

// Without --record, every built-in level plays its stored input as the game
// plays it, camera and all: its hash after each tick is the one its
// recording's keyframes hold.
TEST(LevelRun, PlainRunsGiveTheHashesOfTheRecordingsKeyframes) {
    const std::string fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZTP_SOURCE_DIR) + "/data/levels")) {
        if (entry.path().extension() != ".moves") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++levels;
        Result run = RunTool(std::string(ZTP_BUILTIN_DATA) + "/" + name + ".nubbo --masks " + entry.path().string());
        ASSERT_EQ(run.code, 0);
        int keyframes = 0;
        EXPECT_EQ(KeyframesMatched(run.out, fixtures + name + ".qvxrec", keyframes), keyframes);
        EXPECT_GT(keyframes, 0);
    }
    EXPECT_EQ(levels, 11);
}

// The recording a --record run wrote in folder.
std::string RecordedIn(const Result& recorded, const std::string& folder) {
    return folder + "/" + Lines(recorded.out).back().substr(std::string("recorded ").size());
}

// A recording's "resolution" header; "unreadable" for a file that is none.
std::string ResolutionOf(const std::string& recording) {
    const std::string bytes = levels_test::ReadBytes(recording);
    Recording made;
    std::string refusal;
    if (!ReadRecording(bytes.data(), bytes.size(), recording, made, &refusal)) return "unreadable: " + refusal;
    return made.Header("resolution");
}

// A play recorded in a wider window (the game in 1600 x 600 records camera
// 853): --camera plays with that width, --camera-of takes it from the
// recording, and either run's hashes are its keyframes', where the plain
// 569 parts from them on the levels whose objects wake by the camera.
TEST(LevelRun, TheCameraIsGivenOrReadFromTheRecording) {
    const std::string bundle = std::string(ZTP_BUILTIN_DATA) + "/..";
    int partedAt569 = 0;
    for (const auto& [name, gameType] : {std::pair{"ELECTRICMAYHEM", 5}, std::pair{"GIRDERLAND", 7}}) {
        SCOPED_TRACE(name);
        const std::string folder = MakeTempFolder("level_run_camera_");
        const std::string masks = std::string(ZTP_SOURCE_DIR) + "/data/levels/" + name + ".moves";
        const std::string level = std::string(ZTP_BUILTIN_DATA) + "/" + name + ".nubbo --masks " + masks;
        Result recorded = RunTool(std::string("data://") + name + ".nubbo --masks " + masks + " --record " + folder +
                                  " --bundle " + bundle + " --game-type " + std::to_string(gameType) + " --camera 853");
        ASSERT_EQ(recorded.code, 0);
        const std::string recording = RecordedIn(recorded, folder);
        EXPECT_EQ(ResolutionOf(recording), "853x320");

        const Result given = RunTool(level + " --camera 853");
        const Result read = RunTool(level + " --camera-of " + recording);
        ASSERT_EQ(given.code, 0);
        EXPECT_EQ(read.code, 0);
        EXPECT_EQ(read.out, given.out);
        int keyframes = 0;
        EXPECT_EQ(KeyframesMatched(read.out, recording, keyframes), keyframes);
        EXPECT_GT(keyframes, 0);
        const Result plain = RunTool(level);
        ASSERT_EQ(plain.code, 0);
        if (KeyframesMatched(plain.out, recording, keyframes) < keyframes) ++partedAt569;
        EXPECT_EQ(plain.out, RunTool(level + " --camera 569").out);
        // Another level's hashes are no keyframes of it: refused.
        const std::string other = std::string(ZTP_BUILTIN_DATA) + "/NOVICELEVEL.nubbo --ticks 1";
        const Result refused = RunTool(other + " --camera-of " + recording);
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_GT(partedAt569, 0);
}

// A recording of a physics 2 level names no camera width: its level plays at
// 569 whatever the window, so --camera-of takes it and the run's hashes are
// its keyframes'. On another level (one of physics 1, which would need a
// width) it is refused as no play of that level.
TEST(LevelRun, ARecordingOfPhysicsTwoNamesNoWidthAndPlaysAt569) {
    const std::string crates = CrateLevel();
    const std::string folder = MakeTempFolder("level_run_physics2_");
    const std::string masks = " --masks " + levels_test::TempFile("physics2_masks.txt", "250 0\n200 0x2\n250 0x1\n");
    const Result recorded = RunTool(crates + masks + " --record " + folder);
    ASSERT_EQ(recorded.code, 0);
    const std::string recording = RecordedIn(recorded, folder);
    EXPECT_EQ(ResolutionOf(recording), "");

    const Result read = RunTool(crates + masks + " --camera-of " + recording);
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.out, RunTool(crates + masks).out);
    int keyframes = 0;
    EXPECT_EQ(KeyframesMatched(read.out, recording, keyframes), keyframes);
    EXPECT_GT(keyframes, 0);

    const std::string old = levels_test::FixturePath("physics2_v16.nubbo");
    const Result refused = RunTool(old + " --ticks 3 --camera-of " + recording, true);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(
        Lines(refused.out).front().rfind("level_run: the recording " + recording + " is no play of this level: ", 0),
        0u)
        << refused.out;
}
#endif

TEST(LevelRun, BadCommandLinesExitWithTwo) {
    std::string level = levels_test::FixturePath("full_v16.nubbo");
    std::string badMasks = levels_test::TempFile("bad_masks.txt", "3 0\nthree 1\n");
    const std::string cases[] = {
        "",
        level + " --ticks",
        level + " --ticks -1",
        level + " --ticks 5x",
        level + " --ticks 3 --masks " + badMasks,
        level + " --masks " + badMasks,
        level + " --masks /no/such/masks",
        level + " --physics 3",
        level + " --speed 2",
        level + " " + level,
        "/no/such/level.nubbo --ticks 1",
        level + " --ticks 1 --camera 0",
        level + " --ticks 1 --camera 16385",
        level + " --ticks 1 --camera wide",
        level + " --ticks 1 --camera 853 --camera 853",
        level + " --ticks 1 --camera-of /no/such/run.qvxrec",
        level + " --ticks 1 --camera-of " + badMasks,
    };
    for (const std::string& args : cases) {
        Result run = RunTool(args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

}  // namespace

#endif
