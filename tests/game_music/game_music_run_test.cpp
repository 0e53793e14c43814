// The game's music on SDL's disk audio driver: the application started in
// process as main starts it (hidden window, fresh per-user folders, the sound
// effects at volume 0), the device's output recorded to a file and read back.
// One start per process: ctest runs every test in its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"
#include "engine/platform/sound_core.h"
#include "game/app/app_seams.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/levels/game.h"
#include "game/music/beepbox_config.h"
#include "game/music/beepbox_song.h"
#include "game/world/world.h"
#include "tests/support/game_home.h"

namespace {

std::vector<std::string> gMusicRunSteps;
void RecordMusicRunStep(const char* step) { gMusicRunSteps.push_back(step); }

// The music group's gain at the default music volume 0.75 (the volume
// curve in single precision, rounded up in its last digit).
constexpr float kDefaultMusicGain = 0.2347437f;

// In-place radix-2 transform; the size is a power of two.
void Transform(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The strongest frequency of the samples (a power-of-two count) under a Hann
// window, refined between bins by a parabola through the log magnitudes.
double StrongestFrequency(const std::vector<float>& samples, double rate) {
    const size_t n = samples.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = static_cast<double>(samples[i]) *
               (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
    Transform(a);
    size_t best = 1;
    for (size_t i = 1; i < n / 2; ++i)
        if (std::abs(a[i]) > std::abs(a[best])) best = i;
    const double l = std::log(std::abs(a[best - 1]) + 1e-30), c = std::log(std::abs(a[best]) + 1e-30),
                 r = std::log(std::abs(a[best + 1]) + 1e-30);
    const double shift = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (static_cast<double>(best) + shift) * rate / static_cast<double>(n);
}

class GameMusicRun : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = false;
        if (started) GTEST_SKIP() << "the application starts once per process";
        started = true;
        char folder[] = "/tmp/ztp-music-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);
        UseGameHome(home);
        unsetenv("ZTP_NOAUDIO");
        recording = home + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        for (const char* name :
             {"ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY", "QVX_RUN", "SDL_DISKAUDIODELAY"})
            unsetenv(name);
        gAppStepHook = RecordMusicRunStep;
    }

    void TearDown() override {
        gAppStepHook = nullptr;
        if (running) {
            gApp.Quit();
            gApp.Stop();
            OS_Core::Shutdown();
            running = false;
        }
        // The recording grows by the device's rate while the game runs.
        if (!home.empty()) std::filesystem::remove_all(home);
    }

    // Starts the application with that command line; the chooser of
    // controls is off and the sound effects are silent, so the music is all
    // the device plays.
    void Start(const char* commandLine) {
        OS_Core::Startup();
        std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
        OS_Core::SetCommandLine(commandLine);
        OS_Core::SetAppName(gApp.mAppName.c());
        OS_Core::SetPublisher(gApp.mPublisher.c());
        IOBuffer buffer;
        buffer.WriteLine("Controls.Pick=false");
        buffer.WriteLine("Audio.SoundVolume=0");
        ASSERT_TRUE(buffer.CommitFile("sandbox://settings.txt"));
        running = true;
        gApp.Go(false);
    }

    bool RunUntil(const std::function<bool()>& done, int seconds = 30) {
        const uint32_t start = OS_Core::Tick();
        while (!done()) {
            if (static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(seconds) * 1000u) return false;
            gApp.Throttle();
        }
        return true;
    }

    bool Stepped(const char* step) const {
        return std::find(gMusicRunSteps.begin(), gMusicRunSteps.end(), step) != gMusicRunSteps.end();
    }

    // Frames the device has written so far.
    long RecordedFrames() const {
        struct stat st {};
        if (stat(recording.c_str(), &st) != 0) return 0;
        return static_cast<long>(st.st_size) / static_cast<long>(sizeof(float) * channels);
    }

    // Lets the game play, from a quarter of a second after its level's music
    // started, until frames more have been recorded; answers the first output
    // channel of those frames.
    std::vector<float> RecordLevelMusic(long frames) {
        std::vector<float> out;
        const uint32_t started = OS_Core::Tick();
        if (!RunUntil([&] { return static_cast<uint32_t>(OS_Core::Tick() - started) >= 250u; })) return out;
        const long from = RecordedFrames();
        if (!RunUntil([&] { return RecordedFrames() >= from + frames; }, 30)) return out;
        FILE* f = std::fopen(recording.c_str(), "rb");
        if (!f) return out;
        std::vector<float> block(static_cast<size_t>(frames) * channels);
        std::fseek(f, static_cast<long>(from * channels * sizeof(float)), SEEK_SET);
        const size_t got = std::fread(block.data(), sizeof(float), block.size(), f);
        std::fclose(f);
        if (got != block.size()) return out;
        for (long i = 0; i < frames; ++i) out.push_back(block[static_cast<size_t>(i) * channels]);
        return out;
    }

    // The application is up on the disk driver.
    void StartOnTheDiskDriver(const char* commandLine) {
        Start(commandLine);
        ASSERT_TRUE(RunUntil([&] { return Stepped("FirstScreen"); }));
        ASSERT_TRUE(Sound_Core::IsStarted()) << "no audio device on SDL's disk driver";
        rate = Sound_Core::GetFrequency();
        channels = Sound_Core::GetChannels();
        ASSERT_GT(rate, 0u);
        ASSERT_GT(channels, 0u);
    }

    std::string home;
    std::string recording;
    unsigned rate = 0;
    unsigned channels = 0;
    bool running = false;
};

// A level whose one song is a single held chip note: the device's strongest
// frequency is that note's.
TEST_F(GameMusicRun, FixtureLevelSongSoundsAtItsNotesFrequency) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheDiskDriver("ztp"));
    Game* game = gApp.GoNewGame(String(ZTP_GAME_MUSIC_FIXTURES "/one_note.nubbo"));
    ASSERT_NE(game, nullptr);
    gApp.AddCPU(game);
    ASSERT_TRUE(RunUntil([&] { return gWorld && gWorld->musicStarted; }));

    // The note as the game read it from the level.
    BeepBoxSong song;
    ASSERT_TRUE(song.Load(gWorld->songTexts[0]));
    ASSERT_EQ(song.channels.mCount, 1);
    ASSERT_GE(song.channels[0]->patterns.mCount, 1);
    ASSERT_EQ(song.channels[0]->patterns[0]->notes.mCount, 1);
    BeepBoxSong::Note& note = *song.channels[0]->patterns[0]->notes[0];
    ASSERT_EQ(note.pitches.mSize, 1);
    const float p = note.pitches[0];
    const double expected =
        std::pow(2.0, (static_cast<double>(p + gBeepboxConfig->keyBasePitches[song.key]) - 69.0) / 12.0) * 440.0;
    EXPECT_TRUE(gApp.mSongs[0].HoldsSong());
    EXPECT_TRUE(gApp.mSongs[0].IsPlaying());

    // 2^17 frames: under three seconds at 48 kHz, bins a third of a hertz wide.
    const std::vector<float> samples = RecordLevelMusic(1 << 17);
    ASSERT_EQ(samples.size(), static_cast<size_t>(1 << 17));
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.01f);
    EXPECT_LE(loudest, kDefaultMusicGain);
    const double heard = StrongestFrequency(samples, rate);
    RecordProperty("expected_hz", std::to_string(expected));
    RecordProperty("heard_hz", std::to_string(heard));
    EXPECT_NEAR(heard, expected, 1.0) << "pitch " << p << " key " << song.key;
}

