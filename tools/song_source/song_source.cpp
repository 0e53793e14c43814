/*
 * Compiles a line-based song source into a BeepBoxSong, and from there into song text.
 * Parser::Parse reads the lines into plain channel, pattern and note records, checks them against
 * one another, and only then fills the song, so a refused source leaves the song as it was. Beats,
 * parts and key are parser state that Tokens and Pitch use while reading, so their lines must come
 * before the first channel. Errors travel as a false return, with Fail having put the line number
 * and the reason in the caller's string.
 */
#include "tools/song_source/song_source.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/foundation/shown_bytes.h"
#include "tools/song_text/song_text.h"

namespace {

// One note of a pattern. start and end count parts from the beginning of the bar, and end is the
// first part after the note.
struct SourceNote {
    std::vector<int> pitches;
    int start = 0;
    int end = 0;
    int volume = 3;
    bool fade = false;
    int bend = 0;
};

// The instrument is 0-based here although the source counts from 1. The length includes rests and
// is where the next note starts.
struct SourcePattern {
    int instrument = 0;
    std::vector<SourceNote> notes;
    int length = 0;  // parts written so far
};

// order holds one pattern number per bar, and 0 names none. Patterns are kept in a map because
// their numbers may come in any order and with gaps.
struct SourceChannel {
    bool noise = false;
    int octave = 0;
    std::vector<BeepBoxSong::Instrument> instruments;
    std::map<int, SourcePattern> patterns;  // by 1-based number
    std::vector<int> order;
};

// Good for one source: the key, beats and parts carry on from one Parse to the next and are not
// reset at its start.
class Parser {
public:
    explicit Parser(std::string* error) : mError(error) {}
    bool Parse(const std::string& source, BeepBoxSong& song);

private:
    // Returning false lets a caller report and leave in one statement. A null error pointer drops
    // the message but not the failure.
    bool Fail(const std::string& why) {
        // The source's bytes in the message are shown escaped.
        if (mError) *mError = std::to_string(mLine) + ": " + ShownBytes(why);
        return false;
    }
    bool Int(const std::string& word, int lo, int hi, int& out, const char* what);
    bool Instrument(std::istringstream& in, SourceChannel& ch);
    bool Tokens(std::istringstream& in, SourceChannel& ch, SourcePattern& pattern);
    bool Pitch(const std::string& name, bool noise, int& out);

    std::string* mError;
    int mLine = 0;
    int mKey = 0;  // semitone of the key above C
    int mBeats = 8;
    int mParts = 4;
};

// std::stoi throws on text without a number and on one too large for int, and it stops quietly at
// the first character that does not belong. Comparing used with the word's size catches that last
// case: "12x" uses 2 of 3 characters. out is written only on success, so a default held there
// survives a failure.
bool Parser::Int(const std::string& word, int lo, int hi, int& out, const char* what) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(word, &used);
    } catch (...) {
        return Fail(std::string(what) + " needs a number, not \"" + word + "\"");
    }
    if (used != word.size()) return Fail(std::string(what) + " needs a number, not \"" + word + "\"");
    if (v < lo || v > hi)
        return Fail(std::string(what) + " " + word + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    out = v;
    return true;
}

// Flats can take a valid name below zero (Cb is -1), so -1 could not mark a failed name.
constexpr int kNoNote = -100;

// Semitones of a note name (C, C#, Db, ... B) above C; kNoNote when it is none.
int NoteSemitone(const std::string& name, size_t& used) {
    static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.empty()) return kNoNote;
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return kNoNote;
    int semitone = kLetters[letter - 'A'];
    used = 1;
    // Every sharp or flat moves by one semitone: Db is 2 - 1 = 1, and B# reaches 12 without
    // wrapping. used ends at the first character not read, where Pitch looks for the octave.
    while (used < name.size() && (name[used] == '#' || name[used] == 'b')) {
        semitone += name[used] == '#' ? 1 : -1;
        ++used;
    }
    return semitone;
}

