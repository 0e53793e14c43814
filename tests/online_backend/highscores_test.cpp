#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "tests/online_backend/online_support.h"

using namespace online_support;
using backend_fixture::BackendFixture;

namespace {

class HighscoresTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        mFolder = mHost.mRoot + "/sandbox/recordings";
        std::filesystem::create_directories(mFolder);
    }
    // A configured service (nothing listens at port 9 unless a fixture is
    // given) and the pending file read.
    void Configure(const std::string& url = "http://127.0.0.1:9/api/v1") {
        UseBackend(url);
        HighscoresStart();
    }
    void Recording(const std::string& name, const std::string& bytes) const {
        std::ofstream(mFolder + "/" + name, std::ios::binary) << bytes;
    }
    // The content the game downloaded for a community level, kept in the
    // level's file of it, and what the stand-in service serves for the id
    // (when one runs in mRoot/fixture); its SHA-256.
    std::string Community(int level, const std::string& bytes = "QVXL the level's bytes") const {
        const std::string sha = LevelSha256(bytes);
        WriteSandbox("COMMUNITY64/" + std::to_string(level) + "-" + sha + ".quorlet", bytes);
        Serve(level, bytes);
        return sha;
    }
    void Serve(int level, const std::string& bytes) const {
        std::filesystem::create_directories(mRoot + "/fixture/levels");
        std::ofstream(mRoot + "/fixture/levels/" + std::to_string(level) + ".level", std::ios::binary) << bytes;
    }
    // Updates the sender while the level's checked win waits for what the
    // service serves for its id (bounded).
    void AwaitService(int level) {
        for (int i = 0; i < 1000; ++i) {
            const Win& win = Record(level);
            if (win.state != 0 || win.retryTime > mHost.updates) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Update();
        }
    }
    // Updates the sender until the level's win is no longer waiting for its
    // check, the service or its answer (bounded).
    void Settle(int level) {
        for (int i = 0; i < 1000; ++i) {
            Update();
            const Win& win = Record(level);
            if ((win.state != 0 && win.state != 1) || (win.state == 0 && win.retryTime > mHost.updates)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Won(int level, int ticks, bool died = false, bool test = false) {
        WinFacts facts;
        facts.level = level;
        facts.ticks = ticks;
        facts.died = died;
        facts.testPlay = test;
        facts.levelSha256 = mContent.empty() ? Community(level) : mContent;
        HighscoreWon(facts);
    }
    // The SHA-256 a win names ("": that of the level's file Won keeps).
    std::string mContent;
    Win& Record(int level) { return WinsForTests()[level]; }
    void Update() {
        ASSERT_NE(gSender, nullptr);
        gSender->Update();
    }
};

}  // namespace

TEST_F(HighscoresTest, WinsThatAreNotSentSayWhy) {
    struct Case {
        int level;
        bool backend, test, folder, open, content;
        const char* line;
    };
    const Case cases[] = {
        {-1, true, false, true, true, true, "Highscores: the win of level -1 isn't sent: not a community level"},
        {0, true, false, true, true, true, "Highscores: the win of level 0 isn't sent: not a community level"},
        {4, false, false, true, true, true, "Highscores: the win of level 4 isn't sent: no backend"},
        {4, true, true, true, true, true, "Highscores: the win of level 4 isn't sent: a test play"},
        {4, true, false, true, true, false,
         "Highscores: the win of level 4 isn't sent: the game doesn't know which content of the level was played"},
        {4, true, false, false, true, true, "Highscores: the win of level 4 isn't sent: not recorded"},
        {4, true, false, true, false, true, "Highscores: the win of level 4 isn't sent: not recorded"},
    };
    for (const Case& c : cases) {
        ResetBackendForTests();
        if (c.backend) {
            UseBackend("http://127.0.0.1:9/api/v1");
        }
        mFolder = c.folder ? mHost.mRoot + "/sandbox/recordings" : "";
        mOpen = c.open ? "a.qvxrec" : "";
        mContent = c.content ? std::string() : "not a SHA-256";
        mLog.clear();
        Won(c.level, 100, false, c.test);
        EXPECT_EQ(mLog, std::vector<std::string>{c.line});
        EXPECT_TRUE(WinsForTests().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
}

TEST_F(HighscoresTest, AcceptedWinIsKeptInThePendingFileAndMakesTheSender) {
    Configure();
    mOpen = "run1.qvxrec";
    const std::string sha = Community(12);
    Won(12, 4567);
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 (4567 ticks, run1.qvxrec) is to be sent once the level ends, "
               "after a login"));
    // With the SHA-256 of the content the game downloaded for the level.
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 4567 run1.qvxrec " + sha + "\n");
    ASSERT_NE(gSender, nullptr);
    EXPECT_EQ(mHost.added.size(), 1u);
    EXPECT_EQ(HighscoresWaiting(), 1);
    EXPECT_EQ(HighscoreContentsWaiting(12), std::vector<std::string>{sha});
    EXPECT_TRUE(HighscoreContentsWaiting(13).empty());

    // A slower or equal win waits behind; a faster one replaces it.
    mToken = "tok";
    mOpen = "run2.qvxrec";
    mLog.clear();
    Won(12, 4567);
    EXPECT_EQ(mLog, std::vector<std::string>{"Highscores: the win of level 12 isn't sent: a faster one waits"});
    Won(12, 4566);
    EXPECT_TRUE(Logged("Highscores: the win of level 12 (4566 ticks, run2.qvxrec) is to be sent once the level ends"));
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 4566 run2.qvxrec " + sha + "\n");
    EXPECT_EQ(mHost.added.size(), 1u);

    // A record in another state does not stop a slower win.
    Record(12).state = 2;
    mOpen = "run3.qvxrec";
    Won(12, 9000);
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(Record(12).recording, "run3.qvxrec");
}

TEST_F(HighscoresTest, KnownBestTimesRefuseOnlySlowRunsWithDeathsOrTheOneUpTag) {
    Configure();
    mOpen = "r.qvxrec";
    LevelTimes five;
    five.known = true;
    for (int t : {100, 200, 300, 400, 500}) five.entries.push_back({"p", t, 0, "x"});
    struct Case {
        int ticks;
        bool died;
        const char* tags;
        bool sent;
    };
    const Case cases[] = {
        {499, true, "9223372036854775808", true},
        {500, false, "0", true},
        {500, true, "0", false},
        {500, false, "9223372036854775808", false},
        {600, false, "oneUp", true},
        {600, false, "18446744073709551615", false},
    };
    for (const Case& c : cases) {
        ResetHighscoresForTests();
        SetTimesForTests(3, five);
        BackendRememberLevel(3, {{"TAGS", c.tags}});
        mLog.clear();
        Won(3, c.ticks, c.died);
        EXPECT_EQ(WinsForTests().count(3), c.sent ? 1u : 0u) << c.ticks << " " << c.tags;
        if (!c.sent) {
            EXPECT_EQ(mLog, std::vector<std::string>{"Highscores: the win of level 3 isn't sent: too slow for "
                                                     "the best times"});
        }
    }
    // Fewer than five entries: every run qualifies.
    ResetHighscoresForTests();
    five.entries.pop_back();
    SetTimesForTests(3, five);
    Won(3, 100000, true);
    EXPECT_EQ(WinsForTests().count(3), 1u);
}

// A line of an older game names its level by the 32-bit hash alone (or by
// nothing): its win is set aside, kept as it was and never sent; this
// game's lines name the content by SHA-256.
TEST_F(HighscoresTest, PendingFileIsReadBackAndWrittenInLevelOrder) {
    const std::string sha(64, 'a');
    WriteSandbox("highscores.pending",
                 "12 500 b.qvxrec 0000abcd\r\n3 400 a.qvxrec " + sha +
                     "\nbad line\n0 1 z.qvxrec\n-1 2 y.qvxrec\n5 6\n4294967299 9 far.qvxrec\n5 4294967296 "
                     "long.qvxrec\n\n7 8 last.qvxrec " +
                     sha);
    Configure();
    EXPECT_EQ(WinsForTests().size(), 3u);
    EXPECT_EQ(Record(12).recording, "b.qvxrec");
    EXPECT_EQ(Record(12).levelHash, 0xabcdu);
    EXPECT_EQ(Record(12).state, 5);
    EXPECT_EQ(Record(3).levelSha256, sha);
    EXPECT_EQ(Record(3).state, 0);
    EXPECT_EQ(Record(7).recording, "last.qvxrec");
    EXPECT_TRUE(
        Logged("Highscores: the win of level 3 (400 ticks, a.qvxrec) from an earlier session is still to be "
               "sent"));
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 (500 ticks, b.qvxrec) from an earlier session is set aside: it was "
               "won in an older version of the game, which didn't note the level's content"));
    EXPECT_NE(gSender, nullptr);
    // Read back untouched; the next change writes the lines in level order,
    // the set-aside one as it was.
    EXPECT_EQ(ReadSandbox("highscores.pending").substr(0, 3), "12 ");
    Record(7).state = 2;
    SavePending();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "3 400 a.qvxrec " + sha + "\n12 500 b.qvxrec 0000abcd\n");
    EXPECT_EQ(HighscoresWaiting(), 2);
    EXPECT_EQ(HighscoreMessage(3).c(), std::string("LOG IN TO KEEP YOUR TIME"));
    mToken = "t";
    EXPECT_EQ(HighscoreMessage(3).c(), std::string("Your run is checked when you leave."));

    HighscoresDropWaiting();
    EXPECT_TRUE(Logged("Highscores: the win of level 3 isn't sent: the player gave it up"));
    EXPECT_TRUE(Logged("Highscores: the win of level 12 isn't sent: the player gave it up"));
    EXPECT_EQ(HighscoresWaiting(), 0);
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
}

