// The application's settings keys and its small services.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/app/settings_hold.h"
#include "engine/platform/os_core.h"
#include "tests/app_core/app_test_support.h"

namespace {

using AppStart = AppTest;

TEST_F(AppStart, ASettingsFileWithoutTheApplicationsKeysLeavesTheDefaults) {
    WriteText(Real("sandbox://settings.txt"), "Other=1\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_EQ(app.mStartups, 0);
    EXPECT_EQ(app.mPlayCount, 0);
    EXPECT_EQ(app.mToolVersion, 0);
    EXPECT_STREQ(app.mUserName.c(), "");
    EXPECT_STREQ(app.mSessionToken.c(), "");
    EXPECT_FALSE(app.mAutoCloud);
    // This key is not in the file; loading fills it in, and the check below shows that doing so
    // doesn't mark the settings as changed.
    EXPECT_STREQ(app.mSettings.GetString("Game.OS", "").c(), "linux");
    EXPECT_FALSE(app.mSettings.mChanged);
}

TEST_F(AppStart, TheApplicationsKeysAreBoundToItsFields) {
    WriteText(Real("sandbox://settings.txt"),
              "Game.Username=ann\r\nGame.Startups=4\r\nGame.Token=t0k\r\nAutoCloud=true\r\nAskedAutoCloud=yes\r\n"
              "Game.PlayCount=12\r\nGame.ToolVersion=3\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_STREQ(app.mUserName.c(), "ann");
    EXPECT_EQ(app.mStartups, 4);
    EXPECT_STREQ(app.mSessionToken.c(), "t0k");
    // Both spellings of a true value are read: AutoCloud is stored as true and AskedAutoCloud as
    // yes.
    EXPECT_TRUE(app.mAutoCloud);
    EXPECT_TRUE(app.mAskedAutoCloud);
    EXPECT_EQ(app.mPlayCount, 12);
    EXPECT_EQ(app.mToolVersion, 3);
    // A changed field reaches the file.
    app.mPlayCount = 13;
    // The name goes through its setter while mPlayCount was assigned directly. Both reach the
    // file, since saving picks up the values of the bound fields.
    app.SetUserName("bob");
    ASSERT_TRUE(app.mSettings.Save(String()));
    std::string text = ReadText(Real("sandbox://settings.txt"));
    EXPECT_NE(text.find("Game.Username=bob\r\n"), std::string::npos);
    EXPECT_NE(text.find("Game.PlayCount=13\r\n"), std::string::npos);
}

// Bytes that are not settings text, as a damaged or foreign file holds them.
std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    // The fixed seed yields the same bytes on every run, so a failure can be repeated. The
    // unsigned state wraps around modulo 2^32 by definition.
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The cast keeps bits 23 to 30 of the state. The low bits of a generator of this kind
        // repeat after short periods and would make poor junk.
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::vector<std::string>* gStartSeen = nullptr;
// The console lines about the settings file.
void RecordStartConsole(const char* text) {
    // Other console lines are dropped, so the tests can demand exactly one line about the settings
    // file whatever else is printed while loading.
    if (gStartSeen && text && std::strstr(text, "settings.txt")) gStartSeen->push_back(text);
}

TEST_F(AppStart, ASettingsFileOfJunkIsSetAsideAndTheDefaultsHold) {
    const std::string junk = RandomBytes(256 * 1024);
    const std::string file = Real("sandbox://settings.txt");
    WriteText(file, junk);
    std::vector<std::string> seen;
    gStartSeen = &seen;
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = RecordStartConsole;
    TestApp app;
    app.LoadSettings();
    // Restored before the checks, so that a failed ASSERT can't leave the sink recording into a
    // vector that no longer exists.
    gConsoleSink = previous;
    gStartSeen = nullptr;
    EXPECT_EQ(app.mStartups, 0);
    EXPECT_STREQ(app.mUserName.c(), "");
    // Set aside whole, renamed and not copied; one line says where.
    EXPECT_TRUE(ReadText(file + ".unreadable") == junk);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "!Settings: sandbox://settings.txt can't be read (it is not settings text): set aside as " +
                           file + ".unreadable; the game goes on with its defaults");
    // The player is told where the old file is.
    EXPECT_EQ(app.mSettingsNote,
              "Your old settings couldn't be read (it is not settings text): kept as " + file + ".unreadable.");
    // The next save writes the application's own keys, and no junk.
    app.mStartups = 1;
    ASSERT_TRUE(app.mSettings.Save(String()));
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("Game.Startups=1\r\n"), std::string::npos);
    // The junk was 262144 bytes long, so a file below 1000 bytes can't have carried it along.
    EXPECT_LT(saved.size(), 1000u);
    EXPECT_TRUE(ReadText(file + ".unreadable") == junk);
}

// A settings file that is there but can't be read (here a folder in its
// place, which root can't read either) stays as it is, the player is told
// why, and no save counts as failed for it.
TEST_F(AppStart, ASettingsFileThatCannotBeReadIsToldAndLeftAsItIs) {
    const std::string file = Real("sandbox://settings.txt");
    // The inner folder is a marker: the check after the save would miss it if the blocking folder
    // had been removed, emptied or replaced.
    std::filesystem::create_directories(file + "/inside");
    std::vector<std::string> seen;
    gStartSeen = &seen;
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = RecordStartConsole;
    TestApp app;
    app.LoadSettings();
    gConsoleSink = previous;
    gStartSeen = nullptr;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0],
              "!Settings: sandbox://settings.txt can't be read (a folder stands in its place) and stays as it is; the "
              "game goes on with its defaults and does not save its settings");
    EXPECT_EQ(app.mSettingsNote, "Your settings can't be read (a folder stands in its place): " + file +
                                     " stays as it is, and is not written.");
    app.mStartups = 3;
    // Leaving an unreadable file alone counts as success, so the caller doesn't report a failed
    // save to the player.
    EXPECT_TRUE(app.SaveSettings());
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
    // A tool run, whose writes are held, tells nothing of a file it leaves.
    HoldSettingsWrites(true);
    TestApp tool;
    tool.LoadSettings();
    // The hold is a global switch that outlasts the application object, so it is lifted as soon as
    // loading is done.
    HoldSettingsWrites(false);
    EXPECT_EQ(tool.mSettingsNote, "");
}

