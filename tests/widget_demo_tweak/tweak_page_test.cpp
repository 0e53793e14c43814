// The widget demo's tweak panel: its hooks send nothing to the graphics back
// end while a layout places the aligned widgets, Done reads the controls
// back into the bound values, and the reset button restores them.

#include "tools/widget_demo/tweak_page.h"
#include "tests/support/quad_recorder.h"
#include "tests/ui_panel/panel_support.h"

namespace {

// Each test builds its own panel through Build, then works it either by path through FindControl
// and SetControlValue or by clicks at screen positions.
class TweakDemoPageTest : public widgets::WidgetApp {
protected:
    // Anything the panel should start from, in values or the font, has to be set before this call.
    // The Done hook only counts its calls, so a test can tell a finished panel from a page that
    // was merely left.
    TweakDemoPanel* Build(bool openList) {
        panel = BuildTweakPage(&app, 569.0f, 320.0f, &font, nullptr, &font, &values, openList);
        panel->mOnDone = [this](CPanel*, CPanelControl*) { ++dones; };
        Step();
        return panel;
    }

    // Bound to the panel by address: Done and the reset button write here, and the tests read the
    // outcome from it.
    TweakDemoValues values;
    TweakDemoPanel* panel = nullptr;
    int dones = 0;
};

TEST_F(TweakDemoPageTest, LayoutPlacesWithoutDrawing) {
    Build(false);
    CPanelRollout* main = panel->mMainRollout;
    auto* volume = static_cast<CPanelControl_Slider*>(panel->FindControl("VOLUME", '|'));
    auto* effects = static_cast<CPanelControl_Slider*>(panel->FindControl("EFFECTS", '|'));
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(effects, nullptr);
    QuadRecorder recorder;
    app.mGraphics.SetBackend(&recorder);
    main->Rehup();
    // Quads may still wait in the draw buffer; without the flush an empty recorder would prove
    // nothing.
    app.mGraphics.FlushDrawBuffer();
    EXPECT_TRUE(recorder.kept.empty());
    // The row shares the longer label's left edge and keeps its right edge.
    EXPECT_EQ(volume->mSlider.x, effects->mSlider.x);
    // Equal left edges and equal right edges together mean equal widths.
    EXPECT_EQ(volume->mSlider.x + volume->mSlider.w, effects->mSlider.x + effects->mSlider.w);
    EXPECT_GT(volume->mSlider.x, 10.0f + font.Width(StringUTF8("EFFECTS")));
    // A frame draws, and keeps the shared edge.
    panel->Core_Draw();
    app.mGraphics.FlushDrawBuffer();
    EXPECT_FALSE(recorder.kept.empty());
    EXPECT_EQ(volume->mSlider.x, effects->mSlider.x);
    // The recorder dies with this test body while the application lives on in the fixture, so the
    // back end is swapped for one that outlasts both.
    static GraphicsBackend nothing;
    app.mGraphics.SetBackend(&nothing);
}

TEST_F(TweakDemoPageTest, DoneAppliesTheEditedValues) {
    Build(false);
    // A path may name its page first, as here, or give the control's label alone, as below.
    EXPECT_STREQ(panel->GetControlValue("TWEAKS|NAME").mString.c(), "QUORLET");
    EXPECT_EQ(panel->GetControlValue("JUMP KEY").mInt, 44);
    EXPECT_EQ(panel->GetControlValue("SPEED").mInt, 1);
    SmartVariable value;
    panel->SetControlValue("MUSIC", value.FromBool(false));
    panel->SetControlValue("VOLUME", value.FromFloat(0.25f));
    panel->SetControlValue("NAME", value.FromString("ROBBY"));
    panel->SetControlValue("SPEED", value.FromInt(2));
    // Both radio buttons are set by hand here; the test that clicks HARD checks that NORMAL goes
    // off by itself.
    panel->SetControlValue("ADVANCED|HARD", value.FromBool(true));
    panel->SetControlValue("ADVANCED|NORMAL", value.FromBool(false));
    // The look places the widgets as it draws, so a draw has to come before the Done button's
    // rectangle is read.
    panel->Draw();
    // The button's place is relative to the panel: the panel's origin is added, and 5 units more
    // land inside the corner.
    const IPoint at(static_cast<int>(panel->x + panel->mDoneButton.x + 5.0f),
                    static_cast<int>(panel->y + panel->mDoneButton.y + 5.0f));
    Click(at.x, at.y);
    EXPECT_EQ(dones, 1);
    // Killed is only a mark at this point: mApplied is still read below, so no step may run in
    // between.
    EXPECT_TRUE(panel->IsKilled());
    EXPECT_FALSE(values.music);
    // 0.25 is exact in binary, so plain equality holds.
    EXPECT_EQ(values.volume, 0.25f);
    EXPECT_STREQ(values.name.c(), "ROBBY");
    EXPECT_EQ(values.speed, 2);
    EXPECT_TRUE(values.hard);
    EXPECT_EQ(panel->mApplied, DescribeTweakValues(values));
    // The literal pins the wording too, and shows that untouched controls (effects, jump key,
    // timer) keep their values.
    EXPECT_EQ(panel->mApplied,
              "music off volume 0.25 effects 0.60 name \"ROBBY\" jump key 44 speed 2 timer off difficulty hard");
}

// What a person does on the page, through the application's dispatch: the
// widgets are where the look draws them.
TEST_F(TweakDemoPageTest, APersonWorksThePage) {
    Build(false);
    auto frame = [this]() { panel->Core_Draw(); };
    // The steps let the pages finish sliding, and the draw then puts the widgets where the next
    // click looks for them.
    auto slide = [&]() {
        Steps(21);
        frame();
    };
    auto centre = [](CPU* cpu) {
        const KespRect r = cpu->ConvertRectToScreen();
        return IPoint(static_cast<int>(r.x + r.w / 2.0f), static_cast<int>(r.y + r.h / 2.0f));
    };
    auto click = [&](CPU* cpu) {
        const IPoint at = centre(cpu);
        Click(at.x, at.y);
    };
    frame();
    auto* music = static_cast<CPanelControl_Checkbox*>(panel->FindControl("MUSIC", '|'));
    click(&music->mCheckBox);
    EXPECT_FALSE(panel->GetControlValue("MUSIC").mBool);

    // The volume knob dragged 40 units to the left.
    auto* volume = static_cast<CPanelControl_Slider*>(panel->FindControl("VOLUME", '|'));
    // Taken once before the drag: the knob moves along, so the later positions count from this
    // start.
    const IPoint knob = centre(&volume->mSlider.mKnob);
    Down(knob.x, knob.y);
    Move(knob.x - 20, knob.y);
    Move(knob.x - 40, knob.y);
    Up(knob.x - 40, knob.y);
    const float dragged = panel->GetControlValue("VOLUME").mFloat;
    EXPECT_LT(dragged, 0.8f);
    EXPECT_GT(dragged, 0.0f);

    // A key for jumping.
    auto* jump = static_cast<CPanelControl_Keygrabber*>(panel->FindControl("JUMP KEY", '|'));
    click(&jump->mKeyButton);
    EXPECT_TRUE(jump->mGrabbing);
    Step();
    // The grabber takes the key held in this step, 7, as its new value.
    Step({7});
    EXPECT_EQ(panel->GetControlValue("JUMP KEY").mInt, 7);
    Steps(3);

    // The fastest speed from the choices that slide in.
    auto* speed = static_cast<CPanelControl_Listbox*>(panel->FindControl("SPEED", '|'));
    click(&speed->mRowButton);
    slide();
    EXPECT_EQ(panel->mCurrentRollout, speed->mTargetRollout);
    // Index 2 is the third choice, which Done later stores as speed 2.
    click(speed->mItems.mItems[2]->mButton);
    slide();
    EXPECT_EQ(panel->mCurrentRollout, panel->mMainRollout);
    EXPECT_STREQ(speed->mText.c(), "FAST");

    // The second page: hard, then back.
    auto* advanced = static_cast<CPanelControl_Rollout*>(panel->FindControl("TWEAKS|ADVANCED", '|'));
    ASSERT_NE(advanced, nullptr);
    click(&advanced->mRowButton);
    slide();
    auto* hard = static_cast<CPanelControl_Radiobutton*>(panel->FindControl("ADVANCED|HARD", '|'));
    click(&hard->mCheckBox);
    EXPECT_FALSE(panel->GetControlValue("ADVANCED|NORMAL").mBool);
    // On a page opened from another the same button only goes back: the stack falls to 1, and
    // dones is still 1 after the final press.
    click(&panel->mDoneButton);
    slide();
    EXPECT_EQ(panel->mRolloutStack.mTop, 1);

    // The sound group folds away.
    CPanelGroup* sound = panel->mMainRollout->FindGroup("SOUND");
    click(&sound->mHeaderButton);
    Step();
    EXPECT_FALSE(sound->mExpanded);
    // Folding takes the rows out of the panel, yet Done below still reads music and volume from
    // them.
    EXPECT_EQ(music->mParent, nullptr);
    frame();

    click(&panel->mDoneButton);
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(values.music);
    EXPECT_EQ(values.volume, dragged);
    EXPECT_EQ(values.jumpKey, 7);
    EXPECT_EQ(values.speed, 2);
    EXPECT_TRUE(values.hard);
    EXPECT_FALSE(values.normal);
}

TEST_F(TweakDemoPageTest, ResetRestoresTheDefaults) {
    // Both differ from the defaults (true and 1), so the reset has something to change.
    values.music = false;
    values.speed = 0;
    Build(false);
    EXPECT_FALSE(panel->GetControlValue("MUSIC").mBool);
    // Reported straight to the panel, so the page holding the button need not slide in first.
    panel->ControlChanged(panel->FindControl("ADVANCED|RESET ALL", '|'));
    // The reset reaches the bound values at once, without Done, and the controls follow.
    EXPECT_TRUE(values.music);
    EXPECT_TRUE(panel->GetControlValue("MUSIC").mBool);
    EXPECT_EQ(panel->GetControlValue("SPEED").mInt, 1);
}

TEST_F(TweakDemoPageTest, TheListPageOpensAtOnce) {
    // A font as wide as the dialog look's: the back button still holds its label.
    font.mExtraSpacing = 10.0f;
    Build(true);
    Step();
    ASSERT_NE(panel->mCurrentRollout, nullptr);
    EXPECT_STREQ(panel->mCurrentRollout->mName.c(), "SPEED");
    // Already at rest after two steps, where a page opened by a click is given 21.
    EXPECT_EQ(panel->mCurrentRollout->x, 0.0f);
    // The main page lies under the list, so the button reads as back.
    EXPECT_EQ(panel->mRolloutStack.mTop, 2);
    const Button& back = panel->mDoneButton;
    EXPECT_GE(back.w, font.Width(StringUTF8("< BACK")) + 8.0f);
    EXPECT_GE(back.x, 0.0f);
    font.mExtraSpacing = 0.0f;
}

}  // namespace
