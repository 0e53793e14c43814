// The preview of a built-in level from process start to exit (the game
// executable as a child on the display, goal: at most 1 s), and the
// picture's downscale from 480 x 320 to 100 x 100.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sprites/kesp_image.h"
#include "game/app/preview.h"
#include "tests/support/game_home.h"

namespace {

// Measures two costs: a whole run of the game in a child process, and an image downscale inside
// the benchmark's own process. BM_PreviewBuiltinLevel makes one temporary home that all its runs
// share, and RunPreview passes the child its settings through environment variables and waits for
// its exit status. Any status other than 0 ends the loop, and the home is deleted afterwards.
const std::string kBinary = std::string(ZTP_BIN_ROOT) + "/ztp";
const std::string kLevel = std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo";

// One preview run in the folder; its exit status (-1 when it did not exit).
int RunPreview(const std::string& home) {
    const std::string out = home + "/p.png";
    const pid_t pid = fork();
    // Environment changes made in this branch stay in the child, so the benchmark's own
    // environment is the same before every run.
    if (pid == 0) {
        UseGameHome(home);
        unsetenv("ZTP_FAST");
        unsetenv("ZTP_REPLAY");
        setenv("QVX_PREVIEW_LEVEL", kLevel.c_str(), 1);
        setenv("QVX_PREVIEW_FORMAT", "old", 1);
        setenv("QVX_PREVIEW_OUT", out.c_str(), 1);
        // Keeps the child's standard output out of the benchmark's report; if the open fails, the
        // run goes on with the inherited output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the parent, and 127 makes the caller see a failed
        // run.
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_PreviewBuiltinLevel(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under Xvfb (xvfb-run -a)");
        return;
    }
    char folder[] = "/tmp/ztp-preview-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::string home = folder;
    for (const char* sub : {"/data", "/config", "/cache"}) mkdir((home + sub).c_str(), 0700);
    for (auto _ : state) {
        if (RunPreview(home) != 0) {
            state.SkipWithError("the preview failed");
            break;
        }
    }
    std::system(("rm -rf '" + home + "'").c_str());
}
// The work happens in another process, whose CPU time is not the benchmark's own, so wall time is
// what counts.
BENCHMARK(BM_PreviewBuiltinLevel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ScaleDown(benchmark::State& state) {
    Image source(480, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            ImagePixel* p = source.GetPixelPtr(x, y);
            p->mR = static_cast<uint8_t>(x);
            p->mG = static_cast<uint8_t>(y);
            // x reaches 479, so the casts to 8 bits wrap: x = 300 is stored as 44 in mR.
            p->mB = static_cast<uint8_t>(x ^ y);
            p->mA = 255;
        }
    Image image;
    for (auto _ : state) {
        // ScaleDown works on image itself, so each pass needs the full-size picture back; that
        // copy is left out of the time.
        state.PauseTiming();
        image.CopyFrom(source);
        state.ResumeTiming();
        ScaleDown(image, 100, 100);
        benchmark::DoNotOptimize(image.mPixels);
    }
}
BENCHMARK(BM_ScaleDown)->Unit(benchmark::kMicrosecond);

}  // namespace
