// The application's side of the menu pages: the services the bridge uses,
// the bridge's start, and the game's reports to the pages (pause, win,
// leaving a watched run).

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/builtin_levels.h"
#include "game/app/game_log.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_shot.h"
#include "game/app/my_app.h"
#include "game/app/one_game.h"
#include "game/app/pad_navigation.h"
#include "game/app/replay_viewer.h"
#include "game/app/settings_dialog.h"
#include "game/app/transition.h"
#include "game/app/version.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/highscores.h"
#include "game/online/json.h"
#include "game/online/level_order.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_mine.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"

namespace {

// Lets the menu pages reach the game without knowing its globals: calls are passed on to gApp,
// gGame, gWorld, gPlazaro and free functions. Methods that go through gWorld, gGame or gPlazaro
// test the pointer first, as the pages may ask while no level is loaded. Where a method shares its
// name with a free function, the leading :: is essential; without it the method would call itself
// without end.
class AppMenuServices : public WebMenuAppServices {
public:
    void PlaySound(const char* name, float pitch, float volume) override {
        gAppServices.PlaySound(name, pitch, volume);
    }
    void FadeInMusic(const char* stream, float seconds) override {
        gApp.FadeInMusic(stream ? AppServices::FindStream(stream) : nullptr, seconds);
    }
    std::string SessionToken() override { return gApp.mBackendToken.c(); }
    std::string UserName() override { return gApp.mPlayerName.c(); }
    void SetSession(const std::string& token, const std::string& name) override {
        gApp.mBackendToken = String(token.c_str());
        gApp.mPlayerName = String(name.c_str());
    }
    float SoundVolume() override { return gApp.mAudio.GetSoundVolume(); }
    float MusicVolume() override { return gApp.mAudio.GetMusicVolume(); }
    void SetSoundVolume(float volume) override { gApp.mAudio.SetSoundVolume(volume); }
    void SetMusicVolume(float volume) override { gApp.mAudio.SetMusicVolume(volume); }
    std::string TagFilter() override { return gApp.mTagFilter.c(); }
    // The live value and the settings entry are changed together, so they can't drift apart.
    void SetTagFilter(const std::string& text) override {
        gApp.mTagFilter = String(text.c_str());
        gApp.mSettings.SetString(String("TagFilter2"), gApp.mTagFilter);
    }
    bool NoFlashes() override { return gApp.mNoFlashes; }
    void SetNoFlashes(bool on) override { gApp.mNoFlashes = on; }
    bool RestartConfirm() override { return gApp.mRestartWindow; }
    void SetRestartConfirm(bool on) override { gApp.mRestartWindow = on; }
    bool TouchControls() override { return gApp.mTouchControls; }
    bool Fullscreen() override {
        // The third number tells fullscreen. Starting from zeros, a query that fills nothing in
        // reads as windowed.
        int window[3] = {0, 0, 0};
        OS_Core::Query("window", window);
        return window[2] != 0;
    }
    void SetFullscreen(bool on) override { OS_Core::Query(on ? "fullscreen:on" : "fullscreen:off"); }
    void SaveSettings() override { gApp.SaveSettings(); }
    bool OpenControls() override {
        CPU* dialog = gApp.GoSettings();
        if (!dialog) return false;
        // With no old screen given, the transition only adds the dialog at its midpoint. The
        // pointer isn't kept because the transition adds itself to the application and kills
        // itself when done.
        new Transition(nullptr, dialog);
        return true;
    }
    // The count bounds the two lookups below, which don't check their row: callers must stay
    // within 0 and the count minus 1.
    int BuiltinLevelCount() override { return kBuiltinLevelCount; }
    std::string BuiltinLevelName(int row) override { return kBuiltinLevels[row].name; }
    int BuiltinLevelNumber(int row) override { return kBuiltinLevels[row].number; }
    // Levels 0 to 10 have an entry. Any other number reads as not won here, and as a score of 0 in
    // BestScore, instead of reaching past the arrays.
    bool LevelWon(int level) override { return level >= 0 && level < 11 && gApp.mWon[level]; }
    int32_t BestScore(int level, int place) override {
        if (level < 0 || level >= 11) return 0;
        return gApp.mScoreLists[level].GetScore(place);
    }
    // A placeholder counts as an existing save as well; ResumeSaveWaits then tells the two apart,
    // returning text for the placeholder alone.
    bool ResumeSaveExists(const std::string& path) override {
        const Game::ResumeLook::Kind kind = Game::LookAtResumeSave(String(path.c_str())).kind;
        return kind == Game::ResumeLook::Kind::kResumable || kind == Game::ResumeLook::Kind::kPlaceholder;
    }
    std::string ResumeSaveWaits(const std::string& path) override {
        const Game::ResumeLook look = Game::LookAtResumeSave(String(path.c_str()));
        if (look.kind != Game::ResumeLook::Kind::kPlaceholder) return std::string();
        // Told under the question the player answered, once, with its ways.
        return look.told;
    }
    std::string GameLogTail(uint64_t count) override { return ::GameLogTail(count); }
    bool GameRunning() override { return gGame != nullptr; }
    bool ReplayViewing() override { return gAppServices.ReplayViewing(); }
    int HighscoresWaiting() override { return ::HighscoresWaiting(); }
    void HighscoresDropWaiting() override { ::HighscoresDropWaiting(); }
    std::vector<CommunityRun> CommunityRuns() override {
        static const char* const kStates[] = {"waiting", "sending", "sent", "dropped", "refused", "aside"};
        std::vector<CommunityRun> runs;
        for (const RunOfLevel& held : HighscoreRuns()) {
            // Keeps the state a valid index into kStates. A new state needs both a name in the
            // table and a higher limit here, or its runs are left out of the list.
            if (held.state < 0 || held.state > 5) continue;
            CommunityRun run;
            run.level = held.level;
            run.ticks = held.ticks;
            // The first match wins: checking applies to state 0 alone, then held back goes before
            // later, and the table has the last word. A run in state 0 with only later set is
            // shown as "later", and one in state 2 with no flag set as "sent".
            run.state = held.state == 0 && held.checking ? "checking"
                        : held.heldBack                  ? "held"
                        : held.later                     ? "later"
                                                         : kStates[held.state];
            // The service's refusal, or why it waits or is set aside.
            run.why = held.state == 4 ? held.reason : held.told;
            run.name = BackendListing(held.level, "NAME").c();
            runs.push_back(run);
        }
        return runs;
    }
    // A touch held on an overlay above the page (the console) is not the
    // page's to end.
    int ActiveTouches() override { return OS_Core::PointerHeldByProgram() ? 0 : gApp.mTouchesDown; }
    bool PageShown() override { return WebMenu_IsShown(); }
    void EndAllTouches() override { gApp.ForceTouchEnd(false); }
    bool PadUIActive() override { return ::PadUIActive(); }
    bool PadUIPressed(int button) override { return ::PadUIPressed(button); }
    int PadUIDirectionRepeating() override { return ::PadUIDirectionRepeating(); }
    void PauseWorld() override {
        if (gWorld) gWorld->Pause(true);
    }
    int PageFrames() override { return WebMenu_CompositeCount(); }
    // The three seconds before an achievement's banner count from here.
    void WinPageShown() override { PopupScreenShown(gApp.mUpdateCount); }
    bool TestWinPending() override { return gPlazaro && gPlazaro->mPendingTestRecording.c()[0] != 0; }
    void HarvestTestWin() override { ::HarvestTestWin(); }
    std::string TakeTestWinFailure() override { return ::TakeTestWinFailure(); }
    bool PublishingChecksUpdate() override { return ::PublishingChecksUpdate(); }
    std::string Release() override { return std::string("v") + ZTP_VERSION; }
    void QuitGame() override { gApp.Quit(); }
    void SetCommunityContent(const std::string& sha256) override {
        if (gPlazaro) gPlazaro->mCurrentLevelSha256 = sha256;
    }
    // Clears the content hash, which belonged to the level before. SetCommunityContent must
    // therefore be called after this method, or the hash it stored is lost.
    void SetCommunityLevel(int id) override {
        if (!gPlazaro) return;
        gPlazaro->mCurrentLevelId = id;
        gPlazaro->mCurrentLevelSha256.clear();
    }
    void SetTestLevel(const std::string& name) override {
        if (gPlazaro) gPlazaro->mTestLevel = String(name.c_str());
    }
    // WebMenuLevelWon later credits the win to mCurrentLevel, so this has to be right before a
    // built-in level is played.
    void SetCurrentBuiltin(int number, int index) override {
        gApp.mCurrentLevel = number;
        gApp.mHiliteLevel = index;
    }
    void RememberLevel(int id, const std::vector<std::pair<std::string, std::string>>& pairs) override {
        BackendRememberLevel(id, pairs);
    }
    std::string MyLevelFile(const std::string& name) override { return ::MyLevelFile(String(name.c_str())).c(); }
    void StartGame(const std::string& levelFile, const std::string& saveName) override {
        // The save name is in place before GoNewGame runs, and LeaveGame clears it again. If no
        // game comes back, nothing is added to the application, though the music has already been
        // told to fade.
        gTempSaveName = String(saveName.c_str());
        gApp.FadeAllMusicExcept(nullptr, 0.5f);
        if (Game* game = gApp.GoNewGame(String(levelFile.c_str()))) gApp.AddCPU(game);
    }
    void LeaveGame() override {
        gTempSaveName = String("");
        // The world is marked before Cleanup is called, while it is still there to take the flags.
        if (gWorld) {
            gWorld->musicOn = false;
            gWorld->left = true;
        }
        // Only this leaving's save failure is told.
        ::TakeSaveFailure();
        gApp.Cleanup();
    }
    std::string TakeSaveFailure() override { return ::TakeSaveFailure(); }
    bool WorldExists() override { return gWorld != nullptr; }
    bool GameExists() override { return gGame != nullptr; }
    void PressWorldPause() override {
        // Names the map button as the sender, so the pause takes the same path through the world
        // as that button's own notice.
        if (gWorld) gWorld->Notify(&gWorld->mapButton);
    }
    void UnpauseWorld() override {
        if (gWorld) gWorld->Pause(false);
    }
    void RefreshTouches() override { gApp.RefreshTouches(); }
    void RestartLevel() override {
        if (gWorld) gWorld->musicOn = false;
        if (gGame) gGame->RestartLevel();
    }
    void OpenMap(bool byPointer) override {
        if (!gWorld) return;
        // The flags and the hook are set before the menu joins the application, so it is fully set
        // up by its first update. The hook ties it to the world's inGameMenu field.
        InGameMenu* menu = new InGameMenu();
        menu->mMapMode = true;
        menu->mMapFromPages = true;
        menu->mPointerLast = byPointer;
        menu->HookTo(&gWorld->inGameMenu);
        gApp.AddCPU(menu);
    }
    bool ReplayViewerBusy() override { return ::ReplayViewerBusy(); }
    void WatchRun(const std::string& run) override { ::WatchRun(run); }
    void ReplayViewerLeave() override { ::ReplayViewerLeave(); }
};

// Has static storage because StartWebMenu hands out its address.
AppMenuServices gMenuServices;

// Through the bridge's host: nothing before the menus started.
void PageCall(const std::string& fn, const std::string& arg, bool show) {
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Call(fn, arg, show);
}
void PageShow(bool show) {
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Show(show);
}

// The robot's won apps: name:count pairs with counts above 0.
std::string WonApps(World* world) {
    // Builds text such as "jump:1,crystals:3", with commas only between entries. WebMenuLevelWon
    // puts it between braces as an object literal with unquoted keys, so a name added here must be
    // a plain identifier.
    std::string out;
    auto add = [&out](const char* name, int32_t count) {
        if (count <= 0) return;
        if (!out.empty()) out += ",";
        out += std::string(name) + ":" + std::to_string(count);
    };
    // Without a robot, the coins are all that can be listed.
    if (Robot* r = world->robot) {
        add("jump", r->apps[kAppJump]);
        add("double_jump", r->apps[kAppJumpAddon]);
        add("defense", r->apps[kAppDefense]);
        add("annihilate", r->apps[kAppDefenseAddon]);
        add("explozor", r->apps[kAppExplozor]);
        add("gun_control", r->lazorPower);
        add("zoom", r->apps[kAppZoom]);
        add("launch", r->apps[kAppLaunch]);
        add("helmet", r->apps[kAppHelmet]);
        add("haxxor", r->apps[kAppHaxxor]);
        add("velcro", r->apps[kAppVelcro]);
        add("tracks", r->apps[kAppTracks]);
        add("red_keycard", r->apps[kAppRedKey]);
        add("green_keycard", r->apps[kAppGreenKey]);
        add("blue_keycard", r->apps[kAppBlueKey]);
        add("gold_keycards", r->goldKeys);
        add("crystals", r->crystals);
        add("hearts", r->maxHealth);
    }
    add("bitcoins", world->coins);
    return out;
}

// Deaths lengthen the time and bonuses shorten it: 60000 played, 2000 for deaths and 500 of bonus
// give 61500.
int32_t LevelTimer(const World* world) { return world->ticksPlayed + world->deathTicks - world->bonusTicks; }

}  // namespace

