// Pickups: what each type gives or takes, its message, touch button and
// app-order entry; fading; the powerup ids; the old-format fields.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/pickup.h"
#include "game/levels/savegame.h"
#include "tests/support/world_text.h"

namespace {

// Builds a one-row level and puts the robot right on its pickup, so a single Update takes it.
// Tests also call SetUp themselves to start over with a new World; that replaces robot and pickup,
// and pointers saved from the previous World must not be used afterwards. The recorder in fake is
// not renewed, so its log runs on across such calls unless it is cleared.
class PickupTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = test_world::MakeWorld({"RP.."});
        robot = world->robot;
        for (int i = 0; i < world->objects.mCount; ++i) {
            // The kind is read through Player first, and the cast to Pickup follows only once it
            // matches, as the list may hold other classes.
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindPickup) pickup = static_cast<Pickup*>(p);
        }
        // Creates ids 0 to 4, which covers the buttons 1 to 4 named in the table. They share one
        // rectangle because just their enabled state is looked at.
        for (int id = 0; id < 5; ++id) world->touchButtons.AddButton(id, KespRect(0, 0, 10, 10), false);
        robot->position = pickup->position;
    }
    // Members are destroyed in reverse order, so the World goes first, while the services it may
    // call still exist. Keep world declared after these two.
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
    Pickup* pickup = nullptr;
};

// What one pickup type is expected to do. With app or button at -1 the matching bool is not
// checked. second is the message title; first is the full text shown with touch controls, while
// action is the phrase looked for in the keyboard text.
struct Row {
    int type;
    int app;  // -1: no app flag
    bool gains;
    int button;  // -1: no button change
    bool buttonOn;
    const char* first;
    const char* second;
    const char* action;  // action messages
    int listAdd;         // powerup id appended, 0 none
    int listRemove;      // powerup id removed, 0 none
};

// Row n describes type n. Deleting types name the id that the giving type added: type 2 appends 6
// and type 15 removes it. Types 23 and 29 list no button change, since the loop below starts them
// with all apps held and the other jumping app then keeps button 1 on.
const Row kRows[] = {
    {0, kAppJump, true, 1, true, "YOU CAN JUMP!", "JUMP APP", "JUMP", 4, 0},
    {1, kAppJumpAddon, true, -1, false, "YOU CAN DOUBLE JUMP!", "JUMP ADDON", nullptr, 5, 0},
    {2, kAppDefense, true, 2, true, "YOU CAN FIRE DEADLY LAZORZ!", "DEFENSE APP", "FIRE DEADLY LAZORS", 6, 0},
    {3, kAppZoom, true, 3, true, "YOU CAN ROCKET AT LUDICROUS SPEED!", "ZOOM APP", "ROCKET AT LUDICROUS SPEED", 7, 0},
    {4, kAppLaunch, true, 4, true, "YOU CAN ROCKET SKYWARD!", "LAUNCH APP", "ROCKET SKYWARD", 8, 0},
    {5, kAppDefenseAddon, true, -1, false, "YOU CAN ANNIHILIATE!", "DEFENSE ADDON", nullptr, 9, 0},
    {6, kAppHelmet, true, -1, false, "YOU CAN SMASH BRICKS ABOVE YOU!", "HELMET APP", nullptr, 10, 0},
    {7, kAppRedKey, true, -1, false, "YOU CAN OPEN RED GATES NOW!", "RED KEYCARD", nullptr, 0, 0},
    {8, kAppGreenKey, true, -1, false, "YOU CAN OPEN GREEN GATES!", "GREEN KEYCARD", nullptr, 0, 0},
    {9, kAppBlueKey, true, -1, false, "BLUE GATES CAN'T STOP YOU!", "BLUE KEYCARD", nullptr, 0, 0},
    {10, kAppExplozor, true, -1, false, "YOUR LAZORZ ARE EXPLOZORS!", "DEFENSE ADDON", nullptr, 25, 0},
    {11, kAppHaxxor, true, -1, false, "MAKES SAD COMPUTERS HAPPY!", "HAXXOR APP", nullptr, 26, 0},
    {12, -1, false, -1, false, "SAVES TEN SECONDS!", "TIMESAVER APP", nullptr, 0, 0},
    {13, -1, false, -1, false, "POWERS A TELEMATIC", "QUANTUM CRYSTAL", nullptr, 0, 0},
    {14, -1, false, -1, false, "ADDS A ROBOHEART", "HEART APP", nullptr, 0, 0},
    {15, kAppDefense, false, 2, false, "DELETED", "DEFENSE APP", nullptr, 0, 6},
    {16, kAppLaunch, false, 4, false, "DELETED", "LAUNCH APP", nullptr, 0, 8},
    {17, kAppHelmet, false, -1, false, "DELETED", "HELMET APP", nullptr, 0, 10},
    {18, -1, false, -1, false, "OPENS ONE GOLDEN GATE!", "GOLD KEYCARD", nullptr, 0, 0},
    {19, kAppVelcro, true, 1, true, "STICK TO SOME WALLS!", "ELECTRIC VELCRO", nullptr, 34, 0},
    {20, -1, false, -1, false, "LAZOR POWER UPGRADED!", "GUN CONTROL APP", nullptr, 35, 0},
    {21, kAppTracks, true, -1, false, "YOU CAN NOW PUSH HEAVY THINGS!", "TRACKS APP", nullptr, 36, 0},
    {22, kAppTracks, false, -1, false, "DELETED", "TRACKS APP", nullptr, 0, 36},
    {23, kAppJump, false, -1, false, "DELETED", "JUMP APP", nullptr, 0, 4},
    {24, kAppJumpAddon, false, -1, false, "DELETED", "JUMP ADDON", nullptr, 0, 5},
    {25, kAppZoom, false, 3, false, "DELETED", "ZOOM APP", nullptr, 0, 7},
    {26, kAppDefenseAddon, false, -1, false, "DELETED", "DEFENSE ADDON", nullptr, 0, 9},
    {27, kAppExplozor, false, -1, false, "DELETED", "DEFENSE ADDON", nullptr, 0, 25},
    {28, kAppHaxxor, false, -1, false, "DELETED", "HAXXOR APP", nullptr, 0, 26},
    {29, kAppVelcro, false, -1, false, "DELETED", "ELECTRIC VELCRO", nullptr, 0, 34},
    {30, -1, false, -1, false, "TAKES A ROBOHEART", "HEART APP", nullptr, 0, 0},
    {31, kAppRedKey, false, -1, false, "DELETED", "RED KEYCARD", nullptr, 0, 0},
    {32, kAppGreenKey, false, -1, false, "DELETED", "GREEN KEYCARD", nullptr, 0, 0},
    {33, kAppBlueKey, false, -1, false, "DELETED", "BLUE KEYCARD", nullptr, 0, 0},
    {34, -1, false, -1, false, "DELETED", "GOLD KEYCARD", nullptr, 0, 0},
    {35, -1, false, -1, false, "LAZOR POWER DOWNGRADED!", "GUN CONTROL APP", nullptr, 0, 35},
};

