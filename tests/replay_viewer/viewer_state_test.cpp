// The viewer's back end: the planned path and its length on hand-built
// records, the next save, rewinding, closing and opening stored runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "tests/support/hostile_recordings.h"
#include "tests/support/temp_files.h"

namespace {

const std::string kFixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";

ReplayRecord Rec(char kind, uint32_t tick = 0, const char* name = "", int number = 0, const char* place = "") {
    ReplayRecord r;
    r.kind = kind;
    r.tick = tick;
    r.name = name;
    r.number = number;
    r.place = place;
    return r;
}
ReplayRecord Save(int number, const char* place, uint32_t tick = 0) { return Rec('E', tick, "save", number, place); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ViewerBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The working saves and notes go to a folder of the case's, never to
        // the user's per-user folder.
        host.mRoot = MakeTempFolder("ztp_viewer_state_");
        ReplayReset();
    }
    void TearDown() override { ReplayReset(); }
    HostServices host;
    ScopedHost scoped{&host};
    static std::vector<std::pair<uint64_t, uint64_t>> Path() {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const ViewerStep& s : gViewerPath) out.emplace_back(s.start, s.end);
        return out;
    }
};

constexpr uint64_t kLast = ~uint64_t{0};

TEST_F(ViewerBackEnd, PlansOnlyThePathThatLeadsToTheEnd) {
    struct Case {
        const char* what;
        std::vector<ReplayRecord> records;
        bool planned;
        std::vector<std::pair<uint64_t, uint64_t>> path;
    };
    const std::vector<Case> cases = {
        {"no restores", {Rec('S'), Rec('T', 1), Rec('T', 2), Rec('X')}, true, {{0, kLast}}},
        {"saves 1 and 2, restore 2, restore 1",
         {Rec('S'), Rec('T', 1), Save(1, "inside", 1), Rec('T', 2), Save(2, "between", 2), Rec('T', 3), Rec('X'),
          Rec('R', 0, "", 2), Rec('S'), Rec('T', 3), Rec('X'), Rec('R', 0, "", 1), Rec('S'), Rec('T', 2), Rec('X')},
         true,
         {{0, 2}, {11, kLast}}},
        {"a restore of a save never made", {Rec('S'), Rec('T', 1), Rec('X'), Rec('R', 0, "", 3), Rec('S')}, false, {}},
        {"a later save of one number wins",
         {Rec('S'), Save(1, "between"), Rec('T', 1), Save(1, "between", 1), Rec('T', 2), Rec('X'), Rec('R', 0, "", 1),
          Rec('S'), Rec('T', 2), Rec('X')},
         true,
         {{0, 3}, {6, kLast}}},
        {"a fresh start after restores begins the path",
         {Rec('S'), Save(1, "between"), Rec('X'), Rec('R', 0, "", 1), Rec('S'), Rec('X'), Rec('S'), Rec('T', 1),
          Rec('X')},
         true,
         {{6, kLast}}},
        {"an S after a D belongs to the restore",
         {Rec('S'), Save(4, "between"), Rec('T', 1), Rec('X'), Rec('R', 0, "", 4), Rec('D', 0, "xy"), Rec('S'),
          Rec('T', 1), Rec('X')},
         true,
         {{0, 1}, {4, kLast}}},
        {"a save made only in the restoring segment",
         {Rec('S'), Rec('X'), Rec('R', 0, "", 5), Rec('S'), Save(5, "between"), Rec('X')},
         false,
         {}},
        {"no segment", {Rec('T', 1), Rec('X')}, false, {}},
    };
    for (const Case& c : cases) {
        ReplayReset();
        gReplayName = "run.qvxrec";
        gReplayRecords = c.records;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PlanViewerSteps(), c.planned) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Path(), c.path) << c.what;
        if (std::string(c.what) == "a restore of a save never made") {
            EXPECT_EQ(out, "REPLAY run.qvxrec: save 3 is restored, but not made before\n");
        }
        if (std::string(c.what) == "no segment") {
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(ViewerBackEnd, CountsTheTicksOfThePath) {
    struct Case {
        const char* what;
        std::vector<ReplayRecord> records;
        int length;
    };
    const std::vector<Case> cases = {
        {"one step to the end", {Rec('S'), Rec('T', 1), Rec('T', 2), Rec('T', 3), Rec('X')}, 3},
        {"a win stops after its tick",
         {Rec('S'), Rec('T', 1), Rec('E', 2, "win"), Rec('T', 2), Rec('T', 3), Rec('T', 4), Rec('X')},
         2},
        {"a step ending at a between-ticks save",
         {Rec('S'), Rec('T', 1), Rec('T', 2), Save(1, "between", 2), Rec('T', 3), Rec('T', 4), Rec('X'),
          Rec('R', 0, "", 1), Rec('S'), Rec('T', 3), Rec('X')},
         3},
        {"a step ending at an inside-tick save counts that tick",
         {Rec('S'), Rec('T', 1), Save(1, "inside", 2), Rec('T', 2), Rec('T', 3), Rec('X'), Rec('R', 0, "", 1), Rec('S'),
          Rec('T', 3), Rec('T', 4), Rec('X')},
         4},
        {"the abandoned attempts are not counted",
         {Rec('S'), Rec('T', 1), Save(1, "between", 1), Rec('T', 2), Save(2, "between", 2), Rec('T', 3), Rec('X'),
          Rec('R', 0, "", 2), Rec('S'), Rec('T', 3), Rec('T', 4), Rec('X'), Rec('R', 0, "", 1), Rec('S'), Rec('T', 2),
          Rec('E', 3, "win"), Rec('T', 3), Rec('T', 4), Rec('X')},
         3},
    };
    for (const Case& c : cases) {
        ReplayReset();
        gReplayRecords = c.records;
        ASSERT_TRUE(PlanViewerSteps()) << c.what;
        EXPECT_EQ(CountViewerLength(), c.length) << c.what;
    }
}

TEST_F(ViewerBackEnd, NextSaveStopsAtTheEndOfTheSegment) {
    gReplayRecords = {Rec('S'), Rec('T', 1), Save(3, "between", 1), Rec('T', 2), Rec('X'), Save(4, "between")};
    struct Case {
        uint64_t next;
        int save;
    };
    const Case cases[] = {{0, 3}, {2, 3}, {3, 0}, {5, 4}, {6, 0}};
    for (const Case& c : cases) {
        gReplayNext = c.next;
        EXPECT_EQ(ReplayViewerNextSave(), c.save) << c.next;
    }
}

TEST_F(ViewerBackEnd, RewindResetsEveryValue) {
    gViewerPath = {{7, 9}, {12, kLast}};
    gReplayNext = 40;
    gViewerStep = 1;
    gReplaySaveNumber = 5;
    gReplayUpdatesMatched = 300;
    gReplayWantBetweenSave = true;
    gReplayWantRestore = 2;
    gViewerStopped = "stopped";
    gViewerDone = true;
    gViewerExpectStart = false;
    gWinTick = 88;
    gReplayDeaths = 3;
    gSegments = 4;
    ReplayViewerRewind();
    EXPECT_EQ(gReplayNext, 7u);
    EXPECT_EQ(gViewerStep, 0);
    EXPECT_EQ(gReplaySaveNumber, 0);
    EXPECT_EQ(ReplayViewerPosition(), 0);
    EXPECT_FALSE(gReplayWantBetweenSave);
    EXPECT_EQ(gReplayWantRestore, 0);
    EXPECT_EQ(ReplayViewerStopped(), "");
    EXPECT_FALSE(ReplayViewerDone());
    EXPECT_TRUE(gViewerExpectStart);
    EXPECT_EQ(gWinTick, -1);
    EXPECT_EQ(gReplayDeaths, 0);
    EXPECT_EQ(gSegments, 0);
    gViewerPath.clear();
    gReplayNext = 9;
    ReplayViewerRewind();
    EXPECT_EQ(gReplayNext, 0u);
}

TEST_F(ViewerBackEnd, OpensAStoredRunAndClosesKeepingTheHeader) {
    const std::string path = kFixtures + "NOVICELEVEL.qvxrec";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReplayOpenViewer(path, "Ann", ReadFile(path), ""));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ReplayViewerOpen());
    EXPECT_EQ(gReplayName, "NOVICELEVEL.qvxrec");
    EXPECT_EQ(gViewerPlayer, "Ann");
    ASSERT_EQ(gViewerPath.size(), 1u);
    EXPECT_EQ(gViewerPath[0].start, 0u);
    EXPECT_GT(ReplayViewerLength(), 0);
    EXPECT_EQ(ReplayLevelCopy(), ReadFile(kFixtures + "levels/" + ReplayHeader("level_hash", "") + ".nubbo"));
    EXPECT_TRUE(gViewerExpectStart);
    const std::string title = ReplayHeader("title", "");
    ReplayViewerClose();
    EXPECT_FALSE(ReplayViewerOpen());
    EXPECT_FALSE(gViewer);
    EXPECT_TRUE(gReplayRecords.empty());
    EXPECT_TRUE(gViewerLevel.empty());
    EXPECT_TRUE(gViewerPath.empty());
    EXPECT_EQ(ReplayHeader("title", "?"), title);
    EXPECT_EQ(gViewerPlayer, "Ann");
}

