// The music streams with a real audio thread: a std::thread runs the mixer in
// 512-frame blocks over three song voices while the main thread loads,
// unloads, plays, stops, fades, sets volumes and destroys streams. Nothing
// may deadlock (the label's timeout), and every mixed sample stays finite
// and within the mixer's range.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/platform/sound_core.h"
#include "game/music/beepbox_stream.h"
#include "tests/support/scoped_env.h"
#include "tests/support/song_model.h"

namespace {

// Gives the text of a small song that depends only on the variant, so the three streams play
// different material. The variant sets the reverb, the first channel's instrument type and its
// lower pitch: variant 2 gives reverb 2, type 0 and a note of 26 and 31.
std::string ThreadSong(int variant) {
    BeepBoxSong s;
    music_test::MakeEmptySong(s, 2, 1, 4);
    s.tempo = 14;
    s.reverb = variant % 4;
    music_test::Ins(s, 0).SetTypeAndReset(variant % 2);
    music_test::AddNote(music_test::Pat(s, 0, 0), {24.0f + static_cast<float>(variant), 31}, 0, 8);
    music_test::AddNote(music_test::Pat(s, 1, 0), {12}, 8, 32);
    music_test::AddNote(music_test::Pat(s, 2, 0), {4}, 0, 4);
    for (int c = 0; c < 3; ++c) music_test::AllBars(s, c, 1);
    return music_test::SongText(s);
}

TEST(BeepBoxThreads, MixerThreadAgainstMainThreadChanges) {
    ScopedEnv env;
    env.Set("ZTP_NOAUDIO", nullptr);
    ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
    gRand.Seed(11);
    const std::string songs[3] = {ThreadSong(0), ThreadSong(1), ThreadSong(2)};
    std::unique_ptr<BeepBox> streams[3];
    for (int i = 0; i < 3; ++i) {
        streams[i] = std::make_unique<BeepBox>();
        streams[i]->mMusic.store(true);
        ASSERT_TRUE(streams[i]->Load(String(songs[i].c_str())));
        streams[i]->Play(1.0f);
    }

    // Only the main thread writes done, and only the audio thread writes the other two. A bad
    // sample is just noted there and judged after the join.
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> bad{false};
    std::thread audio([&] {
        // 512 frames of the two channels asked for at start-up, so 1024 floats per block.
        std::vector<float> out(512 * 2);
        while (!done.load()) {
            Sound_Core::MixFrames(out.data(), 512);
            for (float s : out)
                if (!std::isfinite(s) || s < -1.0f || s > 1.0f) bad.store(true);
            blocks.fetch_add(1);
        }
    });

    KespRandom random;
    random.Seed(5);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int step = 0;
    while (std::chrono::steady_clock::now() < until) {
        const int i = random.Get(3);
        BeepBox& stream = *streams[i];
        // The fixed seed makes the order of operations repeat from run to run, while their timing
        // against the mixer still varies.
        switch (random.Get(9)) {
            case 0:
                stream.Load(String(songs[random.Get(3)].c_str()));
                break;
            case 1:
                stream.Unload();
                break;
            case 2:
                stream.Play(0.5f + 0.5f * static_cast<float>(random.Get(2)));
                break;
            case 3:
                stream.Stop();
                break;
            case 4:
                stream.SetVolume(static_cast<float>(random.Get(5)) * 0.25f);
                break;
            case 5:
                Sound_Core::SetGlobalMusicVolume(static_cast<float>(random.Get(5)) * 0.25f);
                break;
            case 6:
                stream.FadeOut(0.1f);
                break;
            case 7: {
                // Destroyed while the mixer may be inside its generator.
                streams[i] = std::make_unique<BeepBox>();
                // The reference taken before the switch names the destroyed stream by now, so this
                // case goes through streams[i]. The new stream is built before the old one is
                // destroyed, so for a moment both exist.
                streams[i]->mMusic.store(true);
                streams[i]->Load(String(songs[i].c_str()));
                streams[i]->Play(1.0f);
                break;
            }
            default:
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                break;
        }
        ++step;
    }
    // The audio thread has to be joined before the streams and the mixer go away, and the flags
    // are final only after that.
    done.store(true);
    audio.join();
    for (auto& stream : streams) stream.reset();
    Sound_Core::Shutdown();
    EXPECT_FALSE(bad.load());
    // Guards against a test that passes because one side hardly ran: 100 blocks of 512 frames are
    // about 1.07 seconds of sound at 48000 Hz.
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(step, 100);
}

}  // namespace
