/*
 * Builds the settings screen, steers it by keys and pad, and applies what the player changes.
 * GoSettings sizes the dialog first and then fills two panels whose rows hold pointers: the volume
 * sliders to copies in the dialog, the checkboxes and binding rows straight to the application's
 * own fields. A volume therefore reaches the audio only through ChangedControl, which tells most
 * rows apart by their label text, so a label changed in GoSettings must be changed there too.
 * FunDialog supplies the frame, the header buttons and the navigation underneath.
 */
#include "game/app/settings_dialog.h"

#include "engine/app/kesp_social.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_input.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/app_settings.h"
#include "game/app/control_gadget.h"
#include "game/app/controller_hook.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/app/page_fit.h"
#include "game/app/safe_area.h"
#include "game/app/transition.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_slider.h"
#include "game/ui/dialog_widget.h"

namespace {

void PlayMenuSound(const char* name, float pitch) { Services().PlaySound(name, pitch, 1.0f); }

// The pad's confirm and back buttons.
constexpr int kSettingsDialogPadConfirm = 0;
constexpr int kPadBack = 1;

DialogGroupSpacer* Spacer() {
    DialogGroupSpacer* spacer = new DialogGroupSpacer();
    spacer->mHeight = 10.0f;
    return spacer;
}

}  // namespace

// ---- FunDialog ----

FunDialog::FunDialog() = default;
FunDialog::~FunDialog() = default;

void FunDialog::Initialize() {
    FocusBackButton(true);
    Dialog::Initialize();
}

// Runs after the base has laid out its buttons, since it overrides their places. Each button is
// centred 65 in from its side and 55 down: in a dialog 480 wide, a close button 40 wide gets x =
// 480 - 65 - 20 = 395, so its centre is at 415.
void FunDialog::SetupButtons() {
    Dialog::SetupButtons();
    mCloseButton.x = w - 65.0f - mCloseButton.w / 2.0f;
    mCloseButton.y = 55.0f - mCloseButton.h / 2.0f;
    // The back button mirrors the close button across the header, level with it.
    mBackButton.x = 65.0f - mBackButton.w / 2.0f;
    mBackButton.y = 55.0f - mBackButton.h / 2.0f;
}

// The buttons come after the frame and header so that those don't cover them. With no bundle, or
// one of another type, the cast gives null: the frame and header are left out but the buttons and
// scroll marks are still drawn.
void FunDialog::DrawOverlay() {
    if (Bundle_FunDialog* sheet = dynamic_cast<Bundle_FunDialog*>(mBundle)) {
        sheet->mFrameSprite.DrawMagicBorderEX_AllCorners(0.0f, 0.0f, w, h, true);
        sheet->mHeaderSprite.DrawMagicBorderEX_LeftRight_TopOnly(0.0f, 0.0f, w, 105.0f, false);
    }
    if (mBackButton.IsFeature(kDrawn)) mBackButton.Core_Draw();
    if (mCloseButton.IsFeature(kDrawn)) mCloseButton.Core_Draw();
    DrawScrollMarks();
}

void FunDialog::Back() {
    // Nothing while a row waits (Escape is then the key to bind) or a panel
    // slides; else one screen back: to the panel before, or out.
    if (RowBusy() || mSlide != 0) return;
    Dialog::Back();
}

bool FunDialog::IsNewestScreen() { return ::IsNewestScreen(this); }

void FunDialog::Update() {
    Dialog::Update();
    // A dialog that isn't the newest screen still gets its base update, but reads no keys or pad
    // here, so one press doesn't also steer the screen beneath.
    if (!IsNewestScreen()) return;
    // A pad's press also presses the keys bound to it: a key and the pad in
    // one update count once.
    int32_t direction = KeyUIDirection();
    const int32_t padDirection = PadUIDirectionRepeating();
    if (direction == kPadNone) direction = padDirection;
    // Both pad buttons are read into locals first, so the pad is polled even when a key has
    // already confirmed.
    const bool padConfirm = PadUIPressed(kSettingsDialogPadConfirm);
    const bool padBack = PadUIPressed(kPadBack);
    const bool confirm = KeyUIConfirm() || padConfirm;

    NavResult result = kNavIgnored;
    switch (direction) {
        case kPadUp:
            result = Navigate(kNavUp);
            break;
        case kPadDown:
            result = Navigate(kNavDown);
            break;
        case kPadLeft:
            result = Navigate(kNavLeft);
            break;
        case kPadRight:
            result = Navigate(kNavRight);
            break;
        default:
            break;
    }
    if (result == kNavMoved) PlayMenuSound("sounds://click", 1.0f);
    // Runs after the direction, so a confirm in the same update acts on the row just reached. When
    // confirm and the pad's back come together, confirm wins and back is dropped.
    if (confirm)
        Navigate(kNavActivate);
    else if (padBack)
        Navigate(kNavBack);
}

