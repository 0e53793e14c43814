// The song model: defaults, notes, instrument resets and pattern lookup.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/music/beepbox_song.h"
#include "tests/support/music_support.h"

namespace {

// Writes each operator as frequency/amplitude/envelope with commas between them, so 0/15/1 is
// frequency 0, amplitude 15 and envelope 1.
std::string Operators(BeepBoxSong::Instrument& ins) {
    std::string out;
    for (int i = 0; i < ins.operators.mCount; ++i) {
        BeepBoxSong::Operator& op = *ins.operators[i];
        out += (i ? "," : "") + std::to_string(op.frequency) + "/" + std::to_string(op.amplitude) + "/" +
               std::to_string(op.envelope);
    }
    return out;
}

// Every setting of an instrument in one line.
std::string Settings(BeepBoxSong::Instrument& ins) {
    // The type comes first without a letter. Of the less obvious letters, d is the transition, c
    // the effect, h the chorus, and A, F, B and V the algorithm and the feedback type, amplitude
    // and envelope.
    return std::to_string(ins.type) + " w" + std::to_string(ins.wave) + " f" + std::to_string(ins.filter) + " d" +
           std::to_string(ins.transition) + " c" + std::to_string(ins.effect) + " h" + std::to_string(ins.chorus) +
           " v" + std::to_string(ins.volume) + " A" + std::to_string(ins.algorithm) + " F" +
           std::to_string(ins.feedbackType) + " B" + std::to_string(ins.feedbackAmplitude) + " V" +
           std::to_string(ins.feedbackEnvelope) + " " + Operators(ins);
}

// An instrument with every setting away from its defaults.
void Scramble(BeepBoxSong::Instrument& ins) {
    // The type itself is left alone. Each value differs from its default, so any setting a reset
    // touches shows up in the line.
    ins.wave = 7;
    ins.filter = 5;
    ins.transition = 3;
    ins.effect = 4;
    ins.chorus = 6;
    ins.volume = 2;
    ins.algorithm = 9;
    ins.feedbackType = 11;
    ins.feedbackAmplitude = 12;
    ins.feedbackEnvelope = 13;
    for (int i = 0; i < 4; ++i) {
        ins.operators[i]->frequency = 10 + i;
        ins.operators[i]->amplitude = 5 + i;
        ins.operators[i]->envelope = 3 + i;
    }
}

TEST(BeepBoxSongModel, NewInstrument) {
    BeepBoxSong::Instrument ins;
    // Only the first two operators start with an amplitude, 15 each, and the first has envelope 0
    // where the others have 1.
    EXPECT_EQ(Settings(ins), "0 w1 f1 d1 c0 h0 v0 A0 F0 B0 V0 0/15/0,0/15/1,0/0/1,0/0/1");
}

TEST(BeepBoxSongModel, SetTypeAndResetResetsTheSettingsOfItsType) {
    struct Case {
        int type;
        const char* after;
    };
    // Settings that a type doesn't reset keep their scrambled values. Type 1 resets wave,
    // transition and volume but keeps filter 5, effect 4 and chorus 6. Type 2 resets the operators
    // and sets the feedback envelope to 1, not the 0 of a new instrument. Type 5 changes nothing
    // but the type.
    const Case cases[] = {
        {0, "0 w1 f1 d1 c0 h0 v0 A9 F11 B12 V13 10/5/3,11/6/4,12/7/5,13/8/6"},
        {1, "1 w1 f5 d1 c4 h6 v0 A9 F11 B12 V13 10/5/3,11/6/4,12/7/5,13/8/6"},
        {2, "2 w7 f5 d1 c0 h6 v2 A0 F0 B0 V1 0/15/0,0/15/1,0/0/1,0/0/1"},
        {5, "5 w7 f5 d3 c4 h6 v2 A9 F11 B12 V13 10/5/3,11/6/4,12/7/5,13/8/6"},
    };
    for (const Case& k : cases) {
        BeepBoxSong::Instrument ins;
        Scramble(ins);
        ins.SetTypeAndReset(k.type);
        EXPECT_EQ(Settings(ins), k.after) << "type " << k.type;
    }
}

TEST(BeepBoxSongModel, InitToDefault) {
    BeepBoxSong song;
    EXPECT_EQ(song.channels.mCount, 0);
    song.InitToDefault(true);
    EXPECT_EQ(song.pitchChannelCount, 3);
    EXPECT_EQ(song.noiseChannelCount, 1);
    ASSERT_EQ(song.channels.mCount, 4);
    for (int c = 0; c < 4; ++c) {
        BeepBoxSong::Channel& ch = *song.channels[c];
        // The octaves fall from 3 in the first channel to 0 in the last, which is the noise
        // channel.
        EXPECT_EQ(ch.octave, 3 - c);
        ASSERT_EQ(ch.patterns.mCount, 8);
        for (int p = 0; p < 8; ++p) {
            EXPECT_EQ(ch.patterns[p]->notes.mCount, 0);
            EXPECT_EQ(ch.patterns[p]->instrument, 0);
        }
        ASSERT_EQ(ch.instruments.mCount, 1);
        EXPECT_EQ(Settings(*ch.instruments[0]), "0 w1 f1 d1 c0 h0 v0 A0 F0 B0 V0 0/15/0,0/15/1,0/0/1,0/0/1");
        ASSERT_EQ(ch.bars.mSize, 16);
        // Bars count patterns from 1, so each bar starts out playing the first pattern.
        for (int b = 0; b < 16; ++b) EXPECT_EQ(ch.bars.mData[b], 1);
    }
    EXPECT_EQ(std::to_string(song.scale) + " " + std::to_string(song.key) + " " + std::to_string(song.tempo) + " " +
                  std::to_string(song.reverb) + " " + std::to_string(song.beatsPerBar) + " " +
                  std::to_string(song.barCount) + " " + std::to_string(song.patternsPerChannel) + " " +
                  std::to_string(song.partsPerBeat) + " " + std::to_string(song.instrumentsPerChannel) + " " +
                  std::to_string(song.loopStart) + " " + std::to_string(song.loopLength),
              "0 11 7 0 8 16 8 4 1 0 4");

    // Without channels: the counts and the channels stay as they are.
    song.pitchChannelCount = 2;
    // Two and two still add up to the four existing channels, while differing from the default
    // three and one that a full reset would bring back.
    song.noiseChannelCount = 2;
    song.channels[0]->octave = 4;
    song.channels[0]->bars.mData[3] = 5;
    song.key = 3;
    song.barCount = 40;
    song.InitToDefault(false);
    EXPECT_EQ(song.key, 11);
    // The bar count returns from 40 to 16, but the bars inside the channels are not rewritten, as
    // bar 3 shows below.
    EXPECT_EQ(song.barCount, 16);
    EXPECT_EQ(song.pitchChannelCount, 2);
    EXPECT_EQ(song.noiseChannelCount, 2);
    EXPECT_EQ(song.channels.mCount, 4);
    EXPECT_EQ(song.channels[0]->octave, 4);
    EXPECT_EQ(song.channels[0]->bars.mData[3], 5);
}

std::string Pins(BeepBoxSong::Note& note) {
    std::string out;
    for (int i = 0; i < note.pins.mCount; ++i) {
        BeepBoxSong::NotePin& pin = *note.pins[i];
        // Each pin is written as interval,time,volume. The cast drops any fraction of the volume.
        out += (i ? " " : "") + std::to_string(pin.interval) + "," + std::to_string(pin.time) + "," +
               std::to_string(static_cast<int>(pin.volume));
    }
    return out;
}

TEST(BeepBoxSongModel, MakeNote) {
    for (bool fade : {true, false}) {
        SmartPointer<BeepBoxSong::Note> note = BeepBoxSong::MakeNote(5.0f, 4, 10, 3.0f, fade);
        ASSERT_EQ(note->pitches.mSize, 1);
        EXPECT_EQ(note->pitches.mData[0], 5.0f);
        EXPECT_EQ(note->start, 4);
        EXPECT_EQ(note->end, 10);
        // Pin times count from the start of the note, so a note from 4 to 10 ends at 6. Fading
        // changes only the last pin, whose volume becomes 0 instead of staying at 3.
        EXPECT_EQ(Pins(*note), fade ? "0,0,3 0,6,0" : "0,0,3 0,6,3");
    }
}

TEST(BeepBoxSongModel, GetPatternInstrument) {
    BeepBoxSong song;
    song.InitToDefault(true);
    BeepBoxSong::Channel& ch = *song.channels[1];
    // Patterns are indexed from 0 but bars name them from 1, so index 2 here is what a bar holding
    // 3 refers to.
    ch.patterns[2]->instrument = 1;  // pattern 3
    ch.patterns[0]->instrument = 0;
    ch.patterns[4]->instrument = 2;
    ch.bars.mData[0] = 0;   // silent
    ch.bars.mData[1] = 3;   // pattern 3, instrument 1
    ch.bars.mData[2] = 9;   // past the 8 patterns
    ch.bars.mData[3] = 1;   // pattern 1, instrument 0
    ch.bars.mData[4] = 5;   // pattern 5, instrument 2
    ch.bars.mData[5] = -2;  // nonsense
    struct Case {
        int channel, bar, expected;
    };
    // Anything that leads to no pattern answers instrument 0: a bar holding 0, 9 or -2, bar 16
    // just past the last one, bar -1, and channels outside the four. The nonzero answers for bars
    // 1 and 4 prove that the lookup really reaches the pattern.
    const Case cases[] = {{1, 0, 0}, {1, 1, 1},  {1, 2, 0},  {1, 3, 0}, {1, 4, 2},
                          {1, 5, 0}, {1, 16, 0}, {1, -1, 0}, {7, 0, 0}, {-1, 0, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(song.GetPatternInstrument(k.channel, k.bar), k.expected) << k.channel << "/" << k.bar;
}

}  // namespace
