#pragma once
// SwipeBox: a scrolling area whose children lie on a content area larger
// than the box; dragged, flung or scrolled with the wheel. SwipePages turns
// one page per swipe. Interim declaration: its owner completes it.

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
    virtual void SwipeAreaResized();
    virtual void SetPos(float x, float y);

    void Clamp();
    KespRect GetVisibleArea();
    KespPoint ConvertVisibleToWorld(float x, float y);
    KespPoint ConvertWorldToVisible(float x, float y);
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

    void ScrollTo(int column, int row);

    KespPoint mPageSize;
    KespPoint mTarget;
};
