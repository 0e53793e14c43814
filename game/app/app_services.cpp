/*
 * Carries out AppServices calls on gApp, the running Game, and the free functions of the menus and
 * the replay viewer. Callers name things by small numbers or by sound names, and the code here
 * turns those into bindings, fonts, song players and streams of gApp. Slot, song and action
 * numbers are range-checked before they index an array. Effects are looked up by FindSound, which
 * remembers its hits; music goes through gApp.mMusicSlots, which must be filled before a fade can
 * name a slot.
 */
#include "game/app/app_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/foundation/host.h"
#include "game/app/app_seams.h"
#include "game/app/in_game_menu.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/app/page_fit.h"
#include "game/app/pfilter.h"
#include "game/app/replay_viewer.h"
#include "game/app/safe_area.h"
#include "game/app/win_game.h"
#include "game/levels/game.h"

AppServices gAppServices;

namespace {

// AppLink's actions in MyApp::mKeyBindings and mPadBindings (-1: none).
struct ActionSlots {
    int key;
    int pad;
};
// Indexed by the action number, so the row order is part of the contract: action 6 is the menu
// row, which reads key slot 10 and pad slot 8.
const ActionSlots kActionSlots[] = {
    {6, 0},   // jump
    {7, 1},   // shoot
    {8, 2},   // rocket
    {9, 3},   // rocket up
    {2, -1},  // left
    {3, -1},  // right
    {10, 8},  // menu
    {11, 6},  // map
    {0, 4},   // zoom in
    {1, 5},   // zoom out
};
// Taken from the table, so the range checks in KeyBinding and PadBinding follow when a row is
// added.
constexpr int kActionCount = static_cast<int>(sizeof(kActionSlots) / sizeof(kActionSlots[0]));

// A slot outside 0 to 5 gives null, the same answer as an empty slot, and the fades pass that null
// on.
SoundStream* SlotStream(int slot) { return (slot >= 0 && slot < 6) ? gApp.mMusicSlots[slot] : nullptr; }

// "sounds://crate_scratch/scratch" against a loaded file name such as
// ".../sounds/crate_scratch/scratch.ogg".
bool SameSound(const char* wanted, const char* fileName) {
    std::string stem(fileName ? fileName : "");
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    // Only a dot after the last slash starts an extension; a name such as "a.b/scratch" keeps its
    // full length.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    if (stem == wanted) return true;
    const char* tail = std::strstr(wanted, "://");
    if (!tail) return false;
    // The leading slash makes the match start at a whole folder name: "/crate_scratch/scratch"
    // does not match a file under "old_crate_scratch". The size test in the next line keeps the
    // subtraction from wrapping when the stem is shorter than the suffix.
    const std::string suffix = std::string("/") + (tail + 3);
    return stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void AppServices::RaiseAmbientLoop(int loop, float volume) {
    // Loop 0 is the hiss and 1 the throb; other numbers are ignored. Taking the maximum lets
    // several sources ask in any order, and the loudest request stands.
    AmbientSound* ambient = loop == 0 ? &gApp.mHissLoop : loop == 1 ? &gApp.mThrobLoop : nullptr;
    if (ambient) ambient->mRequest = std::max(ambient->mRequest, volume);
}

int AppServices::CurrentLevel() { return gApp.mCurrentLevel; }
void AppServices::SetCurrentLevel(int level) { gApp.mCurrentLevel = level; }

float AppServices::FullPageHeight() {
    // No vertical edge is reserved: the whole page height.
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(width, height, marginX, marginY);
    return static_cast<float>(height);
}

bool AppServices::UseController() { return gApp.mUseController; }

int AppServices::InputKey(int index) {
    // Recorded key index to the slot of MyApp::mKeyBindings.
    static const int kSlots[12] = {2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 11, 10};
    if (index < 0 || index > 11) return -1;
    return gApp.mKeyBindings[kSlots[index]];
}

int AppServices::KeyBinding(int action) {
    if (action < 0 || action >= kActionCount) return -1;
    return gApp.mKeyBindings[kActionSlots[action].key];
}

int AppServices::PadBinding(int action) {
    // Left and right have no pad slot, so their -1 must be caught here before it is used as an
    // index.
    if (action < 0 || action >= kActionCount || kActionSlots[action].pad < 0) return -1;
    return gApp.mPadBindings[kActionSlots[action].pad];
}

void AppServices::DroppedFile(const String& path) { gApp.DroppedFile(path); }
void AppServices::GetAchievement(const String& id) { gApp.GetAchievement(id); }

void AppServices::NotSaved(const std::string& what, const String& path, int error) {
    // Zero means the write worked, and path is then not needed; other values are passed on as the
    // error.
    if (error == 0)
        ToldSavedAgain(what);
    else
        TellNotSaved(what, path.c(), error);
}

void AppServices::GoNewGame(const String& path) {
    // GoNewGame may return null, and then nothing is added to the CPU list.
    if (Game* game = gApp.GoNewGame(path)) gApp.AddCPU(game);
}

String AppServices::PFilter(Font& font, const String& text, bool flag) { return QuorletWords(text); }

bool AppServices::WebMenuOn() { return WebMenuEnabled(); }

Font* AppServices::PlayFont(int role) {
    switch (role) {
        case kMessageFont:
            return &gApp.mPlaySheet.mMessageFont;
        case kMessageOutlineFont:
            return &gApp.mPlaySheet.mMessageOutlineFont;
        case kCaptionFont:
            return &gApp.mPlaySheet.mCaptionFont;
        case kCaptionOutlineFont:
            return &gApp.mPlaySheet.mCaptionOutlineFont;
        default:
            return nullptr;
    }
}

bool AppServices::TouchControls() { return gApp.mTouchControls; }
bool AppServices::PadWasLastInput() { return gApp.mPadLastUsed; }
bool AppServices::NoFlashes() { return gApp.mNoFlashes; }

bool AppServices::KeyState(int key) { return gApp.mInput.KeyState(key); }

bool AppServices::KeyPressed(int key) { return gApp.mInput.KeyPressed(key); }

void AppServices::SetSongSlotStream(int slot, const char* stream) {
    // An unknown stream name empties the slot, since FindStream then returns null.
    if (slot >= 0 && slot < 6) gApp.mMusicSlots[slot] = FindStream(stream);
}

void AppServices::SetSongSlotPlayer(int slot, int player) {
    // The slot points at the player itself, so a later LoadSong into that player needs no new slot
    // assignment.
    if (slot >= 0 && slot < 6 && player >= 0 && player < 3) gApp.mMusicSlots[slot] = &gApp.mSongs[player];
}

bool AppServices::SongLoaded(int player) { return player >= 0 && player < 3 && gApp.mSongs[player].HoldsSong(); }

void AppServices::LoadSong(int player, const String& text) {
    if (player >= 0 && player < 3) gApp.mSongs[player].Load(text);
}

void AppServices::UnloadSong(int song) {
    if (song >= 0 && song < 3) gApp.mSongs[song].Unload();
}

void AppServices::FadeInMusic(int slot, float seconds) { gApp.FadeInMusic(SlotStream(slot), seconds); }
void AppServices::FadeAllMusicExcept(int slot, float seconds) { gApp.FadeAllMusicExcept(SlotStream(slot), seconds); }

Sound* AppServices::FindSound(const char* name) {
    if (!name) return nullptr;
    // Keyed by the name as asked for and kept for the whole run, so the sounds in gApp.mSoundTable
    // must stay at their addresses. Misses are not stored: a name that failed once is searched
    // again on the next call.
    static std::map<std::string, Sound*> found;
    auto at = found.find(name);
    if (at != found.end()) return at->second;
    Bundle_Sounds& table = gApp.mSoundTable;
    // The first entry that matches wins, so table order decides when two file names end alike.
    for (int i = 0; i < table.mCount; ++i) {
        Sound* sound = static_cast<Sound*>(table[i]);
        if (sound && SameSound(name, sound->mFileName.c())) {
            found[name] = sound;
            return sound;
        }
    }
    return nullptr;
}

SoundStream* AppServices::FindStream(const char* name) {
    if (!name) return nullptr;
    struct Named {
        const char* name;
        SoundStream* stream;
    };
    Bundle_Sounds& t = gApp.mSoundTable;
    // Streams are matched by their full name, scheme included, unlike the suffix match in
    // FindSound. A new music stream needs a row here before SetSongSlotStream can select it.
    const Named streams[] = {
        {"sounds://music_eraser__STREAM", &t.mMusic_eraser__STREAM},
        {"sounds://music_gameplay1__STREAM", &t.mMusic_gameplay1__STREAM},
        {"sounds://music_gameplay2__STREAM", &t.mMusic_gameplay2__STREAM},
        {"sounds://music_gameplay3__STREAM", &t.mMusic_gameplay3__STREAM},
        {"sounds://music_title__STREAM", &t.mMusic_title__STREAM},
        {"sounds://youcanlevelup__STREAM", &t.mYoucanlevelup__STREAM},
    };
    for (const Named& n : streams)
        if (std::strcmp(n.name, name) == 0) return n.stream;
    return nullptr;
}

void AppServices::PlaySound(const char* name, float pitch, float volume) {
    // A name that is not in the table plays nothing and reports nothing.
    if (Sound* sound = FindSound(name)) sound->PlayPitched(pitch, volume);
}

void AppServices::StopSound(const char* name) {
    if (Sound* sound = FindSound(name)) sound->Stop();
}

bool AppServices::GameRunning() { return gGame != nullptr; }
void AppServices::GameSave() {
    if (gGame) gGame->Save();
}

KespPoint AppServices::ButtonPosition(int id) {
    // Ids outside 0 to 4 get a default-constructed point, which the caller cannot tell from a real
    // position of the same value.
    if (id < 0 || id > 4) return KespPoint();
    return gApp.mControlPositions[id];
}

String AppServices::PlayerName() { return gApp.mPlayerName; }
int AppServices::AddScore(int list, const String& name, int32_t score) {
    // There are eleven lists, 0 to 10; another number adds no score and returns -1.
    if (list < 0 || list >= 11) return -1;
    return gApp.mScoreLists[list].AddScore(name, score);
}
void AppServices::SubmitHighScore(const String& board, const String& name, int32_t score) {
    gApp.SubmitHighScore(board, name, score);
}
void AppServices::WinLevel(int level) { gApp.WinLevel(level); }
void AppServices::WinLevelNoDying(int level) { gApp.WinLevelNoDying(level); }
void AppServices::WinLevelGotEverything(int level) { gApp.WinLevelGotEverything(level); }
void AppServices::WinLevelKillEverything(int level) { gApp.WinLevelKillEverything(level); }
void AppServices::SaveGameData() { gApp.SaveGameData(); }

KespRect AppServices::SafeArea() {
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    PageAndLetterbox(width, height, marginX, marginY);
    return SafeAreaOf(gReserveLeft, gReserveRight, width, height, marginX, marginY);
}

// The same two reserves go into SafeArea and into this call, so the rectangle and the adjustment
// rest on the same values.
bool AppServices::KeepInSafeArea(CPU* cpu) { return KeepInSafeAreaOf(cpu, gReserveLeft, gReserveRight, SafeArea()); }

Sound* AppServices::SoundNamed(const char* name) { return FindSound(name); }

CPU* AppServices::MakeInGameMenu(bool mapMode) {
    InGameMenu* menu = new InGameMenu();
    // The mode is set before the caller sees the menu. Unlike GoNewGame, this does not add the
    // object to gApp; the caller receives the bare pointer.
    menu->mMapMode = mapMode;
    return menu;
}

// The World already played the sound; InGameMenu::Back says what follows.
void AppServices::CloseInGameMenu(CPU* menu) {
    // The cast gives null for a null pointer or another kind of CPU, and the call then does
    // nothing.
    if (InGameMenu* inGame = dynamic_cast<InGameMenu*>(menu)) inGame->Back();
}

CPU* AppServices::MakeWinGame() { return new WinGame(); }
// The leading :: selects the free function. Without it the name would find this method again and
// call itself without end.
void AppServices::ReplayViewerLeave() { ::ReplayViewerLeave(); }
bool AppServices::ReplayViewerHeld() { return ViewerHeld(); }
void AppServices::ReplayBarDraw() { ::ReplayBarDraw(); }
bool AppServices::ReplayBarTouchStart(int, int) { return ::ReplayBarTouchStart(); }
bool AppServices::ReplayBarTouchMove(int, int) { return ::ReplayBarTouchMove(); }
bool AppServices::ReplayBarTouchEnd(int, int) { return ::ReplayBarTouchEnd(); }
void AppServices::WebMenuLeftLevel() { ::WebMenuLeftLevel(); }
String AppServices::HighscoreMessage(int levelId) { return ::HighscoreMessage(levelId); }
void AppServices::DrawHighscoreMessage(const String& text, float x, float y, float width) {
    ::DrawHighscoreMessage(text, x, y, width);
}
