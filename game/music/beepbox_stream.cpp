/*
 * Turns a song in memory into 16-bit samples, one per frame, for the sound core's stream callback.
 * Load reads the song text or reuses the last one read, Construct rewinds the playing state, and
 * PrepareToPlay registers the callback and builds the per-channel tables. From then on the
 * callback runs Synthesize, which keeps the bar and loop position and lets SynthesizeCore fill the
 * buffer; that in turn asks ComputeChannelInstrument for fresh parameters at each tick or buffer
 * edge. The working values sit in one shared gWork, so control methods and callback both hold the
 * synthesizer lock. Methods that hold it call others that take it, so the same thread must be able
 * to take it again.
 */
#include "game/music/beepbox_stream.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/platform/os_core_threads.h"
#include "engine/platform/sound_core.h"
#include "game/music/beepbox_config.h"

namespace {

// Sizes the per-channel arrays of gWork. SongRuns refuses songs with more channels, which is what
// keeps the loops over channelCount inside those arrays.
constexpr int kMaxChannels = 10;

// Kinds of voice a channel plays in a stretch.
enum : int { kChip = 0, kFm = 1, kNoise = 2, kSilent = 3 };

// A table entry, or 0 for an index outside the table.
template <class T>
T At(const Array<T>& table, int i) {
    return (i >= 0 && i < table.mSize) ? table.mData[i] : T{};
}

// Uses floor, not truncation, so a negative phase wraps upwards: -0.25 gives 0.75. A tiny negative
// input can round to exactly 1, which is one reason the wave lookups clamp their index.
float Frac(float x) { return x - std::floor(x); }

// A float that is neither NaN nor infinite nor beyond what the phase
// arithmetic keeps exact enough; else 0.
float Sane(float x) { return (x > -1.0e9f && x < 1.0e9f) ? x : 0.0f; }

// The working values of the synthesizer. One set for every stream, guarded
// by gSynthesizerThreadLock.
struct SynthWork {
    // Per-tick channel computation.
    BeepBoxChannel* synthChannel = nullptr;
    bool isDrum = false;
    BeepBoxSong::Pattern* pattern = nullptr;
    BeepBoxSong::Instrument* instrument = nullptr;
    // basePitch is on a scale where 69 is 440 Hz. intervalScale is the semitones per pitch step,
    // and pitchDamping the number of semitones over which the volume halves.
    float basePitch = 0, intervalScale = 0, pitchDamping = 0, secondsPerPart = 0, beatsPerPart = 0;
    float partsSinceStart = 0;
    int arpeggio = 0, arpeggioSampleCountdown = 0;
    const ReadOnlyArray<float>* pitches = nullptr;
    // True when the stretch begins exactly on a note's first sample, or when no note was found;
    // the voices then restart their phases from 0.
    bool resetPhases = false;
    // The Start and End values belong to the first and last edge of the stretch being computed,
    // which may be just a part of a tick.
    float intervalStart = 0, intervalEnd = 0, transitionVolumeStart = 0, transitionVolumeEnd = 0;
    float envelopeVolumeStart = 0, envelopeVolumeEnd = 0, partTimeStart = 0, partTimeEnd = 0;
    float decayTimeStart = 0, decayTimeEnd = 0;
    BeepBoxSong::Note *note = nullptr, *prevNote = nullptr, *nextNote = nullptr;
    int endPinIndex = 0;
    BeepBoxSong::NotePin *startPin = nullptr, *endPin = nullptr;
    // Both count ticks from the start of the bar, four to a part.
    int noteEnd = 0, tickTimeEnd = 0;
    // The same quantities at the edges of the whole tick, before they are narrowed to the stretch
    // by startRatio and endRatio.
    float envelopeVolumeTickStart = 0, envelopeVolumeTickEnd = 0, transitionVolumeTickStart = 0,
          transitionVolumeTickEnd = 0, intervalTickStart = 0, intervalTickEnd = 0, partTimeTickStart = 0,
          partTimeTickEnd = 0, decayTimeTickStart = 0, decayTimeTickEnd = 0;
    float startRatio = 0, endRatio = 0;

    // Per-stretch sample synthesis.
    float sampleTime = 0, effectYMult = 0, limitDecay = 0, volume = 0, reverb = 0;
    BeepBoxSong::Instrument* channelInstrument[kMaxChannels] = {};
    int channelKind[kMaxChannels] = {};
    const double* channelWave[kMaxChannels] = {};
    int channelWaveLength[kMaxChannels] = {};
    float channelFilterBase[kMaxChannels] = {};
    float channelTremoloScale[kMaxChannels] = {};
    BeepBoxChannel* channel[kMaxChannels] = {};
    // The chip voice plays its wave twice: phaseA is the first copy, phaseB the second. chorusSign
    // weighs the second copy, and chorusDeltaRatio is its speed relative to the first.
    float chorusSign[kMaxChannels] = {}, chorusDeltaRatio[kMaxChannels] = {};
    float phase[kMaxChannels] = {}, phaseA[kMaxChannels] = {}, phaseB[kMaxChannels] = {};
    float phaseDelta[kMaxChannels] = {}, phaseDeltaScale[kMaxChannels] = {};
    float channelVolume[kMaxChannels] = {}, volumeDelta[kMaxChannels] = {};
    float filter[kMaxChannels] = {}, filterScale[kMaxChannels] = {};
    float vibratoScale[kMaxChannels] = {}, vibrato[kMaxChannels] = {}, tremolo[kMaxChannels] = {};
    // Counted in samples of the sine table, not in cycles as the chip and noise phases are.
    float opPhase[kMaxChannels][4] = {}, opPhaseDelta[kMaxChannels][4] = {};
    float opOutputMult[kMaxChannels][4] = {}, opOutputDelta[kMaxChannels][4] = {};
    // opOutput is the bare sine value, which feedback reads; opScaled is the same value times the
    // operator's volume, which modulation and the carriers read.
    float opOutput[kMaxChannels][4] = {}, opScaled[kMaxChannels][4] = {};
    float feedbackMult[kMaxChannels] = {}, feedbackDelta[kMaxChannels] = {};
    float channelSample[kMaxChannels] = {};
    // The FM routing of the channel's algorithm and feedback type, as
    // 0-based operator lists.
    int modulatorCount[kMaxChannels][4] = {};
    int modulators[kMaxChannels][4][4] = {};
    int feedbackCount[kMaxChannels][4] = {};
    int feedbackFrom[kMaxChannels][4][4] = {};
    int carrierCount[kMaxChannels] = {};
    int samples = 0, time = 0;
    float effectY = 0, prevEffectY = 0;
    int delayPos = 0;
    float delayFeedback0 = 0, delayFeedback1 = 0, delayFeedback2 = 0, delayFeedback3 = 0, limit = 0;
};

SynthWork gWork;

// The bounds are sample indices. The test matters because the subtraction is unsigned: with from
// beyond to it would wrap to a huge length.
void FillZeros(short* buffer, unsigned from, unsigned to) {
    if (to > from) std::memset(buffer + from, 0, static_cast<size_t>(to - from) * sizeof(short));
}

// Counts of a song that the clock can run on; a song without them is silent.
bool SongRuns(const BeepBoxSong& s) {
    // partsPerBeat is a divisor in the tick length and in beatsPerPart, and the bar and beat
    // counts end the clock's loops, so zeros must be refused before any synthesis.
    const int channelsInSong = s.pitchChannelCount + s.noiseChannelCount;
    return s.beatsPerBar > 0 && s.partsPerBeat > 0 && s.barCount > 0 && channelsInSong > 0 &&
           channelsInSong <= kMaxChannels;
}

// A null result is an ordinary answer for a missing channel or index; callers treat it as a
// channel with nothing to play.
BeepBoxSong::Instrument* InstrumentAt(BeepBoxSong::Channel* channel, int index) {
    if (!channel || index < 0 || index >= channel->instruments.mCount) return nullptr;
    return channel->instruments[index].Get();
}

}  // namespace

namespace {

// The lock lives until the process ends; its slot is given back at exit so
// that nothing of it is left behind.
void ReleaseSynthesizerLock() {
    if (gSynthesizerThreadLock >= 0) OS_Core::ReleaseThreadLock(gSynthesizerThreadLock);
    // Back to -1, so that LockSynthesizer and UnlockSynthesizer do nothing from here on instead of
    // using a released slot.
    gSynthesizerThreadLock = -1;
}

void EnsureSynthesizerLock() {
    if (gSynthesizerThreadLock >= 0) return;
    gSynthesizerThreadLock = OS_Core::CreateThreadLock();
    // A function-local static is initialised once, so the exit handler is registered a single time
    // however often this is called.
    static const bool kReleaseAtExit = std::atexit(ReleaseSynthesizerLock) == 0;
    (void)kReleaseAtExit;
}

}  // namespace