TEST_F(ViewerBackEnd, TheResumedRunPlaysThroughItsRestore) {
    const std::string path = kFixtures + "NOVICELEVEL_RESUMED.qvxrec";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReplayOpenViewer(path, "", ReadFile(path), "level bytes"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(gViewerPath.size(), 2u);
    EXPECT_EQ(gReplayRecords[static_cast<size_t>(gViewerPath[1].start)].kind, 'R');
    EXPECT_EQ(gReplayRecords[static_cast<size_t>(gViewerPath[0].end)].name, "save");
    EXPECT_EQ(ReplayLevelCopy(), "level bytes");
    // The same run without its second segment is as long as far as the save.
    const std::string whole = kFixtures + "NOVICELEVEL.qvxrec";
    const int resumedLength = ReplayViewerLength();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReplayOpenViewer(whole, "", ReadFile(whole), "x"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(resumedLength, ReplayViewerLength());
}

TEST_F(ViewerBackEnd, RefusesRunsThisGameCannotPlay) {
    const std::string novice = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    const std::string keys = ReadFile(kFixtures + "NOVICELEVEL_KEYS.qvxrec");
    // A second header message overrides single fields.
    const std::string physics2("\x12\x02\x10\x02", 4);
    const std::string touch("\x12\x02\x78\x01", 4);
    struct Case {
        const char* what;
        std::string id;
        std::string recording;
        std::string level;
        std::string line;
        ViewerRefusal why;
    };
    const std::vector<Case> cases = {
        {"physics version 2", "a/run1", novice + physics2, "lvl", "REPLAY a/run1: physics version 2, this game has 1\n",
         kViewerOtherPhysics},
        {"touch controls with keys", "run2", keys + touch, "lvl",
         "REPLAY run2 was played with touch controls before recordings held actions\n", kViewerOldTouch},
        {"no level copy beside it", "/nonexistent/run3", novice, "", "REPLAY /nonexistent/run3: no level copy\n",
         kViewerNoLevel},
        {"not a recording", "run4", "garbage!", "lvl", "", kViewerUnreadable},
    };
    for (const Case& c : cases) {
        ReplayReset();
        gReplayOn = true;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReplayOpenViewer(c.id, "", c.recording, c.level)) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.line.empty()) {
            EXPECT_EQ(out, c.line) << c.what;
        }
        EXPECT_FALSE(gViewer) << c.what;
        EXPECT_TRUE(gReplayOn) << c.what;
        EXPECT_EQ(ReplayViewerRefusal(), c.why) << c.what;
    }
    // Touch controls in a recording of actions play; the last refusal is
    // forgotten.
    ReplayReset();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReplayOpenViewer("run5", "", novice + touch, "lvl"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReplayViewerRefusal(), kViewerOpened);
}

