#pragma once
// What the level objects and the level files need of later parts of the
// game: the application, the web menus, the recorder, the music and the
// level-sharing client. Each call goes through one installable table,
// GameServices; the subsystems that own these services install theirs at
// start-up, and until then the defaults give the harmless answers (no
// recording, no menus, no sharing client, empty names). Tests install fakes
// with ScopedGameServices.

#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_rect.h"

class Font;
class World;
class TouchButtons;
class Plazaro;

class GameServices {
public:
    virtual ~GameServices() = default;

    // ---- the application ----
    // Raises the requested volume of ambient loop 0 ("sounds://hiss__LOOP")
    // or 1 ("sounds://throb__LOOP") to at least volume for this update.
    virtual void RaiseAmbientLoop(int loop, float volume) {}
    virtual int CurrentLevel() { return mCurrentLevel; }
    virtual void SetCurrentLevel(int level) { mCurrentLevel = level; }
    // The key and the pad button bound to an action (MyApp::kJump ..).
    virtual int KeyBinding(int action) { return 0; }
    virtual int PadBinding(int action) { return 0; }
    virtual void DroppedFile(const String& path) {}
    virtual void GetAchievement(const String& id) {}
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
    virtual void RecorderSaved(const String& path) {}
    virtual void RecorderLoadedIdentity(const String& name, int saveNumber) {}
    virtual void RecorderLevelResumed(World* world) {}
    virtual std::string Rec3Folder() { return std::string(); }
    virtual std::string Rec3OpenName() { return std::string(); }
    virtual std::string Rec3LastFinished() { return std::string(); }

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
    // pressed a button.
    virtual bool TouchButtonsMouseDown(TouchButtons& buttons, int x, int y) { return false; }
    virtual void TouchButtonsMouseMove(TouchButtons& buttons, int x, int y) {}
    virtual void TouchButtonsMouseUp(TouchButtons& buttons, int x, int y) {}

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

// ---- the application (thin calls) ----
class MyApp {
public:
    // Actions whose bindings the pickups show.
    enum Action { kJump = 0, kShoot = 1, kRocket = 2, kRocketUp = 3 };
    // Ambient loops.
    enum Loop { kHissLoop = 0, kThrobLoop = 1 };

    static void RaiseAmbientLoop(int loop, float volume) { Services().RaiseAmbientLoop(loop, volume); }
    static int CurrentLevel() { return Services().CurrentLevel(); }
    static void SetCurrentLevel(int level) { Services().SetCurrentLevel(level); }
    static int KeyBinding(int action) { return Services().KeyBinding(action); }
    static int PadBinding(int action) { return Services().PadBinding(action); }
    static void DroppedFile(String path) { Services().DroppedFile(path); }
    static void GetAchievement(String id) { Services().GetAchievement(id); }
    static void GoNewGame(String path) { Services().GoNewGame(path); }
};

// A copy of the text through the game's word filter.
inline String PFilter(Font& font, String text, bool flag) { return Services().PFilter(font, text, flag); }

// The on-screen touch buttons: 1 jump, 2 shoot, 3 rocket, 4 rocket up.
class TouchButtons {
public:
    void EnableButton(int button, bool on) { Services().EnableButton(*this, button, on); }
};

// ---- the web menus ----
inline bool WebMenuOn() { return Services().WebMenuOn(); }
inline bool WebMenuEditing(String name) { return Services().WebMenuEditing(name); }
inline void WebMenuMyLevelsChanged() { Services().WebMenuMyLevelsChanged(); }
// The resume save the menus chose for the next level ("" for none).
extern String gTempSaveName;

// ---- the recorder ----
inline void RecorderEvent(World* world, const char* name) { Services().RecorderEvent(world, name); }
inline String RecorderSaveIdentity(int* saveNumber) { return Services().RecorderSaveIdentity(saveNumber); }
inline void RecorderSaved(String path) { Services().RecorderSaved(path); }
inline void RecorderLoadedIdentity(String name, int saveNumber) { Services().RecorderLoadedIdentity(name, saveNumber); }
inline void RecorderLevelResumed(World* world) { Services().RecorderLevelResumed(world); }
inline std::string Rec3Folder() { return Services().Rec3Folder(); }
inline std::string Rec3OpenName() { return Services().Rec3OpenName(); }
inline std::string Rec3LastFinished() { return Services().Rec3LastFinished(); }

// ---- music ----
// One of the application's three level song players.
class BeepBox {
public:
    explicit BeepBox(int song) : mSong(song) {}
    // Stops the player's stream and drops its song.
    void Unload() { Services().UnloadSong(mSong); }
    // The application's players 0 to 2 (others wrap into that range).
    static BeepBox& LevelSong(int song);

    int mSong;
};

// ---- the level-sharing client ----
class Plazaro {
public:
    // Fields the levels read and write; none of them is saved.
    int mCurrentLevelId = -1;  // current community level, -1 for none
    String mTestLevel;         // the player's level the editor's test play runs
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
