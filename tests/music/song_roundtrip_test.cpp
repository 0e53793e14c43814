// Seeded random song models through the writer and the reader and back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_song.h"
#include "tests/support/music_support.h"
#include "tools/song_text/song_text.h"

namespace {

// Sends random songs through the writer, the reader and the writer again, and expects the same
// model and the same text. ModelMaker draws every value from one generator, so the seed together
// with the order of the draws fixes the song; adding or moving a draw changes the songs of all
// seeds. Fill sets the song's fields and builds its channels, and FillNotes lays the notes of one
// pattern from left to right. A second test damages a valid song in one way at a time and expects
// the writer to refuse it with a message.
class ModelMaker {
public:
    explicit ModelMaker(int seed) { mRandom.Seed(seed); }

    // Both ends are included: Range(0, 3) asks for Get(4), relying on Get(n) to give 0 to n - 1.
    int Range(int lo, int hi) { return lo + mRandom.Get(hi - lo + 1); }
    bool Chance(int percent) { return mRandom.Get(100) < percent; }

    // A song of the kind the reader makes, every field across its range.
    void Fill(BeepBoxSong& song, int version) {
        // Channels are appended further down, so the channel list has to be empty after this call.
        song.InitToDefault(false);
        song.pitchChannelCount = Range(1, 6);
        song.noiseChannelCount = Range(0, 2);
        song.scale = Range(0, 63);
        song.key = Range(0, 11);
        song.tempo = Range(0, 14);
        song.reverb = Range(0, 3);
        song.beatsPerBar = Range(3, 16);
        // One song in five takes the upper limit outright, since an even draw over the whole range
        // would seldom land on it.
        song.barCount = Chance(20) ? 128 : Range(1, 24);
        song.patternsPerChannel = Chance(20) ? 64 : Range(1, 8);
        static const int kParts[] = {3, 4, 6, 8};
        song.partsPerBeat = kParts[Range(0, 3)];
        song.instrumentsPerChannel = Range(1, 10);
        song.loopStart = Chance(20) ? 4095 : Range(0, 200);
        song.loopLength = Chance(20) ? 4096 : Range(1, 200);
        int channels = song.pitchChannelCount + song.noiseChannelCount;
        // Width of a bar entry. Entries run from 0 for silence up to the pattern count, hence the
        // <= in the loop: 8 patterns need 4 bits, as 3 bits stop at 7.
        int barBits = 0;
        while ((1 << barBits) <= song.patternsPerChannel) ++barBits;
        // Instrument indexes start at 0, hence the < here: 8 instruments fit in 3 bits, and a
        // single instrument needs none.
        int instrumentBits = 0;
        while ((1 << instrumentBits) < song.instrumentsPerChannel) ++instrumentBits;
        for (int c = 0; c < channels; ++c) {
            bool pitch = c < song.pitchChannelCount;
            SmartPointer<BeepBoxSong::Channel> ch(new BeepBoxSong::Channel);
            ch->octave = Range(0, 4);
            for (int i = 0; i < song.instrumentsPerChannel; ++i) {
                SmartPointer<BeepBoxSong::Instrument> ins(new BeepBoxSong::Instrument);
                ins->type = Range(0, 1);
                ins->wave = Range(0, pitch ? 8 : 4);
                // Version 5 text can't express filter 0, because its reader adds one to the stored
                // value.
                ins->filter = Range(version == 5 ? 1 : 0, 6);
                ins->transition = Range(0, 3);
                ins->effect = Range(0, 5);
                ins->chorus = Range(0, 8);
                ins->volume = Range(0, 5);
                ins->algorithm = Range(0, 12);
                ins->feedbackType = Range(0, 17);
                ins->feedbackAmplitude = Range(0, 15);
                ins->feedbackEnvelope = Range(0, 14);
                for (int o = 0; o < 4; ++o) {
                    ins->operators[o]->frequency = Range(0, 14);
                    ins->operators[o]->amplitude = Range(0, 15);
                    ins->operators[o]->envelope = Range(0, 14);
                }
                ch->instruments.Add(ins);
            }
            // Draws over the full bit width, so with 8 patterns an entry may be as high as 15 and
            // name a pattern that doesn't exist. The round trip must keep such values too.
            for (int b = 0; b < song.barCount; ++b) ch->bars.Add(Range(0, (1 << barBits) - 1));
            // Pitch channels start at their octave, so octave 2 begins at 24; noise channels
            // ignore the octave and start at 0.
            float low = pitch ? 12.0f * ch->octave : 0.0f;
            for (int p = 0; p < song.patternsPerChannel; ++p) {
                SmartPointer<BeepBoxSong::Pattern> pattern(new BeepBoxSong::Pattern);
                pattern->instrument = Range(0, (1 << instrumentBits) - 1);
                // About a quarter of the patterns stay empty, which covers a bar without notes.
                if (!Chance(25)) FillNotes(*pattern, song.beatsPerBar * song.partsPerBeat, low, pitch ? 36 : 11);
                ch->patterns.Add(pattern);
            }
            song.channels.Add(ch);
        }
    }

private:
    // Keeps the notes in order, without overlap and inside the bar, which the writer demands. A
    // bar has at least 9 parts, so the opening rest of up to 3 always leaves room for a note.
    void FillNotes(BeepBoxSong::Pattern& pattern, int parts, float low, int span) {
        int part = Range(0, 3);
        SmartPointer<BeepBoxSong::Note> previous;
        while (part < parts) {
            int length = Range(1, std::min(parts - part, 12));
            SmartPointer<BeepBoxSong::Note> note(new BeepBoxSong::Note);
            note->start = part;
            note->end = part + length;
            // The earlier shape is reused only if its whole length fits in what remains of the
            // bar.
            if (previous && Chance(35) && previous->end - previous->start <= parts - part) {
                // The same shape as the note before, at other pitches.
                int prevLength = previous->end - previous->start;
                note->end = part + prevLength;
                for (int i = 0; i < previous->pitches.mSize; ++i)
                    note->pitches.Add(low + static_cast<float>(Range(0, span)));
                for (int i = 0; i < previous->pins.mCount; ++i) {
                    // Each pin is copied into a new object, so the two notes don't share pins.
                    SmartPointer<BeepBoxSong::NotePin> pin(new BeepBoxSong::NotePin);
                    *pin = *previous->pins[i];
                    note->pins.Add(pin);
                }
            } else {
                int chord = Range(1, 4);
                for (int i = 0; i < chord; ++i) {
                    // Often a pitch heard lately, for the reuse path.
                    float p = previous && Chance(40) ? previous->pitches.mData[0] + static_cast<float>(Range(-1, 1))
                                                     : low + static_cast<float>(Range(0, span));
                    note->pitches.Add(p);
                }
                // Counts the pins after the first. It never exceeds the length, so each pin can
                // have a part of its own.
                int pins = Range(1, std::min(length, 4));
                // Times: pins distinct parts ending at the length.
                std::vector<int> times;
                // Starts from the last parts of the note: length 8 with 3 pins gives 6, 7, 8.
                for (int t = length - pins + 1; t <= length; ++t) times.push_back(t);
                // Moves every time but the last to a random earlier part, for example 6, 7, 8 to
                // 4, 2, 8.
                for (size_t i = 0; i + 1 < times.size(); ++i) times[i] = std::min(times[i], Range(1, times[i]));
                // Restores a rising order: 4, 2, 8 becomes 4, 5, 8. No time is pushed past its
                // starting value, so the last one remains the note's length.
                for (size_t i = 1; i < times.size(); ++i)
                    if (times[i] <= times[i - 1]) times[i] = times[i - 1] + 1;
                SmartPointer<BeepBoxSong::NotePin> first(new BeepBoxSong::NotePin);
                first->volume = static_cast<float>(Range(0, 3));
                note->pins.Add(first);
                int interval = 0;
                for (int t : times) {
                    SmartPointer<BeepBoxSong::NotePin> pin(new BeepBoxSong::NotePin);
                    // The interval carries over from pin to pin unless redrawn, which mixes level
                    // stretches with bends.
                    if (Chance(30)) interval = Range(-12, 12);
                    pin->interval = interval;
                    pin->time = t;
                    pin->volume = static_cast<float>(Range(0, 3));
                    note->pins.Add(pin);
                }
            }
            pattern.notes.Add(note);
            // Most notes touch the next one; the others leave a rest of 1 to 4 parts. Passing the
            // end of the bar just ends the loop.
            part = note->end + (Chance(40) ? Range(1, 4) : 0);
            previous = note;
        }
    }

