// The World's touch buttons: hit areas, hold and tap buttons, slides with
// their lockout, reads, enabling and the rectangle queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/levels/game_services.h"
#include "game/levels/touch_buttons.h"

namespace {

// The update count and the touch being delivered, as the test sets them.
struct Clock : HostServices {
    int now = 5000;
    int AppUpdateCount() override { return now; }
};
struct Touches : GameServices {
    int touch = 1;
    int CurrentTouchID() override { return touch; }
};

class TouchButtonsTest : public ::testing::Test {
public:
    Clock clock;
    Touches touches;
    ScopedHost host{&clock};
    ScopedGameServices services{&touches};
    TouchButtons buttons;

    // A tap button 1 at (100, 100, 40, 30) and a hold button 2 at
    // (200, 100, 40, 30).
    void TwoButtons() {
        buttons.AddButton(1, KespRect(100.0f, 100.0f, 40.0f, 30.0f), false);
        buttons.AddButton(2, KespRect(200.0f, 100.0f, 40.0f, 30.0f), true);
    }
    void Touch(int id) { touches.touch = id; }
};

TEST_F(TouchButtonsTest, AButtonIsAddedWithTheValuesOfItsTable) {
    buttons.AddButton(3, KespRect(1.0f, 2.0f, 3.0f, 4.0f), true);
    ASSERT_EQ(buttons.buttonList.mCount, 1);
    const TouchButtons::ButtonStruct& b = *buttons.buttonList.mItems[0];
    EXPECT_EQ(b.id, 3);
    EXPECT_TRUE(b.hold);
    EXPECT_FALSE(b.pressed);
    EXPECT_FALSE(b.disabled);
    EXPECT_EQ(b.touch, -1);
    EXPECT_EQ(b.readyAt, 5000 - 1000);
    EXPECT_EQ(b.offset.x, 0.0f);
}

// The edge cases of the set, each on a fresh set of the two buttons: the
// steps run and then the reads listed (id: expected answer) in order.
TEST_F(TouchButtonsTest, EdgeCases) {
    struct Read {
        int id;
        bool pressed;
    };
    struct Case {
        const char* name;
        std::function<void(TouchButtonsTest&)> steps;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        // The hit area is (x - 4, y - 7, w + 8, h + 14), half-open.
        {"6 above the top presses",
         [](TouchButtonsTest& t) { EXPECT_TRUE(t.buttons.MouseDown(120, 94)); },
         {{1, true}}},
        {"7 above the top presses",
         [](TouchButtonsTest& t) { EXPECT_TRUE(t.buttons.MouseDown(120, 93)); },
         {{1, true}}},
        {"8 above does not", [](TouchButtonsTest& t) { EXPECT_FALSE(t.buttons.MouseDown(120, 92)); }, {{1, false}}},
        {"5 left does not", [](TouchButtonsTest& t) { EXPECT_FALSE(t.buttons.MouseDown(95, 110)); }, {{1, false}}},
        {"4 left presses", [](TouchButtonsTest& t) { EXPECT_TRUE(t.buttons.MouseDown(96, 110)); }, {{1, true}}},
        {"right edge + 4 is outside",
         [](TouchButtonsTest& t) { EXPECT_FALSE(t.buttons.MouseDown(144, 110)); },
         {{1, false}}},
        {"bottom edge + 7 is outside",
         [](TouchButtonsTest& t) { EXPECT_FALSE(t.buttons.MouseDown(120, 137)); },
         {{1, false}}},
        {"overlap goes to the first added",
         [](TouchButtonsTest& t) {
             t.buttons.AddButton(3, KespRect(130.0f, 100.0f, 40.0f, 30.0f), true);
             EXPECT_TRUE(t.buttons.MouseDown(138, 110));  // in both hit areas
         },
         {{1, true}, {3, false}}},
        {"tap read twice", [](TouchButtonsTest& t) { t.buttons.MouseDown(110, 110); }, {{1, true}, {1, false}}},
        {"hold read twice", [](TouchButtonsTest& t) { t.buttons.MouseDown(210, 110); }, {{2, true}, {2, true}}},
        {"hold kept while sliding off",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(210, 110);
             t.buttons.MouseMove(400, 300);
             t.buttons.MouseMove(120, 110);  // over the tap button
         },
         {{2, true}}},
        {"another touch's end keeps the hold",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(210, 110);
             t.Touch(2);
             t.buttons.MouseUp(0, 0);
         },
         {{2, true}}},
        {"its own touch's end releases the hold",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(210, 110);
             t.buttons.MouseUp(0, 0);
         },
         {{2, false}}},
        {"tap pressed and released before the read",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(110, 110);
             t.buttons.MouseUp(110, 110);
         },
         {{1, false}}},
        {"a slid tap belongs to no touch",
         [](TouchButtonsTest& t) {
             t.Touch(4);
             t.buttons.MouseDown(210, 110);
             t.buttons.MouseMove(110, 110);
             t.buttons.MouseUp(110, 110);
         },
         {{1, true}, {2, false}}},
        {"disabling keeps the press",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(210, 110);
             t.buttons.EnableButton(2, false);
         },
         {{2, true}}},
        {"a disabled button ignores starts and slides",
         [](TouchButtonsTest& t) {
             t.buttons.EnableButton(1, false);
             EXPECT_FALSE(t.buttons.MouseDown(110, 110));
             t.buttons.MouseDown(210, 110);
             t.buttons.MouseMove(110, 110);
         },
         {{1, false}}},
        {"reset releases all",
         [](TouchButtonsTest& t) {
             t.buttons.MouseDown(110, 110);
             t.Touch(2);
             t.buttons.MouseDown(210, 110);
             t.buttons.Reset();
         },
         {{1, false}, {2, false}}},
        {"an unknown id reads false", [](TouchButtonsTest& t) { t.buttons.MouseDown(110, 110); }, {{7, false}}},
    };
    for (const Case& c : cases) {
        // The set is not copyable: empty it in place.
        for (int i = 0; i < buttons.buttonList.mCount; ++i) delete buttons.buttonList.mItems[i];
        buttons.buttonList.Clear();
        buttons.slideList.Clear();
        touches.touch = 1;
        TwoButtons();
        c.steps(*this);
        for (const Read& r : c.reads)
            EXPECT_EQ(buttons.IsPressed(r.id, nullptr), r.pressed) << c.name << " id " << r.id;
    }
}

