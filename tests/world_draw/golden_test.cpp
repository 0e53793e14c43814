// A small level drawn with the generated sheets into a 480 x 320 render
// target, read back and compared with the stored pictures (at most 1 apart
// per channel). Needs a display (run under Xvfb). ZTP_WRITE_GOLDEN=1 writes
// the frames drawn into the build's golden folder for a look;
// ZTP_UPDATE_GOLDEN=1 replaces the stored pictures with them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/player.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/support/page_services.h"
#include "tests/support/screen_golden.h"
#include "tests/support/world_text.h"

namespace {

constexpr int kPageWidth = 480;
constexpr int kPageHeight = 320;

// Wider than the view, so that culling leaves cells out.
const std::vector<std::string> kLevel = {
    "##############################",  //
    "#..............#......o......#",  //
    "#.o..ff..(..)..#..ff..o..)...#",  //
    "#.o.........J..#......o......#",  //
    "#.o..ppp....j..#..ppp.....J..#",  //
    "#...........j..#..........j..#",  //
    "#.R.....N......#.............#",  //
    "#>>>>>#####<<<<#>>>>>>>>>>>>>#",  //
    "#~~~~~~~~~~~~~~#~~~~~~~~~~~~~#",  //
    "##############################",  //
};

// A level object or effect that draws one sheet sprite on its position.
class Sticker : public Player {
public:
    Sticker(Sprite* sprite, int k, float scale) : mSprite(sprite), mScale(scale) { kind = k; }
    void Draw() override {
        if (mSprite) mSprite->DrawScaled(position.x, position.y, mScale);
    }

private:
    Sprite* mSprite;
    float mScale;
};

class LevelGolden : public ::testing::Test {
protected:
    void SetUp() override {
        // The display's start installs the platform's files; the sheets come
        // from the build.
        BeginGoldenRender(g, host, kPageWidth, kPageHeight);
        tiles.Load();
        play.Load();
        ASSERT_TRUE(tiles.mLoaded);
        ASSERT_TRUE(play.mLoaded);
        world = MakeLevel();
    }
    void TearDown() override {
        world.reset();
        tiles.Unload(true);
        play.Unload(true);
        g.EndRender();
    }

    std::unique_ptr<World> MakeLevel() {
        auto w = test_world::MakeWorld(kLevel, 2);
        w->x = 0.0f;
        w->y = 0.0f;
        w->w = static_cast<float>(kPageWidth);
        w->h = static_cast<float>(kPageHeight);
        w->camera = KespPoint(320.0f, 200.0f);
        w->beltPhase = 5.0f;
        // A tube down column 10, left along row 5 and up column 3 (value v
        // is piece v - 1: 2 left-right, 3 top-bottom, 6 left-top, 7 right-top).
        const int width = w->gridWidth;
        w->tubeMarks = new uint8_t[static_cast<size_t>(width) * w->gridHeight]();
        auto tube = [&](int x, int y, uint8_t v) { w->tubeMarks[x + y * width] = v; };
        tube(10, 3, 3);
        tube(10, 4, 3);
        tube(10, 5, 6);
        for (int x = 4; x <= 9; ++x) tube(x, 5, 2);
        tube(3, 5, 7);
        tube(3, 4, 3);
        tube(3, 3, 3);
        w->cracks.Add(new World::CrackRecord{IPoint(6, 7), 0});
        w->cracks.Add(new World::CrackRecord{IPoint(8, 7), 1});
        w->zoings.Add(SmartPointer<World::ZoingTimer>(new World::ZoingTimer{IPoint(12, 3), -5}));
        // Objects in several layers.
        auto add = [&](ObjectManager& layer, Sprite* sprite, int kind, float x, float y, float scale) {
            Sticker* s = new Sticker(sprite, kind, scale);
            s->position = KespPoint(x, y);
            s->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
            layer.Add(s);
        };
        add(w->effectsBehindTiles, &play.mExploderFlash, 0, 260.0f, 300.0f, 2.0f);
        add(w->objects, &play.mRobotBody, kKindRobot, 100.0f, 260.0f, 1.0f);
        add(w->objects, &play.mQuorlet[0], kKindNubbo, 340.0f, 260.0f, 1.0f);
        add(w->objects, &play.mTelepadBase, kKindTelepad, 500.0f, 270.0f, 1.0f);
        add(w->effectsBehindObjects, &play.mRocketSmoke, 0, 110.0f, 240.0f, 1.5f);
        add(w->effectsFront, &play.mRadioWaves, 0, 520.0f, 150.0f, 1.0f);
        // The preview's neutral start.
        w->paused = true;
        w->flash = 0.0f;
        w->fade = 0.0f;
        w->zoom = 0.9f;
        w->messageTitle = "LEVEL THREE";
        w->messageText = "MIND THE BELTS";
        w->messageTime = 10.0f;
        return w;
    }

