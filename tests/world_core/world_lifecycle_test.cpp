/*
 * Takes a World from construction to destruction with recording services in place of the
 * application. Calls for sound, music, layout and the recorder arrive as lines in fake.log, and
 * opened menus land in fake.app, so the tests compare exact text, counts and World fields. The
 * button tests call Initialize first, while those for pausing, opening menus and the camera width
 * use a bare World. The last part counts living objects to show that the robot and the goal are
 * freed exactly once, whichever list holds them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/levels/menu_stand_ins.h"
#include "tests/support/world_text.h"

using test_world::RecordingServices;

namespace {

class LifecycleTest : public ::testing::Test {
protected:
    // Declared before scoped, so it is built first and destroyed last. Worlds made in a test body
    // are gone before either member, and their destructors can still log here.
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(LifecycleTest, ANewWorldsInitialValues) {
    World world;
    EXPECT_EQ(gWorld, &world);
    EXPECT_EQ(world.physics, 1);
    EXPECT_EQ(world.zoom, 1.0f);
    EXPECT_EQ(world.beltSpeed, 0.5f);
    EXPECT_EQ(world.beltTarget, 0.5f);
    EXPECT_EQ(world.gridOrigin.x, 20.0f);
    EXPECT_EQ(world.gridOrigin.y, 20.0f);
    EXPECT_EQ(world.lastTouchCell.x, -1);
    EXPECT_EQ(world.lastTouchCell.y, -1);
    EXPECT_EQ(world.song, 1);
    EXPECT_EQ(world.fade, 1.0f);
    EXPECT_EQ(world.fadeStep, -0.1f);
    EXPECT_EQ(world.mID, 123456);
    EXPECT_EQ(world.inGameMenu, nullptr);
    // parked is a unique list and toPark is not, so an object can be queued twice but parked once.
    EXPECT_TRUE(world.parked.mUnique);
    EXPECT_FALSE(world.toPark.mUnique);
}

TEST_F(LifecycleTest, PhysicsOverride) {
    gPhysicsVersionOverride = 2;
    World world;
    // An override of 0 means none. The World took the 2 when it was constructed, so clearing the
    // global does not change it.
    gPhysicsVersionOverride = 0;
    EXPECT_EQ(world.physics, 2);
}

TEST_F(LifecycleTest, DestructionEndsTheRecordingFirstAndFadesTheMusic) {
    {
        World world;
        // Drops the lines logged by the constructor, so that only those of the destructor are left
        // to count.
        fake.log.clear();
    }
    ASSERT_EQ(fake.log.size(), 2u);
    EXPECT_EQ(fake.log[0], "ended");
    EXPECT_EQ(fake.log[1], "fade all except -1 1.000000");
    EXPECT_EQ(gWorld, nullptr);

    // Without musicOn nothing fades; a World gWorld does not point to leaves it.
    World live;
    {
        World other;
        other.musicOn = false;
        // Constructing other pointed gWorld at it. Pointing it back to live lets the destructor of
        // other find a foreign pointer, which it must not clear.
        gWorld = &live;
        fake.log.clear();
    }
    EXPECT_EQ(fake.log, std::vector<std::string>{"ended"});
    EXPECT_EQ(gWorld, &live);
}

TEST_F(LifecycleTest, InitializeAddsTheButtonsAndTheMapButton) {
    auto world = test_world::MakeWorld({"R.."});
    // The only app given to the robot, so button 2 is the only one enabled besides the pad.
    world->robot->apps[kAppDefense] = true;
    world->Initialize();
    const KespRect expected[5] = {
        {2, 252, 191, 66}, {412, 253, 66, 65}, {342, 253, 66, 65}, {272, 253, 66, 65}, {412, 183, 66, 65}};
    for (int id = 0; id < 5; ++id) {
        KespRect r = world->touchButtons.GetButtonRect(id);
        // The rectangles were moved by the layout, so only their sizes are compared with the
        // table.
        EXPECT_EQ(r.w, expected[id].w) << id;
        EXPECT_EQ(r.h, expected[id].h) << id;
    }
    // Enabled by the robot's apps after the layout; the pad always.
    EXPECT_TRUE(world->touchButtons.IsEnabled(0));
    EXPECT_FALSE(world->touchButtons.IsEnabled(1));
    EXPECT_TRUE(world->touchButtons.IsEnabled(2));
    EXPECT_FALSE(world->touchButtons.IsEnabled(3));
    EXPECT_FALSE(world->touchButtons.IsEnabled(4));
    EXPECT_EQ(world->mapButton.w, 32.0f);
    EXPECT_EQ(world->mapButton.h, 32.0f);
    // The button is 32 wide and centred on (15, 16), which puts its corner at (-1, 0).
    EXPECT_EQ(world->mapButton.x + 16.0f, 15.0f);
    EXPECT_EQ(world->mapButton.y + 16.0f, 16.0f);
    EXPECT_EQ(world->mapButton.mPressSound, &fake.click);
    EXPECT_EQ(world->mapButton.mHoverSound, nullptr);
    EXPECT_EQ(world->mapButton.mNotifyTarget, world.get());
    EXPECT_EQ(world->mapButton.mParent, world.get());
    EXPECT_EQ(fake.Count("laid out"), 1);
    // Song state reset, song 1 (application slot 2) faded in over 1 second.
    EXPECT_EQ(fake.Count("fade in 2 1.000000"), 1);
}

TEST_F(LifecycleTest, StartMusicLoadsTheSongTexts) {
    World world;
    world.songTexts[1] = "song two";
    // Past the last song, 3. It ends up at slot 4, the slot of song 3, as the last expected line
    // shows.
    world.song = 7;
    world.StartMusic();
    // The whole log is compared, so the order counts too: streams first, then the one song text
    // that was set, then the fade in.
    const std::vector<std::string> expected = {
        // Slot 0 keeps the title track: the songs 0 to 3 sit at slots 1 to 4.
        "slot 1 sounds://music_gameplay1__STREAM",
        "slot 2 sounds://music_gameplay1__STREAM",
        "slot 3 sounds://music_gameplay2__STREAM",
        "slot 4 sounds://music_gameplay3__STREAM",
        "load 1 song two",
        "slot 3 player 1",
        "fade in 4 0.100000",
    };
    EXPECT_EQ(fake.log, expected);
    EXPECT_TRUE(world.musicStarted);
}

TEST_F(LifecycleTest, PositionButtonsInANarrowSafeArea) {
    World world;
    world.Initialize();
    // In a width of 150 the centre of a button 66 wide can lie between 33 and 117.
    fake.safeArea = KespRect(0, 0, 150, 320);
    fake.buttonPositions[0] = KespPoint(2, 252);
    fake.buttonPositions[1] = KespPoint(10, 253);
    fake.buttonPositions[2] = KespPoint(100, 253);
    fake.buttonPositions[3] = KespPoint(-50, 253);
    fake.buttonPositions[4] = KespPoint(140, 183);  // 140 + 33 = 173: shift -23
    world.PositionButtons();
    // The positions are centres; the corners lie half a button (191 x 66 for
    // the pad, 66 x 65 for the others) up and left of them.
    EXPECT_EQ(world.buttonCorners[0].x, 95.5f - 95.5f);
    EXPECT_EQ(world.buttonCorners[1].x, 33.0f - 33.0f);  // 10 - 23 below 33
    EXPECT_EQ(world.buttonCorners[2].x, 77.0f - 33.0f);  // 100 - 23
    // -50 lies left of the limit with or without the shift, so it is raised to 33.
    EXPECT_EQ(world.buttonCorners[3].x, 33.0f - 33.0f);
    EXPECT_EQ(world.buttonCorners[4].x, 117.0f - 33.0f);  // 140 - 23, and at most 150 - 33
    EXPECT_EQ(world.buttonCorners[4].y, 183.0f - 32.5f);
    // Buttons further left are never shifted right.
    fake.buttonPositions[4] = KespPoint(20, 183);
    fake.buttonPositions[2] = KespPoint(50, 253);
    world.PositionButtons();
    // Button 4 at 20 leaves 117 - 20 = 97 to spare, yet the shift stays 0 and button 2 keeps its
    // centre at 50.
    EXPECT_EQ(world.buttonCorners[2].x, 50.0f - 33.0f);
}

TEST_F(LifecycleTest, PausingTwiceNeedsOneResume) {
    World world;
    world.Pause(true);
    world.Pause(true);
    EXPECT_EQ(world.mPauseCount, 2);
    EXPECT_TRUE(world.paused);
    // A resume sets the count to 0 rather than taking one off, so pauses do not nest and a second
    // Pause(false) is not needed.
    world.Pause(false);
    EXPECT_EQ(world.mPauseCount, 0);
    EXPECT_FALSE(world.paused);
}

TEST_F(LifecycleTest, TheMapButtonOpensAndClosesThePauseMenu) {
    World world;
    world.Notify(&world);  // any other sender is ignored
    EXPECT_EQ(world.inGameMenu, nullptr);
    world.Notify(&world.mapButton);
    ASSERT_NE(world.inGameMenu, nullptr);
    // inGameMenu has a more general type, so the cast relies on the World having made a
    // PauseMenuStandIn. mMapMode tells this pause page from the one OpenMap brings up.
    EXPECT_FALSE(static_cast<PauseMenuStandIn*>(world.inGameMenu)->mMapMode);
    EXPECT_TRUE(world.paused);
    EXPECT_EQ(world.mPauseCount, 1);
    ASSERT_EQ(fake.app.size(), 1u);

    fake.log.clear();
    // With a menu already open, Back starts closing it. The menu stays in place until its fade has
    // run out, which is why the pointer is still valid below.
    world.Back();
    EXPECT_EQ(fake.app.size(), 1u);  // no second menu
    EXPECT_EQ(fake.log, std::vector<std::string>{"sound sounds://select 1.250000 1.000000"});
    EXPECT_EQ(static_cast<PauseMenuStandIn*>(world.inGameMenu)->mFadeStep, -0.1f);
    EXPECT_EQ(static_cast<PauseMenuStandIn*>(world.inGameMenu)->mCloseAction, PauseMenuStandIn::kResume);

    // The menu fades out, dies and resumes the World.
    PauseMenuStandIn* menu = static_cast<PauseMenuStandIn*>(world.inGameMenu);
    // With a step of -0.1 the first Update leaves 0.05 and the second passes zero, which kills the
    // menu.
    menu->mFade = 0.15f;
    menu->Update();
    menu->Update();
    EXPECT_TRUE(menu->IsKilled());
    // fake.app holds plain pointers, so it is emptied before the menu it lists is deleted.
    fake.app.clear();
    delete menu;
    EXPECT_EQ(world.inGameMenu, nullptr);
    EXPECT_FALSE(world.paused);
    EXPECT_EQ(world.mPauseCount, 0);
}

TEST_F(LifecycleTest, TheMapButtonUnderTheWebMenusPausesThroughThem) {
    World world;
    fake.webMenuPlaying = true;
    world.Notify(&world.mapButton);
    EXPECT_EQ(fake.Count("web pause"), 1);
    // The web menus take over the pause, so no menu is made for the World or the application.
    EXPECT_EQ(world.inGameMenu, nullptr);
    EXPECT_TRUE(fake.app.empty());
}

TEST_F(LifecycleTest, CameraWidth) {
    World world;
    gReplayCameraWidth = 800.0f;
    EXPECT_EQ(world.CameraWidth(), 800.0f);
    // The replay width counts only in physics 1. Physics 2 keeps 569 although the global still
    // holds 800.
    world.physics = 2;
    EXPECT_EQ(world.CameraWidth(), 569.0f);
    // A global that would otherwise carry the 800 into later tests.
    gReplayCameraWidth = 0.0f;
}

TEST_F(LifecycleTest, ActiveWindowTouchesNeedsAStrictOverlap) {
    auto world = test_world::MakeWorld({"R"});
    world->activeView = KespRect(0, 0, 100, 100);
    // Far from the view, so that each check below can be met by only one of the two areas.
    world->robot->position = KespPoint(5000, 5000);
    // The grown view spans -400 .. 500.
    EXPECT_FALSE(world->ActiveWindowTouches(KespRect(500, 0, 10, 10)));
    // The view reaches 400 beyond its edge at 100. A rectangle starting at 499 lies one unit
    // inside, while one starting at 500 only shares the border.
    EXPECT_TRUE(world->ActiveWindowTouches(KespRect(499, 0, 10, 10)));
    // The square around the robot spans 4600 .. 5400.
    EXPECT_TRUE(world->ActiveWindowTouches(KespRect(5390, 5000, 20, 20)));
    EXPECT_FALSE(world->ActiveWindowTouches(KespRect(5400, 5000, 20, 20)));
}

TEST_F(LifecycleTest, MixPhysicsRandomXorsIntoTheNextEntry) {
    World world;
    struct Case {
        int32_t tick;
        int32_t j;
        uint32_t mixed;
    };
    for (Case c : {Case{0, 0, 938447230u}, Case{100, 17, 9363238u}}) {
        ResetPhysicsRandom();
        gPhysicsRand.mJ = c.j;
        // Not zero, so that an XOR into the entry can be told from a plain store. The remaining
        // entries are 0 after the reset and must stay so.
        gPhysicsRand.mTable[c.j] = 0x15555555;
        world.tick = c.tick;
        world.MixPhysicsRandom();
        EXPECT_EQ(world.tick, c.tick + 1);
        EXPECT_EQ(static_cast<uint32_t>(gPhysicsRand.mTable[c.j]), 0x15555555u ^ c.mixed) << c.tick;
        for (int i = 0; i < KespRandom::kTableSize; ++i) {
            if (i != c.j) {
                EXPECT_EQ(gPhysicsRand.mTable[i], 0);
            }
        }
    }
}

TEST_F(LifecycleTest, ResetReplayView) {
    gViewZoom = 1.2f;
    ResetReplayView();
    EXPECT_EQ(gViewZoom, 0.0f);
}

TEST_F(LifecycleTest, ASavedSongStateIsKept) {
    World world;
    // Tells Initialize that the song fields came from a save. Without it they would be reset to
    // song 1 and slot 2 faded in, as the test of the buttons shows.
    world.musicStateLoaded = true;
    world.song = 3;
    world.respawnSong = 2;
    world.songChangePending = true;
    world.Initialize();
    EXPECT_EQ(world.song, 3);
    EXPECT_EQ(world.respawnSong, 2);
    EXPECT_TRUE(world.songChangePending);
    EXPECT_EQ(fake.Count("fade in 2 1.000000"), 0);
    // Song 3 sits at slot 4, because slot 0 belongs to the title track.
    EXPECT_EQ(fake.Count("fade in 4 0.100000"), 1);
}

TEST_F(LifecycleTest, TheWorldCanGoWhileItsMenuIsOpen) {
    auto world = std::make_unique<World>();
    world->OpenMap();
    ASSERT_NE(world->inGameMenu, nullptr);
    EXPECT_TRUE(static_cast<PauseMenuStandIn*>(world->inGameMenu)->mMapMode);
    world.reset();
    // The menu outlives the World; destroying it later touches nothing of it.
    ASSERT_EQ(fake.app.size(), 1u);
    // The World did not delete the menu it opened, so the test has to.
    delete fake.app[0];
    fake.app.clear();
    EXPECT_EQ(gWorld, nullptr);
}

TEST_F(LifecycleTest, ButtonPressNotifiesItsTarget) {
    World world;
    world.Initialize();
    world.mapButton.TouchStart(0, 0);
    EXPECT_TRUE(*world.mapButton.mDown);
    EXPECT_EQ(world.mapButton.mPressSound, &fake.click);
    world.mapButton.TouchEnd(0, 0);
    // Tests mDown itself and not the value in it: it holds something during a press and nothing
    // after the release.
    EXPECT_FALSE(world.mapButton.mDown);
    // The button reports to mNotifyTarget, which Initialize set to the World, and the World
    // answers by opening its pause menu.
    EXPECT_NE(world.inGameMenu, nullptr);
}

}  // namespace

namespace {

// Counts the goal and robot objects alive.
int gAliveActors = 0;
// A leak leaves the count above 0 and a second destructor run would take it below. The destructor
// is virtual, so deleting through a base pointer is counted too.
struct CountedNubbo : Nubbo {
    CountedNubbo() { ++gAliveActors; }
    ~CountedNubbo() override { --gAliveActors; }
};
struct CountedRobot : Robot {
    CountedRobot() { ++gAliveActors; }
    ~CountedRobot() override { --gAliveActors; }
};

TEST(WorldOwnership, RobotAndGoalAreFreedOnceWhereverTheyAre) {
    RecordingServices fake;
    ScopedGameServices scoped(&fake);
    // kNowhere means that only the World's own pointer knows the object. In the other places a
    // list holds it as well, and the two must not both delete it.
    enum Place { kNowhere, kObjects, kParked, kKilled };
    for (Place robotPlace : {kNowhere, kObjects, kParked, kKilled}) {
        for (Place goalPlace : {kNowhere, kObjects, kParked}) {
            gAliveActors = 0;
            {
                World world;
                world.robot = new CountedRobot();
                world.nubbo = new CountedNubbo();
                auto place = [&world](Player* p, Place where) {
                    // A killed object has to be in the manager first, since it is the manager's
                    // Update that moves it to the kill list.
                    if (where == kObjects || where == kKilled) world.objects.Add(p);
                    if (where == kParked) world.parked.Add(p);
                    if (where == kKilled) {
                        p->Kill();
                        world.objects.Update();  // into the manager's kill list
                    }
                };
                place(world.robot, robotPlace);
                place(world.nubbo, goalPlace);
                // A killed robot still counts here: it waits in the kill list and is not deleted
                // before the World goes.
                EXPECT_EQ(gAliveActors, 2);
            }
            EXPECT_EQ(gAliveActors, 0) << "robot place " << robotPlace << ", goal place " << goalPlace;
        }
    }
}

}  // namespace
