#pragma once
// What the menu bridge needs of the application, installed by it at start-up
// (tests install a recording one), and the menu state shared with the game.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/levels/level_import.h"

class WebMenuHost;
class WebMenuBridge;

class WebMenuAppServices {
public:
    virtual ~WebMenuAppServices() = default;
    // Sounds and music. A null stream fades all music out.
    virtual void PlaySound(const char* name, float pitch, float volume) = 0;
    virtual void FadeInMusic(const char* stream, float seconds) = 0;
    // The account: "QVXSession" (kept as a secret, never in settings.txt)
    // and "Game.Username".
    virtual std::string SessionToken() = 0;
    virtual std::string UserName() = 0;
    virtual void SetSession(const std::string& token, const std::string& name) = 0;
    virtual float SoundVolume() = 0;
    virtual float MusicVolume() = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual std::string TagFilter() = 0;
    virtual void SetTagFilter(const std::string& text) = 0;
    virtual bool NoFlashes() = 0;
    virtual void SetNoFlashes(bool on) = 0;
    virtual bool RestartConfirm() = 0;
    virtual void SetRestartConfirm(bool on) = 0;
    virtual bool TouchControls() = 0;
    virtual bool Fullscreen() = 0;
    // "fullscreen:on" / "fullscreen:off" to the platform.
    virtual void SetFullscreen(bool on) = 0;
    virtual void SaveSettings() = 0;
    // The settings dialog from the menus; whether one opened.
    virtual bool OpenControls() = 0;
    // The built-in level table: rows in menu order, each a file name and a
    // level number.
    virtual int BuiltinLevelCount() = 0;
    virtual std::string BuiltinLevelName(int row) = 0;
    virtual int BuiltinLevelNumber(int row) = 0;
    // Built-in level number's won flag and its best-time list.
    virtual bool LevelWon(int level) = 0;
    virtual int32_t BestScore(int level, int place) = 0;
    // A save the page may offer to continue: one that can be resumed, or a
    // placeholder that may still be arriving.
    virtual bool ResumeSaveExists(const std::string& path) = 0;
    // What the player is told instead of resuming the save at path, while it
    // can't be resumed yet (a placeholder); "" when it can be tried.
    virtual std::string ResumeSaveWaits(const std::string& path) { return std::string(); }
    // A level started anew: its save goes when it is a whole save as read
    // (Game::ClearSaveForNewStart); what the player is told, or "".
    virtual std::string ClearSaveForNewStart(const std::string& path);
    // The copy of this computer's play kept beside the save at path that can
    // be resumed (Game::KeptResumeSave): its name, or "".
    virtual std::string KeptResumeSave(const std::string& path);
    virtual std::string GameLogTail(uint64_t count) = 0;
    virtual bool GameRunning() = 0;
    virtual bool ReplayViewing() = 0;
    // Community runs waiting to be sent.
    virtual int HighscoresWaiting() = 0;
    virtual void HighscoresDropWaiting() = 0;
    // A community level's run the game holds: of this session, or waiting
    // from an earlier one. state: "waiting" (to be sent), "checking" (its
    // check runs), "later" (tried again in a while), "held" (kept for a
    // session with a safe address), "sending", "sent", "dropped" or
    // "refused" (why: the service's reason); name: the level's, when known.
    struct CommunityRun {
        int32_t level = 0;
        int32_t ticks = 0;
        std::string state;
        std::string why;
        std::string name;
    };
    // By level id.
    virtual std::vector<CommunityRun> CommunityRuns() { return {}; }
    // Touches and the pad while the menu has the focus: the page is shown
    // (not hidden behind a screen of the game's own, as the settings dialog
    // it opens).
    virtual bool PageShown() = 0;
    virtual int ActiveTouches() = 0;
    virtual void EndAllTouches() = 0;
    virtual bool PadUIActive() = 0;
    virtual bool PadUIPressed(int button) = 0;
    virtual int PadUIDirectionRepeating() = 0;
    // Pauses the running World, when one runs.
    virtual void PauseWorld() = 0;
    // Frames that have drawn the page over the game so far: after a show the
    // first one is the page as shown.
    virtual int PageFrames() = 0;
    // The win page's first frame was drawn: its heading is on screen.
    virtual void WinPageShown() = 0;
    // The editor's pending test win: harvested when finished; whether one is
    // still pending afterwards, and whether one was pending at all.
    virtual bool TestWinPending() = 0;
    virtual void HarvestTestWin() = 0;
    // Why the test win just harvested wasn't kept (empty when it was).
    virtual std::string TakeTestWinFailure() { return std::string(); }
    // Runs the checks of the levels' test recordings the pages asked for;
    // true when one decided (the pages then ask again).
    virtual bool PublishingChecksUpdate() { return false; }
    // "v" and the program's version.
    virtual std::string Release() = 0;
    // Ends the game as closing its window does.
    virtual void QuitGame() = 0;

