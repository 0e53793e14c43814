// The tweak panel's controls, their change reports and the group builders.

#include <cmath>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/graphics/kesp_font.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"
#include "engine/ui/kesp_key_grabber.h"
#include "engine/ui/kesp_panel.h"

namespace {

// The control a widget works for: element 0 of its user data.
template <class C>
C* OwnerOf(CPU* widget) {
    return static_cast<C*>(widget->mUserData[0]);
}

// A control has a panel only once AddControl has given it a rollout and that rollout belongs to a
// panel. Until then the report is dropped, which lets the group builders set start values before
// they register the control.
void Report(CPanelControl* control) {
    if (CPanel* panel = control->Panel()) panel->DoControlChanged(control);
}

// The flag is raised before the report, so whatever DoControlChanged runs already sees it. It is a
// static of CPanel and therefore shared by all panels.
void ReportWithoutTouches(CPanelControl* control) {
    CPanel::mForceNoTouching = true;
    Report(control);
}

// Kept apart from Report because some presses, such as a row that only opens another rollout, have
// to be remembered without reporting a change.
void MarkNotified(CPanelControl* control) {
    if (CPanel* panel = control->Panel()) panel->mLastNotifiedControl = control;
}

// The usable page height, as CPU::Size measures it.
float UsablePageHeight() {
    KespRect page;
    page.Size();
    return page.h;
}

// Cuts text at the separator; the first empty piece ends the list.
template <class F>
void ForEachPiece(const String& text, char separator, F&& each) {
    // "a|b||c" gives "a" and "b", then finds a separator at its own start position 4 and stops, so
    // "c" is never delivered. "a|b|" gives the same two pieces, since start then equals the
    // length.
    int start = 0;
    const int n = text.mLength;
    while (start < n) {
        int end = text.Find(separator, start);
        if (end < 0) end = n;
        if (end == start) return;
        each(text.GetSubString(start, end - start));
        start = end + 1;
    }
}

// Rows are always made as exactly this type.
void DeleteRow(Array<CPanelControl*>* row) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete row;
#pragma GCC diagnostic pop
}

}  // namespace

// ---------------------------------------------------------------------------
// CPanelControl

CPanelControl::CPanelControl() {
    mID = kStatic;
    // Zero stands for "no height chosen yet": AddControl replaces exactly this value with the
    // default height and leaves any other alone.
    h = 0.0f;
    mFeatures &= static_cast<uint16_t>(~kHitTestable);
    FeaturesChanged();
    mFeatures |= kHitsOutside;
    FeaturesChanged();
}

CPanelControl::~CPanelControl() {
    // The cover button is a heap child: the CPU destruction deletes it.
    mButton = nullptr;
}

// Looked up through the rollout at each call rather than stored, so it is null for a control that
// no group has added.
CPanel* CPanelControl::Panel() const { return mRollout ? mRollout->mPanel : nullptr; }

// The highlight is polled from the cover button. mHighlighted records that this control wrote the
// group's shared rectangle, so the rectangle is reset once after the release and an idle control
// never wipes one set by a neighbour.
void CPanelControl::Update() {
    if (mButton && *mButton->mDown) {
        if (mGroup) mGroup->mHighlightRect = mCell;
        mHighlighted = true;
    } else if (mHighlighted) {
        if (mGroup) mGroup->mHighlightRect = KespRect(-1.0f, -1.0f, -1.0f, -1.0f);
        mHighlighted = false;
    }
}

void CPanelControl::Draw() {
    if (CPanel* panel = Panel()) panel->DrawControl_Static(this);
}

// Serves controls without their own Notify. It goes through the panel's ControlChanged, while
// Report uses DoControlChanged.
void CPanelControl::Notify(void*) {
    if (CPanel* panel = Panel()) {
        panel->mLastNotifiedControl = this;
        panel->ControlChanged(this);
    }
}

// Opens the gate in ResizeControlButton, which leaves the cover button alone until mPlaced is set.
void CPanelControl::SizeChanged() { mPlaced = true; }

void CPanelControl::SetName(String name) { mName = name; }

// The control takes over the sprite's height. A null sprite removes the picture but keeps the
// height it had.
void CPanelControl::SetSprite(Sprite* sprite) {
    mSprite = sprite;
    if (sprite) h = static_cast<float>(sprite->mHeight);
}

