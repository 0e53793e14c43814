#pragma once
// Dialog: a framed window with a title that holds panels of widgets, slides
// from one panel to the next and back, and has a close and a back button.
// Its look comes from a DialogWidgetBundle; the widgets read it through the
// current-dialog global. Interim declaration: its owner completes it.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/ui/kesp_button.h"

class DialogPanel;
class DialogWidget;
class DialogWidgetBundle;
class Font;

class Dialog : public CPU {
public:
    Dialog();
    ~Dialog() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;
    void Core_Draw() override;
    void DrawOverlay() override;
    void Back() override;

    virtual void DrawTitle();
    virtual void DrawText(Font* font, const String& text, KespPoint point);
    virtual void SetupButtons();
    virtual bool Done() { return true; }
    virtual void ClickControl(DialogWidget* widget) {}
    virtual void ChangedControl(DialogWidget* widget) {}
    virtual void NextPanel(DialogPanel* panel);
    virtual void PreviousPanel();

    void SetBundle(DialogWidgetBundle* bundle);
    DialogPanel* MakeNewPanel(String title, bool makeCurrent);
    void MakeCurrent();

    KespRect mPanelArea = KespRect(0.0f, 0.0f, -1.0f, 0.0f);
    Font* mFont = nullptr;
    Font* mTitleFont = nullptr;
    Color mFontColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color mTitleColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color mClickableColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    KespPoint mWidgetBorder;
    float mPanelMargin = 0.0f;
    String mName;
    DialogWidgetBundle* mBundle = nullptr;
    Button mCloseButton;
    Button mBackButton;
    float mSlideStep = 0.0f;
    Stack<DialogPanel*> mPanelStack;
    DialogPanel* mCurrentPanel = nullptr;
    DialogPanel* mOtherPanel = nullptr;
    PointerList<DialogPanel*> mPanels;
    int8_t mSlide = 0;
    float mSlideProgress = 0.0f;
    bool mNoKillOnDone = false;
};

extern Dialog* gCurrentDialog;
extern int gDialogDragMargin;

Dialog* CurrentDialog();
Font* CurrentDialogFont();
Color CurrentDialogFontColor();
Color CurrentDialogClickableColor();
KespPoint CurrentWidgetBorder();
DialogWidgetBundle* CurrentBundle();
void SetDialogDragMargin(int margin);
