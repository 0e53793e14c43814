// Synthesis speed of the music stream: three minutes of each of the
// project's songs at 48 kHz in 512-frame blocks through the stream's callback
// (goal: at most 0.9 s on one core, 200 times real time), a worst case of
// six FM channels with four-pitch chords, two noise channels and reverb 3,
// and what a level start costs for its three songs (read, prepared and
// warmed up; goal: within one 20 ms update).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/platform/sound_core.h"
#include "game/music/beepbox_stream.h"
#include "tools/song_render/song_render_lib.h"
#include "tools/song_text/song_text.h"

namespace {

std::string Song(const char* name) {
    std::string text;
    LoadSongFile(std::string(ZTP_SONGS_DIR) + "/" + name + ".song", text, nullptr);
    return text;
}

// The game's songs. Notes a bar do not tell what a song costs (an FM voice
// costs several chip voices), so every song is rendered.
const char* const kSongNames[] = {"title", "eraser", "level_sprout", "level_gears", "level_depths"};

std::string WorstCase() {
    BeepBoxSong s;
    s.InitToDefault(false);
    s.channels.Clear();
    s.pitchChannelCount = 6;
    s.noiseChannelCount = 2;
    s.barCount = 4;
    s.patternsPerChannel = 1;
    s.instrumentsPerChannel = 1;
    s.reverb = 3;
    s.loopStart = 0;
    s.loopLength = 4;
    const int parts = s.beatsPerBar * s.partsPerBeat;
    for (int c = 0; c < 8; ++c) {
        SmartPointer<BeepBoxSong::Channel> ch(new BeepBoxSong::Channel);
        ch->octave = c < 6 ? 2 : 0;
        SmartPointer<BeepBoxSong::Instrument> ins(new BeepBoxSong::Instrument);
        if (c < 6) {
            ins->SetTypeAndReset(1);
            ins->algorithm = c * 2;
            ins->feedbackType = 8;
            ins->feedbackAmplitude = 8;
            for (int o = 0; o < 4; ++o) ins->operators[o]->amplitude = 12;
        } else {
            ins->wave = c == 6 ? 1 : 4;
        }
        ch->instruments.Add(ins);
        SmartPointer<BeepBoxSong::Pattern> pattern(new BeepBoxSong::Pattern);
        for (int start = 0; start < parts; start += 2) {
            SmartPointer<BeepBoxSong::Note> note =
                BeepBoxSong::MakeNote(c < 6 ? 24.0f + static_cast<float>(c) : 4.0f, start, start + 2, 3.0f, false);
            if (c < 6)
                for (float step : {4.0f, 7.0f, 12.0f}) note->pitches.Add(24.0f + static_cast<float>(c) + step);
            pattern->notes.Add(note);
        }
        ch->patterns.Add(pattern);
        for (int b = 0; b < 4; ++b) ch->bars.Add(1);
        s.channels.Add(ch);
    }
    std::string text;
    WriteSongText(s, 6, text);
    return text;
}

void Render(benchmark::State& state, const std::string& text) {
    unsetenv("ZTP_NOAUDIO");
    Sound_Core::StartupOffline(48000, 1);
    gRand.Seed(kSongRenderSeed);
    BeepBox stream;
    if (!stream.Load(String(text.c_str()))) {
        state.SkipWithError("song refused");
        return;
    }
    const long long frames = 48000LL * 180;
    std::vector<short> block(512);
    for (auto _ : state) {
        stream.Stop();
        for (long long at = 0; at < frames; at += 512) BeepBoxCallback(block.data(), 512, &stream);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(180.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Sound_Core::Shutdown();
}

void BM_RenderThreeMinuteSong(benchmark::State& state) {
    const char* name = kSongNames[state.range(0)];
    state.SetLabel(name);
    Render(state, Song(name));
}
BENCHMARK(BM_RenderThreeMinuteSong)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_RenderWorstCase(benchmark::State& state) { Render(state, WorstCase()); }
BENCHMARK(BM_RenderWorstCase)->Unit(benchmark::kMillisecond);

void BM_LoadLevelSongs(benchmark::State& state) {
    const std::string texts[3] = {Song("level_sprout"), Song("level_gears"), Song("level_depths")};
    gRand.Seed(kSongRenderSeed);
    BeepBox streams[3];
    for (auto _ : state)
        for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(streams[i].Load(String(texts[i].c_str())));
}
BENCHMARK(BM_LoadLevelSongs)->Unit(benchmark::kMicrosecond);

}  // namespace
