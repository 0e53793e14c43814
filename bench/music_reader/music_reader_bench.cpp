// What a level start costs the main thread for its music: reading song text
// (writer-made songs of 4 and 8 channels with 64 patterns each), building
// the tables, and the band-noise drum wave. Up to three songs with their
// drum waves must fit one update (20 ms at 50 updates per second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_config.h"
#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

namespace {

// A full song: every pattern of every channel filled with short notes,
// chords and bends.
std::string MakeSong(const char* layout) {
    KespRandom random;
    random.Seed(7);
    auto range = [&](int lo, int hi) { return lo + random.Get(hi - lo + 1); };
    BeepBoxSong song;
    if (!song.Load(String(layout))) return "";
    int parts = song.beatsPerBar * song.partsPerBeat;
    for (int c = 0; c < song.channels.mCount; ++c) {
        BeepBoxSong::Channel& ch = *song.channels[c];
        bool pitch = c < song.pitchChannelCount;
        for (int b = 0; b < ch.bars.mSize; ++b) ch.bars.mData[b] = range(1, song.patternsPerChannel);
        float base = pitch ? 12.0f * static_cast<float>(ch.octave) : 0.0f;
        for (int p = 0; p < ch.patterns.mCount; ++p) {
            BeepBoxSong::Pattern& pattern = *ch.patterns[p];
            for (int part = 0; part < parts;) {
                int length = range(1, std::min(3, parts - part));
                float first = base + static_cast<float>(range(0, pitch ? 24 : 11));
                SmartPointer<BeepBoxSong::Note> note = BeepBoxSong::MakeNote(first, part, part + length, 3.0f, false);
                if (pitch && range(0, 2) == 0) note->pitches.Add(first + 7.0f);
                pattern.notes.Add(note);
                part += length;
            }
        }
    }
    std::string text;
    WriteSongText(song, 6, text);
    return text;
}

void BM_ReadSongText(benchmark::State& state) {
    const char* layout = state.range(0) == 4 ? "#6n31i0j_g__a7r1o3210" : "#6n62i0j_g__a7r1o44332210";
    std::string text = MakeSong(layout);
    if (text.empty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    String song(text.c_str());
    for (auto _ : state) {
        BeepBoxSong read;
        bool ok = read.Load(song);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadSongText)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_BuildConfig(benchmark::State& state) {
    for (auto _ : state) {
        BeepBoxConfig config;
        benchmark::DoNotOptimize(config.sineWave.mData);
    }
}
BENCHMARK(BM_BuildConfig)->Unit(benchmark::kMicrosecond);

void BM_DrumWaveBandNoise(benchmark::State& state) {
    gRand.Seed(1);
    for (auto _ : state) {
        state.PauseTiming();
        BeepBoxConfig* config = new BeepBoxConfig;
        state.ResumeTiming();
        benchmark::DoNotOptimize(config->GetDrumWave(4).mData);
        state.PauseTiming();
        delete config;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrumWaveBandNoise)->Unit(benchmark::kMillisecond);

}  // namespace
