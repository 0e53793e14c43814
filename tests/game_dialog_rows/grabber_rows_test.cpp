// The key and pad rows: what the box shows, how a click starts a grab, what
// ends it, the count of waiting pad rows, and a row that goes while its grab
// runs.

#include "engine/ui/kesp_key_grabber.h"
#include "tests/game_dialog_rows/rows_support.h"

namespace rows {
namespace {

// Click key and pad rows on a headless application, advance it one update at a time with chosen
// keys or fake pad states, then check what came of it. A click adds a grabber as a child of the
// application; the grabber points to the row through mUserData[0], the row back through mGrabber.
// When a grab ends, with or without a new binding, the row clears its flag and reports "changed"
// to the dialog. The number of waiting pad rows is static, so the cases check that it returns to
// 0.
class GrabberRowsTest : public RowsTest {
protected:
    // The grabber on top of the application, null when none runs.
    CPU* TopGrabber() {
        // Without children there is no last one: mCount - 1 would index -1.
        if (!app.mChildren || app.mChildren->mCount == 0) return nullptr;
        CPU* top = app.mChildren->At(app.mChildren->mCount - 1);
        // With no grab running the dialog itself is the last child. A killed grabber can still be
        // listed until later updates remove it, so it counts as none.
        return top == dialog || top->IsKilled() ? nullptr : top;
    }
    // Sets a held state, not an event: the button stays down over the following steps until it is
    // released or the pad is replaced.
    void Press(int pad, int button, bool down = true) { fake.pads[pad].Hold(button, down); }
};

TEST_F(GrabberRowsTest, RowsTakeTheirGroupIdsAndAreGrouped) {
    int key = 4, button = 0;
    DialogKeyGrabber* keyRow = Add(new DialogKeyGrabber("JUMP", &key));
    DialogJoystickButtonGrabber* padRow = Add(new DialogJoystickButtonGrabber("JUMP", &button));
    EXPECT_EQ(keyRow->mID, 100010);
    EXPECT_EQ(padRow->mID, 100011);
    EXPECT_TRUE(keyRow->IsGrouped());
    EXPECT_TRUE(padRow->IsGrouped());
    EXPECT_EQ(keyRow->mCursor, 2);
    // The row keeps the address, not a copy, so the variable must outlive the row's use of it.
    EXPECT_EQ(keyRow->mBoundValue, &key);
    EXPECT_FALSE(keyRow->mGrabbing);
}

TEST_F(GrabberRowsTest, TheBoxShowsTheBoundNameAndTheLabelStandsLeft) {
    // Scancode names need the platform's keyboard layout; the mouse codes
    // are named by the engine itself.
    int key = Input::kMouseRight;
    DialogKeyGrabber* row = Add(new DialogKeyGrabber("JUMP", &key));
    DrawRow(row);
    EXPECT_EQ(dialog->labels, std::vector<std::string>{"JUMP"});
    EXPECT_EQ(valueText, "Right Mouse");
    EXPECT_GT(sprites.Count(kKeyBoxTexture), 0);
    // Changed behind the row's back: the next draw must read the value through the pointer again.
    key = 14;
    DrawRow(row);
    EXPECT_EQ(valueText, std::string(app.mInput.GetKeyName(14).c()));
}

TEST_F(GrabberRowsTest, PadRowsNameTheirButton) {
    // One button with a name of its own, one that falls back to its number, and -1 for no binding.
    const struct {
        int button;
        const char* shown;
    } cases[] = {{21, "L2"}, {17, "BUTTON 17"}, {-1, "NONE"}};
    for (const auto& c : cases) {
        int button = c.button;
        DialogJoystickButtonGrabber row("LOOK", &button);
        DrawRow(&row);
        EXPECT_EQ(valueText, c.shown) << c.button;
    }
}

// While grabbing, the box says what to do at every update, and the row says
// how the wait ends without a binding: a click (a key, Escape too, binds).
TEST_F(GrabberRowsTest, AWaitingRowSaysWhatToDoAndHowToCancelAtEveryUpdate) {
    int key = Input::kMouseRight, button = 3;
    DialogKeyGrabber keyRow("JUMP", &key);
    DialogJoystickButtonGrabber padRow("JUMP", &button);
    const struct {
        DialogWidget* row;
        bool* grabbing;
        const char* prompt;
    } rowsUnderTest[] = {{&keyRow, &keyRow.mGrabbing, "PRESS A KEY"}, {&padRow, &padRow.mGrabbing, "PRESS BUTTON"}};
    for (const auto& r : rowsUnderTest) {
        // Each counter value is drawn both grabbing and idle, so a prompt that blinked with the
        // update count would fail in some pass.
        for (int updates = 0; updates <= 80; ++updates) {
            // The counter and the flag are set by hand and no grabber runs, so this tests the
            // drawing alone.
            app.mUpdateCount = updates;
            *r.grabbing = true;
            DrawRow(r.row);
            EXPECT_EQ(valueText, r.prompt) << updates;
            EXPECT_EQ(dialog->labels, (std::vector<std::string>{"JUMP", "CLICK TO CANCEL"})) << updates;
            // The box itself always shows.
            EXPECT_GT(sprites.Count(kKeyBoxTexture), 0);
            *r.grabbing = false;
            DrawRow(r.row);
            EXPECT_EQ(valueText.find("PRESS"), std::string::npos) << updates;
            EXPECT_EQ(dialog->labels, std::vector<std::string>{"JUMP"}) << updates;
        }
    }
}

TEST_F(GrabberRowsTest, AClickStartsAKeyGrabAndTheNextKeyBinds) {
    int key = 4;
    DialogKeyGrabber* row = Add(new DialogKeyGrabber("JUMP", &key));
    ClickRow(row);
    EXPECT_TRUE(row->mGrabbing);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(dialog->events, (std::vector<RowsDialog::Event>{{"click", row}}));
    // The cast tells a key grabber from a pad grabber; it also gives null when TopGrabber finds
    // none, so the assertion below covers both.
    KeyGrabber* grabber = dynamic_cast<KeyGrabber*>(TopGrabber());
    ASSERT_NE(grabber, nullptr);
    EXPECT_EQ(grabber->mUserData[0], row);
    EXPECT_EQ(row->mGrabber, grabber);
    // The count is for pad rows only; a waiting key row leaves it at 0.
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
    // An update with nothing held comes first, so that 14 and 20 are new presses in the next one.
    Step();
    // Of two keys going down in the same update one is bound: 14, the first listed and the lower.
    Step({14, 20});
    EXPECT_EQ(key, 14);
    EXPECT_FALSE(row->mGrabbing);
    EXPECT_EQ(row->mGrabber, nullptr);
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(dialog->events.back(), (RowsDialog::Event{"changed", row}));
}

TEST_F(GrabberRowsTest, AKeyHeldAsTheRowIsClickedIsNotBound) {
    int key = 4;
    DialogKeyGrabber* row = Add(new DialogKeyGrabber("JUMP", &key));
    // The key goes down in the update in which the row is clicked.
    HeldKeys() = {44};
    // The update is done by hand, because the click has to fall after the input has read key 44 as
    // down and before the children are updated.
    ++app.mUpdateCount;
    app.mInput.Update();
    ClickRow(row);
    app.mChildren->Update();
    // Still held for two more updates: a grab that took whatever key is down would store 44 here.
    Step({44});
    Step({44});
    EXPECT_TRUE(row->mGrabbing);
    EXPECT_EQ(key, 4);
}

// A touch anywhere ends the grab; only a key or button binds.
TEST_F(GrabberRowsTest, ClicksWhileGrabbingKeepTheBinding) {
    const struct { int id, result; } cases[] = {{-1, -1}, {1, 513}, {0, 514}};
    for (const auto& c : cases) {
        // A mouse code has a name without the platform's keyboard layout.
        int key = Input::kMouseExtra2, button = 3;
        DialogKeyGrabber* keyRow = Add(new DialogKeyGrabber("JUMP", &key));
        DialogJoystickButtonGrabber* padRow = Add(new DialogJoystickButtonGrabber("JUMP", &button));
        // Both rows exist in each pass but only one is clicked, so the checks on both values and
        // both flags also cover the idle row.
        for (DialogWidget* row : {static_cast<DialogWidget*>(keyRow), static_cast<DialogWidget*>(padRow)}) {
            // The click count and the events are compared as totals below, so each pass has to
            // start from none.
            click.Stop();
            dialog->events.clear();
            ClickRow(row);
            ASSERT_NE(TopGrabber(), nullptr);
            Step();
            ClickAt(IPoint(5, 5), c.id);
            EXPECT_EQ(key, Input::kMouseExtra2);
            EXPECT_EQ(button, 3);
            EXPECT_FALSE(keyRow->mGrabbing);
            EXPECT_FALSE(padRow->mGrabbing);
            EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
            // The row's click on touch start, the completion's click.
            EXPECT_EQ(Clicks(), 2);
            // "changed" is reported although the value stayed the same: it marks the end of the
            // grab, not a new binding.
            const std::vector<RowsDialog::Event> expected = {{"click", row}, {"changed", row}};
            EXPECT_EQ(dialog->events, expected) << c.id;
            // The prompt stopped: the box names the binding again.
            DrawRow(row);
            EXPECT_FALSE(valueText.empty());
            EXPECT_EQ(valueText.find("PRESS"), std::string::npos);
            // A few idle updates let the ended grabber leave the tree before the next row is
            // clicked.
            for (int i = 0; i < 3; ++i) Step();
        }
    }
}

TEST_F(GrabberRowsTest, APadButtonBindsAndButtonZeroToo) {
    // 0 must bind like any other number and not pass for "no button"; 22 comes from an axis. The
    // starting value 5 is none of the three, so a missing binding shows.
    for (int pressed : {7, 0, 22}) {
        int button = 5;
        DialogJoystickButtonGrabber* row = Add(new DialogJoystickButtonGrabber("JUMP", &button));
        ClickRow(row);
        ASSERT_NE(dynamic_cast<JoyButtonGrabber*>(TopGrabber()), nullptr);
        EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 1);
        Step();
        // Axis 5 at full travel counts as button 22, so it is set directly instead of through
        // Press.
        if (pressed == 22)
            fake.pads[1].axes[5] = 1.0f;
        else
            Press(1, pressed);
        Step();
        Step();
        EXPECT_EQ(button, pressed);
        EXPECT_FALSE(row->mGrabbing);
        EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
        EXPECT_EQ(dialog->events.back(), (RowsDialog::Event{"changed", row}));
        // A fresh pad lets go of the button or axis, which would otherwise still be held when the
        // next pass starts its grab.
        fake.pads[1] = FakePad();
        for (int i = 0; i < 3; ++i) Step();
    }
}

TEST_F(GrabberRowsTest, TwoPadRowsCountTwoUntilBothEnd) {
    int first = 1, second = 2;
    DialogJoystickButtonGrabber* a = Add(new DialogJoystickButtonGrabber("JUMP", &first));
    DialogJoystickButtonGrabber* b = Add(new DialogJoystickButtonGrabber("SHOOT", &second));
    // The touches go straight to the rows. A click through the application would reach the grabber
    // of the first row, which lies on top, and end that grab.
    a->TouchStart(5, 5);
    a->TouchEnd(5, 5);
    b->TouchStart(5, 5);
    b->TouchEnd(5, 5);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 2);
    // A click ends the newest grab only.
    Step();
    ClickAt(IPoint(5, 5));
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 1);
    EXPECT_FALSE(b->mGrabbing);
    EXPECT_TRUE(a->mGrabbing);
    // The older grabber is still waiting, so button 9 goes to its row; the cancelled row keeps 2.
    Press(0, 9);
    Step();
    Step();
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 2);
}