std::string WebMenuWonApps(World* world) { return world ? WonApps(world) : std::string(); }

// Connects the pages to the game, and the order matters. The services, the host and the level
// commands are set before the bridge is made, and the bridge exists before the first notice is
// given. Until the host is set, PageCall and PageShow do nothing.
void StartWebMenu() {
    AppStep("StartWebMenu");
    WebMenu_SetAppServices(&gMenuServices);
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    WebMenu_SetLevelCommands(&WebMenuLevelCommand);
    // The services skip their work without this object, so the pages' level choices would be lost
    // if it were not made here.
    if (!gPlazaro) gPlazaro = new Plazaro();
    WebMenuBridge* bridge = new WebMenuBridge();
    gWebMenuBridge = bridge;
    gApp.mUpdateList.Add(bridge);
    // Each of these three checks returns an empty text when there is nothing to tell, and more
    // than one notice can be given.
    const std::string unwritable = OS_Core::UnwritableFolder();
    if (!unwritable.empty())
        WebMenuNotice("Your progress can't be saved: the game can't write to its folder " + unwritable + ".");
    const std::string unusable = OS_Core::UnusableSandbox();
    if (!unusable.empty())
        WebMenuNotice("Your progress can't be saved: the game's folder can't be used: " + unusable + ".");
    const std::string unkept = OS_Core::UnkeptFiles();
    if (!unkept.empty())
        WebMenuNotice("Some files can't be saved, as the path of the game's folder is too long for them: " + unkept +
                      ".");
    if (!UnlockedFolderNotice().empty()) WebMenuNotice(UnlockedFolderNotice());
    // A settings file that could not be read is told on the title once (the
    // controls chooser, shown for want of it, said it too).
    if (!gApp.mSettingsNote.empty()) {
        WebMenuStatus(gApp.mSettingsNote);
        gApp.mSettingsNote.clear();
    }
    // When a replay is to be watched, the page is hidden and the state set to watching.
    // WebMenuLeftLevel brings the page back from that state only.
    if (StartReplayViewer()) {
        PageShow(false);
        gWebMenuState = kWebMenuWatching;
    }
    QueueOpenedFromCommandLine(gApp.mCommandLine.c());
}

