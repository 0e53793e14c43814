#include "game/app/pick_controls.h"

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "game/app/my_app.h"
#include "game/bundles/ink_colours.h"

namespace {

// Indices into MyApp::mKeyBindings and their setting names.
enum KeyAction { kZoomIn, kZoomOut, kLeft, kRight, kUp, kDown, kJump, kShoot, kRocket, kRocketUp, kMenu, kMap };
const char* const kKeyNames[12] = {"Controls.ZoomIn", "Controls.ZoomOut",  "Controls.Left", "Controls.Right",
                                   "Controls.Up",     "Controls.Down",     "Controls.Jump", "Controls.Shoot",
                                   "Controls.Rocket", "Controls.RocketUp", "Controls.Menu", "Controls.Map"};

void Bind(int action, int key) {
    gApp.mKeyBindings[action] = key;
    gApp.mSettings.SetInt(String(kKeyNames[action]), key);
}

// A label twice at the same place: the outline font in the outline ink, then
// its partner in the face colour, centred, as the menu pages draw headings.
void DrawLabel(const char* text, float x, float y, Font& colourFont, Font& whiteFont, const Color& face) {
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

void PickControls::Draw() {
    const Color back = InkColour(art::kNightDark);
    gApp.mGraphics.Clear(back.r, back.g, back.b, 1.0f);
    mSheet.mSprite1.Center(150.0f, h / 2.0f);
    mSheet.mSprite2.Center(w - 150.0f, h / 2.0f);
    DrawLabel("CHOOSE YOUR CONTROLS!", w / 2.0f, 30.0f, gApp.mPlaySheet.mFont9, gApp.mPlaySheet.mFont6,
              InkColour(art::kGoldLight));
    DrawLabel("(You can customize this in settings)", w / 2.0f, h - 15.0f, gApp.mPlaySheet.mFont8,
              gApp.mPlaySheet.mFont5, InkColour(art::kSteelLight));
}

void PickControls::TouchStart(int x, int y) {
    (void)y;
    Bind(kZoomIn, 75);
    Bind(kZoomOut, 78);
    Bind(kJump, 44);
    Bind(kShoot, 27);
    Bind(kRocket, 6);
    Bind(kRocketUp, 25);
    Bind(kMenu, 41);
    Bind(kMap, 43);
    gApp.mPickControls = false;
    gApp.mSettings.SetBool(String("Controls.Pick"), false);
    if (static_cast<float>(x) > w * 0.5f) {
        Bind(kShoot, 13);
        Bind(kRocket, 15);
        Bind(kRocketUp, 12);
        Bind(kLeft, 4);
        Bind(kRight, 7);
        Bind(kUp, 26);
        Bind(kDown, 22);
    } else {
        Bind(kLeft, 80);
        Bind(kRight, 79);
        Bind(kUp, 82);
        Bind(kDown, 81);
    }
    gApp.mSoundTable.mClick.Play(1.0f);
    gApp.mSettings.Save(String());
    ThrottleRelease(0);
    Kill();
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