// The first built-in level started as the level switch starts it: its song
// plays on the first song stream and the device is not silent.
TEST_F(GameMusicRun, NoviceLevelSongIsHeard) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheDiskDriver("ztp --level NOVICELEVEL"));
    ASSERT_TRUE(Stepped("StartBuiltinLevel"));
    ASSERT_TRUE(RunUntil([&] { return gWorld && gWorld->musicStarted; }));
    ASSERT_NE(gWorld->songTexts[0].c()[0], '\0');
    EXPECT_TRUE(gApp.mSongs[0].HoldsSong());
    EXPECT_TRUE(gApp.mSongs[0].IsPlaying());

    const std::vector<float> samples = RecordLevelMusic(static_cast<long>(rate) * 2);
    ASSERT_EQ(samples.size(), static_cast<size_t>(rate) * 2);
    double sum = 0.0;
    float loudest = 0.0f;
    for (float s : samples) {
        sum += static_cast<double>(s) * static_cast<double>(s);
        loudest = std::max(loudest, std::fabs(s));
    }
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    RecordProperty("rms", std::to_string(rms));
    RecordProperty("loudest", std::to_string(loudest));
    EXPECT_GT(rms, 0.005) << "loudest " << loudest;
    EXPECT_LE(loudest, kDefaultMusicGain);
}

}  // namespace
