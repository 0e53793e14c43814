#pragma once
// The game's settings screen: FunDialog gives the game's Dialog its frame,
// header and close-button place; GameSettingsDialog holds the SETUP panel
// (volumes, switches, the way to the controls) and the CONTROLS panel (key
// and pad bindings, or the touch-control editor, and a reset to defaults).
// MyApp::GoSettings builds one. While it is the application's newest screen
// the arrow keys and the pad move its focus, Enter, Space and the pad's
// confirm button act on the focused row, and the pad's back button leaves.

#include "engine/math/kesp_rect.h"
#include "game/ui/dialog.h"

class DialogPanel;
class DialogWidget;

class FunDialog : public Dialog {
public:
    FunDialog();
    ~FunDialog() override;

    void Initialize() override;
    // The keys and the pad, while the dialog is the newest screen.
    void Update() override;
    void DrawOverlay() override;
    // One screen back: from a later panel to the one before it, from the
    // first panel out as the close button; nothing while a row waits for a
    // key or a button (Escape is then the key to bind) or a panel slides.
    void Back() override;
    void SetupButtons() override;
    // The pads' pulsing focus frame.
    void DrawFocus(const KespRect& rect) override;

    // The application's newest live screen is this dialog: nothing (a key
    // or button grab, a message box, a transition) lies over it.
    bool IsNewestScreen();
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

// The message box "RESET TO DEFAULTS" shows once it acted.
inline constexpr const char* kControlsResetText = "THE CONTROLS ARE BACK TO THEIR DEFAULTS!";

// Restores the defaults of "RESET TO DEFAULTS": key and pad bindings, the
// joypad switch and the five touch-control centres from the safe area width.
void ResetControlDefaults(int32_t (&keys)[12], int32_t (&pads)[9], bool& useJoypad, KespPoint (&positions)[5],
                          float safeWidth);