// The pending file changed under the game (another game, another machine
// through a sync client, added its waiting win): the next write keeps both
// lists, the other's win joins the table, and what the game ended goes.
TEST_F(HighscoresTest, APendingFileChangedUnderTheGameKeepsBothLists) {
    const std::string three = Community(3), five = Community(5), twelve = Community(12);
    WriteSandbox("highscores.pending", "3 400 a.qvxrec " + three + "\n");
    Configure();
    // Another game's line, written as a sync client does (a new file).
    const std::string others = "3 400 a.qvxrec " + three + "\n12 900 other.qvxrec " + twelve + "\n";
    WriteSandbox("highscores.pending.new", others);
    std::filesystem::rename(Sandbox("highscores.pending.new"), Sandbox("highscores.pending"));
    mOpen = "b.qvxrec";
    Won(5, 500);
    EXPECT_EQ(ReadSandbox("highscores.pending"),
              "3 400 a.qvxrec " + three + "\n5 500 b.qvxrec " + five + "\n12 900 other.qvxrec " + twelve + "\n");
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(Record(12).recording, "other.qvxrec");
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 (900 ticks, other.qvxrec) from another game is still to be "
               "sent"));
    // The game's own line of level 3, answered, goes; the other game's stays.
    Record(3).state = 1;
    PostAnswerForTests(3, 200, UploadSaid::kStored, "", "a.qvxrec");
    Update();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "5 500 b.qvxrec " + five + "\n12 900 other.qvxrec " + twelve + "\n");
    // A slower run of a level that waits doesn't take its place.
    WriteSandbox("highscores.pending.new", ReadSandbox("highscores.pending") + "5 999 slow.qvxrec " + five + "\n");
    std::filesystem::rename(Sandbox("highscores.pending.new"), Sandbox("highscores.pending"));
    Record(12).state = 2;
    SavePending();
    EXPECT_EQ(Record(5).recording, "b.qvxrec");
    EXPECT_EQ(ReadSandbox("highscores.pending"), "5 500 b.qvxrec " + five + "\n");
    // What the player gives up here goes; a win another game wrote since is
    // not one the player gave up, and joins.
    WriteSandbox("highscores.pending.new", ReadSandbox("highscores.pending") + "7 70 late.qvxrec " + five + "\n");
    std::filesystem::rename(Sandbox("highscores.pending.new"), Sandbox("highscores.pending"));
    HighscoresDropWaiting();
    EXPECT_EQ(Record(5).state, 3);
    EXPECT_EQ(Record(7).state, 0);
    EXPECT_EQ(ReadSandbox("highscores.pending"), "7 70 late.qvxrec " + five + "\n");
}

