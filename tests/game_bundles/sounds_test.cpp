// The sound table on an asset loader that only queues, its list, its stop
// and volume, and the sound classes' lookups of the files.

#include <gtest/gtest.h>

#include <filesystem>

#include "bundles_support.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/platform/sound_core.h"
#include "game/bundles/bundle_sounds.h"
#include "tools/assetgen/manifest.h"

using namespace bundles_test;

namespace {

// Links a local App to a local AssetLoader, so that loading a whole sound table leaves entries in
// the loader's mAssets for the tests to compare with the manifest's names. Tests that need real
// audio bypass that queue: they start Sound_Core offline and call Load on single sounds with paths
// under ZTP_BIN_ROOT. The table's own list, which operator[] and mCount expose, is filled by its
// Load and holds plain sounds and the loops' inner sounds, but no streams.
class SoundsTest : public ::testing::Test {
protected:
    SoundsTest() : host(ZTP_BIN_ROOT), hostScope(&host) { app.mAssetLoader = &loader; }
    // loader is declared after app and so is destroyed before it; clearing the pointer here keeps
    // app from holding a dead loader.
    ~SoundsTest() override { app.mAssetLoader = nullptr; }

    App app;
    AssetLoader loader;
    RootHost host;
    // Takes the address of host, so it must be declared after it; it is also destroyed first.
    ScopedHost hostScope;
};

TEST_F(SoundsTest, LoadQueuesEveryAssetInOrderWithItsStatus) {
    Bundle_Sounds sounds;
    EXPECT_EQ(gSounds, &sounds);
    sounds.Load(String("x"));
    const std::vector<std::string>& names = manifest::SoundNames();
    // An ASSERT, since the loop below indexes 63 entries and a shorter queue would be read past
    // its end.
    ASSERT_EQ(loader.mAssets.size(), 63u);
    for (size_t i = 0; i < 63; ++i) {
        EXPECT_EQ(std::string(loader.mAssets[i]->mFileName.c()), "sounds://" + names[i]) << i;
        EXPECT_STREQ(loader.mAssets[i]->mStatus.c(), "x");
    }
    EXPECT_EQ(loader.mAssets[0]->mKind, AssetLoader::kSound);
    EXPECT_EQ(loader.mAssets[0]->mObject, &sounds.mClick);
    EXPECT_EQ(loader.mAssets[50]->mKind, AssetLoader::kSoundStream);
    EXPECT_EQ(loader.mAssets[50]->mObject, &sounds.mMusic_eraser__STREAM);
    EXPECT_EQ(loader.mAssets[56]->mKind, AssetLoader::kSoundLoop);
    EXPECT_EQ(loader.mAssets[62]->mObject, &sounds.mCrate_scratch_scratch2);

    // Assets 1 to 50, the loops' own sounds, then assets 60 to 63.
    ASSERT_EQ(sounds.mCount, 57);
    // List and queue indexes part after the first 50 sounds. The six streams at queue indexes 50
    // to 55 are left out, so the loop at queue index 56 is list entry 50, and the last asset, 62,
    // is entry 56.
    EXPECT_EQ(sounds[0], &sounds.mClick);
    EXPECT_EQ(sounds[49], &sounds.mZoing);
    EXPECT_EQ(sounds[50], &sounds.mHiss__LOOP.mSound);
    EXPECT_EQ(sounds[52], &sounds.mThrob__LOOP.mSound);
    EXPECT_EQ(sounds[53], &sounds.mBubble_bubble1);
    EXPECT_EQ(sounds[56], &sounds.mCrate_scratch_scratch2);
    for (int i = 0; i < sounds.mCount; ++i) EXPECT_NE(sounds[i], static_cast<void*>(&sounds.mMusic_title__STREAM));

    // A second Load appends to both lists instead of replacing them: 2 * 63 = 126 queued assets
    // and 2 * 57 = 114 listed sounds. Index 125 is the last asset of the second pass and carries
    // the new status.
    sounds.Load(String("again"));
    EXPECT_EQ(loader.mAssets.size(), 126u);
    EXPECT_EQ(sounds.mCount, 114);
    EXPECT_STREQ(loader.mAssets[125]->mStatus.c(), "again");
}

TEST_F(SoundsTest, EveryNamedFileExistsAndLoads) {
    // The files are read only while the mixer runs, so this must come before the Load calls.
    ASSERT_TRUE(Sound_Core::StartupOffline(44100, 2));
    for (const std::string& name : manifest::SoundNames())
        EXPECT_TRUE(std::filesystem::exists(std::string(ZTP_BIN_ROOT) + "/sounds/" + manifest::SoundFileName(name)))
            << name;
    Bundle_Sounds sounds;
    EXPECT_TRUE(sounds.mJump.Load(String(ZTP_BIN_ROOT "/sounds/jump"), 2));
    EXPECT_TRUE(sounds.mBubble_bubble2.Load(String(ZTP_BIN_ROOT "/sounds/bubble/bubble2"), 1));
    EXPECT_TRUE(sounds.mHiss__LOOP.Load(String(ZTP_BIN_ROOT "/sounds/hiss__LOOP")));
    EXPECT_TRUE(sounds.mMusic_title__STREAM.Load(String(ZTP_BIN_ROOT "/sounds/music_title__STREAM")));
    Sound_Core::Shutdown();
}

TEST_F(SoundsTest, AMissingSoundIsReportedByNameOnALineOfItsOwn) {
    testing::internal::CaptureStdout();
    Sound sound;
    EXPECT_FALSE(sound.Load(String("sounds://nosuchsound"), 1));
    SoundStream stream;
    EXPECT_FALSE(stream.Load(String("sounds://nosuchtrack__STREAM")));
    // Without a running mixer nothing is read; a stream has no message of its own.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sound Not Found: [sounds://nosuchsound]\n");
    // The extension is added to mFileName even when loading fails, while the message prints the
    // name as it was given.
    EXPECT_STREQ(sound.mFileName.c(), "sounds://nosuchsound.mp3");
    EXPECT_STREQ(stream.mFileName.c(), "sounds://nosuchtrack__STREAM.mp3");
}

TEST_F(SoundsTest, StopBeforeLoadStopsTheStreamsAndVolumeReachesListedSounds) {
    ASSERT_TRUE(Sound_Core::StartupOffline(44100, 2));
    {
        // The inner block destroys the table and its voices before Sound_Core shuts down.
        Bundle_Sounds sounds;
        ASSERT_TRUE(sounds.mMusic_gameplay2__STREAM.Load(String(ZTP_BIN_ROOT "/sounds/music_gameplay2__STREAM")));
        sounds.mMusic_gameplay2__STREAM.Play(1.0f);
        ASSERT_TRUE(sounds.mMusic_gameplay2__STREAM.IsPlaying());
        // The table's own Load has not run yet, so Stop must reach the stream without help from
        // the list.
        sounds.Stop();
        EXPECT_FALSE(sounds.mMusic_gameplay2__STREAM.IsPlaying());

        ASSERT_TRUE(sounds.mClick.Load(String(ZTP_BIN_ROOT "/sounds/click"), 2));
        sounds.mClick.Play(1.0f);
        sounds.mClick.Play(1.0f);
        // Two plays of one sound give two voices; the check of mVoices[1] below relies on this
        // count.
        ASSERT_EQ(sounds.mClick.mVoices.mCount, 2);
        sounds.Load(String(""));
        // Load has just listed mClick, which is how the volume finds it. The new value must also
        // reach voices that were started earlier. 0.25 is exact in binary, so plain equality
        // holds.
        sounds.SetVolume(0.25f);
        EXPECT_EQ(sounds.mClick.mClipVolume, 0.25f);
        EXPECT_EQ(sounds.mClick.mVoices[1]->mClipVolume, 0.25f);
    }
    Sound_Core::Shutdown();
}

}  // namespace
