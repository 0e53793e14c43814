// The control kinds: slider values, check boxes and the touch count, radio
// groups, key grabs, list boxes, rollout rows and cover buttons.

#include <cmath>
#include <limits>

#include "engine/ui/kesp_input.h"
#include "tests/ui_panel/panel_support.h"

namespace {

using Calls = std::vector<std::string>;

// Shared start for the control tests: a named panel with one open group, and a helper that makes a
// single widget big enough to click.
class TweakControlsTest : public tweak::PanelApp {
protected:
    CPanelGroup* Group() {
        MakePanel();
        // The name shows up in the recorded rollout switches, which list the destination first and
        // then the rollout being left.
        mPanel->SetName("Tools");
        Step();
        Take();
        return mPanel->StartGroup("", true, false, true);
    }
    // Lays the rollout out and gives a widget of a control a size to touch.
    void Place(CPU& widget) {
        // The update has to come first. A layout running after the resize could move the widget
        // away from the rectangle that the test clicks.
        Step();
        widget.Resize(150.0f, 5.0f, 20.0f, 20.0f);
    }
};

// Each case sets a range and step, passes a value through SetValue and checks three results: the
// stored value, which is snapped, the internal fraction, which is not, and the knob position. With
// step 0.5, 3.3 is 6.6 steps and rounds to 7, so 3.5 is stored while the fraction stays 0.33. The
// tie at -2.5 with step 1 goes to -3. Values outside the range pass through unclamped.
TEST_F(TweakControlsTest, SliderValuesSnapAwayFromZeroWithoutClamping) {
    // A NaN step means no snapping.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float min, max, step, given, stored, internal;
    } cases[] = {
        {0.0f, 10.0f, 0.5f, 3.3f, 3.5f, 3.3f / 10.0f},
        {0.0f, 10.0f, 0.5f, -0.3f, -0.5f, -0.3f / 10.0f},
        {0.0f, 10.0f, 0.5f, 12.2f, 12.0f, 12.2f / 10.0f},
        // Without a step the value goes through the range as written.
        {0.0f, 10.0f, nan, 3.3f, 3.3f / 10.0f * 10.0f, 3.3f / 10.0f},
        {-4.0f, 4.0f, 1.0f, -2.5f, -3.0f, 1.5f / 8.0f},
        // An empty range: the start, not NaN.
        {2.0f, 2.0f, nan, 7.0f, 2.0f, 0.0f},
    };
    CPanelGroup* group = Group();
    for (const Case& c : cases) {
        CPanelControl_Slider* control = group->AddSlider("S", 0.0f);
        Slider& slider = control->mSlider;
        slider.Resize(0.0f, 0.0f, 100.0f, 10.0f);
        slider.mKnob.Resize(0.0f, 0.0f, 10.0f, 10.0f);
        // The range and step must be in place before SetValue, which uses them to work out the
        // fraction and the stored value.
        slider.mMin = c.min;
        slider.mMax = c.max;
        slider.mStep = c.step;
        SmartVariable value;
        control->SetValue(value.FromFloat(c.given));
        EXPECT_EQ(*slider.mValue, c.stored) << c.given;
        EXPECT_EQ(slider.mInternalValue, c.internal) << c.given;
        // The knob is 10 wide, so taking off 5 centres it on the fraction: 0.33 of 100 puts its
        // left edge at 28. The fraction is not clamped, so the knob can leave the track.
        EXPECT_EQ(slider.mKnob.x, 100.0f * c.internal - 5.0f) << c.given;
        const SmartVariable back = control->GetValue();
        EXPECT_EQ(back.mFloat, c.stored) << c.given;
        // The integer form drops the decimals towards zero: 3.5 reads as 3 and -0.5 as 0.
        EXPECT_EQ(back.mInt, static_cast<int>(c.stored)) << c.given;
    }
}

TEST_F(TweakControlsTest, CheckBoxReportsTwiceAndOnceToTheFunction) {
    CPanelGroup* group = Group();
    CPanelControl_Checkbox* box = group->AddCheckbox("Sound", false);
    Place(box->mCheckBox);
    ClickOn(&box->mCheckBox);
    EXPECT_TRUE(box->GetValue().mBool);
    // One click gives two ControlChanged calls with the panel's function called once between them.
    EXPECT_EQ(Take(), (Calls{"ControlChanged Sound", "mOnControlChanged Sound", "ControlChanged Sound"}));
    EXPECT_EQ(mPanel->mLastNotifiedControl, box);
}

