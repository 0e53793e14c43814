#include "engine/audio/kesp_audio.h"

#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/platform/sound_core.h"

namespace {
const char* const kSoundVolumeKey = "Audio.SoundVolume";
const char* const kMusicVolumeKey = "Audio.MusicVolume";
}  // namespace

Audio::~Audio() {
    if (mStarted) Host().RemoveFromUpdateList(this);
}

void Audio::Go() {
    Host().AddToUpdateList(this);
    mStarted = true;
    Sound_Core::Startup();
    mSoundVolume = Host().AppSettingFloat(kSoundVolumeKey, mSoundVolume);
    mMusicVolume = Host().AppSettingFloat(kMusicVolumeKey, mMusicVolume);
    Sound_Core::SetGlobalMusicVolume(mMusicVolume);
    Sound_Core::SetGlobalSoundVolume(mSoundVolume);
    mQuarterRate = Host().AppUpdateRate() * 0.25f;
}

void Audio::Stop() {
    Sound_Core::Shutdown();
    Host().RemoveFromUpdateList(this);
    mStarted = false;
    Save();
}

void Audio::Save() {
    Host().SetAppSettingFloat(kSoundVolumeKey, mSoundVolume);
    Host().SetAppSettingFloat(kMusicVolumeKey, mMusicVolume);
}

void Audio::Multitasking(bool foreground) {
    if (!foreground) {
        ++mBackgroundCount;
        return;
    }
    if (mBackgroundCount > 0) --mBackgroundCount;
    if (mBackgroundCount == 0) Sound_Core::Multitasking(true);
}

void Audio::Pause(bool pause) {
    if (pause) {
        if (++mPauseCount == 1) Sound_Core::Pause(true);
        return;
    }
    if (mPauseCount == 0) return;
    if (--mPauseCount == 0) Sound_Core::Pause(false);
}

void Audio::SetMusicStream(SoundStream* stream) {
    if (!stream) return;
    Sound_Core::SetSoundBufferMusic(stream->mStreamID.load(), true);
    stream->SetLooping(true);
    for (SoundStream* known : mMusicStreams)
        if (known == stream) return;
    mMusicStreams.push_back(stream);
}

void Audio::Update() { StepStreamFades(mQuarterRate > 0.0f ? 0.25f / mQuarterRate : 0.01f); }

void Audio::StopAllSound() { StopRegisteredSounds(); }

void Audio::StopAllMusic() { StopRegisteredStreams(); }

void Audio::SetSoundVolume(float volume) {
    mSoundVolume = volume;
    Sound_Core::SetGlobalSoundVolume(volume);
}

void Audio::SetMusicVolume(float volume) {
    mMusicVolume = volume;
    Sound_Core::SetGlobalMusicVolume(volume);
}
