// Frames drawn with clips cut on the CPU and several sheets in one batch
// against the same frames drawn the old way (every clip the scissor, every
// sheet switch a new batch): clipped belts, bubbles, text, gradients and
// shapes that keep the scissor, into a render target and onto the window at
// a page scale that is not a whole number. Needs a display (Xvfb).
//
// The two ways must agree to the renderer's own rounding. A cut corner is a
// new vertex: the rasteriser snaps it to its sub-pixel grid (1/256 pixel on
// Mesa's llvmpipe), which moves the texture coordinates across the cut quad
// by up to 1/256 of a texel, and a gradient's colour at a cut corner is
// rounded to a whole step; after blending a channel may differ by up to 2,
// and only in a small share of the frame. The level frame stays within 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/render_gl.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/support/page_services.h"
#include "tests/support/screen_golden.h"
#include "tests/support/world_text.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

const std::vector<std::string> kBeltsAndBubbles = {
    "######################",  //
    "#oooooo....oooo......#",  //
    "#oooooo....oooo..((..#",  //
    "#>>>>>><<<<<<>>>>>>>>#",  //
    "#......ff....oooooo..#",  //
    "#<<<<<<<<>>>>>>>>>>>>#",  //
    "######################",  //
};

struct Difference {
    int worst = 0;
    size_t differing = 0;
};

Difference Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    Difference d;
    EXPECT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int delta = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        d.worst = std::max(d.worst, delta);
        if (delta != 0) ++d.differing;
    }
    return d;
}

class BatchedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        BeginGoldenRender(g, host, kWidth, kHeight);
        tiles.Load();
        play.Load();
        ASSERT_TRUE(tiles.mLoaded);
        ASSERT_TRUE(play.mLoaded);
        world = test_world::MakeWorld(kBeltsAndBubbles, 2);
        world->x = 0.0f;
        world->y = 0.0f;
        world->w = static_cast<float>(kWidth);
        world->h = static_cast<float>(kHeight);
        world->camera = KespPoint(420.0f, 140.0f);
        world->beltPhase = 7.0f;
        world->paused = true;
        world->flash = 0.0f;
        world->fade = 0.0f;
        world->zoom = 0.9f;
        world->messageTitle = "LEVEL THREE";
        world->messageText = "MIND THE BELTS";
        world->messageTime = 10.0f;
    }
    void TearDown() override {
        g.SetBackend(nullptr);
        world.reset();
        tiles.Unload(true);
        play.Unload(true);
        g.EndRender();
    }

    // Text, sprites of both sheets and fills in clips that cut them, some of
    // them under a zoom, and shapes that only the scissor can clip.
    void DrawScene() {
        Font& font = play.mMessageFont;
        g.ScaleView(0.9f, KespPoint(240.0f, 160.0f));
        for (int k = 0; k < 6; ++k) {
            const float x = 13.3f + 71.7f * static_cast<float>(k);
            g.PushClip();
            g.Clip(x, 20.6f, 57.1f, 61.3f);
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            font.Draw("CLIP", x - 9.0f, 40.0f);
            g.SetColor(1.0f, 1.0f, 1.0f, 0.7f);
            play.mBubble.DrawScaled(x + 3.0f, 80.0f, 1.3f);
            tiles.mBeltStripA.Center(x + 50.0f, 60.0f);
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g.FillRectGradientV(x - 20.0f, 70.0f, 90.0f, 20.0f, Color(1.0f, 0.2f, 0.0f, 1.0f),
                                Color(0.0f, 0.4f, 1.0f, 0.5f));
            g.FillRectGradientH(x + 10.0f, 10.0f, 90.0f, 20.0f, Color(0.0f, 1.0f, 0.0f, 0.8f),
                                Color(1.0f, 0.0f, 1.0f, 0.3f));
            g.PopClip();
        }
        g.ScaleView(1.0f, KespPoint(240.0f, 160.0f));
        for (int k = 0; k < 5; ++k) {
            const float x = 20.5f + 93.0f * static_cast<float>(k);
            g.PushClip();
            g.Clip(x, 150.25f, 60.5f, 70.75f);
            // A diamond and a slanted line keep the scissor.
            QuadT<KespPoint> diamond(KespPoint(x + 30.0f, 130.0f), KespPoint(x + 80.0f, 185.0f),
                                     KespPoint(x - 20.0f, 185.0f), KespPoint(x + 30.0f, 240.0f));
            g.SetColor(0.3f, 0.8f, 0.9f, 0.6f);
            g.FillQuad(diamond);
            g.SetColor(1.0f, 1.0f, 0.0f, 1.0f);
            g.DrawLine(KespPoint(x - 10.0f, 140.0f), KespPoint(x + 70.0f, 230.0f), 3.0f);
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            play.mRobotBody.DrawScaled(x + 30.0f, 190.0f, 1.0f);
            tiles.mChevron.Center(x + 55.0f, 215.0f);
            font.Draw("TEXT", x - 5.0f, 170.0f);
            g.PopClip();
        }
    }

    std::vector<unsigned char> DrawTarget(GraphicsBackend& backend, const std::function<void()>& draw) {
        g.SetBackend(&backend);
        std::vector<unsigned char> frame = CaptureFrame(g, kWidth, kHeight, draw, Color(0.1f, 0.0f, 0.2f, 1.0f));
        g.SetBackend(nullptr);
        return frame;
    }

    // A frame on the window's own framebuffer, read back before it is shown.
    std::vector<unsigned char> DrawWindow(GraphicsBackend& backend, const std::function<void()>& draw) {
        g.SetBackend(&backend);
        g.BeginRender();
        g.Clear(0.1f, 0.0f, 0.2f, 1.0f);
        draw();
        g.FlushDrawBuffer();
        int viewport[4] = {0, 0, 0, 0};
        Render::GetViewport(viewport, nullptr);
        std::vector<unsigned char> frame(static_cast<size_t>(viewport[2]) * viewport[3] * 4);
        Render::ReadPixels(viewport[2], viewport[3], 0, frame.data());
        g.EndRender();
        g.BeginRender();
        g.SetBackend(nullptr);
        return frame;
    }

    App app;
    Graphics& g = app.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    test_world::PageServices services{kWidth, kHeight};
    ScopedGameServices servicesScope{&services};
    Bundle_Tiles tiles;
    Bundle_Play play;
    std::unique_ptr<World> world;
};

