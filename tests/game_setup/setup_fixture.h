#pragma once
// A home folder for the process (settings are saved there), a fake clock, the
// play sheet's control pictures on texture ids of their own and a drawing
// layer that keeps every textured quad with its texture, colour and place.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/platform/os_core_files.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/levels/game_services.h"
#include "tests/support/game_home.h"
#include "tests/support/temp_files.h"

namespace setup_test {

// Texture ids of the pictures the editor draws.
enum : int { kJoypadTexture = 26, kJumpTexture = 25, kShootTexture = 29, kRocketTexture = 27, kRocketUpTexture = 28 };
constexpr int kHandleTexture = 140;

struct DrawnQuad {
    int texture;
    Color colour;
    KespPoint centre;
    float width;
};

class QuadLayer : public GraphicsSprites {
public:
    QuadLayer() : GraphicsSprites(gApp.mGraphics) {}
    void SetTexture(int texture, bool) override { bound = texture; }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>&) override {
        const KespPoint t = GetTranslation();
        const KespPoint centre((quad.corner[0].x + quad.corner[3].x) * 0.5f + t.x,
                               (quad.corner[0].y + quad.corner[3].y) * 0.5f + t.y);
        quads.push_back({bound, GetColor(), centre, quad.corner[1].x - quad.corner[0].x});
    }
    IPoint GetTextureDimensions(int) override { return IPoint(512, 512); }
    int bound = -1;
    std::vector<DrawnQuad> quads;
};

class FakeClock : public AppPlatform {
public:
    uint32_t Tick() override { return now; }
    void Sleep(int) override {}
    void Pump() override {}
    bool WantShutdown() override { return false; }
    void RequestShutdown() override {}
    uint32_t now = 5000;
};

// The process's home folder, made once before the first test.
inline void UseTestHome() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string home = MakeTempFolder("ztp-setup-");
    ASSERT_FALSE(home.empty());
    UseGameHome(home);
    OS_Core::ResetFolderCache();
}

// A picture of w x h pixels on its own texture.
inline void MakePicture(Sprite& s, int texture, int w, int h) {
    s.ManualLoad(texture, KespRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), w, h,
                 static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, false);
}

// Fonts 8 and 5 of the play sheet with a 6-unit glyph for every printable
// character, on textures 8 and 5.
inline void MakeFonts() {
    static bool made = false;
    if (made) return;
    made = true;
    Sprite glyph8, glyph5;
    MakePicture(glyph8, 8, 4, 6);
    MakePicture(glyph5, 5, 4, 6);
    for (int c = 33; c <= 126; ++c) {
        gApp.mPlaySheet.mFont8.ManualLoad(c, glyph8, KespPoint(0.0f, 0.0f), 6.0f);
        gApp.mPlaySheet.mFont5.ManualLoad(c, glyph5, KespPoint(0.0f, 0.0f), 6.0f);
    }
}
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestHome();
        static GraphicsBackend nothing;
        gApp.mGraphics.SetBackend(&nothing);
        gApp.mGraphics.mPageSize.width = 570;
        gApp.mGraphics.mPageSize.height = 320;
        SetGameServices(&gAppServices);
        SetAppPlatform(&clock);
        for (int i = 0; i < 5; ++i) savedPositions[i] = gApp.mControlPositions[i];
        savedJoypad = gApp.mUseJoypad;
        Bundle_Play& play = gApp.mPlaySheet;
        MakePicture(play.mSprite26, kJoypadTexture, 120, 60);
        MakePicture(play.mSprite25, kJumpTexture, 60, 60);
        MakePicture(play.mSprite29, kShootTexture, 60, 60);
        MakePicture(play.mSprite27, kRocketTexture, 60, 60);
        MakePicture(play.mSprite28, kRocketUpTexture, 60, 60);
        MakePicture(play.mSprite140, kHandleTexture, 40, 30);
    }
    void TearDown() override {
        for (int i = 0; i < 5; ++i) gApp.mControlPositions[i] = savedPositions[i];
        gApp.mUseJoypad = savedJoypad;
        SetAppPlatform(nullptr);
        SetGameServices(nullptr);
    }
    // Every control somewhere of its own, far from the page's middle.
    void SpreadControls() {
        const KespPoint at[5] = {KespPoint(100.0f, 280.0f), KespPoint(520.0f, 280.0f), KespPoint(440.0f, 280.0f),
                                 KespPoint(360.0f, 280.0f), KespPoint(520.0f, 200.0f)};
        for (int i = 0; i < 5; ++i) gApp.mControlPositions[i] = at[i];
    }
    static std::string Saved(const char* name) {
        return std::string(gApp.mSettings.GetString(String(name), String("none")).c());
    }

    FakeClock clock;
    QuadLayer layer;
    ScopedSpriteGraphics scopedLayer{&layer};
    KespPoint savedPositions[5];
    bool savedJoypad = false;
};

}  // namespace setup_test