void CPanelControl::SetTextColor(Color color) { mTextColor = color; }

void CPanelControl::SetValue(SmartVariable) {}

// Integer 0 is the answer of controls that hold no value; the rollout row and the push button
// forward to it.
SmartVariable CPanelControl::GetValue() {
    SmartVariable value;
    value.FromInt(0);
    return value;
}

void CPanelControl::ApplyTweak() {}

// Starts from the widget's current rectangle, so a second call without a fresh placement in
// between tweaks the already tweaked rectangle again.
void CPanelControl::TweakWidget(CPU& widget) {
    KespRect r(widget.x, widget.y, widget.w, widget.h);
    r.Tweak(mTweak);
    widget.Resize(r.x, r.y, r.w, r.h);
}

// Lays a heap button over the control that notifies it on release only. The panel hears of it
// through ButtonizedControl only if the control is already in a rollout, so register first. The
// derived Notify methods recognise the cover by comparing the sender with mButton.
CPanelControl* CPanelControl::Buttonize(bool asCheckBox, bool state) {
    Button* button = nullptr;
    // The state argument matters only for the check box form; a plain button ignores it.
    if (asCheckBox) {
        auto* box = new CheckBox();
        box->mID = kCheckbox;
        *box->mDown = state;
        button = box;
    } else {
        button = new Button();
    }
    mButton = button;
    button->mNotifyTarget = this;
    button->mNotifyOnRelease = true;
    button->mNotifyOnPress = false;
    button->mNotifyOnMove = false;
    button->mNotifyOnDrag = false;
    button->mNotifyOnDoublePress = false;
    AddCPUToBottom(button);
    SizeChanged();
    button->mDragOutVertical = true;
    if (CPanel* panel = Panel()) panel->ButtonizedControl(this, button);
    return this;
}

void CPanelControl::ResizeControlButton() {
    // The derived Draw methods call this before drawing, so the cover follows each change of the
    // control's size. The origin is 0, 0 because the button is a child of the control.
    if (mPlaced && mButton) mButton->Resize(0.0f, 0.0f, w, h);
}

// ---------------------------------------------------------------------------
// Rollout row

CPanelControl_Rollout::CPanelControl_Rollout() {
    mID = kRollout;
    mRowButton.mNotifyTarget = this;
    mRowButton.mNotifyOnPress = true;
    mRowButton.mNotifyOnRelease = false;
    mRowButton.mNotifyOnDoublePress = false;
    AddCPU(&mRowButton);
}

// The row button is a member, while the CPU destruction deletes the children it still finds. It
// must leave the child list first or it would be deleted as if it came from the heap. The other
// controls with member widgets do the same.
CPanelControl_Rollout::~CPanelControl_Rollout() { RemoveCPU(&mRowButton); }

void CPanelControl_Rollout::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Rollout(this);
}

// The row button and the cover act alike: with a target rollout they navigate and report nothing,
// without one they report a change. Any other sender is only recorded as the last notification.
void CPanelControl_Rollout::Notify(void* sender) {
    MarkNotified(this);
    if (sender != &mRowButton && sender != mButton) return;
    CPanel* panel = Panel();
    if (mTargetRollout && panel)
        panel->GoToNextPanel(mTargetRollout);
    else
        Report(this);
}

SmartVariable CPanelControl_Rollout::GetValue() { return CPanelControl::GetValue(); }

// ---------------------------------------------------------------------------
// Check box

CPanelControl_Checkbox::CPanelControl_Checkbox() {
    mID = kCheckbox;
    mCheckBox.mID = kCheckbox;
    AddCPU(&mCheckBox);
    mCheckBox.mNotifyTarget = this;
}

CPanelControl_Checkbox::~CPanelControl_Checkbox() {
    // The callback goes first, so nothing that happens while the box is being detached can report
    // for a control that is half destroyed.
    mCheckBox.mOnNotify = nullptr;
    RemoveCPU(&mCheckBox);
}

void CPanelControl_Checkbox::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Checkbox(this);
}

void CPanelControl_Checkbox::SetValue(SmartVariable value) { *mCheckBox.mDown = value.mBool; }

SmartVariable CPanelControl_Checkbox::GetValue() {
    SmartVariable value;
    value.FromBool(*mCheckBox.mDown);
    return value;
}

// ---------------------------------------------------------------------------
// Slider

