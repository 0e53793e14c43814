/*
 * Implements dialog rows for static text, an inverted checkbox, text entry, number entry and a
 * choice list. Initialize measures the label and sets up the controls from the current dialog's
 * font and look, so a current dialog has to be in place by then. The text, number and list rows
 * get their input through Notify, which makes the panel's dialog current, writes the bound value
 * and then calls ChangedControl, so listeners find the new value already stored. The list keeps
 * its buttons on a second panel, which a click on the row opens and a choice leaves again.
 */
#include "game/ui/dialog_rows.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/app/kesp_console.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"

namespace {

constexpr int kDialogRowsClickableCursor = 2;
constexpr int kDialogRowsJustifyLeft = 1;
// The ids a list can store in its signed byte.
constexpr int kLargestListId = 127;

void DialogRowsSetColour(const Color& colour) {
    if (Graphics* g = CPU::G()) g->SetColor(colour);
}

void DialogRowsSetWhite() { DialogRowsSetColour(Color(1.0f, 1.0f, 1.0f, 1.0f)); }

void DialogRowsDrawLabel(const String& text, KespPoint at) {
    DialogRowsSetColour(CurrentDialogFontColor());
    if (gCurrentDialog && CurrentDialogFont()) gCurrentDialog->DrawText(CurrentDialogFont(), text, at);
    // White is put back so that the label's colour does not carry over to whatever is drawn next.
    DialogRowsSetWhite();
}

// The look's text-box settings of the text and number rows.
void TakeLook(TextBox& box, CPU* row) {
    box.mFont = CurrentDialogFont();
    box.mBackColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Without a look the box keeps its own frame, text colour and offsets; the font, the back
    // colour and the notify target are set either way.
    if (DialogWidgetBundle* look = CurrentBundle()) {
        box.mBackBorderSprite = &look->mTextBoxFrame;
        box.mTextColor = look->mTextBoxTextColor;
        // The look's inset is cut to whole pixels: its x becomes the text inset and its y the
        // vertical scroll, so 4.7 counts as 4.
        box.mTextInset = static_cast<int>(look->mTextBoxInset.x);
        box.mScrollY = static_cast<int>(look->mTextBoxInset.y);
        box.mTextOffset = look->mTextBoxTextOffset;
        box.mCursorOffset = look->mTextBoxCursorOffset;
        box.mCursorWidth = look->mTextBoxCursorWidth;
    }
    box.mNotifyTarget = row;
}

// The label's rectangle, not wrapped, in the widget font.
KespRect LabelRect(const String& label) {
    Font* font = CurrentDialogFont();
    if (!font) return KespRect();
    return font->GetBoundingRect(StringUTF8(label), 0.0f, 0.0f, kDialogRowsJustifyLeft);
}

float WidgetLineHeight() {
    Font* font = CurrentDialogFont();
    return font ? font->mLineHeight : 0.0f;
}

}  // namespace

// ---- DialogStatic ----

DialogStatic::DialogStatic(const String& label, Sprite* icon) : DialogWidget(label), mIcon(icon) {
    mID = kGroupDialogStatic;
}

DialogStatic::~DialogStatic() = default;

void DialogStatic::Initialize() {
    WrapAndMeasure(w);
    // The taller of label and icon sets the row height: a 20 pixel label beside a 32 pixel icon
    // gives 32.
    if (mIcon) h = std::max(h, static_cast<float>(mIcon->mHeight));
    // Clearing both flags takes the row out of hit testing. The complement is computed as an int,
    // hence the cast back to 16 bits.
    mFeatures &= static_cast<uint16_t>(~(kHitTestable | kHitsOutside));
    FeaturesChanged();
}

void DialogStatic::Draw() {
    if (!mIcon) {
        DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f));
        return;
    }
    mIcon->Draw(0.0f, 0.0f);
    Graphics* g = G();
    if (!g) return;
    const DialogWidgetBundle* look = CurrentBundle();
    const float gap = look ? look->mWidgetBorder.x : 0.0f;
    g->PushTranslate();
    // Puts the label to the right of the icon and centres one text line on the row: with h 32 and
    // a line height of 20 it starts 6 pixels down.
    g->Translate(static_cast<float>(mIcon->mWidth) + gap, h / 2.0f - WidgetLineHeight() / 2.0f);
    DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f));
    g->PopTranslate();
}

