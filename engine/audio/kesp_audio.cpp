/*
 * Turns the two stored volumes into mixer gains and steps the objects that sounds put on the
 * manager's own update list. Each volume passes through VolumeCurve and a multiplier before it
 * reaches its mixer group. Pauses and lost focus raise one shared count. Go loads the volumes
 * before it applies the gains, and Stop saves them only while an application exists.
 */
#include "engine/audio/kesp_audio.h"

#include <cmath>

#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"
#include "engine/platform/sound_core.h"

Audio* gAudioPtr = nullptr;

namespace {
const char* const kSoundVolumeKey = "Audio.SoundVolume";
const char* const kMusicVolumeKey = "Audio.MusicVolume";

// A stored volume that is not a number would make every gain NaN.
float StoredVolume(float value) { return std::isnan(value) ? 0.0f : value; }
}  // namespace

Audio::Audio() {
    mLeaving.mUnique = true;
    gAudioPtr = this;
}

Audio::~Audio() {
    Host().RemoveFromUpdateList(this);
    // Sounds and streams that outlive the manager must not reach back.
    for (int i = 0; i < mSounds.mCount; ++i)
        if (mSounds[i]) mSounds[i]->mRegistry = nullptr;
    mSounds.Clear();
    mMusicStreams.Clear();
    mUpdateList.Free();
    mLeaving.Clear();
    if (gAudioPtr == this) gAudioPtr = nullptr;
}

float Audio::VolumeCurve(float volume) {
    float c = volume > 1.0f ? 1.0f : volume;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(c >= 0.0f)) c = 0.0f;
    // The divisor brings volume 1 to gain 1, and the curve stays low for long: 0.5 gives about
    // 0.053, 0.75 about 0.235.
    return (expf(5.756f * c) - 1.0f) / 315.08148f;
}

void Audio::Go() {
    Host().AddToUpdateList(this);
    Sound_Core::Startup();
    if (Sound_Core::IsStarted())
        OS_Core::Printf("Audio: %u Hz, %u channels\n", Sound_Core::GetFrequency(), Sound_Core::GetChannels());
    Load();
    ApplySoundGain();
    ApplyMusicGain();
    // A quarter of a second counted in updates: 15 at 60 updates per second.
    mEchoDelay = Host().AppUpdateRate() * 0.25f;
    mEchoDecay = 0.25f;
    mEchoRepeats = 3;
}

void Audio::Load() {
    HostServices& host = Host();
    mSoundVolume = StoredVolume(host.AppSettingFloat(kSoundVolumeKey, mSoundVolume));
    mMusicVolume = StoredVolume(host.AppSettingFloat(kMusicVolumeKey, mMusicVolume));
}

void Audio::Save() {
    Host().SetAppSettingFloat(kSoundVolumeKey, mSoundVolume);
    Host().SetAppSettingFloat(kMusicVolumeKey, mMusicVolume);
}

void Audio::Stop() {
    Sound_Core::Shutdown();
    if (!Host().HasApp()) return;
    Host().RemoveFromUpdateList(this);
    Save();
}

void Audio::ApplySoundGain() { Sound_Core::SetGlobalSoundVolume(VolumeCurve(mSoundVolume) * mSoundGainMultiplier); }

void Audio::ApplyMusicGain() { Sound_Core::SetGlobalMusicVolume(VolumeCurve(mMusicVolume) * mMusicGainMultiplier); }

void Audio::SetSoundVolume(float volume) {
    // Values outside 0..1 are kept and saved as given; only VolumeCurve clamps them.
    mSoundVolume = StoredVolume(volume);
    ApplySoundGain();
}

void Audio::SetMusicVolume(float volume) {
    mMusicVolume = StoredVolume(volume);
    ApplyMusicGain();
}

void Audio::ApplySuspend() { Sound_Core::Multitasking(mSuspendCount == 0); }

void Audio::Pause(bool pause) {
    if (pause)
        ++mSuspendCount;
    else if (mSuspendCount > 0)
        --mSuspendCount;
    // With a pause during lost focus the count is 2; ending the pause leaves 1, so the mixer stays
    // paused.
    Sound_Core::Pause(mSuspendCount != 0);
}

void Audio::Multitasking(bool focus) {
    if (!focus)
        ++mSuspendCount;
    else if (mSuspendCount > 0)
        --mSuspendCount;
    ApplySuspend();
}

void Audio::Join(Object* object) {
    if (!object) return;
    // Cancels a departure still waiting, else an object that left and rejoined within one step
    // would be dropped when the step ends.
    mLeaving.Remove(object);
    mUpdateList.Add(object);
}

void Audio::Leave(Object* object) {
    if (!object) return;
    // Taking an object out in the middle of the walk would make the walk
    // skip the one after it.
    if (mStepping && mUpdateList.Find(object) != -1) {
        mLeaving.Add(object);
        return;
    }
    mLeaving.Remove(object);
    mUpdateList.Remove(object);
}

void Audio::Update() {
    mStepping = true;
    mUpdateList.Update();
    mStepping = false;
    // Runs after the walk, when removing entries can no longer shift the ones still to be visited.
    while (mLeaving.mCount > 0) {
        Object* object = mLeaving[0];
        mLeaving.Remove(0);
        mUpdateList.Remove(object);
    }
}

void Audio::StopAllSound() {
    for (int i = 0; i < mSounds.mCount; ++i)
        if (mSounds[i]) mSounds[i]->Stop();
}

void Audio::StopAllMusic() {
    for (int i = 0; i < mMusicStreams.mCount; ++i)
        if (mMusicStreams[i]) mMusicStreams[i]->Stop();
}

void Audio::SetMusicStream(SoundStream* stream) {
    if (!stream) return;
    mMusicStreams.Add(stream);
    // The flags stay on the stream as well, since a later Load chooses the voice's group and
    // looping by them.
    stream->mMusic = true;
    stream->mLooping = true;
    const unsigned voice = stream->mVoice.load(std::memory_order_acquire);
    Sound_Core::SetSoundBufferMusic(voice, true);
    Sound_Core::SetSoundBufferLooping(voice, true);
}

float Audio::GetFrequency() { return static_cast<float>(Sound_Core::GetFrequency()); }
