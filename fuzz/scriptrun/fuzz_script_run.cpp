// Level scripts run on a small World: any script that compiles runs twice
// without reading or writing outside the grid, and leaves the World in
// order: nothing queued, crates all live, keys due in range, paint indexes
// of valid styles and no cell bits above the painted mark.
//
// Bytes: width (1..16), height (1..16), a layout byte, then the script's
// source.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/entities/coin.h"
#include "game/entities/crate.h"
#include "game/entities/nubbo.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telepad.h"
#include "game/world/script.h"
#include "game/world/world.h"

namespace {

// Codes the commands treat apart: walls, goo, markers, doors, boss and coin
// blocks, belts, pads, velcro, decoration, teleporter blocks, crates.
constexpr int kCodes[] = {0, 1, 2, 0, 20, 31, 32, 37, 38, 39, 43, 49, 57, 58, 59, 61, 61, 66, 67, 100, 101, 1};

template <class T>
T* Place(World& world, int x, int y) {
    T* object = new T();
    object->position = world.GridToWorld(x, y);
    object->cell = IPoint(x, y);
    object->live = true;
    world.objects.Add(object);
    return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = 1 + data[0] % 16;
    const int height = 1 + data[1] % 16;
    const unsigned layout = data[2];
    const std::string source(reinterpret_cast<const char*>(data + 3), size - 3);
    const auto program = std::make_shared<Script::Program>(Script::Compile(source));
    if (!program->ok) return 0;

    gPhysicsVersionOverride = 2;
    World world;
    gPhysicsVersionOverride = 0;
    world.InitializeGrid(width, height);
    const int count = width * height;
    for (int i = 0; i < count; ++i) {
        unsigned pick = (static_cast<unsigned>(i) * 7u + layout) % (sizeof(kCodes) / sizeof(kCodes[0]));
        world.cells[i] = static_cast<uint32_t>(kCodes[pick]);
        if (kCodes[pick] == 37) world.bossBlocks.Add(new IPoint(i % width, i / width));
        if (kCodes[pick] == 58) world.coinBlocks.Add(new IPoint(i % width, i / width));
    }
    if (layout & 1) world.keyLayer.assign(static_cast<size_t>(count), static_cast<uint8_t>(layout >> 4));
    Robot* robot = Place<Robot>(world, 0, 0);
    robot->box = KespRect(-15.0f, -15.0f, 30.0f, 30.0f);
    world.robot = robot;
    world.nubbo = Place<Nubbo>(world, width - 1, 0);
    robot->pushedCrate = Place<Crate>(world, width / 2, height / 2);
    Place<Coin>(world, width - 1, height - 1);
    Place<RedGuy>(world, 0, height - 1);
    Place<Telepad>(world, width / 2, 0);
    world.coinsTotal = 1;

    World::Entity entry;
    entry.key = 1;
    entry.source = source;
    entry.program = program;
    world.scripts.push_back(entry);
    for (int run = 0; run < 2; ++run) {
        world.ScriptsFor(1);
        world.RunScriptsDue();
    }

    if (!world.scriptsDue.empty() || !world.scriptBlocks.empty() || world.coinsTotal < 0) std::abort();
    for (Crate* crate : world.crates)
        if (!crate || crate->IsKilled()) std::abort();
    if (robot->pushedCrate && robot->pushedCrate->IsKilled()) std::abort();
    for (const World::KeyDue& due : world.keysDue)
        if (due.key < 1 || due.ticksLeft < 1) std::abort();
    if (!world.keyLayer.empty() && world.keyLayer.size() != static_cast<size_t>(count)) std::abort();
    for (int i = 0; i < count; ++i) {
        const uint32_t word = world.cells[i];
        if ((word >> 24) != 0) std::abort();
        if ((word & 0x800000u) != 0 && ((word >> 7) & 0x1FFu) >= 470u) std::abort();
    }
    return 0;
}
