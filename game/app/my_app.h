#pragma once
// MyApp: the game's application object. It runs the start-up through the
// framework's App::Go, owns the sprite sheets, the sound table, the level
// song players, the music slots, the score lists, the win flags and the
// settings-bound options and bindings, and starts and ends levels. Every
// screen, menu and level is a CPU child of gApp.

#include <cstdint>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/bundle_sounds.h"
#include "game/music/beepbox_stream.h"
#include "game/online/highscore_list.h"

class Font;
class Game;
class GameSettingsDialog;

// While true no achievement is granted: a watched or replayed run, the
// preview tool, the glitch and touch tests.
bool AchievementsQuiet();
// What the banner of an achievement says; an unknown id shows itself.
String AchievementText(const String& id);

class MyApp : public App {
public:
    MyApp();
    ~MyApp() override;
    // The saving of an application that ends without stopping: the running
    // level's recording and resume save, and the settings; done once.
    void SaveUnstopped();
    // Whether SaveUnstopped has anything to write: a level runs, or the
    // settings were read (and so are written back).
    bool SomethingToSave() const;
    // exit() called during a run (Xlib's answer to a protocol error, or any
    // library's): on the main thread with a level running, SaveUnstopped
    // first; from any other thread, or with no level, nothing of the game is
    // touched. Then the process ends at once with status, before the static
    // destructors run into a frame still under way. Nothing after the
    // application stopped.
    void EndOnExit(int status);
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    // ---- the framework's slots ----
    void Initialize() override;
    void Update() override;
    void DrawOverlay() override;
    void Multitasking(bool background) override;
    void Shutdown() override;
    void SystemNotify(String message) override;
    void ResetGlobals() override {}
    void Load() override;
    void LoadBackground() override {}
    void LoadComplete() override;
    void LoadBackgroundComplete() override {}
    void Render() override;
    // Under every screen: while a run to watch downloads, the loading screen
    // with its bytes (ViewerDownloadShown).
    void Draw() override;
    void DroppedFile(String file) override;
    void DrawLoadingScreen(int stage) override;
    // The loading screen with its bar that far, and a line under the bar.
    void DrawLoadingScreenAt(float progress, const std::string& caption);

    // ---- start-up, page fitting and overlays ----
    // Going to the background with the pause-in-background flag on: a new
    // MyPauseOverlay over everything.
    void ShowPauseOverlay();
    // The first screen after the controls chooser: the HTML menu when the
    // menus are on, else the replay viewer.
    void StartRunning();
    // Fits the page 320 units high and at least 569 wide, letterboxing
    // narrower windows; keeps the page while the window has no size.
    void FitPage();
    // Sizes the page height units high at the shape of the visible page.
    void SizePageHigh(int height);
    // The first screen: the "--level NAME" switch when given, else
    // StartRunning. A switch without a built-in level prints its line and
    // ends the program with exit status 2.
    void OpenFirstScreen();
    // The developer console over everything, hidden until the backquote key
    // shows it; the game log's lines reach it from Update.
    void MakeDevConsole();
    // Keeps a shown console and the showing popup the last children.
    void KeepOverlaysOnTop();
    // Starts the built-in level of that row as the menu's play would.
    void StartBuiltinLevel(int row);
    // The text cut to width with "..." appended when it is wider.
    String StringDisplayFit(String text, Font* font, int32_t width);
    // Opens the settings dialog.
    GameSettingsDialog* GoSettings();

    // ---- settings and bindings ----
    // LoadComplete's registrations of the game's settings, in table order,
    // with the key repair and the pad defaults before their rows.
    void RegisterSettings();
    void FixKeyBindings();
    void ResetPadControls();

    // ---- game data ----
    void LoadGameData();
    void SaveGameData();

    // ---- level flow, music slots and rewards ----
    // LoadComplete's filling of the six music slots and the registration of
    // the slots and the song players as music streams.
    void FillMusicSlots();
    Game* GoNewGame(String level);
    void GoIdle();
    void Cleanup();
    void FadeAllMusicExcept(SoundStream* stream, float seconds);
    void FadeInMusic(SoundStream* stream, float seconds);
    void WinLevel(int32_t level);
    void WinLevelNoDying(int32_t level);
    void WinLevelGotEverything(int32_t level);
    void WinLevelKillEverything(int32_t level);
    // Looks the achievement up; the first time it is earned in live play it
    // is recorded and its banner shown. Always true.
    bool GetAchievement(String id);
    void SubmitHighScore(String board, String name, int32_t score);

    // ---- fields ----
    CPU* mSettingsDialog = nullptr;
    String mBackendToken;
    BeepBox mSongs[3];
    Bundle_Play mPlaySheet;
    Bundle_Tiles mTileSheet;
    Bundle_Sounds mSoundTable;
    Bundle_FunDialog mDialogSheet;
    String mAvatarVersion;
    SoundStream* mMusicSlots[6] = {};
    bool mAutofix = false;
    bool mUseJoypad = false;
    KespPoint mControlPositions[5];
    String mPlayerName;
    AmbientSound mHissLoop;
    AmbientSound mThrobLoop;
    int32_t mCurrentLevel = 0;
    bool mNoFlashes = false;
    bool mWonNoDying[11] = {};
    bool mWonKillEverything[11] = {};
    bool mWonGotEverything[11] = {};
    // What main returns: 0, 1 when the menus a game opens on couldn't
    // start, or 2 after a command line it can't follow.
    int mExitStatus = 0;
    // The menus the game opens on couldn't start (not in a tool run or the
    // viewer, which go on without them).
    bool MenusCouldNotStart();
    // mExitStatus, 1 where the menus couldn't start however the game then
    // ended (its box answered, or a signal's quit before it was looked at).
    int ExitStatus();
    bool mWon[11] = {};
    HighScoreList mScoreLists[11];
    int32_t mHiliteLevel = 0;
    String mTagFilter;
    bool mRestartWindow = true;
    bool mTouchControls = false;
    int32_t mKeyBindings[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    bool mPickControls = true;
    bool mUseController = true;
    bool mPadLastUsed = false;
    int32_t mPadBindings[9] = {};
    // SaveUnstopped has run.
    bool mSavedUnstopped = false;
    // The application is stopping: the running level's play ends with the
    // save made on the way to the background.
    bool mShuttingDown = false;
    // A tool run (a check, a preview, a self-test), as its start found it.
    bool mToolRun = false;
};

// The application object (static storage; gAppPtr points to it).
extern MyApp gApp;

// An exit() mid-run (Xlib's answer to a protocol error) ends through
// gApp.EndOnExit.
void InstallEndOnExit();
