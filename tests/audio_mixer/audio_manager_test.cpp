// The sound manager over the offline mixer: the volume curve and the group
// gains, the suspend count, the music list, the registry and the mute flag.

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_rig.h"

using namespace audiorig;

namespace {

// The curve as a float32 model: min(v, 1), then 0 below 0.
float Model(float v) {
    // NaN fails both comparisons and would come out as NaN.
    float c = v > 1.0f ? 1.0f : v;
    if (c < 0.0f) c = 0.0f;
    // 315.08148 is e^5.756 - 1, so 1 maps to 1, and the - 1 maps 0 to 0. For 0.5: e^2.878 =
    // 17.779, and 16.779 / 315.08148 = 0.05325. The arithmetic stays in float because the tests
    // compare with EXPECT_EQ.
    return (expf(5.756f * c) - 1.0f) / 315.08148f;
}

class AudioManager : public AudioRig {};

// Checks each volume on the curve and then through the mixer, with the other group at 0 so that a
// gain applied to the wrong group would show.
TEST_F(AudioManager, TheCurveGivesTheGroupGainsAndTheMixerUsesThem) {
    struct Case {
        float volume;
        float gain;  // rounded to five places
    };
    const Case cases[] = {
        {0.1f, 0.00247f}, {0.25f, 0.01021f}, {0.5f, 0.05325f}, {0.75f, 0.23474f},
        {1.0f, 1.0f},     {0.0f, 0.0f},      {-1.0f, 0.0f},    {1.5f, 1.0f},
    };
    // Full scale (-32768 is exactly -1) in each group: a sound and a music stream.
    Sound tone;
    ASSERT_TRUE(tone.Load(Name(Dc("full", -32768, 48000)), 1));
    SoundStream music;
    ASSERT_TRUE(music.Load(Name(Dc("fullmusic", -32768, 48000))));
    audio->SetMusicStream(&music);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(Audio::VolumeCurve(c.volume), Model(c.volume));
        // Half a unit in the fifth place, the most that rounding the table can be off.
        EXPECT_NEAR(Audio::VolumeCurve(c.volume), c.gain, 5e-6f);

        audio->SetSoundVolume(c.volume);
        audio->SetMusicVolume(0.0f);
        EXPECT_EQ(audio->mSoundVolume, c.volume);  // stored unclamped
        tone.Play(1.0f);
        // The samples are -1, so the output is the negated gain; for a gain of 0 that is -0.0,
        // which compares equal to 0.
        EXPECT_EQ(MixOne(), -Model(c.volume));
        tone.Stop();

        audio->SetSoundVolume(0.0f);
        audio->SetMusicVolume(c.volume);
        EXPECT_EQ(audio->mMusicVolume, c.volume);
        music.Play(1.0f);
        EXPECT_EQ(MixOne(), -Model(c.volume));
        music.Stop();
    }
    // The ends of the curve are exact.
    EXPECT_EQ(Audio::VolumeCurve(1.0f), 1.0f);
    EXPECT_EQ(Audio::VolumeCurve(0.0f), 0.0f);
}

TEST_F(AudioManager, AFirstStartWithoutEntriesUsesTheDefaultsAndSavesThem) {
    EXPECT_EQ(audio->mSoundVolume, 1.0f);
    EXPECT_EQ(audio->mMusicVolume, 0.75f);
    EXPECT_EQ(audio->mEchoDelay, 12.5f);
    EXPECT_EQ(audio->mEchoDecay, 0.25f);
    EXPECT_EQ(audio->mEchoRepeats, 3);
    // Joined the application's list at Go.
    EXPECT_EQ(app.list.Find(audio.get()), 0);
    SoundStream music;
    ASSERT_TRUE(music.Load(Name(Dc("music", -32768, 4800))));
    audio->SetMusicStream(&music);
    music.Play(1.0f);
    EXPECT_EQ(MixOne(), -Model(0.75f));
    EXPECT_NEAR(-MixOne(), 0.2347f, 1e-4f);

    audio->Stop();
    EXPECT_EQ(app.list.Find(audio.get()), -1);
    EXPECT_FALSE(Sound_Core::IsStarted());
    EXPECT_EQ(app.saved, std::vector<std::string>({"Audio.SoundVolume", "Audio.MusicVolume"}));
    EXPECT_EQ(app.settings["Audio.SoundVolume"], 1.0f);
    EXPECT_EQ(app.settings["Audio.MusicVolume"], 0.75f);
    // With the mixer down there is no rate to ask for, and the answer is 44100.
    EXPECT_EQ(audio->GetFrequency(), 44100.0f);
}

