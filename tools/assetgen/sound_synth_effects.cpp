// The game's sound effects, one recipe per name.

#include <cstddef>
#include <functional>

#include "tools/assetgen/sound_synth_internal.h"

namespace sfx {
namespace {

// Calls f(t) once per frame in order, so stateful lambdas run forward in time.
template <class F>
Samples Gen(double seconds, F f) {
    // The length is rounded to whole frames, so 0.06 s gives 2646 samples, and t stays below
    // `seconds`.
    Samples s(static_cast<size_t>(Frames(seconds)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = f(static_cast<double>(i) / kRate);
    return s;
}

// Exponential glide from a to b over `time`, then held.
double Glide(double t, double a, double b, double time) {
    // The pitch moves by equal ratios in equal times: 220 to 660 over 0.4 s passes about 381 at
    // 0.2 s. Both ends must be above zero for the logarithm, and `time` must not be zero.
    const double u = Clamp(t / time, 0.0, 1.0);
    return a * Exp(u * Ln(b / a));
}

// A decaying tone with a few inharmonic partials (bells, clangs, pings).
Samples Partials(double seconds, double base, const double* ratios, const double* gains, const double* decays,
                 int count) {
    // The lambda copies the pointers, not the arrays. That works because Gen runs it to the end
    // before returning, while the caller's arrays still exist. The phase comes straight from t,
    // which is right only for a fixed pitch; a gliding tone needs Osc to add up its phase.
    return Gen(seconds, [=](double t) {
        double y = 0.0;
        for (int k = 0; k < count; ++k)
            y += gains[k] * SinTurns(base * ratios[k] * t) * AttackDecay(t, 0.002, decays[k]);
        return y;
    });
}

// A short chip-tune note with a soft attack and decay.
Samples Blip(double seconds, double hz, Wave wave, double decay, double cutoff) {
    Osc osc(wave);
    Svf lp;
    // The oscillator and filter are copied into the lambda, and `mutable` lets those copies
    // advance from frame to frame. The 10 ms window brings both ends to silence, so notes can be
    // joined without clicks.
    return Gen(seconds, [=](double t) mutable {
        return lp.Low(osc.Next(hz), cutoff) * AttackDecay(t, 0.004, decay) * Window(t, seconds, 0.01);
    });
}

Samples Append(const std::vector<std::pair<double, Samples>>& parts, double seconds) {
    // Parts are given as start time and samples, and they add where they overlap. `seconds` has to
    // reach the end of the latest part, because MixInto drops what lies beyond the buffer.
    Samples out(static_cast<size_t>(Frames(seconds)), 0.0);
    for (const auto& p : parts) MixInto(out, p.second, Frames(p.first), 1.0, false);
    return out;
}

// ---- menus and machines ----

Samples Click(Noise&) {
    Osc o;
    // There is no window here because the envelope has fallen to about 0.004 by 45 ms; the fade in
    // MakeEffect takes care of the rest.
    return Gen(0.045, [&](double t) { return o.Next(Glide(t, 2600, 1800, 0.03)) * AttackDecay(t, 0.001, 0.008); });
}

Samples Menu(Noise& n) {
    Svf bp;
    Osc o(Wave::kTriangle);
    // The noise is narrowed to a band around 3 kHz, which gives the 1250 Hz tone a hard edge while
    // both share one 12 ms decay.
    return Gen(0.06, [&](double t) {
        return (0.8 * o.Next(1250) + 0.4 * bp.Band(n.White(), 3000, 3)) * AttackDecay(t, 0.001, 0.012);
    });
}

Samples Select(Noise&) {
    // The second note, a fourth higher, enters at 45 ms while the first still has 15 ms to run, so
    // there is no gap between them.
    return Append(
        {{0.0, Blip(0.06, 1318.5, Wave::kSquare, 0.03, 5000)}, {0.045, Blip(0.08, 1760, Wave::kSquare, 0.035, 5000)}},
        0.13);
}

Samples Alert(Noise&) {
    // The last ratio is off the harmonic series, which adds a metallic touch. Higher partials also
    // die sooner, so the tone mellows as it rings. The second strike ends at 0.61 s, just inside
    // the 0.62 s buffer.
    const double r[] = {1, 2, 3, 4.2};
    const double g[] = {1, 0.35, 0.15, 0.06};
    const double d[] = {0.25, 0.12, 0.08, 0.05};
    return Append({{0.0, Partials(0.3, 880, r, g, d, 4)}, {0.16, Partials(0.45, 1318.5, r, g, d, 4)}}, 0.62);
}

Samples Bell(Noise&) {
    // The ratios follow a church bell: a hum an octave below at 392 Hz, the strike note at 784,
    // then a minor third, a fifth and an octave above it. The hum has the longest decay and is
    // what remains at the end.
    const double r[] = {0.5, 1, 1.19, 1.5, 2, 2.74, 3.76};
    const double g[] = {0.35, 1, 0.3, 0.25, 0.4, 0.2, 0.1};
    const double d[] = {0.9, 0.6, 0.4, 0.35, 0.25, 0.15, 0.09};
    return Partials(1.2, 784, r, g, d, 7);
}

Samples ComputerDoor(Noise& n) {
    Osc hum(Wave::kSquare);
    Osc sweep(Wave::kPulse25);
    Svf lp, bp;
    Samples body = Gen(0.45, [&](double t) {
        // The hum stays at 110 Hz while the pulse wave climbs from 220 to 660 through the same
        // lowpass, so the machine seems to speed up over a steady base.
        const double h = lp.Low(hum.Next(110) + 0.5 * sweep.Next(Glide(t, 220, 660, 0.4)), 1400);
        const double air = bp.Band(n.White(), Glide(t, 600, 2400, 0.4), 1.5) * 0.5;
        return (h * 0.6 + air) * Window(t, 0.45, 0.04);
    });
    // The first beep starts at 0.42 s, inside the body's closing fade, which ends at 0.45 s.
    return Append({{0.0, body},
                   {0.42, Blip(0.07, 1568, Wave::kSquare, 0.03, 4000)},
                   {0.5, Blip(0.1, 2093, Wave::kSquare, 0.04, 4000)}},
                  0.62);
}

Samples SoundSynthEffectsComputron(Noise& n) {
    // A quick scan of digital notes, then a confirming pair.
    const double scale[] = {72, 74, 76, 79, 81, 84, 86, 88};
    std::vector<std::pair<double, Samples>> parts;
    // Twelve notes start 45 ms apart and last 50 ms, so neighbours overlap slightly. The last ends
    // at 0.545 s, before the closing pair at 0.56 s. The picks come from the seeded noise, so the
    // melody is the same on each run.
    for (int i = 0; i < 12; ++i)
        parts.push_back({i * 0.045, Blip(0.05, NoteHz(scale[n.Next() % 8]), Wave::kPulse25, 0.03, 6000)});
    parts.push_back({0.56, Blip(0.12, NoteHz(84), Wave::kSquare, 0.05, 5000)});
    parts.push_back({0.66, Blip(0.2, NoteHz(91), Wave::kSquare, 0.08, 5000)});
    return Append(parts, 0.9);
}

Samples HappyComputer(Noise&) {
    // A rising C major chord. The last note is three times as long as the others and runs from
    // 0.24 to 0.54 s.
    const double notes[] = {72, 76, 79, 84};
    std::vector<std::pair<double, Samples>> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back(
            {i * 0.08, Blip(i == 3 ? 0.3 : 0.1, NoteHz(notes[i]), Wave::kSquare, i == 3 ? 0.12 : 0.05, 4500)});
    return Append(parts, 0.6);
}

Samples Modem(Noise& n) {
    // Carrier, a handshake chirp, then tones keyed by random bits.
    Osc o;
    Svf lp;
    int bit = 0;
    // Starting at 0 makes the first frame of the data section draw a bit at once.
    double next = 0.0;
    return Gen(1.0, [&](double t) {
        double hz;
        if (t < 0.2) {
            hz = 2100;
        } else if (t < 0.35) {
            hz = Glide(t - 0.2, 900, 2400, 0.15);
        } else {
            // A bit is held for 1/150 s, about 294 frames, before the next draw. One oscillator
            // serves all three sections, so its phase runs on when the pitch jumps and there is no
            // click.
            if (t >= next) {
                bit = static_cast<int>(n.Next() & 1);
                next = t + 1.0 / 150.0;
            }
            hz = bit ? 2200 : 1200;
        }
        return lp.Low(o.Next(hz), 3500) * Window(t, 1.0, 0.02) * (t < 0.2 ? 0.6 : 0.8);
    });
}

Samples Radio(Noise& n) {
    Svf bp;
    // The static is still fading out when the first tone comes in at 0.14 s, so the beeps seem to
    // break through it.
    Samples stat = Gen(0.18, [&](double t) { return bp.Band(n.White(), 2500, 0.8) * Window(t, 0.18, 0.03) * 0.6; });
    return Append({{0.0, stat},
                   {0.14, Blip(0.09, 1480, Wave::kSine, 0.06, 8000)},
                   {0.25, Blip(0.14, 1975.5, Wave::kSine, 0.08, 8000)}},
                  0.45);
}

Samples Switch(Noise& n) {
    Svf hp;
    // A bright tick that is nearly gone after 20 ms. The lower, slower clunk follows at 30 ms, so
    // the ear hears two stages of one mechanism.
    Samples click = Gen(0.02, [&](double t) { return hp.High(n.White(), 2500) * AttackDecay(t, 0.0005, 0.004); });
    Osc o(Wave::kTriangle);
    Samples clunk = Gen(0.12, [&](double t) { return o.Next(Glide(t, 420, 260, 0.05)) * AttackDecay(t, 0.001, 0.03); });
    return Append({{0.0, click}, {0.03, clunk}}, 0.16);
}

Samples PlateClack(Noise& n) {
    // The two clacks have a filter each, so ringing from the first does not leak into the second.
    // The noise source is shared and runs on, which makes their grain differ.
    Svf bp1, bp2;
    Samples a = Gen(0.05, [&](double t) { return bp1.Band(n.White(), 1800, 3) * AttackDecay(t, 0.0005, 0.01); });
    Samples b = Gen(0.07, [&](double t) { return bp2.Band(n.White(), 1200, 4) * AttackDecay(t, 0.0005, 0.015); });
    Osc o;
    Samples tone = Gen(0.08, [&](double t) { return 0.4 * o.Next(330) * AttackDecay(t, 0.001, 0.02); });
    // The 330 Hz tone starts together with the second clack and gives it body.
    return Append({{0.0, a}, {0.035, b}, {0.035, tone}}, 0.14);
}

Samples OpenDoor(Noise& n) {
    Svf bp;
    Osc motor(Wave::kSaw);
    Svf lp;
    // Air and motor both rise for 0.5 s and then hold, while the window closes over the last 80
    // ms.
    return Gen(0.55, [&](double t) {
        const double whoosh = bp.Band(n.White(), Glide(t, 500, 1600, 0.5), 1.2);
        const double m = lp.Low(motor.Next(Glide(t, 90, 150, 0.5)), 700);
        return (0.7 * whoosh + 0.4 * m) * Window(t, 0.55, 0.08);
    });
}

// ---- robot ----

Samples Jump(Noise&) {
    Osc o(Wave::kSquare);
    Svf lp;
    // The pitch rises to its top by 0.14 s and holds there while the envelope dies away.
    return Gen(0.18, [&](double t) {
        return lp.Low(o.Next(Glide(t, 260, 640, 0.14)), 3500) * AttackDecay(t, 0.003, 0.09) * Window(t, 0.18, 0.01);
    });
}

Samples Die(Noise& n) {
    Osc o(Wave::kSquare), wob;
    Svf lp, nlp;
    return Gen(1.0, [&](double t) {
        // The second oscillator sways the falling pitch by 6 percent either way, 14 times a
        // second.
        const double hz = Glide(t, 700, 70, 0.9) * (1.0 + 0.06 * wob.Next(14));
        const double tone = lp.Low(o.Next(hz), 2500);
        // The noise has its own 0.2 s decay and is multiplied again by the 0.45 s decay below.
        // Together they act like about 0.14 s, so the crunch is over well before the tone.
        const double crunch = nlp.Low(n.White(), Glide(t, 4000, 300, 0.6)) * AttackDecay(t, 0.002, 0.2);
        return (0.7 * tone + 0.6 * crunch) * AttackDecay(t, 0.005, 0.45) * Window(t, 1.0, 0.05);
    });
}

Samples RobotOuch(Noise& n) {
    Osc o(Wave::kSquare), trem;
    Svf lp, nbp;
    return Gen(0.4, [&](double t) {
        // The tremolo multiplies by 0.5 to 1.0, so the tone flutters but does not drop out.
        const double tone = lp.Low(o.Next(Glide(t, 520, 190, 0.35)), 2200) * (0.75 + 0.25 * trem.Next(30));
        const double grit = nbp.Band(n.White(), 1500, 1) * AttackDecay(t, 0.001, 0.05);
        return (0.7 * tone + 0.5 * grit) * AttackDecay(t, 0.003, 0.15) * Window(t, 0.4, 0.02);
    });
}

Samples HitHelmet(Noise& n) {
    // Uneven ratios keep the partials from fusing into one clear note, which is what makes the
    // sound metallic. The short noise tick is laid over the very start to mark the blow.
    const double r[] = {1, 2.41, 3.87, 5.12, 6.93};
    const double g[] = {1, 0.6, 0.45, 0.3, 0.2};
    const double d[] = {0.18, 0.1, 0.07, 0.05, 0.03};
    Samples clang = Partials(0.4, 620, r, g, d, 5);
    Svf hp;
    Samples tick = Gen(0.02, [&](double t) { return hp.High(n.White(), 3000) * AttackDecay(t, 0.0005, 0.004); });
    return Append({{0.0, clang}, {0.0, tick}}, 0.4);
}

Samples SoundSynthEffectsRocket(Noise& n) {
    Svf bp, lp;
    return Gen(0.9, [&](double t) {
        const double roar = bp.Band(n.White(), Glide(t, 400, 2200, 0.5), 0.9);
        // A 160 Hz lowpass lets through little of the noise, so the rumble is raised 2.5 times to
        // stand beside the roar. It draws its own noise sample, so the two layers do not move
        // together.
        const double rumble = lp.Low(n.White(), 160) * 2.5;
        return (0.8 * roar + rumble) * AttackDecay(t, 0.02, 0.3) * Window(t, 0.9, 0.04);
    });
}

Samples Zoing(Noise&) {
    Osc o, wob;
    return Gen(0.5, [&](double t) {
        // With a zero attack, AttackDecay starts at 1 and does not divide by the attack. The
        // wobble is therefore deepest at once, at 12 percent, and settles as the note fades.
        const double hz = Glide(t, 180, 520, 0.12) * (1.0 + 0.12 * wob.Next(22) * AttackDecay(t, 0.0, 0.2));
        return o.Next(hz) * AttackDecay(t, 0.004, 0.18) * Window(t, 0.5, 0.02);
    });
}

Samples Velcro(Noise& n) {
    Svf hp;
    double gate = 0.0, next = 0.0;
    return Gen(0.28, [&](double t) {
        // A new rip comes every 4 to 12 ms at a random level from 0.4 to 1.0. In between, the gate
        // shrinks by 0.995 a frame, which leaves about 41 percent after 4 ms.
        if (t >= next) {
            gate = 0.4 + 0.6 * n.Unit();
            next = t + 0.004 + 0.008 * n.Unit();
        }
        gate *= 0.995;
        return hp.High(n.White(), 2000) * gate * Window(t, 0.28, 0.02);
    });
}

// ---- pickups ----

Samples GotCoin(Noise&) {
    Osc a(Wave::kSquare), b(Wave::kSquare);
    Svf lp;
    return Gen(0.38, [&](double t) {
        const double y = t < 0.07 ? a.Next(987.77) : b.Next(1318.51);
        // The envelope drops to 0 at 70 ms and climbs again in 1 ms, which sets off the second
        // note. Its oscillator is first called at that moment, so it begins at phase 0.
        const double env = t < 0.07 ? 1.0 : AttackDecay(t - 0.07, 0.001, 0.12);
        return lp.Low(y, 6000) * env * Window(t, 0.38, 0.004);
    });
}

Samples SoundSynthEffectsCrystal(Noise&) {
    const double notes[] = {88, 91, 95, 100};
    std::vector<std::pair<double, Samples>> parts;
    // Four notes enter 50 ms apart and ring for 0.5 s, so they pile up into a chord. The partials
    // sit slightly off whole multiples for a glassy colour.
    for (int i = 0; i < 4; ++i) {
        const double r[] = {1, 2.01, 3.02};
        const double g[] = {1, 0.3, 0.1};
        const double d[] = {0.25, 0.12, 0.06};
        parts.push_back({i * 0.05, Partials(0.5, NoteHz(notes[i]), r, g, d, 3)});
    }
    return Append(parts, 0.7);
}

Samples PowerUp(Noise&) {
    Osc o(Wave::kSquare), vib;
    Svf lp;
    const double steps[] = {60, 64, 67, 72, 76, 79, 84};
    return Gen(0.7, [&](double t) {
        // The step changes every 60 ms. The limit of 6 keeps the index inside the array: at 0.5 s
        // the quotient is 8, and the last note is held instead.
        const int k = std::min(6, static_cast<int>(t / 0.06));
        const double hz = NoteHz(steps[k] + 0.3 * vib.Next(12));
        // Full level lasts through the seven steps, 7 x 0.06 = 0.42 s, and the decay then falls on
        // the held top note.
        return lp.Low(o.Next(hz), 5000) * (t < 0.42 ? 1.0 : AttackDecay(t - 0.42, 0.0, 0.1)) * Window(t, 0.7, 0.005);
    });
}

Samples Win(Noise&) {
    // A short fanfare: C E G, a held high C over the chord.
    std::vector<std::pair<double, Samples>> parts;
    const double run[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) parts.push_back({i * 0.13, Blip(0.16, NoteHz(run[i]), Wave::kSquare, 0.1, 4000)});
    const double chord[] = {84, 79, 76, 60};
    for (double note : chord) {
        // The top note is a louder square wave that carries the tune, and the others are softer
        // triangles. Comparing doubles with == is exact here because the notes are small whole
        // numbers.
        Osc o(note == 84 ? Wave::kSquare : Wave::kTriangle), vib;
        Svf lp;
        // The chord starts at 0.4 s, just before the run ends at 0.42 s. Vibrato grows over the
        // first half second: at 0.25 s it has reached half its depth of 0.15 semitones.
        parts.push_back({0.4, Gen(1.1, [=](double t) mutable {
                             return lp.Low(o.Next(NoteHz(note + 0.15 * vib.Next(6) * Clamp(t * 2, 0, 1))), 4000) *
                                    AttackDecay(t, 0.01, 0.5) * Window(t, 1.1, 0.02) * (note == 84 ? 0.8 : 0.5);
                         })});
    }
    return Append(parts, 1.5);
}

Samples Telematicon(Noise&) {
    // Powering up: a rising chord swell with a shimmer on top.
    const double notes[] = {60, 67, 72, 76};
    Samples out(static_cast<size_t>(Frames(1.0)), 0.0);
    for (int i = 0; i < 4; ++i) {
        Osc o(Wave::kTriangle), s;
        const double base = NoteHz(notes[i]);
        Samples v = Gen(1.0, [&](double t) {
            // Starting at half the frequency means that the voices slide up one octave together,
            // so the chord keeps its shape on the way.
            const double bend = Glide(t, 0.5, 1.0, 0.35);
            const double env = t < 0.3 ? t / 0.3 : Exp(-(t - 0.3) / 0.35);
            // The second oscillator adds the shimmer two octaves up and 3 Hz sharp.
            return (o.Next(base * bend) + 0.3 * s.Next(base * bend * 4.0 + 3.0)) * env;
        });
        MixInto(out, v, 0, 0.4, false);
    }
    // At the end the voices still stand at about 0.14 of their peak, too much for the 4 ms fade in
    // MakeEffect to hide, so a longer fade is applied here.
    FadeEnds(out, 0.005, 0.05);
    return out;
}

Samples Teleport(Noise&) {
    Osc o(Wave::kTriangle), vib, o2;
    return Gen(0.8, [&](double t) {
        const double hz = Glide(t, 300, 2400, 0.7) * (1.0 + 0.08 * vib.Next(18));
        // The second sine keeps a fifth above the sweep, because it is given 1.5 times the same
        // wobbling pitch.
        return (o.Next(hz) + 0.4 * o2.Next(hz * 1.5)) * Window(t, 0.8, 0.1);
    });
}

Samples TeleSizzle(Noise& n) {
    Svf bp;
    Osc buzz(Wave::kSaw);
    Svf lp;
    return Gen(2.0, [&](double t) {
        const double fizz = bp.Band(n.White(), Glide(t, 1500, 5000, 2.0), 1.5) * (0.6 + 0.4 * n.Unit());
        const double b = lp.Low(buzz.Next(Glide(t, 80, 320, 2.0)), 1200);
        // The level holds at 0.3 until 0.15 s, then grows in a straight line to full at 0.5 s.
        return (0.6 * fizz + 0.4 * b) * Clamp(t / 0.5, 0.3, 1.0) * Window(t, 2.0, 0.05);
    });
}

// ---- creatures ----

Samples AlienHit(Noise& n) {
    Osc o(Wave::kSquare);
    Svf lp, bp;
    return Gen(0.22, [&](double t) {
        const double tone = lp.Low(o.Next(Glide(t, 620, 140, 0.18)), 1800);
        // The splat fades by its own 40 ms decay and again by the shared 70 ms one, so it marks
        // the impact and leaves the falling tone behind.
        const double splat = bp.Band(n.White(), 900, 1) * AttackDecay(t, 0.001, 0.04);
        return (0.7 * tone + 0.6 * splat) * AttackDecay(t, 0.002, 0.07) * Window(t, 0.22, 0.01);
    });
}

Samples CritterScreech(Noise&) {
    Osc car(Wave::kSaw), mod, vib;
    Svf bp, lp;
    return Gen(0.45, [&](double t) {
        // Both glides meet at 1700 Hz, so the pitch turns from rising to falling without a jump.
        double hz = t < 0.12 ? Glide(t, 900, 1700, 0.12) : Glide(t - 0.12, 1700, 500, 0.33);
        hz *= 1.0 + 0.05 * vib.Next(35);
        // A sine at half the pitch bends the saw by 30 percent either way, fast enough to be heard
        // as roughness and not as vibrato.
        const double y = car.Next(hz * (1.0 + 0.3 * mod.Next(hz * 0.5)));
        // The band filter follows the pitch at 1.5 times its frequency, so the harsh colour moves
        // with the screech.
        return (bp.Band(y, hz * 1.5, 1.2) + 0.3 * lp.Low(y, 3000)) * AttackDecay(t, 0.01, 0.2) * Window(t, 0.45, 0.02);
    });
}

Samples RedPop(Noise& n) {
    Osc o;
    Svf hp;
    return Gen(0.12, [&](double t) {
        // The noise lasts only a few milliseconds and sharpens the onset of the falling tone.
        return (o.Next(Glide(t, 900, 180, 0.08)) + 0.4 * hp.High(n.White(), 3000) * AttackDecay(t, 0.0, 0.005)) *
               AttackDecay(t, 0.001, 0.035);
    });
}

Samples RedPopEmerge(Noise&) {
    Osc o, o2;
    return Gen(0.22, [&](double t) {
        const double hz = Glide(t, 200, 900, 0.15);
        // The 30 ms attack makes this swell up where the pop itself snaps.
        return (o.Next(hz) + 0.25 * o2.Next(hz * 2)) * AttackDecay(t, 0.03, 0.06) * Window(t, 0.22, 0.01);
    });
}

Samples SoundSynthEffectsWake(Noise&) {
    Osc o(Wave::kTriangle), vib;
    return Gen(0.32, [&](double t) {
        const double hz = Glide(t, 380, 820, 0.25) * (1.0 + 0.04 * vib.Next(16));
        // The window alone shapes the level, so the sound rises and falls evenly with no strike at
        // the start.
        return o.Next(hz) * Window(t, 0.32, 0.06);
    });
}

Samples PhageNibble(Noise& n) {
    Svf bp;
    Osc o;
    return Gen(0.07, [&](double t) {
        return (0.7 * bp.Band(n.White(), 1400, 2.5) + 0.6 * o.Next(Glide(t, 500, 300, 0.04))) *
               AttackDecay(t, 0.001, 0.015);
    });
}

Samples PhageStop(Noise& n) {
    Svf lp;
    // Pure noise with a cutoff sinking from 3000 to 300 Hz, so it closes from a hiss to a dull
    // puff.
    return Gen(
        0.25, [&](double t) { return lp.Low(n.White(), Glide(t, 3000, 300, 0.2), 0.8) * AttackDecay(t, 0.005, 0.06); });
}

Samples Gooped(Noise& n) {
    Osc o, wob;
    Samples glug = Gen(0.55, [&](double t) {
        const double hz = Glide(t, 320, 90, 0.45) * (1.0 + 0.2 * wob.Next(11));
        return o.Next(hz) * AttackDecay(t, 0.01, 0.2) * Window(t, 0.55, 0.03);
    });
    std::vector<std::pair<double, Samples>> parts = {{0.0, glug}};
    // Four bubbles start at 0.15, 0.24, 0.33 and 0.42 s over the glug. The base pitch, from 500 to
    // 900 Hz, is drawn outside the lambda so that it stays fixed through one bubble.
    for (int i = 0; i < 4; ++i) {
        Osc b;
        const double base = 500 + 400 * n.Unit();
        parts.push_back({0.15 + i * 0.09, Gen(0.05, [=](double t) mutable {
                             return 0.4 * b.Next(Glide(t, base, base * 1.8, 0.04)) * AttackDecay(t, 0.002, 0.015);
                         })});
    }
    return Append(parts, 0.6);
}

// ---- shots and blasts ----

Samples Laser(Noise&) {
    // The square runs at half the saw's pitch and starts at phase 0.3, so it flips when the saw is
    // at 0.4 of its cycle, away from the saw's own jump.
    Osc o(Wave::kSaw), o2(Wave::kSquare, 0.3);
    Svf lp;
    return Gen(0.25, [&](double t) {
        const double hz = Glide(t, 1900, 260, 0.22);
        return lp.Low(0.6 * o.Next(hz) + 0.4 * o2.Next(hz * 0.5), 5000) * AttackDecay(t, 0.002, 0.1) *
               Window(t, 0.25, 0.01);
    });
}

Samples LaserHit(Noise& n) {
    Osc o;
    Svf bp;
    return Gen(0.13, [&](double t) {
        // Tone and noise share one 35 ms decay, so they are heard as a single short impact.
        return (0.7 * o.Next(Glide(t, 1300, 380, 0.1)) + 0.6 * bp.Band(n.White(), 2500, 1)) *
               AttackDecay(t, 0.001, 0.035);
    });
}

Samples LaserOuch(Noise& n) {
    Osc o(Wave::kSaw), am;
    Svf lp;
    return Gen(0.3, [&](double t) {
        // The tremolo swings between 0.2 and 1.0 at 45 Hz and is applied before the lowpass, which
        // rounds off the buzz it creates.
        const double buzz = lp.Low(o.Next(Glide(t, 900, 220, 0.25)) * (0.6 + 0.4 * am.Next(45)), 3000);
        return (buzz + 0.2 * n.White() * AttackDecay(t, 0.0, 0.03)) * AttackDecay(t, 0.002, 0.11) *
               Window(t, 0.3, 0.01);
    });
}

Samples BossShoot(Noise& n) {
    Osc o(Wave::kSaw), sub;
    Svf lp, nbp;
    return Gen(0.45, [&](double t) {
        const double hz = Glide(t, 800, 110, 0.4);
        // The saw loses its brightness as the cutoff closes to 600 Hz. The sine an octave below is
        // added after the filter, so the low end keeps its strength.
        const double tone = lp.Low(o.Next(hz), Glide(t, 4000, 600, 0.4)) + 0.7 * sub.Next(hz * 0.5);
        return (0.7 * tone + 0.3 * nbp.Band(n.White(), 1200, 1)) * AttackDecay(t, 0.003, 0.16) * Window(t, 0.45, 0.02);
    });
}

Samples Boom(Noise& n) {
    Svf lp;
    Osc thump;
    return Gen(0.9, [&](double t) {
        const double body = lp.Low(n.White(), Glide(t, 3000, 150, 0.6), 0.9) * AttackDecay(t, 0.003, 0.22);
        // The thump sinks from 95 to 38 Hz under the noise, which grows duller at the same time.
        const double low = thump.Next(Glide(t, 95, 38, 0.4)) * AttackDecay(t, 0.003, 0.18);
        return (body + 0.9 * low) * Window(t, 0.9, 0.03);
    });
}

Samples ExplodeCrate(Noise& n) {
    Svf lp, hp;
    Osc thump;
    double crack = 0.0;
    return Gen(0.7, [&](double t) {
        // At the start the chance is 0.004 a frame, about 176 snaps a second, and it fades with a
        // 0.2 s decay. A snap then loses half its level in about 23 frames, so single cracks can
        // be told apart.
        if (n.Unit() < 0.004 * AttackDecay(t, 0.0, 0.2)) crack = 1.0;
        crack *= 0.97;
        const double body = lp.Low(n.White(), Glide(t, 5000, 400, 0.45), 0.8) * AttackDecay(t, 0.002, 0.15);
        const double crackle = hp.High(n.White(), 2500) * crack * 0.6;
        const double low = thump.Next(Glide(t, 140, 55, 0.25)) * AttackDecay(t, 0.002, 0.1);
        return (body + crackle + 0.7 * low) * Window(t, 0.7, 0.03);
    });
}

Samples KillBoss(Noise& n) {
    Svf lp;
    Osc roar(Wave::kSaw), thump;
    // The roar has a filter of its own, because the blast's cutoff is sweeping and the two signals
    // must not share filter state.
    Svf rlp;
    return Gen(1.5, [&](double t) {
        // The cutoff takes 1.2 s to fall, longer than the level takes to fade, so the blast keeps
        // darkening through the tail.
        const double blast = lp.Low(n.White(), Glide(t, 4000, 120, 1.2), 0.9) * AttackDecay(t, 0.005, 0.45);
        const double tone = rlp.Low(roar.Next(Glide(t, 320, 45, 1.3)), 900) * AttackDecay(t, 0.02, 0.5);
        const double low = thump.Next(Glide(t, 80, 30, 0.6)) * AttackDecay(t, 0.003, 0.35);
        return (blast + 0.6 * tone + 0.9 * low) * Window(t, 1.5, 0.04);
    });
}

Samples Crumble(Noise& n) {
    Svf bp;
    double hit = 0.0, hz = 800.0;
    return Gen(0.6, [&](double t) {
        // About 110 hits a second on average. A hit sets a new level and also retunes the band
        // filter to somewhere between 300 and 1800 Hz, so the pieces differ in size to the ear.
        if (n.Unit() < 0.0025) {
            hit = 0.5 + 0.5 * n.Unit();
            hz = 300 + 1500 * n.Unit();
        }
        hit *= 0.996;
        // The small second term fills the opening moments, when no hit may have come yet and `hit`
        // is still 0.
        return bp.Band(n.White(), hz, 1.5) * (hit + 0.15 * AttackDecay(t, 0.001, 0.1)) * AttackDecay(t, 0.0, 0.3) *
               Window(t, 0.6, 0.01);
    });
}

Samples Evaporate(Noise& n) {
    Svf bp;
    Osc sparkle;
    return Gen(0.7, [&](double t) {
        const double hiss = bp.Band(n.White(), Glide(t, 1200, 6000, 0.6), 1.2);
        const double s = sparkle.Next(Glide(t, 1500, 3000, 0.6)) * 0.25;
        // Long edges of 0.15 s let the sound drift in and out while hiss and sine both climb.
        return (hiss + s) * Window(t, 0.7, 0.15);
    });
}

// ---- crates, drips and bubbles ----

Samples Thud(Noise& n, double seconds, double hz, double decay) {
    Svf lp;
    Osc o;
    return Gen(seconds, [&](double t) {
        // The knock decays in 0.3 of the tone's time, so it is heard as the contact and the tone
        // as the weight.
        const double knock = lp.Low(n.White(), 900) * AttackDecay(t, 0.001, decay * 0.3);
        // The pitch starts 1.6 times too high and drops within 40 ms: a thud at 70 Hz begins at
        // 112.
        return (o.Next(Glide(t, hz * 1.6, hz, 0.04)) + 1.5 * knock) * AttackDecay(t, 0.001, decay);
    });
}

Samples Scratch(Noise& n, double seconds, double hz, double rate) {
    Svf bp;
    Osc rough(Wave::kTriangle);
    return Gen(seconds, [&](double t) {
        // The triangle swings the level between 0.1 and 1.0 at `rate` strokes a second, so 0.3 s
        // at 28 holds about eight strokes. The extra noise makes them uneven.
        const double g = 0.55 + 0.45 * rough.Next(rate) + 0.15 * n.White();
        return bp.Band(n.White(), hz, 2.0) * g * Window(t, seconds, 0.04);
    });
}

Samples Drip(double from, double to, double seconds) {
    Osc o;
    return Gen(seconds, [=](double t) mutable {
        // Times scale with the length: a drip of 0.1 s finishes its rise at 0.06 s and decays with
        // a constant of 0.03 s.
        return o.Next(Glide(t, from, to, seconds * 0.6)) * AttackDecay(t, 0.002, seconds * 0.3);
    });
}

Samples DripHelm(Noise&) {
    // These are close to the overtones of a free metal bar. The ping starts 10 ms after the drip,
    // so the drop seems to land on it.
    const double r[] = {1, 2.76, 5.4};
    const double g[] = {1, 0.4, 0.15};
    const double d[] = {0.12, 0.06, 0.03};
    return Append({{0.0, Drip(700, 1500, 0.1)}, {0.01, Partials(0.25, 2300, r, g, d, 3)}}, 0.28);
}

Samples Plink(Noise&) {
    // Whole-number ratios fuse into one clear pitch, unlike the uneven ones used for metal.
    const double r[] = {1, 2, 3};
    const double g[] = {1, 0.35, 0.12};
    const double d[] = {0.08, 0.04, 0.02};
    return Partials(0.22, 1760, r, g, d, 3);
}

Samples Plop(Noise&) {
    Osc o;
    return Gen(0.16, [&](double t) {
        // The pitch dips from 500 to 300 Hz and then springs up to 950. The two glides meet at
        // 300, so the turn is smooth.
        const double hz = t < 0.03 ? Glide(t, 500, 300, 0.03) : Glide(t - 0.03, 300, 950, 0.08);
        return o.Next(hz) * AttackDecay(t, 0.002, 0.05);
    });
}

// ---- loops: whole periods, continuous at the wrap ----

Samples Hiss(Noise& n) {
    // Noise filtered round the ring twice so the filter state at the end
    // matches the start.
    const size_t count = static_cast<size_t>(Frames(1.0));
    Samples raw(count);
    // The noise is stored first so that the laps below filter exactly the same input.
    for (double& v : raw) v = n.White();
    Samples out(count);
    Svf bp, hp, lp;
    // A later lap overwrites the one before, so the third is what stays. The earlier laps bring
    // the filters to the state they have at the end of the ring, which lets the last sample lead
    // into the first without a click.
    for (int lap = 0; lap < 3; ++lap)
        for (size_t i = 0; i < count; ++i) out[i] = lp.Low(hp.High(bp.Band(raw[i], 5000, 0.7), 1500), 9000);
    // A slow swell, two cycles per loop.
    for (size_t i = 0; i < count; ++i) out[i] *= 0.85 + 0.15 * SinTurns(2.0 * static_cast<double>(i) / count);
    return out;
}

Samples Throb(Noise&) {
    // 55 Hz with harmonics, pulsing twice a second; one second holds whole
    // cycles of everything.
    Osc a, b, c, am;
    // Time is ignored because the oscillators keep their own phase. At 55, 110, 165 and 2 Hz they
    // all come back to their starting phase after one second.
    return Gen(1.0, [&](double) {
        const double tone = a.Next(55) + 0.5 * b.Next(110) + 0.25 * c.Next(165);
        const double pulse = 0.5 + 0.5 * am.Next(2);
        // Squaring the pulse narrows its peaks: at half pulse the level is 0.3 + 0.7 x 0.25 =
        // 0.475, and it does not drop below 0.3.
        return tone * (0.3 + 0.7 * pulse * pulse);
    });
}

Samples ReportAbuse(Noise&) {
    // A soft two-tone pager, 2 s: 660 and 880 Hz alternate each half second
    // with smooth cross-fades, both whole cycles per half.
    const double length = 2.0;
    Osc lo, hi;
    return Gen(length, [&](double t) {
        const double phase = t / 1.0;  // one two-tone cycle a second
        // At t = 0 the sine is -1, so mix is 0 and only 660 Hz sounds; at 0.5 s mix is 1 and only
        // 880 Hz sounds. A new length must hold whole cycles of this, of the pulse and of both
        // tones, or the loop will click.
        const double mix = 0.5 + 0.5 * SinTurns(phase - 0.25) * 1.0;
        const double pulse = 0.6 + 0.4 * SinTurns(4.0 * t);
        return ((1.0 - mix) * lo.Next(660) + mix * hi.Next(880)) * pulse;
    });
}

// One row of the table. The maker returns samples at whatever level suits it, since MakeEffect
// sets the final one.
struct Recipe {
    // The file name without ".wav", with folders and the loop suffix kept; case matters.
    const char* name;
    // Holds either a plain function or a lambda that fixes the arguments of a shared maker such as
    // Thud or Scratch.
    std::function<Samples(Noise&)> make;
    // Peak level in decibels below full scale, so -6 comes out near 0.5.
    double peakDb;
    // A looping sound must already join end to start, because it gets no fades.
    bool loop;
};

const std::vector<Recipe>& Recipes() {
    // Built on the first call and kept, so the reference stays valid for the rest of the run.
    static const std::vector<Recipe> recipes = {
        {"click", Click, -6, false},
        {"alert", Alert, -3, false},
        {"alienhit", AlienHit, -3, false},
        {"bell", Bell, -4, false},
        {"boom", Boom, -3, false},
        {"bossshoot", BossShoot, -3, false},
        {"computerdoor", ComputerDoor, -4, false},
        {"computron", SoundSynthEffectsComputron, -5, false},
        {"crate_thud_hard", [](Noise& n) { return Thud(n, 0.3, 70, 0.09); }, -3, false},
        {"crate_thud_soft", [](Noise& n) { return Thud(n, 0.18, 95, 0.05); }, -8, false},
        {"critterscreech", CritterScreech, -4, false},
        {"crumble", Crumble, -3, false},
        {"crystal", SoundSynthEffectsCrystal, -5, false},
        {"die", Die, -3, false},
        {"drip", [](Noise&) { return Drip(600, 1400, 0.12); }, -6, false},
        {"driphelm", DripHelm, -5, false},
        {"evaporate", Evaporate, -5, false},
        {"explodecrate", ExplodeCrate, -3, false},
        {"gooped", Gooped, -3, false},
        {"gotcoin", GotCoin, -6, false},
        {"happycomputer", HappyComputer, -5, false},
        {"hit_helmet", HitHelmet, -4, false},
        {"jump", Jump, -6, false},
        {"killboss", KillBoss, -3, false},
        {"laser", Laser, -5, false},
        {"laserhit", LaserHit, -5, false},
        {"laserouch", LaserOuch, -4, false},
        {"menu", Menu, -6, false},
        {"modem", Modem, -9, false},
        {"opendoor", OpenDoor, -4, false},
        {"PhageNibble", PhageNibble, -6, false},
        {"PhageStop", PhageStop, -6, false},
        {"plate_clack", PlateClack, -4, false},
        {"Plink", Plink, -6, false},
        {"plop", Plop, -5, false},
        {"powerup", PowerUp, -7, false},
        {"radio", Radio, -5, false},
        {"redpop", RedPop, -4, false},
        {"redpop_emerge", RedPopEmerge, -5, false},
        {"robotouch", RobotOuch, -3, false},
        {"rocket", SoundSynthEffectsRocket, -3, false},
        {"select", Select, -6, false},
        {"switch", Switch, -4, false},
        {"telematicon", Telematicon, -4, false},
        {"teleport", Teleport, -4, false},
        {"telesizzle", TeleSizzle, -6, false},
        {"velcro", Velcro, -5, false},
        {"wake", SoundSynthEffectsWake, -6, false},
        {"win", Win, -3, false},
        {"zoing", Zoing, -4, false},
        {"hiss__LOOP", Hiss, -9, true},
        {"reportabuse__LOOP", ReportAbuse, -9, true},
        {"throb__LOOP", Throb, -6, true},
        {"bubble/bubble1", [](Noise&) { return Drip(420, 1100, 0.09); }, -6, false},
        {"bubble/bubble2", [](Noise&) { return Drip(560, 1500, 0.07); }, -6, false},
        {"crate_scratch/scratch", [](Noise& n) { return Scratch(n, 0.3, 900, 28); }, -6, false},
        {"crate_scratch/scratch2", [](Noise& n) { return Scratch(n, 0.24, 1300, 36); }, -6, false},
    };
    return recipes;
}

}  // namespace

// Looks the name up in the table, runs its maker and finishes the samples in place. An unknown
// name returns false and leaves *out as it was.
bool MakeEffect(const std::string& stem, Effect* out) {
    for (const Recipe& r : Recipes()) {
        if (stem != r.name) continue;
        // The seed comes from the name, so a sound does not depend on which others were made
        // before it. Renaming an entry changes its noise.
        Noise noise(SeedOf(stem));
        out->samples = r.make(noise);
        out->loop = r.loop;
        // The order matters. The offset goes first, since subtracting it after the fades would
        // lift the silent ends off zero. Scaling comes last so that the peak lands on the wanted
        // level.
        RemoveDc(out->samples);
        // Fading a loop would put a dip at the point where it wraps.
        if (!r.loop) FadeEnds(out->samples, 0.001, 0.004);
        Normalize(out->samples, Db(r.peakDb));
        return true;
    }
    return false;
}

}  // namespace sfx
