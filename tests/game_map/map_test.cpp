// The level map of the in-game menu: stick and drag scrolling, the tap that
// closes it, and what DrawMap draws (read back from the recording back end).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/in_game_menu.h"
#include "game/app/my_app.h"
#include "game/entities/pickup.h"
#include "game/entities/telepad.h"
#include "tests/game_map/map_fixture.h"
#include "tests/support/fake_pads.h"

namespace game_map_test {
namespace {

// 20 x 10 cells, the robot in cell (5, 3).
const std::vector<std::string> kSmall = {
    "....................",  //
    "....................",  //
    "....................",  //
    ".....R..............",  //
    "....................",  //
    "....................",  //
    "....................",  //
    "....................",  //
    "....................",  //
    "....................",  //
};

// Gives every input test a pad, an Input and a menu in map mode over kSmall, so the robot stands
// in cell (5, 3) of 20 x 10 before the first line of the test runs.
class MapInput : public MapTest {
protected:
    void SetUp() override {
        // The base SetUp comes first: it starts the render and zeroes the drag globals gScrolling,
        // gScrollAccum and gScrollSpot, which outlive one test and would otherwise carry a drag
        // into the next.
        MapTest::SetUp();
        gApp.mUseController = true;
        gApp.mTouchControls = false;
        // Stick writes to pads[0], so at least one pad has to exist before any test pushes the
        // stick.
        fake.pads.resize(1);
        Make(kSmall, 2);
    }
    void TearDown() override {
        // gApp is global and outlives the fixture; left on, the flag would reach tests that expect
        // no pad.
        gApp.mUseController = false;
        MapTest::TearDown();
    }
    // One update of the stick scroll with the stick at (x, y).
    void Stick(float x, float y) {
        fake.pads[0].Stick(x, y);
        // The clock moves on before the scroll, so each call runs at an update count of its own.
        ++host.updates;
        menu->ScrollMapWithStick();
    }