// A 0-byte pending file (a sync client's placeholder) is not there yet: it
// is never read as empty nor deleted nor written over. A win meanwhile is
// kept beside it; once the file came, both lists are in it.
TEST_F(HighscoresTest, APlaceholderPendingFileIsNotWrittenOver) {
    const std::string three = Community(3), five = Community(5);
    WriteSandbox("highscores.pending", "");
    Configure();
    EXPECT_TRUE(Logged("Highscores: the pending file is empty: it may still be arriving"));
    HighscoresDropWaiting();
    EXPECT_TRUE(std::filesystem::exists(Sandbox("highscores.pending")));
    mOpen = "b.qvxrec";
    Won(5, 500);
    EXPECT_EQ(ReadSandbox("highscores.pending"), "");
    EXPECT_EQ(ReadSandbox("highscores (this computer).pending"), "5 500 b.qvxrec " + five + "\n");
    // The file arrives; the next start reads both.
    WriteSandbox("highscores.pending", "3 400 a.qvxrec " + three + "\n");
    ResetHighscoresForTests();
    Configure();
    EXPECT_EQ(HighscoresWaiting(), 2);
    SavePending();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "3 400 a.qvxrec " + three + "\n5 500 b.qvxrec " + five + "\n");
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores (this computer).pending")));
}

// A pending file larger than any list of waiting wins is set aside whole,
// never read in part.
TEST_F(HighscoresTest, APendingFileTooLargeIsSetAside) {
    WriteSandbox("highscores.pending", "3 400 a.qvxrec " + Community(3) + "\n" + std::string(2u << 20, '#'));
    Configure();
    EXPECT_TRUE(WinsForTests().empty());
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
    EXPECT_TRUE(std::filesystem::exists(Sandbox("highscores.pending.unreadable")));
}

// Set aside for its size, it is told to the player, not only in the log.
TEST_F(HighscoresTest, APendingFileSetAsideIsToldToThePlayer) {
    WriteSandbox("highscores.pending", std::string(2u << 20, '#'));
    TakeFileNotes();
    Configure();
    const std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("are more than a list of them can be: the file is kept as"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("highscores.pending.unreadable"), std::string::npos) << notes[0];
}

TEST_F(HighscoresTest, UnreadPendingFileIsNeverDeleted) {
    WriteSandbox("highscores.pending", "3 400 a.qvxrec\n");
    // No backend at start: the file was not read, so it stays.
    HighscoresStart();
    HighscoresDropWaiting();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "3 400 a.qvxrec\n");
}

