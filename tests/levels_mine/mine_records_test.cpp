// Publishing records: the file form byte for byte, the reader's tolerance,
// the publishing state and the service's reports; the publishing events
// that keep the companions in step.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "tests/support/mine_sandbox.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

class MineRecords : public MineSandbox {};

TEST_F(MineRecords, ATestedOnlyRecordIsThreeLines) {
    LevelPublishing record(String("Maze"));
    record.testedWorld = 5;
    record.testedWin = 1234;
    record.testedDied = true;
    record.Save();
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.txt"), "testedworld=5\ntestedwin=1234\ntesteddied=1\n");
    record.testedWorld = 0;
    record.Save();
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://PUBLISHING64/Maze.txt")));
}

TEST_F(MineRecords, EveryGroupInTableOrderWithLineBreaksMended) {
    LevelPublishing record(String("Maze"));
    record.liveID = 12;
    record.liveStatus = "li\nve\r";
    record.liveWorld = -3;
    record.liveName = "Maze";
    record.liveTags = -1;
    record.uploadID = 0;
    record.uploadStatus = "pending";
    record.uploadWorld = 77;
    record.uploadName = "a=b";
    record.uploadTags = 1ll << 40;
    record.reason = "too\r\nhard";
    record.Save();
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.txt"),
              "live=12\nlivestatus=li ve\nliveworld=-3\nlivename=Maze\nlivetags=-1\n"
              "upload=0\nuploadstatus=pending\nuploadworld=77\nuploadname=a=b\nuploadtags=1099511627776\n"
              "reason=too hard\nreasonshown=0\n");
    // Read back, the same record writes the same file.
    const LevelPublishing again(String("maze"));
    EXPECT_EQ(again.Text(), record.Text());
}

TEST(MineRecordReader, LinesKeysAndNumbers) {
    const struct {
        const char* text;
        int live, upload;
        long long liveTags;
        std::string status;
    } rows[] = {
        {"live=12\nlive=15\n", 15, -1, 0, ""},
        {"Live=3\n", -1, -1, 0, ""},
        {"upload=7=8", -1, 7, 0, ""},
        {"livetags=-1\n", -1, -1, -1, ""},
        {"live= \t-4x\r\n", -4, -1, 0, ""},
        {"live=x\nupload=\n", 0, 0, 0, ""},
        {"live=99999999999\nupload=-99999999999\n", INT_MAX, INT_MIN, 0, ""},
        {"livetags=99999999999999999999999\n", -1, -1, LLONG_MAX, ""},
        {"livetags=-99999999999999999999999\n", -1, -1, LLONG_MIN, ""},
        {"livestatus=a\r\n\n\nnoequals\n=5\n", -1, -1, 0, "a\r"},
    };
    for (const auto& row : rows) {
        LevelPublishing record(String(""));
        record.Read(row.text);
        EXPECT_EQ(record.liveID, row.live) << row.text;
        EXPECT_EQ(record.uploadID, row.upload) << row.text;
        EXPECT_EQ(record.liveTags, row.liveTags) << row.text;
        EXPECT_EQ(record.liveStatus, row.status) << row.text;
    }
    LevelPublishing bools(String(""));
    bools.Read("reasonshown=YES\ntesteddied=on\n");
    EXPECT_TRUE(bools.reasonShown);
    EXPECT_TRUE(bools.testedDied);
    // A value with a zero byte inside keeps its text up to it.
    LevelPublishing zero(String(""));
    zero.Read(std::string("livestatus=ab\0cd\n", 17));
    EXPECT_EQ(zero.liveStatus, "ab");
}

TEST_F(MineRecords, StatePrecedence) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze", {"easy"}));
    const LevelFingerprint f = MyLevelFingerprint(String("Maze"));
    ASSERT_NE(f.contentHash, 0);
    LevelPublishing r(String("Maze"));
    EXPECT_EQ(r.State(f), 0);
    r.liveID = 3;
    r.liveStatus = "LIVE";
    r.liveWorld = f.contentHash;
    r.liveName = "maze";
    r.liveTags = 2;
    EXPECT_EQ(r.State(f), 3);
    EXPECT_EQ(r.PublishedID(), 3);
    r.uploadID = 4;
    r.uploadStatus = "Pending";
    r.uploadWorld = f.contentHash;
    r.uploadName = "Maze";
    r.uploadTags = 2;
    EXPECT_EQ(r.State(f), 2);
    r.uploadTags = 3;
    EXPECT_EQ(r.State(f), 3);
    r.liveTags = 0;
    EXPECT_EQ(r.State(f), 1);  // the live content with other tags
    r.liveStatus = "withdrawn";
    EXPECT_EQ(r.State(f), 1);
    EXPECT_EQ(r.PublishedID(), -1);
    r.liveStatus = "replaced";
    EXPECT_EQ(r.State(f), 0);
    // Tested: this content and its validation recording.
    r.testedWorld = f.contentHash;
    EXPECT_EQ(r.State(f), 0);
    Write("sandbox://PUBLISHING64/Maze.qvxrec", "rec");
    EXPECT_EQ(r.State(f), 1);
    EXPECT_EQ(r.State(), 1);
    LevelFingerprint none;
    r.testedWorld = 0;
    EXPECT_FALSE(r.Tested(none));
}