CPanelControl_Slider::CPanelControl_Slider() {
    mID = kSlider;
    AddCPU(&mSlider);
    mSlider.mNotifyTarget = this;
}

// Both callbacks lead back to this control through the slider's user data, so both are cleared
// before the slider is detached.
CPanelControl_Slider::~CPanelControl_Slider() {
    mSlider.mOnChange = nullptr;
    mSlider.mOnRelease = nullptr;
    RemoveCPU(&mSlider);
}

void CPanelControl_Slider::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Slider(this);
}

void CPanelControl_Slider::SetValue(SmartVariable value) { mSlider.SetValue(value.mFloat); }

SmartVariable CPanelControl_Slider::GetValue() {
    SmartVariable value;
    // The internal value is passed through ValueOf, so callers get the mapped value and not the
    // raw one.
    value.FromFloat(mSlider.ValueOf(mSlider.mInternalValue));
    return value;
}

// ---------------------------------------------------------------------------
// Radio button

CPanelControl_Radiobutton::CPanelControl_Radiobutton() {
    mID = kRadiobutton;
    mCheckBox.mID = kCheckbox;
    AddCPU(&mCheckBox);
    mCheckBox.mNotifyTarget = this;
}

CPanelControl_Radiobutton::~CPanelControl_Radiobutton() { RemoveCPU(&mCheckBox); }

void CPanelControl_Radiobutton::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Radiobutton(this);
}

// Keeps one radio button on per group. If A is on and C is pressed, A is switched off and
// reported, B stays silent because it was already off, and C is then switched on and reported.
// Pressing the button that is already on leaves it on and reports it again.
void CPanelControl_Radiobutton::Notify(void* sender) {
    MarkNotified(this);
    // A press on the cover reports without changing any state in the group.
    if (sender == mButton && mButton) {
        Report(this);
        return;
    }
    if (mGroup) {
        for (int i = 0; i < mGroup->mControls.mCount; ++i) {
            CPanelControl* other = mGroup->mControls.mItems[i];
            if (other == this || other->mID != kRadiobutton) continue;
            auto* radio = static_cast<CPanelControl_Radiobutton*>(other);
            const bool was = *radio->mCheckBox.mDown;
            *radio->mCheckBox.mDown = false;
            if (was) Report(radio);
        }
    }
    *mCheckBox.mDown = true;
    Report(this);
}

// Sets this button alone. The exclusion is done in Notify, so switching one on here leaves its
// neighbours as they were, and the caller has to switch them off.
void CPanelControl_Radiobutton::SetValue(SmartVariable value) { *mCheckBox.mDown = value.mBool; }

SmartVariable CPanelControl_Radiobutton::GetValue() {
    SmartVariable value;
    value.FromBool(*mCheckBox.mDown);
    return value;
}

// ---------------------------------------------------------------------------
// Push button

CPanelControl_Button::CPanelControl_Button() { mID = kButton; }

CPanelControl_Button::~CPanelControl_Button() = default;

void CPanelControl_Button::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Button(this);
}

SmartVariable CPanelControl_Button::GetValue() { return CPanelControl::GetValue(); }

// The tweak moves the cover button, so before Buttonize there is nothing to adjust.
void CPanelControl_Button::ApplyTweak() {
    if (mButton) TweakWidget(*mButton);
}

// ---------------------------------------------------------------------------
// Text box

CPanelControl_Textbox::CPanelControl_Textbox() {
    mID = kTextbox;
    AddCPU(&mTextBox);
    mTextBox.mNotifyTarget = this;
}

CPanelControl_Textbox::~CPanelControl_Textbox() {
    mTextBox.mOnNotify = nullptr;
    RemoveCPU(&mTextBox);
}

void CPanelControl_Textbox::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Textbox(this);
}

void CPanelControl_Textbox::SetValue(SmartVariable value) {
    *mTextBox.mText = value.mString;
    // The cursor counts code points: the end of the text, not its bytes.
    mTextBox.mCursor = mTextBox.mText->LenUTF8();
    // Comes last so that the box handles the change with the new text and the new cursor both in
    // place.
    mTextBox.ChangedText();
}

SmartVariable CPanelControl_Textbox::GetValue() { return SmartVariable(String(*mTextBox.mText)); }

// ---------------------------------------------------------------------------
// Key grabber