// A win leaves the pending file only on an answer that says the service
// stored it or refused it; every other answer keeps it, to be sent again a
// minute later, and Waiting runs says why.
TEST_F(HighscoresTest, AnswersSetTheStateTellThePageAndRetry) {
    Configure();
    mOpen = "r.qvxrec";
    struct Case {
        int status;
        UploadSaid said;
        const char* reason;
        int state;
        const char* outcome;
        const char* told;  // to the page ("" nothing)
        const char* why;   // in Waiting runs, for a win tried again
    };
    const Case cases[] = {
        {200, UploadSaid::kStored, "", 2, "kept, to be checked", "", ""},
        {202, UploadSaid::kRefused, "", 4, "refused", "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: IT DIDN'T KEEP IT", ""},
        {200, UploadSaid::kRefused, "too fast", 4, "refused", "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: TOO FAST", ""},
        {200, UploadSaid::kNothing, "", 0, "again in a minute", "",
         "the level-sharing service's answer couldn't be read"},
        {0, UploadSaid::kNothing, "", 0, "again in a minute", "", "the level-sharing service didn't answer"},
        {301, UploadSaid::kNothing, "", 0, "again in a minute", "",
         "the level-sharing service answered with an error (301)"},
        {401, UploadSaid::kNothing, "", 0, "again in a minute", "",
         "the level-sharing service answered with an error (401)"},
        {499, UploadSaid::kNothing, "too fast", 0, "again in a minute", "",
         "the level-sharing service answered with an error (499)"},
        {503, UploadSaid::kNothing, "", 0, "again in a minute", "",
         "the level-sharing service answered with an error (503)"},
    };
    mHost.updates = 1000;
    for (const Case& c : cases) {
        ResetHighscoresForTests();
        std::filesystem::remove(Sandbox("highscores.pending"));
        HighscoresStart();
        Won(12, 50);
        Record(12).state = 1;
        mLog.clear();
        mTold.clear();
        PostAnswerForTests(12, c.status, c.said, c.reason, "r.qvxrec");
        Update();
        EXPECT_EQ(Record(12).state, c.state) << c.status;
        char line[256];
        std::snprintf(line, sizeof line, "Highscores: sent the win of level 12: %d %s: %s", c.status, c.reason,
                      c.outcome);
        EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(mTold, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{}) << c.status;
        EXPECT_EQ(HighscoreRunOf(12).told, c.state == 4 ? Record(12).reason.c() : c.why) << c.status;
        if (c.state == 0) {
            EXPECT_EQ(Record(12).retryTime, 4000);
            EXPECT_EQ(HighscoreRunsWaiting().size(), 1u);
        }
        EXPECT_EQ(std::filesystem::exists(Sandbox("highscores.pending")), c.state == 0) << c.status;
        const std::string message = HighscoreMessage(12).c();
        if (c.state == 4) {
            EXPECT_EQ(message, "THE LEVEL SERVER DIDN'T TAKE YOUR TIME");
        }
        if (c.state == 2) {
            EXPECT_EQ(message, "YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
        }
    }
}

TEST_F(HighscoresTest, LaterAnswerWinsAndAnOlderRunsAnswerIsOnlyLogged) {
    Configure();
    mOpen = "new.qvxrec";
    Won(12, 50);
    PostAnswerForTests(12, 200, UploadSaid::kStored, "", "new.qvxrec");
    PostAnswerForTests(12, 200, UploadSaid::kRefused, "no", "new.qvxrec");
    Update();
    EXPECT_EQ(Record(12).state, 4);
    // The answer for a run that a newer win has replaced leaves the newer one.
    mOpen = "newer.qvxrec";
    Won(12, 40);
    PostAnswerForTests(12, 200, UploadSaid::kStored, "", "new.qvxrec");
    Update();
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(Record(12).recording, "newer.qvxrec");
    // An answer for a level without a record makes one; one that says
    // nothing (a send that was in flight when its win went) makes none.
    PostAnswerForTests(30, 200, UploadSaid::kStored, "", "x.qvxrec");
    PostAnswerForTests(31, 0, UploadSaid::kNothing, "", "y.qvxrec");
    Update();
    EXPECT_EQ(Record(30).state, 2);
    EXPECT_EQ(WinsForTests().count(31), 0u);
    EXPECT_EQ(HighscoresWaiting(), 1);
    EXPECT_TRUE(Logged("Highscores: an answer for level 31, which holds no win: 0 y.qvxrec"))
        << testing::PrintToString(mLog);
}

TEST_F(HighscoresTest, SenderWaitsForTheTokenAndTheFinishedRecordingThenRetriesAfterAMinute) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    fixture.Faults("{\"/api/v1/levels/12/runs\":{\"status\":500,\"body\":\"{}\",\"times\":1}}");
    Configure(fixture.Base());
    Recording("run.qvxrec", std::string("QVX\0rec", 7));
    mOpen = "run.qvxrec";
    const std::string sha = Community(12);
    Won(12, 77);
    mHost.updates = 10;
    Update();  // no token: nothing is sent
    mToken = "tok";
    Update();  // still being written
    EXPECT_EQ(Record(12).state, 0);
    mFinished = "run.qvxrec";
    // Checked first, on the level's file of the content won: sent with the
    // check's timer.
    mVerdict = PassedWin(76);
    mCheckPolls = 1;
    Update();
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(mChecked, std::vector<std::string>{"run.qvxrec on sandbox://COMMUNITY64\\12-" + sha + ".quorlet"});
    // The file changed while it is checked: what is sent is what was checked.
    Recording("run.qvxrec", "another run");
    Update();
    // Sent once the service serves the content it was won on.
    AwaitService(12);
    EXPECT_EQ(Record(12).state, 1);
    EXPECT_TRUE(Logged("Highscores: sending the win of level 12 (76 ticks, run.qvxrec, 7 bytes)"));
    ASSERT_TRUE(fixture.WaitRequests(1));
    for (int i = 0; i < 500 && Record(12).state == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Update();
    }
    EXPECT_EQ(Record(12).state, 0);
    const int due = Record(12).retryTime;
    EXPECT_EQ(due, 10 + 3000);
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 76 run.qvxrec " + sha + "\n");
    mHost.updates = due - 1;
    Update();
    EXPECT_EQ(Record(12).state, 0);
    // Checked again before it is sent again.
    mHost.updates = due;
    Update();
    Update();
    AwaitService(12);
    EXPECT_EQ(Record(12).state, 1);
    EXPECT_EQ(mChecked.size(), 2u);
    for (int i = 0; i < 500 && Record(12).state == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Update();
    }
    EXPECT_EQ(Record(12).state, 2);
    EXPECT_TRUE(Logged("Highscores: sent the win of level 12: 200 : kept, to be checked"));
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
    // Each send asked first what the service serves.
    EXPECT_EQ(fixture.Requests().size(), 4u);
    ASSERT_EQ(fixture.Uploads().size(), 1u);
    std::ifstream upload(fixture.Uploads()[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(upload), std::istreambuf_iterator<char>()), "another run");
}

