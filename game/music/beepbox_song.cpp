// The BeepBox song model and the song-text reader.

#include "game/music/beepbox_song.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "game/music/beepbox_config.h"

// Turns a BeepBox song text into the model the song class holds, and answers a few questions about
// that model. Load finds the '#', and the reader then walks the text tag by tag, each tag telling
// how many characters follow it. Most settings are one or two base-64 characters; bars and
// patterns are packed bit fields. Sizes such as channel, pattern and bar counts are used to decode
// later fields, so their tags must come first. A character outside ASCII sets the global gBadSong,
// which Load clears and the reader checks before taking another tag.
bool gBadSong = false;
int gSynthesizerThreadLock = -1;

namespace {

// Digits give 0 to 9, lower case 10 to 35, upper case 36 to 61, so 'b' is 11 and 'B' is 37. Both
// '-' and '.' mean 62. Other characters quietly read as 0, the same as '0', without marking the
// song bad.
constexpr int CharValue(int code) {
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'a' && code <= 'z') return code - 'a' + 10;
    if (code >= 'A' && code <= 'Z') return code - 'A' + 36;
    if (code == '-' || code == '.') return 62;
    if (code == '_') return 63;
    return 0;
}

struct CharTable {
    int values[128];
    constexpr CharTable() : values() {
        for (int i = 0; i < 128; ++i) values[i] = CharValue(i);
    }
};
constexpr CharTable kCharTable;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Operator values of a new instrument, in order.
constexpr int kOperatorDefaults[4][3] = {{0, 15, 0}, {0, 15, 1}, {0, 0, 1}, {0, 0, 1}};

}  // namespace

// The macro writes out four entries at a time, and its 32 uses fill the 128 places. The index is a
// plain ASCII code, so a caller must rule out codes from 128 up first.
const int gBase64CharCodeToInt[128] = {
#define ZTP_ROW(i) kCharTable.values[i], kCharTable.values[i + 1], kCharTable.values[i + 2], kCharTable.values[i + 3]
    ZTP_ROW(0),  ZTP_ROW(4),   ZTP_ROW(8),   ZTP_ROW(12),  ZTP_ROW(16),  ZTP_ROW(20),  ZTP_ROW(24),  ZTP_ROW(28),
    ZTP_ROW(32), ZTP_ROW(36),  ZTP_ROW(40),  ZTP_ROW(44),  ZTP_ROW(48),  ZTP_ROW(52),  ZTP_ROW(56),  ZTP_ROW(60),
    ZTP_ROW(64), ZTP_ROW(68),  ZTP_ROW(72),  ZTP_ROW(76),  ZTP_ROW(80),  ZTP_ROW(84),  ZTP_ROW(88),  ZTP_ROW(92),
    ZTP_ROW(96), ZTP_ROW(100), ZTP_ROW(104), ZTP_ROW(108), ZTP_ROW(112), ZTP_ROW(116), ZTP_ROW(120), ZTP_ROW(124),
#undef ZTP_ROW
};

// The cast comes first because char may be signed, and a byte above 127 would then be a negative
// index. Such a byte marks the song bad and still yields 0, so decoding carries on until the
// reader's loop looks at the flag.
int Base64CharCodeToInt(char c) {
    unsigned char code = static_cast<unsigned char>(c);
    if (code >= 128) {
        gBadSong = true;
        return 0;
    }
    return gBase64CharCodeToInt[code];
}

// ---------------------------------------------------------------------------
// The model

BeepBoxSong::Instrument::Instrument() {
    for (const auto& values : kOperatorDefaults) {
        SmartPointer<Operator> op(new Operator);
        op->frequency = values[0];
        op->amplitude = values[1];
        op->envelope = values[2];
        operators.Add(op);
    }
}

// Only the fields listed for a type are reset; the others keep what they held. Type 1, for
// example, leaves filter, effect and chorus as they were. An unknown type is stored and resets
// nothing.
void BeepBoxSong::Instrument::SetTypeAndReset(int newType) {
    type = newType;
    switch (newType) {
        case 0:
            wave = 1;
            filter = 1;
            transition = 1;
            effect = 0;
            chorus = 0;
            volume = 0;
            break;
        case 1:
            wave = 1;
            transition = 1;
            volume = 0;
            break;
        case 2:
            transition = 1;
            effect = 0;
            algorithm = 0;
            feedbackType = 0;
            feedbackAmplitude = 0;
            feedbackEnvelope = 1;
            for (int i = 0; i < operators.mCount; ++i) {
                Operator* op = operators[i].Get();
                if (!op) continue;
                // The last two default rows are equal, so row 2 serves operator 3 and would also
                // serve later ones, keeping the index inside the table however long the list is.
                int row = i < 2 ? i : 2;
                op->frequency = kOperatorDefaults[row][0];
                op->amplitude = kOperatorDefaults[row][1];
                op->envelope = kOperatorDefaults[row][2];
            }
            break;
        default:
            break;
    }
}

