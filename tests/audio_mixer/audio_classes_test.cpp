// Audio and the sound holders over the offline mixer, with a fake
// application behind the host seam (update list, settings, update rate).

#include <map>
#include <string>
#include <vector>

#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "tests/audio_mixer/audio_test_support.h"

using namespace audiotest;

namespace {

// Runs the sound holders against a mixer with no device, so tests pull frames themselves with Mix
// and compare exact sample values. Audio reads its volumes from the fake host's settings map in Go
// and writes them back in Stop. SetUp starts the mixer and writes a short constant tone, which
// must come before a test loads or plays; the base TearDown shuts the mixer down. Slot and voice
// numbers from Sound_Core show whether destroyed holders gave theirs back.
class FakeApp : public HostServices {
public:
    bool AddToUpdateList(Object* object) override {
        listed.push_back(object);
        return true;
    }
    bool RemoveFromUpdateList(Object* object) override {
        for (auto it = listed.begin(); it != listed.end(); ++it) {
            if (*it == object) {
                // Erasing invalidates the iterator, so the method returns at once; if an object
                // were listed twice, one entry would stay.
                listed.erase(it);
                return true;
            }
        }
        return false;
    }
    float AppUpdateRate() override { return 50.0f; }
    float AppSettingFloat(const char* name, float fallback) override {
        auto it = settings.find(name);
        return it == settings.end() ? fallback : it->second;
    }
    void SetAppSettingFloat(const char* name, float value) override { settings[name] = value; }

    std::vector<Object*> listed;
    std::map<std::string, float> settings;
};

class AudioClasses : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
        // 100 frames of 0.25.
        tone = Wav("tone.wav", 48000, 1, std::vector<int16_t>(100, 8192));
    }
    // Declared before host, which takes its address: members are destroyed in reverse order, so
    // the fake outlives the ScopedHost.
    FakeApp app;
    ScopedHost host{&app};
    std::string tone;
};

TEST_F(AudioClasses, GoLoadsAndAppliesTheVolumesAndStopSavesThem) {
    app.settings["Audio.SoundVolume"] = 0.5f;
    app.settings["Audio.MusicVolume"] = 0.25f;
    Audio audio;
    audio.Go();
    EXPECT_EQ(app.listed, std::vector<Object*>{&audio});
    EXPECT_EQ(audio.mSoundVolume, 0.5f);
    EXPECT_EQ(audio.mMusicVolume, 0.25f);
    EXPECT_EQ(audio.mQuarterRate, 12.5f);

    Sound sound;
    ASSERT_TRUE(sound.Load(String(tone.c_str()), 1));
    SoundStream stream;
    ASSERT_TRUE(stream.Load(String(tone.c_str())));
    sound.Play();
    stream.Play();
    // 0.5 x 0.25 from the sound group, 0.25 x 0.25 from the music group.
    EXPECT_EQ(Mix(1)[0], 0.1875f);
    audio.SetMusicVolume(0.0f);
    EXPECT_EQ(Mix(1)[0], 0.125f);

    // Changed after Go, so Stop has to save the current values and not the ones it loaded.
    audio.SetSoundVolume(0.75f);
    audio.Stop();
    EXPECT_TRUE(app.listed.empty());
    EXPECT_FALSE(Sound_Core::IsStarted());
    EXPECT_EQ(app.settings["Audio.SoundVolume"], 0.75f);
    EXPECT_EQ(app.settings["Audio.MusicVolume"], 0.0f);
}

// Generator that writes silence and adds the frames asked for to the unsigned behind user, so a
// test can tell whether the mixer pulled it. One sample is written per frame.
void Count(int16_t* samples, unsigned frames, void* user) {
    for (unsigned i = 0; i < frames; ++i) samples[i] = 0;
    *static_cast<unsigned*>(user) += frames;
}

TEST_F(AudioClasses, TheServiceRunsAgainOnlyWhenEveryTripToTheBackgroundHasEnded) {
    Audio audio;
    unsigned frames = 0;
    SoundStreamDynamic song;
    ASSERT_TRUE(song.Create(Count, &frames));
    song.Play();
    audio.Multitasking(false);
    audio.Multitasking(false);
    EXPECT_EQ(audio.mBackgroundCount, 2);
    // Suspends the mixer directly, past Audio's count, which stays 2; the last return must still
    // be enough to resume it.
    Sound_Core::Multitasking(false);
    audio.Multitasking(true);
    Mix(10);
    EXPECT_EQ(frames, 0u);
    audio.Multitasking(true);
    Mix(10);
    EXPECT_EQ(frames, 10u);
    // One return more than there were trips: the count stops at 0, since from -1 the next suspend
    // would only bring it back to 0.
    audio.Multitasking(true);
    EXPECT_EQ(audio.mBackgroundCount, 0);
    audio.Pause(true);
    Mix(10);
    EXPECT_EQ(frames, 10u);
    audio.Pause(false);
    Mix(10);
    EXPECT_EQ(frames, 20u);
}