// The stand-in service answering as a captive portal (a 200 page that is
// no answer of the service), a redirect, an error, a broken answer: the
// win stays in the pending file and is sent again a minute later, told in
// Waiting runs; only the answer that says it was stored ends it.
TEST_F(HighscoresTest, AnAnswerThatSaysNothingKeepsTheWinAndItIsSentAgain) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    fixture.Faults(
        "{\"/api/v1/levels/12/runs\":["
        "{\"status\":200,\"body\":\"<html><body>Sign in to the hotel's network</body></html>\"},"
        "{\"status\":301,\"location\":\"http://127.0.0.1:9/elsewhere\"},"
        "{\"status\":200,\"body\":\"{\\\"stored\\\":1}\"},"
        "{\"status\":404,\"body\":\"{\\\"error\\\":\\\"no such level\\\"}\"},"
        "{\"close\":true}]}");
    Configure(fixture.Base());
    mToken = "tok";
    Recording("run.qvxrec", "a recording");
    mOpen = mFinished = "run.qvxrec";
    Won(12, 77);
    mVerdict = PassedWin(77);
    const std::string pending = ReadSandbox("highscores.pending");
    const char* const told[] = {
        "the level-sharing service's answer couldn't be read", "the level-sharing service answered with an error (301)",
        "the level-sharing service's answer couldn't be read", "the level-sharing service answered with an error (404)",
        "the level-sharing service didn't answer"};
    int now = 10;
    for (const char* why : told) {
        SCOPED_TRACE(why);
        mHost.updates = now;
        Update();
        AwaitService(12);
        ASSERT_EQ(Record(12).state, 1);
        for (int i = 0; i < 500 && Record(12).state == 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Update();
        }
        EXPECT_EQ(Record(12).state, 0);
        EXPECT_EQ(Record(12).retryTime, now + 3000);
        EXPECT_EQ(ReadSandbox("highscores.pending"), pending);
        ASSERT_EQ(HighscoreRunsWaiting().size(), 1u);
        EXPECT_EQ(HighscoreRunsWaiting()[0].told, why);
        EXPECT_TRUE(mTold.empty()) << testing::PrintToString(mTold);
        now += 3000;
    }
    mHost.updates = now;
    Update();
    AwaitService(12);
    for (int i = 0; i < 500 && Record(12).state == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Update();
    }
    EXPECT_EQ(Record(12).state, 2);
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
    EXPECT_EQ(fixture.Uploads().size(), 1u);
}

