// The mixer: each pass snapshots the playing voices under the lock, lets go
// of it, and mixes every voice into its group (linear interpolation between
// adjacent source frames, step = source rate x pitch / engine rate). The
// output is sound volume x sound group + music volume x music group, clipped
// to [-1, 1] once.

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/platform/sound_core_internal.h"

namespace Sound_Core {

namespace {

SDL_AudioDeviceID gDevice = 0;
// Scratch of the pass in progress (audio thread, or the caller of MixFrames).
std::vector<float> gSoundBus;
std::vector<float> gMusicBus;
Voice* gSnapshot[kVoiceSlots];
std::mutex gMixLock;
// The engine's rate and channel count as the mixer sees them (under gMixLock).
unsigned gMixRate = kDefaultFrequency;
unsigned gMixChannels = 0;

// Adds a source frame (channels c) at the given volume to the bus frame.
inline void AddFrame(float* bus, unsigned outChannels, const float* frame, uint32_t channels, float volume) {
    if (channels == 1) {
        const float v = volume * frame[0];
        for (unsigned c = 0; c < outChannels; ++c) bus[c] += v;
    } else if (outChannels == 1) {
        bus[0] += volume * ((frame[0] + frame[1]) * 0.5f);
    } else {
        bus[0] += volume * frame[0];
        bus[1] += volume * frame[1];
    }
}

// Loads the window of a stream or generated voice so that it holds frame
// `from`. Reading on from the window's end keeps its last frame in front, so
// that the frame before `from` stays at hand for interpolation. False at the
// end of a source.
bool FillWindow(Voice& v, uint64_t from) {
    const uint32_t ch = v.mChannels;
    const uint64_t end = v.mWindowStart + v.mWindowCount;
    uint32_t kept = 0;
    if (v.mWindowCount > 0 && from == end) {
        std::memmove(v.mWindow.data(), v.mWindow.data() + (v.mWindowCount - 1) * ch, sizeof(float) * ch);
        kept = 1;
    }
    float* into = v.mWindow.data() + kept * ch;
    const uint32_t want = kWindowFrames - kept;
    uint32_t got = want;
    if (v.mKind == kGeneratedVoice) {
        v.mGenerator(v.mSamples.data(), want, v.mUser);
        for (uint32_t i = 0; i < want; ++i) into[i] = static_cast<float>(v.mSamples[i]) / 32768.0f;
    } else {
        if (v.mDecoderAt != from && !v.mDecoder->Seek(from)) {
            v.mWindowCount = 0;
            return false;
        }
        got = v.mDecoder->Read(into, want);
        v.mDecoderAt = from + got;
        if (from == 0 && got > 0 && v.mFirst.empty()) v.mFirst.assign(into, into + ch);
        if (got < want) v.mLength = from + got;
    }
    v.mWindowStart = from - kept;
    v.mWindowCount = kept + got;
    return got > 0;
}

// The frame `index` of the voice's source, or null past its end.
inline const float* FrameAt(Voice& v, uint64_t index) {
    if (v.mKind == kBufferVoice) {
        const DecodedSound& s = *v.mBuffer;
        return index < s.mFrameCount ? s.mFrames.data() + index * s.mChannels : nullptr;
    }
    if (index >= v.mWindowStart && index < v.mWindowStart + v.mWindowCount)
        return v.mWindow.data() + (index - v.mWindowStart) * v.mChannels;
    if (v.mLength != 0 && index >= v.mLength) return nullptr;
    if (!FillWindow(v, index)) return nullptr;
    return v.mWindow.data() + (index - v.mWindowStart) * v.mChannels;
}

uint64_t KnownLength(const Voice& v) { return v.mKind == kBufferVoice ? v.mBuffer->mFrameCount : v.mLength; }

void ApplySeek(Voice& v) {
    const int64_t seek = v.mSeek.exchange(-1);
    if (seek < 0) return;
    v.mFrame = static_cast<uint64_t>(seek);
    v.mFrac = 0.0;
    if (v.mKind == kStreamVoice) v.mWindowCount = 0;
}

// Mixes frames output frames of one voice into bus. Ends a voice that does
// not loop at the end of its source.
// Output frames from i on of a buffer voice while both neighbours of the
// play position lie inside the sound; the index of the first frame not mixed.
unsigned MixBufferRun(Voice& v, float* bus, unsigned i, unsigned frames, double step, float volume) {
    const DecodedSound& s = *v.mBuffer;
    const float* data = s.mFrames.data();
    const uint64_t last = s.mFrameCount - 1;
    const uint32_t ch = s.mChannels;
    const unsigned out = gMixChannels;
    uint64_t frame = v.mFrame;
    double frac = v.mFrac;
    auto advance = [&] {
        frac += step;
        if (frac >= 1.0) {
            const uint64_t whole = static_cast<uint64_t>(frac);
            frame += whole;
            frac -= static_cast<double>(whole);
        }
    };
    if (ch == 1 && out == 2) {
        for (; i < frames && frame < last; ++i) {
            const float* a = data + frame;
            const float f = static_cast<float>(frac);
            const float x = volume * (a[0] + f * (a[1] - a[0]));
            bus[2 * i] += x;
            bus[2 * i + 1] += x;
            advance();
        }
    } else if (ch == 2 && out == 2) {
        for (; i < frames && frame < last; ++i) {
            const float* a = data + 2 * frame;
            const float f = static_cast<float>(frac);
            bus[2 * i] += volume * (a[0] + f * (a[2] - a[0]));
            bus[2 * i + 1] += volume * (a[1] + f * (a[3] - a[1]));
            advance();
        }
    } else {
        float mixed[kMaxChannels];
        for (; i < frames && frame < last; ++i) {
            const float* a = data + ch * frame;
            const float f = static_cast<float>(frac);
            for (uint32_t c = 0; c < ch; ++c) mixed[c] = a[c] + f * (a[ch + c] - a[c]);
            AddFrame(bus + i * out, out, mixed, ch, volume);
            advance();
        }
    }
    v.mFrame = frame;
    v.mFrac = frac;
    return i;
}

// Mixes frames output frames of one voice into bus. Ends a voice that does
// not loop at the end of its source.
void MixVoice(Voice& v, float* bus, unsigned frames) {
    if (v.mKind == kGeneratedVoice && v.mFrac == 0.0 && v.mPitch.load() == 1.0f) {
        // The generator is asked for exactly the frames this pass needs.
        const float volume = v.mVolume.load();
        v.mGenerator(v.mSamples.data(), frames, v.mUser);
        for (unsigned i = 0; i < frames; ++i) {
            const float s = static_cast<float>(v.mSamples[i]) / 32768.0f;
            AddFrame(bus + i * gMixChannels, gMixChannels, &s, 1, volume);
        }
        v.mWindowCount = 0;
        return;
    }
    const uint32_t state = v.mState.load();
    ApplySeek(v);
    const float volume = v.mVolume.load();
    const double step = static_cast<double>(v.mSampleRate) * static_cast<double>(v.mPitch.load()) / gMixRate;
    const bool looping = v.mLooping.load() && v.mKind != kGeneratedVoice;
    // The end: stop unless a start came in meanwhile.
    auto stop = [&] {
        uint32_t expected = state;
        v.mState.compare_exchange_strong(expected, state & ~1u);
    };
    float mixed[kMaxChannels];
    for (unsigned i = 0; i < frames;) {
        if (v.mKind == kBufferVoice && v.mFrame + 1 < v.mBuffer->mFrameCount) {
            i = MixBufferRun(v, bus, i, frames, step, volume);
        } else {
            const float* a = FrameAt(v, v.mFrame);
            if (!a && looping && v.mFrame > 0) {
                const uint64_t length = KnownLength(v);
                v.mFrame = length ? v.mFrame % length : 0;
                a = FrameAt(v, v.mFrame);
            }
            if (!a) {
                stop();
                break;
            }
            // Keep a: fetching the next frame may move a stream's window.
            float held[kMaxChannels];
            std::memcpy(held, a, sizeof(float) * v.mChannels);
            const float* b = v.mFrac == 0.0 ? held : FrameAt(v, v.mFrame + 1);
            if (!b) {
                // Past the end: a loop reaches back to its first frame.
                if (looping && v.mKind == kBufferVoice)
                    b = FrameAt(v, 0);
                else if (looping && !v.mFirst.empty())
                    b = v.mFirst.data();
                else
                    b = held;
            }
            const float f = static_cast<float>(v.mFrac);
            for (uint32_t c = 0; c < v.mChannels; ++c) mixed[c] = held[c] + f * (b[c] - held[c]);
            AddFrame(bus + i * gMixChannels, gMixChannels, mixed, v.mChannels, volume);
            v.mFrac += step;
            const uint64_t whole = static_cast<uint64_t>(v.mFrac);
            v.mFrame += whole;
            v.mFrac -= static_cast<double>(whole);
            ++i;
        }
        const uint64_t length = KnownLength(v);
        if (!looping && length != 0 && v.mFrame >= length) {
            stop();
            break;
        }
    }
    if (v.mSeek.load() < 0) v.mCursor.store(v.mFrame);
}

void MixBlock(float* out, unsigned frames) {
    const size_t samples = static_cast<size_t>(frames) * gMixChannels;
    std::fill(gSoundBus.begin(), gSoundBus.begin() + samples, 0.0f);
    std::fill(gMusicBus.begin(), gMusicBus.begin() + samples, 0.0f);
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (int i = 1; i < kVoiceSlots; ++i) {
            Voice* v = gVoiceTable[i];
            if (v && (v->mState.load() & 1u)) {
                v->mUsers.fetch_add(1);
                gSnapshot[count++] = v;
            }
        }
    }
    // No lock from here: generators may take locks of their own.
    for (int i = 0; i < count; ++i) {
        Voice* v = gSnapshot[i];
        MixVoice(*v, v->mMusic.load() ? gMusicBus.data() : gSoundBus.data(), frames);
        v->mUsers.fetch_sub(1);
    }
    const float soundVolume = gSoundVolume.load();
    const float musicVolume = gMusicVolume.load();
    for (size_t i = 0; i < samples; ++i) {
        const float s = soundVolume * gSoundBus[i] + musicVolume * gMusicBus[i];
        out[i] = std::clamp(s, -1.0f, 1.0f);
    }
}

// Mixes into out; the caller holds gMixLock.
void MixLocked(float* out, unsigned frames) {
    if (!gStarted.load() || !gRunning.load() || gMixChannels == 0) {
        std::fill(out, out + static_cast<size_t>(frames) * gMixChannels, 0.0f);
        return;
    }
    while (frames > 0) {
        const unsigned n = std::min(frames, kMixBlock);
        MixBlock(out, n);
        out += static_cast<size_t>(n) * gMixChannels;
        frames -= n;
    }
}

void Callback(void*, Uint8* stream, int bytes) {
    std::lock_guard<std::mutex> pass(gMixLock);
    const unsigned frameBytes = static_cast<unsigned>(sizeof(float)) * std::max(gMixChannels, 1u);
    MixLocked(reinterpret_cast<float*>(stream), static_cast<unsigned>(bytes) / frameBytes);
}

}  // namespace

