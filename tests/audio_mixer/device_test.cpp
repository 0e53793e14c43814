// The device path: ZTP_NOAUDIO, a driver that cannot open, SDL's dummy
// driver and its disk driver, whose output file is checked for a 440 Hz tone.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/render_gl.h"
#include "tests/audio_mixer/audio_test_support.h"

using namespace audiotest;
using namespace Sound_Core;

namespace {

// The tests drive the engine's public calls against a real SDL driver picked through environment
// variables, which are set before Startup. They judge the result from printed text, from a count
// of frames or from a recorded file. Silence is the generator behind the dynamic voices: it adds
// the frames requested of it to an atomic counter, because the device's audio thread may call it
// while the test thread polls that counter through WaitFor. Measure and StatValue turn a recording
// into a frequency and a level that can be compared with the expected tone.
void Silence(int16_t* samples, unsigned frames, void* user) {
    for (unsigned i = 0; i < frames; ++i) samples[i] = 0;
    static_cast<std::atomic<unsigned>*>(user)->fetch_add(frames);
}

// Waits up to two seconds for the condition.
template <class Fn>
bool WaitFor(Fn done) {
    // The condition is tested before each 10 ms sleep, so one that already holds costs no wait. It
    // is evaluated once more for the return value, so it has to be repeatable.
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class Device : public SoundTest {};

TEST_F(Device, NothingDrawnOpensNoDeviceAndDecodesNothing) {
    env.Set("SDL_AUDIODRIVER", "dummy");
    // The flag is a global, so it is put back before the second Startup below, which depends on it
    // being false.
    Render::gDrawless = true;
    testing::internal::CaptureStdout();
    Startup();
    const bool started = IsStarted();
    const unsigned sound = LoadSound(Fixture("tone_u8.wav").c_str());
    Shutdown();
    Render::gDrawless = false;
    EXPECT_FALSE(started);
    EXPECT_EQ(sound, 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The same driver opens when frames are drawn.
    Startup();
    EXPECT_TRUE(IsStarted());
    Shutdown();
}

TEST_F(Device, WithZtpNoAudioNothingStartsAndEveryMakerAnswersZero) {
    env.Set("ZTP_NOAUDIO", "1");
    env.Set("SDL_AUDIODRIVER", "dummy");
    testing::internal::CaptureStdout();
    Startup();
    EXPECT_FALSE(IsStarted());
    EXPECT_FALSE(StartupOffline(48000, 2));
    // 44100 is the answer while nothing is started; the 48000 asked of StartupOffline above must
    // leave no trace.
    EXPECT_EQ(GetFrequency(), 44100u);
    std::atomic<unsigned> frames{0};
    EXPECT_EQ(LoadSound(Fixture("tone_u8.wav").c_str()), 0u);
    EXPECT_EQ(LoadStreamSound(Fixture("tone.ogg").c_str()), 0u);
    EXPECT_EQ(CreateDynamicSound(Silence, &frames), 0u);
    EXPECT_EQ(GetSoundBuffer(1), 0u);
    SetGlobalMusicVolume(0.5f);
    Pause(true);
    Multitasking(true);
    PlaySoundBuffer(1);
    EXPECT_FALSE(IsSoundBufferPlaying(1));
    EXPECT_EQ(GetChannels(), 0u);
    // 3.0 is a marker outside the clipped output range of -1 to 1. MixFrames must leave the buffer
    // untouched here, so even writing zeros would fail the comparison.
    std::vector<float> out(8, 3.0f);
    MixFrames(out.data(), 4);
    EXPECT_EQ(out, std::vector<float>(8, 3.0f));
    Shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Device, ADeviceThatCannotOpenLeavesTheGameSilent) {
    env.Set("SDL_AUDIODRIVER", "no-such-driver");
    testing::internal::CaptureStdout();
    Startup();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!Sound_Core:: could not open the audio device\n");
    EXPECT_FALSE(IsStarted());
    EXPECT_EQ(GetFrequency(), 44100u);
    EXPECT_EQ(LoadSound(Fixture("tone_u8.wav").c_str()), 0u);
}

TEST_F(Device, ProbingTheDriversIsQuiet) {
    // Whatever this machine has: either a device opens, or one line says
    // that none did; the drivers' libraries print nothing either way.
    env.Set("SDL_AUDIODRIVER", nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Startup();
    // Both captures end before the first expectation, since the test framework prints its own
    // failures to stdout.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "");
    if (IsStarted())
        EXPECT_EQ(out, "");
    else
        EXPECT_EQ(out, "!Sound_Core:: could not open the audio device\n");
    Shutdown();
    // The hint used for the probing is gone again.
    EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), nullptr);
}

TEST_F(Device, TheDummyDriverCallsTheMixerUntilPaused) {
    env.Set("SDL_AUDIODRIVER", "dummy");
    Startup();
    ASSERT_TRUE(IsStarted());
    EXPECT_GE(GetFrequency(), 8000u);
    EXPECT_GE(GetChannels(), 1u);
    std::atomic<unsigned> frames{0};
    const unsigned v = CreateDynamicSound(Silence, &frames);
    ASSERT_EQ(v, 1u);
    PlaySoundBuffer(v);
    // Even at the lowest rate accepted above, 8000 Hz, 2000 frames take 0.25 s, well inside
    // WaitFor's limit.
    EXPECT_TRUE(WaitFor([&] { return frames.load() > 2000; }));
    Pause(true);
    // A callback may be under way when Pause returns. The 50 ms let it finish before the count is
    // taken that must then hold for another 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned paused = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames.load(), paused);
    // Multitasking(true) alone resumes the mixing; no Pause(false) is needed.
    Multitasking(true);
    EXPECT_TRUE(WaitFor([&] { return frames.load() > paused; }));
    // Freeing a voice the audio thread is using waits for it.
    FreeVoice(v);
    // The count is read with no delay after FreeVoice: since that call waits for the audio thread,
    // the generator can no longer add to it. This also matters for lifetime, as the generator
    // writes through a pointer to a local.
    const unsigned freed = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.load(), freed);
    Shutdown();
    EXPECT_FALSE(IsStarted());
    EXPECT_EQ(GetFrequency(), 44100u);
}

// Zero crossings per second, and the RMS, of a mono float signal.
void Measure(const std::vector<float>& s, unsigned rate, double& hz, double& rms) {
    int crossings = 0;
    double sum = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += static_cast<double>(s[i]) * static_cast<double>(s[i]);
        // Zero counts as positive, so a sample of exactly zero between a negative and a positive
        // one gives one crossing, not two.
        if (i > 0 && (s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++crossings;
    }
    // A sine crosses zero twice per period. For example, 880 crossings in 48000 samples at 48000
    // Hz give 880 / 2 / 1 s = 440 Hz. The signal must not be empty, as both results divide by its
    // size.
    hz = crossings / 2.0 / (static_cast<double>(s.size()) / rate);
    rms = std::sqrt(sum / static_cast<double>(s.size()));
}

// The value after "name:" in sox's stat report.
double StatValue(const std::string& report, const std::string& name) {
    // The name has to match the report to the letter, including the run of spaces sox uses for
    // padding. A missing entry gives -1, which lies outside the range of both expectations that
    // use it.
    const size_t at = report.find(name + ":");
    if (at == std::string::npos) return -1.0;
    return std::stod(report.substr(at + name.size() + 1));
}

TEST_F(Device, TheDiskDriverRecordsA440HzToneAtTheRightLevel) {
    const std::string raw = (root / "out.raw").string();
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", raw.c_str());
    Startup();
    if (!IsStarted()) GTEST_SKIP() << "SDL has no disk audio driver";
    // Both are read while the device is open, because the frequency falls back to 44100 after
    // Shutdown.
    const unsigned rate = GetFrequency();
    const unsigned channels = GetChannels();
    // 0.25 s of 440 Hz at 48 kHz: 110 whole periods, so the loop is seamless.
    const unsigned sound = LoadSound(Fixture("tone_f32.wav").c_str());
    ASSERT_NE(sound, 0u);
    const unsigned v = GetSoundBuffer(sound);
    SetSoundBufferLooping(v, true);
    PlaySoundBuffer(v);
    // The sound lasts 0.25 s, so 700 ms take the loop past its joint, and any click there would
    // end up in the recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Shutdown();

    // The file is read only after Shutdown, when the audio thread has stopped writing to it.
    const std::vector<unsigned char> bytes = ReadBytes(raw);
    std::vector<float> all(bytes.size() / sizeof(float));
    std::memcpy(all.data(), bytes.data(), all.size() * sizeof(float));
    // The first channel, from the first sound to the last.
    std::vector<float> left;
    for (size_t i = 0; i + channels <= all.size(); i += channels) left.push_back(all[i]);
    const auto first = std::find_if(left.begin(), left.end(), [](float x) { return x != 0.0f; });
    // base() turns the reverse iterator into one just past the last non-zero sample, so first and
    // last form a half-open range. In a fully silent recording first is end() and last is begin(),
    // and the assertion below fails.
    const auto last = std::find_if(left.rbegin(), left.rend(), [](float x) { return x != 0.0f; }).base();
    ASSERT_LT(first, last);
    // Whole periods from a rising zero crossing.
    std::vector<float> tone(first, last);
    ASSERT_GT(tone.size(), rate / 4);
    // A partial period would skew both figures, so the length is cut to whole ones. At 48000 Hz,
    // 33000 samples hold 302.5 periods; 302 are kept, which is 32945 samples after rounding.
    const size_t periods = static_cast<size_t>(static_cast<double>(tone.size()) * 440.0 / rate);
    tone.resize(static_cast<size_t>(std::llround(static_cast<double>(periods) * rate / 440.0)));
    double hz = 0.0;
    double rms = 0.0;
    Measure(tone, rate, hz, rms);
    EXPECT_NEAR(hz, 440.0, 2.0);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.3536.
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.005);
    if (channels > 1) {
        for (size_t i = 0; i + 1 < all.size(); i += channels) ASSERT_EQ(all[i + 1], all[i]);
    }

    // sox is an optional second opinion on the same samples; without it the test ends here on the
    // strength of its own measurement.
    if (!HaveTool("sox")) return;
    const std::string mono = (root / "tone.raw").string();
    WriteBytes(mono, std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(tone.data()),
                                                reinterpret_cast<const unsigned char*>(tone.data() + tone.size())));
    const std::string report = (root / "stat.txt").string();
    // The stat effect writes its report to stderr, hence the redirection, and -n discards the
    // audio output.
    const std::string command =
        "sox -t f32 -r " + std::to_string(rate) + " -c 1 '" + mono + "' -n stat 2>'" + report + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NEAR(StatValue(text.str(), "Rough   frequency"), 440.0, 5.0) << text.str();
    EXPECT_NEAR(StatValue(text.str(), "RMS     amplitude"), 0.3536, 0.005) << text.str();
}

}  // namespace
