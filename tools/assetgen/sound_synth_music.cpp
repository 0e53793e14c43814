// The gameplay and level-up music tracks: short looping tunes (lead, bass,
// arpeggio or pad, drums) rendered onto a ring so every tail wraps to the
// start, then encoded as Ogg Vorbis with a fixed stream serial. The title
// and eraser music are the project's songs, rendered by tools/song_render.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/assetgen/sound_synth_internal.h"

namespace sfx {
namespace {

// The value is used as the row index into kKick, kSnare and kHat, so the order here and the order
// of the rows there must change together. kSoft also turns off the crash and the fill in
// RenderMusic.
enum class Drums { kDrive, kSoft, kBright, kRock };
// The choice reaches beyond the chords: with kPad the bass drops its odd eighths and holds the
// remaining notes longer.
enum class Backing { kArp, kPad };

struct Song {
    const char* name;
    // Must not be zero, because MakeMusic reads zero as "no such track".
    uint32_t serial;
    int bpm;  // 44100 * 60 / bpm is a whole number of frames
    // Four times the length of `form` in each entry, so the lead sections fill the ring exactly
    // once.
    int bars;
    int root;  // MIDI note of the key's tonic; the melody runs from about an octave above
    bool minor;
    // The phrases are built over its first four bars only, so a length that does not divide four
    // would let the melody and the backing chords drift apart in later sections.
    std::vector<int> progression;  // chord root as scale degree, one per bar, repeated
    const char* form;              // one letter per four bars: A, B phrases; lower case without lead
    Wave lead;
    double leadCutoff;
    Drums drums;
    Backing backing;
    uint32_t seed;
};

const std::vector<Song>& Songs() {
    // clang-format off
    static const std::vector<Song> songs = {
        {"music_gameplay1", 0x51560002u, 120, 16, 57, true, {0, 5, 2, 6}, "aABA", Wave::kSquare, 2800, Drums::kDrive, Backing::kArp, 23},
        {"music_gameplay2", 0x51560003u, 126, 16, 62, true, {0, 3, 6, 2}, "ABbA", Wave::kSaw, 2200, Drums::kRock, Backing::kArp, 37},
        {"music_gameplay3", 0x51560004u, 140, 16, 64, true, {0, 6, 5, 6}, "AABB", Wave::kSquare, 3000, Drums::kDrive, Backing::kArp, 41},
        {"youcanlevelup", 0x51560006u, 140, 12, 60, false, {0, 3, 4, 0}, "ABA", Wave::kSquare, 3600, Drums::kBright, Backing::kArp, 67},
    };
    // clang-format on
    return songs;
}

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// MIDI note of scale degree `d` (any integer) in the song's key.
int DegreeNote(const Song& song, int d) {
    const int* scale = song.minor ? kMinor : kMajor;
    // Rounds towards minus infinity, where plain division would round towards zero, so that the
    // step below stays in 0..6. Degree -1 gives octave -1 and step 6: with root 57 in minor that
    // is 57 - 12 + 10 = 55.
    int octave = d >= 0 ? d / 7 : -((-d + 6) / 7);
    const int step = d - octave * 7;
    return song.root + 12 * octave + scale[step];
}

struct Stereo {
    Samples left, right;
    // Panning only turns down the far side, to 0.4 of the gain at full pan, so no sound leaves
    // either channel completely. With pan 0.5 the left gets 0.7 of the gain and the right all of
    // it. The final true wraps what runs past the end back to the start of the ring.
    void Add(const Samples& s, int offset, double gain, double pan) {
        MixInto(left, s, offset, gain * (pan > 0.0 ? 1.0 - 0.6 * pan : 1.0), true);
        MixInto(right, s, offset, gain * (pan < 0.0 ? 1.0 + 0.6 * pan : 1.0), true);
    }
};

// A synth note: attack, decay to a sustain level, release after the gate; a
// lowpass that closes as the note decays; vibrato on long notes.
Samples Note(Wave wave, double hz, double gate, double cutoff, double attack, double decay, double sustain,
             double release, double vibrato) {
    // The release lies outside the gate, so a note occupies more frames than its nominal length
    // and may overlap the next one.
    const double length = gate + release;
    Osc osc(wave), detune(wave, 0.37), vib;
    Svf lp;
    double filterHz = cutoff;
    Samples s(static_cast<size_t>(Frames(length)));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env;
        if (t < attack) {
            env = t / attack;
        } else {
            // Starts at 1 where the attack ends, so the two pieces join without a jump, then sinks
            // towards the sustain level. `decay` is a divisor and must not be zero.
            env = sustain + (1.0 - sustain) * Exp(-(t - attack) / decay);
        }
        // The release scales the envelope as it stands instead of starting from a fixed level, so
        // a gate that ends in mid-decay causes no step.
        if (t > gate) env *= Clamp(1.0 - (t - gate) / release, 0.0, 1.0);
        // Vibrato sets in after 0.18 s and reaches full depth 0.25 s later, at 0.43 s. Shorter
        // notes stay steady in pitch.
        const double v = t > 0.18 ? vibrato * Clamp((t - 0.18) * 4.0, 0.0, 1.0) * vib.Next(5.5) : 0.0;
        const double f = hz * (1.0 + 0.006 * v);
        // The second oscillator runs 0.3% sharp, so the pair beats slowly: about 1.3 times a
        // second at 440 Hz.
        const double y = 0.7 * osc.Next(f) + 0.3 * detune.Next(f * 1.003);
        // The cutoff moves between half and all of `cutoff`. At a sustain level of 0.6 a 2800 Hz
        // setting rests near 2240 Hz.
        if (i % 32 == 0) filterHz = cutoff * (0.5 + 0.5 * env);  // the filter follows in steps
        s[i] = lp.Low(y, filterHz, 0.8) * env;
    }
    return s;
}

Samples Kick() {
    Osc o;
    Samples s(static_cast<size_t>(Frames(0.28)));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch drops from 130 Hz towards 45 Hz and is at about 76 Hz after 30 ms; this fast
        // fall gives the drum its thump.
        const double hz = 45.0 + 85.0 * Exp(-t / 0.03);
        s[i] = o.Next(hz) * AttackDecay(t, 0.001, 0.09) * Window(t, 0.28, 0.01);
    }
    return s;
}

