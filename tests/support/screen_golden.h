#pragma once
// The pieces of the screen golden tests: a host over the build's bin folder,
// the hidden display, a frame drawn into a fresh render target and read back,
// and its comparison with a stored picture.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"

// Files under the given root (the build's bin folder); the update count the
// test sets.
class GoldenHost : public HostServices {
public:
    explicit GoldenHost(const char* root) { mRoot = root; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

// Starts the platform and the graphics with a hidden window, once per run.
inline void StartHiddenDisplayOnce() {
    static const bool started = [] {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        return true;
    }();
    (void)started;
}

// Starts the hidden display, then makes the host current (the display's start
// installs the platform's files; the pictures come from the host's root),
// starts the maths tables and begins rendering a w x h page.
inline void BeginGoldenRender(Graphics& g, HostServices& host, int w, int h) {
    StartHiddenDisplayOnce();
    SetHost(&host);
    gMath.Go();
    g.SetPageSize(w, h);
    g.BeginRender();
}

// Clears a fresh w x h render target to `clear`, runs `draw` into it and
// returns its pixels (RGBA, empty when they cannot be read).
inline std::vector<unsigned char> CaptureFrame(Graphics& g, int w, int h, const std::function<void()>& draw,
                                               const Color& clear) {
    RenderToSprite target;
    target.Go(w, h, true, true);
    EXPECT_TRUE(target.IsLoaded());
    target.GoLive(true);
    g.SetTexture(-1, false);
    g.RenderTo(target);
    g.Clear(clear.r, clear.g, clear.b, clear.a);
    draw();
    g.FlushDrawBuffer();
    const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
    std::vector<unsigned char> frame;
    if (pixels) frame.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    g.RenderTo();
    target.Stop();
    return frame;
}

// How far a frame may be from its stored picture: channel values more than
// `perChannel` apart may occur at most `maxDiffering` times.
struct GoldenTolerance {
    int perChannel = 1;
    size_t maxDiffering = 0;
};

// The channel values of two frames of one size more than perChannel apart;
// the largest difference goes to *worst when given.
inline size_t CountDifferingChannels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                     int perChannel, int* worst = nullptr) {
    size_t differing = 0;
    int largest = 0;
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        if (d > largest) largest = d;
        if (d > perChannel) ++differing;
    }
    if (worst) *worst = largest;
    return differing;
}

// When the frame is written into outDir for a look: only with
// ZTP_WRITE_GOLDEN=1, or on every run.
enum class GoldenLook { kOnRequest, kAlways };

// Compares a w x h frame with goldenDir/name. ZTP_UPDATE_GOLDEN=1 first
// replaces the stored picture with the frame.
inline void CompareWithStoredPicture(const std::vector<unsigned char>& frame, int w, int h,
                                     const std::string& goldenDir, const std::string& outDir, const char* name,
                                     GoldenTolerance tolerance = {}, GoldenLook look = GoldenLook::kOnRequest) {
    ASSERT_EQ(frame.size(), static_cast<size_t>(w) * h * 4);
    const std::string lookPath = outDir + "/" + name;
    const char* write = std::getenv("ZTP_WRITE_GOLDEN");
    if (look == GoldenLook::kAlways || (write && *write == '1')) {
        EXPECT_TRUE(Graphics_Core::SaveImage_PNG(lookPath.c_str(), frame.data(), w, h)) << lookPath;
    }
    const std::string stored = goldenDir + "/" + name;
    if (const char* update = std::getenv("ZTP_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(Graphics_Core::SaveImage_PNG(stored.c_str(), frame.data(), w, h)) << stored;
    }
    unsigned char* pixels = nullptr;
    int storedWidth = 0, storedHeight = 0;
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(stored.c_str(), &pixels, &storedWidth, &storedHeight)) << stored;
    const std::vector<unsigned char> expected(pixels, pixels + static_cast<size_t>(storedWidth) * storedHeight * 4);
    delete[] pixels;
    ASSERT_EQ(storedWidth, w);
    ASSERT_EQ(storedHeight, h);
    int worst = 0;
    const size_t differing = CountDifferingChannels(frame, expected, tolerance.perChannel, &worst);
    EXPECT_LE(differing, tolerance.maxDiffering)
        << "channel values more than " << tolerance.perChannel << " apart; worst " << worst << "; see " << lookPath;
}

// ImageMagick's count of pixels more than 3% apart in two picture files, or
// -1 when compare does not answer with a count.
inline long MagickDifferingPixels(const std::string& a, const std::string& b) {
    const std::string command = "compare -metric AE -fuzz 3% '" + a + "' '" + b + "' null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char text[256] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    const int status = pclose(pipe);
    text[n] = '\0';
    // Exit code 0: alike, 1: different; anything else is an error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    char* end = nullptr;
    const double count = std::strtod(text, &end);
    if (end == text) return -1;
    return static_cast<long>(count);
}
