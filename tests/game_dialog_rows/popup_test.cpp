// The achievement banner and the progress panel on a headless application,
// with the pixel font standing in for the play sheet's fonts.

#include <algorithm>
#include <memory>

#include "game/bundles/bundle_sheets.h"
#include "game/ui/gc_popup.h"
#include "tests/game_dialog_rows/rows_support.h"
#include "tests/support/quad_recorder.h"

namespace {

class GCPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.mGraphics.SetBackend(&recorder);
        app.mGraphics.mPageSize = {569, 320};
        kept = gBundle_Play;
        sheet = std::make_unique<Bundle_Play>();
        for (Font* f : {&sheet->mFont3, &sheet->mFont5, &sheet->mFont7, &sheet->mFont8}) rows::LoadPixelFont(*f, 3);
        gBundle_Play = sheet.get();
        gShowingPopup = nullptr;
    }
    void TearDown() override {
        app.KillChildren();
        gShowingPopup = nullptr;
        HoldPopupsUntil(0);
        sheet.reset();
        gBundle_Play = kept;
        static GraphicsBackend nothing;
        app.mGraphics.SetBackend(&nothing);
    }
    void Step() {
        ++app.mUpdateCount;
        app.mChildren->Update();
    }

    QuadRecorder recorder;
    rows::HeadlessApp app;
    std::unique_ptr<Bundle_Play> sheet;
    Bundle_Play* kept = nullptr;
};

TEST_F(GCPopupTest, TwoPopupsShowOneAfterTheOther) {
    auto* first = new GCPopup("ACHIEVEMENT", "ONE");
    auto* second = new GCPopup("ACHIEVEMENT", "TWO");
    EXPECT_FALSE(first->IsFeature(CPU::kHitTestable));
    int arrivedAt = 0, firstGoneAt = 0, secondStartedAt = 0;
    for (int u = 1; u <= 400; ++u) {
        Step();
        if (!arrivedAt && first->mArrived) arrivedAt = u;
        if (!firstGoneAt && first->IsKilled()) firstGoneAt = u;
        if (!secondStartedAt && second->mY > -45.0f) secondStartedAt = u;
        if (!first->IsKilled()) {
            EXPECT_EQ(second->mY, -45.0f) << u;
        }
        if (secondStartedAt) break;
    }
    // -45 to 20 in steps of 2: 33 updates.
    EXPECT_EQ(arrivedAt, 33);
    // Held 100 updates, then back up one unit an update below -45.
    EXPECT_EQ(firstGoneAt, 33 + 99 + 66);
    // The second, updated after the first, starts in the same update.
    EXPECT_EQ(secondStartedAt, firstGoneAt);
}

TEST_F(GCPopupTest, HeldPopupsStartWhenTheHoldEnds) {
    HoldPopupsUntil(app.mUpdateCount + 50);
    auto* banner = new GCPopup("ACHIEVEMENT", "ONE");
    int startedAt = 0;
    for (int u = 1; u <= 120 && !banner->mArrived; ++u) {
        Step();
        if (!startedAt && banner->mY > -45.0f) startedAt = u;
    }
    EXPECT_EQ(startedAt, 50);
    EXPECT_TRUE(banner->mArrived);
    // A banner already on screen carries on through a new hold.
    HoldPopupsUntil(app.mUpdateCount + 500);
    // It is held 100 updates after arriving, then rises; it is gone 166
    // updates after arriving, so look before that.
    const float before = banner->mY;
    for (int u = 0; u < 120; ++u) Step();
    EXPECT_LT(banner->mY, before);
}