TEST_F(BatchedFrames, LevelWithBeltsAndBubblesMatchesTheScissorFrame) {
    for (int updates : {0, 13, 29}) {
        host.updates = updates;
        const auto draw = [&] { world->Draw(); };
        const std::vector<unsigned char> batched = DrawTarget(DefaultGraphicsBackend(), draw);
        const std::vector<unsigned char> scissor = DrawTarget(ScissorGraphicsBackend(), draw);
        ASSERT_EQ(batched.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        const Difference d = Compare(batched, scissor);
        EXPECT_LE(d.worst, 1) << "update " << updates << ", " << d.differing << " channel values differ";
        // The frame really shows belts and bubbles: it is not the clear colour alone.
        EXPECT_NE(std::count(batched.begin(), batched.end(), batched[0]), static_cast<long>(batched.size()));
    }
}

TEST_F(BatchedFrames, ClippedTextSpritesAndFillsMatchTheScissorFrame) {
    const auto draw = [&] { DrawScene(); };
    const std::vector<unsigned char> batched = DrawTarget(DefaultGraphicsBackend(), draw);
    const std::vector<unsigned char> scissor = DrawTarget(ScissorGraphicsBackend(), draw);
    const Difference d = Compare(batched, scissor);
    EXPECT_LE(d.worst, 2) << d.differing << " channel values differ";
    EXPECT_LE(d.differing, batched.size() / 50);
    CompareWithStoredPicture(batched, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, "batched_clips.png");
}

TEST_F(BatchedFrames, WindowFramesAtAFractionalPageScaleMatch) {
    // The window is larger than the page: clips snap to window pixels.
    for (int pass = 0; pass < 2; ++pass) {
        const auto draw = [&] {
            if (pass == 0)
                world->Draw();
            else
                DrawScene();
        };
        const std::vector<unsigned char> batched = DrawWindow(DefaultGraphicsBackend(), draw);
        const std::vector<unsigned char> scissor = DrawWindow(ScissorGraphicsBackend(), draw);
        ASSERT_FALSE(batched.empty());
        const Difference d = Compare(batched, scissor);
        EXPECT_LE(d.worst, pass == 0 ? 1 : 2) << "pass " << pass << ", " << d.differing << " channel values differ";
        EXPECT_LE(d.differing, batched.size() / 50);
    }
}

}  // namespace
