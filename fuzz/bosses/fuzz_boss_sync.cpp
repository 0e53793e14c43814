// The old-format fields of the blue boss and its bolts, acid burners, green
// guys, buzzoids, coins, levers, radios, phages, monster energy and the drip
// boss (read after the others): any bytes
// load without reading, writing or allocating beyond the input, and the
// loaded objects then run through World ticks and draw calls without faults
// (NaN and huge positions, paces, counters and frames included).
//
// Input: one byte choosing the physics version, then a SaveGame file (int32
// version, body) whose chunks are read in the order the objects are listed.

#include <cstdint>
#include <cstdlib>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/acid_burner.h"
#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/coin.h"
#include "game/entities/drip_boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/greenguy.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/phage.h"
#include "game/entities/radio.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = (data[0] & 1) ? 2 : 1;
    {
        World world;
        gPhysicsVersionOverride = saved;
        world.InitializeGrid(12, 8);
        for (int x = 0; x < 12; ++x) world.SetGrid(x, 7, 1);
        world.SetGrid(3, 6, 2);
        world.SetGrid(5, 6, 68);
        world.SetGrid(7, 6, 0x2F);
        world.SetGrid(7, 7, 0x1D);
        world.SetGrid(9, 6, 0x49);
        world.coinsTotal = 3;

        IOBuffer input;
        input.SetMemorySource(data + 1, static_cast<int>(size - 1));
        SaveGame load;
        load.mVersion = input.ReadInt();
        load.Load(input);

        Robot* robot = new Robot();
        world.robot = robot;
        world.objects.Add(robot);
        robot->position = KespPoint(60.0f, 260.0f);
        Player* objects[] = {new Boss(), new EnergyBolt(), new AcidBurner(), new Greenguy(), new Buzzoid(),
                             new Coin(), new Lever(),      new Radio(),      new Phage(),    new MonsterEnergy()};
        for (Player* p : objects) {
            p->Sync(load);
            world.objects.Add(p);
        }
        DripBoss* dripBoss = new DripBoss();
        dripBoss->Sync(load);
        world.objects.Add(dripBoss);
        for (int t = 0; t < 12; ++t) {
            world.tick += 1;
            for (int i = 0; i < world.objects.mCount; ++i) {
                Object* o = world.objects[i];
                if (!o->IsKilled()) o->Update();
            }
            for (int i = 0; i < world.objects.mCount; ++i) {
                Object* o = world.objects[i];
                if (!o->IsKilled()) o->Draw();
            }
        }
    }
    if (gPhageList.mCount != 0) std::abort();
    return 0;
}
