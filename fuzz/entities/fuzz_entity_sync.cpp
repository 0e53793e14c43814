// The old-format fields of the robot, the goal, pickups, shots, gun
// targets, Computrons, crates and crate buttons: any bytes load without
// reading, writing or allocating beyond the input, and the loaded objects
// then run (and draw their state) through World ticks without faults.
//
// Input: one byte choosing the physics version, then a SaveGame file (int32
// version, body) whose chunks are read in the order the objects are listed.

#include <cstdint>
#include <cstdlib>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/gun_target.h"
#include "game/entities/lazor.h"
#include "game/entities/nubbo.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = (data[0] & 1) ? 2 : 1;
    World world;
    gPhysicsVersionOverride = saved;
    world.InitializeGrid(8, 6);
    for (int x = 0; x < 8; ++x) world.SetGrid(x, 5, 1);
    world.SetGrid(3, 4, 2);
    world.SetGrid(5, 4, 68);

    IOBuffer input;
    input.SetMemorySource(data + 1, static_cast<int>(size - 1));
    SaveGame load;
    load.mVersion = input.ReadInt();
    load.Load(input);

    Robot* robot = new Robot();
    world.robot = robot;
    world.objects.Add(robot);
    Nubbo* nubbo = new Nubbo();
    world.nubbo = nubbo;
    Player* others[] = {nubbo,           new Pickup(), new Lazor(),      new GunTarget(),
                        new Computron(), new Crate(),  new CrateButton()};
    robot->Sync(load);
    for (Player* p : others) {
        p->Sync(load);
        world.objects.Add(p);
    }
    if (robot->appOrder.size() > static_cast<size_t>(size)) std::abort();
    for (int t = 0; t < 8; ++t) {
        uint32_t mask = static_cast<uint32_t>(data[t % size]);
        if (mask & World::kActLeft) robot->GoLeft();
        if (mask & World::kActRight) robot->GoRight();
        if (mask & World::kActJump) robot->Jump();
        if (mask & World::kActShoot) robot->Shoot();
        if (mask & World::kActRocket)
            robot->Rocket();
        else
            robot->StopRocket();
        if (mask & World::kActRocketUp)
            robot->RocketUp();
        else
            robot->StopRocketUp();
        for (int i = 0; i < world.objects.mCount; ++i) {
            Object* o = world.objects[i];
            if (!o->IsKilled()) o->Update();
        }
    }
    return 0;
}