bool Parser::Pitch(const std::string& name, bool noise, int& out) {
    if (noise) return Int(name, 0, 11, out, "a drum pitch");
    size_t used = 0;
    const int semitone = NoteSemitone(name, used);
    if (semitone == kNoNote) return Fail("\"" + name + "\" is not a note name");
    int octave = 0;
    if (!Int(name.substr(used), 0, 9, octave, "a note's octave")) return false;
    // MIDI number, then the song's pitch: 0 is C0 above the key's base.
    const int midi = 12 * (octave + 1) + semitone;
    // C4 is MIDI 60, so it gives 48 in C and 46 in D, where D4 gives 48. A name below the key's
    // lowest note comes out negative and is refused: C0 in G is 12 - 12 - 7 = -7.
    out = midi - 12 - mKey;
    if (out < 0 || out > 96) return Fail("\"" + name + "\" is outside the song's pitch range");
    return true;
}

bool Parser::Instrument(std::istringstream& in, SourceChannel& ch) {
    BeepBoxSong::Instrument ins;
    // Noise instruments start at wave 1, and again after a type setting, so "wave 3 type chip"
    // ends at wave 1 while the other order keeps 3.
    if (ch.noise) ins.wave = 1;
    std::string key, value;
    while (in >> key) {
        if (!(in >> value)) return Fail("instrument setting \"" + key + "\" has no value");
        if (key == "type") {
            if (value != "chip" && value != "fm") return Fail("instrument type is chip or fm");
            if (ch.noise && value == "fm") return Fail("a noise channel has no fm instruments");
            ins.SetTypeAndReset(value == "fm" ? 1 : 0);
            if (ch.noise) ins.wave = 1;
        } else if (key == "wave") {
            if (!Int(value, 0, ch.noise ? 4 : 8, ins.wave, "wave")) return false;
        } else if (key == "filter") {
            if (!Int(value, 0, 6, ins.filter, "filter")) return false;
        } else if (key == "transition") {
            if (!Int(value, 0, 3, ins.transition, "transition")) return false;
        } else if (key == "effect") {
            if (!Int(value, 0, 5, ins.effect, "effect")) return false;
        } else if (key == "chorus") {
            if (!Int(value, 0, 8, ins.chorus, "chorus")) return false;
        } else if (key == "volume") {
            if (!Int(value, 0, 5, ins.volume, "volume")) return false;
        } else if (key == "algorithm") {
            if (!Int(value, 0, 12, ins.algorithm, "algorithm")) return false;
        } else if (key == "feedback") {
            if (!Int(value, 0, 17, ins.feedbackType, "feedback")) return false;
        } else if (key == "feedbackamp") {
            if (!Int(value, 0, 15, ins.feedbackAmplitude, "feedbackamp")) return false;
        } else if (key == "feedbackenv") {
            if (!Int(value, 0, 14, ins.feedbackEnvelope, "feedbackenv")) return false;
        } else if (key.size() == 3 && key[0] == 'o' && key[1] == 'p' && key[2] >= '1' && key[2] <= '4') {
            // opN FREQUENCY/AMPLITUDE/ENVELOPE
            BeepBoxSong::Operator& op = *ins.operators[key[2] - '1'];
            std::vector<std::string> parts;
            std::stringstream split(value);
            for (std::string part; std::getline(split, part, '/');) parts.push_back(part);
            if (parts.size() != 3) return Fail(key + " is FREQUENCY/AMPLITUDE/ENVELOPE");
            if (!Int(parts[0], 0, 14, op.frequency, "operator frequency") ||
                !Int(parts[1], 0, 15, op.amplitude, "operator amplitude") ||
                !Int(parts[2], 0, 14, op.envelope, "operator envelope"))
                return false;
        } else {
            return Fail("unknown instrument setting \"" + key + "\"");
        }
    }
    if (ch.noise) ins.type = 0;
    ch.instruments.push_back(ins);
    return true;
}

