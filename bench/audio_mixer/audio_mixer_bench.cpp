// The mixer's pass over 64 voices, and the decode of a three-minute Ogg.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/sound_core.h"
#include "engine/platform/sound_core_internal.h"

namespace {

// Measures two separate costs of the sound core: mixing many voices into a buffer and decoding a
// compressed file held in memory. Each benchmark makes its own input in a temporary folder before
// its loop and removes it afterwards. The mixing one needs the core started offline, then a loaded
// sound, then playing voices; its loop asks for frames directly. The decoding one works on bytes
// alone and starts no core.
std::string TempFolder() {
    // A writable array, because mkdtemp puts the chosen name over the X characters in place.
    char pattern[] = "/tmp/ztp-audio-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

// A 16-bit mono WAV of a 440 Hz tone.
std::string WriteTone(const std::string& folder, uint32_t rate, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    const std::string path = folder + "/tone.wav";
    std::ofstream out(path, std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
        // Lowest byte first, as WAV requires, whatever the byte order of the machine.
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    // Two bytes for each mono sample, so 44,100 frames make 88,200 bytes.
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, so 88,200 data bytes give 88,236.
    put(36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(data, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(data));
    return path;
}

void BM_Mix64VoicesOf1024StereoFrames(benchmark::State& state) {
    unsetenv("ZTP_NOAUDIO");
    Sound_Core::StartupOffline(48000, 2);
    const std::string folder = TempFolder();
    // 44.1 kHz sources, so every voice is resampled.
    const unsigned sound = Sound_Core::LoadSound(WriteTone(folder, 44100, 44100).c_str());
    for (int i = 0; i < 64; ++i) {
        const unsigned v = Sound_Core::GetSoundBuffer(sound);
        // The source lasts one second; without looping the voices would run out and later passes
        // would have less to mix.
        Sound_Core::SetSoundBufferLooping(v, true);
        // 64 voices at 1/64 add up to the level of one voice at full volume.
        Sound_Core::SetSoundBufferVolume(v, 1.0f / 64.0f);
        // Pitches run from 1.00 to 1.63, so the voices step through the shared source at different
        // rates.
        Sound_Core::SetSoundBufferPitch(v, 1.0f + 0.01f * static_cast<float>(i));
        Sound_Core::SetSoundBufferMusic(v, i % 2 == 0);
        Sound_Core::PlaySoundBuffer(v);
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        Sound_Core::MixFrames(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    Sound_Core::Shutdown();
    // The file goes first, since rmdir removes only an empty folder.
    std::remove((folder + "/tone.wav").c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_Mix64VoicesOf1024StereoFrames)->Unit(benchmark::kMicrosecond);

void BM_DecodeThreeMinuteOgg(benchmark::State& state) {
    const std::string folder = TempFolder();
    const std::string ogg = folder + "/long.ogg";
    const std::string make =
        "sox -D -n -r 44100 -c 2 -b 16 -t wav - synth 180 sine 440 sine 660 vol 0.5 2>/dev/null | "
        "oggenc -Q -q 3 -o '" +
        ogg + "' - 2>/dev/null";
    // The status of a pipeline is that of its last command, here oggenc.
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("needs sox and oggenc");
        return;
    }
    std::ifstream in(ogg, std::ios::binary);
    // The whole file is read before the loop, so disk access is not part of the measured time.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        // A new result for each pass, so its allocation and release count towards the decode time.
        Sound_Core::DecodedSound sound;
        if (!Sound_Core::DecodeWhole(bytes.data(), bytes.size(), sound)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(sound.mFrames.data());
    }
    std::remove(ogg.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_DecodeThreeMinuteOgg)->Unit(benchmark::kMillisecond);

}  // namespace
