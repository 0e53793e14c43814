// The Graphics object: start-up from the settings, resolution and page size,
// the window notice and the letterbox bars.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/kesp_settings.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "tests/graphics_core/gl_test_support.h"
#include "tests/graphics_draw/recording_backend.h"

namespace {

class GraphicsObject : public GLTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so the mode list and desktop size saved below are the ones
        // in place after start-up.
        GLTest::SetUp();
        SetGraphicsSettings(&settings);
        savedModes = Graphics_Core::gResolutionList;
        savedDesktop[0] = Graphics_Core::gDesktopWidth;
        savedDesktop[1] = Graphics_Core::gDesktopHeight;
    }
    void TearDown() override {
        // The settings are a member of this fixture and die with it, so they are detached from the
        // graphics code first. The globals below outlive the test and would otherwise carry its
        // invented desktop into later ones.
        SetGraphicsSettings(nullptr);
        Graphics_Core::gResolutionList = savedModes;
        Graphics_Core::gDesktopWidth = savedDesktop[0];
        Graphics_Core::gDesktopHeight = savedDesktop[1];
        GLTest::TearDown();
    }
    // The fallback (-9, -9) marks a missing key. It must differ from (-1, -1) and (0, 0), which
    // the tests store as real values.
    IPoint StoredResolution() { return settings.GetIPoint("Graphics.Resolution", IPoint(-9, -9)); }

    Settings settings;
    Array<Array<int>> savedModes;
    int savedDesktop[2] = {0, 0};
};

// Adds a count of Show calls to the draws that the recording backend collects.
struct ShowRecorder : RecordingBackend {
    void Show() override { ++shows; }
    int shows = 0;
};

TEST_F(GraphicsObject, WithoutAStoredResolutionStartsAt1024x768Windowed) {
    // A missing key and a stored (-1, -1) must lead to the same start, so both go through the same
    // checks.
    for (bool storeMinusOne : {false, true}) {
        settings.Reset();
        if (storeMinusOne) settings.SetIPoint("Graphics.Resolution", IPoint(-1, -1));
        Graphics g;
        g.Go();
        EXPECT_EQ(StoredResolution(), IPoint(1024, 768)) << storeMinusOne;
        EXPECT_FALSE(settings.GetBool("Graphics.Fullscreen", false));
        EXPECT_FALSE(g.mFullscreen);
        // The page follows the size obtained (the desktop may be smaller).
        EXPECT_EQ(g.mPageSize.width, g.mResolution.width);
        EXPECT_EQ(g.mPageSize.height, g.mResolution.height);
        EXPECT_EQ(Graphics_Core::gPageWidth, g.mPageSize.width);
        EXPECT_EQ(g.mMaxTextureSize, 0);
        EXPECT_FALSE(g.mNoShaders);
        g.Stop();
        EXPECT_EQ(Graphics_Core::gCurrentTexture[0], -1);
    }
}

TEST_F(GraphicsObject, StoredZeroPicksTheLargestModeThatFitsAWindow) {
    // An invented desktop makes the result independent of the machine. A mode as large as the
    // desktop leaves no room for a window and is passed over.
    Graphics_Core::gDesktopWidth = 1280;
    Graphics_Core::gDesktopHeight = 720;
    struct Case {
        std::vector<IPoint> modes;
        IPoint want;
    };
    // Area decides, with 800 x 600 = 480,000 as the floor. In the first case 1100 x 610 = 671,000
    // beats 1000 x 600 = 600,000, and its duplicate changes nothing. In the last, 1000 x 481 =
    // 481,000 just passes the floor.
    const Case cases[] = {
        {{{1000, 600}, {1280, 720}, {1100, 610}, {1100, 610}}, {1100, 610}},
        {{{1280, 720}, {640, 480}}, {800, 600}},
        // Ties with 800 x 600 keep it; only a larger area wins.
        {{{1000, 480}, {800, 600}}, {800, 600}},
        {{{1000, 481}, {800, 600}}, {1000, 481}},
    };
    for (const Case& c : cases) {
        // Without the reset, modes of the previous case would still compete.
        Graphics_Core::gResolutionList.Reset();
        for (const IPoint& mode : c.modes) Graphics_Core::AppendResolution(mode.x, mode.y);
        Graphics g;
        EXPECT_EQ(g.GetHighestResolution(), c.want);
        // A stored (0, 0) asks Go to choose, and Go writes its choice over it.
        settings.SetIPoint("Graphics.Resolution", IPoint(0, 0));
        g.Go();
        EXPECT_EQ(StoredResolution(), c.want);
    }
    Array<IPoint> listed;
    listed.Add(IPoint(1, 1));
    Graphics().GetAvailableResolutions(listed);
    // The last case appended two modes, so 2 instead of 3 shows that the (1, 1) already in the
    // list was dropped.
    EXPECT_EQ(listed.mSize, 2);
}

