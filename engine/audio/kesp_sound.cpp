// SoundInstance, Sound, its play family, echoes and delayed plays.
#include "engine/audio/kesp_sound.h"

#include "engine/audio/kesp_audio.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"

int gSoundDelay = 0;

// Replaces a delay still pending instead of adding to it; 0 cancels it.
void DelaySound(int updates) { gSoundDelay = updates; }

namespace {

bool SoundMuted() { return gAudioPtr && gAudioPtr->mMute; }

// How a member of the play family plays.
enum : int {
    // Flags that the play family combines for PlayWith; with none set, the play goes straight to a
    // voice.
    kAttenuate2D = 1,
    kAttenuate3D = 2,
    kEchoWhenOn = 4,
    kEchoAlways = 8,
    kHonourDelay = 16,
};

// The factor of a positional play at that squared distance from the listener.
float Attenuation(const Audio& audio, const Vector& at, bool depth) {
    const float dx = at.x - audio.mListener.x;
    const float dy = at.y - audio.mListener.y;
    float d2 = dx * dx + dy * dy;
    if (depth) {
        const float dz = at.z - audio.mListener.z;
        d2 = d2 + dz * dz;
    }
    if (d2 >= audio.mFarDistanceSquared) return 0.0f;
    // Linear in the squared distance, which saves a square root. With squared limits 100 and 400
    // and a range of 300, a sound at distance 15 gets 1 - (225 - 100) / 300, about 0.58. The range
    // is a field of its own, so whoever changes a limit must update it too.
    if (d2 > audio.mNearDistanceSquared) return 1.0f - (d2 - audio.mNearDistanceSquared) / audio.mAttenuationRange;
    return 1.0f;
}

// Kills this sound's objects of that group on Audio's list; with forget set
// they also lose the sound (it is going away).
void KillPlaysOf(const Sound* sound, int id, bool forget) {
    if (!gAudioPtr) return;
    ObjectManager& list = gAudioPtr->mUpdateList;
    for (int i = 0; i < list.mCount; ++i) {
        Object* object = list[i];
        // The id must be tested before the casts below, because it alone tells which class the
        // object is.
        if (!object || object->mID != id) continue;
        if (id == kSoundDelayedID) {
            auto* delayed = static_cast<SoundDelayed*>(object);
            if (delayed->mSound != sound) continue;
            // The object has to stay valid and in the list after Kill: its sound is cleared next
            // and the walk goes on by index. The list destroys it later.
            delayed->Kill();
            if (forget) delayed->mSound = nullptr;
        } else {
            auto* echo = static_cast<SoundEcho*>(object);
            if (echo->mSound != sound) continue;
            echo->Kill();
            if (forget) echo->mSound = nullptr;
        }
    }
}

}  // namespace

// ---- SoundInstance ----

SoundInstance::SoundInstance(unsigned soundSlot) : mVoice(Sound_Core::GetSoundBuffer(soundSlot)) {}

void SoundInstance::Play() {
    if (!SoundMuted()) Sound_Core::PlaySoundBuffer(mVoice);
}

void SoundInstance::SetVolume(float volume) {
    mVolume = volume;
    // The stored volume leaves the clip volume out, so either factor can change alone: 0.5 with
    // clip 0.4 reaches the mixer as 0.2.
    Sound_Core::SetSoundBufferVolume(mVoice, volume * mClipVolume);
}

void SoundInstance::SetClipVolume(float clip) {
    mClipVolume = clip;
    Sound_Core::SetSoundBufferVolume(mVoice, clip * mVolume);
}

void SoundInstance::SetPitch(float pitch) { Sound_Core::SetSoundBufferPitch(mVoice, pitch); }

bool SoundInstance::IsPlaying() const { return Sound_Core::IsSoundBufferPlaying(mVoice); }

void SoundInstance::Stop() { Sound_Core::StopSoundBuffer(mVoice); }

void SoundInstance::SetLooping(bool looping) { Sound_Core::SetSoundBufferLooping(mVoice, looping); }

void SoundInstance::SetPosition(float seconds) { Sound_Core::SetSoundPosition(mVoice, seconds); }

float SoundInstance::GetPosition() const { return Sound_Core::GetSoundPosition(mVoice); }

// ---- Sound ----

Sound::Sound() {
    // A sound made before the manager is never registered, so StopAllSound does not reach it.
    if (gAudioPtr) {
        gAudioPtr->mSounds.Add(this);
        mRegistry = gAudioPtr;
    }
}

Sound::~Sound() {
    // Echoes and delayed plays must not reach a sound that is gone.
    KillPlaysOf(this, kSoundDelayedID, true);
    KillPlaysOf(this, kSoundEchoID, true);
    for (int i = 0; i < mVoices.mCount; ++i) delete mVoices[i];
    mVoices.Clear();
    Sound_Core::UnloadSound(mSoundSlot.exchange(0));
    // Uses the stored pointer, not gAudioPtr: Audio's destructor nulls it, so a sound that
    // outlives its manager skips this.
    if (mRegistry) mRegistry->mSounds.Remove(this);
}

