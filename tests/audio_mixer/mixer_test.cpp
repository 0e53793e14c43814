// The mixer without a device: slots, voice rules, routing, resampling and
// generated voices, checked on the frames that MixFrames produces.

#include <cmath>
#include <string>
#include <vector>

#include "tests/audio_mixer/audio_test_support.h"

using namespace audiotest;
using namespace Sound_Core;

namespace {

// n mono samples s[i] = (i % 1000 + 1) * 16, all distinct within 1000 frames.
std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> s(n);
    // The largest value is 1000 * 16 = 16000, which fits in 16 bits. The ramp starts again every
    // 1000 samples: index 999 holds 16000 and index 1000 holds 16.
    for (int i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i % 1000 + 1) * 16);
    return s;
}

// Dividing by 32768, a power of two, is exact in float, so unscaled output can be compared for
// equality and not just within a tolerance.
float At(const std::vector<int16_t>& s, size_t i) { return static_cast<float>(s[i]) / 32768.0f; }
// The double version serves expectations that multiply or interpolate, where float rounding would
// add to the error being measured.
double AtD(const std::vector<int16_t>& s, size_t i) { return static_cast<double>(s[i]) / 32768.0; }

// Each test starts on a fresh 48 kHz stereo engine. Output is interleaved, so out[2 * k] is the
// left and out[2 * k + 1] the right sample of frame k. The ramp file has the engine's own rate, so
// at normal pitch one output frame uses up exactly one source frame.
class Mixer : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // started engine.
        ASSERT_TRUE(StartupOffline(48000, 2));
        ramp = Ramp(4800);
        rampPath = Wav("ramp.wav", 48000, 1, ramp);
    }
    std::vector<int16_t> ramp;
    std::string rampPath;
};

TEST_F(Mixer, FirstSoundAndVoiceAreOneAndAMissingFileIsReported) {
    EXPECT_EQ(LoadSound(rampPath.c_str()), 1u);
    EXPECT_EQ(GetSoundBuffer(1), 1u);
    const std::string missing = (root / "nothing.wav").string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadSound(missing.c_str()), 0u);
    EXPECT_EQ(LoadStreamSound(missing.c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!Sound_Core:: sound not found [" + missing + "]\n!Sound_Core:: stream not found [" + missing + "]\n");
    // The failed loads took no slot, so there is no sound 2 to make a voice from.
    EXPECT_EQ(GetSoundBuffer(2), 0u);
}

// Voices 1 to 4 are made from sounds 1, 3, 2 and 3. Unloading sound 3 must therefore free voices 2
// and 4, which are handed out again lowest number first.
TEST_F(Mixer, UnloadingASoundFreesOnlyItsVoicesAndItsSlotIsReused) {
    for (unsigned i = 1; i <= 3; ++i) ASSERT_EQ(LoadSound(rampPath.c_str()), i);
    ASSERT_EQ(GetSoundBuffer(1), 1u);
    ASSERT_EQ(GetSoundBuffer(3), 2u);
    ASSERT_EQ(GetSoundBuffer(2), 3u);
    ASSERT_EQ(GetSoundBuffer(3), 4u);
    PlaySoundBuffer(1);
    PlaySoundBuffer(2);
    UnloadSound(3);
    EXPECT_TRUE(IsSoundBufferPlaying(1));
    EXPECT_FALSE(IsSoundBufferPlaying(2));
    // Voices 2 and 4 are free again, voices 1 and 3 are not.
    EXPECT_EQ(GetSoundBuffer(1), 2u);
    EXPECT_EQ(GetSoundBuffer(1), 4u);
    // The voices are back in use, but sound 3 itself is gone, so asking for one of its voices
    // gives 0 until its slot is filled again by the load below.
    EXPECT_EQ(GetSoundBuffer(3), 0u);
    EXPECT_EQ(LoadSound(rampPath.c_str()), 3u);
}

TEST_F(Mixer, UnloadStreamSoundLeavesABufferVoiceAlone) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    ASSERT_EQ(GetSoundBuffer(1), 1u);
    const unsigned stream = LoadStreamSound(rampPath.c_str());
    ASSERT_EQ(stream, 2u);
    // Streams and buffer voices share one numbering, so 1 is a valid voice here but not a stream,
    // and the call must leave it alone.
    UnloadStreamSound(1);
    UnloadStreamSound(stream);
    PlaySoundBuffer(1);
    EXPECT_TRUE(IsSoundBufferPlaying(1));
    // Voice 2 was the stream's number; getting it back shows that the second unload did free it.
    EXPECT_EQ(GetSoundBuffer(1), 2u);
}