TEST_F(GrabberRowsTest, AClickOnAGrabbingRowStartsNoSecondGrab) {
    int button = 2;
    DialogJoystickButtonGrabber* row = Add(new DialogJoystickButtonGrabber("JUMP", &button));
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    // The second click on the same row must neither raise the count to 2 nor add another grabber.
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 1);
    int grabbers = 0;
    // Counts over all children, since TopGrabber would show only the last of two.
    for (int i = 0; i < app.mChildren->mCount; ++i)
        grabbers += dynamic_cast<JoyButtonGrabber*>(app.mChildren->At(i)) ? 1 : 0;
    EXPECT_EQ(grabbers, 1);
}

TEST_F(GrabberRowsTest, ARowDestroyedWhileGrabbingDetachesItsGrabber) {
    int key = 4, button = 3;
    DialogKeyGrabber* keyRow = Add(new DialogKeyGrabber("JUMP", &key));
    DialogJoystickButtonGrabber* padRow = Add(new DialogJoystickButtonGrabber("JUMP", &button));
    keyRow->TouchStart(5, 5);
    keyRow->TouchEnd(5, 5);
    // Kept in a local because the row is deleted below, while its grabber stays a child of the
    // application.
    CPU* keyGrabber = keyRow->mGrabber;
    padRow->TouchStart(5, 5);
    padRow->TouchEnd(5, 5);
    CPU* padGrabber = padRow->mGrabber;
    ASSERT_NE(keyGrabber, nullptr);
    ASSERT_NE(padGrabber, nullptr);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 1);
    dialog->events.clear();

    // A row is listed twice, as the panel's child and in mWidgets; both entries have to go before
    // the delete, or the panel would keep a dangling pointer.
    panel->RemoveCPU(keyRow);
    panel->RemoveCPU(padRow);
    panel->mWidgets.Remove(keyRow);
    panel->mWidgets.Remove(padRow);
    delete keyRow;
    delete padRow;
    // The pad row's destructor gives its count back; otherwise the static count would stay at 1
    // with no row waiting.
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
    // No update has run since the deletes, so the killed grabbers still exist and can be read.
    EXPECT_TRUE(keyGrabber->IsKilled());
    EXPECT_TRUE(padGrabber->IsKilled());
    // With the link cleared, a grabber has no way back to its deleted row.
    EXPECT_EQ(keyGrabber->mUserData[0], nullptr);
    EXPECT_EQ(padGrabber->mUserData[0], nullptr);
    // Nothing reaches the rows any more, whatever happens next.
    Step({9});
    Press(0, 1);
    Step({10});
    Step();
    for (int i = 0; i < 3; ++i) Step();
    // Keys 9 and 10 and button 1 were pressed after the deletes, yet both values stand.
    EXPECT_EQ(key, 4);
    EXPECT_EQ(button, 3);
    EXPECT_TRUE(dialog->events.empty());
    EXPECT_EQ(TopGrabber(), nullptr);
}

