#include "game/app/my_app.h"

#include "game/app/file_kinds.h"

#include "game/online/json.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/app/kesp_assetloader.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/platform/input_core.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_dev_console.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/app_entry.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/builtin_levels.h"
#include "game/app/controller_hook.h"
#include "game/app/game_log.h"
#include "game/app/not_saved.h"
#include "game/app/one_game.h"
#include "game/app/page_fit.h"
#include "game/app/pick_controls.h"
#include "game/app/replay_driver.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/ui/gc_popup.h"
#include "game/world/world.h"

MyApp gApp;

namespace {

bool RunsUnattended(const char* commandLine) {
    const char* viewerCheck = std::getenv("QVX_VIEWER_CHECK");
    if (std::getenv("QVX_WEBMENU_TOUR") || std::getenv("QVX_WEBMENU_CHECK") || (viewerCheck && *viewerCheck))
        return true;
    std::string name;
    int row = -1;
    const LevelSwitch level = ReadLevelSwitch(commandLine, &name, &row);
    return level == LevelSwitch::kUnknown || level == LevelSwitch::kMissing;
}

// A tool mode that plays or pictures a level by itself and shows nothing
// else: the headless check (and the preview of a replayed tick, which runs
// one), the preview of a level, and the glitch and touch tests, which start
// their levels themselves.
bool OpensNoScreen() {
    if (ReplayCheckRequested() || std::getenv("QVX_TOUCHTEST")) return true;
    for (const char* name : {"QVX_PREVIEW_LEVEL", "ZTP_GLITCHTEST"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void SetGlyphAdvance(Font& font, int c, float advance) {
    if (Font::Character* glyph = font.GetCharacterPtr(c, true)) glyph->mAdvance = advance;
}

}  // namespace

MyApp::MyApp() {
    gBundle_FunDialog = &mDialogSheet;
    for (int i = 0; i < kBuiltinLevelCount; ++i) gLevelOrder[i] = kBuiltinLevels[i].number;
    OS_Core::Query("LEGACYSANDBOX");
    DeclareGameFileKinds();
    mAppName = "QuorletVantorium";
    mPublisher = "Harrowgate Toybox";
    mAppVersion = "Alpha 0";
    mGraphics.SetDefaultResolution(736, 414, false);
    mUpdateRate = 50.0f;
    mPauseInBackground = false;
    // Banners wait while the settings dialog, which leaves them no place, shows.
    gPopupsWait = [] { return gApp.mSettingsDialog != nullptr && !gApp.mSettingsDialog->IsKilled(); };
}

MyApp::~MyApp() {
    // A stopped application saved everything while stopping; by now the
    // services the saving needs may already be gone.
    SaveUnstopped();
    if (&Services() == &gAppServices) SetGameServices(nullptr);
}

void MyApp::SaveUnstopped() {
    if (mStopped || mSavedUnstopped || mQuitSaved) return;
    mSavedUnstopped = true;
    // The World's destructor, which ends its recording, never runs: the play
    // ends here, as saved, so that its resume continues the recording.
    if (gGame) gGame->SaveAndEnd();
    if (gWorld) RecorderLevelEnded(gWorld);
    SaveSettings();
}

bool MyApp::SomethingToSave() const {
    if (mStopped || mSavedUnstopped || mQuitSaved) return false;
    return gGame || gWorld || mSettings.mFileName.c()[0] != '\0';
}

void MyApp::EndOnExit(int status) {
    if (mStopped) return;
    // The main thread's id is the process's; elsewhere the main thread may
    // be in the middle of a frame.
    const bool mainThread = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    if (mainThread && (gGame || gWorld)) SaveUnstopped();
    // A check's or viewer's working files; elsewhere the next start sweeps
    // them from their note.
    if (mainThread) ReplayRemoveWorkingFiles();
    if (mainThread) RemoveCheckHome();
    SelfTestRecordingsGo();
    std::fflush(nullptr);
    std::_Exit(status);
}

void InstallEndOnExit() {
    on_exit([](int status, void*) { gApp.EndOnExit(status); }, nullptr);
}

void MyApp::Initialize() {
    SetGameServices(&gAppServices);
    gSettingsWritten = SettingsWrittenTeller;
    AppStep("SetWindowName");
    OS_Core::SetWindowName("Quorlet Vantorium");
    AppStep("StartGameLog");
    StartGameLog();
    // A check starts nothing online: it has no account and sends nothing.
    const bool check = ReplayCheckRequested();
    AppStep("StartBackendPlazaro");
    if (!check) {
        InstallOnlineHooks();
        StartBackendPlazaro();
    }
    AppStep("FastMode");
    if (FastModeRequested(std::getenv("ZTP_FAST"))) mUpdateOnly = true;
    AppStep("HighscoresStart");
    if (!check) HighscoresStart();
    mToolRun = IsToolRun();
    StartReplay();
    StartGlitchTest();
    StartTouchTest();
    StartPreview();
    AppStep("SizePage414");
    SizePageHigh(414);
    AppStep("ReservedEdges");
    ApplyReservedEdges(OS_Core::Query("RESERVESCREEN_TOP"), OS_Core::Query("RESERVESCREEN_BOTTOM"),
                       std::getenv("QVX_NOTCH"), &gReserveLeft, &gReserveRight);
    AppStep("BackButton");
    OS_Core::Query("ENABLE_MULTITOUCH");
    OverrideBackButton(true);
}

void MyApp::Load() {
    AppStep("SizePage414");
    SizePageHigh(414);
    AppStep("QueueSheets");
    mAssetLoader->Add(&mPlaySheet);
    mAssetLoader->Add(&mTileSheet);
    AppStep("QueueSounds");
    mSoundTable.Load(String("Loading sounds..."));
}

void MyApp::LoadComplete() {
    AppStep("GlyphWidths");
    SetGlyphAdvance(mPlaySheet.mFont6, '.', 12.0f);
    SetGlyphAdvance(mPlaySheet.mFont9, '.', 12.0f);
    SetGlyphAdvance(mPlaySheet.mFont3, '.', 4.0f);
    SetGlyphAdvance(mPlaySheet.mFont7, '.', 4.0f);
    AppStep("AmbientLoops");
    mHissLoop.mLoop = &mSoundTable.mHiss__LOOP;
    mThrobLoop.mLoop = &mSoundTable.mThrob__LOOP;
    AppStep("RegisterSettings");
    RegisterSettings();
    // The input's inject hook becomes InjectControllerKeys.
    AppStep("InjectHook");
    mInput.injectHook = InjectControllerKeys;
    AppStep("FitPage");
    FitPage();
    ResetGlobals();
    AppStep("LoadGameData");
    LoadGameData();
    AppStep("FillMusicSlots");
    FillMusicSlots();
    MakeDevConsole();
    AppStep("FirstScreen");
    GameLog("Game: loaded, the first screen opens");
    // The headless check and the previews draw no screen of the game: they
    // open none (the menus' web engine alone costs a check ten times its
    // memory, and fails to start under an address-space limit).
    if (OpensNoScreen()) return;
    // Menus that cannot start end the game before anybody is asked anything.
    if (WebMenuEnabled() && !WebMenu_CheckFolder()) {
        mExitStatus = 1;
        Quit();
        return;
    }
    // Self-tests, the menus' tour and a misused switch run without a person;
    // the chooser waits for the next start that has one.
    // Nor does a start whose settings file is still arriving: its choice is
    // in that file.
    if (mPickControls && !mSettingsArriving && !RunsUnattended(mCommandLine.c())) {
        AppStep("PickControls");
        // The chooser's end also runs its completion when the program closes
        // under it; a closing program opens nothing.
        PickControls::Go([](CPU*) {
            if (!gApp.IsQuit()) gApp.OpenFirstScreen();
        });
    } else {
        OpenFirstScreen();
    }
}

void MyApp::OpenFirstScreen() {
    std::string name;
    int row = -1;
    switch (ReadLevelSwitch(mCommandLine.c(), &name, &row)) {
        case LevelSwitch::kFound:
            if (WebMenuEnabled()) {
                // Under the menus, so pause, win and quit go through them.
                StartWebMenu();
                Json args;
                ParseJson("{\"kind\":\"builtin\",\"index\":" + std::to_string(row) + "}", args);
                if (gWebMenuBridge) gWebMenuBridge->Play(args);
                return;
            }
            StartBuiltinLevel(row);
            return;
        case LevelSwitch::kUnknown:
            gConsole.Out("--level: no built-in level named %s", name.c_str());
            mExitStatus = 2;
            Quit();
            return;
        case LevelSwitch::kMissing:
            gConsole.Out("--level: no built-in level named %s", "");
            mExitStatus = 2;
            Quit();
            return;
        case LevelSwitch::kAbsent:
            break;
    }
    StartRunning();
}

void MyApp::StartBuiltinLevel(int row) {
    if (row < 0 || row >= kBuiltinLevelCount) return;
    AppStep("StartBuiltinLevel");
    const BuiltinLevel& level = kBuiltinLevels[row];
    mCurrentLevel = level.number;
    gTempSaveName = Sprintf("RESUME_%s.sav", level.name);
    FadeAllMusicExcept(nullptr, 0.5f);
    if (Game* game = GoNewGame(Sprintf("data://%s.nubbo", level.name))) AddCPU(game);
}

void MyApp::StartRunning() {
    if (WebMenuEnabled())
        StartWebMenu();
    else
        StartReplayViewer();
}

void MyApp::MakeDevConsole() {
    if (gDevConsole) return;
    auto* console = new DevConsole();
    console->font = &mPlaySheet.mConsoleFont;
    console->Hide(true);
    // Over the web menus' page too.
    console->mFeatures |= kAboveOverlay;
    AddCPU(console);
    GameLogKeepForConsole(true);
}

void MyApp::KeepOverlaysOnTop() {
    // Runs before the children's walk: moving them here skips no sibling.
    if (!mChildren || mChildren->mCount == 0) return;
    CPU* last = mChildren->At(mChildren->mCount - 1);
    if (gShowingPopup && gShowingPopup->mParent == this && !gShowingPopup->IsKilled() && last != gShowingPopup &&
        !(last == gDevConsole && mChildren->mCount > 1 && mChildren->At(mChildren->mCount - 2) == gShowingPopup)) {
        RemoveCPU(gShowingPopup);
        AddCPU(gShowingPopup);
        last = gShowingPopup;
    }
    if (gDevConsole && gDevConsole->mParent == this && gDevConsole->IsFeature(kDrawn) && last != gDevConsole) {
        RemoveCPU(gDevConsole);
        AddCPU(gDevConsole);
    }
}

bool MyApp::MenusCouldNotStart() {
    return !mToolRun && !WebMenu_StartError().empty() && WebMenuEnabled() && !IsToolRun() && !ReplayViewerOpen();
}

int MyApp::ExitStatus() { return mExitStatus == 0 && MenusCouldNotStart() ? 1 : mExitStatus; }

void MyApp::Update() {
    // Menus that could not start (their module would not load, no memory
    // left for them) leave a game that opens on them nothing to play with:
    // it ends as when their folder is unusable, instead of waiting on its
    // loading screen. The tool runs and the viewer go on without them.
    if (!IsQuit() && MenusCouldNotStart()) {
        mExitStatus = 1;
        Quit();
    }
    // The per-user folder replaced under the game: claimed anew, or told.
    LookAtFolderClaim();
    // What the game did with the player's files, over the menus once they
    // are there (its console line is out already).
    if (gWebMenuBridge)
        for (const std::string& note : TakeFileNotes()) WebMenuTell(note);
    mHissLoop.Update();
    mThrobLoop.Update();
    if (gDevConsole) {
        for (const std::string& line : TakeGameLogConsoleLines()) DevConsole::Log(String(line.c_str()));
    } else if (mLoaded) {
        GameLogKeepForConsole(false);
    }
    KeepOverlaysOnTop();
}

void MyApp::Multitasking(bool foreground) {
    PadLog("APP multitasking foreground=%d", foreground ? 1 : 0);
    if (foreground) return;
    // On the way out the play ends here, its recording written before the
    // save; the settings follow once, in the stop's own save.
    if (gGame) {
        if (mShuttingDown)
            gGame->SaveAndEnd();
        else
            gGame->Save();
    }
    if (!mShuttingDown) SaveSettings();
    if (mPauseInBackground) ShowPauseOverlay();
}

void MyApp::Shutdown() { mShuttingDown = true; }

void MyApp::Render() { App::Render(); }

void AppThread(void* unused) {
    (void)unused;
    gApp.Go(true);
}

bool HasPortableSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word) continue;
        static const char kPortable[] = "-portable";
        int n = 0;
        while (kPortable[n] && word[n] && (word[n] | 0x20) == kPortable[n]) ++n;
        if (!kPortable[n] && !word[n]) return true;
    }
    return false;
}
