#pragma once
// What the level objects and the level files need of later parts of the
// game: the application, the web menus, the recorder, the music and the
// level-sharing client. Each call goes through one installable table,
// GameServices; the subsystems that own these services install theirs at
// start-up, and until then the defaults give the harmless answers (no
// recording, no menus, no sharing client, empty names). Tests install fakes
// with ScopedGameServices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "game/levels/run_check.h"
#include "game/levels/touch_buttons.h"

class Font;
class World;
class Sound;
class Plazaro;
class CPU;

class RecorderServices;

class GameServices {
public:
    virtual ~GameServices() = default;
    // The table as the recorder's, when it is one (no cast each hook).
    virtual RecorderServices* AsRecorder() { return nullptr; }

    // ---- the application ----
    // Raises the requested volume of ambient loop 0 ("sounds://hiss__LOOP")
    // or 1 ("sounds://throb__LOOP") to at least volume for this update.
    virtual void RaiseAmbientLoop(int loop, float volume) {}
    virtual int CurrentLevel() { return mCurrentLevel; }
    virtual void SetCurrentLevel(int level) { mCurrentLevel = level; }
    // The key and the pad button bound to an action (AppLink::kJump ..).
    virtual int KeyBinding(int action) { return 0; }
    virtual int PadBinding(int action) { return 0; }
    virtual void DroppedFile(const String& path) {}
    virtual void GetAchievement(const String& id) {}
    // A file of the player's (path, a virtual path) for what ("The
    // publishing record of NAME") could not be written (error, an errno
    // value): told to the player; a write that succeeded, 0.
    virtual void NotSaved(const std::string& what, const String& path, int error) {}
    virtual void GoNewGame(const String& path) {}
    virtual String PFilter(Font& font, const String& text, bool flag) { return text; }
    virtual void EnableButton(TouchButtons& buttons, int button, bool on) {}

    // ---- the web menus ----
    virtual bool WebMenuOn() { return false; }
    virtual bool WebMenuEditing(const String& name) { return false; }
    virtual void WebMenuMyLevelsChanged() {}

    // ---- the recorder ----
    virtual void RecorderEvent(World* world, const char* name) {}
    // The running recording's name ("" without one); writes the save number.
    virtual String RecorderSaveIdentity(int* saveNumber) {
        if (saveNumber) *saveNumber = 0;
        return String("");
    }
    // A resume save is made: recorded, not yet written (bytes: the save's,
    // empty when a replay doesn't make them).
    virtual void RecorderSaved(const String& path, const std::string& bytes) {}
    // The level path and content hash a save records: those of the level
    // played, but while a replay runs those the recording names (false:
    // the level played's).
    virtual bool RecorderSaveLevel(String* levelPath, int* contentHash) { return false; }
    // The resume save at path was written (failure null), or could not be
    // (failure says why in words).
    virtual void RecorderSaveWritten(const String& path, const char* failure) {}
    // Whether the save about to be made at path is written (a replay writes
    // only the saves it loads again).
    virtual bool RecorderWritesSave(const String& path) { return true; }
    // Writes a replay's save at path itself, as a working file (no wait for
    // the disk: nothing outlives the replay); false when the save is the
    // player's, to be written as usual.
    virtual bool RecorderWritesWorkingSave(const String& path, const char* bytes, int count) { return false; }
    virtual void RecorderLoadedIdentity(const String& name, int saveNumber) {}
    // The level a save being loaded is played on: the one it names, but
    // while a replay runs the replay's own copy of its level.
    virtual String RecorderRestoredLevel(const String& saved) { return saved; }
    virtual void RecorderLevelResumed(World* world) {}
    // Why the last write of the recording of that name failed, in words;
    // empty when it did not.
    virtual std::string RecordingWriteFailure(const std::string& name) { return std::string(); }
    // The content hash of the level a recording's header names; false when
    // none.
    virtual bool RecordingLevel(const std::string& bytes, uint32_t* levelHash) { return false; }
    virtual std::string Rec3Folder() { return std::string(); }
    virtual std::string Rec3OpenName() { return std::string(); }
    virtual std::string Rec3LastFinished() { return std::string(); }
    // Why the play recorded now is not one recording from its level's start
    // (a best time rests on one that is); "" when it is.
    virtual std::string PlayNotWhole() { return std::string(); }
    // Whether a segment of the recording of that name is being played now
    // (its file doesn't hold it yet).
    virtual bool RecordingBeingWritten(const std::string& name) { return false; }
    // Keeps a copy of the level file at path (content hash) beside the
    // recordings, once; and the path of the copy kept of a level ("" none).
    virtual bool RecordingKeepLevelCopy(const std::string& path, uint32_t levelHash) { return false; }
    virtual std::string RecordingKeptLevelCopy(uint32_t levelHash) { return std::string(); }
    // Starts the headless check of a recording's bytes (the file named name)
    // on the level file at level (a virtual or real path), in a process of
    // its own; null when it can't be started.
    virtual std::unique_ptr<RunCheck> StartRunCheck(std::string bytes, const std::string& name,
                                                    const std::string& level) {
        return nullptr;
    }

