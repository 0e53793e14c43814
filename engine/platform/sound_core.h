#pragma once
// Sound_Core: the platform's sound service. A small float mixer on SDL's
// audio callback plays voices in two groups, sounds and music, each with its
// own volume. Sounds are decoded whole into float frames (WAV, Ogg Vorbis,
// MP3); stream voices decode their file while they play; generated voices ask
// a function for 16-bit mono samples on the audio thread.
//
// Sound numbers are 1..1023 and voice numbers 1..4095; 0 means none. Any
// thread may make and free sounds and voices. The audio thread never calls a
// generator while it holds the lock that guards the slot tables, and FreeVoice
// returns only once the audio thread has let go of the voice.
//
// Without a device, or with ZTP_NOAUDIO set, the service stays stopped: every
// maker answers 0, every other call does nothing and GetFrequency answers
// 44100.

#include <cstdint>

namespace Sound_Core {

constexpr int kSoundSlots = 1024;
constexpr int kVoiceSlots = 4096;
constexpr unsigned kDefaultFrequency = 44100;

// Fills frames 16-bit mono samples at the voice's rate. Runs on the audio thread.
using Generator = void (*)(int16_t* samples, unsigned frames, void* user);

struct Voice;

void Startup();
void Shutdown();
bool IsStarted();

unsigned LoadSound(const char* path);
void UnloadSound(unsigned sound);
unsigned GetSoundBuffer(unsigned sound);
unsigned LoadStreamSound(const char* path);
unsigned CreateDynamicSound(Generator generator, void* user);
void UnloadStreamSound(unsigned voice);
void FreeVoice(unsigned voice);
// Puts a prepared voice into the first free slot; takes ownership (a voice
// that finds no slot is released). Its number, or 0.
unsigned AddVoice(Voice* voice);

void PlaySoundBuffer(unsigned voice);
void StopSoundBuffer(unsigned voice);
bool IsSoundBufferPlaying(unsigned voice);
void SetSoundBufferVolume(unsigned voice, float volume);
void SetSoundBufferPitch(unsigned voice, float pitch);
void SetSoundBufferLooping(unsigned voice, bool looping);
void SetSoundBufferMusic(unsigned voice, bool music);
void SetSoundPosition(unsigned voice, float seconds);
float GetSoundPosition(unsigned voice);

unsigned GetFrequency();
void SetGlobalMusicVolume(float volume);
void SetGlobalSoundVolume(float volume);
void Pause(bool pause);
void Multitasking(bool foreground);

// ---- the mixer without a device (tests, tools) ----
// Starts the service at the given rate and channel count without opening a
// device; MixFrames then produces the output. False when already started,
// with ZTP_NOAUDIO set, or for a rate or channel count out of range.
bool StartupOffline(unsigned rate, unsigned channels);
// Mixes frames interleaved output frames of the running service into out
// (frames x channel count floats, every one written). Silence when stopped.
void MixFrames(float* out, unsigned frames);
// Output channels of the running service (0 when stopped).
unsigned GetChannels();

}  // namespace Sound_Core