void FunDialog::DrawFocus(const KespRect& rect) { DrawPadFrame(rect); }

// ---- GameSettingsDialog ----

GameSettingsDialog::GameSettingsDialog() = default;
GameSettingsDialog::~GameSettingsDialog() = default;

// Answers true when it leaves by a transition to mReturnTo, and false when there is no such
// screen. mNoKillOnDone is set before the transition is made.
bool GameSettingsDialog::Done() {
    if (mReturnTo) {
        mNoKillOnDone = true;
        new Transition(this, mReturnTo);
        return true;
    }
    WebMenuControlsDone();
    return false;
}

void GameSettingsDialog::ChangedControl(DialogWidget* widget) {
    // Also keeps a null widget from matching mSignOutWidget or mSocialWidget when those are null.
    if (!widget) return;
    if (widget == mSignOutWidget) {
        OS_Core::Query("playservices:signout");
        MsgBox* box = new MsgBox();
        box->GoNoThrottle(String("YOU HAVE BEEN SIGNED OUT OF GOOGLE PLAY GAMES!"),
                          KespPoint(x + w / 2.0f, y + h / 2.0f), false);
        Done();
    }
    if (widget == mSocialWidget) gSocial.Go();
    if (widget->mLabel == "SOUND VOLUME") {
        gApp.mAudio.SetSoundVolume(mSoundVolume);
        static int aPause = 0;
        const int now = Host().AppUpdateCount();
        // A dragged slider can report a change on every update, so the sample sound is spaced out:
        // played at update 100, it sets aPause to 105 and can sound again from 106 on. The volume
        // itself is set every time.
        if (now > aPause) {
            PlayMenuSound("sounds://crystal", 1.0f);
            aPause = now + 5;
        }
    }
    if (widget->mLabel == "MUSIC VOLUME") gApp.mAudio.SetMusicVolume(mMusicVolume);
    if (widget->mLabel == "CUSTOMIZE TOUCH CONTROLS") gApp.AddCPU(new ControlGadget());
    if (widget->mLabel == "RESET TO DEFAULTS") {
        PlayMenuSound("sounds://click", 1.0f);
        PlayMenuSound("sounds://click", 1.5f);
        // Works on the same arrays the binding rows point into, and comes before the save so that
        // the defaults are what is stored.
        ResetControlDefaults(gApp.mKeyBindings, gApp.mPadBindings, gApp.mUseJoypad, gApp.mControlPositions,
                             SafeArea().w);
        gApp.SaveGameData();
        // The rows it changed may lie scrolled away: the player is told.
        MsgBox* box = new MsgBox();
        box->GoNoThrottle(String(kControlsResetText), KespPoint(x + w / 2.0f, y + h / 2.0f), false);
    }
}

KespRect SettingsDialogRect(int pageWidth, int pageHeight, float marginX, float marginY, bool letterboxed) {
    // The margins lose their fraction before the centre is taken: a page 480 wide with a margin of
    // 20.6 gives (480 - 20) / 2 = 230. The vertical margin goes on to the panel's rectangle uncut.
    const KespPoint centre(static_cast<float>(pageWidth - static_cast<int>(marginX)) / 2.0f,
                           static_cast<float>(pageHeight - static_cast<int>(marginY)) / 2.0f);
    return FullscreenPanelRectOf(centre, pageWidth, pageHeight, marginY, letterboxed);
}

// The tables follow the slot order used by the rows in GoSettings, so a new slot needs its entry
// at the same index. Slots 4 and 6, up and jump, share the code 82 on purpose of the table: one
// key serves both by default.
void ResetControlDefaults(int32_t (&keys)[12], int32_t (&pads)[9], bool& useJoypad, KespPoint (&positions)[5],
                          float safeWidth) {
    static const int32_t kKeys[12] = {75, 78, 80, 79, 82, 81, 82, 27, 6, 25, 41, 43};
    for (int i = 0; i < 12; ++i) keys[i] = kKeys[i];
    DefaultPadBindings(pads);
    useJoypad = true;
    // The four right-hand places hang off the safe width, so they follow the right edge; the first
    // stays at the left.
    const float m = safeWidth - 70.0f;
    const KespRect places[5] = {KespRect(2.0f, 252.0f, 191.0f, 66.0f), KespRect(m, 252.0f, 66.0f, 66.0f),
                                KespRect(m - 70.0f, 252.0f, 66.0f, 66.0f), KespRect(m - 35.0f, 197.0f, 66.0f, 66.0f),
                                KespRect(m, 142.0f, 66.0f, 66.0f)};
    for (int i = 0; i < 5; ++i) {
        KespRect moved = places[i];
        moved.y -= 10.0f;
        // Positions are centres, not corners. With a safe width of 480, m is 410, and the second
        // place gives x = 410 + 33 = 443 and y = 252 - 10 + 33 = 275.
        positions[i] = KespPoint(moved.x + moved.w / 2.0f, moved.y + moved.h / 2.0f);
    }
}

