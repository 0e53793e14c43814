/*
 * Fills a parent CPU with one set of demo widgets, chosen by page name. BuildWidgetPage checks its
 * pointers first and then calls one page function, so those functions use the play sheet without
 * testing it again. Widgets are made with new and handed over through AddCPU, except the popups,
 * which add themselves. The editable widgets work on the variables in gValues, so a change made on
 * a page is still there when the page is built again. DrawNumberFrame stands apart and paints a
 * small picture into a sprite.
 */
#include "game/ui/widget_pages.h"

#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_button_variants.h"
#include "engine/ui/kesp_dev_console.h"
#include "engine/ui/kesp_minor_widgets.h"
#include "engine/ui/kesp_textbox.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_rows.h"
#include "game/ui/gc_popup.h"

// The null ends the loop in IsWidgetPage. A name added here also needs a branch in
// BuildWidgetPage, or the name is known but building its page returns false.
const char* const kWidgetPages[] = {"buttons", "text", "rows", "minor", "popup", "console", nullptr};

namespace {

const Color kWidgetPagesLabelBlue(0.18f, 0.73f, 0.8f, 1.0f);

// A caption in the game's two-pass label style, over the widgets.
class Caption : public CPU {
public:
    // The caption gives up hit testing, so a touch on its words is left to the widget beneath. Its
    // 1 x 1 size serves only to place it: the text is drawn from its top left corner and runs past
    // it.
    Caption(const char* text, float px, float py) : mText(text) {
        mFeatures &= static_cast<uint16_t>(~kHitTestable);
        FeaturesChanged();
        Resize(px, py, 1.0f, 1.0f);
    }
    // The blue pass in mFont8 comes first and the white one in mFont5 goes over it; the other
    // order would cover the white letters. The colour is white again at the end, for whatever
    // draws next.
    void Draw() override {
        Graphics* g = G();
        if (!g || !gBundle_Play) return;
        g->SetColor(kWidgetPagesLabelBlue);
        gBundle_Play->mFont8.Draw(StringUTF8(mText), 0.0f, 0.0f);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        gBundle_Play->mFont5.Draw(StringUTF8(mText), 0.0f, 0.0f);
    }
    String mText;
};

// Draws a progress panel that fills and empties again.
class ProgressDemo : public ProgressPanel {
public:
    ProgressDemo() {
        mCaption = "SAVING YOUR LEVEL";
        mFeatures &= static_cast<uint16_t>(~kHitTestable);
        FeaturesChanged();
        Size();
    }
    // Runs from 0 to 0.995 and starts again: update 150 gives 0.75, update 199 gives 0.995 and
    // update 200 gives 0.
    void Update() override { mProgress = static_cast<float>(mUpdateCount % 200) / 200.0f; }
    void Draw() override { DrawProgress(this); }
};

// A text group drawn line under line.
class TextGroupView : public CPU {
public:
    // py is the top of the next line. Taking bounds.y away puts the top of the line's bounds on
    // py: with bounds.y -10 and height 14 at py 20, the text is drawn at 30 and the next line
    // starts at 34.
    void Draw() override {
        float py = 0.0f;
        for (int i = 0; i < mGroup.lineList.mCount; ++i) {
            const TextGroup::TG* line = mGroup.lineList.mItems[i].Get();
            if (!line) continue;
            if (line->font) {
                if (Graphics* g = G()) g->SetColor(line->color);
                line->font->DrawEX(line->text, 0.0f, py - line->bounds.y);
            }
            // An entry without a font draws nothing but still moves py on, which is how blank
            // space between lines is kept.
            py += line->bounds.h;
        }
        if (Graphics* g = G()) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    TextGroup mGroup;
};

// Makes a box in the demo's look, gives it to parent and returns it so that the page can set the
// rest. The offset set here suits one line of text; a page with a taller box replaces it.
TextBox* MakeBox(CPU* parent, DialogWidgetBundle* look, float px, float py, float pw, float ph) {
    auto* box = new TextBox();
    box->mFont = &gBundle_Play->mFont5;
    box->mBackColor = Color(0.08f, 0.16f, 0.22f, 1.0f);
    box->mTextColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    box->mTextInset = 6;
    box->mTextOffset = KespPoint(0.0f, -6.0f);
    box->mCursorWidth = 2.0f;
    (void)look;
    box->Resize(px, py, pw, ph);
    parent->AddCPU(box);
    return box;
}

// The demo's variables: they outlive the pages (the program ends with them).
struct Values {
    bool sound = true;
    bool flashes = false;
    String name = String("QUORLET");
    int lives = 3;
    int8_t speed = 1;
    float volume = 0.5f;
    // Counted in updates: at 50 a second, 75 are 1.5 seconds.
    int32_t delay = 75;
    StringUTF8 notes = StringUTF8("EVERY ROBOT NEEDS A FRIEND. THIS BOX WRAPS ITS TEXT AND SCROLLS.");
};
Values gValues;

void ButtonsPage(CPU* parent, DialogWidgetBundle* look) {
    parent->AddCPU(new Caption("CHECK BOX, CYCLER AND REPEATING BUTTON", 40.0f, 40.0f));
    auto* check = new CheckBox();
    check->SetSprites(KespPoint(80.0f, 110.0f), look->mCheckboxSprites, true);
    parent->AddCPU(check);
    check->mDown = true;
    auto* cycler = new Cycler();
    cycler->mUpSprite = &gBundle_Play->mHeartEmpty;
    cycler->mDownSprite = &gBundle_Play->mHeartFull;
    // The cycler has its sprites assigned one by one, so its rectangle is worked out here, centred
    // on (200, 110) in line with its neighbours. A heart of 30 x 20 would give the corner (185,
    // 100).
    const float hw = static_cast<float>(gBundle_Play->mHeartFull.mWidth);
    const float hh = static_cast<float>(gBundle_Play->mHeartFull.mHeight);
    cycler->Resize(200.0f - hw / 2.0f, 110.0f - hh / 2.0f, hw, hh);
    cycler->mScale = 2.0f;
    cycler->mFeatures |= CPU::kDrawn;
    cycler->FeaturesChanged();
    cycler->mIndex = 1;
    parent->AddCPU(cycler);
    auto* repeat = new RepeatingButton();
    repeat->SetSprites(KespPoint(320.0f, 110.0f), look->mBackButtonSprites, true);
    parent->AddCPU(repeat);
    parent->AddCPU(new Caption("TICKED", 60.0f, 150.0f));
    parent->AddCPU(new Caption("HEARTS", 180.0f, 150.0f));
    parent->AddCPU(new Caption("HOLD ME", 295.0f, 150.0f));
}

void TextPage(CPU* parent, DialogWidgetBundle* look) {
    parent->AddCPU(new Caption("TEXT BOXES", 40.0f, 30.0f));
    TextBox* line = MakeBox(parent, look, 40.0f, 50.0f, 300.0f, 22.0f);
    line->SetText("TYPE A NAME");
    line->mPlaceholder = "NAME";
    TextBox* password = MakeBox(parent, look, 40.0f, 84.0f, 300.0f, 22.0f);
    password->mPassword = true;
    password->SetText("SECRET");
    TextBox* multi = MakeBox(parent, look, 40.0f, 118.0f, 300.0f, 70.0f);
    multi->mMultiLine = true;
    multi->mNewlines = true;
    multi->mShowClearButton = false;
    // The first line's baseline a line below the top, with a small margin
    // (the single-line boxes' offset would lift it out of the box).
    multi->mTextOffset = KespPoint(0.0f, 3.0f);
    // The box is bound to the variable itself, so the lines after this set the cursor to the end
    // of that text and have the box take the change in.
    multi->BindText(&gValues.notes);
    multi->mCursor = gValues.notes.LenUTF8();
    multi->ChangedText();
    // Settled at once, so the page looks the same however many frames ran.
    multi->GuaranteeCursorVisible(true);
    TextBox* spin = MakeBox(parent, look, 40.0f, 200.0f, 160.0f, 22.0f);
    // The range and the step are in the unit shown, not in updates. The fields are filled before
    // the box gets the object, whose owner is then the smart pointer.
    auto* tc = new TextBox::TotalConversion();
    tc->mKind = TextBox::TotalConversion::kUpdates | TextBox::TotalConversion::kNotSetUp;
    tc->mVariable = &gValues.delay;
    tc->mFormat = "%.2f S";
    tc->mRangeMin = 0.0f;
    tc->mRangeMax = 10.0f;
    tc->mIncrement = 0.5f;
    spin->mConversion = SmartPointer<TextBox::TotalConversion>(tc);
    parent->AddCPU(new Caption("SECONDS", 210.0f, 216.0f));
    if (gAppPtr) gAppPtr->FocusKeyboard(line);
}

void RowsPage(CPU* parent, DialogWidgetBundle* look) {
    auto* dialog = new Dialog();
    dialog->Size();
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    if (gAppPtr) gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    const float vw = static_cast<float>(pw) - mx, vh = static_cast<float>(ph) - my;
    // Centred across the visible page with 10 units free above and below: a page of 480 x 320
    // gives x 40, width 400 and height 300.
    dialog->Resize(vw / 2.0f - 200.0f, 10.0f, 400.0f, vh - 20.0f);
    parent->AddCPU(dialog);
    dialog->SetBundle(look);
    // The demo page is only 320 units high: a lower title band leaves the
    // panel room for every row, the list row last.
    dialog->mPanelArea.y -= 50.0f;
    // Growing by what the top moved up keeps the bottom edge in place: top 120 and height 200
    // become 70 and 250, both ending at 320. This comes after SetBundle and before the panel is
    // made.
    dialog->mPanelArea.h += 50.0f;
    dialog->mName = "ROWS";
    gCurrentDialog = dialog;
    DialogPanel* panel = dialog->MakeNewPanel(String("MORE ROWS"), true);
    panel->Add(new DialogStatic(String("STATIC TEXT WITH AN ICON"), &gBundle_Play->mIconJump));
    panel->Add(new DialogCheckboxInverted(String("SOUND"), &gValues.flashes));
    panel->Add(new DialogTextbox(String("NAME"), &gValues.name));
    panel->Add(new DialogNumberbox(String("LIVES"), &gValues.lives, String("000"), 1, 9));
    // The second value of a choice is the number that stands for it in the bound variable; speed
    // starts as 1, so NORMAL is the choice at first.
    auto* list = new DialogList(String("SPEED:"), &gValues.speed);
    list->mChoices += DialogList::Choice{String("SLOW"), 0};
    list->mChoices += DialogList::Choice{String("NORMAL"), 1};
    list->mChoices += DialogList::Choice{String("FAST"), 2};
    panel->Add(list);
}

void MinorPage(CPU* parent, DialogWidgetBundle*) {
    auto* view = new TextGroupView();
    view->mGroup.width = 300.0f;
    view->mGroup.Add(&gBundle_Play->mFont3, String("TEXT GROUP"), kWidgetPagesLabelBlue);
    view->mGroup.AddSpace(6.0f);
    view->mGroup.Add(&gBundle_Play->mFont5,
                     String("A COLUMN OF WRAPPED LINES IN SEVERAL FONTS AND COLOURS THAT MEASURES ITSELF."));
    // The group has to be measured before the next line reads its height; the width was fixed
    // above, before the text was added, as the measure to wrap to.
    view->mGroup.Rehup();
    view->Resize(40.0f, 40.0f, view->mGroup.width, view->mGroup.height);
    parent->AddCPU(view);
    auto* text = new StaticText();
    text->text = "STATIC TEXT";
    text->font = &gBundle_Play->mFont3;
    text->color = Color(1.0f, 0.85f, 0.3f, 1.0f);
    text->position = KespPoint(40.0f, 160.0f);
    text->Resize(0.0f, 0.0f, 1.0f, 1.0f);
    parent->AddCPU(text);
    auto* shade = new Closer();
    shade->color = Color(0.0f, 0.0f, 0.0f, 0.35f);
    shade->Resize(260.0f, 150.0f, 200.0f, 100.0f);
    parent->AddCPU(shade);
    // Lies inside the shade, but takes no touches itself, so a touch on the words still reaches
    // the shade.
    parent->AddCPU(new Caption("TOUCH THE SHADE TO CLOSE IT", 270.0f, 200.0f));
}

void PopupPage(CPU* parent, DialogWidgetBundle*) {
    parent->AddCPU(new ProgressDemo());
    // The popups add themselves to the application, so no pointer is kept. Both are made at once
    // to show the second waiting for the first.
    new GCPopup(String("ACHIEVEMENT"), String("SIX LEVELS WON"));
    new GCPopup(String("ACHIEVEMENT"), String("A BOSS BEATEN"));
}

void ConsolePage(CPU* parent, DialogWidgetBundle*) {
    auto* console = new DevConsole();
    console->font = &gBundle_Play->mConsoleFont;
    console->title = "GAME LOG";
    console->footer = "BACKQUOTE HIDES IT";
    parent->AddCPU(console);
    for (int i = 1; i <= 40; ++i) DevConsole::Log(Sprintf("LINE %d OF THE LOG", i));
}

}  // namespace

// Compares whole names with case; an empty name matches none.
bool IsWidgetPage(const std::string& page) {
    for (int i = 0; kWidgetPages[i]; ++i)
        if (page == kWidgetPages[i]) return true;
    return false;
}

// The box covers 1 to 17 both ways and leaves a clear rim of one unit. The bars run from 4 to 14
// and are 2 thick from 8 to 10, so they cross at the centre, 9.
void DrawNumberFrame(Graphics& g, RenderToSprite& target, bool plus) {
    target.Go(18, 18, true, false);
    target.GoLive(true);
    g.SetTexture(-1, false);
    g.RenderTo(target);
    g.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    g.SetColor(0.18f, 0.73f, 0.8f, 1.0f);
    g.FillRect(1.0f, 1.0f, 16.0f, 16.0f);
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g.FillRect(4.0f, 8.0f, 10.0f, 2.0f);
    if (plus) g.FillRect(8.0f, 4.0f, 2.0f, 10.0f);
    // The rectangles gathered so far must be drawn while target is still the place drawn to; only
    // then does drawing go back.
    g.FlushDrawBuffer();
    g.RenderTo();
}

// A null argument or a missing play sheet returns false before anything is added, and so does an
// unknown name, so parent is never left with half a page.
bool BuildWidgetPage(const std::string& page, CPU* parent, DialogWidgetBundle* look) {
    if (!parent || !look || !gBundle_Play) return false;
    if (page == "buttons")
        ButtonsPage(parent, look);
    else if (page == "text")
        TextPage(parent, look);
    else if (page == "rows")
        RowsPage(parent, look);
    else if (page == "minor")
        MinorPage(parent, look);
    else if (page == "popup")
        PopupPage(parent, look);
    else if (page == "console")
        ConsolePage(parent, look);
    else
        return false;
    return true;
}
