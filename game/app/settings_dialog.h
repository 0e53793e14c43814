#pragma once
// The game's settings screen: FunDialog gives the game's Dialog its frame,
// header and close-button place; GameSettingsDialog holds the SETUP panel
// (volumes, switches, the way to the controls) and the CONTROLS panel (key
// and pad bindings, or the touch-control editor, and a reset to defaults).
// MyApp::GoSettings builds one.

#include "engine/math/kesp_rect.h"
#include "game/ui/dialog.h"

class DialogPanel;
class DialogWidget;

class FunDialog : public Dialog {
public:
    FunDialog();
    ~FunDialog() override;

    void Initialize() override;
    void DrawOverlay() override;
    void Back() override;
    void SetupButtons() override;
};

class GameSettingsDialog : public FunDialog {
public:
    GameSettingsDialog();
    ~GameSettingsDialog() override;

    bool Done() override;
    void ChangedControl(DialogWidget* widget) override;

    DialogPanel* mControlsPanel = nullptr;
    // Never filled on this platform: their handlers stay inert.
    DialogWidget* mSignOutWidget = nullptr;
    DialogWidget* mSocialWidget = nullptr;
    float mSoundVolume = 1.0f;
    float mMusicVolume = 1.0f;
    CPU* mReturnTo = nullptr;
};

// The dialog's rectangle reaching past the page on every side: page size
// (ints), letterbox margins (floats), letterboxed device or not.
KespRect SettingsDialogRect(int pageWidth, int pageHeight, float marginX, float marginY, bool letterboxed);

// Restores the defaults of "RESET TO DEFAULTS": key and pad bindings, the
// joypad switch and the five touch-control centres from the safe area width.
void ResetControlDefaults(int32_t (&keys)[12], int32_t (&pads)[9], bool& useJoypad, KespPoint (&positions)[5],
                          float safeWidth);