    // Members are destroyed in reverse order, so the Input goes before the pads declared ahead of
    // it.
    FakePads fake;
    Input input;
};

// The speed depends on how many updates in a row the stick has been held: 0.08 x held + 4 units an
// update, with held stopping at 120. The first update gives 4.08, the 120th 9.6 + 4 = 13.6, and
// updates 121 to 130 stay there.
TEST_F(MapInput, StickSpeedGrowsFrom4_08To13_6AndRestartsOnRelease) {
    // The offset is put back to 0 before each update, so the update's step is
    // what it holds afterwards (the clamp allows -165 .. 55).
    for (int n = 1; n <= 130; ++n) {
        // Without this the steps would add up and the clamp would hide them: 31 updates sum to
        // 163.68 and the 32nd would pass the limit of 165.
        menu->mMapOffset = KespPoint();
        Stick(1.0f, 0.0f);
        const int held = std::min(n, 120);
        const float expected = static_cast<float>(held) * 0.08f + 4.0f;
        ASSERT_EQ(menu->mStickHeld, held);
        // Pushing right moves the view right, so the map itself slides left and the offset falls;
        // hence the minus. The comparison is exact, so the expected value has to be worked out in
        // float, in this form.
        ASSERT_EQ(-menu->mMapOffset.x, expected) << n;
        ASSERT_EQ(menu->mMapOffset.y, 0.0f);
        if (n == 1) {
            EXPECT_FLOAT_EQ(-menu->mMapOffset.x, 4.08f);
        }
        if (n >= 120) {
            EXPECT_FLOAT_EQ(-menu->mMapOffset.x, 13.6f);
        }
    }
    // Released: the count restarts, nothing moves.
    menu->mMapOffset = KespPoint();
    Stick(0.0f, 0.0f);
    EXPECT_EQ(menu->mStickHeld, 0);
    EXPECT_EQ(menu->mMapOffset.x, 0.0f);
    // Up is negative on the stick and raises the y offset. The step is 4.08 again and not 13.6,
    // which shows that the release really restarted the run.
    Stick(0.0f, -1.0f);
    EXPECT_EQ(menu->mStickHeld, 1);
    EXPECT_FLOAT_EQ(menu->mMapOffset.y, 4.08f);
}

// The limits keep the view point on the grid, and they are applied on every stick update, even one
// without a push. Only then can a map dragged out of range come back when the stick is at rest.
TEST_F(MapInput, StickOffsetIsClampedToTheGrid) {
    // Robot cell (5, 3) of 20 x 10: x in (5 - 20) x 11 .. 5 x 11, y in
    // (3 - 10) x 11 .. 3 x 11.
    struct Case {
        float sx, sy;
        int updates;
        KespPoint start;
        KespPoint end;
    } cases[] = {
        {-1.0f, -1.0f, 40, KespPoint(), KespPoint(55.0f, 33.0f)},
        {1.0f, 1.0f, 60, KespPoint(), KespPoint(-165.0f, -77.0f)},
        // Dragged beyond the limits: the next stick update snaps it back.
        {0.0f, 0.0f, 1, KespPoint(400.0f, -300.0f), KespPoint(55.0f, -77.0f)},
        {0.0f, 0.0f, 1, KespPoint(-400.0f, 300.0f), KespPoint(-165.0f, 33.0f)},
        // Inside the limits nothing changes without a push.
        {0.0f, 0.0f, 1, KespPoint(-20.5f, 7.25f), KespPoint(-20.5f, 7.25f)},
    };
    for (const Case& c : cases) {
        menu->mMapOffset = c.start;
        // Each case starts at the slowest speed. Along one axis 40 updates cover 225.6 units and
        // 60 cover 386.4, well past the far limits of 55 and 165, so the end values come from the
        // clamp and not from the distance travelled.
        menu->mStickHeld = 0;
        for (int i = 0; i < c.updates; ++i) Stick(c.sx, c.sy);
        EXPECT_EQ(menu->mMapOffset.x, c.end.x) << c.sx << " " << c.start.x;
        EXPECT_EQ(menu->mMapOffset.y, c.end.y) << c.sy << " " << c.start.y;
    }
}

// Whether a touch is a tap depends on the summed length of its moves, and the cases close in on
// the limit: 5 + 4 = 9 still closes the map, 5 + 5 = 10 does not. The moves (3, 4) and (0, -4)
// count 5 + 4 = 9, so a diagonal counts by its true length and not as 3 + 4.
TEST_F(MapInput, DragScrollsWithoutClampAndOnlyAShortTouchCloses) {
    struct Case {
        std::vector<KespPoint> moves;
        bool closes;
        KespPoint offset;
    } cases[] = {
        {{}, true, KespPoint()},
        {{KespPoint(105, 100), KespPoint(109, 100)}, true, KespPoint(9, 0)},
        {{KespPoint(105, 100), KespPoint(110, 100)}, false, KespPoint(10, 0)},
        {{KespPoint(103, 104), KespPoint(103, 100)}, true, KespPoint(3, 0)},
        {{KespPoint(103, 104), KespPoint(106, 108)}, false, KespPoint(6, 8)},
        // Far past what the stick allows: dragging does not clamp.
        {{KespPoint(700, 100)}, false, KespPoint(600, 0)},
    };
    for (const Case& c : cases) {
        // A closing case turns mMapMode off and every case may move the offset, so each one gets a
        // new menu.
        Make(kSmall, 2);
        // These start values differ from the -1 and kResume that a close writes, so the checks
        // below can tell a close from a touch that changed nothing.
        menu->mFadeStep = 0.0f;
        menu->mCloseAction = InGameMenu::kLeave;
        services.log.clear();
        menu->MapTouchStart(100, 100);
        EXPECT_TRUE(gScrolling);
        // The start of a touch clears the distance left by the one before; otherwise a short tap
        // after a long drag would not close the map.
        EXPECT_EQ(gScrollAccum, 0.0f);
        for (const KespPoint& p : c.moves) menu->MapTouchMove(static_cast<int>(p.x), static_cast<int>(p.y));
        // The release point does not count as a move. From (100, 100) to (0, 0) is about 141
        // units, which would turn every tap here into a drag and shift the offset.
        menu->MapTouchEnd(0, 0);
        EXPECT_EQ(menu->mMapOffset.x, c.offset.x);
        EXPECT_EQ(menu->mMapOffset.y, c.offset.y);
        if (c.closes) {
            // The log was cleared before the touch, so the one select sound belongs to this tap.
            EXPECT_EQ(services.Count("sound sounds://select 1.000000 1.000000"), 1);
            EXPECT_FALSE(menu->mMapMode);
            EXPECT_EQ(menu->mFadeStep, -1.0f);
            EXPECT_EQ(menu->mCloseAction, InGameMenu::kResume);
            // The two ways out leave the drag flag differently: a closing tap keeps it set, while
            // a release that only ends a drag clears it.
            EXPECT_TRUE(gScrolling);
        } else {
            EXPECT_TRUE(services.log.empty());
            EXPECT_TRUE(menu->mMapMode);
            EXPECT_EQ(menu->mFadeStep, 0.0f);
            EXPECT_EQ(menu->mCloseAction, InGameMenu::kLeave);
            EXPECT_FALSE(gScrolling);
        }
    }
}

// Two touches that must not act as taps: moves that arrive while no drag is on, which are ignored,
// and the release of the very touch that chose the map in the menu.
TEST_F(MapInput, MovesWithoutADragAndTheChosenMapsReleaseAreNotTaps) {
    gScrolling = false;
    menu->MapTouchMove(300, 300);
    EXPECT_EQ(menu->mMapOffset.x, 0.0f);
    // Map mode entered from the menu: the accumulated distance is 1000, so
    // the release of the choosing touch only ends the drag.
    gScrollAccum = 1000.0f;
    // Set by hand, without MapTouchStart, because that call would put the distance of 1000 back to
    // 0 and the release would then count as a tap.
    gScrolling = true;
    menu->mFadeStep = 0.0f;
    menu->MapTouchEnd(0, 0);
    EXPECT_TRUE(menu->mMapMode);
    EXPECT_EQ(menu->mFadeStep, 0.0f);
    EXPECT_FALSE(gScrolling);
}

// ---- drawing ----

TEST_F(MapTest, RobotSquareIsClearAtUpdates0To2AndWhiteAt3To5) {
    for (int physics : {1, 2}) {
        Make(kSmall, physics);
        // Physics 1 draws the robot's square only on a seen cell, so the map bytes have to be set
        // for both versions to show it.
        SeeAll();
        for (int u = 0; u <= 5; ++u) {
            Frame(u);
            const std::vector<uint32_t> at = CellFills(5, 3, 5, 3);
            // The clear half of the blink still draws the square, with alpha 0, so the count stays
            // 1 and only the colour changes.
            ASSERT_EQ(at.size(), 1u) << physics << " " << u;
            EXPECT_EQ(at[0], Packed(1.0f, 1.0f, 1.0f, u >= 3 ? 1.0f : 0.0f)) << physics << " " << u;
        }
    }
}

// Every layer above the map memory is filled with something drawable while the map bytes stay 0,
// which proves that an unseen cell hides its terrain, marker, map tile and crate alike.
TEST_F(MapTest, AllZeroMapShowsOnlyDimmingBandsHintsAndThePhysics2Robot) {
    const std::vector<std::string> rows = {
        "##########",  //
        "#R..N.P.C#",  //
        "##########",  //
    };
    for (int physics : {1, 2}) {
        Make(rows, physics);
        // One byte for each cell of the 10 x 3 grid. Value 2 names a map tile, and the 0x81 below
        // joins bit 7, which Physics 2 needs for a tile, with marker kind 1.
        world->tubeMarks = new uint8_t[30]();
        std::fill(world->tubeMarks, world->tubeMarks + 30, 2);
        for (uint8_t& m : world->objectMarks) m = 0x81;
        // The two fonts get different settings so that the checks at the end can see each one put
        // back to its own value; DrawMap centres the hints and must not leave the fonts centred.
        services.caption.mJustify = 2;
        services.captionOutline.mJustify = 1;
        services.touchControls = true;
        Frame(4);
        std::vector<Quad> fills = Fills();
        // The dimming, four bands and, in Physics 2 alone, the robot. Its cell is unseen too, but
        // Physics 2 draws it regardless.
        ASSERT_EQ(fills.size(), physics == 2 ? 6u : 5u) << physics;
        EXPECT_EQ(fills[0].rect, KespRect(0, 0, 480, 320));
        EXPECT_EQ(fills[0].color, Packed(0, 0, 0, 0.5f));
        // Index of the first band; it moves on by one when the robot's square comes before the
        // bands.
        size_t band = 1;
        if (physics == 2) {
            EXPECT_EQ(fills[1].rect, KespRect(240, 160, 11, 11));
            EXPECT_EQ(fills[1].color, Packed(1, 1, 1, 1));
            band = 2;
        }
        const KespRect bands[4] = {{0, 0, 480, 30}, {0, 290, 480, 30}, {0, 30, 480, 2}, {0, 288, 480, 2}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fills[band + i].rect, bands[i]) << i;
            EXPECT_EQ(fills[band + i].color, i < 2 ? Packed(0, 0.3f, 0, 1) : Packed(0, 0.8f, 0, 1)) << i;
        }
        EXPECT_TRUE(sprites.drawn.empty());
        // The outline font comes before the caption font for each hint, so the caption lies on top
        // of its outline.
        const std::vector<std::string> texts = {"font8:SWIPE TO MOVE MAP", "font5:SWIPE TO MOVE MAP",
                                                "font8:TAP TO RESUME GAME", "font5:TAP TO RESUME GAME"};
        EXPECT_EQ(services.texts, texts);
        // Centred on x 240 (17 and 18 glyphs 10 wide), at y 20 and 313; both
        // fonts at one place.
        ASSERT_EQ(services.captionOutline.starts.size(), 2u * physics);
        ASSERT_EQ(services.caption.starts.size(), 2u * physics);
        // Frame clears the texts but not the fonts' starts, so the second physics pass finds the
        // first pass's two entries still there and begins at index 2.
        for (size_t i = 2u * (physics - 1), k = 0; k < 2; ++i, ++k) {
            // Half the text's width left of 240: 17 glyphs give 240 - 85 = 155, 18 give 240 - 90 =
            // 150.
            EXPECT_EQ(services.captionOutline.starts[i].x, k == 0 ? 155.0f : 150.0f);
            EXPECT_EQ(services.caption.starts[i].x, services.captionOutline.starts[i].x);
            EXPECT_EQ(services.caption.starts[i].y, services.captionOutline.starts[i].y);
            EXPECT_EQ(services.caption.starts[i].y, k == 0 ? 20.0f : 313.0f);
        }
        EXPECT_EQ(services.caption.mJustify, 2);
        EXPECT_EQ(services.captionOutline.mJustify, 1);
        // Whatever is drawn after the map relies on this state: the colour back at white and
        // render-white off.
        EXPECT_EQ(g.mColor.r, 1.0f);
        EXPECT_EQ(g.mColor.a, 1.0f);
        EXPECT_EQ(g.mRenderWhite, 0);
    }
}

// The hints speak the player's input: the pad's while it is in use, the
// touch controls' while they are on, the pointer's when it moved the menu
// last, else the keys'.
TEST_F(MapTest, HintsNameTheWaysOfThePlayersInput) {
    FakePads fake;
    Input input;
    fake.pads.resize(1);
    gApp.mTouchControls = false;
    // The first two cases also set pointer, so they check the order of choice and not just the
    // words: the pad wins over the pointer, and so do the touch controls.
    const struct {
        bool pad, touch, pointer;
        const char* move;
        const char* resume;
    } cases[] = {
        {true, false, true, "STICK TO MOVE MAP", "CIRCLE TO RESUME GAME"},
        {false, true, true, "SWIPE TO MOVE MAP", "TAP TO RESUME GAME"},
        {false, false, true, "DRAG TO MOVE MAP", "CLICK TO RESUME GAME"},
        {false, false, false, "ARROWS TO MOVE MAP", "ENTER TO RESUME GAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        gApp.mUseController = c.pad;
        services.touchControls = c.touch;
        Make(kSmall, 2);
        // Make builds a new menu, so the flag has to be set after it.
        menu->mPointerLast = c.pointer;
        Frame();
        const std::vector<std::string> texts = {std::string("font8:") + c.move, std::string("font5:") + c.move,
                                                std::string("font8:") + c.resume, std::string("font5:") + c.resume};
        EXPECT_EQ(services.texts, texts);
    }
    // This fixture's TearDown does not restore the flag, unlike that of MapInput, so the test does
    // it.
    gApp.mUseController = false;
}

TEST_F(MapTest, NoWorldOrNoRobotDrawsNothing) {
    Make({"....", ".R.."}, 2);
    // Without a robot there is no cell to centre on, and DrawMap leaves before its first fill: not
    // even the dimming or the hints appear.
    world->robot = nullptr;
    Frame();
    EXPECT_TRUE(quads.empty());
    EXPECT_TRUE(services.texts.empty());
    world.reset();
    Frame();
    EXPECT_TRUE(quads.empty());
}

TEST_F(MapTest, TerrainColoursOutlinesAndTheWindowAlpha) {
    // Robot in cell (3, 2); isolated cells along row 0 and a pair on row 4.
    const std::vector<std::string> rows = {
        "..............................",  //
        "..............................",  //
        "...R..........................",  //
        "..............................",  //
        "..............................",  //
    };
    // A map byte and the colour its terrain takes. The last two rows, 5 and 127, share the plain
    // green.
    struct Case {
        int m;
        float r, g, b;
    } cases[] = {
        {2, 1, 0, 0},          {98, 0.6f, 1, 0.25f},  {32, 1, 0.8f, 0},      {37, 1, 0.8f, 0},
        {18, 0.25f, 0.65f, 1}, {14, 1, 0.75f, 0.25f}, {16, 0.25f, 1, 0.25f}, {59, 1, 0, 1},
        {60, 1, 0, 1},         {5, 0, 0.8f, 0},       {127, 0, 0.8f, 0},
    };
    for (int physics : {1, 2}) {
        Make(rows, physics);
        // Every second column keeps the cells apart, so none loses an outline piece to a
        // neighbour. The last one lands in column 20, 17 from the robot, still inside the window.
        for (size_t i = 0; i < std::size(cases); ++i)
            SetMap(static_cast<int>(i) * 2, 0, static_cast<uint8_t>(cases[i].m));
        // Cells never drawn as terrain.
        for (int m : {63, 99, 128, 255}) SetMap(22 + (m & 3), 3, static_cast<uint8_t>(m));
        SetMap(3, 4, 5);
        SetMap(4, 4, 5);
        SetMap(22, 0, 5);  // 19 columns from the robot: outside the map window
        Frame();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const int col = static_cast<int>(i) * 2;
            const KespPoint p = CellAt(col, 0, 3, 2);
            const std::vector<Quad> in = FillsInCell(col, 0, 3, 2);
            // One square of half alpha over the whole cell, then eight opaque outline pieces, one
            // for each neighbour that is not terrain.
            ASSERT_EQ(in.size(), 9u) << c.m;
            EXPECT_EQ(in[0].rect, KespRect(p.x, p.y, 11, 11));
            EXPECT_EQ(in[0].color, Packed(c.r, c.g, c.b, 0.5f)) << c.m;
            // The pieces run row by row round the cell: up-left, up, up-right, left, right,
            // down-left, down, down-right. Sides are 4 thick and corners 4 x 4, so those on the
            // far edges start at 11 - 4 = 7.
            const KespRect pieces[8] = {{0, 0, 4, 4},  {0, 0, 11, 4}, {7, 0, 4, 4},  {0, 0, 4, 11},
                                        {7, 0, 4, 11}, {0, 7, 4, 4},  {0, 7, 11, 4}, {7, 7, 4, 4}};
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(in[1 + k].rect, KespRect(p.x + pieces[k].x, p.y + pieces[k].y, pieces[k].w, pieces[k].h))
                    << c.m << " " << k;
                EXPECT_EQ(in[1 + k].color, Packed(c.r, c.g, c.b, 1.0f)) << c.m;
            }
        }
        for (int col = 22; col <= 25; ++col) EXPECT_TRUE(FillsInCell(col, 3, 3, 2).empty()) << col;
        // The pair merges: no piece toward each other.
        const std::vector<Quad> left = FillsInCell(3, 4, 3, 2);
        const std::vector<Quad> right = FillsInCell(4, 4, 3, 2);
        // Nine less the one side that faces the other cell of the pair.
        EXPECT_EQ(left.size(), 8u);
        EXPECT_EQ(right.size(), 8u);
        const KespPoint lp = CellAt(3, 4, 3, 2);
        for (const Quad& q : left) EXPECT_FALSE(q.rect.x == lp.x + 7.0f && q.rect.w == 4.0f && q.rect.h == 11.0f);
        // Outside the window Physics 2 draws at q = 0.45.
        const std::vector<Quad> far = FillsInCell(22, 0, 3, 2);
        ASSERT_EQ(far.size(), 9u);
        // Physics 1 knows no window, so its factor is 1. In Physics 2 the factor scales the
        // square's alpha, 0.45 x 0.5 = 0.225, but the outline's colour, 0.8 x 0.45 = 0.36, which
        // stays opaque.
        const float q = physics == 2 ? 0.45f : 1.0f;
        EXPECT_EQ(far[0].color, Packed(0, 0.8f, 0, q * 0.5f)) << physics;
        EXPECT_EQ(far[1].color, Packed(0, 0.8f * q, 0, 1.0f)) << physics;
    }
}

