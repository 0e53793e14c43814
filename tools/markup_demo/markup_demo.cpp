// markup_demo PAGE OUT.png: one of the screens built on the markup box, drawn
// with the game's sheets into a 569 x 320 picture over a hidden window:
//   page     the sample page in a browser
//   scrolled the same, scrolled down
//   pending  a browser waiting for its page (the pending animation)
//   message  a message browser
//   title    a title card
// An unknown page prints the usage (exit 2); a picture that cannot be
// written exits 1.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/browser.h"
#include "game/app/my_app.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

// Files under the build's bin folder; a running application.
class DemoHost : public HostServices {
public:
    explicit DemoHost(const char* root) { mRoot = root; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    int AppUpdateCount() override { return 40; }
};

int Usage() {
    std::fprintf(stderr, "usage: markup_demo page|scrolled|pending|message|title OUT.png\n");
    return 2;
}

bool Shoot(Graphics& g, CPU& screen, const char* path) {
    RenderToSprite target;
    target.Go(kWidth, kHeight, true, true);
    if (!target.IsLoaded()) return false;
    target.GoLive(true);
    g.SetTexture(-1, false);
    g.RenderTo(target);
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    screen.Core_Draw();
    g.FlushDrawBuffer();
    const auto* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
    const bool written = pixels && Graphics_Core::SaveImage_PNG(path, pixels, kWidth, kHeight);
    g.RenderTo();
    target.Stop();
    return written;
}

void Start(CPU& screen) {
    screen.Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
    screen.Core_Initialize();
    screen.Core_Update();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string page = argv[1];
    if (page != "page" && page != "scrolled" && page != "pending" && page != "message" && page != "title")
        return Usage();
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    Graphics_Core::Startup();
    DemoHost host(ZTP_BIN_ROOT);
    ScopedHost hostScope(&host);
    gMath.Go();
    Graphics& g = gApp.mGraphics;
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics spritesScope(&sprites);
    g.SetPageSize(kWidth, kHeight);
    g.BeginRender();
    gBundle_Play = &gApp.mPlaySheet;
    gBundle_Tiles = &gApp.mTileSheet;
    gBundle_FunDialog = &gApp.mDialogSheet;
    gApp.mPlaySheet.Load();
    gApp.mTileSheet.Load();
    gApp.mUpdateCount = 40;
    bool written = false;
    if (page == "page" || page == "scrolled") {
        Browser browser;
        browser.title = "Notebook";
        browser.initialMarkup = kBrowserSamplePage;
        Start(browser);
        if (page == "scrolled") browser.box.SetPos(0.0f, 160.0f);
        written = Shoot(g, browser, argv[2]);
    } else if (page == "pending") {
        Browser browser;
        browser.title = "Loading";
        Start(browser);
        browser.box.GoPending("Fetching the page...");
        written = Shoot(g, browser, argv[2]);
    } else if (page == "message") {
        MsgBrowser message;
        message.message =
            "<SETUP borders=16><CENTER><FONT LARGE>Well done!<BR><FONT NORMAL>The crate found its "
            "button.<BR><LINK CMD=close><COLOR #ffd040>Close<COLOR></LINK>";
        Start(message);
        written = Shoot(g, message, argv[2]);
    } else {
        TitleBox card;
        card.text = "The Long Way Round the Goo Pits of the East";
        card.author = "Robo";
        card.Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        card.Initialize();
        written = Shoot(g, card, argv[2]);
    }
    gApp.mPlaySheet.Unload(true);
    gApp.mTileSheet.Unload(true);
    g.EndRender();
    std::printf("markup_demo: %s %s\n", page.c_str(), written ? "written" : "failed");
    std::fflush(stdout);
    // The game's application object would save the player's settings on
    // the way out: this tool leaves them alone.
    std::_Exit(written ? 0 : 1);
}