// Draws one noise value per frame from the caller's generator, so the sound depends on the state
// that generator is in. RenderMusic passes a freshly seeded one for each hit.
Samples Snare(Noise& n) {
    Osc o(Wave::kTriangle);
    Svf bp;
    Samples s(static_cast<size_t>(Frames(0.22)));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double body = o.Next(185.0 * (1.0 + 0.3 * Exp(-t / 0.01))) * AttackDecay(t, 0.001, 0.04);
        const double rattle = bp.Band(n.White(), 3500, 0.7) * AttackDecay(t, 0.001, 0.06);
        s[i] = (0.6 * body + rattle) * Window(t, 0.22, 0.005);
    }
    return s;
}

Samples Hat(Noise& n, double decay) {
    Svf hp;
    // The length follows the decay, so a decay of 0.03 gives 0.15 s and 0.015 gives half of that.
    const double length = decay * 5.0;
    Samples s(static_cast<size_t>(Frames(length)));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = hp.High(n.White(), 7000) * AttackDecay(t, 0.0005, decay) * Window(t, length, 0.002);
    }
    return s;
}

Samples Crash(Noise& n) {
    Svf hp, bp;
    Samples s(static_cast<size_t>(Frames(1.2)));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // One draw feeds both filters, so the two bands are shaped from the same noise.
        const double x = n.White();
        s[i] = (hp.High(x, 6000) + 0.5 * bp.Band(x, 4000, 1.0)) * AttackDecay(t, 0.001, 0.35) * Window(t, 1.2, 0.002);
    }
    return s;
}

