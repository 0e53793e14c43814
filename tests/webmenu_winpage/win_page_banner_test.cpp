// The menus' win page in a real menu view, in windows of the game's sizes,
// with an achievement's banner on its way: the game draws the banner over
// the page, and no place of its whole slide covers the page's text, its
// pictures or its buttons, which all stay inside the window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/page_fit.h"
#include "game/ui/gc_popup.h"
#include "tests/support/webmenu_session.h"

namespace {

// One thing the page shows, in window pixels.
struct Shown {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    std::string what;
};

// Every place a banner takes on the page, in page units, from its making to
// its end; it is as wide as its text, so only the rows it spans count here.
std::vector<KespRect> BannerSlide() {
    HoldPopupsUntil(0);
    gShowingPopup = nullptr;
    GCPopup banner(String("ACHIEVEMENT"), String("EVERY ENEMY BEATEN IN TEN LEVELS"));
    if (gAppPtr) gAppPtr->RemoveCPU(&banner);
    std::vector<KespRect> places{banner.BannerRect(0.0f)};
    for (int update = 0; update < 2000 && !banner.IsKilled(); ++update) {
        banner.Update();
        places.push_back(banner.BannerRect(0.0f));
    }
    EXPECT_TRUE(banner.IsKilled());
    gShowingPopup = nullptr;
    return places;
}

// Text nodes, pictures and buttons of the win screen, once the page's font
// is in: "winpage W H" and one "x y w h what" line each. The best time and
// Play again show too, as after a built-in level that the page started: the
// fullest page, fitted to the window again.
constexpr const char* kMeasure = R"JS((function () {
  const won = document.getElementById("won");
  const best = document.getElementById("won-best");
  if (!best.textContent) best.textContent = "Best: 0:42.80";
  document.getElementById("won-again").hidden = false;
  window.dispatchEvent(new Event("resize"));
  document.fonts.ready.then(function () {
    requestAnimationFrame(function () {
      const lines = ["winpage " + innerWidth + " " + innerHeight + (won.hidden ? " hidden" : "")];
      const add = function (b, what) {
        if (b.width > 0 && b.height > 0) lines.push([b.left, b.top, b.width, b.height, what].join(" "));
      };
      const walker = document.createTreeWalker(won, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.textContent.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        Array.from(range.getClientRects()).forEach(function (b) { add(b, node.textContent.trim()); });
      }
      won.querySelectorAll("img, button").forEach(function (e) { add(e.getBoundingClientRect(), e.id || e.tagName); });
      window.qvxRaw(lines.join("\n"));
    });
  });
}))JS";

class WinPageBanner : public ::testing::Test {
protected:
    // The page's answer to kMeasure after a won event, at the window's size.
    std::vector<Shown> MeasureWinPage(int width, int height, const std::string& event) {
        SDL_SetWindowSize(OS_Core::gWindow, width, height);
        EXPECT_TRUE(session.PumpUntil([&] {
            int w = 0, h = 0;
            WebMenu_ViewSize(&w, &h);
            return w == width && h == height;
        }));
        // The page's own viewport follows the view a little later: measured
        // again until it has the window's size.
        const std::string want = "winpage " + std::to_string(width) + " " + std::to_string(height);
        std::string answer, head;
        for (int attempt = 0; attempt < 100 && head != want; ++attempt) {
            session.messages.clear();
            answer.clear();
            WebMenu_Call("qvxEvent", event, false);
            WebMenu_Call(kMeasure, "", false);
            EXPECT_TRUE(session.PumpUntil([&] {
                for (const std::string& m : session.messages)
                    if (m.rfind("winpage ", 0) == 0) answer = m;
                return !answer.empty();
            }));
            head = answer.substr(0, answer.find('\n'));
            if (head != want) session.PumpFor(0.05);
        }
        EXPECT_EQ(head, want);
        std::istringstream lines(answer);
        std::getline(lines, head);
        std::vector<Shown> shown;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Shown s;
            fields >> s.x >> s.y >> s.w >> s.h;
            std::getline(fields, s.what);
            shown.push_back(s);
        }
        return shown;
    }

    // With ZTP_WRITE_GOLDEN set, the page as drawn, into the build's folder
    // for a look.
    void KeepPicture(const std::string& name) {
        if (!std::getenv("ZTP_WRITE_GOLDEN")) return;
        bool done = false;
        WebMenu_Snapshot([&](const std::string& png) {
            std::ofstream(std::string(ZTP_GOLDEN_OUT) + "/" + name, std::ios::binary) << png;
            done = true;
        });
        EXPECT_TRUE(session.PumpUntil([&] { return done; }));
    }

    WebMenuSession session{ZTP_MENU_PAGES};
};

TEST_F(WinPageBanner, NoPlaceOfTheBannersSlideCoversTheWinPage) {
    const std::vector<KespRect> slide = BannerSlide();
    ASSERT_GT(slide.size(), 100u);
    int band = 0;
    {
        // While a banner lives, as when the game makes the won event.
        GCPopup banner(String("ACHIEVEMENT"), String("SIX LEVELS WON"));
        if (gAppPtr) gAppPtr->RemoveCPU(&banner);
        band = PopupBandPerMille();
    }
    const std::string event =
        "{ev:'won',level:-1,timer:98765,died:true,deaths:12,apps:{jump:1,double_jump:1,zoom:1,red_keycard:1,"
        "gold_keycards:2,crystals:5,hearts:3,bitcoins:17},highscore:'Your time is the 3rd best!',bannerBand:" +
        std::to_string(band) + "}";

    WebMenu_Open();
    ASSERT_TRUE(WebMenu_IsStarted()) << WebMenu_StartError();
    ASSERT_TRUE(session.PumpUntil([] { return WebMenu_LoadCount() >= 1; }));
    session.PumpFor(0.5);

    // The smallest window, the first one, wider and taller ones, and two
    // narrower than the page (letterboxed: the page grows taller).
    const struct {
        int width, height;
    } windows[] = {{569, 320}, {736, 414}, {1024, 576}, {1280, 720}, {800, 600}, {640, 720}};
    for (const auto& window : windows) {
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        const std::vector<Shown> shown = MeasureWinPage(window.width, window.height, event);
        ASSERT_GE(shown.size(), 8u) << size;
        KeepPicture("win_page_" + size + ".png");
        int pageWidth = 0, pageHeight = 0;
        float marginY = 0.0f;
        bool letterbox = false;
        ASSERT_TRUE(FitPageSize(window.width, window.height, false, &pageWidth, &pageHeight, &marginY, &letterbox));
        // The page fills the window: a page unit is this many pixels high.
        const float scale = static_cast<float>(window.height) / static_cast<float>(pageHeight);
        for (const Shown& s : shown) {
            EXPECT_GE(s.y, 0.0f) << size << " " << s.what;
            EXPECT_LE(s.y + s.h, static_cast<float>(window.height) + 0.5f) << size << " " << s.what;
            for (const KespRect& place : slide) {
                const float top = place.y * scale, bottom = (place.y + place.h) * scale;
                if (s.y < bottom && s.y + s.h > top) {
                    ADD_FAILURE() << size << ": the banner at " << top << ".." << bottom << " covers '" << s.what
                                  << "' at " << s.y << ".." << s.y + s.h;
                    break;
                }
            }
        }
    }
}

}  // namespace
