// The page browser screens and the title card: drawn with the generated
// sheets into a 569 x 320 render target and compared with the stored
// pictures (the sample page at the top and scrolled, in a Browser; the
// pending animation; a MsgBrowser; a two-line title card), what closes a
// browser, the custom items' console line, and the title card's release.
// Needs a display (run under Xvfb). ZTP_WRITE_GOLDEN=1 writes the frames
// into the build's golden folder; ZTP_UPDATE_GOLDEN=1 replaces the stored
// pictures with them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/ui/kesp_input.h"
#include "game/app/browser.h"
#include "game/app/my_app.h"
#include "game/app/transition.h"
#include "tests/support/screen_golden.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

std::vector<std::string>* gLines = nullptr;
void Collect(const char* text) {
    if (gLines) gLines->push_back(text);
}

// The sheets of the game loaded over a hidden display.
class MarkupScreens : public ::testing::Test {
protected:
    void SetUp() override {
        BeginGoldenRender(g, host, kWidth, kHeight);
        gBundle_Play = &gApp.mPlaySheet;
        gBundle_Tiles = &gApp.mTileSheet;
        gBundle_FunDialog = &gApp.mDialogSheet;
        gApp.mPlaySheet.Load();
        gApp.mTileSheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        gLines = &lines;
        savedSink = gConsoleSink;
        gConsoleSink = &Collect;
        MyMLBox::aOffset = MyMLBox::aLastOffset = MyMLBox::aBob = 0.0f;
        gApp.mUpdateCount = 40;
    }
    void TearDown() override {
        gConsoleSink = savedSink;
        gLines = nullptr;
        gApp.mPlaySheet.Unload(true);
        gApp.mTileSheet.Unload(true);
        gApp.mDialogSheet.Unload(true);
        g.EndRender();
    }
    // Sized to the page, initialised, one update.
    void Start(CPU& screen) {
        screen.Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        screen.Core_Initialize();
        screen.Core_Update();
    }
    void Compare(CPU& screen, const char* name) {
        const std::vector<unsigned char> frame = CaptureFrame(
            g, kWidth, kHeight, [&] { screen.Core_Draw(); }, Color(0.0f, 0.0f, 0.0f, 1.0f));
        CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name, {}, GoldenLook::kAlways);
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    std::vector<std::string> lines;
    void (*savedSink)(const char*) = nullptr;
};

TEST_F(MarkupScreens, ScreensMatchTheStoredPictures) {
    {
        Browser browser;
        browser.title = "Notebook";
        browser.initialMarkup = kBrowserSamplePage;
        Start(browser);
        EXPECT_EQ(browser.backgroundScroll, 255.75f);
        EXPECT_TRUE(browser.box.ready);
        EXPECT_TRUE(browser.initialMarkup.TerminatedLength() == 0);
        EXPECT_GT(browser.box.mSwipeAreaSize[1], browser.box.h);
        EXPECT_EQ(browser.box.linkButtons.mCount, 5);
        Compare(browser, "browser_top.png");
        browser.box.SetPos(0.0f, 160.0f);
        Compare(browser, "browser_scrolled.png");
    }
    {
        Browser pending;
        pending.title = "Loading";
        Start(pending);
        pending.box.GoPending("Fetching the page...");
        EXPECT_FALSE(pending.box.ready);
        Compare(pending, "browser_pending.png");
    }
    {
        MsgBrowser message;
        message.message =
            "<SETUP borders=16><CENTER><FONT LARGE>Well done!<BR><FONT NORMAL>The crate found its "
            "button.<BR><LINK CMD=close><COLOR #ffd040>Close<COLOR></LINK>";
        Start(message);
        EXPECT_TRUE(message.message.TerminatedLength() == 0);
        EXPECT_TRUE(message.box.ready);
        Compare(message, "msg_browser.png");
    }
    {
        TitleBox card;
        card.text = "The Long Way Round the Goo Pits of the East";
        card.author = "Robo";
        card.Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        card.Initialize();
        EXPECT_GE(card.text.Find('\n'), 0);
        Compare(card, "title_box.png");
    }
    // ImageMagick agrees: each frame is its stored picture, and the page
    // scrolled is not the page at the top.
    const std::string stored = ZTP_GOLDEN_DIR, shot = ZTP_GOLDEN_OUT;
    for (const char* name :
         {"browser_top.png", "browser_scrolled.png", "browser_pending.png", "msg_browser.png", "title_box.png"})
        EXPECT_EQ(MagickDifferingPixels(stored + "/" + name, shot + "/" + name), 0) << name;
    EXPECT_GT(MagickDifferingPixels(stored + "/browser_top.png", stored + "/browser_scrolled.png"), 1000);
    // A very tall page: a 16-pixel thumb at the top of the scroll bar.
    {
        Browser tall;
        tall.initialMarkup = "a<MOVECURSOR 0,100000>b";
        Start(tall);
        ASSERT_GT(tall.box.mSwipeAreaSize[1], 100000.0f);
        const std::vector<unsigned char> frame = CaptureFrame(
            g, kWidth, kHeight, [&] { tall.Core_Draw(); }, Color(0.0f, 0.0f, 0.0f, 1.0f));
        ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        const int column = static_cast<int>(tall.box.x + tall.box.w - 5.0f);
        int bright = 0;
        for (int row = static_cast<int>(tall.box.y); row < static_cast<int>(tall.box.y + tall.box.h); ++row)
            if (frame[(static_cast<size_t>(row) * kWidth + column) * 4] > 150) ++bright;
        EXPECT_EQ(bright, 16);
    }
    // A custom item that no row names writes its console line when drawn.
    {
        Browser odd;
        odd.initialMarkup = "<CUSTOM 20,20 \"mystery\">";
        Start(odd);
        CaptureFrame(
            g, kWidth, kHeight, [&] { odd.Core_Draw(); }, Color(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Unhandled Custom: mystery"), lines.end());
    }
}

TEST_F(MarkupScreens, WhatClosesABrowser) {
    struct Row {
        const char* how;
        bool killed;
    } rows[] = {{"button", true},   {"back", true}, {"CLOSE", true},     {"next", false},    {"touch", false},
                {"touch-on", true}, {"box", true},  {"pz-cancel", true}, {"pz-other", false}};
    for (const Row& row : rows) {
        const std::string how = row.how;
        PZBrowser browser;
        browser.initialMarkup = "<LINK CMD=next>next</LINK>";
        browser.closeOnTouch = how == "touch-on";
        Start(browser);
        browser.box.linkListener = &browser;
        if (how == "button") browser.Notify(&browser.closeButton);
        if (how == "back") browser.Back();
        if (how == "CLOSE") {
            EXPECT_TRUE(browser.box.ClickLink("CLOSE"));
        }
        if (how == "next") browser.box.ClickLink("next");
        if (how == "touch" || how == "touch-on") browser.TouchStart(5, 5);
        if (how == "box") browser.box.Kill();
        if (how == "pz-cancel") browser.box.ClickLink("Cancel");
        if (how == "pz-other") browser.box.ClickLink("Okay");
        EXPECT_EQ(browser.IsKilled(), row.killed) << how;
    }
    // Without a close button it is not a child and lies off the page.
    Browser bare;
    bare.hasCloseButton = false;
    Start(bare);
    EXPECT_EQ(bare.closeButton.mParent, nullptr);
    EXPECT_EQ(bare.closeButton.x, -1000.0f);
    // The update count of a full tile: back to 256.
    for (int i = 1; i < 1024; ++i) bare.Update();
    EXPECT_EQ(bare.backgroundScroll, 256.0f);
}

}  // namespace
