// The game's developer console: shown by the backquote key through Input's
// inject hook with the game log's newest lines, and in the same place after
// a restart. Each start runs in a forked child over one home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_social.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_dev_console.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"
#include "game/ui/gc_popup.h"
#include "tests/support/game_home.h"
#include "tests/support/temp_files.h"

namespace {

// Starts the whole game in forked children, drives it from the test by calling gApp.Throttle, and
// judges each run by the child's exit status. Fork calls RunChild, which prepares the home folder
// and environment, starts the game, waits for RecordStep to see the first screen, and then runs
// the test's check inside the child. What one start leaves for the next passes through files in
// the shared home, since the children's memory is lost when they exit. The globals here are
// changed in the children, so each start finds them at their initial values.
bool gLoaded = false;
void RecordStep(const char* step) {
    if (std::string(step) == "FirstScreen") gLoaded = true;
}

// Holds the hook that InjectBackquote replaces, so that the game's own injection still runs.
Input::InjectHook gGameHook = nullptr;
// The number of hook calls that still report the key as down. With 1, the first call sets it and
// the next ones leave it alone, which makes one short press.
int gBackquoteUpdates = 0;
void InjectBackquote(unsigned char* keys) {
    // The game's hook goes first, so nothing it writes to keys can undo the press set below.
    if (gGameHook) gGameHook(keys);
    if (gBackquoteUpdates > 0) {
        keys[DevConsole::kBackquote] = 1;
        --gBackquoteUpdates;
    }
}

// Pumps the game until done answers true, or answers false once the time is up. The condition is
// tested before the clock, so one that already holds succeeds without a Throttle call.
bool RunUntil(const std::function<bool()>& done, int seconds = 30) {
    const uint32_t start = OS_Core::Tick();
    while (!done()) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ticks.
        if (static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(seconds) * 1000u) return false;
        gApp.Throttle();
    }
    return true;
}

// Waits for the game's update counter to advance by n instead of counting Throttle calls. A
// timeout is not reported here; the checks that follow have to notice it.
void RunUpdates(int n) {
    const int32_t until = gApp.mUpdateCount + n;
    RunUntil([&] { return gApp.mUpdateCount >= until; });
}

// Starts the game, runs until its first screen, calls check and stops the
// game; answers check's answer as the child's exit status.
int RunChild(const std::string& home, const std::function<bool()>& check, bool seed) {
    // The environment is set before OS_Core starts, and in the child, so the test process keeps
    // its own.
    UseGameHome(home);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    // Clears settings inherited from the calling shell that could change how this run behaves.
    for (const char* name : {"ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY", "QVX_RUN"}) unsetenv(name);
    // Installed before Go, so that the first screen cannot be reached unnoticed.
    gAppStepHook = RecordStep;
    OS_Core::Startup();
    std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
    OS_Core::SetCommandLine("ztp");
    OS_Core::SetAppName(gApp.mAppName.c());
    OS_Core::SetPublisher(gApp.mPublisher.c());
    // Written before Go so the game starts with it. A later start over the same home passes false
    // and keeps the settings its predecessor left.
    if (seed) {
        IOBuffer buffer;
        buffer.WriteLine("Controls.Pick=false");
        if (!buffer.CommitFile("sandbox://settings.txt")) return 3;
    }
    gApp.Go(false);
    if (!RunUntil([] { return gLoaded; })) return 4;
    RunUpdates(3);
    // The answer is kept until the game has stopped, so a failed check still goes through the
    // normal shutdown.
    const bool passed = check();
    gApp.Quit();
    gApp.Stop();
    OS_Core::Shutdown();
    return passed ? 0 : 1;
}

// Answers the child's exit status: 0 passed, 1 check failed, 3 settings not written, 4 no first
// screen in time. Death by a signal gives 100 plus its number, so signal 11 reads as 111 and
// cannot be mistaken for one of these.
int Fork(const std::string& home, bool seed, const std::function<bool()>& check) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    // _exit skips the exit handlers copied from the parent, among them the removal of the home
    // folder, which the next start still needs.
    if (child == 0) _exit(RunChild(home, check, seed));
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A gtest failure in the child would not be counted in the parent, so a failed check prints its
// condition and returns false, which becomes exit status 1. It fits only functions that return
// bool.
#define CHECK_OR_FAIL(cond)                                                  \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "failed: %s (line %d)\n", #cond, __LINE__); \
            return false;                                                    \
        }                                                                    \
    } while (0)