TEST_F(GraphicsObject, TheRequestedSizeIsStoredNotTheOneObtained) {
    Graphics g;
    g.SetResolution(5000, 4000, false);
    EXPECT_EQ(StoredResolution(), IPoint(5000, 4000));
    // Holds because the window obtained is smaller than the request. The stored value above is
    // still the full 5000 x 4000.
    EXPECT_LT(g.mResolution.width, 5000);
    EXPECT_EQ(g.mResolution.width, Graphics_Core::gResolutionWidth);
    g.SetResolution(640, 480, false);
    EXPECT_EQ(StoredResolution(), IPoint(640, 480));
    EXPECT_EQ(g.mResolution.width, 640);
    EXPECT_EQ(g.mPageSize.height, 480);
}

TEST_F(GraphicsObject, AutoPageSizeMultipliersAndTheMaximumPageHeight) {
    Graphics g;
    g.SetAutoPageSizeMultiplier("1920x1080", 2.0f);
    g.SetAutoPageSizeMultiplier("1280x720", 3.0f);
    // Written straight into the field, so no window of this size is needed. The multiplier 2 then
    // gives 1920 / 2 = 960 by 1080 / 2 = 540.
    g.mResolution = {1920, 1080};
    g.ApplyAutoPageSize();
    EXPECT_EQ(g.mPageSize.width, 960);
    EXPECT_EQ(g.mPageSize.height, 540);
    EXPECT_FLOAT_EQ(g.mAutoPageSizeMultiplier, 2.0f);
    EXPECT_TRUE(g.mAutoPageSize);
    EXPECT_EQ(Graphics_Core::gPageWidth, 960);
    // The page of 540 rows is now too high. It is cut to 414 and the width keeps the screen's
    // ratio: 414 x 1920 / 1080 = 736.
    g.mMaxPageHeight = 414;
    g.ApplyAutoPageSize();
    EXPECT_EQ(g.mPageSize.width, 736);
    EXPECT_EQ(g.mPageSize.height, 414);
    // No multiplier is registered for this size, so it falls back to 1, and 300 rows are under the
    // maximum of 414.
    g.mResolution = {1000, 300};
    g.ApplyAutoPageSize();
    EXPECT_EQ(g.mPageSize.width, 1000);
    EXPECT_FLOAT_EQ(g.mAutoPageSizeMultiplier, 1.0f);
    // A fixed page stays through resolution changes.
    g.SetPageSize(500, 400);
    // The page stays at 500 x 400, while the factor from page to screen follows the new width: 640
    // / 500 = 1.28.
    g.SetResolution(640, 480, false);
    EXPECT_EQ(g.mPageSize.width, 500);
    EXPECT_EQ(Graphics_Core::gPageHeight, 400);
    EXPECT_FLOAT_EQ(Graphics_Core::gPageWidthMultiplier, 640.0f / 500.0f);
}

TEST_F(GraphicsObject, ForcedPageKeepsTheRatioOfItsFirstCall) {
    Graphics g;
    g.mResolution = {1600, 900};
    // The first call by width fixes the ratio at 1600:900, so the height is 800 x 900 / 1600 =
    // 450.
    g.ForcePageSizeByWidth(800);
    EXPECT_EQ(g.mPageSize.width, 800);
    EXPECT_EQ(g.mPageSize.height, 450);
    EXPECT_FALSE(g.mAutoPageSize);
    g.mResolution = {1000, 1000};
    // The screen is square by now, yet the height is 400 x 900 / 1600 = 225, from the ratio kept
    // earlier.
    g.ForcePageSizeByWidth(400);
    EXPECT_EQ(g.mPageSize.height, 225);
    // The height variant has its own first call. It takes the ratio of the current 1000 x 1000
    // screen, hence a width of 100 and not 177.
    g.ForcePageSizeByHeight(100);
    EXPECT_EQ(g.mPageSize.width, 100);
    EXPECT_EQ(g.mPageSize.height, 100);
}

TEST_F(GraphicsObject, DefaultsDoNotOverwriteStoredKeys) {
    Graphics g;
    g.SetDefaultResolution(1280, 720, true);
    EXPECT_EQ(StoredResolution(), IPoint(1280, 720));
    EXPECT_TRUE(settings.GetBool("Graphics.Fullscreen", false));
    // Both keys exist by now, so neither this call nor the next may change them.
    g.SetDefaultResolution(640, 480, false);
    g.SetDefaultResolution(false);
    EXPECT_EQ(StoredResolution(), IPoint(1280, 720));
    EXPECT_TRUE(settings.GetBool("Graphics.Fullscreen", false));
    settings.Reset();
    g.SetDefaultResolution(true);
    // Without a size the default is (-1, -1), the value that Go replaces with 1024 x 768.
    EXPECT_EQ(StoredResolution(), IPoint(-1, -1));
}

