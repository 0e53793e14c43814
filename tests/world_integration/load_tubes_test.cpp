// Levels read with World::LoadLevel, whose objects and tubes are laid out
// twice (reading the old layout, then the loader): tube values, crystals
// needed, pad lists and switched-off teleporters afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "tests/support/level_fixtures.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace {

std::unique_ptr<World> NewWorld(int physics) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    return world;
}

template <class T>
std::vector<T*> OfKind(World& world, int kind) {
    std::vector<T*> found;
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* p = static_cast<Player*>(world.objects[i]);
        if (p->kind == kind) found.push_back(static_cast<T*>(p));
    }
    return found;
}

// A hub between two pads on a row of blocks, its slot two rows below,
// joined through one block. Tubes run through non-empty cells only.
const std::vector<std::string>& HubRows() {
    static const std::vector<std::string> rows = {
        "...........",  //
        ".T###H###T.",  //
        ".....#.....",  //
        ".....S.....",  //
        "...........",  //
        "###########",
    };
    return rows;
}

// The level file of HubRows as a physics-1 World writes it, in the test's
// temporary folder.
std::string WriteHubLevel(const std::vector<std::string>& rows = HubRows()) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    level_fixtures::FillGrid(*world, rows);
    world->robot = new Robot();
    world->robot->position = world->GridToWorld(2, 4);
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    world->nubbo->position = world->GridToWorld(8, 4);
    world->objects.Add(world->nubbo);
    SaveGame save;
    save.mVersion = 16;
    save.Saving(String("hub.nubbo"));
    level_fixtures::WriteHeader(save, "Hub", 0);
    world->Sync(save);
    std::string bytes = level_fixtures::Bytes(save);
    std::string path = ProcessTempFolder() + "/integration_hub.nubbo";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class LoadTubes : public ::testing::TestWithParam<int> {
protected:
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_P(LoadTubes, AHubWithTwoPadsAndASlotAfterBothRuns) {
    const int physics = GetParam();
    std::string path = WriteHubLevel();
    auto world = NewWorld(physics);
    world->LoadLevel(String(path.c_str()), false);
    ASSERT_EQ(world->gridWidth, 11);
    std::vector<Telematic*> hubs = OfKind<Telematic>(*world, kKindTelematic);
    std::vector<Telematic_Slot*> slots = OfKind<Telematic_Slot>(*world, kKindTelematicSlot);
    std::vector<Telepad*> pads = OfKind<Telepad>(*world, kKindTelepad);
    ASSERT_EQ(hubs.size(), 1u);
    ASSERT_EQ(slots.size(), 1u);
    ASSERT_EQ(pads.size(), 2u);
    Telematic* hub = hubs[0];
    Telepad* left = pads[0]->position.x < pads[1]->position.x ? pads[0] : pads[1];
    Telepad* right = left == pads[0] ? pads[1] : pads[0];

    // Straight tubes along the block row and up the slot's column; the ends
    // in the objects' cells are cleared.
    ASSERT_NE(world->tubeMarks, nullptr);
    std::vector<int> expected(static_cast<size_t>(11 * 6), 0);
    for (int x : {2, 3, 4, 6, 7, 8}) expected[static_cast<size_t>(x + 11)] = 2;
    expected[static_cast<size_t>(5 + 2 * 11)] = 3;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(world->tubeMarks[i], expected[i]) << physics << " cell " << i % 11 << "," << i / 11;

    EXPECT_EQ(hub->neededCrystals, 1) << physics;
    EXPECT_EQ(slots[0]->hubCell, IPoint(5, 1));
    EXPECT_EQ(left->hubCell, IPoint(5, 1));
    EXPECT_EQ(right->hubCell, IPoint(5, 1));
    EXPECT_EQ(left->facing, 2);
    EXPECT_EQ(right->facing, 3);
    // Each pad once, in the hub's order (anticlockwise from straight up),
    // then the first again.
    ASSERT_EQ(hub->pads.mCount, 3) << physics;
    EXPECT_EQ(hub->pads[0], left);
    EXPECT_EQ(hub->pads[1], right);
    EXPECT_EQ(hub->pads[2], left);
    if (physics >= 2) {
        EXPECT_EQ(world->teleportersOff, 0);
        EXPECT_FALSE(hub->broken);
    }
}

TEST_P(LoadTubes, APadNoTubeReachesSwitchesTheHubOffInPhysicsTwo) {
    const int physics = GetParam();
    std::vector<std::string> rows = HubRows();
    rows[1][7] = '.';  // the right pad's row of blocks is broken
    std::string path = WriteHubLevel(rows);
    auto world = NewWorld(physics);
    world->LoadLevel(String(path.c_str()), false);
    std::vector<Telematic*> hubs = OfKind<Telematic>(*world, kKindTelematic);
    std::vector<Telepad*> pads = OfKind<Telepad>(*world, kKindTelepad);
    ASSERT_EQ(hubs.size(), 1u);
    ASSERT_EQ(pads.size(), 2u);
    Telematic* hub = hubs[0];
    Telepad* right = pads[0]->position.x > pads[1]->position.x ? pads[0] : pads[1];
    ASSERT_NE(world->tubeMarks, nullptr);
    for (int x = 6; x <= 8; ++x) {
        EXPECT_EQ(world->tubeMarks[x + 11], 0) << x;
    }
    EXPECT_EQ(world->tubeMarks[3 + 11], 2);
    // Both pads still stand once in the hub's list.
    ASSERT_EQ(hub->pads.mCount, 3);
    EXPECT_NE(hub->pads[0], hub->pads[1]);
    EXPECT_EQ(hub->pads[2], hub->pads[0]);
    EXPECT_EQ(right->hubCell, IPoint(0, 0));
    if (physics >= 2) {
        EXPECT_EQ(world->teleportersOff, 1);
        EXPECT_TRUE(hub->broken);
    } else {
        EXPECT_EQ(world->teleportersOff, 0);
        EXPECT_FALSE(hub->broken);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, LoadTubes, ::testing::Values(1, 2));

TEST(LoadFixture, TheFullLevelListsItsPadOnceAfterBothRuns) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    auto world = NewWorld(1);
    world->LoadLevel(String(ZTP_LEVEL_FIXTURES "/full_v16.nubbo"), false);
    std::vector<Telematic*> hubs = OfKind<Telematic>(*world, kKindTelematic);
    std::vector<Telematic_Slot*> slots = OfKind<Telematic_Slot>(*world, kKindTelematicSlot);
    std::vector<Telepad*> pads = OfKind<Telepad>(*world, kKindTelepad);
    ASSERT_EQ(hubs.size(), 1u);
    ASSERT_EQ(slots.size(), 1u);
    ASSERT_EQ(pads.size(), 1u);
    // The hub's row holds no blocks to carry a tube: no tube is laid. The
    // pad still stands in its nearest hub's list; the slot keeps the hub
    // cell it was made with, where no hub stands, so no crystal is needed.
    ASSERT_EQ(hubs[0]->pads.mCount, 2);
    EXPECT_EQ(hubs[0]->pads[0], pads[0]);
    EXPECT_EQ(hubs[0]->pads[1], pads[0]);
    EXPECT_EQ(hubs[0]->neededCrystals, 0);
    EXPECT_EQ(slots[0]->hubCell, IPoint(0, 0));
    // The stored layer is kept where no route runs.
    ASSERT_NE(world->tubeMarks, nullptr);
    EXPECT_EQ(world->tubeMarks[4 * 20 + 4], 1);
}

}  // namespace
