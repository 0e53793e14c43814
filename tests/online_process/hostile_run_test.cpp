// "ztp run=ID" against a service that lies, breaks and sticks (the stand-in's
// rule table), one game started per shape in one home: the watcher is told
// the service's failure, within the patience (1 s here) while it waits,
// never that a stuck run isn't there; SIGTERM while it waits ends the game
// as a closed window does, without waiting for the transfer's own time
// limits; and the player's levels, saves, recordings and records stay byte
// for byte. (How soon the game ends is a figure of bench/online_quit.)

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
#include <map>
#include <string>
#include <thread>

#include "tests/support/backend_fixture.h"
#include "tests/support/game_child.h"
#include "tests/support/game_home.h"
#include "tests/support/players_files.h"

namespace {

const std::string kGame = ZTP_BINARY;
const std::string kRecordings = ZTP_SOURCE_DIR "/tests/fixtures/recordings/";

using game_child::ReadFile;

class HostileRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        char folder[] = "/tmp/ztp-hostile-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        for (const char* sub : {"/EXTRALEVELS64", "/PUBLISHING64", "/recordings"})
            std::filesystem::create_directories(Sandbox() + sub);
        std::filesystem::create_directories(home + "/tmp");
        std::ofstream(Sandbox() + "/settings.txt") << "Controls.Pick=false\n";
        // What the player has: a level with its record, test play and test
        // save, a community level's progress, a recording, a best time.
        std::ofstream(Sandbox() + "/EXTRALEVELS64/Seven.nubbo", std::ios::binary) << "the player's level";
        std::ofstream(Sandbox() + "/PUBLISHING64/Seven.txt") << "upload=555\nuploadstatus=pending\n";
        std::ofstream(Sandbox() + "/PUBLISHING64/Seven.qvxrec") << "the test play";
        std::ofstream(Sandbox() + "/MLTEST-Seven.sav") << "the test save";
        std::ofstream(Sandbox() + "/PZRESUME-7.sav") << "level 7's progress";
        std::ofstream(Sandbox() + "/recordings/20250101-000000-000_level7.qvxrec") << "a play";
        std::ofstream(Sandbox() + "/HS64_3.HS") << "NAME0=ann\r\nSCORE0=300\r\n";
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        if (!HasFailure()) std::filesystem::remove_all(home, ignored);
    }
    std::string Sandbox() const { return home + "/data/QuorletVantorium/_sandbox"; }
    std::string Log() const { return ReadFile(Sandbox() + "/logs/game.log"); }
    // The starts the settings file counts: each start counts itself, and its
    // settings are written as the game ends (-1: no count in the file).
    int Startups() const {
        const std::string settings = ReadFile(Sandbox() + "/settings.txt");
        const size_t at = settings.find("Game.Startups=");
        return at == std::string::npos ? -1 : std::atoi(settings.c_str() + at + 14);
    }

    // patience: QVX_API_PATIENCE, in seconds.
    void Start(const std::string& url, const std::string& id, int patience = 1) {
        out = home + "/out-" + id + ".txt";
        ++starts;
        pid = fork();
        if (pid == 0) {
            UseGameHome(home);
            setenv("TMPDIR", (home + "/tmp").c_str(), 1);
            for (const char* name : {"ZTP_FAST", "ZTP_REPLAY", "QVX_RUN", "QVX_VIEWER_CHECK", "QVX_RECORDINGS",
                                     "QVX_API_USER", "QVX_API_PASSWORD", "http_proxy", "https_proxy"})
                unsetenv(name);
            setenv("QVX_API_URL", url.c_str(), 1);
            setenv("QVX_API_PATIENCE", std::to_string(patience).c_str(), 1);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
            const std::string run = "run=" + id;
            execl(kGame.c_str(), kGame.c_str(), run.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
    }
    // Waits for a log line after from (bounded); the milliseconds it took.
    long WaitForLine(const std::string& line, size_t from, int seconds = 30) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            const std::string log = Log();
            if (log.size() > from && log.find(line, from) != std::string::npos)
                return static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // SIGTERM; whether the game ended within seconds (else TearDown kills
    // it). It ends as when its window is closed: exit status 0.
    bool Quit(int seconds = 10) {
        const auto start = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadFile(out);
        return true;
    }

    std::string home, out;
    pid_t pid = -1;
    int starts = 0;
};

}  // namespace