    KespRandom mRandom;
};

TEST(BeepBoxSongRoundTrip, WriteReadAndWriteAgain) {
    int written = 0;
    for (int seed = 1; seed <= 60; ++seed) {
        int version = seed % 2 ? 6 : 5;
        BeepBoxSong model;
        // A new maker for each seed lets a failing seed be repeated alone.
        ModelMaker(seed).Fill(model, version);
        std::string text, error;
        ASSERT_TRUE(WriteSongText(model, version, text, &error)) << "seed " << seed << ": " << error;
        ASSERT_EQ(text.substr(0, 2), version == 5 ? "#5" : "#6");
        BeepBoxSong read;
        ASSERT_TRUE(read.Load(String(text.c_str()))) << "seed " << seed << "\n" << text;
        ASSERT_EQ(DescribeSong(read), DescribeSong(model)) << "seed " << seed << "\n" << text;
        std::string again;
        // Writing the model that was read must give the identical text, so the output can't depend
        // on anything the text fails to carry.
        ASSERT_TRUE(WriteSongText(read, version, again, &error)) << error;
        EXPECT_EQ(again, text) << "seed " << seed;
        ++written;
    }
    EXPECT_EQ(written, 60);
}

TEST(BeepBoxSongRoundTrip, TheWriterRefusesWhatTheTextCannotSay) {
    struct Case {
        const char* name;
        int version;
        void (*spoil)(BeepBoxSong&);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"filter 0 in version 5", 5, [](BeepBoxSong& s) { s.channels[0]->instruments[0]->filter = 0; }},
        {"a version of 7", 7, [](BeepBoxSong&) {}},
        {"no channels", 6, [](BeepBoxSong& s) { s.channels.Clear(); }},
        {"too few bars", 6, [](BeepBoxSong& s) { s.channels[1]->bars.ForceSize(3); }},
        {"a key of 12", 6, [](BeepBoxSong& s) { s.key = 12; }},
        {"overlapping notes", 6,
         [](BeepBoxSong& s) {
             // The second note starts at part 2 while the first lasts until part 4.
             s.channels[0]->patterns[0]->notes.Add(BeepBoxSong::MakeNote(12, 0, 4, 3, false));
             s.channels[0]->patterns[0]->notes.Add(BeepBoxSong::MakeNote(14, 2, 6, 3, false));
         }},
        {"half a semitone", 6,
         [](BeepBoxSong& s) { s.channels[0]->patterns[0]->notes.Add(BeepBoxSong::MakeNote(12.5f, 0, 4, 3, false)); }},
        {"a pin volume of 4", 6,
         [](BeepBoxSong& s) { s.channels[0]->patterns[0]->notes.Add(BeepBoxSong::MakeNote(12, 0, 4, 4, false)); }},
    };
    for (const Case& k : cases) {
        BeepBoxSong song;
        ASSERT_TRUE(song.Load(String("#5")));
        std::string text, error;
        // The untouched song must be writable first; otherwise a refusal below would prove nothing
        // about the damage.
        ASSERT_TRUE(WriteSongText(song, 6, text, &error)) << error;
        k.spoil(song);
        EXPECT_FALSE(WriteSongText(song, k.version, text, &error)) << k.name;
        EXPECT_FALSE(error.empty()) << k.name;
    }
}

}  // namespace
