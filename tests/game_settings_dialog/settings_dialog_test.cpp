// The settings dialog: its two panels, what a change does, leaving it back to
// the in-game menu or the HTML menu, and its rectangle around the page.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/platform/input_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/ui/kesp_input.h"
#include "game/app/app_services.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_flow.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/app/transition.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_slider.h"
#include "game/ui/dialog_widget.h"
#include "tests/support/game_home.h"
#include "tests/support/temp_files.h"

namespace {

// The application's services, with the sounds written down.
class SoundLog : public AppServices {
public:
    void PlaySound(const char* name, float pitch, float volume) override {
        std::ostringstream line;
        line << name << " " << pitch << " " << volume;
        sounds.push_back(line.str());
    }
    std::vector<std::string> sounds;
};

// Empty until the first SetUp makes the directory. The tests of one run then share that home, so
// settings saved by one test can be found by the next.
std::string gHome;

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (gHome.empty()) {
            char pattern[] = "/tmp/ztp-settings-dialog-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            RemoveAtExit(pattern);
            gHome = pattern;
            UseGameHome(gHome);
            OS_Core::ResetFolderCache();
        }
        // Static because gApp keeps the backend after the fixture is gone: TearDown does not take
        // it out again.
        static GraphicsBackend nothing;
        gApp.mGraphics.SetBackend(&nothing);
        gApp.mGraphics.mPageSize.width = 569;
        gApp.mGraphics.mPageSize.height = 320;
        // The log is a member of the fixture, so TearDown has to unset it before the fixture is
        // destroyed. GoogleTest builds a new fixture for each test, so each log starts empty.
        SetGameServices(&log);
        // gApp outlives the single test, so what the tests overwrite here is copied now and put
        // back in TearDown, whatever the test did with it.
        savedTouch = gApp.mTouchControls;
        for (int i = 0; i < 12; ++i) savedKeys[i] = gApp.mKeyBindings[i];
        for (int i = 0; i < 9; ++i) savedPads[i] = gApp.mPadBindings[i];
    }
    void TearDown() override {
        // Deletes a dialog that the test kept to itself. A test that gave it to gApp's tree and
        // let the tree destroy it must set the pointer to nullptr first, or it would be deleted
        // twice.
        delete dialog;
        EXPECT_EQ(gApp.mSettingsDialog, nullptr);  // the hook cleared it
        gApp.mTouchControls = savedTouch;
        for (int i = 0; i < 12; ++i) gApp.mKeyBindings[i] = savedKeys[i];
        for (int i = 0; i < 9; ++i) gApp.mPadBindings[i] = savedPads[i];
        SetGameServices(nullptr);
    }
    // The dialog is not yet a child of gApp. A test that needs updates, keys or the back action to
    // reach it adds it with AddCPU. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void Open() {
        dialog = gApp.GoSettings();
        ASSERT_NE(dialog, nullptr);
    }
    static std::vector<std::string> Labels(DialogPanel* panel) {
        std::vector<std::string> labels;
        for (int i = 0; i < panel->mWidgets.mCount; ++i) labels.push_back(panel->mWidgets.mItems[i]->mLabel.c());
        return labels;
    }
    // Gives the first match from the top, or nullptr. With touch controls off, "JUMP" stands at
    // rows 5 and 18 of the controls panel, so this finds the key row and not the pad row.
    static DialogWidget* Row(DialogPanel* panel, const char* label) {
        for (int i = 0; i < panel->mWidgets.mCount; ++i)
            if (panel->mWidgets.mItems[i]->mLabel == label) return panel->mWidgets.mItems[i];
        return nullptr;
    }

    SoundLog log;
    GameSettingsDialog* dialog = nullptr;
    bool savedTouch = false;
    int32_t savedKeys[12] = {};
    int32_t savedPads[9] = {};
};

TEST_F(SettingsDialogTest, ASecondRequestClosesTheOpenDialogAndGivesNothing) {
    Open();
    EXPECT_EQ(gApp.mSettingsDialog, dialog);
    EXPECT_EQ(dialog->mName, "SETUP");
    EXPECT_EQ(gApp.GoSettings(), nullptr);
    // The second request only marks the dialog as killed. It is not in the tree, so the object
    // still exists here and TearDown deletes it.
    EXPECT_TRUE(dialog->IsKilled());
}