void LockSynthesizer() {
    // Before the lock is made this does nothing. Code that starts playback therefore calls
    // EnsureSynthesizerLock first, so that a lock call and its matching unlock see the same slot.
    if (gSynthesizerThreadLock >= 0) OS_Core::ThreadLock(gSynthesizerThreadLock);
}

void UnlockSynthesizer() {
    if (gSynthesizerThreadLock >= 0) OS_Core::ThreadUnlock(gSynthesizerThreadLock);
}

int BeepBoxBeatsPerMinute(int tempo) {
    // Nine tempo steps double the speed, and step 4 is 120. Step 13 gives 240; step 7 gives 120 *
    // 2^(1/3) = 151.19, which rounds to 151. Halves round up.
    const float a = std::pow(2.0f, static_cast<float>(tempo - 4) / 9.0f) * 120.0f;
    const float floored = std::floor(a);
    return static_cast<int>(a - floored >= 0.5f ? std::ceil(a) : floored);
}

// ---------------------------------------------------------------------------
// Life cycle

BeepBox::BeepBox() = default;

BeepBox::~BeepBox() {
    // The voice goes first: freeing it waits until no mixer pass holds it,
    // so the generator never runs against members that are gone. The lock
    // is not held here, because such a pass may be waiting for it.
    const unsigned voice = mVoice.exchange(0);
    Sound_Core::StopSoundBuffer(voice);
    Sound_Core::UnloadStreamSound(voice);
    // The songs and channel states are shared with synthesis, so they are released under the lock,
    // now that the voice can no longer call back.
    LockSynthesizer();
    song = SmartPointer<BeepBoxSong>();
    readSong = SmartPointer<BeepBoxSong>();
    channels.Clear();
    UnlockSynthesizer();
}

// Puts the playing state back to the song's beginning and marks the start as pending, so that the
// next PrepareToPlay registers the callback again. The song, the last text read and the channel
// tables are left as they are.
void BeepBox::Construct() {
    constructed = true;
    startPending = true;
    effectDuration = 0.14f;
    sampleRate = static_cast<float>(Sound_Core::GetFrequency());
    // The angle of the vibrato and tremolo sine per sample, one turn in 0.14 seconds. At 44100 Hz
    // that is a turn in 6174 samples.
    effectAngleStep = 2.0f * kBeepBoxPi / (sampleRate * effectDuration);
    // Factor of the recurrence sin(x + s) = 2 cos(s) sin(x) - sin(x - s), which lets the sample
    // loop step the sine without calling sin for every sample.
    effectYMult = 2.0f * std::cos(effectAngleStep);
    // The limiter's peak falls by this much per sample, so a peak of 1 takes two seconds to reach
    // 0.
    limitDecay = 1.0f / (sampleRate * 2.0f);
    liveInput = false;
    // One entry, 0: nothing here sets live input, and the list must not grow
    // on the audio thread at a song's end.
    if (livePitches.mSize < 1) livePitches.GuaranteeSize(1, false);
    livePitches.mData[0] = 0.0f;
    liveChannel = 0;
    introPending = true;
    playToEnd = false;
    loopCount = -1;
    volume = 1.0f;
    effectAngle = 0.0f;
    limit = 0.0f;
    // Zero samples left in the tick is the mark for Synthesize to begin with a full tick.
    bar = beat = part = arpeggio = arpeggioSamplesLeft = 0;
    // The line grows only while it is too short. A song's end reaches this through Stop on the
    // audio thread, and then the existing line is merely cleared.
    if (delayLine.mSize < kDelayLineLength) delayLine.GuaranteeSize(kDelayLineLength, false);
    for (int i = 0; i < delayLine.mSize; ++i) delayLine.mData[i] = 0.0f;
    delayPos = 0.0f;
    for (float& f : delayFeedback) f = 0.0f;
}

// Replaces the song and gets it ready to play; the result tells whether a playable song is held.
// The old sound is stopped and the state rewound before the song pointer changes, all under one
// hold of the lock, so the callback meets either the old song or the finished new one.
bool BeepBox::Load(String text) {
    EnsureSynthesizerLock();
    LockSynthesizer();
    SoundStream::Stop();
    Construct();
    const int length = text.TerminatedLength();
    const char* raw = text.c();
    // The same text as last time, compared by length and bytes, skips the parsing and shares the
    // song already read.
    if (!readSong.IsNull() && length >= 0 && readText.size() == static_cast<size_t>(length) &&
        std::memcmp(readText.data(), raw, readText.size()) == 0) {
        song = readSong;
    } else {
        // Forgotten before the new text is read, so a refused text can't leave an old song paired
        // with the wrong text.
        readSong = SmartPointer<BeepBoxSong>();
        readText.clear();
        song = SmartPointer<BeepBoxSong>(new BeepBoxSong());
        String copy = text;
        // A song whose counts the clock can't run on is dropped like one that failed to read. With
        // song null, PrepareToPlay starts nothing and the callback writes silence.
        if (!song->Load(copy) || !SongRuns(*song)) {
            song = SmartPointer<BeepBoxSong>();
        } else if (length > 0) {
            // Kept for the next Load of the same text. An empty text is not remembered.
            readSong = song;
            readText.assign(raw, static_cast<size_t>(length));
        }
    }
    PrepareToPlay();
    const bool holds = !song.IsNull();
    UnlockSynthesizer();
    return holds;
}

// Does its work once per reset: startPending is cleared here and set again by Construct, so
// repeated calls are harmless. Without a song the start stays pending until a call that finds one.
void BeepBox::PrepareToPlay() {
    if (!constructed) Construct();
    EnsureSynthesizerLock();
    LockSynthesizer();
    if (startPending && !song.IsNull()) {
        startPending = false;
        SoundStreamDynamic::Load(BeepBoxCallback, this);
        // Runs after the callback is registered but still under the lock. A mixer pass that comes
        // in now waits in LockSynthesizer until the tables are complete.
        WarmUpSynthesizer(song);
    }
    UnlockSynthesizer();
}

// Releases the playing song but not readSong, so loading the same text again needs no parsing.
void BeepBox::Unload() {
    LockSynthesizer();
    Stop();
    song = SmartPointer<BeepBoxSong>();
    UnlockSynthesizer();
}

// Stops the voice and rewinds, keeping the song. PrepareToPlay must be called to hear it again,
// because Construct has marked the start as pending. Synthesize also calls this at the song's end,
// with the lock already held.
void BeepBox::Stop() {
    LockSynthesizer();
    SoundStream::Stop();
    Construct();
    UnlockSynthesizer();
}

