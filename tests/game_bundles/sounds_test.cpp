// The sound table on an asset loader that only queues, its list, its stop
// and volume, and the sound classes' lookups of the files.

#include <gtest/gtest.h>

#include <filesystem>

#include "bundles_support.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_beepbox.h"
#include "engine/platform/sound_core.h"
#include "game/bundles/bundle_sounds.h"
#include "tools/assetgen/manifest.h"

using namespace bundles_test;

namespace {

class SoundsTest : public ::testing::Test {
protected:
    SoundsTest() : host(ZTP_BIN_ROOT), hostScope(&host) { app.mAssetLoader = &loader; }
    ~SoundsTest() override { app.mAssetLoader = nullptr; }

    App app;
    AssetLoader loader;
    RootHost host;
    ScopedHost hostScope;
};

TEST_F(SoundsTest, LoadQueuesEveryAssetInOrderWithItsStatus) {
    Bundle_Sounds sounds;
    EXPECT_EQ(gSounds, &sounds);
    sounds.Load(String("x"));
    const std::vector<std::string>& names = manifest::SoundNames();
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
    EXPECT_EQ(sounds[0], &sounds.mClick);
    EXPECT_EQ(sounds[49], &sounds.mZoing);
    EXPECT_EQ(sounds[50], &sounds.mHiss__LOOP.mOwnSound);
    EXPECT_EQ(sounds[52], &sounds.mThrob__LOOP.mOwnSound);
    EXPECT_EQ(sounds[53], &sounds.mBubble_bubble1);
    EXPECT_EQ(sounds[56], &sounds.mCrate_scratch_scratch2);
    for (int i = 0; i < sounds.mCount; ++i) EXPECT_NE(sounds[i], static_cast<void*>(&sounds.mMusic_title__STREAM));

    sounds.Load(String("again"));
    EXPECT_EQ(loader.mAssets.size(), 126u);
    EXPECT_EQ(sounds.mCount, 114);
    EXPECT_STREQ(loader.mAssets[125]->mStatus.c(), "again");
}

TEST_F(SoundsTest, EveryNamedFileExistsAndLoads) {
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

TEST_F(SoundsTest, AMissingSoundIsReportedByName) {
    Sound sound;
    EXPECT_FALSE(sound.Load(String("sounds://nosuchsound"), 1));
    ASSERT_FALSE(host.mLines.empty());
    EXPECT_EQ(host.mLines.back(), "Sound Not Found: [sounds://nosuchsound]");
    SoundStream stream;
    EXPECT_FALSE(stream.Load(String("sounds://nosuchtrack__STREAM")));
    EXPECT_EQ(host.mLines.back(), "Sound Not Found: [sounds://nosuchtrack__STREAM]");
}

TEST_F(SoundsTest, StopBeforeLoadStopsTheStreamsAndVolumeReachesListedSounds) {
    ASSERT_TRUE(Sound_Core::StartupOffline(44100, 2));
    {
        Bundle_Sounds sounds;
        ASSERT_TRUE(sounds.mMusic_gameplay2__STREAM.Load(String(ZTP_BIN_ROOT "/sounds/music_gameplay2__STREAM")));
        sounds.mMusic_gameplay2__STREAM.Play();
        ASSERT_TRUE(sounds.mMusic_gameplay2__STREAM.IsPlaying());
        sounds.Stop();
        EXPECT_FALSE(sounds.mMusic_gameplay2__STREAM.IsPlaying());

        ASSERT_TRUE(sounds.mClick.Load(String(ZTP_BIN_ROOT "/sounds/click"), 2));
        sounds.Load(String(""));
        sounds.SetVolume(0.25f);
        EXPECT_EQ(sounds.mClick.mClipVolume, 0.25f);
        EXPECT_EQ(sounds.mClick.mInstances[1]->mClipVolume, 0.25f);
        EXPECT_EQ(sounds.mMusic_title__STREAM.mVolume, 1.0f);
    }
    Sound_Core::Shutdown();
}

TEST(SoundServices, StreamFadesAndAmbientDecay) {
    ASSERT_TRUE(Sound_Core::StartupOffline(44100, 2));
    {
        BeepBox song;
        ASSERT_TRUE(song.Load(String("#6n31s0k0l00e00t2m")));
        EXPECT_FALSE(song.IsPlaying());
        song.FadeIn(1.0f);
        EXPECT_TRUE(song.IsPlaying());
        EXPECT_EQ(song.mVolume, 1.0f / 128.0f);
        for (int i = 0; i < 10; ++i) song.StepFade(0.05f);
        EXPECT_GT(song.mVolume, 0.45f);
        EXPECT_LT(song.mVolume, 0.6f);
        for (int i = 0; i < 20; ++i) song.StepFade(0.05f);
        EXPECT_EQ(song.mVolume, 1.0f);
        song.FadeOut(0.5f);
        for (int i = 0; i < 11; ++i) song.StepFade(0.05f);
        EXPECT_EQ(song.mVolume, 0.0f);
        EXPECT_FALSE(song.IsPlaying());
    }
    AmbientSound ambient;
    ambient.mVolume = 0.01f;
    ambient.Update();
    EXPECT_EQ(ambient.mVolume, 0.005f);
    for (int i = 0; i < 2; ++i) ambient.Update();
    EXPECT_EQ(ambient.mVolume, 0.00125f);
    // 0.000625 is below 0.001: cut to 0.
    ambient.Update();
    EXPECT_EQ(ambient.mVolume, 0.0f);
    Sound_Core::Shutdown();
}

TEST(SoundServices, AudioPauseNests) {
    Audio audio;
    audio.Pause(true);
    audio.Pause(true);
    EXPECT_EQ(audio.mPauseCount, 2);
    audio.Pause(false);
    EXPECT_EQ(audio.mPauseCount, 1);
    audio.Pause(false);
    audio.Pause(false);
    EXPECT_EQ(audio.mPauseCount, 0);
}

}  // namespace
