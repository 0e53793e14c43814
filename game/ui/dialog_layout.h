#pragma once
// The row layout of a dialog panel, written over any row class that has the
// dialog row's members (mPanel, mFont, mColor, mGroupContinues, IsGrouped and
// the virtual Initialize), so that the panel lays out its DialogWidgets with
// it and tests can lay out rows of their own.
//
// Rows are as wide as the panel and one pixel apart; consecutive grouped rows
// share one framed area (mGroupArea) and a row whose group goes on below it
// gets mGroupContinues, which draws a separator under it. A panel whose rows
// are taller than the dialog's panel area ends its view above the first row
// that would be cut.

#include <algorithm>

#include "engine/foundation/containers.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"

// Fills a row's missing font and unset colour (alpha -1) from the dialog.
template <class Row>
void DialogLayoutFixLook(Row* row, Dialog* dialog) {
    if (!dialog) return;
    if (!row->mFont) row->mFont = dialog->mFont;
    if (row->mColor.a == -1.0f) row->mColor = dialog->mFontColor;
}

// Lays out every row again: positions, the group area and its marks, and the
// content height.
template <class Row>
void DialogLayoutRehup(DialogPanel& panel, PointerList<Row*>& rows) {
    // The rows stay in the list; only the child list is rebuilt, in layout order.
    if (panel.mChildren) panel.mChildren->Clear();
    panel.mGroupArea.Reset();
    const float margin = panel.mDialog ? panel.mDialog->mPanelMargin : 0.0f;
    panel.mLayoutCursor = KespPoint(0.0f, margin);
    float rowHeight = 0.0f;
    for (int i = 0; i < rows.mCount; ++i) {
        Row* row = rows.mItems[i];
        if (!row) continue;
        DialogLayoutFixLook(row, gCurrentDialog);
        row->mGroupContinues = false;
        const KespPoint at = panel.mLayoutCursor;
        // Children sit at their content position minus the scroll.
        row->x = at.x - panel.mScroll.x;
        row->y = at.y - panel.mScroll.y;
        panel.AddCPU(row);
        panel.mLayoutCursor.x += row->w;
        rowHeight = std::max(rowHeight, row->h);
        if (panel.mLayoutCursor.x >= panel.w) {
            panel.mLayoutCursor.x = 0.0f;
            panel.mLayoutCursor.y += rowHeight + 1.0f;
            rowHeight = 0.0f;
        }
        // One pixel more bridges the gap to the next row.
        if (row->IsGrouped()) panel.mGroupArea.Add(at.x, at.y, row->w, row->h + 1.0f);
    }
    panel.mGroupArea.Consolidate();
    for (int i = 0; i < panel.mGroupArea.mRects.mCount; ++i) panel.mGroupArea.mRects.mItems[i]->h -= 1.0f;
    for (int i = 0; i < rows.mCount; ++i) {
        Row* row = rows.mItems[i];
        if (!row || !row->IsGrouped()) continue;
        const float cx = row->x + panel.mScroll.x + row->w / 2.0f;
        const float bottom = row->y + panel.mScroll.y + row->h;
        if (panel.mGroupArea.ContainsPoint(cx, bottom)) row->mGroupContinues = true;
    }
    const float height = panel.mLayoutCursor.y + margin;
    // A panel taller than its area ends its view between two rows: unscrolled,
    // no row is cut at the bottom edge.
    const float area = panel.mDialog && panel.mDialog->mPanelArea.w != -1.0f ? panel.mDialog->mPanelArea.h : panel.h;
    float view = area;
    if (height > area) {
        for (int i = 0; i < rows.mCount; ++i) {
            const Row* row = rows.mItems[i];
            if (!row) continue;
            const float top = row->y + panel.mScroll.y;
            if (top < view && top + row->h > view) view = top;
        }
        // A row taller than half the area is cut rather than left out.
        if (view < area / 2.0f) view = area;
    }
    if (height != panel.mSwipeAreaSize[1] || view != panel.h) {
        panel.h = view;
        panel.mSwipeAreaSize[1] = height;
        panel.SwipeAreaResized();
    }
}

// Adds a row at the end: sized to the panel, initialised, enlarged by the
// dialog's border (above and below as well when grouped), then laid out.
template <class Row>
Row* DialogLayoutAdd(DialogPanel& panel, PointerList<Row*>& rows, Row* row) {
    if (!row) return row;
    Dialog* dialog = panel.mDialog;
    gCurrentDialog = dialog;
    row->mPanel = &panel;
    // Initialised here; the child manager must not do it again.
    row->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
    const KespPoint border = dialog ? dialog->mWidgetBorder : KespPoint();
    row->w = panel.w - 2.0f * border.x;
    DialogLayoutFixLook(row, dialog);
    row->Initialize();
    rows.Add(row);
    const bool grouped = row->IsGrouped();
    row->x -= border.x;
    row->w += 2.0f * border.x;
    if (grouped) {
        row->y -= border.y;
        row->h += 2.0f * border.y;
    }
    // The row's own children move with its content.
    if (row->mChildren) {
        for (int i = 0; i < row->mChildren->mCount; ++i) {
            CPU* child = row->mChildren->At(i);
            if (!child) continue;
            child->x += border.x;
            if (grouped) child->y += border.y;
        }
    }
    panel.Rehup();
    return row;
}

// Kills every row, lets the child list drop them, and lays out the empty panel.
template <class Row>
void DialogLayoutReset(DialogPanel& panel, PointerList<Row*>& rows) {
    for (int i = 0; i < rows.mCount; ++i)
        if (Row* row = rows.mItems[i]) row->Kill();
    if (panel.mChildren) {
        panel.mChildren->Update();
        if (panel.mChildren) panel.mChildren->Update();
    }
    rows.Clear();
    panel.Rehup();
}

// The separators under the rows whose group goes on, in the children's frame.
template <class Row>
void DialogLayoutDrawSeparators(DialogPanel& panel, PointerList<Row*>& rows, Sprite& separator) {
    CPUDrawLink& draw = CPUDraw();
    draw.PushTranslate();
    draw.Translate(panel.mScroll.x, panel.mScroll.y);
    // The separator's middle row on the pixel between the two rows.
    const float half = static_cast<float>(separator.mHeight / 2);
    for (int i = 0; i < rows.mCount; ++i) {
        Row* row = rows.mItems[i];
        if (!row || !row->mGroupContinues) continue;
        separator.DrawMagicBorderH(row->x, row->y + row->h - half, row->w);
    }
    draw.PopTranslate();
}