TEST_F(AudioManager, StoredEntriesAreReadAndANumberThatIsNotOneBecomesZero) {
    struct Case {
        float stored;
        float kept;
    };
    // Only NaN is replaced. Infinity and -3 are kept as stored, and the curve brings them to gains
    // of 1 and 0.
    const Case cases[] = {{0.5f, 0.5f}, {std::nanf(""), 0.0f}, {INFINITY, INFINITY}, {-3.0f, -3.0f}};
    for (const Case& c : cases) {
        app.settings["Audio.SoundVolume"] = c.stored;
        app.settings["Audio.MusicVolume"] = c.stored;
        audio->Load();
        EXPECT_EQ(audio->mSoundVolume, c.kept);
        EXPECT_EQ(audio->mMusicVolume, c.kept);
        // Sets the loaded value again through the setter, so the sound group's gain matches the
        // field before the tone plays.
        audio->SetSoundVolume(audio->mSoundVolume);
        Sound tone;
        ASSERT_TRUE(tone.Load(Name(Dc("t", -32768, 100)), 1));
        tone.Play(1.0f);
        const float out = MixOne();
        EXPECT_FALSE(std::isnan(out));
        EXPECT_EQ(out, -Model(c.kept));
    }
}

// A generator that counts the frames it was asked for and writes 0.25.
void Counting(int16_t* samples, unsigned frames, void* user) {
    for (unsigned i = 0; i < frames; ++i) samples[i] = 8192;
    *static_cast<unsigned*>(user) += frames;
}

// Pauses and lost focus share mSuspendCount: a start adds one, an end takes one away but not below
// 0, and the mixer runs only at 0.
TEST_F(AudioManager, OneSuspendCountForPausesAndLostFocus) {
    unsigned asked = 0;
    SoundStreamDynamic song;
    ASSERT_TRUE(song.Load(Counting, &asked));
    audio->SetMusicVolume(1.0f);
    audio->SetMusicStream(&song);
    song.Play(1.0f);
    enum Op { kPause, kEndPause, kLoseFocus, kGainFocus };
    // The fields count and runs hold the state expected after op. In the last row a pause and a
    // lost focus give 2; ending the pause leaves 1 and silence, and only the focus coming back
    // resumes.
    struct Step {
        Op op;
        int count;
        bool runs;
    };
    // Two pauses and one end; a second end; a third; focus lost during a
    // pause, the pause closed, the focus back.
    const Step steps[] = {
        {kPause, 1, false}, {kPause, 2, false},     {kEndPause, 1, false}, {kEndPause, 0, true},  {kEndPause, 0, true},
        {kPause, 1, false}, {kLoseFocus, 2, false}, {kEndPause, 1, false}, {kGainFocus, 0, true}, {kGainFocus, 0, true},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        switch (s.op) {
            case kPause:
                audio->Pause(true);
                break;
            case kEndPause:
                audio->Pause(false);
                break;
            case kLoseFocus:
                audio->Multitasking(false);
                break;
            case kGainFocus:
                audio->Multitasking(true);
                break;
        }
        EXPECT_EQ(audio->mSuspendCount, s.count);
        // Two signs are checked: whether the generator was asked for frames, and whether its level
        // came out. Silence alone could also come from a gain of 0.
        const unsigned before = asked;
        const float out = MixOne();
        EXPECT_EQ(asked != before, s.runs);
        EXPECT_EQ(out, s.runs ? 0.25f : 0.0f);
    }
}

