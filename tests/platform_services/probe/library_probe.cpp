// library_probe FIXTURES: uses, twice each, every feature whose library the
// platform loads by name when first needed (a PNG decode, an Ogg and an MP3
// decode, a download, a keyring look-up, a collation) and prints "NAME ok" or
// "NAME failed" for each use. The platform's own lines about the libraries
// go to standard error.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/collation.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/network_core.h"
#include "engine/platform/secret_core.h"
#include "engine/platform/sound_core_internal.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Say(const char* name, bool ok) { std::printf("%s %s\n", name, ok ? "ok" : "failed"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: library_probe FIXTURES\n");
        return 2;
    }
    const std::string fixtures = argv[1];
    const std::vector<unsigned char> png = Bytes(fixtures + "/graphics/rgb3x2.png");
    const std::vector<unsigned char> ogg = Bytes(fixtures + "/audio/tone.ogg");
    const std::vector<unsigned char> mp3 = Bytes(fixtures + "/audio/tone.mp3");
    Network_Core::Startup();
    for (int round = 0; round < 2; ++round) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        Say("png", Graphics_Core::LoadImageMem_PNG(png.data(), static_cast<int>(png.size()), &pixels, &width, &height));
        delete[] pixels;
        for (const auto* sound : {&ogg, &mp3}) {
            Sound_Core::DecodedSound decoded;
            Say(sound == &ogg ? "ogg" : "mp3", Sound_Core::DecodeWhole(sound->data(), sound->size(), decoded));
        }
        // Nothing listens on port 1: the transfer fails either way, after
        // libcurl was loaded or not.
        char* data = nullptr;
        int count = 0;
        Say("download", Network_Core::Download("http://127.0.0.1:1/", &data, &count, nullptr));
        std::free(data);
        Say("keyring", Secret_Core::NewSystemBackend()->Available());
        std::vector<std::string> keys;
        Say("collation", Collation::SortKeys({"b", "a"}, keys));
    }
    Network_Core::Shutdown();
    return 0;
}
