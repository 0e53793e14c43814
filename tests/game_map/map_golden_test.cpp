// The map over a built-in level, drawn with the generated sheets into a
// 569 x 320 render target, read back and compared with the stored picture
// (each channel at most 1 apart). Needs a display (run under Xvfb).
// ZTP_WRITE_GOLDEN=1 writes the frame into the build's golden folder for a
// look; ZTP_UPDATE_GOLDEN=1 replaces the stored picture with it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/app/in_game_menu.h"
#include "game/app/my_app.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/support/page_services.h"
#include "tests/support/screen_golden.h"
#include "tests/support/world_text.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

class MapScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
        BeginGoldenRender(g, host, kWidth, kHeight);
        tiles = std::make_unique<Bundle_Tiles>();
        play = std::make_unique<Bundle_Play>();
        tiles->Load();
        play->Load();
        ASSERT_TRUE(tiles->mLoaded);
        ASSERT_TRUE(play->mLoaded);
    }
    void TearDown() override {
        menu.reset();
        world.reset();
        if (tiles) tiles->Unload(true);
        if (play) play->Unload(true);
        tiles.reset();
        play.reset();
        gBundle_Tiles = &gApp.mTileSheet;
        gBundle_Play = &gApp.mPlaySheet;
        g.EndRender();
    }

    // The built-in level with physics 2, its left part seen as the robot's
    // walk through it leaves the map memory and the marks.
    void LoadLevel() {
        const int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = 2;
        world = std::make_unique<World>();
        gPhysicsVersionOverride = saved;
        world->musicOn = false;
        // The page's size first, as in the game: the level's message is
        // wrapped to it.
        world->x = 0.0f;
        world->y = 0.0f;
        world->w = static_cast<float>(kWidth);
        world->h = static_cast<float>(kHeight);
        world->LoadLevel(String((std::string(ZTP_BIN_ROOT) + "/data/TELEFORT.nubbo").c_str()), true);
        ASSERT_NE(world->robot, nullptr);
        Player* robot = world->robot;
        const KespPoint start = robot->position;
        for (int step = -6; step <= 1; ++step) {
            robot->position = KespPoint(start.x + static_cast<float>(step) * 400.0f, start.y);
            world->UpdateMapMemory();
        }
        robot->position = start;
        world->camera = start;
        world->paused = true;
        world->flash = 0.0f;
        world->fade = 0.0f;
        menu = std::make_unique<InGameMenu>();
        menu->x = 0.0f;
        menu->y = 0.0f;
        menu->w = static_cast<float>(kWidth);
        menu->h = static_cast<float>(kHeight);
        menu->mMapMode = true;
    }

    // The level, the menu's full dimming, then the map; read back.
    std::vector<unsigned char> DrawFrame(int updates) {
        host.updates = updates;
        return CaptureFrame(
            g, kWidth, kHeight,
            [&] {
                world->Draw();
                g.SetColor(0.0f, 0.0f, 0.0f, 0.75f);
                g.FillRect(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
                g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
                menu->DrawMap();
            },
            Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    test_world::PageServices services{kWidth, kHeight};
    ScopedGameServices servicesScope{&services};
    std::unique_ptr<Bundle_Tiles> tiles;
    std::unique_ptr<Bundle_Play> play;
    std::unique_ptr<World> world;
    std::unique_ptr<InGameMenu> menu;
};

TEST_F(MapScreenGolden, MapOverABuiltInLevelMatchesTheStoredPicture) {
    LoadLevel();
    const std::vector<unsigned char> frame = DrawFrame(4);
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, "map.png");
    // The robot square blinks: clear at update 0, so the frames differ.
    EXPECT_FALSE(DrawFrame(0) == frame);
}

}  // namespace
