// The dialog driven by keys and pads: the focus of the current panel moves
// over the rows that take it and scrolls them into view, a row acts on
// activation as on a click, left and right step a slider, and a row waiting
// for a key keeps everything; which rows lie outside the view.

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/host.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/ui/dialog_slider.h"
#include "game/ui/dialog_widget.h"
#include "tests/game_dialog/dialog_support.h"

namespace {

// A dialog that writes down what its rows report and how often it was asked
// to close.
class NavDialog : public Dialog {
public:
    bool Done() override {
        ++doneCalls;
        return true;
    }
    void ClickControl(DialogWidget* widget) override { clicked.push_back(widget); }
    void ChangedControl(DialogWidget* widget) override { changed.push_back(widget); }
    std::vector<DialogWidget*> clicked, changed;
    int doneCalls = 0;
};

// The application's update walk runs only while it is not quitting.
struct WalkingHost : HostServices {
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

class DialogNavigationTest : public ::testing::Test {
protected:
    // A dialog of 600 x 400 with the game's look (panel area 266 high, rows
    // 20 high without a font), a current first panel and a second one.
    void SetUp() override {
        dialog = new NavDialog;
        dialog->Resize(0.0f, 0.0f, 600.0f, 400.0f);
        dialog->SetBundle(&look);
        first = dialog->MakeNewPanel(String("FIRST"), true);
        second = dialog->MakeNewPanel(String("SECOND"), false);
        app.AddCPU(dialog);
        app.Core_Update();
    }
    DialogCheckbox* Box(const char* label, bool* value) {
        return static_cast<DialogCheckbox*>(first->Add(new DialogCheckbox(String(label), value)));
    }

    WalkingHost host;
    ScopedHost scope{&host};
    TestLook look;
    HeadlessApp app;
    NavDialog* dialog = nullptr;
    DialogPanel* first = nullptr;
    DialogPanel* second = nullptr;
    bool values[20] = {};
};

TEST_F(DialogNavigationTest, UpAndDownMoveTheFocusOverTheRowsThatTakeIt) {
    EXPECT_EQ(first->FocusedRow(), nullptr);
    EXPECT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavIgnored);
    first->Add(new DialogGroupHeader(String("HEAD"), false));
    DialogCheckbox* a = Box("A", &values[0]);
    DialogGroupSpacer* spacer = new DialogGroupSpacer();
    spacer->mHeight = 10.0f;
    first->Add(spacer);
    first->Add(new DialogGroupHeader(String(""), false));
    DialogWidget* b = first->Add(new DialogButton(String("B"), false, nullptr));
    DialogCheckbox* c = Box("C", &values[1]);
    // The first row that takes the focus has it.
    EXPECT_EQ(first->FocusedRow(), a);
    const struct {
        Dialog::Navigation input;
        Dialog::NavResult result;
        DialogWidget* focus;
    } steps[] = {
        {Dialog::kNavDown, Dialog::kNavMoved, b},   {Dialog::kNavDown, Dialog::kNavMoved, c},
        {Dialog::kNavDown, Dialog::kNavIgnored, c}, {Dialog::kNavUp, Dialog::kNavMoved, b},
        {Dialog::kNavUp, Dialog::kNavMoved, a},     {Dialog::kNavUp, Dialog::kNavIgnored, a},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        EXPECT_EQ(dialog->Navigate(steps[i].input), steps[i].result) << i;
        EXPECT_EQ(first->FocusedRow(), steps[i].focus) << i;
    }
    // A touch on a row gives it the focus; a header takes none.
    c->TouchStart(1, 1);
    c->TouchEnd(-5, -5);
    EXPECT_EQ(first->FocusedRow(), c);
    first->FocusRow(first->mWidgets.mItems[0]);
    EXPECT_EQ(first->FocusedRow(), c);
}

TEST_F(DialogNavigationTest, ActivatingARowDoesWhatAClickOnItDoes) {
    DialogCheckbox* box = Box("BOX", &values[0]);
    DialogWidget* button = first->Add(new DialogButton(String("BUTTON"), false, nullptr));
    DialogWidget* next = first->Add(new DialogNextPanel(String("NEXT"), String("GO"), second));

    EXPECT_EQ(dialog->Navigate(Dialog::kNavActivate), Dialog::kNavActed);
    EXPECT_TRUE(values[0]);
    EXPECT_EQ(dialog->changed, std::vector<DialogWidget*>{box});
    // Left and right mean nothing to a check box.
    EXPECT_EQ(dialog->Navigate(Dialog::kNavRight), Dialog::kNavIgnored);
    EXPECT_TRUE(values[0]);

    dialog->Navigate(Dialog::kNavDown);
    dialog->Navigate(Dialog::kNavActivate);
    EXPECT_EQ(dialog->clicked, std::vector<DialogWidget*>{button});
    EXPECT_EQ(dialog->changed.back(), button);

    EXPECT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavMoved);
    EXPECT_EQ(first->FocusedRow(), next);
    dialog->Navigate(Dialog::kNavActivate);
    EXPECT_EQ(dialog->mSlide, -1);
    EXPECT_EQ(dialog->mOtherPanel, second);
    // Nothing moves while the panels slide.
    EXPECT_EQ(dialog->Navigate(Dialog::kNavUp), Dialog::kNavIgnored);
    EXPECT_EQ(first->FocusedRow(), next);
}

