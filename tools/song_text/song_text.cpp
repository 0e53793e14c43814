// The song-text writer and the printed form of a song model.

#include "tools/song_text/song_text.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// A value's index here is its character, so 10 becomes "a" and 63 becomes "_". Lookups are not
// bounds-checked; every value must already lie in 0..63.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
// The "r" tag stores the position in this list, not the number itself, so 6 parts per beat is
// written as "2". Reordering the entries changes the meaning of written songs.
constexpr int kPartsPerBeat[] = {3, 4, 6, 8};

class Bits {
public:
    // Writes the highest of the count low bits first: Put(5, 3) gives 1, 0, 1. Higher bits of
    // value are dropped without notice, so callers check the range beforehand. A count of 0 writes
    // nothing.
    void Put(int value, int count) {
        for (int i = count - 1; i >= 0; --i) mBits.push_back(((value >> i) & 1) != 0);
    }
    // The long-tail code read by BitFieldReader::ReadLongTail.
    void PutLongTail(int value, int minValue, int minWidth) {
        // Each leading 1 skips a block of 2^width values and widens the next block by one bit; a 0
        // then ends the prefix. With value 7, minValue 1, minWidth 2: 7 >= 5 gives a 1, base
        // becomes 5 and width 3, then a 0 and the offset 2 as 010, so 10010. A value below
        // minValue has no code.
        long long base = minValue;
        int width = minWidth;
        while (value >= base + (1LL << width)) {
            mBits.push_back(true);
            base += 1LL << width;
            ++width;
        }
        mBits.push_back(false);
        Put(static_cast<int>(value - base), width);
    }
    // Rounds up to whole six-bit characters: 7 bits need 2.
    int Characters() const { return static_cast<int>((mBits.size() + 5) / 6); }
    // Packs the bits into exactly count characters (zero-padded).
    std::string Pack(int count) const {
        std::string out;
        for (int c = 0; c < count; ++c) {
            int v = 0;
            for (int b = 0; b < 6; ++b) {
                size_t i = static_cast<size_t>(c) * 6 + b;
                // Positions past the last bit read as 0, which fills the final character. Bits
                // beyond count * 6 would be left out, so count must cover them all.
                v = (v << 1) | (i < mBits.size() && mBits[i] ? 1 : 0);
            }
            out += kDigits[v];
        }
        return out;
    }

private:
    std::vector<bool> mBits;
};

// The part of a note that can be reused: chord size, pin timing, volumes and where the pitch
// bends, but no actual pitches or intervals. Two notes at different heights, or bending by
// different amounts, can therefore share one shape.
struct Shape {
    int pitchCount = 0;
    int initialVolume = 0;
    std::vector<bool> bends;
    std::vector<int> times;
    std::vector<int> volumes;
    int bendCount = 0;
    // bendCount is not compared because it is the number of true entries in bends, so equal bends
    // already imply an equal count.
    bool operator==(const Shape& other) const {
        return pitchCount == other.pitchCount && initialVolume == other.initialVolume && bends == other.bends &&
               times == other.times && volumes == other.volumes;
    }
};

// Holds the song by reference, so the song must outlive it. Text gathers in mText, and the first
// failure reason stays in mError.
class Writer {
public:
    Writer(BeepBoxSong& song, int version) : mSong(song), mVersion(version) {}
    bool Write(std::string& text);
    std::string mError;

private:
    // Returns false so that a caller can record a reason and leave in one statement. A later
    // failure does not replace the first reason.
    bool Fail(const std::string& why) {
        if (mError.empty()) mError = why;
        return false;
    }
    // Both bounds are inclusive. A tempo of 20 yields "tempo 20 outside 0..14".
    bool Check(int v, int lo, int hi, const char* what) {
        if (v < lo || v > hi)
            return Fail(std::string(what) + " " + std::to_string(v) + " outside " + std::to_string(lo) + ".." +
                        std::to_string(hi));
        return true;
    }
    // Each value becomes exactly one character, so larger numbers must be split by the caller into
    // base-64 digits.
    void Tag(char tag, std::initializer_list<int> values) {
        mText += tag;
        for (int v : values) mText += kDigits[v];
    }
    bool CheckModel();
    bool WriteInstrumentTags();
    void WriteBars();
    bool WritePatterns();
    bool WriteNote(Bits& bits, BeepBoxSong::Note& note, int parts, std::vector<Shape>& shapes,
                   std::vector<float>& recent, float& lastPitch);