// ---- DialogCheckboxInverted ----

DialogCheckboxInverted::DialogCheckboxInverted(const String& label, bool* value) : DialogCheckbox(label, value) {
    mID = kGroupDialogCheckboxInverted;
}

DialogCheckboxInverted::~DialogCheckboxInverted() = default;

void DialogCheckboxInverted::Draw() {
    DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f));
    DialogWidgetBundle* look = CurrentBundle();
    // A true value picks frame 0; false or a null pointer picks frame 1.
    const int frame = (mBoundValue && *mBoundValue) ? 0 : 1;
    if (!look || frame >= look->mCheckboxSprites.mSize) return;
    Sprite& box = look->mCheckboxSprites[frame];
    // Center takes the sprite's middle, so half the width is taken off to end the box at the row's
    // right edge: 24 wide in a row of 300 is centred at 288.
    box.Center(w - static_cast<float>(box.mWidth / 2), h / 2.0f);
}

// ---- DialogTextbox ----

DialogTextbox::DialogTextbox(const String& label, String* value) : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogTextbox;
}

// The text box is a member, not a heap object, so it must leave the child list before it is
// destroyed with the row.
DialogTextbox::~DialogTextbox() { RemoveCPU(&mTextBox); }

void DialogTextbox::Initialize() {
    const KespRect r = LabelRect(mLabel);
    h = r.h;
    // The box gets what the label leaves: in a row of 300 with a label of 80 and a border of 10,
    // it starts at 90 and is 210 wide.
    const float left = r.w + CurrentWidgetBorder().x;
    mTextBox.Resize(left, 0.0f, w - left, WidgetLineHeight() + 6.0f);
    mTextBox.SetText(mBoundValue ? *mBoundValue : String(""));
    TakeLook(mTextBox, this);
    // Centred on the label, the box may stand out above it: a label 20 high and a box 26 high give
    // y = -3.
    mTextBox.y = r.h / 2.0f - mTextBox.h / 2.0f;
    if (DialogWidgetBundle* look = CurrentBundle()) {
        mTextBox.x += look->mTextBoxOffset.x;
        mTextBox.y += look->mTextBoxOffset.y;
    }
    // The box has to be a child by the end of Initialize, because DialogLayoutAdd then shifts the
    // row's children by the dialog's border.
    AddCPU(&mTextBox);
}

void DialogTextbox::Draw() { DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f)); }

void DialogTextbox::Notify(void* sender) {
    if (sender != &mTextBox) return;
    MakePanelDialogCurrent();
    if (mBoundValue) *mBoundValue = mTextBox.Text();
    if (gCurrentDialog) gCurrentDialog->ChangedControl(this);
}

// ---- DialogNumberbox ----

DialogNumberbox::DialogNumberbox(const String& label, int* value, const String& sample, int min, int max)
    : DialogWidget(label), mBoundValue(value), mSampleText(sample), mMin(min), mMax(max) {
    mID = kGroupDialogNumberbox;
}

DialogNumberbox::~DialogNumberbox() {
    RemoveCPU(&mDecreaseButton);
    RemoveCPU(&mIncreaseButton);
    RemoveCPU(&mTextBox);
}

// Skips leading white space, takes at most one sign and reads digits up to the first other
// character: "12ab" gives 12, and text without digits gives 0. The text must be non-null and end
// in a zero byte.
int DialogNumberbox::ParseInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Capping at each digit keeps long input from overflowing the 64-bit value. The cap is one
        // above INT_MAX so that "-2147483648" still reaches INT_MIN; the same digits without the
        // minus are brought down to INT_MAX at the end.
        if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;
    }
    if (negative) v = -v;
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(v, INT_MAX)));
}

