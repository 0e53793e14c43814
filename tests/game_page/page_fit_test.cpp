// The page the game lays out on, the reserved edges, the loading bar, the
// pause overlay's checkerboard and the layout helpers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/kesp_font.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/app/page_fit.h"
#include "tests/graphics_draw/recording_backend.h"

namespace {

inline int Alpha(uint32_t c) { return static_cast<int>(c >> 24); }

// gApp's graphics drawing into a recording backend at the start of a frame.
class PageTest : public ::testing::Test {
protected:
    // gApp is shared by all tests of the process, so the page, the margins and the reserved edges
    // are set afresh for each one.
    void SetUp() override {
        g.SetBackend(&core);
        g.mPageSize = {569, 320};
        g.mLetterbox = KespPoint(0.0f, 0.0f);
        g.mResolution = {1280, 720};
        g.BeginRender();
        // Drops whatever starting the frame may have recorded, so Quads returns only what the test
        // draws.
        core.draws.clear();
        gReserveLeft = 0;
        gReserveRight = 0;
        gLetterboxDevice = false;
    }
    void TearDown() override {
        g.SetBackend(nullptr);
        gApp.mLoaded = false;
        gReserveLeft = 0;
        gReserveRight = 0;
        gLetterboxDevice = false;
    }
    // The quads drawn so far: each as its top-left and bottom-right corner
    // and its first vertex's colour.
    struct Quad {
        float x1, y1, x2, y2;
        uint32_t color;
    };
    // Flushes first, because quads still waiting in the draw buffer have not reached the backend.
    // The record is emptied afterwards, so a second call returns only quads drawn since the first.
    std::vector<Quad> Quads() {
        g.FlushDrawBuffer();
        std::vector<Quad> quads;
        for (const RecordingBackend::Draw& d : core.draws)
            for (size_t i = 0; i + 3 < d.vertices.size(); i += 4) {
                // The box starts as a single point and grows over the four vertices, so their
                // order does not matter.
                Quad q{d.vertices[i].x, d.vertices[i].y, d.vertices[i].x, d.vertices[i].y, d.vertices[i].color};
                for (size_t k = i; k < i + 4; ++k) {
                    q.x1 = std::min(q.x1, d.vertices[k].x);
                    q.y1 = std::min(q.y1, d.vertices[k].y);
                    q.x2 = std::max(q.x2, d.vertices[k].x);
                    q.y2 = std::max(q.y2, d.vertices[k].y);
                }
                quads.push_back(q);
            }
        core.draws.clear();
        return quads;
    }

