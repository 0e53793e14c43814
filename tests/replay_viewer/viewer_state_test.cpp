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
#include "tests/support/blank_replay.h"
#include "tests/support/hostile_recordings.h"
#include "tests/support/temp_files.h"

namespace {

const std::string kFixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";

// The place tells whether the save was made between two ticks or inside one, which changes how
// many ticks a step ending at it counts.
ReplayRecord Save(int number, const char* place, uint32_t tick = 0) {
    return MakeRecord('E', tick, "save", number, place);
}

// Binary mode keeps the recording's bytes unchanged. A file that cannot be opened gives an empty
// string, not a failure, so a missing fixture shows up only in the checks that use it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level the NOVICELEVEL fixtures were played on.
std::string NoviceLevel() { return ReadFile(kFixtures + "levels/2c164df2.nubbo"); }

// Member order matters: the host is built before the scope that points to it and destroyed after
// it. TearDown runs before any member goes, so the replay is reset while its table and host still
// exist.
class ViewerBackEnd : public ::testing::Test {
protected:
    ReplayTable replayTable;
    void SetUp() override {
        // The working saves and notes go to a folder of the case's, never to
        // the user's per-user folder.
        host.mRoot = MakeTempFolder("ztp_viewer_state_");
        ReplayReset();
    }
    void TearDown() override { ReplayReset(); }
    HostServices host;
    ScopedHost scoped{&host};
    // The steps as pairs of record indices, which gtest can compare and print. Both indices are
    // inclusive: a step that leads to a restore ends on the save record itself.
    static std::vector<std::pair<uint64_t, uint64_t>> Path() {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const ViewerStep& s : ReplayNow()->path) out.emplace_back(s.start, s.end);
        return out;
    }
};

// The end of a step that no save closes; the last step of a path carries it and plays on to the
// end of its segment.
constexpr uint64_t kLast = ~uint64_t{0};