TEST(MineRecordHeard, ReportsOfTheService) {
    auto report = [](int id, const char* status, const char* reason = "") {
        return String(("[ID]" + std::to_string(id) + "[/ID][STATUS]" + status + "[/STATUS][STATUSREASON]" + reason +
                       "[/STATUSREASON]")
                          .c_str());
    };
    LevelPublishing r(String(""));
    r.uploadID = 7;
    r.uploadStatus = "pending";
    r.uploadWorld = 11;
    r.uploadName = "Maze";
    r.uploadTags = 4;
    EXPECT_FALSE(r.Heard(report(0, "live")));
    EXPECT_FALSE(r.Heard(report(8, "live")));
    EXPECT_FALSE(r.Heard(report(7, "")));
    EXPECT_TRUE(r.Heard(report(7, "rejected", "too hard")));
    EXPECT_EQ(r.uploadStatus, "rejected");
    EXPECT_EQ(r.reason, "too hard");
    EXPECT_FALSE(r.Heard(report(7, "rejected", "again")));
    EXPECT_EQ(r.reason, "too hard");
    EXPECT_TRUE(r.Heard(report(7, "LIVE")));
    EXPECT_EQ(r.liveID, 7);
    EXPECT_EQ(r.liveStatus, "live");
    EXPECT_EQ(r.liveWorld, 11);
    EXPECT_EQ(r.liveName, "Maze");
    EXPECT_EQ(r.liveTags, 4);
    EXPECT_EQ(r.uploadID, -1);
    EXPECT_EQ(r.reason, "");
    EXPECT_FALSE(r.Heard(report(7, "live")));
    EXPECT_TRUE(r.Heard(report(7, "Withdrawn")));
    EXPECT_EQ(r.liveStatus, "Withdrawn");
    EXPECT_FALSE(r.Heard(report(7, "pending")));
    // The upload id is looked at first.
    r.uploadID = 7;
    r.uploadStatus = "pending";
    EXPECT_TRUE(r.Heard(report(7, "replaced")));
    EXPECT_EQ(r.uploadID, -1);
    EXPECT_EQ(r.liveStatus, "Withdrawn");
}

TEST_F(MineRecords, ATestWinIsHarvestedOnceTheRecordingIsFinished) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    const std::string folder = mRoot + "/recordings";
    std::filesystem::create_directories(folder);
    Write((folder + "/run1.qvxrec").c_str(), "first segment");
    services.folder = folder;
    services.open = "run1.qvxrec";
    services.finished = "run0.qvxrec";
    // Not remembered without a test level or without a recording.
    PublishingTestWon(100, false);
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
    gPlazaro->mTestLevel = String("Maze");
    services.folder.clear();
    PublishingTestWon(100, false);
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
    services.folder = folder;
    PublishingTestWon(321, true);
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "run1.qvxrec");

    // Still being written: every harvest waits.
    HarvestTestWin();
    HarvestTestWin();
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "run1.qvxrec");
    EXPECT_TRUE(CompanionFiles().empty());

    // The level changes before the harvest: the record holds the new content.
    Write("sandbox://EXTRALEVELS64/Maze.quorlet",
          CurrentLevel("Maze", {"evil"}, ZTP_LEVEL_FIXTURES "/physics2_v16.nubbo"));
    Write((folder + "/run1.qvxrec").c_str(), "whole recording");
    services.finished = "run1.qvxrec";
    HarvestTestWin();
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.qvxrec"), "whole recording");
    const LevelPublishing record(String("Maze"));
    EXPECT_EQ(record.testedWorld, MyLevelFingerprint(String("Maze")).contentHash);
    EXPECT_EQ(record.testedWin, 321);
    EXPECT_TRUE(record.testedDied);
    EXPECT_TRUE(record.Tested(MyLevelFingerprint(String("Maze"))));
}

