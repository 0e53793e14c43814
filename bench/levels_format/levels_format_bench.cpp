// The current level format: writing a resume save, reading a World message
// and loading a level file of a typical size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/foundation/host.h"
#include "game/entities/coin.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

namespace {

// A World of w x h cells with a robot and count coins spread over it, in
// physics version 2.
World* MakeWorld(int w, int h, int count) {
    // Set only around the constructor. Afterwards it becomes 0, not its earlier value, so a
    // caller's own override would be lost.
    gPhysicsVersionOverride = 2;
    World* world = new World();
    gPhysicsVersionOverride = 0;
    world->InitializeGrid(w, h);
    // Fills the bottom row and, in the other rows, every eleventh cell: row 0 has x = 0, 11, 22
    // and so on. Cell (1, 1), where the robot goes, stays empty because 7 + 3 = 10 is not a
    // multiple of 11.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y == h - 1 || (x * 7 + y * 3) % 11 == 0) world->cells[x + y * w] = 1;
    world->robot = new Robot();
    world->robot->position = world->GridToWorld(1, 1);
    // world->robot and the object list refer to the same Robot, not to two.
    world->objects.Add(world->robot);
    for (int i = 0; i < count; ++i) {
        Player* coin = world->CreatePlayerByID(kKindCoin);
        // The multipliers scatter the coins without randomness: in a 1000 x 250 grid, coin 30 goes
        // to cell (110, 140). Filled cells are not avoided; coin 0 lands on (0, 0), which is
        // filled.
        coin->position = world->GridToWorld((i * 37) % w, (i * 13) % h);
        world->objects.Add(coin);
    }
    return world;
}

void BM_GameSave(benchmark::State& state) {
    GameServices services;
    ScopedGameServices scoped(&services);
    HostServices host;
    host.mRoot = "/tmp/levels_format_bench";
    ScopedHost scopedHost(&host);
    Game* game = new Game();
    game->mSaveName = String("bench.sav");
    World* world = MakeWorld(1000, 250, 1000);
    game->AddCPU(world);
    for (auto _ : state) game->Save();
    // An explicit delete ends the game while the scoped host and services are still installed.
    delete game;
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_ReadWorld(benchmark::State& state) {
    GameServices services;
    ScopedGameServices scoped(&services);
    World* source = MakeWorld(1000, 250, 1000);
    const std::string bytes = source->WriteWorld(0x1234, nullptr);
    // The written bytes stand on their own, so the source World is not needed during the loop.
    delete source;
    for (auto _ : state) {
        // Constructing and destroying the World is part of the measured time, and each read starts
        // with a fresh one.
        World world;
        std::string reason;
        if (!world.ReadWorld(bytes, &reason)) state.SkipWithError(reason.c_str());
    }
}
BENCHMARK(BM_ReadWorld)->Unit(benchmark::kMillisecond);

void BM_LoadQuorletLevel(benchmark::State& state) {
    GameServices services;
    ScopedGameServices scoped(&services);
    World* source = MakeWorld(120, 100, 300);
    LevelFileParts parts;
    parts.world = source->WriteWorld(0, nullptr);
    delete source;
    const std::string path = "/tmp/levels_format_bench_level.quorlet";
    {
        // The inner block closes the stream, so the whole file is written out before the first
        // load opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string file = WriteLevelFile(parts);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    for (auto _ : state) {
        World world;
        // A pass is good only when the call returns true and levelRefused is also false.
        if (!world.LoadQuorletLevel(String(path.c_str())) || world.levelRefused) state.SkipWithError("refused");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadQuorletLevel)->Unit(benchmark::kMillisecond);

}  // namespace