TEST(GameConsoleRun, BackquoteShowsTheLogAndThePlaceSurvivesARestart) {
    char folder[] = "/tmp/ztp-console-run-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    RemoveAtExit(folder);
    const std::string home = folder;
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);

    const KespRect place(40.0f, 50.0f, 220.0f, 120.0f);
    EXPECT_EQ(Fork(home, true,
                   [&] {
                       CHECK_OR_FAIL(gDevConsole != nullptr);
                       CHECK_OR_FAIL(gDevConsole->font == &gApp.mPlaySheet.mConsoleFont);
                       CHECK_OR_FAIL(!gDevConsole->IsFeature(CPU::kDrawn));
                       // Logged while the console is still hidden, so finding it later shows that
                       // lines are kept before the console is first drawn.
                       GameLog("console probe %d", 7);
                       // The old hook must be saved before it is overwritten, or InjectBackquote
                       // would have nothing to pass on to.
                       gGameHook = gApp.mInput.injectHook;
                       gApp.mInput.injectHook = InjectBackquote;
                       gBackquoteUpdates = 1;
                       RunUpdates(3);
                       CHECK_OR_FAIL(gDevConsole->IsFeature(CPU::kDrawn));
                       // lines is a ring and next is the slot to be written next, so the newest
                       // line lies one before it; when next is 0 that wraps to kLines - 1.
                       const int newest = gDevConsole->next == 0 ? DevConsole::kLines - 1 : gDevConsole->next - 1;
                       bool found = false;
                       // Searches the whole ring, as the game may have logged more lines after the
                       // probe.
                       for (int i = 0; i < DevConsole::kLines; ++i)
                           found = found || std::string(gDevConsole->lines[i].c()) == "console probe 7";
                       CHECK_OR_FAIL(found);
                       CHECK_OR_FAIL(gDevConsole->lines[newest].mLength > 0);
                       // Shown, it is the application's last child.
                       CHECK_OR_FAIL(gApp.mChildren->At(gApp.mChildren->mCount - 1) == gDevConsole);
                       gDevConsole->Resize(place.x, place.y, place.w, place.h);
                       return true;
                   }),
              0);

    // Read after the first child has exited, so its shutdown is complete. If the file is missing,
    // the text is empty and the search fails.
    std::ifstream in(home + "/data/QuorletVantorium/_sandbox/settings.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("DevConsole::Size"), std::string::npos) << text.str();

    // Started without seeding, so the place must come from the settings the first run saved.
    EXPECT_EQ(Fork(home, false,
                   [&] {
                       CHECK_OR_FAIL(gDevConsole != nullptr);
                       CHECK_OR_FAIL(gDevConsole->x == place.x && gDevConsole->y == place.y);
                       CHECK_OR_FAIL(gDevConsole->w == place.w && gDevConsole->h == place.h);
                       return true;
                   }),
              0);
}

// Banners made since the count was zeroed: every GCPopup child, killed or not.
int Popups() {
    int n = 0;
    for (int i = 0; i < gApp.mChildren->mCount; ++i) n += dynamic_cast<GCPopup*>(gApp.mChildren->At(i)) ? 1 : 0;
    return n;
}

// The characters are copied into the returned std::string before the temporary String is
// destroyed.
std::string AchievementFile() { return ResolvePath(String("social://_achievements.dat")).c(); }

// A service table that watches a recording.
class Watching : public AppServices {
public:
    bool ReplayViewing() override { return true; }
};

TEST(GameConsoleRun, AchievementsAreRecordedOnceWithABanner) {
    char folder[] = "/tmp/ztp-achieve-run-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    RemoveAtExit(folder);
    const std::string home = folder;
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);

    EXPECT_EQ(Fork(home, true,
                   [&] {
                       CHECK_OR_FAIL(Popups() == 0);
                       // Levels 0 to 4 make five different wins, and winning 4 again adds none, so
                       // no banner is due yet. Level 5 is the sixth and brings CatLady; level 6
                       // must not bring it again.
                       for (int level = 0; level < 5; ++level) gApp.WinLevel(level);
                       gApp.WinLevel(4);
                       CHECK_OR_FAIL(Popups() == 0);
                       gApp.WinLevel(5);
                       CHECK_OR_FAIL(Popups() == 1);
                       CHECK_OR_FAIL(gSocial.GetAchievement(String("CatLady")) == 1.0f);
                       // The file must exist while the game is still running, not just after a
                       // clean exit.
                       CHECK_OR_FAIL(access(AchievementFile().c_str(), F_OK) == 0);
                       gApp.WinLevel(6);
                       CHECK_OR_FAIL(Popups() == 1);
                       // A boss's death, through the service table.
                       AppLink::GetAchievement(String("DavidBotVsGoliathoid"));
                       CHECK_OR_FAIL(Popups() == 2);
                       CHECK_OR_FAIL(gSocial.GetAchievement(String("DavidBotVsGoliathoid")) == 1.0f);
                       // The first banner shows first and stays on top.
                       RunUpdates(5);
                       CHECK_OR_FAIL(gShowingPopup != nullptr);
                       CHECK_OR_FAIL(gShowingPopup->mText.c() == std::string("SIX LEVELS WON"));
                       // Either of the last two places is accepted, since one other child may lie
                       // above the banner.
                       CHECK_OR_FAIL(gApp.mChildren->At(gApp.mChildren->mCount - 1) == gShowingPopup ||
                                     gApp.mChildren->At(gApp.mChildren->mCount - 2) == gShowingPopup);
                       return true;
                   }),
              0);
    // While a recording is watched nothing is shown or recorded.
    EXPECT_EQ(Fork(home, false,
                   [&] {
                       // A local object, so the normal services are put back before any check can
                       // return and leave the game pointing at it. The result is held in quiet for
                       // that reason.
                       Watching watching;
                       SetGameServices(&watching);
                       AppLink::GetAchievement(String("Killbot"));
                       const bool quiet = Popups() == 0 && gSocial.GetAchievement(String("Killbot")) == 0.0f;
                       SetGameServices(&gAppServices);
                       CHECK_OR_FAIL(quiet);
                       // This process never won a level, so the value must have been loaded from
                       // what the first run recorded.
                       CHECK_OR_FAIL(gSocial.GetAchievement(String("CatLady")) == 1.0f);
                       return true;
                   }),
              0);
}

}  // namespace