// NOTES/LENGTH[@VOLUME][>][~BEND] or -/LENGTH; NOTES are pitches joined by '+'.
bool Parser::Tokens(std::istringstream& in, SourceChannel& ch, SourcePattern& pattern) {
    const int barParts = mBeats * mParts;
    std::string token;
    while (in >> token) {
        const size_t slash = token.find('/');
        if (slash == std::string::npos) return Fail("\"" + token + "\" needs /LENGTH");
        const std::string head = token.substr(0, slash);
        std::string tail = token.substr(slash + 1);
        SourceNote note;
        size_t lengthEnd = 0;
        while (lengthEnd < tail.size() && tail[lengthEnd] >= '0' && tail[lengthEnd] <= '9') ++lengthEnd;
        int length = 0;
        // With no digit after the slash Int gets an empty word and refuses it. One note cannot be
        // longer than a whole bar.
        if (!Int(tail.substr(0, lengthEnd), 1, barParts, length, "a note's length")) return false;
        // The marks may stand in any order, and a repeated one replaces the earlier value. In
        // "C4/4@2~-3>" the volume is 2, the bend -3 and the fade on. A missing number leaves an
        // empty word, which Int refuses.
        for (size_t i = lengthEnd; i < tail.size();) {
            const char c = tail[i];
            if (c == '>') {
                note.fade = true;
                ++i;
            } else if (c == '@' || c == '~') {
                size_t j = i + 1;
                if (j < tail.size() && tail[j] == '-') ++j;
                while (j < tail.size() && tail[j] >= '0' && tail[j] <= '9') ++j;
                const std::string number = tail.substr(i + 1, j - i - 1);
                if (c == '@' && !Int(number, 0, 3, note.volume, "a note's volume")) return false;
                if (c == '~' && !Int(number, -24, 24, note.bend, "a note's bend")) return false;
                i = j;
            } else {
                return Fail("\"" + token + "\": unknown mark '" + std::string(1, c) + "'");
            }
        }
        // The note begins where the pattern ended before its own length was added. "C4/4 -/2 E4/2"
        // puts C4 at 0 to 4 and E4 at 6 to 8, because a rest adds its length before it is skipped.
        const int start = pattern.length;
        pattern.length += length;
        if (pattern.length > barParts)
            return Fail("pattern runs past the bar's " + std::to_string(barParts) + " parts");
        if (head == "-") continue;
        std::stringstream split(head);
        for (std::string name; std::getline(split, name, '+');) {
            int pitch = 0;
            if (!Pitch(name, ch.noise, pitch)) return false;
            note.pitches.push_back(pitch);
        }
        // An empty head such as "/4" gives no pitches. The lower limit matters later, as Parse
        // takes pitches[0] without asking.
        if (note.pitches.empty() || note.pitches.size() > 4) return Fail("a note holds 1 to 4 pitches");
        note.start = start;
        note.end = start + length;
        pattern.notes.push_back(note);
    }
    return true;
}

