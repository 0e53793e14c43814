/*
 * Builds a settings panel on CPanel, draws its look from filled rectangles and font text, and
 * carries values between its controls and a TweakDemoValues that the caller keeps. BuildTweakPage
 * creates and sizes the panel, SetDefaults adds the rows, and the initialise callback pushes the
 * values into the controls. From then on SyncAll moves data in the direction of mSyncFromControls:
 * ApplyChanges reads the controls, a reset writes them. Control names hold this together, as rows
 * and sync paths must use the same strings. The drawing overrides for rows with child widgets also
 * place those widgets, and stop there when mPlacingOnly is set.
 */
#include "tools/widget_demo/tweak_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/ui/kesp_input.h"

namespace {

const Color kPanelBack(0.04f, 0.09f, 0.14f, 0.97f);
const Color kEdge(0.18f, 0.73f, 0.8f, 1.0f);
const Color kBox(0.08f, 0.16f, 0.22f, 1.0f);
const Color kHighlight(0.18f, 0.73f, 0.8f, 0.35f);
const Color kSeparator(0.18f, 0.73f, 0.8f, 0.25f);
const Color kText(1.0f, 1.0f, 1.0f, 1.0f);
const Color kValue(1.0f, 0.85f, 0.3f, 1.0f);
const Color kTrack(0.02f, 0.05f, 0.08f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Shared by both sides of a row: labels start this far from the left edge and values end this far
// from the right.
constexpr float kInset = 10.0f;
constexpr float kTitleBand = 34.0f;
// Values for Font::mJustify: with left the text starts at x, with centre it straddles x, with
// right it ends at x.
constexpr int kJustifyLeft = 1;
constexpr int kJustifyCentre = 0;
constexpr int kJustifyRight = -1;
// Updates per half period of the key prompt's blinking.
constexpr int kBlinkUpdates = 20;

// The commas must match the separator that SetDefaults passes to AddListbox.
const char* const kSpeeds = "SLOW,NORMAL,FAST";

// Leaves the colour set on the graphics, which is why the drawing methods go back to white before
// they return.
void Fill(Graphics* g, const Color& c, float x, float y, float w, float h) {
    g->SetColor(c);
    g->FillRect(x, y, w, h);
}

// The four strips lie inside the rectangle, so a frame covers no more than a fill of the same
// size: with y 7 and h 20 the bottom strip is at 26.
void Frame(Graphics* g, const Color& c, float x, float y, float w, float h) {
    g->SetColor(c);
    g->FillRect(x, y, w, 1.0f);
    g->FillRect(x, y + h - 1.0f, w, 1.0f);
    g->FillRect(x, y, 1.0f, h);
    g->FillRect(x + w - 1.0f, y, 1.0f, h);
}

// Draws in the colour set beforehand. The font is shared with other drawing, so its justification
// is put back afterwards. A null font draws nothing.
void Write(Font* font, const String& text, float x, float baseline, int justify) {
    if (!font) return;
    const int32_t kept = font->mJustify;
    font->mJustify = justify;
    font->Draw(StringUTF8(text), x, baseline);
    font->mJustify = kept;
}

// The baseline that centres a line of the font in a band of the height.
float Baseline(Font* font, float top, float height) {
    // With top 0, height 34 and a character height of 12 this gives 17 + 6 = 23. Without a font
    // the result hardly matters, as Write then draws nothing.
    return font ? top + height * 0.5f + font->mCharHeight * 0.5f : top;
}

}  // namespace

std::string DescribeTweakValues(const TweakDemoValues& v) {
    // The three flags are independent bools, so more than one could be set; easy then wins over
    // hard, and hard over normal.
    const char* difficulty = v.easy ? "easy" : v.hard ? "hard" : v.normal ? "normal" : "none";
    char line[256];
    // Bounded by the buffer: a line longer than 255 characters is cut, not overrun.
    std::snprintf(line, sizeof(line),
                  "music %s volume %.2f effects %.2f name \"%s\" jump key %d speed %d timer %s difficulty %s",
                  v.music ? "on" : "off", static_cast<double>(v.volume), static_cast<double>(v.effects), v.name.c(),
                  v.jumpKey, v.speed, v.timer ? "on" : "off", difficulty);
    return line;
}

TweakDemoPanel::TweakDemoPanel(Font* title, Font* outline, Font* text, TweakDemoValues* values)
    : mTitleFont(title), mOutlineFont(outline), mTextFont(text), mValues(values) {
    // A placing pass adds widgets without looking them up first, so the list itself has to keep
    // out repeats.
    mPlacedWidgets.mUnique = true;
}

TweakDemoPanel::~TweakDemoPanel() = default;

void TweakDemoPanel::SetDefaults() {
    // Needs the panel's final w and h, which BuildTweakPage sets before adding it to the parent.
    // At a height of 300 the content is 262 high and runs from 34 to 296, clear of the bottom
    // frame.
    mContentRect = KespRect(0.0f, kTitleBand, w, h - kTitleBand - 4.0f);
    mControlHeight = 24.0f;
    mControlPadding = 4.0f;
    mGroupSpacing = 8.0f;
    mGroupBoxMargin = 3.0f;
    mMargin = 10.0f;
    mFont = mTextFont;
    mDefaultTextColor = kText;

    // DrawControl_Slider prints the value times 100 as a percentage, which fits just this 0 to 1
    // range.
    mSliderTemplate.mMin = 0.0f;
    mSliderTemplate.mMax = 1.0f;
    mSliderTemplate.h = 16.0f;

    mTextBoxTemplate.mFont = mTextFont;
    mTextBoxTemplate.mBackColor = kTrack;
    mTextBoxTemplate.mTextColor = kValue;
    mTextBoxTemplate.mTextInset = 4;
    mTextBoxTemplate.mCursorWidth = 2.0f;
    mTextBoxTemplate.mShowClearButton = false;
    mTextBoxTemplate.mMaxLength = 16;
    mTextBoxTemplate.mUppercase = true;

    // SyncAll uses this name as the first part of the paths for the main page's controls.
    SetName("TWEAKS");
    CPanelGroup* sound = StartGroup("SOUND", true, true, true);
    sound->AddCheckbox("MUSIC", mValues->music);
    sound->AddSlider("VOLUME", mValues->volume);
    sound->AddSlider("EFFECTS", mValues->effects);
    // Refers to the two sliders by the names given just above; a renamed slider must be renamed
    // here too.
    sound->Align("VOLUME|EFFECTS");

    CPanelGroup* player = StartGroup("PLAYER", true, true, true);
    CPanelControl_Textbox* name = player->AddTextbox("NAME", mValues->name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    // Room for the box's frame around the line.
    name->h = mControlHeight;
    player->AddKeyGrabber("JUMP KEY", mValues->jumpKey);
    player->AddListbox("SPEED", kSpeeds, mValues->speed, ',');

    // Fetched before the row that leads to it, because AddRollout takes the pointer. The name is
    // also the path prefix in SyncAll.
    CPanelRollout* advanced = FindRollout("ADVANCED", true);
    CPanelGroup* more = StartGroup("MORE", true, false, true);
    more->AddRollout("ADVANCED", "TIMER AND DIFFICULTY", advanced);

    CPanelGroup* extras = advanced->StartGroup("EXTRAS", true, false, true);
    extras->AddCheckbox("SHOW TIMER", mValues->timer);
    CPanelGroup* difficulty = advanced->StartGroup("DIFFICULTY", true, true, true);
    // Each radio button has a bool of its own, so nothing in the values themselves keeps the
    // choice to one.
    difficulty->AddRadiobutton("EASY", mValues->easy);
    difficulty->AddRadiobutton("NORMAL", mValues->normal);
    difficulty->AddRadiobutton("HARD", mValues->hard);
    CPanelGroup* reset = advanced->StartGroup("", true, false, true);
    // ControlChanged recognises the button by this exact text.
    reset->AddButton("RESET ALL");
    // Comes last so that it reaches the rollouts made by the calls above.
    for (int i = 0; i < mRollouts.mCount; ++i) mRollouts.mItems[i]->mWheelStep = 20.0f;
}

// Paths are the panel's name, a bar and the control's name, such as "TWEAKS|VOLUME". A new bound
// row needs a line here as well as in SetDefaults. The caller sets mSyncFromControls first, as the
// same calls serve both directions.
void TweakDemoPanel::SyncAll() {
    const String main = mName + "|";
    Sync(main + "MUSIC", mValues->music);
    Sync(main + "VOLUME", mValues->volume);
    Sync(main + "EFFECTS", mValues->effects);
    Sync(main + "NAME", mValues->name);
    Sync(main + "JUMP KEY", mValues->jumpKey);
    Sync(main + "SPEED", mValues->speed);
    Sync("ADVANCED|SHOW TIMER", mValues->timer);
    Sync("ADVANCED|EASY", mValues->easy);
    Sync("ADVANCED|NORMAL", mValues->normal);
    Sync("ADVANCED|HARD", mValues->hard);
}

// A reset overwrites the values at once, without waiting for ApplyChanges; mApplied keeps its old
// line until the next apply.
void TweakDemoPanel::ControlChanged(CPanelControl* control) {
    if (!control || !(control->mName == "RESET ALL")) return;
    *mValues = TweakDemoValues();
    // Must be false before the sync: otherwise the controls' old states would be read back over
    // the fresh defaults.
    mSyncFromControls = false;
    SyncAll();
}

// The controls are read before the line is made, so mApplied describes the new values. The flag
// then returns to false, so it does not stay in the reading direction.
void TweakDemoPanel::ApplyChanges() {
    mSyncFromControls = true;
    SyncAll();
    mSyncFromControls = false;
    mApplied = DescribeTweakValues(*mValues);
}

void TweakDemoPanel::RepositionButton(Button* button, int back) {
    // As wide as its label and a margin on each side, at least 64.
    const float label = mTextFont ? mTextFont->Width(StringUTF8(String(back ? "< BACK" : "DONE"))) : 0.0f;
    // A label 40 wide gives 52 and is raised to 64; one 60.2 wide gives 61 + 12 = 73.
    const float bw = std::max(64.0f, std::ceil(label) + 12.0f), bh = 20.0f;
    // Back sits 8 from the left edge and Done 8 from the right: in a panel 330 wide, a Done button
    // 64 wide starts at 258. Both are centred in the title band, at y 7.
    button->Resize(back ? 8.0f : w - bw - 8.0f, (kTitleBand - bh) * 0.5f, bw, bh);
}

// Painted from back to front: the title band covers the panel's back, and the frame goes last so
// that neither fill hides it.
void TweakDemoPanel::Draw() {
    Graphics* g = G();
    if (!g) return;
    Fill(g, kPanelBack, 0.0f, 0.0f, w, h);
    Fill(g, kBox, 0.0f, 0.0f, w, kTitleBand);
    Fill(g, kEdge, 0.0f, kTitleBand - 1.0f, w, 1.0f);
    Frame(g, kEdge, 0.0f, 0.0f, w, h);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawPanelName(String name) {
    Graphics* g = G();
    if (!g) return;
    const float baseline = Baseline(mTitleFont, 0.0f, kTitleBand);
    // The outline goes first, at the same centre and baseline, so the title lands on top of it.
    if (mOutlineFont) {
        g->SetColor(kEdge);
        Write(mOutlineFont, name, w * 0.5f, baseline, kJustifyCentre);
    }
    g->SetColor(kWhite);
    Write(mTitleFont, name, w * 0.5f, baseline, kJustifyCentre);
}

void TweakDemoPanel::DrawPanelButton(int back, Button* button) {
    Graphics* g = G();
    if (!g) return;
    // Each page's button travels with its title.
    const bool down = *button->mDown && button->IsFeature(CPU::kHitTestable);
    Fill(g, down ? kEdge : kTrack, button->x, button->y, button->w, button->h);
    Frame(g, kEdge, button->x, button->y, button->w, button->h);
    g->SetColor(down ? kTrack : kWhite);
    Write(mTextFont, back ? String("< BACK") : String("DONE"), button->x + button->w * 0.5f,
          Baseline(mTextFont, button->y, button->h), kJustifyCentre);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawGroupBox(String name, KespRect box, KespRect highlight, CPanelGroup* group) {
    Graphics* g = G();
    if (!g) return;
    if (name.mLength > 0 && mTextFont) {
        g->SetColor(kEdge);
        String title = name;
        // The sign shows what state a collapsible group is in: minus when open, plus when closed.
        if (group->mCollapsible) title = (group->mExpanded ? String("- ") : String("+ ")) + name;
        Write(mTextFont, title, box.x + 2.0f, box.y - 3.0f, kJustifyLeft);
    }
    Fill(g, kBox, box.x, box.y, box.w, box.h);
    // A highlight without width means there is none. It is translucent, so it goes over the box's
    // fill, and the frame follows to stay on top.
    if (highlight.w > 0.0f) Fill(g, kHighlight, highlight.x, highlight.y, highlight.w, highlight.h);
    Frame(g, kSeparator, box.x, box.y, box.w, box.h);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawControl_Border(KespRect r) {
    if (Graphics* g = G()) {
        Fill(g, kSeparator, r.x + 6.0f, r.y, r.w - 12.0f, r.h);
        g->SetColor(kWhite);
    }
}

// A placing pass answers true each time and records the widget, so later drawing gets false and
// leaves the position alone. A widget that no pass has placed gets true at its first drawing.
// Entries are not removed here, so after a change in a row's size its widget moves only in another
// placing pass.
bool TweakDemoPanel::FirstPlacing(CPU* widget) {
    if (mPlacingOnly) {
        mPlacedWidgets.Add(widget);
        return true;
    }
    if (mPlacedWidgets.Exists(widget)) return false;
    mPlacedWidgets.Add(widget);
    return true;
}

// A label 60 wide gives 10 + 60 + 14 = 84; without a text font the value starts at 24.
float TweakDemoPanel::ValueLeft(CPanelControl* control) {
    const float label = mTextFont ? mTextFont->Width(StringUTF8(control->mName)) : 0.0f;
    return kInset + label + 14.0f;
}

// Works in the row's own coordinates, with the row's top at 0, and leaves the control's text
// colour set.
void TweakDemoPanel::Label(CPanelControl* control, const String& text) {
    Graphics* g = G();
    if (!g) return;
    g->SetColor(control->mTextColor);
    Write(mTextFont, text, kInset, Baseline(mTextFont, 0.0f, control->h), kJustifyLeft);
}

void TweakDemoPanel::ValueText(CPanelControl* control, const String& text, float right) {
    Graphics* g = G();
    if (!g) return;
    g->SetColor(kValue);
    Write(mTextFont, text, right, Baseline(mTextFont, 0.0f, control->h), kJustifyRight);
}

void TweakDemoPanel::DrawControl_Static(CPanelControl* control) {
    if (mPlacingOnly) return;
    Label(control, control->mName);
}

void TweakDemoPanel::DrawControl_Rollout(CPanelControl_Rollout* control) {
    // The button covers the whole row, so a press anywhere on it counts. It is resized on each
    // call, before the placing check, and so follows the row's size.
    control->mRowButton.Resize(0.0f, 0.0f, control->w, control->h);
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    if (*control->mRowButton.mDown) Fill(g, kHighlight, 0.0f, 0.0f, control->w, control->h);
    Label(control, control->mName);
    ValueText(control, control->mText + "  >", control->w - kInset);
    g->SetColor(kWhite);
}

// A list's row looks like a rollout's: its name on the left, its mText and an arrow on the right.
void TweakDemoPanel::DrawControl_Listbox(CPanelControl_Listbox* control) { DrawControl_Rollout(control); }

void TweakDemoPanel::DrawControl_Checkbox(CPanelControl_Checkbox* control) {
    const float size = 14.0f;
    CheckBox& box = control->mCheckBox;
    // Depends on the row's size alone, so it can be repeated each frame: in a row 300 by 24 the
    // box is at 276, 5.
    box.Resize(control->w - kInset - size, (control->h - size) * 0.5f, size, size);
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    Label(control, control->mName);
    Fill(g, kTrack, box.x, box.y, box.w, box.h);
    Frame(g, kEdge, box.x, box.y, box.w, box.h);
    if (*box.mDown) Fill(g, kValue, box.x + 3.0f, box.y + 3.0f, box.w - 6.0f, box.h - 6.0f);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawControl_Radiobutton(CPanelControl_Radiobutton* control) {
    const float size = 14.0f;
    CheckBox& box = control->mCheckBox;
    box.Resize(control->w - kInset - size, (control->h - size) * 0.5f, size, size);
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    Label(control, control->mName);
    // A rounded look from three bars.
    Fill(g, kEdge, box.x + 3.0f, box.y, box.w - 6.0f, box.h);
    Fill(g, kEdge, box.x, box.y + 3.0f, box.w, box.h - 6.0f);
    // Covers all but a rim 2 wide; the mark below is inset by 4, which leaves it 6 by 6.
    Fill(g, kTrack, box.x + 2.0f, box.y + 2.0f, box.w - 4.0f, box.h - 4.0f);
    if (*box.mDown) Fill(g, kValue, box.x + 4.0f, box.y + 4.0f, box.w - 8.0f, box.h - 8.0f);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawControl_Slider(CPanelControl_Slider* control) {
    Slider& slider = control->mSlider;
    const float value = 44.0f;
    // Placed once (an align row places it during every layout); the row's
    // shared left edge must survive later frames.
    if (FirstPlacing(&slider)) {
        const float left = ValueLeft(control);
        // Keeps 44 free on the right for the percentage. In a row 300 wide with its left edge at
        // 84 the slider is 162 wide.
        slider.Resize(left, (control->h - 10.0f) * 0.5f, control->w - left - kInset - value, 10.0f);
        // The knob is 16 high on a slider 10 high, so -3 centres it. Its x is kept here and worked
        // out below.
        slider.mKnob.Resize(slider.mKnob.x, -3.0f, 8.0f, 16.0f);
    }
    // Outside the placing check because the value moves between frames. The knob's centre travels
    // from one border to the other: with w 162, border 4, knob 8 and value 0.5, x is 77 and the
    // centre 81, the slider's middle.
    slider.mKnob.x =
        (slider.w - 2.0f * slider.mBorder) * slider.mInternalValue + slider.mBorder - slider.mKnob.w * 0.5f;
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    Label(control, control->mName);
    const float mid = slider.y + slider.h * 0.5f;
    Fill(g, kTrack, slider.x, mid - 2.0f, slider.w, 4.0f);
    // The filled part ends under the knob's centre.
    Fill(g, kEdge, slider.x, mid - 2.0f, slider.mKnob.x + slider.mKnob.w * 0.5f, 4.0f);
    const Button& knob = slider.mKnob;
    Fill(g, *knob.mDown ? kValue : kWhite, slider.x + knob.x, slider.y + knob.y, knob.w, knob.h);
    // Adding 0.5 before the cast rounds to the nearest whole number: 0.456 gives 46.1 and shows
    // 46%.
    ValueText(control, Sprintf("%d%%", static_cast<int>(*slider.mValue * 100.0f + 0.5f)), control->w - kInset);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawControl_Button(CPanelControl_Button* control) {
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    const float bw = 120.0f;
    const float bx = (control->w - bw) * 0.5f;
    Frame(g, kEdge, bx, 3.0f, bw, control->h - 6.0f);
    // A list's item shows the choice in the value colour.
    const auto* list =
        control->mButton ? dynamic_cast<CPanelControl_Listbox*>(control->mButton->mNotifyTarget) : nullptr;
    const bool chosen = list && !list->mSpriteMode && list->mText == control->mName;
    g->SetColor(chosen ? kValue : kText);
    Write(mTextFont, control->mName, control->w * 0.5f, Baseline(mTextFont, 0.0f, control->h), kJustifyCentre);
    g->SetColor(kWhite);
}

void TweakDemoPanel::DrawControl_Textbox(CPanelControl_Textbox* control) {
    TextBox& box = control->mTextBox;
    if (FirstPlacing(&box)) {
        const float left = ValueLeft(control);
        box.Resize(left, 4.0f, control->w - left - kInset, control->h - 8.0f);
        box.mTextOffset = KespPoint(0.0f, 0.0f);
    }
    if (mPlacingOnly) return;
    Label(control, control->mName);
    // The box draws itself as a child of the control.
    if (Graphics* g = G()) {
        // The frame lies one unit outside the box, so the box's own drawing afterwards does not
        // cover it.
        if (box.IsFocusKeyboard(false)) Frame(g, kEdge, box.x - 1.0f, box.y - 1.0f, box.w + 2.0f, box.h + 2.0f);
        g->SetColor(kWhite);
    }
}

void TweakDemoPanel::DrawControl_Keygrabber(CPanelControl_Keygrabber* control) {
    Button& key = control->mKeyButton;
    const float bw = 110.0f;
    key.Resize(control->w - kInset - bw, 3.0f, bw, control->h - 6.0f);
    if (mPlacingOnly) return;
    Graphics* g = G();
    if (!g) return;
    Label(control, control->mName);
    Fill(g, kTrack, key.x, key.y, key.w, key.h);
    Frame(g, kEdge, key.x, key.y, key.w, key.h);
    // Without an app the count stays 0, which leaves the prompt in its blank phase.
    const int updates = gAppPtr ? gAppPtr->mUpdateCount : 0;
    // A key without a name is shown by its number, such as "KEY 44".
    String shown = control->mKeyName.mLength > 0 ? control->mKeyName.ToUpper() : Sprintf("KEY %d", control->mKey);
    // Whole division makes the phases: updates 0 to 19 are blank, 20 to 39 show the prompt, 40 to
    // 59 are blank again.
    if (control->mGrabbing) shown = ((updates / kBlinkUpdates) & 1) ? String("PRESS A KEY") : String("");
    g->SetColor(control->mGrabbing ? kEdge : kValue);
    Write(mTextFont, shown, key.x + key.w * 0.5f, Baseline(mTextFont, key.y, key.h), kJustifyCentre);
    g->SetColor(kWhite);
}

TweakDemoPanel* BuildTweakPage(CPU* parent, float pageWidth, float pageHeight, Font* title, Font* outline, Font* text,
                               TweakDemoValues* values, bool openList) {
    auto* panel = new TweakDemoPanel(title, outline, text, values);
    const float pw = 330.0f;
    const float ph = pageHeight - 20.0f;
    // On a page 569 by 320 the panel is at 119.5, 10 and measures 330 by 300.
    panel->Resize((pageWidth - pw) * 0.5f, 10.0f, pw, ph);
    // Sends the values to the controls at the start. The cast holds because the callback is set
    // only on the TweakDemoPanel made above.
    panel->mOnInitialize = [](CPanel* p, CPanelControl*) {
        p->mSyncFromControls = false;
        static_cast<TweakDemoPanel*>(p)->SyncAll();
    };
    parent->AddCPU(panel);
    if (openList) {
        // This replaces the callback above and does not add to it, so the sync has to be repeated
        // before the list is opened.
        panel->mOnInitialize = [](CPanel* p, CPanelControl*) {
            p->mSyncFromControls = false;
            static_cast<TweakDemoPanel*>(p)->SyncAll();
            // The cast is unchecked and relies on SetDefaults adding SPEED as a listbox; only a
            // missing control or rollout is handled, by leaving the main page showing.
            auto* list = static_cast<CPanelControl_Listbox*>(p->FindControl("SPEED", '|'));
            if (list && list->mTargetRollout) {
                p->GoToNextPanel(list->mTargetRollout);
                p->mSlideInstant = true;
            }
        };
    }
    return panel;
}
