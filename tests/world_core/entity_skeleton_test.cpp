/*
 * Checks the entity classes without playing a level: the kind each class reports, how many save
 * chunks Sync writes and reads, which fields survive a save, and what constructors and destructors
 * do to shared lists. The save tests take one path: Sync into a saving SaveGame, Commit into an
 * IOBuffer, rewind, Load into a second SaveGame, then Sync fresh objects from it. Each needs a
 * World first, because construction depends on it: a Phage gets its kind from the physics, and a
 * Crate enters the World's crate list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/acid.h"
#include "game/entities/acid_burner.h"
#include "game/entities/blue_guy.h"
#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/coin.h"
#include "game/entities/computer.h"
#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/drip.h"
#include "game/entities/drip_boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/greenguy.h"
#include "game/entities/gun_target.h"
#include "game/entities/lazor.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/radio.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// Kinds 1 to 29 in order.
const std::function<Player*()> kMakers[] = {
    [] { return new Robot(); },
    [] { return new Lazor(); },
    [] { return new Nubbo(); },
    [] { return new Pickup(); },
    [] { return new Computron(); },
    [] { return new RedGuy(); },
    [] { return new BlueGuy(); },
    [] { return new Drip(); },
    [] { return new Acid(); },
    [] { return new Boss(); },
    [] { return new Computer(); },
    [] { return new RedBoss(); },
    [] { return new RedBaby(KespPoint()); },
    [] { return new Telematic(); },
    [] { return new Telematic_Slot(); },
    [] { return new Telepad(); },
    [] { return new DripBoss(); },
    [] { return new AcidBurner(); },
    [] { return new GunTarget(); },
    [] { return new Greenguy(); },
    [] { return new Buzzoid(); },
    [] { return new Coin(); },
    [] { return new Lever(); },
    [] { return new Radio(); },
    [] { return new Phage(); },
    [] { return new MonsterEnergy(); },
    [] { return new EnergyBolt(); },
    [] { return new Crate(); },
    [] { return new CrateButton(); },
};

TEST(EntitySkeletons, KindsAndChunkCounts) {
    // The override only has to be set while the World is constructed. Physics 2 is needed for kind
    // 25, since a Phage made under physics 1 reports kKindRadio.
    gPhysicsVersionOverride = 2;
    World world;
    gPhysicsVersionOverride = 0;
    for (int kind = 1; kind <= 29; ++kind) {
        // Kinds start at 1 and the table at 0, so kind 1 takes kMakers[0], the Robot, and kind 29
        // takes kMakers[28], the CrateButton.
        Player* p = kMakers[kind - 1]();
        world.objects.Add(p);
        EXPECT_EQ(p->kind, kind);
        SaveGame out;
        out.mVersion = 1;
        out.Saving(String("entity.sav"));
        p->Sync(out);
        // Kind 27, the EnergyBolt, sits between these three but writes two chunks, so this can't
        // be shortened to a range.
        bool oneChunk = kind == kKindMonsterEnergy || kind == kKindCrate || kind == kKindCrateButton;
        EXPECT_EQ(out.mRoot->mChildren.mCount, oneChunk ? 1 : 2) << kind;
        // Reading consumes exactly what writing produced.
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Player* q = kMakers[kind - 1]();
        world.objects.Add(q);
        q->Sync(in);
        // mNextChild counts the chunks taken while reading. Matching the number written means none
        // was left over.
        EXPECT_EQ(in.mRoot->mNextChild, oneChunk ? 1 : 2) << kind;
    }
}

TEST(EntitySkeletons, OwnFieldsTravelInTheSecondChunk) {
    World world;
    Robot* robot = new Robot();
    world.objects.Add(robot);
    robot->vy = 3.5f;
    robot->maxHealth = 5;
    robot->apps[kAppZoom] = true;
    robot->apps[kAppBlueKey] = true;
    robot->goldKeys = 2;
    Telepad* pad = new Telepad();
    world.objects.Add(pad);
    pad->facing = 2;
    pad->enabled = true;
    pad->hubCell = IPoint(4, 9);

    SaveGame out;
    out.Saving(String("entity.sav"));
    // Chunks are taken in sequence, so the reading side below has to sync in the same order, robot
    // first and pad second.
    robot->Sync(out);
    pad->Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Robot* r = new Robot();
    world.objects.Add(r);
    Telepad* t = new Telepad();
    world.objects.Add(t);
    r->Sync(in);
    t->Sync(in);
    EXPECT_EQ(r->vy, 3.5f);
    EXPECT_EQ(r->maxHealth, 5);
    EXPECT_TRUE(r->apps[kAppZoom]);
    // Never set on the saved robot. It guards against a read that switches on flags which were not
    // saved.
    EXPECT_FALSE(r->apps[kAppJump]);
    EXPECT_TRUE(r->apps[kAppBlueKey]);
    EXPECT_EQ(r->goldKeys, 2);
    EXPECT_EQ(t->facing, 2);
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(t->hubCell, IPoint(4, 9));
}

TEST(EntitySkeletons, ConstructorEffects) {
    {
        World world;  // physics 1
        Phage* phage = new Phage();
        EXPECT_EQ(phage->kind, kKindRadio);
        EXPECT_TRUE(phage->inPhageList);
        // A new Phage goes to the end of the global list, so its index is the count less one.
        EXPECT_EQ(gPhageList.Find(phage), gPhageList.mCount - 1);
        int count = gPhageList.mCount;
        delete phage;
        EXPECT_EQ(gPhageList.mCount, count - 1);

        Crate* a = new Crate();
        Crate* b = new Crate();
        ASSERT_EQ(world.crates.size(), 2u);
        EXPECT_EQ(world.crates[0], a);
        // Deleting a Crate takes it out of world.crates and closes the gap, which moves b to index
        // 0.
        delete a;
        ASSERT_EQ(world.crates.size(), 1u);
        EXPECT_EQ(world.crates[0], b);
        delete b;
        EXPECT_TRUE(world.crates.empty());
    }
    gPhysicsVersionOverride = 2;
    World world;
    gPhysicsVersionOverride = 0;
    // The entities from here on live on the stack and must not be added to world.objects, because
    // the World deletes what that list holds.
    Phage phage;
    EXPECT_EQ(phage.kind, kKindPhage);

    Telematic hub;
    EXPECT_FALSE(hub.pads.mUnique);
    Telepad pad;
    // pads is not a unique list, so the same pad added twice counts twice.
    hub.pads.Add(&pad);
    hub.pads.Add(&pad);
    EXPECT_EQ(hub.pads.mCount, 2);
    EXPECT_EQ(hub.neededCrystals, 0);
    EXPECT_FALSE(hub.on);
    GunTarget target;
    EXPECT_TRUE(target.armed);
    Nubbo nubbo;
    EXPECT_FALSE(nubbo.gone);
    nubbo.live = true;
    nubbo.position = KespPoint(100.0f, 100.0f);
    nubbo.gone = true;
    nubbo.Update();
    EXPECT_EQ(nubbo.position.y, 100.0f);  // not updated while gone
    EXPECT_FALSE(nubbo.CanDraw());
    // Only the flag changes here, so the movement below comes from clearing it.
    nubbo.gone = false;
    nubbo.Update();
    EXPECT_NE(nubbo.position.y, 100.0f);  // settled on its first update
    RedBaby baby(KespPoint(3.0f, 4.0f));
    EXPECT_EQ(baby.position.y, 4.0f - 60.0f);  // leaves from above the point
    CrateButton button;
    EXPECT_FALSE(button.CanDraw());
    EXPECT_FALSE(pad.CanDraw());
}

}  // namespace
