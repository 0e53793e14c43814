// The dialog sheet's fonts as the dialog draws them (after the look's own
// spacing and glyph moves): for every pair of glyphs, the first one's ink ends
// at least a pixel before the second one's begins.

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

class DialogFontInk : public ::testing::Test {
protected:
    DialogFontInk() : host(ZTP_BIN_ROOT), hostScope(&host), layerScope(&layer) {}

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

TEST_F(DialogFontInk, EveryGlyphPairLeavesAGapAtTheDialogsSpacing) {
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

}  // namespace
