// Sprite records, copies and drawing; Image loading through the drawing layer.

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

void WriteSprite(IOBuffer& out, int width, int height, bool rotated, int points) {
    out.WriteFloat(0.25f);
    out.WriteFloat(0.5f);
    out.WriteFloat(0.25f);
    out.WriteFloat(0.125f);
    out.WriteInt(width);
    out.WriteInt(height);
    out.WriteFloat(6);
    out.WriteFloat(4);
    out.WriteFloat(1);
    out.WriteFloat(-1);
    out.WriteBool(rotated);
    out.WriteInt(points);
    for (int i = 0; i < points; ++i) {
        out.WriteFloat(static_cast<float>(i));
        out.WriteFloat(static_cast<float>(-i));
    }
}

void Rewind(IOBuffer& buffer) { buffer.mCursor = 0; }

TEST(SpriteRecord, ManualRecordBuildsQuadsAroundTheCentre) {
    IOBuffer record;
    WriteSprite(record, 8, 6, false, 2);
    Rewind(record);
    Sprite sprite;
    sprite.ManualLoad(4, record);
    EXPECT_EQ(sprite.mTexture, 4);
    EXPECT_EQ(sprite.mWidth, 8);
    EXPECT_EQ(sprite.mHeight, 6);
    // Drawn 6 x 4 around (1, -1).
    EXPECT_EQ(sprite.mDrawQuad.corner[0], KespPoint(-2, -3));
    EXPECT_EQ(sprite.mDrawQuad.corner[3], KespPoint(4, 1));
    EXPECT_EQ(sprite.mTextureQuad.corner[0], KespPoint(0.25f, 0.5f));
    EXPECT_EQ(sprite.mTextureQuad.corner[1], KespPoint(0.5f, 0.5f));
    EXPECT_EQ(sprite.mTextureQuad.corner[2], KespPoint(0.25f, 0.625f));
    ASSERT_EQ(sprite.mPoints.mSize, 2);
    EXPECT_EQ(sprite.mPoints[1], KespPoint(1, -1));
    EXPECT_EQ(record.mCursor, record.mSize);
}

TEST(SpriteRecord, RotatedSpritesTurnTheirTextureCorners) {
    IOBuffer record;
    WriteSprite(record, 8, 6, true, 0);
    Rewind(record);
    Sprite sprite;
    sprite.ManualLoad(4, record);
    EXPECT_EQ(sprite.mTextureQuad.corner[0], KespPoint(0.5f, 0.5f));
    EXPECT_EQ(sprite.mTextureQuad.corner[3], KespPoint(0.25f, 0.625f));
}

TEST(SpriteRecord, EmptySizesBuildNothingAndHugePointCountsStopAtTheEnd) {
    IOBuffer record;
    WriteSprite(record, 0, 6, false, 0);
    Rewind(record);
    Sprite sprite;
    sprite.ManualLoad(4, record);
    EXPECT_EQ(sprite.mTexture, -1);

    IOBuffer lying;
    WriteSprite(lying, 8, 8, false, 1);
    lying.mCursor = lying.mSize - 12;
    lying.WriteInt(0x7FFFFFFF);  // claims far more points than follow
    Rewind(lying);
    sprite.ManualLoad(4, lying);
    EXPECT_EQ(sprite.mTexture, 4);
    EXPECT_EQ(sprite.mPoints.mSize, 1);
}

TEST(SpriteRecord, BundleRecordsIndexThePageList) {
    Array<int> pages;
    pages.Add(11);
    pages.Add(12);
    struct Case {
        char index;
        int texture;
    } cases[] = {{1, 12}, {0, 11}, {2, -1}, {-1, -1}};
    for (const Case& c : cases) {
        IOBuffer record;
        record.WriteChar(c.index);
        WriteSprite(record, 8, 8, false, 0);
        Rewind(record);
        Sprite sprite;
        sprite.BundleLoad(0, pages, record);
        EXPECT_EQ(sprite.mTexture, c.texture);
        EXPECT_EQ(record.mCursor, record.mSize);
    }
    IOBuffer untouched;
    untouched.WriteChar(0);
    Rewind(untouched);
    Sprite sprite;
    sprite.BundleLoad(1, pages, untouched);
    EXPECT_EQ(untouched.mCursor, 0);
    EXPECT_EQ(sprite.mTexture, -1);
}

