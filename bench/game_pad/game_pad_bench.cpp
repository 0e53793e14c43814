// The controller-to-key hook runs every application update: with no pad, and
// with four pads (sticks pushed and a button held), the gamepad log off.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/host.h"
#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "tests/support/fake_pads.h"

namespace {

struct CountingApp : HostServices {
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

void BM_InjectControllerKeys(benchmark::State& state) {
    CountingApp app;
    ScopedHost scope(&app);
    FakePads fake;
    Input input;
    const int32_t keyDefaults[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    const int32_t padDefaults[9] = {0, 2, 1, 3, 10, 9, 4, 21, 6};
    std::copy(keyDefaults, keyDefaults + 12, gApp.mKeyBindings);
    std::copy(padDefaults, padDefaults + 9, gApp.mPadBindings);
    gApp.mUseController = true;
    gApp.mTouchControls = false;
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
