// The level-sharing client state against a real App's settings file and a
// real level folder.

#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/levels/game_services.h"
#include "game/levels/my_levels.h"
#include "game/online/level_order.h"
#include "tests/support/app_sandbox.h"

namespace {

// Checks how the client keeps its tag names and recent-level list in the app's settings, and how
// that list and the level folder combine into one ordering of the player's levels. Fixture tests
// call StartApp() first, since the helpers reach the settings through mApp. They then set the
// LEVELORDER setting or write level files, run the call under test, and compare the setting in
// memory, the text of settings.txt, or the names returned. The name comparison behind the ordering
// is also tested alone, without an app.
class PlazaroState : public app_sandbox::AppSandbox {
protected:
    std::string Order() { return mApp->mSettings.GetString(String("LEVELORDER"), String("")).c(); }
    void SetOrder(const char* text) { mApp->mSettings.SetString(String("LEVELORDER"), String(text)); }
    std::string SavedSettings() { return Read("sandbox://settings.txt"); }
    std::vector<std::string> InOrder() {
        Array<String> names;
        LevelOrderMyLevelFiles(names);
        std::vector<std::string> out;
        for (int i = 0; i < names.mSize; ++i) out.push_back(names[i].c());
        return out;
    }
};

}  // namespace

TEST_F(PlazaroState, ConstructorFillsTagsAndSetsTheGlobal) {
    StartApp();
    {
        // The inner scope ends this object's life before the last check, which expects its
        // destruction to reset gPlazaro to null.
        Plazaro plazaro;
        EXPECT_EQ(gPlazaro, &plazaro);
        EXPECT_EQ(plazaro.mCurrentLevelId, -1);
        ASSERT_EQ(plazaro.mTagNames.mSize, 14);
        EXPECT_STREQ(plazaro.mTagNames[0].c(), "KIDS");
        EXPECT_STREQ(plazaro.mTagNames[13].c(), "GLITCHY");
        EXPECT_EQ(std::string(mApp->mSettings.GetString(String("TAGS"), String("")).c()), kLevelTagTable);
        EXPECT_NE(SavedSettings().find(std::string("TAGS=") + kLevelTagTable), std::string::npos);
        // An empty list keeps the names and leaves the setting alone.
        std::remove(Real("sandbox://settings.txt").c_str());
        // With settings.txt deleted first, an empty read afterwards shows that the call wrote
        // nothing.
        plazaro.FillTags(String(""));
        EXPECT_EQ(plazaro.mTagNames.mSize, 14);
        EXPECT_EQ(SavedSettings(), "");
        // The same list in other letters is no change: nothing is saved.
        plazaro.FillTags(String("kids|easy|hard|insane|tricky|silly|arcade|prank|unfair|evil|rpg|tiny|huge|glitchy"));
        EXPECT_EQ(SavedSettings(), "");
        plazaro.FillTags(String("A|B||C"));
        // Reading stops at the first empty entry, so A and B are kept and C is dropped, yet the
        // setting stores the whole text.
        EXPECT_EQ(plazaro.mTagNames.mSize, 2);
        EXPECT_NE(SavedSettings().find("TAGS=A|B||C"), std::string::npos);
    }
    EXPECT_EQ(gPlazaro, nullptr);
}

TEST_F(PlazaroState, MostRecentLevelOrder) {
    StartApp();
    struct Case {
        const char* before;
        const char* name;
        bool remove;
        const char* after;
    };
    // Names match ignoring case and gain .nubbo even after another extension, so Tower.quorlet
    // becomes Tower.quorlet.nubbo. An empty list leaves a trailing comma behind the new entry.
    // Removal takes out just the first match: of A, B, A, the last two stay.
    const Case cases[] = {
        {"", "Tower", false, "Tower.nubbo,"},
        {"Castle.nubbo,Tower.nubbo", "tower", false, "Tower.nubbo,Castle.nubbo"},
        {"Castle.nubbo", "Tower.quorlet", false, "Tower.quorlet.nubbo,Castle.nubbo"},
        {"A.nubbo,B.nubbo,A.nubbo", "a", true, "B.nubbo,A.nubbo"},
        {"Castle.nubbo,Tower.nubbo", "Attic", true, "Castle.nubbo,Tower.nubbo"},
    };
    for (const Case& c : cases) {
        SetOrder(c.before);
        // Deleting the file ensures that a LEVELORDER= found below was saved by this call, even
        // when the name to remove wasn't listed.
        std::remove(Real("sandbox://settings.txt").c_str());
        if (c.remove)
            LevelOrderRemove(String(c.name));
        else
            LevelOrderSetMostRecent(String(c.name));
        EXPECT_EQ(Order(), c.after) << c.before << " " << c.name;
        EXPECT_NE(SavedSettings().find("LEVELORDER="), std::string::npos) << c.name;
    }
}

TEST_F(PlazaroState, PlayersLevelsComeInTheirRecentOrder) {
    StartApp();
    for (const char* file : {"Castle.quorlet", "Attic.nubbo", "notes.txt"})
        Write((std::string("sandbox://EXTRALEVELS64/") + file).c_str(), "x");
    SetOrder("Tower.nubbo,Castle.nubbo");
    // Castle.nubbo in the order matches Castle.quorlet on disk, as extensions don't count. Tower
    // has no file and is skipped, Attic follows as unlisted, and notes.txt is no level.
    EXPECT_EQ(InOrder(), (std::vector<std::string>{"Castle", "Attic"}));
    // Listing doesn't prune the setting: Tower stays though its file is absent.
    EXPECT_EQ(Order(), "Tower.nubbo,Castle.nubbo");
    // Names already in the list stay first and are not added again.
    Array<String> names;
    names.Add(String("attic"));
    LevelOrderMyLevelFiles(names);
    ASSERT_EQ(names.mSize, 2);
    EXPECT_STREQ(names[0].c(), "attic");
    EXPECT_STREQ(names[1].c(), "Castle");
}

// The levels no recent entry names come as a player reads them, whatever
// order the folder keeps them in: numbers in number order, letters ignoring
// case.
TEST_F(PlazaroState, TheOtherLevelsComeAsAPlayerReadsThem) {
    StartApp();
    for (const char* file : {"Level 16.quorlet", "Level 12.quorlet", "level 2.nubbo", "Level 10.quorlet",
                             "zebra.quorlet", "Level 1.quorlet", "Attic.quorlet", "Level 007.quorlet"})
        Write((std::string("sandbox://EXTRALEVELS64/") + file).c_str(), "x");
    SetOrder("Level 12.nubbo");
    EXPECT_EQ(InOrder(), (std::vector<std::string>{"Level 12", "Attic", "Level 1", "level 2", "Level 007", "Level 10",
                                                   "Level 16", "zebra"}));
}

TEST(LevelNameOrder, NumbersReadAsNumbers) {
    // Equal numbers fall back on leading zeros, so 02 comes before 2. A name never precedes
    // itself, as a sort's strict ordering requires. The twenty nines exceed 64 bits and must still
    // read as larger than 1.
    const struct {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {
        {"Level 2", "Level 10", true},  {"Level 10", "Level 2", false}, {"level 2", "Level 3", true},
        {"Level 02", "Level 2", true},  {"Level 2", "Level 02", false}, {"a", "B", true},
        {"Level", "Level 1", true},     {"Level 1", "Level", false},    {"x9", "x10b", true},
        {"Level 1a", "Level 1b", true}, {"same", "same", false},        {"99999999999999999999", "1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelNameReadsBefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}
