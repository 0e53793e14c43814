// The 16-bit texture conversions, streamed quads under the software renderer
// (needs a display; run under xvfb-run) and writing a PNG.

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/math/graphics_types.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

// Times pixel conversion, a drawn and presented frame, and PNG writing, all on generated data.
// Picture returns the same bytes for the same size, so the conversion and PNG runs repeat exactly;
// its shifted term adds one every 512 bytes, which keeps the pattern from simply repeating. Only
// the quad benchmark starts the window and the graphics core, and it does so once per process.
std::vector<unsigned char> Picture(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    return pixels;
}

void BM_Convert2048(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const std::vector<unsigned char> pixels = Picture(2048, 2048);
    // Both formats take two bytes per pixel, so one output size serves either argument.
    std::vector<unsigned char> out(2048 * 2048 * 2);
    for (auto _ : state) {
        Graphics_Core::ConvertPixels(pixels.data(), 2048, 2048, format, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts the four-byte input, 16,777,216 bytes per pass, not the output of half
    // that size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Convert2048)->Arg(565)->Arg(4444)->Unit(benchmark::kMillisecond);

// Frames of 2,500 quads streamed in one indexed draw into the window, then
// presented; items per second = frames per second.
void BM_StreamedQuadsPerFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, so
    // the startup is remembered across calls. The flag is set last: a call that finds no display
    // leaves it false.
    static bool started = false;
    if (!started) {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("needs a display (xvfb-run)");
            return;
        }
        // Has to be in the environment before OS_Core::Startup runs.
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        Graphics_Core::Set2DCamera(800, 600);
        started = true;
    }
    const int quads = 2500;
    std::vector<Vertex2D> vertices(quads * 4);
    std::vector<uint16_t> indices;
    for (int q = 0; q < quads; ++q) {
        // The remainders keep each 20-unit quad inside the 800 x 600 camera: x is at most 779 + 20
        // = 799 and y at most 579 + 20 = 599. Quad 100 lands at (580, 80).
        const float x = static_cast<float>((q * 37) % 780), y = static_cast<float>((q * 53) % 580);
        const float xs[4] = {x, x + 20, x, x + 20}, ys[4] = {y, y, y + 20, y + 20};
        for (int c = 0; c < 4; ++c) {
            Vertex2D& v = vertices[q * 4 + c];
            v.x = xs[c];
            v.y = ys[c];
            v.color = PackVertexColor(static_cast<uint8_t>(q), 128, 200, 160);
        }
    }
    // 10,000 vertices: within reach of 16-bit indices.
    for (int q = 0; q < quads; ++q)
        for (int i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(q * 4 + i));
    for (auto _ : state) {
        Graphics_Core::Clear(0.1f, 0.1f, 0.2f, 1.0f);
        // The counts are 10,000 vertices and 5,000 triangles, the latter using three indices each,
        // 15,000 in all.
        Graphics_Core::DrawIndexedShape(vertices.data(), indices.data(), quads * 4, quads * 2, sizeof(Vertex2D));
        // Waits until GL has completed the drawing, so the time covers the rendering and not just
        // the queuing of commands.
        glFinish();
        Graphics_Core::Show();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamedQuadsPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePng480x320(benchmark::State& state) {
    const std::vector<unsigned char> pixels = Picture(480, 320);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/graphics_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/frame.png";
    for (auto _ : state) benchmark::DoNotOptimize(Graphics_Core::SaveImage_PNG(path.c_str(), pixels.data(), 480, 320));
    // rmdir removes only an empty folder, so the picture has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_WritePng480x320)->Unit(benchmark::kMillisecond);

}  // namespace