void DialogNumberbox::Initialize() {
    const KespRect r = LabelRect(mLabel);
    h = r.h;
    const float labelEnd = r.w + CurrentWidgetBorder().x;
    DialogWidgetBundle* look = CurrentBundle();
    Font* font = CurrentDialogFont();
    // Reading frame 1 first grows a shorter array to both frames before
    // either address is taken.
    Sprite* minus = look ? &look->mNumberButtons[1] : nullptr;
    Sprite* plus = look ? &look->mNumberButtons[0] : nullptr;
    const float bw = plus ? static_cast<float>(plus->mWidth) : 0.0f;
    const float bh = plus ? static_cast<float>(plus->mHeight) : 0.0f;
    // Cut to whole pixels as in TakeLook, so the width computed here matches the inset the box
    // really uses.
    const float inset = look ? static_cast<float>(static_cast<int>(look->mTextBoxInset.x)) : 0.0f;
    // The sample text sets the width, so the box does not change size with the value.
    const float tw = (font ? font->Width(StringUTF8(mSampleText)) : 0.0f) + 2.0f * inset;
    const float bx = CurrentWidgetBorder().x;
    // The left end of the whole group, minus button, box and plus button, when it stands one
    // border from the right edge. With w 300, border 10, buttons 20 wide and a box of 60 this is
    // 300 - 10 - 104 = 186.
    const float xs = w - bx - (2.0f * (bw + 2.0f) + tw);
    const float boxH = WidgetLineHeight() + 6.0f;
    // If the label reaches past that point, the box starts later and loses the same width, so its
    // right end stays put. In the example it spans 208 to 268; a label ending at 200 makes it 222
    // to 268.
    if (xs >= labelEnd)
        mTextBox.Resize(xs + bw + 2.0f, 0.0f, tw, boxH);
    else
        mTextBox.Resize(labelEnd + bw + 2.0f, 0.0f, tw - (labelEnd - xs), boxH);
    mTextBox.SetText(Sprintf("%d", mBoundValue ? *mBoundValue : 0));
    mTextBox.y = h / 2.0f - mTextBox.h / 2.0f;
    TakeLook(mTextBox, this);
    mTextBox.mShowClearButton = false;
    AddCPU(&mTextBox);

    // References let one loop set up both member buttons. Each stands two pixels from the box: in
    // the example plus starts at 270 and minus at 186.
    struct Side {
        Button& button;
        Sprite* frame;
        float x;
    } sides[] = {{mIncreaseButton, plus, mTextBox.x + mTextBox.w + 2.0f},
                 {mDecreaseButton, minus, mTextBox.x - (bw + 2.0f)}};
    for (Side& s : sides) {
        Button& b = s.button;
        b.Resize(s.x, 0.0f, bw, bh);
        b.y = mTextBox.y + mTextBox.h / 2.0f - bh / 2.0f;
        b.mNotifyTarget = this;
        b.mUpSprite = s.frame;
        b.mDownSprite = s.frame;
        b.mFeatures |= kDrawn;
        b.FeaturesChanged();
        // Each button takes the size of its own sprite, though the positions above were worked out
        // from the plus sprite alone.
        if (s.frame) {
            b.w = static_cast<float>(s.frame->mWidth);
            b.h = static_cast<float>(s.frame->mHeight);
        }
        // Only the press notifies. A release, move or drag reported as well would reach Notify too
        // and step the value again.
        b.mNotifyOnPress = true;
        b.mNotifyOnRelease = false;
        b.mNotifyOnMove = false;
        b.mNotifyOnDrag = false;
        b.mNotifyOnDoublePress = false;
        b.mPressSound = look ? look->mClickSound : nullptr;
        b.mHoverSound = nullptr;
        b.mReleaseSound = nullptr;
        AddCPU(&b);
    }
}

void DialogNumberbox::Draw() { DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f)); }

// Typed numbers and button steps both end here. The clamped value is written back into the box, so
// with a range of 1 to 10 a typed 50 is stored and shown as 10.
void DialogNumberbox::Store(int candidate) {
    MakePanelDialogCurrent();
    const int stored = std::max(mMin, std::min(candidate, mMax));
    if (mBoundValue) *mBoundValue = stored;
    mTextBox.SetText(Sprintf("%d", stored));
    if (gCurrentDialog) gCurrentDialog->ChangedControl(this);
}

void DialogNumberbox::Notify(void* sender) {
    // Steps start from the bound value, not from the text in the box. At mMax or above there is no
    // step up, and at INT_MIN none down, so neither can overflow; Store then clamps the result.
    const int now = mBoundValue ? *mBoundValue : 0;
    if (sender == &mTextBox)
        Store(ParseInt(mTextBox.Text().c()));
    else if (sender == &mIncreaseButton)
        Store(now >= mMax ? now : now + 1);
    else if (sender == &mDecreaseButton)
        Store(now == INT_MIN ? now : now - 1);
}

// ---- DialogList ----

