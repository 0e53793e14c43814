// Text groups, static texts, closers and delayed taps.

#include "engine/ui/kesp_minor_widgets.h"
#include "tests/support/quad_recorder.h"
#include "tests/ui_widgets/widgets_support.h"

namespace {

class MinorWidgetsTest : public widgets::WidgetApp {};

TEST_F(MinorWidgetsTest, TextGroupMeasuresItsLines) {
    TextGroup empty;
    // Without lines the measured size has to come out as 0 by 0.
    empty.Rehup();
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);

    TextGroup spaces;
    spaces.AddSpace(10.0f);
    // Spaces add to the height only, 10 + 5 = 15. Adding marks the group dirty and Rehup clears
    // the mark.
    spaces.AddSpace(5.0f);
    EXPECT_TRUE(spaces.dirty);
    spaces.Rehup();
    EXPECT_FALSE(spaces.dirty);
    EXPECT_EQ(spaces.height, 15.0f);
    EXPECT_EQ(spaces.width, 0.0f);

    // Wrapped to 40 (six glyphs of 6), then measured.
    TextGroup text;
    // The width is the wrapping limit going into Rehup and the measured width coming out. Nine
    // glyphs need 54, more than 40, so the text breaks at its space and the wider line measures 4
    // * 6 = 24.
    text.width = 40.0f;
    text.Add(&font, "AAAA BBBB");
    text.AddSpace(3.0f);
    text.Rehup();
    ASSERT_EQ(text.lineList.mCount, 2);
    EXPECT_STREQ(text.lineList.mItems[0]->text.c(), "AAAA\nBBBB");
    EXPECT_EQ(text.width, 24.0f);
    EXPECT_EQ(text.height, text.lineList.mItems[0]->bounds.h + 3.0f);
}

TEST_F(MinorWidgetsTest, StaticTextDrawsItsTextAtItsPoint) {
    auto* label = new StaticText();
    label->text = "HI";
    label->font = &font;
    label->position = KespPoint(5.0f, 9.0f);
    std::vector<std::pair<int, KespPoint>> drawn;
    font.mDrawHook = [&](int c, KespPoint at, Font::Character*) {
        drawn.push_back({c, at});
        return true;
    };
    label->Draw();
    // The hook refers to a local vector and must be gone before that is.
    font.mDrawHook = nullptr;
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, 'H');
    EXPECT_EQ(drawn[1].first, 'I');
    delete label;
}

TEST_F(MinorWidgetsTest, CloserClosesOnTouchAndFollowsItsTarget) {
    auto* popup = new CPU();
    popup->Resize(300.0f, 200.0f, 100.0f, 100.0f);
    auto* closer = new Closer();
    closer->Resize(0.0f, 0.0f, 800.0f, 600.0f);
    closer->color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    closer->SetTarget(popup);
    app.AddCPU(closer);
    app.AddCPU(popup);
    Step();
    // A transparent shade draws nothing but still closes.
    QuadRecorder recorder;
    app.mGraphics.SetBackend(&recorder);
    closer->Draw();
    // Drawing is buffered, so without the flush the recorder would stay empty whatever was drawn.
    app.mGraphics.FlushDrawBuffer();
    EXPECT_TRUE(recorder.kept.empty());
    // The recorder dies with this test while the application lives on, so a static backend takes
    // its place.
    static GraphicsBackend nothing;
    app.mGraphics.SetBackend(&nothing);
    // The point lies outside the popup, which starts at (300, 200), so the touch reaches the
    // shade.
    Click(10, 10);
    EXPECT_TRUE(closer->IsKilled());
    EXPECT_TRUE(popup->IsKilled());

    // A target killed elsewhere takes its closer along.
    struct WatchedCloser : Closer {
        bool* gone = nullptr;
        // The flag lives outside the closer, so it can still be read once the object is destroyed.
        ~WatchedCloser() override { *gone = true; }
    };
    bool secondGone = false;
    auto* other = new CPU();
    auto* second = new WatchedCloser();
    second->gone = &secondGone;
    second->SetTarget(other);
    app.AddCPU(second);
    app.AddCPU(other);
    Step();
    other->Kill();
    Steps(4);
    EXPECT_TRUE(secondGone);

    // Once destroyed, a target reads as none in a closer that outlives it.
    Closer watcher;
    auto* third = new CPU();
    watcher.SetTarget(third);
    app.AddCPU(third);
    Step();
    third->Kill();
    Steps(4);
    EXPECT_EQ(watcher.target, nullptr);
}

TEST_F(MinorWidgetsTest, DelayedTouchTapsInItsUpdate) {
    struct Case {
        // A delay of 0 and one of 1 both tap in the first update.
        int updates, tapsIn;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updates);
        class Tapped : public CPU {
        public:
            void TouchStart(int, int) override { ++starts; }
            int starts = 0;
        };
        auto* target = new Tapped();
        target->Resize(0.0f, 0.0f, 800.0f, 600.0f);
        app.AddCPU(target);
        new DelayedMouseTouch(KespPoint(40.7f, 50.2f), c.updates);
        // The update list is driven by hand so that each round is exactly one update. Running on
        // to the fifth shows that the tap comes once and is not repeated.
        for (int u = 1; u <= 5; ++u) {
            app.mUpdateList.Update();
            app.System_Clear();
            EXPECT_EQ(target->starts, u >= c.tapsIn ? 1 : 0) << "update " << u;
        }
        // The fraction is cut off, not rounded: 40.7 becomes 40.
        EXPECT_EQ(app.mTouchPos.x, 40);
        // Removed before the next case, whose own target covers the same area.
        target->Kill();
        Steps(3);
    }
}

}  // namespace
