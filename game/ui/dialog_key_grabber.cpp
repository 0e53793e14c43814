#include "game/ui/dialog_key_grabber.h"

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"
#include "engine/ui/kesp_key_grabber.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"

namespace {

constexpr int kDialogKeyGrabberClickableCursor = 2;
constexpr int kJustifyCentre = 0;
// The space between the cancel hint and the key box or the label.
constexpr float kHintGap = 10.0f;

void DialogKeyGrabberPlayLookClick() {
    DialogWidgetBundle* look = CurrentBundle();
    if (look && look->mClickSound) look->mClickSound->Play(1.0f);
}

// The row a grabber works for, taken off the grabber (null when detached).
DialogKeyGrabber* KeyRowOf(CPU* grabber) {
    if (grabber->mUserData.mSize == 0) return nullptr;
    return static_cast<DialogKeyGrabber*>(grabber->mUserData.mData[0]);
}

}  // namespace

void DrawGrabberRow(DialogWidget& row, bool grabbing, const char* prompt, const String& value) {
    Graphics* g = CPU::G();
    if (!g) return;
    const float w = row.w;
    const float h = row.h;
    Font* labelFont = CurrentDialogFont();
    g->SetColor(CurrentDialogFontColor());
    if (gCurrentDialog && labelFont) gCurrentDialog->DrawText(labelFont, row.mLabel, KespPoint());
    if (grabbing && gCurrentDialog && labelFont) {
        // Every key binds, Escape too: only a click ends the wait unbound.
        // Right-aligned before the box, never over the label.
        const String hint(kGrabberCancelHint);
        const float labelRight = labelFont->Width(StringUTF8(row.mLabel));
        const float hintX =
            std::max(labelRight + kHintGap, w - w / 3.0f - kHintGap - labelFont->Width(StringUTF8(hint)));
        g->SetColor(CurrentDialogClickableColor());
        gCurrentDialog->DrawText(labelFont, hint, KespPoint(hintX, 0.0f));
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DialogWidgetBundle* look = CurrentBundle();
    if (!look) return;
    // The box centred on the row, between the separators above and below.
    look->mKeyBox.DrawTelescopedH(w - w / 3.0f, (h - static_cast<float>(look->mKeyBox.mHeight)) / 2.0f, w / 3.0f);
    g->SetColor(look->mValueTextColor);
    g->PushTranslate();
    g->Translate(look->mValueTextOffset);
    // The prompt stands as long as the wait lasts.
    Font& font = look->mValueFont;
    const int32_t justify = font.mJustify;
    font.mJustify = kJustifyCentre;
    font.Draw(StringUTF8(grabbing ? String(prompt) : value), w - w / 6.0f, font.mLineHeight / 2.0f + h / 2.0f);
    font.mJustify = justify;
    g->PopTranslate();
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

DialogKeyGrabber::DialogKeyGrabber(const String& label, int* value) : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogKeyGrabber;
}

DialogKeyGrabber::~DialogKeyGrabber() {
    DetachGrabber(mGrabber);
    mGrabbing = false;
}

void DialogKeyGrabber::Initialize() {
    WrapAndMeasure(w);
    SetCursor(kDialogKeyGrabberClickableCursor);
}

void DialogKeyGrabber::Draw() {
    const String name = (mBoundValue && gInputPtr) ? gInputPtr->GetKeyName(*mBoundValue) : String();
    DrawGrabberRow(*this, mGrabbing, "PRESS A KEY", name);
}

void DialogKeyGrabber::TouchStart(int px, int py) {
    DialogWidget::TouchStart(px, py);
    MakePanelDialogCurrent();
    DialogKeyGrabberPlayLookClick();
}

void DialogKeyGrabber::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (IsClick(px, py)) Grab();
}

void DialogKeyGrabber::Activate() {
    if (mGrabbing) return;
    MakePanelDialogCurrent();
    DialogKeyGrabberPlayLookClick();
    Grab();
}

void DialogKeyGrabber::Grab() {
    // A second grab of the same row would leave the first one dangling.
    if (mGrabbing) return;
    if (gCurrentDialog) gCurrentDialog->ClickControl(this);
    mGrabbing = true;
    KeyGrabber* grabber = new KeyGrabber;
    AttachGrabber(grabber, &mGrabber, this);
    grabber->Go([](CPU* from) {
        DialogKeyGrabber* row = KeyRowOf(from);
        if (!row) return;
        from->mUserData.mData[0] = nullptr;
        from->mHook = nullptr;
        row->mGrabber = nullptr;
        const int result = from->mThrottleResult;
        if (result >= 0 && result < Input::kReadableKeys && row->mBoundValue) *row->mBoundValue = result;
        row->mGrabbing = false;
        DialogKeyGrabberPlayLookClick();
        if (gCurrentDialog) gCurrentDialog->ChangedControl(row);
    });
}