    // ---- music ----
    // Stops level song player 0, 1 or 2 and drops its song.
    virtual void UnloadSong(int song) {}

    // ---- the level-sharing client ----
    virtual void SetMostRecentLevel(Plazaro& plazaro, const String& name) {}
    virtual void RemoveFromRecentLevels(Plazaro& plazaro, const String& name) {}
    virtual void MyLevelFilesInOrder(Array<String>& out) {}
    virtual String BackendPlazaroListing(int levelId, const char* key) { return String(""); }

    // ---- the World's screen, input and fonts ----
    // The Play sheet's fonts by role; null while the sheet is not loaded.
    enum PlayFontRole { kMessageFont = 0, kMessageOutlineFont = 1, kCaptionFont = 2, kCaptionOutlineFont = 3 };
    virtual Font* PlayFont(int role) { return nullptr; }
    // The "TouchControls" setting.
    virtual bool TouchControls() { return false; }
    // A game pad was the player's last input.
    virtual bool PadWasLastInput() { return false; }
    // The short display name of a key code.
    virtual String ShortKeyName(int key);
    // The page without its reserved edges and letterbox margins.
    virtual KespRect SafeArea();
    // The page size and the letterbox margins (total, page units).
    virtual void PageAndLetterbox(int& width, int& height, float& marginX, float& marginY);
    // The id of the touch whose event is being delivered.
    virtual int CurrentTouchID();
    // The replay viewer plays a downloaded run.
    virtual bool ReplayViewing() { return false; }
    // The viewer's play bar: true when it takes the event.
    virtual bool ReplayBarTouchStart(int x, int y) { return false; }
    virtual bool ReplayBarTouchMove(int x, int y) { return false; }
    virtual bool ReplayBarTouchEnd(int x, int y) { return false; }
    // The touch buttons' pointer handlers; MouseDown answers whether it
    // pressed a button. By default the buttons take the events themselves.
    virtual bool TouchButtonsMouseDown(TouchButtons& buttons, int x, int y) { return buttons.MouseDown(x, y); }
    virtual void TouchButtonsMouseMove(TouchButtons& buttons, int x, int y) { buttons.MouseMove(x, y); }
    virtual void TouchButtonsMouseUp(TouchButtons& buttons, int x, int y) { buttons.MouseUp(x, y); }
    // A sound of the sound bundle by name ("sounds://click"); null for none.
    virtual Sound* SoundNamed(const char* name) { return nullptr; }
    // ---- the world tick and lifecycle ----
    // The recorder's hooks, in the order the tick calls them.
    virtual void RecorderWorldUpdateStart(World* world) {}
    virtual void RecorderBeginTick(World* world) {}
    // True (and *mask written) when a replay or a test bot supplies the mask.
    virtual bool RecorderReplayActions(World* world, uint32_t* mask) { return false; }
    virtual void RecorderActions(World* world, uint32_t mask) {}
    virtual void RecorderEndTick(World* world) {}
    virtual void RecorderLevelEnded(World* world) {}
    // The play's recording is finished now, before the resume save that ends
    // the play is written (the World's end is still told by
    // RecorderLevelEnded).
    virtual void RecorderFinishPlay(World* world) {}
    // Between two updates: whether world's recording could take no more, so
    // that the Game saves the play and resumes it from that save (the
    // recording goes on in a new file that carries the save).
    virtual bool RecorderRecordingFull(World* world) { return false; }
    // The play couldn't be saved for that: its recording ends here.
    virtual void RecorderRecordingEnds(World* world) {}
    // Replays and the replay viewer.
    virtual bool ReplayActive() { return false; }
    virtual bool ReplayViewerHeld() { return false; }
    // Key state through the application's input: held now / newly pressed.
    virtual bool KeyState(int key) { return false; }
    virtual bool KeyPressed(int key) { return false; }
    // The setting "NoFlashes" ("TouchControls" is above).
    virtual bool NoFlashes() { return false; }
    // Clamps the CPU's horizontal extent into the safe area when an edge is
    // reserved; answers whether one is (none by default).
    virtual bool KeepInSafeArea(CPU* cpu) { return false; }
    // The configured centre of touch button id (0 to 4).
    virtual KespPoint ButtonPosition(int id);
    virtual void SetButtonsLaidOut(bool laidOut) {}
    // Music: song slot 0..3 points at a named stream or at song player 0..2;
    // fades in one slot (every other music stream out); fades all out.
    virtual void SetSongSlotStream(int slot, const char* stream) {}
    virtual void SetSongSlotPlayer(int slot, int player) {}
    virtual bool SongLoaded(int player) { return false; }
    virtual void LoadSong(int player, const String& text) {}
    virtual void FadeInMusic(int slot, float seconds) {}
    virtual void FadeAllMusicExcept(int slot, float seconds) {}
    // A sound of the sound bundle ("sounds://click"), once at pitch and volume.
    virtual void PlaySound(const char* name, float pitch, float volume) {}
    // Hands a CPU to the application (false without one: the caller keeps it).
    virtual bool AddToApplication(CPU* cpu);
    // The web menus.
    virtual bool WebMenuPlaying() { return false; }
    virtual void WebMenuPause() {}
    // The pause page again, back from the map it opened (the page frames Map).
    virtual void WebMenuPauseFromMap() { WebMenuPause(); }
    // The menus' pause or win page lies over the level.
    virtual bool WebMenuCoversLevel() { return false; }
    // ---- level loading ----
    // A level started (the recorder).
    virtual void RecorderLevelStarted(World* world, const String& path, bool versionOne) {}

