#include "game/ui/dialog_panel.h"

#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_layout.h"

#if __has_include("game/ui/dialog_widget.h")
#include "game/ui/dialog_widget.h"
#define ZTP_HAVE_DIALOG_WIDGET 1
#else
#define ZTP_HAVE_DIALOG_WIDGET 0
#endif

DialogPanel::DialogPanel() {}

DialogPanel::~DialogPanel() {}

void DialogPanel::Initialize() { Rehup(); }

void DialogPanel::Core_Draw() { SwipeBox::Core_Draw(); }

#if ZTP_HAVE_DIALOG_WIDGET

DialogWidget* DialogPanel::Add(DialogWidget* widget) { return DialogLayoutAdd(*this, mWidgets, widget); }

void DialogPanel::Rehup() { DialogLayoutRehup(*this, mWidgets); }

void DialogPanel::Reset() { DialogLayoutReset(*this, mWidgets); }

#else

// Without the rows' declaration the panel can only keep the list.
DialogWidget* DialogPanel::Add(DialogWidget* widget) {
    gCurrentDialog = mDialog;
    mWidgets.Add(widget);
    return widget;
}

void DialogPanel::Rehup() {}

void DialogPanel::Reset() { mWidgets.Clear(); }

#endif

void DialogPanel::Draw() {
    DialogWidgetBundle* look = mDialog ? mDialog->mBundle : nullptr;
    if (!look) return;
    for (int i = 0; i < mGroupArea.mRects.mCount; ++i) {
        const KespRect& r = *mGroupArea.mRects.mItems[i];
        look->mGroupFrame.DrawMagicBorder(r.x, r.y, r.w, r.h, true);
    }
#if ZTP_HAVE_DIALOG_WIDGET
    DialogLayoutDrawSeparators(*this, mWidgets, look->mGroupSeparator);
#endif
}
