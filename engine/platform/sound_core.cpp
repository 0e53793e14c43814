// Sound_Core's slot tables and operations. The tables are guarded by gLock:
// sounds and voices are made and freed from the main thread and from the
// asset threads while the audio thread mixes.

#include "engine/platform/sound_core.h"

#include <cstdlib>
#include <memory>

#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/render_gl.h"
#include "engine/platform/sound_core_internal.h"

namespace Sound_Core {

// Keeps decoded sounds and live voices in two numbered tables and carries out the calls that make,
// steer and free them. The makers do their file reading and decoding without gLock, then AddVoice
// or LoadSound takes the lock just long enough to claim a free slot. Freeing runs the other way:
// the voice leaves its slot under the lock and goes to DeleteVoice after the lock is dropped. The
// play, volume and position calls look a voice up under gLock and change its atomic fields.
// gStarted gates the makers, while gLifeLock keeps start-up and shutdown from overlapping.
std::mutex gLock;
Voice* gVoiceTable[kVoiceSlots];
// Shared ownership: each buffer voice holds its own reference, so emptying a slot frees the frames
// only when the last such voice is gone too.
std::shared_ptr<const DecodedSound> gSoundTable[kSoundSlots];
std::atomic<bool> gStarted{false};
std::atomic<unsigned> gRate{kDefaultFrequency};
std::atomic<unsigned> gChannels{0};
std::atomic<float> gSoundVolume{1.0f};
std::atomic<float> gMusicVolume{1.0f};
std::atomic<bool> gRunning{false};

namespace {

// Serialises start-up and shutdown.
std::mutex gLifeLock;

// Nothing drawn (the unpaced replay check) is heard either: no device, no
// decoding of the sounds.
bool NoAudio() { return std::getenv("ZTP_NOAUDIO") != nullptr || Render::gDrawless; }

// Both callers hold gLifeLock. gStarted is set last, so a thread that sees it true also finds the
// rate, the channels and the mixer ready. The volumes go back to 1 on every start.
void MarkStarted(unsigned rate, unsigned channels) {
    gRate.store(rate);
    gChannels.store(channels);
    PrepareMixer(rate, channels);
    gSoundVolume.store(1.0f);
    gMusicVolume.store(1.0f);
    gRunning.store(true);
    gStarted.store(true);
}

// The whole file; false when it cannot be read.
bool ReadBytes(const char* path, std::vector<unsigned char>& bytes) {
    int size = 0;
    char* data = OS_Core::ReadFile(path, &size);
    if (!data) return false;
    // Copied into the vector so that the array from ReadFile can be freed here with delete[].
    bytes.assign(reinterpret_cast<unsigned char*>(data), reinterpret_cast<unsigned char*>(data) + size);
    delete[] data;
    return true;
}

// The voice in the slot, or null; the caller holds gLock.
Voice* Find(unsigned voice) {
    // Slot 0 stands for "none", so 1 to 4095 are the numbers that can reach the table.
    if (voice == 0 || voice >= static_cast<unsigned>(kVoiceSlots)) return nullptr;
    return gVoiceTable[voice];
}

// Takes the voice out of its slot under the lock and releases it once the
// mixer has let go of it.
void RemoveVoice(unsigned voice) {
    Voice* v = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Finding and clearing happen under one hold of the lock, so when two threads free the
        // same number only one of them gets the pointer.
        v = Find(voice);
        if (v) gVoiceTable[voice] = nullptr;
    }
    // Outside the lock's block, so gLock is free again while DeleteVoice runs. v is null when the
    // number named no voice.
    DeleteVoice(v);
}

// Runs fn on the voice while gLock is held, so fn must not call anything that takes gLock: the
// mutex is not recursive. For a number without a voice fn does not run, which is why callers set
// their default answer beforehand.
template <class Fn>
void WithVoice(unsigned voice, Fn fn) {
    std::lock_guard<std::mutex> lock(gLock);
    if (Voice* v = Find(voice)) fn(*v);
}

}  // namespace

void Startup() {
    std::lock_guard<std::mutex> life(gLifeLock);
    if (gStarted.load() || NoAudio()) return;
    unsigned rate = 0;
    unsigned channels = 0;
    if (!OpenDevice(rate, channels)) {
        OS_Core::Printf("!Sound_Core:: could not open the audio device\n");
        return;
    }
    // The rate, channels and mixer have to be set before StartDevice. When opening fails nothing
    // has been marked, so a later Startup can try again.
    MarkStarted(rate, channels);
    StartDevice();
}

// Goes through the same MarkStarted as Startup but opens no device; the caller's rate and channel
// count are checked here because no device has settled them.
bool StartupOffline(unsigned rate, unsigned channels) {
    std::lock_guard<std::mutex> life(gLifeLock);
    if (gStarted.load() || NoAudio()) return false;
    if (rate < kMinRate || rate > kMaxRate || channels < 1 || channels > kMaxChannels) return false;
    MarkStarted(rate, channels);
    return true;
}