BeepBoxSong::BeepBoxSong() = default;

namespace {

void RefillPatterns(BeepBoxSong::Channel& channel, int count) {
    channel.patterns.Clear();
    for (int i = 0; i < count; ++i) channel.patterns.Add(SmartPointer<BeepBoxSong::Pattern>(new BeepBoxSong::Pattern));
}

void RefillInstruments(BeepBoxSong::Channel& channel, int count) {
    channel.instruments.Clear();
    for (int i = 0; i < count; ++i)
        channel.instruments.Add(SmartPointer<BeepBoxSong::Instrument>(new BeepBoxSong::Instrument));
}

// Bars hold pattern numbers counted from 1, so a fresh bar plays the channel's first pattern.
// Refilling drops whatever bar numbers were read before.
void RefillBars(BeepBoxSong::Channel& channel, int count) {
    channel.bars.Reset();
    channel.bars.GuaranteeSize(count, false);
    for (int i = 0; i < count; ++i) channel.bars.mData[i] = 1;
}

}  // namespace

// With channels, this builds three pitch channels and one noise channel, with octaves 3, 2, 1 and
// 0 in that order. Without them, the channel list and both channel counts are left alone, and the
// text has to set them up itself.
void BeepBoxSong::InitToDefault(bool withChannels) {
    scale = 0;
    key = 11;
    tempo = 7;
    reverb = 0;
    beatsPerBar = 8;
    barCount = 16;
    patternsPerChannel = 8;
    partsPerBeat = 4;
    instrumentsPerChannel = 1;
    loopStart = 0;
    loopLength = 4;
    if (!withChannels) return;
    pitchChannelCount = 3;
    noiseChannelCount = 1;
    for (int i = 0; i < 4; ++i) {
        // A song loaded before may already have channels, so these are reused and only the missing
        // ones are added. Their patterns, instruments and bars are replaced below either way.
        if (channels.mCount <= i) channels.Add(SmartPointer<Channel>(new Channel));
        Channel* channel = channels[i].Get();
        if (!channel) continue;
        channel->octave = 3 - i;
        RefillPatterns(*channel, patternsPerChannel);
        RefillInstruments(*channel, instrumentsPerChannel);
        RefillBars(*channel, barCount);
    }
}

// Pin times count from the start of the note, not of the bar: a note from 4 to 12 gets pins at 0
// and 8. Fading out sets the last pin's volume to 0, while both pins keep interval 0 and so hold
// the pitch.
SmartPointer<BeepBoxSong::Note> BeepBoxSong::MakeNote(float pitch, int start, int end, float volume, bool fadeOut) {
    SmartPointer<Note> note(new Note);
    note->pitches.Add(pitch);
    note->start = start;
    note->end = end;
    SmartPointer<NotePin> first(new NotePin);
    first->interval = 0;
    first->time = 0;
    first->volume = volume;
    note->pins.Add(first);
    SmartPointer<NotePin> last(new NotePin);
    last->interval = 0;
    last->time = end - start;
    last->volume = fadeOut ? 0.0f : volume;
    note->pins.Add(last);
    return note;
}

// A bar's number counts from 1, so number 3 means patterns[2], and 0 means no pattern. A bar out
// of range, a number without a pattern or a null pattern answers instrument 0, which is also a
// real instrument index.
int BeepBoxSong::GetPatternInstrument(int channel, int bar) {
    Channel* ch = channels[channel].Get();
    if (!ch || bar < 0 || bar >= ch->bars.mSize) return 0;
    int n = ch->bars.mData[bar];
    if (n < 1 || n > ch->patterns.mCount) return 0;
    Pattern* pattern = ch->patterns[n - 1].Get();
    return pattern ? pattern->instrument : 0;
}

// ---------------------------------------------------------------------------
// Bit fields

BitFieldReader::BitFieldReader(const String& text, int start, int end)
    : BitFieldReader(text.c(), text.TerminatedLength(), start, end) {}