TEST_F(TweakControlsTest, ReportsRunWithoutTouchesAndRestoreOne) {
    CPanelGroup* group = Group();
    CPanelControl_Checkbox* box = group->AddCheckbox("Sound", false);
    CPanelControl* other = group->AddStatic("Other");
    Place(box->mCheckBox);
    std::vector<int> seen;
    bool nest = false;
    // The touch count is sampled inside the panel's function, while a report is running. The test
    // on box keeps the nested report, which is about the other control, from nesting again.
    mPanel->mOnControlChanged = [&](CPanel* panel, CPanelControl* c) {
        seen.push_back(app.mTouchesDown);
        if (nest && c == box) {
            // A report inside a report: the outer one ends with none held.
            CPanel::mForceNoTouching = true;
            panel->DoControlChanged(other);
        }
    };
    // One touch already down: the check box's press makes two.
    app.mTouchesDown = 1;
    const IPoint at = Centre(&box->mCheckBox);
    Down(at.x, at.y);
    // The function sees no touches although two are down at that moment. Afterwards the count is
    // set to 1, not back to 2.
    EXPECT_EQ(seen, std::vector<int>{0});
    EXPECT_EQ(app.mTouchesDown, 1);
    EXPECT_FALSE(CPanel::mForceNoTouching);
    Up(at.x, at.y);

    nest = true;
    seen.clear();
    // The count is set again so that the nested case starts from the same state as the first one.
    app.mTouchesDown = 1;
    Down(at.x, at.y);
    EXPECT_EQ(seen, (std::vector<int>{0, 0}));
    // With the flag raised inside the report, the outer report leaves the count at 0 instead of 1,
    // and the flag is lowered again by the end.
    EXPECT_EQ(app.mTouchesDown, 0);
    EXPECT_FALSE(CPanel::mForceNoTouching);
}

TEST_F(TweakControlsTest, RadioButtonsTurnTheOthersOff) {
    CPanelGroup* group = Group();
    CPanelControl_Radiobutton* r1 = group->AddRadiobutton("R1", false);
    CPanelControl_Radiobutton* r2 = group->AddRadiobutton("R2", true);
    CPanelControl_Radiobutton* r3 = group->AddRadiobutton("R3", false);
    Place(r3->mCheckBox);
    ClickOn(&r3->mCheckBox);
    // The button being switched off reports before the one being switched on. R1 was already off,
    // so it reports nothing.
    EXPECT_EQ(Take(),
              (Calls{"ControlChanged R2", "mOnControlChanged R2", "ControlChanged R3", "mOnControlChanged R3"}));
    EXPECT_FALSE(r1->GetValue().mBool);
    EXPECT_FALSE(r2->GetValue().mBool);
    EXPECT_TRUE(r3->GetValue().mBool);
    // Pressing the selected one keeps it and reports it again.
    ClickOn(&r3->mCheckBox);
    EXPECT_TRUE(r3->GetValue().mBool);
    EXPECT_EQ(Take(), (Calls{"ControlChanged R3", "mOnControlChanged R3"}));
}

TEST_F(TweakControlsTest, KeyGrabberTakesTheNextKey) {
    CPanelGroup* group = Group();
    CPanelControl_Keygrabber* grab = group->AddKeyGrabber("Jump", 44);
    EXPECT_EQ(grab->GetValue().mInt, 44);
    // The string form of the value is the key number in decimal; the readable name is kept
    // separately in mKeyName.
    EXPECT_STREQ(grab->GetValue().mString.c(), "44");
    EXPECT_STREQ(grab->mKeyName.c(), app.mInput.GetKeyName(44).c());
    SmartVariable mouse;
    grab->SetValue(mouse.FromInt(Input::kMouseLeft));
    EXPECT_STREQ(grab->mKeyName.c(), "Left Mouse");
    // Puts the starting key back, so the grab below has a known value to replace.
    grab->SetValue(mouse.FromInt(44));
    Place(grab->mKeyButton);
    ClickOn(&grab->mKeyButton);
    EXPECT_TRUE(grab->mGrabbing);
    ASSERT_NE(grab->mGrabber, nullptr);
    // Starting a grab is not a change: nothing is reported until a key arrives.
    EXPECT_TRUE(Take().empty());
    Step();
    const int key = 4;
    Step({key});
    EXPECT_FALSE(grab->mGrabbing);
    EXPECT_EQ(grab->mGrabber, nullptr);
    EXPECT_EQ(grab->mKey, key);
    EXPECT_STREQ(grab->mKeyName.c(), app.mInput.GetKeyName(key).c());
    EXPECT_EQ(Take(), (Calls{"ControlChanged Jump", "mOnControlChanged Jump"}));
    Steps(3);
}