void QueueOpenedFromCommandLine(const char* commandLine) {
    // Words are separated by blanks; a blank inside one is "{::SPACE::}".
    std::string line = commandLine ? commandLine : "";
    size_t start = 0;
    bool first = true;
    // A word ends at a blank or at the end of the line, and start then moves one past it; after
    // the last word it exceeds the size and the loop ends. Doubled blanks give empty words, which
    // fail the ending test below.
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(start, end - start);
        start = end + 1;
        if (first) {  // the program's path
            first = false;
            continue;
        }
        // The marker is 11 characters long, so "my{::SPACE::}level.quorlet" becomes "my
        // level.quorlet". The search resumes at the blank just written, which can't begin another
        // marker.
        for (size_t at = word.find("{::SPACE::}"); at != std::string::npos; at = word.find("{::SPACE::}", at))
            word.replace(at, 11, " ");
        // Only the ending and the switch test use the lower-case copy; the file is looked up and
        // queued with its own spelling.
        std::string lower = word;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto endsWith = [&lower](const char* tail) {
            const size_t n = std::strlen(tail);
            // The strict comparison asks for something before the ending, so a bare ".quorlet" is
            // refused. It also means a word that passes is never empty, which word[0] below relies
            // on.
            return lower.size() > n && lower.compare(lower.size() - n, n, tail) == 0;
        };
        if (!endsWith(".quorlet") && !endsWith(".nubbo")) continue;
        // A path that isn't there is queued too, so the page says so; a
        // switch ("-x", "run=") ending so is not a path.
        struct stat info;
        if (stat(word.c_str(), &info) != 0) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the word begins with "run=".
            if (word[0] != '-' && lower.rfind("run=", 0) != 0) WebMenuOpened(word);
        } else if (S_ISREG(info.st_mode)) {
            // A folder whose name ends like a level file is passed over.
            WebMenuOpened(word);
        }
    }
}