// Only cells near the view are drawn. Each case checks the columns on both sides of each end, so a
// range that is one cell too wide or too narrow fails.
TEST_F(MapTest, VisibleRangeFollowsTheViewPointAndThePageWidth) {
    std::vector<std::string> rows(40, std::string(100, '.'));
    rows[20][50] = 'R';
    struct Case {
        int pageWidth;
        float marginX;
        KespPoint offset;
        int first, end;  // columns drawn: first .. end - 1
    } cases[] = {
        // c0 = 50 - 21: columns 27 .. 73.
        {480, 0.0f, KespPoint(), 27, 74},
        // The letterbox margin leaves the same 480 units.
        {569, 89.0f, KespPoint(), 27, 74},
        // 569 units: c0 = 50 - 25, columns 23 .. 77.
        {569, 0.0f, KespPoint(), 23, 78},
        // The view 110 units right: 403.3 world units, 10 cells.
        {480, 0.0f, KespPoint(-110.0f, 0.0f), 37, 84},
    };
    for (const Case& c : cases) {
        // Physics 1 draws every cell at the same strength. In Physics 2 the cells outside the
        // window would be fainter and the colour test in drawn would miss them.
        Make(rows, 1);
        for (int r = 0; r < 40; ++r)
            for (int col = 0; col < 100; ++col) SetMap(col, r, 5);
        services.pageWidth = c.pageWidth;
        services.marginX = c.marginX;
        menu->mMapOffset = c.offset;
        Frame();
        // The centre stays at (240, 160) in every case, because Make keeps the menu 480 wide while
        // only the services' page width and margin change.
        auto drawn = [&](int col, int r) {
            const KespPoint p(240.0f + c.offset.x + static_cast<float>((col - 50) * 11),
                              160.0f + c.offset.y + static_cast<float>((r - 20) * 11));
            for (const Quad& q : quads)
                if (q.fill && q.rect == KespRect(p.x, p.y, 11, 11) && q.color == Packed(0, 0.8f, 0, 0.5f)) return true;
            return false;
        };
        EXPECT_FALSE(drawn(c.first - 1, 20)) << c.pageWidth << " " << c.offset.x;
        EXPECT_TRUE(drawn(c.first, 20)) << c.pageWidth << " " << c.offset.x;
        EXPECT_TRUE(drawn(c.end - 1, 20)) << c.pageWidth << " " << c.offset.x;
        EXPECT_FALSE(drawn(c.end, 20)) << c.pageWidth << " " << c.offset.x;
        // Rows 6 .. 34.
        EXPECT_FALSE(drawn(50, 5));
        EXPECT_TRUE(drawn(50, 6));
        // Fourteen rows either side of row 20.
        EXPECT_TRUE(drawn(50, 34));
        EXPECT_FALSE(drawn(50, 35));
        // The bands span the page without the margin.
        EXPECT_EQ(FillsAt(0, 0, static_cast<float>(c.pageWidth) - c.marginX, 30).size(), 1u);
    }
    // Near the grid's corner the range starts at 0 and ends at the grid.
    rows.assign(40, std::string(30, '.'));
    // The robot in cell (1, 1) puts the start of the range at -20, so the range has to be cut at 0
    // before any cell is read.
    rows[1][1] = 'R';
    Make(rows, 1);
    for (int r = 0; r < 40; ++r)
        for (int col = 0; col < 30; ++col) SetMap(col, r, 5);
    services.pageWidth = 480;
    services.marginX = 0.0f;
    Frame();
    // c0 = 1 - 21: columns 0 .. 24, rows 0 .. 15.
    EXPECT_EQ(CellFills(0, 0, 1, 1).size(), 1u);
    EXPECT_EQ(CellFills(24, 15, 1, 1).size(), 1u);
    // Column 25 and row 16 exist in this 30 x 40 grid and hold byte 5, so what leaves them out is
    // the range and not the grid's edge.
    EXPECT_EQ(CellFills(25, 15, 1, 1).size(), 0u);
    EXPECT_EQ(CellFills(24, 16, 1, 1).size(), 0u);
}

