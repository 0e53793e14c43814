// The game as a child process with wins left in highscores.pending by an
// earlier session: only a whole play of the content the game downloaded for
// the level goes to the fixture service as that level's run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "game/levels/level_sha256.h"
#include "game/online/json.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/game_home.h"
#include "tests/support/recording_sha.h"

namespace {

const char kToken[] = "tok-Pending-4711";
const std::string kBinary = ZTP_BINARY;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PendingRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        char folder[] = "/tmp/ztp-pending-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        std::filesystem::create_directories(Sandbox() + "/recordings");
        std::filesystem::create_directories(home + "/tmp");
    }
    void TearDown() override {
        Kill(SIGKILL);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    std::string Sandbox() const { return home + "/data/QuorletVantorium/_sandbox"; }
    // A recording of NOVICELEVEL (a fixture, named by its level's SHA-256 as
    // this game's are) under recordings/ as name, with the copy of its level
    // the game kept when it was won.
    std::string Recorded(const char* fixture, const std::string& name) const {
        const std::string recording =
            WithLevelSha256(ReadAll(std::string(ZTP_SOURCE_DIR "/tests/fixtures/recordings/") + fixture + ".qvxrec"),
                            ReadAll(ZTP_SOURCE_DIR "/tests/fixtures/recordings/levels/2c164df2.nubbo"));
        std::ofstream(Sandbox() + "/recordings/" + name, std::ios::binary) << recording;
        std::filesystem::create_directories(Sandbox() + "/recordings/levels");
        std::filesystem::copy_file(ZTP_SOURCE_DIR "/tests/fixtures/recordings/levels/2c164df2.nubbo",
                                   Sandbox() + "/recordings/levels/2c164df2.nubbo",
                                   std::filesystem::copy_options::overwrite_existing);
        return recording;
    }

    void Start(const std::string& url, int run) {
        // The token as an older version left it in the file.
        std::ofstream(Sandbox() + "/settings.txt") << "QVXSession=" << kToken << "\n";
        outFile = home + "/out" + std::to_string(run) + ".txt";
        pid = fork();
        if (pid == 0) {
            UseGameHome(home);
            setenv("TMPDIR", (home + "/tmp").c_str(), 1);
            for (const char* name : {"ZTP_FAST", "ZTP_REPLAY", "QVX_RUN", "ZTP_GLITCHTEST", "QVX_TOUCHTEST",
                                     "QVX_RECORDINGS", "QVX_API_USER", "QVX_API_PASSWORD", "http_proxy", "https_proxy",
                                     "DBUS_SESSION_BUS_ADDRESS", "QVX_PREVIEW_LEVEL"})
                unsetenv(name);
            setenv("QVX_API_URL", url.c_str(), 1);
            const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
            execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
    }
    void Kill(int signal) {
        if (pid <= 0) return;
        kill(pid, signal);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    template <class F>
    bool WaitFor(F done, int seconds = 90) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static int Posts(const backend_fixture::BackendFixture& fixture) {
        int posts = 0;
        for (const std::string& line : fixture.Requests()) {
            Json value;
            if (ParseJson(line, value) && value["method"].text == "POST" &&
                value["path"].text == "/api/v1/levels/12/runs")
                ++posts;
        }
        return posts;
    }

    std::string home, outFile;
    pid_t pid = -1;
};

}  // namespace

// A hand-edited line for community level 12 with a genuine NOVICELEVEL
// recording: an older game's line (NOVICELEVEL's 32-bit hash) and a line
// naming NOVICELEVEL's content by SHA-256, though the game downloaded other
// content for level 12. Neither is sent as level 12's run: both are set
// aside with a line, kept in the file as they were across a kill and the
// next start, and nothing reaches the service.
TEST_F(PendingRun, ALineForLevelTwelveSendsOnlyLevelTwelvesContent) {
    Recorded("NOVICELEVEL", "run-12.qvxrec");
    const std::string novice = ReadAll(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo");
    ASSERT_FALSE(novice.empty());
    std::filesystem::create_directories(Sandbox() + "/COMMUNITY64");
    const std::string twelve = "QVXL level twelve's own content";
    std::ofstream(Sandbox() + "/COMMUNITY64/12-" + LevelSha256(twelve) + ".quorlet") << twelve;
    backend_fixture::BackendFixture fixture(home + "/fixture", {"--token", kToken});
    ASSERT_TRUE(fixture.Ready());
    const std::string logFile = Sandbox() + "/logs/game.log";
    const std::pair<std::string, std::string> lines[] = {
        {"12 100 run-12.qvxrec 2c164df2\n",
         "it was won in an older version of the game, which didn't note the "
         "level's content"},
        {"12 100 run-12.qvxrec " + LevelSha256(novice) + "\n",
         "the game no longer has the content of the level it was won on"}};
    int run = 0;
    for (const auto& entry : lines) {
        // Named, not bound: a lambda below takes why.
        const std::string& line = entry.first;
        const std::string& why = entry.second;
        SCOPED_TRACE(line);
        std::ofstream(Sandbox() + "/highscores.pending") << line;
        for (int start = 0; start < 2; ++start) {
            std::filesystem::remove(logFile);
            Start(fixture.Base(), ++run);
            ASSERT_TRUE(WaitFor([&] { return ReadAll(logFile).find("is set aside: " + why) != std::string::npos; }))
                << ReadAll(outFile) << ReadAll(logFile);
            if (start == 0)
                Kill(SIGKILL);
            else
                Kill(SIGTERM);
            EXPECT_EQ(ReadAll(Sandbox() + "/highscores.pending"), line);
        }
    }
    EXPECT_EQ(Posts(fixture), 0);
    EXPECT_TRUE(fixture.Uploads().empty());
}

namespace {

// A pending win whose recording goes on from a save (the play before it in
// another file) is no whole play: the game's check verifies it from that
// save only, and the game drops it with a line and never sends it. A line
// of an older game, which names no level content, is set aside: kept, not
// sent.
TEST_F(PendingRun, ARunFromASaveIsNeverSent) {
    ASSERT_FALSE(Recorded("NOVICELEVEL_CARRIED", "run-12.qvxrec").empty());
    Recorded("NOVICELEVEL", "run-13.qvxrec");
    // The content the game downloaded for level 12: NOVICELEVEL as served.
    const std::string novice = ReadAll(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo");
    std::filesystem::create_directories(Sandbox() + "/COMMUNITY64");
    std::ofstream(Sandbox() + "/COMMUNITY64/12-" + LevelSha256(novice) + ".nubbo") << novice;
    std::ofstream(Sandbox() + "/highscores.pending")
        << "12 4567 run-12.qvxrec " + LevelSha256(novice) + "\n13 636 run-13.qvxrec\n";
    backend_fixture::BackendFixture fixture(home + "/fixture", {"--token", kToken});
    ASSERT_TRUE(fixture.Ready());
    Start(fixture.Base(), 1);
    const std::string logFile = Sandbox() + "/logs/game.log";
    for (const std::string told :
         {"Highscores: the win of level 12 isn't sent: it didn't check from the level's start",
          "Highscores: the win of level 13 (636 ticks, run-13.qvxrec) from an earlier session is set aside: it was "
          "won in an older version of the game, which didn't note the level's content"})
        ASSERT_TRUE(WaitFor([&] { return ReadAll(logFile).find(told) != std::string::npos; }))
            << ReadAll(outFile) << ReadAll(logFile);
    EXPECT_TRUE(WaitFor([&] { return ReadAll(Sandbox() + "/highscores.pending") == "13 636 run-13.qvxrec\n"; }, 10));
    Kill(SIGTERM);
    EXPECT_EQ(Posts(fixture), 0);
    EXPECT_TRUE(fixture.Uploads().empty());
}

}  // namespace
