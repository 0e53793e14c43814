/*
 * Gives dialog rows their shared drawing, measuring and touch handling, and builds the check box,
 * button, header, next-panel and spacer rows on it. Initialize needs the row's width set, because
 * it wraps the label to that width and takes the height from the result. A touch arms the row, a
 * release inside it acts as a click, and a long vertical drag in between is passed on to the
 * panel. Rows reach their dialog through the global gCurrentDialog, so a handler makes the panel's
 * own dialog current before it plays a sound or reports a change.
 */
#include "game/ui/dialog_widget.h"

#include <cstdlib>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"

namespace {

// The cursor shown over rows that can be clicked.
constexpr int kDialogWidgetClickableCursor = 2;
// The font justification of measured labels.
constexpr int kDialogWidgetJustifyLeft = 1;

void DialogWidgetSetColour(const Color& colour) {
    if (Graphics* g = CPU::G()) g->SetColor(colour);
}

void DialogWidgetSetWhite() { DialogWidgetSetColour(Color(1.0f, 1.0f, 1.0f, 1.0f)); }

void DialogWidgetDrawLabel(Font* font, const String& text, KespPoint at) {
    if (gCurrentDialog && font) gCurrentDialog->DrawText(font, text, at);
}

}  // namespace

// ---- DialogWidget ----

DialogWidget::DialogWidget(const String& label) : mLabel(label) {}

DialogWidget::~DialogWidget() = default;

void DialogWidget::FixAttributes() {
    if (!mFont) mFont = CurrentDialogFont();
    // The alpha is compared with the exact mark, so a colour set fully transparent is kept.
    if (mColor.a == kUnsetAlpha) mColor = CurrentDialogFontColor();
}

void DialogWidget::WrapAndMeasure(float width) { WrapAndMeasure(CurrentDialogFont(), width); }

void DialogWidget::WrapAndMeasure(Font* font, float width) {
    // Without a font the row collapses to no height and its label stays unwrapped.
    if (!font) {
        h = 0.0f;
        return;
    }
    // The wrapped text replaces the label, so Draw can print mLabel as it stands and the line
    // breaks match the measured height.
    mLabel = font->Wrap(StringUTF8(mLabel), width);
    h = font->GetBoundingRect(StringUTF8(mLabel), 0.0f, 0.0f, kDialogWidgetJustifyLeft).h;
}

void DialogWidget::MakePanelDialogCurrent() {
    // A row without a panel or dialog leaves the current dialog as it was.
    if (mPanel && mPanel->mDialog) gCurrentDialog = mPanel->mDialog;
}

void DialogWidget::PlayClick() {
    DialogWidgetBundle* look = CurrentBundle();
    if (look && look->mClickSound) look->mClickSound->Play(1.0f);
}

bool DialogWidget::IsClick(int px, int py) const {
    const float fx = static_cast<float>(px);
    const float fy = static_cast<float>(py);
    // Both edges are excluded: in a row 100 wide, x from 1 to 99 counts, while 0 and 100 do not.
    return fx > 0.0f && fx < w && fy > 0.0f && fy < h;
}

CPU* DialogWidget::HitTest(float px, float py) { return CPU::HitTest(px, py); }

void DialogWidget::TouchStart(int, int) {
    mTouchArmed = true;
    // A touched row takes the keys' focus.
    if (mPanel && TakesFocus()) mPanel->FocusRow(this);
}

void DialogWidget::TouchEnd(int, int) { mTouchArmed = false; }

void DialogWidget::TouchMove(int, int) {
    // An unarmed row ignores moves, so one touch is handed over at most once; the next TouchStart
    // arms it again.
    if (!mPanel || mPanel->mScrollAxes == 0 || !mTouchArmed || !gAppPtr) return;
    // Only vertical travel counts, so a sideways drag stays with the row however long it gets.
    const int distance = std::abs(gAppPtr->mTouchStartPos.y - gAppPtr->mTouchPos.y);
    if (distance <= gDialogDragMargin) return;
    // Hand the touch to the panel beneath: end it far away, so no row sees a
    // release inside itself, and start it again where it began.
    mTouchArmed = false;
    // Copied before the forced end, because the restarted touch needs this position after
    // mTouchPos has been overwritten.
    const IPoint start = gAppPtr->mTouchStartPos;
    gAppPtr->mTouchPos = IPoint(-9999, -9999);
    gAppPtr->ForceTouchEnd(true, KespPoint(App::kNoPoint, App::kNoPoint));
    gAppPtr->mTouchPos = start;
    const uint16_t features = mFeatures;
    // With the row out of hit testing, the restarted touch cannot pick it again and goes to what
    // lies beneath.
    mFeatures &= static_cast<uint16_t>(~kHitTestable);
    FeaturesChanged();
    gAppPtr->ForceTouchStart(KespPoint(App::kNoPoint, App::kNoPoint));
    mFeatures = features;
}

