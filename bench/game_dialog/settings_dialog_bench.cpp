// The whole settings dialog built as MyApp::GoSettings builds it (the SETUP
// panel and the 30-row CONTROLS panel), on the application object that is
// not started, without sheets: the cost of the layouts themselves.
#include <benchmark/benchmark.h>

#include "engine/graphics/graphics_backend.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"

namespace {

void BM_BuildSettingsDialog(benchmark::State& state) {
    static GraphicsBackend nothing;
    gApp.mGraphics.SetBackend(&nothing);
    gApp.mGraphics.mPageSize.width = 569;
    gApp.mGraphics.mPageSize.height = 320;
    gApp.mTouchControls = false;
    for (auto _ : state) {
        GameSettingsDialog* dialog = gApp.GoSettings();
        benchmark::DoNotOptimize(dialog);
        delete dialog;
    }
    gApp.mGraphics.SetBackend(nullptr);
}
BENCHMARK(BM_BuildSettingsDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
