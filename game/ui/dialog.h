#pragma once
// Dialog: a framed window with a title that holds panels of widgets, slides
// from one panel to the next and back, and has a close and a back button.
// Its look comes from a DialogWidgetBundle; the widgets read it through the
// current-dialog global and report clicks and changes through ClickControl
// and ChangedControl, which subclasses override.
//
// The owner sizes the dialog, calls SetBundle, makes panels with
// MakeNewPanel, fills them with DialogPanel::Add and adds the dialog to a
// parent. The platform's back action slides back, or on the first panel acts
// as the close button.
//
// Keys and pads reach it through Navigate: up and down move the current
// panel's focus (scrolling to it), left and right step the focused row,
// activating acts on it as a click does. While rows of the current panel lie
// outside its view a scroll bar stands beside it, and while some lie below, a
// mark under it.
//
// Main thread only.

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
    // Asked when the close button is used: true lets the dialog close.
    virtual bool Done() { return true; }
    virtual void ClickControl(DialogWidget* widget) {}
    virtual void ChangedControl(DialogWidget* widget) {}
    virtual void NextPanel(DialogPanel* panel);
    virtual void PreviousPanel();
    // Draws the focus frame inside the rectangle, in the current panel's
    // drawing frame: nothing here; a dialog that reads the keys draws one.
    virtual void DrawFocus(const KespRect& rect);

    enum Navigation : int { kNavUp, kNavDown, kNavLeft, kNavRight, kNavActivate, kNavBack };
    enum NavResult : int { kNavIgnored, kNavMoved, kNavActed };
    // What a key or pad input does: nothing while a panel slides or a row of
    // the current panel waits for an answer of its own.
    NavResult Navigate(Navigation input);
    // A row of the current panel waits for an answer of its own.
    bool RowBusy();
    // The scroll bar right of the panel area and the mark under the panel,
    // while the current panel's rows do not fit its view.
    void DrawScrollMarks();
    // Loads the look and takes its panel area, fonts, colours and margins;
    // after the dialog has its size, before panels are made.
    void SetBundle(DialogWidgetBundle* bundle);
    // A hidden panel over the panel area (10 inside the dialog when no look
    // set it); made current, it is shown and takes the wheel.
    DialogPanel* MakeNewPanel(String title, bool makeCurrent);
    void MakeCurrent();

    // Relative to the dialog's corner; a width of -1 means not set yet.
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
    // 0 none, -1 forward to mOtherPanel, 1 back to a panel from the stack.
    int8_t mSlide = 0;
    float mSlideProgress = 0.0f;
    // A true Done does not kill the dialog (it leaves by other means).
    bool mNoKillOnDone = false;
};

// The dialog whose look the widgets use.
extern Dialog* gCurrentDialog;
// The vertical distance beyond which a touch on a widget scrolls its panel.
extern int gDialogDragMargin;

Dialog* CurrentDialog();
Font* CurrentDialogFont();
Color CurrentDialogFontColor();
Color CurrentDialogClickableColor();
KespPoint CurrentWidgetBorder();
DialogWidgetBundle* CurrentBundle();
void SetDialogDragMargin(int margin);
