// The native win screen with an achievement's banner, drawn with the
// generated Play sheet on pages of the game's window sizes: no place of the
// banner's whole slide covers the screen's text (the "YOU WIN!" banner at
// every scale of its pop, the highscore line). Needs a display (run under
// Xvfb).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "game/app/app_seams.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/app/page_fit.h"
#include "game/app/win_game.h"
#include "game/ui/gc_popup.h"
#include "tests/game_win/win_services.h"
#include "tests/support/screen_golden.h"

namespace {

// The fake table, with the application's own drawing of the highscore line.
struct RoomServices : win_test::WinServices {
    // The fake keeps its record of the call and the real routine then draws the text, so its
    // glyphs reach the font hooks. The leading :: picks the free function; without it the call
    // would recurse into this member.
    void DrawHighscoreMessage(const String& text, float x, float y, float width) override {
        WinServices::DrawHighscoreMessage(text, x, y, width);
        ::DrawHighscoreMessage(text, x, y, width);
    }
};

// Strict comparisons mean that rectangles which only share an edge do not overlap: one spanning y
// 0 to 45 and another starting at y 45 give 45 < 45, which is false.
bool Overlap(const KespRect& a, const KespRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Text(const KespRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

// Text is collected as rectangles through the fonts' draw hooks rather than read back as pixels,
// so a covered letter can be found by comparing numbers.
class WinBannerRoom : public ::testing::Test {
protected:
    void SetUp() override {
        BeginGoldenRender(g, host, 569, 320);
        gBundle_Play = &gApp.mPlaySheet;
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        // The win screen asks for its highscore line only while gPlazaro is set, so without this
        // the line would be missing from the collected text.
        plazaro.mCurrentLevelId = 12;
        gPlazaro = &plazaro;
        services.message = "YOUR TIME WAS SENT: 3RD PLACE OF 1,204 RUNS ON THIS LEVEL SO FAR";
        // Every glyph the screen draws, where it is drawn, and nothing drawn.
        for (Font* font :
             {&gApp.mPlaySheet.mFont3, &gApp.mPlaySheet.mFont5, &gApp.mPlaySheet.mFont7, &gApp.mPlaySheet.mFont8}) {
            // The hook captures this fixture while the fonts belong to the global application, so
            // TearDown has to clear it before the fixture goes.
            font->mDrawHook = [this](int, KespPoint at, Font::Character* glyph) {
                const QuadT<KespPoint>& q = glyph->mSprite.mDrawQuad;
                // Taking the smallest and largest corner gives the bounds whatever order the
                // corners are stored in.
                float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
                for (const KespPoint& c : q.corner) {
                    left = std::min(left, c.x);
                    right = std::max(right, c.x);
                    top = std::min(top, c.y);
                    bottom = std::max(bottom, c.y);
                }
                // The quad's corners are relative to the drawing point: a glyph at x 100 with
                // corners from -4 to 4 covers 96 to 104.
                glyphs.push_back(KespRect(at.x + left, at.y + top, right - left, bottom - top));
                return true;
            };
        }
    }
    void TearDown() override {
        for (Font* font :
             {&gApp.mPlaySheet.mFont3, &gApp.mPlaySheet.mFont5, &gApp.mPlaySheet.mFont7, &gApp.mPlaySheet.mFont8})
            font->mDrawHook = nullptr;
        gPlazaro = nullptr;
        gShowingPopup = nullptr;
        // Drawing the win screen's timeline puts a hold on popups, which is global state and would
        // otherwise carry over into the next test.
        HoldPopupsUntil(0);
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
    }

    // The "YOU WIN!" banner's rectangle as the screen draws it now.
    KespRect WinBanner(const WinGame& screen) const {
        // The banner is a sprite and not text, so no font hook reports it; its place is worked out
        // here from its quad and the screen's current scale.
        const Sprite& banner = gApp.mPlaySheet.mWinBanner;
        const QuadT<KespPoint>& q = banner.mDrawQuad;
        float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
        for (const KespPoint& c : q.corner) {
            left = std::min(left, c.x);
            right = std::max(right, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        const float cx = (static_cast<float>(services.pageWidth) - services.marginX) * 0.5f;
        const float s = screen.mScale;
        const float mx = (left + right) / 2.0f, my = (top + bottom) / 2.0f;
        // The quad is scaled about its own middle, which sits at (cx, 160). A quad 200 wide at
        // scale 1.25 reaches 125 to each side of cx, so the pop grows it evenly in both
        // directions.
        return KespRect(cx + s * (left - mx), 160.0f + s * (top - my), s * (right - left), s * (bottom - top));
    }

    // Members are built in this order and destroyed in reverse, so each scoped registration ends
    // before the object it points to is destroyed.
    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    RoomServices services;
    ScopedGameServices servicesScope{&services};
    Plazaro plazaro;
    std::vector<KespRect> glyphs;
};

TEST_F(WinBannerRoom, NoPlaceOfTheBannersSlideCoversTheWinScreensText) {
    // The last two windows are narrower in proportion than the others, and the last is taller than
    // it is wide, so the page fit is tried well away from the wide shapes.
    const struct {
        int width, height;
    } windows[] = {{569, 320}, {736, 414}, {1024, 576}, {1280, 720}, {1920, 1080}, {800, 600}, {640, 720}};
    for (const auto& window : windows) {
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        bool letterbox = false;
        // The fitted size and margin go straight into the service table, from which WinBanner and
        // the popup's centre below take them.
        ASSERT_TRUE(FitPageSize(window.width, window.height, false, &services.pageWidth, &services.pageHeight,
                                &services.marginY, &letterbox));
        g.mPageSize = {services.pageWidth, services.pageHeight};

        // The screen's text over its timeline: the pop's scales and the line.
        std::vector<KespRect> text;
        WinGame screen;
        // 150 updates run past the pop at 30 and the banner's return to scale 1 at 36, so each
        // scale of the pop is collected along with the settled screen.
        while (screen.mUpdates < 150) {
            screen.Update();
            if (!(screen.mFade > 0.0f)) continue;
            // Cleared for each frame, so after the loop glyphs holds the last frame alone, and
            // that is what the count check below looks at.
            glyphs.clear();
            screen.Draw();
            text.insert(text.end(), glyphs.begin(), glyphs.end());
            text.push_back(WinBanner(screen));
        }
        ASSERT_GT(glyphs.size(), 10u) << size;  // the highscore line was drawn
        // Most frames draw the same: each place once.
        std::sort(text.begin(), text.end(), [](const KespRect& a, const KespRect& b) {
            // Ordering by all four fields puts equal rectangles side by side, which std::unique
            // needs because it compares neighbours only.
            return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
        });
        text.erase(std::unique(text.begin(), text.end(),
                               [](const KespRect& a, const KespRect& b) {
                                   // Exact float comparison is enough here: a near duplicate that
                                   // stays in the list costs an extra overlap test and changes no
                                   // result.
                                   return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
                               }),
                   text.end());

        // Every achievement's banner, its whole slide, where it is drawn.
        for (const char* id : {"CatLady", "UltraCatLady", "SmartAlgorithm", "ArtificialIntelligence", "CloudBackup",
                               "Gatherbot", "Killbot", "DeathzoneKillbot", "DavidBotVsGoliathoid"}) {
            // Each banner starts from the same state, with no earlier popup recorded as showing
            // and the hold from the win screen lifted, so its slide begins without that wait.
            gShowingPopup = nullptr;
            HoldPopupsUntil(0);
            GCPopup banner(String("ACHIEVEMENT"), AchievementText(String(id)));
            // The banner is a local object and this loop calls its updates itself, so it must not
            // stay in the application's list after it goes out of scope.
            if (gAppPtr) gAppPtr->RemoveCPU(&banner);
            const float cx = (static_cast<float>(services.pageWidth) - services.marginX) / 2.0f;
            int places = 0;
            // The bound of 2000 keeps a banner that never finishes from hanging the test; the
            // IsKilled check after the loop then reports it.
            for (int update = 0; update < 2000 && !banner.IsKilled(); ++update, ++places) {
                banner.Update();
                const KespRect place = banner.BannerRect(cx);
                for (const KespRect& t : text) {
                    if (!Overlap(place, t)) continue;
                    ADD_FAILURE() << size << " " << id << ": the banner at " << Text(place) << " covers " << Text(t);
                    // One covered rectangle is enough to fail this place, so the log gets at most
                    // one line per update.
                    break;
                }
            }
            EXPECT_TRUE(banner.IsKilled()) << id;
            // Guards against an empty success: a banner killed at once would cover nothing and
            // pass the overlap checks without having slid.
            EXPECT_GT(places, 100) << id;
        }
        gShowingPopup = nullptr;
    }
}

}  // namespace