// The path is found backwards from the last segment. If that begins with a restore, the step
// before it ends at the latest earlier save of that number, and so on until a fresh start. With
// saves 1 and 2, the last restore at record 11 names save 1 at record 2, so the path is {0, 2},
// {11, end}; the attempt from save 2, records 7 to 10, drops out.
TEST_F(ViewerBackEnd, PlansOnlyThePathThatLeadsToTheEnd) {
    struct Case {
        const char* what;
        std::vector<ReplayRecord> records;
        bool planned;
        std::vector<std::pair<uint64_t, uint64_t>> path;
    };
    // An S directly after an R, or after the D that follows it, continues the restore; any other S
    // is a fresh start. A save counts only if it stands before the restore that names it, so save
    // 5 made in the restoring segment does not help.
    const std::vector<Case> cases = {
        {"no restores", {MakeRecord('S'), MakeRecord('T', 1), MakeRecord('T', 2), MakeRecord('X')}, true, {{0, kLast}}},
        {"saves 1 and 2, restore 2, restore 1",
         {MakeRecord('S'), MakeRecord('T', 1), Save(1, "inside", 1), MakeRecord('T', 2), Save(2, "between", 2),
          MakeRecord('T', 3), MakeRecord('X'), MakeRecord('R', 0, "", 2), MakeRecord('S'), MakeRecord('T', 3),
          MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'), MakeRecord('T', 2), MakeRecord('X')},
         true,
         {{0, 2}, {11, kLast}}},
        {"a restore of a save never made",
         {MakeRecord('S'), MakeRecord('T', 1), MakeRecord('X'), MakeRecord('R', 0, "", 3), MakeRecord('S')},
         false,
         {}},
        {"a later save of one number wins",
         {MakeRecord('S'), Save(1, "between"), MakeRecord('T', 1), Save(1, "between", 1), MakeRecord('T', 2),
          MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'), MakeRecord('T', 2), MakeRecord('X')},
         true,
         {{0, 3}, {6, kLast}}},
        {"a fresh start after restores begins the path",
         {MakeRecord('S'), Save(1, "between"), MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'),
          MakeRecord('X'), MakeRecord('S'), MakeRecord('T', 1), MakeRecord('X')},
         true,
         {{6, kLast}}},
        {"an S after a D belongs to the restore",
         {MakeRecord('S'), Save(4, "between"), MakeRecord('T', 1), MakeRecord('X'), MakeRecord('R', 0, "", 4),
          MakeRecord('D', 0, "xy"), MakeRecord('S'), MakeRecord('T', 1), MakeRecord('X')},
         true,
         {{0, 1}, {4, kLast}}},
        {"a save made only in the restoring segment",
         {MakeRecord('S'), MakeRecord('X'), MakeRecord('R', 0, "", 5), MakeRecord('S'), Save(5, "between"),
          MakeRecord('X')},
         false,
         {}},
        {"no segment", {MakeRecord('T', 1), MakeRecord('X')}, false, {}},
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay();
        ReplayNow()->Records() = c.records;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PlanViewerSteps(), c.planned) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        // A refused plan must leave the path empty too, not holding the steps found before the
        // refusal.
        EXPECT_EQ(Path(), c.path) << c.what;
        if (std::string(c.what) == "a restore of a save never made") {
            EXPECT_EQ(out, "REPLAY run.qvxrec: save 3 is restored, but not made before\n");
        }
        if (std::string(c.what) == "no segment") {
            EXPECT_EQ(out, "");
        }
    }
}

// A T record closes its tick, and events of that tick stand before it. A win at record 2 is
// therefore followed by its own T 2, which still counts, giving 2. A save inside a tick likewise
// adds the tick that its step never reaches the T of: 1 + 1 for the first step and 2 for the
// second make 4.
TEST_F(ViewerBackEnd, CountsTheTicksOfThePath) {
    struct Case {
        const char* what;
        std::vector<ReplayRecord> records;
        int length;
    };
    // In the last case the path is {0, 2}, {12, end}: one tick up to save 1, then T 2 and the
    // winning T 3, so 3. The ticks played from save 2 are left out, and so is T 4 after the win.
    const std::vector<Case> cases = {
        {"one step to the end",
         {MakeRecord('S'), MakeRecord('T', 1), MakeRecord('T', 2), MakeRecord('T', 3), MakeRecord('X')},
         3},
        {"a win stops after its tick",
         {MakeRecord('S'), MakeRecord('T', 1), MakeRecord('E', 2, "win"), MakeRecord('T', 2), MakeRecord('T', 3),
          MakeRecord('T', 4), MakeRecord('X')},
         2},
        {"a step ending at a between-ticks save",
         {MakeRecord('S'), MakeRecord('T', 1), MakeRecord('T', 2), Save(1, "between", 2), MakeRecord('T', 3),
          MakeRecord('T', 4), MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'), MakeRecord('T', 3),
          MakeRecord('X')},
         3},
        {"a step ending at an inside-tick save counts that tick",
         {MakeRecord('S'), MakeRecord('T', 1), Save(1, "inside", 2), MakeRecord('T', 2), MakeRecord('T', 3),
          MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'), MakeRecord('T', 3), MakeRecord('T', 4),
          MakeRecord('X')},
         4},
        {"the abandoned attempts are not counted",
         {MakeRecord('S'), MakeRecord('T', 1), Save(1, "between", 1), MakeRecord('T', 2), Save(2, "between", 2),
          MakeRecord('T', 3), MakeRecord('X'), MakeRecord('R', 0, "", 2), MakeRecord('S'), MakeRecord('T', 3),
          MakeRecord('T', 4), MakeRecord('X'), MakeRecord('R', 0, "", 1), MakeRecord('S'), MakeRecord('T', 2),
          MakeRecord('E', 3, "win"), MakeRecord('T', 3), MakeRecord('T', 4), MakeRecord('X')},
         3},
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay();
        ReplayNow()->Records() = c.records;
        // The length is counted along the path that planning leaves in the current replay, so
        // planning has to come first and succeed.
        ASSERT_TRUE(PlanViewerSteps()) << c.what;
        EXPECT_EQ(CountViewerLength(), c.length) << c.what;
    }
}

// The search starts at the next record itself, so index 2 still finds save 3. From index 3 it
// meets the X at 4 and answers 0, although save 4 stands behind it; 0 also answers for an index
// past the last record.
TEST_F(ViewerBackEnd, NextSaveStopsAtTheEndOfTheSegment) {
    BlankReplay();
    ReplayNow()->Records() = {MakeRecord('S'),    MakeRecord('T', 1), Save(3, "between", 1),
                              MakeRecord('T', 2), MakeRecord('X'),    Save(4, "between")};
    struct Case {
        uint64_t next;
        int save;
    };
    const Case cases[] = {{0, 3}, {2, 3}, {3, 0}, {5, 4}, {6, 0}};
    for (const Case& c : cases) {
        ReplayNow()->next = c.next;
        EXPECT_EQ(ReplayViewerNextSave(), c.save) << c.next;
    }
}

// Each field first gets a value it would not have after a rewind, so one that is left out shows.
TEST_F(ViewerBackEnd, RewindResetsEveryValue) {
    BlankReplay();
    ReplayNow()->path = {{7, 9}, {12, kLast}};
    ReplayNow()->next = 40;
    ReplayNow()->step = 1;
    ReplayNow()->saveNumber = 5;
    ReplayNow()->updatesMatched = 300;
    ReplayNow()->wantBetweenSave = true;
    ReplayNow()->wantRestore = 2;
    ReplayNow()->stopped = "stopped";
    ReplayNow()->done = true;
    ReplayNow()->expectStart = false;
    ReplayNow()->winTick = 88;
    ReplayNow()->deaths = 3;
    ReplayNow()->segments = 4;
    ReplayViewerRewind();
    // Rewinding goes to the start of the first step, not to record 0: a path may begin at a later
    // fresh start, with abandoned attempts before it.
    EXPECT_EQ(ReplayNow()->next, 7u);
    EXPECT_EQ(ReplayNow()->step, 0);
    EXPECT_EQ(ReplayNow()->saveNumber, 0);
    EXPECT_EQ(ReplayViewerPosition(), 0);
    EXPECT_FALSE(ReplayNow()->wantBetweenSave);
    EXPECT_EQ(ReplayNow()->wantRestore, 0);
    EXPECT_EQ(ReplayViewerStopped(), "");
    EXPECT_FALSE(ReplayViewerDone());
    EXPECT_TRUE(ReplayNow()->expectStart);
    EXPECT_EQ(ReplayNow()->winTick, -1);
    EXPECT_EQ(ReplayNow()->deaths, 0);
    EXPECT_EQ(ReplayNow()->segments, 0);
    // Without a path there is no first step to read, and playing starts at record 0.
    ReplayNow()->path.clear();
    ReplayNow()->next = 9;
    ReplayViewerRewind();
    EXPECT_EQ(ReplayNow()->next, 0u);
}

// The level argument is empty here, so the level copy has to be found beside the recording, under
// the hash in its header.
TEST_F(ViewerBackEnd, OpensAStoredRunAndClosesIt) {
    const std::string path = kFixtures + "NOVICELEVEL.qvxrec";
    testing::internal::CaptureStdout();
    // Opening only returns the replay; HoldReplay makes it the current one, which the calls below
    // then read.
    ASSERT_TRUE(HoldReplay(ReplayOpenViewer(path, "Ann", ReadFile(path), "")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ReplayViewerOpen());
    EXPECT_EQ(ReplayNow()->Name(), "NOVICELEVEL.qvxrec");
    EXPECT_EQ(ReplayNow()->player, "Ann");
    ASSERT_EQ(ReplayNow()->path.size(), 1u);
    EXPECT_EQ(ReplayNow()->path[0].start, 0u);
    EXPECT_GT(ReplayViewerLength(), 0);
    EXPECT_EQ(ReplayLevelCopy(), ReadFile(kFixtures + "levels/" + ReplayHeader("level_hash", "") + ".nubbo"));
    EXPECT_TRUE(ReplayNow()->expectStart);
    ReplayViewerClose();
    EXPECT_FALSE(ReplayViewerOpen());
    EXPECT_EQ(ReplayNow(), nullptr);
}

// Opening must plan two steps: up to the save, then from the R record that restores it. The
// abandoned ticks between the save and the restore must not add to the length.
TEST_F(ViewerBackEnd, TheResumedRunPlaysThroughItsRestore) {
    const std::string path = kFixtures + "NOVICELEVEL_RESUMED.qvxrec";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(HoldReplay(ReplayOpenViewer(path, "", ReadFile(path), NoviceLevel())));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ReplayNow()->path.size(), 2u);
    EXPECT_EQ(ReplayNow()->Records()[static_cast<size_t>(ReplayNow()->path[1].start)].kind, 'R');
    EXPECT_EQ(ReplayNow()->Records()[static_cast<size_t>(ReplayNow()->path[0].end)].name, "save");
    EXPECT_EQ(ReplayLevelCopy(), NoviceLevel());
    // The same run without its second segment is as long as far as the save.
    const std::string whole = kFixtures + "NOVICELEVEL.qvxrec";
    // Kept before the next open, because holding the second replay replaces the one this length
    // belongs to.
    const int resumedLength = ReplayViewerLength();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(HoldReplay(ReplayOpenViewer(whole, "", ReadFile(whole), NoviceLevel())));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(resumedLength, ReplayViewerLength());
}

// A refusal returns null, leaves the reason for ReplayViewerRefusal and does not touch the current
// replay. Except for unreadable bytes, the printed line is checked as well, since it names the run
// by the id it was opened with.
TEST_F(ViewerBackEnd, RefusesRunsThisGameCannotPlay) {
    const std::string novice = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    const std::string keys = ReadFile(kFixtures + "NOVICELEVEL_KEYS.qvxrec");
    // A second header message overrides single fields.
    const std::string physics2("\x12\x02\x10\x02", 4);
    // The length is given for both strings so that their size does not depend on the bytes in
    // them. This one is used twice: with the keys recording it leads to a refusal, with the
    // actions recording the run still opens.
    const std::string touch("\x12\x02\x78\x01", 4);
    struct Case {
        const char* what;
        std::string id;
        std::string recording;
        std::string level;
        std::string line;
        ViewerRefusal why;
    };
    const std::string level = NoviceLevel();
    const std::vector<Case> cases = {
        {"physics version 2", "a/run1", novice + physics2, level, "REPLAY a/run1: physics version 2, this game has 1\n",
         kViewerOtherPhysics},
        {"touch controls with keys", "run2", keys + touch, level,
         "REPLAY run2 was played with touch controls before recordings held actions\n", kViewerOldTouch},
        {"no level copy beside it", "/nonexistent/run3", novice, "", "REPLAY /nonexistent/run3: no level copy\n",
         kViewerNoLevel},
        {"not a recording", "run4", "garbage!", level, "", kViewerUnreadable},
        {"the level that came with it is another", "run6", novice, ReadFile(kFixtures + "levels/218132cd.nubbo"),
         "REPLAY run6: its level is level 218132cd, the recording's level is 2c164df2\n", kViewerOtherLevel},
    };
    for (const Case& c : cases) {
        ReplayReset();
        // A blank replay stands in for the one already running. It is not a viewer, so finding the
        // flag still false afterwards shows that the refused run did not take its place.
        BlankReplay();
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReplayOpenViewer(c.id, "", c.recording, c.level), nullptr) << c.what;
        const std::string out = testing::internal::GetCapturedStdout();
        // An empty line means that the output is not compared, not that nothing may be printed.
        if (!c.line.empty()) {
            EXPECT_EQ(out, c.line) << c.what;
        }
        // The replay that ran before runs on.
        ASSERT_NE(ReplayNow(), nullptr) << c.what;
        EXPECT_FALSE(ReplayNow()->viewer) << c.what;
        EXPECT_EQ(ReplayViewerRefusal(), c.why) << c.what;
    }
    // Touch controls in a recording of actions play; the last refusal is
    // forgotten.
    ReplayReset();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(HoldReplay(ReplayOpenViewer("run5", "", novice + touch, level)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReplayViewerRefusal(), kViewerOpened);
}

// The viewer writes only the save that the step it plays ends at: the next
// step restores it. Every other save of the path is numbered, not written.
TEST_F(ViewerBackEnd, OnlyTheSaveAStepEndsAtIsWritten) {
    BlankReplay();
    ReplayNow()->Records() = {MakeRecord('S'),           MakeRecord('T', 1),    Save(1, "between", 1),
                              MakeRecord('T', 2),        Save(2, "between", 2), MakeRecord('X'),
                              MakeRecord('R', 0, "", 2), MakeRecord('S'),       MakeRecord('T', 3),
                              Save(3, "between", 3),     MakeRecord('X')};
    ASSERT_TRUE(PlanViewerSteps());
    ASSERT_EQ(Path(), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 4}, {6, kLast}}));
    // The blank replay is not a viewer, and the choice of which saves to write is made for
    // viewers.
    ReplayNow()->viewer = true;
    ReplayNow()->step = 0;
    struct Case {
        uint64_t next;
        int step;
        bool written;
    };
    // The next save at or after the current record decides. From records 1 and 2 that is save 1,
    // which no step ends at; from 3 and 4 it is save 2 at record 4, the end of step 0. Step 1 has
    // no closing save, so save 3 is not written.
    for (const Case c : {Case{1, 0, false}, Case{2, 0, false}, Case{3, 0, true}, Case{4, 0, true}, Case{8, 1, false},
                         Case{9, 1, false}}) {
        ReplayNow()->next = c.next;
        ReplayNow()->step = c.step;
        EXPECT_EQ(ReplayWritesSave("sandbox://replayview_9.sav"), c.written) << c.next;
    }
    // The two accepted calls asked for the same save under the same name, which counts as one
    // working file.
    EXPECT_EQ(ReplayWorkingSaves(), 1);
    ReplayRemoveWorkingFiles();
}

// A save found past 250,000 updates: the identity and the count of
// updates take the segment's updates at once, making no record of them.
TEST_F(ViewerBackEnd, TheSaveIdentitySkipsTheUpdatesBeforeTheSave) {
    using namespace recwire;
    // The recording is encoded by hand: a key at update 0 and one every 500 updates, the save one
    // update before the end, then the end with the total. Each inner string is finished before it
    // is put into the outer one, since later additions to it would not reach the file.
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
    ASSERT_TRUE(ReplayFromBytes(file, "long.qvxrec"));
    // Taken after loading but before the count of updates is asked for, so the limit below covers
    // both that count and the search for the save.
    const size_t made = ReplayNow()->Records().MadeRecords();
    EXPECT_EQ(ReplayNow()->Records().Updates(), kUpdates);
    ReplayNow()->viewer = true;
    // Just past the start of the segment, so nearly all the updates lie between here and the save.
    ReplayNow()->next = 1;
    int number = 0;
    ReplaySaveIdentity(&number);
    EXPECT_EQ(number, 7);
    // Making a record for each update passed would add about 250,000; fewer than 64 shows that
    // they were skipped as a block.
    EXPECT_LT(ReplayNow()->Records().MadeRecords() - made, 64u);
}

}  // namespace
