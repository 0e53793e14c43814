// The controller-to-key hook runs every application update: with no pad, and
// with four pads (sticks pushed and a button held), the gamepad log off.

#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/foundation/host.h"
#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/fake_pads.h"

namespace {

void BM_InjectControllerKeys(benchmark::State& state) {
    CountingApp app;
    ScopedHost scope(&app);
    FakePads fake;
    Input input;
    UseDefaultPadBindings();
    fake.pads.resize(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < fake.pads.size(); ++i) {
        fake.pads[i].Stick(i % 2 ? 0.75f : -0.6f, 0.3f);
        fake.pads[i].Hold(static_cast<int>(i));
    }
    unsigned char keys[Input_Core::kKeyCount];
    for (auto _ : state) {
        ++app.updates;
        std::memset(keys, 0, sizeof keys);
        InjectControllerKeys(keys);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_InjectControllerKeys)->Arg(0)->Arg(4);

}  // namespace
