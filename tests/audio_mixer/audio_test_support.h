#pragma once
// Shared pieces of the sound tests: a temporary folder, WAV writing, the
// fixtures, captured output and an offline mixer started for each test.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/sound_core.h"
#include "engine/platform/sound_core_internal.h"
#include "tests/support/scoped_env.h"

namespace audiotest {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name) { return std::string(ZTP_FIXTURES_DIR) + "/audio/" + name; }

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void Put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// A 16-bit PCM WAV file of the interleaved samples.
inline std::vector<unsigned char> MakeWav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
    std::vector<unsigned char> out;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

inline bool HaveTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A temporary folder and the sound service stopped at the end of each test.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-audio-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        env.Set("ZTP_NOAUDIO", nullptr);
        // The sound libraries a probe of the drivers loads keep their files
        // (PulseAudio's runtime link) under the home: this one, never the
        // user's.
        env.Set("HOME", made);
        env.Set("XDG_CONFIG_HOME", (root / "config").c_str());
        env.Set("XDG_RUNTIME_DIR", made);
    }
    void TearDown() override {
        Sound_Core::Shutdown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A 16-bit WAV in the temporary folder; its path.
    std::string Wav(const std::string& name, uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
        const std::string path = (root / name).string();
        WriteBytes(path, MakeWav(rate, channels, samples));
        return path;
    }
    // Mixes frames of output.
    std::vector<float> Mix(unsigned frames) {
        std::vector<float> out(static_cast<size_t>(frames) * Sound_Core::GetChannels());
        Sound_Core::MixFrames(out.data(), frames);
        return out;
    }

    fs::path root;
    ScopedEnv env;
};

}  // namespace audiotest
