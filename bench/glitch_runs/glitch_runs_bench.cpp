// The crates glitch test from process start to exit (the game executable as
// a child on the display, a fresh home for every run; goal: at most 3 s in
// the normal build).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/game_child.h"

namespace {

const std::string kBinary = std::string(ZTP_BIN_ROOT) + "/ztp";

void BM_GlitchCrates(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under Xvfb (xvfb-run -a)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = game_child::MakeHome("ztp-glitch-bench");
        state.ResumeTiming();
        const game_child::ChildRun run =
            game_child::Run(kBinary, home, {{"ZTP_FAST", "1"}, {"ZTP_GLITCHTEST", "crates"}, {"ZTP_PHYSICS", "2"}}, 60);
        state.PauseTiming();
        std::system(("rm -rf '" + home + "'").c_str());
        state.ResumeTiming();
        if (run.status != 0) {
            state.SkipWithError("the crates test did not pass");
            break;
        }
    }
}
BENCHMARK(BM_GlitchCrates)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
