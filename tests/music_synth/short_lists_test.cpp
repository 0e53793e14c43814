// Song texts the reader accepts although their lists fall short of the
// song's counts, or whose loop lies beyond the last bar: the stream plays
// them without reading outside a list; a channel without its bar or its
// instrument is silent, and a loop past the end only ends the song.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_stream.h"
#include "tests/support/scoped_env.h"

namespace {

// One pitch channel, two bars of four beats playing pattern 1, which holds
// a chip C4 over the whole bar; the counts and lists come before the data,
// so a tag moved between them leaves a list short.
constexpr const char* kHead = "#6n10s0kbl00e01t4m0a3g01";
constexpr const char* kInstrument = "T0w1f0d1c0h0v0A0F0B0V0Q0000Pff00E0111";
constexpr const char* kBars = "bM";
constexpr const char* kPatterns = "p14FIvg";

std::string Text(const std::string& counts, bool instrument, bool bars, const std::string& tail = "") {
    return std::string(kHead) + counts + (instrument ? kInstrument : "") + (bars ? kBars : "") + kPatterns + tail;
}

// Renders in 512-sample blocks as the mixer asks, frames rounded up to a
// whole block.
std::vector<short> RenderBlocks(BeepBox& stream, int frames) {
    std::vector<short> out(static_cast<size_t>((frames + 511) / 512 * 512), 0x5555);
    for (int at = 0; at < frames; at += 512) BeepBoxCallback(out.data() + at, 512, &stream);
    return out;
}

int Sounding(const std::vector<short>& samples, size_t from, size_t to) {
    int count = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i) count += samples[i] != 0;
    return count;
}

class BeepBoxShortLists : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("ZTP_NOAUDIO", "1");
        gRand.Seed(7);
    }
    ScopedEnv env;
};

TEST_F(BeepBoxShortLists, ChannelsMissingTheirBarOrInstrumentAreSilent) {
    struct Case {
        const char* name;
        std::string text;
        bool sounds;
    } cases[] = {
        // The whole song as the writer gives it: the note sounds.
        {"complete", Text("j0r1i0o2", true, true), true},
        // The channels made again after the bar count, and no bar list
        // read: no bar has a pattern.
        {"no bars", Text("n10j0r1i0o2", true, false), false},
        // The channels made again after the instrument count, and none
        // read: the pattern's instrument 0 is outside an empty list.
        {"no instruments", Text("j0r1i0n10o2j0g01", false, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(c.text.c_str()))) << c.text;
        ASSERT_EQ(stream.song->barCount, 2);
        ASSERT_EQ(stream.song->channels.mCount, 1);
        BeepBoxSong::Channel& channel = *stream.song->channels[0];
        if (std::string(c.name) == "no bars") {
            EXPECT_LT(channel.bars.mSize, stream.song->barCount);
        }
        if (std::string(c.name) == "no instruments") {
            EXPECT_LT(channel.instruments.mCount, stream.song->instrumentsPerChannel);
        }
        const int bar = stream.GetSamplesPerArpeggio() * 4 * 4 * 4;
        const std::vector<short> out = RenderBlocks(stream, 2 * bar);
        const int loud = Sounding(out, 0, out.size());
        if (c.sounds) {
            EXPECT_GT(loud, bar);
        } else {
            EXPECT_EQ(loud, 0);
        }
    }
}

TEST_F(BeepBoxShortLists, LoopBeyondTheLastBarEndsTheSong) {
    // loopStart 4095 and loopLength 4096, as the text can say them.
    const std::string text = std::string("#6n10s0kbl__e__t4m0a3g01j0r1i0o2") + kInstrument + kBars + kPatterns;
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(text.c_str())));
    ASSERT_EQ(stream.song->loopStart, 4095);
    ASSERT_EQ(stream.song->loopLength, 4096);
    const int bar = stream.GetSamplesPerArpeggio() * 4 * 4 * 4;
    // Up to the end of the block in which the second bar ends.
    const std::vector<short> out = RenderBlocks(stream, 2 * bar);
    ASSERT_NE(2 * bar % 512, 0) << "the song should end inside a block";
    // Both bars play, then the song ends: the rest of the block is silent,
    // the clock rewound to bar 0.
    EXPECT_GT(Sounding(out, 0, static_cast<size_t>(bar)), bar / 2);
    EXPECT_GT(Sounding(out, static_cast<size_t>(bar), static_cast<size_t>(2 * bar)), bar / 2);
    EXPECT_EQ(Sounding(out, static_cast<size_t>(2 * bar), out.size()), 0);
    EXPECT_EQ(stream.bar, 0);
    EXPECT_EQ(stream.beat, 0);
}

}  // namespace
