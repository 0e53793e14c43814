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
#include "game/replay/recording_wire.h"
#include "tests/support/mine_sandbox.h"
#include "tests/support/run_verdicts.h"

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

// A recording of a play of the level of that content hash: its segments'
// end reasons (1 won, 3 saved), the first restored from a save it carries
// when `carried`.
std::string RecordingOf(int contentHash, std::vector<uint32_t> ends, bool carried = false) {
    std::string header;
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, static_cast<uint32_t>(contentHash));
    std::string file;
    recwire::U64(file, 1, 4);
    recwire::Bytes(file, 2, header);
    for (size_t i = 0; i < ends.size(); ++i) {
        std::string segment;
        if (i == 0 && carried) recwire::U64(segment, 1, 1);
        std::string end;
        recwire::U64(end, 1, ends[i]);
        recwire::U64(end, 2, 10);
        recwire::Bytes(segment, 11, end);
        if (i == 0 && carried) recwire::Bytes(segment, 15, std::string("a save"));
        recwire::Bytes(file, 3, segment);
    }
    return file;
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
    // Tested: this content and its validation recording, a play of it.
    r.testedWorld = f.contentHash;
    EXPECT_EQ(r.State(f), 0);
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(f.contentHash + 1, {1}));
    EXPECT_EQ(r.State(f), 0);
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(f.contentHash, {1}));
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
    const int played = MyLevelFingerprint(String("Maze")).contentHash;
    const std::string folder = mRoot + "/recordings";
    std::filesystem::create_directories(folder);
    Write((folder + "/run1.qvxrec").c_str(), RecordingOf(played, {3}));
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

    // Still being written: every harvest waits, nothing is checked.
    HarvestTestWin();
    HarvestTestWin();
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "run1.qvxrec");
    EXPECT_TRUE(CompanionFiles().empty());
    EXPECT_TRUE(services.checked.empty());

    // Finished: the check's verdict decides, on the level as it is now,
    // with the check's figures (not the live play's).
    const std::string whole = RecordingOf(played, {3, 1});
    Write((folder + "/run1.qvxrec").c_str(), whole);
    services.finished = "run1.qvxrec";
    services.verdict.passed = services.verdict.won = true;
    services.verdict.levelNamedBySha256 = true;
    services.verdict.winUpdate = 555;
    services.verdict.deaths = 2;
    HarvestTestWin();
    EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
    EXPECT_EQ(TakeTestWinFailure(), "");
    EXPECT_EQ(services.checked,
              std::vector<std::string>{"run1.qvxrec on " + std::string(MyLevelFile(String("Maze")).c())});
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.qvxrec"), whole);
    const LevelPublishing record(String("Maze"));
    EXPECT_EQ(record.testedWorld, played);
    EXPECT_EQ(record.testedWin, 555);
    EXPECT_TRUE(record.testedDied);
    EXPECT_TRUE(record.Tested(MyLevelFingerprint(String("Maze"))));
}

