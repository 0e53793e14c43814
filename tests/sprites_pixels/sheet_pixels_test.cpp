// The test sheet made by make_sheet, loaded through SpriteBundle from
// images/ and drawn into a render target with the OpenGL renderer: sprite 3
// and one glyph of the sheet's font land on exactly the pixels their records
// say, with the page's own colours.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

// The page size, the render target and the frame indexing in ExpectExactly share these two sizes;
// drawing coordinates are compared one to one with pixels, so they must stay equal.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
const unsigned char kBackground[3] = {16, 32, 48};

// Files under the test's build folder; the application is present.
class SheetHost : public HostServices {
public:
    SheetHost() { mRoot = ZTP_SHEET_ROOT; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

// The test sheet's class: its members in record order.
class TestSheet : public SpriteBundle {
public:
    // SetUp compares against the plain Test files, so the expectations hold when IsRetina picks
    // "Test". A false result from the base Load, as on a repeated load, returns before the members
    // are read again.
    void Load() override {
        OverrideTextureSize();
        const String name = IsRetina("Test") ? String("Test@2X") : String("Test");
        if (!SpriteBundle::Load(name, true)) return;
        LoadData(name);
        if (!mData) return;
        mSprites.GuaranteeSize(12, false);
        // BundleLoad reads on through the shared data, so the order here must match the bundle:
        // twelve sprites, then the font. The Bytes reader in the tests walks the same order.
        for (int i = 0; i < 12; ++i) mSprites[i].BundleLoad(0, mPages, *mData);
        mFont.BundleLoad(0, mPages, *mData);
        UnloadData();
    }
    Array<Sprite> mSprites;
    Font mFont;
};

// One sprite entry read straight from the bytes.
struct Record {
    int page;
    float x, y, w, h;
    int width, height;
    float drawW, drawH, offX, offY;
};

// A cursor over the bundle that shares no code with the engine's loader, so the tests can check
// one against the other. Values are copied with memcpy because the records are packed and a field
// may start at an unaligned offset. Nothing checks the end of the data, and the string is held by
// reference, so it must outlive the reader.
class Bytes {
public:
    explicit Bytes(const std::string& b) : mB(b) {}
    float F() {
        float v;
        std::memcpy(&v, mB.data() + mAt, 4);
        mAt += 4;
        return v;
    }
    int I() {
        int32_t v;
        std::memcpy(&v, mB.data() + mAt, 4);
        mAt += 4;
        return v;
    }
    int S() {
        int16_t v;
        std::memcpy(&v, mB.data() + mAt, 2);
        mAt += 2;
        return v;
    }
    // A record takes at least 46 bytes: 1 for the page, 40 for the ten numbers, 1 skipped and 4
    // for the count. Fields must be read in exactly this order, as each read moves the cursor.
    Record Sprite() {
        Record r;
        r.page = static_cast<signed char>(mB[mAt++]);
        r.x = F();
        r.y = F();
        r.w = F();
        r.h = F();
        r.width = I();
        r.height = I();
        r.drawW = F();
        r.drawH = F();
        r.offX = F();
        r.offY = F();
        ++mAt;
        // I() has already moved past the count when the product is added: a count of 2 advances 4
        // bytes and then 16.
        mAt += 8 * I();
        return r;
    }
    const std::string& mB;
    size_t mAt = 0;
};

// A file that cannot be opened gives an empty string, which the size check in SetUp then catches.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SheetPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
    }
    static void TearDownTestSuite() {
        Graphics_Core::Shutdown();
        OS_Core::Shutdown();
    }

