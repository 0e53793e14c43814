#pragma once
// Audio: the engine's audio object, owned by the application. It starts and
// stops the sound service, keeps the sound and music volumes in the
// application's settings ("Audio.SoundVolume", "Audio.MusicVolume") and
// follows the application into and out of the background. It reaches the
// application through the host seam (update list, settings, update rate).

#include <vector>

#include "engine/foundation/object.h"

class SoundStream;

class Audio : public Object {
public:
    Audio() = default;
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Joins the update list, starts the sound service, loads the volumes
    // from the settings and applies them.
    void Go();
    // Stops the sound service, leaves the update list and saves the volumes.
    void Stop();
    // Writes both volumes into the application's settings.
    void Save();
    // Counts trips into the background; coming back with the count at 0
    // lets the sound service run again.
    void Multitasking(bool foreground);
    // Nested: true raises the pause count (pausing at 1), false lowers it
    // (never below 0) and resumes at 0.
    void Pause(bool pause);
    // Registers a stream as music: music group, looping.
    void SetMusicStream(SoundStream* stream);
    // Steps the music fades.
    void Update() override;
    // Stops every playing sound; every music stream.
    void StopAllSound();
    void StopAllMusic();

    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    float GetSoundVolume() const { return mSoundVolume; }
    float GetMusicVolume() const { return mMusicVolume; }

    float mSoundVolume = 1.0f;
    float mMusicVolume = 1.0f;
    int mBackgroundCount = 0;
    // A quarter of the application's update rate: updates per quarter second.
    float mQuarterRate = 25.0f;
    bool mStarted = false;
    int mPauseCount = 0;
    std::vector<SoundStream*> mMusicStreams;
};
