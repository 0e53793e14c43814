// Renders a song offline through the game's song reader and synthesizer:
//   song_render [--rate HZ] [--seamless] [--serial N] IN OUT
// IN is a song source (".song") or a file of song text. OUT ends in ".wav"
// (16-bit mono PCM), ".ogg" (Ogg Vorbis with the stream serial N, default 1)
// or ".raw" (16-bit mono samples). The render holds the bars before the loop
// and the loop once; --seamless renders a loop from bar 0 twice and keeps the
// second pass, so that the file loops without a seam. --rate sets the
// synthesizer's rate (default 44100). Prints "SONG RENDERED FRAMES RATE".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/foundation/text_match.h"
#include "engine/platform/sound_core.h"
#include "tools/song_render/song_render_lib.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: song_render [--rate HZ] [--seamless] [--serial N] IN OUT\n");
    return 2;
}

bool Number(const char* text, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(text, &end, 0);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long rate = 44100, serial = 1;
    bool seamless = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--seamless") == 0) {
            seamless = true;
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            if (!Number(argv[++i], rate) || rate < 8000 || rate > 192000) return Usage();
        } else if (std::strcmp(argv[i], "--serial") == 0 && i + 1 < argc) {
            if (!Number(argv[++i], serial) || serial > 0x7fffffffUL) return Usage();
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    const std::string in = argv[i], outPath = argv[i + 1];
    if (!Utils::EndsWith(outPath, ".wav") && !Utils::EndsWith(outPath, ".ogg") && !Utils::EndsWith(outPath, ".raw"))
        return Usage();

    // The synthesizer runs at the sound service's rate: an offline service
    // (no device) gives it the rate asked for.
    unsetenv("ZTP_NOAUDIO");
    if (rate != Sound_Core::kDefaultFrequency && !Sound_Core::StartupOffline(static_cast<unsigned>(rate), 1)) {
        std::fprintf(stderr, "song_render: rate %lu refused\n", rate);
        return 1;
    }
    std::string text, error;
    std::vector<int16_t> samples;
    if (!LoadSongFile(in, text, &error) || !RenderSong(text, seamless, samples, &error)) {
        std::fprintf(stderr, "song_render: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (Utils::EndsWith(outPath, ".wav")) {
        bytes = EncodeWav(samples, static_cast<unsigned>(rate));
    } else if (Utils::EndsWith(outPath, ".ogg")) {
        if (!EncodeOgg(samples, static_cast<unsigned>(rate), static_cast<uint32_t>(serial), bytes)) {
            std::fprintf(stderr, "song_render: the Vorbis encoder refused its settings\n");
            return 1;
        }
    } else {
        bytes.resize(samples.size() * 2);
        for (size_t k = 0; k < samples.size(); ++k) {
            bytes[2 * k] = static_cast<uint8_t>(samples[k]);
            bytes[2 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[k]) >> 8);
        }
    }
    const std::string temporary = outPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "song_render: cannot write %s\n", outPath.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "song_render: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("SONG RENDERED %zu %lu\n", samples.size(), rate);
    Sound_Core::Shutdown();
    return 0;
}