// ---- building ----

GameSettingsDialog* MyApp::GoSettings() {
    // Acts as a toggle: when the dialog is already open it is killed and the answer is null, so
    // callers must expect null.
    AppStep("GoSettings");
    if (mSettingsDialog) {
        mSettingsDialog->Kill();
        return nullptr;
    }
    GameSettingsDialog* dialog = new GameSettingsDialog();
    dialog->HookTo(&mSettingsDialog);
    dialog->mSoundVolume = mAudio.GetSoundVolume();
    dialog->mMusicVolume = mAudio.GetMusicVolume();

    dialog->Size();
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const KespRect rect = SettingsDialogRect(pageWidth, pageHeight, marginX, marginY, gLetterboxDevice);
    dialog->Resize(rect.x, rect.y, rect.w, rect.h);
    // Must follow Resize, which would otherwise put the full width back over the reserved edges.
    if (gReserveLeft + gReserveRight != 0) KeepInSafeArea(dialog);

    dialog->SetBundle(&mDialogSheet);
    dialog->mName = "SETUP";
    // Made before the setup panel's rows because the row that leads to it needs its pointer.
    DialogPanel* controls = dialog->MakeNewPanel(String("CONTROLS"), false);
    dialog->mControlsPanel = controls;
    DialogPanel* setup = dialog->MakeNewPanel(String("SETUP"), true);

    setup->Add(new DialogSlider(String("SOUND VOLUME"), &dialog->mSoundVolume));
    setup->Add(new DialogSlider(String("MUSIC VOLUME"), &dialog->mMusicVolume));
    setup->Add(new DialogGroupHeader(String(""), false));
    if (gSocial.IsConnected() && GetOSName() == "IOS")
        setup->Add(new DialogButton(String("OPEN GAMECENTER"), false, nullptr));
    setup->Add(new DialogNextPanel(String("CONTROLS"), String("TWEAK"), controls));
    setup->Add(new DialogCheckbox(String("NO FLASHES OR SHAKING"), &mNoFlashes));
    setup->Add(new DialogCheckbox(String("ENABLE RESTART CONFIRM"), &mRestartWindow));

    // With touch controls the controls panel ends here: no key or pad rows are added, only the
    // layout editor and the reset.
    if (mTouchControls) {
        controls->Add(new DialogButton(String("CUSTOMIZE TOUCH CONTROLS"), false, nullptr));
        controls->Add(new DialogGroupHeader(String(""), false));
        controls->Add(new DialogButton(String("RESET TO DEFAULTS"), false, nullptr));
        return dialog;
    }
    // Key rows by binding slot: zoom in, zoom out, left, right, up, down,
    // jump, shoot, rocket, rocket up, menu, map.
    const auto key = [&](const char* label, int slot) {
        controls->Add(new DialogKeyGrabber(String(label), &mKeyBindings[slot]));
    };
    key("LEFT", 2);
    key("RIGHT", 3);
    key("UP", 4);
    key("DOWN", 5);
    controls->Add(Spacer());
    key("JUMP", 6);
    key("SHOOT", 7);
    key("ROCKET", 8);
    key("ROCKET UP", 9);
    controls->Add(Spacer());
    key("ZOOM IN", 0);
    key("ZOOM OUT", 1);
    key("SHOW MAP", 11);
    controls->Add(Spacer());
    key("MENU", 10);
    controls->Add(new DialogGroupHeader(String("CONTROLLER"), false));
    controls->Add(new DialogCheckbox(String("USE CONTROLLER"), &mUseController));
    String padName("NO CONTROLLER FOUND");
    // Only the first controller is named, and its name is read once while the dialog is built;
    // without an input object or a controller the text above stays.
    if (gInputPtr && gInputPtr->GetJoystickCount() != 0) {
        padName = gInputPtr->GetJoystickName(0);
        padName.Uppercase();
    }
    controls->Add(new DialogGroupHeader(padName, false));
    // Pad rows by binding slot: jump, shoot, rocket, rocket up, zoom in,
    // zoom out, map, look, menu.
    const auto pad = [&](const char* label, int slot) {
        controls->Add(new DialogJoystickButtonGrabber(String(label), &mPadBindings[slot]));
    };
    pad("JUMP", 0);
    pad("SHOOT", 1);
    pad("ROCKET", 2);
    pad("ROCKET UP", 3);
    controls->Add(Spacer());
    pad("ZOOM IN", 4);
    pad("ZOOM OUT", 5);
    pad("SHOW MAP", 6);
    pad("LOOK AROUND", 7);
    pad("MENU", 8);
    controls->Add(new DialogGroupHeader(String(""), false));
    controls->Add(new DialogButton(String("RESET TO DEFAULTS"), false, nullptr));
    return dialog;
}