TEST_F(Mixer, PlayingAPlayingVoiceRestartsIt) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    PlaySoundBuffer(v);
    Mix(300);
    // 300 frames at 48000 Hz are 6.25 ms. The voice has to be well past its start, or the restart
    // below would prove nothing.
    EXPECT_FLOAT_EQ(GetSoundPosition(v), 300.0f / 48000.0f);
    PlaySoundBuffer(v);
    EXPECT_EQ(GetSoundPosition(v), 0.0f);
    const std::vector<float> out = Mix(2);
    EXPECT_EQ(out[0], At(ramp, 0));
    EXPECT_EQ(out[2], At(ramp, 1));
}

TEST_F(Mixer, ANonLoopingVoiceStopsAtItsEndAndStaysAllocated) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    PlaySoundBuffer(v);
    // 4799 of the 4800 frames are mixed, which leaves the voice playing with a single sample to
    // go.
    std::vector<float> out = Mix(4799);
    EXPECT_TRUE(IsSoundBufferPlaying(v));
    EXPECT_EQ(out[2 * 4798], At(ramp, 4798));
    // The first of the ten frames carries the last sample and the other nine are silent, so the
    // voice ends in the middle of a pass without repeating or holding its last value.
    out = Mix(10);
    EXPECT_EQ(out[0], At(ramp, 4799));
    EXPECT_FALSE(IsSoundBufferPlaying(v));
    for (size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    // Still the same voice: it plays again from the start.
    PlaySoundBuffer(v);
    EXPECT_EQ(Mix(1)[0], At(ramp, 0));
    EXPECT_EQ(GetSoundBuffer(1), 2u);
}

