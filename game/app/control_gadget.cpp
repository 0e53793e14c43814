/*
 * Lets the player drag the on-screen controls about a black page and keeps the result. Draw and
 * the touch methods share the application's control positions, so a drag shows in the next drawing
 * without any copying. TouchStart picks a control and remembers where it was held, TouchMove moves
 * it, and TouchEnd either drops it or, if none was held, may save and close. mGrabbed carries this
 * state between the calls, with -1 meaning no control.
 */
#include "game/app/control_gadget.h"

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/levels/game_services.h"

namespace {

constexpr Color kControlGadgetLabelColour(0.18f, 0.73f, 0.8f, 1.0f);

// Both lines centred, first in font 8 in the label colour, then in font 5 in
// white, the justification saved, set and restored.
void DrawLines(const char* first, const char* second, float x, float y1, float y2) {
    Graphics& g = gApp.mGraphics;
    Font* fonts[2] = {&gApp.mPlaySheet.mFont8, &gApp.mPlaySheet.mFont5};
    const Color colours[2] = {kControlGadgetLabelColour, Color()};
    // The second pass draws the same text at the same places, so the white font lies over the
    // coloured one.
    for (int pass = 0; pass < 2; ++pass) {
        Font& font = *fonts[pass];
        g.SetColor(colours[pass]);
        const int32_t saved = font.mJustify;
        font.mJustify = 0;
        font.Draw(StringUTF8(first), x, y1);
        font.Draw(StringUTF8(second), x, y2);
        font.mJustify = saved;
    }
}

}  // namespace

ControlGadget::ControlGadget() {
    mGrabbed = -1;
    gControlGadget = this;
    Size();
    // The sizes are read once here and later serve TouchStart as hit areas, so each control can be
    // grabbed over the full size of its picture.
    for (int i = 0; i < kControlCount; ++i) {
        const Sprite& s = SpriteOf(i);
        mHalfSizes[i] = KespPoint(static_cast<float>(s.mWidth) * 0.5f, static_cast<float>(s.mHeight) * 0.5f);
    }
}

ControlGadget::~ControlGadget() {
    // Cleared only while it still names this editor, so that destroying an older one doesn't lose
    // a newer one.
    if (gControlGadget == this) gControlGadget = nullptr;
}

ControlGadget* ControlGadget::Open() {
    ControlGadget* editor = new ControlGadget;
    gApp.AddCPU(editor);
    return editor;
}

Sprite& ControlGadget::SpriteOf(int control) {
    Bundle_Play& play = gApp.mPlaySheet;
    switch (control) {
        case 0:
            return play.mSprite26;
        case 1:
            return play.mSprite25;
        case 2:
            return play.mSprite29;
        case 3:
            return play.mSprite27;
        default:
            return play.mSprite28;
    }
}

// Half of 168 by 38 is 84 by 19, which centres the area on the page at whatever size it has.
KespRect ControlGadget::FinishArea() const { return KespRect(w * 0.5f - 84.0f, h * 0.5f - 19.0f, 168.0f, 38.0f); }

void ControlGadget::Initialize() { KeepInSafeArea(this); }

void ControlGadget::Update() {}

void ControlGadget::Draw() {
    Graphics& g = gApp.mGraphics;
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    gApp.mPlaySheet.mSprite140.DrawScaled(w * 0.5f, h * 0.5f, 2.0f);
    g.Translate(0.0f, 45.0f);
    const float cx = w * 0.5f;
    DrawLines("TOUCH AND DRAG TO", "MOVE CONTROLS", cx, 80.0f, 96.0f);
    DrawLines("TOUCH HERE", "WHEN FINISHED", cx, 120.0f, 136.0f);
    // The controls stand 10 units below their stored centres.
    g.Translate(0.0f, -35.0f);
    for (int i = 0; i < kControlCount; ++i) {
        if (i == 0 && !gApp.mUseJoypad) continue;
        g.SetColor(1.0f, 1.0f, 1.0f, i == mGrabbed ? 1.0f : 0.75f);
        SpriteOf(i).Center(gApp.mControlPositions[i]);
    }
}

void ControlGadget::TouchStart(int x, int y) {
    mGrabbed = -1;
    const KespPoint at(static_cast<float>(x), static_cast<float>(y));
    // Starts at 1 without the joypad, matching what Draw leaves out. The loop doesn't stop at the
    // first hit: where controls overlap the highest index wins, which is also the one drawn last
    // and so on top.
    for (int i = gApp.mUseJoypad ? 0 : 1; i < kControlCount; ++i) {
        const KespPoint centre = gApp.mControlPositions[i];
        const KespPoint half = mHalfSizes[i];
        const KespRect area(centre.x - half.x, centre.y - half.y, 2.0f * half.x, 2.0f * half.y);
        if (area.ContainsPoint(at)) {
            // Keeps the distance from finger to centre so the control doesn't jump under the
            // finger. With the centre at x 100 and a touch at 90 the offset is 10, and a move to
            // 95 puts the centre at 105.
            mGrabOffset = KespPoint(centre.x - at.x, centre.y - at.y);
            mGrabbed = i;
        }
    }
}

void ControlGadget::TouchMove(int x, int y) {
    if (mGrabbed < 0 || mGrabbed >= kControlCount) return;
    gApp.mControlPositions[mGrabbed] =
        KespPoint(static_cast<float>(x) + mGrabOffset.x, static_cast<float>(y) + mGrabOffset.y);
}

void ControlGadget::TouchEnd(int x, int y) {
    // A drag that happens to end in the finish area only drops its control, because mGrabbed is
    // then not -1. Positions are saved here and not during the drag.
    if (mGrabbed == -1 && FinishArea().ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
        gApp.SaveGameData();
        Kill();
        return;
    }
    mGrabbed = -1;
}