TEST_F(AudioClasses, SoundLoadTriesTheKnownExtensionsInOrder) {
    WriteBytes((root / "boom.wav").string(), ReadBytes(tone));
    Sound boom;
    // The path has no extension; Load adds one itself and keeps the path it found in mFileName.
    ASSERT_TRUE(boom.Load(String((root / "boom").c_str()), 3));
    EXPECT_EQ(std::string(boom.mFileName.c()), (root / "boom.wav").string());
    EXPECT_EQ(boom.mSoundID.load(), 1u);
    EXPECT_EQ(boom.mInstances.size(), 3u);

    // ".caf" comes before ".wav" and has no decoder.
    WriteBytes((root / "both.caf").string(), {'c', 'a', 'f', 'f', 0, 1, 0, 0});
    WriteBytes((root / "both.wav").string(), ReadBytes(tone));
    Sound both;
    testing::internal::CaptureStdout();
    // The search ends at the first file that exists: the .caf fails to decode and the good .wav
    // behind it is not tried.
    EXPECT_FALSE(both.Load(String((root / "both").c_str()), 1));
    const std::string missing = (root / "missing").string();
    Sound none;
    EXPECT_FALSE(none.Load(String(missing.c_str()), 1));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "!Sound_Core:: could not decode [" + (root / "both.caf").string() + "]\nSound Not Found: [" + missing + "]\n");
    EXPECT_EQ(both.mSoundID.load(), 0u);
    EXPECT_EQ(both.Play(), nullptr);
}

TEST_F(AudioClasses, PlayPrefersAFreeVoiceAndDestructionFreesEverything) {
    auto* sound = new Sound();
    ASSERT_TRUE(sound->Load(String(tone.c_str()), 2));
    SoundInstance* a = sound->Play();
    SoundInstance* b = sound->Play();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Mix(50);
    // Both busy: the next in turn starts again.
    EXPECT_EQ(sound->Play(0.5f), a);
    // Voice a starts again at half volume (0.125) while b still sounds at 0.25, together 0.375.
    EXPECT_EQ(Mix(1)[0], 0.25f + 0.5f * 0.25f);
    delete sound;
    // Getting slot 1 and voice 1 again shows that the delete released the buffer and its voices.
    EXPECT_EQ(Sound_Core::LoadSound(tone.c_str()), 1u);
    EXPECT_EQ(Sound_Core::GetSoundBuffer(1), 1u);
}

TEST_F(AudioClasses, ALoopKeepsPlayingAndStopAllSoundLeavesTheMusic) {
    SoundLoop loop;
    EXPECT_EQ(loop.mSound.load(), nullptr);
    ASSERT_TRUE(loop.Load(String(tone.c_str())));
    ASSERT_NE(loop.mSound.load(), nullptr);
    EXPECT_EQ(loop.mSound.load()->mInstances.size(), 1u);
    loop.Play();
    // 250 frames are two and a half lengths of the tone, so only a looping voice is still playing.
    Mix(250);
    EXPECT_TRUE(loop.IsPlaying());

    SoundStream music;
    ASSERT_TRUE(music.Load(String(tone.c_str())));
    music.SetLooping(true);
    music.Play();
    Audio audio;
    audio.StopAllSound();
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_TRUE(music.IsPlaying());
    audio.StopAllMusic();
    EXPECT_FALSE(music.IsPlaying());
    const unsigned voice = music.mStreamID.load();
    EXPECT_NE(voice, 0u);
}

TEST_F(AudioClasses, AStreamFreesItsVoiceWhenDestroyed) {
    unsigned voice = 0;
    {
        SoundStream stream;
        ASSERT_TRUE(stream.Load(String(tone.c_str())));
        voice = stream.mStreamID.load();
        stream.Play();
        EXPECT_TRUE(Sound_Core::IsSoundBufferPlaying(voice));
    }
    EXPECT_FALSE(Sound_Core::IsSoundBufferPlaying(voice));
    // The same number comes back because the destroyed stream released it. Count would write
    // through the null user, so this voice must not be mixed.
    EXPECT_EQ(Sound_Core::CreateDynamicSound(Count, nullptr), voice);
}

}  // namespace
