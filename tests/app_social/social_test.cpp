// Local leaderboards and achievements over a temporary "social://" folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/kesp_social.h"
#include "engine/foundation/host.h"
#include "tests/support/text_support.h"

namespace fs = std::filesystem;

namespace {

// Exercises score boards and achievements against real files in a temporary directory. SocialHost
// gives a test its own root, can make writes fail on demand and deletes the root at the end; the
// fixture hands it to a ScopedHost before the test body builds a Social. Most tests call Go,
// submit, and look at the answers or at the files, which ReadReal reads without going through the
// host and Record spells out byte by byte. Others plant files with WriteReal first, and that must
// come before Go, because Go is the step that reads the folder.
struct SocialHost : HostServices {
    SocialHost() {
        // mkdtemp overwrites the X's in place and returns the same buffer, so the pattern has to
        // be a writable array and the result is copied into mRoot before it goes out of scope.
        char pattern[] = "/tmp/ztp-social-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made ? made : "/tmp/ztp-social-failed";
    }
    ~SocialHost() override {
        // The error_code overload reports failure without throwing a filesystem error, which must
        // not escape a destructor.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    std::string AppUserName() override { return userName; }
    bool WriteFile(const char* path, const char* bytes, int count) override {
        // Fails before anything touches the disk, so the old file stays whole, and leaves ENOSPC
        // as the error a caller can ask for.
        if (failWrites) {
            SetLastWriteError(ENOSPC);
            return false;
        }
        return HostServices::WriteFile(path, bytes, count);
    }

    fs::path Folder() const { return fs::path(mRoot) / "social"; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code ignored;
        // A folder that does not exist sets the error code and yields no entries, so the result is
        // an empty list.
        for (const auto& entry : fs::directory_iterator(Folder(), ignored)) names.push_back(entry.path().filename());
        // Directory order is unspecified; sorting lets tests compare the list directly.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string userName = "Wanda";
    bool failWrites = false;
};

// A missing file reads as an empty string, the same as an empty file.
std::string ReadReal(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the folder first, since ofstream does not, and a test may plant files before Go has made
// it. The temporary stream is closed at the end of its statement, so the bytes are on file when
// this returns.
void WriteReal(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The record layout written out by hand: little-endian int32 and float32,
// strings as int32 length + 1, the bytes and a NUL.
struct Record {
    std::string bytes;
    // Shifting out the low byte first gives the same bytes on any machine: 500 is 0x1F4 and
    // becomes F4 01 00 00. Going through unsigned also covers negative values, so -7 becomes F9 FF
    // FF FF.
    Record& Int(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((u >> (8 * i)) & 0xFF);
        return *this;
    }
    // Copies the bit pattern rather than converting the value: 0.5 is 0x3F000000 and is written as
    // 00 00 00 3F.
    Record& Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return Int(static_cast<int32_t>(u));
    }
    // The length counts the NUL, so "Bo" is 03 00 00 00, the two letters and 00, and an empty
    // string still has length 1.
    Record& Str(const std::string& s) {
        Int(static_cast<int32_t>(s.size() + 1));
        bytes += s;
        bytes += '\0';
        return *this;
    }
};

// Joins the two parallel arrays into pairs that compare in one step. A missing board and a board
// without scores both come back empty; DoesLeaderboardExist tells them apart.
std::vector<std::pair<std::string, int>> Scores(Social& social, const char* board) {
    Array<String> players;
    Array<int> scores;
    social.GetAllScores(board, players, scores);
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < players.mSize; ++i) out.emplace_back(Text(players[i]), scores[i]);
    return out;
}

class SocialTest : public ::testing::Test {
protected:
    // Must stay above scope: members are built in declaration order and destroyed in reverse, so
    // the host outlives the ScopedHost that points to it.
    SocialHost host;
    ScopedHost scope{&host};
};

TEST_F(SocialTest, EqualScoreGoesAboveEarlierOnes) {
    Social social;
    social.Go();
    social.SubmitScore("Level1", "a", 10);
    social.SubmitScore("Level1", "b", 30);
    social.SubmitScore("Level1", "c", 20);
    // Ties with b at 30 and is expected above it, so among equal scores the newest ranks first.
    social.SubmitScore("Level1", "d", 30);
    using V = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(Scores(social, "Level1"), (V{{"d", 30}, {"b", 30}, {"c", 20}, {"a", 10}}));
}

// A board or achievement file that could not be written is answered so,
// and the file keeps what it held.
TEST_F(SocialTest, AFailedWriteIsAnsweredAndTheFileStaysAsItWas) {
    Social social;
    social.Go();
    EXPECT_TRUE(social.SubmitScore("Level1", "Ann", 500));
    EXPECT_TRUE(social.SubmitAchievement("Gold", 1.0f));
    // A score of zero is ignored, yet the answer is still true: false stands for a failed write,
    // not for a score that was not taken.
    EXPECT_TRUE(social.SubmitScore("Level1", "Zero", 0));
    const std::string board = ReadReal(host.Folder() / "_scores.level1.dat");
    const std::string achievements = ReadReal(host.Folder() / "_achievements.dat");
    host.failWrites = true;
    // Cleared so that the ENOSPC seen below can only come from the failed submit.
    SetLastWriteError(0);
    EXPECT_FALSE(social.SubmitScore("Level1", "Bo", 700));
    EXPECT_EQ(LastWriteError(), ENOSPC);
    EXPECT_FALSE(social.SubmitAchievement("Silver", 1.0f));
    host.failWrites = false;
    EXPECT_EQ(ReadReal(host.Folder() / "_scores.level1.dat"), board);
    EXPECT_EQ(ReadReal(host.Folder() / "_achievements.dat"), achievements);
}

TEST_F(SocialTest, BoardFileMatchesTheLayoutByteForByte) {
    Social social;
    social.Go();
    social.SubmitScore("Level1", "Ann", 500);
    // Board names match without regard to case, so this joins the board above. The file name is in
    // lower case, while the name stored inside keeps the first spelling.
    social.SubmitScore("LEVEL1", "Bo", 700);
    EXPECT_TRUE(social.DoesLeaderboardExist("level1"));
    EXPECT_EQ(social.mLeaderboards.mCount, 1);
    EXPECT_EQ(host.Files(), std::vector<std::string>{"_scores.level1.dat"});
    Record want;
    // Board name, number of scores, then player and score pairs from the highest down.
    want.Str("Level1").Int(2).Str("Bo").Int(700).Str("Ann").Int(500);
    EXPECT_EQ(ReadReal(host.Folder() / "_scores.level1.dat"), want.bytes);
}

TEST_F(SocialTest, AchievementFileMatchesTheLayoutByteForByte) {
    Social social;
    social.Go();
    social.SubmitAchievement("Gold", 0.5f);
    social.SubmitAchievement("Silver", 1.0f);
    // Finds "Gold" despite the case, and 0.25 is below the 0.5 held, so neither the value, the
    // count nor the order changes.
    social.SubmitAchievement("gold", 0.25f);
    Record want;
    want.Int(2).Str("Gold").Float(0.5f).Str("Silver").Float(1.0f);
    EXPECT_EQ(ReadReal(host.Folder() / "_achievements.dat"), want.bytes);
}

TEST_F(SocialTest, ListIsCutTo25AndRewrittenEvenWhenUnchanged) {
    Social social;
    social.Go();
    // One more than the 25 places: the scores 26 down to 2 stay and 1 falls off the end.
    for (int s = 1; s <= 26; ++s) social.SubmitScore("B", "p", s);
    auto scores = Scores(social, "B");
    ASSERT_EQ(scores.size(), 25u);
    EXPECT_EQ(scores.front().second, 26);
    EXPECT_EQ(scores.back().second, 2);
    const fs::path file = host.Folder() / "_scores.b.dat";
    const std::string before = ReadReal(file);
    // With the file gone, only a fresh write can bring it back. The score of 1 submitted next
    // ranks below the last kept one, 2, so the list itself does not change.
    fs::remove(file);
    social.SubmitScore("B", "p", 1);
    EXPECT_EQ(Scores(social, "B"), scores);
    EXPECT_EQ(ReadReal(file), before);
}

TEST_F(SocialTest, ScoresOfZeroOrLessAreIgnored) {
    Social social;
    social.Go();
    social.SubmitScore("Z", "p", 0);
    social.SubmitScore("Z", "p", -5);
    EXPECT_FALSE(social.DoesLeaderboardExist("Z"));
    // An ignored score leaves no file behind either.
    EXPECT_TRUE(host.Files().empty());
}

TEST_F(SocialTest, RestartBringsBackBoardsAndRanksNewScores) {
    {
        // The inner scope destroys this object before the second one starts, so what the second
        // knows has to come from the files.
        Social first;
        first.Go();
        first.SubmitScore("Level1", "a", 100);
        first.SubmitScore("Level1", "b", 300);
        first.SubmitScore("Level2", "c", 5);
        first.SubmitAchievement("Gold", 0.75f);
        first.Stop();
    }
    Social second;
    second.Go();
    ASSERT_TRUE(second.DoesLeaderboardExist("LEVEL1"));
    ASSERT_TRUE(second.DoesLeaderboardExist("level2"));
    EXPECT_FLOAT_EQ(second.GetAchievement("gold"), 0.75f);
    second.SubmitScore("level1", "d", 200);
    using V = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(Scores(second, "Level1"), (V{{"b", 300}, {"d", 200}, {"a", 100}}));
    // The file keeps the letter case first used.
    Record want;
    want.Str("Level1").Int(3).Str("b").Int(300).Str("d").Int(200).Str("a").Int(100);
    EXPECT_EQ(ReadReal(host.Folder() / "_scores.level1.dat"), want.bytes);
}

TEST_F(SocialTest, GoReadsOnceUntilStopped) {
    Social social;
    social.Go();
    social.SubmitAchievement("Gold", 0.5f);
    social.SubmitScore("B", "p", 10);
    // Drops the boards in memory but keeps the achievements, and leaves the files alone: board B
    // comes back at the Go that follows Stop.
    social.ResetLocalData();
    EXPECT_FALSE(social.DoesLeaderboardExist("B"));
    EXPECT_FLOAT_EQ(social.GetAchievement("Gold"), 0.5f);
    social.Go();  // still started: nothing is read
    EXPECT_FALSE(social.DoesLeaderboardExist("B"));
    social.Stop();
    EXPECT_FALSE(social.mStarted);
    social.Go();
    EXPECT_TRUE(social.DoesLeaderboardExist("B"));
    // The achievement read again joins the one held instead of doubling it.
    Array<String> names;
    Array<float> progress;
    social.GetAllAchievements(names, progress);
    ASSERT_EQ(names.mSize, 1);
    EXPECT_EQ(Text(names[0]), "Gold");
    social.SignOut();
    EXPECT_FALSE(social.mStarted);
}

TEST_F(SocialTest, AchievementProgressIsClampedAndNeverFalls) {
    Social social;
    social.Go();
    social.SubmitAchievement("A", 0.5f);
    social.SubmitAchievement("A", 0.25f);
    EXPECT_FLOAT_EQ(social.GetAchievement("A"), 0.5f);
    social.SubmitAchievement("A", 1.5f);
    EXPECT_FLOAT_EQ(social.GetAchievement("A"), 1.0f);
    // The first submission for this name, so the zero comes from the lower clamp and not from an
    // earlier value.
    social.SubmitAchievement("B", -2.0f);
    EXPECT_FLOAT_EQ(social.GetAchievement("B"), 0.0f);
    // An unknown name reads as 0, just like an achievement without progress.
    EXPECT_FLOAT_EQ(social.GetAchievement("None"), 0.0f);
    // The local form takes the value as it is.
    social.SubmitLocalAchievement("C", 3.0f);
    EXPECT_FLOAT_EQ(social.GetAchievement("C"), 3.0f);
}

TEST_F(SocialTest, IsHighScoreCases) {
    Social social;
    social.Go();
    // Ranked, the list is 300, 200, 100. A score qualifies when it is at least equal to one of the
    // first "places" entries, or when the list ends before the places run out. With 2 places, 200
    // ties the second entry and qualifies, while 199 is below both. A missing board qualifies even
    // with 0 places.
    for (int s : {100, 200, 300}) social.SubmitScore("Three", "p", s);
    struct Case {
        const char* board;
        int score;
        int places;
        bool want;
    } cases[] = {
        {"Missing", 1, 0, true},                            // no board
        {"Three", 50, 0, false},                            // no places
        {"Three", 50, -1, false}, {"Three", 50, 10, true},  // list ends before the places run out
        {"Three", 50, 3, false},                            // every one of 3 places is better
        {"Three", 50, 2, false},                            // every one of 2 places is better
        {"Three", 200, 2, true},                            // equal to the second
        {"Three", 199, 2, false},                           // below both of the first two
        {"Three", 999, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(social.IsHighScore(c.board, c.score, c.places), c.want)
            << c.board << " " << c.score << " " << c.places;
}

TEST_F(SocialTest, EmptyBoardIsHighScore) {
    Social social;
    // Planted as a file because a submit cannot make a board without scores. With 0 places such a
    // board still answers true, whereas a board holding scores answers false.
    WriteReal(host.Folder() / "_scores.empty.dat", Record().Str("Empty").Int(0).bytes);
    social.Go();
    ASSERT_TRUE(social.DoesLeaderboardExist("Empty"));
    EXPECT_TRUE(social.IsHighScore("Empty", 1, 0));
}

TEST_F(SocialTest, NameFallsBackToTheUserName) {
    Social social;
    social.Go();
    EXPECT_EQ(Text(social.GetName()), "Wanda");
    host.userName = "Other";
    EXPECT_EQ(Text(social.GetName()), "Wanda");  // kept once filled
    // Stop forgets the kept name, so the next GetName asks the host again, even without another
    // Go.
    social.Stop();
    EXPECT_EQ(Text(social.GetName()), "Other");
}

TEST_F(SocialTest, GetAllEmptiesTheArraysFirst) {
    Social social;
    social.Go();
    Array<String> players;
    Array<int> scores;
    players.Add("stale");
    scores.Add(7);
    // The arrays are emptied even though the board does not exist, so a caller never sees old
    // entries as results.
    social.GetAllScores("Missing", players, scores);
    EXPECT_EQ(players.mSize, 0);
    EXPECT_EQ(scores.mSize, 0);
    Array<String> names;
    Array<float> progress;
    names.Add("stale");
    progress.Add(1.0f);
    social.GetAllAchievements(names, progress);
    EXPECT_EQ(names.mSize, 0);
    EXPECT_EQ(progress.mSize, 0);
}

// Board names reach a file name: separators, ".." and control bytes are
// replaced so that the file stays inside "social://".
TEST_F(SocialTest, BoardNamesCannotLeaveTheFolder) {
    // Separators and control bytes become "_", and so does a dot that follows a kept dot. "..."
    // gives "._.": the second dot is replaced, and the third then follows "_" and stays. "../"
    // gives ".__", one mark for the second dot and one for the slash.
    struct Case {
        std::string name;
        std::string file;
    } cases[] = {
        {"Level1", "_scores.level1.dat"},
        {"../../evil", "_scores..__.__evil.dat"},
        {"a\\..\\b", "_scores.a_.__b.dat"},
        {"x/y", "_scores.x_y.dat"},
        {std::string("t\tn\nz\x7f"), "_scores.t_n_z_.dat"},
        {"...", "_scores.._..dat"},
    };
    Social social;
    social.Go();
    for (const Case& c : cases) {
        EXPECT_EQ(Text(Social::LeaderboardFile(Make(c.name))), "social://" + c.file) << c.name;
        social.SubmitScore(Make(c.name), "p", 1);
        EXPECT_TRUE(fs::exists(host.Folder() / c.file)) << c.name;
    }
    // Nothing was written beside the folder.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(host.mRoot)) top.push_back(entry.path().filename());
    EXPECT_EQ(top, std::vector<std::string>{"social"});
    // And each board comes back under its own name.
    Social again;
    // The names must come from inside the files, since the file names have lost the replaced
    // characters and the letter case.
    again.Go();
    for (const Case& c : cases) EXPECT_TRUE(again.DoesLeaderboardExist(Make(c.name))) << c.name;
}

TEST_F(SocialTest, DamagedBoardFilesAreBounded) {
    Record many;
    // The count claims 1000 but 40 entries follow, and reading stops at the 25 places a board has.
    many.Str("Many").Int(1000);
    for (int i = 0; i < 40; ++i) many.Str("p").Int(1000 - i);
    Record few;
    // Here the data ends long before the claimed count; the two whole entries are kept.
    few.Str("Few").Int(1000).Str("a").Int(3).Str("b").Int(2);
    Record cut;
    // The second entry has a player but no complete score, so only the entry of "a" survives.
    cut.Str("Cut").Int(3).Str("a").Int(9).Str("b");
    cut.bytes += "\x05";  // two bytes of a score
    Record negative;
    // A negative count is read as no scores, but the board itself exists.
    negative.Str("Negative").Int(-7).Str("a").Int(1);
    // The rows without a board cover an empty file, a length field of three bytes, an empty name,
    // a name length far beyond the data, and two file names that do not fit the "_scores.*.dat"
    // pattern although their contents are valid.
    struct Case {
        const char* file;
        std::string bytes;
        const char* board;  // null: no board comes of it
        size_t scores;
    } cases[] = {
        {"_scores.many.dat", many.bytes, "Many", 25},
        {"_scores.few.dat", few.bytes, "Few", 2},
        {"_scores.cut.dat", cut.bytes, "Cut", 1},
        {"_scores.negative.dat", negative.bytes, "Negative", 0},
        {"_scores.empty.dat", "", nullptr, 0},
        {"_scores.short.dat", std::string("\x09\x00\x00", 3), nullptr, 0},
        {"_scores.noname.dat", Record().Str("").Int(1).Str("a").Int(1).bytes, nullptr, 0},
        {"_scores.huge.dat", Record().Int(0x7FFFFFFF).bytes, nullptr, 0},
        {"notes.txt", Record().Str("Notes").Int(0).bytes, nullptr, 0},
        {"_scores.x.dat.tmp~abc123", Record().Str("Temp").Int(0).bytes, nullptr, 0},
    };
    for (const Case& c : cases) WriteReal(host.Folder() / c.file, c.bytes);
    Social social;
    social.Go();
    int boards = 0;
    for (const Case& c : cases) {
        if (!c.board) continue;
        ++boards;
        ASSERT_TRUE(social.DoesLeaderboardExist(c.board)) << c.file;
        EXPECT_EQ(Scores(social, c.board).size(), c.scores) << c.file;
    }
    // Comparing with the number of rows that name a board shows that none of the other files added
    // one.
    EXPECT_EQ(social.mLeaderboards.mCount, boards);
    EXPECT_FALSE(social.DoesLeaderboardExist("Notes"));
    EXPECT_FALSE(social.DoesLeaderboardExist("Temp"));
    EXPECT_FALSE(social.DoesLeaderboardExist(""));
    // The damaged boards work on and write whole files.
    social.SubmitScore("Many", "new", 1);
    Leaderboard back;
    IOBuffer in;
    in.SetMemorySource(ReadReal(host.Folder() / "_scores.many.dat").data(),
                       static_cast<int>(ReadReal(host.Folder() / "_scores.many.dat").size()));
    ASSERT_TRUE(Social::ReadLeaderboard(in, back));
    EXPECT_EQ(back.mScores.mCount, 25);
}

TEST_F(SocialTest, TwoFilesOfOneBoardKeepTheFirstRead) {
    WriteReal(host.Folder() / "_scores.level1.dat", Record().Str("Level1").Int(1).Str("a").Int(10).bytes);
    // The stored names differ only in case, so both files describe one board. Directory order is
    // unspecified, and the check on the count holds whichever is read first.
    WriteReal(host.Folder() / "_scores.copy.dat", Record().Str("LEVEL1").Int(1).Str("b").Int(20).bytes);
    Social social;
    social.Go();
    EXPECT_EQ(social.mLeaderboards.mCount, 1);
}

TEST_F(SocialTest, DamagedAchievementFilesAreBounded) {
    Record huge;
    // The count is far larger than the data, so reading has to stop where the bytes end. Values
    // are brought into 0 to 1 on the way in: 7 becomes 1, -1 becomes 0 and NaN becomes 0. NaN
    // needs its own care because ordered comparisons with it are false, so a plain range check can
    // let it through.
    huge.Int(0x7FFFFFFF).Str("A").Float(0.5f).Str("B").Float(std::numeric_limits<float>::quiet_NaN());
    huge.Str("C").Float(7.0f).Str("D").Float(-1.0f).Str("E");  // E is cut off
    WriteReal(host.Folder() / "_achievements.dat", huge.bytes);
    Social social;
    social.Go();
    Array<String> names;
    Array<float> progress;
    social.GetAllAchievements(names, progress);
    // A to D are complete; E has a name but no value and is dropped.
    ASSERT_EQ(names.mSize, 4);
    EXPECT_EQ(Text(names[3]), "D");
    EXPECT_FLOAT_EQ(progress[0], 0.5f);
    EXPECT_FLOAT_EQ(progress[1], 0.0f);  // NaN
    EXPECT_FLOAT_EQ(progress[2], 1.0f);
    EXPECT_FLOAT_EQ(progress[3], 0.0f);
    // A NaN read does not stick: later progress is taken.
    social.SubmitAchievement("B", 0.3f);
    EXPECT_FLOAT_EQ(social.GetAchievement("B"), 0.3f);
}

TEST_F(SocialTest, MissingFolderReadsAsEmpty) {
    Social social;
    social.Go();
    // The host made only the root, so this folder was created by Go.
    EXPECT_TRUE(fs::is_directory(host.Folder()));
    EXPECT_EQ(social.mLeaderboards.mCount, 0);
    EXPECT_EQ(social.mAchievements.mCount, 0);
}

}  // namespace
