// The sound manager's own work per application update: a play dropped after
// walking a full pool of busy voices, and one step of an update list of
// faders, echoes and delayed plays.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/platform/sound_core.h"
#include "tests/support/temp_files.h"

namespace {

// A one-second 16-bit mono WAV of a constant; its path without extension.
std::string WriteLongSound() {
    const std::string folder = MakeTempFolder("ztp-audio-manager-bench-");
    const std::string stem = (folder.empty() ? std::string("/tmp") : folder) + "/long";
    std::ofstream out(stem + ".wav", std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    const uint32_t frames = 48000;
    out.write("RIFF", 4);
    put(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(48000, 4);
    put(96000, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) put(4000, 2);
    return stem;
}

void BM_PlayWithFullPool(benchmark::State& state) {
    unsetenv("ZTP_NOAUDIO");
    Sound_Core::StartupOffline(48000, 2);
    {
        Audio audio;
        Sound sound;
        sound.Load(String(WriteLongSound().c_str()), 10);
        for (int i = 0; i < 10; ++i) sound.Play(0.1f);
        for (auto _ : state) {
            sound.Play(0.1f);
            benchmark::DoNotOptimize(sound.mVoices.mCount);
        }
    }
    Sound_Core::Shutdown();
}
BENCHMARK(BM_PlayWithFullPool);

void BM_AudioUpdate(benchmark::State& state) {
    unsetenv("ZTP_NOAUDIO");
    Sound_Core::StartupOffline(48000, 2);
    {
        Audio audio;
        Sound sound;
        sound.Load(String(WriteLongSound().c_str()), 10);
        std::vector<SoundStream> streams(22);
        // 64 objects that stay on the list: faders that never reach an end,
        // echoes and delayed plays that never come due.
        for (SoundStream& stream : streams) new SoundStreamFader(&stream, 0.5f, 0.0f);
        for (int i = 0; i < 21; ++i) new SoundEcho(&sound, 1.0f, 1.0e30f, 0.5f, 3, 0.25f);
        for (int i = 0; i < 21; ++i) new SoundDelayed(&sound, 1.0f, 0.5f, INT_MAX);
        for (auto _ : state) {
            audio.Update();
            benchmark::DoNotOptimize(audio.mUpdateList.mCount);
        }
        audio.mUpdateList.Free();
    }
    Sound_Core::Shutdown();
}
BENCHMARK(BM_AudioUpdate);

// An application that is running (ambient sounds rest while it quits).
class RunningApp : public HostServices {
public:
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

void BM_AmbientUpdates(benchmark::State& state) {
    unsetenv("ZTP_NOAUDIO");
    RunningApp app;
    ScopedHost host(&app);
    Sound_Core::StartupOffline(48000, 2);
    {
        Audio audio;
        SoundLoop hiss;
        SoundLoop throb;
        const std::string stem = WriteLongSound();
        hiss.Load(String(stem.c_str()));
        throb.Load(String(stem.c_str()));
        AmbientSound a;
        AmbientSound b;
        a.mLoop = &hiss;
        b.mLoop = &throb;
        for (auto _ : state) {
            a.mRequest = 0.5f;
            a.Update();
            b.Update();
            benchmark::DoNotOptimize(a.mPrevious);
        }
    }
    Sound_Core::Shutdown();
}
BENCHMARK(BM_AmbientUpdates);

}  // namespace