    BeepBoxSong& mSong;
    int mVersion;
    std::string mText;
};

int ChannelCount(const BeepBoxSong& song) { return song.pitchChannelCount + song.noiseChannelCount; }

// Finds the smallest n with 2^n >= count, enough for indexes 0..count-1, or with 2^n > count when
// strict, enough for 0..count. For a count of 8 that is 3 or 4 bits; a non-strict count of 1 needs
// no bits at all.
int BitsFor(int count, bool strictlyGreater) {
    int n = 0;
    if (strictlyGreater) {
        while ((1 << n) <= count) ++n;
    } else {
        while ((1 << n) < count) ++n;
    }
    return n;
}

// Runs before any text is produced, because the tag writers dereference channels, instruments and
// patterns and index kDigits without further tests. Notes are checked later, while they are
// encoded, since some of their rules depend on the running pitch state.
bool Writer::CheckModel() {
    BeepBoxSong& s = mSong;
    if (mVersion != 5 && mVersion != 6) return Fail("version " + std::to_string(mVersion) + " is neither 5 nor 6");
    bool ok = Check(s.pitchChannelCount, 1, 6, "pitchChannelCount") &&
              Check(s.noiseChannelCount, 0, 2, "noiseChannelCount") && Check(s.scale, 0, 63, "scale") &&
              Check(s.key, 0, 11, "key") && Check(s.loopStart, 0, 4095, "loopStart") &&
              Check(s.loopLength, 1, 4096, "loopLength") && Check(s.tempo, 0, 14, "tempo") &&
              Check(s.reverb, 0, 3, "reverb") && Check(s.beatsPerBar, 3, 16, "beatsPerBar") &&
              Check(s.barCount, 1, 128, "barCount") && Check(s.patternsPerChannel, 1, 64, "patternsPerChannel") &&
              Check(s.instrumentsPerChannel, 1, 10, "instrumentsPerChannel");
    if (!ok) return false;
    bool rhythm = false;
    for (int p : kPartsPerBeat) rhythm = rhythm || p == s.partsPerBeat;
    if (!rhythm) return Fail("partsPerBeat " + std::to_string(s.partsPerBeat) + " is not 3, 4, 6 or 8");
    if (s.channels.mCount != ChannelCount(s)) return Fail("channel list does not hold the channel count");
    // These widths must be computed just as in WriteBars and WritePatterns, or the limits tested
    // here would not match the bits written there.
    int barBits = BitsFor(s.patternsPerChannel, true);
    int instrumentBits = BitsFor(s.instrumentsPerChannel, false);
    for (int c = 0; c < s.channels.mCount; ++c) {
        BeepBoxSong::Channel* ch = s.channels[c].Get();
        if (!ch) return Fail("missing channel");
        // Pitch channels come first in the list and noise channels follow; the same index test
        // decides this wherever the kind matters.
        bool pitch = c < s.pitchChannelCount;
        if (!Check(ch->octave, 0, 4, "octave")) return false;
        if (ch->instruments.mCount != s.instrumentsPerChannel || ch->patterns.mCount != s.patternsPerChannel ||
            ch->bars.mSize != s.barCount)
            return Fail("channel " + std::to_string(c) + " lists differ from the song's counts");
        // The limit is what the bit field can hold, not the pattern count: with 5 patterns the
        // field has 3 bits, so 0..7 passes.
        for (int b = 0; b < ch->bars.mSize; ++b)
            if (!Check(ch->bars.mData[b], 0, (1 << barBits) - 1, "bar pattern")) return false;
        for (int i = 0; i < ch->instruments.mCount; ++i) {
            BeepBoxSong::Instrument* ins = ch->instruments[i].Get();
            if (!ins) return Fail("missing instrument");
            // Version 5 stores the filter less one, so a filter of 0 has no character there and is
            // refused.
            ok = Check(ins->type, 0, 1, "type") && Check(ins->wave, 0, pitch ? 8 : 4, "wave") &&
                 Check(ins->filter, mVersion == 5 ? 1 : 0, 6, "filter") && Check(ins->transition, 0, 3, "transition") &&
                 Check(ins->effect, 0, 5, "effect") && Check(ins->chorus, 0, 8, "chorus") &&
                 Check(ins->volume, 0, 5, "volume") && Check(ins->algorithm, 0, 12, "algorithm") &&
                 Check(ins->feedbackType, 0, 17, "feedbackType") &&
                 Check(ins->feedbackAmplitude, 0, 15, "feedbackAmplitude") &&
                 Check(ins->feedbackEnvelope, 0, 14, "feedbackEnvelope");
            if (!ok) return false;
            // The operator tags have no count of their own; WriteInstrumentTags writes exactly
            // four characters for each.
            if (ins->operators.mCount != 4) return Fail("an instrument needs four operators");
            for (int o = 0; o < 4; ++o) {
                BeepBoxSong::Operator* op = ins->operators[o].Get();
                if (!op) return Fail("missing operator");
                if (!Check(op->frequency, 0, 14, "frequency") || !Check(op->amplitude, 0, 15, "amplitude") ||
                    !Check(op->envelope, 0, 14, "envelope"))
                    return false;
            }
        }
        for (int p = 0; p < ch->patterns.mCount; ++p) {
            BeepBoxSong::Pattern* pattern = ch->patterns[p].Get();
            if (!pattern) return Fail("missing pattern");
            if (!Check(pattern->instrument, 0, (1 << instrumentBits) - 1, "pattern instrument")) return false;
        }
    }
    return true;
}