TEST_F(SettingsDialogTest, TheSetupPanelComesFirstWithItsSixRows) {
    Open();
    DialogPanel* setup = dialog->mCurrentPanel;
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->mTitle, "SETUP");
    EXPECT_NE(setup, dialog->mControlsPanel);
    const std::vector<std::string> expected = {"SOUND VOLUME", "MUSIC VOLUME",          "",
                                               "CONTROLS",     "NO FLASHES OR SHAKING", "ENABLE RESTART CONFIRM"};
    EXPECT_EQ(Labels(setup), expected);
    // The controls row opens the controls panel; the switches edit the
    // application's fields.
    DialogNextPanel* next = dynamic_cast<DialogNextPanel*>(Row(setup, "CONTROLS"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->mTarget, dialog->mControlsPanel);
    EXPECT_EQ(next->mValueText, "TWEAK");
    DialogCheckbox* flashes = dynamic_cast<DialogCheckbox*>(Row(setup, "NO FLASHES OR SHAKING"));
    ASSERT_NE(flashes, nullptr);
    EXPECT_EQ(flashes->mBoundValue, &gApp.mNoFlashes);
    DialogSlider* sound = dynamic_cast<DialogSlider*>(Row(setup, "SOUND VOLUME"));
    ASSERT_NE(sound, nullptr);
    // The slider edits the dialog's own copy of the volume, which starts at the audio's value. A
    // change reaches the audio only through ChangedControl.
    EXPECT_EQ(sound->mBoundValue, &dialog->mSoundVolume);
    EXPECT_EQ(dialog->mSoundVolume, gApp.mAudio.GetSoundVolume());
}

TEST_F(SettingsDialogTest, TheControlsPanelHoldsEveryBindingWithTouchControlsOff) {
    // Has to be set before Open, because the panel's rows are already chosen when GoSettings
    // returns.
    gApp.mTouchControls = false;
    Open();
    DialogPanel* controls = dialog->mControlsPanel;
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->mTitle, "CONTROLS");
    // An ASSERT, since the code below indexes rows up to 29 directly.
    ASSERT_EQ(controls->mWidgets.mCount, 30);
    // Key rows bound to their slots (zoom in, zoom out, left, right, up,
    // down, jump, shoot, rocket, rocket up, menu, map), pad rows to theirs.
    const struct {
        // The row is the place in the panel and the slot the place in the bindings array, and the
        // two orders differ: "LEFT" is row 0 but slot 2, "ZOOM IN" is row 10 but slot 0.
        int row;
        const char* label;
        int slot;
        bool pad;
    } rows[] = {{0, "LEFT", 2, false},        {3, "DOWN", 5, false},   {5, "JUMP", 6, false}, {10, "ZOOM IN", 0, false},
                {12, "SHOW MAP", 11, false},  {14, "MENU", 10, false}, {18, "JUMP", 0, true}, {25, "SHOW MAP", 6, true},
                {26, "LOOK AROUND", 7, true}, {27, "MENU", 8, true}};
    for (const auto& r : rows) {
        DialogWidget* w = controls->mWidgets.mItems[r.row];
        EXPECT_EQ(std::string(w->mLabel.c()), r.label) << r.row;
        if (r.pad) {
            auto* pad = dynamic_cast<DialogJoystickButtonGrabber*>(w);
            ASSERT_NE(pad, nullptr) << r.row;
            // Comparing addresses rather than values shows that the row edits this very slot, even
            // where two slots hold the same number.
            EXPECT_EQ(pad->mBoundValue, &gApp.mPadBindings[r.slot]) << r.row;
        } else {
            auto* key = dynamic_cast<DialogKeyGrabber*>(w);
            ASSERT_NE(key, nullptr) << r.row;
            EXPECT_EQ(key->mBoundValue, &gApp.mKeyBindings[r.slot]) << r.row;
        }
    }
    for (int spacer : {4, 9, 13, 22}) {
        auto* s = dynamic_cast<DialogGroupSpacer*>(controls->mWidgets.mItems[spacer]);
        ASSERT_NE(s, nullptr) << spacer;
        EXPECT_EQ(s->mHeight, 10.0f);
    }
    EXPECT_EQ(controls->mWidgets.mItems[15]->mLabel, "CONTROLLER");
    EXPECT_EQ(controls->mWidgets.mItems[17]->mLabel, "NO CONTROLLER FOUND");
    EXPECT_EQ(controls->mWidgets.mItems[29]->mLabel, "RESET TO DEFAULTS");
}

