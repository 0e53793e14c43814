// The swipe box: clamped scrolling that moves the children, drag velocity
// applied at the next update, the fling, the wheel, GuaranteeVisible, the
// clipped drawing pass, and swipe pages, on a headless application.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/ui/kesp_swipe_box.h"
#include "tests/support/headless_app.h"

namespace {

// A box of 100 x 100 over content of the given size.
template <class Box>
Box* MakeBox(float contentW, float contentH) {
    Box* box = new Box;
    box->Resize(0.0f, 0.0f, 100.0f, 100.0f);
    box->mSwipeAreaSize[0] = contentW;
    box->mSwipeAreaSize[1] = contentH;
    // The content size is written straight into the fields, so this call has to follow: it works
    // out the scroll axes and the cursor and clamps the scroll. The caller owns the returned box.
    box->SwipeAreaResized();
    return box;
}

// Counts the moves that reach the box's own handler.
class CountingBox : public SwipeBox {
public:
    // Counts only what Core_TouchMove passes on, so a move swallowed by the threshold leaves the
    // number alone.
    void TouchMove(int, int) override { ++moves; }
    int moves = 0;
};

// Records the drawing state it sees.
class Probe : public CPU {
public:
    // The state is copied while the child is being drawn, because Core_Draw puts the translation
    // and the clip back before it returns.
    void Draw() override {
        Graphics& g = gAppPtr->mGraphics;
        translation = g.mTranslation;
        frozen = g.mClipFrozen;
        frozenRect = g.mFrozenClipRect;
    }
    KespPoint translation;
    bool frozen = false;
    KespRect frozenRect;
};

class DrawnBox : public SwipeBox {
public:
    void Draw() override { own = gAppPtr->mGraphics.mTranslation; }
    void DrawOver() override {
        over = gAppPtr->mGraphics.mTranslation;
        overFrozen = gAppPtr->mGraphics.mClipFrozen;
    }
    KespPoint own, over;
    // Starts true so that the later check for false can pass only if DrawOver has run.
    bool overFrozen = true;
};

class SwipeBoxTest : public ::testing::Test {
protected:
    void TearDown() override {
        // gtest calls TearDown before it destroys the fixture's members, so the boxes go while the
        // application still exists.
        for (SwipeBox* box : boxes) delete box;
    }
    template <class Box = SwipeBox>
    Box* Make(float contentW, float contentH) {
        Box* box = MakeBox<Box>(contentW, contentH);
        boxes.push_back(box);
        return box;
    }
    // A drag from (50, 50) by (dx, dy) in one move.
    static void Drag(SwipeBox* box, int dx, int dy) {
        // No update runs in between, so a drag leaves the scroll alone and only sets a velocity.
        // That velocity points against the finger: a dy of -20 gives +20, which moves further down
        // the content.
        box->Core_TouchStart(50, 50);
        box->Core_TouchMove(50 + dx, 50 + dy);
        box->Core_TouchEnd(50 + dx, 50 + dy);
    }