TEST(SpriteDraw, CenterBindsTranslatesAndRestores) {
    RecordingGraphics graphics;
    ScopedSpriteGraphics scope(&graphics);
    graphics.SetTranslation(KespPoint(100, 50));
    Sprite sprite;
    sprite.ManualLoad(9, KespRect(0, 0, 1, 1), 10, 10, 10, 10, 0, 0, false);
    Sprite copy = sprite;
    copy.Center(5, 6);
    ASSERT_EQ(graphics.mDrawn.size(), 1u);
    EXPECT_EQ(graphics.mDrawn[0].texture, 9);
    EXPECT_EQ(graphics.mDrawn[0].translation, KespPoint(105, 56));
    EXPECT_EQ(graphics.mDrawn[0].quad.corner[0], KespPoint(-5, -5));
    EXPECT_EQ(graphics.GetTranslation(), KespPoint(100, 50));

    sprite.DrawScaled(0, 0, 2);
    EXPECT_EQ(graphics.mDrawn[1].quad.corner[3], KespPoint(10, 10));
    EXPECT_EQ(graphics.mDrawn[1].uv.corner[3], KespPoint(1, 1));

    Sprite empty;
    empty.Center(0, 0);
    empty.DrawScaled(0, 0, 1);
    EXPECT_EQ(graphics.mDrawn.size(), 2u);
}

// Files that "exist" and the pictures their decoding gives.
class FakeFiles : public HostServices {
public:
    bool DoesFileExist(const char* path) override { return mFiles.count(path) != 0; }
    std::set<std::string> mFiles;
};

class FakeDecoder : public RecordingGraphics {
public:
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
    files.mFiles = {"images://logo.jpg", "images://logo_alpha.jpg"};
    decoder.mPictures = {{"images://logo.jpg", 200}, {"images://logo_alpha.jpg", 77}};

    EXPECT_TRUE(DoesImageExist("images://logo"));
    EXPECT_FALSE(DoesImageExist("images://other"));
    Image image;
    ASSERT_TRUE(image.Load("images://logo"));
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.mPixels[1].mR, 200);
    EXPECT_EQ(image.mPixels[1].mA, 77);

    image.ExportPNG("sandbox://out.png");
    EXPECT_EQ(decoder.mSaved, "sandbox://out.png:2x1:200");

    EXPECT_FALSE(image.Load("images://other"));
    EXPECT_EQ(image.mPixels, nullptr);
    EXPECT_EQ(image.mWidth, 0);
    decoder.mSaved.clear();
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
    ASSERT_TRUE(sprite.Load("images://ball", 8888));
    EXPECT_EQ(sprite.mTexture, 21);
    EXPECT_EQ(sprite.mWidth, 2);
    EXPECT_EQ(sprite.mDrawQuad.corner[0], KespPoint(-1, -0.5f));
    EXPECT_FALSE(sprite.Load("images://ball", 565));
    EXPECT_EQ(sprite.mTexture, -1);

    RenderToSprite target;
    EXPECT_TRUE(target.Create(64, 32));
    EXPECT_EQ(target.mTexture, 30);
    EXPECT_EQ(target.mHeight, 32);
    EXPECT_FALSE(target.Create(0, 32));
    EXPECT_EQ(target.mTexture, -1);

    SpriteBundle bundle;
    bundle.Load();
    EXPECT_EQ(bundle.mLoaded, 0);
}

}  // namespace