// Kinds 1 to 13 each draw a single fill, and unknown kinds such as 14 and 127 draw none. Kinds 3
// to 6 are strips 2 units thick on the bottom, top, right and left edge; the others fill the cell.
TEST_F(MapTest, Physics2MarkerKindsColoursShapesAndAlpha) {
    std::vector<std::string> rows(12, std::string(30, '.'));
    rows[5][2] = 'R';
    struct Case {
        int kind;
        float r, g, b;
        bool pulses;
        KespRect shape;
        bool drawn;
    } cases[] = {
        {1, 1, 0.5f, 0, true, {0, 0, 11, 11}, true},
        {2, 0.5f, 0.5f, 0.5f, false, {0, 0, 11, 11}, true},
        {3, 0.5f, 1, 0.5f, false, {0, 9, 11, 2}, true},
        {4, 0.5f, 1, 0.5f, false, {0, 0, 11, 2}, true},
        {5, 0.5f, 1, 0.5f, false, {9, 0, 2, 11}, true},
        {6, 0.5f, 1, 0.5f, false, {0, 0, 2, 11}, true},
        {7, 0.75f, 0.5f, 0.75f, false, {0, 0, 11, 11}, true},
        {8, 0.75f, 0, 0.75f, false, {0, 0, 11, 11}, true},
        {9, 0.75f, 0.75f, 0.75f, false, {0, 0, 11, 11}, true},
        {10, 0.25f, 1, 0.25f, true, {0, 0, 11, 11}, true},
        {11, 1, 0.75f, 0.25f, true, {0, 0, 11, 11}, true},
        {12, 0.25f, 0.65f, 1, true, {0, 0, 11, 11}, true},
        {13, 1, 1, 0, true, {0, 0, 11, 11}, true},
        {14, 0, 0, 0, false, {}, false},
        {127, 0, 0, 0, false, {}, false},
    };
    Make(rows, 2);
    const int W = world->gridWidth;
    // Each kind on row 1 at column i (inside the map window of the robot's
    // cell (2, 5)) and on row 10 at column 24 - i (outside from column 20).
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int col = static_cast<int>(i);
        // Row 1 carries bit 7 and row 10 does not, while the same fills are expected on both: the
        // bit is no part of the marker's kind.
        world->objectMarks[col + 1 * W] = static_cast<uint8_t>(cases[i].kind | 0x80);
        // Byte 99 counts as seen but draws no terrain, so the marker is the only fill in its cell.
        SetMap(col, 1, 99);
        world->objectMarks[(24 - col) + 10 * W] = static_cast<uint8_t>(cases[i].kind);
        SetMap(24 - col, 10, 99);
    }
    // A mark on an unseen cell draws nothing.
    world->objectMarks[3 + 3 * W] = 2;
    // u = 10: the pulse |sin 30 degrees| is one half.
    Frame(10);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (int pass = 0; pass < 2; ++pass) {
            const int col = pass == 0 ? static_cast<int>(i) : 24 - static_cast<int>(i);
            const int row = pass == 0 ? 1 : 10;
            // On row 10 kinds 1 to 5 fall in columns 24 to 20, outside the window, and the later
            // ones from column 19 down, inside it.
            const bool inside = col <= 2 + 17;
            const float a = inside ? 1.0f : 0.45f;
            const std::vector<Quad> in = FillsInCell(col, row, 2, 5);
            if (!c.drawn) {
                EXPECT_TRUE(in.empty()) << c.kind;
                continue;
            }
            ASSERT_EQ(in.size(), 1u) << c.kind << " " << col;
            const KespPoint p = CellAt(col, row, 2, 5);
            EXPECT_EQ(in[0].rect, KespRect(p.x + c.shape.x, p.y + c.shape.y, c.shape.w, c.shape.h)) << c.kind;
            // A pulsing kind multiplies both factors: kind 1 has alpha 0.5 on row 1 and 0.45 x 0.5
            // = 0.225 on row 10.
            EXPECT_EQ(in[0].color, Packed(c.r, c.g, c.b, c.pulses ? a * 0.5f : a)) << c.kind << " " << col;
        }
    }
    EXPECT_TRUE(FillsInCell(3, 3, 2, 5).empty());
}

