/*
 * Runs the setup panel as a small state machine over mPage: a touch in MouseDown picks the next
 * page, and Draw paints the current one. While the volume page is open the parent CPU hosts the
 * two sliders, and their changes come back through Notify, which writes them to the application's
 * audio. The parent must therefore be set before that page is opened, and Go loads the sliders
 * from the audio beforehand. Whether the touch page may reset the controls rests on gCanDefault,
 * which CheckDefaulty works out from the application's control positions.
 */
#include "game/app/setup_controller.h"

#include <cmath>

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/math/kesp_rect.h"
#include "game/app/control_gadget.h"
#include "game/app/my_app.h"
#include "game/levels/game_services.h"

// One flag for all panels, holding the result of the last CheckDefaulty. Code that moves a control
// has to run that check again before the reset can act on the change.
int gCanDefault = 0;

// The centres of (2, 252, 191, 66), (412, 253, 66, 66), (342, 253, 66, 66),
// (272, 253, 66, 66) and (412, 183, 66, 66).
const KespPoint SetupController::kDefaultCentres[5] = {
    KespPoint(97.5f, 285.0f),  KespPoint(445.0f, 286.0f), KespPoint(375.0f, 286.0f),
    KespPoint(305.0f, 286.0f), KespPoint(445.0f, 216.0f),
};

namespace {

constexpr Color kSetupControllerLabelColour(0.18f, 0.73f, 0.8f, 1.0f);
constexpr int kJustifyCentre = 0;
constexpr int kJustifyRight = -1;
// The font's own justification is kept.
constexpr int kJustifyAsIs = 1000;

// Pitches of "sounds://select".
constexpr float kPitchOpen = 1.35f;
constexpr float kPitchBack = 1.0f;
constexpr float kPitchTouch = 1.6f;

// Touch areas are x, y, width and height in panel units, so mOffsetY has to be taken off a touch
// before it is tested. DONE, for one, spans x 175 to 306 and y 208 to 276.
const KespRect kDoneArea(175.0f, 208.0f, 131.0f, 68.0f);
const KespRect kResetArea(65.0f, 73.0f, 93.0f, 94.0f);
const KespRect kMoveArea(322.0f, 72.0f, 93.0f, 94.0f);
constexpr float kIconY = 66.0f;
constexpr float kIconSize = 100.0f;
// With kIconSize the four squares abut without a gap: 41 + 100 = 141, then 241 and 341.
constexpr float kIconX[4] = {41.0f, 141.0f, 241.0f, 341.0f};

// The about page's lines after its title. The names and the address are
// made up for this game.
struct AboutLine {
    const char* text;
    float x, y;
    int justify;
};
const AboutLine kAboutLines[] = {
    {"QUORLET VANTORIUM BY", 240.0f, 40.0f, kJustifyCentre},
    {"TAMSIN OKARRA", 240.0f, 55.0f, kJustifyCentre},
    {"MUSIC BY", 50.0f, 80.0f, kJustifyAsIs},
    {"JUNO PELLWORTH", 50.0f, 95.0f, kJustifyAsIs},
    {"SPECIAL THANKS TO", 430.0f, 80.0f, kJustifyRight},
    {"MARROWICK", 430.0f, 95.0f, kJustifyRight},
    {"CONTACT", 240.0f, 130.0f, kJustifyCentre},
    {"hello@quorlet.example.invalid", 240.0f, 145.0f, kJustifyCentre},
};

// One draw of a text in a font and colour, the justification saved, set and
// restored.
void DrawIn(Font& font, const Color& colour, const char* text, float x, float y, int justify) {
    gApp.mGraphics.SetColor(colour);
    // The fonts are shared through gApp.mPlaySheet, so a justification left behind would shift
    // text drawn elsewhere. The colour is not put back.
    const int32_t saved = font.mJustify;
    if (justify != kJustifyAsIs) font.mJustify = justify;
    font.Draw(StringUTF8(text), x, y);
    font.mJustify = saved;
}

// A label twice at one place: font 8 in the label colour, then font 5 in white.
void SetupControllerDrawLabel(const char* text, float x, float y, int justify) {
    // Font 5 has to come second, or the coloured text would be painted over the white.
    DrawIn(gApp.mPlaySheet.mFont8, kSetupControllerLabelColour, text, x, y, justify);
    DrawIn(gApp.mPlaySheet.mFont5, Color(), text, x, y, justify);
}

void PlaySelect(float pitch) { gApp.mSoundTable.mSelect.PlayPitched(pitch, 1.0f); }

}  // namespace

SetupController::SetupController() {
    mOffsetY = 0.0f;
    CheckDefaulty();
}

// The sliders are members and die with the panel, so a parent still hosting them would be left
// with dangling pointers.
SetupController::~SetupController() {
    Detach(mSoundSlider);
    Detach(mMusicSlider);
}

void SetupController::Detach(Slider& slider) {
    if (slider.mParent) slider.mParent->RemoveCPU(&slider);
}

void SetupController::Go() {
    // Starting the gap here keeps the test sound silent for the first 100 ms after the panel is
    // set up.
    mNextSoundTick = gApp.Tick() + kSoundGap;
    mPage = kPageIcons;
    mSoundSlider.SetValue(gApp.mAudio.GetSoundVolume());
    mMusicSlider.SetValue(gApp.mAudio.GetMusicVolume());
    mSoundSlider.mNotifyTarget = this;
    mMusicSlider.mNotifyTarget = this;
}

