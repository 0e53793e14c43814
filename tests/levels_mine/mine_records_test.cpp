// Publishing records: the file form byte for byte, the reader's tolerance,
// the publishing state and the service's reports; the publishing events
// that keep the companions in step.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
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

// A record's file changed since the game read it (a sync client brought
// another machine's): the game's changes go on top of what it holds now,
// nothing of either is lost. One that can't be read whole, or is a 0-byte
// placeholder, is never written over; one larger than any record is set
// aside.
TEST_F(MineRecords, ARecordChangedUnderTheGameKeepsBothChanges) {
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    Write("sandbox://PUBLISHING64/Maze.txt", "live=12\nlivestatus=live\nliveworld=5\nlivename=Maze\nlivetags=0\n");
    LevelPublishing record(String("Maze"));
    // Another machine's change, as a sync client writes it (a new file).
    Write("sandbox://PUBLISHING64/Maze.txt.new",
          "live=12\nlivestatus=withdrawn\nliveworld=5\nlivename=Maze\nlivetags=0\n");
    std::filesystem::rename(Real("sandbox://PUBLISHING64/Maze.txt.new"), Real("sandbox://PUBLISHING64/Maze.txt"));
    record.uploadID = 40;
    record.uploadStatus = "pending";
    record.uploadName = "Maze";
    EXPECT_TRUE(record.Save());
    const LevelPublishing both(String("Maze"));
    EXPECT_EQ(both.liveStatus, "withdrawn");
    EXPECT_EQ(both.uploadID, 40);
    // Saved again as written: no merge needed.
    LevelPublishing again(String("Maze"));
    again.reason = "checked";
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(LevelPublishing(String("Maze")).reason, "checked");

    struct Case {
        const char* what;
        std::string bytes;  // "" with folder: a folder stands there
        bool folder;
        const char* left;  // what stands at the name after, "" for the bytes
    };
    const Case cases[] = {{"a placeholder", "", false, ""}, {"a folder", "", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Real("sandbox://PUBLISHING64/Odd.txt"));
        if (c.folder)
            std::filesystem::create_directories(Real("sandbox://PUBLISHING64/Odd.txt"));
        else
            Write("sandbox://PUBLISHING64/Odd.txt", c.bytes);
        LevelPublishing odd(String("Odd"));
        EXPECT_NE(odd.Unreadable(), "");
        odd.uploadID = 3;
        odd.uploadStatus = "pending";
        EXPECT_FALSE(odd.Save());
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(Real("sandbox://PUBLISHING64/Odd.txt")));
        } else {
            EXPECT_EQ(Read("sandbox://PUBLISHING64/Odd.txt"), c.bytes);
        }
    }
    std::filesystem::remove_all(Real("sandbox://PUBLISHING64/Odd.txt"));
    Write("sandbox://PUBLISHING64/Odd.txt", "live=1\n" + std::string(2u << 20, '#'));
    LevelPublishing large(String("Odd"));
    EXPECT_EQ(large.Unreadable(), "");
    EXPECT_EQ(large.liveID, -1);
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://PUBLISHING64/Odd.txt.unreadable")));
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
    const std::string sha = LevelFileSha256(String("sandbox://EXTRALEVELS64/Maze.quorlet"));
    ASSERT_NE(f.contentHash, 0);
    ASSERT_EQ(sha.size(), 64u);
    LevelPublishing r(String("Maze"));
    EXPECT_EQ(r.State(f, sha, false), 0);
    // Tested is the check's verdict, not the record's.
    EXPECT_EQ(r.State(f, sha, true), 1);
    r.testedWorld = f.contentHash;
    EXPECT_EQ(r.State(f, sha, false), 0);
    // An older game's record names the content by the 30-bit hash, the name
    // and the tags.
    r.liveID = 3;
    r.liveStatus = "LIVE";
    r.liveWorld = f.contentHash;
    r.liveName = "maze";
    r.liveTags = 2;
    EXPECT_EQ(r.State(f, sha, false), 3);
    EXPECT_EQ(r.PublishedID(), 3);
    r.uploadID = 4;
    r.uploadStatus = "Pending";
    r.uploadWorld = f.contentHash;
    r.uploadName = "Maze";
    r.uploadTags = 2;
    EXPECT_EQ(r.State(f, sha, false), 2);
    r.uploadTags = 3;
    EXPECT_EQ(r.State(f, sha, false), 3);
    r.liveTags = 0;
    EXPECT_EQ(r.State(f, sha, false), 1);  // the live content with other tags
    r.liveStatus = "withdrawn";
    EXPECT_EQ(r.State(f, sha, false), 1);
    EXPECT_EQ(r.PublishedID(), -1);
    r.liveStatus = "replaced";
    EXPECT_EQ(r.State(f, sha, false), 0);
    // This game's record names it by SHA-256 alone: no 30-bit hash, name or
    // tags that happen to match make other bytes the same content.
    r.liveStatus = "live";
    r.liveSha256 = sha;
    EXPECT_EQ(r.State(f, sha, false), 3);
    r.liveSha256 = std::string(64, '0');
    r.liveTags = 2;
    EXPECT_EQ(r.State(f, sha, false), 0);
    r.uploadTags = 2;
    r.uploadSha256 = sha;
    r.uploadWorld = 0;
    EXPECT_EQ(r.State(f, sha, false), 2);
    r.uploadSha256 = std::string(64, '0');
    r.uploadWorld = f.contentHash;
    EXPECT_EQ(r.State(f, sha, false), 0);
    EXPECT_TRUE(r.IsLiveContent(std::string(64, '0'), 0));
    EXPECT_FALSE(r.IsLiveContent(sha, f.contentHash));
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
    r.uploadSha256 = std::string(64, 'b');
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
    EXPECT_EQ(r.liveSha256, std::string(64, 'b'));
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
    // The page learns it from the check, by both files' SHA-256s; the
    // record holds no words of it.
    const TestCheck tested = LevelTestCheck(String("Maze"), false);
    EXPECT_EQ(tested.kind, TestCheck::kPassed);
    EXPECT_EQ(tested.winUpdate, 555);
    EXPECT_TRUE(tested.died);
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://PUBLISHING64/Maze.txt")));
    EXPECT_EQ(LevelPublishing(String("Maze")).State(), 1);
    // Other bytes at either name are not what was checked, also when they
    // were written in place at the same size with the file's time put back.
    for (const char* name : {"sandbox://EXTRALEVELS64/Maze.quorlet", "sandbox://PUBLISHING64/Maze.qvxrec"}) {
        SCOPED_TRACE(name);
        const std::string file = Real(name);
        const auto time = std::filesystem::last_write_time(file);
        const std::string was = Read(name);
        std::string changed = was;
        changed.back() = static_cast<char>(changed.back() ^ 1);
        {
            std::fstream inPlace(file, std::ios::binary | std::ios::in | std::ios::out);
            inPlace.write(changed.data(), static_cast<std::streamsize>(changed.size()));
        }
        std::filesystem::last_write_time(file, time);
        EXPECT_EQ(std::filesystem::file_size(file), was.size());
        EXPECT_EQ(LevelTestCheck(String("Maze"), false).kind, TestCheck::kChecking);
        {
            std::fstream inPlace(file, std::ios::binary | std::ios::in | std::ios::out);
            inPlace.write(was.data(), static_cast<std::streamsize>(was.size()));
        }
        std::filesystem::last_write_time(file, time);
        EXPECT_EQ(LevelTestCheck(String("Maze"), false).kind, TestCheck::kPassed);
    }
    Write("sandbox://PUBLISHING64/Maze.qvxrec", whole + "x");
    EXPECT_EQ(LevelTestCheck(String("Maze"), false).kind, TestCheck::kChecking);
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
    RunVerdict otherLevel = passed;
    otherLevel.levelSha256 = std::string(64, 'e');
    RunVerdict otherRecording = passed;
    otherRecording.recordingSha256 = std::string(64, 'f');
    struct Case {
        const char* name;
        std::string recording;    // written as run.qvxrec ("" none)
        bool written;             // the recorder finished it (else its write failed)
        bool editedMeanwhile;     // the level's file is edited while the check runs
        bool validationIsFolder;  // a folder stands where the validation recording goes
        const char* told;
        bool namedBySha256 = true;  // the recording names its level by SHA-256
        RunVerdict verdict = RunVerdict();
        bool checkStarts = true;
    };
    const Case cases[] = {
        {"its write failed", RecordingOf(played, {1}), false, false, false,
         "its recording couldn't be written (the disk is full)", true, passed},
        {"missing", "", true, false, false, "its recording isn't there", true, passed},
        {"from a save", RecordingOf(played, {1}, true), true, false, false, "it didn't check from the level's start",
         true, FromSaveVerdict()},
        {"no win", RecordingOf(played, {3}), true, false, false, "its recording holds no win", true, NoWinVerdict()},
        {"no check", RecordingOf(played, {1}), true, false, false, "the game couldn't check it", true, passed, false},
        {"not a recording", "whole recording", true, false, false, "its recording can't be read", true, passed},
        {"named by the older hash", RecordingOf(played, {1}), true, false, false,
         "its recording names its level only by the older 32-bit hash", false, passed},
        {"the check read other level bytes", RecordingOf(played, {1}), true, false, false,
         "the level changed since that play", true, otherLevel},
        {"the check read another recording", RecordingOf(played, {1}), true, false, false, "the game couldn't check it",
         true, otherRecording},
        {"the level edited during the check", RecordingOf(played, {1}), true, true, false,
         "the level changed since that play", true, passed},
        {"not kept", RecordingOf(played, {1}), true, false, true,
         "its recording couldn't be kept (a folder stands in its place)", true, passed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Real("sandbox://PUBLISHING64"));
        ResetPublishingChecksForTests();
        Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
        if (c.validationIsFolder) std::filesystem::create_directories(Real("sandbox://PUBLISHING64/Maze.qvxrec"));
        std::filesystem::remove(folder + "/run.qvxrec");
        if (!c.recording.empty()) Write((folder + "/run.qvxrec").c_str(), c.recording);
        services.open = "run.qvxrec";
        services.finished = c.written ? "run.qvxrec" : "";
        services.writeFailure = c.written ? "" : "the disk is full";
        services.verdict = c.verdict;
        services.checkStarts = c.checkStarts;
        services.namedBySha256 = c.namedBySha256;
        services.polls = c.editedMeanwhile ? 1 : 0;
        PublishingTestWon(321, false);
        HarvestTestWin();
        if (c.editedMeanwhile) {
            Write("sandbox://EXTRALEVELS64/Maze.quorlet",
                  CurrentLevel("Maze", {"evil"}, ZTP_LEVEL_FIXTURES "/physics2_v16.nubbo"));
            HarvestTestWin();
        }
        EXPECT_STREQ(gPlazaro->mPendingTestRecording.c(), "");
        EXPECT_EQ(TakeTestWinFailure(), c.told);
        EXPECT_EQ(TakeTestWinFailure(), "");
        EXPECT_NE(LevelTestCheck(String("Maze"), false).kind, TestCheck::kPassed);
        EXPECT_EQ(LevelPublishing(String("Maze")).State(), 0);
        EXPECT_FALSE(std::filesystem::is_regular_file(Real("sandbox://PUBLISHING64/Maze.qvxrec")));
    }
    services.namedBySha256 = true;
    services.polls = 0;
}

