// The web menu's start-up and compositing costs. BM_MenuFirstPage runs
// "webmenu_view --first-page" on the start page as a child: opening the view
// to the first drawn frame of the page (goal: under 2 s under Xvfb).
// BM_MenuTextureUpload: a full 1280 x 720 upload and a 256 x 64 damaged
// rectangle into the composite texture.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

void BM_MenuFirstPage(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    const std::string command =
        std::string("ZTP_HIDDEN=1 ") + ZTP_WEBMENU_VIEW + " '" + ZTP_WEBMENU_DATA + "' --first-page 2>/dev/null";
    double total = 0.0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        if (!child) {
            state.SkipWithError("cannot start webmenu_view");
            return;
        }
        char line[256];
        int ms = -1;
        while (std::fgets(line, sizeof line, child))
            if (std::sscanf(line, "WEBMENU first page %d ms", &ms) == 1) break;
        pclose(child);
        if (ms < 0) {
            state.SkipWithError("no first page");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["first_page_ms"] = benchmark::Counter(total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MenuFirstPage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MenuTextureUpload(benchmark::State& state) {
    static int texture = -1;
    if (texture < 0) {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("needs a display (xvfb-run)");
            return;
        }
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        std::vector<unsigned char> clear(1280 * 720 * 4, 0);
        texture = Graphics_Core::LoadTexture(1280, 720, clear.data(), 0);
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<unsigned char> image(1280 * 720 * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        Graphics_Core::UpdateTextureBGRA(texture, 0, 0, w, h, image.data(), 1280 * 4);
        glFinish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_MenuTextureUpload)->Args({1280, 720})->Args({256, 64})->Unit(benchmark::kMicrosecond);

}  // namespace