    // A reference, not a copy: what a test sets here is what FitPage and DrawOverlay work with.
    Graphics& g = gApp.mGraphics;
    RecordingBackend core;
};

TEST_F(PageTest, WindowsGetTheirPages) {
    struct Case {
        int width, height;
        int pageWidth, pageHeight;
        float marginY;
        bool letterbox;
    };
    // For 1024x768 the height is 569 * 768 / 1024 = 426.75, cut to 426, and the 106 units above
    // 320 become the margin. For 2560x1080 the height stays 320 and the width is 320 * 2560 / 1080
    // = 758.5, cut to 758, with no margin. The 7872 of the last case is 8192 - 320.
    const Case cases[] = {
        {1280, 720, 569, 320, 0.0f, true},
        {1920, 1080, 569, 320, 0.0f, true},
        {1600, 900, 569, 320, 0.0f, true},
        {1024, 768, 569, 426, 106.0f, true},
        {2560, 1080, 758, 320, 0.0f, false},
        {569, 320, 569, 320, 0.0f, false},
        {736, 414, 568 + 1, 320, 0.0f, true},
        // No side of the page is larger than the largest window the game
        // makes, whatever the display gives it.
        {16384, 320, 8192, 320, 0.0f, false},
        {569, 16384, 569, 8192, 7872.0f, true},
    };
    for (const Case& c : cases) {
        g.mResolution = {c.width, c.height};
        gApp.FitPage();
        EXPECT_EQ(g.mPageSize.width, c.pageWidth) << c.width << "x" << c.height;
        EXPECT_EQ(g.mPageSize.height, c.pageHeight) << c.width << "x" << c.height;
        EXPECT_EQ(g.mLetterbox.x, 0.0f);
        EXPECT_EQ(g.mLetterbox.y, c.marginY) << c.width << "x" << c.height;
        EXPECT_EQ(gLetterboxDevice, c.letterbox) << c.width << "x" << c.height;
    }
}

TEST_F(PageTest, PhonesAreNeverLetterboxed) {
    int w = 0, h = 0;
    // Both outputs start with values the call must overwrite, so leaving them untouched would fail
    // the test.
    float marginY = 5.0f;
    bool letterbox = true;
    ASSERT_TRUE(FitPageSize(1024, 768, true, &w, &h, &marginY, &letterbox));
    // The height is fixed at 320 and the width follows: 320 * 1024 / 768 = 426.7, cut to 426. The
    // same window gets a 569x426 page when it is not a phone's.
    EXPECT_EQ(w, 426);
    EXPECT_EQ(h, 320);
    EXPECT_EQ(marginY, 0.0f);
    EXPECT_FALSE(letterbox);
}

TEST_F(PageTest, AWindowWithoutSizeKeepsThePage) {
    // Gives the page a width of 758 first, since the 569 set by SetUp could not be told from a
    // freshly fitted default.
    g.mResolution = {2560, 1080};
    gApp.FitPage();
    for (Graphics::IntSize r : {Graphics::IntSize{0, 720}, Graphics::IntSize{1280, 0}, Graphics::IntSize{-5, -5}}) {
        g.mResolution = r;
        gApp.FitPage();
        EXPECT_EQ(g.mPageSize.width, 758);
        EXPECT_EQ(g.mPageSize.height, 320);
        EXPECT_FALSE(gLetterboxDevice);
    }
}

TEST_F(PageTest, ResolutionNoticeStretchesScreensThatSpanThePage) {
    // From 758 visible units to 569 once loaded.
    g.mResolution = {2560, 1080};
    gApp.FitPage();
    gApp.mLoaded = true;
    // The page shrinks by 189 units. The screen spans it and shrinks along, to 569; its child at
    // 600 moves to 411 with its width kept, and the child at 100 stays. The small one covers only
    // part of the page and is left alone.
    CPU* screen = new CPU;
    screen->Resize(0.0f, 0.0f, 758.0f, 320.0f);
    CPU* right = new CPU;
    right->Resize(600.0f, 10.0f, 40.0f, 20.0f);
    CPU* left = new CPU;
    left->Resize(100.0f, 10.0f, 40.0f, 20.0f);
    screen->AddCPU(right);
    screen->AddCPU(left);
    CPU* small = new CPU;
    small->Resize(300.0f, 0.0f, 100.0f, 100.0f);
    gApp.AddCPU(screen);
    gApp.AddCPU(small);
    g.mResolution = {1280, 720};
    gApp.SystemNotify(String("SYSTEMNOTIFY_RESOLUTION"));
    EXPECT_EQ(screen->w, 569.0f);
    EXPECT_EQ(right->x, 411.0f);
    EXPECT_EQ(right->w, 40.0f);
    EXPECT_EQ(left->x, 100.0f);
    EXPECT_EQ(small->x, 300.0f);
    EXPECT_EQ(small->w, 100.0f);
    // Another notice, or any other text, at the same size changes nothing.
    gApp.SystemNotify(String("SYSTEMNOTIFY_RESOLUTION"));
    gApp.SystemNotify(String("SYSTEMNOTIFY_OTHER"));
    EXPECT_EQ(screen->w, 569.0f);
    EXPECT_EQ(right->x, 411.0f);
    // gApp outlives the test, so both are taken out before they are deleted; otherwise it would
    // keep pointers to freed objects.
    gApp.RemoveCPU(screen);
    gApp.RemoveCPU(small);
    delete screen;
    delete small;
}

TEST_F(PageTest, ResolutionNoticeBeforeLoadingIsIgnored) {
    g.mResolution = {2560, 1080};
    gApp.FitPage();
    g.mResolution = {1280, 720};
    gApp.SystemNotify(String("SYSTEMNOTIFY_RESOLUTION"));
    // With mLoaded still false the notice does not refit, and the page stays at 758 although the
    // window now calls for 569.
    EXPECT_EQ(g.mPageSize.width, 758);
}

TEST_F(PageTest, FollowPageNeedsBothEdgesWithinOneUnit) {
    struct Case {
        float x, w;
        bool spans;
    };
    // The limits are inclusive: x 1 passes and 1.5 fails, a right edge at 757 passes and one at
    // 756.5 fails. Reaching past the page on both sides, as from -10 to 790, still counts as
    // spanning it.
    const Case cases[] = {{0.0f, 758.0f, true}, {1.0f, 757.0f, true},  {1.5f, 757.0f, false},
                          {0.0f, 757.0f, true}, {0.0f, 756.5f, false}, {-10.0f, 800.0f, true}};
    for (const Case& c : cases) {
        CPU cpu;
        cpu.Resize(c.x, 5.0f, c.w, 50.0f);
        EXPECT_EQ(FollowPage(&cpu, 758.0f, -189.0f), c.spans) << c.x << " " << c.w;
        // Only the width takes the change, 758 - 189 = 569 in the first case. A CPU that does not
        // span the page keeps its whole rectangle.
        EXPECT_EQ(cpu.w, c.spans ? c.w - 189.0f : c.w);
        EXPECT_EQ(cpu.x, c.x);
        EXPECT_EQ(cpu.y, 5.0f);
        EXPECT_EQ(cpu.h, 50.0f);
    }
    EXPECT_FALSE(FollowPage(nullptr, 758.0f, 1.0f));
}

TEST_F(PageTest, NotchedEdgesArePaintedBlackOverTheVisibleHeight) {
    g.mPageSize = {569, 426};
    g.mLetterbox = KespPoint(0.0f, 106.0f);
    g.mBaseTranslation = KespPoint(0.0f, 0.0f);
    // The overlay must draw from the base translation; with this one the first quad would start at
    // (40, 123) instead of (0, 53).
    g.mTranslation = KespPoint(40.0f, 70.0f);  // left over from a child
    gApp.mLoaded = true;
    gReserveLeft = 30;
    gReserveRight = 30;
    gApp.DrawOverlay();
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].x1, 0.0f);
    // Half of the 106 margin lies above the visible part, so the bars run from 53 to 373.
    EXPECT_EQ(quads[0].y1, 53.0f);
    EXPECT_EQ(quads[0].x2, 30.0f);
    EXPECT_EQ(quads[0].y2, 53.0f + 320.0f);
    // The right bar begins at the page width less the reserve, 569 - 30 = 539.
    EXPECT_EQ(quads[1].x1, 539.0f);
    EXPECT_EQ(quads[1].x2, 569.0f);
    EXPECT_EQ(quads[1].y2, 53.0f + 320.0f);
    for (const Quad& q : quads) EXPECT_EQ(q.color, 0xFF000000u);
    // The colour is back to white after the black bars, so later drawing is not tinted.
    EXPECT_EQ(g.mColor.r, 1.0f);
}