TEST_F(AudioManager, StopAllSoundStopsTheSoundsAndStopAllMusicTheMusicList) {
    Sound a;
    Sound b;
    ASSERT_TRUE(a.Load(Name(Dc("a", 8192, 48000)), 2));
    ASSERT_TRUE(b.Load(Name(Dc("b", 8192, 48000)), 1));
    EXPECT_EQ(audio->mSounds.Find(&a), 0);
    EXPECT_EQ(audio->mSounds.Find(&b), 1);
    SoundStream music;
    SoundStream effect;
    ASSERT_TRUE(music.Load(Name(Dc("m", 8192, 48000))));
    ASSERT_TRUE(effect.Load(Name(Dc("e", 8192, 48000))));
    audio->SetMusicStream(&music);
    a.Play(1.0f);
    a.Play(1.0f);
    b.Play(1.0f);
    music.Play(1.0f);
    effect.Play(1.0f);
    // Defers the next play: a.Play below waits in mUpdateList as a pending entry.
    DelaySound(3);
    a.Play(1.0f);
    EXPECT_EQ(audio->mUpdateList.CountID(kSoundDelayedID), 1);

    audio->StopAllSound();
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FALSE(b.IsPlaying());
    EXPECT_TRUE(music.IsPlaying());
    // The effect stream was not registered as music and is not a Sound, so neither call stops it.
    EXPECT_TRUE(effect.IsPlaying());
    // The pending delayed play is cancelled too.
    for (int i = 0; i < 5; ++i) app.Step();
    // Five steps against a delay of 3: a play still pending would have started by now.
    EXPECT_FALSE(a.IsPlaying());

    audio->StopAllMusic();
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_TRUE(effect.IsPlaying());
}

TEST_F(AudioManager, AStreamRegisteredBeforeItLoadsPlaysAsLoopingMusic) {
    SoundStream music;
    // Registering sets mMusic and mLooping at once, before anything is loaded, and Load must carry
    // both over to the voice it makes.
    audio->SetMusicStream(&music);
    audio->SetMusicStream(&music);
    EXPECT_EQ(audio->mMusicStreams.mCount, 2);  // duplicates kept
    EXPECT_TRUE(music.mMusic.load());
    EXPECT_TRUE(music.mLooping.load());
    // 100 frames of 0.25.
    ASSERT_TRUE(music.Load(Name(Dc("late", 8192, 100))));
    audio->SetSoundVolume(0.0f);
    audio->SetMusicVolume(1.0f);
    music.Play(1.0f);
    const std::vector<float> out = Mix(250);
    for (unsigned i = 0; i < 250; ++i) ASSERT_EQ(out[i], 0.25f) << i;  // music group, looping
    EXPECT_TRUE(music.IsPlaying());
    // A stream that goes leaves the music list.
    {
        SoundStream gone;
        audio->SetMusicStream(&gone);
        EXPECT_EQ(audio->mMusicStreams.mCount, 3);
    }
    // Only the destroyed stream's entry went; both entries for music remain.
    EXPECT_EQ(audio->mMusicStreams.mCount, 2);
}

TEST_F(AudioManager, TheMuteFlagStartsNoEffectVoiceButMusicPlays) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 4));
    SoundLoop loop;
    ASSERT_TRUE(loop.Load(Name(Dc("l", 8192, 480))));
    SoundStream effect;
    ASSERT_TRUE(effect.Load(Name(Dc("e", 8192, 48000))));
    SoundStream music;
    ASSERT_TRUE(music.Load(Name(Dc("m", 2048, 48000))));
    audio->SetMusicStream(&music);
    audio->SetMusicVolume(1.0f);
    AmbientSound ambient;
    ambient.mLoop = &loop;

    // Set after the loads, so muting is tested on the plays alone: plain, pitched, 2D, echoed,
    // looped, faded and through an ambient.
    audio->mMute = true;
    sound.Play(1.0f);
    sound.PlayPitched(1.5f, 1.0f);
    sound.PlayNormal(1.0f);
    sound.Play2D(Vector(), 1.0f);
    sound.PlayEchoed(1.0f);
    loop.Go();
    loop.FadeIn(0.5f);
    ambient.mRequest = 1.0f;
    ambient.Update();
    effect.Play(1.0f);
    effect.FadeIn(0.1f);
    music.Play(1.0f);
    // Thirty steps give the fades and the echo time to start a voice if the mute let one through.
    for (int i = 0; i < 30; ++i) app.Step();
    // Nothing was made for the plays, not even the echo.
    EXPECT_EQ(audio->mUpdateList.CountID(kSoundEchoID), 0);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_FALSE(effect.IsPlaying());
    EXPECT_TRUE(music.IsPlaying());
    // 2048 / 32768 = 0.0625; the effects are at 0.25, so one leaking in would change the sum.
    EXPECT_EQ(MixOne(), 0.0625f);  // the music alone
}

}  // namespace

