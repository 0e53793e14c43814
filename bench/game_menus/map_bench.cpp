// The level map of the in-game menu drawn over a 200 x 200 Physics 2 level
// that has been seen everywhere, with tubes, markers and crates, through a
// renderer that only counts: the draw calls and heap allocations per frame
// once warm. The generated sheets are read from the build's bin folder (two
// folders above this program, or "ZTP_BIN_ROOT").

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/bench_host.h"
#include "bench/support/counting_backend.h"
#include "bench/support/malloc_count.h"
#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/app/in_game_menu.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/crate.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

std::string BinRoot() {
    // An empty variable counts as unset.
    if (const char* root = std::getenv("ZTP_BIN_ROOT"); root && *root) return root;
    char exe[4096];
    // readlink writes no terminator, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "bin";
    std::string path(exe, static_cast<size_t>(n));
    // The first cut removes the program's name, the next two its folders: /b/x/y/prog becomes /b,
    // and the result is /b/bin.
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of('/'));
    return path + "/bin";
}

// Fonts come from the play sheet, so PlayFont returns null for every role while that sheet does
// not exist.
struct BenchServices : GameServices {
    Font* PlayFont(int role) override {
        if (!gBundle_Play) return nullptr;
        if (role == kCaptionFont) return &gBundle_Play->mCaptionFont;
        if (role == kCaptionOutlineFont) return &gBundle_Play->mCaptionOutlineFont;
        return nullptr;
    }
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = 569;
        h = 320;
        mx = 0.0f;
        my = 0.0f;
    }
};

// Blocks in bands of several kinds (so that areas meet and outline), tubes
// along every eighth row with their markers, a crate in every 13th cell of
// some rows and marker kinds sprinkled over the marks layer.
void Fill(World& world, int size) {
    world.InitializeGrid(size, size);
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    // The parentheses zero the array, so cells outside the tube rows keep mark 0.
    world.tubeMarks = new uint8_t[count]();
    static const uint32_t kCodes[] = {1, 2, 14, 16, 18, 32, 59};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * size;
            uint32_t code = 0;
            // Every sixth row and every ninth column is filled, and the kind changes from one 9 x
            // 6 block of cells to the next. At x = 20, y = 12 the index is (2 + 2) % 7 = 4, which
            // gives code 18.
            if (y % 6 == 0 || x % 9 == 0) code = kCodes[(x / 9 + y / 6) % 7];
            *world.GetGridPtr(x, y) = code;
            // Tubes run along rows 4, 12, 20 and so on, broken at each filled column.
            if (y % 8 == 4 && x % 9 != 0) {
                world.tubeMarks[i] = static_cast<uint8_t>(1 + (x % 2));
                world.objectMarks[i] = 0x80;
            }
            // These rows are odd and the tube rows even, so no cell gets both this value and 0x80.
            // The value runs from 1 to 13: x = 16 gives 1 + 2 = 3.
            if (y % 6 == 3 && x % 7 == 2) world.objectMarks[i] |= static_cast<uint8_t>(1 + (x / 7) % 13);
            *world.GetMapPtr(x, y) = world.IsMapMarkable(x, y);
        }
    }
    // Rows 2, 8, 14 and so on miss the filled rows, and the test on x skips filled columns such as
    // x = 27, so crates land only in cells with code 0.
    for (int y = 2; y < size; y += 6)
        for (int x = 1; x < size; x += 13)
            if (x % 9 != 0) world.AddCrate(world.GridToWorld(x, y));
    // At size 200 the robot stands at (101, 101), which is neither in a filled row or column nor
    // on a tube.
    Robot* robot = new Robot();
    robot->position = world.GridToWorld(size / 2 + 1, size / 2 + 1);
    world.robot = robot;
    world.objects.Add(robot);
}

void BM_DrawMap(benchmark::State& state, int size) {
    App app;
    Graphics& g = app.mGraphics;
    CountingBackend core;
    g.SetBackend(&core);
    g.mPageSize = Graphics::IntSize{569, 320};
    BenchHost host{BinRoot()};
    ScopedHost hostScope(&host);
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics spritesScope(&sprites);
    BenchServices services;
    ScopedGameServices servicesScope(&services);
    gMath.Go();
    // The sheets are made and loaded after the host and the sprite graphics are in place, because
    // loading needs both.
    auto tiles = std::make_unique<Bundle_Tiles>();
    auto play = std::make_unique<Bundle_Play>();
    tiles->Load();
    play->Load();
    // A failed load skips the measurement but still runs the clean-up at the end of the function.
    if (!tiles->mLoaded || !play->mLoaded) {
        state.SkipWithError("the generated sheets were not found under the bin folder");
    } else {
        // The override is in force only while the World is constructed, then gets its former value
        // back, so other code in the process does not see it.
        int savedPhysics = gPhysicsVersionOverride;
        gPhysicsVersionOverride = 2;
        auto world = std::make_unique<World>();
        gPhysicsVersionOverride = savedPhysics;
        const long beforeFill = gBenchMallocs.load(std::memory_order_relaxed);
        Fill(*world, size);
        // The counter at work: making the level allocates.
        state.counters["allocations_making_level"] =
            static_cast<double>(gBenchMallocs.load(std::memory_order_relaxed) - beforeFill);
        {
            // The inner scope destroys the menu before the world it draws is released.
            InGameMenu menu;
            menu.x = 0.0f;
            menu.y = 0.0f;
            menu.w = 569.0f;
            menu.h = 320.0f;
            menu.mMapMode = true;
            auto frame = [&] {
                ++host.updates;
                g.BeginRender();
                menu.DrawMap();
                // Flushing inside the frame makes sprites still held in the batch count among this
                // frame's draws.
                g.FlushDrawBuffer();
                g.EndRender();
            };
            // Three untimed frames let buffers reach their working size; the draw count is reset
            // after them, so the averages describe warm frames only.
            for (int i = 0; i < 3; ++i) frame();
            long allocations = 0, frames = 0;
            core.draws = 0;
            for (auto _ : state) {
                // The counter is read right around the frame, so allocations made elsewhere in the
                // loop are left out.
                const long before = gBenchMallocs.load(std::memory_order_relaxed);
                frame();
                allocations += gBenchMallocs.load(std::memory_order_relaxed) - before;
                ++frames;
            }
            // Guards the divisions in case the loop body never ran.
            if (frames > 0) {
                state.counters["allocations_per_frame"] =
                    static_cast<double>(allocations) / static_cast<double>(frames);
                state.counters["draws_per_frame"] = static_cast<double>(core.draws) / static_cast<double>(frames);
            }
        }
        // The world goes first, while the sheets and the backend still exist.
        world.reset();
    }
    tiles->Unload(true);
    play->Unload(true);
    // Both sheets are freed when the function returns, so the globals must not keep pointing at
    // them.
    gBundle_Tiles = nullptr;
    gBundle_Play = nullptr;
    // The backend is declared after the app and so is destroyed before it; detaching it keeps the
    // graphics from holding a dead pointer.
    g.SetBackend(nullptr);
}
BENCHMARK_CAPTURE(BM_DrawMap, 200x200, 200)->Unit(benchmark::kMicrosecond);

}  // namespace
