#pragma once
// The sound classes over Sound_Core's numbers (0 = none):
//   SoundInstance  one mixer voice with its volume and clip volume;
//   Sound          a sound decoded whole, with a pool of voices made on
//                  demand up to a limit (a play that finds every voice busy
//                  is dropped) and the play family (pitched, positional,
//                  echoed, delayed);
//   SoundEcho, SoundDelayed(2D/3D)  repeats and late plays on Audio's list;
//   SoundLoop      one looping voice with counted starts and stops and fades
//                  stepped on Audio's list; SoundLoopGroup several over one
//                  sound;
//   SoundStream    a long file decoded while it plays, faded in seconds by
//                  SoundStreamFader objects; SoundStreamDynamic a stream fed
//                  by a generator on the audio thread;
//   AmbientSound   a loop that follows a request raised every update and
//                  dies away by halves; AmbientQuickSound its one-shot form.
//
// Everything runs on the main thread except the loads, which the asset
// loader runs on its threads: a load publishes its number last.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/platform/sound_core.h"

class Audio;

// Group ids of the objects the sound classes put on Audio's update list.
inline constexpr int kSoundEchoID = 100000;
inline constexpr int kSoundDelayedID = 100001;
inline constexpr int kSoundStreamFaderID = 100002;
inline constexpr int kSoundLoopID = 100003;

// One voice. Every operation forwards to Sound_Core; voice 0 makes each a
// no-op. The voice belongs to its sound's slot and ends with it.
class SoundInstance {
public:
    SoundInstance() = default;
    // A new voice over the sound slot (0 when none could be made); volume
    // and clip volume 1, not yet applied to the mixer.
    explicit SoundInstance(unsigned soundSlot);

    // Rewinds and starts the voice, unless Audio's mute flag is set.
    void Play();
    // volume = v; mixer volume = v x clip volume.
    void SetVolume(float volume);
    // clip volume = c; mixer volume = c x volume.
    void SetClipVolume(float clip);
    void SetPitch(float pitch);
    bool IsPlaying() const;
    void Stop();
    void SetLooping(bool looping);
    void SetPosition(float seconds);
    float GetPosition() const;

    unsigned mVoice = 0;
    float mVolume = 1.0f;
    float mClipVolume = 1.0f;
};

class Sound {
public:
    Sound();
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Finds name".ogg", ".caf", ".wav" or ".mp3" (in that order), decodes it
    // and sets the voice limit; false when nothing was loaded. No file at
    // all: "Sound Not Found: [name]" and the ".mp3" name is tried anyway.
    bool Load(String name, int voiceLimit);
    // The first voice of the pool that is not playing, else a new one while
    // the pool is below the limit, else null.
    SoundInstance* GetSoundInstance();
    // A voice taken out of the pool for the caller (clip volume 1); null
    // when none is free. The pool may grow again.
    SoundInstance* StealSoundInstance();
    // volume = v; every voice's volume is multiplied by v and applied.
    void SetVolume(float volume);
    // clip volume = c for every voice, then SetVolume with the volume.
    void SetClipVolume(float clip);
    // Stops every voice and cancels the pending delayed plays of the sound.
    void Stop();

    // ---- the play family ----
    void Play(float volume = 1.0f);
    void PlayPitched(float pitch, float volume);
    void Play2D(Vector position, float volume);
    void Play3D(Vector position, float volume);
    void PlayPitched2D(Vector position, float pitch, float volume);
    void PlayPitched3D(Vector position, float pitch, float volume);
    // Direct: never an echo, the pending delay left alone.
    void PlayNormal(float volume);
    void PlayPitchedNormal(float pitch, float volume);
    // Always an echo (with an Audio); the pending delay left alone.
    void PlayEchoed(float volume);
    void PlayPitchedEchoed(float pitch, float volume);

    bool IsLoaded() const { return mSoundSlot.load(std::memory_order_acquire) != 0; }
    bool IsPlaying() const;

    std::atomic<unsigned> mSoundSlot{0};
    PointerList<SoundInstance*> mVoices;
    int mVoiceLimit = 1;
    float mVolume = 1.0f;
    float mClipVolume = 1.0f;
    // The file Load chose.
    String mFileName;
    // The manager this sound is registered with (null when none).
    Audio* mRegistry = nullptr;

private:
    void PlayWith(int how, const Vector& position, float pitch, float volume);
};

// Repeats a play: on the first update after it was made, then every
// ceil(delay) updates, each time at the volume times decay once more, until
// it has played repeats + 1 times.
class SoundEcho : public Object {
public:
    SoundEcho(Sound* sound, float pitch, float delay, float volume, int repeats, float decay);
    ~SoundEcho() override;
    void Update() override;

    Sound* mSound;
    int mRepeatsLeft;
    float mPitch;
    float mVolume;
    float mDelay;
    float mTimer = 0.0f;
    float mDecay;
};

