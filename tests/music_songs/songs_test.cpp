// The game's songs: every source under data/songs/ reads, holds real music
// (melody, bass, drums, several patterns) and renders without silent bars or
// saturated samples; every built-in level names a song that exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/sound_core.h"
#include "engine/platform/sound_core_internal.h"
#include "game/music/beepbox_song.h"
#include "game/music/beepbox_stream.h"
#include "tests/support/scoped_env.h"
#include "tools/song_render/song_render_lib.h"
#include "tools/song_source/song_source.h"
#include "tools/song_text/song_text.h"

namespace {

namespace fs = std::filesystem;

// Checks the game's song sources from text to sound. SongNames lists them and SongTextOf converts
// one to song text, which the tests load to inspect its notes or render to samples to inspect
// levels and the loop's join. Further tests encode the rendered loop as Ogg and decode it again,
// match the song names in the level files against the list, and feed faulty sources to the
// converter to check its messages.
std::vector<std::string> SongNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ZTP_SONGS_DIR))
        if (entry.path().extension() == ".song") names.push_back(entry.path().stem().string());
    // Directory iteration has no defined order; sorting keeps runs comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns a value, so it can't use ASSERT: a failed load is recorded and the caller carries on
// with whatever the text holds.
std::string SongTextOf(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(LoadSongFile(std::string(ZTP_SONGS_DIR) + "/" + name + ".song", text, &error)) << name << ": " << error;
    return text;
}

// Finds the pattern a channel plays in a bar, or null when the bar is past the list, silent (0) or
// names a pattern the channel lacks. The channel index isn't checked, so callers must keep it in
// range.
BeepBoxSong::Pattern* BarPattern(BeepBoxSong& s, int c, int bar) {
    BeepBoxSong::Channel& ch = *s.channels[c];
    if (bar >= ch.bars.mSize) return nullptr;
    const int n = ch.bars[bar];
    if (n < 1 || n > ch.patterns.mCount) return nullptr;
    // Pattern numbers start at 1: entry 3 is patterns[2].
    return ch.patterns[n - 1].Get();
}

