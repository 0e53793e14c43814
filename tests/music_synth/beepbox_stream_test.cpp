// The BeepBox music stream: song clock, per-tick channel parameters, the
// voices, reverb and limiter, and the stream through the real mixer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/platform/sound_core.h"
#include "game/music/beepbox_config.h"
#include "game/music/beepbox_stream.h"
#include "tests/support/scoped_env.h"
#include "tests/support/song_model.h"

namespace {

using music_test::AddNote;
using music_test::AllBars;
using music_test::Ins;
using music_test::MakeEmptySong;
using music_test::Pat;
using music_test::SongText;

// Pulls samples the way the mixer does, through BeepBoxCallback in blocks of at most 512, and the
// last block takes what remains: 90000 frames are 175 full blocks and one of 400. Play state
// carries over from one call to the next, so two Render calls in a row give one unbroken stretch
// of song.
std::vector<short> Render(BeepBox& stream, int frames, int block = 512) {
    std::vector<short> out(static_cast<size_t>(frames));
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        BeepBoxCallback(out.data() + at, static_cast<unsigned>(n), &stream);
    }
    return out;
}

// Frequency by rising zero crossings between the first and the last one.
double CrossingFrequency(const std::vector<short>& samples, int from, double rate) {
    // The first crossing only opens the span and isn't counted, so count is the number of whole
    // periods. Crossings at 300, 400 and 500 give count 2 over 200 samples, which is 441 Hz at a
    // rate of 44100.
    int first = -1, last = -1, count = 0;
    // Starts one past `from` because each step also reads the sample before it.
    for (size_t i = static_cast<size_t>(from) + 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = static_cast<int>(i);
            else
                ++count;
            last = static_cast<int>(i);
        }
    }
    // With fewer than two crossings there is no whole period, and last - first would be zero or
    // meaningless, so the answer is 0 Hz.
    if (count < 1) return 0.0;
    return count * rate / (last - first);
}

// Needs gBeepboxConfig to exist, so callers use it after a stream has loaded. Pitches count
// semitones and a sum of 69 is 440 Hz: pitch plus key base of 81 gives 2^(12/12) * 440 = 880 Hz.
double NoteFrequency(float pitch, int key) {
    const float base = gBeepboxConfig->keyBasePitches[key];
    return std::pow(2.0, (static_cast<double>(pitch + base) - 69.0) / 12.0) * 440.0;
}

// Tempo 4, four parts a beat: a tick is 1378 samples at 44100 Hz.
class BeepBoxStreamTest : public ::testing::Test {
protected:
    void SetUp() override { env.Set("ZTP_NOAUDIO", "1"); }
    ScopedEnv env;
};

// Tempo 4 is 120 beats a minute, so a beat is 22050 samples at 44100 Hz. Divided by 16 ticks that
// is 1378.125, cut to 1378; at 48000 Hz it is exactly 1500. A stream without a song answers 0.
TEST(BeepBoxTempo, BeatsPerMinuteAndTickLength) {
    struct Case {
        int tempo;
        int bpm;
    } cases[] = {{4, 120}, {5, 130}, {7, 151}, {14, 259}, {0, 88}};
    for (const Case& c : cases) EXPECT_EQ(BeepBoxBeatsPerMinute(c.tempo), c.bpm) << c.tempo;

    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 2);
    s.tempo = 4;
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    EXPECT_EQ(stream.GetSamplesPerArpeggio(), 1378);
    stream.sampleRate = 48000.0f;
    EXPECT_EQ(stream.GetSamplesPerArpeggio(), 1500);
    BeepBox empty;
    EXPECT_EQ(empty.GetSamplesPerArpeggio(), 0);
}

// A song jumps back to loopStart after bar loopStart + loopLength - 1: with 2+3, bar 4 is followed
// by bar 2. With 6+4 the loop would end at bar 10 of an 8-bar song, so that end is never reached
// and the song stops after bar 7.
TEST_F(BeepBoxStreamTest, LoopTracesBarByBar) {
    struct Case {
        int loopStart, loopLength;
        std::vector<int> bars;  // the bar playing in each bar-long block; -1 once stopped
    } cases[] = {
        {2, 3, {0, 1, 2, 3, 4, 2, 3, 4, 2, 3}},
        {6, 2, {0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6}},
        {6, 4, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1}},
    };
    for (const Case& c : cases) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 1, 8);
        s.tempo = 14;
        s.beatsPerBar = 3;
        s.loopStart = c.loopStart;
        s.loopLength = c.loopLength;
        AddNote(Pat(s, 0, 0), {24}, 0, 12);
        AllBars(s, 0, 1);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
        // Four ticks a part, four parts a beat and three beats make 48 ticks. Each Synthesize call
        // below then covers exactly one bar, and stream.bar read before the call names the bar
        // that is about to play.
        const int barLength = stream.GetSamplesPerArpeggio() * 4 * 4 * 3;
        std::vector<short> block(static_cast<size_t>(barLength));
        bool stopped = false;
        for (size_t i = 0; i < c.bars.size(); ++i) {
            int playing = stopped ? -1 : stream.bar;
            EXPECT_EQ(playing, c.bars[i]) << c.loopStart << "+" << c.loopLength << " block " << i;
            // A stopped stream must not be synthesized again, since it would start the song over
            // from bar 0 and spoil the remaining -1 entries.
            if (stopped) continue;
            stream.Synthesize(block.data(), static_cast<unsigned>(barLength));
            // The stop at the song's end rewinds to bar 0 and clears the
            // start flag, so the next Load prepares afresh.
            if (stream.bar == 0 && stream.startPending) stopped = true;
        }
    }
}