// Draws a grouped row inside its border by shrinking x, y, w and h for the length of the call, so
// Draw can treat w and h as the content's size. The full rectangle must be put back before
// returning, since layout and hit tests use it, and each push needs its pop in reverse order.
void DialogWidget::Core_Draw() {
    if (!IsGrouped()) {
        CPU::Core_Draw();
        return;
    }
    if (Host().AppIsQuit() || !(mFeatures & kDrawn)) return;
    CPUDrawLink& draw = CPUDraw();
    const bool clipped = (mFeatures & kClipped) != 0;
    // The clip is set before the rectangle shrinks, so it covers the whole row with its border.
    if (clipped) {
        draw.PushClip();
        draw.Clip(x, y, w, h);
    }
    draw.PushTranslate();
    draw.PushColor();
    // The content lies inside the border the panel added around the row.
    const KespPoint border = (mPanel && mPanel->mDialog) ? mPanel->mDialog->mWidgetBorder : KespPoint();
    const KespRect whole(x, y, w, h);
    // With a border of 8, a row at x 10 and 200 wide draws its content from 18, 184 wide.
    x += border.x;
    y += border.y;
    w -= 2.0f * border.x;
    h -= 2.0f * border.y;
    // For a centred row, (0, 0) in Draw is the middle of the content instead of its corner.
    const KespPoint origin = (mFeatures & kCentered) ? KespPoint(x + w * 0.5f, y + h * 0.5f) : KespPoint(x, y);
    draw.Translate(origin.x, origin.y);
    SetCurrentCPU(this);
    mDrawTarget->Draw();
    if (mChildren) {
        // The panel moved the children by the border already, where they are
        // hit-tested: draw them from the whole row's corner.
        draw.PushTranslate();
        draw.Translate(-border.x, -border.y);
        mChildren->Draw();
        draw.PopTranslate();
    }
    // Drawing the children can leave another object current, so the row is set again for its
    // overlay.
    SetCurrentCPU(this);
    mDrawTarget->DrawOverlay();
    x = whole.x;
    y = whole.y;
    w = whole.w;
    h = whole.h;
    draw.PopColor();
    draw.PopTranslate();
    if (clipped) draw.PopClip();
    mNotYetDrawn = false;
}

// ---- DialogCheckbox ----

DialogCheckbox::DialogCheckbox(const String& label, bool* value) : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogCheckbox;
}

DialogCheckbox::~DialogCheckbox() = default;

void DialogCheckbox::Initialize() {
    DialogWidgetBundle* look = CurrentBundle();
    float frameWidth = 0.0f;
    if (look && look->mCheckboxSprites.mSize > 0) frameWidth = static_cast<float>(look->mCheckboxSprites[0].mWidth);
    // The label leaves room for the box and one border: a row 300 wide with a box of 24 and a
    // border of 8 wraps at 268.
    WrapAndMeasure(w - (frameWidth + CurrentWidgetBorder().x));
    SetCursor(kDialogWidgetClickableCursor);
}

void DialogCheckbox::Draw() {
    DialogWidgetSetColour(CurrentDialogFontColor());
    DialogWidgetDrawLabel(CurrentDialogFont(), mLabel, KespPoint(0.0f, 0.0f));
    DialogWidgetSetWhite();
    DialogWidgetBundle* look = CurrentBundle();
    // Frame 1 is the ticked box and frame 0 the empty one; a row with no bound bool shows the
    // empty one.
    const int frame = (mBoundValue && *mBoundValue) ? 1 : 0;
    if (!look || frame >= look->mCheckboxSprites.mSize) return;
    Sprite& box = look->mCheckboxSprites[frame];
    box.Center(w - static_cast<float>(box.mWidth) / 2.0f, h / 2.0f);
}

void DialogCheckbox::TouchStart(int px, int py) { DialogWidget::TouchStart(px, py); }

void DialogCheckbox::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (IsClick(px, py)) Activate();
}

void DialogCheckbox::Activate() {
    MakePanelDialogCurrent();
    PlayClick();
    // The value flips before the report, so a listener that reads it sees the new state.
    if (mBoundValue) *mBoundValue = !*mBoundValue;
    if (gCurrentDialog) gCurrentDialog->ChangedControl(this);
}

// ---- DialogButton ----

DialogButton::DialogButton(const String& label, bool arrow, CPU* target) : DialogWidget(label), mShowArrow(arrow) {
    mID = kGroupDialogButton;
    mNotifyTarget = target;
}

DialogButton::~DialogButton() = default;

void DialogButton::Initialize() {
    WrapAndMeasure(w);
    SetCursor(kDialogWidgetClickableCursor);
}

