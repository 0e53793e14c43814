// Markup pages from hostile bytes: the bytes go through MLBox::Preload
// (Format and Layout on this thread) in a 1-pixel and a 440-pixel box with a
// made-up pixel font, under a host whose downloads and file reads fail; then
// the page is drawn scrolled to its middle into a backend that counts. It
// must finish, whatever the page (a 4,096-byte word in the 1-pixel box too).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/kesp_font.h"
#include "engine/markup/kesp_mlbox.h"

namespace {

// Nothing can be read, written or fetched.
class FailingHost : public HostServices {
public:
    char* ReadFile(const char*, int* count) override {
        if (count) *count = 0;
        return nullptr;
    }
    char* ReadPartialFile(const char*, int) override { return nullptr; }
    bool WriteFile(const char*, const char*, int) override { return false; }
    bool DoesFileExist(const char*) override { return false; }
    bool IsDirectory(const char*) override { return false; }
    bool MakeDirectory(const char*) override { return false; }
    bool Download(const char*, char** bytes, int* count, float*) override {
        *bytes = nullptr;
        *count = 0;
        return false;
    }
    int Execute(const char*) override { return 0; }
};

class CountingBackend : public GraphicsBackend {
public:
    void DrawShape(void*, int triangles, int) override { mTriangles += triangles; }
    void DrawIndexedShape(void*, short*, int, int triangles, int) override { mTriangles += triangles; }
    long mTriangles = 0;
};

struct Rig {
    Rig() {
        app = new App();
        app->mGraphics.SetBackend(&backend);
        for (int c = 32; c < 127; ++c)
            font.SetupCharacter(c, 6, KespPoint(3.0f, -4.0f), 1, KespRect(0.0f, 0.0f, 6.0f, 8.0f), 6, 8, 6.0f, 8.0f,
                                0.0f, 0.0f);
        font.mCharHeight = 8.0f;
        font.mLineHeight = 8.0f;
    }
    App* app;
    CountingBackend backend;
    Font font;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig();
    FailingHost host;
    ScopedHost scoped(&host);
    String page;
    page.SetBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (float width : {1.0f, 440.0f}) {
        MLBox box;
        box.Resize(0.0f, 0.0f, width, 200.0f);
        box.AddFont(&rig->font, "NORMAL");
        box.AddFont(&rig->font, "LARGE");
        box.Define("#name", "Player");
        box.Preload(page);
        if (!box.ready) std::abort();
        if (!(box.mSwipeAreaSize[0] >= 0.0f && box.mSwipeAreaSize[0] <= 1000000.0f)) std::abort();
        if (!(box.mSwipeAreaSize[1] >= 0.0f && box.mSwipeAreaSize[1] <= 1000000.0f)) std::abort();
        box.mScroll.y = box.mSwipeAreaSize[1] * 0.5f;
        box.Clamp();
        rig->app->mGraphics.BeginRender();
        box.Core_Draw();
        rig->app->mGraphics.EndRender();
    }
    return 0;
}