TEST_F(BeepBoxStreamTest, SongEndZeroesTheRestOfTheBlock) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 2);
    s.beatsPerBar = 3;
    s.loopStart = 1;
    s.loopLength = 4;  // ends beyond the last bar: plays once, then stops
    AddNote(Pat(s, 0, 0), {24}, 0, 12);
    AllBars(s, 0, 1);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    const int spa = stream.GetSamplesPerArpeggio();
    // Two bars of 48 ticks each (3 beats, 4 parts, 4 ticks).
    const int song = 2 * 48 * spa;
    // Filled with a nonzero value, so that a sample the stream failed to write shows up in the
    // zero check.
    std::vector<short> out(static_cast<size_t>(song + 1000), 0x5555);
    // Stops 700 samples short of the end, so that the next call of 1700 holds 700 samples of song
    // followed by 1000 that must be silent.
    stream.Synthesize(out.data(), static_cast<unsigned>(song - 700));
    stream.Synthesize(out.data() + song - 700, 1700);
    int loud = 0;
    for (int i = song - 700; i < song; ++i) loud += out[i] != 0;
    EXPECT_GT(loud, 500);
    for (int i = song; i < song + 1000; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(stream.bar, 0);
    EXPECT_EQ(stream.beat, 0);
    // The song's end puts the stream back to its unplayed state, not just to bar 0, so that
    // playing it again goes through the start once more.
    EXPECT_TRUE(stream.introPending);
}

// The callback must fill its whole buffer even with nothing to play, as the buffer may hold old
// samples; the 0x1234 fill stands for those.
TEST_F(BeepBoxStreamTest, NoSongWritesZeros) {
    BeepBox stream;
    std::vector<short> out(512, 0x1234);
    BeepBoxCallback(out.data(), 512, &stream);
    for (short v : out) ASSERT_EQ(v, 0);
    // A refused text leaves the stream without song.
    EXPECT_FALSE(stream.Load(String("#x")));
    out.assign(512, 0x1234);
    BeepBoxCallback(out.data(), 512, &stream);
    for (short v : out) ASSERT_EQ(v, 0);
}

TEST_F(BeepBoxStreamTest, StopRewindsAndClearsReverb) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 4);
    s.reverb = 3;
    s.beatsPerBar = 3;
    AddNote(Pat(s, 0, 0), {24, 31}, 0, 8);
    AllBars(s, 0, 1);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    const std::vector<short> first = Render(stream, 90000);
    EXPECT_GT(stream.bar, 0);
    // Sums magnitudes, as positive and negative echoes could cancel in a plain sum. The delay line
    // must hold sound here, or the zero check after Stop would prove nothing.
    float energy = 0.0f;
    for (int i = 0; i < stream.delayLine.mSize; ++i) energy += std::fabs(stream.delayLine[i]);
    EXPECT_GT(energy, 0.0f);
    EXPECT_GT(stream.limit, 0.0f);

    stream.Stop();
    EXPECT_EQ(stream.bar, 0);
    EXPECT_EQ(stream.beat, 0);
    EXPECT_EQ(stream.limit, 0.0f);
    for (int i = 0; i < stream.delayLine.mSize; ++i) ASSERT_EQ(stream.delayLine[i], 0.0f);
    // Played again, the song starts over and sounds the same.
    const std::vector<short> again = Render(stream, 90000);
    // Exact equality needs everything that shapes the sound to be reset by Stop: the song
    // position, the oscillators, the limiter level and the echoes. Anything left over would change
    // the samples.
    EXPECT_EQ(first, again);
    EXPECT_EQ(stream.livePitches.mSize, 1);
}

TEST_F(BeepBoxStreamTest, SecondLoadStartsTheNewSongFromBarZero) {
    BeepBoxSong a, b;
    MakeEmptySong(a, 1, 0, 4);
    AddNote(Pat(a, 0, 0), {24}, 0, 32);
    AllBars(a, 0, 1);
    MakeEmptySong(b, 2, 0, 3);
    AddNote(Pat(b, 1, 0), {36}, 0, 32);
    AllBars(b, 1, 1);
    BeepBox stream, fresh;
    ASSERT_TRUE(stream.Load(String(SongText(a).c_str())));
    // Plays well into song a, leaving the position, limiter and oscillators away from their
    // starting values when the second song is loaded.
    Render(stream, 200000);
    EXPECT_GT(stream.bar, 0);
    ASSERT_TRUE(stream.Load(String(SongText(b).c_str())));
    EXPECT_EQ(stream.bar, 0);
    EXPECT_EQ(stream.song->barCount, 3);
    EXPECT_EQ(stream.channels.mCount, 2);
    ASSERT_TRUE(fresh.Load(String(SongText(b).c_str())));
    // The reused stream must match one that never played another song, sample for sample, so
    // nothing of song a may carry over. The second song also has one channel more, with its note
    // on that added channel.
    EXPECT_EQ(Render(stream, 20000), Render(fresh, 20000));
}

TEST_F(BeepBoxStreamTest, StretchesNeverCrossATick) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 2);
    s.tempo = 4;
    s.beatsPerBar = 3;
    AddNote(Pat(s, 0, 0), {24}, 0, 12);
    AllBars(s, 0, 1);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    // Changed after Load, to get a tick of a round 1500 samples. The tests below then set
    // arpeggioSamplesLeft by hand, as it was worked out before the change.
    stream.sampleRate = 48000.0f;
    ASSERT_EQ(stream.GetSamplesPerArpeggio(), 1500);
    std::vector<short> out(2048);
    // 100 samples into a tick: one stretch of 512.
    stream.arpeggioSamplesLeft = 1400;
    // SynthesizeCore returns -1 when it filled the range without reaching the end of the bar. Here
    // 1400 - 512 leaves 888 samples in the same tick.
    EXPECT_EQ(stream.SynthesizeCore(out.data(), 512, 0, 1500), -1);
    EXPECT_EQ(stream.arpeggioSamplesLeft, 888);
    EXPECT_EQ(stream.arpeggio, 0);
    // At a tick's first sample: 1500, then 548 of the next tick.
    stream.arpeggioSamplesLeft = 1500;
    EXPECT_EQ(stream.SynthesizeCore(out.data(), 2048, 0, 1500), -1);
    EXPECT_EQ(stream.arpeggio, 1);
    // The second tick has used 2048 - 1500 = 548 of its samples, so 952 are left.
    EXPECT_EQ(stream.arpeggioSamplesLeft, 1500 - 548);
}