    // ---- winning a level ----
    // The publishing test and the highscore client hear of a win.
    virtual void PublishingTestWon(World* world) {}
    virtual void HighscoreWon(World* world) {}
    // A running-level object (gGame) exists; its Save writes the resume save
    // (for a won World: deletes it).
    virtual bool GameRunning() { return false; }
    virtual void GameSave() {}
    // The web menus keep the won event for their page.
    virtual void WebMenuLevelWon(World* world) {}
    // The native win screen, made for the application (null for none).
    virtual CPU* MakeWinGame();
    // The win screen's ways out and its highscore line: leaving the watched
    // run, leaving the level for the web menus, the status text of a
    // community level's highscore upload ("" when there is nothing to say)
    // and drawing it centred on x at y within width.
    virtual void ReplayViewerLeave() {}
    virtual void WebMenuLeftLevel() {}
    virtual String HighscoreMessage(int levelId) { return String(""); }
    virtual void DrawHighscoreMessage(const String& text, float x, float y, float width) {}
    // The pause menu, in map mode when asked (null for none), and its answer
    // to the pause button pressed again: back from a map opened from a
    // pause page, else it fades out and resumes.
    virtual CPU* MakeInGameMenu(bool mapMode);
    virtual void CloseInGameMenu(CPU* menu);
    // The application's progress: the remembered player name, the score list
    // of a built-in level (AddScore answers the place or -1), the last
    // highscore, leaderboard submission, progress flags and their saving.
    virtual String PlayerName() { return String(""); }
    virtual int AddScore(int list, const String& name, int32_t score) { return -1; }
    virtual void SetLastHighScore(int index, int level) {}
    virtual void SubmitHighScore(const String& board, const String& name, int32_t score) {}
    virtual void WinLevel(int level) {}
    virtual void WinLevelNoDying(int level) {}
    virtual void WinLevelGotEverything(int level) {}
    virtual void WinLevelKillEverything(int level) {}
    virtual void SaveGameData() {}
    // ---- drawing the level ----
    // The touch buttons have been laid out (World::PositionButtons).
    virtual bool ButtonsLaidOut() { return false; }
    // The name of the player whose run the replay viewer shows ("" for none).
    virtual String ReplayViewerPlayer() { return String(""); }
    // Draws the replay viewer's play bar.
    virtual void ReplayBarDraw() {}
    // The shift the application applies to keep the play area clear of its
    // reserved top edge.
    virtual KespPoint VisibilityOffset();
    // ---- looping sounds of the teleporters ----
    // Stops every playing instance of a sound of the sound bundle.
    virtual void StopSound(const char* name) {}

private:
    int mCurrentLevel = 0;
};

// The table in force; never null.
GameServices& Services();
// Installs a table (null restores the defaults). The caller keeps ownership.
void SetGameServices(GameServices* services);

// Installs a table for the lifetime of the guard (tests).
class ScopedGameServices {
public:
    explicit ScopedGameServices(GameServices* services);
    ~ScopedGameServices();
    ScopedGameServices(const ScopedGameServices&) = delete;
    ScopedGameServices& operator=(const ScopedGameServices&) = delete;

private:
    GameServices* mPrevious;
};