// Plain http to another machine never gets the token: the win is held
// back with one line, kept in the pending file and not tried again.
TEST_F(HighscoresTest, PlainHttpToAnotherMachineHoldsTheWinBackWithOneLine) {
    Configure("http://192.0.2.1:9/api/v1");
    Recording("run.qvxrec", std::string("QVX\0rec", 7));
    mOpen = "run.qvxrec";
    mFinished = "run.qvxrec";
    mToken = "tok";
    Won(12, 77);
    mLog.clear();
    for (int update = 10; update < 20000; update += 500) {
        mHost.updates = update;
        Update();
        EXPECT_EQ(Record(12).state, 0);
    }
    const std::string line =
        "Highscores: the win of level 12 is held back: the level server is plain http to another machine, and the "
        "account and token go only over https or to this machine";
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), line), 1) << testing::PrintToString(mLog);
    EXPECT_EQ(mLog.size(), 1u) << testing::PrintToString(mLog);
    EXPECT_EQ(HighscoresWaiting(), 1);
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 77 run.qvxrec " + Community(12) + "\n");
}

// A name that can never be a recording's drops its win; a recording that
// can't be read now (not there, not the player's to read, empty) keeps it,
// tried again a minute later and told in Waiting runs.
TEST_F(HighscoresTest, StrangeNamesAreDroppedAndUnreadableRecordingsWait) {
    Configure();
    mToken = "tok";
    for (const char* name : {"../escape.qvxrec", "noext"}) {
        ResetHighscoresForTests();
        mOpen = name;
        Won(5, 10);
        mOpen = "";
        Update();
        EXPECT_EQ(Record(5).state, 3) << name;
        EXPECT_TRUE(Logged("Highscores: the win of level 5 isn't sent: its recording can't be read")) << name;
        EXPECT_EQ(mTold.back(), "This run can't be sent: its recording can't be read.") << name;
    }
    // (A folder stands for a file the player can't read: the tests may run
    // as root, who reads every file.)
    Recording("empty.qvxrec", "");
    std::filesystem::create_directories(mFolder + "/unreadable.qvxrec");
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {{"missing.qvxrec", "its recording can't be read now: no such file or directory"},
                          {"empty.qvxrec", "its recording can't be read now: it is empty"},
                          {"unreadable.qvxrec", "its recording can't be read now: is a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHighscoresForTests();
        mTold.clear();
        mChecked.clear();
        mHost.updates = 100;
        mOpen = c.name;
        Won(5, 10);
        mOpen = "";
        Update();
        EXPECT_EQ(Record(5).state, 0);
        EXPECT_EQ(Record(5).retryTime, 3100);
        EXPECT_EQ(HighscoreRunOf(5).told, c.why);
        EXPECT_TRUE(std::filesystem::exists(Sandbox("highscores.pending")));
        EXPECT_TRUE(mTold.empty());
        EXPECT_TRUE(mChecked.empty());
    }
    // Readable again: checked then.
    std::filesystem::remove(mFolder + "/unreadable.qvxrec");
    Recording("unreadable.qvxrec", "a recording");
    mHost.updates = 3100;
    Update();
    EXPECT_EQ(mChecked.size(), 1u);
}

// A run is sent only when the game's own check of it passed it whole, from
// the level's start, up to its win, on the content the game downloaded for
// the level, by the SHA-256 its recording names. A run the check finds no
// whole win is dropped and the player told why; one that isn't a play of
// the level's content is set aside (kept, never sent) and told.
TEST_F(HighscoresTest, ARunTheCheckDoesntPassIsToldAndNotSent) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    Configure(fixture.Base());
    mToken = "tok";
    struct Case {
        const char* what;
        std::string writeFailure;
        bool content;           // the level's file of the content won is there
        bool namedBySha256;     // the recording names its level by SHA-256
        std::string playedSha;  // the SHA-256 of the level the check read ("": the file's)
        RunVerdict verdict;
        int state;
        const char* why;
    };
    const Case cases[] = {
        {"its write failed", "the disk is full", true, true, "", PassedWin(5), 3,
         "its recording couldn't be written (the disk is full)"},
        {"from a save", "", true, true, "", FromSaveVerdict(), 3, "it didn't check from the level's start"},
        {"no win", "", true, true, "", NoWinVerdict(), 3, "its recording holds no win"},
        {"no content kept", "", false, true, "", PassedWin(5), 5,
         "the game no longer has the content of the level it was won on"},
        {"named by the older hash", "", true, false, "", PassedWin(5), 5,
         "its recording names its level only by the older 32-bit hash"},
        {"of other content", "", true, true, std::string(64, 'e'), PassedWin(5), 5,
         "it was played on other content than the level's"},
    };
    Recording("run.qvxrec", "a recording");
    int level = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++level;
        mLog.clear();
        mTold.clear();
        mWriteFailure = c.writeFailure;
        mOpen = "run.qvxrec";
        mFinished = c.writeFailure.empty() ? "run.qvxrec" : "";
        mContent = c.content ? std::string() : std::string(64, 'c');
        Won(level, 77);
        mNamedBySha256 = c.namedBySha256;
        mVerdict = c.verdict;
        mVerdict.levelSha256 = c.playedSha;
        Update();
        EXPECT_EQ(Record(level).state, c.state);
        const std::string how = c.state == 3 ? " isn't sent: " : " is set aside: ";
        EXPECT_TRUE(Logged("Highscores: the win of level " + std::to_string(level) + how + c.why))
            << testing::PrintToString(mLog);
        EXPECT_EQ(mTold, std::vector<std::string>{(c.state == 3 ? std::string("This run can't be sent: ")
                                                                : std::string("This run is set aside, not sent: ")) +
                                                  c.why + "."});
        EXPECT_EQ(HighscoreMessage(level).c(), std::string(""));
        if (c.state == 5) {
            EXPECT_EQ(HighscoreRunOf(level).told, c.why);
        }
    }
    mNamedBySha256 = true;
    // The set-aside runs stay in the pending file, and are never sent.
    EXPECT_EQ(HighscoresWaiting(), 3);
    EXPECT_EQ(ParsePending(ReadSandbox("highscores.pending")).size(), 3u);
    for (int i = 0; i < 3; ++i) Update();
    EXPECT_TRUE(fixture.Uploads().empty());
}