// One control out of place is enough to set the flag. A shift of 0.3 on both axes is a distance of
// about 0.42 and still counts as in place; 0.4 on both is about 0.57 and does not.
void SetupController::CheckDefaulty() {
    gCanDefault = 0;
    for (int i = 0; i < 5; ++i) {
        const float dx = gApp.mControlPositions[i].x - kDefaultCentres[i].x;
        const float dy = gApp.mControlPositions[i].y - kDefaultCentres[i].y;
        if (std::sqrt(dx * dx + dy * dy) > kInPlaceDistance) gCanDefault = 1;
    }
}

void SetupController::Notify(void* sender) {
    if (sender == &mSoundSlider) {
        // The volume is set before the test sound, which is thus heard at the new level, and it is
        // set even when the sound is held back. After a sound at tick 1000 the next can come at
        // 1101, as the comparison is strict.
        gApp.mAudio.SetSoundVolume(*mSoundSlider.mValue);
        if (gApp.Tick() > mNextSoundTick) {
            gApp.mSoundTable.mLaser.Play(1.0f);
            mNextSoundTick = gApp.Tick() + kSoundGap;
        }
    } else if (sender == &mMusicSlider) {
        gApp.mAudio.SetMusicVolume(*mMusicSlider.mValue);
    }
}

void SetupController::Draw() {
    Graphics& g = gApp.mGraphics;
    // A page's case must leave by break, not return, or the translation would stay on for whatever
    // is drawn afterwards.
    g.Translate(0.0f, mOffsetY);
    SetupControllerDrawLabel("DONE", SafeArea().w * 0.5f, 212.0f, kJustifyCentre);
    switch (mPage) {
        case kPageIcons:
            DrawMenuLevel0();
            break;
        case kPageVolume:
            DrawMenuLevel1();
            break;
        case kPageEmpty:
            DrawMenuLevel2();
            break;
        case kPageAbout:
            DrawMenuLevel3();
            break;
        case kPageTouch:
            DrawMenuLevel4();
            break;
        default:
            break;
    }
    g.Translate(0.0f, -mOffsetY);
}

void SetupController::DrawMenuLevel0() {}
void SetupController::DrawMenuLevel1() {}
void SetupController::DrawMenuLevel2() {}
void SetupController::DrawMenuLevel4() {}

void SetupController::DrawMenuLevel3() {
    SetupControllerDrawLabel("ABOUT QUORLET VANTORIUM", SafeArea().w * 0.5f, 10.0f, kJustifyCentre);
    // Two passes over the table put all the white text above all the coloured text, so no line's
    // backing can cover its neighbour.
    for (const AboutLine& line : kAboutLines)
        DrawIn(gApp.mPlaySheet.mFont8, kSetupControllerLabelColour, line.text, line.x, line.y, line.justify);
    for (const AboutLine& line : kAboutLines)
        DrawIn(gApp.mPlaySheet.mFont5, Color(), line.text, line.x, line.y, line.justify);
}

void SetupController::MouseMove(int, int) {}
void SetupController::MouseUp(int, int) {}

void SetupController::MouseDown(int x, int yIn, int) {
    // Undoes the translation of Draw, with the offset cut to whole units: at an offset of 20.7 a
    // touch at y 240 is tested at 220.
    const int y = yIn - static_cast<int>(mOffsetY);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const bool done = kDoneArea.ContainsPoint(fx, fy);
    switch (mPage) {
        case kPageIcons:
            if (done) {
                // The parent is told first, and the panel must outlive that call because mPage is
                // written after it.
                if (mParent) mParent->Notify(this);
                gApp.SaveGameData();
                mPage = kPageIcons;
                break;
            }
            for (int i = 0; i < 4; ++i) {
                if (!KespRect(kIconX[i], kIconY, kIconSize, kIconSize).ContainsPoint(fx, fy)) continue;
                if (i == 0) {
                    mPage = kPageVolume;
                    // Without a parent the page still opens, but no CPU hosts the sliders.
                    if (mParent) {
                        mParent->AddCPU(&mSoundSlider);
                        mParent->AddCPU(&mMusicSlider);
                    }
                } else if (i == 2) {
                    mPage = kPageAbout;
                } else if (i == 3) {
                    mPage = kPageTouch;
                }
                PlaySelect(kPitchOpen);
            }
            break;
        case kPageVolume:
            if (done) {
                Detach(mSoundSlider);
                Detach(mMusicSlider);
                mPage = kPageIcons;
                PlaySelect(kPitchBack);
            }
            break;
        case kPageAbout:
            if (done) {
                mPage = kPageIcons;
                PlaySelect(kPitchBack);
            }
            break;
        case kPageTouch:
            if (done) {
                mPage = kPageIcons;
                PlaySelect(kPitchBack);
            }
            // The areas of this page don't overlap DONE (they end at y 167, it starts at 208), so
            // one touch does one thing. Clearing the flag makes a second touch on the reset do
            // nothing.
            if (kResetArea.ContainsPoint(fx, fy) && gCanDefault) {
                PlaySelect(kPitchTouch);
                for (int i = 0; i < 5; ++i) gApp.mControlPositions[i] = kDefaultCentres[i];
                gCanDefault = 0;
            }
            if (kMoveArea.ContainsPoint(fx, fy)) {
                PlaySelect(kPitchTouch);
                ControlGadget::Open();
            }
            break;
        default:
            break;
    }
}