TEST_F(BeepBoxStreamTest, BarEndingInsideABlock) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 2);
    s.beatsPerBar = 3;
    AddNote(Pat(s, 0, 0), {24}, 0, 12);
    AllBars(s, 0, 1);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    const int spa = stream.GetSamplesPerArpeggio();
    // Beat 2, part 3, tick 3 is the last tick of a bar of three beats, with 100 samples of it to
    // go.
    stream.beat = 2;
    stream.part = 3;
    stream.arpeggio = 3;
    stream.arpeggioSamplesLeft = 100;
    std::vector<short> out(512, 0x2222);
    // On reaching the bar's end SynthesizeCore returns the index of the first sample it did not
    // write. It leaves beat at 3, one past the last, and the rest of the block untouched, so the
    // caller can move to the next bar and go on from sample 100.
    EXPECT_EQ(stream.SynthesizeCore(out.data(), 512, 0, spa), 100);
    EXPECT_EQ(stream.beat, 3);
    for (int i = 100; i < 512; ++i) ASSERT_EQ(out[i], 0x2222) << i;
}

// The parameters of one channel for a stretch: the first sample of tick
// `tick` of the note's first part.
class BeepBoxChannelTest : public BeepBoxStreamTest {
protected:
    // ComputeChannelInstrument expects arpeggioSamplesLeft to be already lowered by the stretch,
    // so spa - n describes the first n samples of a tick, and n = spa the whole tick. `t` is the
    // part within the bar. The result is a reference to channel 0, so a later call overwrites what
    // an earlier result shows.
    BeepBoxChannel& Compute(int t, int arpeggio, int n = 100) {
        const int spa = stream.GetSamplesPerArpeggio();
        stream.arpeggio = arpeggio;
        stream.arpeggioSamplesLeft = spa - n;
        stream.ComputeChannelInstrument(0, t, 1.0f / stream.sampleRate, spa, n);
        return *stream.channels[0];
    }
    // A failed ASSERT returns from this helper only, not from the test that called it.
    void Load(BeepBoxSong& s) { ASSERT_TRUE(stream.Load(String(SongText(s).c_str()))); }
    // The inverse of NoteFrequency for a chip oscillator, whose phase counts whole cycles:
    // phaseDelta times the rate is its frequency in Hz. It takes key 11 for granted, so tests
    // using it must leave the song's key as MakeEmptySong sets it.
    double Pitch(float phaseDelta) const {
        return 12.0 * std::log2(static_cast<double>(phaseDelta * stream.sampleRate) / 440.0) + 69.0 -
               static_cast<double>(gBeepboxConfig->keyBasePitches[11]);
    }
    BeepBox stream;
};

// Without harmony the pitches take turns by tick: two are held for two ticks each, three go up and
// back, four get one tick each. With chorus 8 the first oscillator stays on the first pitch and
// the second runs the same scheme over the others, so of {24, 28, 31, 36} it plays 28, 31, 36, 31.
TEST_F(BeepBoxChannelTest, ArpeggiosAndHarmony) {
    struct Case {
        std::vector<float> pitches;
        int chorus;
        std::vector<float> first;   // first oscillator's pitch, ticks 0-3
        std::vector<float> second;  // harmony pitch, ticks 0-3 (empty: no harmony)
    } cases[] = {
        {{24, 28, 31}, 0, {24, 28, 31, 28}, {}},
        {{24, 31}, 0, {24, 24, 31, 31}, {}},
        {{24, 28, 31, 36}, 0, {24, 28, 31, 36}, {}},
        {{24, 28, 31}, 8, {24, 24, 24, 24}, {28, 28, 31, 31}},
        {{24, 28, 31, 36}, 8, {24, 24, 24, 24}, {28, 31, 36, 31}},
        {{24, 31}, 8, {24, 24, 24, 24}, {31, 31, 31, 31}},
    };
    for (const Case& c : cases) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 0, 1);
        Ins(s, 0).chorus = c.chorus;
        AddNote(Pat(s, 0, 0), c.pitches, 0, 8);
        AllBars(s, 0, 1);
        Load(s);
        const float p0 = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
        // A pitch read from the text may differ from the one the case asked for. The difference
        // found on the first pitch is added to the expected values.
        const float shift = p0 - c.pitches[0];
        for (int tick = 0; tick < 4; ++tick) {
            BeepBoxChannel& ch = Compute(1, tick);
            EXPECT_NEAR(Pitch(ch.phaseDeltas[0]), c.first[tick] + shift, 1e-3) << c.pitches.size() << " " << tick;
            if (c.second.empty()) {
                EXPECT_EQ(ch.harmonyMult, 1.0f);
            } else {
                // harmonyMult is a ratio of frequencies, so twelve times its base-2 logarithm is
                // the distance in semitones: 28 over 24 gives 4.
                EXPECT_NEAR(12.0 * std::log2(static_cast<double>(ch.harmonyMult)),
                            static_cast<double>(c.second[tick] - c.first[tick]), 1e-4)
                    << tick;
            }
        }
    }
}

