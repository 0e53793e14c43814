#pragma once
// SwipeBox: a scrolling area whose children lie on a content area larger
// than the box; dragged, flung or scrolled with the wheel. Scrolling moves the
// children (their positions are content positions minus the scroll), so hit
// tests need no knowledge of it. A touch's movement becomes the velocity that
// the next update applies; after the touch ends it decays by mFlingDecay per
// update. SwipePages turns one page per touch and eases to it.
//
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class SwipeBox : public CPU {
public:
    SwipeBox();
    ~SwipeBox() override;

    void Core_Update() override;
    void Core_Draw() override;
    void Core_TouchStart(int x, int y) override;
    void Core_TouchMove(int x, int y) override;
    void Core_TouchEnd(int x, int y) override;
    void Spin(int step) override;

    virtual void Core_DrawUnder();
    virtual void DrawUnder() {}
    virtual void DrawOver() {}
    // The owner calls it after changing mSwipeAreaSize or the box's size:
    // sets mScrollAxes (2 wider, 1 taller) and the cursor, then re-clamps.
    virtual void SwipeAreaResized();
    // Clamps to 0 .. content - box per axis (0 when the box is larger) and
    // moves every child by minus the change.
    virtual void SetPos(float x, float y);

    // Clamps mScroll without moving the children.
    void Clamp();
    KespRect GetVisibleArea();
    KespPoint ConvertVisibleToWorld(float x, float y);
    KespPoint ConvertWorldToVisible(float x, float y);
    // Scrolls just far enough for the content point to be visible.
    void GuaranteeVisible(float x, float y);

    bool mDragging = false;
    float mDragThreshold = 0.0f;
    float mFlingDecay = 0.95f;
    float mSwipeAreaSize[2] = {0.0f, 0.0f};
    KespPoint mScroll;
    uint8_t mScrollAxes = 0;
    bool mTouchLocked = false;
    KespPoint mLastTouch;
    KespPoint mVelocity;
    bool mHeld = false;
    float mDragScale = 1.0f;
    KespPoint mVelocityScale = KespPoint(1.0f, 1.0f);
    KespPoint mWheelAxis = KespPoint(0.0f, 1.0f);
    float mWheelStep = 25.0f;
    KespPoint mContentOffset;
    bool mInvertDrag = false;
};

class SwipePages : public SwipeBox {
public:
    SwipePages();
    ~SwipePages() override;

    void Core_Update() override;
    void Core_TouchStart(int x, int y) override;
    void Core_TouchMove(int x, int y) override;
    void Core_TouchEnd(int x, int y) override;

    // mTarget = page size x (column, row), clamped to the content.
    void ScrollTo(int column, int row);

    // A zero coordinate means the box's width or height.
    KespPoint mPageSize;
    // The scroll position the pages ease to.
    KespPoint mTarget;

private:
    KespPoint PageSize() const;
    void ClampTarget();
};
