#include "game/app/pick_controls.h"

#include <string>

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/ui/kesp_input.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/bundles/ink_colours.h"
#include "game/levels/game.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"

namespace {

// Indices into MyApp::mKeyBindings and their setting names.
enum KeyAction {
    kPickControlsZoomIn,
    kPickControlsZoomOut,
    kPickControlsLeft,
    kPickControlsRight,
    kUp,
    kDown,
    kPickControlsJump,
    kPickControlsShoot,
    kPickControlsRocket,
    kPickControlsRocketUp,
    kPickControlsMenu,
    kPickControlsMap
};
const char* const kKeyNames[12] = {"Controls.ZoomIn", "Controls.ZoomOut",  "Controls.Left", "Controls.Right",
                                   "Controls.Up",     "Controls.Down",     "Controls.Jump", "Controls.Shoot",
                                   "Controls.Rocket", "Controls.RocketUp", "Controls.Menu", "Controls.Map"};

// The keys that pick, in the order they are looked at: the arrow keys,
// Enter (and the keypad's), Space, Escape, then W, A, S and D.
const int kPickKeys[] = {80, 79, 82, 81, 40, 88, 44, 41, 26, 4, 22, 7};
// The pad's confirm and back buttons.
constexpr int kPickControlsPadConfirm = 0;
constexpr int kPickControlsPadBack = 1;
// The highlight frame stands this far outside a side's picture.
constexpr float kFrameMargin = 6.0f;

void Bind(int action, int key) {
    gApp.mKeyBindings[action] = key;
    gApp.mSettings.SetInt(String(kKeyNames[action]), key);
}

// A label twice at the same place: the outline font in the outline ink, then
// its partner in the face colour, centred, as the menu pages draw headings.
void PickControlsDrawLabel(const char* text, float x, float y, Font& colourFont, Font& whiteFont, const Color& face) {
    Graphics& g = gApp.mGraphics;
    const int32_t savedColour = colourFont.mJustify;
    colourFont.mJustify = 0;
    g.SetColor(InkColour(art::kOutline));
    colourFont.Draw(StringUTF8(text), x, y);
    colourFont.mJustify = savedColour;
    const int32_t savedWhite = whiteFont.mJustify;
    whiteFont.mJustify = 0;
    g.SetColor(face);
    whiteFont.Draw(StringUTF8(text), x, y);
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    whiteFont.mJustify = savedWhite;
}

}  // namespace

PickControls::PickControls() {
    gBundle_Controls = &mSheet;
    mSheet.Load();
    Size();
    gApp.mSoundTable.mAlert.Play(1.0f);
}

PickControls::~PickControls() { mSheet.Unload(true); }

PickLayout PickLayoutOfKey(int scancode) {
    switch (scancode) {
        case 80:  // Left
        case 79:  // Right
        case 82:  // Up
        case 81:  // Down
        case 40:  // Enter
        case 88:  // the keypad's Enter
        case 44:  // Space
        case 41:  // Escape: the screen's way on, with the keys Enter takes
            return kPickArrows;
        case 26:  // W
        case 4:   // A
        case 22:  // S
        case 7:   // D
            return kPickLetters;
        default:
            return kPickNone;
    }
}

void PickControls::Update() {
    if (IsKilled()) return;
    if (mPicked != kPickNone) {
        AfterPick();
        return;
    }
    PickLayout layout = kPickNone;
    if (gInputPtr)
        for (int key : kPickKeys)
            if (gInputPtr->KeyPressed(key)) {
                layout = PickLayoutOfKey(key);
                break;
            }
    if (layout == kPickNone && (PadUIPressed(kPickControlsPadConfirm) || PadUIPressed(kPickControlsPadBack)))
        layout = kPickArrows;
    if (layout != kPickNone) Pick(layout == kPickLetters);
}

