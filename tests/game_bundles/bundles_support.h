#pragma once
// Doubles for the sheet tests: a drawing layer whose pages are the PNG files
// (sized from their headers, no GL), files under a chosen root, and a
// present application whose Graphics takes the fill-rect sprites.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/sprites/sprite_graphics.h"

namespace bundles_test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Pages are numbered from 10 in load order; their sizes come from the PNG.
class PageLayer : public SpriteGraphics {
public:
    int LoadTextureFile(const char* name) override {
        const std::string path = Host().FixPath(name);
        std::string bytes = ReadBytes(path + ".png");
        if (bytes.size() < 24) bytes = ReadBytes(path);
        if (bytes.size() < 24) return -1;
        auto big = [&](size_t at) {
            return static_cast<int>(static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                                    static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
        };
        mSizes.push_back(IPoint(big(16), big(20)));
        mNames.push_back(name);
        return static_cast<int>(mSizes.size()) + 9;
    }
    IPoint GetTextureDimensions(int texture) override {
        const int i = texture - 10;
        return i >= 0 && i < static_cast<int>(mSizes.size()) ? mSizes[static_cast<size_t>(i)] : IPoint(0, 0);
    }
    void UnloadTexture(int texture) override { ++mUnloads; }

    std::vector<IPoint> mSizes;
    std::vector<std::string> mNames;
    int mUnloads = 0;
};

class RootHost : public HostServices {
public:
    explicit RootHost(const std::string& root) { mRoot = root; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    void ConsoleLine(const char* text) override { mLines.push_back(text); }
    std::vector<std::string> mLines;
};

}  // namespace bundles_test
