// The restart question over the first built-in level, drawn by the started
// game (hidden window, under Xvfb when there is no display) into a render
// target and compared with the stored picture within a tolerance. The level
// is loaded paused and drawn at update count 0, as the preview tool does, so
// the frame does not depend on timing. ZTP_UPDATE_GOLDEN=1 replaces the
// stored picture; every run writes the frame into the build folder for a look.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/levels/game.h"
#include "game/world/world.h"
#include "tests/support/game_home.h"
#include "tests/support/screen_golden.h"
#include "tests/support/temp_files.h"

namespace {

// Draws the world and the box into a target of the visible page in the
// next drawn frame and keeps the pixels.
class Capture : public CPU {
public:
    void Draw() override {
        if (mDone || !mWorld || !mBox) return;
        Graphics* g = G();
        if (!g) return;
        mDone = true;
        World& world = *mWorld;
        world.paused = true;
        world.flash = 0.0f;
        world.fade = 0.0f;
        world.zoom = 0.9f;
        const int32_t updates = gApp.mUpdateCount;
        gApp.mUpdateCount = 0;
        mPixels = CaptureFrame(
            *g, mWidth, mHeight,
            [&] {
                g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
                world.Draw();
                mBox->Core_Draw();
            },
            Color(0.0f, 0.0f, 0.0f, 1.0f));
        gApp.mUpdateCount = updates;
    }
    World* mWorld = nullptr;
    MsgBox* mBox = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    bool mDone = false;
    std::vector<unsigned char> mPixels;
};

bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
    const uint32_t start = OS_Core::Tick();
    while (!done()) {
        if (static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(seconds) * 1000u) return false;
        gApp.Throttle();
    }
    return true;
}

TEST(MsgBoxScreenGolden, RestartQuestionOverTheFirstLevel) {
    char folder[] = "/tmp/ztp-msgbox-golden-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    RemoveAtExit(folder);
    const std::string home = folder;
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);
    UseGameHome(home);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    for (const char* name : {"ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY", "QVX_RUN"}) unsetenv(name);

    OS_Core::Startup();
    std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
    OS_Core::SetCommandLine("ztp");
    OS_Core::SetAppName(gApp.mAppName.c());
    OS_Core::SetPublisher(gApp.mPublisher.c());
    {
        IOBuffer settings;
        settings.WriteLine("Controls.Pick=false");
        ASSERT_TRUE(settings.CommitFile("sandbox://settings.txt"));
    }
    gApp.Go(false);
    ASSERT_TRUE(RunUntil([] { return gApp.mLoaded && gApp.GetLoadComplete() >= 1.0f; }));
    ASSERT_TRUE(gApp.mPlaySheet.mBoxFrame.IsLoaded());

    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const int width = pageWidth - static_cast<int>(marginX);
    const int height = pageHeight - static_cast<int>(marginY);
    ASSERT_EQ(height, 320);

    // The level, paused from the start, as the preview tool loads it.
    gRand.Seed(1);
    auto* game = new Game();
    game->mLevelPath = String("data://NOVICELEVEL.nubbo");
    auto* world = new World();
    game->AddCPU(world);
    world->LoadLevel(String("data://NOVICELEVEL.nubbo"), true);
    ++world->mPauseCount;
    gApp.AddCPU(game);
    ASSERT_NE(world->robot, nullptr);

    auto* box = new MsgBox();
    box->GoNoThrottle(String("ARE YOU SURE YOU WANT TO RESTART THE LEVEL?!"),
                      KespPoint(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f), true);
    auto* capture = new Capture();
    capture->mWorld = world;
    capture->mBox = box;
    capture->mWidth = width;
    capture->mHeight = height;
    gApp.AddCPU(capture);
    ASSERT_TRUE(RunUntil([&] { return capture->mDone; }));
    const std::vector<unsigned char> frame = capture->mPixels;
    ASSERT_EQ(frame.size(), static_cast<size_t>(width) * height * 4);

    // Within 3 per channel, but for a few values (edges of filtered sprites).
    CompareWithStoredPicture(frame, width, height, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, "msgbox_restart.png",
                             GoldenTolerance{3, frame.size() / 1000}, GoldenLook::kAlways);

    // The picture is the box's: the dimmed page around it, the frame on it.
    const KespRect b = box->mBox;
    auto at = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * width + x) * 4]; };
    const unsigned char* corner = at(2, 2);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 140);
    const unsigned char* inside = at(static_cast<int>(b.x + b.w * 0.5f), static_cast<int>(b.y + 30.0f));
    EXPECT_GT(inside[3], 0);

    gApp.Quit();
    gApp.Stop();
    OS_Core::Shutdown();
}

}  // namespace