// A screen on its way holds banners until it shows, then for the heading's
// time; one that never shows holds them for a limited time only.
TEST_F(GCPopupTest, BannersWaitForTheAwaitedScreenThenForItsHeading) {
    const struct {
        int shownAfter;  // updates until the screen shows; 0 never
        int startsAfter;
    } cases[] = {{1, 1 + kPopupHeadingUpdates},
                 {120, 120 + kPopupHeadingUpdates},
                 {0, kPopupScreenWaitUpdates + kPopupHeadingUpdates}};
    for (const auto& c : cases) {
        const int32_t from = app.mUpdateCount;
        HoldPopupsForScreen(from);
        auto* banner = new GCPopup("ACHIEVEMENT", "ONE");
        int startedAt = 0;
        for (int u = 1; u <= 1000 && startedAt == 0; ++u) {
            Step();
            if (u == c.shownAfter) PopupScreenShown(app.mUpdateCount);
            if (banner->mY > -45.0f) startedAt = u;
        }
        EXPECT_EQ(startedAt, c.startsAfter) << c.shownAfter;
        app.KillChildren();
        gShowingPopup = nullptr;
    }
    // Without a screen awaited, a show changes no hold.
    HoldPopupsUntil(app.mUpdateCount + 10);
    PopupScreenShown(app.mUpdateCount);
    auto* banner = new GCPopup("ACHIEVEMENT", "TWO");
    int startedAt = 0;
    for (int u = 1; u <= 200 && startedAt == 0; ++u) {
        Step();
        if (banner->mY > -45.0f) startedAt = u;
    }
    EXPECT_EQ(startedAt, 10);
}

// The band the win page keeps free: every place of a banner's slide lies in
// it, the slid-in banner reaches its bottom, and it is told only while a
// banner lives.
TEST_F(GCPopupTest, EveryPlaceOfTheSlideLiesInTheBandTheWinPageKeepsFree) {
    EXPECT_EQ(PopupBandPerMille(), 0);
    auto* banner = new GCPopup("ACHIEVEMENT", "EVERY ENEMY BEATEN IN TEN LEVELS");
    EXPECT_EQ(PopupBandPerMille(), 225);
    float lowest = -1000.0f;
    int updates = 0;
    for (; updates < 1000 && !banner->IsKilled(); ++updates) {
        const KespRect place = banner->BannerRect(284.5f);
        lowest = std::max(lowest, place.y + place.h);
        EXPECT_LE(place.y + place.h, kPopupBandBottom) << updates;
        Step();
    }
    EXPECT_TRUE(banner->IsKilled());
    EXPECT_EQ(lowest, kPopupBandBottom);
    // The band in thousandths of a 320-unit page, rounded up.
    EXPECT_GE(225.0f / 1000.0f * 320.0f, kPopupBandBottom);
    EXPECT_LT(224.0f / 1000.0f * 320.0f, kPopupBandBottom);
    for (int i = 0; i < 3; ++i) Step();  // the tree destroys it
    EXPECT_EQ(LivePopupCount(), 0);
    EXPECT_EQ(PopupBandPerMille(), 0);
}

// The settings dialog leaves a banner no place (its heading and close button
// at the top, its rows down to the bottom): while it shows, a banner made
// then does not start, and one already shown stands still, undrawn; each
// carries on, from the top, once the dialog is gone.
TEST_F(GCPopupTest, OverTheSettingsDialogBannersWaitUntilItCloses) {
    static bool dialogShown = true;
    dialogShown = false;
    bool (*const kept)() = gPopupsWait;
    gPopupsWait = [] { return dialogShown; };
    // Letters drawn in the next Draw of a banner.
    const auto lettersDrawn = [this](GCPopup* banner) {
        int letters = 0;
        for (Font* f : {&sheet->mFont3, &sheet->mFont5, &sheet->mFont7, &sheet->mFont8})
            f->mDrawHook = [&letters](int, KespPoint, Font::Character*) {
                ++letters;
                return true;
            };
        banner->Draw();
        for (Font* f : {&sheet->mFont3, &sheet->mFont5, &sheet->mFont7, &sheet->mFont8}) f->mDrawHook = nullptr;
        return letters;
    };
    // One shown when the dialog opens stands still, undrawn.
    auto* shown = new GCPopup("ACHIEVEMENT", "SIX LEVELS WON");
    for (int i = 0; i < 60 && !shown->mArrived; ++i) Step();
    ASSERT_TRUE(shown->mArrived);
    Step();
    const int32_t hold = shown->mHold;
    dialogShown = true;
    auto* waiting = new GCPopup("NOT SAVED", "YOUR SETTINGS COULDN'T BE SAVED: A FOLDER STANDS IN ITS PLACE.");
    waiting->mWrap = true;
    for (int i = 0; i < 300; ++i) {
        Step();
        ASSERT_EQ(lettersDrawn(shown), 0) << i;
        ASSERT_EQ(lettersDrawn(waiting), 0) << i;
    }
    EXPECT_EQ(shown->mHold, hold);
    EXPECT_EQ(shown->mY, GCPopup::kArrivedY);
    EXPECT_FALSE(shown->IsKilled());
    EXPECT_EQ(waiting->mY, GCPopup::kStartY);
    // The dialog gone: the shown one carries on and goes, then the other
    // slides in from the top and is drawn.
    dialogShown = false;
    Step();
    EXPECT_GT(lettersDrawn(shown), 0);
    for (int i = 0; i < 1000 && gShowingPopup != waiting; ++i) Step();
    ASSERT_EQ(gShowingPopup, waiting);
    for (int i = 0; i < 60 && !waiting->mArrived; ++i) Step();
    EXPECT_TRUE(waiting->mArrived);
    EXPECT_EQ(waiting->BannerRect(284.5f).y, GCPopup::kArrivedY - 3.0f - 20.0f);
    EXPECT_GT(lettersDrawn(waiting), 0);
    for (int i = 0; i < 1000 && !waiting->IsKilled(); ++i) Step();
    EXPECT_TRUE(waiting->IsKilled());
    gPopupsWait = kept;
}