    // One frame into a fresh target, read back.
    std::vector<unsigned char> DrawFrame(int updates) {
        host.updates = updates;
        return CaptureFrame(
            g, kPageWidth, kPageHeight, [&] { world->Draw(); }, Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void Compare(const std::vector<unsigned char>& frame, const char* name) {
        CompareWithStoredPicture(frame, kPageWidth, kPageHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name);
    }

    App app;
    Graphics& g = app.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    test_world::PageServices services{kPageWidth, kPageHeight};
    ScopedGameServices servicesScope{&services};
    Bundle_Tiles tiles;
    Bundle_Play play;
    std::unique_ptr<World> world;
};

TEST_F(LevelGolden, NeutralStartMatchesTheStoredPicture) {
    const std::vector<unsigned char> frame = DrawFrame(0);
    Compare(frame, "level.png");
    // Drawn again: the very same bytes.
    EXPECT_TRUE(DrawFrame(0) == frame);
}

TEST_F(LevelGolden, LooksMoveWithTheUpdateCount) {
    const std::vector<unsigned char> later = DrawFrame(37);
    Compare(later, "level_37.png");
    EXPECT_FALSE(later == DrawFrame(0));
}

TEST_F(LevelGolden, UnculledFrameMatchesTheCulledOne) {
    const std::vector<unsigned char> culled = DrawFrame(0);
    gDrawEverything = true;
    gDrawCheck = true;
    const std::vector<unsigned char> everything = DrawFrame(0);
    gDrawEverything = false;
    gDrawCheck = false;
    ASSERT_EQ(culled.size(), everything.size());
    int worst = 0;
    for (size_t i = 0; i < culled.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(culled[i]) - static_cast<int>(everything[i])));
    EXPECT_LE(worst, 8);
}

// While a run is watched the caption "REPLAY  NAME" stands at the top of the
// page: its letters stay at least as far from the page's top edge as the
// timer's digits, which are read whole.
TEST_F(LevelGolden, ReplayCaptionStandsClearOfTheTopEdgeLikeTheTimer) {
    world->paused = false;
    world->messageTime = 0.0f;
    services.replayViewing = true;
    float letters = 1e9f, digits = 1e9f;
    for (Font* font : {&play.mCaptionFont, &play.mCaptionOutlineFont, &play.mMessageFont, &play.mMessageOutlineFont})
        font->mDrawHook = [&](int c, KespPoint at, Font::Character* glyph) {
            const QuadT<KespPoint>& q = glyph->mSprite.mDrawQuad;
            const float top = std::trunc(g.mTranslation.y) + at.y +
                              std::min(std::min(q.corner[0].y, q.corner[1].y), std::min(q.corner[2].y, q.corner[3].y));
            if (c >= 'A' && c <= 'Z') letters = std::min(letters, top);
            if (c >= '0' && c <= '9') digits = std::min(digits, top);
            return true;
        };
    DrawFrame(0);
    for (Font* font : {&play.mCaptionFont, &play.mCaptionOutlineFont, &play.mMessageFont, &play.mMessageOutlineFont})
        font->mDrawHook = nullptr;
    ASSERT_LT(letters, 1e9f) << "no caption drawn";
    ASSERT_LT(digits, 1e9f) << "no timer drawn";
    EXPECT_GE(letters, digits);
    EXPECT_GT(letters, 0.0f);
}

}  // namespace