bool Sound::Load(String name, int voiceLimit) {
    static const char* const kExtensions[] = {".ogg", ".caf", ".wav", ".mp3"};
    String chosen;
    bool found = false;
    for (const char* extension : kExtensions) {
        chosen = name + extension;
        if (Host().DoesFileExist(chosen.c())) {
            found = true;
            break;
        }
    }
    if (!found) {
        OS_Core::Printf("Sound Not Found: [%s]\n", name.c());
        chosen = name + ".mp3";
    }
    mFileName = chosen;
    const unsigned slot = Sound_Core::LoadSound(chosen.c());
    mVoiceLimit = voiceLimit;
    // The release store pairs with the acquire loads in IsLoaded and GetSoundInstance: a thread
    // that sees the new slot also sees the file name and voice limit written before it.
    mSoundSlot.store(slot, std::memory_order_release);
    return slot != 0;
}

SoundInstance* Sound::GetSoundInstance() {
    for (int i = 0; i < mVoices.mCount; ++i) {
        SoundInstance* voice = mVoices[i];
        if (voice->IsPlaying()) continue;
        // An instance made before the sound had data (or a device) gets its
        // voice once both exist, instead of staying silent for the run.
        const unsigned slot = mSoundSlot.load(std::memory_order_acquire);
        if (voice->mVoice == 0 && slot != 0 && Sound_Core::IsStarted()) {
            voice->mVoice = Sound_Core::GetSoundBuffer(slot);
            // The new mixer voice knows nothing of the instance's volumes, so they are sent again.
            voice->SetVolume(voice->mVolume);
        }
        return voice;
    }
    if (mVoices.mCount >= mVoiceLimit) return nullptr;
    auto* voice = new SoundInstance(mSoundSlot.load(std::memory_order_acquire));
    // Also sends the volume to the mixer, which the constructor does not do.
    voice->SetClipVolume(mClipVolume);
    mVoices.Add(voice);
    return voice;
}

SoundInstance* Sound::StealSoundInstance() {
    SoundInstance* voice = GetSoundInstance();
    if (!voice) return nullptr;
    // Out of the pool, the voice no longer counts towards the limit and the destructor will not
    // delete it, so the caller must. Its mixer voice still ends with this sound's slot.
    mVoices.Remove(voice);
    // Set directly because the SetVolume below sends the product of both factors anyway.
    voice->mClipVolume = 1.0f;
    voice->SetVolume(voice->mVolume);
    return voice;
}

void Sound::SetVolume(float volume) {
    mVolume = volume;
    for (int i = 0; i < mVoices.mCount; ++i) mVoices[i]->SetVolume(mVoices[i]->mVolume * volume);
}

void Sound::SetClipVolume(float clip) {
    mClipVolume = clip;
    for (int i = 0; i < mVoices.mCount; ++i) mVoices[i]->SetClipVolume(clip);
    SetVolume(mVolume);
}

void Sound::Stop() {
    for (int i = 0; i < mVoices.mCount; ++i) mVoices[i]->Stop();
    // Echoes are not cancelled: one still on Audio's list goes on to play its remaining repeats.
    KillPlaysOf(this, kSoundDelayedID, false);
}

// Looks at the pool only; stolen voices and plays still waiting on Audio's list do not count.
bool Sound::IsPlaying() const {
    for (int i = 0; i < mVoices.mCount; ++i)
        if (mVoices[i]->IsPlaying()) return true;
    return false;
}

// The order of the tests decides what a play becomes: nothing when muted, then an echo, then a
// delayed play, then a voice at once. Muted and echoed plays return before the delay is read, so
// it stays pending for a later play. Without an Audio there is no attenuation and no echo.
void Sound::PlayWith(int how, const Vector& position, float pitch, float volume) {
    if (SoundMuted()) return;
    Audio* audio = gAudioPtr;
    if (audio && (how & (kAttenuate2D | kAttenuate3D)))
        volume = volume * Attenuation(*audio, position, (how & kAttenuate3D) != 0);
    if (how & kEchoAlways) {
        // No pointer is kept: the constructor joins Audio's list, which destroys the object once
        // it is killed.
        if (audio) new SoundEcho(this, pitch, audio->mEchoDelay, volume, audio->mEchoRepeats, audio->mEchoDecay);
        return;
    }
    if ((how & kEchoWhenOn) && audio && audio->mEchoMode) {
        new SoundEcho(this, pitch, audio->mEchoDelay, volume, audio->mEchoRepeats, audio->mEchoDecay);
        return;
    }
    if ((how & kHonourDelay) && gSoundDelay > 0) {
        const int delay = gSoundDelay;
        // One DelaySound serves one play. It is used up even when there is no Audio to hold the
        // delayed play, which is then dropped.
        gSoundDelay = 0;
        if (!audio) return;
        if (how & kAttenuate3D)
            new SoundDelayed3D(this, position, pitch, volume, delay);
        else if (how & kAttenuate2D)
            new SoundDelayed2D(this, position, pitch, volume, delay);
        else
            new SoundDelayed(this, pitch, volume, delay);
        return;
    }
    SoundInstance* voice = GetSoundInstance();
    if (!voice) return;
    // The sound's own volume comes in only here and in SoundEcho::Update: a play at 0.5 of a sound
    // at 0.8 sets the voice to 0.4.
    voice->SetVolume(volume * mVolume);
    // Set on every play, since a pooled voice may have been given another pitch by an earlier one.
    voice->SetPitch(pitch);
    voice->Play();
}

