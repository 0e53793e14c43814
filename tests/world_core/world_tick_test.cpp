/*
 * Drives World::Update one call at a time on tiny text maps and checks what each call leaves in
 * the world's fields and in the log of the recording service table. Each test builds its world
 * with MakeWorld, sets just the state that one stage of the tick reads, and compares the outcome,
 * often with exact float equality, so those expected values repeat the arithmetic step by step.
 * Keys, replay masks and viewer state come from the fake services and stay set until the test
 * changes them. Globals such as gGlitchActions and gReplayCameraWidth outlive a test, so a test
 * that sets one puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/foundation/host.h"
#include "game/levels/menu_stand_ins.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

// Members are destroyed in reverse order, so scoped, which holds the address of fake, ends before
// fake does. Keep fake declared first.
class TickTest : public ::testing::Test {
protected:
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(TickTest, TheRecorderSeesEachTickInOrder) {
    auto world = MakeWorld({"R.."});
    // Each tick takes the next mask. The log prints it in decimal, so 0x300, or 3 * 256, appears
    // as 768.
    fake.replayMasks = {5u, 0x300u};
    world->Update();
    world->Update();
    const std::vector<std::string> expected = {"start", "begin", "actions 5",   "end",
                                               "start", "begin", "actions 768", "end"};
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(world->tick, 2);
    EXPECT_EQ(world->ticksRun, 2);
    EXPECT_EQ(world->objectsTick, 2);
    EXPECT_EQ(world->ticksPlayed, 2);
}

TEST_F(TickTest, GlitchBitsJoinTheMask) {
    auto world = MakeWorld({"R.."});
    // Bit 0x10 from the global joins replay mask 1, and the recorder sees 16 + 1 = 17.
    gGlitchActions = 0x10;
    fake.replayMasks = {1u};
    world->Update();
    gGlitchActions = 0;
    EXPECT_EQ(fake.Count("actions 17"), 1);
}

// After a win the tick still moves flash, zoom and fade but stops before the recorder's begin, so
// each update logs just "start" and the counters stay at zero.
TEST_F(TickTest, OnceWonOnlyTheFirstFifteenStepsRun) {
    auto world = MakeWorld({"R.."});
    world->won = true;
    // Flash falls by 0.1 a tick: 0.15 leaves 0.05 after the first update and reaches zero on the
    // second, which is what lets the closing zoom begin.
    world->flash = 0.15f;
    world->zoomPlaying = true;
    world->Update();
    // Flash still up: no closing zoom yet.
    EXPECT_EQ(fake.log, std::vector<std::string>{"start"});
    EXPECT_LT(world->zoom, 1.0f);
    EXPECT_EQ(world->ticksPlayed, 0);
    EXPECT_EQ(world->tick, 0);
    EXPECT_EQ(world->ticksRun, 0);
    world->fade = 0.5f;
    // With no step of its own, the fade can change only by the 0.05 that each of the next two
    // updates adds. The expected sum below is bracketed the same way to get the same float
    // rounding.
    world->fadeStep = 0.0f;
    world->zoomPlaying = false;
    world->Update();  // flash 0.05 -> gone: the closing zoom starts
    // Taken once the closing zoom has started, so the next update shows a single step: a factor of
    // 1.1, capped at 8.
    float zoom = world->zoom;
    world->Update();
    EXPECT_EQ(world->flash, 0.0f);
    EXPECT_EQ(world->zoom, std::min(zoom * 1.1f, 8.0f));
    EXPECT_EQ(world->fade, (0.5f + 0.05f) + 0.05f);
    EXPECT_EQ(world->tick, 0);
    EXPECT_EQ(fake.log, std::vector<std::string>({"start", "start", "start"}));
}

// A held viewer returns before the recorder is even told of a start: the log stays empty, and the
// belt phase and the opening fade of 1.0 do not move.
TEST_F(TickTest, AHeldViewerStopsAfterStepTwo) {
    auto world = MakeWorld({"R.."});
    fake.replayViewing = true;
    fake.viewerHeld = true;
    float phase = world->beltPhase;
    world->Update();
    EXPECT_TRUE(fake.log.empty());
    EXPECT_EQ(world->beltPhase, phase);
    EXPECT_EQ(world->fade, 1.0f);
}

TEST_F(TickTest, KeyboardZoom) {
    auto world = MakeWorld({"R.."});
    struct Case {
        float from;
        int action;
        int presses;
        float to;
    };
    // A key press moves the zoom by 0.1 and clamps it to 0.8 to 1.0. Two presses from 0.85 would
    // give 1.05 and stop at 1.0; one press out would give 0.75 and stops at 0.8.
    const Case cases[] = {
        {1.0f, AppLink::kZoomIn, 1, 1.0f},
        {0.85f, AppLink::kZoomIn, 1, 0.95f},
        {0.85f, AppLink::kZoomIn, 2, 1.0f},
        {0.85f, AppLink::kZoomOut, 1, 0.8f},
    };
    for (const Case& c : cases) {
        world->zoom = c.from;
        // The fake does not use up a press, so each Update in the loop below counts as one more
        // press of the same key.
        fake.pressed = {RecordingServices::Key(c.action)};
        for (int i = 0; i < c.presses; ++i) world->Update();
        EXPECT_FLOAT_EQ(world->zoom, c.to) << c.from << " " << c.action << " " << c.presses;
    }
    // Not during a replay, nor with touch controls.
    world->zoom = 0.85f;
    // The zoom-out key of the last case is still pressed. If it were read here, 0.85 would become
    // 0.8.
    fake.replayActive = true;
    world->Update();
    EXPECT_EQ(world->zoom, 0.85f);
    fake.replayActive = false;
    fake.touchControls = true;
    world->Update();
    EXPECT_EQ(world->zoom, 0.85f);
}

// Bit 0x40 zooms in and 0x80 zooms out. These clamp to the wider range 0.5 to 1.3, unlike the
// keyboard's 0.8 to 1.0, and a zoom from the mask also cancels the opening zoom.
TEST_F(TickTest, MaskZoomBits) {
    auto world = MakeWorld({"R.."});
    world->zoom = 1.25f;
    world->zoomPlaying = true;
    fake.replayMasks = {0x40u};
    world->Update();
    EXPECT_FLOAT_EQ(world->zoom, 1.3f);
    EXPECT_FALSE(world->zoomPlaying);
    world->zoom = 0.55f;
    fake.replayMasks = {0x80u};
    world->Update();
    EXPECT_FLOAT_EQ(world->zoom, 0.5f);
}

TEST_F(TickTest, TheOpeningZoomEndsAtExactlyNineTenths) {
    auto world = MakeWorld({"R.."});
    world->zoomPlaying = true;
    // The count of ticks follows from the float steps as the tick takes them.
    float zoom = 1.0f;
    float step = 0.005f;
    int expectedTicks = 0;
    // The step shrinks by one percent a tick, so n steps cover about 0.5 * (1 - 0.99^n). That
    // passes the needed 0.1 at about the 23rd step, where a constant step would need 20. Running
    // the same float operations avoids fixing the count by hand.
    while (true) {
        ++expectedTicks;
        zoom -= step;
        step *= 0.99f;
        if (zoom < 0.9f) break;
    }
    int ticks = 0;
    // The limit of 1000 turns an opening zoom that never ends into a failed count instead of a
    // hung test.
    while (world->zoomPlaying && ticks < 1000) {
        world->Update();
        ++ticks;
    }
    EXPECT_EQ(ticks, expectedTicks);
    // The last step undershoots 0.9, so exact equality here shows that the tick sets the end value
    // rather than keeping the sum.
    EXPECT_EQ(world->zoom, 0.9f);
}

// The check of parked objects runs on every tenth tick, starting with the first. That first check
// reads wakeView before the tick has computed it, which is why a rectangle big enough to hold the
// whole map is put in by hand.
TEST_F(TickTest, ParkedObjectsAreCheckedOnTicksOneElevenTwentyOne) {
    auto world = MakeWorld({"R.."});
    // Before the first tick sets the views.
    world->wakeView = KespRect(-1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f);
    std::vector<int> woke;
    for (int t = 1; t <= 25; ++t) {
        // A parked object inside every view: it wakes at the next check.
        if (world->parked.mCount == 0) {
            Player* p = new Greenguy();
            p->position = world->robot->position;
            world->parked.Add(p);
        }
        world->Update();
        if (world->parked.mCount == 0) woke.push_back(t);
        // Everything after the robot at index 0 was woken this tick. Each object leaves the list
        // before it is deleted, so the list never holds a dead pointer, and the next turn parks a
        // new one.
        while (world->objects.mCount > 1) {
            Object* o = world->objects[world->objects.mCount - 1];
            world->objects.Remove(o);
            delete o;
        }
    }
    EXPECT_EQ(woke, (std::vector<int>{1, 11, 21}));
}

// An object wakes if it lies in wakeView, or within 120 units, limit included, of one woken in the
// same call. The links are parked in the reverse of their waking order, so a single forward pass
// that looked only at objects already woken would meet them too early and miss both.
TEST_F(TickTest, WakingFollowsAChainWithin120) {
    auto world = MakeWorld({"R.."});
    world->wakeView = KespRect(0, 0, 100, 100);
    auto park = [&](float x, float y) {
        Player* p = new Greenguy();
        p->position = KespPoint(x, y);
        world->parked.Add(p);
        return p;
    };
    Player* far = park(1000, 50);    // 120.4 from the last link
    Player* chain2 = park(260, 50);  // 120 from chain1
    Player* chain1 = park(140, 50);  // 90 from the first
    Player* inside = park(50, 50);
    Player* lone = park(5000, 5000);
    world->CheckPausedPlayers();
    // The objects left behind keep their order: far, parked first, is at 0 and lone moves up to 1.
    EXPECT_EQ(world->parked.Find(far), 0);
    EXPECT_EQ(world->parked.Find(lone), 1);
    EXPECT_EQ(world->parked.mCount, 2);
    // The woken order: inside first, then the chain links.
    ASSERT_EQ(world->objects.mCount, 4);
    EXPECT_EQ(world->objects[1], inside);
    EXPECT_EQ(world->objects[2], chain1);
    EXPECT_EQ(world->objects[3], chain2);
    far->position = KespPoint(380.5f, 50);
    world->CheckPausedPlayers();  // nothing woken: no chain from awake objects
    EXPECT_EQ(world->parked.mCount, 2);
}

// Only physics 2 counts a due key down. From 75 it stands at 1 after 74 updates, and the 75th
// fires it and drops the entry; in physics 1 it stays listed at 75.
TEST_F(TickTest, AKeyDueFiresOnItsTickInPhysicsTwoOnly) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R.."}, physics);
        World::KeyDue due;
        due.key = 7;
        due.ticksLeft = 75;
        world->keysDue.push_back(due);
        for (int t = 0; t < 74; ++t) world->Update();
        // Stops the test before the next line indexes an empty vector.
        ASSERT_EQ(world->keysDue.size(), 1u);
        EXPECT_EQ(world->keysDue[0].ticksLeft, physics == 2 ? 1 : 75);
        world->Update();
        EXPECT_EQ(world->keysDue.size(), physics == 2 ? 0u : 1u) << physics;
    }
}

// The target T is played plus death minus bonus ticks. While a catch-up runs, the shown time
// closes gap / ((catchUp + 1) / 2) of the distance and the catch-up drops by 2: a gap of 100 with
// catch-up 10 gives 100 / 5 = 20, leaving 8.
TEST_F(TickTest, TimerCatchUp) {
    auto world = MakeWorld({"R..", "###"});
    world->ticksPlayed = 99;
    world->shownTime = 0;
    world->timerCatchUp = 10;
    world->Update();  // T = 100
    EXPECT_EQ(world->shownTime, 20);
    EXPECT_EQ(world->timerCatchUp, 8);
    world->timerCatchUp = 2;
    // T is now 101 and the divisor (2 + 1) / 2 is 1, so the last step closes the whole gap of 81.
    world->Update();
    EXPECT_EQ(world->shownTime, 101);
    EXPECT_EQ(world->timerCatchUp, 0);
    // Bonus ticks: the shown time stands still until T passes it again.
    world->bonusTicks = 1000;
    // After 999 more ticks T is 1100 - 1000 = 100, one short of the 101 already shown. The shown
    // time never runs backwards to meet it.
    for (int i = 0; i < 999; ++i) world->Update();
    EXPECT_EQ(world->shownTime, 101);
}

// Counters from a file may be anything: the timer's sums wrap as two's
// complement does, and the eased step never passes the target.
TEST_F(TickTest, TimerCountersAtTheInt32LimitsWrap) {
    constexpr int32_t kMax = 2147483647;
    constexpr int32_t kMin = -kMax - 1;
    // The first five values go in and the last three are expected after one update. In the second
    // row the target is 2^32 - 1, which wraps to -1. In the third the gap is 2^31 + 10 and the
    // divisor 2^30, so the shown time moves by 2; both need 64-bit arithmetic, as catchUp + 1
    // alone would overflow.
    struct Case {
        int32_t played, death, bonus, shown, catchUp;
        int32_t playedAfter, shownAfter, catchUpAfter;
    } cases[] = {
        // Played wraps to the minimum; the target is minimum + 0 - 0.
        {kMax, 0, 0, 5, 0, kMin, 5, 0},
        // max-1 + 1 + max - (-1): wraps once to min + max = -1 + ... .
        {kMax - 1, kMax, -1, kMin, 0, kMax, static_cast<int32_t>(int64_t{kMax} + kMax + 1 - (int64_t{1} << 32)), 0},
        // A gap wider than int32 eased by a catch-up at the maximum.
        {9, 0, 0, kMin, kMax, 10, static_cast<int32_t>(kMin + (int64_t{10} - kMin) / ((int64_t{kMax} + 1) / 2)),
         kMax - 2},
        // The bonus at the minimum: 0 + 0 - min wraps to min.
        {-1, 0, kMin, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({"R..", "###"});
        world->ticksPlayed = c.played;
        world->deathTicks = c.death;
        world->bonusTicks = c.bonus;
        world->shownTime = c.shown;
        world->timerCatchUp = c.catchUp;
        world->Update();
        EXPECT_EQ(world->ticksPlayed, c.playedAfter) << c.played;
        EXPECT_EQ(world->shownTime, c.shownAfter) << c.played;
        EXPECT_EQ(world->timerCatchUp, c.catchUpAfter) << c.played;
        // The sum is made in uint32_t, where wrapping is defined; the same overflow in signed
        // arithmetic is undefined behaviour.
        EXPECT_EQ(world->TimerTarget(),
                  static_cast<int32_t>(static_cast<uint32_t>(c.playedAfter) + static_cast<uint32_t>(c.death) -
                                       static_cast<uint32_t>(c.bonus)));
        // Winning settles the shown time on the same wrapped target.
        world->timerCatchUp = 0;
        world->Win();
        // Win may raise the shown time but not lower it: the third row jumps from minimum + 2 to
        // 10, while the first stays at 5 above a target at the minimum.
        EXPECT_EQ(world->shownTime, std::max(c.shownAfter, world->TimerTarget())) << c.played;
    }
}

// In physics 2 the active view must not depend on the player's screen or zoom, so both are changed
// between two updates and its size must stay put. Physics 1 lets them in, so there the width has
// to differ.
TEST_F(TickTest, ScreenWidthAndZoomDoNotMoveTheActiveViewInPhysicsTwo) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R.."}, physics);
        world->Update();
        KespRect before = world->activeView;
        world->zoom = 0.6f;
        gReplayCameraWidth = 1000.0f;
        world->camera = world->robot->position;
        world->Update();
        gReplayCameraWidth = 0.0f;
        KespRect after = world->activeView;
        if (physics == 2) {
            EXPECT_EQ(before.w, after.w);
            EXPECT_EQ(before.h, after.h);
            // 569 / 0.8 + 80 = 791.25, whatever the zoom of 0.6 and the width of 1000 would give.
            EXPECT_FLOAT_EQ(after.w, 569.0f / 0.8f + 80.0f);
        } else {
            EXPECT_NE(before.w, after.w);
        }
    }
}

TEST_F(TickTest, ViewsFromTheCamera) {
    auto world = MakeWorld({"R.."}, 2);
    world->Update();
    KespPoint c = world->camera;
    KespRect a = world->activeView;
    // Half of 569 over 0.8 is 355.625, and a margin of 40 is added on each side.
    EXPECT_EQ(a.x, c.x - (569.0f * 0.5f) / 0.8f - 40.0f);
    EXPECT_EQ(a.y, c.y - 160.0f / 0.8f - 40.0f);
    EXPECT_EQ(world->ambientView.x, a.x - 1600.0f);
    EXPECT_EQ(world->ambientView.h, a.h + 6400.0f);
    // The wake view reaches further to the left than the ambient view, 2000 against 1600, but is
    // far lower: 800 added to the height against 6400.
    EXPECT_EQ(world->wakeView.x, a.x - 2000.0f);
    EXPECT_EQ(world->wakeView.h, a.h + 800.0f);
}

// The follow value climbs towards 0.18 while the camera is close and towards 2.0 otherwise. Both
// starting values lie less than one step short, so a single update must stop exactly on the limit.
TEST_F(TickTest, CameraFollow) {
    auto world = MakeWorld({"R.."});
    world->camera = KespPoint(0, 0);
    world->cameraClose = true;
    world->cameraFollow = 0.179f;
    world->Update();
    EXPECT_EQ(world->cameraFollow, 0.18f);
    world->cameraClose = false;
    world->robot->position = KespPoint(100000.0f, 0.0f);  // outside the view
    world->cameraFollow = 1.995f;
    world->Update();
    EXPECT_EQ(world->cameraFollow, 2.0f);
    EXPECT_FALSE(world->cameraClose);
}

// Left is bit 1, right 2, jump 4 and rocket up 32. A held jump key adds nothing until it is newly
// pressed: 1 + 32 = 33 first, then 37.
TEST_F(TickTest, LiveMaskFromKeysAndTouchButtons) {
    auto world = MakeWorld({"R.."});
    world->Initialize();
    fake.held = {RecordingServices::Key(AppLink::kLeft), RecordingServices::Key(AppLink::kJump),
                 RecordingServices::Key(AppLink::kRocketUp)};
    world->Update();  // jump held but not newly pressed
    EXPECT_EQ(fake.Count("actions 33"), 1);
    fake.pressed = {RecordingServices::Key(AppLink::kJump)};
    world->Update();
    EXPECT_EQ(fake.Count("actions 37"), 1);

    fake.touchControls = true;
    // With the keys cleared, the bits below can come only from the touch buttons.
    fake.held.clear();
    fake.pressed.clear();
    world->robot->apps[kAppJump] = true;
    world->PositionButtons();
    // Button 0 steers by the x of its point: 3 gives right, and with button 1 for jump the mask is
    // 2 + 4 = 6. An x of exactly 0 counts as left, as the second half shows.
    world->touchButtons.SetPressed(0, true, KespPoint(3, 0));
    world->touchButtons.SetPressed(1, true, KespPoint());
    world->Update();
    EXPECT_EQ(fake.Count("actions 6"), 1);
    world->touchButtons.SetPressed(0, true, KespPoint(0, 0));
    world->touchButtons.SetPressed(1, false, KespPoint());
    world->Update();
    EXPECT_EQ(fake.Count("actions 1"), 1);
}

TEST_F(TickTest, MenuAndMapKeys) {
    auto world = MakeWorld({"R.."});
    fake.pressed = {RecordingServices::Key(AppLink::kMap)};
    // The map key stays pressed through both updates. Touch controls make the first one ignore it,
    // and only the second opens the menu, in map mode and with the world paused once.
    fake.touchControls = true;
    world->Update();
    EXPECT_EQ(world->inGameMenu, nullptr);
    fake.touchControls = false;
    world->Update();
    ASSERT_NE(world->inGameMenu, nullptr);
    EXPECT_TRUE(static_cast<PauseMenuStandIn*>(world->inGameMenu)->mMapMode);
    EXPECT_EQ(world->mPauseCount, 1);
}

TEST_F(TickTest, FadesAndTimersFall) {
    auto world = MakeWorld({"R.."});
    world->messageTime = 0.3f;
    world->flash = 0.05f;
    world->shake = 0.5f;
    world->beltTarget = 0.51f;
    world->Update();
    EXPECT_EQ(world->messageTime, 0.3f - 0.25f);
    EXPECT_EQ(world->flash, 0.0f);
    EXPECT_EQ(world->shake, 0.0f);
    EXPECT_EQ(world->beltSpeed, 0.51f);  // the ramp stops exactly at the target
    EXPECT_EQ(world->fade, 1.0f - 0.1f);
    // The phase moves by 5 times the speed the tick began with, 0.5, not the 0.51 it ramps to in
    // the same update.
    EXPECT_EQ(world->beltPhase, 0.5f * 5.0f);
}

// An object queued in toPark is still in objects when Update begins. That same call moves it to
// parked and empties the queue.
TEST_F(TickTest, ParkingAfterTheObjectPass) {
    auto world = MakeWorld({"RG."});
    Player* guy = static_cast<Player*>(world->objects[1]);
    world->toPark.Add(guy);
    world->Update();
    EXPECT_EQ(world->objects.mCount, 1);
    EXPECT_EQ(world->parked.mCount, 1);
    EXPECT_EQ(world->toPark.mCount, 0);
}

TEST_F(TickTest, PadLookClampsAroundTheShiftedCamera) {
    auto world = MakeWorld({"R.."});
    world->robot->position = KespPoint(100.0f, 100.0f);
    world->camera = KespPoint(0.0f, 0.0f);
    world->cameraShift = KespPoint(50.0f, 0.0f);  // camera + shift, as the tick has it
    gPadLooking = true;
    gPadLookDirection = KespPoint(-100.0f, 50.0f);
    world->Update();
    // h = 569 / 2 - 24 = 260.5; d = (50, 100).
    EXPECT_EQ(world->lookOffset.x, 260.5f - 50.0f);
    // The vertical bound is 320 / 2 - 24 = 136. The look offset runs against the pad direction, so
    // +50 in y drives it to the lower bound, -136 - 100 = -236.
    EXPECT_EQ(world->lookOffset.y, -136.0f - 100.0f);

    // A safe area narrower than 48: the bounds cross and the lower one wins.
    fake.safeArea = KespRect(0.0f, 0.0f, 20.0f, 320.0f);
    // The camera and its shift are set again because the update before may have moved them. Now h
    // = 20 / 2 - 24 = -14, so the lower bound 14 - 50 = -36 lies above the upper one, -64.
    world->camera = KespPoint(0.0f, 0.0f);
    world->cameraShift = KespPoint(50.0f, 0.0f);
    world->Update();
    EXPECT_EQ(world->lookOffset.x, 14.0f - 50.0f);

    // Released: the offset decays, unless a swipe scroll holds it.
    gPadLooking = false;
    gPadLookDirection = KespPoint();
    world->lookOffset = KespPoint(10.0f, -20.0f);
    gSwipeScroll = true;
    world->Update();
    EXPECT_EQ(world->lookOffset.x, 10.0f);
    gSwipeScroll = false;
    world->Update();
    EXPECT_EQ(world->lookOffset.x, 10.0f * 0.9f);
    EXPECT_EQ(world->lookOffset.y, -20.0f * 0.9f);
}

TEST_F(TickTest, ViewerKeys) {
    auto world = MakeWorld({"R.."});
    fake.pressed = {RecordingServices::Key(AppLink::kZoomIn)};
    // A zoom of 0 is not a real scale: the step of 0.1 is taken from 1.0 and gives 1.1. Later
    // steps clamp to 0.5 and 1.3.
    gViewZoom = 0.0f;
    world->ViewerKeys();
    EXPECT_FLOAT_EQ(gViewZoom, 1.1f);
    gViewZoom = 1.25f;
    world->ViewerKeys();
    EXPECT_FLOAT_EQ(gViewZoom, 1.3f);
    fake.pressed = {RecordingServices::Key(AppLink::kZoomOut)};
    gViewZoom = 0.55f;
    world->ViewerKeys();
    EXPECT_FLOAT_EQ(gViewZoom, 0.5f);

    // Nothing while paused; the Menu key ends the call.
    world->mPauseCount = 1;
    world->ViewerKeys();
    EXPECT_FLOAT_EQ(gViewZoom, 0.5f);
    world->mPauseCount = 0;
    fake.pressed = {RecordingServices::Key(AppLink::kMenu), RecordingServices::Key(AppLink::kZoomOut)};
    world->ViewerKeys();
    EXPECT_NE(world->inGameMenu, nullptr);
    EXPECT_FLOAT_EQ(gViewZoom, 0.5f);
    // Puts the global replay view back so that its zoom does not carry over into other tests.
    ResetReplayView();
}

// ZoomPlay clamps to the play range 0.8 to 1.0. ChangeZoom allows 0.5 to 1.3 and also cancels a
// running opening zoom.
TEST_F(TickTest, ZoomHelpers) {
    auto world = MakeWorld({"R.."});
    world->zoom = 0.85f;
    world->ZoomPlay(-0.1f);
    EXPECT_EQ(world->zoom, 0.8f);
    world->ZoomPlay(0.5f);
    EXPECT_EQ(world->zoom, 1.0f);
    world->zoomPlaying = true;
    world->ChangeZoom(0.5f);
    EXPECT_EQ(world->zoom, 1.3f);
    EXPECT_FALSE(world->zoomPlaying);
    world->ChangeZoom(-2.0f);
    EXPECT_EQ(world->zoom, 0.5f);
}

// A timer goes once more than 15 updates have passed since its start. At count 16 the one from 0
// is 16 old and goes; the one from 5 is only 11 old and stays.
TEST_F(TickTest, BouncePadTimersGoAfterFifteenUpdates) {
    struct CountHost : HostServices {
        int count = 0;
        int AppUpdateCount() override { return count; }
    } host;
    ScopedHost scopedHost(&host);
    auto world = MakeWorld({"R.."});
    for (int start : {0, 5}) {
        SmartPointer<World::ZoingTimer> z(new World::ZoingTimer());
        z->start = start;
        world->zoings.Add(z);
    }
    host.count = 15;
    world->Update();
    EXPECT_EQ(world->zoings.mCount, 2);
    host.count = 16;
    world->Update();
    ASSERT_EQ(world->zoings.mCount, 1);
    EXPECT_EQ(world->zoings[0]->start, 5);
}

}  // namespace
