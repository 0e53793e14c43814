// Interim bodies until the dialog is built.
#include "game/ui/dialog.h"

#include "game/ui/dialog_panel.h"

Dialog* gCurrentDialog = nullptr;
int gDialogDragMargin = 5;

Dialog::Dialog() {}
Dialog::~Dialog() {}
void Dialog::Initialize() {}
void Dialog::Update() {}
void Dialog::Draw() {}
void Dialog::Notify(void*) {}
void Dialog::Core_Draw() { CPU::Core_Draw(); }
void Dialog::DrawOverlay() {}
void Dialog::Back() {}
void Dialog::DrawTitle() {}
void Dialog::DrawText(Font*, const String&, KespPoint) {}
void Dialog::SetupButtons() {}
void Dialog::NextPanel(DialogPanel*) {}
void Dialog::PreviousPanel() {}
void Dialog::SetBundle(DialogWidgetBundle* bundle) { mBundle = bundle; }
DialogPanel* Dialog::MakeNewPanel(String title, bool) {
    DialogPanel* panel = new DialogPanel();
    panel->mDialog = this;
    panel->mTitle = title;
    AddCPU(panel);
    return panel;
}
void Dialog::MakeCurrent() { gCurrentDialog = this; }

Dialog* CurrentDialog() { return gCurrentDialog; }
Font* CurrentDialogFont() { return gCurrentDialog ? gCurrentDialog->mFont : nullptr; }
Color CurrentDialogFontColor() { return gCurrentDialog ? gCurrentDialog->mFontColor : Color(1.0f, 1.0f, 1.0f, 1.0f); }
Color CurrentDialogClickableColor() {
    return gCurrentDialog ? gCurrentDialog->mClickableColor : Color(1.0f, 1.0f, 1.0f, 1.0f);
}
KespPoint CurrentWidgetBorder() { return gCurrentDialog ? gCurrentDialog->mWidgetBorder : KespPoint(); }
DialogWidgetBundle* CurrentBundle() { return gCurrentDialog ? gCurrentDialog->mBundle : nullptr; }
void SetDialogDragMargin(int margin) { gDialogDragMargin = margin; }