TEST_F(GrabberRowsTest, ARowOutlivesItsEndedGrabber) {
    int key = 4;
    DialogKeyGrabber* row = Add(new DialogKeyGrabber("JUMP", &key));
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    Step();
    Step({7});
    EXPECT_EQ(key, 7);
    // The row drops its pointer as the grab ends, before the tree destroys the grabber, so it
    // never holds the address of a deleted one.
    EXPECT_EQ(row->mGrabber, nullptr);
    for (int i = 0; i < 4; ++i) Step();
    // Once the grabber is gone the row starts another grab normally.
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    EXPECT_TRUE(row->mGrabbing);
    EXPECT_NE(row->mGrabber, nullptr);
}

TEST_F(GrabberRowsTest, OnATouchDeviceAPadRowEndsAtOnce) {
    Graphics_Core::gFakeDevice = 1;
    int button = 3;
    DialogJoystickButtonGrabber* row = Add(new DialogJoystickButtonGrabber("JUMP", &button));
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    // No update has run: the grab ends within the touch itself, the count is back at 0, and the
    // row still reports "changed".
    EXPECT_FALSE(row->mGrabbing);
    EXPECT_EQ(button, 3);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);
    EXPECT_EQ(dialog->events.back(), (RowsDialog::Event{"changed", row}));
}

}  // namespace
}  // namespace rows