CPanelControl_Keygrabber::CPanelControl_Keygrabber() {
    mID = kKeygrabber;
    mKeyButton.mNotifyTarget = this;
    mKeyButton.mNotifyOnPress = true;
    mKeyButton.mNotifyOnRelease = false;
    mKeyButton.mNotifyOnDoublePress = false;
    AddCPU(&mKeyButton);
}

CPanelControl_Keygrabber::~CPanelControl_Keygrabber() {
    // A running grabber finds this control through its user data. Without the detach its callback
    // would later write into a deleted control.
    if (mGrabbing) DetachGrabber(mGrabber);
    RemoveCPU(&mKeyButton);
}

void CPanelControl_Keygrabber::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Keygrabber(this);
}

// A press on the cover only reports. Any other sender starts a grab, and the change is reported
// later from the grabber's callback, once there is a result.
void CPanelControl_Keygrabber::Notify(void* sender) {
    MarkNotified(this);
    if (sender == mButton && mButton) {
        Report(this);
        return;
    }
    if (mKeyButton.mPressSound) mKeyButton.mPressSound->Play(1.0f);
    mGrabbing = true;
    // A grab already running gives way to the new one.
    DetachGrabber(mGrabber);
    auto* grabber = new KeyGrabber();
    AttachGrabber(grabber, &mGrabber, this);
    // The lambda captures nothing, so the control travels in the grabber's user data.
    grabber->Go([](CPU* from) {
        auto* control =
            static_cast<CPanelControl_Keygrabber*>(from->mUserData.mSize > 0 ? from->mUserData.mData[0] : nullptr);
        // A null slot means no control is waiting for this grab any more, and the result is
        // dropped.
        if (!control) return;
        // The links are cut before the report, so code that runs inside it finds no grabber
        // attached and may start a new grab or delete the control.
        from->mUserData.mData[0] = nullptr;
        from->mHook = nullptr;
        control->mGrabber = nullptr;
        SmartVariable value;
        control->SetValue(value.FromInt(from->mThrottleResult));
        control->mGrabbing = false;
        Report(control);
    });
}

// The name is looked up now and stored beside the key. Without an input object it is empty, though
// the key is still kept.
void CPanelControl_Keygrabber::SetValue(SmartVariable value) {
    mKey = value.mInt;
    mKeyName = gInputPtr ? gInputPtr->GetKeyName(mKey) : String();
}

SmartVariable CPanelControl_Keygrabber::GetValue() {
    SmartVariable value;
    value.FromInt(mKey);
    return value;
}

// ---------------------------------------------------------------------------
// List box

CPanelControl_Listbox::CPanelControl_Listbox() { mID = kListbox; }

CPanelControl_Listbox::~CPanelControl_Listbox() = default;

void CPanelControl_Listbox::Draw() {
    ResizeControlButton();
    if (CPanel* panel = Panel()) panel->DrawControl_Listbox(this);
}

// Three senders are told apart: the cover reports, a choice button selects its index and returns
// from the list, and the row button opens the list. The choice buttons live in another rollout but
// notify this control, because AddListbox redirects their target.
void CPanelControl_Listbox::Notify(void* sender) {
    MarkNotified(this);
    CPanel* panel = Panel();
    if (sender == mButton && mButton) {
        Report(this);
        return;
    }
    for (int i = 0; i < mItems.mCount; ++i) {
        CPanelControl* item = mItems.mItems[i];
        if (!item->mButton || sender != item->mButton) continue;
        if (panel) panel->GoToPreviousPanel();
        SmartVariable value;
        SetValue(value.FromInt(i));
        // SetValue has only set the text. In sprite mode the picture is taken as well, and with it
        // the height of the chosen sprite.
        if (mSpriteMode)
            SetSprite(item->mSprite);
        else
            mText = item->mName;
        // The shown text or picture may now need a different size, so this runs before the report.
        SizeChanged();
        Report(this);
        return;
    }
    if (sender == &mRowButton) {
        if (mTargetRollout && panel)
            panel->GoToNextPanel(mTargetRollout);
        else
            Report(this);
    }
}

