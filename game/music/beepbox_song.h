#pragma once
// BeepBoxSong: one piece of level music in memory (song settings, and per
// channel its octave, instruments, patterns of notes and the pattern of each
// bar), and BeepBoxSong::Load, the reader of the compact song text of format
// versions 5 and 6.
//
// Everything below a song lives on the heap behind SmartPointers in
// PointerLists; releasing the song releases it all. The synthesizer reads the
// fields directly.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

class BeepBoxSong {
public:
    class NotePin {
    public:
        int interval = 0;     // semitones from the note's first pitch
        int time = 0;         // parts from the note's start
        float volume = 0.0f;  // 0 to 3
    };

    class Note {
    public:
        ReadOnlyArray<float> pitches;  // 1 to 4 pitches sounding together; the first is the base
        PointerList<SmartPointer<NotePin>> pins;
        int start = 0;  // first part
        int end = 0;    // part after the last
    };

    class Pattern {
    public:
        PointerList<SmartPointer<Note>> notes;
        int instrument = 0;  // index into the channel's instruments
    };

    class Operator {
    public:
        int frequency = 0;
        int amplitude = 0;
        int envelope = 0;
    };

    class Instrument {
    public:
        Instrument();
        // Sets the type and resets the settings that belong to it.
        void SetTypeAndReset(int newType);

        int type = 0;
        int wave = 1;
        int filter = 1;
        int transition = 1;
        int effect = 0;
        int chorus = 0;
        int volume = 0;
        int algorithm = 0;
        int feedbackType = 0;
        int feedbackAmplitude = 0;
        int feedbackEnvelope = 0;
        PointerList<SmartPointer<Operator>> operators;  // always four
    };

    class Channel {
    public:
        int octave = 0;
        PointerList<SmartPointer<Instrument>> instruments;
        PointerList<SmartPointer<Pattern>> patterns;
        ReadOnlyArray<int> bars;  // 1-based pattern number per bar, 0 = silent
    };

    BeepBoxSong();
    BeepBoxSong(const BeepBoxSong&) = delete;
    BeepBoxSong& operator=(const BeepBoxSong&) = delete;

    // The default settings; with withChannels also the channel counts and
    // the four default channels.
    void InitToDefault(bool withChannels);
    // A note of one pitch with a pin at its start and one at its end.
    static SmartPointer<Note> MakeNote(float pitch, int start, int end, float volume, bool fadeOut);
    // The instrument of the pattern that channel plays in bar; 0 for a
    // silent bar, a missing pattern or indices outside the song.
    int GetPatternInstrument(int channel, int bar);
    // Reads song text into this freshly made song; false when refused.
    bool Load(String text);

    int scale = 0;
    int key = 11;
    int tempo = 7;
    int reverb = 0;
    int beatsPerBar = 8;
    int barCount = 16;
    int patternsPerChannel = 8;
    int partsPerBeat = 4;
    int instrumentsPerChannel = 1;
    int loopStart = 0;
    int loopLength = 4;
    // A version 6 text sets the counts with its "n" tag; they read 0 until then.
    int pitchChannelCount = 0;
    int noiseChannelCount = 0;
    PointerList<SmartPointer<Channel>> channels;
};

// A stream of bits cut from a stretch of song text, six per character, most
// significant first. Characters past the end of the text, and bits past the
// end of the stretch, read 0; nothing is stored for them.
class BitFieldReader {
public:
    BitFieldReader(const String& text, int start, int end);
    BitFieldReader(const char* text, int length, long long start, long long end);

    int Read(int count);
    // A number in a code of growing width; widths above 30 fail the reader
    // and answer 0.
    int ReadLongTail(int minValue, int minWidth);

    Array<char> bits;
    int readIndex = 0;
    bool failed = false;
};

// Song text character values: "0"-"9" 0-9, "a"-"z" 10-35, "A"-"Z" 36-61,
// "-" and "." 62, "_" 63, every other code below 128 gives 0.
extern const int gBase64CharCodeToInt[128];
// The table's value; a code of 128 or more gives 0 and sets gBadSong.
int Base64CharCodeToInt(char c);
// Set by a character of code 128 or more; cleared at the start of each load.
extern bool gBadSong;
// The synthesizer's lock, held around every song load and synthesis; -1
// until the music stream makes it.
extern int gSynthesizerThreadLock;