// Melody rhythms, one bar of sixteenths: pairs of (start, length), -1 ends.
const int kRhythms[][13] = {
    {0, 4, 4, 4, 8, 4, 12, 4, -1}, {0, 6, 6, 2, 8, 4, 12, 4, -1}, {0, 2, 2, 2, 4, 4, 8, 2, 10, 2, 12, 4, -1},
    {0, 4, 4, 2, 6, 2, 8, 8, -1},  {0, 8, 8, 4, 12, 4, -1},       {0, 3, 3, 3, 6, 2, 8, 2, 10, 2, 12, 4, -1},
};
// Must equal the number of rows in kRhythms, since Phrase draws a row index modulo this count.
const int kRhythmCount = 6;
// The entry starting at 8 is the one Phrase turns into the closing tonic, and its length of 8
// holds that note to the end of the bar.
const int kEnding[] = {0, 4, 4, 4, 8, 8, -1};

struct MelodyNote {
    int step;    // sixteenth within the phrase
    int length;  // sixteenths
    int degree;  // scale degree above the tonic
};

// The note moved by octaves into [lo, lo + 12).
int Fold(int note, int lo) {
    while (note >= lo + 12) note -= 12;
    while (note < lo) note += 12;
    // For example, note 57 with lo 36 becomes 45. The pitch class is kept; only the octave
    // changes.
    return note;
}

// A four-bar phrase over the progression starting at `firstBar`: chord tones
// on the strong beats, steps between; the B phrase ends on the tonic.
std::vector<MelodyNote> Phrase(const Song& song, int firstBar, Noise& n, bool ending) {
    std::vector<MelodyNote> notes;
    // Starts on degree 7, 9 or 11. The draws from `n` form one sequence, so adding, removing or
    // reordering any of them changes the rest of this phrase and the phrase made after it.
    int degree = 7 + static_cast<int>(n.Next() % 3) * 2;  // around the octave above the tonic
    const int first = static_cast<int>(n.Next() % kRhythmCount);
    for (int bar = 0; bar < 4; ++bar) {
        const int chord = song.progression[static_cast<size_t>((firstBar + bar) % song.progression.size())];
        const bool last = ending && bar == 3;
        // Bars 0 and 2 share a rhythm so the phrase repeats its figure.
        const int* rhythm =
            last ? kEnding : kRhythms[(bar % 2 == 0) ? first : static_cast<int>(n.Next() % kRhythmCount)];
        for (int k = 0; rhythm[k] >= 0; k += 2) {
            const int start = rhythm[k];
            const int length = rhythm[k + 1];
            const bool strong = start == 0 || start == 8;
            // Unit() is drawn for weak notes only. A skipped note leaves `degree` alone, so the
            // line resumes from the last note that sounded.
            if (!strong && n.Unit() < 0.12) continue;  // a breath
            if (strong) {
                // The chord tone nearest to a small move from here.
                const int target = degree + static_cast<int>(n.Next() % 5) - 2;
                int best = degree;
                int bestDistance = 100;
                for (int d = 3; d <= 14; ++d) {
                    // The second modulo keeps the result in 0..6 when d is below the chord root: d
                    // = 3 over chord 5 gives 5, not -2. Values 0, 2 and 4 are the root, third and
                    // fifth of the chord.
                    const int rel = ((d - chord) % 7 + 7) % 7;
                    if (rel != 0 && rel != 2 && rel != 4) continue;
                    const int distance = std::abs(d - target);
                    // The strict comparison lets the lower degree win a tie. Over chord 5 with
                    // target 8, degrees 7 and 9 are both one away, and 7 is taken.
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = d;
                    }
                }
                degree = best;
            } else {
                // Single steps are listed twice, so they come up four times in six and leaps of
                // two degrees the other two. The clamp keeps the line in the same 3..14 range as
                // the search above.
                const int moves[] = {-2, -1, -1, 1, 1, 2};
                degree = static_cast<int>(Clamp(degree + moves[n.Next() % 6], 3, 14));
            }
            // Overrides the chord tone just chosen, even where the bar's chord lacks the tonic:
            // chord 2 holds degrees 2, 4 and 6.
            if (last && start == 8) degree = 7;  // home
            notes.push_back({bar * 16 + start, length, degree});
        }
    }
    return notes;
}

