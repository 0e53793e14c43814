#include "engine/audio/kesp_sound.h"

#include <algorithm>
#include <mutex>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"

namespace {

// Every live Sound and SoundStream, for Audio's stop-all calls. Sounds are
// made and destroyed on asset threads too. The lists are made on first use
// and outlive every static owner of sounds (the application object holds
// its sound table), whatever the order of the files' globals.
std::mutex gRegistryLock;
std::vector<Sound*>& SoundRegistry() {
    static std::vector<Sound*> list;
    return list;
}
std::vector<SoundStream*>& StreamRegistry() {
    static std::vector<SoundStream*> list;
    return list;
}

template <class T>
void Unregister(std::vector<T*>& list, T* item) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

constexpr const char* kSoundExtensions[4] = {".ogg", ".caf", ".wav", ".mp3"};
constexpr const char* kStreamExtensions[4] = {".ogg", ".caf", ".mp3", ".wav"};

// The file as named when it exists, else the first of the extensions
// appended that exists; the name as given (and found false) when none does.
String FindSoundFile(const String& file, const char* const (&extensions)[4], bool& found) {
    found = true;
    if (Host().DoesFileExist(file.c())) return file;
    for (const char* extension : extensions) {
        String candidate = file + extension;
        if (Host().DoesFileExist(candidate.c())) return candidate;
    }
    found = false;
    return file;
}

}  // namespace

void StopRegisteredSounds() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (Sound* sound : SoundRegistry()) sound->Stop();
}

void StopRegisteredStreams() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (SoundStream* stream : StreamRegistry()) stream->Stop();
}

void StepStreamFades(float seconds) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (SoundStream* stream : StreamRegistry()) stream->StepFade(seconds);
}

// ---- SoundInstance ----

SoundInstance::~SoundInstance() { Sound_Core::FreeVoice(mVoice); }

void SoundInstance::Play() { Sound_Core::PlaySoundBuffer(mVoice); }

void SoundInstance::Stop() { Sound_Core::StopSoundBuffer(mVoice); }

bool SoundInstance::IsPlaying() const { return Sound_Core::IsSoundBufferPlaying(mVoice); }

void SoundInstance::SetVolume(float volume) {
    mVolume = volume;
    Sound_Core::SetSoundBufferVolume(mVoice, volume * mClipVolume);
}

void SoundInstance::SetClipVolume(float clip) {
    mClipVolume = clip;
    Sound_Core::SetSoundBufferVolume(mVoice, mVolume * mClipVolume);
}

void SoundInstance::SetPitch(float pitch) { Sound_Core::SetSoundBufferPitch(mVoice, pitch); }

void SoundInstance::SetLooping(bool looping) { Sound_Core::SetSoundBufferLooping(mVoice, looping); }

// ---- Sound ----

Sound::Sound() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    SoundRegistry().push_back(this);
}

Sound::~Sound() {
    Unregister(SoundRegistry(), this);
    for (SoundInstance* instance : mInstances) delete instance;
    mInstances.clear();
    Sound_Core::UnloadSound(mSoundID.exchange(0));
}

bool Sound::Load(String file, int voices) {
    if (IsLoaded()) return true;
    bool found = false;
    mFileName = FindSoundFile(file, kSoundExtensions, found);
    if (!found) {
        ConsoleOut("Sound Not Found: [%s]", file.c());
        return false;
    }
    const unsigned id = Sound_Core::LoadSound(mFileName.c());
    if (id == 0) return false;
    for (int i = 0; i < voices; ++i) {
        const unsigned voice = Sound_Core::GetSoundBuffer(id);
        if (voice == 0) break;
        mInstances.push_back(new SoundInstance(voice));
        mInstances.back()->SetClipVolume(mClipVolume);
    }
    mSoundID.store(id, std::memory_order_release);
    return true;
}

SoundInstance* Sound::Play(float volume, float pitch) {
    if (!IsLoaded() || mInstances.empty()) return nullptr;
    const int count = static_cast<int>(mInstances.size());
    SoundInstance* chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i) {
        SoundInstance* candidate = mInstances[static_cast<size_t>((mNextInstance + i) % count)];
        if (!candidate->IsPlaying()) chosen = candidate;
    }
    if (!chosen) chosen = mInstances[static_cast<size_t>(mNextInstance % count)];
    mNextInstance =
        static_cast<int>((std::find(mInstances.begin(), mInstances.end(), chosen) - mInstances.begin()) + 1) % count;
    chosen->SetVolume(volume);
    chosen->SetPitch(pitch);
    chosen->Play();
    return chosen;
}

void Sound::SetClipVolume(float clip) {
    mClipVolume = clip;
    if (!IsLoaded()) return;
    for (SoundInstance* instance : mInstances) instance->SetClipVolume(clip);
}

void Sound::Stop() {
    if (!IsLoaded()) return;
    for (SoundInstance* instance : mInstances) instance->Stop();
}