// The tags carry no channel or instrument number, so their order alone ties them to an instrument:
// channel by channel, and instrument by instrument within it.
bool Writer::WriteInstrumentTags() {
    BeepBoxSong& s = mSong;
    for (int c = 0; c < s.channels.mCount; ++c) {
        for (int i = 0; i < s.instrumentsPerChannel; ++i) {
            BeepBoxSong::Instrument& ins = *s.channels[c]->instruments[i];
            Tag('T', {ins.type});
            if (mVersion == 6) {
                Tag('w', {ins.wave});
                Tag('f', {ins.filter});
                Tag('d', {ins.transition});
                Tag('c', {ins.effect});
                Tag('h', {ins.chorus});
                Tag('v', {ins.volume});
            }
            Tag('A', {ins.algorithm});
            Tag('F', {ins.feedbackType});
            Tag('B', {ins.feedbackAmplitude});
            Tag('V', {ins.feedbackEnvelope});
            // Groups the operators by property: four frequencies after "Q", four amplitudes after
            // "P", then four envelopes after "E".
            for (char tag : {'Q', 'P', 'E'}) {
                mText += tag;
                for (int o = 0; o < 4; ++o) {
                    BeepBoxSong::Operator& op = *ins.operators[o];
                    mText += kDigits[tag == 'Q' ? op.frequency : tag == 'P' ? op.amplitude : op.envelope];
                }
            }
        }
    }
    if (mVersion == 5) {
        // One character per instrument of every channel, after every "T".
        for (char tag : {'w', 'f', 'd', 'c', 'h', 'v'}) {
            mText += tag;
            for (int c = 0; c < s.channels.mCount; ++c) {
                for (int i = 0; i < s.instrumentsPerChannel; ++i) {
                    BeepBoxSong::Instrument& ins = *s.channels[c]->instruments[i];
                    // Only the filter is shifted here: 1..6 become "0".."5", whereas version 6
                    // writes the filter unchanged.
                    int v = tag == 'w'   ? ins.wave
                            : tag == 'f' ? ins.filter - 1
                            : tag == 'd' ? ins.transition
                            : tag == 'c' ? ins.effect
                            : tag == 'h' ? ins.chorus
                                         : ins.volume;
                    mText += kDigits[v];
                }
            }
        }
    }
    return true;
}

