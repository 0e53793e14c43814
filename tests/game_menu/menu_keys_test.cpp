// The pause menu driven by the keyboard: the arrow keys move the focus the
// pad moves, Enter, keypad Enter and Space take the focused choice, and the
// keys are the menu's only while it is the application's newest screen and
// touch controls are off. A pad press and the keys the controller hook
// presses for it in the same update count once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/msg_box.h"
#include "game/app/pad_navigation.h"
#include "tests/game_menu/menu_fixture.h"

namespace menu_test {
namespace {

// Scancodes.
constexpr int kReturn = 40;
constexpr int kSpace = 44;
constexpr int kRight = 79;
constexpr int kLeft = 80;
constexpr int kDown = 81;
constexpr int kUp = 82;
constexpr int kPadEnter = 88;

class MenuKeysTest : public MenuTest {
protected:
    void TearDown() override {
        // The application only borrows the fixture's menu.
        if (menu && gApp.mChildren) gApp.RemoveCPU(menu.get());
        MenuTest::TearDown();
    }
    // A fully shown menu that is the application's newest screen.
    InGameMenu& OnTop() {
        InGameMenu& m = Shown();
        gApp.AddCPU(&m);
        return m;
    }
    // One update with the key down (none for -1): fresh key arrays, the
    // controller hook writing into them, then the menu.
    void KeyTick(int key) {
        ++host.updates;
        input.current = 1 - input.current;
        std::memset(input.CurrentKeys(), 0, Input_Core::kKeyCount);
        InjectControllerKeys(input.CurrentKeys());
        if (key >= 0) input.CurrentKeys()[key] = 1;
        menu->Update();
    }
    // The key pressed for one update and let go in the next.
    void Press(int key) {
        KeyTick(key);
        KeyTick(-1);
    }
};

TEST_F(MenuKeysTest, ArrowKeysMoveTheFocusAsThePadDoes) {
    struct Case {
        int key;
        int focus;
        int opposite;
    } const cases[] = {
        {kLeft, 4, kRight},
        {kRight, 2, kLeft},
        {kUp, 1, kDown},
        {kDown, 3, kUp},
    };
    const std::string click = SoundLine("sounds://click", 1.0f);
    for (const Case& c : cases) {
        InGameMenu& m = OnTop();
        Press(c.key);
        EXPECT_EQ(m.mChoice, c.focus) << c.key;
        EXPECT_EQ(services.Sounds(), std::vector<std::string>{click}) << c.key;
        // Held down it moves no further; pressed again it stays.
        KeyTick(c.key);
        KeyTick(c.key);
        Press(c.key);
        EXPECT_EQ(m.mChoice, c.focus) << c.key;
        EXPECT_EQ(services.Sounds().size(), 1u) << c.key;
        Press(c.opposite);
        EXPECT_EQ(m.mChoice, 0) << c.key;
        EXPECT_EQ(services.Sounds(), (std::vector<std::string>{click, click})) << c.key;
        gApp.RemoveCPU(&m);
    }
}

TEST_F(MenuKeysTest, EnterKeypadEnterAndSpaceTakeTheFocusedChoice) {
    struct Case {
        int move;  // -1: the focus stays on resume
        int key;
        const char* what;
    } const cases[] = {
        {-1, kReturn, "resume"},     {-1, kSpace, "resume"},   {kUp, kReturn, "map"},
        {kRight, kPadEnter, "quit"}, {kDown, kSpace, "setup"}, {kLeft, kReturn, "restart"},
    };
    gApp.mRestartWindow = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = test_world::MakeWorld({"R...", "####"});
        world->Pause(true);
        InGameMenu& m = OnTop();
        if (c.move >= 0) Press(c.move);
        services.ClearLog();
        Steps().clear();
        Press(c.key);
        const std::string what = c.what;
        if (what == "resume") {
            EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.25f)});
            EXPECT_EQ(m.mFadeStep, -0.1f);
            EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
        } else if (what == "map") {
            EXPECT_TRUE(m.mMapMode);
            EXPECT_EQ(m.mFadeStep, 0.0f);
        } else if (what == "quit") {
            EXPECT_EQ(m.mCloseAction, InGameMenu::kLeave);
            EXPECT_EQ(m.mFadeStep, -0.05f);
        } else if (what == "setup") {
            EXPECT_EQ(Steps(), std::vector<std::string>{"GoSettings"});
        } else if (what == "restart") {
            EXPECT_FALSE(world->musicOn);
            EXPECT_EQ(m.mFadeStep, -0.1f);
        }
        gApp.RemoveCPU(&m);
        CloseSettings();
    }
}

