/*
 * Puts a question or notice over the game and turns whatever input answers it into one word. GoX
 * and GoNoThrottle set the answer mode, then Show lays the box out, attaches its buttons and adds
 * it to gApp. Button notifications, pad presses and keys meet in Notify, which maps a button's
 * address to "YES" or "NO" for Click to deliver. Layout keeps the box rectangle and button
 * positions that both drawing passes and the outside-touch test read.
 */
#include "game/app/msg_box.h"

#include <utility>

#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"

PointerList<MsgBox*> gMsgBoxList;

namespace {

// The outline colour the text is drawn in under its white face.
const Color kMsgBoxOutline(0.18f, 0.73f, 0.8f, 1.0f);

// Draws the text with the font centred on x, restoring its justification.
void MsgBoxDrawCentred(Font& font, const String& text, float x, float y) {
    // The fonts belong to the shared play sheet, so a changed justification would carry over to
    // other text.
    const int32_t justify = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(text), x, y);
    font.mJustify = justify;
}

// Gives the button its tall touch strip centred on the point, the box as its
// target and the click sound on press only.
void PlaceButton(Button& button, MsgBox* box, KespPoint centre) {
    // The size comes first because the position is worked out from w and h: a centre x of 303 with
    // width 118 gives x = 244.
    button.Size(MsgBox::kButtonWidth, MsgBox::kButtonHeight);
    button.mNotifyTarget = box;
    button.mPressSound = &gApp.mSoundTable.mClick;
    button.mHoverSound = nullptr;
    button.mReleaseSound = nullptr;
    button.x = centre.x - button.w * 0.5f;
    button.y = centre.y - button.h * 0.5f;
}

}  // namespace

MsgBox::MsgBox() {
    gMsgBoxList.Add(this);
    FocusBackButton(true);
}

MsgBox::~MsgBox() {
    // The buttons are members: they leave the child list before they go.
    RemoveCPU(&mFirstButton);
    RemoveCPU(&mSecondButton);
    // The third button is never added here, nor is the second in a one-button box, so this relies
    // on RemoveCPU accepting a CPU that is no child.
    RemoveCPU(&mThirdButton);
    gMsgBoxList.Remove(this);
}

KespPoint MsgBox::Centre(const Button& button) {
    return KespPoint(button.x + button.w * 0.5f, button.y + button.h * 0.5f);
}

void MsgBox::GoX(String text, KespPoint centre, bool twoButtons, std::function<void(String)> onAnswer) {
    mOnAnswer = std::move(onAnswer);
    mCloseAnswersNo = true;
    Show(text, centre, twoButtons);
}

void MsgBox::GoNoThrottle(String text, KespPoint centre, bool twoButtons) {
    mCloseAnswersNo = false;
    mOnAnswer = nullptr;
    Show(text, centre, twoButtons);
}

void MsgBox::Show(String text, KespPoint centre, bool twoButtons) {
    // Set before Layout, which reads it to place one button or two.
    mTwoButtons = twoButtons;
    mShownUpdate = gApp.mUpdateCount;
    gApp.mSoundTable.mMenu.Play(1.0f);
    Layout(text, centre);
    AddCPU(&mFirstButton);
    if (twoButtons) AddCPU(&mSecondButton);
    gApp.AddCPU(this);
}

// A wrapped text measuring 300 by 60 about (368, 207) gives a box of 440 by 280 at (148, 67). The
// button row is then at 347 - 90 = 257, with centres at x 303 and 433; the strips are 118 wide,
// which leaves 12 between them.
void MsgBox::Layout(String text, KespPoint centre) {
    Font& font = gApp.mPlaySheet.mFont5;
    mText = font.Wrap(StringUTF8(text), kWrapWidth);
    const KespRect bounds = font.GetBoundingRect(StringUTF8(mText), 0.0f, 0.0f, font.mJustify);
    const float bw = bounds.w + kExtraWidth;
    const float bh = bounds.h + kExtraHeight;
    mBox = KespRect(centre.x - bw * 0.5f, centre.y - bh * 0.5f, bw, bh);

    const float middle = mBox.x + mBox.w * 0.5f;
    const float row = (mBox.y + mBox.h) - kButtonRaise;
    if (mTwoButtons) {
        PlaceButton(mFirstButton, this, KespPoint(middle - kButtonSpread, row));
        PlaceButton(mSecondButton, this, KespPoint(middle + kButtonSpread, row));
    } else {
        PlaceButton(mFirstButton, this, KespPoint(middle, row));
        mSecondButton.Resize(0.0f, 0.0f, -1.0f, -1.0f);
    }
}

// The centre is taken back from the current box, so the box grows or shrinks in place. The number
// of buttons, the callback and mShownUpdate stay as they were.
void MsgBox::Retext(String text) { Layout(text, KespPoint(mBox.x + mBox.w * 0.5f, mBox.y + mBox.h * 0.5f)); }

