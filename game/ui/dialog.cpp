/*
 * Runs a window of stacked panels in which one panel is current and another may be sliding in or
 * out. SetBundle or the first MakeNewPanel fixes the panel area, and Initialize then places the
 * two buttons and the slide step from it, so that order matters. NextPanel and PreviousPanel start
 * a slide by setting mSlide and mOtherPanel; Update moves both panels a step per call and ends the
 * slide. Button presses, the platform's back action and Navigate's back input meet in Notify.
 * Drawing goes frame, panels, edge shading and scroll marks, then title, with gCurrentDialog set
 * first so that the widgets find their look.
 */
#include "game/ui/dialog.h"

#include <algorithm>

#include "engine/foundation/host.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_widget.h"

// Set by MakeCurrent, by Core_Draw and before a row is activated, so between frames it is usually
// the dialog drawn last. It is null before the first of these and after that dialog is destroyed.
Dialog* gCurrentDialog = nullptr;
int gDialogDragMargin = 5;

namespace {

// The panel area of a dialog that never took a look: this far inside.
constexpr float kDefaultInset = 10.0f;
// The close button's strip: this far further in than the panel area, and
// this far from the area and from the dialog's bottom.
constexpr float kCloseInset = 50.0f;
constexpr float kCloseGap = 10.0f;
// The back button grows by this much on every side.
constexpr float kBackGrow = 10.0f;
// Height of the shading at the panel area's top and bottom edges.
constexpr float kShadeHeight = 10.0f;
// The scroll bar: this far right of the panel area, this wide; its thumb at
// least this long.
constexpr float kBarGap = 7.0f;
constexpr float kBarWidth = 5.0f;
constexpr float kThumbMinimum = 12.0f;
// The mark under a panel with rows below its view: a triangle this many
// units high (its rows 2 units narrower each), this far under the view.
constexpr int kMarkRows = 6;
constexpr float kMarkGap = 8.0f;

bool DialogIsQuit() { return Host().AppIsQuit(); }

void SwitchOff(CPU& cpu, uint16_t bit) {
    // The complement of a uint16_t is computed as an int, so it is cut back to 16 bits: bit 0x0004
    // gives the mask 0xFFFB, which clears that one feature.
    cpu.mFeatures &= static_cast<uint16_t>(~bit);
    cpu.FeaturesChanged();
}

void SwitchOn(CPU& cpu, uint16_t bit) {
    cpu.mFeatures |= bit;
    cpu.FeaturesChanged();
}

// Both slide directions call this before they focus the incoming panel, so it cannot undo a focus
// taken there.
void ReleaseKeyboard() { CPUApp().FocusKeyboard(nullptr); }

// The panel becomes the one the wheel scrolls.
void TakeWheel(DialogPanel* panel) {
    panel->mWheelAxis = KespPoint(0.0f, 1.0f);
    panel->FocusSpins(true);
}

// The font's text centred at (x, y).
void DialogDrawCentred(Font* font, const String& text, float x, float y) {
    // The font belongs to the bundle and is shared with other text, so its justification is put
    // back after the draw.
    const int32_t justify = font->mJustify;
    font->mJustify = 0;
    font->Draw(StringUTF8(text), x, y);
    font->mJustify = justify;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

Dialog::Dialog() {
    // The platform's back action reaches the newest registered dialog.
    FocusBackButton(true);
}

Dialog::~Dialog() {
    // Matches the Load in SetBundle. The bundle is used here, so it has to outlive the dialog.
    if (mBundle) mBundle->Unload(false);
    // The two buttons are members: the child list must not reach them once
    // they are gone.
    RemoveCPU(&mCloseButton);
    RemoveCPU(&mBackButton);
    // Nothing may read the look of a dialog that is gone.
    if (gCurrentDialog == this) gCurrentDialog = nullptr;
}

// ---------------------------------------------------------------------------
// The look and the panels

void Dialog::SetBundle(DialogWidgetBundle* bundle) {
    if (!bundle) return;
    mBundle = bundle;
    mBundle->Load();
    const AABBRect margins = mBundle->mPanelMargins;
    // x2 and y2 are added to the dialog's size and are not edges: with w = 400, x1 = 20 and x2 =
    // -40 the area is 360 wide and ends at 380. A later resize of the dialog does not update the
    // area.
    mPanelArea = KespRect(margins.x1, margins.y1, w + margins.x2, h + margins.y2);
    // The fonts are pointers into the bundle, while the colours and margins below are copies.
    mTitleFont = &mBundle->mTitleFont;
    mFont = &mBundle->mWidgetFont;
    mTitleColor = mBundle->mTitleColor;
    mFontColor = mBundle->mFontColor;
    mClickableColor = mBundle->mClickableColor;
    mWidgetBorder = mBundle->mWidgetBorder;
    mPanelMargin = mBundle->mPanelMargin;
}

DialogPanel* Dialog::MakeNewPanel(String title, bool makeCurrent) {
    // -1 is the stored default, so the exact comparison holds until an area is set. A 400 by 300
    // dialog then gets the area (10, 10, 380, 280), which later panels share.
    if (mPanelArea.w == -1.0f)
        mPanelArea = KespRect(kDefaultInset, kDefaultInset, w - 2.0f * kDefaultInset, h - 2.0f * kDefaultInset);
    DialogPanel* panel = new DialogPanel();
    panel->mDialog = this;
    panel->mTitle = title;
    panel->Resize(mPanelArea.x, mPanelArea.y, mPanelArea.w, mPanelArea.h);
    mPanels.Add(panel);
    AddCPU(panel);
    panel->Hide(true);
    // The panel becomes current at once, without a slide and without a push on mPanelStack, so
    // this adds no step for the back button to undo.
    if (makeCurrent) {
        panel->Hide(false);
        mCurrentPanel = panel;
        TakeWheel(panel);
    }
    return panel;
}

void Dialog::MakeCurrent() { gCurrentDialog = this; }

// ---------------------------------------------------------------------------
// Buttons

void Dialog::Initialize() {
    // With a 400 by 300 dialog and the area (20, 40, 360, 200), the button starts at (70, 250) and
    // is 260 wide and 40 high. The width mirrors the left inset about the dialog's middle, not the
    // area's.
    const float closeX = mPanelArea.x + kCloseInset;
    const float closeY = mPanelArea.y + mPanelArea.h + kCloseGap;
    mCloseButton.Resize(closeX, closeY, w - 2.0f * closeX, h - (closeY + kCloseGap));
    mCloseButton.mNotifyTarget = this;
    AddCPU(&mCloseButton);

    // A square as high as the title band above the panel area, in the dialog's top left corner. It
    // reports the press alone, so a press with its release slides back once.
    mBackButton.Resize(0.0f, 0.0f, mPanelArea.y, mPanelArea.y);
    mBackButton.mNotifyTarget = this;
    mBackButton.mNotifyOnPress = true;
    mBackButton.mNotifyOnRelease = false;
    mBackButton.mNotifyOnMove = false;
    mBackButton.mNotifyOnDrag = false;
    mBackButton.mNotifyOnDoublePress = false;
    AddCPU(&mBackButton);

    // Reads the rectangles set above, so it has to come after both Resize calls.
    SetupButtons();

    // Invisible and untouchable on the first panel.
    SwitchOff(mBackButton, kDrawn);
    SwitchOff(mBackButton, kHitTestable);

    // A slide covers a twentieth of the dialog's width per Update: 20 units when the dialog is 400
    // wide.
    mSlideStep = w / 20.0f;
    if (mCurrentPanel) mCurrentPanel->Focus();
}

void Dialog::SetupButtons() {
    // A dialog without a look has no button pictures: the buttons keep their
    // rectangles.
    if (!mBundle) return;
    Sound* click = mBundle->mClickSound;

    // The centre is taken before SetSprites and the corner is worked out afterwards from the size
    // the button then has, so it stays centred even if the pictures change that size. Centre (200,
    // 270), no offset and a size of 100 by 30 give the corner (150, 250), 5 units higher than
    // plain centring.
    KespPoint centre(mCloseButton.x + mCloseButton.w / 2.0f, mCloseButton.y + mCloseButton.h / 2.0f);
    mCloseButton.SetSprites(mBundle->mCloseButtonSprites);
    centre = centre + KespPoint(0.0f, -5.0f);
    const KespPoint at = centre + mBundle->mCloseButtonOffset - KespPoint(mCloseButton.w, mCloseButton.h) / 2.0f;
    mCloseButton.x = at.x;
    mCloseButton.y = at.y;
    mCloseButton.mPressSound = click;
    mCloseButton.mHoverSound = nullptr;
    mCloseButton.mReleaseSound = nullptr;

    mBackButton.SetSprites(mBundle->mBackButtonSprites);
    // The shift and the growth below add to the rectangle that Initialize has just set; running
    // this again without resetting it would move and enlarge the button further.
    const KespPoint shift = mBundle->mBackButtonOffset + KespPoint(25.0f, 25.0f);
    mBackButton.x += shift.x;
    mBackButton.y += shift.y;
    // Easier to hit; the sprite stays centred.
    mBackButton.x -= kBackGrow;
    mBackButton.y -= kBackGrow;
    mBackButton.w += 2.0f * kBackGrow;
    mBackButton.h += 2.0f * kBackGrow;
    mBackButton.mPressSound = click;
    mBackButton.mHoverSound = nullptr;
    mBackButton.mReleaseSound = nullptr;
}

void Dialog::Back() {
    // The back button's drawn flag doubles as the record that there is a panel to return to. Off,
    // the back action counts as the close button.
    if (mBackButton.IsFeature(kDrawn))
        Notify(&mBackButton);
    else
        Notify(&mCloseButton);
}

void Dialog::Notify(void* sender) {
    FocusKeyboard(false);
    if (sender == &mCloseButton) {
        // Done comes first in the test, so a subclass is asked even when mNoKillOnDone keeps the
        // dialog alive.
        if (Done() && !mNoKillOnDone) Kill();
    } else if (sender == &mBackButton) {
        PreviousPanel();
    }
}

// ---------------------------------------------------------------------------
// Slides

void Dialog::NextPanel(DialogPanel* panel) {
    // A null panel leaves the dialog as it was, with no slide started.
    if (!panel) return;
    ReleaseKeyboard();
    mSlide = -1;
    mOtherPanel = panel;
    if (mCurrentPanel) {
        // The leaving panel takes its first step here, ahead of the incoming one. Its left edge
        // stays put while width and content offset shrink together, so the content appears to move
        // out to the left.
        mCurrentPanel->w -= mSlideStep;
        mCurrentPanel->mContentOffset.x -= mSlideStep;
    }
    // The incoming panel starts with no width at the area's right edge; Update widens it
    // leftwards.
    panel->x = mPanelArea.x + mPanelArea.w;
    panel->w = 0.0f;
    panel->Hide(false);
    panel->Focus();
    // The child list ignores a panel that is already in it.
    AddCPU(panel);
}

void Dialog::PreviousPanel() {
    ReleaseKeyboard();
    // An empty stack means this is the first panel, so going back asks to close instead.
    if (mPanelStack.mTop == 0) {
        Notify(&mCloseButton);
        return;
    }
    mSlide = 1;
    // Going back, the roles swap at once: the leaving panel becomes mOtherPanel and the popped one
    // is current from the start. Going forward, mCurrentPanel changes when the slide ends. Either
    // way mSlideProgress measures the current panel.
    mOtherPanel = mCurrentPanel;
    if (mOtherPanel) {
        mOtherPanel->x += mSlideStep;
        mOtherPanel->w -= mSlideStep;
    }
    DialogPanel* previous = mPanelStack.Pop();
    mCurrentPanel = previous;
    if (previous) {
        previous->Hide(false);
        TakeWheel(previous);
        previous->Focus();
    }
    // The button goes as soon as the last panel is popped, while the slide is still running, so a
    // further back action closes the dialog.
    if (mPanelStack.mTop == 0) {
        SwitchOff(mBackButton, kDrawn);
        SwitchOff(mBackButton, kHitTestable);
    }
    *mBackButton.mDown = false;
}

void Dialog::Update() {
    if (mSlide == 0 || !mCurrentPanel) return;
    const float s = mSlideStep;
    const KespRect area = mPanelArea;
    DialogPanel* current = mCurrentPanel;
    if (mSlide == -1) {
        current->w -= s;
        current->mContentOffset.x -= s;
        mSlideProgress = current->w / area.w;
        if (mOtherPanel) {
            mOtherPanel->x -= s;
            mOtherPanel->w += s;
        }
        // With an area 380 wide and a step of 20, NextPanel leaves a width of 360 and 18 updates
        // bring it to 0. The incoming panel is then 360 wide, a step short, so it is set to the
        // exact area below.
        if (current->w <= 0.0f) {
            current->w = 0.0f;
            current->Hide(true);
            mSlide = 0;
            // Pushed with zero width and its content offset still shifted left, which is the state
            // the slide back grows it from.
            mPanelStack.Push(current);
            if (mOtherPanel) {
                mOtherPanel->x = area.x;
                mOtherPanel->w = area.w;
                mCurrentPanel = mOtherPanel;
                TakeWheel(mCurrentPanel);
            }
            SwitchOn(mBackButton, kDrawn);
            SwitchOn(mBackButton, kHitTestable);
        }
    } else {
        current->w += s;
        current->mContentOffset.x += s;
        mSlideProgress = current->w / area.w;
        if (mOtherPanel) {
            mOtherPanel->x += s;
            // The leaving panel had a step's lead from PreviousPanel, so it can run out of width
            // before the current one is full; the limit keeps it from going negative.
            mOtherPanel->w = std::max(0.0f, mOtherPanel->w - s);
        }
        // The last step may overshoot: an area of 370 with a step of 20 reaches 380. Width and
        // offset are therefore set to their exact resting values.
        if (current->w >= area.w) {
            current->w = area.w;
            current->mContentOffset.x = 0.0f;
            if (mOtherPanel) {
                mOtherPanel->x = 0.0f;
                mOtherPanel->w = 0.0f;
                mOtherPanel->Hide(true);
            }
            mSlide = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void Dialog::Core_Draw() {
    if (DialogIsQuit() || !(mFeatures & kDrawn)) return;
    gCurrentDialog = this;
    CPUDrawLink& draw = CPUDraw();
    // Read once, so the push here and the pop at the end match even if drawing changes the
    // feature.
    const bool clipped = (mFeatures & kClipped) != 0;
    if (clipped) {
        draw.PushClip();
        // Uses the dialog's position in its parent, so it has to come before the translation
        // below.
        draw.Clip(x, y, w, h);
    }
    draw.PushTranslate();
    draw.PushColor();
    if (mFeatures & kCentered)
        draw.Translate(x + w * 0.5f, y + h * 0.5f);
    else
        draw.Translate(x, y);
    CPU::SetCurrentCPU(this);
    mDrawTarget->Draw();
    if (mChildren) mChildren->Draw();
    // Drawing the children may have left another CPU current, so the dialog is set again before
    // its overlay and title.
    CPU::SetCurrentCPU(this);
    mDrawTarget->DrawOverlay();
    DrawTitle();
    draw.PopColor();
    draw.PopTranslate();
    if (clipped) draw.PopClip();
    mNotYetDrawn = false;
}

void Dialog::Draw() {
    if (!mBundle) return;
    if (mBundle->mFrameAllCorners)
        mBundle->mDialogFrame.DrawMagicBorderEX_AllCorners(0.0f, 0.0f, w, h, true);
    else
        mBundle->mDialogFrame.DrawMagicBorder(0.0f, 0.0f, w, h, true);
}

void Dialog::DrawOverlay() {
    Graphics* g = CPU::G();
    if (!g) return;
    const KespRect area = mPanelArea;
    const Color shade(0.0f, 0.0f, 0.0f, 0.5f);
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    // Drawn over the panels: dark at the area's top edge fading downwards, and the reverse at its
    // bottom edge, so rows seem to pass under the border.
    g->FillRectGradientV(8.0f, area.y, w - 16.0f, kShadeHeight, shade, clear);
    g->FillRectGradientV(8.0f, area.y + area.h - kShadeHeight, w - 16.0f, kShadeHeight, clear, shade);
    DrawScrollMarks();
}

void Dialog::DrawScrollMarks() {
    Graphics* g = CPU::G();
    DialogPanel* panel = mCurrentPanel;
    // During a slide the current panel's width and position are in motion, so the marks wait until
    // it rests.
    if (!g || !panel || mSlide != 0) return;
    const float content = panel->mSwipeAreaSize[1];
    const float view = panel->h;
    // Only the margins cut off: every row shows, nothing to tell.
    if (!(content > view) || !(view > 0.0f) || !(panel->MoreAbove() || panel->MoreBelow())) return;
    // The bar spans the view, beside the panel area.
    const float barX = mPanelArea.x + mPanelArea.w + kBarGap;
    Color track = mFontColor;
    track.a *= 0.25f;
    g->SetColor(track);
    g->FillRect(barX, panel->y, kBarWidth, view);
    // The thumb takes the same share of the bar as the view does of the content. A view of 200 on
    // content of 500 gives a thumb of 80 and a travel of 120; scrolled by 150 of the possible 300,
    // it sits 60 down. The check above keeps both divisors positive.
    const float thumb = std::max(kThumbMinimum, view * view / content);
    const float travel = view - thumb;
    // Clamped so that a scroll position beyond either end does not push the thumb off the bar.
    const float share = std::clamp(panel->mScroll.y / (content - view), 0.0f, 1.0f);
    g->SetColor(mTitleColor);
    g->FillRect(barX, panel->y + travel * share, kBarWidth, thumb);
    // Rows below: a triangle pointing down under the view, where it fits.
    const float markTop = panel->y + view + kMarkGap;
    if (panel->MoreBelow() && markTop + static_cast<float>(kMarkRows) <= mPanelArea.y + mPanelArea.h) {
        const float centre = panel->x + panel->w / 2.0f;
        for (int row = 0; row < kMarkRows; ++row) {
            // Half widths run 11, 9, 7 down to 1, so the rows are 22 to 2 units wide about the
            // panel's centre.
            const float half = static_cast<float>(kMarkRows - row) * 2.0f - 1.0f;
            g->FillRect(centre - half, markTop + static_cast<float>(row), 2.0f * half, 1.0f);
        }
    }
    // The draw colour outlives this call, so white is restored for whatever is drawn next.
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Dialog::DrawFocus(const KespRect&) {}

// ---------------------------------------------------------------------------
// Keys and pads

bool Dialog::RowBusy() {
    if (!mCurrentPanel) return false;
    PointerList<DialogWidget*>& rows = mCurrentPanel->mWidgets;
    for (int i = 0; i < rows.mCount; ++i)
        if (rows.mItems[i] && rows.mItems[i]->IsBusy()) return true;
    return false;
}

Dialog::NavResult Dialog::Navigate(Navigation input) {
    if (mSlide != 0 || RowBusy()) return kNavIgnored;
    // Handled before the panel is looked up, so a dialog without a current panel can still be
    // closed by key.
    if (input == kNavBack) {
        Back();
        return kNavActed;
    }
    DialogPanel* panel = mCurrentPanel;
    if (!panel) return kNavIgnored;
    DialogWidget* row = panel->FocusedRow();
    switch (input) {
        case kNavUp:
        case kNavDown:
            return panel->MoveFocus(input == kNavUp ? -1 : 1) ? kNavMoved : kNavIgnored;
        case kNavLeft:
        case kNavRight:
            if (!row) return kNavIgnored;
            // Scrolls first, so the row is in view when its value changes. The scroll stays even
            // if Step refuses and the input is reported as ignored.
            panel->ScrollToFocus();
            return row->Step(input == kNavLeft ? -1 : 1) ? kNavActed : kNavIgnored;
        case kNavActivate:
            if (!row) return kNavIgnored;
            panel->ScrollToFocus();
            // Input arrives outside Core_Draw, when another dialog may have drawn last; the row
            // has to find this dialog's look while it acts.
            gCurrentDialog = this;
            row->Activate();
            return kNavActed;
        default:
            return kNavIgnored;
    }
}

void Dialog::DrawTitle() {
    if (!mCurrentPanel || !mTitleFont) return;
    Graphics* g = CPU::G();
    if (!g) return;
    const KespRect area = mPanelArea;
    g->PushTranslate();
    if (mBundle) g->Translate(mBundle->mTitleOffset);
    // The current panel's share of the area: it falls from 1 to 0 going forward and rises from 0
    // to 1 going back, so the same formulas serve both directions. At rest the title is opaque and
    // centred.
    const float p = mSlide != 0 ? mSlideProgress : 1.0f;
    // The baseline: the text is centred in the band above the panel area.
    const float ty = area.y / 2.0f + mTitleFont->mLineHeight / 2.0f;

    Color colour = mTitleColor;
    colour.a = colour.a * p * p;
    g->SetColor(colour);
    // The title drifts left by up to a third of the area as it fades. With an area 300 wide and p
    // = 0.5 it is 50 left of centre at a quarter of its opacity.
    DialogDrawCentred(mTitleFont, mCurrentPanel->mTitle, w / 2.0f + (1.0f - p) * area.w / -3.0f, ty);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    if (mSlide != 0 && mOtherPanel) {
        // The other panel's title mirrors this on the right, so the two cross over: at q = 0.5 it
        // is 50 right of centre, also at a quarter.
        const float q = 1.0f - p;
        colour = mTitleColor;
        colour.a = colour.a * q * q;
        g->SetColor(colour);
        DialogDrawCentred(mTitleFont, mOtherPanel->mTitle, w / 2.0f + (1.0f - q) * area.w / 3.0f, ty);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    g->PopTranslate();
}

void Dialog::DrawText(Font* font, const String& text, KespPoint point) {
    if (!font) return;
    // The point is the top of the line, while the font draws from the baseline, hence the added
    // line height.
    font->Draw(StringUTF8(text), point.x, point.y + font->mLineHeight);
}

// ---------------------------------------------------------------------------
// The current dialog

Dialog* CurrentDialog() { return gCurrentDialog; }
// Null without a current dialog, and also when that dialog has taken no look, so callers have to
// check. The colours fall back to white and the border to a default point.
Font* CurrentDialogFont() { return gCurrentDialog ? gCurrentDialog->mFont : nullptr; }
Color CurrentDialogFontColor() { return gCurrentDialog ? gCurrentDialog->mFontColor : Color(1.0f, 1.0f, 1.0f, 1.0f); }
Color CurrentDialogClickableColor() {
    return gCurrentDialog ? gCurrentDialog->mClickableColor : Color(1.0f, 1.0f, 1.0f, 1.0f);
}
KespPoint CurrentWidgetBorder() { return gCurrentDialog ? gCurrentDialog->mWidgetBorder : KespPoint(); }
DialogWidgetBundle* CurrentBundle() { return gCurrentDialog ? gCurrentDialog->mBundle : nullptr; }
void SetDialogDragMargin(int margin) { gDialogDragMargin = margin; }