// Voices go before sounds, and the device is stopped and closed before the mixer's state is
// released. gLifeLock is held while gLock is taken slot by slot, so code holding gLock must not
// call Startup or Shutdown.
void Shutdown() {
    std::lock_guard<std::mutex> life(gLifeLock);
    if (!gStarted.load()) return;
    for (unsigned i = 1; i < static_cast<unsigned>(kVoiceSlots); ++i) RemoveVoice(i);
    for (unsigned i = 1; i < static_cast<unsigned>(kSoundSlots); ++i) UnloadSound(i);
    RunDevice(false);
    CloseDevice();
    gStarted.store(false);
    ReleaseMixer();
    gChannels.store(0);
    gRate.store(kDefaultFrequency);
}

bool IsStarted() { return gStarted.load(); }

unsigned LoadSound(const char* path) {
    if (!gStarted.load()) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadBytes(path, bytes)) {
        OS_Core::Printf("!Sound_Core:: sound not found [%s]", path);
        return 0;
    }
    auto sound = std::make_shared<DecodedSound>();
    const bool decoded = DecodeWhole(bytes.data(), bytes.size(), *sound);
    // Assigning an empty vector gives the file's memory back at once; clear() would keep the
    // capacity.
    bytes = std::vector<unsigned char>();
    if (!decoded) {
        OS_Core::Printf("!Sound_Core:: could not decode [%s]", path);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(gLock);
        // The lowest free slot wins, so the number of an unloaded sound is soon used again. When
        // none is free the decoded sound is released on return.
        for (int i = 1; i < kSoundSlots; ++i) {
            if (!gSoundTable[i]) {
                gSoundTable[i] = std::move(sound);
                return static_cast<unsigned>(i);
            }
        }
    }
    OS_Core::Printf("!Sound_Core:: out of slots (%d)", kSoundSlots);
    return 0;
}

void UnloadSound(unsigned sound) {
    if (sound == 0 || sound >= static_cast<unsigned>(kSoundSlots)) return;
    std::vector<Voice*> dropped;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!gSoundTable[sound]) return;
        for (int i = 1; i < kVoiceSlots; ++i) {
            Voice* v = gVoiceTable[i];
            // Stream and generated voices do not play from the sound table, so only buffer voices
            // made from this sound are dropped.
            if (v && v->mKind == kBufferVoice && v->mSound == sound) {
                gVoiceTable[i] = nullptr;
                dropped.push_back(v);
            }
        }
    }
    // The sound's slot stays filled until its voices are gone, so LoadSound cannot hand out the
    // same number in the meantime.
    for (Voice* v : dropped) DeleteVoice(v);
    std::lock_guard<std::mutex> lock(gLock);
    gSoundTable[sound].reset();
}

unsigned AddVoice(Voice* voice) {
    std::unique_ptr<Voice> owned(voice);
    if (!voice) return 0;
    // Done before the voice enters the table, since from then on other threads can find it.
    PrepareVoice(*voice);
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (int i = 1; i < kVoiceSlots; ++i) {
            if (!gVoiceTable[i]) {
                // Ownership passes to the table only here; on the way out without a slot, owned
                // still deletes the voice.
                gVoiceTable[i] = owned.release();
                return static_cast<unsigned>(i);
            }
        }
    }
    OS_Core::Printf("!Sound_Core:: out of slots (%d)", kVoiceSlots);
    return 0;
}

unsigned GetSoundBuffer(unsigned sound) {
    if (!gStarted.load() || sound == 0 || sound >= static_cast<unsigned>(kSoundSlots)) return 0;
    auto voice = std::make_unique<Voice>();
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!gSoundTable[sound]) return 0;
        // Takes a reference to the shared frames, not a copy, so many voices can play one sound.
        // The rest of the set-up needs no lock because nobody else knows this voice yet.
        voice->mBuffer = gSoundTable[sound];
    }
    voice->mKind = kBufferVoice;
    voice->mSound = sound;
    voice->mChannels = voice->mBuffer->mChannels;
    voice->mSampleRate = voice->mBuffer->mSampleRate;
    return AddVoice(voice.release());
}

unsigned LoadStreamSound(const char* path) {
    if (!gStarted.load()) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadBytes(path, bytes)) {
        OS_Core::Printf("!Sound_Core:: stream not found [%s]", path);
        return 0;
    }
    std::unique_ptr<StreamDecoder> decoder = OpenStream(std::move(bytes));
    if (!decoder) {
        OS_Core::Printf("!Sound_Core:: could not decode [%s]", path);
        return 0;
    }
    auto voice = std::make_unique<Voice>();
    voice->mKind = kStreamVoice;
    voice->mChannels = decoder->mChannels;
    voice->mSampleRate = decoder->mSampleRate;
    // Moved last, because the lines above still read the format from decoder.
    voice->mDecoder = std::move(decoder);
    return AddVoice(voice.release());
}

