/*
 * Scrolls content by changing mScroll and shifting the children by the opposite amount, with
 * SetPos as the common way in for the wheel, flings, page turns and resizes. In SwipeBox a touch
 * move only sets mVelocity; Core_Update then applies it and lets it decay, which also carries the
 * fling after the release. SwipePages leaves the velocity alone: a touch or ScrollTo sets mTarget,
 * and its own Core_Update eases mScroll towards it. Drawing applies the scroll to the box's own
 * content but not to the children, which have already been moved.
 */
#include "engine/ui/kesp_swipe_box.h"

#include <cmath>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/os_core.h"

namespace {

// Object group id of the swipe boxes.
constexpr int kSwipeBoxID = 6;
// Cursor kinds: none, and the scrolling hand.
constexpr int kNoCursor = 0;
constexpr int kScrollCursor = 4;
// Share of the remaining distance a swipe page eases per update.
constexpr float kPageEase = 0.15f;

// v within 0 .. limit, or 0 when the limit is negative (the box is larger
// than its content).
float ClampScroll(float v, float limit) {
    // Must come first: for a box of 300 with content of 200 the limit is -100, and the last test
    // would turn a scroll of 0 into -100.
    if (limit < 0.0f) return 0.0f;
    if (v < 0.0f) return 0.0f;
    if (v > limit) return limit;
    return v;
}

bool IsQuit() { return Host().AppIsQuit(); }

}  // namespace

// ---------------------------------------------------------------------------
// SwipeBox

SwipeBox::SwipeBox() {
    // With a threshold of 0 the first real movement starts a drag; on touch devices the finger
    // must go further than 5.
    mDragThreshold = OS_Core::IsTouchDevice() ? 5.0f : 0.0f;
    mID = kSwipeBoxID;
    mFeatures |= kClipped;
    FeaturesChanged();
    SetCursor(kScrollCursor);
}

SwipeBox::~SwipeBox() {}

void SwipeBox::SetPos(float px, float py) {
    const KespPoint old = mScroll;
    mScroll.x = ClampScroll(px, mSwipeAreaSize[0] - w);
    mScroll.y = ClampScroll(py, mSwipeAreaSize[1] - h);
    // The change is taken after clamping, or the children would drift on at the ends. With content
    // 500 and w 200 the limit is 300: going from 250 to 350 stops at 300 and moves the children by
    // -50.
    const float dx = mScroll.x - old.x;
    const float dy = mScroll.y - old.y;
    if (!mChildren || (dx == 0.0f && dy == 0.0f)) return;
    for (int i = 0; i < mChildren->mCount; ++i) {
        CPU* child = mChildren->At(i);
        if (!child) continue;
        child->x -= dx;
        child->y -= dy;
    }
}

void SwipeBox::Clamp() {
    mScroll.x = ClampScroll(mScroll.x, mSwipeAreaSize[0] - w);
    mScroll.y = ClampScroll(mScroll.y, mSwipeAreaSize[1] - h);
}

void SwipeBox::SwipeAreaResized() {
    SetCursor(kNoCursor);
    mScrollAxes = 0;
    if (mSwipeAreaSize[0] > w) {
        mScrollAxes = 2;
        SetCursor(kScrollCursor);
    }
    if (mSwipeAreaSize[1] > h) {
        mScrollAxes |= 1;
        SetCursor(kScrollCursor);
    }
    // Content may have shrunk: from 500 to 300 with w 200, a scroll of 300 falls back to 100 and
    // the children move by +200.
    SetPos(mScroll.x, mScroll.y);
}

KespRect SwipeBox::GetVisibleArea() { return KespRect(mScroll.x, mScroll.y, w, h); }

KespPoint SwipeBox::ConvertVisibleToWorld(float px, float py) { return KespPoint(px, py) + mScroll; }

KespPoint SwipeBox::ConvertWorldToVisible(float px, float py) { return KespPoint(px, py) - mScroll; }