TEST_F(SettingsDialogTest, WithTouchControlsTheControlsPanelOffersTheEditorAndTheReset) {
    gApp.mTouchControls = true;
    Open();
    const std::vector<std::string> expected = {"CUSTOMIZE TOUCH CONTROLS", "", "RESET TO DEFAULTS"};
    EXPECT_EQ(Labels(dialog->mControlsPanel), expected);
}

TEST_F(SettingsDialogTest, ResetRestoresTheDefaultsAndSavesTheGameData) {
    gApp.mTouchControls = false;
    Open();
    // 4 is no key's default and 17 no pad button's, so a slot that the reset leaves out cannot
    // pass by chance.
    for (int i = 0; i < 12; ++i) gApp.mKeyBindings[i] = 4;
    for (int i = 0; i < 9; ++i) gApp.mPadBindings[i] = 17;
    gApp.mUseJoypad = false;
    // The stored values are spoiled as well as the fields, so the checks at the end can pass only
    // if the reset also wrote to the settings.
    gApp.mSettings.SetBool(String("Usejoypad"), false);
    gApp.mSettings.SetPoint(String("ControlPos_Jump"), KespPoint(1.0f, 2.0f));
    dialog->ChangedControl(Row(dialog->mControlsPanel, "RESET TO DEFAULTS"));

    const int32_t keys[12] = {75, 78, 80, 79, 82, 81, 82, 27, 6, 25, 41, 43};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], keys[i]) << i;
    EXPECT_EQ(gApp.mKeyBindings[4], gApp.mKeyBindings[6]);  // up and jump share a key
    const int32_t pads[9] = {0, 2, 1, 3, 10, 9, 4, 21, 6};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(gApp.mPadBindings[i], pads[i]) << i;
    EXPECT_TRUE(gApp.mUseJoypad);
    // Control 0 has a fixed place from the left, while the other four are measured from the right
    // edge. With an area 569 wide, m is 499 and control 1 lies at x 532, 37 units from that edge.
    const float m = SafeArea().w - 70.0f;
    EXPECT_EQ(gApp.mControlPositions[0], KespPoint(97.5f, 275.0f));
    EXPECT_EQ(gApp.mControlPositions[1], KespPoint(m + 33.0f, 275.0f));
    EXPECT_EQ(gApp.mControlPositions[2], KespPoint(m - 37.0f, 275.0f));
    EXPECT_EQ(gApp.mControlPositions[3], KespPoint(m - 2.0f, 220.0f));
    EXPECT_EQ(gApp.mControlPositions[4], KespPoint(m + 33.0f, 165.0f));
    const std::vector<std::string> sounds = {"sounds://click 1 1", "sounds://click 1.5 1"};
    EXPECT_EQ(log.sounds, sounds);
    // A box says so, over the dialog: the rows it changed may be scrolled
    // away.
    ASSERT_EQ(gMsgBoxList.mCount, 1);
    MsgBox* box = gMsgBoxList.mItems[0];
    EXPECT_STREQ(box->mText.c(), kControlsResetText);
    EXPECT_FALSE(box->mTwoButtons);
    EXPECT_TRUE(KespRect(dialog->x, dialog->y, dialog->w, dialog->h)
                    .ContainsPoint(box->mBox.x + box->mBox.w / 2.0f, box->mBox.y + box->mBox.h / 2.0f));
    // Taken out of the tree before it is deleted, so that gApp is not left with a pointer to a
    // destroyed child.
    gApp.RemoveCPU(box);
    delete box;
    // The game data went to the settings.
    EXPECT_TRUE(gApp.mSettings.GetBool(String("Usejoypad"), false));
    const KespPoint jump = gApp.mSettings.GetPoint(String("ControlPos_Jump"), KespPoint());
    EXPECT_NEAR(jump.x, m + 33.0f, 1.0f);
    EXPECT_NEAR(jump.y, 275.0f, 1.0f);
}

TEST_F(SettingsDialogTest, TheSoundSliderPlaysItsSampleAtMostEveryFiveUpdates) {
    Open();
    DialogWidget* sound = Row(dialog->mCurrentPanel, "SOUND VOLUME");
    ASSERT_NE(sound, nullptr);
    const int start = gApp.mUpdateCount;
    std::vector<int> played;
    for (int u = 0; u < 40; ++u) {
        // Starting 1000 updates later puts any sample played before this test far in the past. The
        // real count is put back after the loop, since other code reads the same counter.
        gApp.mUpdateCount = start + 1000 + u;
        log.sounds.clear();
        dialog->mSoundVolume = 0.5f;
        dialog->ChangedControl(sound);
        EXPECT_EQ(gApp.mAudio.GetSoundVolume(), 0.5f);
        if (!log.sounds.empty()) {
            EXPECT_EQ(log.sounds[0], "sounds://crystal 1 1");
            played.push_back(u);
        }
    }
    gApp.mUpdateCount = start;
    ASSERT_FALSE(played.empty());
    // A gap of 6 means five silent updates between two samples: after one at u 0 the next come at
    // 6, 12 and so on up to 36.
    for (size_t i = 1; i < played.size(); ++i) EXPECT_EQ(played[i] - played[i - 1], 6) << i;
}

