// The cloud queue: collecting copies, the countdown, the sender, dispatch,
// kill, the enabled switch, and the places that feed, enable and flush it.

#include "engine/app/kesp_cloudqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/app_core/app_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drives the cloud queue from collecting a file to storing it, with a live TestApp behind it. Put
// hands copies to the queue in gCloudQueue, which sits in the app's update list and counts down as
// the list is updated. The end of the countdown, or a Dispatch, passes the queue to the sender,
// whose writes are read back from the host's store. gQueueSending is shared with the sender's
// thread, so a test waits for it to clear before it trusts the store. Every test starts with an
// empty store and the queue enabled.
class CloudQueueTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        Host().DeleteCloud("*.*");
        CloudQueue::Enable();
    }
    // The order matters: Kill comes first so that Dispatch finds nothing left to write, and the
    // store is emptied after the sender is done, so that a late write cannot turn up in the next
    // test. The app goes last among the queue's users because its update list holds a collecting
    // queue.
    void TearDown() override {
        CloudQueue::Kill();
        // Lets a running sender finish.
        CloudQueue::Dispatch(false);
        CloudQueue::Disable();
        mApp.reset();
        Host().DeleteCloud("*.*");
        AppTest::TearDown();
    }

    // The buffer is a local that is gone on return, so whatever a test later finds in the queue or
    // the store has to come from the queue's own copy. The bytes go in without a terminator.
    static void Put(const char* key, const std::string& text) {
        IOBuffer data;
        data.Copy(text.data(), static_cast<int>(text.size()));
        CloudQueue::Put(String(key), &data);
    }
    // The stored value of the key, or "<none>".
    static std::string Stored(const char* key) {
        std::vector<char> bytes;
        // The marker keeps a missing key apart from a key stored with no bytes, which would give
        // an empty string.
        if (!Host().GetCloud(key, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
    static size_t StoreSize() {
        std::vector<std::string> keys;
        Host().EnumCloud(keys);
        return keys.size();
    }
    // Runs the update list directly instead of the frame loop, so one call is one countdown step
    // and no clock is involved.
    void Updates(int n) {
        for (int i = 0; i < n; ++i) mApp->mUpdateList.Update();
    }
    // The pointer is handed on without being dereferenced here, so a test can ask about a queue
    // that Dispatch or Kill has already let go.
    bool Listed(Object* object) { return mApp->mUpdateList.Find(object) != -1; }
    // Bounded by wall time: a sender thread writes a few files.
    static bool WaitUntilSent() {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (CloudQueue::gQueueSending.load() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reads the flag once more rather than returning true, so a sender that hangs fails the
        // caller's assertion after 20 seconds instead of blocking the run.
        return !CloudQueue::gQueueSending.load();
    }

    std::unique_ptr<TestApp> mApp;
};

TEST_F(CloudQueueTest, ALaterCopyOfAFileReplacesTheEarlierOne) {
    Put("/saves/a.sav", "one");
    Put("/saves/b.sav", "b");
    Put("/saves/a.sav", "two");
    Put("/saves/a.sav", "three");
    // Keys that differ in letter case are different files.
    Put("/saves/A.sav", "upper");

    CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(Listed(queue));
    // Five copies make three entries. The replaced file keeps its first place, so a.sav stays at
    // index 0 although its last copy came after b.sav.
    ASSERT_EQ(queue->mEntries.mCount, 3);
    const char* order[] = {"/saves/a.sav", "/saves/b.sav", "/saves/A.sav"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(queue->mEntries.mItems[i]->mKey.c(), order[i]);
        // A replaced entry has to keep a hash that matches its key, just like one added once.
        EXPECT_EQ(queue->mEntries.mItems[i]->mHash, String(order[i]).GetHash());
    }
    EXPECT_EQ(StoreSize(), 0u);

    CloudQueue::Dispatch(false);
    EXPECT_EQ(Stored("/saves/a.sav"), "three");
    EXPECT_EQ(Stored("/saves/b.sav"), "b");
    EXPECT_EQ(Stored("/saves/A.sav"), "upper");
    EXPECT_EQ(StoreSize(), 3u);
}

TEST_F(CloudQueueTest, TheQueueKeepsItsOwnCopyOfTheBytes) {
    IOBuffer data;
    data.Copy("first", 5);
    CloudQueue::Put(String("/f"), &data);
    // Same length, different bytes: if the queue shared this buffer, the store would show "later".
    data.Copy("later", 5);
    CloudQueue::Dispatch(false);
    EXPECT_EQ(Stored("/f"), "first");
}

TEST_F(CloudQueueTest, TheCountdownWritesAfterTheGivenNumberOfUpdates) {
    // The wait after the second file is the larger of 500 - before and 100. With 450 updates gone
    // 50 are left, which is raised to 100; with 300 gone the 200 left stand.
    struct Case {
        int before;  // updates between the first and the second file
        int after;   // updates from the second file to the write
    };
    const Case cases[] = {
        {0, 500},    // a new queue waits 500 updates
        {300, 200},  // 200 left: a new file does not shorten the wait
        {450, 100},  // 50 left: a new file holds it at 100
        {499, 100},  // 1 left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The round before has written its files, and the zero store size checked below needs an
        // empty start.
        Host().DeleteCloud("*.*");
        Put("/first", "1");
        Updates(c.before);
        Put("/second", "2");
        CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
        ASSERT_NE(queue, nullptr);
        // Stops one update short of the write, so the countdown reads 1 and the queue is still
        // there. For the 450 case that is 100 - 99 = 1.
        Updates(c.after - 1);
        EXPECT_EQ(CloudQueue::gCloudQueue, queue);
        EXPECT_EQ(queue->mCountdown, 1);
        ASSERT_TRUE(WaitUntilSent());
        EXPECT_EQ(StoreSize(), 0u);

        // The last update takes the queue out of gCloudQueue at once, but its files may still be
        // on their way on the sender's thread, hence the wait before the store is read.
        Updates(1);
        EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
        ASSERT_TRUE(WaitUntilSent());
        EXPECT_EQ(Stored("/first"), "1");
        EXPECT_EQ(Stored("/second"), "2");
        // The next file starts a fresh queue.
        Put("/third", "3");
        ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
        EXPECT_EQ(CloudQueue::gCloudQueue->mCountdown, 500);
        EXPECT_EQ(CloudQueue::gCloudQueue->mEntries.mCount, 1);
        // Drops "/third"; otherwise the next round's first file would join this queue instead of
        // starting one at 500.
        CloudQueue::Kill();
    }
}

TEST_F(CloudQueueTest, ARunningSenderHoldsTheNextQueueBack) {
    Put("/a", "a");
    CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
    Updates(10);
    // Set by hand with no thread behind it, so the test decides exactly how long the sender
    // appears to run.
    CloudQueue::gQueueSending = true;
    Updates(600);
    // Ten updates had brought the count to 490. Reading 499 after 600 more shows that a running
    // sender pushes the countdown back to its start rather than pausing it or letting it run out.
    EXPECT_EQ(queue->mCountdown, 499);
    EXPECT_EQ(CloudQueue::gCloudQueue, queue);
    CloudQueue::gQueueSending = false;
    // 499 - 498 leaves 1, so the queue is still collecting here and goes out with the single
    // update that follows.
    Updates(498);
    EXPECT_EQ(CloudQueue::gCloudQueue, queue);
    Updates(1);
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    ASSERT_TRUE(WaitUntilSent());
    EXPECT_EQ(Stored("/a"), "a");
}

TEST_F(CloudQueueTest, NothingIsAcceptedOrWrittenWhileDisabled) {
    CloudQueue::Disable();
    Put("/refused", "x");
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    // A refused file must not leave an empty queue behind in the update list.
    EXPECT_EQ(mApp->mUpdateList.mCount, 0);
    // The host's entry point is refused as well, and tells its caller so.
    EXPECT_FALSE(GetAppHost().CloudQueuePut("/refused", "x", 1));
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);

    // A queue collected while enabled stays unwritten while disabled.
    CloudQueue::Enable();
    Put("/held", "h");
    CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
    CloudQueue::Disable();
    // More than the 500 updates a new queue waits, so the countdown is spent while writing is off.
    Updates(700);
    CloudQueue::Dispatch(false);
    // Dispatch leaves a disabled queue where it is. That differs from SendCloudQueue, which
    // deletes the queue it is given while disabled.
    EXPECT_EQ(CloudQueue::gCloudQueue, queue);
    EXPECT_EQ(StoreSize(), 0u);
    // Once enabled again the spent countdown writes it at the next update.
    CloudQueue::Enable();
    Updates(1);
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    ASSERT_TRUE(WaitUntilSent());
    EXPECT_EQ(Stored("/held"), "h");
}

TEST_F(CloudQueueTest, AQueueSentWhileDisabledIsDroppedUnwritten) {
    // Built by hand instead of through Put, so it is neither gCloudQueue nor in the update list,
    // and SendCloudQueue is what ends its life.
    auto* queue = new CloudQueue::CloudQueue;
    IOBuffer data;
    data.Copy("x", 1);
    queue->Push(String("/dropped"), &data);
    CloudQueue::Disable();
    CloudQueue::SendCloudQueue(queue);  // deletes it (the leak checker sees a leak otherwise)
    EXPECT_FALSE(CloudQueue::gQueueSending.load());
    EXPECT_EQ(StoreSize(), 0u);
    // A null queue is accepted and ignored.
    CloudQueue::SendCloudQueue(nullptr);
}

TEST_F(CloudQueueTest, NothingWithoutAnApplication) {
    // The queue is still enabled here, so the refusal comes from the missing app, whose update
    // list would have to run the countdown.
    mApp.reset();
    Put("/none", "x");
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    EXPECT_FALSE(GetAppHost().CloudQueuePut("/none", "x", 1));
}

TEST_F(CloudQueueTest, DispatchWritesAtOnce) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        Host().DeleteCloud("*.*");
        Put("/d1", "one");
        Put("/d2", "two");
        CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
        CloudQueue::Dispatch(threaded);
        EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
        // The queue may already be deleted at this point; its old address is used for the lookup
        // alone.
        EXPECT_FALSE(Listed(queue));
        if (threaded) {
            ASSERT_TRUE(WaitUntilSent());
        } else {
            // Without a thread the writing is finished when Dispatch returns, so the store can be
            // read with no wait.
            EXPECT_FALSE(CloudQueue::gQueueSending.load());
        }
        EXPECT_EQ(Stored("/d1"), "one");
        EXPECT_EQ(Stored("/d2"), "two");
    }
    // Nothing queued: nothing to do.
    CloudQueue::Dispatch(false);
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
}