TEST_F(MineRecords, HarvestOfAMissingRecordingStoresNothing) {
    gPlazaro->mPendingTestRecording = String("gone.qvxrec");
    gPlazaro->mTestWonLevel = String("Maze");
    services.folder = mRoot;
    HarvestTestWin();
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
    EXPECT_TRUE(CompanionFiles().empty());
}

TEST_F(MineRecords, TrashAndCopyToEdit) {
    for (const char* path :
         {"sandbox://PUBLISHING64/Maze.txt", "sandbox://PUBLISHING64/Maze.qvxrec", "sandbox://PUBLISHING64/Maze.undo",
          "sandbox://PUBLISHING64/Other.txt", "sandbox://MLTEST-Maze.sav"})
        Write(path, "live=1\n");
    PublishingCopiedToEdit(String("Maze"), 0);
    EXPECT_EQ(CompanionFiles(), Names{"Other.txt"});
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Maze.sav")));

    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze", {"kids"}));
    PublishingCopiedToEdit(String("Maze"), 31);
    const LevelPublishing record(String("Maze"));
    EXPECT_EQ(record.liveID, 31);
    EXPECT_EQ(record.liveStatus, "live");
    EXPECT_EQ(record.liveName, "Maze");
    EXPECT_EQ(record.liveTags, 1);
    EXPECT_EQ(record.State(), 3);
}

TEST_F(MineRecords, ImportsOfDownloadedLevels) {
    // Current format with a session: stored under the given name without it.
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(CurrentLevel("Theirs", {"hard"}), parts));
    parts.hasSession = true;
    parts.session = "session";
    parts.extra = "extra";
    PublishingImport(String("Mine"), WriteLevelFile(parts), 9, false);
    EXPECT_EQ(LevelFiles(), Names{"Mine.quorlet"});
    LevelFileParts stored;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Mine.quorlet"), stored));
    EXPECT_EQ(stored.name, "Mine");
    EXPECT_FALSE(stored.hasSession);
    EXPECT_TRUE(stored.hasExtra);
    EXPECT_TRUE(stored.extra.empty());
    EXPECT_EQ(stored.world, parts.world);
    EXPECT_EQ(stored.tags, Names{"hard"});
    EXPECT_EQ(LevelPublishing(String("Mine")).State(), 3);

    // Reset: the undo history, live id and status stay; the test goes.
    Write("sandbox://PUBLISHING64/Mine.undo", "undo");
    Write("sandbox://PUBLISHING64/Mine.qvxrec", "rec");
    {
        LevelPublishing r(String("Mine"));
        r.liveStatus = "withdrawn";
        r.uploadID = 4;
        r.uploadStatus = "pending";
        r.testedWorld = 99;
        r.Save();
    }
    OldLevel("sandbox://old.nubbo", "Old", 5, 0);
    PublishingImport(String("Mine"), Read("sandbox://old.nubbo"), 0, true);
    EXPECT_EQ(LevelFiles(), Names{"Mine.nubbo"});
    EXPECT_STREQ(HeaderOf("sandbox://EXTRALEVELS64/Mine.nubbo").name.c(), "Mine");
    EXPECT_EQ(HeaderOf("sandbox://EXTRALEVELS64/Mine.nubbo").number, -1);
    EXPECT_EQ(CompanionFiles(), (Names{"Mine.txt", "Mine.undo"}));
    const LevelPublishing r(String("Mine"));
    EXPECT_EQ(r.liveID, 9);
    EXPECT_EQ(r.liveStatus, "withdrawn");
    EXPECT_EQ(r.liveWorld, MyLevelFingerprint(String("Mine")).contentHash);
    EXPECT_EQ(r.uploadID, -1);
    EXPECT_EQ(r.testedWorld, 0);
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://editcopy.nubbo")));

    // Bytes that are no level change nothing.
    const std::string before = Read("sandbox://EXTRALEVELS64/Mine.nubbo");
    PublishingImport(String("Mine"), "QVXL\x05junk", 3, false);
    PublishingImport(String("Mine"), "junk bytes", 3, false);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Mine.nubbo"), before);
    EXPECT_EQ(CompanionFiles(), (Names{"Mine.txt", "Mine.undo"}));
}

TEST_F(MineRecords, ResetWithoutARecordLeavesNone) {
    PublishingImport(String("Fresh"), CurrentLevel("Fresh"), 0, true);
    EXPECT_EQ(LevelFiles(), Names{"Fresh.quorlet"});
    EXPECT_TRUE(CompanionFiles().empty());
}

}  // namespace