// Makes a fresh voice state for each channel, notes for each bar which kind of voice and which
// instrument it uses, and prepares the drum waves. The pointer is taken by value so the song stays
// alive throughout.
void BeepBox::WarmUpSynthesizer(SmartPointer<BeepBoxSong> held) {
    BeepBoxSong* s = held.Get();
    if (!s) return;
    const int n = s->pitchChannelCount + s->noiseChannelCount;
    channels.Clear();
    for (int c = 0; c < n; ++c) channels.Add(SmartPointer<BeepBoxChannel>(new BeepBoxChannel()));
    channelBarTypes.GuaranteeSize(n, false);
    channelBarInstruments.GuaranteeSize(n, false);
    for (int c = 0; c < n; ++c) {
        channelBarTypes.mData[c].GuaranteeSize(s->barCount, false);
        channelBarInstruments.mData[c].GuaranteeSize(s->barCount, false);
        for (int b = 0; b < s->barCount; ++b) {
            // 255 marks a bar without a voice. Plain char may be signed, so SynthesizeCore reads
            // the entry back through unsigned char.
            channelBarTypes.mData[c].mData[b] = static_cast<char>(255);
            channelBarInstruments.mData[c].mData[b] = SmartPointer<BeepBoxSong::Instrument>();
        }
    }
    for (int c = 0; c < n; ++c) {
        BeepBoxSong::Channel* ch = s->channels[c].Get();
        for (int b = 0; b < s->barCount; ++b) {
            BeepBoxSong::Pattern* pattern = nullptr;
            if (ch && b < ch->bars.mSize) {
                // Pattern numbers count from 1: a 3 picks patterns[2]. With 0 or a number out of
                // range the pattern stays null and the bar takes instrument 0, the same answer
                // GetPatternInstrument gives during synthesis.
                const int m = ch->bars.mData[b];
                if (m >= 1 && m <= ch->patterns.mCount) pattern = ch->patterns[m - 1].Get();
            }
            const int i = pattern ? pattern->instrument : 0;
            const bool valid = ch && i >= 0 && i < ch->instruments.mCount && !ch->instruments[i].IsNull();
            char type = static_cast<char>(255);
            // A noise channel is marked 2 whatever type its instrument holds; a pitch channel
            // takes the type of the instrument.
            if (valid) type = c < s->pitchChannelCount ? static_cast<char>(ch->instruments[i]->type) : 2;
            channelBarTypes.mData[c].mData[b] = type;
            channelBarInstruments.mData[c].mData[b] =
                valid ? ch->instruments[i] : SmartPointer<BeepBoxSong::Instrument>();
        }
    }
    // Synthesis uses the configuration without a null check. It can rely on it because Synthesize
    // goes on only when the channel states match the song, and those are made in this same locked
    // pass.
    if (!gBeepboxConfig) gBeepboxConfig = new BeepBoxConfig();
    // The drum waves of all instruments in the noise channels are reserved up front, since
    // SynthesizeCore plays silence for a wave that is not reserved.
    for (int i = 0; i < s->instrumentsPerChannel; ++i) {
        for (int c = s->pitchChannelCount; c < n; ++c) {
            BeepBoxSong::Instrument* ins = InstrumentAt(s->channels[c].Get(), i);
            if (ins && ins->wave >= 0 && ins->wave < BeepBoxConfig::kDrumWaveCount) {
                gBeepboxConfig->ReserveDrumWave(ins->wave);
                // With sound running the samples are made here, not in the
                // audio thread's first callback of the song.
                if (Sound_Core::IsStarted()) gBeepboxConfig->ReservedDrumWave(ins->wave);
            }
        }
    }
}

void BeepBoxCallback(short* buffer, unsigned frames, void* user) {
    auto* stream = static_cast<BeepBox*>(user);
    // Held for the whole buffer, because the song, the clock and gWork must not change in the
    // middle of it.
    LockSynthesizer();
    if (stream && !stream->song.IsNull())
        stream->Synthesize(buffer, frames);
    else
        FillZeros(buffer, 0, frames);
    UnlockSynthesizer();
}

// ---------------------------------------------------------------------------
// Song clock

int BeepBox::GetSamplesPerArpeggio() {
    if (song.IsNull()) return 0;
    const float bpm = static_cast<float>(BeepBoxBeatsPerMinute(song->tempo));
    // A tick is a quarter of a part. At 44100 Hz, tempo 7 (151 beats a minute) and 4 parts per
    // beat, there are 2.517 * 4 * 4 = 40.27 ticks a second, so a tick is 1095 samples.
    const float spa = std::floor(sampleRate / (static_cast<float>(song->partsPerBeat) * (bpm / 60.0f) * 4.0f));
    // Written as a negated test so that NaN also lands here. A tick needs at least one sample, or
    // the sample loop would make no headway; the cap below keeps the conversion to int in range.
    if (!(spa >= 1.0f)) return 1;
    if (spa > 1.0e8f) return 100000000;
    return static_cast<int>(spa);
}

void BeepBox::Synthesize(short* buffer, unsigned frames) {
    BeepBoxSong* s = song.Get();
    // The channel states come from the warm-up; if their number doesn't fit the song, indexing
    // them by the song's channels would run outside the list.
    if (!s || !SongRuns(*s) || channels.mCount != s->pitchChannelCount + s->noiseChannelCount) {
        FillZeros(buffer, 0, frames);
        return;
    }
    const int spa = GetSamplesPerArpeggio();
    // Zero means a fresh start after Construct. A remainder longer than a tick can come from a
    // tempo that has since risen, and is cut to the new length.
    if (arpeggioSamplesLeft == 0 || arpeggioSamplesLeft > spa) arpeggioSamplesLeft = spa;
    // The core wraps part itself and beat is zeroed after each bar, so this and the next test act
    // only on a position that lies outside the song's counts.
    if (part >= s->partsPerBeat) {
        beat += 1;
        part = 0;
        arpeggio = 0;
        arpeggioSamplesLeft = spa;
    }
    if (beat >= s->beatsPerBar) {
        bar += 1;
        beat = part = arpeggio = 0;
        arpeggioSamplesLeft = spa;
        // A loopCount of -1 means looping without end. A bar before the loop is allowed only while
        // the intro is pending; past the loop's last bar, playback returns to loopStart unless it
        // is to run to the end.
        if (loopCount == -1) {
            if (bar < s->loopStart && !introPending) bar = s->loopStart;
            if (bar >= s->loopStart + s->loopLength && !playToEnd) bar = s->loopStart;
        }
    }
    if (bar >= s->barCount) {
        if (playToEnd) {
            bar = 0;
            introPending = true;
            Stop();
            FillZeros(buffer, 0, frames);
            return;
        }
        bar = s->loopStart;
    }
    // Once the loop has been reached the intro is over, and later positions before loopStart are
    // moved to it.
    if (bar >= s->loopStart) introPending = false;
    // A loop start beyond the last bar leaves nothing to play.
    if (bar < 0 || bar >= s->barCount) {
        bar = 0;
        introPending = true;
        Stop();
        FillZeros(buffer, 0, frames);
        return;
    }

    int start = 0;
    // Each pass plays up to the end of a bar or of the buffer. The core returns -1 when the buffer
    // is full, else the index where the next bar begins. A bar that ends exactly with the buffer
    // returns frames; the bar is still advanced here, and the next pass finds no room and returns
    // -1.
    for (;;) {
        const int r = SynthesizeCore(buffer, static_cast<int>(frames), start, spa);
        if (r == -1) return;
        beat = 0;
        // The vibrato and tremolo sine begins anew with each bar.
        effectAngle = 0.0f;
        bar += 1;
        if (bar < s->loopStart) {
            if (!introPending) bar = s->loopStart;
        } else {
            introPending = false;
        }
        // With loopStart 0 and loopLength 4, reaching bar 4 goes back to 0. A loopCount of 2 drops
        // to 1 and jumps back, then drops to 0 and jumps back only if playToEnd is off; with it
        // on, the bars after the loop follow.
        if (bar >= s->loopStart + s->loopLength) {
            if (loopCount > 0) {
                loopCount -= 1;
                if (loopCount > 0 || !playToEnd) bar = s->loopStart;
            } else if (!playToEnd) {
                bar = s->loopStart;
            }
        }
        // The song is over: the clock is rewound, the voice stopped, and the samples after the
        // last bar are zeroed because the buffer must be filled to its end.
        if (bar >= s->barCount) {
            bar = 0;
            introPending = true;
            Stop();
            FillZeros(buffer, static_cast<unsigned>(r), frames);
            return;
        }
        start = r;
    }
}

// ---------------------------------------------------------------------------
// Channel parameters per tick

float BeepBox::ComputeOperatorEnvelope(int envelope, float seconds, float beats, float custom) {
    BeepBoxConfig& cfg = *gBeepboxConfig;
    const float v = At(cfg.envelopeSpeeds, envelope);
    // The curve type picks how a level moves over time. seconds counts from the note's start,
    // beats from the bar's start, and custom is the level drawn by the note's own pins.
    switch (At(cfg.envelopeCurveTypes, envelope)) {
        case 0:
            return custom;
        case 1:
            return 1.0f;
        case 2:
            // Starts at 2 and falls to a steady 1 within a tenth of a second; at 0.05 seconds it
            // is 1.5.
            return std::fmax(1.0f, 2.0f - 10.0f * seconds);
        case 3: {
            // Rises in a straight line to 1 at time a, then decays. With v = 4, a is 0.125
            // seconds, and at 0.375 seconds the level is 1 / (1 + 4 * 0.25) = 0.5.
            const float a = 0.25f / std::sqrt(v);
            return a > seconds ? seconds / a : 1.0f / (1.0f + v * (seconds - a));
        }
        case 4: {
            // Falls from 1 towards 0, or rises from 0 towards 1 when inverted. With v = 4 both
            // stand at 0.5 after a quarter of a second.
            const float d = 1.0f / (1.0f + v * seconds);
            return At(cfg.envelopeInverted, envelope) ? 1.0f - d : d;
        }
        case 5:
            // Swings between 0 and 1, v times per beat, starting from 0 at the beginning of the
            // bar.
            return 0.5f - 0.5f * std::cos(2.0f * beats * kBeepBoxPi * v);
        default:
            return 0.0f;
    }
}

