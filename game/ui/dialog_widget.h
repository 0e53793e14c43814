#pragma once
// DialogWidget: the base of every row of a dialog panel. A row measures its
// label to the panel's width, draws inside its group's frame (grouped rows),
// hands a touch that turns into a vertical drag to its panel so the panel
// scrolls, and reports clicks and changes to the current dialog.
//
// The kinds the settings dialog builds: check box, button, next-panel row,
// group header and group spacer. The key and pad-button rows live in
// dialog_key_grabber.h and dialog_joystick_button_grabber.h.

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"

class DialogPanel;
class Font;

// Object group ids of the row kinds.
enum : int {
    kGroupDialogCheckbox = 100002,
    kGroupDialogStatic = 100003,
    kGroupDialogCheckboxInverted = 100004,
    kGroupDialogTextbox = 100008,
    kGroupDialogNumberbox = 100012,
    kGroupDialogList = 100013,
    kGroupDialogButton = 100005,
    kGroupDialogGroupHeader = 100006,
    kGroupDialogNextPanel = 100007,
    kGroupDialogSlider = 100009,
    kGroupDialogKeyGrabber = 100010,
    kGroupDialogJoystickButtonGrabber = 100011,
};

class DialogWidget : public CPU {
public:
    explicit DialogWidget(const String& label = String());
    ~DialogWidget() override;

    void Core_Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    CPU* HitTest(float px, float py) override;

    // Grouped rows share a framed area with their neighbours.
    virtual bool IsGrouped() { return true; }

    // The keys and the pad can focus the row: it does something when
    // activated or stepped.
    virtual bool TakesFocus() { return false; }
    // Enter or the pad's confirm button on the focused row: what a click on
    // it does.
    virtual void Activate() {}
    // Left (-1) or right (1) on the focused row; true when the row used it.
    virtual bool Step(int direction) { return false; }
    // Waiting for an answer of its own (a key or a pad button to bind): the
    // keys and the pad are not the panel's meanwhile.
    virtual bool IsBusy() { return false; }

    // Fills an unset font and colour from the current dialog.
    void FixAttributes();

    // The mark of a colour not set yet.
    static constexpr float kUnsetAlpha = -1.0f;

    DialogPanel* mPanel = nullptr;
    bool mTouchArmed = false;
    bool mGroupContinues = false;
    String mLabel;
    Font* mFont = nullptr;
    Color mColor = Color(1.0f, 1.0f, 1.0f, kUnsetAlpha);
    KespPoint mTextOffset;

protected:
    // The label wrapped to the width w with the current dialog's font; the
    // height becomes the wrapped label's height.
    void WrapAndMeasure(float w);
    // WrapAndMeasure with the given font.
    void WrapAndMeasure(Font* font, float w);
    // The dialog of the row's panel, made current (null without a panel).
    void MakePanelDialogCurrent();
    // The current look's click sound at volume 1.
    void PlayClick();
    // A touch end inside the row (the borders do not count).
    bool IsClick(int x, int y) const;
};

// A check box bound to a bool: each click flips it and reports a change.
class DialogCheckbox : public DialogWidget {
public:
    DialogCheckbox(const String& label, bool* value);
    ~DialogCheckbox() override;

    void Initialize() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    bool TakesFocus() override { return true; }
    // Flips the value and reports the change.
    void Activate() override;

    bool* mBoundValue;
};

// A push row: with a target it notifies the target, without it reports a
// click and a change to the dialog.
class DialogButton : public DialogWidget {
public:
    DialogButton(const String& label, bool arrow, CPU* target);
    ~DialogButton() override;

    void Initialize() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    bool TakesFocus() override { return true; }
    // The click sound, then the click.
    void Activate() override;

    bool mShowArrow;

private:
    // Notifies the target, or reports a click and a change to the dialog.
    void Click();
};

// A header above a group; built untouchable it lets touches through.
class DialogGroupHeader : public DialogWidget {
public:
    DialogGroupHeader(const String& label, bool touchable);
    ~DialogGroupHeader() override;

    bool IsGrouped() override { return false; }
    void Initialize() override;
    void Draw() override;
};

// A row that opens another panel of the dialog.
class DialogNextPanel : public DialogWidget {
public:
    DialogNextPanel(const String& label, const String& value, DialogPanel* target);
    ~DialogNextPanel() override;

    void Initialize() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    bool TakesFocus() override { return true; }
    // The click sound, then the other panel.
    void Activate() override;

    DialogPanel* mTarget;
    String mValueText;
};

// Empty space between groups; its owner sets the height.
class DialogGroupSpacer : public DialogWidget {
public:
    DialogGroupSpacer();
    ~DialogGroupSpacer() override;

    bool IsGrouped() override { return false; }
    void Initialize() override;
    void Draw() override {}

    float mHeight = 0.0f;
};