TEST_F(DialogNavigationTest, LeftAndRightStepTheFocusedSliderATenthOfItsTravel) {
    float volume = 0.5f;
    DialogSlider* slider = static_cast<DialogSlider*>(first->Add(new DialogSlider(String("VOLUME"), &volume)));
    EXPECT_EQ(first->FocusedRow(), slider);
    const struct {
        Dialog::Navigation input;
        float value;
    } steps[] = {{Dialog::kNavRight, 0.6f},
                 {Dialog::kNavRight, 0.7f},
                 {Dialog::kNavLeft, 0.6f},
                 {Dialog::kNavLeft, 0.5f},
                 {Dialog::kNavLeft, 0.4f}};
    for (const auto& s : steps) {
        EXPECT_EQ(dialog->Navigate(s.input), Dialog::kNavActed);
        EXPECT_NEAR(volume, s.value, 1e-5f);
    }
    EXPECT_EQ(dialog->changed.size(), 5u);
    // The travel ends at 0 and 1.
    for (int i = 0; i < 12; ++i) dialog->Navigate(Dialog::kNavRight);
    EXPECT_EQ(volume, 1.0f);
}

TEST_F(DialogNavigationTest, TheFocusedRowIsScrolledIntoView) {
    for (int i = 0; i < 20; ++i) Box("ROW", &values[i]);
    ASSERT_GT(first->mSwipeAreaSize[1], first->h);
    EXPECT_FALSE(first->MoreAbove());
    EXPECT_TRUE(first->MoreBelow());
    for (int i = 1; i < 20; ++i) {
        ASSERT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavMoved) << i;
        EXPECT_EQ(first->mFocus, i);
        EXPECT_TRUE(first->RowShows(first->FocusedRow())) << i;
    }
    // The last row shows with the panel's margin under it.
    const DialogWidget* last = first->FocusedRow();
    EXPECT_GE(first->h - (last->y + last->h), 14.0f);
    EXPECT_TRUE(first->MoreAbove());
    EXPECT_FALSE(first->MoreBelow());
    for (int i = 0; i < 19; ++i) dialog->Navigate(Dialog::kNavUp);
    EXPECT_EQ(first->mFocus, 0);
    EXPECT_EQ(first->mScroll.y, 0.0f);

    // Scrolled away from the focus (by the wheel), the keys go on from the
    // first row that shows whole in their direction.
    first->SetPos(0.0f, 100.0f);
    ASSERT_FALSE(first->RowShows(first->FocusedRow()));
    EXPECT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavMoved);
    EXPECT_TRUE(first->RowShows(first->FocusedRow()));
    EXPECT_FALSE(first->RowShows(first->mWidgets.mItems[first->mFocus - 1]));
    EXPECT_EQ(first->mScroll.y, 100.0f);
    while (dialog->Navigate(Dialog::kNavDown) == Dialog::kNavMoved) {
    }
    EXPECT_EQ(first->mFocus, 19);
    first->SetPos(0.0f, 0.0f);
    EXPECT_EQ(dialog->Navigate(Dialog::kNavUp), Dialog::kNavMoved);
    EXPECT_TRUE(first->RowShows(first->FocusedRow()));
    EXPECT_FALSE(first->RowShows(first->mWidgets.mItems[first->mFocus + 1]));
    EXPECT_EQ(first->mScroll.y, 0.0f);
}

TEST_F(DialogNavigationTest, ARowWaitingForAKeyKeepsTheKeysAndTheBackAction) {
    int key = 4;
    DialogKeyGrabber* grabber = static_cast<DialogKeyGrabber*>(first->Add(new DialogKeyGrabber(String("KEY"), &key)));
    Box("AFTER", &values[0]);
    EXPECT_EQ(dialog->Navigate(Dialog::kNavActivate), Dialog::kNavActed);
    ASSERT_TRUE(grabber->mGrabbing);
    EXPECT_TRUE(dialog->RowBusy());
    for (Dialog::Navigation input : {Dialog::kNavDown, Dialog::kNavActivate, Dialog::kNavBack})
        EXPECT_EQ(dialog->Navigate(input), Dialog::kNavIgnored) << input;
    EXPECT_EQ(first->FocusedRow(), grabber);
    EXPECT_EQ(dialog->doneCalls, 0);
    // A touch anywhere ends the grab without a key; the keys are the panel's
    // again.
    ASSERT_NE(grabber->mGrabber, nullptr);
    grabber->mGrabber->ThrottleRelease(-1);
    EXPECT_FALSE(grabber->mGrabbing);
    EXPECT_EQ(key, 4);
    EXPECT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavMoved);
    EXPECT_EQ(dialog->Navigate(Dialog::kNavBack), Dialog::kNavActed);
    EXPECT_EQ(dialog->doneCalls, 1);
}

}  // namespace
