// The dialog rows the settings dialog builds: measuring, clicks, the drag
// hand-over to the panel, and what each kind reports and draws.

#include "tests/game_dialog_rows/rows_support.h"

namespace rows {
namespace {

using WidgetTest = RowsTest;

// Drives each kind of dialog row through touches, either posted to the application or called on
// the row itself, and checks what comes out: heights and widths, reported events, click sounds and
// drawn textures or labels. The fixture builds a new application, dialog and panel for each test,
// and Add lays a row out in that panel, so a row has to be added before its page position can be
// worked out for a click. Results collect in the recording dialog, sprites and notify target. The
// last part swaps in a drawing link that logs translations, to check where a row's content lands.
TEST_F(WidgetTest, RowsTakeTheirGroupIdsAndTheDialogsFontAndColour) {
    bool value = false;
    Target target;
    DialogCheckbox* box = Add(new DialogCheckbox("SOUND", &value));
    DialogButton* button = Add(new DialogButton("OK", true, &target));
    DialogNextPanel* next = Add(new DialogNextPanel("CONTROLS", "KEYS", panel));
    DialogGroupHeader* header = Add(new DialogGroupHeader("KEYS", true));
    DialogGroupSpacer* spacer = new DialogGroupSpacer;
    // The height has to be set before Add, because Add lays the row out and the check below
    // expects h to be exactly this 10.
    spacer->mHeight = 10.0f;
    Add(spacer);
    EXPECT_EQ(box->mID, 100002);
    EXPECT_EQ(button->mID, 100005);
    EXPECT_EQ(header->mID, 100006);
    EXPECT_EQ(next->mID, 100007);
    EXPECT_TRUE(box->IsGrouped());
    EXPECT_TRUE(next->IsGrouped());
    EXPECT_FALSE(header->IsGrouped());
    EXPECT_FALSE(spacer->IsGrouped());
    EXPECT_EQ(box->mFont, &look.mWidgetFont);
    // 0.7 is the blue of the look's font colour (0.5, 0.6, 0.7), so the box took its colour from
    // the dialog.
    EXPECT_EQ(box->mColor.b, 0.7f);
    EXPECT_EQ(button->mNotifyTarget, &target);
    EXPECT_EQ(box->mCursor, 2);
    EXPECT_EQ(header->mCursor, 0);
    // A header added with its colour unset got the dialog's font colour
    // before it initialised, and draws with the value font.
    EXPECT_EQ(header->mColor.r, 0.5f);
    EXPECT_EQ(header->mFont, &look.mValueFont);
    // A grouped row is its content plus the border above and below; the
    // spacer is exactly its height.
    const float text = look.mWidgetFont.GetBoundingRect(StringUTF8("SOUND"), 0.0f, 0.0f, 1).h;
    // The 20 is twice the look's vertical border of 10: text 12 high would give a row 32 high.
    EXPECT_EQ(box->h, text + 20.0f);
    EXPECT_EQ(spacer->h, 10.0f);
    // The content is measured 20 narrower than the panel, but the finished row spans its full 708.
    EXPECT_EQ(box->w, panel->w);
}

TEST_F(WidgetTest, ALongLabelWrapsToTheRowsWidth) {
    bool value = false;
    std::string words;
    // The 200 characters hold no line break of their own, so a '\n' found in the label afterwards
    // was put there by the row.
    for (int i = 0; i < 40; ++i) words += "WORD ";
    DialogCheckbox* box = Add(new DialogCheckbox(words.c_str(), &value));
    const float line = look.mWidgetFont.GetBoundingRect(StringUTF8("WORD"), 0.0f, 0.0f, 1).h;
    EXPECT_NE(std::string(box->mLabel.c()).find('\n'), std::string::npos);
    // With the border of 20 taken off, what is left must be higher than a single line.
    EXPECT_GT(box->h - 20.0f, line);
    // Every wrapped line fits beside the check box.
    const float room = box->w - 20.0f - (20.0f + 10.0f);
    std::string label = box->mLabel.c();
    size_t start = 0;
    while (start < label.size()) {
        // The last line has no '\n' after it, so find gives npos and min turns that into the
        // label's end. For "AB\nCD" the lines are 0 to 2 and 3 to 5; start then becomes 6 and the
        // loop stops.
        const size_t end = std::min(label.find('\n', start), label.size());
        EXPECT_LE(look.mWidgetFont.Width(StringUTF8(label.substr(start, end - start).c_str())), room);
        start = end + 1;
    }
}

// A release counts only strictly inside the row.
TEST_F(WidgetTest, AReleaseOnTheRowsEdgeIsNoClick) {
    bool value = false;
    DialogCheckbox* box = Add(new DialogCheckbox("FLASHES", &value));
    const struct {
        float x, y;
        bool click;
    } cases[] = {
        {0.0f, 10.0f, false},   {10.0f, 0.0f, false},   {1.0f, 1.0f, true},
        {box->w, 10.0f, false}, {10.0f, box->h, false}, {box->w - 1.0f, box->h - 1.0f, true},
        {-3.0f, 10.0f, false},
    };
    for (const auto& c : cases) {
        value = false;
        dialog->events.clear();
        // The touch begins well inside for every case, so the point of release alone decides
        // whether it is a click.
        box->TouchStart(5, 5);
        EXPECT_TRUE(box->mTouchArmed);
        box->TouchEnd(static_cast<int>(c.x), static_cast<int>(c.y));
        EXPECT_FALSE(box->mTouchArmed);
        // The row writes straight through the pointer it was given, so the caller's own bool shows
        // the flip.
        EXPECT_EQ(value, c.click) << c.x << "," << c.y;
        EXPECT_EQ(dialog->events.size(), c.click ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST_F(WidgetTest, ACheckBoxFlipsOncePerClickAndReportsEachChange) {
    bool value = false;
    DialogCheckbox* box = Add(new DialogCheckbox("NO FLASHES", &value));
    for (int i = 1; i <= 3; ++i) {
        ClickRow(box);
        // Starting from false, the value is true after clicks 1 and 3 and false after click 2.
        EXPECT_EQ(value, i % 2 == 1) << i;
        ASSERT_EQ(dialog->events.size(), static_cast<size_t>(i));
        EXPECT_EQ(dialog->events.back(), (RowsDialog::Event{"changed", box}));
    }
    EXPECT_EQ(Clicks(), 3);
}

TEST_F(WidgetTest, ACheckBoxShowsTheFrameOfItsValue) {
    bool value = true;
    DialogCheckbox* box = Add(new DialogCheckbox("MUSIC", &value));
    DrawRow(box);
    // The value picks the frame: true draws frame 1, texture 31, and false draws frame 0, texture
    // 30.
    EXPECT_EQ(sprites.Count(kCheckboxTexture + 1), 1);
    EXPECT_EQ(sprites.Count(kCheckboxTexture), 0);
    EXPECT_EQ(dialog->labels, std::vector<std::string>{"MUSIC"});
    // Changed behind the row's back, without a click: the row must read the value anew at each
    // draw rather than keep a copy.
    value = false;
    DrawRow(box);
    EXPECT_EQ(sprites.Count(kCheckboxTexture), 1);
    EXPECT_EQ(sprites.Count(kCheckboxTexture + 1), 0);
}

// A drag is handed to the panel only when the panel can scroll and the
// finger moved more than the drag margin vertically.
TEST_F(WidgetTest, AVerticalDragHandsTheTouchToAScrollablePanel) {
    const struct {
        uint8_t axes;
        int dx, dy;
        bool handedOver;
    } cases[] = {
        {2, 0, 6, true}, {2, 0, 5, false}, {2, 0, -6, true}, {2, 30, 0, false}, {0, 0, 20, false}, {1, 0, 6, true},
    };
    // The cases pin the default margin of 5 as exclusive: 6 up or down hands over and 5 does not.
    // A sideways move of 30 does not count, nor does any move on a panel whose scroll axes are 0.
    for (const auto& c : cases) {
        bool value = false;
        DialogCheckbox* box = Add(new DialogCheckbox("SOUND", &value));
        panel->mScrollAxes = c.axes;
        dialog->events.clear();
        gIgnoreNextTouchEnd = false;
        // Near the edge the finger moves away from, so it ends inside.
        const IPoint start = PageOf(box, box->w / 2.0f, c.dy >= 0 ? 2.0f : box->h - 2.0f);
        const IPoint moved(start.x + c.dx, start.y + c.dy);
        Post(OS_Core::kMsgTouchStart, 4, start);
        Post(OS_Core::kMsgTouchMove, 4, moved);
        // The row disarms itself at the move, before the finger lifts, so the later release can't
        // count as a click on it.
        EXPECT_EQ(box->mTouchArmed, !c.handedOver) << c.dy;
        if (c.handedOver) {
            // A new touch began where the first one did, on the panel.
            EXPECT_EQ(app.mTouchStartPos.y, start.y);
            EXPECT_EQ(app.GetFocusTouches(4), panel);
            // The row must still be hit-testable after the hand-over, or it would miss its next
            // touch.
            EXPECT_TRUE(box->IsFeature(CPU::kHitTestable));
        }
        // Without a hand-over this release is inside the row and flips the box; with one it
        // belongs to the panel and the value stays.
        Post(OS_Core::kMsgTouchEnd, 4, moved);
        EXPECT_EQ(value, !c.handedOver) << int(c.axes) << " " << c.dx << "," << c.dy;
        EXPECT_EQ(dialog->events.size(), c.handedOver ? 0u : 1u);
        // The touch is unfocused and the row taken out of both the CPU tree and the panel's widget
        // list before the delete, so that none of them keeps a pointer to a dead row.
        app.UnfocusTouchesByID(4);
        panel->RemoveCPU(box);
        panel->mWidgets.Remove(box);
        delete box;
    }
}

TEST_F(WidgetTest, ADragMarginCanBeChanged) {
    bool value = false;
    DialogCheckbox* box = Add(new DialogCheckbox("SOUND", &value));
    panel->mScrollAxes = 2;
    // The margin is set by a free function and not per dialog, so it outlasts this test unless it
    // is put back.
    SetDialogDragMargin(8);
    const IPoint start = PageOf(box, box->w / 2.0f, 12.0f);
    Post(OS_Core::kMsgTouchStart, 4, start);
    // A move of exactly 8 is still within the margin; the next one, 9 from the start, goes beyond
    // it.
    Post(OS_Core::kMsgTouchMove, 4, IPoint(start.x, start.y + 8));
    EXPECT_TRUE(box->mTouchArmed);
    Post(OS_Core::kMsgTouchMove, 4, IPoint(start.x, start.y + 9));
    EXPECT_FALSE(box->mTouchArmed);
    // Back to 5, the margin that the 5 and 6 pixel cases of the drag test depend on.
    SetDialogDragMargin(5);
}

TEST_F(WidgetTest, AButtonWithATargetNotifiesOnlyTheTarget) {
    Target target;
    DialogButton* button = Add(new DialogButton("RESET TO DEFAULTS", false, &target));
    ClickRow(button);
    // The target is told which button was clicked: the source passed to Notify is the button
    // itself.
    EXPECT_EQ(target.notified, std::vector<void*>{button});
    EXPECT_TRUE(dialog->events.empty());
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(WidgetTest, AButtonWithoutATargetReportsAClickThenAChange) {
    DialogButton* button = Add(new DialogButton("ABOUT", true, nullptr));
    ClickRow(button);
    const std::vector<RowsDialog::Event> expected = {{"click", button}, {"changed", button}};
    // Comparing the whole list checks the order as well as the number of events.
    EXPECT_EQ(dialog->events, expected);
}

TEST_F(WidgetTest, AButtonPlaysItsClickOnTouchStartEvenWhenReleasedOutside) {
    DialogButton* button = Add(new DialogButton("ABOUT", true, nullptr));
    button->TouchStart(3, 3);
    EXPECT_EQ(Clicks(), 1);
    // y = -4 is above the row, so the release is no click, although the sound has already played.
    button->TouchEnd(3, -4);
    EXPECT_TRUE(dialog->events.empty());
}

TEST_F(WidgetTest, ANextPanelRowClicksOnTouchStartAndOpensItsPanelOnlyOnAClick) {
    DialogPanel* controls = dialog->MakeNewPanel("CONTROLS", false);
    controls->Hide(true);
    DialogNextPanel* next = Add(new DialogNextPanel("CONTROLS", "", controls));
    const IPoint inside = PageOf(next, next->w / 2.0f, next->h / 2.0f);
    Post(OS_Core::kMsgTouchStart, 4, inside);
    EXPECT_EQ(Clicks(), 1);
    // 400 below the row's middle is far outside it, so this touch makes its sound but opens
    // nothing.
    Post(OS_Core::kMsgTouchEnd, 4, IPoint(inside.x, inside.y + 400));
    EXPECT_TRUE(dialog->opened.empty());
    ClickRow(next);
    EXPECT_EQ(dialog->opened, std::vector<DialogPanel*>{controls});
    // Two touch starts, two sounds: opening the panel adds none of its own.
    EXPECT_EQ(Clicks(), 2);
    // Opening a panel is not reported as a click or a change.
    EXPECT_TRUE(dialog->events.empty());
}

TEST_F(WidgetTest, ANextPanelRowDrawsItsValueBeforeTheArrow) {
    DialogNextPanel* next = Add(new DialogNextPanel("CONTROLS", "KEYS", panel));
    DrawRow(next);
    // Only the label and the value pass through the dialog's DrawText, in that order; the arrow
    // adds no third string.
    EXPECT_EQ(dialog->labels, (std::vector<std::string>{"CONTROLS", "KEYS"}));
}

TEST_F(WidgetTest, AnUntouchableHeaderLetsTouchesThroughToThePanel) {
    DialogGroupHeader* quiet = Add(new DialogGroupHeader("GAMEPAD", false));
    DialogGroupHeader* touchable = Add(new DialogGroupHeader("KEYBOARD", true));
    // In a row without height the middle would not lie over it, and the hit test below would prove
    // nothing.
    ASSERT_GT(quiet->h, 0.0f);
    const IPoint overQuiet = PageOf(quiet, quiet->w / 2.0f, quiet->h / 2.0f);
    const IPoint overTouchable = PageOf(touchable, touchable->w / 2.0f, touchable->h / 2.0f);
    EXPECT_EQ(app.GetCPUAtPos(overQuiet.x, overQuiet.y), panel);
    EXPECT_EQ(app.GetCPUAtPos(overTouchable.x, overTouchable.y), touchable);
    EXPECT_FALSE(quiet->IsFeature(CPU::kHitsOutside));
}

TEST_F(WidgetTest, AHeaderWithItsColourUnsetTakesTheLooksHeaderColour) {
    look.mHeaderColor = Color(0.25f, 1.0f, 1.0f, 1.0f);
    DialogGroupHeader header("PAD", true);
    // This header is never added to a panel, so the current dialog is set by hand before it
    // initialises.
    gCurrentDialog = dialog;
    header.w = 300.0f;
    header.Initialize();
    EXPECT_EQ(header.mColor.r, 0.25f);
    EXPECT_EQ(header.mFont, &look.mValueFont);
    EXPECT_EQ(header.h, look.mValueFont.GetBoundingRect(StringUTF8("PAD"), 0.0f, 0.0f, 1).h);
    // Opaque black is a chosen colour, not an unset one: initialising again must leave red at 0
    // instead of taking the look's 0.25.
    header.mColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    header.Initialize();
    EXPECT_EQ(header.mColor.r, 0.0f);
}

}  // namespace
}  // namespace rows

namespace rows {
namespace {

// Records the translations of the drawing pass.
class TranslationLog : public CPUDrawLink {
public:
    void PushTranslate() override { stack.push_back(at); }
    void Translate(float dx, float dy) override { at = KespPoint(at.x + dx, at.y + dy); }
    // Needs a matching PushTranslate first, since back() on an empty stack is undefined.
    void PopTranslate() override {
        at = stack.back();
        stack.pop_back();
    }
    // The sum of all translations in force, which is where a row drawing now has its origin.
    KespPoint at;
    std::vector<KespPoint> stack;
};

// A row that notes where and how large it draws.
class ProbeRow : public DialogWidget {
public:
    explicit ProbeRow(bool grouped) : mGroupedRow(grouped) {}
    bool IsGrouped() override { return mGroupedRow; }
    // The row's own content height; a grouped row ends up 12 + 20 = 32 high once the border is
    // added.
    void Initialize() override { h = 12.0f; }
    void Draw() override {
        drawnSize = KespPoint(w, h);
        drawnAt = log->at;
    }
    bool mGroupedRow;
    // Has to be set before the row is drawn, as Draw reads through it unchecked.
    TranslationLog* log = nullptr;
    KespPoint drawnSize, drawnAt;
};

TEST_F(WidgetTest, AGroupedRowDrawsItsContentInsideTheBorder) {
    TranslationLog log;
    ScopedCPULinks links(&CPUApp(), &log);
    for (bool grouped : {true, false}) {
        ProbeRow* row = Add(new ProbeRow(grouped));
        row->log = &log;
        // Taken before drawing, so the checks compare with the full row whatever Core_Draw does to
        // its size meanwhile.
        const KespRect whole(row->x, row->y, row->w, row->h);
        row->Core_Draw();
        if (grouped) {
            // A row of 708 by 32 draws as 688 by 12, moved 10 right and 10 down.
            EXPECT_EQ(row->drawnSize, KespPoint(whole.w - 20.0f, whole.h - 20.0f));
            EXPECT_EQ(row->drawnAt, KespPoint(whole.x + 10.0f, whole.y + 10.0f));
        } else {
            EXPECT_EQ(row->drawnSize, KespPoint(whole.w, whole.h));
            EXPECT_EQ(row->drawnAt, KespPoint(whole.x, whole.y));
        }
        // The whole row is back for hit-testing, and the translation too.
        EXPECT_EQ(row->x, whole.x);
        EXPECT_EQ(row->w, whole.w);
        EXPECT_EQ(row->h, whole.h);
        EXPECT_EQ(log.at, KespPoint(0.0f, 0.0f));
        EXPECT_TRUE(log.stack.empty());
    }
}

}  // namespace
}  // namespace rows