// Writes every channel's bar entries at one fixed width, as a single bit run without padding
// between channels.
void Writer::WriteBars() {
    BeepBoxSong& s = mSong;
    int barBits = BitsFor(s.patternsPerChannel, true);
    Bits bits;
    for (int c = 0; c < s.channels.mCount; ++c)
        for (int b = 0; b < s.barCount; ++b) bits.Put(s.channels[c]->bars.mData[b], barBits);
    // No length is written, since it follows from the counts in earlier tags. Four channels of 16
    // bars at 4 bits make 256 bits, or 42.67 characters, rounded up to 43 with two zero bits at
    // the end.
    float characters = static_cast<float>(s.barCount * barBits * ChannelCount(s)) / 6.0f;
    mText += 'b';
    mText += bits.Pack(static_cast<int>(std::ceil(characters)));
}

bool Contains(const std::vector<float>& list, float pitch) {
    for (float p : list)
        if (p == pitch) return true;
    return false;
}

// Encodes the shape first, then the pitches. Both move-to-front lists and lastPitch change with
// each note, so notes must be passed in song order; skipping or repeating one would alter the
// codes of those after it. On failure the bits may be half written, and the whole text is then
// abandoned.
bool Writer::WriteNote(Bits& bits, BeepBoxSong::Note& note, int parts, std::vector<Shape>& shapes,
                       std::vector<float>& recent, float& lastPitch) {
    Shape shape;
    shape.pitchCount = note.pitches.mSize;
    if (shape.pitchCount < 1 || shape.pitchCount > 4) return Fail("a note needs 1 to 4 pitches");
    if (note.pins.mCount < 2) return Fail("a note needs two pins at least");
    const BeepBoxSong::NotePin& first = *note.pins[0];
    // Of the first pin only the volume is written, so any other time or interval would be lost.
    if (first.time != 0 || first.interval != 0) return Fail("a note's first pin is at time 0 and interval 0");
    // Volumes are floats in the model but take two bits in the text, so a fraction such as 1.5 is
    // refused rather than rounded.
    auto volumeOf = [&](float v, int& out) {
        out = static_cast<int>(v);
        if (static_cast<float>(out) != v || out < 0 || out > 3) return Fail("pin volume outside 0..3");
        return true;
    };
    if (!volumeOf(first.volume, shape.initialVolume)) return false;
    float base = note.pitches.mData[0];
    // Starts with the chord's pitches; bend targets are appended below, so all of them go through
    // the same pitch coding in one sequence.
    std::vector<float> pitches(note.pitches.mData, note.pitches.mData + note.pitches.mSize);
    int previousInterval = 0, previousTime = 0;
    for (int i = 1; i < note.pins.mCount; ++i) {
        const BeepBoxSong::NotePin& pin = *note.pins[i];
        // Strict growth keeps every time gap at 1 or more, the smallest value its long-tail code
        // can hold.
        if (pin.time <= previousTime) return Fail("pin times must grow");
        // A bend is a change from the previous pin, not a nonzero interval. With base 24 and
        // intervals 0, 0, 2, 2 only the third pin bends, and it adds the pitch 26.
        bool bends = pin.interval != previousInterval;
        shape.bends.push_back(bends);
        if (bends) {
            ++shape.bendCount;
            pitches.push_back(base + static_cast<float>(pin.interval));
        }
        shape.times.push_back(pin.time);
        int volume = 0;
        if (!volumeOf(pin.volume, volume)) return false;
        shape.volumes.push_back(volume);
        previousInterval = pin.interval;
        previousTime = pin.time;
    }
    // The note's length is not written separately; the last pin's time stands for it, so the two
    // must agree.
    if (previousTime != note.end - note.start) return Fail("the last pin must lie at the note's end");
    if (previousTime > parts) return Fail("a note longer than its bar");

    int found = -1;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i] == shape) {
            found = static_cast<int>(i);
            break;
        }
    if (found >= 0) {
        // The opening bits tell three cases apart: 1 is a reused shape, 01 a new shape, and 00 a
        // rest, which WritePatterns writes. For a reused shape only its list position follows, 0
        // being the most recent.
        bits.Put(1, 1);
        bits.PutLongTail(found, 0, 0);
        shapes.erase(shapes.begin() + found);
    } else {
        bits.Put(0, 1);
        bits.Put(1, 1);
        // Chord size is a run of ones, one per extra pitch, closed by a 0: three pitches give 110.
        // Four pitches give 111 with no closing 0, as four is the maximum.
        for (int k = 1; k < shape.pitchCount; ++k) bits.Put(1, 1);
        if (shape.pitchCount < 4) bits.Put(0, 1);
        // Counts the pins after the first, which is why the minimum is 1.
        bits.PutLongTail(static_cast<int>(shape.times.size()), 1, 0);
        bits.Put(shape.initialVolume, 2);
        int time = 0;
        for (size_t i = 0; i < shape.times.size(); ++i) {
            bits.Put(shape.bends[i] ? 1 : 0, 1);
            // Times are kept from the note's start but written as gaps from the previous pin: 4
            // and 12 are written as 4 and 8.
            bits.PutLongTail(shape.times[i] - time, 1, 2);
            time = shape.times[i];
            bits.Put(shape.volumes[i], 2);
        }
    }
    // A reused shape was erased above, so it moves to the front without appearing twice. A new one
    // may push out the oldest, keeping ten at most.
    shapes.insert(shapes.begin(), shape);
    if (shapes.size() > 10) shapes.pop_back();

    for (size_t i = 0; i < pitches.size(); ++i) {
        float pitch = pitches[i];
        // The walk below moves by whole semitones and compares exactly, so a fractional pitch
        // would never be met.
        if (std::floor(pitch) != pitch) return Fail("pitches are whole semitones");
        int index = -1;
        for (size_t r = 0; r < recent.size(); ++r)
            if (recent[r] == pitch) {
                index = static_cast<int>(r);
                break;
            }
        if (index >= 0) {
            bits.Put(1, 1);
            // Three bits hold positions 0..7, which is why the list is cut to eight entries below.
            bits.Put(index, 3);
            recent.erase(recent.begin() + index);
        } else {
            // The walk needs at least one step, so a pitch equal to its starting point has no code
            // unless it is in the recent list.
            if (pitch == lastPitch) return Fail("a pitch the pitch walk cannot reach");
            bool down = pitch < lastPitch;
            float at = lastPitch;
            int steps = 0, moves = 0;
            // Counts semitones towards the target, passing over recent pitches without counting
            // them, as those are written by position instead. In a pitch channel at octave 0, a
            // first note at 20 walks from 12 through 13..18, skips 19 and lands on 20: 7 steps, 8
            // moves. The target itself is not in the list, so the walk cannot skip it.
            while (at != pitch) {
                do {
                    at += down ? -1.0f : 1.0f;
                    // Skipped semitones count as moves too, so this bounds both loops together.
                    if (++moves > 1024) return Fail("a pitch walk longer than 1024 moves");
                } while (Contains(recent, at));
                ++steps;
            }
            bits.Put(0, 1);
            bits.Put(down ? 1 : 0, 1);
            bits.PutLongTail(steps, 1, 3);
        }
        recent.insert(recent.begin(), pitch);
        if (recent.size() > 8) recent.pop_back();
        // After the chord's last pitch the walk restarts from the chord's first pitch. For a chord
        // of 12, 16, 19 a bend to 14 is thus measured from 12, not 19. After a bend, the next
        // pitch is measured from the bend's target.
        lastPitch = static_cast<int>(i) == shape.pitchCount - 1 ? base : pitch;
    }
    return true;
}

