// The pause menu drawn over the built-in level NOVICELEVEL with the generated
// sheets into a 569 x 320 render target, read back and compared with the
// stored pictures (at most 1 apart per channel). Needs a display (run under
// Xvfb). ZTP_WRITE_GOLDEN=1 writes the frames drawn into the build's golden
// folder for a look; ZTP_UPDATE_GOLDEN=1 replaces the stored pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/app/app_services.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/page_services.h"
#include "tests/support/quad_log.h"
#include "tests/support/screen_golden.h"
#include "tests/support/world_text.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

// The application's Play sheet fonts; the page of the target.
struct PictureServices : test_world::PageServices {
    PictureServices() : PageServices(kWidth, kHeight) {}
    Font* PlayFont(int role) override { return gAppServices.PlayFont(role); }
};

class MenuScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        if (!std::filesystem::exists(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo"))
            GTEST_SKIP() << "the built-in levels are not built";
        BeginGoldenRender(g, host, kWidth, kHeight);
        gApp.mTileSheet.Load();
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mTileSheet.mLoaded);
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        gBundle_Play = &gApp.mPlaySheet;
        gBundle_Tiles = &gApp.mTileSheet;
        gApp.mTouchControls = false;
        gApp.mUseController = false;
        gRand.Seed(1);
        world = std::make_unique<World>();
        world->LoadLevel(String("data://NOVICELEVEL.nubbo"), true);
        ASSERT_NE(world->robot, nullptr);
        world->x = 0.0f;
        world->y = 0.0f;
        world->w = static_cast<float>(kWidth);
        world->h = static_cast<float>(kHeight);
        world->paused = true;
        world->flash = 0.0f;
        world->fade = 0.0f;
        world->zoom = 1.0f;
        world->messageTime = 0.0f;
        // What the robot holds when the menu opens.
        Robot& robot = *world->robot;
        robot.apps[kAppJump] = true;
        robot.apps[kAppZoom] = true;
        robot.appOrder = {4, 7};
        robot.maxHealth = 3;
        robot.crystals = 2;
        robot.apps[kAppRedKey] = true;
        world->coins = 3;
        world->coinsTotal = 12;
        menu = std::make_unique<InGameMenu>();
        menu->Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
    }
    void TearDown() override {
        menu.reset();
        world.reset();
        gApp.mTileSheet.Unload(true);
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
        gInGameMenu = nullptr;
    }

    // The level, then the menu at the fade, into a fresh target, read back.
    std::vector<unsigned char> DrawFrame(float fade) {
        menu->mFade = fade;
        return CaptureFrame(
            g, kWidth, kHeight,
            [&] {
                g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
                world->Draw();
                menu->Draw();
            },
            Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void Compare(const std::vector<unsigned char>& frame, const char* name) {
        CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name);
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    ScopedSpriteGraphics spritesScope{&gApp.mSpriteGraphics};
    PictureServices services;
    ScopedGameServices servicesScope{&services};
    std::unique_ptr<World> world;
    std::unique_ptr<InGameMenu> menu;
};

TEST_F(MenuScreenGolden, MenuOverTheLevelMatchesTheStoredPicture) {
    const std::vector<unsigned char> frame = DrawFrame(1.0f);
    Compare(frame, "menu.png");
    EXPECT_TRUE(DrawFrame(1.0f) == frame);
}

TEST_F(MenuScreenGolden, HalfFadedMenuSlidesItsButtonsIn) {
    const std::vector<unsigned char> half = DrawFrame(0.5f);
    Compare(half, "menu_half.png");
    EXPECT_FALSE(half == DrawFrame(1.0f));
}

// "RESTART LEVEL" and "QUIT LEVEL" stand clear of their round buttons, in
// both fonts they are drawn in.
TEST_F(MenuScreenGolden, SideLabelsStandClearOfTheirButtons) {
    Bundle_Play& play = gApp.mPlaySheet;
    const struct {
        const char* first;
        Sprite* button;
        KespPoint centre;
        bool left;
    } sides[] = {{"RESTART", &play.mSprite119, KespPoint(100.0f, 164.0f), true},
                 {"QUIT", &play.mSprite103, KespPoint(380.0f, 164.0f), false}};
    for (const auto& side : sides) {
        const InGameMenu::SideLabels labels =
            InGameMenu::LabelsBeside(side.first, "LEVEL", *side.button, side.centre, side.left);
        const float buttonLeft = side.centre.x - static_cast<float>(side.button->mWidth) / 2.0f;
        const float buttonRight = side.centre.x + static_cast<float>(side.button->mWidth) / 2.0f;
        ASSERT_GT(side.button->mWidth, 0);
        for (int i = 0; i < 2; ++i)
            for (Font* font : {&play.mFont8, &play.mFont5}) {
                const float width = font->GetBoundingRect(StringUTF8(labels.lines[i]), 0.0f, 0.0f, 1).w;
                ASSERT_GT(width, 20.0f);
                const float from = labels.at[i].x - width / 2.0f;
                const float to = labels.at[i].x + width / 2.0f;
                if (side.left)
                    EXPECT_LE(to, buttonLeft) << labels.lines[i];
                else
                    EXPECT_GE(from, buttonRight) << labels.lines[i];
                // Inside the page the menu's frame is centred on.
                const float shift = (static_cast<float>(kWidth) - 480.0f) / 2.0f;
                EXPECT_GE(from + shift, 0.0f) << labels.lines[i];
                EXPECT_LE(to + shift, static_cast<float>(kWidth)) << labels.lines[i];
            }
        EXPECT_EQ(labels.at[0].x, labels.at[1].x);
        EXPECT_LT(labels.at[0].y, labels.at[1].y);
    }
}

// The menu's labels as drawn, measured from the glyph pictures the fonts put
// down, against the buttons' pictures: at the page widths of the window
// sizes the game opens at (569 for 736 x 414 up to every 16:9 window, wider
// for wider windows), no label line overlaps another or a button, and every
// label lies on the page.
class MenuLabelLayout : public ::testing::Test {
protected:
    struct Line {
        KespRect ink;
        float baseline;
    };
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        BeginGoldenRender(g, host, 569, 320);
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        gBundle_Play = &gApp.mPlaySheet;
        gApp.mTouchControls = false;
        gApp.mUseController = false;
    }
    void TearDown() override {
        for (Font* font : Fonts()) font->mDrawHook = nullptr;
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
        gInGameMenu = nullptr;
    }
    static std::vector<Font*> Fonts() {
        Bundle_Play& play = gApp.mPlaySheet;
        return {&play.mFont3, &play.mFont4, &play.mFont5, &play.mFont6, &play.mFont7, &play.mFont8, &play.mFont9};
    }
    // Draws the fully shown menu on a page `width` wide: the glyphs go to
    // the label lines (not drawn), every other sprite to the quad log.
    void DrawMenu(int width, std::vector<Line>& lines) {
        struct Glyph {
            Font* font;
            KespRect ink;
            float baseline;
        };
        std::vector<Glyph> glyphs;
        for (Font* font : Fonts())
            font->mDrawHook = [this, font, &glyphs](int, KespPoint at, Font::Character* glyph) {
                const KespPoint t(std::trunc(g.mTranslation.x), std::trunc(g.mTranslation.y));
                const QuadT<KespPoint>& q = glyph->mSprite.mDrawQuad;
                const float left = std::min({q.corner[0].x, q.corner[1].x, q.corner[2].x, q.corner[3].x});
                const float right = std::max({q.corner[0].x, q.corner[1].x, q.corner[2].x, q.corner[3].x});
                const float top = std::min({q.corner[0].y, q.corner[1].y, q.corner[2].y, q.corner[3].y});
                const float bottom = std::max({q.corner[0].y, q.corner[1].y, q.corner[2].y, q.corner[3].y});
                glyphs.push_back({font, KespRect(t.x + at.x + left, t.y + at.y + top, right - left, bottom - top),
                                  t.y + at.y - glyph->mOffset.y});
                return true;
            };
        test_world::PageServices page(width, 320);
        ScopedGameServices scope(&page);
        InGameMenu menu;
        menu.Resize(0.0f, 0.0f, static_cast<float>(width), 320.0f);
        menu.mFade = 1.0f;
        menu.mFadeStep = 0.0f;
        log.quads.clear();
        menu.Draw();
        for (Font* font : Fonts()) font->mDrawHook = nullptr;
        // One draw call: glyphs of one font on one baseline, left to right.
        // The same line in its two fonts: one baseline, overlapping ink.
        std::vector<Line> calls;
        const Glyph* previous = nullptr;
        for (const Glyph& glyph : glyphs) {
            const bool next = previous && glyph.font == previous->font && glyph.baseline == previous->baseline &&
                              glyph.ink.x > previous->ink.x;
            if (next)
                calls.back().ink = calls.back().ink.Union(glyph.ink);
            else
                calls.push_back({glyph.ink, glyph.baseline});
            previous = &glyph;
        }
        for (const Line& call : calls) {
            auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
                return line.baseline == call.baseline && line.ink.Intersects(call.ink);
            });
            if (same == lines.end())
                lines.push_back(call);
            else
                same->ink = same->ink.Union(call.ink);
        }
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    QuadLog log{g};
    ScopedSpriteGraphics spritesScope{&log};
};

