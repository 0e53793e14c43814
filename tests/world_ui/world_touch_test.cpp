// Touch and pointer input: the swipe square, touch buttons, pinch zoom in
// play and in the replay viewer, the mouse wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/world.h"
#include "tests/world_ui/world_ui_fakes.h"

using world_ui_test::FakeServices;

namespace {

// The gesture state lives in globals, so a swipe or pinch left by one test would change how the
// next one's touches are read. The constructor resets them and the destructor clears the flags,
// count and viewer zoom again.
struct TouchTest : ::testing::Test {
    TouchTest() : scoped(&services) {
        gSwipeScroll = false;
        gSwipeScrollHash = 0;
        gPinching = false;
        gPinchyCount = 0;
        gPinchyHash[0] = gPinchyHash[1] = 0;
        gPinchPos[0] = gPinchPos[1] = KespPoint();
        gPinchyDistance = 0.0f;
        gViewZoom = 0.0f;
        world.w = 568.0f;  // centre x 284
    }
    ~TouchTest() override {
        gSwipeScroll = false;
        gPinching = false;
        gPinchyCount = 0;
        gViewZoom = 0.0f;
    }
    // TouchStart gets only a position; World takes the touch's identity from the services, so
    // touchID must be set before the call. Move and End rely on the same order.
    void Start(int id, int x, int y) {
        services.touchID = id;
        world.TouchStart(x, y);
    }
    void Move(int id, int x, int y) {
        services.touchID = id;
        world.TouchMove(x, y);
    }
    void End(int id, int x, int y) {
        services.touchID = id;
        world.TouchEnd(x, y);
    }
    // Two touches 100 apart, pinching.
    void Pinch() {
        // y = 300 lies below the swipe square, which ends before 211, so both touches count for
        // the pinch. A failed ASSERT here leaves only this helper, not the test that called it.
        Start(1, 100, 300);
        Start(2, 200, 300);
        ASSERT_TRUE(gPinching);
        ASSERT_EQ(gPinchyDistance, 100.0f);
    }
    FakeServices services;
    ScopedGameServices scoped;
    World world;
};

// The near edges belong to the square and the far ones don't: 284 - 51 = 233 is inside, 284 + 51 =
// 335 is outside.
TEST_F(TouchTest, TheSwipeSquareIs102WideAroundThePlayAreasCentre) {
    // Page 320 high without margins: centre (284, 160), square [233, 335) x [109, 211).
    const struct {
        int x, y;
        bool swipe;
    } cases[] = {{284, 160, true}, {233, 160, true},  {232, 160, false}, {334, 160, true}, {335, 160, false},
                 {284, 109, true}, {284, 108, false}, {284, 210, true},  {284, 211, false}};
    for (const auto& c : cases) {
        gSwipeScroll = false;
        services.calls.clear();
        Start(7, c.x, c.y);
        EXPECT_EQ(gSwipeScroll, c.swipe) << c.x << "," << c.y;
        // A touch outside the square is offered to the buttons and logged, while one inside is
        // not, so the log is empty exactly when a swipe began.
        EXPECT_EQ(services.calls.empty(), c.swipe) << c.x << "," << c.y;
        End(7, c.x, c.y);
    }
}

// The centre is half of the page height less marginY. With no margin it is 207 and the square
// covers y 156 to 257, so 160 is inside and 150 isn't.
TEST_F(TouchTest, TheSquareFollowsTheLetterboxedPageHeight) {
    services.pageHeight = 414;
    services.marginY = 94.0f;  // visible 320: centre y 160
    Start(3, 284, 120);
    EXPECT_TRUE(gSwipeScroll);
    End(3, 284, 120);
    services.marginY = 0.0f;  // centre y 207
    Start(3, 284, 160);
    EXPECT_TRUE(gSwipeScroll);
    End(3, 284, 110);
    Start(3, 284, 150);
    EXPECT_FALSE(gSwipeScroll);
}

TEST_F(TouchTest, ATouchInTheSquarePressesNoButtonUnderIt) {
    services.button = KespRect(200.0f, 100.0f, 200.0f, 200.0f);
    services.touchID = 4;
    // Stands for an earlier pinch touch; a swipe must drop it, or the next touch would start a
    // pinch with it.
    gPinchyCount = 1;
    Start(4, 284, 160);
    EXPECT_TRUE(gSwipeScroll);
    EXPECT_EQ(gSwipeScrollHash, 4);
    EXPECT_EQ(gPinchyCount, 0);
    EXPECT_TRUE(services.calls.empty());
}

// The offset is 1.25 times the distance from the start at (284, 160). It isn't summed over moves:
// the second move gives (0, -50) with nothing left of the first 125.
TEST_F(TouchTest, ASwipe100RightGivesALookOffsetOf125) {
    Start(9, 284, 160);
    Move(9, 384, 160);
    EXPECT_EQ(world.lookOffset, KespPoint(125.0f, 0.0f));
    Move(9, 284, 120);
    EXPECT_EQ(world.lookOffset, KespPoint(0.0f, -50.0f));
    // Another touch moves the touch buttons, not the view.
    Move(5, 0, 0);
    EXPECT_EQ(world.lookOffset, KespPoint(0.0f, -50.0f));
    EXPECT_EQ(services.calls, std::vector<std::string>{"move 0,0"});
    // The swipe ends with the next touch end.
    End(5, 0, 0);
    EXPECT_FALSE(gSwipeScroll);
    EXPECT_EQ(services.calls.back(), "up 0,0");
}

// A touch that lands on a button also clears the count, so an earlier touch can't pair with a
// later one across the press.
TEST_F(TouchTest, APressedButtonIsNoPinchTouch) {
    services.button = KespRect(0.0f, 250.0f, 60.0f, 60.0f);
    gPinchyCount = 1;
    Start(1, 10, 260);
    EXPECT_EQ(gPinchyCount, 0);
    EXPECT_EQ(services.calls, std::vector<std::string>{"down 10,260"});
    End(1, 10, 260);
    EXPECT_EQ(services.calls.back(), "up 10,260");
}

// Zoom changes by a thousandth per unit of distance. From 0.85, moving to x = 120 cuts the
// distance from 100 to 20 and would give 0.77, so it is held at 0.8.
TEST_F(TouchTest, PinchZoomInPlayStaysWithin08And1) {
    const struct {
        float zoom;
        int moveTo;  // x of the second touch; it starts at 200
        float expect;
    } cases[] = {
        {0.85f, 300, 0.85f + 0.1f},  // 100 apart more
        {0.95f, 300, 1.0f},          // clamped in
        {0.85f, 120, 0.8f},          // 80 closer, clamped out
        {0.9f, 150, 0.9f - 0.05f},
    };
    for (const auto& c : cases) {
        gPinchyCount = 0;
        world.zoom = c.zoom;
        Pinch();
        Move(2, c.moveTo, 300);
        EXPECT_EQ(world.zoom, c.expect) << c.zoom << " to " << c.moveTo;
        // The stored distance follows the fingers even when the zoom is clamped, so turning back
        // takes effect at once.
        EXPECT_EQ(gPinchyDistance, static_cast<float>(c.moveTo - 100));
        EXPECT_EQ(gViewZoom, 0.0f);
    }
    EXPECT_TRUE(services.calls.size() == 8u);  // only the presses offered to the buttons
}

// Each move is measured against the last stored distance: 100 to 150 and 150 to 200 add 0.05 each.
// Measuring from the start would add 0.05 and then 0.1.
TEST_F(TouchTest, PinchStepsFromTheLastDistance) {
    world.zoom = 0.8f;
    Pinch();
    Move(1, 50, 300);   // 150 apart
    Move(2, 250, 300);  // 200 apart
    EXPECT_EQ(world.zoom, 0.8f + 0.05f + 0.05f);
    EXPECT_EQ(gPinchPos[0], KespPoint(50.0f, 300.0f));
    EXPECT_EQ(gPinchPos[1], KespPoint(250.0f, 300.0f));
}

// The viewer zooms three times as fast, 0.3 for 100 units. A gViewZoom of 0 means it has no zoom
// of its own yet, so World's zoom is the base; World's own value is never changed.
TEST_F(TouchTest, ViewerPinchZoomsTheViewerWithin05And13) {
    services.viewing = true;
    const struct {
        float world, view;
        int moveTo;
        float expect;
    } cases[] = {
        {1.0f, 0.0f, 300, 1.0f + 3.0f * 0.1f},  // base: the World's zoom
        {0.9f, 0.0f, 300, 1.2f},                // 0.9 + 0.3
        {1.0f, 1.2f, 300, 1.3f},                // base: the viewer's own zoom, clamped
        {1.0f, 0.6f, 150, 0.5f},                // 0.6 - 0.15, clamped
    };
    for (const auto& c : cases) {
        gPinchyCount = 0;
        world.zoom = c.world;
        gViewZoom = c.view;
        Pinch();
        Move(2, c.moveTo, 300);
        EXPECT_FLOAT_EQ(gViewZoom, c.expect) << c.world << " " << c.view;
        EXPECT_EQ(world.zoom, c.world);
    }
    // Touches never reach the buttons while a run is watched.
    for (const std::string& call : services.calls) {
        // rfind with position 0 matches only at the start of the text, so this checks that each
        // logged call went to the play bar.
        EXPECT_EQ(call.rfind("bar", 0), 0u) << call;
    }
}

// Both earlier touches are dropped and the third becomes the first of a new pair. That is why
// touch 2 no longer zooms, and touch 4 pairs with touch 3, 100 units away.
TEST_F(TouchTest, AThirdTouchEndsThePinch) {
    Pinch();
    Start(3, 400, 200);
    EXPECT_FALSE(gPinching);
    EXPECT_EQ(gPinchyCount, 1);
    EXPECT_EQ(gPinchyHash[0], 3);
    EXPECT_EQ(gPinchPos[0], KespPoint(400.0f, 200.0f));
    // Moves no longer zoom.
    world.zoom = 0.9f;
    Move(2, 500, 300);
    EXPECT_EQ(world.zoom, 0.9f);
    // The next touch starts a new pinch.
    Start(4, 400, 100);
    EXPECT_TRUE(gPinching);
    EXPECT_EQ(gPinchyDistance, 100.0f);
}

// Lifting one finger lowers the count but leaves gPinching set; it clears when the count reaches
// 0. Neither touch pressed a button, so no release is sent until an unrelated touch ends.
TEST_F(TouchTest, EndingPinchTouchesReleasesNoButton) {
    Pinch();
    services.calls.clear();
    End(1, 100, 300);
    EXPECT_TRUE(gPinching);
    EXPECT_EQ(gPinchyCount, 1);
    End(2, 200, 300);
    EXPECT_FALSE(gPinching);
    EXPECT_EQ(gPinchyCount, 0);
    EXPECT_TRUE(services.calls.empty());
    End(5, 0, 0);
    EXPECT_EQ(services.calls, std::vector<std::string>{"up 0,0"});
}

TEST_F(TouchTest, ThePlayBarTakesEventsFirstWhileViewing) {
    services.viewing = true;
    services.barTakes = true;
    // Values that a normal start, move or end would change. They must come through untouched,
    // which shows that World stops once the bar has taken the event.
    gPinchyCount = 2;
    gSwipeScroll = true;
    gSwipeScrollHash = 1;
    Start(1, 284, 160);
    Move(1, 384, 160);
    End(1, 384, 160);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"bar start", "bar move", "bar end"}));
    EXPECT_EQ(gPinchyCount, 2);
    EXPECT_TRUE(gSwipeScroll);
    EXPECT_EQ(world.lookOffset, KespPoint());

    // Not viewing: the bar is never asked.
    services.viewing = false;
    services.calls.clear();
    End(1, 0, 0);
    EXPECT_EQ(services.calls, std::vector<std::string>{"up 0,0"});
}