    // Draws into a 480 x 320 target and keeps its pixels.
    template <class DrawFn>
    std::vector<unsigned char> Render(DrawFn draw) {
        RenderToSprite target;
        target.Go(kWidth, kHeight, true, true);
        EXPECT_TRUE(target.IsLoaded());
        target.GoLive(true);
        g.SetTexture(-1);
        g.RenderTo(target);
        g.Clear(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
        // Nearest texels: the half-texel tweak then picks each texel of the
        // rectangle exactly once (linear filtering would blend neighbours).
        g.Filter(false);
        draw();
        // The pixels are copied while the target is still current, before RenderTo() and Stop()
        // let go of it. A null pointer leaves the result empty, and ExpectExactly fails on its
        // size.
        const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
        std::vector<unsigned char> out;
        if (pixels) out.assign(pixels, pixels + kWidth * kHeight * 4);
        g.RenderTo();
        target.Stop();
        return out;
    }

    // Every pixel of the page rectangle appears at (left, top) of the frame
    // (transparent ones as the background) and nothing else is drawn.
    void ExpectExactly(const std::vector<unsigned char>& frame, const Record& r, int left, int top) {
        // Stops before an empty or short frame is indexed; a full one is 480 * 320 * 4 = 614400
        // bytes.
        ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        int drawn = 0, expected = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* got = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
                unsigned char want[3] = {kBackground[0], kBackground[1], kBackground[2]};
                // Frame position turned into a position inside the sprite: with left 225, frame
                // column 230 is column 5 of the rectangle, read from the page at r.x + 5.
                const int sx = x - left, sy = y - top;
                if (sx >= 0 && sy >= 0 && sx < static_cast<int>(r.w) && sy < static_cast<int>(r.h)) {
                    const unsigned char* src =
                        &mPage[(static_cast<size_t>(r.y + sy) * mPageW + static_cast<size_t>(r.x + sx)) * 4];
                    // Only fully opaque texels are expected to show. A partly transparent one
                    // would be blended on screen but expected as background here, so the sheet's
                    // art needs alpha 0 or 255.
                    if (src[3] == 255) {
                        std::memcpy(want, src, 3);
                        ++expected;
                    }
                }
                // Art that used the background colour itself would count as expected but not as
                // drawn, so the two totals would differ.
                const bool background =
                    got[0] == kBackground[0] && got[1] == kBackground[1] && got[2] == kBackground[2];
                if (!background) ++drawn;
                if (std::memcmp(got, want, 3) != 0) {
                    // Caps the messages at five, while the count of wrong pixels goes on.
                    if (wrong < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1]) << ","
                                      << int(got[2]) << " not " << int(want[0]) << "," << int(want[1]) << ","
                                      << int(want[2]);
                    ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(drawn, expected);
        // Keeps an empty or fully transparent rectangle from passing as a perfect match with a
        // blank frame.
        EXPECT_GT(expected, 10);
    }

    void SetUp() override {
        g.SetPageSize(kWidth, kHeight);
        g.BeginRender();
        const std::string page = std::string(ZTP_SHEET_ROOT) + "/images/Test.png";
        unsigned char* pixels = nullptr;
        ASSERT_TRUE(Graphics_Core::LoadImage_PNG(page.c_str(), &pixels, &mPageW, &mPageH));
        // The loader hands over new[] storage; it is copied so that the fixture owns the page and
        // the buffer can be freed at once.
        mPage.assign(pixels, pixels + static_cast<size_t>(mPageW) * mPageH * 4);
        delete[] pixels;
        mBytes = ReadFile(std::string(ZTP_SHEET_ROOT) + "/images/Test.bundle");
        // Twelve records of the 46-byte minimum make 552 bytes, and the font must still follow
        // them.
        ASSERT_GT(mBytes.size(), 46u * 12);
        sheet.Load();
        ASSERT_EQ(sheet.mPages.mSize, 2);
    }
    void TearDown() override {
        sheet.Unload(true);
        g.EndRender();
    }

    // Declaration order matters: each scope is built after the object it points to and destroyed
    // before it, and the sheet goes first of all.
    SheetHost host;
    ScopedHost hostScope{&host};
    Graphics g;
    GraphicsSprites link{g};
    ScopedSpriteGraphics linkScope{&link};
    std::vector<unsigned char> mPage;
    int mPageW = 0, mPageH = 0;
    std::string mBytes;
    TestSheet sheet;
};

TEST_F(SheetPixels, SpriteThreeCentredCoversExactlyItsPixels) {
    Bytes b(mBytes);
    Record r;
    // Leaves the third record in r, which is mSprites[2] below.
    for (int i = 0; i < 3; ++i) r = b.Sprite();
    ASSERT_EQ(r.page, 0);
    // The record is trimmed and off centre: the test covers the offsets.
    ASSERT_NE(r.offX, 0.0f);
    ASSERT_NE(r.offY, 0.0f);
    Sprite& three = sheet.mSprites[2];
    ASSERT_TRUE(three.IsLoaded());
    EXPECT_EQ(three.mTexture, sheet.mPages[0]);
    const std::vector<unsigned char> frame = Render([&] { three.Center(kWidth / 2, kHeight / 2); });
    // The offset places the trimmed rectangle within the full drawing size, which is centred on
    // the point. With drawW 40 and offX 5 the left edge is 240 + (5 - 20) = 225.
    const int left = kWidth / 2 + static_cast<int>(r.offX - r.drawW / 2);
    const int top = kHeight / 2 + static_cast<int>(r.offY - r.drawH / 2);
    ExpectExactly(frame, r, left, top);
}

TEST_F(SheetPixels, AGlyphDrawsWhereFontDrawPutsIt) {
    Bytes b(mBytes);
    for (int i = 0; i < 12; ++i) b.Sprite();
    b.F();
    b.F();
    b.F();
    // Pairs of codes, each followed by a float, up to a pair of zeros that has no float after it.
    while (true) {
        const int first = b.S(), second = b.S();
        if (first == 0 && second == 0) break;
        b.F();
    }
    Record glyph{};
    float offX = 0, offY = 0;
    // Each glyph is a code, a float, two offsets and a sprite record; code 0 ends the list. If 'k'
    // is missing, glyph stays zeroed and the width check below fails.
    for (int code = b.S(); code != 0; code = b.S()) {
        b.F();
        const float gx = b.F(), gy = b.F();
        const Record r = b.Sprite();
        if (code == 'k') {
            glyph = r;
            offX = gx;
            offY = gy;
        }
    }
    ASSERT_GT(glyph.w, 0.0f);
    // The lower-case letters lie on the second page.
    ASSERT_EQ(glyph.page, 1);
    {
        const std::string page = std::string(ZTP_SHEET_ROOT) + "/images/Test-" + std::to_string(glyph.page) + ".png";
        unsigned char* pixels = nullptr;
        ASSERT_TRUE(Graphics_Core::LoadImage_PNG(page.c_str(), &pixels, &mPageW, &mPageH));
        // Replaces the first page loaded by SetUp, since ExpectExactly takes its source texels
        // from mPage.
        mPage.assign(pixels, pixels + static_cast<size_t>(mPageW) * mPageH * 4);
        delete[] pixels;
    }
    sheet.mFont.mJustify = 1;
    const std::vector<unsigned char> frame = Render([&] { sheet.mFont.Draw("k", 100, 100); });
    // The glyph's own offset is added to that of its record before the cast, so fractions are
    // summed first and truncated once.
    const int left = 100 + static_cast<int>(offX + glyph.offX - glyph.drawW / 2);
    const int top = 100 + static_cast<int>(offY + glyph.offY - glyph.drawH / 2);
    ExpectExactly(frame, glyph, left, top);
}

TEST_F(SheetPixels, ASecondLoadOnlyCounts) {
    // SetUp has already loaded the sheet, so this call returns false, raises the count to 2 and
    // leaves the page sizes as they were.
    EXPECT_FALSE(sheet.SpriteBundle::Load("Test", true));
    EXPECT_EQ(sheet.mLoadCount, 2);
    EXPECT_EQ(sheet.GetSize(0), IPoint(128, 128));
    EXPECT_EQ(sheet.GetSize(1), IPoint(128, 128));
}

}  // namespace
