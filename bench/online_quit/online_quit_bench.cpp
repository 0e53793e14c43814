// The game's end on SIGTERM while "ztp run=ID" waits for the level-sharing
// service (the game executable as a child on the display, the stand-in
// service on 127.0.0.1): from the signal to the exit, with the run's request
// never answered (0) and with its recording stopped halfway (1). Goal: the
// game gone within 0.5 s.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/backend_fixture.h"
#include "tests/support/game_child.h"
#include "tests/support/game_home.h"

namespace {

const std::string kBinary = std::string(ZTP_BIN_ROOT) + "/ztp";
const std::string kRun = "0f8e7d6c-5b4a-4321-8fed-0123456789ab";

// Forks and turns the child into the game; the parent gets the child's pid at once, or -1 if the
// fork failed. Everything set between fork and exec affects the child alone.
pid_t StartRun(const std::string& home, const std::string& url) {
    const pid_t pid = fork();
    if (pid == 0) {
        UseGameHome(home);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        // Variables inherited from the caller's shell could change what the game does, and a proxy
        // setting could divert its requests from the local service.
        for (const char* name : {"ZTP_FAST", "ZTP_REPLAY", "QVX_RUN", "QVX_VIEWER_CHECK", "QVX_RECORDINGS",
                                 "QVX_API_USER", "QVX_API_PASSWORD", "QVX_API_PATIENCE", "http_proxy", "https_proxy"})
            unsetenv(name);
        setenv("QVX_API_URL", url.c_str(), 1);
        const int out = open((home + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const std::string run = "run=" + kRun;
        execl(kBinary.c_str(), kBinary.c_str(), run.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stream buffers copied from
        // the benchmark process, which a plain exit would run a second time.
        _exit(127);
    }
    return pid;
}

// Waits for pid at most seconds; its wait status, or -1 (then it is killed).
int Ended(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child still runs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie is left behind.
            waitpid(pid, nullptr, 0);
            return -1;
        }
        // The polling step limits how finely the exit is timed: about 1 ms, small against the goal
        // of 500 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

void BM_QuitDuringATransfer(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under Xvfb (xvfb-run -a)");
        return;
    }
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/ztp-quit-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::string home = folder;
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) mkdir((home + sub).c_str(), 0700);
    // The controls chosen: the run starts at once.
    const std::string sandbox = home + "/data/QuorletVantorium/_sandbox";
    std::filesystem::create_directories(sandbox);
    std::ofstream(sandbox + "/settings.txt") << "Controls.Pick=false\n";
    {
        // Lives in an inner block so that it is destroyed before the folder holding its files is
        // removed.
        backend_fixture::BackendFixture service(home + "/service");
        const std::string recording =
            game_child::ReadFile(ZTP_SOURCE_DIR "/tests/fixtures/recordings/NOVICELEVEL.qvxrec");
        const bool hang = state.range(0) == 0;
        if (!service.Ready() || recording.empty()) {
            state.SkipWithError("no stand-in service or no recording");
        } else {
            service.Put("runs/" + kRun + ".json", R"({"player":"Zed","level":{"id":7}})");
            service.Put("runs/" + kRun + ".qvxrec", recording);
            // The first fault hits the request for the run's record, the second the download that
            // follows it. A recording of 1000 bytes would stall after 500.
            service.Faults(hang ? "{\"/api/v1/runs/" + kRun + "\":{\"hang\":true}}"
                                : "{\"/api/v1/runs/" + kRun +
                                      "/recording\":{\"stall_after\":" + std::to_string(recording.size() / 2) + "}}");
            for (auto _ : state) {
                // The transfer runs once the service has its request (the
                // run's record, then its recording).
                const size_t asked = service.Requests().size();
                const pid_t pid = StartRun(home, service.Base());
                // The service's request list grows over the iterations, so the wait is relative to
                // its length before the start: with 4 requests already listed, the stalled case
                // waits for 6, the hanging case for 5.
                if (pid < 0 || !service.WaitRequests(asked + (hang ? 1 : 2))) {
                    // A limit of zero seconds kills a child that is still running almost at once.
                    // The test for a positive pid matters: after a failed fork, kill(-1) would
                    // signal every process the user may reach.
                    if (pid > 0) Ended(pid, 0);
                    state.SkipWithError("the game asked the service nothing");
                    break;
                }
                const auto start = std::chrono::steady_clock::now();
                kill(pid, SIGTERM);
                // The limit is far above the goal, so a slow exit is measured as such and not cut
                // off.
                const int status = Ended(pid, 60);
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                // Ended's -1 is tested first because it is no real wait status. A child that dies
                // from SIGTERM itself fails WIFEXITED, so only a handled signal followed by exit
                // code 0 counts.
                if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    state.SkipWithError("the game did not end as a closed window ends it");
                    break;
                }
            }
        }
    }
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed cleanup leaves the results
    // standing.
    std::filesystem::remove_all(home, ignored);
}
// Manual time leaves out starting the game and waiting for its request. The iteration count is
// fixed because each one launches a whole process.
BENCHMARK(BM_QuitDuringATransfer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace
