// The asset loader's stages, mailbox, progress and completion over a test
// application whose custom loads record what ran where and when.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/audio/kesp_sound.h"
#include "engine/platform/render_gl.h"
#include "engine/platform/sound_core.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

using Clock = std::chrono::steady_clock;

// One step of a load, with the thread and the time, so that tests can check where it ran and what
// it overlapped.
struct Event {
    std::string what;
    std::thread::id thread;
    Clock::time_point at;
};

// CustomLoad may run on asset threads as well as on the main thread, so the events are written and
// read under the lock.
class LoaderApp : public App {
public:
    void CustomLoad(String name) override {
        Record(std::string("start ") + name.c());
        // The sleep lies between the two records, so loads that run side by side show up as
        // interleaved events.
        if (loadMS > 0) std::this_thread::sleep_for(std::chrono::milliseconds(loadMS));
        Record(std::string("end ") + name.c());
    }
    void DrawLoadingScreen(int stage) override { screens.push_back(stage); }
    void LoadComplete() override { ++completions; }
    void LoadBackground() override {}

    void Record(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back({what, std::this_thread::get_id(), Clock::now()});
    }
    // Returns a copy, so the caller can walk it after the lock is released.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> hold(lock);
        return events;
    }
    // Gives the first match, or null if there is none. The pointer leads into the vector and a
    // later Record may move the elements, so call this only once loading is over.
    const Event* Find(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock);
        for (const Event& e : events)
            if (e.what == what) return &e;
        return nullptr;
    }

    int loadMS = 0;
    // The stage numbers in the order they were passed to DrawLoadingScreen.
    std::vector<int> screens;
    int completions = 0;
    std::mutex lock;
    std::vector<Event> events;
};

