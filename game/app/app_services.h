#pragma once
// The application's answers to the level objects: the service table that
// MyApp installs at start-up, forwarding to gApp.

#include "engine/platform/input_core.h"
#include "game/levels/game_services.h"
#include "game/replay/replay.h"

class Sound;
class SoundStream;

class AppServices : public RecorderServices {
public:
    // The recorder's application values.
    float FullPageHeight() override;
    bool UseController() override;
    int InputKey(int index) override;
    void RaiseAmbientLoop(int loop, float volume) override;
    int CurrentLevel() override;
    void SetCurrentLevel(int level) override;
    int KeyBinding(int action) override;
    int PadBinding(int action) override;
    void DroppedFile(const String& path) override;
    void GetAchievement(const String& id) override;
    void NotSaved(const std::string& what, const String& path, int error) override;
    void GoNewGame(const String& path) override;
    // Level texts with the creature words rewritten.
    String PFilter(Font& font, const String& text, bool flag) override;
    bool WebMenuOn() override;
    // The level under the HTML menus: playing, paused, won.
    bool WebMenuPlaying() override;
    bool WebMenuCoversLevel() override;
    void WebMenuPause() override;
    void WebMenuPauseFromMap() override;
    void WebMenuPauseEvent(bool fromMap);
    void WebMenuLevelWon(World* world) override;
    bool WebMenuEditing(const String& name) override;
    void WebMenuMyLevelsChanged() override;
    // The player's levels: their order in "LEVELORDER" and the editor's test win.
    void SetMostRecentLevel(Plazaro& plazaro, const String& name) override;
    void RemoveFromRecentLevels(Plazaro& plazaro, const String& name) override;
    void MyLevelFilesInOrder(Array<String>& out) override;
    void PublishingTestWon(World* world) override;
    Font* PlayFont(int role) override;
    bool TouchControls() override;
    bool PadWasLastInput() override;
    bool KeyState(int key) override;
    bool KeyPressed(int key) override;
    bool NoFlashes() override;
    void SetSongSlotStream(int slot, const char* stream) override;
    void SetSongSlotPlayer(int slot, int player) override;
    bool SongLoaded(int player) override;
    void LoadSong(int player, const String& text) override;
    void UnloadSong(int song) override;
    void FadeInMusic(int slot, float seconds) override;
    void FadeAllMusicExcept(int slot, float seconds) override;
    void PlaySound(const char* name, float pitch, float volume) override;
    void StopSound(const char* name) override;
    bool GameRunning() override;
    void GameSave() override;
    String PlayerName() override;
    int AddScore(int list, const String& name, int32_t score) override;
    void SubmitHighScore(const String& board, const String& name, int32_t score) override;
    void WinLevel(int level) override;
    void WinLevelNoDying(int level) override;
    void WinLevelGotEverything(int level) override;
    void WinLevelKillEverything(int level) override;
    void SaveGameData() override;
    // The safe area of the fitted page and its reserved edges.
    KespRect SafeArea() override;
    bool KeepInSafeArea(CPU* cpu) override;
    // The touch controls' centres the player placed (game data).
    KespPoint ButtonPosition(int id) override;
    Sound* SoundNamed(const char* name) override;
    // The pause menu, in map mode when asked; the pause button closes it.
    CPU* MakeInGameMenu(bool mapMode) override;
    void CloseInGameMenu(CPU* menu) override;
    // The native win screen and its ways out.
    CPU* MakeWinGame() override;
    void ReplayViewerLeave() override;
    // The replay viewer's play bar and its hold on the World.
    bool ReplayViewerHeld() override;
    void ReplayBarDraw() override;
    bool ReplayBarTouchStart(int x, int y) override;
    bool ReplayBarTouchMove(int x, int y) override;
    bool ReplayBarTouchEnd(int x, int y) override;
    void WebMenuLeftLevel() override;
    String HighscoreMessage(int levelId) override;
    void HighscoreWon(World* world) override;
    String BackendPlazaroListing(int levelId, const char* key) override;
    void DrawHighscoreMessage(const String& text, float x, float y, float width) override;

    // The sound of the sound table with that name ("sounds://click"), and
    // the stream ("sounds://music_title__STREAM"); null for none.
    static Sound* FindSound(const char* name);
    static SoundStream* FindStream(const char* name);
};

// The table MyApp installs.
extern AppServices gAppServices;