// Returns to the pages after a watched run. With the menus off there is no page to return to, so
// the application quits. Otherwise only the watching state is acted on, and as it is changed at
// once, a second call does nothing.
void WebMenuLeftLevel() {
    if (!WebMenuEnabled()) {
        gApp.GoIdle();
        gApp.Quit();
        return;
    }
    if (gWebMenuState != kWebMenuWatching) return;
    gWebMenuState = kWebMenuShown;
    gApp.FadeInMusic(AppServices::FindStream("sounds://music_title__STREAM"), 1.0f);
    PageCall("qvxEvent", "{ev:'left'}", true);
    NudgeOpened();
}

// Unlike WebMenuLeftLevel, this shows the page whatever the state was. The text goes through
// JsonQuote because a quote mark or line break in it would end the literal early.
void WebMenuWatchFailed(const String& text) {
    gWebMenuState = kWebMenuShown;
    gApp.FadeInMusic(AppServices::FindStream("sounds://music_title__STREAM"), 1.0f);
    PageCall("qvxEvent", "{ev:'watchFailed',text:" + JsonQuote(text.c()) + "}", true);
    NudgeOpened();
}

void WebMenuControlsDone() {
    // The dialog is closed even without a bridge, but then no settings are sent and no page is
    // shown.
    if (gApp.mSettingsDialog) gApp.mSettingsDialog->Kill();
    // The dialog may have changed what the pages' Settings show: the page
    // hears the settings as they are now, then shows.
    if (gWebMenuBridge) PageCall("qvxEvent", "{ev:'settings',settings:" + gWebMenuBridge->Settings() + "}", true);
}

