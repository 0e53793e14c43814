// widget_demo PAGE [updates=N]: one page of widgets at the game's 50 updates
// per second over the game's play and dialog sheets: buttons, text, rows,
// minor, popup, console, tweak (a tweak panel; Done prints the values it
// applied and quits) or tweak-list (the same with the speed list's choices
// open). With updates=N it quits after N updates (exit 0).
// An unknown page or argument prints the usage and the pages (exit 2).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/ui/widget_pages.h"
#include "tools/widget_demo/tweak_page.h"

namespace {

// The pages this tool adds to the game's.
const char* const kTweakPages[] = {"tweak", "tweak-list", nullptr};

bool IsTweakPage(const std::string& page) { return page == kTweakPages[0] || page == kTweakPages[1]; }

class WidgetDemo : public App {
public:
    WidgetDemo() {
        mAppName = "ztp widget demo";
        mPublisher = "ztp";
        mAppVersion = "1.0";
        mUpdateRate = 50.0f;
        mPauseInBackground = false;
    }

    void Initialize() override {
        OS_Core::SetWindowName("widget demo");
        const char* fast = std::getenv("ZTP_FAST");
        mUpdateOnly = fast && *fast && std::strcmp(fast, "0") != 0;
        mGraphics.SetPageSize(569, 320);
    }

    void Load() override { mAssetLoader->Add(&mPlay); }

    void LoadComplete() override {
        mGraphics.SetPageSize(569, 320);
        mLook.Load();
        DrawNumberFrame(mGraphics, mPlus, true);
        DrawNumberFrame(mGraphics, mMinus, false);
        mLook.mNumberButtons.GuaranteeSize(2, false);
        mLook.mNumberButtons[0] = mPlus;
        mLook.mNumberButtons[1] = mMinus;
        if (IsTweakPage(mPage)) {
            TweakDemoPanel* panel = BuildTweakPage(this, 569.0f, 320.0f, &mPlay.mFont5, &mPlay.mFont8, &mPlay.mFont6,
                                                   &mTweakValues, mPage == "tweak-list");
            panel->mOnDone = [this](CPanel* p, CPanelControl*) {
                std::printf("widget_demo: applied %s\n", static_cast<TweakDemoPanel*>(p)->mApplied.c_str());
                std::fflush(stdout);
                Quit();
            };
            mBuilt = true;
            return;
        }
        mBuilt = BuildWidgetPage(mPage, this, &mLook);
        if (!mBuilt) Quit();
    }

    void Update() override {
        if (!mLoaded) return;
        ++mUpdates;
        if (mWanted > 0 && mUpdates >= mWanted) {
            // Drawn here, after the last update, so no frame timing reaches it.
            if (!IsQuit()) Shot();
            Quit();
        }
    }

    void Draw() override { mGraphics.Clear(0.03f, 0.07f, 0.12f, 1.0f); }

    // ZTP_WIDGET_SHOT=path.png: the page after the last update, the
    // update count and frame rate fixed so the picture does not depend on
    // timing.
    void Shot() {
        const char* path = std::getenv("ZTP_WIDGET_SHOT");
        if (!path || !*path || !mChildren) return;
        int pw = 0, ph = 0;
        float mx = 0.0f, my = 0.0f;
        PageAndLetterbox(pw, ph, mx, my);
        const int w = pw - static_cast<int>(mx), h = ph - static_cast<int>(my);
        const int32_t updates = mUpdateCount, fps = mFPS;
        mUpdateCount = 0;
        mFPS = 50;
        mGraphics.BeginRender();
        RenderToSprite target;
        target.Go(w, h, true, true);
        target.GoLive(true);
        mGraphics.SetTexture(-1, false);
        const KespPoint kept = mGraphics.mTranslation;
        mGraphics.RenderTo(target);
        mGraphics.Clear(0.03f, 0.07f, 0.12f, 1.0f);
        mGraphics.mTranslation = KespPoint(0.0f, 0.0f);
        mChildren->Draw();
        mGraphics.FlushDrawBuffer();
        const auto* pixels = static_cast<const unsigned char*>(mGraphics.GetRenderToPixels());
        mShotWritten = pixels && Graphics_Core::SaveImage_PNG(path, pixels, w, h);
        mGraphics.RenderTo();
        mGraphics.mTranslation = kept;
        target.Stop();
        mGraphics.EndRender();
        mUpdateCount = updates;
        mFPS = fps;
    }

    std::string mPage;
    int mWanted = 0;
    int mUpdates = 0;
    bool mBuilt = false;
    bool mShotWritten = false;
    Bundle_Play mPlay;
    Bundle_FunDialog mLook;
    RenderToSprite mPlus;
    RenderToSprite mMinus;
    TweakDemoValues mTweakValues;
};

WidgetDemo gDemo;

int Usage() {
    std::fprintf(stderr, "usage: widget_demo PAGE [updates=N]; pages:");
    for (int i = 0; kWidgetPages[i]; ++i) std::fprintf(stderr, " %s", kWidgetPages[i]);
    for (int i = 0; kTweakPages[i]; ++i) std::fprintf(stderr, " %s", kTweakPages[i]);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !(IsWidgetPage(argv[1]) || IsTweakPage(argv[1]))) return Usage();
    gDemo.mPage = argv[1];
    if (argc == 3) {
        if (std::strncmp(argv[2], "updates=", 8) != 0) return Usage();
        char* end = nullptr;
        const long n = std::strtol(argv[2] + 8, &end, 10);
        if (!end || *end || n < 1 || n > 100000000) return Usage();
        gDemo.mWanted = static_cast<int>(n);
    }
    OS_Core::Startup();
    std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
    gDemo.Go(true);
    OS_Core::Shutdown();
    std::printf("widget_demo: %s updates %d %s\n", gDemo.mPage.c_str(), gDemo.mUpdates,
                gDemo.mBuilt ? "passed" : "failed");
    return gDemo.mBuilt ? 0 : 1;
}
