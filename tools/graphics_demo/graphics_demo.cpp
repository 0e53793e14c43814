// Opens an 800 x 600 window with a 400 x 300 page and a letterbox margin of
// (40, 20), and draws frames for the given number of seconds (default 3).
//
//   graphics_demo [seconds]

#include <cstdlib>
#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

// The corners run row by row, (x, y), (x + w, y), (x, y + h), (x + w, y + h), not around the edge.
// Page and texture quads both come from here, so their corners pair up.
QuadT<KespPoint> Rect(float x, float y, float w, float h) {
    return QuadT<KespPoint>(KespPoint(x, y), KespPoint(x + w, y), KespPoint(x, y + h), KespPoint(x + w, y + h));
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0, and then no frame is drawn.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    OS_Core::Startup();
    OS_Core::SetWindowName("graphics demo");
    Settings settings;
    SetGraphicsSettings(&settings);
    settings.SetIPoint("Graphics.Resolution", IPoint(800, 600));
    Graphics g;
    g.Go();
    g.SetPageSize(400, 300);
    g.mLetterbox = KespPoint(40, 20);

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    const std::string picture = std::string(ZTP_FIXTURES_DIR) + "/graphics/rgba4x2.png";
    // -1 marks a texture that was not loaded. The draw loop skips it, so the demo still runs
    // without the picture.
    int textures[3] = {-1, -1, -1};
    if (Graphics_Core::LoadImage_PNG(picture.c_str(), &pixels, &w, &h)) {
        textures[0] = g.LoadTexture8888(w, h, pixels);
        textures[1] = g.LoadTexture565(w, h, pixels);
        textures[2] = g.LoadTexture4444(w, h, pixels);
        // All three loads read this one buffer, so it is freed only after the last.
        delete[] pixels;
    }
    QuadT<KespPoint> uv = Rect(0, 0, 1, 1);

    const uint32_t start = OS_Core::Tick();
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
    // 4294967290 to 10 is 16.
    while (OS_Core::Tick() - start < static_cast<uint32_t>(seconds) * 1000u && !OS_Core::WantShutdown()) {
        OS_Core::Pump();
        g.BeginRender();
        g.Clear(0.25f, 0.3f, 0.45f, 1.0f);
        // The picture area: 360 x 280 page units.
        g.SetColor(0.9f, 0.9f, 0.2f, 1.0f);
        g.FillRect(10, 10, 100, 60);
        g.FillRectGradientH(120, 10, 230, 60, Color(1, 0, 0, 1), Color(0, 0, 1, 1));
        g.SetColor(1, 1, 1, 1);
        g.Filter(false);
        for (int i = 0; i < 3; ++i) {
            if (textures[i] < 0) continue;
            g.SetTexture(textures[i]);
            // Left edges fall at x = 10, 125 and 240, 15 units apart.
            QuadT<KespPoint> q = Rect(10.0f + 115.0f * static_cast<float>(i), 90, 100, 50);
            g.DrawTexturedQuad(q, uv);
        }
        g.SetTexture(-1);
        g.Clip(10, 160, 160, 100);
        g.SetColor(0.2f, 0.8f, 0.3f, 1.0f);
        // Larger than the clip rectangle on purpose, so that the clip decides the visible edges.
        g.FillRect(0, 150, 400, 200);
        g.Clip();
        g.SetColor(1.0f, 1.0f, 1.0f, 0.5f);
        g.FillRect(120, 180, 230, 80);
        g.EndRender();
        g.Show();
        OS_Core::Sleep(20);
    }
    g.Stop();
    // The registered pointer refers to a local of main, so it is cleared before that local goes
    // away.
    SetGraphicsSettings(nullptr);
    OS_Core::Shutdown();
    return 0;
}
