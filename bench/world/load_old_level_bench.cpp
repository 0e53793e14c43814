// Bytes on disk to a ready World for an old-format level of built-in size:
// the file read, the chunk tree, World::Sync, both passes over the cells.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/level_fixtures.h"
#include "tests/support/world_text.h"

namespace {

// 120 x 60 cells with floors, ledges, belts, goo, pickups, coins, walkers
// and a teleporter hub with its slot and pads.
std::vector<std::string> BigRows() {
    // Indexed as rows[y][x]. Later steps overwrite earlier ones, so their order decides what a
    // shared cell holds.
    std::vector<std::string> rows(60, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) {
        rows[0][x] = '#';
        rows[59][x] = '#';
    }
    for (int y = 0; y < 60; ++y) {
        rows[y][0] = '#';
        rows[y][119] = '#';
    }
    // Ledges lie on rows 8, 16, ... 56. On row 8 the first starts at 56 % 20 + 1 = 17 and the next
    // at 41; the one at 113 is cut off before column 118. Every fourth cell, from the first, is a
    // '>'.
    for (int y = 8; y < 59; y += 8)
        for (int x = (y * 7) % 20 + 1; x < 118; x += 24)
            for (int i = 0; i < 10 && x + i < 118; ++i) rows[y][x + i] = (i % 4 == 0) ? '>' : '#';
    const char kThings[] = "pcr$gPKE";
    for (int i = 0; i < 160; ++i) rows[7 + (i % 6) * 8][(i * 29) % 116 + 2] = kThings[i % 8];
    // Comes after the ledges and replaces columns 90 to 94 of the one on row 56.
    for (int y = 52; y < 58; ++y)
        for (int x = 90; x < 96; ++x) rows[y][x] = '~';
    rows[30][40] = 'H';
    rows[30][42] = 'S';
    rows[30][50] = 'T';
    rows[30][30] = 'T';
    return rows;
}

std::string BigLevel() {
    // The override is in force only while this World is constructed, then restored, so the worlds
    // loaded in the timed loop don't see it.
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    level_fixtures::FillGrid(*world, BigRows());
    world->robot = new Robot();
    // Row 58 is the last one above the bottom wall, and the cell is empty at both columns used, 5
    // and 110.
    world->robot->position = world->GridToWorld(5, 58);
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    world->nubbo->position = world->GridToWorld(110, 58);
    world->objects.Add(world->nubbo);
    SaveGame save;
    save.mVersion = 1;
    save.Saving(String("big.nubbo"));
    // The header must go into the save before the world's own data, as Sync appends after it.
    level_fixtures::WriteHeader(save, "Big", 0);
    world->Sync(save);
    return level_fixtures::Bytes(save);
}

void BM_LoadOldLevel(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bm_load_old_level.nubbo";
    {
        std::string bytes = BigLevel();
        // The stream closes at the end of this block, which flushes the file before the first load
        // reads it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (auto _ : state) {
        // Each pass loads into a new World, and its destruction below is inside the measured time
        // as well.
        auto world = std::make_unique<World>();
        world->LoadLevel(String(path.c_str()), true);
        benchmark::DoNotOptimize(world->objects.mCount);
        world.reset();
        // Keeps the recorded calls from piling up over the iterations.
        fake.log.clear();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadOldLevel)->Unit(benchmark::kMillisecond);

}  // namespace
