// The song-text reader: tags, values, refusals and hand-assembled bit fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/music/beepbox_config.h"
#include "game/music/beepbox_song.h"
#include "tests/support/music_support.h"

namespace {

using music_test::BitText;
using music_test::Read;

struct Case {
    std::string text;
    bool accepted;
    std::vector<std::string> contains;  // pieces of the printed model
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST(BeepBoxSongText, EdgeCases) {
    const std::string bad = "\xC3";
    const std::vector<Case> cases = {
        // Versions and the start of the text.
        {"#5",
         true,
         {"pitchChannelCount=3 noiseChannelCount=1 channels=4", "barCount=16 patternsPerChannel=8",
          "channel 3 kind=noise octave=0 bars=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"}},
        {"#6", true, {"pitchChannelCount=0 noiseChannelCount=0 channels=0\n"}},
        {"https://example.org/song/#5k5", true, {"key=5 "}},
        {"", false, {}},
        {"#", false, {}},
        {"#{\"version\":6}", false, {}},
        {"#4", false, {}},
        {"#7", false, {}},
        {"k5", false, {}},
        {"#" + bad, false, {}},
        // Values.
        {"#5g__", true, {"barCount=128", "bars=" + Repeat('1', 1)}},
        {"#5g00", true, {"barCount=1 ", "octave=3 bars=1\n"}},
        {"#5e__", true, {"loopLength=4096"}},
        {"#5l__", true, {"loopStart=4095 "}},
        {"#5s_", true, {"scale=63 "}},
        {"#5a0", true, {"beatsPerBar=3 "}},
        {"#5a_", true, {"beatsPerBar=16 "}},
        {"#5kc", true, {"key=11 "}},
        {"#5r4", true, {"partsPerBeat=8 "}},
        {"#5r2", true, {"partsPerBeat=6 "}},
        {"#5t_m_", true, {"tempo=14 reverb=3 "}},
        {"#5j_", true, {"patternsPerChannel=64 ", "pattern 0.63 instrument=0 notes=0\n"}},
        {"#5i_", true, {"instrumentsPerChannel=10 ", "instrument 3.9 type=0"}},
        {"#5T0Fi",
         true,
         {"instrument 0.0 type=0 wave=1 filter=1 transition=1 effect=0 chorus=0 volume=0 algorithm=0 "
          "feedbackType=17 "}},
        {"#5T1A_B_V_Q____P____E____",
         true,
         {"instrument 0.0 type=1 wave=1 filter=1 transition=1 effect=0 chorus=0 "
          "volume=0 algorithm=12 feedbackType=0 feedbackAmplitude=15 "
          "feedbackEnvelope=14 operators=14/15/14,14/15/14,14/15/14,14/15/14\n"}},
        {"#5n__",
         true,
         {"pitchChannelCount=6 noiseChannelCount=2 channels=8", "channel 0 kind=pitch octave=0 bars=\n",
          "channel 7 kind=noise octave=0 bars=\n"}},
        {"#5n00", true, {"pitchChannelCount=1 noiseChannelCount=0 channels=1\n"}},
        {"#5o4321", true, {"channel 0 kind=pitch octave=4 ", "channel 3 kind=noise octave=1 "}},
        {"#5o9999", true, {"channel 0 kind=pitch octave=4 "}},
        // The instrument cursor: two instruments per channel.
        {"#5i1T0A1T0A2T1A3",
         true,
         {"instrument 0.0 type=0 wave=1 filter=1 transition=1 effect=0 chorus=0 volume=0 "
          "algorithm=1 ",
          "instrument 0.1 type=0 wave=1 filter=1 transition=1 effect=0 chorus=0 volume=0 "
          "algorithm=2 ",
          "instrument 1.0 type=1 wave=1 filter=1 transition=1 effect=0 chorus=0 volume=0 "
          "algorithm=3 "}},
        // "w" by the kind of the cursor's channel.
        {"#6n11i0T0w9T0w9", true, {"instrument 0.0 type=0 wave=8 ", "instrument 1.0 type=0 wave=4 "}},
        {"#5w9999", true, {"instrument 0.0 type=0 wave=8 ", "instrument 3.0 type=0 wave=4 "}},
        // "f": version 5 adds one, version 6 clamps.
        {"#5f0000", true, {"instrument 0.0 type=0 wave=1 filter=1 "}},
        {"#5f9999", true, {"instrument 0.0 type=0 wave=1 filter=6 "}},
        {"#6n10i0T0f0", true, {"instrument 0.0 type=0 wave=1 filter=0 "}},
        {"#6n10i0T0f9", true, {"instrument 0.0 type=0 wave=1 filter=6 "}},
        // Version 5 instrument tags take channels x instruments characters.
        {"#5i1c12345123k5",
         true,
         {"key=5 ", "instrument 0.0 type=0 wave=1 filter=1 transition=1 effect=1 ",
          "instrument 2.0 type=0 wave=1 filter=1 transition=1 effect=5 ",
          "instrument 3.1 type=0 wave=1 filter=1 transition=1 effect=3 "}},
        {"#5d9999h9999v9999", true, {"transition=3 effect=0 chorus=8 volume=5 "}},
        // "b": 16 bars, 8 patterns (4 bits), 4 channels: 43 characters.
        {"#5b" + Repeat('0', 43) + "k5",
         true,
         {"key=5 ", "channel 0 kind=pitch octave=3 bars=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"}},
        {"#5b" + Repeat('0', 42) + "k5", false, {}},
        {"#5b" + Repeat('_', 43),
         true,
         {"channel 3 kind=noise octave=0 bars=15,15,15,15,15,15,15,15,15,15,15,15,15,15,15,15\n"}},
        // A "b" cut short by the end of the text reads zeros.
        {"#5bV", true, {"channel 0 kind=pitch octave=3 bars=14,4,0,0,"}},
        // "p" with an empty header.
        {"#5p0k5", true, {"key=5 ", "pattern 0.0 instrument=0 notes=0\n"}},
        // A character of 128 or more: refused unless in the last tag.
        {"#5k" + bad + "k5", false, {}},
        {"#5k5k" + bad, true, {"key=0 "}},
        {"#5b" + Repeat('0', 20) + bad + Repeat('0', 22), true, {}},
        {"#5b" + Repeat('0', 20) + bad + Repeat('0', 22) + "k1", false, {}},
        // Tags that don't exist, and what follows the last tag.
        {"#5D", false, {}},
        {"#5q", false, {}},
        {"#5u", false, {}},
        {"#5x", false, {}},
        {"#5k5\n", false, {}},
        {"#5k5 ", false, {}},
        // Settings of an instrument before the first "T".
        {"#5A1", false, {}},
        {"#5Q0000", false, {}},
        {"#6n10i0w1", false, {}},
        {"#6n10i0v1", false, {}},
        {"#5w1111", true, {"wave=1 "}},
        // Lists the song lacks: the cursor past the channels or instruments.
        {"#5T0T0T0T0T0", false, {}},
        {"#6T0", false, {}},
        {"#6n10T0", false, {}},
        {"#6n10o1", true, {"octave=1 "}},
        {"#6n10b0", true, {"octave=0 bars=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"}},
        {"#6n10p1" + std::string("1") + "0", false, {}},  // no patterns yet
        {"#6n10i0f1", false, {}},
        {"#5n21w111", false, {}},  // the new channels have no instruments
    };
    for (const Case& k : cases) {
        std::string model = Read(k.text);
        if (!k.accepted) {
            EXPECT_EQ(model, "REFUSED") << "text: " << k.text;
            continue;
        }
        ASSERT_NE(model, "REFUSED") << "text: " << k.text;
        for (const std::string& piece : k.contains)
            EXPECT_NE(model.find(piece), std::string::npos)
                << "text: " << k.text << "\nwants: " << piece << "\nmodel:\n"
                << model;
    }
}

TEST(BeepBoxSongText, ALinkReadsAsItsSongPart) {
    EXPECT_EQ(Read("see https://example.org/#5k3t9n21o321"), Read("#5k3t9n21o321"));
}

TEST(BeepBoxSongText, BadCharacterFlag) {
    BeepBoxSong song;
    EXPECT_TRUE(song.Load(String("#5k5k\xC3")));
    EXPECT_TRUE(gBadSong);
    BeepBoxSong next;
    EXPECT_TRUE(next.Load(String("#5k5")));
    EXPECT_FALSE(gBadSong) << "every load clears the flag";
    EXPECT_EQ(Base64CharCodeToInt('-'), 62);
    EXPECT_EQ(Base64CharCodeToInt('.'), 62);
    EXPECT_EQ(Base64CharCodeToInt('_'), 63);
    EXPECT_EQ(Base64CharCodeToInt('Z'), 61);
    EXPECT_EQ(Base64CharCodeToInt('a'), 10);
    EXPECT_EQ(Base64CharCodeToInt('!'), 0);
    EXPECT_FALSE(gBadSong);
    EXPECT_EQ(Base64CharCodeToInt('\x80'), 0);
    EXPECT_TRUE(gBadSong);
    gBadSong = false;
}

TEST(BeepBoxSongText, BitFieldReader) {
    // "V" is 57 = 111001; past the text and past the field everything is 0.
    String text("xVz");
    BitFieldReader bits(text, 1, 3);
    EXPECT_EQ(bits.Read(3), 7);
    EXPECT_EQ(bits.Read(3), 1);
    EXPECT_EQ(bits.Read(0), 0);
    EXPECT_EQ(bits.Read(6), 35);  // "z"
    EXPECT_EQ(bits.Read(8), 0);
    // Long-tail codes with least value 1 and width 0: 0 -> 1, 10x -> 2..3, 110xx -> 4..7.
    struct Case {
        const char* bits;
        int minValue, minWidth, expected;
    };
    const Case cases[] = {{"0", 1, 0, 1},     {"100", 1, 0, 2},    {"101", 1, 0, 3},     {"11000", 1, 0, 4},
                          {"11011", 1, 0, 7}, {"0 11", 1, 2, 4},   {"1 0 000", 1, 2, 5}, {"0", 0, 0, 0},
                          {"10 0", 0, 0, 1},  {"110 11", 0, 0, 6}, {"0 111", 1, 3, 8}};
    for (const Case& k : cases) {
        std::string packed = BitText().Bits(k.bits).Pack();
        BitFieldReader reader(String(packed.c_str()), 0, static_cast<int>(packed.size()));
        EXPECT_EQ(reader.ReadLongTail(k.minValue, k.minWidth), k.expected) << k.bits;
        EXPECT_FALSE(reader.failed);
    }
    // Widths above 30 fail.
    std::string ones(6, '_');
    BitFieldReader wide(String(ones.c_str()), 0, 6);
    EXPECT_EQ(wide.ReadLongTail(0, 0), 0);
    EXPECT_TRUE(wide.failed);
    // A reversed range gives no bits.
    BitFieldReader none(String("___"), 2, 1);
    EXPECT_EQ(none.Read(6), 0);
}

// One pitch channel (octave 2) and one noise channel, one instrument, two
// patterns of 4 beats x 4 parts.
std::string HandBuiltSong() {
    BitText bits;
    // Pitch channel, pattern 0: a rest of 2 parts.
    bits.Bits("1").Bits("00 0 01");
    // A new shape: two chord pitches, two pins (the second bends), volume 3.
    bits.Bits("01 10 100 11").Bits("0 001 11").Bits("1 001 01");
    // Up 3 from 36 (the last pitch at octave 2) to 39; 43 reused (index 2);
    // the bend walks down 2 to 37.
    bits.Bits("0 0 0010").Bits("1 010").Bits("0 1 0001");
    // The shape again (index 0): 36 reused (index 3); down 5 from 36 skips
    // the recent 31 and lands on 30; the bend walks up 1, skipping 37, to 38.
    bits.Bits("1 0").Bits("1 011").Bits("0 1 0100").Bits("0 0 0000");
    // A rest to the end of the bar (6 parts).
    bits.Bits("00 10 001");
    // Pattern 1 continues the lists: one pitch, reused 38 (index 0).
    bits.Bits("1 01 0 0 10").Bits("0 110 0011 00").Bits("1 000");
    // Noise channel, pattern 0: up 1 from 4 to 5; the shape again, up 2
    // from 5 skipping 6, 7 and 8: 9, then 10.
    bits.Bits("1 01 0 0 11").Bits("0 011 11").Bits("0 0 0000");
    bits.Bits("1 0").Bits("0 0 0001");
    bits.Bits("00 10 011");
    // Pattern 1 stays empty.
    bits.Bits("0");
    return "#6n11i0j1a3r1o20" + bits.PatternField();
}

TEST(BeepBoxSongText, HandAssembledPatterns) {
    std::string model = Read(HandBuiltSong());
    ASSERT_NE(model, "REFUSED");
    const char* expected[] = {
        "pattern 0.0 instrument=0 notes=2\n"
        "note 0.0.0 start=2 end=6 pitches=39,43 pins=0/0/3,0/2/3,-2/4/1\n"
        "note 0.0.1 start=6 end=10 pitches=36,30 pins=0/0/3,0/2/3,2/4/1\n"
        "pattern 0.1 instrument=0 notes=1\n"
        "note 0.1.0 start=0 end=16 pitches=38 pins=0/0/2,0/16/0\n",
        "pattern 1.0 instrument=0 notes=2\n"
        "note 1.0.0 start=0 end=4 pitches=5 pins=0/0/3,0/4/3\n"
        "note 1.0.1 start=4 end=8 pitches=10 pins=0/0/3,0/4/3\n"
        "pattern 1.1 instrument=0 notes=0\n",
    };
    for (const char* piece : expected)
        EXPECT_NE(model.find(piece), std::string::npos) << piece << "\nmodel:\n" << model;
}

TEST(BeepBoxSongText, PatternFieldRefusals) {
    const std::string head = "#6n10i0j0";
    struct Case {
        const char* name;
        std::string bits;
    };
    const std::vector<Case> cases = {
        // The reuse-shape bit with no recent shape.
        {"shape index past the list", "1 1 0"},
        // A reused pitch at index 7 of a pitch channel's seven entries.
        {"pitch index past the list", "1 01 0 0 11 0 011 11 1 111"},
        // One pin of 40 parts in a bar of 32.
        {"shape longer than the bar", "1 01 0 0 00 0 1110 01011 00"},
        // Eleven 1 bits and more in the step count: a walk past 1024 moves.
        {"pitch walk too long", "1 01 0 0 11 0 011 11 0 0 11111111111 0 00000000000000"},
        // A long-tail code wider than 30 bits.
        {"long tail too wide", "1 0 0 " + std::string(40, '1')},
    };
    for (const Case& k : cases) {
        std::string text = head + BitText().Bits(k.bits.c_str()).PatternField();
        EXPECT_EQ(Read(text), "REFUSED") << k.name;
    }
    // The same fields with the fault taken out read.
    EXPECT_NE(Read(head + BitText().Bits("1 01 0 0 00 0 110 0011 00 1 000").PatternField()), "REFUSED");
    EXPECT_NE(Read(head + BitText().Bits("1 01 0 0 11 0 011 11 1 110").PatternField()), "REFUSED");
}

TEST(BeepBoxSongText, APatternFieldPastTheTextReadsZeros) {
    // The header promises 4095 characters; the text ends after 2. The
    // missing bits read 0: rests to the end of every bar.
    std::string model = Read("#6n10i0j1p2__" + BitText().Bits("1 01 0 0 11 0 011 11 0 0 0000").Pack());
    ASSERT_NE(model, "REFUSED");
    EXPECT_NE(model.find("note 0.0.0 start=0 end=4 pitches=13 pins=0/0/3,0/4/3\n"), std::string::npos) << model;
    EXPECT_NE(model.find("pattern 0.1 instrument=0 notes=0\n"), std::string::npos) << model;
}

}  // namespace
