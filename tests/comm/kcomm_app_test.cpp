// Pending, FireAndForget and custom queries on a headless application, and
// the asset loader's progress over real queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/kesp_assetloader.h"
#include "engine/comm/kesp_comm.h"
#include "tests/comm/kcomm_support.h"

namespace {

using KComm::MarrowickQuery;
using KComm::QueryRef;

// Steps queries by hand through the application's update list, with no frame loop running. Pending
// objects wait there until their query's done flag is set and then run their completion. Custom
// queries also need the draw count to move, which DrawnFrame does without drawing anything.
class KCommApp : public kcomm_support::KCommTest {
protected:
    bool Listed(Object* object) { return mApp->mUpdateList.Find(object) != -1; }
    // One drawn frame as the frame loop counts it.
    void DrawnFrame() { ++mApp->mDrawCount; }
};

TEST_F(KCommApp, APendingOnADoneQueryFiresOnceInItsFirstUpdate) {
    QueryRef q = KComm::LevelSharing_GetTags(nullptr);
    ASSERT_TRUE(q->mDone.load());
    int calls = 0;
    bool killedBeforeCall = false;
    // Declared before the object is made, because the completion captures the variable by
    // reference and reads it when it runs.
    KComm::Pending* pending = nullptr;
    pending = new KComm::Pending(q,
                                 [&](QueryRef got) {
                                     ++calls;
                                     killedBeforeCall = pending->IsKilled();
                                     EXPECT_EQ(got.Get(), q.Get());
                                 },
                                 {}, {});
    mApp->mUpdateList.Add(pending);
    mApp->mUpdateList.Update();
    EXPECT_EQ(calls, 1);
    // The object is marked killed before its completion runs, so code in a completion must not
    // take the Pending for a live one.
    EXPECT_TRUE(killedBeforeCall);
    for (int i = 0; i < 5; ++i) mApp->mUpdateList.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Listed(pending));
}

// Waiting does not start a transfer: a query nobody sends stays at progress 0 for as long as it is
// updated.
TEST_F(KCommApp, APendingWaitsForDoneAndNeverSends) {
    QueryRef q(new MarrowickQuery);
    q->mURL = "http://127.0.0.1:1/never.jsp";
    int calls = 0;
    KComm::FireAndForget(q, [&calls](QueryRef) { ++calls; });
    ASSERT_EQ(mApp->mUpdateList.mCount, 1);
    for (int i = 0; i < 10; ++i) mApp->mUpdateList.Update();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(mHost.Transfers(), 0);
    EXPECT_EQ(mHost.mThreads.load(), 0);
    EXPECT_FLOAT_EQ(q->mProgress.load(), 0.0f);
    // The flag is set by hand in place of a sender; it is all that the Pending looks for.
    q->mDone = true;
    mApp->mUpdateList.Update();
    EXPECT_EQ(calls, 1);
    // An empty completion is skipped.
    QueryRef done = KComm::Ping({});
    KComm::FireAndForget(done, {});
    // There is nothing to compare afterwards: the check is that this update gets through with no
    // completion to call.
    mApp->mUpdateList.Update();
}

// The query never becomes done, so the object stays alive for all eight rounds.
TEST_F(KCommApp, APendingDrawsFromItsFifthUpdateOn) {
    QueryRef q(new MarrowickQuery);
    std::vector<int> drawnAt;
    int initialised = 0;
    KComm::Pending* pending = new KComm::Pending(
        q, {}, [&drawnAt](CPU* self) { drawnAt.push_back(self->mUpdateCount); },
        [&initialised](CPU*) { ++initialised; });
    mApp->AddCPU(pending);
    pending->Core_Initialize();
    EXPECT_EQ(initialised, 1);
    // Updates 0 to 7 done, a draw before each next update.
    for (int i = 0; i < 8; ++i) {
        pending->Core_Draw();
        pending->Core_Update();
    }
    EXPECT_EQ(drawnAt, (std::vector<int>{5, 6, 7}));
}

// Updates alone do not start the handler; a frame must have been drawn since the query was made.
// The user data also reaches the query only then.
TEST_F(KCommApp, ACustomQueryRunsItsHandlerAfterADrawnFrame) {
    int handled = 0;
    int userData = 0;
    QueryRef seen;
    QueryRef q = KComm::Custom(
        [&](QueryRef got) {
            ++handled;
            seen = got;
        },
        &userData);
    EXPECT_FALSE(q->mDone.load());
    for (int i = 0; i < 5; ++i) mApp->mUpdateList.Update();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(q->mUserData, nullptr);
    DrawnFrame();
    mApp->mUpdateList.Update();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(seen.Get(), q.Get());
    EXPECT_EQ(q->mUserData, &userData);
    EXPECT_EQ(q->mBuilder, KComm::TagOf(&KComm::Custom));
    EXPECT_TRUE(static_cast<bool>(q->mCustomHandler));
    EXPECT_FLOAT_EQ(q->mProgress.load(), 1.0f);
    // Running the handler brings the progress to 1 but does not finish the query. Until
    // FinishRemoteQuery is called, whoever waits for the done flag keeps waiting.
    EXPECT_FALSE(q->mDone.load());
    // The handler finishes it when it likes.
    KComm::FinishRemoteQuery(seen);
    EXPECT_TRUE(q->mDone.load());
    DrawnFrame();
    for (int i = 0; i < 3; ++i) mApp->mUpdateList.Update();
    EXPECT_EQ(handled, 1);
}

TEST_F(KCommApp, TheAssetLoaderTakesTheLeastProgressOfItsQueries) {
    AssetLoader loader;
    QueryRef a(new MarrowickQuery), b(new MarrowickQuery);
    a->mProgress = 0.7f;
    b->mProgress = 0.4f;
    loader.mQueries.Add(a);
    loader.mQueries.Add(b);
    EXPECT_FLOAT_EQ(loader.GetLoadComplete(), 0.4f);
    // A query finished on the placeholder host counts as complete.
    b = KComm::LevelSharing_GetTags(nullptr);
    // Assigning to b changed only the local reference. The list still holds the old query at 0.4,
    // so it is removed and the finished one added.
    loader.mQueries.Remove(1);
    loader.mQueries.Add(b);
    EXPECT_FLOAT_EQ(loader.GetLoadComplete(), 0.7f);
    // The loader reads the query's own progress, not the chain's.
    QueryRef behind(new MarrowickQuery);
    a->mNext = behind;
    // The new query behind a is at progress 0, which would pull the result down if the chain were
    // followed.
    EXPECT_FLOAT_EQ(loader.GetLoadComplete(), 0.7f);
}

}  // namespace
