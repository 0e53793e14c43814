/*
 * Builds a small level with a red boss and its family, writes it in the old format to a byte
 * string and reads it back into a new World. RedLevel and ReadLevel must agree on the layout: a
 * version number, a header chunk, then the world's own data. The test runs the pair for physics 1
 * and 2 and checks which family state survives in each. The child count is a global that outlives
 * a world, so it is cleared between writing and reading.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/nubbo.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"
#include "tests/support/level_fixtures.h"
#include "tests/support/world_text.h"

namespace {

// The closed room that RedLevel fills its grid from, 16 cells wide and 5 high. Being static, it
// stays valid behind the returned reference.
const std::vector<std::string>& Rows() {
    static const std::vector<std::string> rows = {
        "################",  //
        "#..............#",  //
        "#..............#",  //
        "#..............#",  //
        "################",
    };
    return rows;
}

// An old-format level of the physics version holding a laying red boss of
// family 1, a baby in flight, a hatched family red guy in the object list
// and one parked.
std::string RedLevel(int physics) {
    // The override is set just around the World's constructor and then put back, so the chosen
    // physics does not leak into other tests.
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    level_fixtures::FillGrid(*world, Rows());
    World& w = *world;
    // Sets position, cell and live flag together so that they agree, but adds the object to no
    // list; the caller decides between objects and parked.
    auto place = [&w](Player* object, int x, int y) {
        object->position = w.GridToWorld(x, y);
        object->cell = IPoint(x, y);
        object->live = true;
        return object;
    };
    w.robot = new Robot();
    w.objects.Add(place(w.robot, 2, 3));
    w.nubbo = new Nubbo();
    w.objects.Add(place(w.nubbo, 14, 3));
    RedBoss* boss = new RedBoss();
    place(boss, 10, 3);
    // A standing boss rests two units above its cell's centre.
    boss->position.y -= 2.0f;
    boss->facing = 1.0f;
    boss->family = 1;
    boss->health = 23;
    boss->energyLevel = 1;
    boss->layCountdown = 4;
    boss->layCooldown = 0;
    boss->stepCounter = 2;
    w.objects.Add(boss);
    RedBaby* baby = new RedBaby(KespPoint(400.0f, 120.0f));
    baby->family = 1;
    // These values differ from the ones checked for a new object, so a field the reader skipped
    // would show.
    baby->bounces = 1;
    baby->fallAcceleration = 0.125f;
    w.objects.Add(baby);
    RedGuy* guy = new RedGuy();
    place(guy, 6, 3);
    guy->hatched = true;
    guy->family = 1;
    w.objects.Add(guy);
    RedGuy* parked = new RedGuy();
    place(parked, 4, 1);
    parked->hatched = true;
    parked->family = 1;
    w.parked.Add(parked);
    // Serial and count match the objects above: one boss, of family 1, and two hatched guys, one
    // of them parked.
    w.redBossSerial = 1;
    gRedChildren = 2;
    w.respawnPoint = w.robot->position;

    SaveGame save;
    save.mVersion = 16;
    save.Saving(String("redboss.nubbo"));
    // The header goes in before the world, because the reader skips one chunk before it syncs the
    // world.
    level_fixtures::WriteHeader(save, "Red family", 0);
    w.Sync(save);
    std::string bytes = level_fixtures::Bytes(save);
    world.reset();
    // Cleared so that a count found after reading must have come from the read.
    gRedChildren = 0;
    return bytes;
}

// Reads a level as the level loader does; null when the read stopped.
std::unique_ptr<World> ReadLevel(const std::string& bytes, int physics) {
    IOBuffer buffer;
    buffer.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    SaveGame save;
    // The version stands ahead of the chunks and has to be read off before Load takes the rest.
    save.mVersion = buffer.ReadInt();
    save.Load(buffer);
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    // Opening and closing a chunk steps over the header, whose contents are not needed here.
    save.StartChunk();
    save.EndChunk();
    world->Sync(save);
    if (world->syncFault.c()[0] != '\0') return nullptr;
    return world;
}

// Returns the first object of the kind, skipping null entries, or null if there is none. The cast
// is unchecked, so T must be the class that belongs to kind.
template <class T>
T* Find(PointerList<Object*>& list, int kind) {
    for (int i = 0; i < list.mCount; ++i) {
        Player* p = static_cast<Player*>(list[i]);
        if (p && p->kind == kind) return static_cast<T*>(p);
    }
    return nullptr;
}

// Seeds the generator that a new baby draws its launch from, so the written levels are the same on
// each run. The services are declared before the scope that points at them and are therefore
// destroyed after it.
class RedLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPhysicsRand.Seed(5);
        gRedChildren = 0;
    }
    void TearDown() override { gRedChildren = 0; }
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

// The red boss and its baby come back through the World's old-format read,
// the family state included in physics 2. With ZTP_REDBOSS_SEEDS set to a
// folder, the levels are also written there as seeds of fuzz_old_level.
TEST_F(RedLevelTest, RedFamilyLevelsReadBack) {
    const char* dir = std::getenv("ZTP_REDBOSS_SEEDS");
    for (int physics : {1, 2}) {
        const std::string bytes = RedLevel(physics);
        if (dir) {
            std::string path = std::string(dir) + "/redboss_physics" + std::to_string(physics) + ".nubbo";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(out.good()) << path;
        }
        auto world = ReadLevel(bytes, physics);
        ASSERT_NE(world, nullptr) << physics;
        RedBoss* boss = Find<RedBoss>(world->objects, kKindRedBoss);
        RedBaby* baby = Find<RedBaby>(world->objects, kKindRedBaby);
        ASSERT_NE(boss, nullptr);
        ASSERT_NE(baby, nullptr);
        EXPECT_EQ(boss->health, 23);
        EXPECT_EQ(boss->layCountdown, 4);
        EXPECT_EQ(boss->energyLevel, 1);
        // Physics 1 levels carry neither family nor facing, so the boss keeps its constructor's
        // zeros.
        EXPECT_EQ(boss->family, physics == 2 ? 1 : 0);
        EXPECT_EQ(boss->facing, physics == 2 ? 1.0f : 0.0f);
        // Bounces and fall acceleration are stored under both physics versions; the baby's family
        // needs physics 2.
        EXPECT_EQ(baby->bounces, 1);
        EXPECT_EQ(baby->fallAcceleration, 0.125f);
        EXPECT_EQ(baby->family, physics == 2 ? 1 : 0);
        if (physics == 2) {
            EXPECT_EQ(world->redBossSerial, 1);
            EXPECT_EQ(gRedChildren, 2);
        }
        // The world is destroyed here, inside the loop, so the count can be checked and the next
        // physics version starts from 0.
        world.reset();
        EXPECT_EQ(gRedChildren, 0) << "the red boss's end clears the count";
    }
}

}  // namespace