void MixFrames(float* out, unsigned frames) {
    std::lock_guard<std::mutex> pass(gMixLock);
    MixLocked(out, frames);
}

void PrepareMixer(unsigned rate, unsigned channels) {
    std::lock_guard<std::mutex> pass(gMixLock);
    gMixRate = rate;
    gMixChannels = channels;
    gSoundBus.assign(static_cast<size_t>(kMixBlock) * channels, 0.0f);
    gMusicBus.assign(static_cast<size_t>(kMixBlock) * channels, 0.0f);
}

void ReleaseMixer() {
    std::lock_guard<std::mutex> pass(gMixLock);
    gMixRate = kDefaultFrequency;
    gMixChannels = 0;
    gSoundBus = std::vector<float>();
    gMusicBus = std::vector<float>();
}

void PrepareVoice(Voice& v) {
    if (v.mKind == kBufferVoice) return;
    v.mWindow.assign(static_cast<size_t>(kWindowFrames) * v.mChannels, 0.0f);
    if (v.mKind == kGeneratedVoice) v.mSamples.assign(std::max(kWindowFrames, kMixBlock), 0);
}

void DeleteVoice(Voice* voice) {
    if (!voice) return;
    while (voice->mUsers.load() > 0) std::this_thread::yield();
    delete voice;
}