void SwipeBox::GuaranteeVisible(float px, float py) {
    const KespRect visible = GetVisibleArea();
    if (visible.ContainsPoint(px, py)) return;
    float nx = mScroll.x;
    float ny = mScroll.y;
    const float endX = visible.x + visible.w;
    const float endY = visible.y + visible.h;
    // The axes are handled apart, and one that already shows the point keeps its scroll. With
    // scroll 100 and w 200 the view ends at 300, so a point at 350 gives 100 + 350 - 300 = 150.
    if (px < visible.x)
        nx = px;
    else if (px > endX)
        nx = mScroll.x + px - endX;
    if (py < visible.y)
        ny = py;
    else if (py > endY)
        ny = mScroll.y + py - endY;
    SetPos(nx, ny);
}

void SwipeBox::Spin(int step) {
    // Only the sign of step counts, so 3 scrolls as far as 1. With the default axis and mWheelStep
    // a positive step lowers mScroll.y by 25.
    const float s = step > 0 ? 1.0f : (step < 0 ? -1.0f : 0.0f);
    SetPos(mScroll.x - mWheelAxis.x * s * mWheelStep, mScroll.y - mWheelAxis.y * s * mWheelStep);
}

void SwipeBox::Core_Update() {
    CPU::Core_Update();
    // The scale works on the kept velocity, so it compounds from update to update, and 0 blocks an
    // axis. With scale 1 and decay 0.95, a velocity of 20 moves by 20, then 19, then 18.05.
    mVelocity.x *= mVelocityScale.x;
    mVelocity.y *= mVelocityScale.y;
    if (mVelocity.x != 0.0f || mVelocity.y != 0.0f) SetPos(mScroll.x + mVelocity.x, mScroll.y + mVelocity.y);
    mVelocity.x *= mFlingDecay;
    mVelocity.y *= mFlingDecay;
}

void SwipeBox::Core_TouchStart(int px, int py) {
    mDragging = false;
    mLastTouch = KespPoint(static_cast<float>(px), static_cast<float>(py));
    mHeld = true;
    mTouchLocked = false;
    CPU::Core_TouchStart(px, py);
}

void SwipeBox::Core_TouchMove(int px, int py) {
    // The real end of a touch that a button handed over must reach the box.
    gIgnoreNextTouchEnd = false;
    if (!mHeld || mTouchLocked) {
        CPU::Core_TouchMove(px, py);
        return;
    }
    const KespPoint at(static_cast<float>(px), static_cast<float>(py));
    // Until the threshold is passed mLastTouch stays at the start of the touch, so slow movements
    // add up. Squares are compared: with 5, a move of (3, 4) gives 25 and still waits, (4, 4)
    // gives 32 and drags.
    if (!mDragging) {
        const float dx = mLastTouch.x - at.x;
        const float dy = mLastTouch.y - at.y;
        if (dx * dx + dy * dy > mDragThreshold * mDragThreshold)
            mDragging = true;
        else
            return;
    }
    // Old minus new: a finger going 10 to the left raises the scroll by 10, so the content follows
    // it.
    mVelocity = (mLastTouch - at) * mDragScale;
    if (mInvertDrag) mVelocity = -mVelocity;
    mLastTouch = at;
    CPU::Core_TouchMove(px, py);
}

void SwipeBox::Core_TouchEnd(int px, int py) {
    // mVelocity is left as it is, and Core_Update goes on with it as the fling.
    mHeld = false;
    mTouchLocked = false;
    CPU::Core_TouchEnd(px, py);
}

void SwipeBox::Core_DrawUnder() {
    CPUDrawLink& draw = CPUDraw();
    draw.PushTranslate();
    // The scroll is left out here, so this layer stands still while the content moves.
    draw.Translate(mContentOffset.x, mContentOffset.y);
    DrawUnder();
    draw.PopTranslate();
}