bool AppServices::WebMenuPlaying() { return WebMenuStatePlaying(); }

bool AppServices::WebMenuCoversLevel() { return WebMenuStateCovers(); }

void AppServices::WebMenuPause() { WebMenuPauseEvent(false); }

void AppServices::WebMenuPauseFromMap() { WebMenuPauseEvent(true); }

// The level paused under the pages' pause page; fromMap: back from the map.
void AppServices::WebMenuPauseEvent(bool fromMap) {
    World* world = gWorld;
    if (!world) return;
    world->Pause(true);
    gWebMenuState = kWebMenuPaused;
    // The shot is taken before the event below brings the page up.
    TakeLevelShot();
    // FillPowerups hands over items the loop must delete. The list holds void pointers, so the
    // cast back to HeldItem is needed for a proper delete.
    PointerList<void*> list;
    InGameMenu::FillPowerups(list);
    std::string apps;
    for (int i = 0; i < list.mCount; ++i) {
        const HeldItem* item = static_cast<const HeldItem*>(list[i]);
        // Some ids are sent under another number, and 36 as the word 'tracks'. The tests further
        // down see the changed id: an item 35 with count 1, step 0 and a lazorPower of 2 is sent
        // as {id:72,count:1,step:0,lazor:2}.
        int id = item->id == 34 ? 65 : item->id == 35 ? 72 : item->id;
        if (!apps.empty()) apps += ",";
        apps += "{id:" + (id == 36 ? std::string("'tracks'") : std::to_string(id)) +
                ",count:" + std::to_string(item->count) + ",step:" + std::to_string(static_cast<int>(item->step));
        if (id == 57)
            apps += ",coins:" + std::to_string(world->coins) + ",maxCoins:" + std::to_string(world->coinsTotal);
        if (id == 72) apps += ",lazor:" + std::to_string(world->robot ? world->robot->lazorPower : 0);
        apps += "}";
        delete item;
    }
    // The fromMap key is left out altogether unless the player came back from the map. A missing
    // robot is reported as 0 gold keys.
    const std::string event = "{ev:'paused',timer:" + std::to_string(LevelTimer(world)) +
                              ",halted:" + JsonBoolText(world->timerCatchUp != 0) +
                              ",goldKeys:" + std::to_string(world->robot ? world->robot->goldKeys : 0) + ",apps:[" +
                              apps + "]" + (fromMap ? ",fromMap:true" : "") + "}";
    PageCall("qvxEvent", event, true);
}

