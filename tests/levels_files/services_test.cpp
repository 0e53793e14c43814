/*
 * Checks float to int conversion at the edges of the int range, and the free functions and AppLink
 * calls that go through the installed GameServices table. One test pins what callers get with no
 * table of their own, and another installs a recording table for one block and compares what it
 * received. The table and the current level are state outside the tests, so each change is undone
 * before its test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/kesp_font.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"

TEST(FloatToInt, TowardZeroAndIntMinOutsideTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.9f, 1},
        {-1.9f, -1},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {-2147483648.0f, INT_MIN},    // in range: -2^31 itself
        {2147483648.0f, INT_MIN},
        {-2147483904.0f, INT_MIN},
        {1e10f, INT_MIN},
        {inf, INT_MIN},
        {-inf, INT_MIN},
        {nan, INT_MIN},
    };
    for (const Case& c : cases) {
        // The result alone can't identify the input, since six of the cases expect INT_MIN, so a
        // failure names the value.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FloatToInt(c.in), c.out);
    }
    // The grid example: 1e10 / 40 fits, 1e11 / 40 does not.
    EXPECT_EQ(FloatToInt(1e10f / 40.0f), 250000000);
    // 1e11 / 40 is 2.5e9, above 2147483647, so the out-of-range result applies.
    EXPECT_EQ(FloatToInt(1e11f / 40.0f), INT_MIN);
    // These literals are doubles. Truncation comes before the range check in effect: 2147483647.9
    // lies above INT_MAX but still gives 2147483647, while as a float it would round to 2^31.
    EXPECT_EQ(FloatToInt(2147483647.9), 2147483647);
    EXPECT_EQ(FloatToInt(-2147483648.9), INT_MIN);
    // Here INT_MIN means out of range; one line up it is the true truncated value.
    EXPECT_EQ(FloatToInt(-2147483649.0), INT_MIN);
    EXPECT_EQ(FloatToInt(-7.99), -7);
    EXPECT_EQ(FloatToInt(std::nan("")), INT_MIN);
}

TEST(GameServices, DefaultsAreHarmless) {
    EXPECT_FALSE(WebMenuOn());
    EXPECT_FALSE(WebMenuEditing("Maze"));
    EXPECT_EQ(gPlazaro, nullptr);
    EXPECT_EQ(Rec3Folder(), "");
    EXPECT_EQ(Rec3OpenName(), "");
    EXPECT_EQ(Rec3LastFinished(), "");
    // Starts at 99 so that the 0 below proves the call wrote to it.
    int save = 99;
    EXPECT_STREQ(RecorderSaveIdentity(&save).c(), "");
    EXPECT_EQ(save, 0);
    EXPECT_STREQ(BackendPlazaroListing(5, "title").c(), "");
    Array<String> levels;
    MyLevelFilesInOrder(levels);
    EXPECT_EQ(levels.mSize, 0);
    EXPECT_EQ(AppLink::KeyBinding(AppLink::kJump), 0);
    AppLink::SetCurrentLevel(4);
    EXPECT_EQ(AppLink::CurrentLevel(), 4);
    // Puts the level back to 0 so that later tests don't see 4.
    AppLink::SetCurrentLevel(0);
}

namespace {

// Records every call it receives.
class RecordingServices : public GameServices {
public:
    std::vector<std::string> calls;
    void RecorderEvent(World*, const char* name) override { calls.push_back(std::string("event ") + name); }
    void RecorderSaved(const String& path, const std::string& bytes) override {
        calls.push_back(std::string("saved ") + path.c() + " " + bytes);
    }
    void GetAchievement(const String& id) override { calls.push_back(std::string("achievement ") + id.c()); }
    void EnableButton(TouchButtons&, int button, bool on) override {
        calls.push_back("button " + std::to_string(button) + (on ? " on" : " off"));
    }
    void UnloadSong(int song) override { calls.push_back("unload " + std::to_string(song)); }
    void SetMostRecentLevel(Plazaro& plazaro, const String& name) override {
        calls.push_back(std::string("recent ") + name.c() + " " + std::to_string(plazaro.mCurrentLevelId));
    }
    // This and PFilter leave no entry in calls; their return values differ from the defaults,
    // which shows who answered.
    bool WebMenuOn() override { return true; }
    String PFilter(Font&, const String& text, bool flag) override { return String("****"); }
};

}  // namespace

TEST(GameServices, ScopedTablesRouteEveryCallAndRestoreTheDefaults) {
    // Declared outside the block so that it outlives the scope using it and its calls can be read
    // afterwards.
    RecordingServices fake;
    Font font;
    {
        ScopedGameServices scoped(&fake);
        RecorderEvent(nullptr, "die");
        RecorderSaved("sandbox://RESUME_1.sav", "bytes");
        AppLink::GetAchievement("DavidBotVsGoliathoid");
        TouchButtons buttons;
        buttons.EnableButton(2, true);
        for (int i = 0; i < 3; ++i) UnloadLevelSong(i);
        Plazaro plazaro;
        plazaro.SetMostRecentLevel("Maze");
        EXPECT_TRUE(WebMenuOn());
        EXPECT_STREQ(PFilter(font, "rude", false).c(), "****");
    }
    const std::vector<std::string> expected = {
        "event die",
        "saved sandbox://RESUME_1.sav bytes",
        "achievement DavidBotVsGoliathoid",
        "button 2 on",
        "unload 0",
        "unload 1",
        "unload 2",
        "recent Maze -1",
    };
    // Compares the whole list, so a missing, extra, reordered or wrongly filled call fails.
    EXPECT_EQ(fake.calls, expected);
    EXPECT_FALSE(WebMenuOn());
    EXPECT_STREQ(PFilter(font, "rude", false).c(), "rude");
}
