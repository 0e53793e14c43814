// The game executable in its glitch test mode, run as a child on the test's
// display with a fresh home: the misuse answers, and the crates test with its
// transcript, its counts, its exit code and a clean standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/entities/crate.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/support/folder_contents.h"
#include "tests/support/game_child.h"
#include "tests/support/world_text.h"

namespace {

const std::string kBinary = ZTP_BINARY;

// Every scheme under one folder: "<root>/<scheme>/rest".
class FolderHost : public HostServices {
public:
    explicit FolderHost(const std::string& root) { mRoot = root; }
};

std::vector<std::string> GlitchLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("GLITCHTEST", 0) == 0) lines.push_back(line);
    return lines;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// What a sanitizer or a crash leaves on standard error.
bool SanitizerReport(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

class GlitchRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
        home = game_child::MakeHome("ztp-glitch");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        if (!home.empty()) std::system(("rm -rf '" + home + "'").c_str());
    }

    game_child::ChildRun Glitch(const char* name, const char* physics) {
        game_child::ChildRun run =
            game_child::Run(kBinary, home, {{"ZTP_FAST", "1"}, {"ZTP_GLITCHTEST", name}, {"ZTP_PHYSICS", physics}}, 55);
        EXPECT_FALSE(run.timedOut) << "the glitch test did not end in time";
        std::cout << "verdict line: " << run.LastLine() << " (exit " << run.status << ")\n";
        EXPECT_FALSE(SanitizerReport(run.err)) << run.err;
        return run;
    }

    std::string home;
};

TEST_F(GlitchRun, AnUnknownNameEndsAtStartWithTheKnownNames) {
    const game_child::ChildRun run = Glitch("Map", "2");
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = GlitchLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0],
              "GLITCHTEST unknown test \"Map\" (known: bossdoor, bosses2, energy, checkpoints, virus, dripcrash, "
              "slamwall, velcrospikes, leftedge, map, keys, teleoff, goosense, redbelts, crates, cancels, scripts)");
    EXPECT_EQ(run.LastLine(), lines[0]);
}

// Unset, Physics 1 and a text that is no number: the built-in level's own
// version 1. One run per case, each within the case's time limit.
class GlitchRunPhysics : public GlitchRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(GlitchRunPhysics, CratesNeedPhysics2) {
    const game_child::ChildRun run = Glitch("crates", GetParam());
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = GlitchLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0], "GLITCHTEST crates needs ZTP_PHYSICS=2");
}

INSTANTIATE_TEST_SUITE_P(Versions, GlitchRunPhysics, ::testing::Values(static_cast<const char*>(nullptr), "1", "abc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param == nullptr  ? "Unset"
                                                : info.param[0] == '1' ? "One"
                                                                       : "Text");
                         });

// A glitch test and the touch test play in folders of their own: the
// player's folders (settings, wins, levels, recordings, log) stay as they
// were, byte for byte, and nothing is added to them.
TEST_F(GlitchRun, ToolRunsLeaveThePlayersFilesAsTheyFoundThem) {
    const std::string folder = home + "/data/QuorletVantorium/_sandbox";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/EXTRALEVELS64' '" + folder + "/recordings' '" + home +
                           "/cache/QuorletVantorium'")
                              .c_str()),
              0);
    {
        std::ofstream(folder + "/settings.txt", std::ios::binary)
            << "Controls.Pick=false\r\nRemember_Name=ANN\r\nGame.Startups=41\r\nWIN_0=true\r\n";
    }
    { std::ofstream(folder + "/wins.json", std::ios::binary) << R"({"NOVICELEVEL":{"time":1234}})"; }
    { std::ofstream(folder + "/EXTRALEVELS64/Mine.quorlet", std::ios::binary) << "QVXL mine"; }
    const std::map<std::string, std::string> data = folder_contents::Of(home + "/data/QuorletVantorium");
    const std::map<std::string, std::string> cache = folder_contents::Of(home + "/cache/QuorletVantorium");
    const game_child::ChildRun glitch = Glitch("crates", "2");
    EXPECT_EQ(glitch.status, 0) << glitch.out;
    const game_child::ChildRun touch = game_child::Run(kBinary, home, {{"ZTP_FAST", "1"}, {"QVX_TOUCHTEST", ""}}, 55);
    EXPECT_EQ(touch.status, 0) << touch.out;
    EXPECT_EQ(folder_contents::Of(home + "/data/QuorletVantorium"), data);
    EXPECT_EQ(folder_contents::Of(home + "/cache/QuorletVantorium"), cache);
    // Their own files are where they say.
    EXPECT_FALSE(game_child::ReadFile(home + "/data/QuorletVantorium-selftest/_sandbox/touchtest.sav").empty());
}