TEST(GameSongs, TheSongsExist) {
    const std::vector<std::string> names = SongNames();
    for (const char* needed : {"title", "eraser"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
    int levelSongs = 0;
    // rfind with position 0 can match only at the start, so this counts names with the prefix.
    for (const std::string& n : names) levelSongs += n.rfind("level_", 0) == 0;
    EXPECT_GE(levelSongs, 2);
}

TEST(GameSongs, EachSongIsMusic) {
    std::set<std::string> texts;
    for (const std::string& name : SongNames()) {
        SCOPED_TRACE(name);
        const std::string text = SongTextOf(name);
        texts.insert(text);
        BeepBoxSong s;
        ASSERT_TRUE(s.Load(String(text.c_str())));
        EXPECT_GE(s.loopLength, 8);
        // Fatal, because the melody checks below index channel 0.
        ASSERT_GE(s.pitchChannelCount, 2);
        ASSERT_GE(s.noiseChannelCount, 1);
        const int loopEnd = s.loopStart + s.loopLength;
        // The loop must end within the song: start 2 and length 8 need at least 10 bars.
        ASSERT_LE(loopEnd, s.barCount);
        // Notes on at least two pitch channels.
        int sounding = 0;
        for (int c = 0; c < s.pitchChannelCount; ++c) {
            bool any = false;
            for (int b = 0; b < s.barCount; ++b) {
                BeepBoxSong::Pattern* p = BarPattern(s, c, b);
                any = any || (p && p->notes.mCount > 0);
            }
            sounding += any;
        }
        EXPECT_GE(sounding, 2);
        // Drums in every bar of the loop.
        for (int b = s.loopStart; b < loopEnd; ++b) {
            bool drums = false;
            // Noise channels follow the pitch channels in the list: with 3 pitch channels the
            // first drum channel is index 3.
            for (int c = s.pitchChannelCount; c < s.pitchChannelCount + s.noiseChannelCount; ++c) {
                BeepBoxSong::Pattern* p = BarPattern(s, c, b);
                drums = drums || (p && p->notes.mCount > 0);
            }
            EXPECT_TRUE(drums) << "bar " << b;
        }
        // The melody (channel 0): three different patterns, an octave, five
        // pitch classes.
        std::set<int> melodyPatterns;
        std::set<int> classes;
        // Reversed extremes: the first note replaces both, and a melody without notes leaves a
        // negative span that fails the octave check.
        float low = 1e9f, high = -1e9f;
        for (int b = 0; b < s.barCount; ++b) {
            BeepBoxSong::Pattern* p = BarPattern(s, 0, b);
            if (!p || p->notes.mCount == 0) continue;
            // BarPattern returned a pattern, so this index is known to be valid. The set holds
            // pattern numbers, so repeating a pattern adds nothing.
            melodyPatterns.insert(s.channels[0]->bars[b]);
            for (int i = 0; i < p->notes.mCount; ++i) {
                // Only the first pitch of a chord counts towards the range and the pitch classes.
                const float pitch = p->notes[i]->pitches[0];
                low = std::min(low, pitch);
                high = std::max(high, pitch);
                // Octaves fold together: pitches 24 and 36 are both class 0.
                classes.insert(static_cast<int>(pitch) % 12);
            }
        }
        EXPECT_GE(melodyPatterns.size(), 3u);
        EXPECT_GE(high - low, 12.0f);
        EXPECT_GE(classes.size(), 5u);
    }
    // The set drops duplicates, so equal sizes mean no two songs share the same text.
    EXPECT_EQ(texts.size(), SongNames().size());
}

TEST(GameSongs, RenderedLoopHasNoSilentBarAndNoSaturation) {
    ScopedEnv env;
    env.Set("ZTP_NOAUDIO", nullptr);
    ASSERT_TRUE(Sound_Core::StartupOffline(48000, 1));
    for (const std::string& name : SongNames()) {
        SCOPED_TRACE(name);
        const std::string text = SongTextOf(name);
        std::vector<int16_t> samples;
        std::string error;
        ASSERT_TRUE(RenderSong(text, false, samples, &error)) << error;
        const int bar = SongBarLength(text);
        ASSERT_GT(bar, 0);
        // The windows below step by whole bars; a remainder would make the last one read past the
        // samples.
        ASSERT_EQ(samples.size() % static_cast<size_t>(bar), 0u);
        for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(bar)) {
            double energy = 0.0;
            int peak = 0;
            for (size_t i = start; i < start + static_cast<size_t>(bar); ++i) {
                energy += static_cast<double>(samples[i]) * samples[i];
                // Widened to int, so -32768 gives 32768. A sample at either end of the 16-bit
                // range therefore fails the peak check.
                peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            }
            const double rms = std::sqrt(energy / bar);
            // An RMS of 1000 is about 3% of full scale, so a bar holding only a faint tail counts
            // as silent.
            EXPECT_GT(rms, 1000.0) << "bar " << start / static_cast<size_t>(bar);
            EXPECT_LT(peak, 32767) << "bar " << start / static_cast<size_t>(bar);
        }
    }
    Sound_Core::Shutdown();
}

TEST(GameSongs, BuiltInLevelsNameExistingSongs) {
    const std::vector<std::string> names = SongNames();
    std::set<std::string> used;
    int levels = 0;
    for (const auto& entry : fs::directory_iterator(ZTP_LEVELS_DIR)) {
        // A .moves file marks a level to check; its song is named in the .txt file with the same
        // stem.
        if (entry.path().extension() != ".moves") continue;
        const std::string level = entry.path().stem().string();
        std::string source;
        ASSERT_TRUE(ReadWholeFile(std::string(ZTP_LEVELS_DIR) + "/" + level + ".txt", source));
        std::istringstream lines(source);
        std::string line;
        bool found = false;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string key, number, name;
            // Blank lines yield no key and are skipped along with lines for other settings.
            if (!(in >> key) || key != "songfile") continue;
            in >> number >> name;
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << level << " " << name;
            // The prefix keeps levels from using the title or eraser song.
            EXPECT_EQ(name.rfind("level_", 0), 0u) << level;
            used.insert(name);
            found = true;
        }
        EXPECT_TRUE(found) << level;
        ++levels;
    }
    // An exact count, so adding or removing a built-in level means changing this number.
    EXPECT_EQ(levels, 11);
    EXPECT_GE(used.size(), 2u);
}