// A marks layer whose size is not width x height, here 30, is left out as a whole, while the
// layers that do not depend on it are still drawn.
TEST_F(MapTest, WrongSizedMarksLayerDropsOnlyTheMarkers) {
    const std::vector<std::string> rows = {
        "##########",  //
        "#R..C....#",  //
        "##########",  //
    };
    for (int delta : {0, -1, 1}) {
        Make(rows, 2);
        SeeAll();
        // This cell and the next lie at indices 16 and 17, inside even the layer of 29 bytes. They
        // vanish because of the layer's size, not because their own index is out of range.
        world->objectMarks[6 + 1 * 10] = 2;
        world->tubeMarks = new uint8_t[30]();
        world->tubeMarks[7 + 1 * 10] = 3;
        world->objectMarks[7 + 1 * 10] = 0x80;
        world->objectMarks.resize(static_cast<size_t>(30 + delta));
        Frame(4);
        // Markers: the grey cell and the map tile.
        EXPECT_EQ(CellFills(6, 1, 1, 1).size(), delta == 0 ? 1u : 0u) << delta;
        // The map tile goes too, since Physics 2 takes its bit 7 from the same layer.
        EXPECT_EQ(sprites.drawn.size(), delta == 0 ? 1u : 0u) << delta;
        // Terrain (a block), the crate and the robot stay.
        EXPECT_EQ(CellFills(0, 0, 1, 1), std::vector<uint32_t>{Packed(0, 0.8f, 0, 0.5f)}) << delta;
        EXPECT_EQ(CellFills(4, 1, 1, 1), std::vector<uint32_t>{Packed(0, 0.8f, 0, 0.5f)}) << delta;
        EXPECT_EQ(CellFills(1, 1, 1, 1), std::vector<uint32_t>{Packed(1, 1, 1, 1)}) << delta;
    }
}