// All channels share one bit run. The shape list, recent pitches and last pitch start anew for
// each channel but carry over between its patterns, so a pattern's bits depend on the patterns
// before it.
bool Writer::WritePatterns() {
    BeepBoxSong& s = mSong;
    int instrumentBits = BitsFor(s.instrumentsPerChannel, false);
    int parts = s.beatsPerBar * s.partsPerBeat;
    Bits bits;
    for (int c = 0; c < s.channels.mCount; ++c) {
        BeepBoxSong::Channel& ch = *s.channels[c];
        bool pitch = c < s.pitchChannelCount;
        float offset = pitch ? static_cast<float>(12 * ch.octave) : 0.0f;
        std::vector<float> recent =
            pitch ? std::vector<float>{12, 19, 24, 31, 36, 7, 0} : std::vector<float>{4, 6, 7, 2, 3, 8, 0, 10};
        // Moves the starting pitches to the channel's octave: at octave 2 the list begins 36, 43,
        // 48 and the walk starts at 36. Noise channels have an offset of 0.
        for (float& p : recent) p += offset;
        std::vector<Shape> shapes;
        float lastPitch = offset + (pitch ? 12.0f : 4.0f);
        for (int p = 0; p < ch.patterns.mCount; ++p) {
            BeepBoxSong::Pattern& pattern = *ch.patterns[p];
            bits.Put(pattern.instrument, instrumentBits);
            // An empty pattern is a single 0 bit after its instrument, with no rest to fill the
            // bar, and leaves the reuse lists as they were.
            if (pattern.notes.mCount == 0) {
                bits.Put(0, 1);
                continue;
            }
            bits.Put(1, 1);
            int part = 0;
            for (int n = 0; n < pattern.notes.mCount; ++n) {
                BeepBoxSong::Note& note = *pattern.notes[n];
                if (note.start < part) return Fail("notes overlap or start before 0");
                if (note.start > part) {
                    // A gap becomes a rest: 00 and its length in parts. A gap of 6 is coded 10001
                    // after the two zeros.
                    bits.Put(0, 2);
                    bits.PutLongTail(note.start - part, 1, 2);
                    part = note.start;
                }
                if (part >= parts) return Fail("a note starts past its bar");
                if (!WriteNote(bits, note, parts, shapes, recent, lastPitch)) return false;
                part = note.end;
            }
            // No end marker is written, so the time left after the last note is filled with a
            // rest.
            if (part < parts) {
                bits.Put(0, 2);
                bits.PutLongTail(parts - part, 1, 2);
            }
        }
    }
    int length = bits.Characters();
    std::string digits;
    // Builds the length in base 64, highest digit first, after one character giving the number of
    // digits. A length of 200 is 3 * 64 + 8, so the field opens with "p238". There is at least one
    // pattern, so the length is never 0.
    for (int rest = length; rest > 0; rest /= 64) digits.insert(digits.begin(), kDigits[rest % 64]);
    mText += 'p';
    mText += kDigits[digits.size()];
    mText += digits;
    mText += bits.Pack(length);
    return true;
}