    // ---- levels from the menu ----
    // The level-sharing state's current community level id (-1 none) and
    // the player's level under test (empty none); the application's current
    // built-in level number and menu index.
    virtual void SetCommunityLevel(int id) = 0;
    // The SHA-256 of the current community level's content, as downloaded.
    virtual void SetCommunityContent(const std::string& sha256) {}
    virtual void SetTestLevel(const std::string& name) = 0;
    virtual void SetCurrentBuiltin(int number, int index) = 0;
    // Keeps a community level's listing pairs under its id.
    virtual void RememberLevel(int id, const std::vector<std::pair<std::string, std::string>>& pairs) = 0;
    // The player's level file of that name.
    virtual std::string MyLevelFile(const std::string& name) = 0;
    // gTempSaveName = saveName, all music fades out over 0.5 s, a new Game
    // on the level file is made and added to the application.
    virtual void StartGame(const std::string& levelFile, const std::string& saveName) = 0;
    // Empties gTempSaveName, lets the World go without fading the music,
    // kills the Game, its World and the menu singletons.
    virtual void LeaveGame() = 0;
    // Why the resume save that leaving wrote could not be written (empty
    // when it was, or when none was made); taking it empties it.
    virtual std::string TakeSaveFailure() { return std::string(); }
    virtual bool WorldExists() = 0;
    virtual bool GameExists() = 0;
    // The World's own pause button pressed.
    virtual void PressWorldPause() = 0;
    virtual void UnpauseWorld() = 0;
    virtual void RefreshTouches() = 0;
    // Clears the World's music flag and restarts the level in the same Game.
    virtual void RestartLevel() = 0;
    // The in-game menu on its map, hooked into the World, opened from the
    // pages' pause page; byPointer: the pointer took its Map (not the keys).
    virtual void OpenMap(bool byPointer) = 0;
    virtual bool ReplayViewerBusy() = 0;
    virtual void WatchRun(const std::string& run) = 0;
    virtual void ReplayViewerLeave() = 0;
};

// Null installs nothing: every call then does nothing and answers empty.
void WebMenu_SetAppServices(WebMenuAppServices* services);
WebMenuAppServices* WebMenu_AppServices();
// The page host the bridge talks to (null: calls are dropped, no messages).
void WebMenuBridge_SetHost(WebMenuHost* host);
WebMenuHost* WebMenuBridge_Host();

// Menu states.
enum {
    kWebMenuShown = 0,
    kWebMenuStarting = 1,
    kWebMenuPlaying = 2,
    kWebMenuPaused = 3,
    kWebMenuOverWin = 4,
    kWebMenuWatching = 5,
    kWebMenuWonPending = 6,
};

// Opened and community level files larger than this are refused.
constexpr size_t kWebMenuMaxLevelBytes = 16777216;

extern WebMenuBridge* gWebMenuBridge;
extern int gWebMenuState;
extern int gWebMenuBuiltin;
extern std::string gEditorLevel;
// The last level shot: gLevelShotWidth x 320 RGBA pixels, top row first;
// replaced by each new shot, never cleared.
extern std::string gLevelShot;
extern int gLevelShotWidth;

// A level file opened from outside the game, waiting for the page.
struct OpenedLevel {
    std::string fileName;  // with its extension, without its folder
    std::string name;      // the file name before its last "."
    std::string bytes;     // empty when empty, unreadable or too large
    bool missing = false;  // no file (nor folder) at the path
    // The level the latest question about it named, as it was then.
    LevelImportAsked asked{};
    bool askedYet = false;
};
extern std::deque<OpenedLevel> gOpenedLevels;

// Queues a level file opened from outside (nothing under "ZTP_HIDDEN");
// whether it was queued.
bool WebMenuOpened(const std::string& path);
// Tells the page about a waiting opened file when it can ask for it.
void NudgeOpened();
// True in menu state 0 with no level in the page's editor.
bool OpenedCanBeAsked();
// Events with show false, only while the bridge exists.
void WebMenuSendLevelsChanged();
void WebMenuTell(const std::string& text);
// A lasting notice under the title (the last one stays).
void WebMenuNotice(const std::string& text);
// A message under the title, which goes once a level starts.
void WebMenuStatus(const std::string& text);

// A whole file through the sandbox (empty when unreadable).
std::string ReadFile(const std::string& path);
// Whether that level is open in the page's editor (ASCII case ignored).
bool WebMenuEditingLevel(const std::string& name);
// A name of the player's levels that may become a path: not empty, no "/",
// "\\" or byte below 32. Refusals are logged.
bool WebMenuLevelNameOk(const std::string& name);
// True while the bridge exists and a level starts or plays under the menus.
bool WebMenuStatePlaying();
// True while the bridge exists and the pause or win page lies over the level.
bool WebMenuStateCovers();
