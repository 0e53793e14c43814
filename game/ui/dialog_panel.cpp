#include "game/ui/dialog_panel.h"

#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_layout.h"
#include "game/ui/dialog_widget.h"

DialogPanel::DialogPanel() {}

DialogPanel::~DialogPanel() {}

void DialogPanel::Initialize() { Rehup(); }

void DialogPanel::Core_Draw() { SwipeBox::Core_Draw(); }

DialogWidget* DialogPanel::Add(DialogWidget* widget) { return DialogLayoutAdd(*this, mWidgets, widget); }

void DialogPanel::Rehup() { DialogLayoutRehup(*this, mWidgets); }

void DialogPanel::Reset() { DialogLayoutReset(*this, mWidgets); }

void DialogPanel::Draw() {
    DialogWidgetBundle* look = mDialog ? mDialog->mBundle : nullptr;
    if (!look) return;
    for (int i = 0; i < mGroupArea.mRects.mCount; ++i) {
        const KespRect& r = *mGroupArea.mRects.mItems[i];
        look->mGroupFrame.DrawMagicBorder(r.x, r.y, r.w, r.h, true);
    }
    DialogLayoutDrawSeparators(*this, mWidgets, look->mGroupSeparator);
}
