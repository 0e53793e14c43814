// Interim bodies until the panel is built.
#include "game/ui/dialog_panel.h"

#include "game/ui/dialog.h"

DialogPanel::DialogPanel() {}
DialogPanel::~DialogPanel() {}
void DialogPanel::Initialize() {}
void DialogPanel::Draw() {}
void DialogPanel::Core_Draw() { SwipeBox::Core_Draw(); }
void DialogPanel::Rehup() {}
DialogWidget* DialogPanel::Add(DialogWidget* widget) {
    gCurrentDialog = mDialog;
    mWidgets.Add(widget);
    return widget;
}
void DialogPanel::Reset() { mWidgets.Clear(); }