// An index out of range is stored but leaves the text alone. AddListbox depends on this: it sets
// the selection, say 2, while the list is still empty, and supplies the text when it reaches the
// third piece.
void CPanelControl_Listbox::SetValue(SmartVariable value) {
    *mSelection = value.mInt;
    if (*mSelection >= 0 && *mSelection < mItems.mCount) {
        mText = mItems.mItems[*mSelection]->mName;
        SizeChanged();
    }
}

SmartVariable CPanelControl_Listbox::GetValue() {
    SmartVariable value;
    value.FromInt(*mSelection);
    // The item's name rides along in mString, so a listener can use either the index or the text.
    // Out of range, only the index is given.
    if (*mSelection >= 0 && *mSelection < mItems.mCount) value.mString = mItems.mItems[*mSelection]->mName;
    return value;
}

// ---------------------------------------------------------------------------
// CPanelGroup

CPanelGroup::CPanelGroup(CPanelRollout* rollout) : mRollout(rollout) {
    mHeaderButton.mNotifyOnPress = true;
    mHeaderButton.mNotifyOnRelease = false;
    mHeaderButton.mNotifyOnDoublePress = false;
}

// Deletes the align rows, which the group owns, but only forgets the controls; ClearControls is
// the method that deletes them. The header button is a member and has to leave its parent before
// it dies.
CPanelGroup::~CPanelGroup() {
    for (int i = 0; i < mAlignRows.mCount; ++i) DeleteRow(mAlignRows.mItems[i]);
    mAlignRows.Clear();
    mControls.Clear();
    if (mHeaderButton.mParent) mHeaderButton.mParent->RemoveCPU(&mHeaderButton);
}

CPanel* CPanelGroup::Panel() const { return mRollout ? mRollout->mPanel : nullptr; }

void CPanelGroup::DefaultColor(CPanelControl* control) {
    CPanel* panel = Panel();
    // An alpha of 0 means the panel has no default colour, and the control keeps its own.
    if (panel && panel->mDefaultTextColor.a != 0.0f) control->SetTextColor(panel->mDefaultTextColor);
}

void CPanelGroup::Register(CPanelControl* control, bool defaultColor) {
    if (defaultColor) DefaultColor(control);
    AddControl(control);
}

// Puts the control in the rollout's list and in the group's. The two must stay in step, so
// anything that removes a control has to take it out of both, as ClearControls does. A null
// control is ignored.
CPanelControl* CPanelGroup::AddControl(CPanelControl* control) {
    if (!control) return nullptr;
    if (mRollout) mRollout->mControls.Add(control);
    control->mRollout = mRollout;
    control->mGroup = this;
    mControls.Add(control);
    if (mRollout) mRollout->mLayoutDirty = true;
    // Only an untouched height of 0 is filled in, with 35 when there is no panel. A control that
    // was given a sprite or a height before this call keeps it.
    if (control->h == 0.0f) {
        CPanel* panel = Panel();
        control->h = panel ? panel->mControlHeight : 35.0f;
    }
    return control;
}

CPanelControl* CPanelGroup::AddStatic(String name) {
    auto* control = new CPanelControl();
    control->SetName(name);
    Register(control, true);
    return control;
}

CPanelControl_Checkbox* CPanelGroup::AddCheckbox(String name, bool value) {
    auto* control = new CPanelControl_Checkbox();
    control->SetName(name);
    SmartVariable v;
    control->SetValue(v.FromBool(value));
    control->mCheckBox.mUserData[0] = control;
    Register(control, true);
    // Installed after the start value is set, so the initial state cannot come through this
    // callback as a change.
    control->mCheckBox.mOnNotify = [](Button* box) { ReportWithoutTouches(OwnerOf<CPanelControl>(box)); };
    return control;
}

CPanelControl_Rollout* CPanelGroup::AddRollout(String name, String text, CPanelRollout* rollout) {
    auto* control = new CPanelControl_Rollout();
    control->SetName(name);
    control->mText = text;
    control->mTargetRollout = rollout;
    Register(control, true);
    return control;
}