class LoaderTest : public ::testing::Test {
protected:
    // The body runs before the app and the tracked list are destroyed, which is what makes waiting
    // here useful. Each wait gives up after 1000 naps of 2 ms, about two seconds, so a stuck
    // thread can't hang the run.
    ~LoaderTest() override {
        // The background-load thread of a completion touches the application,
        // and asset threads outlive their loader briefly: let them finish.
        for (int i = 0; i < 1000 && app.mLoaded && !app.mBackgroundLoaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (const auto& shared : tracked)
            for (int i = 0; i < 1000 && !shared.expired(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Keeps only a weak pointer, so tracking doesn't prolong the shared state's life; it expires
    // when the last owner lets go. Returning the loader allows Initialize to be chained on.
    AssetLoader& Track(AssetLoader& loader) {
        tracked.push_back(loader.mShared);
        return loader;
    }

    // A kind-0 asset in the current stage (the loader has no adder for it).
    AssetLoader::Asset* Custom(AssetLoader& loader, const char* name, bool threaded) {
        // The loader's list shares ownership, so the raw pointer returned at the end stays valid
        // while the asset is queued.
        auto asset = std::make_shared<AssetLoader::Asset>();
        asset->mKind = AssetLoader::kCustom;
        asset->mFileName = name;
        asset->mFlags = threaded ? AssetLoader::kThreaded : 0;
        // The stage is fixed at queueing time. An AddNull afterwards raises mNextStage, so only
        // assets queued later land behind the barrier.
        asset->mStage = static_cast<uint32_t>(loader.mNextStage);
        loader.mAssets.push_back(asset);
        return asset.get();
    }

    // An asset of any kind in the current stage.
    AssetLoader::Asset* Queue(AssetLoader& loader, uint8_t kind, void* object, const char* name) {
        // Starts as an unthreaded custom asset and then gets its real kind and object. The caller
        // may still change fields through the result, as long as that happens before Initialize.
        AssetLoader::Asset* asset = Custom(loader, name, false);
        asset->mKind = kind;
        asset->mObject = object;
        return asset;
    }

    // Runs loader updates every 2 ms until the application is loaded.
    bool RunUntilLoaded(AssetLoader& loader, int maxMS = 5000) {
        // Updates run on the calling thread, which is how unthreaded custom loads get served
        // there. The limit counts naps, so 5000 means at most 2500 updates. If mLoaded is still
        // set from an earlier round, no update runs at all.
        for (int waited = 0; waited < maxMS && !app.mLoaded; waited += 2) {
            loader.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return app.mLoaded;
    }

    LoaderApp app;
    std::vector<std::weak_ptr<AssetLoader::Shared>> tracked;
};

TEST_F(LoaderTest, AddNullRaisesTheStageTwice) {
    AssetLoader loader;
    // Null objects do no harm here, because the loader is never initialized and nothing gets
    // loaded.
    AssetLoader::Asset* first = loader.Add(static_cast<Sound*>(nullptr), "a");
    AssetLoader::Asset* barrier = loader.AddNull();
    AssetLoader::Asset* second = loader.Add(static_cast<SoundLoop*>(nullptr), "b");
    EXPECT_EQ(first->mStage, 0u);
    EXPECT_EQ(first->mKind, AssetLoader::kSound);
    // AddNull raises the stage once before the barrier and once after it: the first sound has 0,
    // the barrier 1 and the next sound 2.
    EXPECT_EQ(barrier->mStage, 1u);
    EXPECT_EQ(barrier->mKind, AssetLoader::kBarrier);
    EXPECT_EQ(second->mStage, 2u);
    EXPECT_EQ(second->mKind, AssetLoader::kSoundLoop);
    EXPECT_STREQ(second->mFileName.c(), "b");
    EXPECT_EQ(loader.mNextStage, 2);
}

TEST_F(LoaderTest, OnlyTheFinalBarrierCompletesAfterItsStage) {
    // On the heap because the application's pointer to it is under test: completion clears that
    // pointer and marks the loader killed, but the object stays usable until the delete below.
    auto* loader = new AssetLoader;
    app.mAssetLoader = loader;
    Track(*loader).Initialize();
    EXPECT_EQ(gLoader, loader);
    // Nothing was added by hand, so this single asset is the final barrier that Initialize queues
    // itself.
    ASSERT_EQ(loader->mAssets.size(), 1u);
    EXPECT_EQ(loader->mAssets[0]->mStage, AssetLoader::kFinalStage);
    EXPECT_EQ(loader->mTotal, 1.0f);
    // The barrier waits until the first update raises the stage to its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(loader->Pending(), 1);
    EXPECT_EQ(loader->Stage(), 0u);
    loader->Update();
    EXPECT_EQ(loader->Stage(), AssetLoader::kFinalStage);
    // The first update only raises the stage; completion takes a later one, after the barrier's
    // thread has finished.
    EXPECT_FALSE(app.mLoaded);
    // Both values are the opposite of what completion leaves behind, so the checks below can't
    // pass by accident.
    app.mTimingReset = false;
    app.mUpdatesDone = 40;
    ASSERT_TRUE(RunUntilLoaded(*loader));
    // Completion restarts the frame timing and runs the background load.
    EXPECT_TRUE(app.mTimingReset);
    EXPECT_EQ(app.mUpdatesDone, 0);
    for (int i = 0; i < 1000 && !app.mBackgroundLoaded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(app.mBackgroundLoaded);
    EXPECT_EQ(loader->Stage(), AssetLoader::kNoStage);
    EXPECT_EQ(app.mAssetLoader, nullptr);
    EXPECT_TRUE(loader->IsKilled());
    EXPECT_EQ(app.completions, 1);
    // Draw is never called in this test, so the 2 sent at completion is the only screen.
    EXPECT_EQ(app.screens, std::vector<int>{2});
    // Once loaded, further updates do nothing.
    loader->Update();
    EXPECT_EQ(app.completions, 1);
    delete loader;
    EXPECT_EQ(gLoader, nullptr);
}

TEST_F(LoaderTest, BarrierHoldsTheSecondGroupBack) {
    // Long enough that the second group would start within the first group's 30 ms if the barrier
    // didn't hold it.
    app.loadMS = 30;
    AssetLoader loader;
    Custom(loader, "a1", true);
    Custom(loader, "a2", true);
    loader.AddNull();
    Custom(loader, "b1", true);
    Custom(loader, "b2", true);
    Track(loader).Initialize();
    ASSERT_TRUE(RunUntilLoaded(loader));
    Clock::time_point firstGroupEnd{};
    for (const char* a : {"end a1", "end a2"}) {
        const Event* e = app.Find(a);
        ASSERT_NE(e, nullptr) << a;
        // Keeps the later of the two ends, since the second group must wait for the slower asset
        // too.
        firstGroupEnd = std::max(firstGroupEnd, e->at);
        EXPECT_NE(e->thread, std::this_thread::get_id());
    }
    for (const char* b : {"start b1", "start b2"}) {
        const Event* e = app.Find(b);
        ASSERT_NE(e, nullptr) << b;
        EXPECT_GT(e->at, firstGroupEnd) << b;
    }
}

TEST_F(LoaderTest, NothingDrawnLoadsEveryAssetOnOneThreadInQueueOrder) {
    // Resets the global flag even when an ASSERT leaves the test early. It is declared before the
    // loader, so the loader is destroyed while the flag is still set.
    struct Drawless {
        Drawless() { Render::gDrawless = true; }
        ~Drawless() { Render::gDrawless = false; }
    } drawless;
    AssetLoader loader;
    Custom(loader, "a1", true);
    Custom(loader, "a2", true);
    loader.AddNull();
    Custom(loader, "b1", true);
    Custom(loader, "b2", true);
    Track(loader).Initialize();
    ASSERT_TRUE(RunUntilLoaded(loader));
    const std::vector<Event> events = app.Events();
    // Within a group this order is certain only because a single thread does the work.
    const std::vector<std::string> order = {"start a1", "end a1", "start a2", "end a2",
                                            "start b1", "end b1", "start b2", "end b2"};
    ASSERT_EQ(events.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(events[i].what, order[i]);
        EXPECT_EQ(events[i].thread, events[0].thread) << order[i];
    }
    // Even then the work stays off the main thread.
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
}

TEST_F(LoaderTest, MainThreadLoadsAreServedOneAfterTheOther) {
    AssetLoader loader;
    Custom(loader, "m1", false);
    Custom(loader, "m2", false);
    Track(loader).Initialize();
    ASSERT_TRUE(RunUntilLoaded(loader));
    // Either asset may come first, so the checks take the name from the start event, cutting off
    // the six characters of "start ", and expect the matching end right after it.
    std::vector<Event> events = app.Events();
    ASSERT_EQ(events.size(), 4u);
    // Each runs whole on the main thread before the next one starts.
    EXPECT_EQ(events[0].what.substr(0, 6), "start ");
    EXPECT_EQ(events[1].what, "end " + events[0].what.substr(6));
    EXPECT_EQ(events[2].what.substr(0, 6), "start ");
    EXPECT_EQ(events[3].what, "end " + events[2].what.substr(6));
    EXPECT_NE(events[0].what, events[2].what);
    for (const Event& e : events) EXPECT_EQ(e.thread, std::this_thread::get_id());
}

TEST_F(LoaderTest, ProgressCountsTheLastTenAsDone) {
    // The final barrier adds one to the total, and ten assets count as done from the start. 49
    // queued make 50, so 10/50 is 0.2; 10 queued make 11, so 10/11. With 8 the total is 9 and the
    // result is capped at 1.
    struct Case {
        int queued;  // before the final barrier
        float want;
    } cases[] = {{49, 0.2f}, {8, 1.0f}, {9, 1.0f}, {10, 1.0f - 1.0f / 11.0f}};
    for (const Case& c : cases) {
        AssetLoader loader;
        // In a late stage, so that nothing finishes meanwhile.
        loader.mNextStage = 1000;
        // The kind is changed to one without anything to load, so the null stream is never used.
        for (int i = 0; i < c.queued; ++i)
            loader.Add(static_cast<SoundStream*>(nullptr), "x")->mKind = AssetLoader::kNothing;
        Track(loader).Initialize();
        EXPECT_NEAR(loader.GetLoadComplete(), c.want, 1e-6) << c.queued;
    }
    AssetLoader loader;
    EXPECT_EQ(loader.GetLoadComplete(), 1.0f);  // nothing queued yet
    // With no assets queued, the progress of a pending query is what GetLoadComplete reports, so
    // 0.3 replaces the 1.0 seen just before.
    SmartPointer<KComm::MarrowickQuery> query(new KComm::MarrowickQuery);
    query->mProgress = 0.3f;
    loader.mQueries.Add(query);
    EXPECT_FLOAT_EQ(loader.GetLoadComplete(), 0.3f);
    EXPECT_EQ(loader.GetStatus(), "");
}

TEST_F(LoaderTest, LoadingScreenGetsOneThenZeroThenTwo) {
    AssetLoader loader;
    Track(loader).Initialize();
    loader.Draw();
    loader.Draw();
    ASSERT_TRUE(RunUntilLoaded(loader));
    // The first Draw sends 1, the second 0, and completion adds the 2.
    EXPECT_EQ(app.screens, (std::vector<int>{1, 0, 2}));
}

TEST_F(LoaderTest, ThreadsOfAGoneLoaderEndWithoutLoading) {
    {
        AssetLoader loader;
        // With this barrier in front, both assets get stage 2 while the loader still stands at 0.
        loader.AddNull();
        Custom(loader, "late", true);
        Custom(loader, "mail", false);
        Track(loader).Initialize();
        // The first group is the barrier; the update that would release the
        // rest never comes.
    }
    // Gives the threads time to notice that the loader is gone; a load started by mistake would
    // have recorded its event by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(app.Events().empty());
    EXPECT_EQ(gLoader, nullptr);
}

TEST_F(LoaderTest, GoneLoaderReleasesAThreadWaitingOnTheMailbox) {
    {
        AssetLoader loader;
        // An unthreaded load needs an update on the main thread to serve it, and none is called
        // here. Its thread can therefore only end if the loader's destruction releases it.
        Custom(loader, "mail", false);
        Track(loader).Initialize();
        // Let the thread post to the mailbox, then drop the loader unserved.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(app.Events().empty());
}

// Marks itself loaded as a real bundle would. The counter is atomic because the load may run on
// another thread than the check.
struct CountingBundle : SpriteBundle {
    void Load() override {
        ++loads;
        mLoaded = 1;
    }
    std::atomic<int> loads{0};
};

// The using line keeps the base class's other Load overloads visible, which the override below
// would otherwise hide.
struct CountingSprite : Sprite {
    using Sprite::Load;
    bool Load(String file, int format, bool flag) override {
        ++loads;
        lastFile = file.c();
        lastFormat = format;
        // Reports failure, so the test also shows that a failed load counts as done and doesn't
        // hold up completion.
        return false;
    }
    std::atomic<int> loads{0};
    std::string lastFile;
    int lastFormat = 0;
};

struct CountingStream : SoundStream {
    bool Load(String file) override {
        ++loads;
        return false;
    }
    std::atomic<int> loads{0};
};

TEST_F(LoaderTest, ReloadSkipsLoadedObjectsButCountsThemDone) {
    // Without reload every object is loaded, even one already marked as loaded. With reload the
    // marked ones are skipped and only the fresh ones load.
    for (bool reload : {false, true}) {
        CountingBundle fresh, loadedBundle;
        loadedBundle.mLoaded = 1;
        CountingSprite sprite, loadedSprite;
        loadedSprite.mLoaded = true;
        Image image(2, 2);
        CountingStream stream, loadedStream;
        // A nonzero voice makes the stream count as loaded. The 99 belongs to no real voice, so it
        // is set back to 0 before the stream is destroyed.
        loadedStream.mVoice = 99;
        // A texture id is loaded when it is not -1; a missing file gives -1.
        int texture = 5;
        {
            AssetLoader loader;
            loader.mReload = reload;
            loader.Add(&fresh);
            loader.Add(&loadedBundle);
            Queue(loader, AssetLoader::kSprite, &sprite, "pics/a");
            Queue(loader, AssetLoader::kSprite, &loadedSprite, "pics/b");
            Queue(loader, AssetLoader::kImage, &image, "no-such-picture");
            // An asset without an object has nothing to load, yet it must still be counted off.
            Queue(loader, AssetLoader::kSprite, nullptr, "none");
            Queue(loader, AssetLoader::kTexture, &texture, "no-such-texture");
            loader.Add(&stream, "music/a");
            loader.Add(&loadedStream, "music/b");
            Track(loader).Initialize();
            ASSERT_TRUE(RunUntilLoaded(loader)) << reload;
            // Loaded, skipped, failed and null assets have all been counted off by now.
            EXPECT_EQ(loader.Pending(), 0);
        }
        EXPECT_EQ(fresh.loads, 1) << reload;
        EXPECT_EQ(loadedBundle.loads, reload ? 0 : 1) << reload;
        EXPECT_EQ(sprite.loads, 1) << reload;
        EXPECT_EQ(sprite.lastFile, "pics/a");
        EXPECT_EQ(sprite.lastFormat, 8888);
        EXPECT_EQ(loadedSprite.loads, reload ? 0 : 1) << reload;
        EXPECT_EQ(stream.loads, 1) << reload;
        EXPECT_EQ(loadedStream.loads, reload ? 0 : 1) << reload;
        loadedStream.mVoice = 0;
        // A failed load empties the image; a skipped one leaves it alone.
        EXPECT_EQ(image.mPixels != nullptr, reload) << reload;
        EXPECT_EQ(texture, reload ? 5 : -1) << reload;
        EXPECT_STREQ(app.GetLoadStatus().c(), "Done!");
        // Ready for the next round.
        app.mLoaded = false;
        // The status follows mLoaded: "Done!" while it is set, empty once it is cleared.
        EXPECT_STREQ(app.GetLoadStatus().c(), "");
        // The background thread must finish before its flag is cleared, or it could set the flag
        // during the next round and make that round's wait end too early.
        for (int i = 0; i < 1000 && !app.mBackgroundLoaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app.mBackgroundLoaded = false;
    }
}

// From here on no thread can start: the stack every new one asks for is
// larger than any address space.
void NoThreadCanStart() {
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // 1 << 47 bytes are 128 TiB. Setting the size works, and the failure comes only when a thread
    // is created and its stack can't be mapped.
    pthread_attr_setstacksize(&huge, static_cast<size_t>(1) << 47);
    // Changes the default for the whole process, which std::thread uses too, so this is called
    // only inside death-test children.
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
}

// Sounds whose threads can't start stay silent, told in one line; loading
// still completes.
TEST_F(LoaderTest, SoundsWithoutAThreadAreToldOnceAndLoadingCompletes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test matches stderr only, so stdout is redirected there after a flush that gets
    // rid of earlier output. The count is 2 because the kNothing asset and the final barrier are
    // no sounds. The pattern is anchored at both ends, so a second message would fail it. _exit
    // skips the destructors, hence the flush of all streams just before it.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            NoThreadCanStart();
            Sound sound;
            SoundLoop loop;
            AssetLoader loader;
            loader.Add(&sound, "a");
            loader.Add(&loop, "b");
            Queue(loader, AssetLoader::kNothing, nullptr, "");
            loader.Initialize();
            loader.Update();
            std::fprintf(stderr, "loaded %d\n", app.mLoaded ? 1 : 0);
            std::fflush(nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^!AssetLoader: no thread could start to load 2 of the sounds \\(not enough memory for a thread's stack\\): "
        "they stay silent\n"
        "loaded 1\n$");
}

// Without its pictures the game can't be played: it ends, told why.
TEST_F(LoaderTest, PicturesWithoutAThreadEndTheGameForLackOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Initialize itself must end the process with code 1. If it returned, the child would print
    // "went on" and leave with 0, failing the test. The pattern is anchored at the start, so no
    // message about the silent sound may come first.
    EXPECT_EXIT(
        {
            NoThreadCanStart();
            Sound sound;
            AssetLoader loader;
            loader.Add(&sound, "a");
            Queue(loader, AssetLoader::kImage, nullptr, "picture");
            loader.Initialize();
            std::fprintf(stderr, "went on\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "^Not enough memory: no thread could start to load the game's pictures");
}

TEST_F(LoaderTest, SoundKindsLoadThroughTheMixer) {
    // The offline mixer needs no device, so a silenced run may use it too.
    const char* silenced = std::getenv("ZTP_NOAUDIO");
    // Copies the text, since the pointer from getenv need not survive the unsetenv. The variable
    // is put back right after startup, before the ASSERT can leave the test.
    const std::string keep = silenced ? silenced : "";
    unsetenv("ZTP_NOAUDIO");
    const bool started = Sound_Core::StartupOffline(48000, 2);
    if (silenced) setenv("ZTP_NOAUDIO", keep.c_str(), 1);
    ASSERT_TRUE(started);
    const std::string dir = std::string(ZTP_FIXTURES_DIR) + "/audio/";
    // A loop named by number is looked up as "0x" and eight hex digits.
    const std::filesystem::path byNumber = std::filesystem::current_path() / "0x00001234.wav";
    // The number 0x1234 becomes "0x00001234", looked up relative to the working directory, so the
    // fixture is copied there. Overwriting copes with a file left by an interrupted run.
    std::filesystem::copy_file(dir + "tone_s16.wav", byNumber, std::filesystem::copy_options::overwrite_existing);
    {
        // These live in a block of their own, so they are destroyed before the mixer is shut down,
        // and they outlive the loader that fills them.
        Sound sound, missing;
        SoundStream stream;
        SoundLoop loop, numbered;
        {
            AssetLoader loader;
            // Names are given without an extension and the loader finds the file: "tone" ends up
            // as tone.ogg and "tone_s16" as tone_s16.wav, as the checks below show.
            loader.Add(&sound, String((dir + "tone").c_str()));
            loader.Add(&stream, String((dir + "tone_s16").c_str()));
            loader.Add(&loop, String((dir + "tone_s16").c_str()));
            Queue(loader, AssetLoader::kSoundLoopID, &numbered, "")->mNumber = 0x1234;
            loader.Add(&missing, "no-such-sound");
            Track(loader).Initialize();
            ASSERT_TRUE(RunUntilLoaded(loader));
        }
        EXPECT_TRUE(sound.IsLoaded());
        // Voices are made by plays, up to the limit of 10.
        EXPECT_EQ(sound.mVoiceLimit, 10);
        EXPECT_EQ(sound.mVoices.mCount, 0);
        EXPECT_STREQ(sound.mFileName.c(), (dir + "tone.ogg").c_str());
        EXPECT_TRUE(stream.IsLoaded());
        EXPECT_STREQ(stream.mFileName.c(), (dir + "tone_s16.wav").c_str());
        // Unlike a plain sound, a loop already has its voice once it is loaded.
        ASSERT_NE(loop.mLoopVoice.load(), nullptr);
        EXPECT_NE(loop.mLoopVoice.load()->mVoice, 0u);
        EXPECT_STREQ(loop.mSound.mFileName.c(), (dir + "tone_s16.wav").c_str());
        ASSERT_NE(numbered.mLoopVoice.load(), nullptr);
        EXPECT_STREQ(numbered.mSound.mFileName.c(), "0x00001234.wav");
        // The missing file didn't stop RunUntilLoaded from succeeding; the sound just stays
        // unloaded.
        EXPECT_FALSE(missing.IsLoaded());
    }
    std::filesystem::remove(byNumber);
    Sound_Core::Shutdown();
}

}  // namespace