// Prepares the win page but doesn't show it: the event is stored in the bridge's wonEvent while
// the state is set to won pending. The world must not be null, as its timer and apps are read
// without a check.
void AppServices::WebMenuLevelWon(World* world) {
    // The page's heading is read before an achievement's banner covers it:
    // banners wait for the win page to show, then for its heading's time.
    HoldPopupsForScreen(gApp.mUpdateCount);
    gWebMenuState = kWebMenuWonPending;
    if (gWebMenuBridge) gWebMenuBridge->updateCount = 0;
    TakeLevelShot();
    const int level = gPlazaro ? gPlazaro->mCurrentLevelId : -1;
    // Progress is recorded here for built-in levels only, under the number SetCurrentBuiltin
    // stored.
    if (gWebMenuBuiltin >= 0 && gWebMenuBuiltin < kBuiltinLevelCount) {
        gApp.WinLevel(gApp.mCurrentLevel);
        gApp.SaveGameData();
        // The won level's save goes, unless another computer's came meanwhile.
        if (gGame) {
            // The name is cleared after DropSave, so it is still set while the save is being
            // dropped.
            gGame->DropSave();
            gGame->mSaveName = String("");
        }
    }
    // A best time rests on a play recorded whole from the level's start: the
    // page keeps none of a play that went on from a save the game can't tell
    // it made, and says why.
    const std::string notWhole = gWebMenuBuiltin >= 0 ? Services().PlayNotWhole() : std::string();
    // The deaths come from whole thousands of deathTicks, so 3000 is reported as 3. The bestWhy
    // key is added only when there is a reason to give.
    const std::string event =
        "{ev:'won',timer:" + std::to_string(LevelTimer(world)) + ",died:" + JsonBoolText(world->robotDied) +
        ",deaths:" + std::to_string(world->deathTicks / 1000) + ",apps:{" + WonApps(world) +
        "},level:" + std::to_string(level) + ",highscore:" + JsonQuote(::HighscoreMessage(level).c()) +
        (notWhole.empty() ? std::string() : ",bestWhy:" + JsonQuote(notWhole)) +
        ",bannerBand:" + std::to_string(PopupBandPerMille()) + "}";
    if (gWebMenuBridge) gWebMenuBridge->wonEvent = event;
}

bool AppServices::WebMenuEditing(const String& name) { return WebMenuEditingLevel(name.c()); }

void AppServices::WebMenuMyLevelsChanged() { WebMenuSendLevelsChanged(); }

// The order of levels is kept by the LevelOrder functions, not in the Plazaro object, so that
// argument goes unused here and in RemoveFromRecentLevels.
void AppServices::SetMostRecentLevel(Plazaro& plazaro, const String& name) {
    (void)plazaro;
    LevelOrderSetMostRecent(name);
}

void AppServices::RemoveFromRecentLevels(Plazaro& plazaro, const String& name) {
    (void)plazaro;
    LevelOrderRemove(name);
}

void AppServices::MyLevelFilesInOrder(Array<String>& out) { LevelOrderMyLevelFiles(out); }

void AppServices::PublishingTestWon(World* world) {
    // Passes on the world's tick and whether the robot died; without a world there is no win to
    // report.
    if (world) ::PublishingTestWon(world->tick, world->robotDied);
}
