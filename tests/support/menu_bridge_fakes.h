/*
 * Stands in for the menu page and for the application behind the menu bridge, so a test can drive
 * the bridge and then look at what it asked for. Requests that have an effect are mostly kept as
 * counters, strings or lists in public fields, while many queries answer from fields the test
 * fills in beforehand. Some setters feed the matching getters, and starting or leaving a game
 * flips the running flags. Constructing Installed registers both fakes and resets the menu state,
 * and destroying it unregisters them. Nothing here takes a lock.
 */
#pragma once
// A recording menu host and recording application services for the menu
// bridge, installed for the lifetime of the object.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/webmenu/webmenu.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"

namespace menu_bridge_fakes {

struct CallRecord {
    std::string fn, arg;
    bool show;
};

// Messages run both ways: the test pushes the page's messages onto queue for Poll to hand out, and
// what the bridge sends to the page collects in shows and calls.
class RecordingHost : public WebMenuHost {
public:
    void Open() override { ++opens; }
    void Show(bool show) override { shows.push_back(show); }
    void Call(const std::string& fn, const std::string& arg, bool show) override { calls.push_back({fn, arg, show}); }
    // Hands out one message per call, oldest first; on an empty queue *out keeps its old value.
    bool Poll(std::string* out) override {
        if (queue.empty()) return false;
        *out = queue.front();
        queue.pop_front();
        return true;
    }
    // The callback is only stored, so a snapshot stays pending until the test calls the entry
    // itself, with whatever result it wants to try.
    void Snapshot(std::function<void(const std::string&)> done) override { snapshots.push_back(std::move(done)); }

    // The arguments of the calls to one function, in call order; the show flag has to be read from
    // calls.
    std::vector<std::string> Args(const std::string& fn) const {
        std::vector<std::string> out;
        for (const CallRecord& c : calls)
            if (c.fn == fn) out.push_back(c.arg);
        return out;
    }

    int opens = 0;
    std::vector<bool> shows;
    std::vector<CallRecord> calls;
    std::deque<std::string> queue;
    std::vector<std::function<void(const std::string&)>> snapshots;
};

class RecordingServices : public WebMenuAppServices {
public:
    void PlaySound(const char* name, float pitch, float volume) override {
        sounds.push_back(std::string(name) + "@" + std::to_string(pitch) + "@" + std::to_string(volume));
    }
    void FadeInMusic(const char* stream, float seconds) override {
        // A null stream is recorded as "none", which keeps it apart from an empty name.
        music.push_back(std::string(stream ? stream : "none") + "@" + std::to_string(seconds));
    }
    std::string SessionToken() override { return token; }
    std::string UserName() override { return user; }
    // Both values are replaced together, and SessionToken and UserName return them from then on.
    void SetSession(const std::string& t, const std::string& n) override {
        token = t;
        user = n;
    }
    float SoundVolume() override { return soundVolume; }
    float MusicVolume() override { return musicVolume; }
    void SetSoundVolume(float v) override { soundVolume = v; }
    void SetMusicVolume(float v) override { musicVolume = v; }
    std::string TagFilter() override { return tagFilter; }
    void SetTagFilter(const std::string& t) override { tagFilter = t; }
    bool NoFlashes() override { return noFlashes; }
    void SetNoFlashes(bool on) override { noFlashes = on; }
    bool RestartConfirm() override { return restartConfirm; }
    void SetRestartConfirm(bool on) override { restartConfirm = on; }
    bool TouchControls() override { return touch; }
    bool Fullscreen() override { return fullscreen; }
    // Only the request is noted. Fullscreen keeps returning the field until the test changes it,
    // unlike the volume and flash settings, which read back at once.
    void SetFullscreen(bool on) override { fullscreenAsks.push_back(on); }
    void SaveSettings() override { ++saves; }
    bool OpenControls() override { return controlsOpen; }
    int BuiltinLevelCount() override { return static_cast<int>(rows.size()); }
    // The row must lie between 0 and BuiltinLevelCount() - 1, as the index is not checked. Each
    // row holds the level's name and its number.
    std::string BuiltinLevelName(int row) override { return rows[static_cast<size_t>(row)].first; }
    int BuiltinLevelNumber(int row) override { return rows[static_cast<size_t>(row)].second; }
    // The key's presence decides, not the bool stored with it; a level that is not won must be
    // left out of the map. saves_present works the same way.
    bool LevelWon(int level) override { return won.count(level) != 0; }
    int32_t BestScore(int level, int place) override {
        auto it = scores.find(level);
        // Places count from 0, and a missing level or place scores 0: with {900, 700} stored for a
        // level, place 1 gives 700 and place 2 gives 0.
        if (it == scores.end() || place < 0 || place >= static_cast<int>(it->second.size())) return 0;
        return it->second[static_cast<size_t>(place)];
    }
    bool ResumeSaveExists(const std::string& path) override {
        // Noted before the lookup, so asked also lists the paths that have no save.
        asked.push_back(path);
        return saves_present.count(path) != 0;
    }
    // What the game says of a save still arriving at path (a placeholder).
    std::string ResumeSaveWaits(const std::string& path) override {
        const auto it = saves_arriving.find(path);
        return it == saves_arriving.end() ? std::string() : it->second;
    }
    std::string KeptResumeSave(const std::string& path) override {
        const auto found = kept_present.find(path);
        return found == kept_present.end() ? std::string() : found->second;
    }
    // Plays of this computer kept beside saves: the save's path, the copy's
    // name.
    std::map<std::string, std::string> kept_present;
    std::string GameLogTail(uint64_t) override { return logTail; }
    bool GameRunning() override { return gameRunning; }
    // A fixed answer, like the waiting highscores and the pending test win below; no field changes
    // it.
    bool ReplayViewing() override { return false; }
    int HighscoresWaiting() override { return 0; }
    void HighscoresDropWaiting() override {}
    std::vector<CommunityRun> CommunityRuns() override { return runs; }
    bool PageShown() override { return pageShown; }
    int ActiveTouches() override { return touches; }
    void EndAllTouches() override {
        // Counts the request even when no touch was active.
        ++touchEnds;
        touches = 0;
    }
    bool PadUIActive() override { return padActive; }
    bool PadUIPressed(int button) override {
        // Only buttons 0 and 1 exist. A press is used up by the call that reports it, so the test
        // sets it again for each further press.
        if (button < 0 || button > 1 || !pressed[button]) return false;
        pressed[button] = false;
        return true;
    }
    int PadUIDirectionRepeating() override {
        const int d = direction;
        // Reading clears the direction, so one value set by the test makes one step and does not
        // repeat.
        direction = 0;
        return d;
    }
    void PauseWorld() override { ++pauses; }
    // Nothing here advances frames; a test that needs page time to pass raises it by hand.
    int PageFrames() override { return frames; }
    void WinPageShown() override { ++winShown; }
    bool TestWinPending() override { return false; }
    void HarvestTestWin() override {}
    std::string Release() override { return "v9.9.9"; }
    void QuitGame() override { ++quits; }
    void SetCommunityLevel(int id) override { communityLevel = id; }
    void SetTestLevel(const std::string& name) override { testLevel = name; }
    void SetCurrentBuiltin(int number, int index) override {
        builtinNumber = number;
        builtinIndex = index;
    }
    void RememberLevel(int id, const std::vector<std::pair<std::string, std::string>>& pairs) override {
        // A later call for the same id replaces the earlier pairs.
        remembered[id] = pairs;
    }
    std::string MyLevelFile(const std::string& name) override { return "sandbox://EXTRALEVELS64/" + name + ".nubbo"; }
    void StartGame(const std::string& levelFile, const std::string& saveName) override {
        // Recorded as file, bar, save name. Both running flags then go up together; a test that
        // wants a game without a world clears worldRunning afterwards.
        started.push_back(levelFile + "|" + saveName);
        gameRunning = true;
        worldRunning = true;
    }
    void LeaveGame() override {
        // Leaving does not touch saveFailure; a failure set by the test waits there for
        // TakeSaveFailure.
        ++leaves;
        gameRunning = false;
        worldRunning = false;
    }
    std::string TakeSaveFailure() override {
        std::string failure;
        // The swap empties the field, so a failure is reported once and the next call returns an
        // empty string.
        failure.swap(saveFailure);
        return failure;
    }
    // Why the next leaving's resume save can't be written ("" for written).
    std::string saveFailure;
    bool WorldExists() override { return worldRunning; }
    bool GameExists() override { return gameRunning; }
    void PressWorldPause() override { ++pausePresses; }
    void UnpauseWorld() override { ++unpauses; }
    void RefreshTouches() override { ++refreshes; }
    void RestartLevel() override { ++restarts; }
    void OpenMap(bool byPointer) override {
        ++maps;
        // maps counts every opening and mapsByPointer only those made by pointer, so the
        // difference is the openings made some other way.
        mapsByPointer += byPointer ? 1 : 0;
    }
    bool ReplayViewerBusy() override { return viewerBusy; }
    void WatchRun(const std::string& run) override { watched.push_back(run); }
    void ReplayViewerLeave() override { ++viewerLeaves; }