TEST_F(GraphicsObject, SystemNotifyStoresTheWindowSizeOnlyWhenWindowed) {
    Graphics g;
    g.SetResolution(700, 500, false);
    // A marker unlike the window's 700 x 500, so that a write by the notice shows.
    settings.SetIPoint("Graphics.Resolution", IPoint(1, 1));
    g.SystemNotify("something else");
    EXPECT_EQ(StoredResolution(), IPoint(1, 1));
    g.SystemNotify("SYSTEMNOTIFY_RESOLUTION");
    EXPECT_EQ(StoredResolution(), IPoint(700, 500));
    EXPECT_FALSE(g.mFullscreen);

    settings.SetIPoint("Graphics.Resolution", IPoint(2, 2));
    const bool saved = OS_Core::gFullscreen;
    // Only the flag changes and no real mode switch happens. It is put back right after the call
    // because it is shared by the whole process.
    OS_Core::gFullscreen = true;
    g.SystemNotify("SYSTEMNOTIFY_RESOLUTION");
    OS_Core::gFullscreen = saved;
    EXPECT_TRUE(g.mFullscreen);
    EXPECT_TRUE(settings.GetBool("Graphics.Fullscreen", false));
    // The full-screen size must not replace the stored window size, so the marker survives.
    EXPECT_EQ(StoredResolution(), IPoint(2, 2));
}

TEST_F(GraphicsObject, ShowPaintsOneBarPerMarginSide) {
    struct Bar {
        float x0, y0, x1, y1;
    };
    struct Case {
        KespPoint letterbox;
        std::vector<Bar> bars;
    };
    // The letterbox holds the whole margin and each side gets half: (40, 20) means 20 left and
    // right, 10 above and below. The far bars start one unit early, at 300 - 10 - 1 = 289 and 400
    // - 20 - 1 = 379. Expected order is top, bottom, left, right.
    const Case cases[] = {
        {KespPoint(0, 0), {}},
        {KespPoint(0, 20), {{0, 0, 400, 10}, {0, 289, 400, 300}}},
        {KespPoint(40, 20), {{0, 0, 400, 10}, {0, 289, 400, 300}, {0, 0, 20, 300}, {379, 0, 400, 300}}},
    };
    for (const Case& c : cases) {
        // Declared before the Graphics object, so it is destroyed after it.
        ShowRecorder core;
        Graphics g;
        g.SetBackend(&core);
        g.mPageSize = {400, 300};
        g.mLetterbox = c.letterbox;
        g.Show();
        EXPECT_EQ(core.shows, 1);
        std::vector<Vertex2D> vertices;
        // Joined into one list, so the check does not depend on how the bars are split into draw
        // calls.
        for (const auto& draw : core.draws) vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
        // Must stop the test on a mismatch, since the loop below indexes four vertices per
        // expected bar.
        ASSERT_EQ(vertices.size(), c.bars.size() * 4) << c.letterbox.x;
        for (size_t i = 0; i < c.bars.size(); ++i) {
            // Corner 0 is the top left and corner 3 the bottom right, which together fix the
            // rectangle.
            const Vertex2D* q = &vertices[i * 4];
            EXPECT_FLOAT_EQ(q[0].x, c.bars[i].x0) << i;
            EXPECT_FLOAT_EQ(q[0].y, c.bars[i].y0) << i;
            EXPECT_FLOAT_EQ(q[3].x, c.bars[i].x1) << i;
            EXPECT_FLOAT_EQ(q[3].y, c.bars[i].y1) << i;
            EXPECT_EQ(q[0].color, PackVertexColor(0, 0, 0, 255));
        }
        // Back to the centred picture afterwards.
        EXPECT_FLOAT_EQ(g.mTranslation.x, c.letterbox.x * 0.5f);
        EXPECT_FLOAT_EQ(g.mTranslation.y, c.letterbox.y * 0.5f);
        g.SetBackend(nullptr);
    }
}

TEST_F(GraphicsObject, SmallQueries) {
    Graphics g;
    EXPECT_EQ(g.Time(), 0);
    EXPECT_TRUE(g.CanDoWindowed());
    EXPECT_FALSE(g.MustPow2Textures());
    EXPECT_TRUE(g.GetRGBOrder() == "bgra");
    // The answer is compared with the memory reported on this machine, so the test holds on small
    // and large cards alike.
    EXPECT_TRUE(g.SuggestSaveVideoMemory(~0u) == (Graphics_Core::GetVRAM() <= static_cast<int64_t>(~0u)));
    EXPECT_FALSE(g.SuggestSaveVideoMemory(0));
    EXPECT_FALSE(g.IsSmallScreen());
    g.Threading();
    g.ThreadLock(true);
    g.ThreadLock(false);
}

}  // namespace