TEST_F(GCPopupTest, WidthComesFromTheWiderLine) {
    GCPopup shortText("ACHIEVEMENT", "AB");
    EXPECT_EQ(shortText.mWidth, 11 * 6.0f + 20.0f);
    GCPopup longText("HI", "A MUCH LONGER LINE OF TEXT");
    EXPECT_EQ(longText.mWidth, 26 * 6.0f + 20.0f);
    app.RemoveCPU(&shortText);
    app.RemoveCPU(&longText);
}

// Capital letters `height` units tall standing on the baseline: pictures
// 10 wide centred half their height above the pen.
void LoadCapitals(Font& font, float height) {
    for (int c = 'A'; c <= 'Z'; ++c) {
        SmartPointer<Font::Character> glyph = font.CreateCharacter(c);
        glyph->mAdvance = 12.0f;
        glyph->mOffset = KespPoint(5.0f, -height / 2.0f);
        const float h = height / 2.0f;
        glyph->mSprite.mDrawQuad =
            QuadT<KespPoint>(KespPoint(-5.0f, -h), KespPoint(5.0f, -h), KespPoint(-5.0f, h), KespPoint(5.0f, h));
    }
}

TEST_F(GCPopupTest, TitleAndTextStackByTheirInkInsideTheBorder) {
    // The border's inside is 35 units from mY - 3; the outline fonts (7 and
    // 8) stand a unit taller than their partners.
    const struct {
        float title, text;
        bool fits;
    } cases[] = {{7.0f, 7.0f, true}, {14.0f, 12.0f, true}, {15.0f, 15.0f, true}, {20.0f, 18.0f, false}};
    for (const auto& c : cases) {
        Bundle_Play& play = *sheet;
        LoadCapitals(play.mFont3, c.title);
        LoadCapitals(play.mFont7, c.title + 1.0f);
        LoadCapitals(play.mFont5, c.text);
        LoadCapitals(play.mFont8, c.text + 1.0f);
        GCPopup banner("ACHIEVEMENT", "SIX LEVELS WON");
        app.RemoveCPU(&banner);
        for (float y : {-45.0f, 20.0f}) {
            banner.mY = y;
            float titleY = 0.0f, textY = 0.0f;
            banner.Baselines(titleY, textY);
            const KespRect title = play.mFont7.InkRect(StringUTF8(banner.mTitle), 240.0f, titleY);
            const KespRect text = play.mFont8.InkRect(StringUTF8(banner.mText), 240.0f, textY);
            const float top = y - 3.0f, bottom = top + 35.0f;
            EXPECT_GE(title.y, top) << c.title;
            // The text's letters start 3 below the title's.
            EXPECT_GE(text.y, title.y + title.h + 3.0f) << c.title << " " << c.text;
            if (c.fits) {
                EXPECT_LE(text.y + text.h, bottom) << c.title << " " << c.text;
                EXPECT_NEAR(title.y - top, bottom - (text.y + text.h), 1.0f) << c.title << " " << c.text;
            } else {
                EXPECT_EQ(title.y, top) << c.title << " " << c.text;
            }
        }
    }
}

