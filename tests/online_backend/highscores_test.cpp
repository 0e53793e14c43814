#include <string>
#include <tuple>
#include <vector>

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
    void Won(int level, int ticks, bool died = false, bool test = false) {
        WinFacts facts;
        facts.level = level;
        facts.ticks = ticks;
        facts.died = died;
        facts.testPlay = test;
        facts.levelPath = "sandbox://downloaded.nubbo";
        facts.levelHash = mRecordedLevel;
        HighscoreWon(facts);
    }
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
        bool backend, test, folder, open;
        const char* line;
    };
    const Case cases[] = {
        {-1, true, false, true, true, "Highscores: the win of level -1 isn't sent: not a community level"},
        {0, true, false, true, true, "Highscores: the win of level 0 isn't sent: not a community level"},
        {4, false, false, true, true, "Highscores: the win of level 4 isn't sent: no backend"},
        {4, true, true, true, true, "Highscores: the win of level 4 isn't sent: a test play"},
        {4, true, false, false, true, "Highscores: the win of level 4 isn't sent: not recorded"},
        {4, true, false, true, false, "Highscores: the win of level 4 isn't sent: not recorded"},
    };
    for (const Case& c : cases) {
        ResetBackendForTests();
        if (c.backend) {
            UseBackend("http://127.0.0.1:9/api/v1");
        }
        mFolder = c.folder ? mHost.mRoot + "/sandbox/recordings" : "";
        mOpen = c.open ? "a.qvxrec" : "";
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
    Won(12, 4567);
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 (4567 ticks, run1.qvxrec) is to be sent once the level ends, "
               "after a login"));
    // With the content hash of the level won, whose copy is kept for the
    // check.
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 4567 run1.qvxrec 2c164df2\n");
    EXPECT_EQ(mKept, std::vector<std::string>{"sandbox://downloaded.nubbo"});
    ASSERT_NE(gSender, nullptr);
    EXPECT_EQ(mHost.added.size(), 1u);
    EXPECT_EQ(HighscoresWaiting(), 1);

    // A slower or equal win waits behind; a faster one replaces it.
    mToken = "tok";
    mOpen = "run2.qvxrec";
    mLog.clear();
    Won(12, 4567);
    EXPECT_EQ(mLog, std::vector<std::string>{"Highscores: the win of level 12 isn't sent: a faster one waits"});
    Won(12, 4566);
    EXPECT_TRUE(Logged("Highscores: the win of level 12 (4566 ticks, run2.qvxrec) is to be sent once the level ends"));
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 4566 run2.qvxrec 2c164df2\n");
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

TEST_F(HighscoresTest, PendingFileIsReadBackAndWrittenInLevelOrder) {
    WriteSandbox("highscores.pending",
                 "12 500 b.qvxrec 0000abcd\r\n3 400 a.qvxrec\nbad line\n0 1 z.qvxrec\n-1 2 "
                 "y.qvxrec\n5 6\n4294967299 9 far.qvxrec\n5 4294967296 long.qvxrec\n\n7 8 last.qvxrec");
    Configure();
    EXPECT_EQ(WinsForTests().size(), 3u);
    EXPECT_EQ(Record(12).recording, "b.qvxrec");
    EXPECT_EQ(Record(12).levelHash, 0xabcdu);
    EXPECT_EQ(Record(3).levelHash, 0u);
    EXPECT_EQ(Record(7).recording, "last.qvxrec");
    EXPECT_TRUE(
        Logged("Highscores: the win of level 3 (400 ticks, a.qvxrec) from an earlier session is still to be "
               "sent"));
    EXPECT_NE(gSender, nullptr);
    // Read back untouched; the next change writes the lines in level order.
    EXPECT_EQ(ReadSandbox("highscores.pending").substr(0, 3), "12 ");
    Record(7).state = 2;
    SavePending();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "3 400 a.qvxrec\n12 500 b.qvxrec 0000abcd\n");
    EXPECT_EQ(HighscoreMessage(3).c(), std::string("LOG IN TO KEEP YOUR TIME"));
    mToken = "t";
    EXPECT_EQ(HighscoreMessage(3).c(), std::string("Your run is checked when you leave."));

    HighscoresDropWaiting();
    EXPECT_TRUE(Logged("Highscores: the win of level 3 isn't sent: the player gave it up"));
    EXPECT_TRUE(Logged("Highscores: the win of level 12 isn't sent: the player gave it up"));
    EXPECT_EQ(HighscoresWaiting(), 0);
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
}

