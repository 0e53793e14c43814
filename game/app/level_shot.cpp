#include "game/app/level_shot.h"

#include <cstring>

#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"

namespace {
constexpr int kShotHeight = 320;
constexpr int kShotMinWidth = 480;
}  // namespace

LevelShot::~LevelShot() = default;

int LevelShotWidth() {
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const float visible = static_cast<float>(pageWidth) - marginX;
    const int width = visible > 0.0f && visible < 65536.0f ? static_cast<int>(visible) : 0;
    return width < kShotMinWidth ? kShotMinWidth : width;
}

void TakeLevelShot() { gApp.AddCPU(new LevelShot()); }

void LevelShot::Draw() {
    Kill();
    World* world = gWorld;
    if (!world) return;
    // Drawing the World draws from the cosmetic generator: the shot leaves it
    // as it found it.
    const KespRandom saved = gRand;
    Graphics& g = gApp.mGraphics;
    const int width = LevelShotWidth();
    RenderToSprite target;
    target.Go(width, kShotHeight, true, true);
    target.GoLive(true);
    g.RenderTo(target);
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // A won level is pictured as the player saw it win, not in the white
    // flash that the win starts; the flash is put back as it was.
    const float flash = world->flash;
    if (world->won) world->flash = 0.0f;
    world->Draw();
    world->flash = flash;
    g.FlushDrawBuffer();
    if (const auto* pixels = static_cast<const char*>(g.GetRenderToPixels())) {
        gLevelShot.assign(pixels, static_cast<size_t>(width) * kShotHeight * 4);
        gLevelShotWidth = width;
    }
    g.RenderTo();
    gRand = saved;
    target.Stop();
}
