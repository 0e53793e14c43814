#pragma once
// CPanel: the engine's tweak panel. A window of settings controls arranged
// in titled groups on scrolling pages (rollouts). A program derives its own
// panel, gives it a look through the drawing hooks (the base draws nothing),
// sets its metrics and templates in SetDefaults, fills it through the group
// builders and binds its variables to controls by "rollout|control" paths
// with one Sync call each, whose direction is mSyncFromControls.
//
// The panel keeps a stack of rollouts: a row that opens another rollout
// slides it in from the right (20 updates), and the panel's one button is
// Back above the main rollout and Done on it.
//
// Control kinds (the object id): 0 static label, 1 rollout row, 2 check box,
// 3 slider, 4 radio button, 5 push button, 6 text box, 7 key grabber,
// 8 list box.
//
// Main thread only.

#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "engine/foundation/kesp_xpointer.h"
#include "engine/graphics/kesp_color.h"
#include "engine/math/kesp_rect.h"
#include "engine/ui/kesp_button.h"
#include "engine/ui/kesp_button_variants.h"
#include "engine/ui/kesp_slider.h"
#include "engine/ui/kesp_swipe_box.h"
#include "engine/ui/kesp_textbox.h"

class CPanel;
class CPanelGroup;
class CPanelRollout;
class Font;
class Sprite;

// ---------------------------------------------------------------------------
// Controls

class CPanelControl : public CPU {
public:
    enum Kind {
        kStatic = 0,
        kRollout = 1,
        kCheckbox = 2,
        kSlider = 3,
        kRadiobutton = 4,
        kButton = 5,
        kTextbox = 6,
        kKeygrabber = 7,
        kListbox = 8,
    };

    // Id 0, height 0; its own area takes no touches, its widgets do.
    CPanelControl();
    ~CPanelControl() override;

    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;
    void SizeChanged() override;

    virtual void Rehup() {}
    virtual float GetHeight() { return h; }
    virtual void SetName(String name);
    virtual void SetSprite(Sprite* sprite);
    virtual void SetTextColor(Color color);
    virtual void SetValue(SmartVariable value);
    virtual SmartVariable GetValue();
    virtual void ApplyTweak();
    // Covers the control with a heap button (a check box with the state when
    // asCheckBox is set); returns the control.
    virtual CPanelControl* Buttonize(bool asCheckBox, bool state);

    void ResizeControlButton();
    // The owning panel through the rollout; null before registration.
    CPanel* Panel() const;

    CPanelRollout* mRollout = nullptr;
    CPanelGroup* mGroup = nullptr;
    String mName;
    Sprite* mSprite = nullptr;
    KespRect mCell;
    Color mTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mPlaced = false;
    String mTweak;
    Button* mButton = nullptr;
    bool mHighlighted = false;

protected:
    // Tweaks a member widget's rectangle by mTweak.
    void TweakWidget(CPU& widget);
};

class CPanelControl_Rollout : public CPanelControl {
public:
    CPanelControl_Rollout();
    ~CPanelControl_Rollout() override;

    void Draw() override;
    void Notify(void* sender) override;
    void SetValue(SmartVariable) override {}
    SmartVariable GetValue() override;

    String mText;
    CPanelRollout* mTargetRollout = nullptr;
    Button mRowButton;
};

class CPanelControl_Checkbox : public CPanelControl {
public:
    CPanelControl_Checkbox();
    ~CPanelControl_Checkbox() override;

    void Draw() override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;
    void ApplyTweak() override { TweakWidget(mCheckBox); }

    CheckBox mCheckBox;
};

class CPanelControl_Slider : public CPanelControl {
public:
    CPanelControl_Slider();
    ~CPanelControl_Slider() override;

    void Draw() override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;
    void ApplyTweak() override { TweakWidget(mSlider); }

    Slider mSlider;
};

class CPanelControl_Radiobutton : public CPanelControl {
public:
    CPanelControl_Radiobutton();
    ~CPanelControl_Radiobutton() override;

    void Draw() override;
    void Notify(void* sender) override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;
    void ApplyTweak() override { TweakWidget(mCheckBox); }

    CheckBox mCheckBox;
};

class CPanelControl_Button : public CPanelControl {
public:
    CPanelControl_Button();
    ~CPanelControl_Button() override;

    void Draw() override;
    void SetValue(SmartVariable) override {}
    SmartVariable GetValue() override;
    void ApplyTweak() override;
};

class CPanelControl_Textbox : public CPanelControl {
public:
    CPanelControl_Textbox();
    ~CPanelControl_Textbox() override;

