// Sounds made and freed from many threads while the audio thread mixes, and
// a generator that takes a lock the main thread holds while it calls the
// service.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/audio_mixer/audio_test_support.h"

using namespace audiotest;
using namespace Sound_Core;

namespace {

// Stands in for the song synthesizer: its state is guarded by a lock that
// the main thread also takes.
struct Synth {
    std::mutex lock;
    std::atomic<unsigned> frames{0};
    double phase = 0.0;
};

void Synthesize(int16_t* samples, unsigned frames, void* user) {
    auto* synth = static_cast<Synth*>(user);
    std::lock_guard<std::mutex> hold(synth->lock);
    for (unsigned i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(synth->phase)));
        synth->phase += 0.05;
    }
    synth->frames.fetch_add(frames);
}

template <class Fn>
bool WaitFor(Fn done) {
    for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class Concurrency : public SoundTest {};

TEST_F(Concurrency, SixtySoundsLoadFromSixtyThreadsWhileTheAudioThreadMixes) {
    env.Set("SDL_AUDIODRIVER", "dummy");
    Startup();
    ASSERT_TRUE(IsStarted());
    Synth synth;
    const unsigned song = CreateDynamicSound(Synthesize, &synth);
    ASSERT_NE(song, 0u);
    SetSoundBufferMusic(song, true);
    PlaySoundBuffer(song);
    ASSERT_TRUE(WaitFor([&] { return synth.frames.load() > 0; }));

    const char* files[] = {"tone_u8.wav", "tone_s16.wav", "tone.ogg", "tone.mp3", "tone_ima.wav", "tone_f32.wav"};
    constexpr int kThreads = 60;
    std::vector<unsigned> sounds(kThreads), voices(kThreads), streams(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            const std::string path = Fixture(files[i % 6]);
            sounds[i] = LoadSound(path.c_str());
            voices[i] = GetSoundBuffer(sounds[i]);
            SetSoundBufferVolume(voices[i], 0.1f);
            SetSoundBufferLooping(voices[i], true);
            PlaySoundBuffer(voices[i]);
            if (i % 10 == 0) {
                streams[i] = LoadStreamSound(path.c_str());
                PlaySoundBuffer(streams[i]);
            }
        });
    }
    go.store(true);
    // Meanwhile the main thread holds the synthesizer's lock around its calls.
    for (int i = 0; i < 100; ++i) {
        std::lock_guard<std::mutex> hold(synth.lock);
        SetSoundBufferVolume(song, 0.5f + 0.001f * static_cast<float>(i));
        EXPECT_TRUE(IsSoundBufferPlaying(song));
        GetSoundPosition(song);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : threads) t.join();

    std::set<unsigned> distinctSounds(sounds.begin(), sounds.end());
    EXPECT_EQ(distinctSounds.size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(distinctSounds.count(0), 0u);
    EXPECT_EQ(*distinctSounds.rbegin(), static_cast<unsigned>(kThreads));
    std::set<unsigned> distinctVoices(voices.begin(), voices.end());
    for (unsigned s : streams)
        if (s) distinctVoices.insert(s);
    EXPECT_EQ(distinctVoices.size(), static_cast<size_t>(kThreads + kThreads / 10));
    EXPECT_EQ(distinctVoices.count(0), 0u);
    EXPECT_EQ(distinctVoices.count(song), 0u);
    for (unsigned v : voices) EXPECT_TRUE(IsSoundBufferPlaying(v));

    // The audio thread is still mixing: nothing deadlocked.
    const unsigned before = synth.frames.load();
    EXPECT_TRUE(WaitFor([&] { return synth.frames.load() > before; }));

    // Unloading from many threads while it mixes.
    threads.clear();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            UnloadStreamSound(streams[i]);
            UnloadSound(sounds[i]);
        });
    }
    for (std::thread& t : threads) t.join();
    for (unsigned v : voices) EXPECT_FALSE(IsSoundBufferPlaying(v));
    EXPECT_EQ(LoadSound(Fixture("tone_u8.wav").c_str()), 1u);
    // Voice 1 is the song's.
    EXPECT_EQ(GetSoundBuffer(1), 2u);
    Shutdown();
}

}  // namespace