// Works out channel k's parameters for the next n samples at part t of the bar. It finds the note,
// takes its values at the edges of the tick, narrows them to the stretch, and stores start values
// with per-sample changes in the channel state, so the sample loop needs only additions and
// multiplications. The caller must already have taken n off arpeggioSamplesLeft.
void BeepBox::ComputeChannelInstrument(int k, int t, float dt, int spa, int n) {
    SynthWork& w = gWork;
    BeepBoxConfig& cfg = *gBeepboxConfig;
    BeepBoxSong& s = *song;
    BeepBoxSong::Channel* ch = s.channels[k].Get();
    w.isDrum = k >= s.pitchChannelCount;
    w.synthChannel = channels[k].Get();
    BeepBoxChannel& c = *w.synthChannel;

    w.pattern = nullptr;
    if (ch && bar >= 0 && bar < ch->bars.mSize) {
        const int m = ch->bars.mData[bar];
        if (m >= 1 && m <= ch->patterns.mCount) w.pattern = ch->patterns[m - 1].Get();
    }
    w.instrument = InstrumentAt(ch, w.pattern ? w.pattern->instrument : 0);
    BeepBoxSong::Instrument* ins = w.instrument;
    const int wave = ins ? ins->wave : 0;

    if (!w.isDrum) {
        w.basePitch = At(cfg.keyBasePitches, s.key);
        w.pitchDamping = 48.0f;
        w.intervalScale = 1.0f;
    } else {
        w.basePitch = At(cfg.drumWaveBasePitches, wave);
        // A step of drum pitch is six semitones, and the volume halves over 24 or 60 semitones
        // instead of the 48 of the pitch channels.
        w.pitchDamping = At(cfg.drumWavePitchFiltered, wave) ? 24.0f : 60.0f;
        w.intervalScale = 6.0f;
    }
    // Four ticks make a part: 4 * 1095 samples at 44100 Hz are about 0.099 seconds.
    w.secondsPerPart = static_cast<float>(spa) * 4.0f / sampleRate;
    w.beatsPerPart = 1.0f / static_cast<float>(s.partsPerBeat);

    // Neutral values first, so that nothing of the previous stretch remains when the channel has
    // no note or a voice leaves a field unused.
    c.phaseDeltaScale = 0.0f;
    c.filterLevel = 1.0f;
    c.filterScale = 1.0f;
    c.vibratoScale = 0.0f;
    c.harmonyMult = 1.0f;
    c.harmonyVolumeMult = 1.0f;
    for (int i = 0; i < 4; ++i) c.phaseDeltas[i] = c.volumes[i] = c.volumeDeltas[i] = 0.0f;

    w.partsSinceStart = 0.0f;
    w.arpeggio = arpeggio;
    w.arpeggioSampleCountdown = arpeggioSamplesLeft;
    w.pitches = nullptr;
    w.resetPhases = true;
    w.intervalStart = w.intervalEnd = 0.0f;
    w.transitionVolumeStart = w.transitionVolumeEnd = 1.0f;
    w.envelopeVolumeStart = w.envelopeVolumeEnd = 0.0f;
    w.partTimeStart = w.partTimeEnd = w.decayTimeStart = w.decayTimeEnd = 0.0f;

    // Live pitches sound at full level and without a phase restart, so the tone runs on smoothly
    // from one stretch to the next.
    if (liveInput && k == liveChannel) {
        w.pitches = &livePitches;
        w.transitionVolumeStart = 1.0f;
        w.envelopeVolumeStart = w.envelopeVolumeEnd = 1.0f;
        w.resetPhases = false;
    } else if (w.pattern && ins) {
        w.note = w.prevNote = w.nextNote = nullptr;
        PointerList<SmartPointer<BeepBoxSong::Note>>& notes = w.pattern->notes;
        // Relies on the notes being in order of start: the scan stops at the first note after t.
        // What remains is the sounding note, the last one that ended and the next one to come.
        for (int i = 0; i < notes.mCount; ++i) {
            BeepBoxSong::Note* note = notes[i].Get();
            if (!note) continue;
            if (note->end <= t) {
                w.prevNote = note;
            } else if (note->start <= t && t < note->end) {
                if (!w.note) w.note = note;
            } else if (note->start > t) {
                w.nextNote = note;
                break;
            }
        }
        BeepBoxSong::Note* note = w.note;
        // Neighbours matter only when they touch this note. A gap clears the pointer, and the
        // transitions below then treat the note as standing alone.
        if (note && w.prevNote && w.prevNote->end != note->start) w.prevNote = nullptr;
        if (note && w.nextNote && w.nextNote->start != note->end) w.nextNote = nullptr;
        if (note && note->pitches.mSize > 0 && note->pins.mCount > 0) {
            w.pitches = &note->pitches;
            w.partsSinceStart = static_cast<float>(t - note->start);
            const int pinCount = note->pins.mCount;
            // Looks for the pair of pins around t, never going past the last pin. With pins at 0,
            // 2 and 4 in a note starting at 8, part 10 gives the pair 2 and 4. A note with a
            // single pin uses it for both ends.
            w.endPinIndex = 1;
            while (w.endPinIndex < pinCount - 1 && note->start + note->pins[w.endPinIndex]->time <= t) ++w.endPinIndex;
            w.startPin = note->pins[pinCount > 1 ? w.endPinIndex - 1 : 0].Get();
            w.endPin = note->pins[pinCount > 1 ? w.endPinIndex : 0].Get();
            const int tick = w.arpeggio + 4 * t;
            w.tickTimeEnd = tick + 1;
            const int noteStartTick = 4 * note->start;
            w.noteEnd = 4 * note->end;
            const int pinStartTick = 4 * (note->start + w.startPin->time);
            // How far the tick's two edges lie between the pins. For pins at parts 2 and 4 of a
            // note starting at 8, the span runs from tick 40 over 8 ticks; tick 43 gives f0 = 3/8
            // and f1 = 4/8.
            const int pinTicks = 4 * (w.endPin->time - w.startPin->time);
            // Pins sharing a time: the start pin's values hold.
            const float f0 =
                pinTicks != 0 ? static_cast<float>(tick - pinStartTick) / static_cast<float>(pinTicks) : 0.0f;
            const float f1 =
                pinTicks != 0 ? static_cast<float>(w.tickTimeEnd - pinStartTick) / static_cast<float>(pinTicks) : 0.0f;
            auto lerp = [](float a, float b, float f) { return a + f * (b - a); };
            const BeepBoxSong::NotePin& sp = *w.startPin;
            const BeepBoxSong::NotePin& ep = *w.endPin;
            w.envelopeVolumeTickStart = lerp(sp.volume, ep.volume, f0);
            w.envelopeVolumeTickEnd = lerp(sp.volume, ep.volume, f1);
            w.intervalTickStart = lerp(static_cast<float>(sp.interval), static_cast<float>(ep.interval), f0);
            w.intervalTickEnd = lerp(static_cast<float>(sp.interval), static_cast<float>(ep.interval), f1);
            w.partTimeTickStart = lerp(static_cast<float>(sp.time), static_cast<float>(ep.time), f0);
            w.partTimeTickEnd = lerp(static_cast<float>(sp.time), static_cast<float>(ep.time), f1);
            w.decayTimeTickStart = w.partTimeTickStart;
            w.decayTimeTickEnd = w.partTimeTickEnd;
            w.transitionVolumeTickStart = w.transitionVolumeTickEnd = 1.0f;

            const float fspa = static_cast<float>(spa);
            // The countdown already excludes this stretch, so adding n gives its start. With a
            // tick of 1000 samples cut at 400, the first stretch has countdown 600 and covers 0 to
            // 0.4, the second has countdown 0 and covers 0.4 to 1.
            w.startRatio = 1.0f - static_cast<float>(w.arpeggioSampleCountdown + n) / fspa;
            w.endRatio = 1.0f - static_cast<float>(w.arpeggioSampleCountdown) / fspa;
            // The exact comparison holds just for the stretch that begins the note, where
            // countdown + n equals the tick length and startRatio is exactly 0. A later stretch of
            // the same tick must not restart the phases.
            w.resetPhases = static_cast<float>(tick) + w.startRatio == static_cast<float>(noteStartTick);

            // Transition 0 runs on from the note before with its phases kept, 1 starts at full
            // level and fades in the last tick, 2 fades at both ends, and 3 slides to and from a
            // touching neighbour.
            const int tr = ins->transition;
            if (tick == noteStartTick) {
                if (tr == 0) {
                    w.resetPhases = false;
                } else if (tr == 2) {
                    w.transitionVolumeTickStart = 0.0f;
                } else if (tr == 3) {
                    BeepBoxSong::Note* prev = w.prevNote;
                    BeepBoxSong::NotePin* last =
                        prev && prev->pins.mCount > 0 ? prev->pins[prev->pins.mCount - 1].Get() : nullptr;
                    if (prev && last && prev->pitches.mSize > 0 && last->volume != 0.0f &&
                        note->pins[0]->volume != 0.0f) {
                        // Both notes aim at the midpoint. From pitch 60 to 64 the first ends with
                        // an interval of +2 and the second starts with -2, so both are at 62 where
                        // they meet. The phases run on so that no click marks the join.
                        w.intervalTickStart =
                            (prev->pitches.mData[0] + static_cast<float>(last->interval) - note->pitches.mData[0]) *
                            0.5f;
                        w.decayTimeTickStart = static_cast<float>(last->time) * 0.5f;
                        w.resetPhases = false;
                    } else {
                        w.transitionVolumeTickStart = 0.0f;
                    }
                }
            }
            if (w.tickTimeEnd == w.noteEnd) {
                if (tr == 0) {
                    // The note fades unless another touches its end or it reaches the end of the
                    // bar, where the next bar may carry it on.
                    if (!w.nextNote && note->start + ep.time != s.beatsPerBar * s.partsPerBeat)
                        w.transitionVolumeTickEnd = 0.0f;
                } else if (tr == 1 || tr == 2) {
                    w.transitionVolumeTickEnd = 0.0f;
                } else if (tr == 3) {
                    BeepBoxSong::Note* next = w.nextNote;
                    BeepBoxSong::NotePin* last = note->pins[pinCount - 1].Get();
                    if (next && next->pins.mCount > 0 && next->pitches.mSize > 0 && last->volume != 0.0f &&
                        next->pins[0]->volume != 0.0f) {
                        w.intervalTickEnd =
                            (next->pitches.mData[0] - note->pitches.mData[0] + static_cast<float>(last->interval)) *
                            0.5f;
                        w.decayTimeTickEnd *= 0.5f;
                    } else {
                        w.transitionVolumeTickEnd = 0.0f;
                    }
                }
            }
            auto at = [](float a, float b, float r) { return a + (b - a) * r; };
            w.intervalStart = at(w.intervalTickStart, w.intervalTickEnd, w.startRatio);
            w.intervalEnd = at(w.intervalTickStart, w.intervalTickEnd, w.endRatio);
            // Pin volumes run from 0 to 3. The power bends the scale: 3 gives 1, while 1 gives
            // about 0.19.
            w.envelopeVolumeStart =
                std::pow(at(w.envelopeVolumeTickStart, w.envelopeVolumeTickEnd, w.startRatio) / 3.0f, 1.5f);
            w.envelopeVolumeEnd =
                std::pow(at(w.envelopeVolumeTickStart, w.envelopeVolumeTickEnd, w.endRatio) / 3.0f, 1.5f);
            w.transitionVolumeStart = at(w.transitionVolumeTickStart, w.transitionVolumeTickEnd, w.startRatio);
            w.transitionVolumeEnd = at(w.transitionVolumeTickStart, w.transitionVolumeTickEnd, w.endRatio);
            // Part time counts from the start of the bar and drives the beat-bound envelopes;
            // decay time counts from the start of the note and drives the decays.
            w.partTimeStart =
                static_cast<float>(note->start) + at(w.partTimeTickStart, w.partTimeTickEnd, w.startRatio);
            w.partTimeEnd = static_cast<float>(note->start) + at(w.partTimeTickStart, w.partTimeTickEnd, w.endRatio);
            w.decayTimeStart = at(w.decayTimeTickStart, w.decayTimeTickEnd, w.startRatio);
            w.decayTimeEnd = at(w.decayTimeTickStart, w.decayTimeTickEnd, w.endRatio);
        }
    }

    if (!w.pitches || w.pitches->mSize < 1 || !ins) {
        // With nothing to play, phases, feedback and the last sample are cleared, so the next note
        // begins from rest.
        for (int i = 0; i < 4; ++i) c.feedbackOutputs[i] = c.phases[i] = 0.0f;
        c.sample = 0.0f;
        c.volumes[0] = c.volumeDeltas[0] = 0.0f;
        return;
    }
    const float* pitches = w.pitches->mData;
    const int pitchCount = w.pitches->mSize;
    const float fn = static_cast<float>(n);

    // FM voice: four operators, of which the first carrierCount are heard and the others only bend
    // phases.
    if (!w.isDrum && ins->type == 1) {
        const int algorithm = ins->algorithm;
        float sineVolumeBoost = 1.0f;
        float totalCarrierVolume = 0.0f;
        const int carrierCount = At(cfg.algorithmCarrierCounts, algorithm);
        const float sineLength = static_cast<float>(cfg.sineWaveLength);
        for (int i = 0; i < 4; ++i) {
            BeepBoxSong::Operator* op = ins->operators[i].Get();
            const int frequency = op ? op->frequency : 0;
            const int amplitude = op ? op->amplitude : 0;
            const int envelope = op ? op->envelope : 0;
            int carrier = 1;
            if (algorithm >= 0 && algorithm < cfg.algorithmAssociatedCarriers.mSize)
                carrier = At(cfg.algorithmAssociatedCarriers.mData[algorithm], i);
            if (carrier < 1) carrier = 1;
            float pitch;
            if (i < pitchCount)
                pitch = pitches[i];
            else if (carrier <= pitchCount)
                pitch = pitches[carrier - 1];
            else
                pitch = pitches[0];
            // An operator takes the chord's pitch with its own index, else that of its carrier,
            // else the first. With two pitches, the operator at index 3 whose carrier is 2 plays
            // pitches[1]. The ratio then multiplies this pitch's frequency.
            const float freqMult = At(cfg.operatorFrequencyRatios, frequency);
            const float startPitch =
                (pitch + w.intervalStart) * w.intervalScale + At(cfg.carrierIntervals, carrier - 1);
            const float startFreq = std::pow(2.0f, (startPitch + w.basePitch - 69.0f) / 12.0f) * 440.0f * freqMult +
                                    At(cfg.operatorFrequencyOffsets, frequency);
            // Steps through the sine table per sample; Sane keeps a NaN or a runaway value out of
            // the running phase.
            c.phaseDeltas[i] = Sane(sineLength * (startFreq * dt));
            if (w.resetPhases) {
                for (int j = 0; j < 4; ++j) c.feedbackOutputs[j] = c.phases[j] = 0.0f;
                c.sample = 0.0f;
            }
            // Maps amplitudes 0 to 15 onto 0 to 1 along an exponential: 0 gives 0, 15 gives (2^4 -
            // 1) / 15 = 1.
            const float amplitudeCurve = (std::pow(2.0f, static_cast<float>(amplitude) / 15.0f * 4.0f) - 1.0f) / 15.0f;
            const float amplitudeMult = amplitudeCurve * At(cfg.operatorAmplitudeSigns, frequency);
            float volumeStart, volumeEnd;
            if (i < carrierCount) {
                volumeStart =
                    std::pow(2.0f, -startPitch / w.pitchDamping) * 0.03f * w.transitionVolumeStart * amplitudeMult;
                volumeEnd = std::pow(2.0f, -(pitch + w.intervalEnd) * w.intervalScale / w.pitchDamping) * 0.03f *
                            w.transitionVolumeEnd * amplitudeMult;
                totalCarrierVolume += amplitudeCurve;
            } else {
                // A modulator's volume is a phase shift in sine table samples, so full amplitude
                // moves the phase by up to one and a half cycles.
                volumeStart = volumeEnd = amplitudeMult * sineLength * 1.5f;
                const float a = static_cast<float>(amplitude) / 15.0f;
                // Each modulator takes away from the boost in proportion to its strength; one at
                // full amplitude removes it.
                sineVolumeBoost = a > 1.0f ? 0.0f : sineVolumeBoost * (1.0f - a);
            }
            c.volumes[i] =
                Sane(volumeStart * ComputeOperatorEnvelope(envelope, w.decayTimeStart * w.secondsPerPart,
                                                           w.partTimeStart * w.beatsPerPart, w.envelopeVolumeStart));
            const float end =
                Sane(volumeEnd * ComputeOperatorEnvelope(envelope, w.decayTimeEnd * w.secondsPerPart,
                                                         w.partTimeEnd * w.beatsPerPart, w.envelopeVolumeEnd));
            // Divided by the sample count, so that adding it n times carries the volume in a
            // straight line to its end value and the next stretch joins without a step.
            c.volumeDeltas[i] = (end - c.volumes[i]) / fn;
        }
        const float amplitudeA = static_cast<float>(ins->feedbackAmplitude) * (sineLength * 0.3f) / 15.0f;
        c.feedbackMult =
            Sane(amplitudeA * ComputeOperatorEnvelope(ins->feedbackEnvelope, w.decayTimeStart * w.secondsPerPart,
                                                      w.partTimeStart * w.beatsPerPart, w.envelopeVolumeStart));
        const float feedbackEnd =
            Sane(amplitudeA * ComputeOperatorEnvelope(ins->feedbackEnvelope, w.decayTimeEnd * w.secondsPerPart,
                                                      w.partTimeEnd * w.beatsPerPart, w.envelopeVolumeEnd));
        c.feedbackDelta = (feedbackEnd - c.feedbackMult) / fn;
        // A nearly pure sine sounds weak beside a rich tone, so it is raised. Without modulation
        // or feedback and with a carrier total of at most 1 the boost is 1 and the carriers play
        // four times as loud; a total of 3 removes it.
        sineVolumeBoost = (1.0f - std::fmin(1.0f, std::fmax(0.0f, totalCarrierVolume - 1.0f) * 0.5f)) *
                          (1.0f - static_cast<float>(ins->feedbackAmplitude) / 15.0f) * sineVolumeBoost;
        for (int l = 0; l < carrierCount && l < 4; ++l) {
            c.volumes[l] *= 1.0f + 3.0f * sineVolumeBoost;
            c.volumeDeltas[l] *= 1.0f + 3.0f * sineVolumeBoost;
        }
    } else {
        const float p0 = pitches[0];
        float pitch = p0;
        // With a harmonizing chorus the first wave copy stays on the base pitch and the second
        // carries the rest of the chord. Three pitches give the indices 1, 1, 2, 2 over the four
        // ticks; four pitches give 1, 2, 3, 2.
        if (At(cfg.chorusHarmonizes, ins->chorus)) {
            int index = -1;
            if (pitchCount == 4)
                index = w.arpeggio == 3 ? 2 : w.arpeggio + 1;
            else if (pitchCount == 3)
                index = w.arpeggio / 2 + 1;
            else if (pitchCount == 2)
                index = 1;
            const float h = (index >= 0 && index < pitchCount) ? pitches[index] - p0 : 0.0f;
            c.harmonyMult = std::pow(2.0f, h / 12.0f);
            c.harmonyVolumeMult = std::pow(2.0f, -h / w.pitchDamping);
        } else {
            // Without harmony a chord is played as an arpeggio. Over the four ticks, two pitches
            // give the indices 0, 0, 1, 1, three give 0, 1, 2, 1, and four give 0 to 3.
            int index = 0;
            if (pitchCount == 4)
                index = w.arpeggio;
            else if (pitchCount == 3)
                index = w.arpeggio == 3 ? 1 : w.arpeggio;
            else if (pitchCount == 2)
                index = w.arpeggio / 2;
            if (index < 0 || index >= pitchCount) index = 0;
            pitch = pitches[index];
        }
        const float startPitch = (w.intervalStart + pitch) * w.intervalScale;
        const float endPitch = (pitch + w.intervalEnd) * w.intervalScale;
        const float frequency = std::pow(2.0f, (startPitch + w.basePitch - 69.0f) / 12.0f) * 440.0f;
        const float pitchVolumeStart = std::pow(2.0f, -startPitch / w.pitchDamping);
        const float pitchVolumeEnd = std::pow(2.0f, -endPitch / w.pitchDamping);
        float v;
        if (w.isDrum) {
            // The drum's smoothing depends on its pitch: the higher the note, the closer the level
            // is to 1, which lets the wave through unchanged.
            if (At(cfg.drumWavePitchFiltered, ins->wave))
                c.filterLevel = std::fmin(1.0f, dt * frequency * At(cfg.drumWavePitchFilterMults, ins->wave));
            v = At(cfg.drumWaveVolumes, ins->wave) * 0.19f;
        } else {
            const float d = -At(cfg.filterDecayRates, ins->filter) * w.secondsPerPart;
            c.filterLevel = static_cast<float>(std::pow(2.0, static_cast<double>(w.decayTimeStart * d)));
            const float filterEnd = static_cast<float>(std::pow(2.0, static_cast<double>(d * w.decayTimeEnd)));
            // The n-th root of the whole change, so that multiplying by it once per sample arrives
            // at filterEnd. A level of 0 can't be divided by and keeps a factor of 1.
            c.filterScale = c.filterLevel > 0.0f ? std::pow(filterEnd / c.filterLevel, 1.0f / fn) : 1.0f;
            v = At(cfg.chipWaveVolumes, ins->wave) * 0.135f * At(cfg.filterVolumes, ins->filter) *
                At(cfg.chorusVolumes, ins->chorus);
            // Phases restart here for chip voices; a noise voice runs on through its wave from
            // note to note.
            if (w.resetPhases) {
                for (int j = 0; j < 4; ++j) c.feedbackOutputs[j] = c.phases[j] = 0.0f;
                c.sample = 0.0f;
            }
        }
        c.phaseDeltas[0] = Sane(dt * frequency);
        // Volume setting 5 is mute. For the others the table entry is a number of halvings: an
        // attenuation of 1 gives a gain of 0.5.
        const float gain =
            ins->volume == 5
                ? 0.0f
                : static_cast<float>(std::pow(2.0, -static_cast<double>(At(cfg.volumeAttenuations, ins->volume))));
        c.volumes[0] = Sane(pitchVolumeStart * (w.transitionVolumeStart * w.envelopeVolumeStart) * v * gain);
        c.volumeDeltas[0] =
            (Sane(pitchVolumeEnd * (w.transitionVolumeEnd * w.envelopeVolumeEnd) * v * gain) - c.volumes[0]) / fn;
    }
    // The pitch slide as a factor per sample: after n samples the speed has changed by the whole
    // interval, doubling for 12 semitones.
    c.phaseDeltaScale = Sane(std::pow(2.0f, ((w.intervalEnd - w.intervalStart) * w.intervalScale / 12.0f) / fn));
    // Vibrato sets in once the note has lasted the effect's delay, counted in parts. The result is
    // the fraction by which the frequency rises at the peak of the sine.
    c.vibratoScale = At(cfg.effectVibratoDelays, ins->effect) > w.partsSinceStart
                         ? 0.0f
                         : std::pow(2.0f, At(cfg.effectVibratoAmplitudes, ins->effect) / 12.0f) - 1.0f;
}