// ---- the application (thin calls to the installed table) ----
class AppLink {
public:
    // Actions whose bindings the pickups show.
    enum Action {
        kJump = 0,
        kShoot = 1,
        kRocket = 2,
        kRocketUp = 3,
        kLeft = 4,
        kRight = 5,
        kMenu = 6,
        kMap = 7,
        kZoomIn = 8,
        kZoomOut = 9,
    };
    // Ambient loops.
    enum Loop { kHissLoop = 0, kThrobLoop = 1 };

    static void RaiseAmbientLoop(int loop, float volume) { Services().RaiseAmbientLoop(loop, volume); }
    static int CurrentLevel() { return Services().CurrentLevel(); }
    static void SetCurrentLevel(int level) { Services().SetCurrentLevel(level); }
    static int KeyBinding(int action) { return Services().KeyBinding(action); }
    static int PadBinding(int action) { return Services().PadBinding(action); }
    static void DroppedFile(String path) { Services().DroppedFile(path); }
    static void GetAchievement(String id) { Services().GetAchievement(id); }
    static void NotSaved(const std::string& what, const String& path, int error) {
        Services().NotSaved(what, path, error);
    }
    static void GoNewGame(String path) { Services().GoNewGame(path); }
    // Whether the key bound to the action is held / newly pressed.
    static bool ActionHeld(int action) { return Services().KeyState(Services().KeyBinding(action)); }
    static bool ActionPressed(int action) { return Services().KeyPressed(Services().KeyBinding(action)); }
    static bool NoFlashes() { return Services().NoFlashes(); }
    static bool TouchControls() { return Services().TouchControls(); }
    static void FadeInMusic(int slot, float seconds) { Services().FadeInMusic(slot, seconds); }
    // The application's music slot of the level's song n (0 to 3): slot 0
    // holds the title track, so the songs sit at slots 1 to 4.
    static constexpr int SongSlot(int song) { return song + 1; }
    static void FadeAllMusicExcept(int slot, float seconds) { Services().FadeAllMusicExcept(slot, seconds); }

    // ---- winning a level ----
    static String PlayerName() { return Services().PlayerName(); }
    static void SetLastHighScore(int index, int level) { Services().SetLastHighScore(index, level); }
    static void SubmitHighScore(String board, String name, int32_t score) {
        Services().SubmitHighScore(board, name, score);
    }
    static void WinLevel(int level) { Services().WinLevel(level); }
    static void WinLevelNoDying(int level) { Services().WinLevelNoDying(level); }
    static void WinLevelGotEverything(int level) { Services().WinLevelGotEverything(level); }
    static void WinLevelKillEverything(int level) { Services().WinLevelKillEverything(level); }
    static void SaveGameData() { Services().SaveGameData(); }
};

// ---- the world tick and lifecycle (thin calls) ----
inline void RecorderWorldUpdateStart(World* world) { Services().RecorderWorldUpdateStart(world); }
inline void RecorderBeginTick(World* world) { Services().RecorderBeginTick(world); }
inline bool RecorderReplayActions(World* world, uint32_t* mask) {
    return Services().RecorderReplayActions(world, mask);
}
inline void RecorderActions(World* world, uint32_t mask) { Services().RecorderActions(world, mask); }
inline void RecorderEndTick(World* world) { Services().RecorderEndTick(world); }
inline void RecorderLevelEnded(World* world) { Services().RecorderLevelEnded(world); }
inline void RecorderFinishPlay(World* world) { Services().RecorderFinishPlay(world); }
inline bool RecorderRecordingFull(World* world) { return Services().RecorderRecordingFull(world); }
inline void RecorderRecordingEnds(World* world) { Services().RecorderRecordingEnds(world); }
inline bool ReplayActive() { return Services().ReplayActive(); }
inline bool ReplayViewing() { return Services().ReplayViewing(); }
inline bool ReplayViewerHeld() { return Services().ReplayViewerHeld(); }
inline KespRect SafeArea() { return Services().SafeArea(); }
inline bool KeepInSafeArea(CPU* cpu) { return Services().KeepInSafeArea(cpu); }
inline bool WebMenuPlaying() { return Services().WebMenuPlaying(); }
inline void WebMenuPause() { Services().WebMenuPause(); }
inline void PlaySound(const char* name, float pitch, float volume) { Services().PlaySound(name, pitch, volume); }
// The action bits the running glitch test holds; 0 when none runs.
extern uint32_t gGlitchActions;

// A copy of the text through the game's word filter.
inline String PFilter(Font& font, String text, bool flag) { return Services().PFilter(font, text, flag); }

