// Loops, loop groups, streams, faders and ambient sounds.
#include <cmath>
#include <limits>

#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"

namespace {

// Plays looping and streamed sounds and moves their levels over time. A loop counts its starts and
// stops on one voice, so the voice runs until the last user lets go; a stream holds a numeric
// voice handle that it passes to Sound_Core. Fades advance once per update through Audio's update
// list: a loop joins the list itself, while a stream gets a separate fader object that points back
// to it. The ambient sounds turn a requested volume into starts and stops. Load has to come first,
// since it supplies the voice that the other calls look up.
bool SoundLoopsMuted() { return gAudioPtr && gAudioPtr->mMute; }

// The level change per update of a fade over the seconds; times of 0 or
// below (and not-a-number) finish on the first update.
float FadeStep(float seconds) {
    const float time = seconds > 0.0f ? seconds : 0.0f;
    const float updates = time * Host().AppUpdateRate();
    // An infinite step carries the level past its end in one addition, and the Update methods then
    // clamp it to 0 or 1.
    if (!(updates > 0.0f)) return std::numeric_limits<float>::infinity();
    // With 60 updates per second, a fade of 2 seconds gives 1 / 120 per update.
    return 1.0f / updates;
}

}  // namespace

// ---- SoundLoop ----

SoundLoop::SoundLoop() {
    mID = kSoundLoopID;
    // The loop belongs to its owner: Audio's list only ever lets it go.
    mObjectFlags &= static_cast<uint8_t>(~Object::kHeap);
}

// The update list holds plain pointers, so the loop must take itself off before its memory goes.
SoundLoop::~SoundLoop() {
    mPlayCount = 0;
    if (SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire)) voice->Stop();
    if (gAudioPtr) gAudioPtr->mUpdateList.Remove(this);
}

bool SoundLoop::Load(String name) {
    const bool loaded = mSound.Load(name, 1);
    SoundInstance* voice = mSound.GetSoundInstance();
    if (voice) voice->SetLooping(true);
    // Published after looping is set, so a thread that acquires the pointer sees a voice already
    // set to loop. A null voice is stored too, and Go, Stop and Update then return early.
    mLoopVoice.store(voice, std::memory_order_release);
    return loaded && voice && voice->mVoice != 0;
}

void SoundLoop::Go() {
    SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire);
    if (!voice) return;
    // Only the first user starts the voice. A muted start is still counted below, so the matching
    // Stop stays balanced.
    if (mPlayCount == 0 && !SoundLoopsMuted()) voice->Play();
    mLevel = 1.0f;
    mPlayCount = mPlayCount + 1;
}

void SoundLoop::Stop() {
    SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire);
    if (!voice) return;
    mPlayCount = mPlayCount - 1;
    // A Stop without a matching Go takes the count to -1; resetting it to 0 lets the next Go see
    // zero and play again.
    if (mPlayCount <= 0) {
        voice->Stop();
        mLevel = 0.0f;
        mPlayCount = 0;
    }
}

void SoundLoop::FadeIn(float step) {
    mFadeInStep = step;
    SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire);
    if (!voice) {
        mPlayCount = mPlayCount + 1;
        return;
    }
    mFadeMode = 1;
    if (gAudioPtr) gAudioPtr->Join(this);
    // The voice already has a user, so the fade goes on from the present level instead of
    // restarting at silence.
    if (mPlayCount != 0) {
        mPlayCount = mPlayCount + 1;
        return;
    }
    mLevel = 0.0f;
    // The volume is set to 0 before Play, so the loop does not start with a burst at its former
    // level.
    voice->SetVolume(mLevel * mVolume);
    if (!SoundLoopsMuted()) voice->Play();
    mPlayCount = 1;
}

void SoundLoop::FadeOut(float step) {
    mFadeOutStep = step;
    if (!mLoopVoice.load(std::memory_order_acquire) || mPlayCount <= 0) return;
    mFadeMode = 2;
    if (gAudioPtr) gAudioPtr->Join(this);
}

// Advances the fade by one step and sends level times mVolume to the voice. The end of a fade in
// is tested with a strict comparison: from 0 with a step of 0.25 the level is exactly 1 on the
// fourth update, and the loop leaves the list on the fifth.
void SoundLoop::Update() {
    SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire);
    if (mFadeMode == 0 || !voice) return;
    if (mFadeMode == 1) {
        mLevel = mLevel + mFadeInStep;
        if (mLevel > 1.0f) {
            if (gAudioPtr) gAudioPtr->Leave(this);
            mLevel = 1.0f;
        }
    } else if (mFadeMode == 2) {
        mLevel = mLevel - mFadeOutStep;
        if (mLevel <= 0.0f) {
            if (gAudioPtr) gAudioPtr->Leave(this);
            mLevel = 0.0f;
            // A finished fade out gives back one play, as Stop does; the voice stops only when no
            // other play is left.
            mPlayCount = mPlayCount - 1;
            if (mPlayCount <= 0) {
                voice->Stop();
                mPlayCount = 0;
            }
        }
    }
    voice->SetVolume(mLevel * mVolume);
}