// In these tables each row is one bar of 16 characters, read by sixteenth, with 'x' for a hit. A
// shorter row would be read past its end.
const char* kKick[] = {"x.......x.x.....", "x.......x.......", "x...x...x...x...", "x.....x.x......."};
const char* kSnare[] = {"....x.......x...", "................", "....x.......x...", "....x.......x..x"};
const char* kHat[] = {"x.x.x.x.x.x.x.x.", "..x...x...x...x.", "xxxxxxxxxxxxxxxx", "x.x.x.x.x.x.x.xx"};
// Takes the place of the snare row in a fill bar, while kick and hat carry on.
const char* kSoundSynthMusicFill = "....x.....x.x.xx";

}  // namespace

// The same stem gives the same frames on each call, since all randomness comes from the song's
// seed.
bool RenderMusic(const std::string& stem, std::vector<float>* interleaved) {
    const Song* found = nullptr;
    for (const Song& s : Songs())
        if (stem == s.name) found = &s;
    if (!found) return false;
    const Song& song = *found;
    Noise n(song.seed);

    const int beat = kRate * 60 / song.bpm;
    const int barFrames = beat * 4;
    // At 120 bpm a beat is 22050 frames and a bar 88200, so 16 bars make 1411200 frames, or 32 s.
    const int total = barFrames * song.bars;
    const double sixteenth = 60.0 / song.bpm / 4.0;
    // Multiplies before dividing because a sixteenth need not be a whole number of frames: at 120
    // bpm it is 5512.5. Step 1 lands on 5512 and step 2 on 11025, so the rounding does not add up
    // over the track.
    auto StepFrame = [&](int step) { return static_cast<int>((static_cast<long long>(step) * barFrames) / 16); };

    Stereo mix{Samples(static_cast<size_t>(total), 0.0), Samples(static_cast<size_t>(total), 0.0)};
    // The lead is gathered dry in mono first, so that the direct sound and both echo taps can be
    // mixed from one buffer.
    Samples leadDry(static_cast<size_t>(total), 0.0);

    // Lead: phrases A and B made once each, placed by the form.
    std::map<char, std::vector<MelodyNote>> phrases;
    // A must be made before B: both draw from `n`, and swapping them would change both melodies.
    phrases['A'] = Phrase(song, 0, n, false);
    phrases['B'] = Phrase(song, 0, n, true);
    const size_t sections = std::strlen(song.form);
    for (size_t sec = 0; sec < sections; ++sec) {
        const char letter = song.form[sec];
        // A lower case section keeps its four bars but has only bass, backing and drums.
        if (letter >= 'a' && letter <= 'z') continue;
        for (const MelodyNote& m : phrases[letter]) {
            // At 120 bpm a length of 4 gives a gate of 0.425 s. With the 0.12 s release the note
            // runs 45 ms into the next one.
            const double gate = m.length * sixteenth * 0.85;
            const int at = StepFrame(static_cast<int>(sec) * 64 + m.step);
            Samples s =
                Note(song.lead, NoteHz(DegreeNote(song, m.degree)), gate, song.leadCutoff, 0.01, 0.25, 0.6, 0.12, 1.0);
            MixInto(leadDry, s, at, 1.0, true);
            // B phrases get a second voice a third below.
            if (letter == 'B') {
                // Two scale degrees down, so the interval is a major or minor third as the key
                // dictates. This voice goes straight into the mix and gets no echo.
                Samples h = Note(Wave::kTriangle, NoteHz(DegreeNote(song, m.degree - 2)), gate, 2500, 0.01, 0.25, 0.6,
                                 0.12, 0.5);
                mix.Add(h, at, 0.14, 0.4);
            }
        }
    }
    mix.Add(leadDry, 0, 0.32, -0.2);
    // Echo on the ring: a dotted-eighth tap to the right, a second to the left.
    const int echo = StepFrame(3);
    mix.Add(leadDry, echo, 0.1, 0.7);
    mix.Add(leadDry, 2 * echo, 0.05, -0.7);

    for (int bar = 0; bar < song.bars; ++bar) {
        const int chord = song.progression[static_cast<size_t>(bar) % song.progression.size()];
        const int barStart = bar * barFrames;
        // Bass: root and octave in eighths, the fifth on the last one.
        const int rootNote = Fold(DegreeNote(song, chord), 36);
        for (int e = 0; e < 8; ++e) {
            int note = rootNote + ((e % 2 == 1) ? 12 : 0);
            // The fifth is folded on its own, so it can land below the root: over that same chord
            // it is 72, which becomes 36.
            if (e == 7) note = Fold(DegreeNote(song, chord + 4), 36);
            if (song.backing == Backing::kPad && e % 2 == 1) continue;
            const double gate = sixteenth * (song.backing == Backing::kPad ? 3.6 : 1.6);
            Samples s = Note(Wave::kTriangle, NoteHz(note), gate, 900, 0.005, 0.12, 0.7, 0.05, 0.0);
            mix.Add(s, barStart + StepFrame(e * 2), 0.55, 0.0);
        }
        // Backing.
        const int low = Fold(DegreeNote(song, chord), 50);
        // Only the root is folded; the third and fifth keep their distance above it, so the chord
        // is not inverted. For root 57 in minor, chord 0 gives 57, 60 and 64.
        const int tones[3] = {low, low + DegreeNote(song, chord + 2) - DegreeNote(song, chord),
                              low + DegreeNote(song, chord + 4) - DegreeNote(song, chord)};
        if (song.backing == Backing::kArp) {
            const int order[4] = {0, 1, 2, 1};
            for (int s16 = 0; s16 < 16; ++s16) {
                // Runs up and down the chord once per beat, and an octave higher in the second
                // half of the bar.
                const int note = tones[order[s16 % 4]] + (s16 >= 8 ? 12 : 0);
                Samples s = Note(Wave::kPulse25, NoteHz(note), sixteenth * 0.6, 2500, 0.003, 0.06, 0.3, 0.04, 0.0);
                mix.Add(s, barStart + StepFrame(s16), 0.11, 0.5);
            }
        } else {
            for (int k = 0; k < 3; ++k) {
                // The gate stops 0.05 s before the bar line and the release lasts 0.3 s, so each
                // chord fades out under the slow attack of the next.
                Samples s = Note(Wave::kTriangle, NoteHz(tones[k]), barFrames / static_cast<double>(kRate) - 0.05, 1800,
                                 0.25, 0.6, 0.8, 0.3, 0.3);
                mix.Add(s, barStart, 0.1, k == 0 ? -0.5 : (k == 1 ? 0.5 : 0.0));
            }
        }
        // Drums.
        const int style = static_cast<int>(song.drums);
        // Bars 7 and 15 carry the fill, leading into the crash on the first bar of the next group
        // of eight.
        const bool fill = bar % 8 == 7 && song.drums != Drums::kSoft;
        if (bar % 8 == 0 && song.drums != Drums::kSoft) {
            // A separate generator with a fixed seed makes each crash of a song identical and
            // leaves the melody's sequence untouched.
            Noise hit(song.seed * 7u);
            mix.Add(Crash(hit), barStart, 0.07, 0.4);
        }
        for (int s16 = 0; s16 < 16; ++s16) {
            const int at = barStart + StepFrame(s16);
            if (kKick[style][s16] == 'x') mix.Add(Kick(), at, 0.6, 0.0);
            if ((fill ? kSoundSynthMusicFill : kSnare[style])[s16] == 'x') {
                // The step is part of the seed, so hits within a bar differ while the same step
                // sounds alike in each bar.
                Noise hit(song.seed * 31u + static_cast<uint32_t>(s16));
                mix.Add(Snare(hit), at, s16 % 4 == 0 ? 0.3 : 0.2, 0.1);
            }
            if (kHat[style][s16] == 'x') {
                Noise hit(song.seed * 17u + static_cast<uint32_t>(s16 % 4));
                // The hat halfway between beats rings twice as long as the others, and hits on odd
                // sixteenths are quieter.
                mix.Add(Hat(hit, s16 % 4 == 2 ? 0.03 : 0.015), at, s16 % 2 == 0 ? 0.09 : 0.06, -0.3);
            }
        }
    }

    // Done before the peak is measured, because shifting the signal changes its peak.
    RemoveDc(mix.left);
    RemoveDc(mix.right);
    // One gain from the louder channel serves both, which preserves the stereo balance. The peak
    // ends up at about 0.71 of full scale, and a silent mix keeps gain 1 to avoid dividing by
    // zero.
    const double peak = std::max(Peak(mix.left), Peak(mix.right));
    const double gain = peak > 0.0 ? Db(-3.0) / peak : 1.0;
    interleaved->assign(static_cast<size_t>(total) * 2, 0.0f);
    for (int i = 0; i < total; ++i) {
        (*interleaved)[static_cast<size_t>(i) * 2] = static_cast<float>(mix.left[static_cast<size_t>(i)] * gain);
        (*interleaved)[static_cast<size_t>(i) * 2 + 1] = static_cast<float>(mix.right[static_cast<size_t>(i)] * gain);
    }
    return true;
}

