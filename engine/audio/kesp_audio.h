#pragma once
// Audio: the engine's sound manager, a member of the application object and
// reached through gAudioPtr. It turns the user's sound and music volumes into
// the gains of the mixer's two groups on a fixed curve, keeps one suspend
// count for pause screens and lost focus (the mixer runs only while it is 0),
// the registry of every Sound, its own update list (echoes, delayed plays,
// stream faders, fading loops), the music streams, the echo parameters, the
// listener of positional plays and the mute flag.
//
// It is an Object on the application's update list, not a CPU: this library
// sits below the application framework. It reaches the application (update
// list, settings, update rate) through the host seam.

#include "engine/foundation/containers.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"

class Sound;
class SoundStream;

class Audio : public Object {
public:
    Audio();
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Joins the application's update list, starts the mixer, reads and
    // applies the volumes and sets the echo parameters.
    void Go();
    // Reads "Audio.SoundVolume" and "Audio.MusicVolume" when present.
    void Load();
    // Writes both volumes into the application's settings.
    void Save();
    // Stops the mixer; with an application, leaves its list and saves.
    void Stop();

    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    float GetSoundVolume() const { return mSoundVolume; }
    float GetMusicVolume() const { return mMusicVolume; }

    // true: a pause begins; false: it ends. Shares the suspend count.
    void Pause(bool pause);
    // false: focus lost; true: focus back. Shares the suspend count.
    virtual void Multitasking(bool focus);

    // One step of the update list.
    void Update() override;
    // Sound::Stop on every registered Sound, in registration order.
    void StopAllSound();
    // The virtual Stop of every music stream, in list order.
    void StopAllMusic();
    // Registers the stream as looping music (duplicates are kept).
    void SetMusicStream(SoundStream* stream);
    // The mixer's sample rate; 44100 while it does not run.
    float GetFrequency();

    // The gain of a stored volume: (e^(5.756 c) - 1) / 315.08148 with c the
    // volume clamped to 0..1.
    static float VolumeCurve(float volume);

    // Adds an object to the update list (once). Objects made with new are
    // destroyed by the list once killed; others only leave it.
    void Join(Object* object);
    // Takes an object off the update list without destroying it; inside a
    // step of the list it leaves when the step ends.
    void Leave(Object* object);

    // ---- fields ----
    float mMusicVolume = 0.75f;
    float mSoundVolume = 1.0f;
    float mMusicGainMultiplier = 1.0f;
    float mSoundGainMultiplier = 1.0f;
    int mSuspendCount = 0;
    PointerList<Sound*> mSounds;
    ObjectManager mUpdateList;
    bool mEchoMode = false;
    float mEchoDelay = 0.0f;
    float mEchoDecay = 0.25f;
    int mEchoRepeats = 3;
    Vector mListener;
    float mNearDistanceSquared = 99999.0f * 99999.0f;
    float mFarDistanceSquared = 999999.0f * 999999.0f;
    float mAttenuationRange = mFarDistanceSquared - mNearDistanceSquared;
    PointerList<SoundStream*> mMusicStreams;
    bool mMute = false;

private:
    // Starts or stops the mixer by the suspend count.
    void ApplySuspend();
    void ApplySoundGain();
    void ApplyMusicGain();

    bool mStepping = false;
    PointerList<Object*> mLeaving;
};

// The one sound manager: set by its constructor, cleared by its destructor
// while it still points to it.
extern Audio* gAudioPtr;
