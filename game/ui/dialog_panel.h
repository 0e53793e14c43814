#pragma once
// DialogPanel: one page of a Dialog, a swipe box that lays its widgets out
// in rows, grouped ones sharing a framed area. Interim declaration: its
// owner completes it.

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

    void Initialize() override;
    void Draw() override;
    void Core_Draw() override;
    virtual void Rehup();

    DialogWidget* Add(DialogWidget* widget);
    void Reset();
    void Focus() {}
    void Unfocus() {}

    Dialog* mDialog = nullptr;
    KespPoint mLayoutCursor;
    PointerList<DialogWidget*> mWidgets;
    RectComplex mGroupArea;
    String mTitle;
};