    void Draw() override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;
    void ApplyTweak() override { TweakWidget(mTextBox); }

    TextBox mTextBox;
};

class CPanelControl_Keygrabber : public CPanelControl {
public:
    CPanelControl_Keygrabber();
    // A grab still running is detached: it never calls back.
    ~CPanelControl_Keygrabber() override;

    void Draw() override;
    void Notify(void* sender) override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;
    void ApplyTweak() override { TweakWidget(mKeyButton); }

    Button mKeyButton;
    int mKey = 44;
    String mKeyName;
    bool mGrabbing = false;
    // The running grabber (cleared when it ends or goes).
    CPU* mGrabber = nullptr;
};

class CPanelControl_Listbox : public CPanelControl_Rollout {
public:
    CPanelControl_Listbox();
    ~CPanelControl_Listbox() override;

    void Draw() override;
    void Notify(void* sender) override;
    void SetValue(SmartVariable value) override;
    SmartVariable GetValue() override;

    XPointer<int> mSelection;
    PointerList<CPanelControl*> mItems;
    bool mSpriteMode = false;
};

// ---------------------------------------------------------------------------
// Groups and rollouts

class CPanelGroup {
public:
    explicit CPanelGroup(CPanelRollout* rollout);
    virtual ~CPanelGroup();
    CPanelGroup(const CPanelGroup&) = delete;
    CPanelGroup& operator=(const CPanelGroup&) = delete;

    // ---- builders: each returns the new control ----
    CPanelControl* AddControl(CPanelControl* control);
    CPanelControl* AddStatic(String name);
    CPanelControl_Checkbox* AddCheckbox(String name, bool value);
    CPanelControl_Rollout* AddRollout(String name, String text, CPanelRollout* rollout);
    CPanelControl_Slider* AddSlider(String name, float value);
    CPanelControl_Radiobutton* AddRadiobutton(String name, bool value);
    CPanelControl_Button* AddButton(String name);
    CPanelControl_Button* AddButton(String name, Sprite* sprite);
    CPanelControl_Textbox* AddTextbox(String name, String value, String allowed);
    CPanelControl_Keygrabber* AddKeyGrabber(String name, int key);
    CPanelControl_Listbox* AddListbox(String name, String items, int selected, char separator);
    // The sprites must outlive the list box and must not move.
    CPanelControl_Listbox* AddListbox(Sprite& shown, Array<Sprite>& items, int selected);
    // Lines up the value widgets of the controls named (separated by "|").
    void Align(String names);

    // Deletes the controls and the align rows; the layout stays as it was.
    void ClearControls();
    void GetControls(int id, PointerList<void*>& list);
    CPanelControl* FindControl(String name);
    CPanelControl* FindControl(int id);

    CPanel* Panel() const;

    CPanelRollout* mRollout;
    String mName;
    KespRect mRect;
    bool mCollapsible = false;
    bool mExpanded = true;
    KespRect mHighlightRect{-1.0f, -1.0f, -1.0f, -1.0f};
    bool mBoxed = false;
    PointerList<CPanelControl*> mControls;
    Button mHeaderButton;
    PointerList<Array<CPanelControl*>*> mAlignRows;

private:
    // Registration of a control made by a builder, with the default colour.
    void Register(CPanelControl* control, bool defaultColor);
    void DefaultColor(CPanelControl* control);
};

class CPanelRollout : public SwipeBox {
public:
    CPanelRollout();
    ~CPanelRollout() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;

    // Lays the groups and their controls out.
    void Rehup();
    // Deletes every group and control.
    void Reset();
    CPanelGroup* CreateGroup(String name, bool boxed);
    CPanelGroup* StartGroup(String name, bool boxed, bool collapsible, bool expanded);
    CPanelGroup* GetCurrentGroup();
    CPanelGroup* FindGroup(String name);
    CPanelControl* FindControl(String name);
    CPanelControl* FindControl(int id);
    // By a point in the panel's coordinates against the unscrolled cells.
    CPanelControl* FindControl(int px, int py);
    void BackupGroupState(Array<bool>& state);
    void RestoreGroupState(Array<bool>& state);
    void UnfocusKeyboard();

    CPanel* mPanel = nullptr;
    String mName;
    bool mLayoutDirty = false;
    PointerList<CPanelGroup*> mGroups;
    CPanelGroup* mScrollToGroup = nullptr;
    PointerList<CPanelControl*> mControls;
    CPanelGroup* mCurrentGroup = nullptr;
};

// ---------------------------------------------------------------------------
// The panel

class CPanel : public CPU {
public:
    using Handler = std::function<void(CPanel*, CPanelControl*)>;