TEST_F(Mixer, ALoopIsSeamless) {
    const std::vector<int16_t> shortRamp = Ramp(1000);
    ASSERT_EQ(LoadSound(Wav("loop.wav", 48000, 1, shortRamp).c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    SetSoundBufferLooping(v, true);
    PlaySoundBuffer(v);
    const std::vector<float> out = Mix(3500);
    // 3500 frames cross the joint three times. Frame 1000 must be sample 0 again, so one dropped,
    // repeated or blended sample at the joint would shift or change the comparison.
    for (size_t k = 0; k < 3500; ++k) ASSERT_EQ(out[2 * k], At(shortRamp, k % 1000)) << k;
    EXPECT_TRUE(IsSoundBufferPlaying(v));
}

TEST_F(Mixer, OutputIsGroupVolumeTimesVoiceVolumeTimesSample) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    const unsigned sound = GetSoundBuffer(1);
    const unsigned music = GetSoundBuffer(1);
    SetSoundBufferMusic(music, true);
    SetSoundBufferVolume(sound, 0.5f);
    SetSoundBufferVolume(music, 0.75f);
    SetGlobalSoundVolume(0.8f);
    SetGlobalMusicVolume(0.25f);
    PlaySoundBuffer(sound);
    PlaySoundBuffer(music);
    // The seek has to follow PlaySoundBuffer, which sets the position back to zero.
    SetSoundPosition(music, 1000.0f / 48000.0f);
    const std::vector<float> out = Mix(100);
    for (size_t k = 0; k < 100; ++k) {
        // The ramp repeats every 1000 frames, so both voices read 16 / 32768 at k = 0 and the
        // expected output is (0.4 + 0.1875) * 16 / 32768, about 0.000287.
        const double expected = 0.8 * 0.5 * AtD(ramp, k) + 0.25 * 0.75 * AtD(ramp, k + 1000);
        // Mono goes at full level into both channels.
        ASSERT_NEAR(out[2 * k], expected, 1e-6) << k;
        ASSERT_EQ(out[2 * k + 1], out[2 * k]);
    }
    // Moved back to the sound group, the second voice follows its volume.
    SetSoundBufferMusic(music, false);
    // Without a restart, the voices have reached frames 100 and 1100. The second voice's factor is
    // now 0.8 * 0.75 = 0.6 in place of 0.1875.
    const std::vector<float> next = Mix(1);
    EXPECT_NEAR(next[0], 0.8 * 0.5 * AtD(ramp, 100) + 0.8 * 0.75 * AtD(ramp, 1100), 1e-6);
}

TEST_F(Mixer, TheSumIsClippedOnceAtTheOutput) {
    // 24576 / 32768 = 0.75, so a single voice stays in range while two of them add up to 1.5 and
    // are clipped to 1.
    ASSERT_EQ(LoadSound(Wav("loud.wav", 48000, 1, std::vector<int16_t>(100, 24576)).c_str()), 1u);
    const unsigned a = GetSoundBuffer(1);
    const unsigned b = GetSoundBuffer(1);
    const unsigned c = GetSoundBuffer(1);
    // A negative volume is accepted and inverts the voice. That tells the place of the clip:
    // clipping after each voice would give 1 - 0.75 = 0.25 below, not 0.75.
    SetSoundBufferVolume(c, -1.0f);
    PlaySoundBuffer(a);
    PlaySoundBuffer(b);
    EXPECT_EQ(Mix(1)[0], 1.0f);
    // 0.75 + 0.75 - 0.75: the voices add before the clip.
    PlaySoundBuffer(c);
    EXPECT_EQ(Mix(1)[0], 0.75f);
}

TEST_F(Mixer, PitchTwoHalvesTheDuration) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    SetSoundBufferPitch(v, 2.0f);
    // Zero and negative pitches are ignored, so the 2.0 set before them stays in force.
    SetSoundBufferPitch(v, 0.0f);
    SetSoundBufferPitch(v, -1.0f);
    PlaySoundBuffer(v);
    // 2399 output frames use 4798 of the 4800 source frames, so the voice still plays; the next
    // one takes it to the end.
    const std::vector<float> out = Mix(2399);
    EXPECT_TRUE(IsSoundBufferPlaying(v));
    EXPECT_EQ(out[2 * 10], At(ramp, 20));
    Mix(1);
    EXPECT_FALSE(IsSoundBufferPlaying(v));
}

TEST_F(Mixer, A22050HzMonoSourceIsLinearlyInterpolatedAt48000Hz) {
    std::vector<int16_t> sine(2205);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(std::lround(20000.0 * std::sin(static_cast<double>(i) * 0.1)));
    ASSERT_EQ(LoadSound(Wav("sine.wav", 22050, 1, sine).c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    PlaySoundBuffer(v);
    // The last frame reads near source position 4699 * 0.459375 = 2158.6, so the sample after it
    // still exists and the end of the file plays no part.
    const unsigned frames = 4700;
    const std::vector<float> out = Mix(frames);
    for (unsigned k = 0; k < frames; ++k) {
        // Each output frame advances 22050 / 48000 = 0.459375 source frames. Frame 3 lies at
        // 1.378125, which is sample 1 plus 0.378125 of the way to sample 2.
        const double t = static_cast<double>(k) * 22050.0 / 48000.0;
        const size_t i = static_cast<size_t>(t);
        ASSERT_LT(i + 1, sine.size());
        const double f = t - static_cast<double>(i);
        const double expected = AtD(sine, i) + f * (AtD(sine, i + 1) - AtD(sine, i));
        ASSERT_NEAR(out[2 * k], expected, 1e-6) << k;
    }
}

TEST_F(Mixer, AStereoSourceMapsOneToOne) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < 50; ++i) {
        // The left channel rises while the right falls at half the slope, so swapped or mixed
        // channels would not match.
        stereo.push_back(static_cast<int16_t>(i * 100));
        stereo.push_back(static_cast<int16_t>(-i * 50));
    }
    ASSERT_EQ(LoadSound(Wav("stereo.wav", 48000, 2, stereo).c_str()), 1u);
    PlaySoundBuffer(GetSoundBuffer(1));
    const std::vector<float> out = Mix(50);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], static_cast<float>(stereo[i]) / 32768.0f) << i;
}