TEST_F(CloudQueueTest, KillDropsTheQueueUnwritten) {
    Put("/killed", "k");
    CloudQueue::CloudQueue* queue = CloudQueue::gCloudQueue;
    CloudQueue::Kill();
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    EXPECT_FALSE(Listed(queue));
    // Past the 500 updates of a fresh queue, so a killed queue still being counted down would have
    // written by now.
    Updates(600);
    CloudQueue::Dispatch(false);
    EXPECT_EQ(Stored("/killed"), "<none>");
    // A later file starts a new queue.
    Put("/after", "a");
    ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
    CloudQueue::Dispatch(false);
    EXPECT_EQ(Stored("/after"), "a");
    EXPECT_EQ(Stored("/killed"), "<none>");
}

TEST_F(CloudQueueTest, TheUpdateListFreesACollectingQueue) {
    Put("/x", "x");
    // Freeing the list destroys the queue in it, and gCloudQueue has to be cleared with it;
    // otherwise the next Put would add to a freed object.
    mApp->mUpdateList.Free();
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    Put("/y", "y");
    ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
    // One entry, not two: "/x" went with the freed queue.
    EXPECT_EQ(CloudQueue::gCloudQueue->mEntries.mCount, 1);
}

TEST_F(CloudQueueTest, CommittedFilesReachTheCloudStore) {
    struct Case {
        const char* path;
        bool autoCloud;
        const char* key;  // null: not copied
    };
    // A sandbox path loses its scheme and keeps one leading slash as its key, while a cloud path
    // is the key as it stands. The other three are left out for different reasons: the app's
    // switch is off, the directory is named .nocloud, and the scheme is cache.
    const Case cases[] = {
        {"sandbox://saves/slot1.sav", true, "/saves/slot1.sav"},
        {"cloud://levels/mine.lvl", true, "cloud://levels/mine.lvl"},
        {"sandbox://saves/slot2.sav", false, nullptr},
        {"sandbox://cache.nocloud/c.dat", true, nullptr},
        {"cache://c.dat", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Host().DeleteCloud("*.*");
        mApp->mAutoCloud = c.autoCloud;
        IOBuffer file;
        file.Copy("payload", 7);
        ASSERT_TRUE(file.CommitFile(c.path));
        // The local file is written in each case, whether or not a copy goes to the queue.
        EXPECT_EQ(ReadText(Real(c.path)), "payload");
        EXPECT_EQ(StoreSize(), 0u);  // not before the queue is written
        CloudQueue::Dispatch(false);
        if (c.key) {
            EXPECT_EQ(Stored(c.key), "payload");
            EXPECT_EQ(StoreSize(), 1u);
        } else {
            EXPECT_EQ(StoreSize(), 0u);
        }
    }
}

TEST_F(CloudQueueTest, TheStagedSaveEndsWithTheQueueWritten) {
    mApp->LoadSettings();
    mApp->mAutoCloud = true;
    Put("/queued.dat", "before");
    // This file is committed in the middle of the save, so the save has to write the queue after
    // the callback has run, or the copy would be left behind.
    mApp->mOnSave = [] {
        IOBuffer file;
        file.Copy("saved", 5);
        file.CommitFile("sandbox://saves/game.sav");
    };
    gApp_SaveEverything();
    // The store is read below without waiting for a sender, so the save must have finished the
    // writing itself by the time it returns.
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    EXPECT_EQ(Stored("/queued.dat"), "before");
    EXPECT_EQ(Stored("/saves/game.sav"), "saved");
    // The settings file is itself copied to the store, under its sandbox key.
    EXPECT_NE(Stored("/settings.txt").find("AutoCloud=true"), std::string::npos);
    EXPECT_EQ(ReadText(Real("sandbox://saves/game.sav")), "saved");
}

TEST_F(CloudQueueTest, AStagedSaveDuringASendKeepsTheNewestCopy) {
    // A slow sender: many files, a pause after each, the contested one last.
    for (int i = 0; i < 60; ++i) Put(("/filler" + std::to_string(i)).c_str(), "f");
    Put("/slot.sav", "old");
    CloudQueue::Dispatch(true);
    // The first queue has been handed to the sender, so this copy starts a second queue and does
    // not replace the old one.
    Put("/slot.sav", "new");
    // The save has to let the running sender finish before it writes the second queue. Otherwise
    // the sender's last file, "old", could land on top of "new".
    gApp_SaveEverything();
    EXPECT_FALSE(CloudQueue::gQueueSending.load());
    EXPECT_EQ(Stored("/filler59"), "f");
    EXPECT_EQ(Stored("/slot.sav"), "new");
}

// Answers whether a cloud store exists as told.
class CloudSwitchHost : public AppHost {
public:
    bool HasCloud() override { return mHasCloud; }
    bool mHasCloud = true;
};

TEST_F(CloudQueueTest, TheLoadersCompletionEnablesTheQueueWhenThereIsACloud) {
    for (bool hasCloud : {true, false}) {
        SCOPED_TRACE(hasCloud);
        CloudSwitchHost host;
        host.mHasCloud = hasCloud;
        // The host is a local of the round, and the waits at the round's end keep the background
        // threads from outliving it.
        ScopedHost scoped(&host);
        // Switched off before each round, so that an enabled state seen later comes from this
        // loader.
        CloudQueue::Disable();
        mApp->mLoaded = false;
        mApp->mBackgroundLoaded = false;
        // Watches the loader's shared state without keeping it alive; it expires when the last
        // owner has let go, the asset threads included.
        std::weak_ptr<AssetLoader::Shared> shared;
        {
            AssetLoader loader;
            shared = loader.mShared;
            mApp->mAssetLoader = &loader;
            loader.Initialize();
            // Starting the loader is not enough; the switch is thrown on completion.
            EXPECT_FALSE(CloudQueue::gEnabled.load());
            const auto end = Clock::now() + std::chrono::seconds(20);
            while (!mApp->mLoaded && Clock::now() < end) {
                // The app's loop is not running here, so the test pumps the loader itself until
                // the app counts as loaded.
                loader.Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(mApp->mLoaded);
            EXPECT_EQ(CloudQueue::gEnabled.load(), hasCloud);
        }
        // The background load and the asset threads end before the next round.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while ((!mApp->mBackgroundLoaded || !shared.expired()) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(mApp->mBackgroundLoaded);
        ASSERT_TRUE(shared.expired());
    }
}

}  // namespace
