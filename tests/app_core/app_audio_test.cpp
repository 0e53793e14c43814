// The application's Audio: its volumes in the settings and the focus count.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/os_core.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Checks that the app's audio volumes reach the settings and that focus messages are counted. A
// test begins with a fresh app whose settings are loaded, changes or keeps the volumes, saves, and
// reads them back from the settings object or from the text of settings.txt.
class AppAudio : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        mApp->LoadSettings();
    }
    void TearDown() override {
        mApp.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<TestApp> mApp;
};

TEST_F(AppAudio, SaveSettingsWritesTheVolumes) {
    mApp->mAudio.mSoundVolume = 0.5f;
    mApp->mAudio.mMusicVolume = 0.25f;
    mApp->SaveSettings();
    // The fallback of -1 is no volume, so a missing entry fails the check. 0.5 and 0.25 are exact
    // in binary, so plain equality holds.
    EXPECT_EQ(mApp->mSettings.GetFloat(String("Audio.SoundVolume"), -1.0f), 0.5f);
    EXPECT_EQ(mApp->mSettings.GetFloat(String("Audio.MusicVolume"), -1.0f), 0.25f);
    const std::string text = ReadText(Real("sandbox://settings.txt"));
    EXPECT_NE(text.find("Audio.SoundVolume="), std::string::npos);
    EXPECT_NE(text.find("Audio.MusicVolume="), std::string::npos);
}

TEST_F(AppAudio, AFirstStartSavesTheDefaultVolumes) {
    EXPECT_EQ(gAudioPtr, &mApp->mAudio);
    EXPECT_EQ(mApp->mAudio.mSoundVolume, 1.0f);
    EXPECT_EQ(mApp->mAudio.mMusicVolume, 0.75f);
    // Loading right after a first start must leave the default in place.
    mApp->mAudio.Load();
    EXPECT_EQ(mApp->mAudio.mMusicVolume, 0.75f);
    mApp->SaveSettings();
    // The file's entries read back as the volumes.
    const std::string text = ReadText(Real("sandbox://settings.txt"));
    auto value = [&](const std::string& name) {
        const size_t at = text.find(name + "=");
        // Skips the name and its equals sign; strtof then stops at the first character that is not
        // part of the number.
        return at == std::string::npos ? -1.0f : std::strtof(text.c_str() + at + name.size() + 1, nullptr);
    };
    EXPECT_EQ(value("Audio.SoundVolume"), 1.0f) << text;
    EXPECT_EQ(value("Audio.MusicVolume"), 0.75f) << text;
}

TEST_F(AppAudio, FocusChangesReachAudio) {
    mApp->System_ProcessMessage(OS_Core::kMsgFocus, 0, 0, 0, 0, nullptr);
    mApp->System_ProcessMessage(OS_Core::kMsgFocus, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(mApp->mAudio.mSuspendCount, 2);
    mApp->System_ProcessMessage(OS_Core::kMsgFocus, 0, 1, 0, 0, nullptr);
    mApp->System_ProcessMessage(OS_Core::kMsgFocus, 0, 1, 0, 0, nullptr);
    mApp->System_ProcessMessage(OS_Core::kMsgFocus, 0, 1, 0, 0, nullptr);
    // Two losses and three gains: the count goes 2, 1, 0 and stays at 0 instead of turning
    // negative.
    EXPECT_EQ(mApp->mAudio.mSuspendCount, 0);
}

}  // namespace