// Calls made to the generator below.
struct GeneratorLog {
    // One entry per call, so the log shows how often the generator ran as well as how much it was
    // asked for.
    std::vector<unsigned> counts;
    // Carried over from call to call, so a gap or a repeat between two passes shows up in the
    // output.
    int16_t next = 0;
};

// The user pointer comes back on each call and is the only link to the log, which therefore has to
// outlive the mixing of the voice.
void CountingGenerator(int16_t* samples, unsigned frames, void* user) {
    auto* log = static_cast<GeneratorLog*>(user);
    log->counts.push_back(frames);
    for (unsigned i = 0; i < frames; ++i) samples[i] = log->next++;
}

TEST_F(Mixer, AGeneratorIsAskedForExactlyTheFramesNeededAsMono16Bit) {
    GeneratorLog log;
    log.next = -300;
    const unsigned v = CreateDynamicSound(CountingGenerator, &log);
    ASSERT_NE(v, 0u);
    // A voice that has not been started must not draw from its generator.
    Mix(10);
    EXPECT_TRUE(log.counts.empty());
    PlaySoundBuffer(v);
    const std::vector<float> a = Mix(777);
    const std::vector<float> b = Mix(130);
    // Each pass makes one call for its full length: 777 frames are neither split into blocks nor
    // rounded up.
    EXPECT_EQ(log.counts, (std::vector<unsigned>{777, 130}));
    for (size_t k = 0; k < 777; ++k) {
        ASSERT_EQ(a[2 * k], static_cast<float>(-300 + static_cast<int>(k)) / 32768.0f);
        ASSERT_EQ(a[2 * k + 1], a[2 * k]);
    }
    EXPECT_EQ(b[0], static_cast<float>(-300 + 777) / 32768.0f);
    // No position, no seeking, no end.
    SetSoundPosition(v, 1.0f);
    EXPECT_EQ(GetSoundPosition(v), 0.0f);
    // 777 + 130 = 907 samples have been drawn, so the next is -300 + 907 = 607. The ignored seek
    // neither skipped nor repeated any.
    EXPECT_EQ(Mix(1)[0], static_cast<float>(-300 + 907) / 32768.0f);
}

TEST_F(Mixer, PauseAndBackgroundStopTheMixingAndTheGenerator) {
    GeneratorLog log;
    const unsigned v = CreateDynamicSound(CountingGenerator, &log);
    PlaySoundBuffer(v);
    Pause(true);
    Mix(64);
    Multitasking(false);
    Mix(64);
    EXPECT_TRUE(log.counts.empty());
    // This lifts the background state and the earlier Pause(true) together, so the next 64 frames
    // are mixed without a Pause(false).
    Multitasking(true);
    Mix(64);
    Pause(true);
    Pause(false);
    Mix(32);
    // Only the third and fourth mixes reached the generator; the two made while stopped were
    // dropped, not caught up later.
    EXPECT_EQ(log.counts, (std::vector<unsigned>{64, 32}));
}

TEST_F(Mixer, VoiceNumbersOutsideTheTableAndEmptySlotsAreIgnored) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    PlaySoundBuffer(v);
    // 0 is the answer for failure, 4096 the first number past the table, 7 a valid number with
    // nothing in it, and 0xFFFFFFFF would turn into -1 if treated as signed.
    for (unsigned bad : {0u, 4096u, 4097u, 7u, 0xFFFFFFFFu}) {
        PlaySoundBuffer(bad);
        StopSoundBuffer(bad);
        SetSoundBufferVolume(bad, 0.0f);
        SetSoundBufferPitch(bad, 3.0f);
        SetSoundBufferLooping(bad, true);
        SetSoundBufferMusic(bad, true);
        SetSoundPosition(bad, 1.0f);
        UnloadStreamSound(bad);
        FreeVoice(bad);
        EXPECT_FALSE(IsSoundBufferPlaying(bad));
        EXPECT_EQ(GetSoundPosition(bad), 0.0f);
        EXPECT_EQ(GetSoundBuffer(bad), 0u);
        UnloadSound(bad);
    }
    EXPECT_TRUE(IsSoundBufferPlaying(v));
    // The first sample at full level shows that none of the volume, pitch, position or unload
    // calls above reached the real voice.
    EXPECT_EQ(Mix(1)[0], At(ramp, 0));
}