// Only the sign of delta matters: 2 steps by 0.1 like 1, and 0 steps down like a negative value.
// The result is held within 0.5 and 1.3, so 1.25 goes to 1.3 and 0.55 to 0.5.
TEST_F(TouchTest, TheWheelZoomsOnlyTheViewer) {
    world.Spin(1);
    EXPECT_EQ(gViewZoom, 0.0f);
    EXPECT_EQ(world.zoom, 1.0f);
    services.viewing = true;
    const struct {
        float view;
        int delta;
        float expect;
    } cases[] = {{0.0f, 1, 1.0f + 0.1f}, {0.0f, -1, 1.0f - 0.1f}, {0.0f, 0, 1.0f - 0.1f},
                 {1.25f, 1, 1.3f},       {0.55f, -3, 0.5f},       {0.7f, 2, 0.7f + 0.1f}};
    for (const auto& c : cases) {
        gViewZoom = c.view;
        world.Spin(c.delta);
        EXPECT_EQ(gViewZoom, c.expect) << c.view << " " << c.delta;
    }
}

// The double click sends a press alone; no release is logged with it.
TEST_F(TouchTest, DoubleClickPressesTheButtons) {
    world.MouseDoubleClick(12, 34, 0);
    EXPECT_EQ(services.calls, std::vector<std::string>{"down 12,34"});
}

}  // namespace