namespace {

// Opens the default device of the driver in use.
bool OpenOnDriver(unsigned& rate, unsigned& channels) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have;
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (gDevice == 0 || have.channels < 1 || have.freq <= 0) {
        if (gDevice) SDL_CloseAudioDevice(gDevice);
        gDevice = 0;
        return false;
    }
    rate = static_cast<unsigned>(have.freq);
    channels = have.channels;
    return true;
}

bool OpenWithSubsystem(unsigned& rate, unsigned& channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (OpenOnDriver(rate, channels)) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool FileHolds(const char* path, const char* text) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = 0;
    return std::strstr(buffer, text) != nullptr;
}

// Whether trying a driver is worth it: ALSA (also under sndio) without a
// card and JACK without a server fill standard error with their libraries'
// complaints, so they are tried only when there is something to open; the
// file and silent drivers only when chosen.
bool WorthTrying(const char* driver) {
    if (!driver) return false;
    const std::string name = driver;
    if (name == "disk" || name == "dummy" || name == "jack") return false;
    struct stat st;
    const bool alsaCard = stat("/proc/asound/cards", &st) == 0 && !FileHolds("/proc/asound/cards", "no soundcards");
    if (name == "alsa") return alsaCard;
    // sndio plays through its server or, without one, through ALSA.
    if (name == "sndio") return alsaCard || stat("/tmp/sndio", &st) == 0;
    if (name == "dsp") return stat("/dev/dsp", &st) == 0;
    return true;
}

}  // namespace

bool OpenDevice(unsigned& rate, unsigned& channels) {
    // A driver chosen by the player (SDL_AUDIODRIVER) is used as it is.
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) return OpenWithSubsystem(rate, channels);
    // Otherwise each driver that can have a device, one after another.
    const char* previous = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    const std::string kept = previous ? previous : "";
    bool opened = false;
    const int drivers = SDL_GetNumAudioDrivers();
    for (int i = 0; i < drivers && !opened; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (!WorthTrying(driver)) continue;
        const std::string name = driver;
        SDL_SetHint(SDL_HINT_AUDIODRIVER, name.c_str());
        opened = OpenWithSubsystem(rate, channels);
    }
    if (previous)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, kept.c_str());
    else
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return opened;
}

void CloseDevice() {
    if (!gDevice) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void StartDevice() {
    if (gDevice) SDL_PauseAudioDevice(gDevice, 0);
}

// Pausing SDL's device waits for a callback in progress, which may be waiting
// in a generator for a lock that the caller holds. The flag stops the mixing
// and the generator calls instead; the device plays silence meanwhile.
void RunDevice(bool run) { gRunning.store(run); }

}  // namespace Sound_Core