TEST_F(PageTest, NoEdgesWithoutAReserveOrBeforeLoading) {
    gApp.mLoaded = true;
    gApp.DrawOverlay();
    EXPECT_TRUE(Quads().empty());
    gApp.mLoaded = false;
    gReserveLeft = 30;
    gReserveRight = 30;
    gApp.DrawOverlay();
    EXPECT_TRUE(Quads().empty());
    // One side alone is painted, the other with no width.
    gApp.mLoaded = true;
    gReserveRight = 0;
    gApp.DrawOverlay();
    std::vector<Quad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    // Only the first quad is checked, so the test holds whether or not the right side adds one of
    // zero width.
    EXPECT_EQ(quads[0].x2, 30.0f);
}

TEST_F(PageTest, LoadingBarShowsItsShareOf192Units) {
    Sprite fill;
    fill.mWidth = 17;
    fill.mHeight = 193;
    struct Case {
        float progress, width;
    };
    // The width is progress * 192, so 0.25 gives 48. The left edge stays at 284 - 96 = 188
    // whatever the progress, which makes the bar grow to the right.
    for (Case c : {Case{0.0f, 0.0f}, Case{0.5f, 96.0f}, Case{0.25f, 48.0f}, Case{1.0f, 192.0f}}) {
        const KespRect r = LoadingBarClip(284.0f, 160.0f, c.progress, fill);
        EXPECT_EQ(r.w, c.width);
        EXPECT_EQ(r.x, 284.0f - 96.0f);
        EXPECT_EQ(r.y, 160.0f + 125.0f - 8.0f);
        EXPECT_EQ(r.h, 320.0f);
    }
}