namespace {

// The sound manager on a device: SDL's dummy driver runs the audio thread,
// which calls a music generator until the suspend count stops the mixer.
class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The Audio objects here are locals of the test bodies; TearDown puts the old pointer back
        // so that the global does not point at a dead one.
        kept = gAudioPtr;
        env.Set("ZTP_NOAUDIO", nullptr);
        env.Set("SDL_AUDIODRIVER", "dummy");
        // Drops any mixer still running, so Go starts a new one under these variables.
        Sound_Core::Shutdown();
    }
    void TearDown() override {
        app.list.Clear();
        gAudioPtr = kept;
        Sound_Core::Shutdown();
    }
    // Runs on the audio thread while the test reads the count, hence the atomic; user must point
    // to a std::atomic<unsigned>.
    static void Count(int16_t* samples, unsigned frames, void* user) {
        for (unsigned i = 0; i < frames; ++i) samples[i] = 0;
        static_cast<std::atomic<unsigned>*>(user)->fetch_add(frames);
    }
    // Whether the generator is called within about a second.
    static bool Called(std::atomic<unsigned>& frames) {
        // Compares with a snapshot, so earlier calls do not count. It returns as soon as one
        // comes; when none does, it waits the full 100 x 10 ms.
        const unsigned before = frames.load();
        for (int i = 0; i < 100 && frames.load() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return frames.load() != before;
    }
    FakeAudioApp app;
    ScopedHost host{&app};
    ScopedEnv env;
    Audio* kept = nullptr;
};

TEST_F(AudioDevice, TheDeviceThreadStopsWhileSuspended) {
    Audio audio;
    testing::internal::CaptureStdout();
    audio.Go();
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(Sound_Core::IsStarted());
    EXPECT_EQ(said, "Audio: " + std::to_string(Sound_Core::GetFrequency()) + " Hz, " +
                        std::to_string(Sound_Core::GetChannels()) + " channels\n");
    EXPECT_EQ(audio.GetFrequency(), static_cast<float>(Sound_Core::GetFrequency()));
    // Declared before song so that it is destroyed after it: the audio thread writes through this
    // address while song plays.
    std::atomic<unsigned> frames{0};
    SoundStreamDynamic song;
    audio.SetMusicStream(&song);
    ASSERT_TRUE(song.Load(Count, &frames));
    song.Play(1.0f);
    EXPECT_TRUE(Called(frames));
    audio.Multitasking(false);
    // Lets a callback already under way finish, so it is not counted as a call after the suspend.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Called(frames));
    audio.Multitasking(true);
    EXPECT_TRUE(Called(frames));
    audio.Stop();
    EXPECT_FALSE(Sound_Core::IsStarted());
}

TEST_F(AudioDevice, WithoutADeviceEverythingRunsSilently) {
    env.Set("ZTP_NOAUDIO", "1");
    app.settings["Audio.MusicVolume"] = 0.5f;
    Audio audio;
    testing::internal::CaptureStdout();
    audio.Go();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(audio.mMusicVolume, 0.5f);
    EXPECT_EQ(audio.GetFrequency(), 44100.0f);
    Sound sound;
    EXPECT_FALSE(sound.Load(String("/nonexistent/none"), 10));
    sound.Play(1.0f);
    sound.Play(1.0f);
    // Instances without voices: the first counts as free and is picked again.
    EXPECT_EQ(sound.mVoices.mCount, 1);
    SoundLoop loop;
    loop.Load(String("/nonexistent/loop"));
    loop.FadeIn(0.5f);
    SoundStream stream;
    EXPECT_FALSE(stream.Load(String("/nonexistent/track")));
    stream.FadeIn(0.1f);
    for (int i = 0; i < 30; ++i) app.Step();
    // The fade runs to its end without a voice, and the finished fades leave mUpdateList empty.
    EXPECT_EQ(loop.mLevel, 1.0f);
    EXPECT_EQ(audio.mUpdateList.mCount, 0);
    audio.Stop();
    EXPECT_EQ(app.settings["Audio.MusicVolume"], 0.5f);
}

}  // namespace