TEST(GameSongs, SeamlessRenderWrapsWithoutAJump) {
    for (const char* name : {"title", "eraser"}) {
        SCOPED_TRACE(name);
        const std::string text = SongTextOf(name);
        std::vector<int16_t> once, looped;
        ASSERT_TRUE(RenderSong(text, false, once, nullptr));
        ASSERT_TRUE(RenderSong(text, true, looped, nullptr));
        // The seamless render plays the song twice but returns one pass, so both lengths agree.
        ASSERT_EQ(once.size(), looped.size());
        // The second pass carries the first's tail: it differs from a cold
        // start at the beginning, and the wrap from its end to its start
        // steps no further than the music itself does.
        EXPECT_NE(std::vector<int16_t>(once.begin(), once.begin() + 2000),
                  std::vector<int16_t>(looped.begin(), looped.begin() + 2000));
        int biggestStep = 0;
        for (size_t i = 1; i < looped.size(); ++i)
            biggestStep = std::max(biggestStep, std::abs(looped[i] - looped[i - 1]));
        // Treats the jump from the last sample back to the first as one more step, limited by the
        // largest step inside the loop.
        EXPECT_LE(std::abs(looped.front() - looped.back()), biggestStep);
    }
}

TEST(GameSongs, RenderedStreamsDecodeJoinAndRepeat) {
    const struct {
        const char* name;
        uint32_t serial;
    } streams[] = {{"title", 0x51560001u}, {"eraser", 0x51560005u}};
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.name);
        const std::string text = SongTextOf(stream.name);
        std::vector<int16_t> samples;
        ASSERT_TRUE(RenderSong(text, true, samples, nullptr));
        std::vector<uint8_t> bytes, again;
        // The serial number is passed in because Ogg stores it in every page; a varying one would
        // break the byte comparison below.
        ASSERT_TRUE(EncodeOgg(samples, 44100, stream.serial, bytes));
        std::vector<int16_t> second;
        // Rendering and encoding are both repeated, so the byte comparison covers the two stages
        // together.
        ASSERT_TRUE(RenderSong(text, true, second, nullptr));
        ASSERT_TRUE(EncodeOgg(second, 44100, stream.serial, again));
        EXPECT_EQ(bytes, again);
        Sound_Core::DecodedSound decoded;
        ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
        EXPECT_EQ(decoded.mChannels, 2u);
        EXPECT_EQ(decoded.mSampleRate, 44100u);
        // The decoder must return exactly the samples put in: any padding left by the codec would
        // put a gap in the loop.
        ASSERT_EQ(decoded.mFrameCount, samples.size());
        // The wrap steps as continuous play steps from the second pass into
        // the third: the file's end and start are the ends of one pass.
        BeepBox player;
        ASSERT_TRUE(player.Load(String(text.c_str())));
        const size_t loop = samples.size();
        // Three passes: the first starts cold, the second is the one the rendered samples should
        // equal, and the third shows what follows it.
        std::vector<short> continuous(3 * loop);
        // Renders in blocks of 512; the last is shortened to stay inside the buffer.
        for (size_t at = 0; at < continuous.size(); at += 512)
            BeepBoxCallback(continuous.data() + at,
                            static_cast<unsigned>(std::min<size_t>(512, continuous.size() - at)), &player);
        // The step from the last sample of the second pass to the first of the third.
        const int played = continuous[2 * loop] - continuous[2 * loop - 1];
        const int wrapped = samples.front() - samples.back();
        EXPECT_LE(std::abs(played - wrapped), 64) << played << " against " << wrapped;
        // One unit of difference is allowed for rounding.
        for (size_t i = 0; i < loop; ++i) ASSERT_NEAR(samples[i], continuous[loop + i], 1) << i;
        // Decoded, the wrap is no larger than that step and the codec's error.
        std::vector<float> x(decoded.mFrameCount);
        // Frames interleave two channels, so i * 2 picks the first channel of frame i.
        for (uint64_t i = 0; i < decoded.mFrameCount; ++i) x[i] = decoded.mFrames[i * 2];
        double sum = 0.0;
        for (size_t i = 1; i < x.size(); ++i) sum += double(x[i] - x[i - 1]) * double(x[i] - x[i - 1]);
        const double rms = std::sqrt(sum / double(x.size() - 1));
        // Dividing by 32768 brings the 16-bit step to the decoded float scale; four times the
        // typical step between samples is the allowance for codec error.
        EXPECT_LE(std::fabs(double(x.front()) - double(x.back())), std::abs(played) / 32768.0 + 4.0 * rms);
    }
}

