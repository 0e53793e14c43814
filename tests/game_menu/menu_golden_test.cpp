// The pause menu drawn over the built-in level NOVICELEVEL with the generated
// sheets into a 569 x 320 render target, read back and compared with the
// stored pictures (at most 1 apart per channel). Needs a display (run under
// Xvfb). ZTP_WRITE_GOLDEN=1 writes the frames drawn into the build's golden
// folder for a look; ZTP_UPDATE_GOLDEN=1 replaces the stored pictures.

#include <gtest/gtest.h>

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

}  // namespace
