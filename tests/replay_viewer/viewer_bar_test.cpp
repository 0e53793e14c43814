// The play bar's arithmetic: the run id of the start-up, the track position
// under a point, the time text, the fade and the play triangle.

#include <gtest/gtest.h>

#include <string>

#include "game/app/app_seams.h"
#include "game/app/in_game_menu.h"
#include "game/app/replay_viewer.h"
#include "game/levels/game_services.h"
#include "game/webmenu/webmenu_services.h"

namespace {

// The marker matches in either case and even inside a longer word, and the first match wins:
// "xrun=abc run=def" gives "abc". The value ends at the first space, so "/home/a b/run.qvxrec" is
// cut to "/home/a".
TEST(ViewerBarText, RunIdComesFromTheCommandLineOrTheEnvironment) {
    struct Case {
        const char* line;
        const char* env;
        const char* id;
    };
    // A marker with nothing after it still beats the environment: "run= more" with "env" gives an
    // empty id. The environment answers only when the line holds no marker, as in "ru=n".
    const Case cases[] = {
        {"ztp run=abc", nullptr, "abc"},
        {"ztp --x RuN=abc def", "env", "abc"},
        {"ztp RUN=abc", "", "abc"},
        {"ztp", "env", "env"},
        {"ztp", "", ""},
        {"ztp", nullptr, ""},
        {"ztp run= more", "env", ""},
        {"ztp xrun=abc run=def", nullptr, "abc"},
        {"ztp run=/home/a b/run.qvxrec", nullptr, "/home/a"},
        {"ztp ru=n", "env", "env"},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewerRunId(c.line, c.env), c.id) << c.line;
    EXPECT_EQ(ViewerRunId(nullptr, "env"), "env");
}

// A point off the track is held to its ends, and the rest is a plain proportion: x 99 lies 85 into
// a track of 200, and 85 / 200 of 636 ticks is 270. A bar of width 20 is smaller than its two
// margins; its track then counts as one unit wide, so half a unit past the start gives 50 of 100.
TEST(ViewerBarText, PositionOnTheTrack) {
    struct Case {
        float x;
        float barX;
        float width;
        int length;
        int position;
    };
    // The track runs from barX + 14 to barX + width - 14.
    const Case cases[] = {
        {24.0f, 10.0f, 228.0f, 1000, 0}, {124.0f, 10.0f, 228.0f, 1000, 500},  {224.0f, 10.0f, 228.0f, 1000, 1000},
        {0.0f, 10.0f, 228.0f, 1000, 0},  {300.0f, 10.0f, 228.0f, 1000, 1000}, {25.0f, 10.0f, 228.0f, 1000, 5},
        {124.0f, 10.0f, 228.0f, 0, 0},   {14.5f, 0.0f, 20.0f, 100, 50},       {14.0f, 0.0f, 28.5f, 7, 0},
        {99.0f, 0.0f, 228.0f, 636, 270},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerPositionAt(c.x, c.barX, c.width, c.length), c.position) << c.x << " " << c.width;
}

// Fifty ticks make a second. The elapsed part rounds down and the remaining part rounds up: at 300
// of 636, 6.0 s are gone and 6.72 s are left, shown as 0:07. The position is held at zero or above
// before the subtraction, so -5 of 100 leaves 0:02, not 0:03. Each part gains its hour field by
// itself, after rounding: 179951 ticks left are 3599.02 s and read 1:00:00.
TEST(ViewerBarText, TimeTextBelowAndAboveOneHour) {
    struct Case {
        int position;
        int length;
        bool seeking;
        const char* text;
    };
    const Case cases[] = {
        {0, 636, false, "0:00 / -0:13"},
        {636, 636, false, "0:12 / -0:00"},
        {-5, 100, false, "0:00 / -0:02"},
        {700, 636, false, "0:14 / -0:00"},
        {685, 636, false, "0:13 / -0:00"},
        {684, 636, false, "0:13 / -0:00"},
        {300, 636, true, "0:06 / -0:07  ..."},
        {179999, 179999, false, "59:59 / -0:00"},
        {180000, 200000, false, "1:00:00 / -6:40"},
        {3000, 182951, false, "1:00 / -1:00:00"},
        {400000, 500000, true, "2:13:20 / -33:20  ..."},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewerTimeText(c.position, c.length, c.seeking), c.text) << c.position;
}

TEST(ViewerBarText, FadeAndTriangle) {
    struct Case {
        uint32_t now;
        float alpha;
    };
    // The bar stays opaque up to and including this time, then fades linearly over 300: 5150 is
    // halfway and gives 0.5.
    const uint32_t until = 5000;
    const Case cases[] = {{0, 1.0f}, {4999, 1.0f}, {5000, 1.0f}, {5150, 0.5f}, {5300, 0.0f}, {9000, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ViewerFade(c.now, until), c.alpha) << c.now;
    // Across the clock's wrap.
    EXPECT_FLOAT_EQ(ViewerFade(0xFFFFFFF0u, 10u), 1.0f);
    const float rows[15] = {1.0f,  2.6f, 4.2f, 5.8f, 7.4f, 9.0f, 10.6f, 12.2f,
                            10.6f, 9.0f, 7.4f, 5.8f, 4.2f, 2.6f, 1.0f};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ViewerTriangleRow(i), 1.0f + 1.6f * static_cast<float>(i < 7 ? i : 14 - i));
    // The written-out widths pin the shape itself, widest at row 7 with 1 + 1.6 * 7 = 12.2. They
    // need a tolerance because the sum in floats may differ from the literal in its last bits.
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(ViewerTriangleRow(i), rows[i], 1e-5f) << i;
}

class MenusServices : public GameServices {
public:
    bool WebMenuOn() override { return on; }
    bool on = false;
};

TEST(ViewerBarText, ReturnToPlazaroAnswersWhetherTheMenusTakeOver) {
    MenusServices services;
    ScopedGameServices scoped(&services);
    // The menu state is a global shared with other tests, so it is put back at the end. With the
    // state held at shown, the answer changes only with the service's switch.
    const int state = gWebMenuState;
    gWebMenuState = kWebMenuShown;
    EXPECT_FALSE(ReturnToPlazaro(nullptr));
    services.on = true;
    EXPECT_TRUE(ReturnToPlazaro(nullptr));
    gWebMenuState = state;
}

// Touches, drawing and leaving must all be harmless while no driver exists. The assertion comes
// first because a driver left behind by another test would make the answers below meaningless.
TEST(ViewerBarText, NoViewerAnswersNothing) {
    ASSERT_EQ(gViewerDriver, nullptr);
    EXPECT_FALSE(ViewerHeld());
    EXPECT_FALSE(ViewerBursting());
    EXPECT_FALSE(ReplayViewerBusy());
    EXPECT_FALSE(ReplayBarTouchStart());
    EXPECT_FALSE(ReplayBarTouchMove());
    EXPECT_FALSE(ReplayBarTouchEnd());
    ReplayBarDraw();
    ReplayViewerLeave();
    ReplayViewerRestart();
}

}  // namespace