TEST_F(AppStart, ThePasswordIsNeverWrittenToTheSettingsFile) {
    WriteText(Real("sandbox://settings.txt"), "Game.Userpassword=hunter2\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_STREQ(app.mUserPassword.c(), "hunter2");
    // The stored one is scrubbed at the next save.
    EXPECT_TRUE(app.mSettings.mChanged);
    app.SetUserPassword("s3cret");
    ASSERT_TRUE(app.mSettings.Save(String()));
    std::string text = ReadText(Real("sandbox://settings.txt"));
    // The key itself stays, with an empty value. Neither the old password nor the one set above
    // may reach the file, while the field in memory keeps the new one.
    EXPECT_NE(text.find("Game.Userpassword=\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_STREQ(app.mUserPassword.c(), "s3cret");
}

TEST_F(AppStart, IsQuitWithoutAnApplication) {
    TestApp app;
    EXPECT_FALSE(app.IsQuit());
    gAppPtr = nullptr;
    EXPECT_TRUE(app.IsQuit());
    // Put back before app goes out of scope, so its destructor runs with the pointer that its
    // constructor set.
    gAppPtr = &app;
}

TEST_F(AppStart, TheDestructorClearsTheApplicationPointer) {
    {
        TestApp app;
        EXPECT_EQ(gAppPtr, &app);
        EXPECT_TRUE(Host().HasApp());
    }
    EXPECT_EQ(gAppPtr, nullptr);
    EXPECT_FALSE(Host().HasApp());
}

TEST_F(AppStart, ClickOrTouchWording) {
    struct Case {
        const char* text;
        bool touch;
        const char* touchWord;
        const char* tapWord;
    };
    // The case of the tag picks the case of the word: [Cl] gives Click, [cl] click and [CL] CLICK.
    // The two functions differ only when touch is true, as in Touch against Tap.
    for (const Case& c :
         {Case{"[Cl] here", false, "Click here", "Click here"}, Case{"[Cl] here", true, "Touch here", "Tap here"},
          Case{"[cl] [CL]", true, "touch TOUCH", "tap TAP"}, Case{"[cl] [CL]", false, "click CLICK", "click CLICK"}}) {
        EXPECT_STREQ(ClickOrTouch(c.text, c.touch).c(), c.touchWord) << c.text;
        EXPECT_STREQ(ClickOrTap(c.text, c.touch).c(), c.tapWord) << c.text;
    }
}

TEST_F(AppStart, CallSoonObjectCallsOnceAndGoesAway) {
    TestApp app;
    int calls = 0;
    // The callback gets the address of calls as its void pointer. The object is made with new and
    // handed to the update list, and the test doesn't delete it.
    auto* soon = new CallSoonObject([](void* p) { ++*static_cast<int*>(p); }, &calls);
    app.mUpdateList.Add(soon);
    // The fake clock doesn't advance by itself, so it is moved on by hand to let the pass through
    // Throttle see time gone by.
    mPlatform.mNow += 100;
    app.Throttle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