void SwipeBox::Core_Draw() {
    if (IsQuit() || !(mFeatures & kDrawn)) return;
    CPUDrawLink& draw = CPUDraw();
    Graphics* graphics = CPU::G();
    const bool clipped = (mFeatures & kClipped) != 0;
    if (clipped) {
        // The children cannot draw outside the box.
        if (graphics) {
            // The clip is set before the translation, hence in the same coordinates as x and y.
            // Both locals are tested again below, so the clip is undone by the matching call.
            graphics->FreezeClip(x, y, w, h);
        } else {
            draw.PushClip();
            draw.Clip(x, y, w, h);
        }
    }
    draw.PushTranslate();
    if (mFeatures & kCentered)
        draw.Translate(x + w * 0.5f, y + h * 0.5f);
    else
        draw.Translate(x, y);
    draw.PushTranslate();

    Core_DrawUnder();

    draw.PushTranslate();
    draw.Translate(-mScroll.x + mContentOffset.x, -mScroll.y + mContentOffset.y);
    CPU::SetCurrentCPU(this);
    mDrawTarget->Draw();
    draw.PopTranslate();

    if (mChildren) {
        draw.PushTranslate();
        // No scroll here: SetPos has already moved the children, and they would be shifted twice.
        draw.Translate(mContentOffset.x, mContentOffset.y);
        mChildren->Draw();
        draw.PopTranslate();
    }

    draw.PushTranslate();
    draw.Translate(-mScroll.x, -mScroll.y);
    CPU::SetCurrentCPU(this);
    mDrawTarget->DrawOverlay();
    draw.PopTranslate();

    if (clipped) {
        if (graphics)
            graphics->UnfreezeClip();
        else
            draw.PopClip();
    }

    // Back at the box's corner; the part drawn over the box is not clipped.
    draw.PopTranslate();
    draw.Translate(mContentOffset.x, mContentOffset.y);
    DrawOver();
    draw.PopTranslate();
    mNotYetDrawn = false;
}

// ---------------------------------------------------------------------------
// SwipePages

SwipePages::SwipePages() {}

SwipePages::~SwipePages() {}

KespPoint SwipePages::PageSize() const {
    return KespPoint(mPageSize.x == 0.0f ? w : mPageSize.x, mPageSize.y == 0.0f ? h : mPageSize.y);
}

// SetPos stops at the same limits, so a target beyond them would never be reached and Core_Update
// would keep trying.
void SwipePages::ClampTarget() {
    mTarget.x = ClampScroll(mTarget.x, mSwipeAreaSize[0] - w);
    mTarget.y = ClampScroll(mTarget.y, mSwipeAreaSize[1] - h);
}

// Sets only the target; Core_Update does the moving. With pages and box 320 wide and content 800,
// column 2 gives 640, clamped to 480.
void SwipePages::ScrollTo(int column, int row) {
    const KespPoint page = PageSize();
    mTarget = KespPoint(page.x * static_cast<float>(column), page.y * static_cast<float>(row));
    ClampTarget();
}

void SwipePages::Core_Update() {
    // Goes past SwipeBox::Core_Update, so no fling is added to the easing.
    CPU::Core_Update();
    const float dx = mTarget.x - mScroll.x;
    const float dy = mTarget.y - mScroll.y;
    if (dx == 0.0f && dy == 0.0f) return;
    // A share of the rest alone would never arrive, so the last unit is taken at once. From 100
    // away the steps are 15, then 12.75.
    const float nx = std::fabs(dx) <= 1.0f ? mScroll.x + dx : mScroll.x + dx * kPageEase;
    const float ny = std::fabs(dy) <= 1.0f ? mScroll.y + dy : mScroll.y + dy * kPageEase;
    SetPos(nx, ny);
}

void SwipePages::Core_TouchStart(int px, int py) {
    mLastTouch = KespPoint(static_cast<float>(px), static_cast<float>(py));
    mHeld = true;
    CPU::Core_TouchStart(px, py);
}

void SwipePages::Core_TouchMove(int px, int py) {
    if (mHeld) {
        const float fx = static_cast<float>(px);
        const float fy = static_cast<float>(py);
        const float dx = fx - mLastTouch.x;
        const float dy = fy - mLastTouch.y;
        // This is a squared distance: (1, 1) gives 2 and waits, (2, 0) gives 4 and turns. A
        // slanted move turns on both axes, and ClampTarget holds an axis without room at 0.
        if (dx * dx + dy * dy > 3.0f) {
            const KespPoint page = PageSize();
            if (dx < 0.0f)
                mTarget.x += page.x;
            else if (dx > 0.0f)
                mTarget.x -= page.x;
            if (dy < 0.0f)
                mTarget.y += page.y;
            else if (dy > 0.0f)
                mTarget.y -= page.y;
            ClampTarget();
            // One page per touch.
            mHeld = false;
        }
    }
    CPU::Core_TouchMove(px, py);
}

void SwipePages::Core_TouchEnd(int px, int py) {
    mHeld = false;
    CPU::Core_TouchEnd(px, py);
}