// The viewer writes only the save that the step it plays ends at: the next
// step restores it. Every other save of the path is numbered, not written.
TEST_F(ViewerBackEnd, OnlyTheSaveAStepEndsAtIsWritten) {
    gReplayRecords = {
        Rec('S'), Rec('T', 1), Save(1, "between", 1), Rec('T', 2), Save(2, "between", 2), Rec('X'), Rec('R', 0, "", 2),
        Rec('S'), Rec('T', 3), Save(3, "between", 3), Rec('X')};
    ASSERT_TRUE(PlanViewerSteps());
    ASSERT_EQ(Path(), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 4}, {6, kLast}}));
    gViewer = true;
    gViewerStep = 0;
    struct Case {
        uint64_t next;
        int step;
        bool written;
    };
    for (const Case c : {Case{1, 0, false}, Case{2, 0, false}, Case{3, 0, true}, Case{4, 0, true}, Case{8, 1, false},
                         Case{9, 1, false}}) {
        gReplayNext = c.next;
        gViewerStep = c.step;
        EXPECT_EQ(ReplayWritesSave("sandbox://replayview_9.sav"), c.written) << c.next;
    }
    EXPECT_EQ(ReplayWorkingSaves(), 1);
    ReplayRemoveWorkingFiles();
}

// A save found past 250,000 updates: the identity and the count of
// updates take the segment's updates at once, making no record of them.
TEST_F(ViewerBackEnd, TheSaveIdentitySkipsTheUpdatesBeforeTheSave) {
    using namespace recwire;
    constexpr uint32_t kUpdates = 250000;
    std::string seg;
    std::string key;
    U64(key, 1, 0);
    Bytes(seg, 4, key);
    for (uint32_t u = 500; u <= kUpdates; u += 500) {
        std::string k;
        U64(k, 1, u);
        Fixed32(k, 3, u);
        Bytes(seg, 10, k);
    }
    std::string save;
    U64(save, 1, kUpdates - 1);
    U64(save, 2, 4);
    U64(save, 3, 7);
    U64(save, 4, 1);
    Bytes(seg, 9, save);
    std::string end;
    U64(end, 1, 3);
    U64(end, 2, kUpdates);
    Bytes(seg, 11, end);
    std::string segment;
    Bytes(segment, 3, seg);
    const std::string file = hostile_recordings::File(segment);
    gReplayPath = "long.qvxrec";
    ASSERT_TRUE(LoadRecording3(file.data(), file.size()));
    const size_t made = gReplayRecords.MadeRecords();
    EXPECT_EQ(gReplayRecords.Updates(), kUpdates);
    gViewer = true;
    gReplayNext = 1;
    int number = 0;
    ReplaySaveIdentity(&number);
    EXPECT_EQ(number, 7);
    EXPECT_LT(gReplayRecords.MadeRecords() - made, 64u);
}

}  // namespace