TEST_F(SettingsDialogTest, LeavingWithoutAReturnTargetClosesThroughTheHtmlMenu) {
    Open();
    // With no mReturnTo there is no transition to wait for: Done kills the dialog at once and
    // answers false.
    EXPECT_FALSE(dialog->Done());
    EXPECT_TRUE(dialog->IsKilled());  // WebMenuControlsDone, through the hook
    EXPECT_FALSE(dialog->mNoKillOnDone);
}

TEST_F(SettingsDialogTest, LeavingBackToTheMenuKeepsTheDialogUntilTheTransitionSwaps) {
    gRand.Seed(3);
    // Lives on the stack, so it must leave gApp's tree through RemoveCPU before the test returns.
    CPU menu;
    gApp.AddCPU(&menu);
    Open();
    gApp.AddCPU(dialog);
    dialog->mReturnTo = &menu;
    dialog->Notify(&dialog->mCloseButton);  // the close button asks Done
    EXPECT_TRUE(dialog->mNoKillOnDone);
    EXPECT_FALSE(dialog->IsKilled());
    ASSERT_GT(gApp.mChildren->mCount, 0);
    // The transition was added last, so it is the last child. The pointer is good only until the
    // transition ends, hence the checks on it come before the updates.
    Transition* back = dynamic_cast<Transition*>(gApp.mChildren->At(gApp.mChildren->mCount - 1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mFrom, dialog);
    EXPECT_EQ(back->mTo, &menu);
    // It covers the page in 14 updates and removes the dialog at the swap.
    for (int u = 1; u <= 13; ++u) gApp.Core_Update();
    EXPECT_FALSE(dialog->IsKilled());
    // The 14th update is the swap: the dialog is still alive after 13 and killed after this one.
    // The 16 that follow let the transition finish and the tree destroy the dialog.
    gApp.Core_Update();
    EXPECT_TRUE(dialog->IsKilled());
    for (int u = 0; u < 16; ++u) gApp.Core_Update();
    // The tree destroyed the dialog; the hook cleared the application's slot.
    dialog = nullptr;
    EXPECT_EQ(gApp.mSettingsDialog, nullptr);
    gApp.RemoveCPU(&menu);
}

TEST_F(SettingsDialogTest, TheMenusSetupChoiceOpensTheDialogAndReturnsToTheMenu) {
    gRand.Seed(3);
    // Made with new because the tree destroys it after KillChildren, unlike the stack menu of the
    // test above, which is removed by hand.
    InGameMenu* menu = new InGameMenu();
    gApp.AddCPU(menu);
    menu->Choose(3);
    GameSettingsDialog* opened = dynamic_cast<GameSettingsDialog*>(gApp.mSettingsDialog);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->mReturnTo, menu);
    Transition* in = dynamic_cast<Transition*>(gApp.mChildren->At(gApp.mChildren->mCount - 1));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->mFrom, nullptr);
    EXPECT_EQ(in->mTo, opened);
    for (int u = 0; u < 30; ++u) gApp.Core_Update();
    EXPECT_FALSE(opened->IsKilled());
    // The transition was the last child after Choose. The dialog being last now shows that the
    // transition no longer stands over it.
    EXPECT_EQ(gApp.mChildren->Find(opened), gApp.mChildren->mCount - 1);  // the newest child
    gApp.KillChildren();
    // KillChildren only marks the children. The updates after it destroy them, which clears both
    // global pointers.
    for (int u = 0; u < 3; ++u) gApp.Core_Update();
    EXPECT_EQ(gApp.mSettingsDialog, nullptr);
    EXPECT_EQ(gInGameMenu, nullptr);
}

// Puts the input the tests found back when the test's own input is gone.
struct InputRestore {
    // As a base class this is set up before PressedKeys' mInput and destroyed after it. So
    // gInputPtr is read before the Input constructor can change it and put back once the Input
    // destructor has run.
    Input* saved = gInputPtr;
    ~InputRestore() { gInputPtr = saved; }
};

