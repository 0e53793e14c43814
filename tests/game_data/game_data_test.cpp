// The game data: default touch-control positions, the values and their
// defaults, the win flags and the score lists, written and read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "game/app/game_data.h"
#include "tests/support/app_sandbox.h"

namespace {

// Takes a set of game values through the settings and the score files and checks what comes back,
// with defaults where nothing is stored. Bind lends the members of a Data to ReadGameData and
// WriteGameData, so both work directly on the test's copy. The fixture's Read and Save wrap these
// two calls. They go through mApp, so StartApp has to come first; the test of the default
// positions needs no application.
struct Data {
    // The two flags start as the opposite of the defaults a read gives, so a read that skips them
    // shows up.
    bool autofix = false;
    bool useJoypad = false;
    // In index order: joypad, jump, shoot, rocket, rocket up.
    KespPoint positions[5];
    int32_t hilite = 0;
    String name;
    bool won[11] = {};
    bool noDying[11] = {};
    bool killEverything[11] = {};
    bool gotEverything[11] = {};
    HighScoreList lists[11];

    // The result refers to this object's own storage, which is how the values read turn up in
    // Data; it must not outlive the Data it came from.
    GameDataFields Bind() {
        return GameDataFields{autofix, useJoypad, positions,      hilite,        name,
                              won,     noDying,   killEverything, gotEverything, lists};
    }
};

class GameData : public app_sandbox::AppSandbox {
protected:
    void Read(Data& data, float safeWidth = 569.0f) { ReadGameData(mApp->mSettings, data.Bind(), safeWidth); }
    std::string Save(Data& data) {
        // The values go into the settings first and only then to the file, so the text returned
        // holds this call's changes.
        WriteGameData(mApp->mSettings, data.Bind());
        mApp->SaveSettings();
        // The base class has to be named, since the fixture's own Read hides the one that takes a
        // path.
        return AppSandbox::Read("sandbox://settings.txt");
    }
};

TEST_F(GameData, DefaultPositionsFollowTheSafeWidth) {
    struct Case {
        float width;
        KespPoint jump, shoot, rocket, rocketUp;
    };
    // Only x follows the width: jump and rocket up lie 37 from the right edge, rocket 72 and shoot
    // 107, so 569 gives 532, 497 and 462. The heights stay the same.
    const Case cases[] = {
        {569.0f, {532.0f, 275.0f}, {462.0f, 275.0f}, {497.0f, 220.0f}, {532.0f, 165.0f}},
        // "QVX_NOTCH" 40 on a 640-unit page leaves 560.
        {560.0f, {523.0f, 275.0f}, {453.0f, 275.0f}, {488.0f, 220.0f}, {523.0f, 165.0f}},
        {758.0f, {721.0f, 275.0f}, {651.0f, 275.0f}, {686.0f, 220.0f}, {721.0f, 165.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KespPoint p[5];
        DefaultControlPositions(c.width, p);
        EXPECT_EQ(p[0].x, 97.5f);
        EXPECT_EQ(p[0].y, 275.0f);
        const KespPoint* want[4] = {&c.jump, &c.shoot, &c.rocket, &c.rocketUp};
        // The entries of want start at jump, so entry i belongs to p[i + 1]; p[0], the joypad,
        // does not depend on the width.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p[i + 1].x, want[i]->x) << i;
            EXPECT_EQ(p[i + 1].y, want[i]->y) << i;
        }
    }
}

TEST_F(GameData, AFreshInstallationGetsTheDefaults) {
    StartApp();
    Data data;
    Read(data);
    EXPECT_TRUE(data.autofix);
    EXPECT_TRUE(data.useJoypad);
    EXPECT_EQ(data.positions[1].x, 532.0f);
    EXPECT_EQ(data.positions[1].y, 275.0f);
    EXPECT_EQ(data.hilite, 0);
    EXPECT_STREQ(data.name.c(), "ROBOT");
    for (int i = 0; i < 11; ++i) {
        EXPECT_FALSE(data.won[i] || data.noDying[i] || data.killEverything[i] || data.gotEverything[i]);
        EXPECT_TRUE(data.lists[i].mLowerIsBetter);
        EXPECT_EQ(data.lists[i].mCount, 100);
        EXPECT_EQ(data.lists[i].GetScore(0), 0);
        EXPECT_STREQ(data.lists[i].mFileName.c(), ("sandbox://HS64_" + std::to_string(i) + ".HS").c_str());
        // An empty list has no file to write.
        EXPECT_FALSE(std::filesystem::exists(Real(("sandbox://HS64_" + std::to_string(i) + ".HS").c_str()))) << i;
    }
}

TEST_F(GameData, StoredValuesAreRead) {
    Write("sandbox://settings.txt",
          "Autofix=false\r\nUsejoypad=false\r\nControlPos_Joypad=90,270\r\nControlPos_RocketUp=10.5,20.25\r\n"
          "Hilite_Level=4\r\nRemember_Name=ANN\r\nWIN_3=true\r\nWIN_NODYING_10=true\r\nWIN_KILLEVERYTHING_0=true\r\n"
          "WIN_GOTEVERYTHING_5=true\r\nControlPos_Shoot=garbage\r\n");
    Write("sandbox://HS64_4.HS", "NAME0=ANN\r\nSCORE0=1234\r\nNAME1=BOB\r\nSCORE1=2000\r\n");
    StartApp();
    Data data;
    Read(data);
    EXPECT_FALSE(data.autofix);
    EXPECT_FALSE(data.useJoypad);
    EXPECT_EQ(data.positions[0].x, 90.0f);
    EXPECT_EQ(data.positions[0].y, 270.0f);
    EXPECT_EQ(data.positions[4].x, 10.5f);
    EXPECT_EQ(data.positions[4].y, 20.25f);
    // A damaged position is what the settings make of it.
    KespPoint damaged = mApp->mSettings.GetPoint("ControlPos_Shoot", KespPoint(1.0f, 2.0f));
    EXPECT_EQ(data.positions[2].x, damaged.x);
    EXPECT_EQ(data.positions[2].y, damaged.y);
    EXPECT_EQ(data.hilite, 4);
    EXPECT_STREQ(data.name.c(), "ANN");
    EXPECT_TRUE(data.won[3]);
    EXPECT_FALSE(data.won[4]);
    EXPECT_TRUE(data.noDying[10]);
    EXPECT_TRUE(data.killEverything[0]);
    EXPECT_TRUE(data.gotEverything[5]);
    EXPECT_EQ(data.lists[4].GetScore(0), 1234);
    EXPECT_EQ(data.lists[4].GetScore(1), 2000);
    EXPECT_STREQ(data.lists[4].GetName(1).c(), "BOB");
    EXPECT_EQ(data.lists[3].GetScore(0), 0);
}

TEST_F(GameData, SavingWritesFortyFourWinEntriesAndReadsBack) {
    StartApp();
    Data data;
    Read(data);
    data.won[2] = true;
    data.noDying[7] = true;
    data.hilite = 9;
    data.name = "CY";
    data.positions[0] = KespPoint(97.5f, 275.0f);
    // Fractions are cut toward zero on saving: -3.75 becomes -3, where rounding down would give
    // -4, and 100.9 becomes 100.
    data.positions[3] = KespPoint(-3.75f, 100.9f);
    EXPECT_EQ(data.lists[6].AddScore("CY", 777), 0);
    std::string file = Save(data);

    // getline removes only the line feed, so the pattern has to ask for the carriage return
    // itself. The optional middle part lets one pattern match all four kinds of flag: 4 x 11 = 44
    // entries.
    std::regex win("^WIN_(NODYING_|KILLEVERYTHING_|GOTEVERYTHING_)?([0-9]+)=(true|false)\r$");
    std::istringstream lines(file);
    std::string line;
    int wins = 0;
    while (std::getline(lines, line)) wins += std::regex_match(line, win) ? 1 : 0;
    EXPECT_EQ(wins, 44);
    EXPECT_NE(file.find("ControlPos_Joypad=97,275\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("ControlPos_Rocket=-3,100\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("WIN_2=true\r\n"), std::string::npos);
    EXPECT_NE(file.find("WIN_NODYING_7=true\r\n"), std::string::npos);
    EXPECT_NE(file.find("Remember_Name=CY\r\n"), std::string::npos);
    EXPECT_EQ(AppSandbox::Read("sandbox://HS64_6.HS"), "NAME0=CY\r\nSCORE0=777\r\n");
    // The lists without a time got no file.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(std::filesystem::exists(Real(("sandbox://HS64_" + std::to_string(i) + ".HS").c_str())), i == 6) << i;

    // A new run reads the same values back.
    StartApp();
    Data again;
    // With this width a default jump position would be 700 - 37 = 663, which tells it apart from
    // the stored 532.
    Read(again, 700.0f);
    EXPECT_EQ(again.positions[0].x, 97.0f);
    EXPECT_EQ(again.positions[0].y, 275.0f);
    EXPECT_EQ(again.positions[1].x, 532.0f);  // saved, so the new width does not move it
    EXPECT_EQ(again.positions[3].x, -3.0f);
    EXPECT_TRUE(again.won[2]);
    EXPECT_TRUE(again.noDying[7]);
    EXPECT_FALSE(again.won[7]);
    EXPECT_EQ(again.hilite, 9);
    EXPECT_STREQ(again.name.c(), "CY");
    EXPECT_EQ(again.lists[6].GetScore(0), 777);
    EXPECT_STREQ(again.lists[6].GetName(0).c(), "CY");
}

TEST_F(GameData, APositionBeyondTheIntRangeIsSavedClamped) {
    StartApp();
    Data data;
    Read(data);
    // Both are past the int range of about 2.1e9. Converting such a float to int is undefined in
    // C++, as it is for NaN, so a plain cast cannot give the results expected below: the ends of
    // the range, and 0 for NaN.
    data.positions[1] = KespPoint(3.0e10f, -3.0e10f);
    data.positions[2] = KespPoint(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    std::string file = Save(data);
    EXPECT_NE(file.find("ControlPos_Jump=2147483647,-2147483648\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("ControlPos_Shoot=0,1\r\n"), std::string::npos) << file;
}

}  // namespace