TEST_F(TweakControlsTest, AClickEndsAGrabWithMinusOne) {
    CPanelGroup* group = Group();
    CPanelControl_Keygrabber* grab = group->AddKeyGrabber("Jump", 44);
    Place(grab->mKeyButton);
    ClickOn(&grab->mKeyButton);
    Step();
    // The left button's touch cancels the grab; the control keeps its -1.
    Click(5, 5);
    EXPECT_FALSE(grab->mGrabbing);
    // A cancelled grab does not bring back the earlier 44, and it is reported just like a grabbed
    // key.
    EXPECT_EQ(grab->GetValue().mInt, -1);
    EXPECT_EQ(Take(), (Calls{"ControlChanged Jump", "mOnControlChanged Jump"}));
    Steps(3);
}

TEST_F(TweakControlsTest, AGrabOutlivingItsPanelNeverCallsBack) {
    CPanelGroup* group = Group();
    CPanelControl_Keygrabber* grab = group->AddKeyGrabber("Jump", 44);
    Place(grab->mKeyButton);
    ClickOn(&grab->mKeyButton);
    ASSERT_TRUE(grab->mGrabbing);
    mPanel->Kill();
    Steps(3);
    // The panel and its controls are gone after these updates, so neither mPanel nor grab may be
    // used from here on.
    mPanel = nullptr;
    // The grabber went with its control; a key now reaches nobody.
    Step({4});
    Steps(3);
    // The child list may not exist at all, which counts as no children.
    EXPECT_EQ(app.mChildren ? app.mChildren->mCount : 0, 0);
}

TEST_F(TweakControlsTest, ListBoxChoosesThroughItsRollout) {
    CPanelGroup* group = Group();
    CPanelControl_Listbox* outside = group->AddListbox("Far", "A,B,C", 7, ',');
    EXPECT_EQ(outside->GetValue().mInt, 7);
    EXPECT_STREQ(outside->mText.c(), "");
    SmartVariable seven;
    // Setting an index past the three items behaves as building with one does: the number is kept
    // and the shown text stays empty.
    outside->SetValue(seven.FromInt(7));
    EXPECT_STREQ(outside->mText.c(), "");
    EXPECT_EQ(*outside->mSelection, 7);

    CPanelControl_Listbox* list = group->AddListbox("Speed", "Slow,Normal,Fast", 0, ',');
    Place(list->mRowButton);
    Take();
    ClickOn(&list->mRowButton);
    EXPECT_EQ(Take(), (Calls{"SwitchToRollout Speed Tools"}));
    // Makes the slide to the choices finish at once, so the updates below leave the item where it
    // can be clicked. The flag is set again further down for the slide back.
    mPanel->mSlideInstant = true;
    Step();
    Step();
    CPU* item = list->mItems.mItems[2]->mButton;
    // The item's cover button needs its size before ClickOn can aim at its centre.
    list->mItems.mItems[2]->ResizeControlButton();
    ClickOn(item);
    // Choosing first switches back to the rollout that opened the list, and only then reports the
    // change.
    EXPECT_EQ(Take(), (Calls{"SwitchToRollout Tools Speed", "ControlChanged Speed", "mOnControlChanged Speed"}));
    EXPECT_EQ(*list->mSelection, 2);
    EXPECT_STREQ(list->mText.c(), "Fast");
    EXPECT_EQ(list->GetValue().mInt, 2);
    EXPECT_STREQ(list->GetValue().mString.c(), "Fast");
    mPanel->mSlideInstant = true;
    Step();
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
}