// A hand-written record ("testedworld" with the level's hash) and a
// recording whose header names that hash: words, which earn nothing. The
// level's page asks the game's check, which plays that recording on the
// level's bytes; Tested follows its verdict alone.
TEST_F(MineRecords, AHandWrittenRecordEarnsNothing) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    const LevelFingerprint now = MyLevelFingerprint(String("Maze"));
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    Write("sandbox://PUBLISHING64/Maze.txt",
          "testedworld=" + std::to_string(now.contentHash) + "\ntestedwin=100\ntesteddied=0\n");
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(now.contentHash, {1}));
    services.verdict = RunVerdict();
    services.verdict.why = "it didn't check: its replay went another way than its recording";
    // Not known yet: being checked, not tested.
    std::string info = Ask(R"({"cmd":"mine.info","id":1,"args":{"name":"Maze"}})");
    EXPECT_NE(info.find("state:0,"), std::string::npos) << info;
    EXPECT_NE(info.find("tested:false,testChecking:true,"), std::string::npos) << info;
    EXPECT_TRUE(PublishingChecksUpdate());
    ASSERT_EQ(services.checked.size(), 1u);
    info = Ask(R"({"cmd":"mine.info","id":2,"args":{"name":"Maze"}})");
    EXPECT_NE(info.find("state:0,"), std::string::npos) << info;
    EXPECT_NE(info.find("tested:false,testChecking:false,testWhy:\"it didn't check: its replay went another way "
                        "than its recording\",winUpdate:0,"),
              std::string::npos)
        << info;
    // Asked again, the verdict is known: no second check.
    Ask(R"({"cmd":"mine.list","id":3})");
    EXPECT_FALSE(PublishingChecksUpdate());
    EXPECT_EQ(services.checked.size(), 1u);
    // A check that passes that recording on these bytes makes it tested.
    ResetPublishingChecksForTests();
    services.verdict = PassedWin(200);
    Ask(R"({"cmd":"mine.info","id":4,"args":{"name":"Maze"}})");
    EXPECT_TRUE(PublishingChecksUpdate());
    info = Ask(R"({"cmd":"mine.info","id":5,"args":{"name":"Maze"}})");
    EXPECT_NE(info.find("state:1,"), std::string::npos) << info;
    EXPECT_NE(info.find("tested:true,testChecking:false,testWhy:\"\",winUpdate:200,"), std::string::npos) << info;
}