// The envelope is the pin volume over 3, raised to the power 1.5: half volume gives 0.5^1.5 =
// 0.35355.
TEST_F(BeepBoxChannelTest, PinVolumesGiveTheEnvelope) {
    struct Case {
        float volume;
        float envelope;
    } cases[] = {{3.0f, 1.0f}, {1.5f, 0.35355339f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 0, 1);
        // Transition 1 does not fade in, and the note is read at part 2, away from its last tick.
        // The only envelope left is that of the pins.
        Ins(s, 0).transition = 1;
        Ins(s, 0).filter = 0;
        Ins(s, 0).volume = 0;
        AddNote(Pat(s, 0, 0), {24}, 0, 8);
        AllBars(s, 0, 1);
        Load(s);
        // The text holds whole pin volumes; a half one is set on the model.
        BeepBoxSong::Note& note = *stream.song->channels[0]->patterns[0]->notes[0];
        // Every pin gets the same volume, so the result does not depend on where between two pins
        // the stretch lies.
        for (int p = 0; p < note.pins.mCount; ++p) note.pins[p]->volume = c.volume;
        BeepBoxChannel& ch = Compute(2, 0);
        const float pitch = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
        const float v = gBeepboxConfig->chipWaveVolumes[Ins(*stream.song, 0).wave] * 0.135f *
                        gBeepboxConfig->filterVolumes[0] * gBeepboxConfig->chorusVolumes[0];
        // Higher notes are played softer: 48 semitones up halves the volume. The remaining factors
        // come from the tables for the wave, the filter and the chorus.
        EXPECT_NEAR(ch.volumes[0], std::pow(2.0f, -pitch / 48.0f) * c.envelope * v, 1e-6) << c.volume;
    }
}

TEST_F(BeepBoxChannelTest, VolumeFiveMutesAndVibratoWaits) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 1, 4, 2);
    Ins(s, 0, 0).volume = 5;
    Ins(s, 0, 1).effect = 2;  // vibrato 0.3 after three parts
    AddNote(Pat(s, 0, 0), {24}, 0, 16);
    AddNote(Pat(s, 0, 1), {24}, 0, 16);
    Pat(s, 0, 1).instrument = 1;
    AllBars(s, 0, 1);
    Load(s);
    BeepBoxChannel& muted = Compute(4, 1);
    EXPECT_EQ(muted.volumes[0], 0.0f);
    EXPECT_EQ(muted.volumeDeltas[0], 0.0f);
    // A muted channel still gets a running phase; only its volume and volume change are zero.
    EXPECT_GT(muted.phaseDeltas[0], 0.0f);

    // Bar entries count patterns from 1, so 2 selects Pat(s, 0, 1), whose instrument has the
    // vibrato.
    stream.song->channels[0]->bars[0] = 2;
    EXPECT_EQ(Compute(2, 0).vibratoScale, 0.0f);
    // The scale is the frequency ratio of 0.3 semitones less one, about 0.0175. It is zero at part
    // 2 and present from the first tick of part 3.
    EXPECT_FLOAT_EQ(Compute(3, 0).vibratoScale, std::pow(2.0f, 0.3f / 12.0f) - 1.0f);
    EXPECT_GT(Compute(3, 0).volumes[0], 0.0f);
}

TEST_F(BeepBoxChannelTest, PhaseResetsAndTransitions) {
    // Per transition: does the first stretch of a note restart the
    // oscillators, the start volume of its first tick (fade in), and the end
    // volume of its last tick (fade out) for a note that ends before the bar.
    struct Case {
        int transition;
        bool reset;
        bool fadeIn;
        bool fadeOut;
    } cases[] = {{0, false, false, true}, {1, true, false, true}, {2, true, true, true}, {3, true, true, true}};
    for (const Case& c : cases) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 0, 1);
        Ins(s, 0).transition = c.transition;
        Ins(s, 0).filter = 0;
        // Covers parts 2 to 5, clear of both ends of the bar, so that neither the bar's edge nor a
        // neighbouring note affects the transition.
        AddNote(Pat(s, 0, 0), {24}, 2, 6);
        AllBars(s, 0, 1);
        Load(s);
        const int spa = stream.GetSamplesPerArpeggio();
        BeepBoxChannel& ch = *stream.channels[0];
        // Any nonzero phase will do as a marker: a restart sets it to exactly 0, while without one
        // it keeps this value.
        ch.phases[0] = 0.25f;
        Compute(2, 0, spa);  // the whole first tick
        EXPECT_EQ(ch.phases[0] == 0.0f, c.reset) << c.transition;
        EXPECT_EQ(ch.volumes[0] == 0.0f, c.fadeIn) << c.transition;
        // A stretch starting mid-tick never restarts.
        ch.phases[0] = 0.25f;
        // Set up by hand because Compute covers only stretches from a tick's first sample. With
        // 600 samples used up after a stretch of 100, this one began at sample 500.
        stream.arpeggio = 0;
        stream.arpeggioSamplesLeft = spa - 600;
        stream.ComputeChannelInstrument(0, 2, 1.0f / stream.sampleRate, spa, 100);
        EXPECT_EQ(ch.phases[0], 0.25f) << c.transition;
        // The last tick: part 5, arpeggio tick 3.
        BeepBoxChannel& last = Compute(5, 3, spa);
        // Volume is a start value plus an equal step per sample, so the level at the tick's end is
        // volumes[0] + volumeDeltas[0] * spa. The sum is compared with a small tolerance, as the
        // rounded steps need not land on exactly 0.
        const float end = last.volumes[0] + last.volumeDeltas[0] * static_cast<float>(spa);
        EXPECT_EQ(std::fabs(end) < 1e-6f, c.fadeOut) << c.transition;
    }
}

// Transition 3 restarts and fades in a note that stands alone, as the test above shows. Where one
// note ends on the part where the next begins, it joins them instead: no phase reset, no fade from
// zero.
TEST_F(BeepBoxChannelTest, SlideBetweenAdjacentNotes) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 1);
    Ins(s, 0).transition = 3;
    AddNote(Pat(s, 0, 0), {24}, 0, 4);
    AddNote(Pat(s, 0, 0), {28}, 4, 8);
    AllBars(s, 0, 1);
    Load(s);
    const int spa = stream.GetSamplesPerArpeggio();
    BeepBoxChannel& ch = *stream.channels[0];
    ch.phases[0] = 0.25f;
    Compute(4, 0, spa);
    // The second note starts halfway from the first and glides up to itself.
    EXPECT_NE(ch.phases[0], 0.0f);
    const float from = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
    const float to = stream.song->channels[0]->patterns[0]->notes[1]->pitches[0];
    // Halfway between 24 and 28 is 26. From there phaseDeltaScale, above 1 for a rising slide,
    // raises the frequency sample by sample.
    EXPECT_NEAR(Pitch(ch.phaseDeltas[0]), to + (from - to) * 0.5f, 1e-3);
    EXPECT_GT(ch.phaseDeltaScale, 1.0f);
    EXPECT_GT(ch.volumes[0], 0.0f);
}