// Unpacks the characters from start up to, but not including, end into one array entry per bit.
// The range is kept in long long because a length taken from the text can exceed an int.
BitFieldReader::BitFieldReader(const char* text, int length, long long start, long long end) {
    if (start < 0) start = 0;
    // Only characters of the text carry bits; the rest of the field reads 0.
    long long stop = std::min<long long>(end, length);
    // An empty range leaves no bits at all, and Read then answers zeros.
    if (stop <= start) return;
    int count = static_cast<int>(stop - start);
    bits.GuaranteeSize(count * 6, false);
    for (int i = 0; i < count; ++i) {
        int value = Base64CharCodeToInt(text[start + i]);
        // The highest bit of a character comes first: 'b' is 11 and unpacks to 0, 0, 1, 0, 1, 1.
        for (int b = 0; b < 6; ++b) bits.mData[i * 6 + b] = static_cast<char>((value >> (5 - b)) & 1);
    }
}

// Bits are joined with the first one read as the highest, so 1, 0, 1 gives 5. A count of 0 reads
// nothing and gives 0, which the pattern reader relies on when a channel has a single instrument.
int BitFieldReader::Read(int count) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        int bit = readIndex < bits.mSize ? bits.mData[readIndex] : 0;
        // Stopping at INT_MAX keeps the index from overflowing to a negative value, which would
        // pass the size test above.
        if (readIndex < INT_MAX) ++readIndex;
        result = (result << 1) | bit;
    }
    return result;
}

// Reads a number whose width grows with its size. Each leading 1 skips the whole range of the
// current width and adds a bit; a 0 ends the run and the remaining bits are the offset. With
// minimum 1 and width 2, 0 11 gives 1 + 3 = 4, and 10 101 gives 1 + 4 + 5 = 10. On failure it
// returns 0 and sets failed, which callers must test because 0 can be a valid result.
int BitFieldReader::ReadLongTail(int minValue, int minWidth) {
    long long result = minValue;
    int width = minWidth;
    while (Read(1)) {
        result += 1LL << width;
        ++width;
        // Limits the width so that the final Read fits an int. A long run of 1 bits ends here; a
        // run that reaches the end of the field stops by itself, since missing bits read 0.
        if (width > 30) {
            failed = true;
            return 0;
        }
    }
    result += Read(width);
    if (result > INT_MAX) {
        failed = true;
        return 0;
    }
    return static_cast<int>(result);
}

// ---------------------------------------------------------------------------
// The reader

namespace {

// A note shape, or one pin of a shape.
class Any {
public:
    // A shape uses the fields from pitchCount to bendCount, and a pin uses bends, time and volume.
    // The unused ones keep their defaults.
    int pitchCount = 0;
    int pinCount = 0;
    int initialVolume = 0;
    PointerList<SmartPointer<Any>> pins;
    int length = 0;
    int bendCount = 0;
    bool bends = false;
    // Where the pin ends, in parts from the start of the note: pins lasting 4 and 2 parts have
    // times 4 and 6.
    int time = 0;
    int volume = 0;
};

constexpr int kMaxTextLength = 999999;
constexpr int kMaxChannelIndex = 9;
constexpr int kRecentPitchCap = 8;
constexpr int kRecentShapeCap = 10;
constexpr int kMaxPitchMoves = 1024;
constexpr int kMaxBarParts = 16 * 8;  // beats per bar x parts per beat at most

struct RecentPitches;

class SongReader {
public:
    // The text must start at the '#' and outlive the reader, which keeps only the pointer. Reading
    // starts at position 2, after the '#' and the version character.
    SongReader(BeepBoxSong& song, const char* text, int length) : mSong(song), mText(text), mLength(length) {}

    bool Read();

private:
    // Past the end this answers 0, which Value also turns into 0. A text cut off inside a field
    // therefore reads zeros for the rest of it, and callers can advance mPos without checking the
    // length first.
    unsigned char At(long long pos) const {
        return pos >= 0 && pos < mLength ? static_cast<unsigned char>(mText[pos]) : 0;
    }
    int Value(long long pos) const { return Base64CharCodeToInt(static_cast<char>(At(pos))); }
    int ChannelCount() const { return mSong.pitchChannelCount + mSong.noiseChannelCount; }
    bool IsPitchChannel(int c) const { return c < mSong.pitchChannelCount; }
    // The first count channels, each holding at least the song's instruments
    // and patterns when asked; null when the song lacks one.
    bool HasChannels(int count, bool instruments, bool patterns) const;
    BeepBoxSong::Instrument* Selected() const;
    bool ReadInstrumentSetting(char tag);
    bool ReadBars();
    bool ReadPatterns();
    bool ReadChannelPatterns(BitFieldReader& bits, int c, int instrumentBits);
    bool ReadNote(BitFieldReader& bits, BeepBoxSong::Pattern& pattern, int parts, int& part,
                  PointerList<SmartPointer<Any>>& shapes, RecentPitches& recent, float& lastPitch);