bool Sound::IsPlaying() const {
    if (!IsLoaded()) return false;
    for (const SoundInstance* instance : mInstances)
        if (instance->IsPlaying()) return true;
    return false;
}

// ---- SoundLoop ----

SoundLoop::~SoundLoop() { mSound = nullptr; }

bool SoundLoop::Load(String file) {
    if (mSound.load(std::memory_order_acquire)) return true;
    if (!mOwnSound.Load(file, 1) || mOwnSound.mInstances.empty()) return false;
    mOwnSound.mInstances[0]->SetLooping(true);
    mSound.store(&mOwnSound, std::memory_order_release);
    return true;
}

void SoundLoop::Play(float volume) {
    if (Sound* sound = mSound.load(std::memory_order_acquire)) {
        if (!sound->IsPlaying()) sound->Play(volume);
    }
}

void SoundLoop::Stop() {
    if (Sound* sound = mSound.load(std::memory_order_acquire)) sound->Stop();
}

void SoundLoop::SetVolume(float volume) {
    if (Sound* sound = mSound.load(std::memory_order_acquire)) {
        if (!sound->mInstances.empty()) sound->mInstances[0]->SetVolume(volume);
    }
}

bool SoundLoop::IsPlaying() const {
    const Sound* sound = mSound.load(std::memory_order_acquire);
    return sound && sound->IsPlaying();
}

// ---- SoundStream ----

SoundStream::SoundStream() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    StreamRegistry().push_back(this);
}

SoundStream::~SoundStream() {
    Unregister(StreamRegistry(), this);
    Sound_Core::UnloadStreamSound(mStreamID.exchange(0));
}

void SoundStream::Adopt(unsigned voice) {
    if (voice == 0) return;
    Sound_Core::SetSoundBufferMusic(voice, true);
    mStreamID.store(voice, std::memory_order_release);
}

bool SoundStream::Load(String file) {
    if (IsLoaded()) return true;
    bool found = false;
    mFileName = FindSoundFile(file, kStreamExtensions, found);
    if (!found) {
        ConsoleOut("Sound Not Found: [%s]", file.c());
        return false;
    }
    Adopt(Sound_Core::LoadStreamSound(mFileName.c()));
    return IsLoaded();
}

void SoundStream::Play() { Sound_Core::PlaySoundBuffer(mStreamID.load(std::memory_order_acquire)); }

void SoundStream::Stop() { Sound_Core::StopSoundBuffer(mStreamID.load(std::memory_order_acquire)); }

bool SoundStream::IsPlaying() const {
    return Sound_Core::IsSoundBufferPlaying(mStreamID.load(std::memory_order_acquire));
}

void SoundStream::SetVolume(float volume) {
    mVolume = volume;
    Sound_Core::SetSoundBufferVolume(mStreamID.load(std::memory_order_acquire), volume);
}

void SoundStream::FadeOut(float seconds) {
    if (seconds <= 0.0f) {
        SetVolume(0.0f);
        Stop();
        mFadeRate = 0.0f;
        return;
    }
    SetVolume(1.0f);
    mFadeRate = -1.0f / seconds;
}

void SoundStream::FadeIn(float seconds) {
    if (!IsPlaying()) {
        SetVolume(1.0f / 128.0f);
        Play();
    }
    if (seconds <= 0.0f) {
        SetVolume(1.0f);
        mFadeRate = 0.0f;
        return;
    }
    mFadeRate = 1.0f / seconds;
}

void SoundStream::StepFade(float seconds) {
    if (mFadeRate == 0.0f) return;
    float volume = mVolume + mFadeRate * seconds;
    if (volume >= 1.0f) {
        mFadeRate = 0.0f;
        SetVolume(1.0f);
    } else if (volume <= 0.0f) {
        mFadeRate = 0.0f;
        SetVolume(0.0f);
        Stop();
    } else {
        SetVolume(volume);
    }
}

void SoundStream::SetLooping(bool looping) {
    Sound_Core::SetSoundBufferLooping(mStreamID.load(std::memory_order_acquire), looping);
}

void SoundStream::SetPosition(float seconds) {
    Sound_Core::SetSoundPosition(mStreamID.load(std::memory_order_acquire), seconds);
}

float SoundStream::GetPosition() const {
    return Sound_Core::GetSoundPosition(mStreamID.load(std::memory_order_acquire));
}

// ---- SoundStreamDynamic ----

bool SoundStreamDynamic::Create(Sound_Core::Generator generator, void* user) {
    if (IsLoaded()) return true;
    Adopt(Sound_Core::CreateDynamicSound(generator, user));
    return IsLoaded();
}

// ---- AmbientSound ----

void AmbientSound::Update() {
    if (mLoop) {
        if (mVolume > 0.0f) {
            if (!mPlaying) mLoop->Play(mVolume);
            mLoop->SetVolume(mVolume);
            mPlaying = true;
        } else if (mPlaying) {
            mLoop->Stop();
            mPlaying = false;
        }
    }
    mVolume *= 0.5f;
    if (mVolume < 0.001f) mVolume = 0.0f;
}
