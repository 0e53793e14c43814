// The game as a child process: a win left in highscores.pending by an
// earlier session is checked by the game and sent to the fixture service
// with the check's figures; a kill while the upload waits keeps the line;
// the next start sends it once and deletes the file.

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

TEST_F(PendingRun, PendingWinSurvivesAKillAndIsSentOnceNextTime) {
    // A whole play up to its win: the one kind of run the game sends. The
    // line claims 4,567 ticks; the check finds 636.
    const std::string recording = Recorded("NOVICELEVEL", "run-12.qvxrec");
    ASSERT_FALSE(recording.empty());
    const std::string pending = "12 4567 run-12.qvxrec 2c164df2\n";
    std::ofstream(Sandbox() + "/highscores.pending") << pending;

    backend_fixture::BackendFixture fixture(home + "/fixture", {"--token", kToken});
    ASSERT_TRUE(fixture.Ready());
    fixture.Faults("{\"/api/v1/levels/12/runs\":{\"hang\":true}}");
    Start(fixture.Base(), 1);
    ASSERT_TRUE(WaitFor([&] { return Posts(fixture) == 1; })) << ReadAll(outFile);
    Kill(SIGKILL);
    EXPECT_EQ(ReadAll(Sandbox() + "/highscores.pending"), pending);

    fixture.Faults("{}");
    Start(fixture.Base(), 2);
    const std::string logFile = Sandbox() + "/logs/game.log";
    const std::string sent = "Highscores: sent the win of level 12: 200 : kept, to be checked";
    ASSERT_TRUE(WaitFor([&] { return ReadAll(logFile).find(sent) != std::string::npos; }))
        << ReadAll(outFile) << ReadAll(logFile);
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(Sandbox() + "/highscores.pending"); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Kill(SIGTERM);
    EXPECT_EQ(Posts(fixture), 2);
    const auto uploads = fixture.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(ReadAll(uploads[0]), recording);
    const std::string log = ReadAll(logFile);
    EXPECT_NE(log.find("Highscores: the win of level 12 (4567 ticks, run-12.qvxrec) from an earlier session is still "
                       "to be sent"),
              std::string::npos);
    EXPECT_NE(log.find("Highscores: the check of the win of level 12: PASSED run-12.qvxrec"), std::string::npos);
    EXPECT_NE(log.find("Highscores: sending the win of level 12 (636 ticks, run-12.qvxrec, " +
                       std::to_string(recording.size()) + " bytes)"),
              std::string::npos);
    // The token never reaches the console or the log.
    for (const std::string& text : {log, ReadAll(home + "/out1.txt"), ReadAll(home + "/out2.txt")})
        EXPECT_EQ(text.find(kToken), std::string::npos);
}

namespace {

// A pending win whose recording goes on from a save (the play before it in
// another file) is no whole play: the game's check verifies it from that
// save only, and the game drops it with a line and never sends it. A line
// of an older game, which names no level content, is dropped too.
TEST_F(PendingRun, ARunFromASaveIsNeverSent) {
    ASSERT_FALSE(Recorded("NOVICELEVEL_CARRIED", "run-12.qvxrec").empty());
    Recorded("NOVICELEVEL", "run-13.qvxrec");
    std::ofstream(Sandbox() + "/highscores.pending") << "12 4567 run-12.qvxrec 2c164df2\n13 636 run-13.qvxrec\n";
    backend_fixture::BackendFixture fixture(home + "/fixture", {"--token", kToken});
    ASSERT_TRUE(fixture.Ready());
    Start(fixture.Base(), 1);
    const std::string logFile = Sandbox() + "/logs/game.log";
    for (const std::string dropped :
         {"Highscores: the win of level 12 isn't sent: it didn't check from the level's start",
          "Highscores: the win of level 13 isn't sent: the game doesn't know which level's content it was won on"})
        ASSERT_TRUE(WaitFor([&] { return ReadAll(logFile).find(dropped) != std::string::npos; }))
            << ReadAll(outFile) << ReadAll(logFile);
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(Sandbox() + "/highscores.pending"); }, 10));
    Kill(SIGTERM);
    EXPECT_EQ(Posts(fixture), 0);
    EXPECT_TRUE(fixture.Uploads().empty());
}

}  // namespace