    BeepBoxSong& mSong;
    const char* mText;
    long long mLength;
    long long mPos = 2;
    int mVersion = 0;
    int mChannel = 0;
    // Starts before the first instrument, so that the first 'T' steps to instrument 0 of channel
    // 0. While it is negative, Selected answers null and the tags that need an instrument fail.
    int mInstrument = -1;
};

// Later tags can change the counts or replace the channels, so the stored lists may be shorter
// than the song's counts say. Testing here lets the callers index up to those counts.
bool SongReader::HasChannels(int count, bool instruments, bool patterns) const {
    if (mSong.channels.mCount < count) return false;
    for (int c = 0; c < count; ++c) {
        BeepBoxSong::Channel* channel = mSong.channels[c].Get();
        if (!channel) return false;
        if (instruments && channel->instruments.mCount < mSong.instrumentsPerChannel) return false;
        if (patterns && channel->patterns.mCount < mSong.patternsPerChannel) return false;
    }
    return true;
}

BeepBoxSong::Instrument* SongReader::Selected() const {
    if (mInstrument < 0) return nullptr;
    BeepBoxSong::Channel* channel = mSong.channels[mChannel].Get();
    if (!channel) return nullptr;
    return channel->instruments[mInstrument].Get();
}

// "w", "f", "d", "c", "h" and "v" on one instrument.
void ApplySetting(BeepBoxSong::Instrument& ins, char tag, int v, bool pitchChannel, int version) {
    switch (tag) {
        case 'w':
            ins.wave = pitchChannel ? Clamp(v, 0, 8) : Clamp(v, 0, 4);
            break;
        case 'f':
            // Version 5 counts its filters one lower, so 0 to 5 become 1 to 6 and larger values
            // also end at 6. Version 6 stores the number as it is, with 0 allowed.
            ins.filter = version == 5 ? std::min(v, 5) + 1 : Clamp(v, 0, 6);
            break;
        case 'd':
            ins.transition = Clamp(v, 0, 3);
            break;
        case 'c':
            ins.effect = Clamp(v, 0, 5);
            break;
        case 'h':
            ins.chorus = Clamp(v, 0, 8);
            break;
        default:
            ins.volume = Clamp(v, 0, 5);
            break;
    }
}

// Version 6 gives one character, for the instrument the last 'T' selected. Version 5 gives one for
// each instrument of each channel, channel by channel: 4 channels with 2 instruments take 8
// characters.
bool SongReader::ReadInstrumentSetting(char tag) {
    if (mVersion == 6) {
        BeepBoxSong::Instrument* ins = Selected();
        if (!ins) return false;
        ApplySetting(*ins, tag, Value(mPos), IsPitchChannel(mChannel), mVersion);
        mPos += 1;
        return true;
    }
    int count = ChannelCount();
    if (!HasChannels(count, true, false)) return false;
    for (int c = 0; c < count; ++c) {
        BeepBoxSong::Channel* channel = mSong.channels[c].Get();
        for (int i = 0; i < mSong.instrumentsPerChannel; ++i) {
            ApplySetting(*channel->instruments[i], tag, Value(mPos), IsPitchChannel(c), mVersion);
            mPos += 1;
        }
    }
    return true;
}

// A bar needs room for the numbers 0 to patternsPerChannel, both included, so 8 patterns take 4
// bits and not 3. The field's size depends on the bar, pattern and channel counts, which must be
// set before this tag or the following tags would be read from the wrong place.
bool SongReader::ReadBars() {
    int count = ChannelCount();
    if (!HasChannels(count, false, false)) return false;
    int bitsPerBar = 0;
    while ((1 << bitsPerBar) <= mSong.patternsPerChannel) ++bitsPerBar;
    // The field is padded to a whole character: 16 bars of 4 bits in 4 channels make 256 bits, or
    // 42.67 characters, so 43 are skipped.
    float characters = static_cast<float>(mSong.barCount * bitsPerBar * count) / 6.0f;
    long long length = static_cast<long long>(std::ceil(characters));
    BitFieldReader bits(mText, static_cast<int>(mLength), mPos, mPos + length);
    for (int c = 0; c < count; ++c) {
        BeepBoxSong::Channel* channel = mSong.channels[c].Get();
        for (int bar = 0; bar < mSong.barCount; ++bar) channel->bars[bar] = bits.Read(bitsPerBar);
    }
    mPos += length;
    return true;
}

// The first character tells how many characters hold the length of the field. With two of them,
// 'b' and 'a' give 11 * 64 + 10 = 714 characters of pattern bits.
bool SongReader::ReadPatterns() {
    int digits = Value(mPos);
    mPos += 1;
    // The field's length, big-endian, saturating far beyond any text.
    long long length = 0;
    for (int i = 0; i < digits; ++i) {
        // The cap leaves room for another multiplication by 64 and for adding the start position,
        // so neither overflows.
        length = std::min<long long>(length * 64 + Value(mPos + i), LLONG_MAX / 128);
    }
    mPos += digits;
    long long start = mPos;
    // The position moves past the field by its stated length, whatever number of bits the patterns
    // use, so the next tag is found even when padding is left over.
    mPos = std::min<long long>(start + length, mLength);
    int count = ChannelCount();
    if (!HasChannels(count, false, true)) return false;
    int instrumentBits = 0;
    while ((1 << instrumentBits) < mSong.instrumentsPerChannel) ++instrumentBits;
    // One reader runs through all the channels without realigning. Each pattern must consume
    // exactly its own bits, or everything after it shifts.
    BitFieldReader bits(mText, static_cast<int>(mLength), start, start + length);
    for (int c = 0; c < count; ++c) {
        if (!ReadChannelPatterns(bits, c, instrumentBits)) return false;
    }
    return true;
}

// The recent pitches of a channel, most recent first (at most 8).
struct RecentPitches {
    // One slot beyond the cap, because PushFront moves the eighth entry to index 8 before the
    // count drops it.
    float pitches[kRecentPitchCap + 1];
    int count = 0;