void MsgBox::Click(String answer) {
    // The callback runs before Kill, so the box is not yet killed by this click while the callback
    // works.
    if (mOnAnswer) mOnAnswer(answer);
    Kill();
}

void MsgBox::Update() {
    const bool pad = PadUIActive();
    // A key that went down in the update that showed the box was meant for
    // the screen that showed it.
    const bool keys = KeyUIActive() && IsNewestScreen(this) && gApp.mUpdateCount != mShownUpdate;
    if (!pad && !keys) return;
    // A pad's press also presses the keys bound to it: a key and the pad in
    // one update count once.
    int32_t direction = keys ? KeyUIDirection() : kPadNone;
    const int32_t padDirection = pad ? PadUIDirection() : kPadNone;
    // The key's direction wins; the pad's counts only when no key gave one, so the focus moves at
    // most once per update.
    if (direction == kPadNone) direction = padDirection;
    if (mTwoButtons) {
        // mPadOnFirst starts false, so a two-button box opens with the focus on "NO". The focus
        // doesn't wrap, and the click sounds only when it really moves.
        if (direction == kPadRight && mPadOnFirst) {
            mPadOnFirst = false;
            gApp.mSoundTable.mClick.Play(1.0f);
        } else if (direction == kPadLeft && !mPadOnFirst) {
            mPadOnFirst = true;
            gApp.mSoundTable.mClick.Play(1.0f);
        }
    }
    const bool padConfirm = pad && PadUIPressed(0);
    const bool keyConfirm = keys && KeyUIConfirm();
    if (padConfirm || keyConfirm) {
        // With one button the focus flag is ignored, so confirming answers "YES".
        Notify((mPadOnFirst || !mTwoButtons) ? &mFirstButton : &mSecondButton);
    } else if (pad && PadUIPressed(1)) {
        // The pad's button 1 answers "NO" even in a one-button box, where the second button isn't
        // shown.
        Notify(&mSecondButton);
    }
}

void MsgBox::Draw() {
    Graphics* g = G();
    if (!g) return;
    g->SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    g->FillRect(0.0f, 0.0f, w, h);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Sprite& frame = gApp.mPlaySheet.mBoxFrame;
    frame.DrawMagicBorderEX_AllCorners(mBox.x, mBox.y + 5.0f, mBox.w, mBox.h, true);
    frame.DrawMagicBorderEX_AllCorners(mBox.x, mBox.y, mBox.w, mBox.h, true);

    const float cx = mBox.x + mBox.w * 0.5f;
    // Of the 220 that Layout adds to the text's height, 80 lie above this line.
    const float ty = mBox.y + 80.0f;
    g->SetColor(kMsgBoxOutline);
    MsgBoxDrawCentred(gApp.mPlaySheet.mFont8, mText, cx, ty);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    MsgBoxDrawCentred(gApp.mPlaySheet.mFont5, mText, cx, ty);
}

void MsgBox::DrawOverlay() {
    Graphics* g = G();
    if (!g) return;
    g->PushTranslate();
    // Moves only the pictures and the focus mark; the touch strips stay where Layout put them.
    g->Translate(2.0f, -9.0f);
    Bundle_Play& sheet = gApp.mPlaySheet;
    const KespPoint first = Centre(mFirstButton);
    // A pressed button's picture sits 10 lower; the focus mark keeps to the undropped centre.
    const float firstDrop = *mFirstButton.mDown ? 10.0f : 0.0f;
    if (mTwoButtons) {
        const KespPoint second = Centre(mSecondButton);
        const float secondDrop = *mSecondButton.mDown ? 10.0f : 0.0f;
        sheet.mButtonYes.Center(first.x, first.y + firstDrop);
        sheet.mButtonNo.Center(second.x, second.y + secondDrop);
        if (PadUIActive() || KeyUIActive()) {
            if (mPadOnFirst)
                DrawPadFocus(sheet.mButtonYes, first);
            else
                DrawPadFocus(sheet.mButtonNo, second);
        }
    } else {
        sheet.mButtonOk.Center(first.x, first.y + firstDrop);
        if (PadUIActive() || KeyUIActive()) DrawPadFocus(sheet.mButtonOk, first);
    }
    g->PopTranslate();
}

void MsgBox::Notify(void* payload) {
    if (payload == &mFirstButton)
        Click(String("YES"));
    else if (payload == &mSecondButton || payload == &mThirdButton)
        Click(String("NO"));
    // Click has already killed the box for its own buttons; for another payload this closes it
    // without an answer.
    Kill();
}

void MsgBox::Back() { Kill(); }

void MsgBox::TouchStart(int px, int py) {
    // Touches within the frame never close the box here; its buttons report through Notify.
    if (mBox.ContainsPoint(static_cast<float>(px), static_cast<float>(py))) return;
    if (mCloseAnswersNo) Click(String("NO"));
    Kill();
}

bool IsMsgBoxActive() { return gMsgBoxList.mCount > 0; }