bool SoundLoop::IsPlaying() const {
    const SoundInstance* voice = mLoopVoice.load(std::memory_order_acquire);
    return voice && voice->IsPlaying();
}

// ---- SoundLoopGroup ----

SoundLoopGroup::~SoundLoopGroup() { mLoops.clear(); }

// Moves up to the given number of voices out of the source, one into each loop. Existing loops are
// reused and the list never shrinks here; a negative number counts as 0.
void SoundLoopGroup::TakeVoices(Sound& source, int loops) {
    if (loops < 0) loops = 0;
    while (static_cast<int>(mLoops.size()) < loops) mLoops.push_back(std::make_unique<SoundLoop>());
    for (int i = 0; i < loops; ++i) {
        SoundLoop& loop = *mLoops[static_cast<size_t>(i)];
        SoundInstance* voice = source.StealSoundInstance();
        // The source has run out of voices; this loop keeps what it had.
        if (!voice) continue;
        loop.mSound.mVoices.Add(voice);
        voice->SetLooping(true);
        loop.mLoopVoice.store(voice, std::memory_order_release);
    }
}

void SoundLoopGroup::Load(String name, int loops) {
    mSound.Load(name, loops);
    TakeVoices(mSound, loops);
}

void SoundLoopGroup::Load(Sound& source) { TakeVoices(source, source.mVoiceLimit); }

// ---- SoundStream ----

SoundStream::SoundStream() = default;

SoundStream::~SoundStream() {
    // Taking the handle out first leaves 0 behind, so no later call can reach the voice being
    // unloaded.
    const unsigned voice = mVoice.exchange(0);
    Sound_Core::StopSoundBuffer(voice);
    Sound_Core::UnloadStreamSound(voice);
    if (!gAudioPtr) return;
    while (gAudioPtr->mMusicStreams.Remove(this)) {
    }
    // A fader must not reach a stream that is gone.
    ObjectManager& list = gAudioPtr->mUpdateList;
    for (int i = 0; i < list.mCount; ++i) {
        Object* object = list[i];
        if (!object || object->mID != kSoundStreamFaderID) continue;
        auto* fader = static_cast<SoundStreamFader*>(object);
        // Faders that are already killed but still listed are detached too, unlike in KillFaders,
        // because they also hold this pointer.
        if (fader->mStream != this) continue;
        fader->mStream = nullptr;
        fader->Kill();
    }
}

bool SoundStream::Load(String name) {
    static const char* const kExtensions[] = {".ogg", ".caf", ".mp3", ".wav"};
    String chosen;
    bool found = false;
    // The first existing file wins: "theme" tries theme.ogg, then theme.caf, and so on. If none
    // exists, the load is still attempted with .mp3.
    for (const char* extension : kExtensions) {
        chosen = name + extension;
        if (Host().DoesFileExist(chosen.c())) {
            found = true;
            break;
        }
    }
    if (!found) chosen = name + ".mp3";
    mFileName = chosen;
    const unsigned voice = Sound_Core::LoadStreamSound(chosen.c());
    const unsigned previous = mVoice.exchange(voice);
    // If the loader hands back the same handle, unloading it would free the stream just loaded.
    if (previous != 0 && previous != voice) Sound_Core::UnloadStreamSound(previous);
    // Flags set before the voice existed (Audio::SetMusicStream) apply now.
    Sound_Core::SetSoundBufferMusic(voice, mMusic.load());
    Sound_Core::SetSoundBufferLooping(voice, mLooping.load());
    return voice != 0;
}

void SoundStream::Play(float volume) {
    // The mute holds back effects only; a stream marked as music starts regardless.
    if (SoundLoopsMuted() && !mMusic.load()) return;
    const unsigned voice = mVoice.load(std::memory_order_acquire);
    Sound_Core::SetSoundBufferVolume(voice, volume);
    Sound_Core::PlaySoundBuffer(voice);
}

void SoundStream::SetVolume(float volume) {
    Sound_Core::SetSoundBufferVolume(mVoice.load(std::memory_order_acquire), volume);
}

void SoundStream::Stop() { Sound_Core::StopSoundBuffer(mVoice.load(std::memory_order_acquire)); }

bool SoundStream::IsPlaying() { return Sound_Core::IsSoundBufferPlaying(mVoice.load(std::memory_order_acquire)); }

void SoundStream::SetPosition(float seconds) {
    Sound_Core::SetSoundPosition(mVoice.load(std::memory_order_acquire), seconds);
}

float SoundStream::GetPosition() { return Sound_Core::GetSoundPosition(mVoice.load(std::memory_order_acquire)); }

void SoundStream::SetLooping(bool looping) {
    mLooping.store(looping);
    Sound_Core::SetSoundBufferLooping(mVoice.load(std::memory_order_acquire), looping);
}

