#pragma once
// The sound manager over the real offline mixer, with a fake application
// behind the host seam: its update list (the Audio joins it at Go), an
// update count, the update rate, float settings and the quit flag. Each test
// writes its sound files into a temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/kesp_audio.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/host.h"
#include "engine/foundation/object.h"
#include "engine/platform/sound_core.h"
#include "tests/support/scoped_env.h"

namespace audiorig {

// The application the sound classes see.
class FakeAudioApp : public HostServices {
public:
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    bool AppIsQuit() override { return quitting; }
    bool AddToUpdateList(Object* object) override {
        list.Add(object);
        return true;
    }
    bool RemoveFromUpdateList(Object* object) override { return list.Remove(object); }
    float AppUpdateRate() override { return rate; }
    float AppSettingFloat(const char* name, float fallback) override {
        auto it = settings.find(name);
        return it == settings.end() ? fallback : it->second;
    }
    void SetAppSettingFloat(const char* name, float value) override {
        settings[name] = value;
        saved.push_back(name);
    }

    // One application update: the update list, as the frame loop runs it.
    void Step() {
        ++updates;
        list.Update();
    }

    ObjectManager list;
    std::map<std::string, float> settings;
    std::vector<std::string> saved;
    int updates = 0;
    float rate = 50.0f;
    bool quitting = false;
};

// A 16-bit PCM WAV file of mono samples.
inline std::vector<unsigned char> MonoWav(uint32_t rate, const std::vector<int16_t>& samples) {
    std::vector<unsigned char> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(data);
    for (int16_t s : samples) put16(static_cast<uint16_t>(s));
    return out;
}

// The mixer's rate in the rigs: one application update at 50 per second is
// 960 frames.
inline constexpr unsigned kRate = 48000;
inline constexpr unsigned kUpdateFrames = kRate / 50;

// A fresh Audio (gAudioPtr points to it) over a started offline mixer of one
// channel, the fake application installed. The sound volume's gain is 1, so
// a voice's output is its sample times its volume.
class AudioRig : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-audiorig-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        env.Set("ZTP_NOAUDIO", nullptr);
        kept = gAudioPtr;
        Sound_Core::Shutdown();
        ASSERT_TRUE(Sound_Core::StartupOffline(kRate, 1));
        audio = std::make_unique<Audio>();
        audio->Go();
        gSoundDelay = 0;
    }
    void TearDown() override {
        audio.reset();
        gAudioPtr = kept;
        gSoundDelay = 0;
        Sound_Core::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // A mono WAV of n samples of the value in the temporary folder; its path
    // without the extension.
    std::string Dc(const std::string& name, int16_t value, size_t n) {
        const std::string stem = (root / name).string();
        const std::vector<unsigned char> bytes = MonoWav(kRate, std::vector<int16_t>(n, value));
        std::ofstream(stem + ".wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return stem;
    }
    String Name(const std::string& stem) { return String(stem.c_str()); }

    // Frames of mixed output (one channel).
    std::vector<float> Mix(unsigned frames) {
        std::vector<float> out(frames);
        Sound_Core::MixFrames(out.data(), frames);
        return out;
    }
    float MixOne() { return Mix(1)[0]; }

    FakeAudioApp app;
    ScopedHost host{&app};
    ScopedEnv env;
    std::filesystem::path root;
    std::unique_ptr<Audio> audio;
    Audio* kept = nullptr;
};

}  // namespace audiorig