TEST_F(GlitchRun, CratesPassAndPrintTheStoredTranscript) {
    const game_child::ChildRun run = Glitch("crates", "2");
    const std::vector<std::string> lines = GlitchLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(run.LastLine(), lines.back());
    EXPECT_EQ(lines.front(), "GLITCHTEST crates: the crates' rules, scenario by scenario");
    EXPECT_EQ(lines.back(), "GLITCHTEST crates PASSED");
    EXPECT_EQ(run.status, 0);
    const int fails = CountPrefix(lines, "GLITCHTEST   FAIL");
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(CountPrefix(lines, "GLITCHTEST   ok  "), 71);
    // No dump line; 68 titles (7 of them continue with "  ...") and the
    // save-and-restore one.
    EXPECT_EQ(CountPrefix(lines, "GLITCHTEST   ..      "), 0);
    EXPECT_EQ(CountPrefix(lines, "GLITCHTEST   ..     ..."), 7);
    EXPECT_EQ(CountPrefix(lines, "GLITCHTEST   ..   "), 69);
    EXPECT_EQ(lines[lines.size() - 6], "GLITCHTEST   ..   a save and restore in the middle of a push and of a fall");
    // The same bytes in every build.
    std::string stored = game_child::ReadFile(ZTP_GLITCH_TRANSCRIPT);
    std::string printed;
    for (const std::string& line : lines) printed += line + "\n";
    EXPECT_EQ(printed, stored);
    // Of its files only its log and its resume save stay behind: no
    // recording, no lock of one, nothing in the temporary folder.
    std::vector<std::string> left;
    for (const auto& [path, what] : folder_contents::Files(home + "/data/QuorletVantorium-selftest"))
        left.push_back(path);
    EXPECT_EQ(left, (std::vector<std::string>{"_sandbox/glitchtest.sav", "_sandbox/logs/game.log"}));
    EXPECT_TRUE(std::filesystem::is_empty(home + "/tmp"));
    // The resume save stays behind, and a Game resumes from it without the
    // test: the level of the crates' arena at Physics 2, its two crates.
    const std::string save = home + "/data/QuorletVantorium-selftest/_sandbox/glitchtest.sav";
    ASSERT_FALSE(game_child::ReadFile(save).empty());
    const std::string root = home + "/resume";
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/sandbox' '" + root + "/data' && cp '" + save + "' '" + root +
                           "/sandbox/' && cp '" + ZTP_BIN_ROOT + "/data/SHORTBOSSY.nubbo' '" + root + "/data/'")
                              .c_str()),
              0);
    FolderHost host(root);
    ScopedHost scopedHost{&host};
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    EXPECT_TRUE(Game::ResumeSaveExists(String("sandbox://glitchtest.sav")));
    gTempSaveName = String("glitchtest.sav");
    auto* game = new Game();
    game->mSaveName = gTempSaveName;
    EXPECT_TRUE(game->Load());
    gTempSaveName = String("");
    ASSERT_NE(gWorld, nullptr);
    EXPECT_EQ(gWorld->physics, 2);
    EXPECT_NE(gWorld->robot, nullptr);
    EXPECT_STREQ(game->mLevelPath.c(), "data://SHORTBOSSY.nubbo");
    int live = 0;
    for (Crate* crate : gWorld->crates) live += crate->IsKilled() ? 0 : 1;
    EXPECT_EQ(live, 2);
    delete game;
}

}  // namespace