DialogList::DialogList(const String& label, int8_t* value) : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogList;
}

DialogList::~DialogList() = default;

// Limits an id to the index table: with 6 entries 9 becomes 5 and -2 becomes 0. An empty table
// gives 0, so callers must check for that before indexing.
int DialogList::Clamp(int value) const {
    const int n = mChoiceIndex.mSize;
    return value < n ? std::max(value, 0) : std::max(n - 1, 0);
}

void DialogList::Initialize() {
    Font* font = CurrentDialogFont();
    if (font) {
        // The label is replaced by its wrapped form, at most half the row wide, which leaves the
        // other half to the chosen text and the arrow.
        mLabel = font->Wrap(StringUTF8(mLabel), w * 0.5f);
        h = font->GetBoundingRect(StringUTF8(mLabel), 0.0f, 0.0f, kDialogRowsJustifyLeft).h;
    }
    SetCursor(kDialogRowsClickableCursor);
    if (!gCurrentDialog) return;
    mChoicePanel = gCurrentDialog->MakeNewPanel(mLabel, false);
    mChoicePanel->mTitle = mChoicePanel->mTitle.RemoveTail(':').RemoveTail('.');
    for (int i = 0; i < mChoices.mSize; ++i) {
        const Choice& choice = mChoices[i];
        // A skipped choice gets neither a button nor an index entry; a negative id would also be
        // no valid index into the table.
        if (choice.mId < 0 || choice.mId > kLargestListId) {
            gConsole.Out("DialogList: choice \"%s\" has the id %d outside 0 to 127; skipped", choice.mText.c(),
                         choice.mId);
            continue;
        }
        auto* button = new DialogButton(choice.mText, false, this);
        mChoicePanel->Add(button);
        // The id itself is stored in the pointer-sized slot, not an address; Notify casts it back
        // the same way.
        button->mUserData[0] = reinterpret_cast<void*>(static_cast<intptr_t>(choice.mId));
        // Maps an id to its place in mChoices, as the two may differ: id 7 in third place stores 2
        // at entry 7. If an id occurs twice, the later choice wins.
        mChoiceIndex[choice.mId] = i;
    }
    // Must follow the loop, since Clamp depends on the table that the loop fills.
    if (mBoundValue) *mBoundValue = static_cast<int8_t>(Clamp(*mBoundValue));
}

void DialogList::Draw() {
    DialogRowsDrawLabel(mLabel, KespPoint(0.0f, 0.0f));
    if (mChoices.mSize == 0 || mChoiceIndex.mSize == 0) return;
    // The bound value is an id, so it goes through the table to find the choice's text.
    const int index = mChoiceIndex[Clamp(mBoundValue ? *mBoundValue : 0)];
    if (index < 0 || index >= mChoices.mSize) return;
    DialogWidgetBundle* look = CurrentBundle();
    Font* font = CurrentDialogFont();
    const float arrowW = look ? static_cast<float>(look->mNextArrow.mWidth) : 0.0f;
    DialogRowsSetColour(CurrentDialogClickableColor());
    if (font && gCurrentDialog) {
        const String& text = mChoices[index].mText;
        // Right-aligned before the arrow: in a row of 300, a text of 60 and an arrow of 12 start
        // the text at 228.
        gCurrentDialog->DrawText(font, text, KespPoint(w - font->Width(StringUTF8(text)) - arrowW, 0.0f));
    }
    if (look) look->mNextArrow.Center(w - arrowW / 2.0f, h / 2.0f);
    DialogRowsSetWhite();
}

void DialogList::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (!IsClick(px, py)) return;
    MakePanelDialogCurrent();
    PlayClick();
    // The choice panel exists only if a dialog was current during Initialize, hence the test.
    if (gCurrentDialog && mChoicePanel) gCurrentDialog->NextPanel(mChoicePanel);
}

void DialogList::Notify(void* sender) {
    CPU* button = static_cast<CPU*>(sender);
    if (!button || button->mUserData.mSize == 0) return;
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(button->mUserData[0]));
    MakePanelDialogCurrent();
    if (mBoundValue) *mBoundValue = static_cast<int8_t>(Clamp(id));
    if (gCurrentDialog) {
        gCurrentDialog->ChangedControl(this);
        // Leaves the choice panel last, after the value is stored and the dialog has been told.
        gCurrentDialog->PreviousPanel();
    }
}
