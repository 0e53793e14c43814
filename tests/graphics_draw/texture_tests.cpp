// Texture files, uploads, unloading, multitexture units, filtering and shaders.

#include <set>
#include <string>

#include "engine/foundation/host.h"
#include "engine/graphics/kesp_shader.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"
#include "tests/graphics_draw/graphics_fixture.h"

using TextureTest = GraphicsTest;

namespace {

// Files that exist, by their virtual path.
class FakeFiles : public HostServices {
public:
    bool DoesFileExist(const char* path) override { return files.count(path) != 0; }
    std::set<std::string> files;
};

// Decodes every image as one opaque pixel.
class OnePixelImages : public SpriteGraphics {
public:
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        // The path is recorded so that a test can tell which of several files was chosen; the
        // pixels are the same for each.
        loaded.push_back(path);
        *pixels = new unsigned char[4]{1, 2, 3, 255};
        *width = 1;
        *height = 1;
        return true;
    }
    std::vector<std::string> loaded;
};

}  // namespace

TEST_F(TextureTest, ReducedFilesAreChosenBySaveVideoMemory) {
    struct Case {
        const char* name;
        std::set<std::string> files;
        bool save;
        // 0 is a full upload, 1 is 565 and 2 is 4444, the same numbers the plain upload calls
        // record.
        int format;
        const char* file;
    };
    const Case cases[] = {
        {"full image, saving off", {"images://tiles.png", "images://4444-tiles.png"}, false, 0, "images://tiles.png"},
        {"full image, saving on",
         {"images://tiles.png", "images://4444-tiles.png"},
         true,
         2,
         "images://4444-tiles.png"},
        {"only 565", {"images://565-tiles.png"}, false, 1, "images://565-tiles.png"},
        {"only 565, saving on", {"images://565-tiles.png"}, true, 1, "images://565-tiles.png"},
        {"4444 before 565", {"images://565-tiles.png", "images://4444-tiles.png"}, true, 2, "images://4444-tiles.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles host;
        host.files = c.files;
        ScopedHost hostGuard(&host);
        OnePixelImages images;
        ScopedSpriteGraphics imageGuard(&images);
        // The recorder outlives the cases, so the formats of the last one must go before counting
        // again.
        core.uploadFormats.clear();
        g.mSaveVideoMemory = c.save;

        EXPECT_GE(g.LoadTexture(String("images://tiles")), 0);
        ASSERT_EQ(core.uploadFormats.size(), 1u);
        EXPECT_EQ(core.uploadFormats[0], c.format);
        ASSERT_EQ(images.loaded.size(), 1u);
        EXPECT_EQ(images.loaded[0], c.file);
    }
}

TEST_F(TextureTest, MissingImageUploadsNothingUseful) {
    FakeFiles host;
    ScopedHost hostGuard(&host);
    g.LoadTexture(String("images://nothing"));
    // With no file at all there is still one upload, in the full format.
    ASSERT_EQ(core.uploadFormats.size(), 1u);
    EXPECT_EQ(core.uploadFormats[0], 0);
}

TEST_F(TextureTest, UploadsTakeTheGraphicsLock) {
    Image image(2, 2);
    g.LoadTexture565(image);
    // The renderer's upload must stay between lock and unlock.
    std::vector<std::string> expected = {"ThreadLock", "LoadTexture", "ThreadUnlock"};
    EXPECT_EQ(core.calls, expected);
    EXPECT_EQ(core.uploadFormats, std::vector<int>({1}));
    g.LoadTexture4444(image);
    g.LoadTexture(image);
    EXPECT_EQ(core.uploadFormats, std::vector<int>({1, 2, 0}));
}

TEST_F(TextureTest, UnloadingTheBoundTextureFlushesItsQuadsFirstAndForcesARebind) {
    QuadT<KespPoint> q = Square(0, 0, 4), uv = Square(0, 0, 1);
    g.SetTexture(5);
    g.DrawTexturedQuad(q, uv);
    g.UnloadTexture(5);
    ASSERT_EQ(core.DrawCount(), 1);
    // The waiting quads still need texture 5, so they must be drawn before it is gone.
    EXPECT_LT(core.IndexOf("draw:indexed"), core.IndexOf("UnloadTexture"));
    // After the unload, -2 stands for an unknown binding. It differs from -1, no texture, and from
    // a real id, so whatever is set next is bound again, even the same number 5.
    EXPECT_EQ(g.mTexture, -2);
    EXPECT_EQ(core.boundTextures.back(), -1);

    g.SetTexture(5);
    EXPECT_EQ(core.boundTextures.back(), 5);
    g.SetTexture(-2);  // -2 is never a real id, so it binds too
    EXPECT_EQ(core.boundTextures.back(), -2);
}

TEST_F(TextureTest, UnloadingAnotherTextureKeepsTheBatchAndBinding) {
    g.SetTexture(5);
    g.FillRect(0, 0, 1, 1);
    g.UnloadTexture(8);
    // An id of -1 never reaches the renderer, which is why only one unload is counted.
    g.UnloadTexture(-1);
    EXPECT_EQ(core.CountOf("UnloadTexture"), 1);
    EXPECT_EQ(g.mVertexCount, 4);
}

TEST_F(TextureTest, MultitextureRebindsOnlyWhenChangedOrForced) {
    g.SetMultiTexture(1, 4);
    g.SetMultiTexture(1, 4);
    EXPECT_EQ(core.CountOf("SetMultiTexture"), 1);
    g.SetMultiTexture(1, 4, true);
    EXPECT_EQ(core.CountOf("SetMultiTexture"), 2);
    g.SetMultiTextureZ(1, 4);
    // The Z variant leaves the remembered texture at -1, so the same texture 4 must be bound again
    // after it. Together the two calls take the count from 2 to 4.
    EXPECT_EQ(g.mMultiTexture[1], -1);
    g.SetMultiTexture(1, 4);
    EXPECT_EQ(core.CountOf("SetMultiTexture"), 4);
    g.SetMultiTexture(9, 4);  // no such unit
    EXPECT_EQ(core.CountOf("SetMultiTexture"), 4);
}

TEST_F(TextureTest, FilterUnlessZoomedKeepsTheFilteringOfAZoomedPage) {
    core.zoomed = true;
    // The second argument keeps the current filter when the page is zoomed; without it, the same
    // request goes through.
    g.Filter(false, true);
    EXPECT_TRUE(g.mFilter);
    EXPECT_EQ(core.CountOf("Filter"), 0);
    g.Filter(false);
    EXPECT_FALSE(g.mFilter);
    EXPECT_EQ(core.CountOf("Filter"), 1);
}

TEST_F(TextureTest, TextureSizeIsZeroUntilTheRendererAnswers) {
    core.sizes[3] = {64, 16};
    EXPECT_EQ(g.GetTextureDimensions(3), IPoint(64, 16));
    EXPECT_EQ(g.GetTextureDimensionsF(3), KespPoint(64, 16));
    EXPECT_EQ(g.GetTextureDimensions(4), IPoint(0, 0));
}

namespace {
class CountingShader : public Shader {
public:
    void Load() override {
        ++loads;
        mLoaded = true;
    }
    int loads = 0;
};
}  // namespace

TEST_F(TextureTest, ShaderGoesLiveOnceAndAgainOnlyWhenDirty) {
    CountingShader shader;
    int goLive = 0;
    shader.mGoLiveCallback = [&goLive](Shader*) { ++goLive; };
    g.FillRect(0, 0, 1, 1);
    g.SetShader(&shader);
    // The waiting rectangle belongs to the old shader and is drawn before the switch.
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(shader.loads, 1);
    EXPECT_EQ(goLive, 1);
    g.SetShader(&shader);
    EXPECT_EQ(goLive, 1);
    // A colour change marks the live shader dirty. That is why setting the same shader again now
    // calls the callback, which it did not do a moment ago.
    g.SetColor(1, 0, 0, 1);
    g.SetShader(&shader);
    EXPECT_EQ(goLive, 2);
    EXPECT_EQ(shader.mDirty, 0u);
    // The shader is local to the test while g lives on in the fixture, so it is detached before it
    // goes away.
    g.SetShader(nullptr);
    EXPECT_EQ(g.mShader, nullptr);
}

TEST_F(TextureTest, ShaderDataGoesToEveryStageThatUsesItsSlot) {
    Shader shader;
    // Bit 14 of the mask stands for slot 0 and bit 17 for slot 1. The matching entries of mSlot
    // are 12 and 13.
    shader.mStages[0].mMask = 0x20000;  // slot 1
    shader.mStages[0].mSlot[13] = 41;
    shader.mStages[1].mMask = 0x4000;  // slot 0 only
    shader.mStages[1].mSlot[12] = 42;
    g.SetShaderData(1, 1, 2, 3, 4);  // no shader yet: stored only
    EXPECT_EQ(g.mShaderData[1][3], 4.0f);
    g.mShader = &shader;
    Forget();
    g.SetShaderData(1, 5, 6, 7, 8);
    g.SetShaderData(3, 0, 0, 0, 0);  // no such slot
    // Only the first stage uses slot 1, so there is one call, to its entry 41; the 42 of the other
    // stage never appears.
    EXPECT_EQ(core.calls, std::vector<std::string>({"SetShaderGlobal_Float:41:4:8.000000"}));
    g.mShader = nullptr;
}
