#pragma once
// Shared pieces of the image tests: a folder of real files behind the
// virtual paths, the platform's decoders behind the drawing seam, and small
// picture helpers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"

// The default files under a fresh temporary root, recording every existence
// question.
class FolderHost : public HostServices {
public:
    FolderHost() {
        char pattern[] = "/tmp/sprites_image_XXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made ? made : "/tmp";
        // The PNG writer makes no folders.
        for (const char* folder : {"images://", "sandbox://", "scratch://"}) MakeDirectory(folder);
    }
    ~FolderHost() override {
        std::error_code ignored;
        if (mRoot != "/tmp") std::filesystem::remove_all(mRoot, ignored);  // never the fallback
    }
    bool DoesFileExist(const char* path) override {
        mAsked.push_back(path);
        return HostServices::DoesFileExist(path);
    }
    // The file's bytes ("" when missing).
    std::string Read(const char* path) {
        int count = 0;
        char* bytes = ReadFile(path, &count);
        std::string text = bytes ? std::string(bytes, static_cast<size_t>(count)) : std::string();
        delete[] bytes;
        return text;
    }
    bool Write(const char* path, const std::string& bytes) {
        return WriteFile(path, bytes.data(), static_cast<int>(bytes.size()));
    }
    bool Exists(const char* path) { return HostServices::DoesFileExist(path); }

    std::vector<std::string> mAsked;
};

// The platform's decoders and PNG writer, recording each decode.
class PlatformImages : public SpriteGraphics {
public:
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        mDecoded.push_back(std::string("png:") + path);
        return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
    }
    bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) override {
        mDecoded.push_back(std::string("jpg:") + path);
        return Graphics_Core::LoadImage_JPG(path, pixels, width, height);
    }
    bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) override {
        mDecoded.push_back(std::string("gif:") + path);
        return Graphics_Core::LoadImage_GIF(path, pixels, width, height);
    }
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override {
        mSaved.push_back(path);
        Graphics_Core::SaveImage_PNG(path, pixels, width, height);
    }
    bool Query(const char* what) override { return mKludgeRGBA && Graphics_Core::Query(what) != 0; }

    bool mKludgeRGBA = true;
    std::vector<std::string> mDecoded;
    std::vector<std::string> mSaved;
};

// The four bytes of one pixel as ints, first to fourth.
struct Px {
    int b0, b1, b2, b3;
    bool operator==(const Px& o) const { return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && b3 == o.b3; }
};

inline std::ostream& operator<<(std::ostream& out, const Px& p) {
    return out << "(" << p.b0 << ", " << p.b1 << ", " << p.b2 << ", " << p.b3 << ")";
}

inline Px PixelOf(Image& image, int x, int y) {
    const ImagePixel* p = image.GetPixelPtr(x, y);
    return Px{p->mR, p->mG, p->mB, p->mA};
}

inline void SetBytes(Image& image, int x, int y, Px value) {
    ImagePixel* p = image.GetPixelPtr(x, y);
    p->mR = static_cast<uint8_t>(value.b0);
    p->mG = static_cast<uint8_t>(value.b1);
    p->mB = static_cast<uint8_t>(value.b2);
    p->mA = static_cast<uint8_t>(value.b3);
}

// Every pixel set to one value.
inline void Fill(Image& image, Px value) {
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x) SetBytes(image, x, y, value);
}

// A w x h picture whose bytes tell the position: (x * 10 + 1, y * 10 + 2, x + y * w, 255).
inline void MakeNumbered(Image& image, int w, int h) {
    image.MakeBlank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetBytes(image, x, y, Px{x * 10 + 1, y * 10 + 2, x + y * w, 255});
}

// Keeps gNullPixel as it was before the test.
class NullPixelGuard {
public:
    NullPixelGuard() : mSaved(gNullPixel) {}
    ~NullPixelGuard() { gNullPixel = mSaved; }

private:
    ImagePixel mSaved;
};
