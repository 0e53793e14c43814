#pragma once
// BeepBox: a music stream that synthesises one song while it plays (mono,
// signed 16-bit, at the mixer's rate). The mixer's audio thread calls
// BeepBoxCallback for every block; the main thread loads, plays, stops,
// unloads and destroys streams.
//
// gSynthesizerThreadLock (recursive, made by the first Load) guards the
// songs, the synthesizer's working state, the drum waves and every stream's
// clock, channels, delay line and limiter. The callback holds it for a whole
// block; Load, Unload and Stop hold it on the main thread. Nothing that waits
// for the audio thread (freeing a voice) runs while it is held.

#include <string>

#include "engine/audio/kesp_sound.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "game/music/beepbox_song.h"

// One channel's parameters for the coming stretch of samples and the running
// state carried from stretch to stretch.
class BeepBoxChannel {
public:
    float sample = 0.0f;
    float phases[4] = {};
    float phaseDeltas[4] = {};
    float volumes[4] = {};
    float volumeDeltas[4] = {};
    float phaseDeltaScale = 0.0f;
    float filterLevel = 0.0f;
    float filterScale = 0.0f;
    float vibratoScale = 0.0f;
    float harmonyMult = 0.0f;
    float harmonyVolumeMult = 1.0f;
    float feedbackOutputs[4] = {};
    float feedbackMult = 0.0f;
    float feedbackDelta = 0.0f;
};

class BeepBox : public SoundStreamDynamic {
public:
    static constexpr int kDelayLineLength = 16384;

    BeepBox();
    ~BeepBox() override;

    using SoundStreamDynamic::Load;
    // Stops the voice, resets, reads the text and prepares; true when the
    // text was accepted and the stream holds the song. The text this stream
    // read last is not read again: its song, which playing never changes, is
    // taken as it was read (the warm-up, with its drum draws, runs as for a
    // fresh read).
    bool Load(String text) override;
    // Makes the lock and the voice, warms the synthesizer up.
    void PrepareToPlay();
    // Stops, rewinds and drops the song.
    void Unload();
    // Stops the voice and rewinds to bar 0 with a clear reverb and limiter.
    void Stop() override;
    // The reset: every field but the song, the channels and the bar tables.
    void Construct();
    // Builds the channel list and the per-bar tables; reserves the drum waves
    // (their draws from gRand are taken now, their samples made when first
    // synthesised).
    void WarmUpSynthesizer(SmartPointer<BeepBoxSong> song);
    // Fills frames samples: song clock, loop, end.
    void Synthesize(short* buffer, unsigned frames);
    // Samples per arpeggio tick of the song at this rate; 0 without a song.
    int GetSamplesPerArpeggio();
    // Writes from start up to length or the end of the current bar; -1 when
    // the block is full, else the index where the next bar begins.
    int SynthesizeCore(short* buffer, int length, int start, int spa);
    // Channel k's parameters for a stretch of n samples at part t of the bar.
    void ComputeChannelInstrument(int k, int t, float dt, int spa, int n);
    static float ComputeOperatorEnvelope(int envelope, float seconds, float beats, float custom);
    // True while a song is loaded.
    bool HoldsSong() const { return !song.IsNull(); }

    bool constructed = false;
    bool startPending = true;
    SmartPointer<BeepBoxSong> song;
    float sampleRate = 44100.0f;
    float effectDuration = 0.14f;
    float effectAngleStep = 0.0f;
    float effectYMult = 0.0f;
    float limitDecay = 0.0f;
    bool liveInput = false;
    ReadOnlyArray<float> livePitches;
    int liveChannel = 0;
    bool introPending = true;
    bool playToEnd = false;
    int loopCount = -1;
    float volume = 1.0f;
    int bar = 0;
    int beat = 0;
    int part = 0;
    int arpeggio = 0;
    int arpeggioSamplesLeft = 0;
    PointerList<SmartPointer<BeepBoxChannel>> channels;
    float effectAngle = 0.0f;
    float limit = 0.0f;
    ReadOnlyArray<float> delayLine;
    float delayPos = 0.0f;
    float delayFeedback[4] = {};
    ReadOnlyArray<Array<char>> channelBarTypes;
    ReadOnlyArray<Array<SmartPointer<BeepBoxSong::Instrument>>> channelBarInstruments;
    // The last text read into a song that runs, and that song (kept through
    // Unload).
    std::string readText;
    SmartPointer<BeepBoxSong> readSong;
};

// The generator registered with a stream's voice; user is the BeepBox.
void BeepBoxCallback(short* buffer, unsigned frames, void* user);

// Takes and releases gSynthesizerThreadLock; nothing while it is -1.
void LockSynthesizer();
void UnlockSynthesizer();

// Beats per minute of a song tempo setting: 2^((t - 4) / 9) x 120, a half
// rounded up.
int BeepBoxBeatsPerMinute(int tempo);