// A test recorded on an earlier content of the level (the level edited
// since its test): its page says the level changed since its test, not how
// the check's replay went on the level as it is now.
TEST_F(MineRecords, ATestOfAnEarlierContentSaysTheLevelChanged) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    const int tested = MyLevelFingerprint(String("Maze")).contentHash;
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze", {}, ZTP_LEVEL_FIXTURES "/physics2_v16.nubbo"));
    ASSERT_NE(MyLevelFingerprint(String("Maze")).contentHash, tested);
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    Write("sandbox://PUBLISHING64/Maze.qvxrec", RecordingOf(tested, {1}));
    services.verdict = RunVerdict();
    services.verdict.why = "it didn't check: its replay went another way than its recording";
    Ask(R"({"cmd":"mine.info","id":1,"args":{"name":"Maze"}})");
    EXPECT_TRUE(PublishingChecksUpdate());
    const std::string info = Ask(R"({"cmd":"mine.info","id":2,"args":{"name":"Maze"}})");
    EXPECT_NE(info.find("tested:false,testChecking:false,testWhy:\"the level changed since its test\","),
              std::string::npos)
        << info;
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
    EXPECT_EQ(record.liveSha256, LevelFileSha256(String("sandbox://EXTRALEVELS64/Maze.quorlet")));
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
    EXPECT_EQ(r.liveSha256, LevelFileSha256(String("sandbox://EXTRALEVELS64/Mine.nubbo")));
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