// Envelope 0 passes the custom value through and 1 stays at 1. Envelope 2 falls from 2 to 1 within
// 0.1 seconds and stays there; 3 rises in a straight line up to 1. Envelope 7 decays as 1 / (1 + 8
// * seconds), so 0.125 gives 0.5. Envelope 12 follows beats and ignores seconds, swinging from 0
// to 1 in an eighth of a beat.
TEST(BeepBoxEnvelope, Curves) {
    // No song is loaded in this test, so when it runs by itself the tables may not exist yet.
    if (!gBeepboxConfig) gBeepboxConfig = new BeepBoxConfig();
    struct Case {
        int envelope;
        float seconds, beats, custom, expected;
    } cases[] = {
        {0, 0.3f, 0.0f, 0.7f, 0.7f},       {1, 5.0f, 0.0f, 0.0f, 1.0f},   {2, 0.0f, 0.0f, 0.0f, 2.0f},
        {2, 0.1f, 0.0f, 0.0f, 1.0f},       {2, 0.5f, 0.0f, 0.0f, 1.0f},   {3, 0.0441942f, 0.0f, 0.0f, 1.0f},
        {3, 0.0220971f, 0.0f, 0.0f, 0.5f}, {7, 0.125f, 0.0f, 0.0f, 0.5f}, {12, 0.0f, 0.0625f, 0.0f, 0.5f},
        {12, 0.0f, 0.125f, 0.0f, 1.0f},    {12, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BeepBox::ComputeOperatorEnvelope(c.envelope, c.seconds, c.beats, c.custom), c.expected, 1e-4)
            << c.envelope << " at " << c.seconds;
    // An inverted envelope of speed 8 (type 4) meets the plain one at 0.5.
    for (int e = 6; e < 12; ++e) {
        if (gBeepboxConfig->envelopeSpeeds[e] != 8.0f || !gBeepboxConfig->envelopeInverted[e]) continue;
        EXPECT_NEAR(BeepBox::ComputeOperatorEnvelope(e, 0.125f, 0.0f, 0.0f), 0.5f, 1e-5);
        // The inverted curve is one minus the plain one: 1 - 1 / (1 + 8 * 0.5) = 0.8.
        EXPECT_NEAR(BeepBox::ComputeOperatorEnvelope(e, 0.5f, 0.0f, 0.0f), 0.8f, 1e-5);
    }
}

TEST_F(BeepBoxChannelTest, FmWithOnePitchDrivesEveryOperator) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 1);
    Ins(s, 0).SetTypeAndReset(1);
    Ins(s, 0).algorithm = 12;  // four carriers
    // Frequency index 0 plays at the note's own pitch, which leaves carrierIntervals as the only
    // difference between the operators.
    for (int o = 0; o < 4; ++o) Ins(s, 0).operators[o]->frequency = 0;
    AddNote(Pat(s, 0, 0), {24}, 0, 8);
    AllBars(s, 0, 1);
    Load(s);
    BeepBoxChannel& ch = Compute(1, 0);
    const float pitch = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
    for (int o = 0; o < 4; ++o) {
        // An FM phase counts entries of a 256-entry wave table, not cycles as a chip phase does,
        // hence the division to get Hz.
        const double f = static_cast<double>(ch.phaseDeltas[o] * stream.sampleRate) / 256.0;
        const double expected = std::pow(2.0, (static_cast<double>(pitch + gBeepboxConfig->carrierIntervals[o] +
                                                                   gBeepboxConfig->keyBasePitches[11]) -
                                               69.0) /
                                                  12.0) *
                                440.0;
        EXPECT_NEAR(f, expected, expected * 1e-5) << o;
    }
}

// Wave 0 with filter 0, chorus 0 and transition 0 crosses zero upwards once a cycle, which
// CrossingFrequency relies on.
TEST_F(BeepBoxStreamTest, ChipNotePitchByZeroCrossings) {
    struct Case {
        int key;
        int octave;
        float pitch;
    } cases[] = {{11, 2, 24}, {0, 3, 19}, {5, 1, 30}, {9, 4, 12}, {2, 2, 35}};
    for (const Case& c : cases) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 0, 1);
        s.key = c.key;
        s.beatsPerBar = 8;
        s.channels[0]->octave = c.octave;
        Ins(s, 0).wave = 0;
        Ins(s, 0).filter = 0;
        Ins(s, 0).chorus = 0;
        Ins(s, 0).transition = 0;
        AddNote(Pat(s, 0, 0), {c.pitch + 12.0f * c.octave}, 0, 32);
        AllBars(s, 0, 1);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
        // The expected frequency uses the pitch as loaded, in case reading the text moved it from
        // the one in the case.
        const float pitch = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
        const std::vector<short> out = Render(stream, 44100);
        const double expected = NoteFrequency(pitch, stream.song->key);
        EXPECT_NEAR(CrossingFrequency(out, 200, 44100.0), expected, expected * 0.001) << c.key << " " << pitch;
    }
}

