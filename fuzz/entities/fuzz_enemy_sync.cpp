// The old-format fields of red and blue guys, drips, acid drops, computers,
// teleporter hubs, crystal slots and telepads: any bytes load without reading,
// writing or allocating beyond the input, and the loaded objects then run
// through World ticks (virtual drops, column writes and teleports included)
// without faults.
//
// Input: one byte choosing the physics version, then a SaveGame file (int32
// version, body) whose chunks are read in the order the objects are listed.

#include <cstdint>
#include <cstdlib>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/acid.h"
#include "game/entities/blue_guy.h"
#include "game/entities/computer.h"
#include "game/entities/drip.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = (data[0] & 1) ? 2 : 1;
    World world;
    gPhysicsVersionOverride = saved;
    world.InitializeGrid(10, 8);
    for (int x = 0; x < 10; ++x) {
        world.SetGrid(x, 0, 1);
        world.SetGrid(x, 7, 1);
    }
    world.SetGrid(4, 5, 73);
    world.SetGrid(6, 6, 2);

    IOBuffer input;
    input.SetMemorySource(data + 1, static_cast<int>(size - 1));
    SaveGame load;
    load.mVersion = input.ReadInt();
    load.Load(input);

    Robot* robot = new Robot();
    world.robot = robot;
    world.objects.Add(robot);
    robot->position = KespPoint(60.0f, 260.0f);
    robot->crystals = 2;
    robot->apps[kAppHaxxor] = true;
    RedGuy* red = new RedGuy();
    BlueGuy* blue = new BlueGuy();
    Drip* drip = new Drip();
    Acid* acid = new Acid();
    Computer* computer = new Computer();
    Telematic* hub = new Telematic();
    Telematic_Slot* slot = new Telematic_Slot();
    Telepad* pad = new Telepad();
    Telepad* pad2 = new Telepad();
    Player* all[] = {red, blue, drip, acid, computer, hub, slot, pad, pad2};
    for (Player* p : all) {
        p->Sync(load);
        world.objects.Add(p);
    }
    if (drip->virtualDrops.size() > size) std::abort();
    acid->drip = drip;
    hub->neededCrystals = 1;
    hub->pads.Add(pad);
    hub->pads.Add(pad2);
    hub->SortTelepads();
    slot->hubCell = World::WorldToGrid(hub->position);
    pad->hubCell = slot->hubCell;
    pad2->hubCell = slot->hubCell;
    for (int t = 0; t < 12; ++t) {
        world.tick += 1;
        for (int i = 0; i < world.objects.mCount; ++i) {
            Object* o = world.objects[i];
            if (!o->IsKilled()) o->Update();
        }
        world.objectsTick = world.tick;
        uint8_t b = data[static_cast<size_t>(t) % size];
        world.SetGrid(b % 10, (b / 10) % 8, static_cast<char>(b & 1));
        if (t == 6 && !pad->IsKilled()) hub->Teleport(pad);
    }
    return 0;
}
