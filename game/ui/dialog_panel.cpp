#include "game/ui/dialog_panel.h"

#include "engine/math/kesp_rect.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_layout.h"
#include "game/ui/dialog_widget.h"

DialogPanel::DialogPanel() {}

DialogPanel::~DialogPanel() {}

void DialogPanel::Initialize() { Rehup(); }

void DialogPanel::Core_Draw() { SwipeBox::Core_Draw(); }

DialogWidget* DialogPanel::Add(DialogWidget* widget) {
    DialogWidget* row = DialogLayoutAdd(*this, mWidgets, widget);
    if (row && mFocus < 0 && row->TakesFocus()) mFocus = mWidgets.mCount - 1;
    return row;
}

void DialogPanel::Rehup() { DialogLayoutRehup(*this, mWidgets); }

void DialogPanel::Reset() {
    DialogLayoutReset(*this, mWidgets);
    mFocus = -1;
}

DialogWidget* DialogPanel::FocusedRow() {
    if (mFocus < 0 || mFocus >= mWidgets.mCount) return nullptr;
    return mWidgets.mItems[mFocus];
}

void DialogPanel::FocusRow(DialogWidget* row) {
    if (!row || !row->TakesFocus()) return;
    for (int i = 0; i < mWidgets.mCount; ++i)
        if (mWidgets.mItems[i] == row) {
            mFocus = i;
            return;
        }
}

bool DialogPanel::MoveFocus(int direction) {
    const int step = direction < 0 ? -1 : 1;
    // The wheel or a drag took the focused row out of view: the keys go on
    // from the first row that shows whole, in their direction.
    const DialogWidget* focused = FocusedRow();
    if (focused && !RowShows(focused)) {
        for (int n = 0; n < mWidgets.mCount; ++n) {
            const int i = step > 0 ? n : mWidgets.mCount - 1 - n;
            DialogWidget* row = mWidgets.mItems[i];
            if (row && row->TakesFocus() && RowShows(row)) {
                mFocus = i;
                return true;
            }
        }
    }
    for (int i = mFocus + step; i >= 0 && i < mWidgets.mCount; i += step) {
        DialogWidget* row = mWidgets.mItems[i];
        if (row && row->TakesFocus()) {
            mFocus = i;
            ScrollToFocus();
            return true;
        }
    }
    // At the end already: still bring the focused row into view.
    ScrollToFocus();
    return false;
}

void DialogPanel::ScrollToFocus() {
    DialogWidget* row = FocusedRow();
    if (!row || mScrollAxes == 0) return;
    // In content coordinates; the first and the last row show the panel's
    // margin with them.
    const float margin = mDialog ? mDialog->mPanelMargin : 0.0f;
    const float top = row->y + mScroll.y - margin;
    const float bottom = row->y + mScroll.y + row->h + margin;
    float to = mScroll.y;
    if (top < mScroll.y)
        to = top;
    else if (bottom > mScroll.y + h)
        to = bottom - h;
    if (to != mScroll.y) SetPos(mScroll.x, to);
}

bool DialogPanel::RowShows(const DialogWidget* row) const { return row->y >= 0.0f && row->y + row->h <= h; }

// Rows stand at their content place minus the scroll: a row cut by the top
// edge starts above 0, one cut by the bottom edge ends below the height.
bool DialogPanel::MoreAbove() {
    for (int i = 0; i < mWidgets.mCount; ++i)
        if (const DialogWidget* row = mWidgets.mItems[i]; row && row->h > 0.0f && row->y < 0.0f) return true;
    return false;
}

bool DialogPanel::MoreBelow() {
    for (int i = 0; i < mWidgets.mCount; ++i)
        if (const DialogWidget* row = mWidgets.mItems[i]; row && row->h > 0.0f && row->y + row->h > h) return true;
    return false;
}

void DialogPanel::DrawOverlay() {
    DialogWidget* row = FocusedRow();
    if (!row || !mDialog) return;
    // This hook draws in content coordinates; the rows stand at their content
    // place minus the scroll, moved by the content offset while sliding.
    mDialog->DrawFocus(
        KespRect(row->x + mScroll.x + mContentOffset.x, row->y + mScroll.y + mContentOffset.y, row->w, row->h));
}

void DialogPanel::Draw() {
    DialogWidgetBundle* look = mDialog ? mDialog->mBundle : nullptr;
    if (!look) return;
    for (int i = 0; i < mGroupArea.mRects.mCount; ++i) {
        const KespRect& r = *mGroupArea.mRects.mItems[i];
        look->mGroupFrame.DrawMagicBorder(r.x, r.y, r.w, r.h, true);
    }
    DialogLayoutDrawSeparators(*this, mWidgets, look->mGroupSeparator);
}
