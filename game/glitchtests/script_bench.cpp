// "scriptbench": how long one-command level scripts take over regions of 1
// to 10000 cells of GIRDERLAND, the worst of 20 timings in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "game/app/my_app.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/world/script.h"
#include "game/world/world.h"

namespace {

// Wanted sizes, which Table() cuts down to what the level's grid can hold.
constexpr int kSizes[5] = {1, 10, 100, 1000, 10000};
// The table's heading spells out this number, so change both together.
constexpr int kPasses = 20;

// Runs the program and promotes its blocks; the microseconds it took.
double Timed(const Script::Program& program) {
    // A steady clock doesn't jump when the system time is set, so a difference can't come out
    // negative.
    const auto start = std::chrono::steady_clock::now();
    gWorld->RunScript(program);
    // Timed as well, since turning blocks into objects is part of the cost of scripts that place
    // red guys or pickups.
    gWorld->PromoteScriptBlocks();
    const auto end = std::chrono::steady_clock::now();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1000.0;
}

// Counts updates from the moment the app is loaded: idle at 29, the level at 49, and from 79 on
// the table as soon as there is a world with a robot. The table runs within a single update.
class ScriptBench : public CPU {
public:
    void Update() override {
        if (!gApp.mLoaded) return;
        const int n = mUpdates++;
        if (n == 29) gApp.GoIdle();
        if (n == 49) {
            LoadBuiltInLevel("GIRDERLAND");
            mNoWorld = 0;
        }
        if (n < 79) return;
        if (!gWorld || !gWorld->robot) {
            if (++mNoWorld >= kGlitchNoWorldLimit) GlitchLevelLost("scriptbench");
            return;
        }
        Table();
        std::printf("GLITCHTEST scriptbench PASSED\n");
        GlitchExit(0);
    }

private:
    static void Table() {
        World* world = gWorld;
        std::printf("GLITCHTEST scriptbench: microseconds for a script that changes N cells (the worst of 20)\n");
        std::printf("GLITCHTEST %8s %10s %10s %10s %10s %10s\n", "cells", "wall", "paint", "erase", "red guys",
                    "pickups");
        std::fflush(stdout);
        for (int size : kSizes) {
            // Fills whole rows where it can. On a grid 300 wide, 1000 cells become 300 by 3, which
            // is 900, so the table prints w * h and not the wanted size.
            const int w = std::min(world->gridWidth, size);
            const int h = std::max(1, std::min(world->gridHeight, size / std::max(w, 1)));
            double worst[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
            for (int pass = 0; pass < kPasses; ++pass) {
                // The programs are built outside Timed(), so building them isn't measured.
                const Script::Program wall = Script::RegionProgram(Script::kBaseBlock, 1, w, h);
                const Script::Program paint = Script::RegionProgram(Script::kPaint, 1, w, h);
                const Script::Program erase = Script::RegionProgram(Script::kErase, 0, w, h);
                const Script::Program guys = Script::RegionProgram(Script::kBaseBlock, 21, w, h);
                const Script::Program pickups = Script::RegionProgram(Script::kBaseBlock, 4, w, h);
                worst[0] = std::max(worst[0], Timed(wall));
                // Not timed; it makes sure that paint is measured on a region of walls. The timed
                // erase then clears them for the red guys.
                world->RunScript(wall);
                worst[1] = std::max(worst[1], Timed(paint));
                worst[2] = std::max(worst[2], Timed(erase));
                worst[3] = std::max(worst[3], Timed(guys));
                // Clears the red guys away between the timings, so that the pickups don't start in
                // a crowded region.
                world->RunScript(erase);
                world->objects.Update();
                worst[4] = std::max(worst[4], Timed(pickups));
                world->RunScript(erase);
                world->objects.Update();
            }
            std::printf("GLITCHTEST %8d %10.0f %10.0f %10.0f %10.0f %10.0f\n", w * h, worst[0], worst[1], worst[2],
                        worst[3], worst[4]);
            std::fflush(stdout);
        }
    }

    int mUpdates = 0;
    int mNoWorld = 0;
};

}  // namespace

CPU* NewScriptBench() { return new ScriptBench(); }