TEST_F(MapTest, Bytes63And99DrawNoTerrainButTheirMarkersAndCrates) {
    const std::vector<std::string> rows = {
        "..........",  //
        ".R.C.C.C..",  //
        "..........",  //
    };
    Make(rows, 2);
    SetMap(3, 1, 63);
    SetMap(5, 1, 99);
    SetMap(7, 1, 5);
    // Kind 2, the grey full cell, on top of each crate's cell, which makes the order of the layers
    // visible.
    for (int col : {3, 5, 7}) world->objectMarks[col + 10] = 2;
    Frame();
    const uint32_t grey = Packed(0.5f, 0.5f, 0.5f, 1);
    const uint32_t green = Packed(0, 0.8f, 0, 0.5f);
    // The fills come back in drawing order, so the list also proves that the crate is laid over
    // the marker.
    EXPECT_EQ(CellFills(3, 1, 1, 1), (std::vector<uint32_t>{grey, green}));
    EXPECT_EQ(CellFills(5, 1, 1, 1), (std::vector<uint32_t>{grey, green}));
    // A drawable byte: terrain first, then the marker and the crate.
    EXPECT_EQ(CellFills(7, 1, 1, 1), (std::vector<uint32_t>{green, grey, green}));
}

TEST_F(MapTest, CratesFlagOnlyLiveCratesInsideTheGridAndKeepTheirGrid) {
    const std::vector<std::string> rows = {
        "..........",  //
        ".R.CC.C...",  //
        "..........",  //
    };
    Make(rows, 2);
    SeeAll();
    // The crate of cell (6, 1) is killed; one more crate lies off the grid.
    for (Crate* crate : world->crates)
        if (World::WorldToGrid(crate->position).x == 6) crate->Kill();
    Crate* outside = static_cast<Crate*>(world->CreatePlayerByID(kKindCrate));
    // This position falls in column -3 of row 1, where a flag would have no cell in the grid.
    outside->position = KespPoint(-100.0f, 60.0f);
    world->objects.Add(outside);
    Frame();
    const uint8_t* grid = menu->mCrateFlags.mData;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(CellFills(6, 1, 1, 1).size(), 0u);
    // The pair merges: the left crate has no right piece, the right one no
    // left piece; each has its other seven.
    const std::vector<Quad> left = FillsInCell(3, 1, 1, 1);
    // Crates are drawn like terrain, a half-alpha square and outline pieces, and neighbouring
    // crates merge in the same way.
    const std::vector<Quad> right = FillsInCell(4, 1, 1, 1);
    ASSERT_EQ(left.size(), 8u);
    ASSERT_EQ(right.size(), 8u);
    EXPECT_EQ(left[0].color, Packed(0, 0.8f, 0, 0.5f));
    EXPECT_EQ(left[1].color, Packed(0, 0.8f, 0, 1));
    const KespPoint lp = CellAt(3, 1, 1, 1);
    for (const Quad& q : left) EXPECT_FALSE(q.rect == KespRect(lp.x + 7, lp.y, 4, 11));
    // No crate, no terrain drawn off the grid's left edge.
    EXPECT_TRUE(FillsAt(CellAt(-3, 1, 1, 1).x, CellAt(-3, 1, 1, 1).y, 11, 11).empty());
    // A second frame must reuse the flag array and not allocate again: same address, and still one
    // flag for each of the 10 x 3 cells.
    Frame();
    EXPECT_EQ(menu->mCrateFlags.mData, grid);
    EXPECT_EQ(menu->mCrateFlags.mSize, 30);
}

