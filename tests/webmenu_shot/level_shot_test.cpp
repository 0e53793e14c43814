#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/sprite_graphics.h"
#include "game/app/level_shot.h"
#include "game/app/my_app.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"
#include "tests/support/screen_golden.h"
#include "tests/support/world_text.h"

namespace {

// A World that draws a red band over its top ten rows and takes cosmetic
// draws as a level's effects do; its flash whitens all of it, as a level's
// does.
class BandWorld : public World {
public:
    void Draw() override {
        for (int i = 0; i < 5; ++i) gRand.Get(100);
        Graphics& g = gApp.mGraphics;
        g.SetColor(1.0f, 0.0f, 0.0f, 1.0f);
        g.FillRect(0.0f, 0.0f, 2000.0f, 10.0f);
        if (flash != 0.0f) {
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g.FillRect(0.0f, 0.0f, 2000.0f, 400.0f);
        }
    }
};

class MenuLevelShot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        BeginGoldenRender(gApp.mGraphics, host, 400, 320);
        gApp.mGraphics.mLetterbox.x = 0.0f;
        world = std::make_unique<BandWorld>();
        gWorld = world.get();
        gLevelShot.clear();
        gLevelShotWidth = 0;
    }
    void TearDown() override {
        gWorld = nullptr;
        gApp.mGraphics.EndRender();
        gLevelShot.clear();
        gLevelShotWidth = 0;
    }
    // One shot drawn as the app draws it.
    void Shoot() {
        LevelShot shot;
        shot.Draw();
        EXPECT_TRUE(shot.IsKilled());
    }
    // The pixel's RGBA bytes in the shot.
    std::string Pixel(int x, int y) const {
        return gLevelShot.substr((static_cast<size_t>(y) * gLevelShotWidth + x) * 4, 4);
    }

    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    ScopedSpriteGraphics spritesScope{&gApp.mSpriteGraphics};
    test_world::RecordingServices services;
    ScopedGameServices servicesScope{&services};
    std::unique_ptr<BandWorld> world;
};

TEST_F(MenuLevelShot, ANarrowPageGivesA480WideShotTopRowFirst) {
    Shoot();
    ASSERT_EQ(gLevelShotWidth, 480);
    ASSERT_EQ(gLevelShot.size(), 480u * 320u * 4u);
    const std::string red("\xff\x00\x00\xff", 4), black("\x00\x00\x00\xff", 4);
    for (int x : {0, 200, 479}) {
        EXPECT_EQ(Pixel(x, 0), red) << x;
        EXPECT_EQ(Pixel(x, 9), red) << x;
        EXPECT_EQ(Pixel(x, 10), black) << x;
        EXPECT_EQ(Pixel(x, 319), black) << x;
    }
}

TEST_F(MenuLevelShot, AWidePageLessItsLetterboxSetsTheWidth) {
    gApp.mGraphics.mPageSize.width = 660;
    gApp.mGraphics.mLetterbox.x = 60.0f;
    EXPECT_EQ(LevelShotWidth(), 600);
    Shoot();
    EXPECT_EQ(gLevelShotWidth, 600);
    EXPECT_EQ(gLevelShot.size(), 600u * 320u * 4u);
}

TEST_F(MenuLevelShot, TheCosmeticGeneratorGoesOnAsIfNoShotWasTaken) {
    gRand.Seed(7);
    KespRandom expected = gRand;
    Shoot();
    ASSERT_FALSE(gLevelShot.empty());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(gRand.Get(1000), expected.Get(1000)) << i;
}

// A won level's shot is taken in the win's flash: it shows the level as the
// player saw it win, and the flash goes on as it was. A flash of a level in
// play (a brick smashed as it paused) is what the player saw.
TEST_F(MenuLevelShot, AWonLevelIsPicturedWithoutTheWinsFlash) {
    const std::string red("\xff\x00\x00\xff", 4), black("\x00\x00\x00\xff", 4), white("\xff\xff\xff\xff", 4);
    const struct {
        bool won;
        float flash;
        std::string top, below;
    } cases[] = {
        {true, 1.0f, red, black},
        {true, 0.3f, red, black},
        {false, 0.75f, white, white},
        {false, 0.0f, red, black},
    };
    for (const auto& c : cases) {
        world->won = c.won;
        world->flash = c.flash;
        Shoot();
        ASSERT_EQ(gLevelShot.size(), 480u * 320u * 4u);
        EXPECT_EQ(Pixel(100, 5), c.top) << c.won << " " << c.flash;
        EXPECT_EQ(Pixel(100, 200), c.below) << c.won << " " << c.flash;
        EXPECT_EQ(world->flash, c.flash);
        EXPECT_EQ(world->won, c.won);
    }
}

TEST_F(MenuLevelShot, WithoutAWorldTheLastShotStays) {
    gLevelShot = "last";
    gLevelShotWidth = 1;
    gWorld = nullptr;
    Shoot();
    EXPECT_EQ(gLevelShot, "last");
    EXPECT_EQ(gLevelShotWidth, 1);
}

}  // namespace