// The generator gets user back on the audio thread, so whatever it points to has to outlive the
// voice. The voice is mono and runs at the output rate.
unsigned CreateDynamicSound(Generator generator, void* user) {
    if (!gStarted.load() || !generator) return 0;
    auto voice = std::make_unique<Voice>();
    voice->mKind = kGeneratedVoice;
    voice->mGenerator = generator;
    voice->mUser = user;
    voice->mChannels = 1;
    voice->mSampleRate = GetFrequency();
    return AddVoice(voice.release());
}

void UnloadStreamSound(unsigned voice) {
    bool stream = false;
    WithVoice(voice, [&](Voice& v) { stream = v.mKind != kBufferVoice; });
    // Called after WithVoice has returned, because RemoveVoice takes gLock itself. Generated
    // voices are freed here as well; buffer voices and unknown numbers are left alone.
    if (stream) RemoveVoice(voice);
}

void FreeVoice(unsigned voice) { RemoveVoice(voice); }

void PlaySoundBuffer(unsigned voice) {
    WithVoice(voice, [](Voice& v) {
        // Generated voices have no position to rewind; the others start again from frame 0.
        if (v.mKind != kGeneratedVoice) {
            v.mSeek.store(0);
            v.mCursor.store(0);
        }
        uint32_t state = v.mState.load();
        // Bit 0 means playing and the bits above it count the starts, so a restart changes the
        // value even when the voice already plays: 0 becomes 3, then 5; stopped at 4, the next
        // start gives 7. A failed exchange reloads state and the sum is done afresh.
        while (!v.mState.compare_exchange_weak(state, ((state + 2u) & ~1u) | 1u)) {
        }
    });
}

void StopSoundBuffer(unsigned voice) {
    // Clears the playing bit alone; the start count above it and the position stay as they are.
    WithVoice(voice, [](Voice& v) { v.mState.fetch_and(~1u); });
}

bool IsSoundBufferPlaying(unsigned voice) {
    bool playing = false;
    WithVoice(voice, [&](Voice& v) { playing = (v.mState.load() & 1u) != 0; });
    return playing;
}

void SetSoundBufferVolume(unsigned voice, float volume) {
    WithVoice(voice, [&](Voice& v) { v.mVolume.store(volume); });
}

void SetSoundBufferPitch(unsigned voice, float pitch) {
    // Written as a negated test so that not-a-number is refused along with zero and negative
    // pitches.
    if (!(pitch > 0.0f)) return;
    WithVoice(voice, [&](Voice& v) { v.mPitch.store(pitch); });
}

void SetSoundBufferLooping(unsigned voice, bool looping) {
    WithVoice(voice, [&](Voice& v) { v.mLooping.store(looping); });
}

void SetSoundBufferMusic(unsigned voice, bool music) {
    WithVoice(voice, [&](Voice& v) { v.mMusic.store(music); });
}

void SetSoundPosition(unsigned voice, float seconds) {
    WithVoice(voice, [&](Voice& v) {
        if (v.mKind == kGeneratedVoice) return;
        // Seconds become frames of the voice's own rate, not the output's: 1.5 s at 44100 is frame
        // 66150. The limit below keeps the cast to int64_t in range.
        const double frame = static_cast<double>(seconds) * v.mSampleRate;
        // Negative and not-a-number times go to the start; huge ones past the end.
        const int64_t to = frame > 0.0 ? (frame < 9.0e18 ? static_cast<int64_t>(frame) : INT64_MAX) : 0;
        v.mSeek.store(to);
        // GetSoundPosition reads mCursor, so the new position shows without waiting for the mixer.
        v.mCursor.store(static_cast<uint64_t>(to));
    });
}

float GetSoundPosition(unsigned voice) {
    float seconds = 0.0f;
    WithVoice(voice, [&](Voice& v) {
        if (v.mKind == kGeneratedVoice || v.mSampleRate == 0) return;
        seconds = static_cast<float>(static_cast<double>(v.mCursor.load()) / v.mSampleRate);
    });
    return seconds;
}

unsigned GetFrequency() { return gStarted.load() ? gRate.load() : kDefaultFrequency; }

// Ignored while stopped, and MarkStarted resets it, so a volume has to be set after each start.
void SetGlobalMusicVolume(float volume) {
    if (gStarted.load()) gMusicVolume.store(volume);
}

void SetGlobalSoundVolume(float volume) {
    if (gStarted.load()) gSoundVolume.store(volume);
}

void Pause(bool pause) {
    if (gStarted.load()) RunDevice(!pause);
}

void Multitasking(bool foreground) {
    if (gStarted.load()) RunDevice(foreground);
}

unsigned GetChannels() { return gStarted.load() ? gChannels.load() : 0; }

}  // namespace Sound_Core
