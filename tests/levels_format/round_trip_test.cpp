// A World holding every kind survives write, read, write byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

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
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/radio.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/level_file.h"
#include "game/world/script.h"
#include "tests/levels_format/format_test_support.h"

using namespace format_test;

namespace {

// Every kind, in cells of their own on a 12 x 4 grid; some values set so
// that each kind message holds something.
std::unique_ptr<World> EveryKindWorld() {
    auto world = NewWorld(2);
    World& w = *world;
    w.InitializeGrid(12, 4);
    auto at = [&](Player* p, int x, int y) {
        p->position = w.GridToWorld(x, y);
        p->cell = IPoint(x, y);
        return p;
    };
    auto add = [&](Player* p) { w.objects.Add(p); };
    auto* pickup = static_cast<Pickup*>(w.CreatePlayerByID(kKindPickup));
    pickup->type = 7;
    add(at(pickup, 0, 0));
    auto* computron = static_cast<Computron*>(w.CreatePlayerByID(kKindComputron));
    computron->active = true;
    add(at(computron, 1, 0));
    // The robot third, the goal parked second.
    w.robot = new Robot();
    w.robot->position = KespPoint(60.0f, 140.0f);
    w.robot->apps[kAppHelmet] = true;
    w.robot->velcroSide = -1;
    w.robot->health = 3;
    add(w.robot);
    auto* red = static_cast<RedGuy*>(w.CreatePlayerByID(kKindRedGuy));
    red->facing = -1.0f;
    red->family = 4;
    add(at(red, 2, 0));
    auto* blue = static_cast<BlueGuy*>(w.CreatePlayerByID(kKindBlueGuy));
    blue->verticalSpeed = -0.0f;
    add(at(blue, 3, 0));
    auto* drip = static_cast<Drip*>(w.CreatePlayerByID(kKindDrip));
    drip->virtualDrops.push_back({3, 2});
    add(at(drip, 4, 0));
    auto* acid = static_cast<Acid*>(w.CreatePlayerByID(kKindAcid));
    acid->drip = drip;
    acid->speed = 2.5f;
    add(at(acid, 5, 0));
    auto* boss = static_cast<Boss*>(w.CreatePlayerByID(kKindBoss));
    boss->pace = 1.5f;
    add(at(boss, 6, 0));
    auto* computer = static_cast<Computer*>(w.CreatePlayerByID(kKindComputer));
    computer->hacked = true;
    add(at(computer, 7, 0));
    auto* redBoss = static_cast<RedBoss*>(w.CreatePlayerByID(kKindRedBoss));
    redBoss->layCooldown = 9;
    add(at(redBoss, 8, 0));
    auto* baby = static_cast<RedBaby*>(w.CreatePlayerByID(kKindRedBaby));
    baby->velocity = KespPoint(1.0f, -2.0f);
    add(at(baby, 9, 0));
    // Teleporter pieces on their blocks.
    w.SetGrid(0, 2, 0x2B);
    auto* hub = static_cast<Telematic*>(w.CreatePlayerByID(kKindTelematic));
    hub->neededCrystals = 2;
    add(at(hub, 0, 2));
    w.SetGrid(1, 2, 0x27);
    auto* slot = static_cast<Telematic_Slot*>(w.CreatePlayerByID(kKindTelematicSlot));
    slot->hubCell = IPoint(0, 2);
    add(at(slot, 1, 2));
    auto* pad = static_cast<Telepad*>(w.CreatePlayerByID(kKindTelepad));
    pad->hubCell = IPoint(0, 2);
    pad->facing = 2;
    add(at(pad, 2, 2));
    hub->pads.Add(pad);
    auto* dripBoss = static_cast<DripBoss*>(w.CreatePlayerByID(kKindDripBoss));
    dripBoss->axisFactors = KespPoint(0.5f, 0.25f);
    add(at(dripBoss, 3, 2));
    auto* burner = static_cast<AcidBurner*>(w.CreatePlayerByID(kKindAcidBurner));
    burner->countdown = 5;
    burner->meltCell = IPoint(4, 3);
    add(at(burner, 4, 2));
    auto* waiting = static_cast<AcidBurner*>(w.CreatePlayerByID(kKindAcidBurner));
    waiting->waiting = true;
    waiting->meltCell = IPoint(5, 3);
    add(at(waiting, 5, 2));
    w.SetGrid(6, 2, 0x30);
    auto* target = static_cast<GunTarget*>(w.CreatePlayerByID(kKindGunTarget));
    add(at(target, 6, 2));
    auto* green = static_cast<Greenguy*>(w.CreatePlayerByID(kKindGreenguy));
    green->tickCycle = -3;
    add(at(green, 7, 2));
    auto* buzz = static_cast<Buzzoid*>(w.CreatePlayerByID(kKindBuzzoid));
    buzz->firstUpdate = true;
    add(at(buzz, 8, 2));
    add(at(w.CreatePlayerByID(kKindCoin), 9, 2));
    auto* lever = static_cast<Lever*>(w.CreatePlayerByID(kKindLever));
    lever->on = true;
    add(at(lever, 10, 2));
    auto* radio = static_cast<Radio*>(w.CreatePlayerByID(kKindRadio));
    radio->text = String("HELLO");
    add(at(radio, 11, 2));
    auto* phage = static_cast<Phage*>(w.CreatePlayerByID(kKindPhage));
    phage->heading = 1.25f;
    add(at(phage, 0, 3));
    // A phage of the original physics keeps the radio's kind id.
    w.physics = 1;
    auto* oldPhage = new Phage();
    w.physics = 2;
    EXPECT_EQ(oldPhage->kind, kKindRadio);
    add(at(oldPhage, 1, 3));
    w.SetGrid(2, 3, 0x49);
    add(at(w.CreatePlayerByID(kKindMonsterEnergy), 2, 3));
    auto* bolt = static_cast<EnergyBolt*>(w.CreatePlayerByID(kKindEnergyBolt));
    bolt->velocity = KespPoint(3.0f, 0.0f);
    add(at(bolt, 3, 3));
    auto* lazor = static_cast<Lazor*>(w.CreatePlayerByID(kKindLazor));
    lazor->deadly = true;
    add(at(lazor, 4, 3));
    auto* crate = static_cast<Crate*>(w.CreatePlayerByID(kKindCrate));
    crate->beltCode = 59;
    crate->position = KespPoint(220.0f, 140.0f);
    add(crate);
    w.robot->pushedCrate = crate;
    auto* button = static_cast<CrateButton*>(w.CreatePlayerByID(kKindCrateButton));
    button->pressed = true;
    // Parked: a red guy, then the goal.
    auto* parkedGuy = static_cast<RedGuy*>(w.CreatePlayerByID(kKindRedGuy));
    w.parked.Add(at(parkedGuy, 7, 3));
    w.nubbo = new Nubbo();
    w.nubbo->position = KespPoint(300.0f, 140.0f);
    w.parked.Add(w.nubbo);
    add(at(button, 6, 3));
    // World values.
    w.songTexts[0] = String("song");
    w.song = 2;
    w.respawnSong = 3;
    w.respawnPoint = KespPoint(60.0f, 140.0f);
    w.keyLayer.assign(48, 0);
    w.keyLayer[13] = 9;
    World::KeyedBelts belts;
    belts.key = 9;
    belts.speed = 1.0f;
    belts.target = -0.5f;
    w.keyedBelts.push_back(belts);
    World::KeyDue due;
    due.key = 9;
    due.ticksLeft = 4;
    due.cell = IPoint(1, 1);
    w.keysDue.push_back(due);
    World::Entity script;
    script.key = 9;
    script.source = "x";
    script.program = std::make_shared<Script::Program>(Script::Compile("x"));
    w.scripts.push_back(script);
    World::Entity songEntry;
    songEntry.key = 8;
    songEntry.song = 2;
    w.scripts.push_back(songEntry);
    w.exploders.Add(new World::Exploder{IPoint(3, 1), 7});
    w.bossDeaths.Add(IPoint(2, 1));
    w.coinBlockDelay = 4;
    w.redBossSerial = 2;
    gRedChildren = 1;
    w.lastTouchCell = IPoint(1, 3);
    w.coins = 2;
    return world;
}

TEST_F(FormatTest, EveryKindSurvivesReadAndWrite) {
    auto world = EveryKindWorld();
    std::vector<std::string> objectsBefore;
    std::string first = world->WriteWorld(static_cast<uint32_t>(0x1234), &objectsBefore);
    // Fields 20 to 47 each appear at least once.
    std::vector<bool> seen(48, false);
    for (const std::string& o : objectsBefore) seen[Fields(o).back().first] = true;
    for (uint32_t f = 20; f <= 47; ++f) {
        EXPECT_TRUE(seen[f]) << f;
    }
    world.reset();
    gRedChildren = 0;

    ReadResult r = Read(first);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(gRedChildren, 1);
    std::vector<std::string> objectsAfter;
    std::string second = r.world->WriteWorld(static_cast<uint32_t>(r.world->levelHash), &objectsAfter);
    EXPECT_EQ(Hex(second), Hex(first));
    EXPECT_EQ(LevelContentHash(second), LevelContentHash(first));
    EXPECT_EQ(objectsAfter, objectsBefore);
    // The robot third in the manager, the goal second among the parked.
    EXPECT_EQ(r.world->objects[2], static_cast<Object*>(r.world->robot));
    ASSERT_EQ(r.world->parked.mCount, 2);
    EXPECT_EQ(r.world->parked[1], static_cast<Player*>(r.world->nubbo));
    ASSERT_NE(r.world->robot->pushedCrate, nullptr);
    EXPECT_EQ(r.world->robot->appOrder, (std::vector<int32_t>{10}));
}

// A key on the first cell, on the first row and on the first column: each
// World reads back, keeps its key where it was and writes the same bytes.
TEST_F(FormatTest, KeyedCellsOnTheGridsEdgesSurviveReadAndWrite) {
    const IPoint cells[] = {IPoint(0, 0), IPoint(1, 0), IPoint(0, 1)};
    for (const IPoint& cell : cells) {
        auto world = SmallWorld(2, 3, 2);
        world->keyLayer.assign(6, 0);
        world->keyLayer[static_cast<size_t>(cell.y * 3 + cell.x)] = 42;
        std::string first = world->WriteWorld(0, nullptr);
        world.reset();

        ReadResult r = Read(first);
        ASSERT_TRUE(r.ok) << cell.x << "," << cell.y << ": " << r.reason;
        ASSERT_EQ(r.world->keyLayer.size(), 6u);
        EXPECT_EQ(r.world->keyLayer[static_cast<size_t>(cell.y * 3 + cell.x)], 42);
        EXPECT_EQ(std::count(r.world->keyLayer.begin(), r.world->keyLayer.end(), 0), 5);
        EXPECT_EQ(Hex(r.world->WriteWorld(0, nullptr)), Hex(first)) << cell.x << "," << cell.y;
    }
}

}  // namespace

namespace {

// With ZTP_FORMAT_SEEDS set to a folder, writes the fuzzers' seeds there:
// the every-kind World and the smallest level, each after a flag byte.
TEST_F(FormatTest, WritesFuzzSeeds) {
    const char* dir = std::getenv("ZTP_FORMAT_SEEDS");
    if (!dir) GTEST_SKIP() << "ZTP_FORMAT_SEEDS not set";
    auto world = EveryKindWorld();
    std::string every = world->WriteWorld(0x1234, nullptr);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    };
    write("every_kind", std::string("\0", 1) + every);
    write("every_kind_override", std::string("\1", 1) + every);
    write("base_level", std::string("\0", 1) + BaseLevel().bytes);
    write("physics_one", std::string("\0", 1) + BaseLevel(1).M(9, Msg().I(2, 1).M(38, Msg())).bytes);
}

}  // namespace