TEST_F(PageTest, PanelFrameAroundTheCentre) {
    gApp.mGraphics.mPageSize = {569, 426};
    gApp.mGraphics.mLetterbox = KespPoint(0.0f, 106.0f);
    KespRect r;
    gLetterboxDevice = true;
    FullscreenPanelRect(&r, KespPoint(284.5f, 213.0f));
    // This comes to -12.5, and with the width of 592 the frame ends at 579.5, past both sides of
    // the 569 wide page.
    EXPECT_EQ(r.x, 284.5f - 284.0f - 13.0f);
    EXPECT_EQ(r.y, 213.0f - 213.0f + 33.0f);
    EXPECT_EQ(r.w, 592.0f);
    // With the letterbox flag set the frame lies inside the page height, from 33 to 382. Without
    // it, it runs from -20 to 435, beyond the top and the bottom.
    EXPECT_EQ(r.h, 426.0f - 33.0f - 44.0f);
    gLetterboxDevice = false;
    FullscreenPanelRect(&r, KespPoint(284.5f, 213.0f));
    EXPECT_EQ(r.y, -20.0f);
    EXPECT_EQ(r.h, 426.0f + 29.0f);
    // A null rectangle must be accepted; the call only has to return.
    FullscreenPanelRect(nullptr, KespPoint());
}

TEST(PageText, LongTextsAreCutWithAnEllipsis) {
    Font font;
    // Every printable character is 10 wide, so "..." takes 30 and the widths can be counted by
    // hand.
    for (int c = 32; c < 127; ++c) font.GetCharacterPtr(c, true)->mAdvance = 10.0f;
    struct Case {
        const char* text;
        int width;
        const char* fitted;
    };
    // At 80 five letters and the dots fit exactly. At 69 four letters would need 70, so three
    // remain.
    const Case cases[] = {
        {"HELLO", 50, "HELLO"},  // fits exactly
        {"HELLO WORLD", 80, "HELLO..."}, {"HELLO WORLD", 110, "HELLO WORLD"},
        {"ABC", 20, "ABC..."},   // fewer than 4 characters: just appended
        {"ABCDEFG", 30, "..."},  // not even one character fits before "..."
        {"ABCDEFG", 10, "..."},  // nor "..." itself: "..." is the answer
        {"ABCDEFGH", 69, "ABC..."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(gApp.StringDisplayFit(String(c.text), &font, c.width).c(), c.fitted) << c.text << " " << c.width;
    // Without a font nothing can be measured, and the text comes back whole even for a width of 5.
    EXPECT_STREQ(gApp.StringDisplayFit(String("ABCDEF"), nullptr, 5).c(), "ABCDEF");
}

}  // namespace