// A hand-written line for community level 12 with a genuine play of another
// level: an older game's line (the 32-bit hash of that level) is set aside
// at start; one naming the other level's content by SHA-256 has no file of
// that content downloaded for level 12, and is set aside before any check.
TEST_F(HighscoresTest, ALineForLevelTwelveSendsOnlyLevelTwelvesContent) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    Recording("novice.qvxrec", "a genuine play of another level");
    Community(12, "QVXL level twelve");
    const std::string other = LevelSha256("QVXL the other level");
    for (const std::string& line :
         {std::string("12 100 novice.qvxrec 2c164df2\n"), "12 100 novice.qvxrec " + other + "\n"}) {
        SCOPED_TRACE(line);
        ResetHighscoresForTests();
        WriteSandbox("highscores.pending", line);
        Configure(fixture.Base());
        mToken = "tok";
        mChecked.clear();
        for (int i = 0; i < 3; ++i) Update();
        EXPECT_EQ(Record(12).state, 5);
        EXPECT_TRUE(mChecked.empty());
        EXPECT_EQ(ReadSandbox("highscores.pending"), line);
    }
    EXPECT_TRUE(fixture.Uploads().empty());
}

// A waiting win goes only as the level the service serves for its id now:
// a line and a kept file that agree with each other but not with the
// service, a level the service no longer has, or a play whose own sharing
// ids name another level keep the win aside, send nothing, and are told.
TEST_F(HighscoresTest, AWinGoesOnlyAsTheLevelTheServiceServesForItsId) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    Configure(fixture.Base());
    mToken = "tok";
    Recording("run.qvxrec", "a recording");
    mOpen = mFinished = "run.qvxrec";
    RunVerdict otherIds = PassedWin(77);
    otherIds.levelId = 999;
    otherIds.sharingId = 4242;
    struct Case {
        const char* what;
        const char* served;  // what the service serves for the id (nullptr: nothing)
        RunVerdict verdict;
        const char* why;  // nullptr: sent
    };
    const Case cases[] = {
        {"other content served", "QVXL another level", PassedWin(77),
         "the level-sharing service's level %d is other content than the one it was won on"},
        {"nothing served", nullptr, PassedWin(77), "the level-sharing service no longer has level %d"},
        {"another level's ids", "", otherIds,
         "its recording names another level of the service (level 999, service id 4242)"},
        {"the level served", "", PassedWin(77), nullptr},
    };
    int level = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++level;
        mLog.clear();
        mTold.clear();
        const std::string content = "QVXL level " + std::to_string(level);
        mContent = Community(level, content);
        if (!c.served)
            std::filesystem::remove(mRoot + "/fixture/levels/" + std::to_string(level) + ".level");
        else if (*c.served)
            Serve(level, c.served);
        Won(level, 77);
        mVerdict = c.verdict;
        Settle(level);
        if (!c.why) {
            EXPECT_EQ(Record(level).state, 2) << testing::PrintToString(mLog);
            EXPECT_TRUE(mTold.empty()) << testing::PrintToString(mTold);
            continue;
        }
        char why[256];
        std::snprintf(why, sizeof why, c.why, level);
        EXPECT_EQ(Record(level).state, 5);
        EXPECT_TRUE(Logged("Highscores: the win of level " + std::to_string(level) + " is set aside: " + why))
            << testing::PrintToString(mLog);
        EXPECT_EQ(mTold, std::vector<std::string>{"This run is set aside, not sent: " + std::string(why) + "."});
        EXPECT_EQ(HighscoreRunOf(level).told, why);
    }
    ASSERT_EQ(fixture.Uploads().size(), 1u);
    mContent.clear();
    // Only the last case's run went.
    EXPECT_NE(fixture.Uploads()[0].find("/uploads/" + std::to_string(level) + "-"), std::string::npos)
        << fixture.Uploads()[0];
}