// Physics 1 takes its markers from the objects themselves, by kind, type and facing, and not from
// the marks layer; every object type in the grid gets its own cell so that each fill can be told
// apart.
TEST_F(MapTest, Physics1ObjectMarksByKind) {
    const std::vector<std::string> rows = {
        "....................",  //
        ".R.N.P.P.P.P.K.H.S.G",  //
        "....................",  //
        ".T.T.T.T.T.O........",  //
        "....................",  //
    };
    Make(rows, 1);
    SeeAll();
    // The hub's and the slot's blocks are not drawn as terrain.
    SetMap(15, 1, 99);
    SetMap(17, 1, 99);
    // One type for each of the four P cells, handed out in the order of the world's object list; a
    // further pickup in the rows would read past the array's end.
    int types[4] = {7, 8, 9, 0};
    int next = 0;
    int facing = 0;
    for (int i = 0; i < world->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(world->objects[i]);
        if (Pickup* pickup = dynamic_cast<Pickup*>(p)) pickup->type = types[next++];
        // The five pads get facings 0 to 4. The first four draw a strip on the bottom, top, right
        // and left edge, and 4 matches no strip.
        if (Telepad* pad = dynamic_cast<Telepad*>(p)) pad->facing = facing++;
    }
    auto add = [&](int kind, int col, int row) {
        Player* p = world->CreatePlayerByID(kind);
        // A failed ASSERT inside the lambda only leaves the lambda; the test itself goes on.
        ASSERT_NE(p, nullptr);
        p->position = world->GridToWorld(col, row);
        world->objects.Add(p);
    };
    add(kKindComputer, 13, 3);
    add(kKindLever, 15, 3);
    add(kKindRadio, 17, 3);
    // On an unseen cell: nothing.
    add(kKindLever, 19, 4);
    SetMap(19, 4, 0);
    // With the pulse at its full value, pulsing and steady marks alike have alpha 1, so the table
    // needs no column for it.
    Frame(30);  // the pulse |sin 90 degrees| is 1
    struct Case {
        int col, row;
        float r, g, b;
        KespRect shape;
    } cases[] = {
        {3, 1, 1, 0.5f, 0, {0, 0, 11, 11}},
        {5, 1, 1, 0.75f, 0.25f, {0, 0, 11, 11}},
        {7, 1, 0.25f, 1, 0.25f, {0, 0, 11, 11}},
        {9, 1, 0.25f, 0.65f, 1, {0, 0, 11, 11}},
        {11, 1, 1, 1, 0, {0, 0, 11, 11}},
        {13, 1, 0.5f, 0.5f, 0.5f, {0, 0, 11, 11}},
        {15, 1, 0.5f, 0.5f, 0.5f, {0, 0, 11, 11}},
        {17, 1, 0.75f, 0.5f, 0.75f, {0, 0, 11, 11}},
        {1, 3, 0.5f, 1, 0.5f, {0, 9, 11, 2}},
        {3, 3, 0.5f, 1, 0.5f, {0, 0, 11, 2}},
        {5, 3, 0.5f, 1, 0.5f, {9, 0, 2, 11}},
        {7, 3, 0.5f, 1, 0.5f, {0, 0, 2, 11}},
        {13, 3, 0.75f, 0.75f, 0.75f, {0, 0, 11, 11}},
        {15, 3, 0.75f, 0, 0.75f, {0, 0, 11, 11}},
        {17, 3, 0.75f, 0, 0.75f, {0, 0, 11, 11}},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> in = FillsInCell(c.col, c.row, 1, 1);
        ASSERT_EQ(in.size(), 1u) << c.col << " " << c.row;
        const KespPoint p = CellAt(c.col, c.row, 1, 1);
        EXPECT_EQ(in[0].rect, KespRect(p.x + c.shape.x, p.y + c.shape.y, c.shape.w, c.shape.h)) << c.col;
        EXPECT_EQ(in[0].color, Packed(c.r, c.g, c.b, 1.0f)) << c.col << " " << c.row;
    }
    // Facing 4, the green guy, the crate button and the unseen lever: nothing.
    for (KespPoint cell : {KespPoint(9, 3), KespPoint(19, 1), KespPoint(11, 3), KespPoint(19, 4)})
        EXPECT_TRUE(FillsInCell(static_cast<int>(cell.x), static_cast<int>(cell.y), 1, 1).empty()) << cell.x;
    // The pulse at u = 0 is 0.
    Frame(0);
    // At pulse 0 the fill is still drawn, only fully clear, which is why index 0 exists.
    EXPECT_EQ(FillsInCell(3, 1, 1, 1)[0].color, Packed(1, 0.5f, 0, 0));
}