// An input of the test's own whose keys the test presses, one update each.
class PressedKeys : private InputRestore {
public:
    // One update with the key down, then one with every key up.
    void Press(int key) {
        Next();
        mInput.CurrentKeys()[key] = 1;
        gApp.Core_Update();
        Next();
        gApp.Core_Update();
    }

private:
    void Next() {
        // Switches between buffers 0 and 1 and clears the new one, so the other still holds the
        // keys of the update before. The switch has to come first, or the memset would wipe that
        // earlier state.
        mInput.current = 1 - mInput.current;
        std::memset(mInput.CurrentKeys(), 0, Input_Core::kKeyCount);
    }
    Input mInput;
};

// While the dialog is the newest screen the arrow keys move its focus and
// Enter and Space act on the focused row; a screen over it has the keys.
TEST_F(SettingsDialogTest, TheArrowKeysMoveTheFocusAndEnterOrSpaceActOnIt) {
    gApp.mTouchControls = false;
    PressedKeys keys;
    Open();
    gApp.AddCPU(dialog);
    gApp.Core_Update();
    const bool flashes = gApp.mNoFlashes;
    // Down: music volume, controls, the flashes switch.
    for (int i = 0; i < 3; ++i) keys.Press(81);
    keys.Press(40);
    EXPECT_EQ(gApp.mNoFlashes, !flashes);
    keys.Press(44);
    EXPECT_EQ(gApp.mNoFlashes, flashes);
    EXPECT_EQ(std::count(log.sounds.begin(), log.sounds.end(), "sounds://click 1 1"), 3);

    CPU over;
    gApp.AddCPU(&over);
    // Neither key may reach the dialog. Enter would flip the switch, and Up would move the focus
    // to CONTROLS, so that the next Up below would miss that row.
    keys.Press(40);
    keys.Press(82);
    EXPECT_EQ(gApp.mNoFlashes, flashes);
    gApp.RemoveCPU(&over);

    // Up to the controls row, Enter: the controls panel slides in.
    keys.Press(82);
    keys.Press(40);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    // A known value other than 41, so the 41 found at the end must come from the grab.
    gApp.mKeyBindings[2] = 80;
    auto* left = dynamic_cast<DialogKeyGrabber*>(Row(dialog->mControlsPanel, "LEFT"));
    ASSERT_NE(left, nullptr);
    keys.Press(40);
    // The Enter that starts the wait is not bound itself: it has been pressed and released by now,
    // and the row is still waiting.
    ASSERT_TRUE(left->mGrabbing);
    // Escape, the back action, is then the key to bind, not a way out.
    gApp.System_Back();
    EXPECT_FALSE(dialog->IsKilled());
    keys.Press(41);
    EXPECT_FALSE(left->mGrabbing);
    EXPECT_EQ(gApp.mKeyBindings[2], 41);
    gApp.KillChildren();
    for (int i = 0; i < 3; ++i) gApp.Core_Update();
    dialog = nullptr;
}

TEST_F(SettingsDialogTest, TheBackKeyActsAsTheCloseButton) {
    Open();
    dialog->Back();
    EXPECT_TRUE(dialog->IsKilled());
}

// Escape goes back one screen: from CONTROLS to SETUP, whether the dialog
// came from the HTML menu or from the in-game menu; on SETUP it leaves.
TEST_F(SettingsDialogTest, EscapeInTheControlsPanelGoesBackToSetupOnly) {
    gApp.mTouchControls = false;
    for (const bool fromMenu : {false, true}) {
        gRand.Seed(3);
        // Not added to the tree; only its address is used, as the return target. The children are
        // destroyed before the end of each pass, so the transition that points to it does not
        // outlive it.
        CPU menu;
        Open();
        gApp.AddCPU(dialog);
        if (fromMenu) dialog->mReturnTo = &menu;
        gApp.Core_Update();
        DialogPanel* setup = dialog->mCurrentPanel;
        dialog->NextPanel(dialog->mControlsPanel);
        // Stops as soon as the slide is over. The limit of 40 keeps a slide that never ends from
        // hanging the test, and the check after it then fails.
        for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
        ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);

        gApp.System_Back();
        for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
        EXPECT_FALSE(dialog->IsKilled()) << fromMenu;
        // Still false, so the back action changed the panel without starting to leave through
        // Done.
        EXPECT_FALSE(dialog->mNoKillOnDone) << fromMenu;
        EXPECT_EQ(dialog->mCurrentPanel, setup) << fromMenu;
        EXPECT_EQ(gApp.mChildren->At(gApp.mChildren->mCount - 1), dialog) << fromMenu;  // no transition
        EXPECT_EQ(gApp.mSettingsDialog, dialog) << fromMenu;

        // On SETUP it leaves, as the close button does.
        gApp.System_Back();
        if (fromMenu) {
            // With a menu to return to, the dialog stays alive under the transition. Without one
            // it is killed at once.
            EXPECT_TRUE(dialog->mNoKillOnDone);
            EXPECT_NE(dynamic_cast<Transition*>(gApp.mChildren->At(gApp.mChildren->mCount - 1)), nullptr);
        } else {
            EXPECT_TRUE(dialog->IsKilled());
        }
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i) gApp.Core_Update();
        dialog = nullptr;
    }
}