CPanelControl_Slider* CPanelGroup::AddSlider(String name, float value) {
    auto* control = new CPanelControl_Slider();
    CPanel* panel = Panel();
    Slider& slider = control->mSlider;
    // The template has to be copied first, since everything set below would otherwise be
    // overwritten by it.
    if (panel) slider.Copy(&panel->mSliderTemplate);
    // The copy takes the template's target: the slider still tells its control.
    slider.mNotifyTarget = control;
    slider.mUserData[0] = control;
    slider.mOnChange = [](void* from) { Report(OwnerOf<CPanelControl>(static_cast<Slider*>(from))); };
    slider.mOnRelease = [](Slider* from) { Report(OwnerOf<CPanelControl>(from)); };
    // The change is made to the rollout, not to the slider, so in a movable panel a single slider
    // alters hit testing for all the rows beside it.
    if (panel && panel->mMovable && mRollout) {
        mRollout->mFeatures &= static_cast<uint16_t>(~CPU::kHitTestable);
        mRollout->FeaturesChanged();
        mRollout->mFeatures |= CPU::kHitsOutside;
        mRollout->FeaturesChanged();
    }
    control->SetName(name);
    SmartVariable v;
    // Set before Register: the callbacks are already installed, but the control has no panel yet,
    // so a change fired here reaches nobody.
    control->SetValue(v.FromFloat(value));
    Register(control, true);
    if (panel) {
        const float th = panel->mSliderTemplate.h;
        // Runs after Register so that it replaces the default height. A template height of 40 with
        // a padding of 4 gives 48; a height of 0, or one that fills the page or more, keeps the
        // default.
        if (th > 0.0f && th < UsablePageHeight()) control->h = th + 2.0f * panel->mControlPadding;
    }
    return control;
}

// No callback is installed: presses arrive through the control's Notify, which handles the rest of
// the group. Adding a button as on does not switch off those added earlier.
CPanelControl_Radiobutton* CPanelGroup::AddRadiobutton(String name, bool value) {
    auto* control = new CPanelControl_Radiobutton();
    control->SetName(name);
    SmartVariable v;
    control->SetValue(v.FromBool(value));
    Register(control, true);
    return control;
}

CPanelControl_Button* CPanelGroup::AddButton(String name) {
    auto* control = new CPanelControl_Button();
    control->SetName(name);
    Register(control, true);
    // Must follow Register, or Buttonize would find no panel to tell about the new button.
    control->Buttonize(false, false);
    return control;
}

CPanelControl_Button* CPanelGroup::AddButton(String name, Sprite* sprite) {
    CPanelControl_Button* control = AddButton(name);
    // AddButton has already filled in the default height; a sprite replaces it with its own, and a
    // null sprite leaves it.
    control->SetSprite(sprite);
    if (control->mRollout) DefaultColor(control);
    return control;
}

CPanelControl_Textbox* CPanelGroup::AddTextbox(String name, String value, String allowed) {
    auto* control = new CPanelControl_Textbox();
    CPanel* panel = Panel();
    TextBox& box = control->mTextBox;
    if (panel) box.Copy(&panel->mTextBoxTemplate);
    box.mNotifyTarget = control;
    box.mUserData[0] = control;
    box.mOnNotify = [](TextBox* from) { ReportWithoutTouches(OwnerOf<CPanelControl>(from)); };
    if (!box.mFont && panel) box.mFont = panel->mFont;
    control->SetName(name);
    control->SetValue(SmartVariable(value));
    // An empty list of allowed characters means no extra restriction, and the filter copied from
    // the template stays as it is.
    if (allowed.mLength > 0) {
        box.mFilter |= TextBox::kFilterAccept;
        box.mAcceptChars = allowed;
    }
    DefaultColor(control);
    const float line = box.mFont ? box.mFont->mLineHeight : 0.0f;
    // Set before AddControl, which therefore keeps it. A scroll offset of 4 and a line height of
    // 20 give 29.
    control->h = static_cast<float>(box.mScrollY) + line + 5.0f;
    AddControl(control);
    return control;
}

CPanelControl_Keygrabber* CPanelGroup::AddKeyGrabber(String name, int key) {
    auto* control = new CPanelControl_Keygrabber();
    control->SetName(name);
    SmartVariable v;
    control->SetValue(v.FromInt(key));
    Register(control, true);
    return control;
}