TEST_F(BeepBoxStreamTest, FmOperatorAtThreeTimesThePitch) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 1);
    s.beatsPerBar = 8;
    Ins(s, 0).SetTypeAndReset(1);
    Ins(s, 0).algorithm = 12;
    Ins(s, 0).feedbackAmplitude = 0;
    for (int o = 0; o < 4; ++o) {
        Ins(s, 0).operators[o]->frequency = 4;
        // Only operator 0 is heard. With no feedback and the constant envelope 1 it is a plain
        // steady wave, so its zero crossings give its frequency directly.
        Ins(s, 0).operators[o]->amplitude = o == 0 ? 15 : 0;
        Ins(s, 0).operators[o]->envelope = 1;
    }
    Ins(s, 0).transition = 0;
    AddNote(Pat(s, 0, 0), {24}, 0, 32);
    AllBars(s, 0, 1);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    const float pitch = stream.song->channels[0]->patterns[0]->notes[0]->pitches[0];
    const std::vector<short> out = Render(stream, 44100);
    const double expected = 3.0 * NoteFrequency(pitch, stream.song->key);
    // Operator phases run near 256000 in single precision (steps of 1/64 of
    // a table entry), which bends a low note's pitch by a few parts in a
    // thousand.
    EXPECT_NEAR(CrossingFrequency(out, 200, 44100.0), expected, expected * 0.003);
}

TEST_F(BeepBoxStreamTest, NoiseDrumRepeatsEveryThirtyNineOverF) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 1, 1);
    s.beatsPerBar = 8;
    Ins(s, 1).wave = 3;
    Ins(s, 1).transition = 0;
    AddNote(Pat(s, 1, 0), {4}, 0, 32);
    AllBars(s, 1, 1);
    // Seeded before Load, because loading already takes the random draws from which the drum waves
    // are made.
    gRand.Seed(7);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    const float pitch = stream.song->channels[1]->patterns[0]->notes[0]->pitches[0];
    // A step of noise pitch is six semitones. A loaded pitch of 4 gives 2^2 * 440 = 1760 Hz, and
    // 39 / 1760 seconds is a period of 977 samples.
    const double f = std::pow(2.0, (static_cast<double>(pitch) * 6.0) / 12.0) * 440.0;
    const int period = static_cast<int>(std::lround(39.0 / f * 44100.0));
    const std::vector<short> out = Render(stream, 30000);
    // Normalized correlation of the signal with itself `lag` samples later: 1 for an exact repeat,
    // near 0 for unrelated noise. It reads up to sample 20000 + lag, which the 30000 rendered
    // samples must cover.
    auto corr = [&](int lag) {
        double a = 0, b = 0, ab = 0;
        for (int i = 5000; i < 20000; ++i) {
            ab += static_cast<double>(out[i]) * out[i + lag];
            a += static_cast<double>(out[i]) * out[i];
            b += static_cast<double>(out[i + lag]) * out[i + lag];
        }
        return ab / std::sqrt(a * b);
    };
    EXPECT_GT(corr(period), 0.9) << period;
    // Half a period off the match must vanish; otherwise a signal that resembles itself at any lag
    // would pass the check above.
    EXPECT_LT(corr(period / 2), 0.5);
}

// A fresh set of tables as gBeepboxConfig for the case, the process's own
// put back after it.
class ScopedFreshConfig {
public:
    ScopedFreshConfig() : mSaved(gBeepboxConfig) { gBeepboxConfig = &mConfig; }
    // Runs before mConfig is destroyed, so gBeepboxConfig never points at dead tables. Streams
    // that play from the fresh tables belong after this object in the same scope, so that they go
    // first.
    ~ScopedFreshConfig() { gBeepboxConfig = mSaved; }
    BeepBoxConfig& Get() { return mConfig; }

private:
    BeepBoxConfig* mSaved;
    BeepBoxConfig mConfig;
};

// Compares the whole generator state, so a single extra draw on either side is noticed, not just a
// different next number.
bool SameWords(const KespRandom& a, const KespRandom& b) { return std::memcmp(&a, &b, sizeof(KespRandom)) == 0; }

TEST_F(BeepBoxStreamTest, WarmUpTakesTheDrumDrawsAndSynthesisMakesTheSamples) {
    BeepBoxSong s;
    MakeEmptySong(s, 1, 2, 1, 4, 2);
    s.beatsPerBar = 8;
    Ins(s, 0).wave = 8;
    AddNote(Pat(s, 0, 0), {12}, 0, 32);
    AllBars(s, 0, 1);
    // The patterns play instrument 0 of each noise channel (band noise, white
    // noise); instrument 1 holds the register waves 0 and 3. The warm-up
    // visits instrument 0 of every noise channel, then instrument 1.
    const int channelWaves[2][2] = {{4, 0}, {1, 3}};
    // The table above read column by column: instrument 0 of both noise channels, then instrument
    // 1. The order matters, as each wave takes the next draws from gRand and another order would
    // give other samples.
    const int waves[] = {4, 1, 0, 3};
    for (int c = 1; c <= 2; ++c) {
        for (int i = 0; i < 2; ++i) Ins(s, c, i).wave = channelWaves[c - 1][i];
        AddNote(Pat(s, c, 0), {static_cast<float>(2 * c)}, 4 * c, 32);
        AllBars(s, c, 1);
    }
    const std::string text = SongText(s);
    const KespRandom saved = gRand;

    // Eager: every wave made before the song loads, in the warm-up's order.
    std::vector<short> eager;
    KespRandom eagerRand;
    {
        ScopedFreshConfig config;
        gRand.Seed(31);
        for (int wave : waves) ASSERT_EQ(config.Get().GetDrumWave(wave).mSize, 32768);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(text.c_str())));
        // Taken before rendering, so it holds exactly the draws of the four waves and of loading.
        eagerRand = gRand;
        eager = Render(stream, 30000);
    }

    {
        ScopedFreshConfig config;
        gRand.Seed(31);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(text.c_str())));
        EXPECT_TRUE(SameWords(gRand, eagerRand)) << "the warm-up takes every draw the waves make";
        for (int wave = 0; wave < BeepBoxConfig::kDrumWaveCount; ++wave)
            EXPECT_EQ(config.Get().drumWaves[wave].mSize, 0) << "no samples before synthesis: wave " << wave;
        gRand.Generate();  // the main thread draws on; the samples must not follow it
        const KespRandom moved = gRand;
        const std::vector<short> deferred = Render(stream, 30000);
        EXPECT_TRUE(SameWords(gRand, moved)) << "synthesis never draws from gRand";
        EXPECT_EQ(deferred, eager);
        for (int wave : {4, 1}) EXPECT_EQ(config.Get().drumWaves[wave].mSize, 32768) << "played: " << wave;
        // Waves 0 and 3 belong to instruments no pattern plays, and wave 2 to no instrument at
        // all.
        for (int wave : {0, 2, 3}) EXPECT_EQ(config.Get().drumWaves[wave].mSize, 0) << "not played: " << wave;
    }

    // With sound running, the warm-up makes the samples itself, off the
    // audio thread, from the same draws.
    {
        // The fixture switched sound off for the cases above; it has to be on before the core
        // starts and the song loads.
        env.Set("ZTP_NOAUDIO", nullptr);
        ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
        ScopedFreshConfig config;
        gRand.Seed(31);
        BeepBox stream;
        ASSERT_TRUE(stream.Load(String(text.c_str())));
        EXPECT_TRUE(SameWords(gRand, eagerRand));
        for (int wave : waves) EXPECT_EQ(config.Get().drumWaves[wave].mSize, 32768) << "made at warm-up: " << wave;
        EXPECT_EQ(config.Get().drumWaves[2].mSize, 0);
        Sound_Core::Shutdown();
    }
    gRand = saved;
}