void PickControls::Draw() {
    const Color back = InkColour(art::kNightDark);
    gApp.mGraphics.Clear(back.r, back.g, back.b, 1.0f);
    const KespPoint left(150.0f, h / 2.0f);
    const KespPoint right(w - 150.0f, h / 2.0f);
    mSheet.mSprite1.Center(left.x, left.y);
    mSheet.mSprite2.Center(right.x, right.y);
    // The side a click would pick where the pointer is; before the pointer
    // moved, the side Enter picks.
    const bool pointerRight =
        mPicked != kPickNone ? mPicked == kPickLetters : mPointerX >= 0 && static_cast<float>(mPointerX) > w * 0.5f;
    const Sprite& lit = pointerRight ? mSheet.mSprite2 : mSheet.mSprite1;
    const KespPoint at = pointerRight ? right : left;
    const float frameW = static_cast<float>(lit.mWidth) + 2.0f * kFrameMargin;
    const float frameH = static_cast<float>(lit.mHeight) + 2.0f * kFrameMargin;
    DrawPadFrame(KespRect(at.x - frameW / 2.0f, at.y - frameH / 2.0f, frameW, frameH));

    Bundle_Play& play = gApp.mPlaySheet;
    PickControlsDrawLabel("CHOOSE YOUR CONTROLS!", w / 2.0f, 30.0f, play.mFont9, play.mFont6,
                          InkColour(art::kGoldLight));
    // Once picked: which, and that the game goes on.
    const char* hint = mPicked == kPickArrows    ? "Arrow keys chosen: the game is starting..."
                       : mPicked == kPickLetters ? "W, A, S, D chosen: the game is starting..."
                                                 : "Click a side or press its keys";
    PickControlsDrawLabel(hint, w / 2.0f, 56.0f, play.mFont8, play.mFont5,
                          InkColour(mPicked != kPickNone ? art::kGoldLight : art::kWhite));
    if (mPicked != kPickNone) mShownPicked = true;
    const float captionY = h / 2.0f + static_cast<float>(mSheet.mSprite1.mHeight) / 2.0f + kFrameMargin + 18.0f;
    PickControlsDrawLabel("ARROW KEYS, ENTER OR ESC", left.x, captionY, play.mFont8, play.mFont5,
                          InkColour(art::kSteelLight));
    PickControlsDrawLabel("W, A, S OR D", right.x, captionY, play.mFont8, play.mFont5, InkColour(art::kSteelLight));
    PickControlsDrawLabel("(You can customize this in settings)", w / 2.0f, h - 15.0f, play.mFont8, play.mFont5,
                          InkColour(art::kSteelLight));
    // Why the chooser shows again: the settings file could not be read (the
    // title says where it is in full).
    if (!gApp.mSettingsNote.empty()) {
        const std::string aside = gApp.mSettingsAside.substr(gApp.mSettingsAside.find_last_of('/') + 1);
        const std::string second = aside.empty() ? "left as it is; nothing is written" : "kept as " + aside;
        PickControlsDrawLabel(
            aside.empty() ? "Your settings file can't be read:" : "Your settings file couldn't be read:", w / 2.0f,
            80.0f, play.mFont8, play.mFont5, InkColour(art::kGoldLight));
        PickControlsDrawLabel(second.c_str(), w / 2.0f, 97.0f, play.mFont8, play.mFont5, InkColour(art::kGoldLight));
    }
}

void PickControls::TouchMove(int x, int y) {
    (void)y;
    mPointerX = x;
}

void PickControls::TouchStart(int x, int y) {
    (void)y;
    Pick(static_cast<float>(x) > w * 0.5f);
}

void PickControls::Pick(bool letters) {
    if (IsKilled() || mPicked != kPickNone) return;
    Bind(kPickControlsZoomIn, 75);
    Bind(kPickControlsZoomOut, 78);
    Bind(kPickControlsJump, 44);
    Bind(kPickControlsShoot, 27);
    Bind(kPickControlsRocket, 6);
    Bind(kPickControlsRocketUp, 25);
    Bind(kPickControlsMenu, 41);
    Bind(kPickControlsMap, 43);
    gApp.mPickControls = false;
    gApp.mSettings.SetBool(String("Controls.Pick"), false);
    if (letters) {
        Bind(kPickControlsShoot, 13);
        Bind(kPickControlsRocket, 15);
        Bind(kPickControlsRocketUp, 12);
        Bind(kPickControlsLeft, 4);
        Bind(kPickControlsRight, 7);
        Bind(kUp, 26);
        Bind(kDown, 22);
    } else {
        Bind(kPickControlsLeft, 80);
        Bind(kPickControlsRight, 79);
        Bind(kUp, 82);
        Bind(kDown, 81);
    }
    gApp.mSoundTable.mClick.Play(1.0f);
    gApp.mSettings.Save(String());
    // Without the menus the first screen comes at once.
    if (!WebMenuEnabled()) {
        ThrottleRelease(0);
        Kill();
        return;
    }
    mPicked = letters ? kPickLetters : kPickArrows;
    mPickedAt = gApp.mUpdateCount;
}

void PickControls::AfterPick() {
    // The wait ends once a frame showed the pick (or two updates later where
    // nothing is drawn): the menus' start may hold the window a while.
    if (!mReleased) {
        if (!mShownPicked && gApp.mUpdateCount - mPickedAt < 2) return;
        mReleased = true;
        ThrottleRelease(0);
    }
    if (gApp.IsQuit() || !gWebMenuBridge || gGame || gWebMenuBridge->ShowsReadyPage()) Kill();
}

void PickControls::Go(CPU::Callback completion) {
    PickControls* chooser = new PickControls;
    gApp.AddCPU(chooser);
    chooser->Throttle(completion, false, false);
}

void PickArrowKeys() {
    if (!gApp.mChildren) return;
    for (int i = 0; i < gApp.mChildren->mCount; ++i) {
        auto* chooser = dynamic_cast<PickControls*>(gApp.mChildren->At(i));
        if (chooser && !chooser->IsKilled()) chooser->TouchStart(0, 0);
    }
}
