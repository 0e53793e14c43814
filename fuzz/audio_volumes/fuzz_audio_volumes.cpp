// The sound manager's volumes from a hostile settings file: the two entries
// are read as the application reads them, applied through the curve to a
// full-scale voice in each mixer group, saved and read back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/platform/sound_core.h"

namespace {

// 0.5 every sample: the generated voice behind each group.
void Half(int16_t* samples, unsigned frames, void*) {
    for (unsigned i = 0; i < frames; ++i) samples[i] = 16384;
}

// An application whose settings are the fuzzed file.
struct VolumeHost : HostServices {
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    float AppSettingFloat(const char* name, float fallback) override {
        return settings->GetFloat(String(name), fallback);
    }
    void SetAppSettingFloat(const char* name, float value) override { settings->SetFloat(String(name), value); }
    Settings* settings = nullptr;
};

bool Near(float back, float stored) {
    if (!std::isfinite(stored)) return !std::isnan(back);
    return std::fabs(static_cast<double>(back) - static_cast<double>(stored)) <=
           1e-6 + 1e-6 * std::fabs(static_cast<double>(stored));
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Loads the volumes from the settings, plays both groups and checks the mix.
void LoadAndMix(Audio& audio, SoundStreamDynamic& effect, SoundStreamDynamic& music) {
    audio.Load();
    Check(!std::isnan(audio.mSoundVolume) && !std::isnan(audio.mMusicVolume));
    audio.SetSoundVolume(audio.mSoundVolume);
    audio.SetMusicVolume(audio.mMusicVolume);
    const float sound = Audio::VolumeCurve(audio.mSoundVolume);
    const float tune = Audio::VolumeCurve(audio.mMusicVolume);
    Check(sound >= 0.0f && sound <= 1.0f && tune >= 0.0f && tune <= 1.0f);
    effect.Play(1.0f);
    music.Play(1.0f);
    float out[4];
    Sound_Core::MixFrames(out, 4);
    const float want = sound * 0.5f + tune * 0.5f;
    for (float sample : out) Check(sample == (want > 1.0f ? 1.0f : want));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VolumeHost host;
    SetHost(&host);
    unsetenv("ZTP_NOAUDIO");
    if (!Sound_Core::IsStarted()) Sound_Core::StartupOffline(8000, 1);

    Settings settings;
    host.settings = &settings;
    IOBuffer in;
    in.SetMemorySource(reinterpret_cast<const char*>(data), static_cast<int>(size));
    settings.Load(in);
    {
        Audio audio;
        SoundStreamDynamic effect;
        SoundStreamDynamic music;
        effect.Load(Half, nullptr);
        audio.SetMusicStream(&music);
        music.Load(Half, nullptr);
        LoadAndMix(audio, effect, music);
        const float sound = audio.mSoundVolume;
        const float tune = audio.mMusicVolume;

        // What Save writes reads back as the same volumes.
        audio.Save();
        IOBuffer saved;
        Check(settings.Save(saved));
        Settings again;
        IOBuffer back;
        back.SetMemorySource(saved.mData, saved.mSize);
        again.Load(back);
        host.settings = &again;
        audio.mSoundVolume = -7.0f;
        audio.mMusicVolume = -7.0f;
        LoadAndMix(audio, effect, music);
        // The file keeps six decimals.
        Check(Near(audio.mSoundVolume, sound) && Near(audio.mMusicVolume, tune));
        host.settings = &settings;
        settings.Reset();
        again.Reset();
    }
    host.settings = nullptr;
    return 0;
}