// A check that couldn't run, or ended without a verdict (the disk full, a
// failure of the check's own), decides nothing: the run waits, untold, and
// is checked again a minute later.
TEST_F(HighscoresTest, AnUndecidedCheckIsTriedAgainAMinuteLater) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    Configure(fixture.Base());
    mToken = "tok";
    Recording("run.qvxrec", "a recording");
    mOpen = mFinished = "run.qvxrec";
    Won(12, 77);
    mHost.updates = 10;
    mCheckStarts = false;
    Update();
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 couldn't be sent now (its check couldn't start): again in a minute"))
        << testing::PrintToString(mLog);
    RunVerdict undecided;
    undecided.undecided = true;
    undecided.why = "the game couldn't check it";
    undecided.detail = "FAILED run.qvxrec: the check's working files can't be noted";
    mCheckStarts = true;
    mVerdict = undecided;
    // A pass of other bytes than the recording's says nothing of it either.
    RunVerdict others = PassedWin(76);
    others.recordingSha256 = std::string(64, '0');
    for (const int now : {10 + 2999, 10 + 3000, 10 + 6000, 10 + 9000}) {
        EXPECT_EQ(Record(12).state, 0);
        mHost.updates = now;
        if (now == 10 + 6000) mVerdict = others;
        if (now == 10 + 9000) mVerdict = PassedWin(76);
        Update();
    }
    // Tried at its start, then after a minute, then after another, and one
    // more.
    EXPECT_EQ(mChecked.size(), 4u);
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 couldn't be sent now (the game couldn't check it: FAILED "
               "run.qvxrec: the check's working files can't be noted): again in a minute"));
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 couldn't be sent now (its check didn't name the recording it "
               "read): again in a minute"))
        << testing::PrintToString(mLog);
    AwaitService(12);
    EXPECT_EQ(Record(12).state, 1);
    EXPECT_TRUE(mTold.empty()) << testing::PrintToString(mTold);
    EXPECT_TRUE(fixture.WaitRequests(1));
}

// A recording whose level is still being played waits: its win is sent
// once its file holds it (a level left and resumed in one session leaves a
// file that holds the play before; that one is not judged).
TEST_F(HighscoresTest, NothingIsJudgedWhileTheRecordingIsBeingWritten) {
    Configure();
    mToken = "tok";
    Recording("run.qvxrec", "the play before the win");
    mOpen = "run.qvxrec";
    mFinished = "";
    Won(12, 77);
    for (int i = 0; i < 3; ++i) Update();
    EXPECT_TRUE(mChecked.empty());
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(HighscoreMessage(12).c(), std::string("Your run is checked when you leave."));
    mFinished = "run.qvxrec";
    Update();
    EXPECT_EQ(mChecked.size(), 1u);
}

TEST_F(HighscoresTest, TimesAndMessages) {
    const std::tuple<int, const char*> times[] = {
        {0, "0:00:00"}, {4567, "1:31:34"}, {179999, "59:59:98"}, {180000, "1:00:00:00"}, {3000, "1:00:00"}};
    for (const auto& [ticks, text] : times) EXPECT_EQ(std::string(HighscoreTime(ticks).c()), text) << ticks;

    EXPECT_EQ(std::string(HighscoreMessage(8).c()), "");
    Win& win = Record(8);
    win.ticks = 300;
    win.state = 0;
    win.retryTime = 99999;
    mToken = "t";
    mUser = "Ann";
    // Not checked yet: nothing is promised.
    EXPECT_EQ(std::string(HighscoreMessage(8).c()), "Your run is checked when you leave.");
    win.state = 2;
    EXPECT_EQ(std::string(HighscoreMessage(8).c()), "YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
    LevelTimes listed;
    listed.known = true;
    listed.entries.push_back({"aNN", 300, 0, "r"});
    SetTimesForTests(8, listed);
    EXPECT_EQ(std::string(HighscoreMessage(8).c()), "");
    win.ticks = 301;
    EXPECT_EQ(std::string(HighscoreMessage(8).c()), "YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
}

TEST_F(HighscoresTest, MessagesWrapAtWordsToTheWidth) {
    // Letters 6 wide, blanks 20.
    auto measure = [](const std::string& s) {
        float width = 0.0f;
        for (char c : s) width += c == ' ' ? 20.0f : 6.0f;
        return width;
    };
    EXPECT_TRUE(WrapHighscoreMessage("", 100.0f, measure).empty());
    EXPECT_EQ(WrapHighscoreMessage("LOG IN", 100.0f, measure), std::vector<std::string>{"LOG IN"});
    // "LOG IN" is 50 wide, "TO KEEP" 56, "YOUR TIME" 68, three words 82 or more.
    EXPECT_EQ(WrapHighscoreMessage("LOG IN TO KEEP YOUR TIME", 70.0f, measure),
              (std::vector<std::string>{"LOG IN", "TO KEEP", "YOUR TIME"}));
    EXPECT_EQ(WrapHighscoreMessage("ENORMOUSWORD X", 30.0f, measure), (std::vector<std::string>{"ENORMOUSWORD", "X"}));
}
