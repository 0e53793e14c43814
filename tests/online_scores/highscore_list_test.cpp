// HighScoreList: the rank rule, the places that fall off, and the file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "game/online/highscore_list.h"

namespace {

// Virtual paths under a temporary folder, with an application (settings are
// saved only while one exists).
struct ScoresHost : HostServices {
    ScoresHost() {
        char pattern[] = "/tmp/ztp-scores-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made ? made : "/tmp/ztp-scores-failed";
    }
    ~ScoresHost() override {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    // While set, every read fails as an I/O error would.
    char* ReadFile(const char* path, int* count) override {
        if (failReads) {
            if (count) *count = 0;
            return nullptr;
        }
        return HostServices::ReadFile(path, count);
    }
    bool failReads = false;
    std::filesystem::path Real(const std::string& rest) const {
        return std::filesystem::path(mRoot) / "sandbox" / rest;
    }
    void Put(const std::string& rest, const std::string& bytes) {
        std::filesystem::create_directories(Real(rest).parent_path());
        std::ofstream(Real(rest), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& rest) const {
        std::ifstream in(Real(rest), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

class HighScores : public ::testing::Test {
protected:
    // A lower-is-better list of n places holding the scores, named "P<score>".
    void Make(int n, const std::vector<int>& scores) {
        list.mLowerIsBetter = true;
        list.SetScoreCount(n);
        for (size_t i = 0; i < scores.size(); ++i) {
            list.mPlaces[i].mName = String(("P" + std::to_string(scores[i])).c_str());
            list.mPlaces[i].mScore = scores[i];
        }
    }
    // Loads a new lower-is-better list of 100 places from the file.
    static void LoadFresh(HighScoreList& fresh, const char* file) {
        fresh.mLowerIsBetter = true;
        fresh.SetScoreCount(100);
        fresh.Load(file);
    }
    std::vector<int> Scores() const {
        std::vector<int> out;
        for (int i = 0; i < list.mCount && list.GetScore(i) != 0; ++i) out.push_back(list.GetScore(i));
        return out;
    }

    ScoresHost host;
    ScopedHost scoped{&host};
    HighScoreList list;
};

TEST_F(HighScores, ConstructionGivesNoPlaces) {
    HighScoreList fresh;
    EXPECT_EQ(fresh.mCount, 0);
    EXPECT_FALSE(fresh.mLowerIsBetter);
    EXPECT_STREQ(fresh.mFileName.c(), "");
    EXPECT_EQ(fresh.AddScore("a", 5), -1);
    EXPECT_FALSE(fresh.IsHighScore(5));
}

struct RankCase {
    const char* what;
    bool lowerIsBetter;
    int places;
    std::vector<int> stored;
    int score;
    int place;                    // AddScore's answer
    std::vector<int> afterwards;  // the non-empty places after it
};

TEST_F(HighScores, TheRankRule) {
    std::vector<int> full;
    for (int i = 1; i <= 100; ++i) full.push_back(i * 10);
    std::vector<int> pushed(full.begin(), full.end() - 1);
    pushed.insert(pushed.begin(), 5);
    const RankCase cases[] = {
        {"between two", true, 100, {500, 700}, 600, 1, {500, 600, 700}},
        {"equal goes after", true, 100, {500, 600, 700}, 700, 3, {500, 600, 700, 700}},
        {"best", true, 100, {500, 600, 700}, 400, 0, {400, 500, 600, 700}},
        {"into an empty list", true, 100, {}, 900, 0, {900}},
        {"below the last of a full list", true, 100, full, 1001, -1, full},
        {"above the last of a full list", true, 100, full, 5, 0, pushed},
        {"equal to the last of a full list", true, 100, full, 1000, -1, full},
        {"zero takes the first place", true, 100, {500, 700}, 0, 0, {}},
        {"higher is better", false, 3, {700, 500}, 600, 1, {700, 600, 500}},
        {"higher is better, equal goes after", false, 3, {700, 500}, 700, 1, {700, 700, 500}},
        {"no places", true, 0, {}, 10, -1, {}},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.places, c.stored);
        list.mLowerIsBetter = c.lowerIsBetter;
        EXPECT_EQ(list.IsHighScore(c.score), c.place >= 0);
        EXPECT_EQ(list.AddScore("new", c.score), c.place);
        EXPECT_EQ(Scores(), c.afterwards);
        if (c.place >= 0) {
            EXPECT_STREQ(list.GetName(c.place).c(), "new");
        }
    }
}

TEST_F(HighScores, AZeroScorePushesTheOthersDown) {
    Make(100, {500, 700});
    EXPECT_EQ(list.AddScore("zero", 0), 0);
    EXPECT_EQ(list.GetScore(0), 0);
    EXPECT_EQ(list.GetScore(1), 500);
    EXPECT_EQ(list.GetScore(2), 700);
    EXPECT_STREQ(list.GetName(1).c(), "P500");
}

TEST_F(HighScores, OutOfRangeIndexes) {
    Make(100, {500});
    EXPECT_EQ(list.GetScore(-1), 0);
    EXPECT_EQ(list.GetScore(100), 0);
    EXPECT_STREQ(list.GetName(100).c(), "");
    EXPECT_STREQ(list.GetName(-1).c(), "");
    EXPECT_STREQ(list.GetName(0).c(), "P500");
}

// A missing file stays missing until the list has a score to keep: neither
// loading nor saving an empty list writes one (a first start writes none).
TEST_F(HighScores, AFileIsWrittenOnlyWhenTheListHasAScore) {
    Make(100, {});
    ASSERT_FALSE(std::filesystem::exists(host.Real("HS64_3.HS")));
    list.Load("sandbox://HS64_3.HS");
    EXPECT_STREQ(list.mFileName.c(), "sandbox://HS64_3.HS");
    EXPECT_EQ(list.mCount, 100);
    EXPECT_TRUE(Scores().empty());
    list.Save();
    EXPECT_FALSE(std::filesystem::exists(host.Real("HS64_3.HS")));
    ASSERT_EQ(list.AddScore("ann", 700), 0);
    list.Save();
    EXPECT_EQ(host.Get("HS64_3.HS"), "NAME0=ann\r\nSCORE0=700\r\n");
}

// A file there that can't be read at the moment loads as an empty list and
// keeps the player's times; a file read well is not written either.
TEST_F(HighScores, AFileThatCantBeReadIsNotReplaced) {
    const std::string times = "NAME0=ann\r\nSCORE0=300\r\nNAME1=bob\r\nSCORE1=400\r\n";
    host.Put("HS64_4.HS", times);
    host.failReads = true;
    Make(100, {});
    list.Load("sandbox://HS64_4.HS");
    host.failReads = false;
    EXPECT_TRUE(Scores().empty());
    EXPECT_EQ(host.Get("HS64_4.HS"), times);

    Make(100, {});
    list.Load("sandbox://HS64_4.HS");
    EXPECT_EQ(Scores(), std::vector<int>({300, 400}));
    EXPECT_EQ(host.Get("HS64_4.HS"), times);
}

// A new time saved while the file can't be read leaves the file as it was
// (the list in memory lacks the file's older times), and the new time that
// was not kept is told as a failed write of that file.
TEST_F(HighScores, SavingOverAFileThatCantBeReadKeepsItAndTellsIt) {
    const std::string times = "NAME0=ann\r\nSCORE0=300\r\n";
    host.Put("HS64_5.HS", times);
    host.failReads = true;
    Make(100, {});
    list.Load("sandbox://HS64_5.HS");
    ASSERT_EQ(list.AddScore("cy", 500), 0);
    static std::vector<std::pair<std::string, int>> told;
    told.clear();
    gSettingsWritten = [](Settings& settings, int error) { told.emplace_back(settings.mFileName.c(), error); };
    list.Save();
    gSettingsWritten = nullptr;
    host.failReads = false;
    EXPECT_EQ(host.Get("HS64_5.HS"), times);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "sandbox://HS64_5.HS");
    EXPECT_NE(told[0].second, 0);
}

TEST_F(HighScores, LoadingStopsAtTheFirstEmptyPlace) {
    host.Put("HS64_0.HS", "NAME0=ann\r\nSCORE0=300\r\nNAME1=bob\r\nSCORE1=0\r\nNAME2=cy\r\nSCORE2=200\r\n");
    Make(100, {});
    list.Load("sandbox://HS64_0.HS");
    EXPECT_EQ(Scores(), std::vector<int>({300}));
    EXPECT_STREQ(list.GetName(0).c(), "ann");
    // The name of the empty place was still taken; the third was not read.
    EXPECT_STREQ(list.GetName(1).c(), "bob");
    EXPECT_STREQ(list.GetName(2).c(), "");
}

TEST_F(HighScores, LoadTakesTheFilesOrderWithoutSorting) {
    host.Put("HS64_1.HS", "SCORE1=100\r\nSCORE0=900\r\nNAME0=slow\r\nNAME1=fast\r\n");
    Make(5, {});
    list.Load("sandbox://HS64_1.HS");
    EXPECT_EQ(Scores(), std::vector<int>({900, 100}));
    EXPECT_STREQ(list.GetName(1).c(), "fast");
}

TEST_F(HighScores, DamagedFilesLoadAsEmptyPlaces) {
    const char* files[] = {"SCORE0=abc\r\n", "\x01\x02\xff=\r\n=\r\nSCORE0\r\n", "NAME0=only a name\r\n"};
    for (const char* bytes : files) {
        host.Put("bad.HS", bytes);
        Make(10, {});
        list.Load("sandbox://bad.HS");
        EXPECT_TRUE(Scores().empty());
    }
}

TEST_F(HighScores, SaveWritesTheNonEmptyPlacesAndKeepsOtherKeys) {
    host.Put("HS64_2.HS", "NAME0=old\r\nSCORE0=111\r\nOther=x\r\n");
    Make(100, {});
    list.Load("sandbox://HS64_2.HS");
    EXPECT_EQ(list.AddScore("ann", 50), 0);
    EXPECT_EQ(list.AddScore("bob", 60), 1);
    list.Save();
    EXPECT_EQ(host.Get("HS64_2.HS"),
              "NAME0=ann\r\nSCORE0=50\r\nOther=x\r\nNAME1=bob\r\nSCORE1=60\r\nNAME2=old\r\nSCORE2=111\r\n");

    HighScoreList again;
    LoadFresh(again, "sandbox://HS64_2.HS");
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(again.GetScore(i), list.GetScore(i));
        EXPECT_STREQ(again.GetName(i).c(), list.GetName(i).c());
    }
}

TEST_F(HighScores, ASavedZeroPlaceKeepsWhatTheFileHeld) {
    // A new file: place 0 is skipped, so the next load stops at once.
    Make(100, {});
    list.Load("sandbox://zero.HS");
    list.AddScore("ann", 500);
    list.AddScore("zero", 0);
    list.Save();
    EXPECT_EQ(host.Get("zero.HS"), "NAME1=ann\r\nSCORE1=500\r\n");
    HighScoreList fresh;
    LoadFresh(fresh, "sandbox://zero.HS");
    EXPECT_EQ(fresh.GetScore(0), 0);
    EXPECT_EQ(fresh.GetScore(1), 0);

    // A file that held place 0 keeps that entry; the others moved down.
    Make(100, {500, 700});
    list.mFileName = "sandbox://kept.HS";
    list.Save();
    list.AddScore("zero", 0);
    list.Save();
    HighScoreList again;
    LoadFresh(again, "sandbox://kept.HS");
    EXPECT_EQ(again.GetScore(0), 500);
    EXPECT_EQ(again.GetScore(1), 500);
    EXPECT_EQ(again.GetScore(2), 700);
}

}  // namespace

namespace {

// Another computer's list renamed over the file, as a sync client does.
void Arrive(ScoresHost& host, const std::string& name, const std::string& bytes) {
    host.Put(name + ".sync", bytes);
    std::filesystem::rename(host.Real(name + ".sync"), host.Real(name));
}

}  // namespace

// A list file that changed since it was read (another computer's times) is
// not written over: both lists are kept, each time as often as the list
// holding it most often does, in rank order, and the player is told.
TEST_F(HighScores, AListThatChangedMeanwhileKeepsBothListsTimes) {
    host.Put("HS64_6.HS", "NAME0=ann\r\nSCORE0=300\r\nNAME1=bob\r\nSCORE1=500\r\nOther=x\r\n");
    Make(5, {});
    list.Load("sandbox://HS64_6.HS");
    ASSERT_EQ(Scores(), std::vector<int>({300, 500}));
    // The other computer: ann's 300 as here, two times of its own.
    Arrive(host, "HS64_6.HS", "NAME0=cy\r\nSCORE0=200\r\nNAME1=ann\r\nSCORE1=300\r\nNAME2=dee\r\nSCORE2=600\r\n");
    list.AddScore("eve", 400);
    TakeFileNotes();
    list.Save();
    EXPECT_EQ(Scores(), std::vector<int>({200, 300, 400, 500, 600}));
    HighScoreList again;
    LoadFresh(again, "sandbox://HS64_6.HS");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(again.GetScore(i), list.GetScore(i)) << i;
        EXPECT_STREQ(again.GetName(i).c(), list.GetName(i).c()) << i;
    }
    EXPECT_STREQ(again.GetName(0).c(), "cy");
    EXPECT_EQ(TakeFileNotes(),
              std::vector<std::string>{"The file HS64_6.HS changed while the game ran: its times and this "
                                       "run's are kept together."});
    // Unchanged since: written as held, nothing told.
    list.AddScore("fay", 100);
    list.Save();
    LoadFresh(again, "sandbox://HS64_6.HS");
    EXPECT_EQ(again.GetScore(0), 100);
    EXPECT_EQ(again.GetScore(5), 0);
    EXPECT_TRUE(TakeFileNotes().empty());
}

// A list file removed since it was read (moved away by a sync client) is
// written again, and that is told.
TEST_F(HighScores, AListRemovedMeanwhileIsWrittenAgainAndTold) {
    host.Put("HS64_7.HS", "NAME0=ann\r\nSCORE0=300\r\n");
    Make(5, {});
    list.Load("sandbox://HS64_7.HS");
    std::filesystem::rename(host.Real("HS64_7.HS"), host.Real("HS64_7 (moved).HS"));
    list.AddScore("bob", 200);
    TakeFileNotes();
    list.Save();
    EXPECT_EQ(host.Get("HS64_7.HS"), "NAME0=bob\r\nSCORE0=200\r\nNAME1=ann\r\nSCORE1=300\r\n");
    EXPECT_EQ(host.Get("HS64_7 (moved).HS"), "NAME0=ann\r\nSCORE0=300\r\n");
    EXPECT_EQ(TakeFileNotes(),
              std::vector<std::string>{"The file HS64_7.HS was removed while the game ran: it is written again."});
}

// A list file that holds no list (random bytes) is set aside whole and told,
// never read as an empty list and written over.
TEST_F(HighScores, AFileThatIsNoListIsSetAside) {
    std::string junk;
    for (int i = 0; i < 200; ++i) junk += static_cast<char>(i * 37 + 11);
    host.Put("HS64_8.HS", junk);
    TakeFileNotes();
    Make(5, {});
    list.Load("sandbox://HS64_8.HS");
    EXPECT_TRUE(Scores().empty());
    EXPECT_EQ(host.Get("HS64_8.HS.unreadable"), junk);
    EXPECT_EQ(TakeFileNotes(), std::vector<std::string>{"The file HS64_8.HS couldn't be read (it is no list of times): "
                                                        "it is kept as " +
                                                        host.Real("HS64_8.HS.unreadable").string() + "."});
    list.AddScore("ann", 300);
    list.Save();
    EXPECT_EQ(host.Get("HS64_8.HS"), "NAME0=ann\r\nSCORE0=300\r\n");
    EXPECT_EQ(host.Get("HS64_8.HS.unreadable"), junk);
}