// A level restarted or resumed loads its songs' texts again: a stream takes
// the song it read from the same text before instead of reading it again,
// and loads as a stream reading it fresh does: from bar 0, with the same
// drum draws, to the same samples. Another text is read anew.
TEST_F(BeepBoxStreamTest, TheSameTextAgainTakesTheSongReadBefore) {
    BeepBoxSong a, b;
    MakeEmptySong(a, 1, 1, 4);
    AddNote(Pat(a, 0, 0), {24}, 0, 32);
    AllBars(a, 0, 1);
    Ins(a, 1).wave = 1;
    AddNote(Pat(a, 1, 0), {4}, 0, 16);
    AllBars(a, 1, 1);
    MakeEmptySong(b, 1, 0, 3);
    AddNote(Pat(b, 0, 0), {36}, 0, 32);
    AllBars(b, 0, 1);
    const std::string textA = SongText(a);
    const std::string textB = SongText(b);
    const KespRandom saved = gRand;

    BeepBox stream;
    {
        ScopedFreshConfig config;
        ASSERT_TRUE(stream.Load(String(textA.c_str())));
        Render(stream, 200000);
        EXPECT_GT(stream.bar, 0);
    }
    // Held here too, so that a song read anew cannot take its address.
    const SmartPointer<BeepBoxSong> read = stream.song;
    stream.Unload();
    EXPECT_FALSE(stream.HoldsSong());

    // Each pass with a fresh table of drum waves and the same seed, so that
    // the drum draws are taken again.
    KespRandom afterFresh;
    std::vector<short> fromFresh;
    {
        // With a new table no drum wave exists yet, so this load takes its draws from the seed
        // just as the second pass does.
        ScopedFreshConfig config;
        gRand.Seed(77);
        BeepBox fresh;
        ASSERT_TRUE(fresh.Load(String(textA.c_str())));
        afterFresh = gRand;
        fromFresh = Render(fresh, 60000);
    }
    {
        ScopedFreshConfig config;
        gRand.Seed(77);
        ASSERT_TRUE(stream.Load(String(textA.c_str())));
        // The same object as before shows that the text was not read again; the checks below show
        // that the stream still starts fresh with it.
        EXPECT_EQ(stream.song.Get(), read.Get());
        EXPECT_EQ(stream.bar, 0);
        EXPECT_TRUE(SameWords(gRand, afterFresh));
        EXPECT_EQ(Render(stream, 60000), fromFresh);
    }
    ASSERT_TRUE(stream.Load(String(textB.c_str())));
    EXPECT_EQ(stream.song->barCount, 3);
    ASSERT_TRUE(stream.Load(String(textA.c_str())));
    EXPECT_EQ(stream.song->barCount, 4);
    // Loading textB replaced the remembered song, so textA is now read anew into another object.
    EXPECT_NE(stream.song.Get(), read.Get());
    // A text that is no song holds nothing, also read twice.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(stream.Load(String("no song")));
    gRand = saved;
}

// A song of silent channels: the delay line is the only input.
class BeepBoxReverbTest : public BeepBoxStreamTest {
protected:
    void Load(int reverb) {
        BeepBoxSong s;
        MakeEmptySong(s, 1, 0, 4);
        s.reverb = reverb;
        ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    }
    BeepBox stream;
};

TEST_F(BeepBoxReverbTest, ImpulseFollowsTheTaps) {
    const float gains[] = {0.0f, 0.16858f, 0.26767f, 0.35080f};
    double tails[4] = {};
    for (int r = 0; r < 4; ++r) {
        // Each round loads again, which clears the delay line and puts its position back to 0; the
        // fixed indices below depend on that.
        Load(r);
        // Silent channels add nothing, so this one value is what the first sample reads. It comes
        // out at full level and is fed back, negated and scaled by the reverb, at three taps ahead
        // and into the slot just read.
        stream.delayLine[0] = 1.0f;
        short first = 0;
        stream.Synthesize(&first, 1);
        EXPECT_EQ(first, 32767);
        const float f = -0.5f * gains[r];
        EXPECT_NEAR(stream.delayLine[3041], f, 1e-4) << r;
        EXPECT_NEAR(stream.delayLine[6426], f, 1e-4) << r;
        EXPECT_NEAR(stream.delayLine[10907], f, 1e-4) << r;
        EXPECT_NEAR(stream.delayLine[0], f, 1e-4) << r;
        EXPECT_EQ(stream.delayPos, 1.0f);
        const std::vector<short> tail = Render(stream, 44100);
        for (short v : tail) tails[r] += std::fabs(static_cast<double>(v));
        // Reverb 0 feeds back nothing, so the impulse is heard once and everything after it is
        // exact silence.
        if (r == 0) {
            for (short v : tail) ASSERT_EQ(v, 0);
        }
    }
    EXPECT_GT(tails[1], 0.0);
    EXPECT_GT(tails[2], tails[1]);
    EXPECT_GT(tails[3], tails[2]);
}