void Sound::Play(float volume) { PlayWith(kEchoWhenOn | kHonourDelay, Vector(), 1.0f, volume); }

void Sound::PlayPitched(float pitch, float volume) { PlayWith(kEchoWhenOn | kHonourDelay, Vector(), pitch, volume); }

void Sound::Play2D(Vector position, float volume) {
    PlayWith(kAttenuate2D | kEchoWhenOn | kHonourDelay, position, 1.0f, volume);
}

void Sound::Play3D(Vector position, float volume) {
    PlayWith(kAttenuate3D | kEchoWhenOn | kHonourDelay, position, 1.0f, volume);
}

void Sound::PlayPitched2D(Vector position, float pitch, float volume) {
    PlayWith(kAttenuate2D | kEchoWhenOn | kHonourDelay, position, pitch, volume);
}

void Sound::PlayPitched3D(Vector position, float pitch, float volume) {
    PlayWith(kAttenuate3D | kEchoWhenOn | kHonourDelay, position, pitch, volume);
}

void Sound::PlayNormal(float volume) { PlayWith(0, Vector(), 1.0f, volume); }

void Sound::PlayPitchedNormal(float pitch, float volume) { PlayWith(0, Vector(), pitch, volume); }

void Sound::PlayEchoed(float volume) { PlayWith(kEchoAlways, Vector(), 1.0f, volume); }

void Sound::PlayPitchedEchoed(float pitch, float volume) { PlayWith(kEchoAlways, Vector(), pitch, volume); }

// ---- SoundEcho ----

SoundEcho::SoundEcho(Sound* sound, float pitch, float delay, float volume, int repeats, float decay)
    : mSound(sound), mRepeatsLeft(repeats), mPitch(pitch), mVolume(volume), mDelay(delay), mDecay(decay) {
    // KillPlaysOf finds echoes by this id; without it a dying sound would leave its pointer behind
    // in them.
    mID = kSoundEchoID;
    if (gAudioPtr) gAudioPtr->Join(this);
}

SoundEcho::~SoundEcho() = default;

void SoundEcho::Update() {
    // The timer starts at 0, so the first update already plays. A delay of 2.5 then runs 1.5, 0.5,
    // -0.5 and plays on the third update after.
    mTimer = mTimer - 1.0f;
    if (mTimer > 0.0f) return;
    mTimer = mDelay;
    if (!SoundMuted() && mSound) {
        if (SoundInstance* voice = mSound->GetSoundInstance()) {
            voice->SetVolume(mVolume * mSound->mVolume);
            voice->SetPitch(mPitch);
            voice->Play();
        }
    }
    // Outside the test above, so a repeat that is muted or finds no free voice is still used up
    // and the echo ends on time.
    mVolume = mVolume * mDecay;
    // Tested before the decrement, which gives one play more than the repeats: 3 repeats from
    // volume 1 with decay 0.25 play at 1, 0.25, 0.0625 and 0.015625, then the echo is killed.
    if (mRepeatsLeft <= 0) Kill();
    mRepeatsLeft = mRepeatsLeft - 1;
}

// ---- SoundDelayed ----

SoundDelayed::SoundDelayed(Sound* sound, float pitch, float volume, int delay)
    : mSound(sound), mPitch(pitch), mVolume(volume), mDelay(delay) {
    mID = kSoundDelayedID;
    if (gAudioPtr) gAudioPtr->Join(this);
}

SoundDelayed::~SoundDelayed() = default;

void SoundDelayed::Update() {
    // A delay of 3 counts 2, 1, 0 and plays on the third update.
    mDelay = mDelay - 1;
    if (mDelay > 0) return;
    // Null once the sound was destroyed while this play was waiting.
    if (mSound) PlayIt();
    Kill();
}

// Goes through the play family again, so mute and echo mode count as they are now, and a delay set
// in the meantime postpones it once more.
void SoundDelayed::PlayIt() { mSound->PlayPitched(mPitch, mVolume); }

// The position is held by value, so the caller's vector need not outlive the call.
SoundDelayed2D::SoundDelayed2D(Sound* sound, Vector position, float pitch, float volume, int delay)
    : SoundDelayed(sound, pitch, volume, delay), mPosition(position) {}

void SoundDelayed2D::PlayIt() { mSound->PlayPitched2D(mPosition, mPitch, mVolume); }

SoundDelayed3D::SoundDelayed3D(Sound* sound, Vector position, float pitch, float volume, int delay)
    : SoundDelayed(sound, pitch, volume, delay), mPosition(position) {}

void SoundDelayed3D::PlayIt() { mSound->PlayPitched3D(mPosition, mPitch, mVolume); }
