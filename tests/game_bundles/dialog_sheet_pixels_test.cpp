// The dialog sheet's pictures read from its generated page: the fonts as the
// dialog draws them (after the look's own spacing and glyph moves), and the
// pieces that frames and separators stretch.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bundles_support.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/bundle_sounds.h"

using namespace bundles_test;

namespace {

// Where a glyph's ink lies, in pixels from the pen (right end exclusive).
struct Ink {
    int code = 0;
    float left = 0.0f;
    float right = 0.0f;
    float advance = 0.0f;
    Font::Character* glyph = nullptr;
};

class DialogSheetPixels : public ::testing::Test {
protected:
    DialogSheetPixels() : host(ZTP_BIN_ROOT), hostScope(&host), layerScope(&layer) {}

    void SetUp() override {
        const std::string path = std::string(ZTP_BIN_ROOT) + "/images/FunDialog.png";
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << path;
        page = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        if (page) SDL_FreeSurface(page);
    }

    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= page->w || y >= page->h) return 0;
        const uint8_t* p = static_cast<const uint8_t*>(page->pixels) + y * page->pitch + x * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    // The page rectangle of a sprite packed unturned.
    SDL_Rect OnPage(const Sprite& s) {
        const float k = layer.KludgeTexels();
        const KespPoint a = s.mTextureQuad.corner[0], b = s.mTextureQuad.corner[3];
        SDL_Rect r;
        r.x = static_cast<int>(std::lround(a.x * static_cast<float>(page->w) - k));
        r.y = static_cast<int>(std::lround(a.y * static_cast<float>(page->h) - k));
        r.w = static_cast<int>(std::lround((b.x - a.x) * static_cast<float>(page->w) + k * 0.5f));
        r.h = static_cast<int>(std::lround((b.y - a.y) * static_cast<float>(page->h) + k * 0.5f));
        return r;
    }

    int Alpha(int x, int y) const {
        if (x < 0 || y < 0 || x >= page->w || y >= page->h) return 0;
        return static_cast<const uint8_t*>(page->pixels)[y * page->pitch + x * 4 + 3];
    }

    // The ink of every glyph of the font with ink, measured on the page.
    std::vector<Ink> Glyphs(Font& font) {
        std::vector<Ink> out;
        const float k = layer.KludgeTexels();
        for (int code = font.mLowChar; code <= font.mHighChar; ++code) {
            Font::Character* glyph = font.GetCharacterPtr(code, false);
            if (!glyph || !glyph->mSprite.IsLoaded()) continue;
            const Sprite& s = glyph->mSprite;
            const KespPoint uvTopLeft = s.mTextureQuad.corner[0];
            const KespPoint uvTopRight = s.mTextureQuad.corner[1];
            EXPECT_EQ(uvTopLeft.y, uvTopRight.y) << "glyph " << code << " is packed turned";
            const int x0 = static_cast<int>(std::lround(uvTopLeft.x * static_cast<float>(page->w) - k));
            const int y0 = static_cast<int>(std::lround(uvTopLeft.y * static_cast<float>(page->h) - k));
            // The packed (trimmed) part of the picture.
            const KespPoint uvBottomLeft = s.mTextureQuad.corner[2];
            const int w =
                static_cast<int>(std::lround((uvTopRight.x - uvTopLeft.x) * static_cast<float>(page->w) + k * 0.5f));
            const int h =
                static_cast<int>(std::lround((uvBottomLeft.y - uvTopLeft.y) * static_cast<float>(page->h) + k * 0.5f));
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    if (Alpha(x0 + x, y0 + y) > 0) {
                        if (first < 0) first = x;
                        last = x;
                    }
            if (first < 0) continue;
            // Drawn by its centre at the pen plus the glyph's offset.
            const float quadLeft = glyph->mOffset.x + s.mDrawQuad.corner[0].x;
            const float scale = (s.mDrawQuad.corner[1].x - s.mDrawQuad.corner[0].x) / static_cast<float>(w);
            Ink ink;
            ink.code = code;
            ink.left = quadLeft + static_cast<float>(first) * scale;
            ink.right = quadLeft + static_cast<float>(last + 1) * scale;
            ink.advance = glyph->mAdvance;
            ink.glyph = glyph;
            out.push_back(ink);
        }
        return out;
    }

    App app;
    RootHost host;
    ScopedHost hostScope;
    PageLayer layer;
    ScopedSpriteGraphics layerScope;
    SDL_Surface* page = nullptr;
};

TEST_F(DialogSheetPixels, EveryGlyphPairLeavesAGapAtTheDialogsSpacing) {
    Bundle_Sounds sounds;
    Bundle_FunDialog dialog;
    dialog.Load();
    const std::pair<const char*, Font*> fonts[] = {
        {"mTitleFont", &dialog.mTitleFont}, {"mWidgetFont", &dialog.mWidgetFont}, {"mValueFont", &dialog.mValueFont}};
    for (const auto& [name, font] : fonts) {
        const std::vector<Ink> glyphs = Glyphs(*font);
        // Letters, digits and punctuation of the dialog's labels.
        ASSERT_GE(glyphs.size(), 90u) << name;
        int overlaps = 0;
        for (const Ink& a : glyphs)
            for (const Ink& b : glyphs) {
                const float pen = a.advance + font->mExtraSpacing + a.glyph->Kern(b.code);
                const float gap = pen + b.left - a.right;
                if (gap < 1.0f && ++overlaps <= 5)
                    ADD_FAILURE() << name << ": \"" << static_cast<char>(a.code) << static_cast<char>(b.code)
                                  << "\" leaves " << gap << " px between the glyphs";
            }
        EXPECT_EQ(overlaps, 0) << name;
    }
}

// The group frame is drawn as its upper-left quarter mirrored into the other
// corners and stretched from its last column and row; the separator as its
// left end mirrored and stretched from its last column. Those columns and rows
// must read as the plain edge: each repeats its neighbour, so no border or
// corner mark is stretched or mirrored into the middle of a row.
TEST_F(DialogSheetPixels, StretchedPiecesEndInTheirPlainEdge) {
    Bundle_Sounds sounds;
    Bundle_FunDialog dialog;
    dialog.Load();
    const std::pair<const char*, const Sprite*> pieces[] = {{"mGroupFrame", &dialog.mGroupFrame},
                                                            {"mGroupSeparator", &dialog.mGroupSeparator}};
    for (const auto& [name, sprite] : pieces) {
        ASSERT_TRUE(sprite->IsLoaded()) << name;
        ASSERT_EQ(sprite->mTextureQuad.corner[0].y, sprite->mTextureQuad.corner[1].y) << name;
        const SDL_Rect r = OnPage(*sprite);
        ASSERT_EQ(r.w, sprite->mWidth) << name << " is trimmed";
        ASSERT_GE(r.w, 8) << name;
        for (int y = 0; y < r.h; ++y)
            EXPECT_EQ(Pixel(r.x + r.w - 1, r.y + y), Pixel(r.x + r.w - 2, r.y + y))
                << name << " last column, row " << y;
    }
    const SDL_Rect frame = OnPage(dialog.mGroupFrame);
    ASSERT_EQ(frame.h, dialog.mGroupFrame.mHeight);
    for (int x = 0; x < frame.w; ++x)
        EXPECT_EQ(Pixel(frame.x + x, frame.y + frame.h - 1), Pixel(frame.x + x, frame.y + frame.h - 2))
            << "mGroupFrame last row, column " << x;
}

}  // namespace