TEST_F(Mixer, SoundSlotsRunFrom1To1023AndVoiceSlotsFrom1To4095) {
    const std::string tiny = Wav("tiny.wav", 48000, 1, std::vector<int16_t>(4, 1));
    // Slot 0 is not handed out, so a table of 1024 holds 1023 sounds; the message below still
    // gives the size of the table.
    for (unsigned i = 1; i < 1024; ++i) ASSERT_EQ(LoadSound(tiny.c_str()), i);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadSound(tiny.c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!Sound_Core:: out of slots (1024)\n");
    // 1 + i % 1023 runs through the sounds 1 to 1023 and starts again, so the voices are spread
    // over all of them.
    for (unsigned i = 1; i < 4096; ++i) ASSERT_EQ(GetSoundBuffer(1 + i % 1023), i);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetSoundBuffer(1), 0u);
    // A stream takes its slot from the voice table, so it fails with the same message and size as
    // a buffer voice.
    EXPECT_EQ(LoadStreamSound(tiny.c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!Sound_Core:: out of slots (4096)\n!Sound_Core:: out of slots (4096)\n");
    FreeVoice(77);
    EXPECT_EQ(GetSoundBuffer(5), 77u);
}

TEST_F(Mixer, PositionsSeekToWholeSourceFrames) {
    std::vector<int16_t> slow = Ramp(900);
    ASSERT_EQ(LoadSound(Wav("slow.wav", 24000, 1, slow).c_str()), 1u);
    const unsigned v = GetSoundBuffer(1);
    // 1/64 s x 24000 = 375 frames.
    SetSoundPosition(v, 0.015625f);
    EXPECT_FLOAT_EQ(GetSoundPosition(v), 0.015625f);
    PlaySoundBuffer(v);
    // Starting a voice drops a position set beforehand, which is why the seek is repeated after
    // it.
    EXPECT_EQ(GetSoundPosition(v), 0.0f);
    SetSoundPosition(v, 0.015625f);
    // At 24000 Hz each output frame advances half a source frame: frame 1 falls midway between
    // samples 375 and 376, and four frames move the position by two, to 377.
    const std::vector<float> out = Mix(4);
    EXPECT_EQ(out[0], At(slow, 375));
    EXPECT_NEAR(out[2], 0.5 * (AtD(slow, 375) + AtD(slow, 376)), 1e-6);
    EXPECT_FLOAT_EQ(GetSoundPosition(v), 377.0f / 24000.0f);
    // A time is cut to a whole frame: 0.01 s is 239.99999 frames in float.
    SetSoundPosition(v, 0.01f);
    EXPECT_EQ(Mix(1)[0], At(slow, 239));
    // Past the end: the voice ends at the next pass.
    SetSoundPosition(v, 100.0f);
    Mix(1);
    EXPECT_FALSE(IsSoundBufferPlaying(v));
}

// The test body runs once for each file name passed as the parameter. Unlike Mixer, this fixture
// leaves the engine stopped, so the test can start it at the rate of the file.
class Stream : public SoundTest, public testing::WithParamInterface<const char*> {};

TEST_P(Stream, PlaysLikeItsDecodedSoundAndLoopsSeamlessly) {
    const std::vector<unsigned char> bytes = ReadBytes(Fixture(GetParam()));
    DecodedSound whole;
    // The file decoded in one piece is the reference that the streamed output is compared with,
    // frame by frame.
    ASSERT_TRUE(DecodeWhole(bytes.data(), bytes.size(), whole));
    ASSERT_EQ(whole.mSampleRate, 44100u);
    // The engine runs at the files' own rate, so no interpolation comes between the stream and the
    // reference.
    ASSERT_TRUE(StartupOffline(44100, 2));
    const unsigned v = LoadStreamSound(Fixture(GetParam()).c_str());
    ASSERT_NE(v, 0u);
    SetSoundBufferLooping(v, true);
    PlaySoundBuffer(v);
    // The extra 3000 frames carry the stream over its loop joint and into the second round.
    const unsigned frames = static_cast<unsigned>(whole.mFrameCount) + 3000;
    const std::vector<float> out = Mix(frames);
    const uint32_t ch = whole.mChannels;
    for (unsigned k = 0; k < frames; ++k) {
        const size_t i = (k % whole.mFrameCount) * ch;
        ASSERT_NEAR(out[2 * k], whole.mFrames[i], 1e-6) << k;
        // For a mono file ch - 1 is 0 and both outputs expect the same sample; for a stereo file
        // it picks the right channel.
        ASSERT_NEAR(out[2 * k + 1], whole.mFrames[i + ch - 1], 1e-6) << k;
    }
    // Not looping, it ends and stays allocated.
    SetSoundBufferLooping(v, false);
    // The voice is already partway through its second round, so one full length is enough to reach
    // the end from there.
    Mix(static_cast<unsigned>(whole.mFrameCount));
    EXPECT_FALSE(IsSoundBufferPlaying(v));
    PlaySoundBuffer(v);
    // A seek lands on the whole frame: 0.125 s is frame 5512.
    SetSoundPosition(v, 0.125f);
    EXPECT_NEAR(Mix(1)[0], whole.mFrames[5512 * ch], 1e-6);
    // The single mixed frame moved the position on from 5512 to 5513.
    EXPECT_FLOAT_EQ(GetSoundPosition(v), 5513.0f / 44100.0f);
}

INSTANTIATE_TEST_SUITE_P(Files, Stream, testing::Values("tone.ogg", "tone.mp3", "tone_s16.wav"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // tone.ogg becomes tone_ogg.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

TEST_F(Mixer, AStereoSourceIsAveragedOnAMonoEngine) {
    // SetUp has started a stereo engine, which has to be shut down before a mono one can take its
    // place.
    Shutdown();
    ASSERT_TRUE(StartupOffline(48000, 1));
    ASSERT_EQ(LoadSound(Wav("pair.wav", 48000, 2, {1000, 3000, -2000, 500}).c_str()), 1u);
    PlaySoundBuffer(GetSoundBuffer(1));
    const std::vector<float> out = Mix(2);
    // (1000 + 3000) / 2 = 2000, and for the second frame (-2000 + 500) / 2 = -750. With one
    // channel, out[1] is already the next frame.
    EXPECT_FLOAT_EQ(out[0], 2000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[1], -750.0f / 32768.0f);
}

TEST_F(Mixer, GroupVolumesChangeOnlyWhileStarted) {
    Shutdown();
    // Set while stopped, this volume must be dropped. Had it been kept for the next start, the
    // first sample at the end would come out at a tenth of its level.
    SetGlobalSoundVolume(0.1f);
    EXPECT_EQ(GetFrequency(), 44100u);
    EXPECT_EQ(LoadSound(rampPath.c_str()), 0u);
    ASSERT_TRUE(StartupOffline(48000, 2));
    EXPECT_EQ(GetFrequency(), 48000u);
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    PlaySoundBuffer(GetSoundBuffer(1));
    EXPECT_EQ(Mix(1)[0], At(ramp, 0));
}

TEST_F(Mixer, ShutdownFreesEverySoundAndVoice) {
    ASSERT_EQ(LoadSound(rampPath.c_str()), 1u);
    ASSERT_EQ(GetSoundBuffer(1), 1u);
    PlaySoundBuffer(1);
    Shutdown();
    EXPECT_FALSE(IsStarted());
    EXPECT_FALSE(IsSoundBufferPlaying(1));
    ASSERT_TRUE(StartupOffline(48000, 2));
    // The number was valid before the restart, so 0 shows that the old sound did not survive into
    // the new engine.
    EXPECT_EQ(GetSoundBuffer(1), 0u);
    EXPECT_EQ(LoadSound(rampPath.c_str()), 1u);
}

}  // namespace
