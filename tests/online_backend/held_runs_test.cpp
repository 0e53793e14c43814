// What the pages are told of each community level's run the sender holds:
// waiting, checked, tried again later, held back for a safe address, sent,
// refused with its reason, given up.
#include <string>
#include <vector>

#include "game/levels/level_sha256.h"
#include "tests/online_backend/online_support.h"

using namespace online_support;

namespace {

class HeldRuns : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        mFolder = mHost.mRoot + "/sandbox/recordings";
        std::filesystem::create_directories(mFolder);
        std::ofstream(mFolder + "/run.qvxrec", std::ios::binary) << std::string("QVX\0rec", 7);
        mOpen = "run.qvxrec";
        mFinished = "run.qvxrec";
    }
    void Won(int level, int ticks) {
        WinFacts facts;
        facts.level = level;
        facts.ticks = ticks;
        // The content downloaded for the level, in the file of its own.
        const std::string bytes = "QVXL the level's bytes";
        facts.levelSha256 = LevelSha256(bytes);
        WriteSandbox("COMMUNITY64/" + std::to_string(level) + "-" + facts.levelSha256 + ".quorlet", bytes);
        HighscoreWon(facts);
    }
    // The one run held, as told.
    static RunOfLevel Only() {
        const std::vector<RunOfLevel> runs = HighscoreRuns();
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? RunOfLevel() : runs[0];
    }
};

}  // namespace

TEST_F(HeldRuns, EachStateOfARunIsTold) {
    UseBackend("http://127.0.0.1:9/api/v1");
    HighscoresStart();
    EXPECT_TRUE(HighscoreRuns().empty());
    mHost.updates = 1000;
    // Won, not signed in: it waits.
    Won(12, 50);
    RunOfLevel run = Only();
    EXPECT_EQ(run.level, 12);
    EXPECT_EQ(run.ticks, 50);
    EXPECT_EQ(run.state, 0);
    EXPECT_FALSE(run.checking || run.later || run.heldBack);
    // Signed in: its check runs.
    mToken = "tok";
    mCheckPolls = 5;
    gSender->Update();
    run = Only();
    EXPECT_TRUE(run.state == 0 && run.checking) << run.state;
    // The service failed it: tried again in a minute.
    ResetHighscoresForTests();
    HighscoresStart();
    Won(12, 50);
    WinsForTests()[12].state = 1;
    EXPECT_EQ(Only().state, 1);
    PostAnswerForTests(12, 503, UploadSaid::kNothing, "", "run.qvxrec");
    gSender->Update();
    run = Only();
    EXPECT_TRUE(run.state == 0 && run.later && !run.heldBack && !run.checking);
    // Kept by the service; refused with its reason; an answer that says
    // neither: tried again later.
    const struct {
        int status;
        UploadSaid said;
        const char* reason;
        int state;
        bool later;
    } answers[] = {{200, UploadSaid::kStored, "", 2, false},
                   {200, UploadSaid::kRefused, "too fast", 4, false},
                   {202, UploadSaid::kNothing, "", 0, true}};
    for (const auto& a : answers) {
        ResetHighscoresForTests();
        HighscoresStart();
        Won(12, 50);
        WinsForTests()[12].state = 1;
        PostAnswerForTests(12, a.status, a.said, a.reason, "run.qvxrec");
        gSender->Update();
        run = Only();
        EXPECT_EQ(run.state, a.state) << a.status;
        EXPECT_EQ(run.reason, a.reason) << a.status;
        EXPECT_EQ(run.later, a.later) << a.status;
        EXPECT_FALSE(run.heldBack || run.checking) << a.status;
    }
}

// A run held back for a safe address is told so, and every level's run
// comes in level order.
TEST_F(HeldRuns, ARunHeldBackIsToldAndRunsComeInLevelOrder) {
    UseBackend("http://192.0.2.1:9/api/v1");
    HighscoresStart();
    mToken = "tok";
    mHost.updates = 10;
    Won(30, 70);
    Won(4, 40);
    gSender->Update();
    const std::vector<RunOfLevel> runs = HighscoreRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].level, 4);
    EXPECT_EQ(runs[1].level, 30);
    for (const RunOfLevel& run : runs) {
        EXPECT_EQ(run.state, 0);
        EXPECT_TRUE(run.heldBack) << run.level;
        EXPECT_FALSE(run.later) << run.level;
    }
}