// On the map the held arrow keys scroll as the stick does, a map dragged
// past the stick's limits stays put until a key moves it, and Enter closes
// the whole menu as a tap does.
TEST_F(MenuKeysTest, OnTheMapTheArrowsScrollAndEnterResumes) {
    // The robot in cell (1, 1) of 12 x 4: the offset may run x -121 .. 11,
    // y -33 .. 11.
    world = test_world::MakeWorld({"............", ".R..........", "............", "############"});
    world->Pause(true);
    InGameMenu& m = OnTop();
    Press(kUp);
    Press(kReturn);
    ASSERT_TRUE(m.mMapMode);
    // Held Right and Down: the map moves against them, faster each update.
    float x = 0.0f;
    for (int held = 1; held <= 5; ++held) {
        ++host.updates;
        input.current = 1 - input.current;
        std::memset(input.CurrentKeys(), 0, Input_Core::kKeyCount);
        input.CurrentKeys()[kRight] = 1;
        input.CurrentKeys()[kDown] = 1;
        m.Update();
        x -= static_cast<float>(held) * 0.08f + 4.0f;
        EXPECT_EQ(m.mStickHeld, held);
        EXPECT_EQ(m.mMapOffset.x, x);
        EXPECT_EQ(m.mMapOffset.y, std::max(-33.0f, x));
    }
    // Let go: the count restarts; a drag past the limits is left alone.
    m.mMapOffset = KespPoint(400.0f, -300.0f);
    KeyTick(-1);
    EXPECT_EQ(m.mStickHeld, 0);
    EXPECT_EQ(m.mMapOffset.x, 400.0f);
    EXPECT_EQ(m.mMapOffset.y, -300.0f);
    // The next key brings it back inside.
    KeyTick(kLeft);
    EXPECT_EQ(m.mMapOffset.x, 11.0f);
    EXPECT_EQ(m.mMapOffset.y, -33.0f);
    KeyTick(-1);
    services.ClearLog();
    KeyTick(kReturn);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.0f)});
    EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
    EXPECT_EQ(m.mFadeStep, -1.0f);
    gApp.RemoveCPU(&m);
}

// The map's hints speak the input that moved the menu last: a click or a
// drag makes them the pointer's, an arrow or Enter the keys'.
TEST_F(MenuKeysTest, TheMenuKnowsWhetherThePointerOrTheKeysMovedItLast) {
    InGameMenu& m = OnTop();
    m.TouchStart(5, 5);  // on no button
    EXPECT_TRUE(m.mPointerLast);
    Press(kUp);
    EXPECT_FALSE(m.mPointerLast);
    Press(kReturn);
    ASSERT_TRUE(m.mMapMode);
    EXPECT_FALSE(m.mPointerLast);
    m.TouchStart(100, 100);
    EXPECT_TRUE(m.mPointerLast);
    m.TouchEnd(100, 100);  // a tap: the map closes
    EXPECT_EQ(m.mFadeStep, -1.0f);
    gApp.RemoveCPU(&m);

    // Map chosen with a click; an arrow then scrolls it.
    InGameMenu& clicked = OnTop();
    clicked.TouchStart(240, 80);
    ASSERT_TRUE(clicked.mMapMode);
    EXPECT_TRUE(clicked.mPointerLast);
    KeyTick(kLeft);
    EXPECT_FALSE(clicked.mPointerLast);
    gApp.RemoveCPU(&clicked);
}

TEST_F(MenuKeysTest, KeysDoNothingUnderAnotherScreenWithTouchControlsOrWhileFadingIn) {
    struct Case {
        const char* name;
        bool touch;
        bool coveredByBox;
        bool coveredByOther;
        bool fading;
    } const cases[] = {
        {"touch controls on", true, false, false, false},
        {"a message box over it", false, true, false, false},
        {"another screen over it", false, false, true, false},
        {"fading in", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InGameMenu& m = c.fading ? Open() : Shown();
        gApp.AddCPU(&m);
        gApp.mTouchControls = c.touch;
        MsgBox* box = nullptr;
        if (c.coveredByBox) {
            box = new MsgBox();
            box->GoNoThrottle(String("AB"), KespPoint(240.0f, 160.0f), true);
        }
        CPU other;
        if (c.coveredByOther) gApp.AddCPU(&other);
        for (int key : {kLeft, kReturn}) Press(key);
        EXPECT_EQ(m.mChoice, 0);
        EXPECT_FALSE(m.mMapMode);
        EXPECT_EQ(m.mFadeStep, c.fading ? 0.075f : 0.0f);
        EXPECT_TRUE(services.Sounds().empty());
        if (c.coveredByOther) gApp.RemoveCPU(&other);
        gApp.RemoveCPU(&m);
        gApp.mTouchControls = false;
        if (box) CloseSettings();
    }
}

TEST_F(MenuKeysTest, AnOverlayAboveItLeavesItTheKeys) {
    // The developer console and the achievement banner are drawn above
    // every screen and kept last among the application's children.
    gApp.mRestartWindow = false;
    InGameMenu& m = OnTop();
    CPU overlay;
    overlay.mFeatures |= CPU::kAboveOverlay;
    gApp.AddCPU(&overlay);
    Press(kLeft);
    EXPECT_EQ(m.mChoice, 4);
    Press(kReturn);
    EXPECT_FALSE(world->musicOn);
    gApp.RemoveCPU(&overlay);
}

TEST_F(MenuKeysTest, APadPressAndTheKeysItPressesCountOnce) {
    UsePad();
    InGameMenu& m = OnTop();
    // The d-pad's right also presses the bound Right key.
    fake.pads[0].Hold(Input::kDpadRight);
    KeyTick(-1);
    ASSERT_TRUE(input.KeyPressed(kRight));
    fake.pads[0].Hold(Input::kDpadRight, false);
    KeyTick(-1);
    EXPECT_EQ(m.mChoice, 2);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://click", 1.0f)});
    // Pad button 0 also presses the jump key (Space): quit is taken once.
    services.ClearLog();
    fake.pads[0].Hold(0);
    KeyTick(kSpace);
    fake.pads[0].Hold(0, false);
    KeyTick(-1);
    EXPECT_EQ(m.mCloseAction, InGameMenu::kLeave);
    EXPECT_EQ(services.Count("fade in 0 1.000000"), 1);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.5f)});
}

}  // namespace
}  // namespace menu_test
