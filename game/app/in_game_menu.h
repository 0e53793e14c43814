#pragma once
// InGameMenu: the pause menu over a running level. In menu mode it offers
// resume, map, quit, setup and restart above the row of held items; in map
// mode it shows the explored level. It fades in, takes keys, pad and touches
// once fully shown, and fades out to resume or leave the level.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "game/app/setup_controller.h"

class Sprite;

// One entry of the held-items row.
struct HeldItem {
    int32_t id = 0;
    int32_t count = 0;
    float step = 0.0f;
};

class InGameMenu : public CPUPlus {
public:
    enum CloseAction : int32_t { kResume = 0, kLeave = 1 };

    InGameMenu();
    ~InGameMenu() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // The two-line labels beside the restart and quit buttons (frame
    // coordinates, before the slide): each line centred at `at`, the lines
    // apart and the block level with the button's picture, clear of it on
    // the far side from the menu's centre.
    struct SideLabels {
        const char* lines[2];
        KespPoint at[2];
    };
    static SideLabels LabelsBeside(const char* first, const char* second, const Sprite& button, KespPoint centre,
                                   bool left);

    // The pad's and the keys' navigation: a direction moves the focus, the
    // confirm button, Enter, keypad Enter or Space take the focused choice.
    // The keys count only while touch controls are off and the menu is the
    // application's newest screen; the map mode answers the pad only.
    void UpdatePad();
    void Choose(int choice);
    void CloseMap();
    // The pause key or Escape: a map opened from a pause page goes back to
    // it (the pages' own, through WebMenuPause, when mMapFromPages); any
    // other way the menu closes and the level resumes.
    void Back() override;
    // The restart box's answer: "YES" in any letter case restarts.
    void AnswerRestart(const String& answer);
    // Appends the robot's held items as heap HeldItem entries.
    static void FillPowerups(PointerList<void*>& list);

    // Map mode (in_game_menu_map.cpp): the map drawing, the stick scroll of
    // UpdatePad when no closing input came, and the touch drag and tap.
    void DrawMap();
    void ScrollMapWithStick();
    void ScrollMapWith(KespPoint stick);
    void MapTouchStart(int x, int y);
    void MapTouchMove(int x, int y);
    void MapTouchEnd(int x, int y);
    // The map's flags of cells holding a live crate, kept between frames.
    Array<uint8_t> mCrateFlags;

    float mFade = 0.0f;
    float mFadeStep = 0.075f;
    KespPoint mMapOffset;
    int32_t mStickHeld = 0;
    SetupController mSetupPanel;
    bool mShowSetup = false;
    bool mMapMode = false;
    // Map mode opened from the menu's pause page, or from the menu pages'.
    bool mMapFromPause = false;
    bool mMapFromPages = false;
    // The pointer moved the menu last, not the keys: the map's hints name
    // the pointer's ways.
    bool mPointerLast = false;
    int32_t mCloseAction = kResume;
    int32_t mChoice = 0;
    PointerList<void*> mHeldItems;
    float mItemsStartX = 0.0f;

private:
    // Fades out with the step, then does the action.
    void CloseWith(float step, int32_t action);
    // Restarts the level at once: the old World must not fade the music.
    void RestartNow();
    void Restart();
    // Draws one button with its labels at its slid place.
    void DrawButton(int choice, Sprite& sprite, KespPoint centre, KespPoint slide, const char* const* labels,
                    const KespPoint* at, int count);
};

// The rectangle a sprite's picture covers when drawn centred at `centre`.
KespRect ButtonPicture(const Sprite& sprite, KespPoint centre);
// The page width without the letterbox margin: the width the menu lays out in.
float MenuLayoutWidth();
// The touch layout's shift: ((page width - letterbox x) - 480) / 2 taken as a
// float, truncated to an int, then halved toward zero.
int MenuTouchShift();
// Whether the application's newest child is a dialog (the settings dialog
// opened from the menu then has the pad). No dialog exists yet: false.
bool AppNewestChildIsDialog();

extern float gAdOffset_Keys;
extern float gAdOffset_Resume;
// The map's touch drag.
extern bool gScrolling;
extern float gScrollAccum;
extern KespPoint gScrollSpot;

// Back to the community levels page of the HTML menus (true); false when
// the menus are not in use.
bool ReturnToPlazaro(CPU* cpu);