void DialogButton::Draw() {
    DialogWidgetSetColour(mColor);
    DialogWidgetDrawLabel(CurrentDialogFont(), mLabel, mTextOffset);
    DialogWidgetBundle* look = CurrentBundle();
    if (mShowArrow && look) {
        Sprite& arrow = look->mButtonArrow;
        arrow.Center(w - static_cast<float>(arrow.mWidth) / 2.0f, h / 2.0f);
    }
    DialogWidgetSetWhite();
}

void DialogButton::TouchStart(int px, int py) {
    DialogWidget::TouchStart(px, py);
    MakePanelDialogCurrent();
    // The sound comes when the touch lands, so the release clicks silently. Activate has no touch
    // before it and plays the sound itself.
    PlayClick();
}

void DialogButton::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (IsClick(px, py)) Click();
}

void DialogButton::Activate() {
    MakePanelDialogCurrent();
    PlayClick();
    Click();
}

void DialogButton::Click() {
    if (mNotifyTarget) {
        // A target takes the click alone: the dialog then hears of neither a click nor a change.
        mNotifyTarget->Notify(this);
        return;
    }
    if (!gCurrentDialog) return;
    gCurrentDialog->ClickControl(this);
    gCurrentDialog->ChangedControl(this);
}

// ---- DialogGroupHeader ----

DialogGroupHeader::DialogGroupHeader(const String& label, bool touchable) : DialogWidget(label) {
    mID = kGroupDialogGroupHeader;
    if (!touchable) {
        // Both flags are cleared so that touches pass through the header to whatever lies under
        // it.
        mFeatures &= static_cast<uint16_t>(~kHitTestable);
        FeaturesChanged();
        mFeatures &= static_cast<uint16_t>(~kHitsOutside);
        FeaturesChanged();
    }
}

DialogGroupHeader::~DialogGroupHeader() = default;

void DialogGroupHeader::Initialize() {
    DialogWidgetBundle* look = CurrentBundle();
    if (mColor.a < 0.0f && look) mColor = look->mHeaderColor;
    // The look's value font replaces any font set earlier. It must be chosen before measuring,
    // because Draw prints with the same font.
    if (look) mFont = &look->mValueFont;
    WrapAndMeasure(mFont, w);
}

void DialogGroupHeader::Draw() {
    DialogWidgetSetColour(mColor);
    DialogWidgetDrawLabel(mFont, mLabel, KespPoint(CurrentWidgetBorder().x, 0.0f));
    DialogWidgetSetWhite();
}

// ---- DialogNextPanel ----

DialogNextPanel::DialogNextPanel(const String& label, const String& value, DialogPanel* target)
    : DialogWidget(label), mTarget(target), mValueText(value) {
    mID = kGroupDialogNextPanel;
}

DialogNextPanel::~DialogNextPanel() = default;

void DialogNextPanel::Initialize() {
    WrapAndMeasure(w);
    SetCursor(kDialogWidgetClickableCursor);
}

void DialogNextPanel::Draw() {
    DialogWidgetSetColour(CurrentDialogFontColor());
    Font* font = CurrentDialogFont();
    DialogWidgetDrawLabel(font, mLabel, KespPoint(0.0f, 0.0f));
    DialogWidgetBundle* look = CurrentBundle();
    DialogWidgetSetColour(CurrentDialogClickableColor());
    if (look && font) {
        Sprite& arrow = look->mNextArrow;
        // The value ends where the arrow begins: in a row 300 wide, a text of 60 and an arrow of
        // 20 put it at 220.
        const float valueX = w - font->Width(StringUTF8(mValueText)) - static_cast<float>(arrow.mWidth);
        DialogWidgetDrawLabel(font, mValueText, KespPoint(valueX, 0.0f));
        arrow.Center(w - static_cast<float>(arrow.mWidth) / 2.0f, h / 2.0f);
    }
    DialogWidgetSetWhite();
}

void DialogNextPanel::TouchStart(int px, int py) {
    DialogWidget::TouchStart(px, py);
    MakePanelDialogCurrent();
    PlayClick();
}

void DialogNextPanel::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (!IsClick(px, py)) return;
    if (mPanel && mPanel->mDialog) mPanel->mDialog->NextPanel(mTarget);
}

void DialogNextPanel::Activate() {
    // The key path has no touch position to test, so it opens the target without the inside check
    // that TouchEnd makes.
    MakePanelDialogCurrent();
    PlayClick();
    if (mPanel && mPanel->mDialog) mPanel->mDialog->NextPanel(mTarget);
}

// ---- DialogGroupSpacer ----

DialogGroupSpacer::DialogGroupSpacer() : DialogWidget(String()) {}

DialogGroupSpacer::~DialogGroupSpacer() = default;

// The height is read here, so mHeight has to be set before Initialize runs.
void DialogGroupSpacer::Initialize() { h = mHeight; }