// The limiter lifts quiet input and holds down loud input: 0.5 comes out at 0.8, which is 26213 of
// 32767, and 100 stays at full level. Volume applies after it, so 0.5 at half volume gives 13106.
// The lowest sample is -32767, the mirror of the highest.
TEST_F(BeepBoxReverbTest, LimiterBoundsAndLevels) {
    struct Case {
        float in;
        float volume;
        short out;
    } cases[] = {
        {1.0f, 1.0f, 32767},   {0.5f, 1.0f, 26213},     {0.5f, 0.5f, 13106},  {-0.5f, 1.0f, -26213},
        {100.0f, 1.0f, 32767}, {-100.0f, 1.0f, -32767}, {1e30f, 1.0f, 32767}, {-1e30f, 1.0f, -32767},
    };
    for (const Case& c : cases) {
        Load(0);
        stream.volume = c.volume;
        stream.delayLine[0] = c.in;
        short out = 0x77;
        stream.Synthesize(&out, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
    // Within +-1 before the limiter, within the volume after it.
    for (float x = 0.0f; x <= 1.0f; x += 1.0f / 64.0f) {
        Load(0);
        stream.volume = 0.75f;
        stream.delayLine[0] = x;
        short out = 0;
        stream.Synthesize(&out, 1);
        EXPECT_LE(out, static_cast<short>(0.75f * 32767.0f)) << x;
        EXPECT_GE(out, 0);
    }
}

TEST_F(BeepBoxReverbTest, LimiterFallsOverTwoSecondsAcrossBlocks) {
    Load(0);
    stream.limit = 1.0f;
    // Two seconds are 88200 samples. A straight fall from 1 leaves 512 / 88200, about 0.006, at
    // this point; the next 1024 samples pass the end, where the level must stop at exactly 0 and
    // not go below.
    Render(stream, 88200 - 512);
    EXPECT_GT(stream.limit, 0.0f);
    EXPECT_LT(stream.limit, 0.01f);
    Render(stream, 1024);
    EXPECT_EQ(stream.limit, 0.0f);
}

// Six four-note chords with chorus, two noise channels and the strongest reverb tested drive the
// sum far up. The count of loud samples makes sure the range check isn't passed by a quiet mix.
TEST_F(BeepBoxStreamTest, LoudChordStaysInRange) {
    BeepBoxSong s;
    MakeEmptySong(s, 6, 2, 1);
    s.reverb = 3;
    for (int c = 0; c < 6; ++c) {
        Ins(s, c).wave = 8;
        Ins(s, c).filter = 3;
        Ins(s, c).chorus = 3;
        AddNote(Pat(s, c, 0), {12, 19, 24, 28}, 0, 32);
        AllBars(s, c, 1);
    }
    for (int c = 6; c < 8; ++c) {
        Ins(s, c).wave = 4;
        AddNote(Pat(s, c, 0), {0}, 0, 32);
        AllBars(s, c, 1);
    }
    gRand.Seed(3);
    BeepBox stream;
    ASSERT_TRUE(stream.Load(String(SongText(s).c_str())));
    stream.volume = 1.0f;
    const std::vector<short> out = Render(stream, 44100);
    int loud = 0;
    for (short v : out) {
        ASSERT_GE(v, -32767);
        loud += std::abs(v) > 16000;
    }
    EXPECT_GT(loud, 100);
}

TEST(BeepBoxMixer, SteadyNoteThroughMixFrames) {
    ScopedEnv env;
    env.Set("ZTP_NOAUDIO", nullptr);
    ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
    BeepBoxSong s;
    MakeEmptySong(s, 1, 0, 2);
    Ins(s, 0).transition = 0;
    AddNote(Pat(s, 0, 0), {24}, 0, 32);
    AllBars(s, 0, 1);
    const std::string text = SongText(s);
    {
        // Both streams load the same text after the core has started. One goes through the mixer
        // and the other is synthesized directly, with neither volume applied, to serve as the
        // reference.
        BeepBox played, twin;
        // Marks the stream as music, so that the global music volume applies to it.
        played.mMusic.store(true);
        ASSERT_TRUE(played.Load(String(text.c_str())));
        ASSERT_TRUE(twin.Load(String(text.c_str())));
        ASSERT_TRUE(played.IsLoaded());
        Sound_Core::SetGlobalMusicVolume(0.5f);
        played.Play(0.8f);
        std::vector<float> mixed(2 * 512 * 40);
        for (int b = 0; b < 40; ++b) Sound_Core::MixFrames(mixed.data() + 2 * 512 * b, 512);
        std::vector<short> direct(512 * 40);
        // The same 40 blocks of 512 as the mixer asks for, so both streams run through the same
        // steps.
        for (int b = 0; b < 40; ++b) twin.Synthesize(direct.data() + 512 * b, 512);
        int loud = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            // The mixer turns a short into a float by dividing by 32768, then applies the Play
            // volume and the music volume: a sample of 16384 becomes 0.5 * 0.8 * 0.5 = 0.2.
            const float expected = static_cast<float>(direct[i]) / 32768.0f * 0.8f * 0.5f;
            ASSERT_NEAR(mixed[2 * i], expected, 1e-6f) << i;
            // The stream is mono and the output interleaved, so frame i sits at 2 * i and 2 * i +
            // 1 with equal values.
            ASSERT_NEAR(mixed[2 * i + 1], expected, 1e-6f) << i;
            loud += std::abs(direct[i]) > 1000;
        }
        EXPECT_GT(loud, 5000);
        // Stopped here, and destroyed at the end of this block, so that no stream outlives the
        // sound core shut down below.
        played.Stop();
    }
    Sound_Core::Shutdown();
}

}  // namespace