// `out` is left untouched on failure, and `error` is written only then.
bool MakeMusic(const std::string& stem, std::vector<uint8_t>* out, std::string* error) {
    uint32_t serial = 0;
    for (const Song& s : Songs())
        if (stem == s.name) serial = s.serial;
    std::vector<float> pcm;
    if (serial == 0 || !RenderMusic(stem, &pcm)) {
        *error = "unknown music track \"" + stem + "\"";
        return false;
    }
    const long frames = static_cast<long>(pcm.size() / 2);

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        *error = "the Vorbis encoder refused its settings";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The serial is stored in the header of each Ogg page, so a fixed one keeps it from varying
    // the bytes between runs.
    ogg_stream_init(&os, static_cast<int>(serial));
    out->clear();
    // A page only points into memory owned by the stream, which later calls on the stream may
    // reuse, so its bytes are copied out at once.
    auto Put = [&](const ogg_page& page) {
        out->insert(out->end(), page.header, page.header + page.header_len);
        out->insert(out->end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, comments, codebooks;
    // A decoder needs these three packets, in this order, before any audio.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing ends the header pages even if they are not full, so that the audio begins on a
    // fresh page as Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) Put(page);

    const long chunk = 4096;
    long done = 0;
    bool eos = false;
    while (!eos) {
        const long count = std::min(chunk, frames - done);
        if (count > 0) {
            // The encoder owns this buffer and wants one array per channel, so it is requested
            // anew for each chunk and the interleaved frames are split into it.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
            for (long i = 0; i < count; ++i) {
                buffer[0][i] = pcm[static_cast<size_t>(done + i) * 2];
                buffer[1][i] = pcm[static_cast<size_t>(done + i) * 2 + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(count));
            done += count;
        } else {
            // A count of zero lets the encoder finish its last blocks and mark the final packet as
            // the end of the stream.
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        // Each chunk may complete no block or several, so blocks, packets and pages are each
        // drained before more input is given. The packet argument is null because packets are
        // collected through the bitrate calls instead.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Put(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Guarantees that the loop ends after the final drain even if no page carried the end
        // mark.
        if (count <= 0 && !eos) {
            // Everything is written; flush what the stream still holds.
            while (ogg_stream_flush(&os, &page) != 0) Put(page);
            eos = true;
        }
    }

    // The block refers to the dsp state and the dsp state to `vi`, so they are released in that
    // order, with `vi` last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace sfx