TEST_F(TweakControlsTest, RolloutRowsOpenOrReport) {
    CPanelGroup* group = Group();
    CPanelRollout* more = mPanel->FindRollout("More", true);
    CPanelControl_Rollout* row = group->AddRollout("Row", "MORE", more);
    CPanelControl_Rollout* plain = group->AddRollout("Plain", "NOWHERE", nullptr);
    Step();
    // With no target rollout, the row acts as a plain button and reports a change.
    plain->Notify(&plain->mRowButton);
    EXPECT_EQ(Take(), (Calls{"ControlChanged Plain", "mOnControlChanged Plain"}));
    // A notification from anything other than the row's own button is ignored.
    plain->Notify(mPanel);
    EXPECT_TRUE(Take().empty());
    row->Notify(&row->mRowButton);
    EXPECT_EQ(Take(), (Calls{"SwitchToRollout More Tools"}));
    EXPECT_EQ(mPanel->mCurrentRollout, more);
    // Opening a rollout records no ControlChanged, but the row is still remembered as the last
    // notified control.
    EXPECT_EQ(mPanel->mLastNotifiedControl, row);
}

TEST_F(TweakControlsTest, HeldCoverButtonHighlightsItsCell) {
    CPanelGroup* group = Group();
    CPanelControl* label = group->AddStatic("Label");
    CPanelControl_Button* button = group->AddButton("Go");
    EXPECT_EQ(Take(), (Calls{"ButtonizedControl Go"}));
    Step();
    button->ResizeControlButton();
    // The cover spans the whole control, and its position is relative to that control, hence the
    // origin at 0, 0.
    EXPECT_EQ(KespRect(button->mButton->x, button->mButton->y, button->mButton->w, button->mButton->h),
              KespRect(0.0f, 0.0f, button->w, button->h));
    const IPoint at = Centre(button->mButton);
    Down(at.x, at.y);
    Step();
    // The highlight is set by an update while the button is held, and it takes the layout cell,
    // not the control's own rectangle.
    EXPECT_EQ(group->mHighlightRect, button->mCell);
    EXPECT_TRUE(button->mHighlighted);
    EXPECT_FALSE(label->mHighlighted);
    Up(at.x, at.y);
    // Unlike a check box, a button does not reach the panel's function here; only ControlChanged
    // is recorded.
    EXPECT_EQ(Take(), (Calls{"ControlChanged Go"}));
    Step();
    EXPECT_EQ(group->mHighlightRect, KespRect(-1.0f, -1.0f, -1.0f, -1.0f));
    EXPECT_FALSE(button->mHighlighted);
    // A control without a cover button leaves another's highlight alone.
    group->mHighlightRect = KespRect(1.0f, 2.0f, 3.0f, 4.0f);
    // Go sits in the same group but is no longer highlighted, so it must not clear the rectangle
    // again on later updates.
    Step();
    EXPECT_EQ(group->mHighlightRect, KespRect(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST_F(TweakControlsTest, ButtonizedCheckBoxCover) {
    CPanelGroup* group = Group();
    CPanelControl* label = group->AddStatic("Label");
    // No update runs after this call, so everything checked below, including mPlaced, is set by
    // Buttonize itself.
    label->Buttonize(true, true);
    ASSERT_NE(label->mButton, nullptr);
    EXPECT_EQ(label->mButton->mID, CPanelControl::kCheckbox);
    EXPECT_TRUE(*label->mButton->mDown);
    EXPECT_TRUE(label->mButton->mDragOutVertical);
    EXPECT_TRUE(label->mButton->mNotifyOnRelease);
    EXPECT_FALSE(label->mButton->mNotifyOnPress);
    EXPECT_TRUE(label->mPlaced);
    EXPECT_EQ(label->mChildren->At(0), label->mButton);
}

TEST_F(TweakControlsTest, TextBoxValueKeepsTheCursorInsideTheText) {
    CPanelGroup* group = Group();
    CPanelControl_Textbox* text = group->AddTextbox("Name", "", "");
    SmartVariable value;
    text->SetValue(value.FromString("h\xC3\xA9llo"));
    // The cursor counts characters, not bytes: the accented letter takes two bytes, so the text is
    // six bytes long but the cursor stands at 5.
    EXPECT_EQ(text->mTextBox.mCursor, 5);
    EXPECT_STREQ(text->GetValue().mString.c(), "h\xC3\xA9llo");
    text->SetValue(value.FromString("2.5"));
    EXPECT_EQ(text->GetValue().mFloat, 2.5f);
    // Text that reads as a number is also available as one, with the integer form cut from 2.5 to
    // 2.
    EXPECT_EQ(text->GetValue().mInt, 2);
}

}  // namespace