// A finger sliding back and forth over a tap button presses it at most
// once every 15 updates; a new touch start presses it at once.
TEST_F(TouchButtonsTest, SlideLockoutOf15Updates) {
    TwoButtons();
    Touch(3);
    buttons.MouseDown(400, 300);  // a touch that starts on no button
    struct Step {
        int dt;      // updates passed since the previous step
        int x;       // where the finger moves (y 110)
        bool press;  // the tap button reads pressed afterwards
    };
    // Moving to x 142 (inside the hit area, outside the rectangle) takes the
    // button off the slide list; a move onto no button changes nothing.
    const Step steps[] = {
        {0, 110, true},                     // slid in: pressed, locked until now + 15
        {1, 142, false},                    // off the rectangle: leaves the slide list
        {1, 110, false},                    // back in 2 updates after the press: locked
        {1, 142, false}, {11, 110, false},  // 14 updates after the press: locked
        {0, 142, false}, {1, 110, true},    // 15 updates after: pressed again
    };
    for (const Step& s : steps) {
        clock.now += s.dt;
        buttons.MouseMove(s.x, 110);
        EXPECT_EQ(buttons.IsPressed(1, nullptr), s.press) << "at " << clock.now << " x " << s.x;
    }
    // A touch start is never locked out.
    Touch(5);
    EXPECT_TRUE(buttons.MouseDown(110, 110));
    EXPECT_TRUE(buttons.IsPressed(1, nullptr));
}