// A level kept as a copy (Download mine over unpublished edits): the
// copy's name written inside where its layout has one, its undo steps with
// it, in every format.
TEST_F(MineRecords, ALevelKeptAsACopyInEveryFormat) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Cur.quorlet", CurrentLevel("Cur"));
    Write("sandbox://PUBLISHING64/Cur.undo", "steps");
    OldLevel("sandbox://EXTRALEVELS64/Old.nubbo", "Old", -1, 0);
    std::filesystem::copy_file(ZTP_BUILT_LEVELS "/DISARMED.nubbo", Real("sandbox://EXTRALEVELS64/Built.nubbo"));
    ASSERT_TRUE(KeepLevelAsCopy(String("Cur"), String("Cur (edits)")));
    ASSERT_TRUE(KeepLevelAsCopy(String("Old"), String("Old (edits)")));
    ASSERT_TRUE(KeepLevelAsCopy(String("Built"), String("Built (edits)")));
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Cur (edits).quorlet"), parts));
    EXPECT_EQ(parts.name, "Cur (edits)");
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Cur (edits).undo"), "steps");
    EXPECT_STREQ(HeaderOf("sandbox://EXTRALEVELS64/Old (edits).nubbo").name.c(), "Old (edits)");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Built (edits).nubbo"), Read("sandbox://EXTRALEVELS64/Built.nubbo"));
}

TEST_F(MineRecords, ResetWithoutARecordLeavesNone) {
    PublishingImport(String("Fresh"), CurrentLevel("Fresh"), 0, true);
    EXPECT_EQ(LevelFiles(), Names{"Fresh.quorlet"});
    EXPECT_TRUE(CompanionFiles().empty());
}

}  // namespace