    int communityLevel = -1, builtinNumber = -1, builtinIndex = -1, leaves = 0, pausePresses = 0, unpauses = 0;
    int refreshes = 0, restarts = 0, maps = 0, mapsByPointer = 0, viewerLeaves = 0, quits = 0;
    bool worldRunning = false, viewerBusy = false;
    std::string testLevel;
    std::vector<std::string> started, watched;
    std::vector<CommunityRun> runs;
    std::map<int, std::vector<std::pair<std::string, std::string>>> remembered;

    std::vector<std::string> sounds, music, asked;
    std::string token, user, tagFilter, logTail;
    float soundVolume = 1.0f, musicVolume = 0.5f;
    bool noFlashes = false, restartConfirm = true, touch = false, fullscreen = false, controlsOpen = false;
    bool gameRunning = false, padActive = false, pressed[2] = {false, false}, pageShown = true;
    int direction = 0, touches = 0, touchEnds = 0, saves = 0, pauses = 0, frames = 0, winShown = 0;
    std::vector<bool> fullscreenAsks;
    std::vector<std::pair<std::string, int>> rows;
    std::map<int, bool> won;
    std::map<int, std::vector<int32_t>> scores;
    std::map<std::string, bool> saves_present;
    std::map<std::string, std::string> saves_arriving;
};

// Installs both, and resets the menu state, for its lifetime.
class Installed {
public:
    // The members are built before this body runs, so both pointers refer to finished objects.
    // Keep one Installed alive at a time: the destructor passes null, whichever object was
    // registered last.
    Installed() {
        WebMenuBridge_SetHost(&host);
        WebMenu_SetAppServices(&services);
        gWebMenuState = 0;
        gWebMenuBuiltin = -1;
        gEditorLevel.clear();
    }
    // This body runs before host and services are destroyed, so they are unregistered while they
    // still exist. The builtin index and the editor level keep their values until the next
    // constructor resets them.
    ~Installed() {
        WebMenuBridge_SetHost(nullptr);
        WebMenu_SetAppServices(nullptr);
        gWebMenuState = 0;
    }
    RecordingHost host;
    RecordingServices services;
};

}  // namespace menu_bridge_fakes
