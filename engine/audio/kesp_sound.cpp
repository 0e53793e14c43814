#include "engine/audio/kesp_sound.h"

#include <algorithm>
#include <mutex>

#include "engine/foundation/host.h"

namespace {

// Every live Sound and SoundStream, for Audio's stop-all calls. Sounds are
// made and destroyed on asset threads too.
std::mutex gRegistryLock;
std::vector<Sound*> gSounds;
std::vector<SoundStream*> gStreams;

template <class T>
void Unregister(std::vector<T*>& list, T* item) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The file as named when it exists, else the first of the known extensions
// appended that exists; the name as given when none does.
String FindSoundFile(const String& file) {
    if (Host().DoesFileExist(file.c())) return file;
    for (const char* extension : {".ogg", ".caf", ".wav", ".mp3"}) {
        String candidate = file + extension;
        if (Host().DoesFileExist(candidate.c())) return candidate;
    }
    return file;
}

}  // namespace

void StopRegisteredSounds() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (Sound* sound : gSounds) sound->Stop();
}

void StopRegisteredStreams() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (SoundStream* stream : gStreams) stream->Stop();
}

// ---- SoundInstance ----

SoundInstance::~SoundInstance() { Sound_Core::FreeVoice(mVoice); }

void SoundInstance::Play() { Sound_Core::PlaySoundBuffer(mVoice); }

void SoundInstance::Stop() { Sound_Core::StopSoundBuffer(mVoice); }

bool SoundInstance::IsPlaying() const { return Sound_Core::IsSoundBufferPlaying(mVoice); }

void SoundInstance::SetVolume(float volume) { Sound_Core::SetSoundBufferVolume(mVoice, volume); }

void SoundInstance::SetPitch(float pitch) { Sound_Core::SetSoundBufferPitch(mVoice, pitch); }

void SoundInstance::SetLooping(bool looping) { Sound_Core::SetSoundBufferLooping(mVoice, looping); }

// ---- Sound ----

Sound::Sound() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    gSounds.push_back(this);
}

Sound::~Sound() {
    Unregister(gSounds, this);
    for (SoundInstance* instance : mInstances) delete instance;
    mInstances.clear();
    Sound_Core::UnloadSound(mSoundID.exchange(0));
}

bool Sound::Load(String file, int voices) {
    if (IsLoaded()) return true;
    mFileName = FindSoundFile(file);
    const unsigned id = Sound_Core::LoadSound(mFileName.c());
    if (id == 0) return false;
    for (int i = 0; i < voices; ++i) {
        const unsigned voice = Sound_Core::GetSoundBuffer(id);
        if (voice == 0) break;
        mInstances.push_back(new SoundInstance(voice));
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

SoundLoop::~SoundLoop() { delete mSound.exchange(nullptr); }

bool SoundLoop::Load(String file) {
    if (mSound.load(std::memory_order_acquire)) return true;
    Sound* sound = new Sound();
    if (!sound->Load(file, 1) || sound->mInstances.empty()) {
        delete sound;
        return false;
    }
    sound->mInstances[0]->SetLooping(true);
    mSound.store(sound, std::memory_order_release);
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

bool SoundLoop::IsPlaying() const {
    const Sound* sound = mSound.load(std::memory_order_acquire);
    return sound && sound->IsPlaying();
}

// ---- SoundStream ----

SoundStream::SoundStream() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    gStreams.push_back(this);
}

SoundStream::~SoundStream() {
    Unregister(gStreams, this);
    Sound_Core::UnloadStreamSound(mStreamID.exchange(0));
}

void SoundStream::Adopt(unsigned voice) {
    if (voice == 0) return;
    Sound_Core::SetSoundBufferMusic(voice, true);
    mStreamID.store(voice, std::memory_order_release);
}

bool SoundStream::Load(String file) {
    if (IsLoaded()) return true;
    mFileName = FindSoundFile(file);
    Adopt(Sound_Core::LoadStreamSound(mFileName.c()));
    return IsLoaded();
}

void SoundStream::Play() { Sound_Core::PlaySoundBuffer(mStreamID.load(std::memory_order_acquire)); }

void SoundStream::Stop() { Sound_Core::StopSoundBuffer(mStreamID.load(std::memory_order_acquire)); }

bool SoundStream::IsPlaying() const {
    return Sound_Core::IsSoundBufferPlaying(mStreamID.load(std::memory_order_acquire));
}

void SoundStream::SetVolume(float volume) {
    Sound_Core::SetSoundBufferVolume(mStreamID.load(std::memory_order_acquire), volume);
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