TEST(GameSongs, SongSourceErrors) {
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"channel pitch\npattern 1 C4/4\norder 1 2\n", "order names pattern 2"},
        {"channel pitch\npattern 1 C4/40\norder 1\n", "a note's length"},
        {"channel pitch\npattern 1 H4/4\norder 1\n", "is not a note name"},
        {"beats 4\nchannel pitch\npattern 1 C4/8 C4/9\norder 1\n", "runs past the bar"},
        {"channel noise\npattern 1 12/4\norder 1\n", "a drum pitch"},
        {"channel noise\norder 0\nchannel pitch\norder 0\n", "pitch channels come before noise channels"},
        {"channel pitch\ninstrument type fm op1 1/2\norder 0\n", "FREQUENCY/AMPLITUDE/ENVELOPE"},
        {"tempo 15\n", "tempo 15 is outside 0..14"},
        {"bogus 1\n", "outside a channel"},
        {"channel pitch\nbogus 1\n", "unknown line"},
        {"channel pitch\npattern 1 C4+E4+G4+B4+D5/4\norder 1\n", "1 to 4 pitches"},
        // Bytes of the source in a message are shown escaped: these would
        // clear a terminal and set its title.
        {"tempo\x1b[2J\x1b]0;TITLE\x07 2\n", "1: \"tempo\\x1B[2J\\x1B]0;TITLE\\x07\" outside a channel"},
        {"channel pitch\npattern 1 \x1b[2J/4\norder 1\n", "\"\\x1B[2J\" is not a note name"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_FALSE(SongSourceToText(c.source, text, &error)) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " -> " << error;
        // Accepts printable ASCII only. Bytes of 128 or more fail whether char is signed, where
        // they are negative, or unsigned, where they exceed the upper bound.
        for (const char b : error) EXPECT_TRUE(b >= 0x20 && b < 0x7f) << error;
    }
    std::string text, error;
    // The # has two roles here: it opens a remark after a space but belongs to the name in F#4.
    // Finding two notes below shows that the sharp didn't cut the line short.
    ASSERT_TRUE(
        SongSourceToText("key A\nchannel pitch # lead\npattern 1 A4/4 F#4/4 # two notes\norder 1\n", text, &error))
        << error;
    BeepBoxSong s;
    ASSERT_TRUE(s.Load(String(text.c_str())));
    // A lies 9 semitones above C and the stored key counts down from 11, so key A is stored as 2.
    EXPECT_EQ(s.key, 11 - 9);
    ASSERT_EQ(s.channels[0]->patterns[0]->notes.mCount, 2);
    // A4 in A: the key's base (21) plus the pitch is the MIDI note 69.
    EXPECT_EQ(s.channels[0]->patterns[0]->notes[0]->pitches[0] + 21.0f, 69.0f);
    // F#4 is three semitones below A4: stored pitch 45 plus 21 gives 66.
    EXPECT_EQ(s.channels[0]->patterns[0]->notes[1]->pitches[0] + 21.0f, 66.0f);
}

}  // namespace