// The caller's text is assigned only after every step has succeeded; a refused song leaves it
// untouched.
bool Writer::Write(std::string& text) {
    if (!CheckModel()) return false;
    BeepBoxSong& s = mSong;
    mText = "#";
    mText += kDigits[mVersion];
    Tag('n', {s.pitchChannelCount, s.noiseChannelCount});
    Tag('s', {s.scale});
    Tag('k', {s.key});
    // Two base-64 digits, high one first: a loop start of 130 is written as "22".
    Tag('l', {s.loopStart / 64, s.loopStart % 64});
    // Lengths and counts that start at 1 are stored less one, which lets a loop length of 4096 fit
    // in two digits.
    Tag('e', {(s.loopLength - 1) / 64, (s.loopLength - 1) % 64});
    Tag('t', {s.tempo});
    Tag('m', {s.reverb});
    Tag('a', {s.beatsPerBar - 1});
    Tag('g', {(s.barCount - 1) / 64, (s.barCount - 1) % 64});
    Tag('j', {s.patternsPerChannel - 1});
    // The search has no end test of its own; it stops because CheckModel has already found
    // partsPerBeat in the list.
    int rhythm = 0;
    while (kPartsPerBeat[rhythm] != s.partsPerBeat) ++rhythm;
    Tag('r', {rhythm});
    Tag('i', {s.instrumentsPerChannel - 1});
    mText += 'o';
    for (int c = 0; c < s.channels.mCount; ++c) mText += kDigits[s.channels[c]->octave];
    if (!WriteInstrumentTags()) return false;
    WriteBars();
    if (!WritePatterns()) return false;
    text = mText;
    return true;
}

// std::to_chars gives the shortest form that reads back to the same float, whatever the locale:
// 12.0f prints as "12". It adds no terminating zero, so the string ends at result.ptr.
std::string Number(float v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

}  // namespace

// error may be null, and it is written only on failure.
bool WriteSongText(BeepBoxSong& song, int version, std::string& text, std::string* error) {
    Writer writer(song, version);
    bool ok = writer.Write(text);
    if (!ok && error) *error = writer.mError;
    return ok;
}