    CPanel();
    ~CPanel() override;

    void Initialize() override;
    void Notify(void* sender) override;
    void Kill() override;
    void Core_Update() override;
    void Core_Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // ---- hooks ----
    virtual void SetDefaults() {}
    virtual void ControlChanged(CPanelControl*) {}
    virtual void ApplyChanges() {}
    virtual void PressedDoneButton() {}
    virtual void SwitchToRollout(CPanelRollout* /*coming*/, CPanelRollout* /*leaving*/) {}
    virtual void RepositionButton(Button*, int /*back*/) {}
    virtual void ExpandedGroup(CPanelGroup*) {}
    virtual void ButtonizedControl(CPanelControl*, Button*) {}
    virtual void DrawPanelName(String) {}
    virtual void DrawPanelButton(int /*back*/, Button*) {}
    virtual void DrawGroupBox(String /*name*/, KespRect /*box*/, KespRect /*highlight*/, CPanelGroup*) {}
    virtual void DrawControl_Border(KespRect) {}
    virtual void DrawControl_Static(CPanelControl*) {}
    virtual void DrawControl_Rollout(CPanelControl_Rollout*) {}
    virtual void DrawControl_Checkbox(CPanelControl_Checkbox*) {}
    virtual void DrawControl_Slider(CPanelControl_Slider*) {}
    virtual void DrawControl_Radiobutton(CPanelControl_Radiobutton*) {}
    virtual void DrawControl_Button(CPanelControl_Button*) {}
    virtual void DrawControl_Textbox(CPanelControl_Textbox*) {}
    virtual void DrawControl_Keygrabber(CPanelControl_Keygrabber*) {}
    virtual void DrawControl_Listbox(CPanelControl_Listbox* control) { DrawControl_Rollout(control); }
    virtual CPanelRollout* CreateRollout(String name);
    virtual CPanelRollout* GetMainRollout();
    virtual void GoToNextPanel(CPanelRollout* next);
    virtual void GoToPreviousPanel();

    // ---- building and lookups ----
    void SetName(String name);
    CPanelRollout* FindRollout(String name, bool create);
    CPanelGroup* StartGroup(String name, bool boxed, bool collapsible, bool expanded);
    CPanelGroup* GetCurrentGroup();
    void DoControlChanged(CPanelControl* control);

    // ---- values and bindings ----
    using CPU::Sync;
    CPanelControl* FindControl(String path, char separator);
    CPanelControl* FindControl(int id);
    void SetControlValue(String path, SmartVariable value);
    SmartVariable GetControlValue(String path);
    void Sync(String path, bool& variable);
    void Sync(String path, char& variable);
    void Sync(String path, float& variable);
    void Sync(String path, int& variable);
    void Sync(String path, String& variable);

    bool mDefaultsSet = false;
    Handler mOnInitialize;
    Handler mOnControlChanged;
    Handler mOnApply;
    Handler mOnDone;
    bool mApplyOnKill = false;
    bool mFitHeight = false;
    bool mMovable = false;
    std::function<void(CPanel*)> mOnDrag;
    bool mBeingDragged = false;
    int8_t mDragPhase = 0;
    bool mSyncFromControls = false;
    Color mDefaultTextColor{0.0f, 0.0f, 0.0f, 0.0f};
    PointerList<CPanelRollout*> mRollouts;
    Stack<CPanelRollout*> mRolloutStack;
    KespRect mContentRect;
    Button mDoneButton;
    String mName;
    float mControlHeight = 35.0f;
    float mControlPadding = 0.0f;
    float mGroupSpacing = 0.0f;
    float mGroupBoxMargin = 0.0f;
    float mMargin = 0.0f;
    Font* mFont = nullptr;
    float mSlideDirection = 0.0f;
    float mSlideRemaining = 0.0f;
    bool mSlideInstant = false;
    CPanelRollout* mLeavingRollout = nullptr;
    CPanelRollout* mCurrentRollout = nullptr;
    CPanelControl* mLastNotifiedControl = nullptr;
    CPanelRollout* mMainRollout = nullptr;
    TextBox mTextBoxTemplate;
    Slider mSliderTemplate;

    // Set while a rollout draws its align rows during its layout (outside
    // any frame): drawing hooks then only place the value widgets.
    bool mPlacingOnly = false;

    // While set, a change report runs with the touch count at 0.
    static bool mForceNoTouching;

private:
    void RunDefaults();
    // The button cannot be hit (during a slide) or can again.
    void EnableDoneButton(bool enable);
    void ApplyAndTell();
};