// ---- the web menus ----
inline bool WebMenuOn() { return Services().WebMenuOn(); }
inline bool WebMenuEditing(String name) { return Services().WebMenuEditing(name); }
inline void WebMenuMyLevelsChanged() { Services().WebMenuMyLevelsChanged(); }
// The resume save the menus chose for the next level ("" for none).
extern String gTempSaveName;

// ---- the recorder ----
inline void RecorderEvent(World* world, const char* name) { Services().RecorderEvent(world, name); }
inline String RecorderSaveIdentity(int* saveNumber) { return Services().RecorderSaveIdentity(saveNumber); }
inline void RecorderSaved(String path, const std::string& bytes) { Services().RecorderSaved(path, bytes); }
inline bool RecorderSaveLevel(String* levelPath, int* contentHash) {
    return Services().RecorderSaveLevel(levelPath, contentHash);
}
inline void RecorderSaveWritten(const String& path, const char* failure) {
    Services().RecorderSaveWritten(path, failure);
}
inline bool RecorderWritesSave(const String& path) { return Services().RecorderWritesSave(path); }
inline bool RecorderWritesWorkingSave(const String& path, const char* bytes, int count) {
    return Services().RecorderWritesWorkingSave(path, bytes, count);
}
inline void RecorderLoadedIdentity(String name, int saveNumber) { Services().RecorderLoadedIdentity(name, saveNumber); }
inline String RecorderRestoredLevel(const String& saved) { return Services().RecorderRestoredLevel(saved); }
inline void RecorderLevelResumed(World* world) { Services().RecorderLevelResumed(world); }
inline std::string Rec3Folder() { return Services().Rec3Folder(); }
inline std::string Rec3OpenName() { return Services().Rec3OpenName(); }
inline std::string Rec3LastFinished() { return Services().Rec3LastFinished(); }

// ---- music ----
// Stops one of the application's three level song players (others wrap into
// that range) and drops its song.
inline void UnloadLevelSong(int song) { Services().UnloadSong(((song % 3) + 3) % 3); }

// ---- the level-sharing client ----
class Plazaro {
public:
    // Sets gPlazaro and fills the built-in tag names.
    Plazaro();
    // Clears gPlazaro when it points here.
    ~Plazaro();
    Plazaro(const Plazaro&) = delete;
    Plazaro& operator=(const Plazaro&) = delete;
    // Replaces the tag names with the "|"-separated list (an empty list
    // changes nothing) and keeps the setting "TAGS" equal to it.
    void FillTags(String list);

    // Fields the levels read and write; none of them is saved.
    Array<String> mTagNames;   // in bit order
    int mCurrentLevelId = -1;  // current community level, -1 for none
    // The SHA-256 of the content downloaded for it ("" none).
    std::string mCurrentLevelSha256;
    String mTestLevel;  // the player's level the editor's test play runs
    String mPendingTestRecording;
    String mTestWonLevel;
    int mTestWinUpdate = 0;
    bool mTestDied = false;

    void SetMostRecentLevel(String name) { Services().SetMostRecentLevel(*this, name); }
    void RemoveFromRecentLevels(String name) { Services().RemoveFromRecentLevels(*this, name); }
};
// Null while the level-sharing service is not in use.
extern Plazaro* gPlazaro;

inline void MyLevelFilesInOrder(Array<String>& out) { Services().MyLevelFilesInOrder(out); }
inline String BackendPlazaroListing(int levelId, const char* key) {
    return Services().BackendPlazaroListing(levelId, key);
}

// ---- winning a level ----
inline void PublishingTestWon(World* world) { Services().PublishingTestWon(world); }
inline void HighscoreWon(World* world) { Services().HighscoreWon(world); }
inline void WebMenuLevelWon(World* world) { Services().WebMenuLevelWon(world); }
// gGame exists / gGame->Save().
inline bool GameRunning() { return Services().GameRunning(); }
inline void GameSave() { Services().GameSave(); }

// Inserts a score into the local score list of a built-in level number: the
// place index, -1 when it does not qualify.
inline int AddLocalScore(int list, String name, int32_t score) { return Services().AddScore(list, name, score); }

// The eleven built-in level numbers in menu order, and the index into it of
// the level whose score list the menus show.
extern int32_t gLevelOrder[11];
extern int32_t gHighScoreListNumber;
// ---- level loading ----
inline void RecorderLevelStarted(World* world, String path, bool versionOne) {
    Services().RecorderLevelStarted(world, path, versionOne);
}
// ---- looping sounds of the teleporters ----
inline void StopSound(const char* name) { Services().StopSound(name); }