// Kills the live faders of this stream and returns the level of one that was fading out, or -1 if
// there was none. A negative step is what marks a fade out.
float SoundStream::KillFaders() {
    float fadingOut = -1.0f;
    if (!gAudioPtr) return fadingOut;
    ObjectManager& list = gAudioPtr->mUpdateList;
    for (int i = 0; i < list.mCount; ++i) {
        Object* object = list[i];
        if (!object || object->mID != kSoundStreamFaderID || object->IsKilled()) continue;
        auto* fader = static_cast<SoundStreamFader*>(object);
        if (fader->mStream != this) continue;
        if (fader->mStep < 0.0f) fadingOut = fader->mLevel;
        fader->Kill();
    }
    return fadingOut;
}

void SoundStream::FadeIn(float seconds) {
    if (IsPlaying()) {
        // A stream that is fading out turns round from where it is; a
        // playing stream without a fade-out is left alone.
        if (!gAudioPtr) return;
        ObjectManager& list = gAudioPtr->mUpdateList;
        bool fadingOut = false;
        // Looks before killing anything, because KillFaders would also end a fade in that should
        // carry on.
        for (int i = 0; i < list.mCount && !fadingOut; ++i) {
            Object* object = list[i];
            if (!object || object->mID != kSoundStreamFaderID || object->IsKilled()) continue;
            auto* fader = static_cast<SoundStreamFader*>(object);
            fadingOut = fader->mStream == this && fader->mStep < 0.0f;
        }
        if (!fadingOut) return;
        const float level = KillFaders();
        // A fade out caught at 0.4 rises from 0.4, so a 2 second fade at 60 updates per second
        // needs about 72 updates for the rest. The constructor puts the fader on Audio's list.
        new SoundStreamFader(this, level, FadeStep(seconds));
        return;
    }
    KillFaders();
    Play(0.0f);
    // Without Audio nothing would update a fader, so the stream goes to full volume at once.
    if (!gAudioPtr) {
        SetVolume(1.0f);
        return;
    }
    new SoundStreamFader(this, 0.0f, FadeStep(seconds));
}

void SoundStream::FadeOut(float seconds) {
    KillFaders();
    if (!gAudioPtr) {
        Stop();
        return;
    }
    new SoundStreamFader(this, 1.0f, -FadeStep(seconds));
}

// ---- SoundStreamDynamic ----

bool SoundStreamDynamic::Load(Sound_Core::Generator generator, void* user) {
    // A second call keeps the existing voice and ignores the new generator.
    if (mVoice.load(std::memory_order_acquire) != 0) return true;
    const unsigned voice = Sound_Core::CreateDynamicSound(generator, user);
    mVoice.store(voice, std::memory_order_release);
    if (mMusic.load()) Sound_Core::SetSoundBufferMusic(voice, true);
    return voice != 0;
}

// ---- SoundStreamFader ----

SoundStreamFader::SoundStreamFader(SoundStream* stream, float level, float step)
    : mStream(stream), mLevel(level), mStep(step) {
    // The list scans check this ID before they cast an Object to a fader.
    mID = kSoundStreamFaderID;
    if (gAudioPtr) gAudioPtr->Join(this);
}

SoundStreamFader::~SoundStreamFader() = default;

void SoundStreamFader::Update() {
    if (!mStream) {
        Kill();
        return;
    }
    mLevel = mLevel + mStep;
    if (mLevel <= 0.0f) {
        mLevel = 0.0f;
        mStream->Stop();
        Kill();
    } else if (mLevel >= 1.0f) {
        Kill();
        mLevel = 1.0f;
    }
    // Also runs on the last update, so the stream ends on exactly 0 or 1.
    mStream->SetVolume(mLevel);
}

// ---- AmbientSound ----

AmbientSound::~AmbientSound() {
    if (mLoop && mLoop->mLoopVoice.load(std::memory_order_acquire)) mLoop->Stop();
}

// Starts the loop when the request leaves 0 and stops it when the request returns to 0, then lets
// the request decay. A caller has to renew it to keep the sound up.
void AmbientSound::Update() {
    if (!mLoop || Host().AppIsQuit()) return;
    const float v = mRequest;
    const float p = mPrevious;
    if (v != p) {
        if (v != 0.0f && p == 0.0f)
            mLoop->Go();
        else if (v == 0.0f && p != 0.0f)
            mLoop->Stop();
    }
    if (v != 0.0f) {
        mLoop->mVolume = v;
        if (SoundInstance* voice = mLoop->mLoopVoice.load(std::memory_order_acquire))
            voice->SetVolume(v * mLoop->mLevel);
    }
    mPrevious = v;
    mRequest = v * mDecay;
    // Decay alone would approach 0 without ending. From 1 with a decay of 0.5, the tenth update
    // gives about 0.00098, which becomes 0, and the eleventh stops the loop.
    if (mRequest < 0.001f) mRequest = 0.0f;
}

// ---- AmbientQuickSound ----

AmbientQuickSound::~AmbientQuickSound() {
    if (mSound) mSound->Stop();
}

void AmbientQuickSound::Update() {
    if (!mSound) return;
    // Plays only when a request follows an update without one; requests on consecutive updates do
    // not retrigger it.
    if (mRequest != 0.0f && mPrevious == 0.0f) mSound->Play(mRequest);
    mPrevious = mRequest;
    mRequest = 0.0f;
}