bool Parser::Parse(const std::string& source, BeepBoxSong& song) {
    std::vector<SourceChannel> channels;
    int tempo = 7, reverb = 0, bars = 0, loopStart = 0, loopLength = 0, scale = 0;
    bool haveLoop = false;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        ++mLine;
        // A comment starts at a '#' that begins the line or follows a blank
        // (inside a word it is a sharp: "F#4").
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        // Messages take their name from the line's first word, so one about a channel's octave
        // speaks of "channel".
        auto one = [&](int lo, int hi, int& out) {
            std::string v;
            if (!(in >> v)) return Fail(word + " needs a value");
            return Int(v, lo, hi, out, word.c_str());
        };
        if (word == "tempo") {
            if (!one(0, 14, tempo)) return false;
        } else if (word == "scale") {
            if (!one(0, 10, scale)) return false;
        } else if (word == "reverb") {
            if (!one(0, 3, reverb)) return false;
        } else if (word == "beats") {
            // Notes already read were measured with the old bar length and key, so these cannot
            // change once a channel exists.
            if (!channels.empty()) return Fail("beats comes before the channels");
            if (!one(3, 15, mBeats)) return false;
        } else if (word == "parts") {
            if (!channels.empty()) return Fail("parts comes before the channels");
            if (!one(3, 8, mParts)) return false;
            if (mParts != 3 && mParts != 4 && mParts != 6 && mParts != 8) return Fail("parts is 3, 4, 6 or 8");
        } else if (word == "bars") {
            if (!one(1, 128, bars)) return false;
        } else if (word == "key") {
            std::string name;
            size_t used = 0;
            if (!(in >> name)) return Fail("key needs a note name");
            const int semitone = NoteSemitone(name, used);
            // Cb (-1) and B# (12) leave the octave and are refused, and a name with anything after
            // it, such as "C4", fails the comparison with used.
            if (semitone < 0 || semitone > 11 || used != name.size()) return Fail("key is a note name, C to B");
            if (!channels.empty()) return Fail("key comes before the channels");
            mKey = semitone;
        } else if (word == "loop") {
            std::string a, b;
            if (!(in >> a >> b)) return Fail("loop needs its first bar and its length");
            if (!Int(a, 0, 127, loopStart, "loop start") || !Int(b, 1, 128, loopLength, "loop length")) return false;
            haveLoop = true;
        } else if (word == "channel") {
            std::string kind;
            in >> kind;
            if (kind != "pitch" && kind != "noise") return Fail("channel is pitch or noise");
            SourceChannel ch;
            ch.noise = kind == "noise";
            std::string key;
            while (in >> key) {
                if (key != "octave") return Fail("unknown channel setting \"" + key + "\"");
                if (!one(0, 4, ch.octave)) return false;
            }
            // The song is given a count of each kind and no mark on the channels, so their order
            // tells them apart. Looking at the last channel is enough, since the rule held for
            // those before it.
            if (!ch.noise && !channels.empty() && channels.back().noise)
                return Fail("pitch channels come before noise channels");
            channels.push_back(ch);
        } else if (channels.empty()) {
            return Fail("\"" + word + "\" outside a channel");
        } else if (word == "instrument") {
            if (!Instrument(in, channels.back())) return false;
        } else if (word == "pattern") {
            std::string number;
            int n = 0;
            if (!(in >> number)) return Fail("pattern needs its number");
            if (!Int(number, 1, 64, n, "pattern number")) return false;
            // A second line with the same number finds the same record, so its notes go on after
            // the ones there and share the bar's limit.
            SourcePattern& pattern = channels.back().patterns[n];
            std::streampos mark = in.tellg();
            std::string key;
            if (in >> key && key == "instrument") {
                std::string v;
                if (!(in >> v)) return Fail("instrument needs its number");
                if (!Int(v, 1, 10, pattern.instrument, "pattern instrument")) return false;
                pattern.instrument -= 1;
            } else {
                // The word just read is the first note and not a setting, so the line is set back
                // to the mark for Tokens to read it again.
                in.clear();
                in.seekg(mark);
            }
            if (!Tokens(in, channels.back(), pattern)) return false;
        } else if (word == "order") {
            std::string v;
            while (in >> v) {
                int n = 0;
                // 0 passes here and also skips the later check that the pattern was written.
                // Further order lines append to the list.
                if (!Int(v, 0, 64, n, "order")) return false;
                channels.back().order.push_back(n);
            }
        } else {
            return Fail("unknown line \"" + word + "\"");
        }
    }
    mLine = 0;
    int pitchChannels = 0, noiseChannels = 0, instruments = 1, patterns = 1;
    for (SourceChannel& ch : channels) {
        (ch.noise ? noiseChannels : pitchChannels) += 1;
        // The default instrument makes pattern instrument 0 valid in every channel and gives the
        // filling code below a last instrument to repeat.
        if (ch.instruments.empty()) ch.instruments.emplace_back();
        instruments = std::max(instruments, static_cast<int>(ch.instruments.size()));
        for (auto& [number, pattern] : ch.patterns) {
            patterns = std::max(patterns, number);
            if (pattern.instrument >= static_cast<int>(ch.instruments.size()))
                return Fail("pattern " + std::to_string(number) + " names a missing instrument");
        }
        // Without a bars line the first channel's order sets the bar count, and the other channels
        // must match it.
        if (bars == 0) bars = static_cast<int>(ch.order.size());
        if (static_cast<int>(ch.order.size()) != bars)
            return Fail("every channel's order lists " + std::to_string(bars) + " bars");
        for (int n : ch.order)
            if (n > 0 && !ch.patterns.count(n))
                return Fail("order names pattern " + std::to_string(n) + ", not written");
    }
    if (pitchChannels < 1 || pitchChannels > 6 || noiseChannels > 2)
        return Fail("a song has 1 to 6 pitch channels and up to 2 noise channels");
    if (bars < 1) return Fail("a song needs bars");
    if (instruments > 10) return Fail("at most 10 instruments a channel");
    if (!haveLoop) {
        loopStart = 0;
        loopLength = bars;
    }

    // A new check belongs above this point; below it the caller's song is already being
    // overwritten.
    song.InitToDefault(false);
    song.channels.Clear();
    song.scale = scale;
    // The song counts keys downwards from B: C (0) is stored as 11 and B (11) as 0.
    song.key = 11 - mKey;
    song.tempo = tempo;
    song.reverb = reverb;
    song.beatsPerBar = mBeats;
    song.partsPerBeat = mParts;
    song.barCount = bars;
    song.patternsPerChannel = patterns;
    song.instrumentsPerChannel = instruments;
    song.loopStart = loopStart;
    song.loopLength = loopLength;
    song.pitchChannelCount = pitchChannels;
    song.noiseChannelCount = noiseChannels;
    for (SourceChannel& src : channels) {
        SmartPointer<BeepBoxSong::Channel> ch(new BeepBoxSong::Channel);
        ch->octave = src.octave;
        for (int i = 0; i < instruments; ++i) {
            // Channels get equal numbers of instruments, so a short one repeats its last: with 3
            // in the song and 2 here, the indexes read are 0, 1 and 1.
            const BeepBoxSong::Instrument& from = src.instruments[std::min<size_t>(i, src.instruments.size() - 1)];
            SmartPointer<BeepBoxSong::Instrument> ins(new BeepBoxSong::Instrument);
            ins->type = from.type;
            ins->wave = from.wave;
            ins->filter = from.filter;
            ins->transition = from.transition;
            ins->effect = from.effect;
            ins->chorus = from.chorus;
            ins->volume = from.volume;
            ins->algorithm = from.algorithm;
            ins->feedbackType = from.feedbackType;
            ins->feedbackAmplitude = from.feedbackAmplitude;
            ins->feedbackEnvelope = from.feedbackEnvelope;
            for (int o = 0; o < 4; ++o) {
                ins->operators[o]->frequency = from.operators[o]->frequency;
                ins->operators[o]->amplitude = from.operators[o]->amplitude;
                ins->operators[o]->envelope = from.operators[o]->envelope;
            }
            ch->instruments.Add(ins);
        }
        // Numbers without a source pattern get an empty one, which keeps pattern p at index p - 1.
        for (int p = 1; p <= patterns; ++p) {
            SmartPointer<BeepBoxSong::Pattern> pattern(new BeepBoxSong::Pattern);
            auto found = src.patterns.find(p);
            if (found != src.patterns.end()) {
                pattern->instrument = found->second.instrument;
                for (const SourceNote& n : found->second.notes) {
                    SmartPointer<BeepBoxSong::Note> note = BeepBoxSong::MakeNote(
                        static_cast<float>(n.pitches[0]), n.start, n.end, static_cast<float>(n.volume), n.fade);
                    for (size_t k = 1; k < n.pitches.size(); ++k) note->pitches.Add(static_cast<float>(n.pitches[k]));
                    note->pins[1]->interval = n.bend;
                    pattern->notes.Add(note);
                }
            }
            ch->patterns.Add(pattern);
        }
        for (int n : src.order) ch->bars.Add(n);
        song.channels.Add(ch);
    }
    return true;
}

}  // namespace

bool ParseSongSource(const std::string& source, BeepBoxSong& song, std::string* error) {
    Parser parser(error);
    return parser.Parse(source, song);
}

bool SongSourceToText(const std::string& source, std::string& text, std::string* error) {
    BeepBoxSong song;
    if (!ParseSongSource(source, song, error)) return false;
    return WriteSongText(song, 6, text, error);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Binary mode passes line ends through unchanged. An empty file gives an empty string and
    // true, since only the opening is tested.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    return true;
}
