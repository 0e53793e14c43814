// What the application asks of its Graphics: the page and its letterbox
// margins, the frame's begin and end, and the fullscreen switch.

#include "engine/app/kesp_app.h"
#include "engine/platform/graphics_core.h"

void App::PageAndLetterbox(int& width, int& height, float& marginX, float& marginY) {
    width = mGraphics.mPageSize.width;
    height = mGraphics.mPageSize.height;
    marginX = mGraphics.mLetterbox.x;
    marginY = mGraphics.mLetterbox.y;
}

void App::DrawFrame() {
    mGraphics.ThreadLock(true);
    PreRender();
    Render();
    PostRender();
    mGraphics.Show();
    mGraphics.ThreadLock(false);
}

void App::DrawAboveOverlay() {
    if (!mChildren || (mIsolated && !mIsolateKeepOthers)) return;
    bool any = false;
    // This first pass only looks for one live, drawn child with the feature, so that a frame
    // without one opens no render pass.
    for (int i = 0; i < mChildren->mCount && !any; ++i) {
        CPU* child = mChildren->At(i);
        any = child && !child->IsKilled() && child->IsFeature(kAboveOverlay) && child->IsFeature(kDrawn);
    }
    if (!any) return;
    mGraphics.BeginRender();
    TranslateForVisibility();
    gDrawingAboveOverlay = true;
    for (int i = 0; i < mChildren->mCount; ++i) {
        CPU* child = mChildren->At(i);
        if (!child || child->IsKilled() || !child->IsFeature(kAboveOverlay)) continue;
        // A child that takes updates waits until it is initialized; one without kUpdated is drawn
        // either way.
        if (child->IsInitialized() || !child->IsFeature(kUpdated)) child->Core_Draw();
    }
    gDrawingAboveOverlay = false;
    UnTranslateForVisibility();
    mGraphics.EndRender();
}

void App::PreRender() {
    mGraphics.BeginRender();
    TranslateForVisibility();
}

void App::PostRender() {
    UnTranslateForVisibility();
    mGraphics.EndRender();
}

void App::TranslateForVisibility() {
    mGraphics.mBaseTranslation = KespPoint(0.0f, mVisibilityScroll);
    mGraphics.Translate(0.0f, mVisibilityScroll);
}

void App::UnTranslateForVisibility() {
    // Undoes the shift that was remembered, not the current mVisibilityScroll: if the scroll goes
    // from 40 to 60 in mid-frame, 40 is still what is taken back.
    mGraphics.Translate(-mGraphics.mBaseTranslation.x, -mGraphics.mBaseTranslation.y);
    mGraphics.mBaseTranslation = KespPoint(0.0f, 0.0f);
}

void App::ToggleFullscreen() {
    mGraphics.SetResolution(mGraphics.mResolution.width, mGraphics.mResolution.height, !mGraphics.mFullscreen);
}

// Only records the request. The clip and translation of this moment are kept because Render draws
// the tooltip last, when others may be in force.
void App::ToolTip(CPU* cpu) {
    mToolTipCPU = cpu;
    mToolTipClip = mGraphics.mClipRect;
    mToolTipTranslate = mGraphics.mTranslation;
}

void App::DrawToolTipOf(CPU* cpu) {
    mGraphics.PushTranslate();
    mGraphics.PushClip();
    mGraphics.Clip(mToolTipClip);
    mGraphics.Translate(mToolTipTranslate);
    cpu->DrawToolTip();
    // The request lasts for one drawing; a tooltip that should stay has to be asked for again each
    // frame.
    mToolTipCPU = nullptr;
    mGraphics.PopTranslate();
    mGraphics.PopClip();
}

// Splits DrawFrame in two for a caller that draws in between. A call with begin set needs a later
// one without it, since the lock and the render pass stay open until then.
void App::CustomDraw(bool begin, bool render) {
    if (begin) {
        ++mDrawCount;
        mGraphics.ThreadLock(true);
        PreRender();
        if (render) Render();
    } else {
        PostRender();
        mGraphics.Show();
        mGraphics.ThreadLock(false);
    }
}