TEST_F(TouchButtonsTest, OffsetsAreFromTheCentre) {
    TwoButtons();
    buttons.MouseDown(230, 95);  // centre (220, 115)
    KespPoint where;
    ASSERT_TRUE(buttons.IsPressed(2, &where));
    EXPECT_EQ(where.x, 10.0f);
    EXPECT_EQ(where.y, -20.0f);
    buttons.MouseMove(205, 125);
    ASSERT_TRUE(buttons.IsPressed(2, &where));
    EXPECT_EQ(where.x, -15.0f);
    EXPECT_EQ(where.y, 10.0f);
}

TEST_F(TouchButtonsTest, RectanglesMoveByTheirCentre) {
    TwoButtons();
    buttons.AddButton(2, KespRect(0.0f, 0.0f, 10.0f, 10.0f), true);  // a second id 2
    buttons.MoveButton(2, KespPoint(50.0f, 60.0f));
    KespRect r = buttons.GetButtonRect(2);
    EXPECT_EQ(r.x, 30.0f);
    EXPECT_EQ(r.y, 45.0f);
    EXPECT_EQ(r.w, 40.0f);
    EXPECT_EQ(buttons.buttonList.mItems[2]->rect.x, 45.0f);  // every button with the id
    KespRect unknown = buttons.GetButtonRect(9);
    EXPECT_EQ(unknown.x, -9999.0f);
    EXPECT_EQ(unknown.y, -9999.0f);
    EXPECT_EQ(unknown.w, 0.0f);
    EXPECT_EQ(unknown.h, 0.0f);
}

TEST_F(TouchButtonsTest, TheFirstFingerReleasesTheButtonItHolds) {
    // The first finger and the mouse have the id -1, which is also the "no
    // touch" of every idle button: its end still releases the hold button.
    TwoButtons();
    Touch(-1);
    buttons.MouseDown(210, 110);
    buttons.MouseUp(210, 110);
    EXPECT_FALSE(buttons.IsPressed(2, nullptr));
}

TEST_F(TouchButtonsTest, PressAndTheSearches) {
    TwoButtons();
    TouchButtons::ButtonStruct* tap = buttons.buttonList.mItems[0];
    TouchButtons::ButtonStruct* hold = buttons.buttonList.mItems[1];
    EXPECT_EQ(buttons.GetButton(96, 93, false), tap);
    EXPECT_EQ(buttons.GetButton(95, 93, true), nullptr);
    buttons.Press(tap, 120, 115);
    EXPECT_TRUE(tap->pressed);
    EXPECT_EQ(tap->touch, 1);
    EXPECT_EQ(tap->readyAt, 5015);
    tap->pressed = false;
    buttons.Press(tap, 120, 115);  // locked out
    EXPECT_FALSE(tap->pressed);
    EXPECT_EQ(buttons.GetButtonFromHash(1), tap);
    EXPECT_EQ(tap->touch, -1);
    // Own rectangles first, else the nearest centre (below 999), else none.
    EXPECT_EQ(buttons.GetNotPressedButton(205, 105, false), hold);
    EXPECT_EQ(buttons.GetNotPressedButton(175, 115, false), nullptr);
    EXPECT_EQ(buttons.GetNotPressedButton(175, 115, true), hold);  // 45 from hold, 55 from tap
    EXPECT_EQ(buttons.GetNotPressedButton(170, 115, true), tap);   // a tie: the earlier one
    EXPECT_EQ(buttons.GetNotPressedButton(5000, 115, true), nullptr);
    EXPECT_EQ(buttons.GetPressedButton(205, 105, true), nullptr);
    buttons.Press(hold, 205, 105);
    EXPECT_EQ(buttons.GetPressedButton(0, 0, true), hold);
}

TEST_F(TouchButtonsTest, TheServicesHearOfEnabling) {
    struct Heard : Touches {
        std::vector<std::string> calls;
        void EnableButton(TouchButtons&, int id, bool on) override {
            calls.push_back(std::to_string(id) + (on ? " on" : " off"));
        }
    } heard;
    ScopedGameServices scoped(&heard);
    TwoButtons();
    buttons.EnableButton(2, false);
    EXPECT_FALSE(buttons.IsEnabled(2));
    EXPECT_TRUE(buttons.IsEnabled(1));
    EXPECT_EQ(heard.calls, std::vector<std::string>{"2 off"});
}

}  // namespace