// A test win is kept only as a play the check passes whole up to its win,
// of the level's content as it is at the harvest; otherwise nothing is
// stored and the page hears why.
TEST_F(MineRecords, ATestWinThatCantCountIsToldAndNothingIsStored) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    const int played = MyLevelFingerprint(String("Maze")).contentHash;
    const std::string folder = mRoot + "/recordings";
    std::filesystem::create_directories(folder);
    services.folder = folder;
    gPlazaro->mTestLevel = String("Maze");
    const RunVerdict passed = PassedWin(300);
    RunVerdict older = passed;
    older.levelNamedBySha256 = false;
    RunVerdict others = passed;
    others.recordingSha256 = std::string(64, '0');
    struct Case {
        const char* name;
        std::string recording;    // written as run.qvxrec ("" none)
        bool written;             // the recorder finished it (else its write failed)
        bool levelChanged;        // the level's file holds other content at the harvest
        bool validationIsFolder;  // a folder stands where the validation recording goes
        const char* told;
        bool recordIsFolder = false;  // a folder stands where the publishing record goes
        RunVerdict verdict = RunVerdict();
        bool checkStarts = true;
    };
    const Case cases[] = {
        {"its write failed", RecordingOf(played, {1}), false, false, false,
         "its recording couldn't be written (the disk is full)", false, passed},
        {"missing", "", true, false, false, "its recording isn't there", false, passed},
        {"from a save", RecordingOf(played, {1}, true), true, false, false, "it didn't check from the level's start",
         false, FromSaveVerdict()},
        {"no win", RecordingOf(played, {3}), true, false, false, "its recording holds no win", false, NoWinVerdict()},
        {"no check", RecordingOf(played, {1}), true, false, false, "the game couldn't check it", false, passed, false},
        {"not a recording", "whole recording", true, false, false, "its recording can't be read", false, passed},
        {"another level", RecordingOf(played + 1, {1}), true, false, false, "the level changed since that play", false,
         passed},
        {"the level edited since", RecordingOf(played, {1}), true, true, false, "the level changed since that play",
         false, passed},
        {"not kept", RecordingOf(played, {1}), true, false, true,
         "its recording couldn't be kept (a folder stands in its place)", false, passed},
        {"record not kept", RecordingOf(played, {1}), true, false, false,
         "the level's publishing record couldn't be saved (a folder stands in its place)", true, passed},
        {"an older game's recording", RecordingOf(played, {1}), true, false, false,
         "its recording names its level only as an older game's did", false, older},
        {"a verdict of other bytes", RecordingOf(played, {1}), true, false, false, "the game couldn't check it", false,
         others},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Real("sandbox://PUBLISHING64"));
        Write("sandbox://EXTRALEVELS64/Maze.quorlet",
              c.levelChanged ? CurrentLevel("Maze", {"evil"}, ZTP_LEVEL_FIXTURES "/physics2_v16.nubbo")
                             : CurrentLevel("Maze"));
        if (c.validationIsFolder) std::filesystem::create_directories(Real("sandbox://PUBLISHING64/Maze.qvxrec"));
        if (c.recordIsFolder) std::filesystem::create_directories(Real("sandbox://PUBLISHING64/Maze.txt"));
        std::filesystem::remove(folder + "/run.qvxrec");
        if (!c.recording.empty()) Write((folder + "/run.qvxrec").c_str(), c.recording);
        services.open = "run.qvxrec";
        services.finished = c.written ? "run.qvxrec" : "";
        services.writeFailure = c.written ? "" : "the disk is full";
        services.verdict = c.verdict;
        services.checkStarts = c.checkStarts;
        PublishingTestWon(321, false);
        HarvestTestWin();
        EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
        EXPECT_EQ(TakeTestWinFailure(), c.told);
        EXPECT_EQ(TakeTestWinFailure(), "");
        const LevelPublishing record(String("Maze"));
        EXPECT_EQ(record.testedWorld, 0);
        EXPECT_FALSE(record.Tested(MyLevelFingerprint(String("Maze"))));
        EXPECT_EQ(LevelPublishing(String("Maze")).State(), 0);
        if (!c.recordIsFolder) {
            EXPECT_FALSE(std::filesystem::is_regular_file(Real("sandbox://PUBLISHING64/Maze.qvxrec")));
        }
    }
}

// An earlier test's recording never vouches for other content: the record's
// tested content must be the content its validation recording was played on.
TEST_F(MineRecords, AnOlderTestsRecordingVouchesForNoOtherContent) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    const LevelFingerprint now = MyLevelFingerprint(String("Maze"));
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    LevelPublishing record(String("Maze"));
    record.testedWorld = now.contentHash;
    record.testedWin = 100;
    record.Save();
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(now.contentHash + 7, {1}));
    EXPECT_FALSE(LevelPublishing(String("Maze")).Tested(now));
    EXPECT_EQ(LevelPublishing(String("Maze")).State(now), 0);
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(now.contentHash, {1}));
    EXPECT_TRUE(LevelPublishing(String("Maze")).Tested(now));
    EXPECT_EQ(LevelPublishing(String("Maze")).State(now), 1);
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