TEST_F(HostileRun, EveryFailureIsTheServicesAndThePlayersFilesStay) {
    backend_fixture::BackendFixture service(home + "/service");
    ASSERT_TRUE(service.Ready());
    const std::string recording = ReadFile(kRecordings + "NOVICELEVEL.qvxrec");
    ASSERT_FALSE(recording.empty());
    const std::string record = R"({\"player\":\"Zed\",\"level\":{\"id\":7}})";
    struct Case {
        const char* step;  // where the rule applies: "", "/recording" or "/level"
        const char* rule;
        const char* told;  // the last thing the watcher is told
    };
    const Case cases[] = {
        {"", R"({"status":500,"body":"REC"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (500)."},
        {"", R"({"status":301,"body":"REC"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (301)."},
        {"/recording", R"({"status":503,"body":"<html>Service Unavailable</html>"})",
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (503)."},
        {"/level", R"({"status":404,"body":"<html>Not Found</html>"})", "THE REPLAY'S LEVEL COULDN'T BE LOADED."},
        {"/recording", R"({"cut":true})", "THE DOWNLOAD FROM THE LEVEL-SHARING SERVICE WAS CUT OFF."},
        {"", R"({"hang":true})", "THE LEVEL-SHARING SERVICE ISN'T ANSWERING."},
    };
    std::string faults = "{";
    for (size_t i = 0; i < std::size(cases); ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "0f8e7d6c-5b4a-4321-8fed-%012zu", i);
        service.Put(std::string("runs/") + id + ".json", R"({"player":"Zed","level":{"id":7}})");
        service.Put(std::string("runs/") + id + ".qvxrec", recording);
        service.Put(std::string("runs/") + id + ".level", "LEVEL");
        std::string rule = cases[i].rule;
        const size_t at = rule.find("\"REC\"");
        if (at != std::string::npos) rule.replace(at, 5, std::string("\"") + record + "\"");
        faults += std::string(i ? "," : "") + "\"/api/v1/runs/" + id + cases[i].step + "\":" + rule;
    }
    service.Faults(faults + "}");
    const std::map<std::string, std::string> before = PlayersFiles(Sandbox());

    for (size_t i = 0; i < std::size(cases); ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "0f8e7d6c-5b4a-4321-8fed-%012zu", i);
        SCOPED_TRACE(cases[i].rule);
        const size_t from = Log().size();
        Start(service.Base(), id);
        const std::string told = std::string("Viewer: the watcher is told: ") + cases[i].told;
        ASSERT_GE(WaitForLine(told, from), 0) << Log().substr(from) << ReadFile(out);
        const std::string said = Log().substr(from);
        // A failure is the service's, never a run that isn't there.
        EXPECT_EQ(said.find("ISN'T THERE"), std::string::npos) << said;
        EXPECT_EQ(said.find("CAN'T BE PLAYED"), std::string::npos) << said;
        if (std::string(cases[i].rule).find("hang") != std::string::npos) {
            // Told within the patience that it waits, then that the service
            // isn't answering.
            const size_t waiting = said.find(
                "Viewer: the watcher is told: THE LEVEL-SHARING SERVICE HASN'T ANSWERED YET. STILL WAITING FOR THE "
                "REPLAY.");
            EXPECT_NE(waiting, std::string::npos) << said;
            EXPECT_LT(waiting, said.find(told));
            EXPECT_TRUE(Quit());
            // SIGTERM while the request hangs ends the game as a closed
            // window does (its settings written, status 0), not when the
            // transfer gives up: with this patience the transfer's own
            // limits are 30 s to connect or stall and 120 s in all, and the
            // game must be gone within a third of the shortest.
            const int patience = 10;
            const size_t asked = service.Requests().size();
            Start(service.Base(), id, patience);
            ASSERT_TRUE(service.WaitRequests(asked + 1)) << ReadFile(out);
            EXPECT_TRUE(Quit(patience)) << "the game still ran " << patience << " s after SIGTERM";
            EXPECT_EQ(Startups(), starts);
            continue;
        }
        EXPECT_TRUE(Quit());
    }
    EXPECT_EQ(PlayersFiles(Sandbox()), before);
}

// A service that answers slowly: the watcher sees the bytes come, and the
// run plays once they have.
TEST_F(HostileRun, ASlowRunIsToldWithItsBytesAndThenPlays) {
    backend_fixture::BackendFixture service(home + "/service");
    ASSERT_TRUE(service.Ready());
    const std::string id = "0f8e7d6c-5b4a-4321-8fed-cba987654321";
    const std::string recording = ReadFile(kRecordings + "NOVICELEVEL.qvxrec");
    service.Put("runs/" + id + ".json", R"({"player":"Zed","level":{"id":7}})");
    service.Put("runs/" + id + ".qvxrec", recording);
    service.Put("runs/" + id + ".level", ReadFile(ZTP_BIN_ROOT "/data/NOVICELEVEL.nubbo"));
    service.Faults("{\"/api/v1/runs/" + id + "/recording\":{\"trickle\":" + std::to_string(recording.size() / 3 + 1) +
                   "}}");
    const std::map<std::string, std::string> before = PlayersFiles(Sandbox());
    Start(service.Base(), id);
    const long told =
        WaitForLine("Viewer: the watcher is told: THE LEVEL-SHARING SERVICE IS SLOW. THE REPLAY'S RECORDING: ", 0);
    ASSERT_GE(told, 0) << Log();
    EXPECT_NE(Log().find(" OF " + std::to_string(recording.size()) + " BYTES SO FAR."), std::string::npos) << Log();
    ASSERT_GE(WaitForLine("Level: started sandbox://replayview_", 0), 0) << Log();
    EXPECT_TRUE(Quit());
    EXPECT_EQ(Startups(), 1);
    // The viewer's own files may be left by the end at a signal; the
    // player's are as they were.
    std::map<std::string, std::string> after = PlayersFiles(Sandbox());
    for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("replayview_", 0) == 0 ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, before);
}