    HeadlessApp app;
    std::vector<SwipeBox*> boxes;
};

TEST_F(SwipeBoxTest, ConstructionMarksTheBoxAsAClippedScrollingArea) {
    SwipeBox* box = Make(0.0f, 0.0f);
    EXPECT_EQ(box->mID, 6);
    EXPECT_TRUE(box->IsFeature(CPU::kClipped));
    EXPECT_EQ(box->mDragThreshold, 0.0f);
    EXPECT_EQ(box->mFlingDecay, 0.95f);
    EXPECT_EQ(box->mWheelStep, 25.0f);
}

TEST_F(SwipeBoxTest, ScrollAxesAndCursorFollowTheContentSize) {
    struct Case {
        float w, h;
        // In axes, 1 stands for vertical, 2 for horizontal and 3 for both; the cursor is 4 as soon
        // as one axis scrolls. Content of exactly the box's 100 fits and does not scroll.
        int axes, cursor;
    } cases[] = {{50, 50, 0, 0}, {300, 50, 2, 4}, {50, 300, 1, 4}, {300, 300, 3, 4}, {100, 100, 0, 0}};
    for (const Case& c : cases) {
        SwipeBox* box = Make(c.w, c.h);
        EXPECT_EQ(box->mScrollAxes, c.axes) << c.w << "x" << c.h;
        EXPECT_EQ(box->mCursor, c.cursor) << c.w << "x" << c.h;
    }
}

TEST_F(SwipeBoxTest, SetPosClampsAndMovesEveryChildByTheChange) {
    SwipeBox* box = Make(100.0f, 400.0f);
    CPU* child = new CPU;
    child->Resize(10.0f, 60.0f, 20.0f, 20.0f);
    box->AddCPU(child);
    // Children hold their place as seen in the box, so scrolling down by 50 takes the child from
    // 60 to 10.
    box->SetPos(0.0f, 50.0f);
    EXPECT_EQ(box->mScroll, KespPoint(0.0f, 50.0f));
    EXPECT_EQ(child->y, 10.0f);
    // The limit is content minus box, 400 - 100 = 300. The child moves by the change that was
    // applied, 250, and not by the 950 asked for: 10 - 250 = -240.
    box->SetPos(0.0f, 1000.0f);
    EXPECT_EQ(box->mScroll.y, 300.0f);
    EXPECT_EQ(child->y, -240.0f);
    // Clamped to 0, the child is back at exactly its first place, so the clamped moves leave no
    // drift behind.
    box->SetPos(0.0f, -5.0f);
    EXPECT_EQ(box->mScroll.y, 0.0f);
    EXPECT_EQ(child->y, 60.0f);
    EXPECT_EQ(box->ConvertVisibleToWorld(1.0f, 2.0f), KespPoint(1.0f, 2.0f));
    box->SetPos(0.0f, 30.0f);
    // A visible point plus the scroll is the point in the content: 2 + 30 = 32. The reverse call
    // subtracts it again.
    EXPECT_EQ(box->ConvertVisibleToWorld(1.0f, 2.0f), KespPoint(1.0f, 32.0f));
    EXPECT_EQ(box->ConvertWorldToVisible(1.0f, 32.0f), KespPoint(1.0f, 2.0f));
    EXPECT_EQ(box->GetVisibleArea().y, 30.0f);
    EXPECT_EQ(box->GetVisibleArea().h, 100.0f);
}

TEST_F(SwipeBoxTest, ShrinkingTheContentReclampsTheScroll) {
    SwipeBox* box = Make(100.0f, 400.0f);
    box->SetPos(0.0f, 250.0f);
    box->mSwipeAreaSize[1] = 200.0f;
    // The limit falls from 300 to 200 - 100 = 100, below the current scroll of 250, so the resize
    // itself has to pull the scroll back.
    box->SwipeAreaResized();
    EXPECT_EQ(box->mScroll.y, 100.0f);
    // Writing the field directly goes past the clamping in SetPos, so Clamp alone must bring it
    // back to 100.
    box->mScroll.y = 500.0f;
    box->Clamp();
    EXPECT_EQ(box->mScroll.y, 100.0f);
}

TEST_F(SwipeBoxTest, ABoxLargerThanItsContentNeverScrollsOnThatAxis) {
    SwipeBox* box = Make(60.0f, 1000.0f);
    box->SetPos(40.0f, 40.0f);
    EXPECT_EQ(box->mScroll, KespPoint(0.0f, 40.0f));
    // The drag gives both axes a velocity of 30. Content 60 wide in a box of 100 leaves no room
    // across, so x has to stay at 0 through the whole fling while y runs on from 40.
    Drag(box, -30, -30);
    for (int i = 0; i < 50; ++i) box->Core_Update();
    EXPECT_EQ(box->mScroll.x, 0.0f);
    EXPECT_GT(box->mScroll.y, 40.0f);
    box->mWheelAxis = KespPoint(1.0f, 0.0f);
    // With the wheel turned to the x axis, a notch of -1 would scroll 25 to the right; the clamp
    // holds that axis too.
    box->Spin(-1);
    EXPECT_EQ(box->mScroll.x, 0.0f);
}

TEST_F(SwipeBoxTest, TheFlingDecaysByTheFactorInSinglePrecisionWithoutCutOff) {
    // The steps add up to at most 20 / (1 - 0.95) = 400, far short of the limit of 99900, so the
    // edge never disturbs the series.
    SwipeBox* box = Make(100.0f, 100000.0f);
    Drag(box, 0, -20);
    // The move sets the velocity; nothing scrolls before the next update.
    EXPECT_EQ(box->mVelocity, KespPoint(0.0f, 20.0f));
    EXPECT_EQ(box->mScroll.y, 0.0f);
    float velocity = 20.0f;
    float scroll = 0.0f;
    std::vector<float> steps;
    for (int i = 0; i < 300; ++i) {
        const float before = box->mScroll.y;
        box->Core_Update();
        // Same float operations in the same order as expected of the box: add the velocity first,
        // then decay it. Only so can the scroll be compared exactly; another order or double
        // precision would differ in the last bits.
        scroll = scroll + velocity;
        velocity = velocity * 0.95f;
        ASSERT_EQ(box->mScroll.y, scroll) << "update " << i;
        if (i < 3) steps.push_back(box->mScroll.y - before);
    }
    EXPECT_EQ(steps[0], 20.0f);
    EXPECT_EQ(steps[1], 19.0f);
    // This step is the difference of two rounded sums, so it is compared with a tolerance.
    EXPECT_FLOAT_EQ(steps[2], 18.05f);
    // Still moving, however little.
    EXPECT_GT(box->mVelocity.y, 0.0f);
}

TEST_F(SwipeBoxTest, TheFlingStopsAtTheContentEdge) {
    SwipeBox* box = Make(100.0f, 150.0f);
    Drag(box, 0, -20);
    // The steps are 20, 19 and 18.05: after two updates the scroll is 39, and the third would
    // reach 57.05 but is held at 150 - 100 = 50.
    for (int i = 0; i < 10; ++i) box->Core_Update();
    EXPECT_EQ(box->mScroll.y, 50.0f);
}

TEST_F(SwipeBoxTest, OnlyTheLastMoveBeforeAnUpdateCounts) {
    SwipeBox* box = Make(100.0f, 1000.0f);
    box->Core_TouchStart(50, 50);
    box->Core_TouchMove(50, 30);
    // This move is measured from the last point, 30 to 25, and its velocity of 5 replaces the
    // earlier 20. Adding them up would scroll 25.
    box->Core_TouchMove(50, 25);
    box->Core_Update();
    EXPECT_EQ(box->mScroll.y, 5.0f);
}

TEST_F(SwipeBoxTest, DragScaleAndInversionShapeTheVelocity) {
    SwipeBox* box = Make(1000.0f, 1000.0f);
    box->mDragScale = 2.0f;
    box->Core_TouchStart(50, 50);
    // Ten left and five up, times the scale of 2, give (20, 10).
    box->Core_TouchMove(40, 45);
    EXPECT_EQ(box->mVelocity, KespPoint(20.0f, 10.0f));
    box->mInvertDrag = true;
    // Measured from (40, 45) the finger again moved by (-10, -5), so only the signs change.
    // Measured from the start of the touch the values would double.
    box->Core_TouchMove(30, 40);
    EXPECT_EQ(box->mVelocity, KespPoint(-20.0f, -10.0f));
}

TEST_F(SwipeBoxTest, AVelocityScaleOfZeroAcrossKeepsScrollingVertical) {
    SwipeBox* box = Make(1000.0f, 1000.0f);
    box->mVelocityScale = KespPoint(0.0f, 1.0f);
    Drag(box, -15, -10);
    for (int i = 0; i < 20; ++i) box->Core_Update();
    EXPECT_EQ(box->mScroll.x, 0.0f);
    // The first update alone scrolls 10, so more than that shows that the vertical fling goes on
    // after the sideways part is gone.
    EXPECT_GT(box->mScroll.y, 10.0f);
}

TEST_F(SwipeBoxTest, AMoveStartsDraggingPastTheThresholdAndClearsTheIgnoredEnd) {
    CountingBox* box = Make<CountingBox>(100.0f, 1000.0f);
    box->Core_TouchStart(50, 50);
    gIgnoreNextTouchEnd = true;
    // A move to the same point is no drag even with a threshold of 0, as the distance must be
    // greater than the threshold; the flag is cleared all the same.
    box->Core_TouchMove(50, 50);
    EXPECT_FALSE(gIgnoreNextTouchEnd);
    EXPECT_FALSE(box->mDragging);
    EXPECT_EQ(box->moves, 0);
    box->Core_TouchMove(50, 49);
    EXPECT_TRUE(box->mDragging);
    EXPECT_EQ(box->moves, 1);

    // With a threshold of 5 (a touch device) a move of 5 is swallowed.
    box->Core_TouchEnd(50, 49);
    box->mDragThreshold = 5.0f;
    box->Core_TouchStart(50, 50);
    // The offset (3, 4) has a length of exactly 5, which is not past the threshold.
    box->Core_TouchMove(53, 54);
    EXPECT_FALSE(box->mDragging);
    EXPECT_EQ(box->moves, 1);
    // The distance counts from the start of the touch: 6 here, although the finger is only about
    // 3.6 away from the previous point.
    box->Core_TouchMove(50, 56);
    EXPECT_TRUE(box->mDragging);
    EXPECT_EQ(box->moves, 2);

    // A locked touch only reaches the handler.
    box->mTouchLocked = true;
    // Cleared first, so that a velocity left by the moves before cannot be taken for one set by
    // the locked move.
    box->mVelocity = KespPoint();
    box->Core_TouchMove(50, 70);
    EXPECT_EQ(box->mVelocity, KespPoint());
    EXPECT_EQ(box->moves, 3);
    box->Core_TouchEnd(50, 70);
    EXPECT_FALSE(box->mTouchLocked);
    EXPECT_FALSE(box->mHeld);
}

TEST_F(SwipeBoxTest, AWheelNotchScrollsOneStepAndStopsAtTheTop) {
    SwipeBox* box = Make(100.0f, 1000.0f);
    box->SetPos(0.0f, 10.0f);
    // A positive notch goes towards the top: 10 - 25 would be -15, clamped to 0.
    box->Spin(1);
    EXPECT_EQ(box->mScroll.y, 0.0f);
    // Only the sign of the notch counts: -3 scrolls one step of 25, not 75.
    box->Spin(-3);
    EXPECT_EQ(box->mScroll.y, 25.0f);
    box->Spin(0);
    EXPECT_EQ(box->mScroll.y, 25.0f);
}

TEST_F(SwipeBoxTest, GuaranteeVisibleScrollsJustEnough) {
    SwipeBox* box = Make(1000.0f, 1000.0f);
    box->SetPos(0.0f, 100.0f);
    // Inside: nothing.
    box->GuaranteeVisible(50.0f, 150.0f);
    EXPECT_EQ(box->mScroll, KespPoint(0.0f, 100.0f));
    // Below: the point ends up on the bottom edge.
    box->GuaranteeVisible(50.0f, 260.0f);
    EXPECT_EQ(box->mScroll, KespPoint(0.0f, 160.0f));
    // Exactly on the bottom edge: not inside, and no overshoot.
    box->GuaranteeVisible(50.0f, 260.0f);
    EXPECT_EQ(box->mScroll, KespPoint(0.0f, 160.0f));
    // Above and to the right at once.
    box->GuaranteeVisible(130.0f, 20.0f);
    EXPECT_EQ(box->mScroll, KespPoint(30.0f, 20.0f));
}

TEST_F(SwipeBoxTest, DrawingClipsTheChildrenAndOffsetsByScrollAndContentOffset) {
    DrawnBox* box = Make<DrawnBox>(100.0f, 1000.0f);
    box->Resize(20.0f, 30.0f, 100.0f, 100.0f);
    box->mContentOffset = KespPoint(3.0f, 0.0f);
    Probe* probe = new Probe;
    probe->Resize(5.0f, 50.0f, 10.0f, 10.0f);
    // The child list draws initialised children only.
    probe->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
    box->AddCPU(probe);
    // The probe has to be a child by now, since SetPos moves the children present: from y = 50 to
    // 10.
    box->SetPos(0.0f, 40.0f);
    Graphics& g = app.mGraphics;
    g.mTranslation = KespPoint();
    box->Core_Draw();
    // Position plus content offset minus scroll: 20 + 3 = 23 and 30 - 40 = -10.
    EXPECT_EQ(box->own, KespPoint(23.0f, -10.0f));
    // The child's place already contains the scroll, so it must not be subtracted again: 20 + 3 +
    // 5 = 28 and 30 + 10 = 40.
    EXPECT_EQ(probe->translation, KespPoint(28.0f, 40.0f));
    EXPECT_TRUE(probe->frozen);
    // The clip lies at the box itself, without the content offset of 3.
    EXPECT_EQ(probe->frozenRect.x, 20.0f);
    EXPECT_EQ(probe->frozenRect.y, 30.0f);
    // DrawOver gets the offset but not the scroll, and the children's clip is released before it
    // runs.
    EXPECT_EQ(box->over, KespPoint(23.0f, 30.0f));
    EXPECT_FALSE(box->overFrozen);
    // Everything is put back.
    EXPECT_EQ(g.mTranslation, KespPoint());
    EXPECT_FALSE(g.mClipFrozen);
}

// ---- SwipePages ----

TEST_F(SwipeBoxTest, ASwipePageTurnsOncePerTouchAndEasesToIt) {
    SwipePages* pages = Make<SwipePages>(400.0f, 100.0f);
    pages->Core_TouchStart(60, 50);
    // Two units to the left are enough to turn a page, here to the second of four pages 100 wide.
    pages->Core_TouchMove(58, 50);
    EXPECT_EQ(pages->mTarget.x, 100.0f);
    pages->Core_TouchMove(0, 50);
    pages->Core_TouchMove(-200, 50);
    EXPECT_EQ(pages->mTarget.x, 100.0f);
    pages->Core_TouchEnd(-200, 50);
    // Eased by 15 % of the distance, the last pixel at once.
    float expected = 0.0f;
    // The bound only ends the loop if the page never arrives. The scroll goes 15, 27.75 and so on,
    // and gets there in about thirty updates, well below 100.
    for (int i = 0; i < 100 && pages->mScroll.x != 100.0f; ++i) {
        pages->Core_Update();
        const float d = 100.0f - expected;
        expected = d <= 1.0f ? expected + d : expected + d * 0.15f;
        ASSERT_EQ(pages->mScroll.x, expected);
    }
    EXPECT_EQ(pages->mScroll.x, 100.0f);
    // A rightward swipe goes back one page; a small move turns nothing.
    pages->Core_TouchStart(50, 50);
    pages->Core_TouchMove(51, 51);
    EXPECT_EQ(pages->mTarget.x, 100.0f);
    // Two units from the start of the touch, though only one from the last point, so the distance
    // adds up over the moves.
    pages->Core_TouchMove(52, 50);
    EXPECT_EQ(pages->mTarget.x, 0.0f);
    pages->Core_TouchEnd(52, 50);
    // Never before the first page or past the last.
    pages->Core_TouchStart(50, 50);
    pages->Core_TouchMove(80, 50);
    EXPECT_EQ(pages->mTarget.x, 0.0f);
    // The arguments are page numbers. Page 9 is held at the last start, 400 - 100 = 300, and
    // content one page high leaves only row 0.
    pages->ScrollTo(9, 4);
    EXPECT_EQ(pages->mTarget, KespPoint(300.0f, 0.0f));
    // A page size of its own replaces the box's width as the step: 3 * 50 = 150.
    pages->mPageSize = KespPoint(50.0f, 0.0f);
    pages->ScrollTo(3, 0);
    EXPECT_EQ(pages->mTarget.x, 150.0f);
}

}  // namespace
