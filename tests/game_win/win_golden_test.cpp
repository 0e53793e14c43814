// The win screen drawn with the generated Play sheet into a 569 x 320
// render target, read back and compared with the stored pictures (at most 1
// apart per channel): half faded in over a backdrop, and fully shown with
// the highscore line. Needs a display (run under Xvfb). ZTP_WRITE_GOLDEN=1
// writes the frames into the build's golden folder for a look;
// ZTP_UPDATE_GOLDEN=1 replaces the stored pictures with them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/app/app_seams.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/app/win_game.h"
#include "tests/game_win/win_services.h"
#include "tests/support/screen_golden.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

// The fake table, with the application's own drawing of the highscore line.
struct GoldenServices : win_test::WinServices {
    void DrawHighscoreMessage(const String& text, float x, float y, float width) override {
        WinServices::DrawHighscoreMessage(text, x, y, width);
        ::DrawHighscoreMessage(text, x, y, width);
    }
};

class WinScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        BeginGoldenRender(g, host, kWidth, kHeight);
        gBundle_Play = &gApp.mPlaySheet;
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        plazaro.mCurrentLevelId = 12;
        gPlazaro = &plazaro;
        services.message = "YOUR TIME WAS SENT: 3RD PLACE";
    }
    void TearDown() override {
        gPlazaro = nullptr;
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
    }

    // A stand-in for the level behind the screen: sky, hills and ground.
    void DrawBackdrop() {
        g.SetColor(0.25f, 0.55f, 0.85f, 1.0f);
        g.FillRect(0.0f, 0.0f, static_cast<float>(kWidth), 220.0f);
        g.SetColor(0.3f, 0.65f, 0.3f, 1.0f);
        for (int i = 0; i < 5; ++i)
            g.FillRect(static_cast<float>(i) * 130.0f, 180.0f - static_cast<float>(i % 2) * 30.0f, 90.0f, 60.0f);
        g.SetColor(0.45f, 0.3f, 0.2f, 1.0f);
        g.FillRect(0.0f, 220.0f, static_cast<float>(kWidth), 100.0f);
        g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }

    std::vector<unsigned char> DrawFrame(WinGame& screen) {
        return CaptureFrame(
            g, kWidth, kHeight,
            [&] {
                DrawBackdrop();
                screen.Draw();
            },
            Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void Compare(const std::vector<unsigned char>& frame, const char* name) {
        CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name);
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    GoldenServices services;
    ScopedGameServices servicesScope{&services};
    Plazaro plazaro;
};

TEST_F(WinScreenGolden, WinScreenMatchesTheStoredPictures) {
    WinGame screen;
    // Half faded in: the backdrop shows through cover and banner.
    while (screen.mUpdates < 25) screen.Update();
    const std::vector<unsigned char> fading = DrawFrame(screen);
    Compare(fading, "win_fading.png");
    // Popped: the banner at 1.1 on black with the highscore line.
    while (screen.mUpdates < 33) screen.Update();
    const std::vector<unsigned char> shown = DrawFrame(screen);
    Compare(shown, "win_shown.png");
    EXPECT_EQ(services.drawn.size(), 2u);
    EXPECT_FALSE(fading == shown);
}

}  // namespace
