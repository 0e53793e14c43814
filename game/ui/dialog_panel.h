#pragma once
// DialogPanel: one page of a Dialog, a swipe box that lays its widgets out
// in rows from top to bottom across its full width (scrolling vertically
// when they are taller than the panel). Consecutive grouped rows share one
// framed area with a separator between neighbours; headers and spacers stand
// outside frames. Every Add lays the whole panel out again (dialog_layout.h).
//
// One row that takes focus holds the keys' and the pad's focus (the first
// such row added, until the keys move it or a touch lands on another); the
// dialog draws its frame over the rows.
//
// Main thread only.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/rectcomplex.h"
#include "engine/ui/kesp_swipe_box.h"

class Dialog;
class DialogWidget;

class DialogPanel : public SwipeBox {
public:
    DialogPanel();
    ~DialogPanel() override;

    // Lays out.
    void Initialize() override;
    // The group frames and the separators; the widgets draw themselves.
    void Draw() override;
    // The focus frame over the focused row.
    void DrawOverlay() override;
    void Core_Draw() override;
    // Lays out every widget again.
    virtual void Rehup();

    // Sizes, initialises and appends the widget, then lays out; returns it.
    DialogWidget* Add(DialogWidget* widget);
    // Kills every widget and lays out the empty panel; no row has the focus.
    void Reset();

    // The focused row; null when no row takes focus.
    DialogWidget* FocusedRow();
    // The row takes the focus when it takes focus at all.
    void FocusRow(DialogWidget* row);
    // Moves the focus to the next row that takes it, downwards (1) or upwards
    // (-1), and scrolls it into view; false when no such row lies that way.
    // A focused row scrolled out of view gives the focus to the first row
    // that shows whole, counted in that direction.
    bool MoveFocus(int direction);
    // Scrolls just far enough for the focused row to show whole.
    void ScrollToFocus();
    // Some row lies partly or wholly outside the view: above it, below it.
    bool MoreAbove();
    bool MoreBelow();
    // The row shows whole in the view.
    bool RowShows(const DialogWidget* row) const;
    // Called when the panel becomes current; nothing to do.
    void Focus() {}
    void Unfocus() {}

    // The owning dialog (not owned).
    Dialog* mDialog = nullptr;
    // x: the next free x of the row being filled; y: that row's top.
    KespPoint mLayoutCursor;
    // Layout order; not owning (the widgets are children); duplicates allowed.
    PointerList<DialogWidget*> mWidgets;
    // What the grouped widgets cover, in content coordinates.
    RectComplex mGroupArea;
    // Drawn by the dialog above the panel area.
    String mTitle;
    // Index into mWidgets of the focused row; -1 none.
    int mFocus = -1;
};