// Marker m stands for tile m - 1, so 1 and 11 give the first and last of the eleven. 0 means no
// tile, and 12, 63 and 64 point past the sheet and must be skipped.
TEST_F(MapTest, MapTilesBeyondTheElevenDrawNothingAndTheSheetKeepsItsSize) {
    std::vector<std::string> rows(3, std::string(12, '.'));
    rows[2][0] = 'R';
    const int markers[6] = {1, 11, 12, 63, 64, 0};
    for (int physics : {1, 2}) {
        Make(rows, physics);
        world->tubeMarks = new uint8_t[36]();
        for (int i = 0; i < 6; ++i) {
            world->tubeMarks[i * 2] = static_cast<uint8_t>(markers[i]);
            // Each marker cell meets both versions' condition at once: a drawn map byte for
            // Physics 1 and, on the next line, bit 7 for Physics 2.
            SetMap(i * 2, 0, 5);
            world->objectMarks[i * 2] = 0x80;
        }
        // Physics 2 needs bit 7 of the marks, Physics 1 a drawn cell: cell
        // (2, 1) has a marker with neither.
        world->tubeMarks[2 + 12] = 1;
        Frame();
        ASSERT_EQ(sprites.drawn.size(), 2u) << physics;
        EXPECT_EQ(sprites.drawn[0].texture, kMapTileBase + 0);
        EXPECT_EQ(sprites.drawn[1].texture, kMapTileBase + 10);
        for (int i = 0; i < 2; ++i) {
            // The two tiles that are drawn are the first two markers, in columns 0 and 2, and each
            // is centred on its 11-unit square.
            const KespPoint cell = CellAt(i * 2, 0, 0, 2);
            EXPECT_EQ(sprites.drawn[i].centre.x, cell.x + 5.5f);
            EXPECT_EQ(sprites.drawn[i].centre.y, cell.y + 5.5f);
            EXPECT_EQ(sprites.drawn[i].width, 10.0f);  // 40 x 0.25
            EXPECT_TRUE(sprites.drawn[i].white);
            EXPECT_EQ(sprites.drawn[i].color.r, 0.5f);
            EXPECT_EQ(sprites.drawn[i].color.g, 1.0f);
            EXPECT_EQ(sprites.drawn[i].color.a, 1.0f);
        }
        // Looking up a marker past the end must not grow the sheet's array.
        EXPECT_EQ(tiles.mMapTiles.mSize, 11);
        EXPECT_EQ(g.mRenderWhite, 0);
    }
}

// Fills take their texels from the sprite registered with RegisterFillrect, so they share the play
// page and need no texture change between them.
TEST_F(MapTest, FillsBatchWithThePlayPage) {
    std::vector<std::string> rows(30, std::string(60, '#'));
    rows[15][30] = 'R';
    Make(rows, 2);
    SeeAll();
    Frame();
    EXPECT_GT(Fills().size(), 1000u);
    // One page bound, one draw call for every fill of the frame.
    EXPECT_EQ(core.boundTextures, std::vector<int>{kPlayPage});
    // The grid is all blocks apart from the robot's cell, so over a thousand fills are at stake; a
    // fill on any other texture would split the batch and show up here as a second call.
    EXPECT_EQ(core.DrawCount(), 1);
    // Looks at every quad, not just the fills, so a quad with real texture coordinates would fail
    // as well.
    for (const Quad& q : quads) {
        EXPECT_EQ(q.u, 0.5f);
        EXPECT_EQ(q.v, 0.5f);
    }
}

}  // namespace
}  // namespace game_map_test
