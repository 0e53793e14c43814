#pragma once
// Song models built in code for the synthesizer tests, turned into song
// text by the writer so that every test song goes through the reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

namespace music_test {

// A song with the counts given, every channel holding default instruments,
// empty patterns and silent bars.
inline void MakeEmptySong(BeepBoxSong& s, int pitchChannels, int noiseChannels, int bars, int patterns = 4,
                          int instruments = 1) {
    s.InitToDefault(false);
    s.channels.Clear();
    s.pitchChannelCount = pitchChannels;
    s.noiseChannelCount = noiseChannels;
    s.barCount = bars;
    s.patternsPerChannel = patterns;
    s.instrumentsPerChannel = instruments;
    s.loopStart = 0;
    s.loopLength = bars;
    for (int c = 0; c < pitchChannels + noiseChannels; ++c) {
        SmartPointer<BeepBoxSong::Channel> ch(new BeepBoxSong::Channel);
        ch->octave = c < pitchChannels ? 2 : 0;
        for (int i = 0; i < instruments; ++i) {
            SmartPointer<BeepBoxSong::Instrument> ins(new BeepBoxSong::Instrument);
            if (c >= pitchChannels) ins->wave = 1;
            ch->instruments.Add(ins);
        }
        for (int p = 0; p < patterns; ++p)
            ch->patterns.Add(SmartPointer<BeepBoxSong::Pattern>(new BeepBoxSong::Pattern));
        for (int b = 0; b < bars; ++b) ch->bars.Add(0);
        s.channels.Add(ch);
    }
}

inline BeepBoxSong::Instrument& Ins(BeepBoxSong& s, int channel, int index = 0) {
    return *s.channels[channel]->instruments[index];
}

inline BeepBoxSong::Pattern& Pat(BeepBoxSong& s, int channel, int index) {
    return *s.channels[channel]->patterns[index];
}

// A note of the pitches from start to end (parts) at one volume.
inline BeepBoxSong::Note& AddNote(BeepBoxSong::Pattern& pattern, std::vector<float> pitches, int start, int end,
                                  float volume = 3.0f) {
    SmartPointer<BeepBoxSong::Note> note = BeepBoxSong::MakeNote(pitches[0], start, end, volume, false);
    for (size_t i = 1; i < pitches.size(); ++i) note->pitches.Add(pitches[i]);
    pattern.notes.Add(note);
    return *note;
}

// Every bar of the channel plays the pattern (1-based; 0 silent).
inline void AllBars(BeepBoxSong& s, int channel, int pattern) {
    for (int b = 0; b < s.barCount; ++b) s.channels[channel]->bars[b] = pattern;
}

// The song's text; fails the test when the writer refuses it.
inline std::string SongText(BeepBoxSong& s) {
    std::string text, error;
    EXPECT_TRUE(WriteSongText(s, 6, text, &error)) << error;
    return text;
}

}  // namespace music_test