// A notice's banner (the game's "NOT SAVED") wraps its text to the page of
// the smallest window (569 units wide): every letter drawn lies inside the
// page and inside the banner, the lines one under the other, no word lost.
// An achievement's text stays one line, as long as it is.
TEST_F(GCPopupTest, ANoticeWrapsToThePageAndAnAchievementStaysOneLine) {
    const std::string text =
        "THE DROPPED LEVEL CASTLE OF THE LONG AFTERNOON COULDN'T BE SAVED: THE DISK IS FULL, SO IT IS NOT THERE.";
    auto* whole = new GCPopup("ACHIEVEMENT", text.c_str());
    EXPECT_EQ(whole->TextLines().size(), 1u);
    EXPECT_GT(whole->mWidth, 569.0f);
    app.RemoveCPU(whole);
    delete whole;
    auto* banner = new GCPopup("NOT SAVED", text.c_str());
    banner->mWrap = true;
    const std::vector<String> lines = banner->TextLines();
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const String& line : lines) joined += (joined.empty() ? "" : " ") + std::string(line.c());
    EXPECT_EQ(joined, text);
    // Slid in and drawn: every glyph (its centre and half its advance each
    // way) inside the page and the banner.
    gShowingPopup = banner;
    banner->mY = GCPopup::kArrivedY;
    struct Glyph {
        KespPoint at;
        float half;
    };
    std::vector<Glyph> glyphs;
    for (Font* f : {&sheet->mFont3, &sheet->mFont5, &sheet->mFont7, &sheet->mFont8})
        f->mDrawHook = [&glyphs](int, KespPoint at, Font::Character* c) {
            glyphs.push_back({at, c ? c->mAdvance / 2.0f : 0.0f});
            return true;
        };
    banner->Draw();
    for (Font* f : {&sheet->mFont3, &sheet->mFont5, &sheet->mFont7, &sheet->mFont8}) f->mDrawHook = nullptr;
    ASSERT_GE(glyphs.size(), 2 * text.size());
    const KespRect place = banner->BannerRect(284.5f);
    EXPECT_GE(place.x, 0.0f);
    EXPECT_LE(place.x + place.w, 569.0f);
    float lowest = -1e9f;
    for (const Glyph& g : glyphs) {
        EXPECT_GE(g.at.x - g.half, std::max(0.0f, place.x));
        EXPECT_LE(g.at.x + g.half, std::min(569.0f, place.x + place.w));
        EXPECT_LE(g.at.y, place.y + place.h);
        lowest = std::max(lowest, g.at.y);
    }
    // The lines stand one under the other: the banner grew by a line step
    // for each line past the first.
    EXPECT_FLOAT_EQ(place.h, 75.0f + static_cast<float>(lines.size() - 1) * banner->LineStep());
    EXPECT_GT(lowest, GCPopup::kArrivedY + banner->LineStep());
}

TEST_F(GCPopupTest, DestroyedPopupLetsTheNextOneShow) {
    auto* first = new GCPopup("A", "B");
    Step();
    EXPECT_EQ(gShowingPopup, first);
    app.RemoveCPU(first);
    delete first;
    EXPECT_EQ(gShowingPopup, nullptr);
    auto* second = new GCPopup("C", "D");
    Step();
    EXPECT_EQ(gShowingPopup, second);
}

TEST_F(GCPopupTest, ProgressBarCoversItsDonePart) {
    ProgressPanel panel;
    panel.mCaption = "SAVING";
    // The white fill of the done part: the last rectangle drawn.
    struct Case {
        float progress;
        float width;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 300.0f}, {0.5f, 150.0f}};
    for (const Case& c : cases) {
        panel.mProgress = c.progress;
        recorder.kept.clear();
        DrawProgress(&panel);
        app.mGraphics.FlushDrawBuffer();
        ASSERT_GE(recorder.kept.size(), 4u);
        float minX = 1e9f, maxX = -1e9f;
        const size_t n = recorder.kept.size();
        const size_t per = (n % 6 == 0) ? 6 : 4;
        for (size_t i = n - per; i < n; ++i) {
            minX = std::min(minX, recorder.kept[i].x);
            maxX = std::max(maxX, recorder.kept[i].x);
        }
        EXPECT_FLOAT_EQ(maxX - minX, c.width) << c.progress;
    }
}

}  // namespace