TEST_F(MenuLabelLayout, NoLabelOverlapsAnotherLabelOrAButton) {
    for (int width : {569, 640, 758, 1138}) {
        std::vector<Line> lines;
        DrawMenu(width, lines);
        // MAP, RESTART and LEVEL, RESUME GAME, QUIT and LEVEL, SETUP; five
        // round buttons.
        ASSERT_EQ(lines.size(), 7u) << width;
        ASSERT_EQ(log.quads.size(), 5u) << width;
        for (size_t i = 0; i < lines.size(); ++i) {
            const KespRect& a = lines[i].ink;
            EXPECT_GE(a.x, 0.0f) << width << " line " << i;
            EXPECT_GE(a.y, 0.0f) << width << " line " << i;
            EXPECT_LE(a.x + a.w, static_cast<float>(width)) << width << " line " << i;
            EXPECT_LE(a.y + a.h, 320.0f) << width << " line " << i;
            for (size_t j = i + 1; j < lines.size(); ++j)
                EXPECT_FALSE(a.Intersects(lines[j].ink))
                    << width << ": lines " << i << " and " << j << " at " << a.x << "," << a.y << " " << a.w << "x"
                    << a.h << " and " << lines[j].ink.x << "," << lines[j].ink.y << " " << lines[j].ink.w << "x"
                    << lines[j].ink.h;
            for (const QuadLog::Quad& button : log.quads) {
                const KespRect picture(button.centre.x - button.width / 2.0f, button.centre.y - button.height / 2.0f,
                                       button.width, button.height);
                EXPECT_FALSE(a.Intersects(picture))
                    << width << ": line " << i << " at " << a.x << "," << a.y << " " << a.w << "x" << a.h
                    << " and the button at " << picture.x << "," << picture.y << " " << picture.w << "x" << picture.h;
            }
        }
    }
}

}  // namespace