TEST_F(HighscoresTest, UnreadPendingFileIsNeverDeleted) {
    WriteSandbox("highscores.pending", "3 400 a.qvxrec\n");
    // No backend at start: the file was not read, so it stays.
    HighscoresStart();
    HighscoresDropWaiting();
    EXPECT_EQ(ReadSandbox("highscores.pending"), "3 400 a.qvxrec\n");
}

TEST_F(HighscoresTest, AnswersSetTheStateTellThePageAndRetry) {
    Configure();
    mOpen = "r.qvxrec";
    struct Case {
        int status;
        bool stored;
        const char* reason;
        int state;
        const char* outcome;
        const char* told;  // "" for nothing told
    };
    const Case cases[] = {
        {200, true, "", 2, "kept, to be checked", ""},
        {202, false, "", 3, "not kept: it couldn't count", ""},
        {200, false, "late", 3, "not kept: it couldn't count", ""},
        {0, false, "", 0, "again in a minute", ""},
        {401, false, "", 0, "again in a minute", ""},
        {429, false, "", 0, "again in a minute", ""},
        {503, false, "", 0, "again in a minute", ""},
        {500, false, "", 0, "again in a minute", ""},
        {499, false, "too fast", 4, "refused", "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: TOO FAST"},
        {201, false, "", 4, "refused", "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: ERROR 201"},
        {-1, false, "", 4, "refused", "THE LEVEL SERVER DIDN'T TAKE YOUR TIME: ERROR -1"},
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
        PostAnswerForTests(12, c.status, c.stored, c.reason, "r.qvxrec");
        Update();
        EXPECT_EQ(Record(12).state, c.state) << c.status;
        char line[256];
        std::snprintf(line, sizeof line, "Highscores: sent the win of level 12: %d %s: %s", c.status, c.reason,
                      c.outcome);
        EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(mTold, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{}) << c.status;
        if (c.state == 0) {
            EXPECT_EQ(Record(12).retryTime, 4000);
        }
        if (c.state == 4) {
            EXPECT_EQ(std::string(Record(12).reason.c()), *c.reason ? c.reason : "error " + std::to_string(c.status));
        }
        EXPECT_EQ(std::filesystem::exists(Sandbox("highscores.pending")), c.state == 0) << c.status;
        const std::string message = HighscoreMessage(12).c();
        if (c.state == 4) {
            EXPECT_EQ(message, "THE LEVEL SERVER DIDN'T TAKE YOUR TIME");
        }
        if (c.state == 3) {
            EXPECT_EQ(message, "");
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
    PostAnswerForTests(12, 200, true, "", "new.qvxrec");
    PostAnswerForTests(12, 400, false, "no", "new.qvxrec");
    Update();
    EXPECT_EQ(Record(12).state, 4);
    // The answer for a run that a newer win has replaced leaves the newer one.
    mOpen = "newer.qvxrec";
    Won(12, 40);
    PostAnswerForTests(12, 200, true, "", "new.qvxrec");
    Update();
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(Record(12).recording, "newer.qvxrec");
    // An answer for a level without a record makes one.
    PostAnswerForTests(30, 200, true, "", "x.qvxrec");
    Update();
    EXPECT_EQ(Record(30).state, 2);
}

TEST_F(HighscoresTest, SenderWaitsForTheTokenAndTheFinishedRecordingThenRetriesAfterAMinute) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    fixture.Faults("{\"/api/v1/levels/12/runs\":{\"status\":500,\"body\":\"{}\",\"times\":1}}");
    Configure(fixture.Base());
    Recording("run.qvxrec", std::string("QVX\0rec", 7));
    mOpen = "run.qvxrec";
    Won(12, 77);
    mHost.updates = 10;
    Update();  // no token: nothing is sent
    mToken = "tok";
    Update();  // still being written
    EXPECT_EQ(Record(12).state, 0);
    mFinished = "run.qvxrec";
    // Checked first, on the copy of its level: sent with the check's timer.
    mVerdict = PassedWin(76);
    mCheckPolls = 1;
    Update();
    EXPECT_EQ(Record(12).state, 0);
    EXPECT_EQ(mChecked, std::vector<std::string>{"run.qvxrec on " + mLevelCopy});
    // The file changed while it is checked: what is sent is what was checked.
    Recording("run.qvxrec", "another run");
    Update();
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
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 76 run.qvxrec 2c164df2\n");
    mHost.updates = due - 1;
    Update();
    EXPECT_EQ(Record(12).state, 0);
    // Checked again before it is sent again.
    mHost.updates = due;
    Update();
    Update();
    EXPECT_EQ(Record(12).state, 1);
    EXPECT_EQ(mChecked.size(), 2u);
    for (int i = 0; i < 500 && Record(12).state == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Update();
    }
    EXPECT_EQ(Record(12).state, 2);
    EXPECT_TRUE(Logged("Highscores: sent the win of level 12: 200 : kept, to be checked"));
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
    EXPECT_EQ(fixture.Requests().size(), 2u);
    ASSERT_EQ(fixture.Uploads().size(), 1u);
    std::ifstream upload(fixture.Uploads()[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(upload), std::istreambuf_iterator<char>()), "another run");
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
    EXPECT_EQ(ReadSandbox("highscores.pending"), "12 77 run.qvxrec 2c164df2\n");
}

TEST_F(HighscoresTest, UnreadableOrStrangeRecordingsAreDropped) {
    Configure();
    mToken = "tok";
    for (const char* name : {"missing.qvxrec", "../escape.qvxrec", "noext"}) {
        ResetHighscoresForTests();
        mOpen = name;
        Won(5, 10);
        mOpen = "";
        Update();
        EXPECT_EQ(Record(5).state, 3) << name;
        EXPECT_TRUE(Logged("Highscores: the win of level 5 isn't sent: its recording can't be read")) << name;
        EXPECT_EQ(mTold.back(), "This run can't be sent: its recording can't be read.") << name;
    }
    Recording("empty.qvxrec", "");
    ResetHighscoresForTests();
    mOpen = "empty.qvxrec";
    Won(5, 10);
    mOpen = "";
    Update();
    EXPECT_EQ(Record(5).state, 3);
}

// A run is sent only when the game's own check of it passed it whole, from
// the level's start, up to its win, on the content of the community level
// won; otherwise it is dropped at once, the player is told why, and nothing
// is claimed.
RunVerdict Older(RunVerdict verdict) {
    verdict.levelNamedBySha256 = false;
    return verdict;
}

TEST_F(HighscoresTest, ARunTheCheckDoesntPassIsToldAndNotSent) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok"});
    ASSERT_TRUE(fixture.Ready());
    Configure(fixture.Base());
    mToken = "tok";
    struct Case {
        const char* what;
        std::string writeFailure;
        uint32_t recordedLevel;  // the level the recording names
        uint32_t wonLevel;       // the level won (0: a pending line of an older game)
        uint32_t keptLevel;      // the level whose copy is kept
        bool checkStarts;
        RunVerdict verdict;
        const char* why;
    };
    const Case cases[] = {
        {"its write failed", "the disk is full", 1, 1, 1, true, PassedWin(5),
         "its recording couldn't be written (the disk is full)"},
        {"of another level", "", 2, 1, 1, true, PassedWin(5), "it was played on another level"},
        {"of an unknown level", "", 1, 0, 1, true, PassedWin(5),
         "the game doesn't know which level's content it was won on"},
        {"no copy of the level", "", 1, 1, 3, true, PassedWin(5), "the game kept no copy of its level to check it on"},
        {"from a save", "", 1, 1, 1, true, FromSaveVerdict(), "it didn't check from the level's start"},
        {"no win", "", 1, 1, 1, true, NoWinVerdict(), "its recording holds no win"},
        {"an older game's recording", "", 1, 1, 1, true, Older(PassedWin(5)),
         "its recording names its level only as an older game's did"},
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
        mRecordedLevel = c.wonLevel;
        Won(level, 77);
        if (c.wonLevel == 0) Record(level).levelHash = 0;
        mRecordedLevel = c.recordedLevel;
        mKeptLevel = c.keptLevel;
        mCheckStarts = c.checkStarts;
        mVerdict = c.verdict;
        Update();
        EXPECT_EQ(Record(level).state, 3);
        EXPECT_TRUE(Logged("Highscores: the win of level " + std::to_string(level) + " isn't sent: " + c.why))
            << testing::PrintToString(mLog);
        EXPECT_EQ(mTold, std::vector<std::string>{std::string("This run can't be sent: ") + c.why + "."});
        EXPECT_EQ(HighscoreMessage(level).c(), std::string(""));
    }
    EXPECT_EQ(HighscoresWaiting(), 0);
    EXPECT_FALSE(std::filesystem::exists(Sandbox("highscores.pending")));
    EXPECT_TRUE(fixture.Uploads().empty());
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
        Logged("Highscores: the win of level 12 couldn't be checked now (its check couldn't start): again "
               "in a minute"))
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
        Logged("Highscores: the win of level 12 couldn't be checked now (FAILED run.qvxrec: the check's "
               "working files can't be noted): again in a minute"));
    EXPECT_TRUE(
        Logged("Highscores: the win of level 12 couldn't be checked now (its check judged other bytes than the "
               "recording's): again in a minute"))
        << testing::PrintToString(mLog);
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
