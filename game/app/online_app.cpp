// The level-sharing client's ties to the application: what it reads of the
// app (session token, user name, recorder names), where it writes (game
// log, the menus' "tell"), and the won level's facts.

#include <string>

#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/online/highscores.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"

// Each lambda reads gApp or calls its function when the hook is invoked, not here, so a session
// token or user name that changes later is seen by the next call.
void InstallOnlineHooks() {
    OnlineHooks hooks;
    hooks.sessionToken = [] { return std::string(gApp.mBackendToken.c()); };
    hooks.userName = [] { return std::string(gApp.mUserName.c()); };
    // The line goes in as an argument to "%s", so a percent sign inside it is printed and not read
    // as a format.
    hooks.gameLog = [](const std::string& line) { GameLog("%s", line.c_str()); };
    hooks.webMenuTell = [](const std::string& text) { WebMenuTell(text); };
    hooks.rec3Folder = [] { return ::Rec3Folder(); };
    hooks.rec3OpenName = [] { return ::Rec3OpenName(); };
    hooks.rec3LastFinished = [] { return ::Rec3LastFinished(); };
    UseServicesForRecordings(hooks);
    SetOnlineHooks(hooks);
}

// The facts come from three sources, and gPlazaro and gGame are tested separately: when either is
// null its fields keep their WinFacts defaults, apart from the level, which becomes -1, and
// testPlay, which becomes false.
void AppServices::HighscoreWon(World* world) {
    if (!world) return;
    WinFacts facts;
    facts.level = gPlazaro ? gPlazaro->mCurrentLevelId : -1;
    facts.testPlay = gPlazaro && gPlazaro->mTestLevel.c()[0] != '\0';
    facts.ticks = world->shownTime;
    facts.died = world->robotDied;
    if (gPlazaro) facts.levelSha256 = gPlazaro->mCurrentLevelSha256;
    if (gGame) {
        facts.levelPath = gGame->mLevelPath.c();
        // The cast keeps the low 32 bits of the content hash.
        facts.levelHash = static_cast<uint32_t>(HashLevelContent(gGame->mLevelPath));
    }
    ::HighscoreWon(facts);
}

String AppServices::BackendPlazaroListing(int levelId, const char* key) { return ::BackendListing(levelId, key); }