// Checks no ranges and passes over null entries, so it can also print models that WriteSongText
// refuses. Indexes come from list positions, so a skipped entry shows as a gap in the numbering.
std::string DescribeSong(BeepBoxSong& song) {
    std::string out;
    // Puts the space before each field, so the record's name must already be in out and no line
    // ends with a stray space.
    auto field = [&](const char* name, int v) {
        out += ' ';
        out += name;
        out += '=';
        out += std::to_string(v);
    };
    out += "song";
    field("scale", song.scale);
    field("key", song.key);
    field("tempo", song.tempo);
    field("reverb", song.reverb);
    field("beatsPerBar", song.beatsPerBar);
    field("barCount", song.barCount);
    field("patternsPerChannel", song.patternsPerChannel);
    field("partsPerBeat", song.partsPerBeat);
    field("instrumentsPerChannel", song.instrumentsPerChannel);
    field("loopStart", song.loopStart);
    field("loopLength", song.loopLength);
    field("pitchChannelCount", song.pitchChannelCount);
    field("noiseChannelCount", song.noiseChannelCount);
    field("channels", song.channels.mCount);
    out += '\n';
    for (int c = 0; c < song.channels.mCount; ++c) {
        BeepBoxSong::Channel* ch = song.channels[c].Get();
        if (!ch) continue;
        std::string id = std::to_string(c);
        out += "channel " + id + (c < song.pitchChannelCount ? " kind=pitch" : " kind=noise");
        field("octave", ch->octave);
        out += " bars=";
        for (int b = 0; b < ch->bars.mSize; ++b) out += (b ? "," : "") + std::to_string(ch->bars.mData[b]);
        out += '\n';
        for (int i = 0; i < ch->instruments.mCount; ++i) {
            BeepBoxSong::Instrument* ins = ch->instruments[i].Get();
            if (!ins) continue;
            out += "instrument " + id + "." + std::to_string(i);
            field("type", ins->type);
            field("wave", ins->wave);
            field("filter", ins->filter);
            field("transition", ins->transition);
            field("effect", ins->effect);
            field("chorus", ins->chorus);
            field("volume", ins->volume);
            field("algorithm", ins->algorithm);
            field("feedbackType", ins->feedbackType);
            field("feedbackAmplitude", ins->feedbackAmplitude);
            field("feedbackEnvelope", ins->feedbackEnvelope);
            out += " operators=";
            for (int o = 0; o < ins->operators.mCount; ++o) {
                BeepBoxSong::Operator* op = ins->operators[o].Get();
                if (!op) continue;
                out += (o ? "," : "") + std::to_string(op->frequency) + "/" + std::to_string(op->amplitude) + "/" +
                       std::to_string(op->envelope);
            }
            out += '\n';
        }
        for (int p = 0; p < ch->patterns.mCount; ++p) {
            BeepBoxSong::Pattern* pattern = ch->patterns[p].Get();
            if (!pattern) continue;
            // Notes reuse this prefix, so each note line names its channel, pattern and position,
            // as in "note 0.2.5".
            std::string pid = id + "." + std::to_string(p);
            out += "pattern " + pid;
            field("instrument", pattern->instrument);
            field("notes", pattern->notes.mCount);
            out += '\n';
            for (int n = 0; n < pattern->notes.mCount; ++n) {
                BeepBoxSong::Note* note = pattern->notes[n].Get();
                if (!note) continue;
                out += "note " + pid + "." + std::to_string(n);
                field("start", note->start);
                field("end", note->end);
                out += " pitches=";
                for (int k = 0; k < note->pitches.mSize; ++k) out += (k ? "," : "") + Number(note->pitches.mData[k]);
                out += " pins=";
                for (int k = 0; k < note->pins.mCount; ++k) {
                    BeepBoxSong::NotePin* pin = note->pins[k].Get();
                    if (!pin) continue;
                    out += (k ? "," : "") + std::to_string(pin->interval) + "/" + std::to_string(pin->time) + "/" +
                           Number(pin->volume);
                }
                out += '\n';
            }
        }
    }
    return out;
}
