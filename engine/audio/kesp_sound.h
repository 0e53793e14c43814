#pragma once
// The holders of Sound_Core's sound and voice numbers (0 = none). Each frees
// what it holds when destroyed. Loads may run on asset threads: a number
// becomes visible only once everything behind it is made.

#include <atomic>
#include <vector>

#include "engine/foundation/kesp_string.h"
#include "engine/platform/sound_core.h"

// One voice of a sound.
class SoundInstance {
public:
    SoundInstance() = default;
    explicit SoundInstance(unsigned voice) : mVoice(voice) {}
    ~SoundInstance();
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    void Play();
    void Stop();
    bool IsPlaying() const;
    // The voice's volume, times its clip volume.
    void SetVolume(float volume);
    // A multiplier on every volume the voice is given.
    void SetClipVolume(float clip);
    void SetPitch(float pitch);
    void SetLooping(bool looping);

    unsigned mVoice = 0;
    float mVolume = 1.0f;
    float mClipVolume = 1.0f;
};

// A decoded sound with its voices.
class Sound {
public:
    Sound();
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Loads the file, trying it as named and then with ".ogg", ".caf", ".wav"
    // and ".mp3" appended, and makes the voices; false when it failed ("Sound
    // Not Found: [NAME]" on the console when no file exists).
    bool Load(String file, int voices);
    // Starts a free voice (or, all busy, the next one in turn from the
    // start); null before the sound is loaded.
    SoundInstance* Play(float volume = 1.0f, float pitch = 1.0f);
    // Play with the pitch factor first, as the game's effects call it.
    SoundInstance* PlayPitched(float pitch, float volume) { return Play(volume, pitch); }
    // The clip volume of every voice, now and for voices made later.
    void SetClipVolume(float clip);
    // Stops every voice of the sound.
    void Stop();
    bool IsPlaying() const;
    bool IsLoaded() const { return mSoundID.load(std::memory_order_acquire) != 0; }

    std::atomic<unsigned> mSoundID{0};
    String mFileName;
    std::vector<SoundInstance*> mInstances;
    int mNextInstance = 0;
    float mClipVolume = 1.0f;
};

// A sound of one looping voice.
class SoundLoop {
public:
    SoundLoop() = default;
    virtual ~SoundLoop();
    SoundLoop(const SoundLoop&) = delete;
    SoundLoop& operator=(const SoundLoop&) = delete;

    bool Load(String file);
    void Play(float volume = 1.0f);
    void Stop();
    bool IsPlaying() const;
    // The volume of the loop's voice.
    void SetVolume(float volume);

    // The loop's own sound; mSound points to it once it is loaded.
    Sound mOwnSound;
    std::atomic<Sound*> mSound{nullptr};
};

// A file decoded while it plays, in the music group.
class SoundStream {
public:
    SoundStream();
    virtual ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    virtual bool Load(String file);
    void Play();
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float volume);
    void SetLooping(bool looping);
    void SetPosition(float seconds);
    float GetPosition() const;
    bool IsLoaded() const { return mStreamID.load(std::memory_order_acquire) != 0; }
    // Lowers the volume from 1 to 0 over the seconds, then stops.
    void FadeOut(float seconds);
    // Not playing: starts at volume 1/128; then raises the volume to 1 over
    // the seconds.
    void FadeIn(float seconds);
    // One update of a running fade, `seconds` after the last.
    void StepFade(float seconds);

    std::atomic<unsigned> mStreamID{0};
    String mFileName;
    float mVolume = 1.0f;
    // Volume change per second; 0 while no fade runs.
    float mFadeRate = 0.0f;

protected:
    // Takes over a voice made elsewhere, into the music group.
    void Adopt(unsigned voice);
};

// A stream whose samples a function makes on the audio thread.
class SoundStreamDynamic : public SoundStream {
public:
    bool Create(Sound_Core::Generator generator, void* user);
};

// A loop whose volume follows a request that game code raises every update:
// Update applies the request to the loop's voice (starting it when positive,
// stopping it at 0) and then halves it (0 below 0.001).
class AmbientSound {
public:
    void Update();
    SoundLoop* mLoop = nullptr;
    float mVolume = 0.0f;
    bool mPlaying = false;
};

// Stop every registered Sound, every registered SoundStream (Audio).
void StopRegisteredSounds();
void StopRegisteredStreams();
// One update of every running stream fade.
void StepStreamFades(float seconds);