// Runs each type twice, with touch controls and with the keyboard, in a fresh World. The start
// state is set to the opposite of what the row expects, so a type that changes nothing fails.
TEST_F(PickupTest, EveryTypeAsItsRowSays) {
    // A type added to Pickup without a row stops the test here.
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), static_cast<size_t>(Pickup::kTypeCount));
    for (const Row& row : kRows) {
        for (bool keyboard : {false, true}) {
            SetUp();
            fake.log.clear();
            fake.touchControls = !keyboard;
            fake.replayViewing = !keyboard;
            pickup->type = row.type;
            // A giving type starts with all flags off and a taking type with all flags on.
            for (bool& app : robot->apps) app = !row.gains;
            const int other = 99;
            // The id to remove stands on both sides of an unrelated 99. Type 15 starts from {6,
            // 99, 6} and must leave {99}: all copies go, other entries stay. An adding type goes
            // from {99} to, say, {99, 4}.
            if (row.listRemove != 0)
                robot->appOrder = {row.listRemove, other, row.listRemove};
            else
                robot->appOrder = {other};
            for (int id = 0; id < 5; ++id) world->touchButtons.EnableButton(id, !row.buttonOn);
            pickup->Update();
            ASSERT_TRUE(pickup->taken) << row.type;
            if (row.app >= 0) {
                EXPECT_EQ(robot->apps[row.app], row.gains) << row.type;
            }
            if (row.button >= 0) {
                EXPECT_EQ(world->touchButtons.IsEnabled(row.button), row.buttonOn) << row.type;
            }
            EXPECT_EQ(std::string(world->messageTitle.c()), row.second) << row.type;
            if (!keyboard) {
                EXPECT_EQ(std::string(world->messageText.c()), row.first) << row.type;
            } else if (row.action) {
                // Only the ending is matched, such as " TO JUMP!" for type 0; what comes before it
                // in the keyboard text is left open.
                EXPECT_NE(std::string(world->messageText.c()).find(std::string(" TO ") + row.action + "!"),
                          std::string::npos)
                    << row.type;
            }
            std::vector<int32_t> order = {other};
            if (row.listAdd != 0) order.push_back(row.listAdd);
            EXPECT_EQ(robot->appOrder, order) << row.type;
            // Types 15 to 17 and 22 upward take something away, hearts and gun power included, and
            // play the powerup sound with 0.7 in place of 1.
            bool deleting = (row.type >= 15 && row.type <= 17) || row.type >= 22;
            EXPECT_EQ(fake.Count(deleting ? "sound sounds://powerup 0.700000 1.000000"
                                          : "sound sounds://powerup 1.000000 1.000000"),
                      1)
                << row.type;
            if (row.listAdd != 0) {
                EXPECT_EQ(Pickup::PowerupID(row.type), row.listAdd);
            }
        }
    }
    fake.touchControls = false;
    fake.replayViewing = false;
}

