// Check box, cycler and repeating button, touched through the application's
// dispatch.

#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_button_variants.h"
#include "tests/ui_widgets/widgets_support.h"

namespace {

using widgets::Listener;

// Drives the buttons with posted touches and held keys and checks the codes they send. Place puts
// each button at the same rectangle and wires it both to a Listener and to the callbacks list, so
// a test can compare the two ways a press is reported. A test that needs a second button kills the
// first, since both would lie under the same click point.
class ButtonVariantsTest : public widgets::WidgetApp {
protected:
    // Runs one update after adding the button, so it has been through the application once before
    // the first touch. The target may be null.
    template <class B>
    B* Place(B* b, Listener* target) {
        // Spans x 100 to 140 and y 100 to 120: a click at (110, 110) lands inside, (400, 400) well
        // outside.
        b->Resize(100.0f, 100.0f, 40.0f, 20.0f);
        b->mNotifyTarget = target;
        b->mOnNotify = [this](Button* from) { callbacks.push_back(from->mNotifyCode); };
        app.AddCPU(b);
        Step();
        return b;
    }
    std::vector<int> callbacks;
};

TEST_F(ButtonVariantsTest, CheckBoxTouchedTwiceEndsUntickedWithTwoPresses) {
    Listener target;
    CheckBox* box = Place(new CheckBox(), &target);
    Click(110, 110);
    EXPECT_TRUE(*box->mDown);
    Click(110, 110);
    EXPECT_FALSE(*box->mDown);
    // The untick sends code 1 too, so the code alone doesn't tell a listener which way the box
    // went.
    EXPECT_EQ(target.codes, (std::vector<int>{1, 1}));
    EXPECT_EQ(callbacks, (std::vector<int>{1, 1}));
    // Leaving does not untick.
    Click(110, 110);
    box->Leave();
    EXPECT_TRUE(*box->mDown);
}

TEST_F(ButtonVariantsTest, WithoutTargetTheyToggleAndAdvanceSilently) {
    CheckBox* box = Place(new CheckBox(), nullptr);
    Click(110, 110);
    EXPECT_TRUE(*box->mDown);
    // Place did set mOnNotify, but without a target it stays silent as well.
    EXPECT_TRUE(callbacks.empty());
    box->Kill();
    Sprite up, down;
    Cycler* cycler = Place(new Cycler(), nullptr);
    cycler->mUpSprite = &up;
    cycler->mDownSprite = &down;
    Click(110, 110);
    EXPECT_EQ(cycler->mIndex, 1);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(ButtonVariantsTest, CyclersStepThroughTheirSprites) {
    struct Case {
        bool hover;
        // mIndex after each click, counted from 0: two sprites wrap after 1, a hover sprite makes
        // it wrap after 2.
        std::vector<int> shown;
    } cases[] = {{false, {1, 0, 1}}, {true, {1, 2, 0, 1}}};
    Sprite up, down, hover;
    for (const Case& c : cases) {
        Listener target;
        Cycler* cycler = Place(new Cycler(), &target);
        cycler->mUpSprite = &up;
        cycler->mDownSprite = &down;
        cycler->mHoverSprite = c.hover ? &hover : nullptr;
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            Click(110, 110);
            shown.push_back(cycler->mIndex);
            EXPECT_FALSE(*cycler->mDown);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(target.codes, std::vector<int>(c.shown.size(), 1));
        cycler->Kill();
        Step();
    }
}

TEST_F(ButtonVariantsTest, HeldRepeatingButtonAccelerates) {
    Listener target;
    RepeatingButton* b = Place(new RepeatingButton(), &target);
    Down(110, 110);
    EXPECT_EQ(target.codes, (std::vector<int>{1}));
    std::vector<int> repeats;
    for (int u = 1; u <= 500; ++u) {
        const size_t before = target.codes.size();
        Step();
        if (target.codes.size() > before) {
            EXPECT_EQ(target.codes.back(), 7);
            repeats.push_back(u);
        }
    }
    // Repeats past index 50 are needed for the loop below to reach the gaps of 2.
    ASSERT_GE(repeats.size(), 60u);
    EXPECT_EQ(repeats[0], 70);
    EXPECT_EQ(repeats[1], 80);
    // Twenty gaps of 10 after the first repeat, thirty 5 apart, then 2.
    for (size_t i = 1; i < repeats.size(); ++i) {
        const int gap = repeats[i] - repeats[i - 1];
        // Repeat 20 falls in update 70 + 20 * 10 = 270 and repeat 50 in 270 + 30 * 5 = 420, which
        // leaves 80 of the 500 updates for the last pace.
        const int expected = i <= 20 ? 10 : (i <= 50 ? 5 : 2);
        EXPECT_EQ(gap, expected) << "repeat " << i;
    }
    // Released outside: no code 2 and no more repeats.
    const size_t heard = target.codes.size();
    Move(400, 400);
    Up(400, 400);
    EXPECT_EQ(target.codes.size(), heard);
    Steps(100);
    EXPECT_EQ(target.codes.size(), heard);
    EXPECT_FALSE(b->IsFeature(CPU::kUpdated));
}

TEST_F(ButtonVariantsTest, KeyModeActsOnlyWithoutAnotherKeyboardFocus) {
    Listener target;
    CheckBox* box = Place(new CheckBox(), &target);
    box->BindToKeyboard(4, -1, -1);
    box->Hide(false);
    Step({4});
    EXPECT_TRUE(*box->mDown);
    // An update with no key held lets go of key 4, so the next Step({4}) is a new press.
    Step();
    CPU* other = new CPU();
    app.AddCPU(other);
    app.FocusKeyboard(other);
    Step({4});
    EXPECT_TRUE(*box->mDown);
    Step();
    app.FocusKeyboard(nullptr);
    Step({4});
    EXPECT_FALSE(*box->mDown);
    EXPECT_EQ(target.codes, (std::vector<int>{1, 1}));
}

}  // namespace