    bool Contains(float pitch) const {
        // Exact comparison works because these pitches are whole numbers, changed only in steps of
        // 1.
        for (int i = 0; i < count; ++i)
            if (pitches[i] == pitch) return true;
        return false;
    }
    void Remove(int index) {
        for (int i = index; i + 1 < count; ++i) pitches[i] = pitches[i + 1];
        --count;
    }
    // To the front; the last entry drops out past the cap.
    void PushFront(float pitch) {
        for (int i = count; i > 0; --i) pitches[i] = pitches[i - 1];
        pitches[0] = pitch;
        if (count < kRecentPitchCap) ++count;
    }
};

// The recent pitches, the recent shapes and the last pitch carry over from one pattern to the next
// but start afresh for each channel. The patterns must therefore be decoded in order, with the
// channel's octave already set: octave 3 shifts the starting pitches by 36, so the first is 48.
bool SongReader::ReadChannelPatterns(BitFieldReader& bits, int c, int instrumentBits) {
    BeepBoxSong::Channel* channel = mSong.channels[c].Get();
    bool pitch = IsPitchChannel(c);
    float offset = pitch ? static_cast<float>(12 * channel->octave) : 0.0f;
    static constexpr float kPitchStart[] = {12, 19, 24, 31, 36, 7, 0};
    static constexpr float kNoiseStart[] = {4, 6, 7, 2, 3, 8, 0, 10};
    RecentPitches recent;
    if (pitch) {
        for (float p : kPitchStart) recent.pitches[recent.count++] = p + offset;
    } else {
        for (float p : kNoiseStart) recent.pitches[recent.count++] = p + offset;
    }
    PointerList<SmartPointer<Any>> shapes;
    float lastPitch = offset + (pitch ? 12.0f : 4.0f);
    for (int p = 0; p < mSong.patternsPerChannel; ++p) {
        BeepBoxSong::Pattern* pattern = channel->patterns[p].Get();
        if (!pattern) return false;
        pattern->notes.Clear();
        pattern->instrument = bits.Read(instrumentBits);
        // A 0 bit marks an empty pattern; its notes were cleared above and no further bits belong
        // to it.
        if (bits.Read(1) == 0) continue;
        int parts = mSong.beatsPerBar * mSong.partsPerBeat;
        int part = 0;
        // This ends because a successful ReadNote moves part forward by at least 1: a rest has a
        // minimum of 1, and a shape has at least one pin of at least one part.
        while (part < parts) {
            if (!ReadNote(bits, *pattern, parts, part, shapes, recent, lastPitch)) return false;
        }
    }
    return true;
}

// A leading 1 reuses a recent shape, 00 is a rest and 01 spells out a new shape. A rest only moves
// part; otherwise the pitches follow and one note is added to the pattern. False means the bits
// make no valid note and the whole load fails.
bool SongReader::ReadNote(BitFieldReader& bits, BeepBoxSong::Pattern& pattern, int parts, int& part,
                          PointerList<SmartPointer<Any>>& shapes, RecentPitches& recent, float& lastPitch) {
    SmartPointer<Any> shape;
    if (bits.Read(1) == 1) {
        int index = bits.ReadLongTail(0, 0);
        if (bits.failed || index >= shapes.mCount) return false;
        shape = shapes[index];
        // Taken out here and put back at the front below, so a reused shape becomes the most
        // recent one without appearing twice. The smart pointer keeps it alive in between.
        shapes.Remove(index);
    } else if (bits.Read(1) == 0) {
        int rest = bits.ReadLongTail(1, 2);
        if (bits.failed) return false;
        part = static_cast<int>(std::min<long long>(static_cast<long long>(part) + rest, INT_MAX));
        return true;
    } else {
        shape = SmartPointer<Any>(new Any);
        shape->pitchCount = 1;
        while (shape->pitchCount < 4 && bits.Read(1) == 1) ++shape->pitchCount;
        // The count may be huge in a damaged text, but the length test in the loop ends it after
        // at most a bar's worth of pins.
        shape->pinCount = bits.ReadLongTail(1, 0);
        if (bits.failed) return false;
        shape->initialVolume = bits.Read(2);
        shape->length = 0;
        shape->bendCount = 0;
        for (int i = 0; i < shape->pinCount; ++i) {
            SmartPointer<Any> pin(new Any);
            pin->bends = bits.Read(1) == 1;
            if (pin->bends) ++shape->bendCount;
            int duration = bits.ReadLongTail(1, 2);
            // Every pin lasts a part at least: a shape longer than the bar ends here.
            if (bits.failed || duration > parts - shape->length) return false;
            shape->length += duration;
            pin->time = shape->length;
            pin->volume = bits.Read(2);
            shape->pins.Add(pin);
        }
    }
    shapes.Insert(shape, 0);
    if (shapes.mCount > kRecentShapeCap) shapes.Remove(shapes.mCount - 1);

    // What MakeNote(0, part, part + length, initialVolume, false) gives once
    // its pitches are emptied and its pins cut back to the first.
    SmartPointer<BeepBoxSong::Note> note(new BeepBoxSong::Note);
    note->start = part;
    note->end = part + shape->length;
    note->pitches.GuaranteeSize(shape->pitchCount, false);
    note->pins.GuaranteeSize(shape->pins.mCount + 1);
    SmartPointer<BeepBoxSong::NotePin> firstPin(new BeepBoxSong::NotePin);
    firstPin->volume = static_cast<float>(shape->initialVolume);
    note->pins.Add(firstPin);

    // A pin lasts a part at least, so a shape holds at most a bar's parts of
    // bends; the note's first pitch goes in front of them.
    float bendPitches[kMaxBarParts + 2];
    int bendCount = 0;
    // Keeps the bends within the fixed array, whose slot 0 is taken by the note's first pitch.
    if (shape->bendCount > kMaxBarParts) return false;
    int total = shape->pitchCount + shape->bendCount;
    for (int i = 0; i < total; ++i) {
        float pitch;
        if (bits.Read(1) == 1) {
            // Three bits can name 8 entries, but a pitch channel starts with 7, so index 7 is
            // refused until a new pitch has been added.
            int index = bits.Read(3);
            if (index >= recent.count) return false;
            pitch = recent.pitches[index];
            recent.Remove(index);
        } else {
            bool down = bits.Read(1) == 1;
            // Steps count only pitches that are not in the recent list, since those have the
            // shorter code above. From 48 with 55 in the list, 7 steps up pass 49 to 54, skip 55
            // and end at 56. The move limit counts skipped pitches too.
            int steps = bits.ReadLongTail(1, 3);
            if (bits.failed || steps > kMaxPitchMoves) return false;
            pitch = lastPitch;
            int moves = 0;
            for (int s = 0; s < steps; ++s) {
                do {
                    pitch += down ? -1.0f : 1.0f;
                    if (++moves > kMaxPitchMoves) return false;
                } while (recent.Contains(pitch));
            }
        }
        // A recent pitch was removed before this and a new one cannot be in the list, so the list
        // stays free of duplicates.
        recent.PushFront(pitch);
        if (i < shape->pitchCount) {
            note->pitches.mData[i] = pitch;
        } else {
            bendPitches[1 + bendCount++] = pitch;
        }
        // After the last pitch of the chord the reference returns to its first pitch, so bends are
        // measured from there. After 48, 52, 55 the next step starts at 48; once bends follow, it
        // starts at the latest bend.
        lastPitch = i == shape->pitchCount - 1 ? note->pitches.mData[0] : pitch;
    }

    float first = note->pitches.mData[0];
    bendPitches[0] = first;
    int front = 0;
    for (int i = 0; i < shape->pins.mCount; ++i) {
        const Any& pin = *shape->pins[i];
        // Only a bending pin moves on to the next bend pitch; the others hold the current one.
        // With first pitch 48, one bend to 50 and pins that hold, bend and hold, the intervals are
        // 0, 2 and 2.
        if (pin.bends && front < bendCount) ++front;
        SmartPointer<BeepBoxSong::NotePin> notePin(new BeepBoxSong::NotePin);
        notePin->interval = static_cast<int>(bendPitches[front] - first);
        notePin->time = pin.time;
        notePin->volume = static_cast<float>(pin.volume);
        note->pins.Add(notePin);
    }
    part = note->end;
    pattern.notes.Add(note);
    return true;
}

// The song is untouched until the version is accepted. After that, values are written as they are
// read, so a failure further on leaves the song partly changed.
bool SongReader::Read() {
    if (At(1) == '{') return false;
    // The version is looked up in the table directly, so this test does the work of
    // Base64CharCodeToInt and keeps the index below 128.
    if (At(1) >= 128) {
        gBadSong = true;
        return false;
    }
    mVersion = gBase64CharCodeToInt[At(1)];
    if (mVersion != 5 && mVersion != 6) return false;
    // Version 5 texts start with the four default channels. Version 6 texts are expected to bring
    // their own with 'n' before tags that need channels.
    mSong.InitToDefault(mVersion == 5);

    for (;;) {
        if (mPos >= mLength) return true;
        if (gBadSong) return false;
        char tag = static_cast<char>(At(mPos));
        mPos += 1;
        switch (tag) {
            case 's':
                mSong.scale = Value(mPos);
                mPos += 1;
                break;
            case 'k':
                mSong.key = Clamp(Value(mPos), 0, 11);
                mPos += 1;
                break;
            case 'l':
                mSong.loopStart = 64 * Value(mPos) + Value(mPos + 1);
                mPos += 2;
                break;
            case 'e':
                mSong.loopLength = 64 * Value(mPos) + Value(mPos + 1) + 1;
                mPos += 2;
                break;
            case 't':
                mSong.tempo = Clamp(Value(mPos), 0, 14);
                mPos += 1;
                break;
            case 'm':
                mSong.reverb = Clamp(Value(mPos), 0, 3);
                mPos += 1;
                break;
            case 'a':
                // The result is 3 to 16 beats; 16 is the figure kMaxBarParts is built on.
                mSong.beatsPerBar = Clamp(Value(mPos), 2, 15) + 1;
                mPos += 1;
                break;
            case 'g': {
                // Two characters hold the count less one: '0' and 'f' give 15 + 1 = 16 bars. The
                // refill sets the bars back to pattern 1, so this tag has to come before 'b'.
                mSong.barCount = Clamp(64 * Value(mPos) + Value(mPos + 1) + 1, 1, 128);
                mPos += 2;
                for (int c = 0; c < mSong.channels.mCount; ++c)
                    if (BeepBoxSong::Channel* channel = mSong.channels[c].Get()) RefillBars(*channel, mSong.barCount);
                break;
            }
            case 'j': {
                mSong.patternsPerChannel = std::min(Value(mPos) + 1, 64);
                mPos += 1;
                for (int c = 0; c < mSong.channels.mCount; ++c)
                    if (BeepBoxSong::Channel* channel = mSong.channels[c].Get())
                        RefillPatterns(*channel, mSong.patternsPerChannel);
                break;
            }
            case 'r':
                // Needs the config tables, which Load makes before it starts the reader. The clamp
                // keeps the index to four rhythms.
                mSong.partsPerBeat = gBeepboxConfig->rhythmPartsPerBeat.mData[Clamp(Value(mPos), 0, 3)];
                mPos += 1;
                break;
            case 'i': {
                mSong.instrumentsPerChannel = std::min(Value(mPos) + 1, 10);
                mPos += 1;
                for (int c = 0; c < mSong.channels.mCount; ++c)
                    if (BeepBoxSong::Channel* channel = mSong.channels[c].Get())
                        RefillInstruments(*channel, mSong.instrumentsPerChannel);
                break;
            }
            case 'n': {
                mSong.pitchChannelCount = Clamp(Value(mPos), 1, 6);
                mSong.noiseChannelCount = Clamp(Value(mPos + 1), 0, 2);
                mPos += 2;
                // Replaces the channels with new ones, so what earlier tags put into the old
                // channels is lost. 'i' and 'j' fill only channels that exist by then and so
                // belong after this tag.
                mSong.channels.Clear();
                for (int c = 0; c < ChannelCount(); ++c)
                    mSong.channels.Add(SmartPointer<BeepBoxSong::Channel>(new BeepBoxSong::Channel));
                break;
            }
            case 'o': {
                int count = ChannelCount();
                if (!HasChannels(count, false, false)) return false;
                for (int c = 0; c < count; ++c) mSong.channels[c]->octave = Clamp(Value(mPos + c), 0, 4);
                mPos += count;
                break;
            }
            case 'b':
                if (!ReadBars()) return false;
                break;
            case 'p':
                if (!ReadPatterns()) return false;
                break;
            case 'T': {
                int type = Value(mPos) > 0 ? 1 : 0;
                mPos += 1;
                // Each 'T' moves to the next instrument, then to the next channel: with 2
                // instruments per channel the order is 0/0, 0/1, 1/0, 1/1. The tags after it apply
                // to that instrument until another 'T'.
                ++mInstrument;
                if (mInstrument >= mSong.instrumentsPerChannel) {
                    mInstrument = 0;
                    ++mChannel;
                }
                if (mChannel > kMaxChannelIndex) return false;
                BeepBoxSong::Instrument* ins = Selected();
                if (!ins) return false;
                ins->SetTypeAndReset(type);
                break;
            }
            case 'A':
            case 'F':
            case 'B':
            case 'V': {
                BeepBoxSong::Instrument* ins = Selected();
                if (!ins) return false;
                int v = Value(mPos);
                mPos += 1;
                if (tag == 'A') ins->algorithm = Clamp(v, 0, 12);
                if (tag == 'F') ins->feedbackType = Clamp(v, 0, 17);
                if (tag == 'B') ins->feedbackAmplitude = Clamp(v, 0, 15);
                if (tag == 'V') ins->feedbackEnvelope = Clamp(v, 0, 14);
                break;
            }
            case 'Q':
            case 'P':
            case 'E': {
                BeepBoxSong::Instrument* ins = Selected();
                if (!ins) return false;
                for (int i = 0; i < 4; ++i) {
                    int v = Value(mPos + i);
                    BeepBoxSong::Operator* op = ins->operators[i].Get();
                    // A missing operator still has its character in the text, so the position
                    // moves by four in any case.
                    if (!op) continue;
                    if (tag == 'Q') op->frequency = Clamp(v, 0, 14);
                    if (tag == 'P') op->amplitude = Clamp(v, 0, 15);
                    if (tag == 'E') op->envelope = Clamp(v, 0, 14);
                }
                mPos += 4;
                break;
            }
            case 'w':
            case 'f':
            case 'd':
            case 'c':
            case 'h':
            case 'v':
                if (!ReadInstrumentSetting(tag)) return false;
                break;
            default:
                // An unknown tag ends the load, because without knowing its length the reader
                // could not find the next one.
                return false;
        }
    }
}

}  // namespace

// Text before the first '#' is ignored, so a whole address with the song behind the '#' also
// works. Empty text, or text without a '#', answers false and leaves the song as it was.
bool BeepBoxSong::Load(String text) {
    gBadSong = false;
    const char* raw = text.c();
    int length = text.TerminatedLength();
    if (length <= 0) return false;
    if (!gBeepboxConfig) gBeepboxConfig = new BeepBoxConfig();
    const char* hash = static_cast<const char*>(std::memchr(raw, '#', static_cast<size_t>(length)));
    if (!hash) return false;
    int rest = static_cast<int>(raw + length - hash);
    SongReader reader(*this, hash, std::min(rest, kMaxTextLength));
    return reader.Read();
}
