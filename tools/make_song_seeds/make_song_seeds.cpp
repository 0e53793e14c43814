// Seed files for fuzz_song_text: the reader's edge-case texts, and songs made
// by the song-text writer in both versions (seeded random notes with chords,
// bends, repeated shapes and repeated pitches).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

namespace {

// False, after a line on standard error, when the file was not written.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the bytes as given, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test flushes the buffer, so the one check below catches a failed open, a
    // short write and a failed flush alike.
    out.close();
    if (out) return true;
    std::fprintf(stderr, "make_song_seeds: cannot write %s\n", path.c_str());
    return false;
}

// A song of the given layout with seeded random settings, bars and notes.
bool MakeSong(int seed, const char* layout, int version, std::string& text) {
    KespRandom random;
    // The draws below come from this one generator in a fixed order, so adding, removing or moving
    // one changes the values that follow it and thus the song a seed gives.
    random.Seed(seed);
    // Both ends are meant to be inclusive, hence the + 1: range(0, 11) asks for one of 12 values.
    auto range = [&](int lo, int hi) { return lo + random.Get(hi - lo + 1); };
    BeepBoxSong song;
    if (!song.Load(String(layout))) return false;
    song.key = range(0, 11);
    song.tempo = range(0, 14);
    song.scale = range(0, 20);
    int parts = song.beatsPerBar * song.partsPerBeat;
    for (int c = 0; c < song.channels.mCount; ++c) {
        BeepBoxSong::Channel& ch = *song.channels[c];
        bool pitch = c < song.pitchChannelCount;
        // The upper bound is included, so a bar takes one of patternsPerChannel + 1 values, 0
        // among them.
        for (int b = 0; b < ch.bars.mSize; ++b) ch.bars.mData[b] = range(0, song.patternsPerChannel);
        for (int i = 0; i < ch.instruments.mCount; ++i) {
            BeepBoxSong::Instrument& ins = *ch.instruments[i];
            ins.type = range(0, 1);
            ins.wave = range(0, pitch ? 8 : 4);
            ins.filter = range(1, 6);
            ins.effect = range(0, 5);
            ins.chorus = range(0, 8);
            ins.algorithm = range(0, 12);
        }
        // Twelve semitones an octave for pitch channels; the others count their notes from 0.
        float base = pitch ? 12.0f * static_cast<float>(ch.octave) : 0.0f;
        for (int p = 0; p < ch.patterns.mCount; ++p) {
            BeepBoxSong::Pattern& pattern = *ch.patterns[p];
            pattern.instrument = range(0, ch.instruments.mCount - 1);
            int part = 0;
            // Notes are laid from left to right, so they come out in time order and never overlap.
            while (part < parts) {
                // The cap keeps a note inside the bar: with 32 parts and part at 30, the length is
                // 1 or 2. The loop condition leaves at least one part, so the range is never
                // empty.
                int length = range(1, std::min(4, parts - part));
                float first = base + static_cast<float>(range(0, pitch ? 24 : 11));
                SmartPointer<BeepBoxSong::Note> note =
                    BeepBoxSong::MakeNote(first, part, part + length, static_cast<float>(range(1, 3)), range(0, 1));
                // About one pitch-channel note in four becomes a chord, with a second pitch four
                // semitones up.
                if (pitch && range(0, 3) == 0) note->pitches.Add(first + 4.0f);
                // A note of one part is left out because length / 2 would be 0, the time of its
                // start.
                if (length > 1 && range(0, 3) == 0) {
                    // A bend half way.
                    SmartPointer<BeepBoxSong::NotePin> pin(new BeepBoxSong::NotePin);
                    pin->interval = range(-2, 2);
                    pin->time = length / 2;
                    pin->volume = 2.0f;
                    // Index 1 puts the new pin between the start and end pins, which keeps them in
                    // time order. A note of 3 parts gets it at time 1.
                    note->pins.Insert(pin, 1);
                    // The insertion moved the end pin from index 1 to 2; giving it the same
                    // interval holds the bent pitch to the end of the note.
                    note->pins[2]->interval = pin->interval;
                }
                pattern.notes.Add(note);
                // Leaves a rest of 0 to 2 parts. This may step past the end of the bar, which just
                // ends the loop.
                part += length + range(0, 2);
            }
        }
    }
    return WriteSongText(song, version, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_song_seeds FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = std::filesystem::path(argv[1]) / "fuzz_song_text";
    std::error_code folderError;
    // Makes missing parents too, and a folder that already exists is no error, so the tool can be
    // run again.
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        std::fprintf(stderr, "make_song_seeds: cannot make %s\n", folder.c_str());
        return 1;
    }
    const char* edges[] = {"#5",
                           "#6",
                           "https://example.org/#5k5",
                           "#{",
                           "#4",
                           "#5g__e__a_kcr4",
                           "#5n__o44444444",
                           "#5i1T0A1T0A2T1A3",
                           "#6n11i0T0w9T0w9",
                           "#5f0000c1234",
                           "#5b0000000000000000000000000000000000000000000k5",
                           "#5p0k5",
                           "#5k5k\xC3",
                           "#5D",
                           "#6n10i0j0p1116_______",
                           "#5T1A_F_B_V_Q____P____E____"};
    int n = 0;
    // The number in a file name is the text's place in the array, so inserting an entry renames
    // the files after it.
    for (const char* text : edges)
        if (!WriteText(folder / ("edge_" + std::to_string(n++) + ".txt"), text)) return 1;
    struct Layout {
        const char* text;
        int version;
    };
    // Each version equals the digit after the # in its layout.
    const Layout layouts[] = {
        {"#5", 5},
        {"#6n21i0j3g07a3r1o321", 6},
        {"#6n31i2j7g0fa7r1o4320", 6},
        {"#5n42i1j7g0fa5r3o33210", 5},
        {"#6n62i0j3g03a2r0o44332210", 6},
    };
    int made = 0;
    for (int i = 0; i < 10; ++i) {
        // The 5 is the number of layouts and must change with the array. Ten songs use each layout
        // twice with different seeds: the first gets 100 and 105.
        const Layout& layout = layouts[i % 5];
        std::string text;
        if (!MakeSong(100 + i, layout.text, layout.version, text)) {
            std::fprintf(stderr, "make_song_seeds: song %d could not be written\n", i);
            return 1;
        }
        if (!WriteText(folder / ("song_" + std::to_string(i) + ".txt"), text)) return 1;
        ++made;
    }
    std::printf("%d edge texts, %d songs\n", n, made);
    return 0;
}