// The choices are buttons in a rollout of their own, which the row opens as its target. Without a
// panel that rollout cannot be made, and the list box is returned with no items.
CPanelControl_Listbox* CPanelGroup::AddListbox(String name, String items, int selected, char separator) {
    auto* control = new CPanelControl_Listbox();
    control->SetName(name);
    SmartVariable v;
    control->SetValue(v.FromInt(selected));
    DefaultColor(control);
    control->mSpriteMode = false;
    AddControl(control);
    CPanel* panel = Panel();
    if (!panel) return control;
    CPanelRollout* choices = panel->CreateRollout(String());
    choices->mName = name;
    choices->mFeatures |= CPU::kHitTestable;
    choices->FeaturesChanged();
    control->mTargetRollout = choices;
    CPanelGroup* group = choices->CreateGroup(String(), true);
    choices->mLayoutDirty = true;
    int index = 0;
    ForEachPiece(items, separator, [&](const String& piece) {
        CPanelControl_Button* item = group->AddButton(piece);
        // Presses go to the list box instead of the item. Its Notify then searches mItems for the
        // button, so the order of adding defines the index it reports.
        item->mButton->mNotifyTarget = control;
        control->mItems.Add(item);
        // SetValue ran before any item existed and could not set the text, so the selected piece
        // supplies it here.
        if (index == selected) control->mText = piece;
        ++index;
    });
    return control;
}

// The shown sprite is independent of the selected index until a choice is made. The items point
// into the caller's array, so that array must neither move nor be freed while the list is in use.
CPanelControl_Listbox* CPanelGroup::AddListbox(Sprite& shown, Array<Sprite>& items, int selected) {
    auto* control = new CPanelControl_Listbox();
    control->SetSprite(&shown);
    SmartVariable v;
    control->SetValue(v.FromInt(selected));
    DefaultColor(control);
    control->mSpriteMode = true;
    AddControl(control);
    CPanel* panel = Panel();
    if (!panel) return control;
    CPanelRollout* choices = panel->CreateRollout(String());
    choices->mName = String("");
    choices->mFeatures |= CPU::kHitTestable;
    choices->FeaturesChanged();
    control->mTargetRollout = choices;
    CPanelGroup* group = choices->CreateGroup(String(), true);
    choices->mLayoutDirty = true;
    for (int i = 0; i < items.mSize; ++i) {
        CPanelControl_Button* item = group->AddButton(String(""), &items.mData[i]);
        item->mButton->mNotifyTarget = control;
        control->mItems.Add(item);
    }
    return control;
}

// Builds one row in the order of the names, not of the controls. A name shared by several controls
// adds them all, and a name that matches none is skipped.
void CPanelGroup::Align(String names) {
    auto* row = new Array<CPanelControl*>();
    ForEachPiece(names, '|', [&](const String& piece) {
        for (int i = 0; i < mControls.mCount; ++i)
            if (mControls.mItems[i]->mName == piece) row->Add(mControls.mItems[i]);
    });
    // A filled row passes to mAlignRows, which the group frees later; an empty one is dropped at
    // once.
    if (row->mSize > 0)
        mAlignRows.Add(row);
    else
        DeleteRow(row);
}

// Each control leaves the group, the rollout's list and the rollout's children before it is
// deleted, so none of them keeps a dead pointer. The align rows hold plain pointers to the same
// controls and go too.
void CPanelGroup::ClearControls() {
    while (mControls.mCount > 0) {
        CPanelControl* control = mControls.mItems[0];
        mControls.Remove(0);
        if (mRollout) {
            mRollout->mControls.Remove(control);
            mRollout->RemoveCPU(control);
        }
        delete control;
    }
    for (int i = 0; i < mAlignRows.mCount; ++i) DeleteRow(mAlignRows.mItems[i]);
    mAlignRows.Clear();
}

// Replaces the contents of the caller's list. The constructors give the same id to each control of
// a kind, so this collects, for example, all the sliders of the group.
void CPanelGroup::GetControls(int id, PointerList<void*>& list) {
    list.Clear();
    for (int i = 0; i < mControls.mCount; ++i)
        if (mControls.mItems[i]->mID == id) list.Add(mControls.mItems[i]);
}

// With duplicate names the control added first wins.
CPanelControl* CPanelGroup::FindControl(String name) {
    for (int i = 0; i < mControls.mCount; ++i)
        if (mControls.mItems[i]->mName == name) return mControls.mItems[i];
    return nullptr;
}

// Ids name a kind rather than one control, so this yields the first of that kind.
CPanelControl* CPanelGroup::FindControl(int id) {
    for (int i = 0; i < mControls.mCount; ++i)
        if (mControls.mItems[i]->mID == id) return mControls.mItems[i];
    return nullptr;
}