// Each take starts from a new World with 2 of 2 hearts, so the counts don't build on one another.
TEST_F(PickupTest, CountersOfTheCountingTypes) {
    auto take = [this](int type) {
        SetUp();
        robot->maxHealth = 2;
        robot->health = 2;
        pickup->type = type;
        pickup->Update();
    };
    take(12);
    // The ten seconds of the message are 500 ticks, at 50 ticks a second.
    EXPECT_EQ(world->bonusTicks, 500);
    take(13);
    EXPECT_EQ(robot->crystals, 1);
    take(14);
    EXPECT_EQ(robot->maxHealth, 3);
    // A heart raises the maximum and the current health together, 2 to 3.
    EXPECT_EQ(robot->health, 3);
    take(18);
    EXPECT_EQ(robot->goldKeys, 1);
    take(20);
    EXPECT_EQ(robot->lazorPower, 1);
    take(30);
    EXPECT_EQ(robot->maxHealth, 1);
    EXPECT_EQ(robot->health, 1);
    take(34);
    // This robot is new and doesn't have the key from take(18), so the count has to stop at 0 and
    // not go negative; the gun power below does the same.
    EXPECT_EQ(robot->goldKeys, 0);
    take(35);
    EXPECT_EQ(robot->lazorPower, 0);
}

// Calls Apply directly, without a pickup being touched, so successive effects build up on one
// robot.
TEST_F(PickupTest, HeartsStopAtOneAndGunControlEntriesGoTogether) {
    robot->maxHealth = 1;
    robot->health = 1;
    Pickup::Apply(30, *robot);
    EXPECT_EQ(robot->maxHealth, 1);
    robot->maxHealth = 3;
    robot->health = 2;  // not at the maximum: kept
    // The maximum drops from 3 to 2 and health stays 2. Health falls along with the maximum when
    // it was full, as in take(30) above.
    Pickup::Apply(30, *robot);
    EXPECT_EQ(robot->maxHealth, 2);
    EXPECT_EQ(robot->health, 2);

    robot->appOrder.clear();
    Pickup::Apply(20, *robot);
    Pickup::Apply(2, *robot);
    Pickup::Apply(20, *robot);
    EXPECT_EQ(robot->appOrder, (std::vector<int32_t>{35, 6, 35}));
    EXPECT_EQ(robot->lazorPower, 2);
    // One downgrade removes both 35 entries from the list but lowers the power by one step, 2 to
    // 1.
    Pickup::Apply(35, *robot);
    EXPECT_EQ(robot->lazorPower, 1);
    EXPECT_EQ(robot->appOrder, (std::vector<int32_t>{6}));
    // Id 35 is no longer listed yet still counts as kept while power is left and the defense app
    // is held. Type 15 takes that app away, and the answer turns false.
    EXPECT_TRUE(robot->KeepsPowerup(35));
    Pickup::Apply(15, *robot);
    EXPECT_FALSE(robot->KeepsPowerup(35));
    EXPECT_TRUE(robot->KeepsPowerup(42));
    // A type past the table only records its id.
    Pickup::Apply(40, *robot);
    // 40 + 15 = 55, the same offset that gives type 35 the id 50.
    EXPECT_EQ(robot->appOrder.back(), 55);
}