// ---------------------------------------------------------------------------
// Samples, reverb and limiter

int BeepBox::SynthesizeCore(short* buffer, int length, int start, int spa) {
    // Fills the buffer from start on. Returns -1 when it is full, or the index after the last
    // sample when a bar ends first, since the caller then has to choose the next bar.
    SynthWork& w = gWork;
    BeepBoxConfig& cfg = *gBeepboxConfig;
    BeepBoxSong& s = *song;
    const int channelCount = s.pitchChannelCount + s.noiseChannelCount;
    const int pitchChannels = s.pitchChannelCount;

    w.sampleTime = 1.0f / sampleRate;
    w.effectYMult = effectYMult;
    w.limitDecay = limitDecay;
    w.volume = volume;
    // Reverb setting 0 gives no feedback; setting 4 gives the factor 0.425.
    w.reverb = std::pow(static_cast<float>(s.reverb) * 0.25f, 0.667f) * 0.425f;
    for (int k = 0; k < channelCount; ++k) {
        // Instrument, voice kind and routing are looked up once per call. That is enough because
        // the core returns at each bar's end, and the instrument can't change within a bar.
        w.channelInstrument[k] = InstrumentAt(s.channels[k].Get(), s.GetPatternInstrument(k, bar));
        BeepBoxSong::Instrument* ins = w.channelInstrument[k];
        int type = 255;
        if (k < channelBarTypes.mSize && bar < channelBarTypes.mData[k].mSize)
            type = static_cast<unsigned char>(channelBarTypes.mData[k].mData[bar]);
        int kind = kSilent;
        if (ins && k < pitchChannels && type == 0) {
            const int wave = ins->wave;
            if (wave >= 0 && wave < cfg.chipWaves.mSize && cfg.chipWaves.mData[wave].mSize > 0) {
                w.channelWave[k] = cfg.chipWaves.mData[wave].mData;
                w.channelWaveLength[k] = cfg.chipWaves.mData[wave].mSize;
                w.channelFilterBase[k] = std::pow(2.0f, -At(cfg.filterBaseOctaves, ins->filter));
                kind = kChip;
            }
        } else if (ins && k < pitchChannels && type == 1) {
            kind = kFm;
        } else if (ins && k >= pitchChannels && type == 2) {
            // The warm-up reserved the wave; its samples are made on first use
            // here, from the wave's own generator. A drum wave that the
            // warm-up has not reserved gives silence.
            const ReadOnlyArray<double>* wave = cfg.ReservedDrumWave(ins->wave);
            if (wave && wave->mSize == BeepBoxConfig::kDrumWaveLength) {
                w.channelWave[k] = wave->mData;
                w.channelWaveLength[k] = BeepBoxConfig::kDrumWaveLength;
                kind = kNoise;
            }
        }
        w.channelKind[k] = kind;
        if (k < pitchChannels && ins) w.channelTremoloScale[k] = At(cfg.effectTremoloAmplitudes, ins->effect);
        if (!ins) w.channelTremoloScale[k] = 0.0f;
        if (kind == kFm) {
            const int algorithm = ins->algorithm;
            // Held to 0 to 4, since the count is used to index the four operator outputs.
            w.carrierCount[k] = std::min(4, std::max(0, At(cfg.algorithmCarrierCounts, algorithm)));
            for (int i = 0; i < 4; ++i) {
                w.modulatorCount[k][i] = 0;
                if (algorithm >= 0 && algorithm < cfg.algorithmModulators.mSize &&
                    i < cfg.algorithmModulators.mData[algorithm].mSize) {
                    // The lists number operators from 1 and are stored from 0. Entries outside 1
                    // to 4 are dropped, so the sample loop can index without testing.
                    const ReadOnlyArray<int>& list = cfg.algorithmModulators.mData[algorithm].mData[i];
                    for (int j = 0; j < list.mSize && j < 4; ++j)
                        if (list.mData[j] >= 1 && list.mData[j] <= 4)
                            w.modulators[k][i][w.modulatorCount[k][i]++] = list.mData[j] - 1;
                }
                w.feedbackCount[k][i] = 0;
                const int fb = ins->feedbackType;
                if (fb >= 0 && fb < cfg.feedbackSources.mSize && i < cfg.feedbackSources.mData[fb].mSize) {
                    const ReadOnlyArray<int>& list = cfg.feedbackSources.mData[fb].mData[i];
                    for (int j = 0; j < list.mSize && j < 4; ++j)
                        if (list.mData[j] >= 1 && list.mData[j] <= 4)
                            w.feedbackFrom[k][i][w.feedbackCount[k][i]++] = list.mData[j] - 1;
                }
            }
        }
    }
    int pos = start;
    if (pos >= length) return -1;

    const double* sine = cfg.sineWave.mData;
    // Masking replaces a modulo, which works only for a table length that is a power of two. The
    // interpolation also reads sine[j + 1], so the table needs one entry beyond its length.
    const int sineMask = cfg.sineWaveLength - 1;
    const float sineLength = static_cast<float>(cfg.sineWaveLength);
    float* delay = delayLine.mData;

    for (;;) {
        // A stretch ends with the tick or the buffer, whichever comes first, so a tick split over
        // two buffers is computed in two stretches.
        const int n = std::min(arpeggioSamplesLeft, length - pos);
        w.samples = n;
        arpeggioSamplesLeft -= n;
        w.time = s.partsPerBeat * beat + part;
        // The current and the previous value of the sine seed the recurrence in the sample loop.
        w.effectY = std::sin(effectAngle);
        w.prevEffectY = std::sin(effectAngle - effectAngleStep);

        for (int k = 0; k < channelCount; ++k) {
            ComputeChannelInstrument(k, w.time, w.sampleTime, spa, n);
            BeepBoxChannel& c = *channels[k].Get();
            w.channel[k] = &c;
            BeepBoxSong::Instrument* ins = w.channelInstrument[k];
            const int kind = w.channelKind[k];
            if (kind == kChip) {
                const int chorus = ins->chorus;
                const float m1 =
                    std::pow(2.0f, (At(cfg.chorusOffsets, chorus) + At(cfg.chorusIntervals, chorus)) / 12.0f);
                const float m2 =
                    std::pow(2.0f, (At(cfg.chorusOffsets, chorus) - At(cfg.chorusIntervals, chorus)) / 12.0f);
                w.chorusSign[k] = c.harmonyVolumeMult * At(cfg.chorusSigns, chorus);
                // Without chorus the second copy is tied to the first, so the two don't drift
                // apart.
                if (chorus == 0) c.phases[1] = c.phases[0];
                // Kept as a ratio, so that vibrato and slides applied to the first copy's step
                // carry over to the second.
                w.chorusDeltaRatio[k] = (m2 * c.harmonyMult) / m1;
                w.phaseDelta[k] = c.phaseDeltas[0] * m1;
                w.channelVolume[k] = c.volumes[0];
                w.volumeDelta[k] = c.volumeDeltas[0];
                w.filter[k] = c.filterLevel * w.channelFilterBase[k];
                w.filterScale[k] = c.filterScale;
                w.phaseA[k] = Frac(Sane(c.phases[0]));
                w.phaseB[k] = Frac(Sane(c.phases[1]));
            } else if (kind == kNoise) {
                // For noise the step is counted in samples of the wave; dividing by its 32768
                // samples turns it into a fraction of the whole wave.
                w.phaseDelta[k] = c.phaseDeltas[0] * (1.0f / 32768.0f);
                w.channelVolume[k] = c.volumes[0];
                w.volumeDelta[k] = c.volumeDeltas[0];
                w.filter[k] = c.filterLevel;
                w.phase[k] = Frac(Sane(c.phases[0]));
            }
            if (k < pitchChannels) w.vibratoScale[k] = c.vibratoScale;
            w.phaseDeltaScale[k] = c.phaseDeltaScale;
            if (kind == kFm) {
                for (int i = 0; i < 4; ++i) {
                    // A thousand whole cycles are added so that negative modulation doesn't
                    // ordinarily push the phase below zero, where truncation would round the wrong
                    // way. They don't change the sine, and Frac takes them off again at the next
                    // stretch.
                    w.opPhase[k][i] = sineLength * (Frac(Sane(c.phases[i])) + 1000.0f);
                    w.opPhaseDelta[k][i] = c.phaseDeltas[i];
                    w.opOutputMult[k][i] = c.volumes[i];
                    w.opOutputDelta[k][i] = c.volumeDeltas[i];
                    w.opOutput[k][i] = c.feedbackOutputs[i];
                    w.opScaled[k][i] = 0.0f;
                }
                w.feedbackMult[k] = c.feedbackMult;
                w.feedbackDelta[k] = c.feedbackDelta;
            }
            // A channel without a voice this bar is silent.
            w.channelSample[k] = kind == kSilent ? 0.0f : c.sample;
        }
        w.delayPos = static_cast<int>(delayPos) & (kDelayLineLength - 1);
        w.delayFeedback0 = delayFeedback[0];
        w.delayFeedback1 = delayFeedback[1];
        w.delayFeedback2 = delayFeedback[2];
        w.delayFeedback3 = delayFeedback[3];
        w.limit = limit;

        const int stop = pos + n;
        for (; pos < stop; ++pos) {
            for (int k = 0; k < pitchChannels; ++k) {
                // Vibrato swings around 1. Tremolo only lowers the level: it is 1 at the top of
                // the sine and 1 minus twice the scale at the bottom.
                w.vibrato[k] = w.vibratoScale[k] * w.effectY + 1.0f;
                w.tremolo[k] = w.channelTremoloScale[k] * (w.effectY - 1.0f) + 1.0f;
            }
            const float y = w.effectYMult * w.effectY - w.prevEffectY;
            w.prevEffectY = w.effectY;
            w.effectY = y;

            for (int k = 0; k < channelCount; ++k) {
                switch (w.channelKind[k]) {
                    case kChip: {
                        const int length = w.channelWaveLength[k];
                        const float fl = static_cast<float>(length);
                        const double* wave = w.channelWave[k];
                        const float a = w.phaseA[k];
                        const float b = w.phaseB[k];
                        const float prev = w.channelSample[k];
                        int ib = static_cast<int>(fl * b);
                        int ia = static_cast<int>(a * fl);
                        // A phase just below 1 can round up to the full length when multiplied, so
                        // the index is held inside the wave.
                        if (ib >= length) ib = length - 1;
                        if (ia >= length) ia = length - 1;
                        const double x = static_cast<double>(w.tremolo[k]) *
                                         (static_cast<double>(w.channelVolume[k]) *
                                          (static_cast<double>(w.chorusSign[k]) * wave[ib] + wave[ia]));
                        // A one-pole low-pass: the output moves from the previous sample towards
                        // the new value by the filter's fraction. With 0.25, a step from 0 to 1
                        // gives 0.25, then 0.4375.
                        w.channelSample[k] = static_cast<float>(x - static_cast<double>(prev)) * w.filter[k] + prev;
                        w.channelVolume[k] += w.volumeDelta[k];
                        const float d = w.vibrato[k] * w.phaseDelta[k];
                        float na = a + d;
                        float nb = b + d * w.chorusDeltaRatio[k];
                        w.filter[k] *= w.filterScale[k];
                        na -= std::trunc(na);
                        nb -= std::trunc(nb);
                        w.phaseA[k] = na;
                        w.phaseB[k] = nb;
                        w.phaseDelta[k] *= w.phaseDeltaScale[k];
                        break;
                    }
                    case kNoise: {
                        const double* wave = w.channelWave[k];
                        const float prev = w.channelSample[k];
                        int i = static_cast<int>(w.phase[k] * 32768.0f);
                        if (i > 32767) i = 32767;
                        const double x = static_cast<double>(w.channelVolume[k]) * wave[i];
                        w.channelSample[k] = static_cast<float>(x - static_cast<double>(prev)) * w.filter[k] + prev;
                        w.channelVolume[k] += w.volumeDelta[k];
                        float p = w.phase[k] + w.phaseDelta[k];
                        p -= std::trunc(p);
                        w.phase[k] = p;
                        w.phaseDelta[k] *= w.phaseDeltaScale[k];
                        break;
                    }
                    case kFm: {
                        float* phase = w.opPhase[k];
                        float* output = w.opOutput[k];
                        float* scaled = w.opScaled[k];
                        // Goes from the last operator to the first, so that a modulator with a
                        // higher index has its output for this sample ready when a lower one needs
                        // it.
                        for (int i = 3; i >= 0; --i) {
                            float p = phase[i];
                            for (int m = 0; m < w.modulatorCount[k][i]; ++m) p += scaled[w.modulators[k][i][m]];
                            if (w.feedbackCount[k][i] > 0) {
                                float sum = 0.0f;
                                // For the operator itself and those below it, output still holds
                                // the previous sample's value, which is what makes this feedback.
                                for (int m = 0; m < w.feedbackCount[k][i]; ++m) sum += output[w.feedbackFrom[k][i][m]];
                                p += w.feedbackMult[k] * sum;
                            }
                            // NaN and values too large for the integer conversion restart at 0;
                            // converting them would be undefined.
                            if (!(p > -1.0e15f && p < 1.0e15f)) p = 0.0f;
                            const int64_t whole = static_cast<int64_t>(p);
                            const int j = static_cast<int>(whole & sineMask);
                            const double o = sine[j] + (static_cast<double>(p) - static_cast<double>(whole)) *
                                                           (sine[j + 1] - sine[j]);
                            output[i] = static_cast<float>(o);
                            scaled[i] = output[i] * w.opOutputMult[k][i];
                        }
                        float carrierOutput = 0.0f;
                        for (int l = 0; l < w.carrierCount[k]; ++l) carrierOutput += scaled[l];
                        w.channelSample[k] = carrierOutput * w.tremolo[k];
                        w.feedbackMult[k] += w.feedbackDelta[k];
                        for (int i = 0; i < 4; ++i) {
                            w.opOutputMult[k][i] += w.opOutputDelta[k][i];
                            phase[i] += w.opPhaseDelta[k][i] * w.vibrato[k];
                            w.opPhaseDelta[k][i] *= w.phaseDeltaScale[k];
                        }
                        break;
                    }
                    default:
                        break;
                }
            }

            // Reverb over the pitch channels; drums bypass it.
            const int p = w.delayPos;
            // Four taps of a single delay line, read before anything is written back. A slot is
            // met first at offset 10907, 4481 samples later at 6426, 3385 later at 3041, and 3041
            // later at the position itself, so the echoes fall at uneven distances. The masks need
            // a line length that is a power of two.
            float x0 = delay[p];
            for (int k = 0; k < pitchChannels; ++k) x0 += w.channelSample[k];
            const int p1 = (p + 3041) & (kDelayLineLength - 1);
            const int p2 = (p + 6426) & (kDelayLineLength - 1);
            const int p3 = (p + 10907) & (kDelayLineLength - 1);
            const float d1 = delay[p1];
            const float d2 = delay[p2];
            const float d3 = delay[p3];
            float out = ((d1 + x0) + d2) + d3;
            const float r = w.reverb;
            // Each feedback value mixes the four taps with different signs and moves halfway to
            // its target, which dulls the echoes. They go back into the slots just read, each at a
            // different tap, so the four paths keep feeding one another.
            w.delayFeedback0 += 0.5f * (r * (d1 - x0 + d3 - d2) - w.delayFeedback0);
            w.delayFeedback1 += 0.5f * (r * (-x0 - d1 - d2 - d3) - w.delayFeedback1);
            w.delayFeedback2 += 0.5f * (r * (d1 - x0 - d3 + d2) - w.delayFeedback2);
            w.delayFeedback3 += 0.5f * (r * (-x0 - d1 + d2 + d3) - w.delayFeedback3);
            delay[p1] = w.delayFeedback0;
            delay[p2] = w.delayFeedback1;
            delay[p3] = w.delayFeedback2;
            delay[p] = w.delayFeedback3;
            w.delayPos = (p + 1) & (kDelayLineLength - 1);
            for (int k = pitchChannels; k < channelCount; ++k) out += w.channelSample[k];

            // The limit jumps at once to a louder peak and sinks slowly afterwards. The divisor
            // also lifts quiet passages: a peak of 1 stays 1, while 0.1 becomes 0.1 / 0.325, about
            // 0.31.
            w.limit = std::fmax(std::fabs(out), w.limit - w.limitDecay);
            const float sample = out / (w.limit * 0.75f + 0.25f) * w.volume;
            // NaN writes silence (the mixer reuses its buffer); beyond the
            // 16-bit range saturates.
            const float scaledSample = sample * 32767.0f;
            short value = 0;
            if (scaledSample >= 32767.0f)
                value = 32767;
            else if (scaledSample <= -32767.0f)
                value = -32767;
            else if (scaledSample == scaledSample)
                value = static_cast<short>(scaledSample);
            buffer[pos] = value;
        }

        // The running values go back into the channel states, because gWork is shared by all
        // streams and is refilled from these states at the next stretch.
        for (int k = 0; k < channelCount; ++k) {
            BeepBoxChannel& c = *w.channel[k];
            switch (w.channelKind[k]) {
                case kChip:
                    c.phases[0] = w.phaseA[k];
                    c.phases[1] = w.phaseB[k];
                    break;
                case kNoise:
                    c.phases[0] = w.phase[k];
                    break;
                case kFm:
                    for (int i = 0; i < 4; ++i) {
                        c.phases[i] = w.opPhase[k][i] / sineLength;
                        c.feedbackOutputs[i] = w.opOutput[k][i];
                    }
                    break;
                default:
                    break;
            }
            c.sample = w.channelSample[k];
        }
        delayPos = static_cast<float>(w.delayPos);
        delayFeedback[0] = w.delayFeedback0;
        delayFeedback[1] = w.delayFeedback1;
        delayFeedback[2] = w.delayFeedback2;
        delayFeedback[3] = w.delayFeedback3;
        limit = w.limit;

        // The sine's value alone fits two angles. If the next value is higher than the previous
        // one the sine is rising and asin is right, else the angle is pi minus it. Rounding in the
        // recurrence can pass 1, hence the clamp before asin.
        const float next = w.effectYMult * w.effectY - w.prevEffectY;
        const float clamped = std::fmax(-1.0f, std::fmin(1.0f, w.effectY));
        effectAngle = next > w.prevEffectY ? std::asin(clamped) : kBeepBoxPi - std::asin(clamped);

        // The clock moves on before the test for a full buffer, so a tick that ends with the
        // buffer is counted now and not repeated in the next callback.
        if (arpeggioSamplesLeft == 0) {
            arpeggio += 1;
            arpeggioSamplesLeft = spa;
            if (arpeggio == 4) {
                arpeggio = 0;
                part += 1;
                if (part == s.partsPerBeat) {
                    part = 0;
                    beat += 1;
                    // beat is left at beatsPerBar; Synthesize sets it to 0 as it picks the next
                    // bar.
                    if (beat == s.beatsPerBar) return pos;
                }
            }
        }
        if (pos >= length) return -1;
    }
}
