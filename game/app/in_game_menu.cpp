/*
 * Runs the in-game pause menu: a cross of five buttons, the row of held items, and a map mode.
 * Touch, pad and key input on the buttons all end in Choose, which either switches mode, opens
 * something on top or starts a fade through CloseWith. Update carries that fade to zero, and only
 * then ends the menu and resumes or leaves the level. mFade drives both the opacity and the
 * buttons' slide in Draw, and it also holds back pad and key input until the menu is fully shown.
 */
#include "game/app/in_game_menu.h"

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/app_seams.h"
#include "game/app/controller_hook.h"
#include "game/app/held_items.h"
#include "game/app/level_flow.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/app/settings_dialog.h"
#include "game/app/transition.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/ink_colours.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog.h"
#include "game/world/world.h"

// The constructor sets both offsets to zero, so these starting values do not outlast the first
// menu.
float gAdOffset_Keys = 50.0f;
float gAdOffset_Resume = 40.0f;

namespace {

// The engine's single-precision pi (one ulp below the float nearest to pi).
const float kInGameMenuEnginePi = std::bit_cast<float>(0x40490FDAu);

// Resume is the middle of the cross, with the map above, setup below, restart on the left and quit
// on the right. UpdatePad's moves rely on this layout.
enum Choice : int { kResumeChoice = 0, kMapChoice = 1, kQuitChoice = 2, kSetupChoice = 3, kRestartChoice = 4 };

void Select(float pitch) { PlaySound("sounds://select", pitch, 1.0f); }

// cos(degrees) with degrees taken to radians through the engine's pi.
float CosDegrees(float degrees) { return cr_cosf((kInGameMenuEnginePi * degrees) / 180.0f); }

// Every label twice at one place: font 8 in the outline ink, then font 5 in
// white, centred, each font's justification kept (the menu pages' text).
void DrawLabelLines(const char* const* lines, const KespPoint* at, int count) {
    if (!gBundle_Play) return;
    Graphics* g = CPU::G();
    Font* fonts[2] = {&gBundle_Play->mFont8, &gBundle_Play->mFont5};
    const Color colours[2] = {InkColour(art::kOutline), InkColour(art::kWhite)};
    // The fonts are the outer loop, so every line's outline is down before the first white face
    // and a lower line's outline cannot cover the face above it.
    for (int pass = 0; pass < 2; ++pass) {
        Font& font = *fonts[pass];
        if (g) g->SetColor(colours[pass]);
        const int32_t saved = font.mJustify;
        font.mJustify = 0;
        for (int i = 0; i < count; ++i) font.Draw(StringUTF8(lines[i]), at[i].x, at[i].y);
        font.mJustify = saved;
    }
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Room between a label and its button's picture, and between the two lines
// of a side label.
constexpr float kLabelGap = 3.0f;
constexpr float kLineGap = 2.0f;

// The ink of a label line centred at (x, baseline), in both of its fonts.
KespRect LabelInk(const char* text, float x, float baseline) {
    KespRect ink(x, baseline, 0.0f, 0.0f);
    if (!gBundle_Play) return ink;
    bool any = false;
    for (Font* font : {&gBundle_Play->mFont8, &gBundle_Play->mFont5}) {
        const int32_t saved = font->mJustify;
        font->mJustify = 0;
        const KespRect r = font->InkRect(StringUTF8(text), x, baseline);
        font->mJustify = saved;
        // A font without ink is left out, since its empty rectangle would stretch the union. If
        // neither font has ink, the zero-sized rectangle at the baseline is returned.
        if (r.w <= 0.0f || r.h <= 0.0f) continue;
        ink = any ? ink.Union(r) : r;
        any = true;
    }
    return ink;
}

// The baseline that puts a label's ink just below `top`, or just above `bottom`.
float BaselineBelow(const char* text, float top) { return std::ceil(top + kLabelGap - LabelInk(text, 0.0f, 0.0f).y); }
// The ink is measured at baseline 0, so its edges are offsets from the baseline. With ink from -11
// to 3 and a bottom of 80, the baseline is 80 - 3 - 3 = 74 and the ink ends at 77. Rounding down
// here, and up in BaselineBelow, moves the label away from the button and never into the gap.
float BaselineAbove(const char* text, float bottom) {
    const KespRect ink = LabelInk(text, 0.0f, 0.0f);
    return std::floor(bottom - kLabelGap - (ink.y + ink.h));
}

}  // namespace

// The box around all four corners of the draw quad, which are offsets from the centre, so the
// corners may come in any order. Corners from -20 to 22 across, centred at 240, give a left edge
// of 220 and a width of 42.
KespRect ButtonPicture(const Sprite& sprite, KespPoint centre) {
    const QuadT<KespPoint>& q = sprite.mDrawQuad;
    float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
    for (const KespPoint& c : q.corner) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    return KespRect(centre.x + left, centre.y + top, right - left, bottom - top);
}

float MenuLayoutWidth() {
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    Services().PageAndLetterbox(width, height, marginX, marginY);
    return static_cast<float>(width) - marginX;
}

// How far the 480-wide button layout is moved right to sit in the middle, in whole units: a layout
// width of 568 gives 88 / 2 = 44. It has to match the translation in Draw, or touches would miss
// the buttons.
int MenuTouchShift() { return static_cast<int>(MenuLayoutWidth() - 480.0f) / 2; }

// The settings dialog opened from the menu has the pad while it is the
// application's most recently added child.
bool AppNewestChildIsDialog() {
    const CPUManager* children = gApp.mChildren;
    // Without children there is no last entry, and the index below would be -1.
    if (!children || children->mCount == 0) return false;
    return dynamic_cast<Dialog*>(children->At(children->mCount - 1)) != nullptr;
}

// ---------------------------------------------------------------------------

InGameMenu::InGameMenu() {
    Size();
    mSetupPanel.mOffsetY = 28.0f;
    mSetupPanel.Go();
    mSetupPanel.mParent = this;
    gInGameMenu = this;
    gAdOffset_Keys = 0.0f;
    gAdOffset_Resume = 0.0f;
    if (gWorld && gWorld->robot) {
        FillPowerups(mHeldItems);
        // Worked out once, from the steps just measured; Draw reuses it each frame.
        mItemsStartX = HeldItemsStartX(mHeldItems, MenuLayoutWidth());
    }
}

InGameMenu::~InGameMenu() {
    FreeHeldItems(mHeldItems);
    // Clears the global only while it still names this menu, so a newer menu that has registered
    // itself stays registered.
    if (gInGameMenu == this) gInGameMenu = nullptr;
}

void InGameMenu::Initialize() {}

void InGameMenu::FillPowerups(PointerList<void*>& list) {
    // Measures in font 5, as SheetHeldItemsPainter does, so the space reserved for the coin
    // numbers fits what is drawn.
    FillHeldItems(list, gWorld, [](const String& text) {
        return gBundle_Play ? gBundle_Play->mFont5.Width(StringUTF8(text)) : 0.0f;
    });
}

// Only starts the close; the action runs in Update once the fade reaches zero. The step must be
// negative. From a full fade, -0.1 takes about ten updates, -0.05 about twenty and -1.0 a single
// one. A second call before the end replaces both the step and the action.
void InGameMenu::CloseWith(float step, int32_t action) {
    mFadeStep = step;
    mCloseAction = action;
}

void InGameMenu::Update() {
    // A running fade takes the whole update, so pad and key input cannot choose anything while the
    // menu opens or closes.
    if (mFadeStep != 0.0f) {
        mFade += mFadeStep;
        if (mFade > 1.0f) {
            mFade = 1.0f;
            mFadeStep = 0.0f;
        } else if (mFade <= 0.0f) {
            mFade = 0.0f;
            mFadeStep = 0.0f;
            // mCloseAction is still read after this call, so Kill must not destroy the object at
            // once.
            Kill();
            if (mCloseAction == kResume) {
                // The level stays paused for the whole fade and runs again only from here.
                if (gWorld) gWorld->Pause(false);
            } else if (mCloseAction == kLeave) {
                // A replay being viewed takes precedence over the web menu; with neither, no
                // further step is taken here.
                if (ReplayViewing())
                    ReplayViewerLeave();
                else if (WebMenuOn())
                    WebMenuLeftLevel();
            }
        }
        return;
    }
    // With touch controls off, the map action closes the map even when neither the pad nor the
    // keys drive the menu.
    if (!gApp.mTouchControls && mMapMode && AppLink::ActionPressed(AppLink::kMap)) {
        Select(1.0f);
        CloseWith(-1.0f, kResume);
    }
    if (mFade >= 1.0f) UpdatePad();
}

void InGameMenu::UpdatePad() {
    const bool pad = PadUIActive();
    // The keys are the menu's only while nothing lies over it.
    const bool keys = KeyUIActive() && IsNewestScreen(this);
    // A message box on top takes the input, so one press cannot answer it and also move the menu.
    if ((!pad && !keys) || IsMsgBoxActive()) return;
    if (AppNewestChildIsDialog()) return;
    if (mMapMode) {
        const bool padCloses =
            pad && (PadUIPressed(0) || PadUIPressed(1) || PadUIPressed(AppLink::PadBinding(AppLink::kMap)) ||
                    AppLink::ActionPressed(AppLink::kMenu));
        const bool keyConfirm = keys && KeyUIConfirm();
        // Key use takes over from the pointer; TouchStart sets the flag again.
        if (keyConfirm) mPointerLast = false;
        if (padCloses || keyConfirm) {
            Select(1.0f);
            CloseWith(-1.0f, kResume);
            return;
        }
        if (pad) {
            ScrollMapWithStick();
            return;
        }
        // The arrow keys scroll as the stick does; untouched, they leave a
        // dragged map where the pointer put it.
        const KespPoint stick = KeyUIStick();
        if (stick.x != 0.0f || stick.y != 0.0f) {
            mPointerLast = false;
            ScrollMapWith(stick);
        } else {
            mStickHeld = 0;
        }
        return;
    }
    // A pad's press also presses the keys bound to it: a key and the pad in
    // one update count once.
    int32_t direction = keys ? KeyUIDirection() : kPadNone;
    if (direction != kPadNone) mPointerLast = false;
    const int32_t padDirection = pad ? PadUIDirection() : kPadNone;
    // The pad's direction counts only when the keys gave none.
    if (direction == kPadNone) direction = padDirection;
    int32_t choice = mChoice;
    // A press goes straight to the arm on that side, except that from the opposite arm it stops at
    // Resume. From Quit, left gives Resume and a second left gives Restart, while from Map, left
    // gives Restart directly. Pressing towards the arm already chosen changes nothing and makes no
    // click.
    switch (direction) {
        case kPadLeft:
            choice = mChoice == kQuitChoice ? kResumeChoice : kRestartChoice;
            break;
        case kPadRight:
            choice = mChoice == kRestartChoice ? kResumeChoice : kQuitChoice;
            break;
        case kPadUp:
            choice = mChoice == kSetupChoice ? kResumeChoice : kMapChoice;
            break;
        case kPadDown:
            choice = mChoice == kMapChoice ? kResumeChoice : kSetupChoice;
            break;
        default:
            break;
    }
    if (choice != mChoice) {
        mChoice = choice;
        PlaySound("sounds://click", 1.0f, 1.0f);
    }
    const bool padConfirm = pad && PadUIPressed(0);
    const bool keyConfirm = keys && KeyUIConfirm();
    if (keyConfirm) mPointerLast = false;
    if (padConfirm || keyConfirm) {
        // mChoice is already updated, so a direction and a confirm in the same update pick the new
        // button. Confirm is tested first and wins over cancel.
        Choose(mChoice);
    } else if (pad && (PadUIPressed(1) || AppLink::ActionPressed(AppLink::kMenu))) {
        Select(1.25f);
        CloseWith(-0.1f, kResume);
    }
}

// The common end of touch, pad and key input. It does not set mChoice, so a touch acts on its
// button while the pad's highlight stays where it was.
void InGameMenu::Choose(int choice) {
    switch (choice) {
        case kResumeChoice:
            Select(1.25f);
            CloseWith(-0.1f, kResume);
            break;
        case kMapChoice:
            Select(1.5f);
            mMapMode = true;
            // Tells Back to return to the buttons instead of resuming the level.
            mMapFromPause = true;
            gScrolling = false;
            gScrollAccum = 1000.0f;
            break;
        case kQuitChoice:
            Select(1.5f);
            if (gWorld) {
                // The world is marked as left and its music turned off at once, but the level is
                // left only when the fade is over.
                gWorld->musicOn = false;
                gWorld->left = true;
            }
            AppLink::FadeInMusic(0, 1.0f);
            CloseWith(-0.05f, kLeave);
            break;
        case kSetupChoice: {
            Select(1.5f);
            // No dialog (one was open and the call closed it): nothing more.
            if (GameSettingsDialog* dialog = gApp.GoSettings()) {
                // The menu is not closed: it stays beneath the dialog, which gets a pointer back
                // to it, and UpdatePad ignores input while the dialog is the newest child.
                dialog->mReturnTo = this;
                new Transition(nullptr, dialog);
            }
            break;
        }
        case kRestartChoice:
            Select(1.5f);
            Restart();
            break;
        default:
            break;
    }
}

// A replay restarts through its viewer without asking. Otherwise mRestartWindow decides whether a
// message box asks first or the level restarts at once.
void InGameMenu::Restart() {
    if (ReplayViewing()) {
        ReplayViewerRestart();
        CloseWith(-0.1f, kResume);
        return;
    }
    if (gApp.mRestartWindow) {
        MsgBox* box = new MsgBox();
        // The callback compares this pointer with gInGameMenu before using it. The destructor
        // clears that global, so an answer that arrives after the menu is gone is dropped.
        InGameMenu* menu = this;
        // The box outlives nothing: a menu ended meanwhile takes no answer.
        box->GoX(String("ARE YOU SURE YOU WANT TO RESTART THE LEVEL?!"), KespPoint(x + w / 2.0f, y + h / 2.0f), true,
                 [menu](String answer) {
                     if (gInGameMenu == menu) menu->AnswerRestart(answer);
                 });
        return;
    }
    RestartNow();
}

// Any answer other than YES leaves the menu open as it was.
void InGameMenu::AnswerRestart(const String& answer) {
    if (answer.CompareI("YES") == 0) RestartNow();
}

void InGameMenu::RestartNow() {
    if (gWorld) gWorld->musicOn = false;
    if (gGame) gGame->RestartLevel();
    // Update reads gWorld again when the fade ends, so it unpauses the world that is current then.
    CloseWith(-0.1f, kResume);
}

void InGameMenu::CloseMap() {
    Select(1.0f);
    CloseWith(-1.0f, kResume);
}

// Where Back leads depends on how the map was opened: to the pages' pause page, to this menu's
// buttons, or, in all other cases, to the level.
void InGameMenu::Back() {
    if (mMapMode && mMapFromPages) {
        // The level stays paused under the pages' pause page.
        Kill();
        Services().WebMenuPauseFromMap();
        return;
    }
    if (mMapMode && mMapFromPause) {
        mMapMode = false;
        mStickHeld = 0;
        // Puts the highlight on the button that opened the map.
        mChoice = kMapChoice;
        return;
    }
    CloseWith(-0.1f, kResume);
}

void InGameMenu::Notify(void* sender) {
    // Only the setup panel's own address is accepted as sender; a notice from anything else is
    // ignored.
    if (sender != static_cast<void*>(&mSetupPanel)) return;
    Select(1.25f);
    mShowSetup = false;
}

void InGameMenu::TouchStart(int tx, int ty) {
    // While the setup panel shows, the hidden buttons must not react.
    if (mShowSetup) return;
    mPointerLast = true;
    if (mMapMode) {
        MapTouchStart(tx, ty);
        return;
    }
    // Takes the touch back into the 480-wide layout: on a width of 568, a touch at 284 becomes
    // 240, the middle column.
    const float px = static_cast<float>(tx - MenuTouchShift());
    const float py = static_cast<float>(ty);
    // The touch areas are fixed rectangles, not taken from the pictures, so moving a button in
    // Draw means changing its area here too. This one follows gAdOffset_Resume because the Resume
    // picture does.
    if (KespRect(185.0f, 133.0f + gAdOffset_Resume, 110.0f, 82.0f).ContainsPoint(px, py)) {
        Choose(kResumeChoice);
    } else if (KespRect(185.0f, 33.0f, 110.0f, 92.0f).ContainsPoint(px, py)) {
        Choose(kMapChoice);
    } else if (KespRect(185.0f, 227.0f, 110.0f, 92.0f).ContainsPoint(px, py)) {
        Choose(kSetupChoice);
    } else if (KespRect(-25.0f, 109.0f, 180.0f, 110.0f).ContainsPoint(px, py)) {
        Choose(kRestartChoice);
    } else if (KespRect(325.0f, 109.0f, 160.0f, 110.0f).ContainsPoint(px, py)) {
        Choose(kQuitChoice);
    }
}

void InGameMenu::TouchMove(int tx, int ty) {
    if (mMapMode) MapTouchMove(tx, ty);
}

void InGameMenu::TouchEnd(int tx, int ty) {
    if (mMapMode) {
        MapTouchEnd(tx, ty);
        return;
    }
    // Ends a drag even if map mode was switched off while the finger was still down.
    gScrolling = false;
}

// ---------------------------------------------------------------------------
// Drawing

InGameMenu::SideLabels InGameMenu::LabelsBeside(const char* first, const char* second, const Sprite& button,
                                                KespPoint centre, bool left) {
    // The two lines one above the other, the block level with the picture's
    // middle and clear of it on the far side from the menu's centre.
    const KespRect picture = ButtonPicture(button, centre);
    const KespRect ink[2] = {LabelInk(first, 0.0f, 0.0f), LabelInk(second, 0.0f, 0.0f)};
    // With two inks 12 high, the block is 12 + 2 + 12 = 26. Beside a picture 48 high that starts
    // at 140, its top is 140 + 11 = 151.
    const float height = ink[0].h + kLineGap + ink[1].h;
    const float top = std::floor(picture.y + (picture.h - height) / 2.0f);
    float x = 0.0f;
    // Both lines share one centre x, set by the ink that reaches furthest towards the button. If
    // that ink extends 30 to the right and the picture starts at 70, x is 70 - 3 - 30 = 37.
    if (left)
        x = std::floor(picture.x - kLabelGap - std::max(ink[0].x + ink[0].w, ink[1].x + ink[1].w));
    else
        x = std::ceil(picture.x + picture.w + kLabelGap - std::min(ink[0].x, ink[1].x));
    // The ink's y is its top measured from the baseline, so subtracting it turns a wanted top into
    // a baseline: a top of 151 with an ink y of -11 gives 162.
    SideLabels labels{{first, second},
                      {KespPoint(x, top - ink[0].y), KespPoint(x, top + ink[0].h + kLineGap - ink[1].y)}};
    return labels;
}

void InGameMenu::DrawButton(int choice, Sprite& sprite, KespPoint centre, KespPoint slide, const char* const* labels,
                            const KespPoint* at, int count) {
    Graphics* g = G();
    g->PushTranslate();
    // Picture, focus and labels slide together, so label positions worked out for the button at
    // rest stay right during the slide.
    g->Translate(slide.x, slide.y);
    sprite.Center(centre.x, centre.y);
    if (mChoice == choice && (PadUIActive() || KeyUIActive())) DrawPadFocus(sprite, centre);
    DrawLabelLines(labels, at, count);
    g->PopTranslate();
}

void InGameMenu::Draw() {
    Graphics* g = G();
    if (!g) return;
    // The pages' dark night behind their menus.
    g->SetColor(InkColour(art::kNightDark, 0.75f * mFade));
    g->FillRect(0.0f, 0.0f, w, h);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The setup panel and the map each replace the rest of the menu, so both return before the
    // clip colour is changed.
    if (mShowSetup) {
        mSetupPanel.Draw();
        return;
    }
    if (mMapMode) {
        DrawMap();
        return;
    }
    // Fades everything drawn until the reset below; without that reset, later drawing would keep
    // the menu's opacity.
    g->SetClipColor(1.0f, 1.0f, 1.0f, mFade);

    g->PushTranslate();
    // The row is drawn outside the 480-wide layout, because its start was already centred on the
    // full layout width.
    g->Translate(0.0f, gAdOffset_Keys);
    SheetHeldItemsPainter painter;
    DrawHeldItems(mHeldItems, mItemsStartX, gWorld, painter);
    g->PopTranslate();

    g->PushTranslate();
    g->Translate((MenuLayoutWidth() - 480.0f) * 0.5f, 0.0f);
    if (gBundle_Play) {
        Bundle_Play& play = *gBundle_Play;
        // Falls from 1 to about 0 as the menu opens, so the four outer buttons spread from the
        // middle to their places. At a fade of 0 Restart stands at 100 + 100 = 200 and Quit at 380
        // - 100 = 280; halfway, c is about 0.707 and the sideways offset about 71.
        const float c = CosDegrees(90.0f * mFade);
        const float side = 100.0f * c;
        const float upDown = 50.0f * c;

        // Each single label just clear of its button, on the far side from
        // the menu's centre.
        const char* const resume[] = {"RESUME GAME"};
        // Measured at the resting place, without gAdOffset_Resume, because DrawButton adds that
        // offset to picture and label alike.
        const KespRect resumePicture = ButtonPicture(play.mSprite120, KespPoint(240.0f, 164.0f));
        const KespPoint resumeAt[] = {KespPoint(240.0f, BaselineBelow(resume[0], resumePicture.y + resumePicture.h))};
        DrawButton(kResumeChoice, play.mSprite120, KespPoint(240.0f, 164.0f), KespPoint(0.0f, gAdOffset_Resume), resume,
                   resumeAt, 1);

        const SideLabels restart = LabelsBeside("RESTART", "LEVEL", play.mSprite119, KespPoint(100.0f, 164.0f), true);
        DrawButton(kRestartChoice, play.mSprite119, KespPoint(100.0f, 164.0f), KespPoint(side, 0.0f), restart.lines,
                   restart.at, 2);

        const SideLabels quit = LabelsBeside("QUIT", "LEVEL", play.mSprite103, KespPoint(380.0f, 164.0f), false);
        DrawButton(kQuitChoice, play.mSprite103, KespPoint(380.0f, 164.0f), KespPoint(-side, 0.0f), quit.lines, quit.at,
                   2);

        const char* const map[] = {"MAP"};
        const KespPoint mapAt[] = {
            KespPoint(240.0f, BaselineAbove(map[0], ButtonPicture(play.mSprite75, KespPoint(240.0f, 94.0f)).y))};
        DrawButton(kMapChoice, play.mSprite75, KespPoint(240.0f, 94.0f), KespPoint(0.0f, upDown), map, mapAt, 1);

        const char* const setup[] = {"SETUP"};
        const KespRect setupPicture = ButtonPicture(play.mSprite143, KespPoint(240.0f, 258.0f));
        const KespPoint setupAt[] = {KespPoint(240.0f, BaselineBelow(setup[0], setupPicture.y + setupPicture.h))};
        DrawButton(kSetupChoice, play.mSprite143, KespPoint(240.0f, 258.0f), KespPoint(0.0f, -upDown), setup, setupAt,
                   1);
    }
    g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->PopTranslate();
    // Drawn after the translation and the clip colour are reset, so the timer neither shifts nor
    // fades with the menu.
    if (gWorld) gWorld->DrawTimer();
}

// True means the web menu took over; false means nothing was done and the caller has to handle the
// return itself.
bool ReturnToPlazaro(CPU*) {
    if (!WebMenuOn()) return false;
    WebMenuLeftLevel();
    return true;
}