// Plays a sound through Sound::PlayPitched on the delay-th update.
class SoundDelayed : public Object {
public:
    SoundDelayed(Sound* sound, float pitch, float volume, int delay);
    ~SoundDelayed() override;
    void Update() override;
    virtual void PlayIt();

    Sound* mSound;
    float mPitch;
    float mVolume;
    int mDelay;
};

class SoundDelayed2D : public SoundDelayed {
public:
    SoundDelayed2D(Sound* sound, Vector position, float pitch, float volume, int delay);
    void PlayIt() override;
    Vector mPosition;
};

class SoundDelayed3D : public SoundDelayed {
public:
    SoundDelayed3D(Sound* sound, Vector position, float pitch, float volume, int delay);
    void PlayIt() override;
    Vector mPosition;
};

// The delay in updates that the next delay-honouring play takes.
extern int gSoundDelay;
void DelaySound(int updates);

// One looping voice. Go and Stop nest; the voice plays while the count is
// above 0. Fades step once per application update on Audio's list.
class SoundLoop : public Object {
public:
    SoundLoop();
    ~SoundLoop() override;
    SoundLoop(const SoundLoop&) = delete;
    SoundLoop& operator=(const SoundLoop&) = delete;

    // Loads the sound with one voice and makes that voice loop.
    bool Load(String name);
    void Go();
    void Stop();
    // Counted start with a fade from 0, step per update.
    void FadeIn(float step);
    // Fade to 0, then a counted stop.
    void FadeOut(float step);
    void Update() override;
    bool IsPlaying() const;

    Sound mSound;
    std::atomic<SoundInstance*> mLoopVoice{nullptr};
    float mVolume = 1.0f;
    int mPlayCount = 0;
    float mFadeInStep = 0.0f;
    float mFadeOutStep = 0.0f;
    int mFadeMode = 0;
    float mLevel = 1.0f;
};

// Loops sharing one sound, each on a voice of its own.
class SoundLoopGroup {
public:
    SoundLoopGroup() = default;
    virtual ~SoundLoopGroup();
    SoundLoopGroup(const SoundLoopGroup&) = delete;
    SoundLoopGroup& operator=(const SoundLoopGroup&) = delete;

    // Loads the shared sound with a limit of n voices; n loops take a voice
    // each.
    void Load(String name, int loops);
    // As many loops as the source's voice limit take a voice out of it.
    void Load(Sound& source);

    Sound mSound;
    std::vector<std::unique_ptr<SoundLoop>> mLoops;

private:
    void TakeVoices(Sound& source, int loops);
};

// A long file decoded while it plays.
class SoundStream {
public:
    SoundStream();
    virtual ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Finds name".ogg", ".caf", ".mp3" or ".wav" (in that order) and opens it
    // in a voice of the music or sound group by the music flag, looping by
    // the looping flag; false when no voice was made.
    virtual bool Load(String name);
    // Rewinds and starts at that volume (a non-music stream not while muted).
    virtual void Play(float volume);
    virtual void SetVolume(float volume);
    virtual void Stop();
    virtual bool IsPlaying();
    virtual void SetPosition(float seconds);
    virtual float GetPosition();

    // From silence to full volume over the seconds.
    void FadeIn(float seconds);
    // From full volume to silence over the seconds, then stopped.
    void FadeOut(float seconds);
    void SetLooping(bool looping);
    bool IsLoaded() const { return mVoice.load(std::memory_order_acquire) != 0; }

    std::atomic<unsigned> mVoice{0};
    std::atomic<bool> mLooping{false};
    std::atomic<bool> mMusic{false};
    String mFileName;

private:
    // Kills the faders of this stream; the level of a running fade-out
    // (negative when none runs).
    float KillFaders();
};

// A stream whose samples a generator makes on the audio thread.
class SoundStreamDynamic : public SoundStream {
public:
    using SoundStream::Load;
    // Makes the generator voice once (in the music group when the stream is
    // music); false when it has none.
    bool Load(Sound_Core::Generator generator, void* user);
};

// Steps a stream's volume once per application update and ends at 0 (the
// stream stopped) or at 1.
class SoundStreamFader : public Object {
public:
    SoundStreamFader(SoundStream* stream, float level, float step);
    ~SoundStreamFader() override;
    void Update() override;

    SoundStream* mStream;
    float mLevel;
    float mStep;
};

// A loop that plays while game code raises the request every update, at the
// request's level, and dies away by halves once it stops raising it.
class AmbientSound {
public:
    virtual ~AmbientSound();
    void Update();

    float mRequest = 0.0f;
    float mPrevious = 0.0f;
    float mDecay = 0.5f;
    SoundLoop* mLoop = nullptr;
};

// One play for each run of updates with a request.
class AmbientQuickSound {
public:
    virtual ~AmbientQuickSound();
    void Update();

    float mRequest = 0.0f;
    float mPrevious = 0.0f;
    Sound* mSound = nullptr;
};
