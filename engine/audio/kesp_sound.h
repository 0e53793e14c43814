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
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetLooping(bool looping);

    unsigned mVoice = 0;
};

// A decoded sound with its voices.
class Sound {
public:
    Sound();
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Loads the file, trying it as named and then with ".ogg", ".caf", ".wav"
    // and ".mp3" appended, and makes the voices; false when it failed.
    bool Load(String file, int voices);
    // Starts a free voice (or, all busy, the next one in turn from the
    // start); null before the sound is loaded.
    SoundInstance* Play(float volume = 1.0f, float pitch = 1.0f);
    // Play with the pitch factor first, as the game's effects call it.
    SoundInstance* PlayPitched(float pitch, float volume) { return Play(volume, pitch); }
    // Stops every voice of the sound.
    void Stop();
    bool IsPlaying() const;
    bool IsLoaded() const { return mSoundID.load(std::memory_order_acquire) != 0; }

    std::atomic<unsigned> mSoundID{0};
    String mFileName;
    std::vector<SoundInstance*> mInstances;
    int mNextInstance = 0;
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

    // Null until loaded.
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

    std::atomic<unsigned> mStreamID{0};
    String mFileName;

protected:
    // Takes over a voice made elsewhere, into the music group.
    void Adopt(unsigned voice);
};

// A stream whose samples a function makes on the audio thread.
class SoundStreamDynamic : public SoundStream {
public:
    bool Create(Sound_Core::Generator generator, void* user);
};

// Stop every registered Sound, every registered SoundStream (Audio).
void StopRegisteredSounds();
void StopRegisteredStreams();