// A dialog that writes down the changes its rows report.
class ChangeLog : public Dialog {
public:
    void ChangedControl(DialogWidget* widget) override { changed.push_back(widget); }
    std::vector<DialogWidget*> changed;
};

TEST(DialogSliderRow, WritesTheSnappedValueOnlyForItsOwnSlider) {
    ChangeLog dialog;
    DialogPanel* panel = dialog.MakeNewPanel(String("P"), true);
    float value = 0.0f;
    DialogSlider* row = new DialogSlider(String("SOUND VOLUME"), &value);
    panel->Add(row);
    EXPECT_EQ(row->mSlider.mNotifyTarget, row);
    EXPECT_EQ(row->mSlider.mID, 4);
    const struct {
        // The value is rounded to the nearest multiple of the step: 0.6 / 0.25 is 2.4, giving 2
        // steps or 0.5, and 0.63 / 0.25 is 2.52, giving 3 steps or 0.75. Exactly half a step,
        // 0.125, goes up to 0.25. A NAN step means no snapping, so 0.6 is written as it is.
        float step, internal, written;
    } cases[] = {{0.25f, 0.6f, 0.5f}, {0.25f, 0.63f, 0.75f}, {NAN, 0.6f, 0.6f}, {0.25f, 0.125f, 0.25f}};
    for (const auto& c : cases) {
        dialog.changed.clear();
        row->mSlider.mStep = c.step;
        row->mSlider.mInternalValue = c.internal;
        // Stands for the slider reporting a move. The dialog must hear of it once, with the row as
        // the changed widget and not the slider inside it.
        row->Notify(&row->mSlider);
        EXPECT_EQ(value, c.written) << c.internal;
        ASSERT_EQ(dialog.changed.size(), 1u);
        EXPECT_EQ(dialog.changed[0], row);
    }
    dialog.changed.clear();
    row->Notify(&dialog);  // another sender
    EXPECT_TRUE(dialog.changed.empty());
}

TEST(SettingsDialogRect, ReachesPastThePageOnEverySide) {
    // In these cases the width is the page's plus 23 (569 gives 592) and the height the page's
    // plus 29 (321 gives 350). Letterboxed, the vertical margin is taken off the height: 320 + 29
    // - 20 = 329. The horizontal margin of 13.7 moves the rectangle 7 units left without widening
    // it.
    const struct {
        int pw, ph;
        float mx, my;
        bool letterboxed;
        KespRect rect;
    } cases[] = {
        {569, 320, 0.0f, 0.0f, false, KespRect(-12.5f, -20.0f, 592.0f, 349.0f)},
        {570, 320, 13.7f, 0.0f, false, KespRect(-19.5f, -20.0f, 593.0f, 349.0f)},
        {569, 320, 0.0f, 20.0f, true, KespRect(-12.5f, -20.0f, 592.0f, 329.0f)},
        {569, 321, 0.0f, 20.0f, false, KespRect(-12.5f, -29.5f, 592.0f, 350.0f)},
    };
    for (const auto& c : cases) {
        const KespRect r = SettingsDialogRect(c.pw, c.ph, c.mx, c.my, c.letterboxed);
        // Compared exactly: the expected numbers are whole or halves, which a float holds without
        // rounding.
        EXPECT_EQ(r.x, c.rect.x) << c.pw << " " << c.mx;
        EXPECT_EQ(r.y, c.rect.y) << c.ph << " " << c.my;
        EXPECT_EQ(r.w, c.rect.w);
        EXPECT_EQ(r.h, c.rect.h);
    }
}

}  // namespace