// Jump and velcro share button 1. Removing one of them sets the button by whether the other is
// still held.
TEST_F(PickupTest, JumpButtonStaysWhileTheOtherJumpingAppIsHeld) {
    world->touchButtons.EnableButton(1, true);
    robot->apps[kAppVelcro] = true;
    Pickup::Apply(23, *robot);
    EXPECT_TRUE(world->touchButtons.IsEnabled(1));
    Pickup::Apply(29, *robot);
    EXPECT_FALSE(world->touchButtons.IsEnabled(1));
    robot->apps[kAppJump] = true;
    // The button was off and the jump flag was set by hand, so removing velcro must switch it on
    // again, not merely leave it alone.
    Pickup::Apply(29, *robot);
    EXPECT_TRUE(world->touchButtons.IsEnabled(1));
}

// Markers don't follow from the type by a fixed offset: type 8 gives 10 and type 3 gives 13. A
// taken pickup reports 0 at once, even while its object still exists.
TEST_F(PickupTest, TheMapMarksPickupsByTypeUntilTaken) {
    pickup->type = 8;
    EXPECT_EQ(World::MapMarker(pickup), 10);
    pickup->type = 3;
    EXPECT_EQ(World::MapMarker(pickup), 13);
    pickup->taken = true;
    EXPECT_EQ(World::MapMarker(pickup), 0);
}

// Types 0 and 9 add 4, while 10, 19 to 21 and 35 add 15. Type 14 stands apart with 42.
TEST_F(PickupTest, PowerupIds) {
    const int ids[][2] = {{0, 4}, {9, 13}, {10, 25}, {14, 42}, {19, 34}, {20, 35}, {21, 36}, {35, 50}};
    for (const auto& p : ids) {
        EXPECT_EQ(Pickup::PowerupID(p[0]), p[1]) << p[0];
    }
}

// The reach ends between 26.6 and 26.7 units. The second half needs a new World, as the first
// pickup is already taken.
TEST_F(PickupTest, ReachAndFade) {
    robot->position = KespPoint(pickup->position.x + 26.6f, pickup->position.y);
    pickup->Update();
    EXPECT_TRUE(pickup->taken);
    SetUp();
    robot->position = KespPoint(pickup->position.x + 26.7f, pickup->position.y);
    pickup->Update();
    EXPECT_FALSE(pickup->taken);
    robot->position = pickup->position;
    pickup->Update();
    ASSERT_TRUE(pickup->taken);
    // The fade in float32 as written.
    float fade = 1.0f;
    // Counts the steps with the same float arithmetic, since rounding decides whether the tenth
    // subtraction reaches zero or an eleventh is needed.
    int ticks = 0;
    do {
        fade -= 0.1f;
        ++ticks;
    } while (!(fade <= 0.0f));
    // The Update that takes the pickup is not part of the count. After it the object must last
    // ticks - 1 updates and be killed on the next one.
    for (int t = 1; t < ticks; ++t) {
        pickup->Update();
        ASSERT_FALSE(pickup->IsKilled()) << t;
    }
    pickup->Update();
    EXPECT_TRUE(pickup->IsKilled());
    // Two pickups were taken, one in each World, with one shared log. The fading updates add no
    // sound.
    EXPECT_EQ(fake.Count("sound sounds://powerup 1.000000 1.000000"), 2);
}

// Sync serves both directions: a writes its fields into a saving SaveGame, Commit puts them into
// the buffer, and b reads them from a loaded one. The floats are compared exactly, so no bits may
// be lost on the way. Type 77 lies outside the known 0 to 35 and must come back unchanged.
TEST(PickupSync, FieldsRoundTrip) {
    World world;
    Pickup a;
    a.type = 77;  // kept as stored
    a.spin = 123.5f;
    a.taken = true;
    a.fade = 0.4f;
    SaveGame out;
    out.Saving(String("pickup.sav"));
    a.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    // Loading has to start at the first byte, and committing has moved the position past it.
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Pickup b;
    b.Sync(in);
    EXPECT_EQ(b.type, 77);
    EXPECT_EQ(b.spin, 123.5f);
    EXPECT_TRUE(b.taken);
    EXPECT_EQ(b.fade, 0.4f);
}

// Code such as the loop in SetUp picks its cast by kind, so a Pickup that took over the crate kind
// from a file would be handled as the wrong class. After Sync b must still carry its own kind.
TEST(PickupSync, TheClassKeepsItsKindWhateverTheFileSays) {
    World world;
    Pickup a;
    a.kind = kKindCrate;  // as a damaged file would carry it
    SaveGame out;
    out.Saving(String("pickup.sav"));
    a.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Pickup b;
    b.Sync(in);
    EXPECT_EQ(b.kind, kKindPickup);
}

}  // namespace
