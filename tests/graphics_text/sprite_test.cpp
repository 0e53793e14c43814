// Image loading through the drawing layer, and sprites made from image files.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/foundation/host.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "text_doubles.h"

namespace {

// Files that "exist" and the pictures their decoding gives.
class FakeFiles : public HostServices {
public:
    // The path must match an entry exactly, extension included, so Load succeeds only by trying
    // the right ending.
    bool DoesFileExist(const char* path) override { return mFiles.count(path) != 0; }
    std::set<std::string> mFiles;
};

// Replaces decoding, saving and texture creation with canned answers, so the image tests need
// neither real files nor a display.
class FakeDecoder : public RecordingGraphics {
public:
    // Fills a 2 x 1 picture with one byte value, so that any channel of any pixel tells which file
    // it came from. The buffer is made with new[] and handed over to the caller.
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        mDecoded.push_back(path);
        auto found = mPictures.find(path);
        if (found == mPictures.end()) return false;
        *width = 2;
        *height = 1;
        *pixels = new unsigned char[8];
        std::memset(*pixels, found->second, 8);
        return true;
    }
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override {
        mSaved = std::string(path) + ":" + std::to_string(width) + "x" + std::to_string(height) + ":" +
                 std::to_string(pixels[0]);
    }
    // Id 21 is given only for a picture 2 wide in format 8888, so seeing it proves that both
    // arrived.
    int LoadTexture(Image& image, int format) override { return image.mWidth == 2 && format == 8888 ? 21 : -1; }
    int CreateRenderer(int width, int height, bool, bool) override { return width > 0 && height > 0 ? 30 : -1; }

    std::map<std::string, unsigned char> mPictures;
    std::vector<std::string> mDecoded;
    std::string mSaved;
};

TEST(ImageFiles, LoadTriesTheExtensionsAndTakesAlphaFromACompanion) {
    FakeFiles files;
    ScopedHost host(&files);
    FakeDecoder decoder;
    ScopedSpriteGraphics scope(&decoder);
    // Only .jpg files exist, so the name without an extension has to be tried with more than one
    // ending.
    files.mFiles = {"images://logo.jpg", "images://logo_alpha.jpg"};
    decoder.mPictures = {{"images://logo.jpg", 200}, {"images://logo_alpha.jpg", 77}};

    EXPECT_TRUE(DoesImageExist("images://logo"));
    EXPECT_FALSE(DoesImageExist("images://other"));
    Image image;
    ASSERT_TRUE(image.Load("images://logo"));
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.mPixels[1].mR, 200);
    // Alpha comes from the companion file (77), while the colour channels keep the 200 of the main
    // picture.
    EXPECT_EQ(image.mPixels[1].mA, 77);

    image.ExportPNG("sandbox://out.png");
    EXPECT_EQ(decoder.mSaved, "sandbox://out.png:2x1:200");

    EXPECT_FALSE(image.Load("images://other"));
    // A failed load also drops the picture held before, so no stale pixels remain.
    EXPECT_EQ(image.mPixels, nullptr);
    EXPECT_EQ(image.mWidth, 0);
    decoder.mSaved.clear();
    // An empty image must not reach the decoder, whose SaveImagePNG reads pixels[0].
    image.ExportPNG("sandbox://none.png");
    EXPECT_TRUE(decoder.mSaved.empty());
}

TEST(ImageFiles, SpriteLoadMakesItsOwnTexture) {
    FakeFiles files;
    ScopedHost host(&files);
    FakeDecoder decoder;
    ScopedSpriteGraphics scope(&decoder);
    files.mFiles = {"images://ball.png"};
    decoder.mPictures = {{"images://ball.png", 1}};
    Sprite sprite;
    ASSERT_TRUE(sprite.Load("images://ball", 8888, true));
    EXPECT_EQ(sprite.mTexture, 21);
    EXPECT_TRUE(sprite.mOwnsTexture);
    EXPECT_EQ(sprite.mWidth, 2);
    // The quad is centred on the origin: a 2 x 1 picture starts at minus half its size.
    EXPECT_EQ(sprite.mDrawQuad.corner[0], KespPoint(-1, -0.5f));
    // A missing file gives an empty picture: no texture, nothing to draw.
    Sprite missing;
    missing.Load("images://none", 8888, true);
    EXPECT_EQ(missing.mTexture, -1);
    EXPECT_EQ(missing.mWidth, 0);
}

}  // namespace
