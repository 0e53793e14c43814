/*
 * Builds and runs a settings panel made of rollouts, which hold groups of controls. The panel
 * keeps a stack of rollouts whose top is the one shown, and slides between them by moving every
 * stacked rollout a little in each update. A rollout lays its controls out in Rehup, which runs
 * when something has marked the layout dirty, and the panel's drawing hooks paint the results.
 * Values pass between controls and variables through paths of rollout and control name. The panel
 * owns the rollouts, and each rollout owns its groups and controls.
 */
#include "engine/ui/kesp_panel.h"

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"

// One flag for all panels: the next DoControlChanged that finds it set acts on it and clears it.
bool CPanel::mForceNoTouching = false;

namespace {

void DropKeyboardFocus() {
    if (gAppPtr) gAppPtr->FocusKeyboard(nullptr);
}

// The rectangle that parks a header button out of reach.
const KespRect kParked(-1.0f, -1.0f, -1.0f, -1.0f);

}  // namespace

// ---------------------------------------------------------------------------
// CPanel

CPanel::CPanel() {
    mRollouts.mUnique = true;
    mFeatures |= kClipped;
    FeaturesChanged();
}

// The order of teardown matters here, because some children are members of the panel and others
// live on the heap.
CPanel::~CPanel() {
    // Every rollout becomes a child once, so the CPU destruction deletes the
    // ones not shown too.
    for (int i = 0; i < mRollouts.mCount; ++i) AddCPU(mRollouts.mItems[i]);
    // The button and the templates are members of the panel, so they must leave the child list
    // before it is deleted.
    RemoveCPU(&mDoneButton);
    RemoveCPU(&mTextBoxTemplate);
    RemoveCPU(&mSliderTemplate);
    mRollouts.Clear();
    mMainRollout = nullptr;
    mCurrentRollout = nullptr;
    mLeavingRollout = nullptr;
    mLastNotifiedControl = nullptr;
    // The rollouts go before the templates and the button they may name.
    delete mChildren;
    // The base destructor runs after this one and must not meet the freed list.
    mChildren = nullptr;
}

void CPanel::RunDefaults() {
    if (mDefaultsSet) return;
    // Set before the call, so that a SetDefaults that starts groups, and so comes back here
    // through StartGroup, does not run itself again.
    mDefaultsSet = true;
    SetDefaults();
}

CPanelRollout* CPanel::CreateRollout(String name) {
    auto* rollout = new CPanelRollout();
    rollout->mPanel = this;
    rollout->mName = name;
    // In a movable panel the rollout gives up its own hit test, so that touches can reach the
    // panel and drag it. The bits are chosen only here, so mMovable must be set before the rollout
    // is created.
    if (mMovable) {
        rollout->mFeatures &= static_cast<uint16_t>(~kHitTestable);
        rollout->FeaturesChanged();
        rollout->mFeatures |= kHitsOutside;
        rollout->FeaturesChanged();
    }
    mRollouts.Add(rollout);
    return rollout;
}

// Makes the main rollout on first use and puts it on the stack, where it becomes the bottom entry.
// A stack count above 1 therefore means that a further rollout is open.
CPanelRollout* CPanel::GetMainRollout() {
    if (!mMainRollout) {
        mMainRollout = CreateRollout(String());
        mRolloutStack.Push(mMainRollout);
    }
    return mMainRollout;
}

void CPanel::SetName(String name) {
    mName = name;
    // The title drawn in Core_Draw comes from the rollout's name, so the panel's name is copied
    // there.
    GetMainRollout()->mName = name;
}

CPanelRollout* CPanel::FindRollout(String name, bool create) {
    for (int i = 0; i < mRollouts.mCount; ++i) {
        CPanelRollout* rollout = mRollouts.mItems[i];
        if (rollout->mName == name) return rollout;
    }
    return create ? CreateRollout(name) : nullptr;
}

CPanelGroup* CPanel::StartGroup(String name, bool boxed, bool collapsible, bool expanded) {
    // The defaults are set before the first group exists. Groups started through the panel go to
    // the main rollout, whichever rollout is showing.
    RunDefaults();
    mMainRollout = GetMainRollout();
    return mMainRollout->StartGroup(name, boxed, collapsible, expanded);
}

CPanelGroup* CPanel::GetCurrentGroup() { return GetMainRollout()->GetCurrentGroup(); }

// Settles the defaults, sizes and shows the main rollout, and then lets the owner's callback add
// controls. The callback runs before the height is fitted, so that its controls are counted.
void CPanel::Initialize() {
    RunDefaults();
    mMainRollout = GetMainRollout();
    mMainRollout->Resize(mContentRect.x, mContentRect.y, mContentRect.w, mContentRect.h);
    mMainRollout->mWheelAxis = KespPoint(0.0f, 1.0f);
    mMainRollout->FocusSpins(true);
    mMainRollout->mName = mName;
    mCurrentRollout = mMainRollout;
    AddCPU(mMainRollout);
    AddCPU(&mDoneButton);
    mDoneButton.mNotifyTarget = this;
    RepositionButton(&mDoneButton, 0);
    if (mOnInitialize) mOnInitialize(this, nullptr);
    // The layout runs now because the fit needs its height. The panel only shrinks: with a content
    // top of 40, a content height of 400 and a layout 250 high, the content becomes 250 and the
    // panel 290.
    if (mFitHeight) {
        mMainRollout->Rehup();
        mContentRect.h = std::min(mContentRect.h, mMainRollout->mSwipeAreaSize[1]);
        h = mContentRect.h + mContentRect.y;
    }
}

void CPanel::ApplyAndTell() {
    ApplyChanges();
    if (mOnApply) mOnApply(this, nullptr);
}

// Every notification drops the keyboard focus, but only the done button does more. With a second
// rollout open it goes back one level, otherwise it closes the panel.
void CPanel::Notify(void* sender) {
    mLastNotifiedControl = nullptr;
    DropKeyboardFocus();
    if (sender != &mDoneButton) return;
    if (mRolloutStack.mTop > 1) {
        GoToPreviousPanel();
        return;
    }
    // With mApplyOnKill set, the Kill below applies the changes, so applying here too would do it
    // twice.
    if (!mApplyOnKill) ApplyAndTell();
    PressedDoneButton();
    if (mOnDone) mOnDone(this, nullptr);
    Kill();
}

void CPanel::Kill() {
    for (int i = 0; i < mRollouts.mCount; ++i) {
        CPanelRollout* rollout = mRollouts.mItems[i];
        for (int c = 0; c < rollout->mControls.mCount; ++c) {
            if (rollout->mControls.mItems[c]->IsFocusKeyboard(true)) {
                DropKeyboardFocus();
                break;
            }
        }
    }
    // The IsKilled test keeps a second Kill from applying the changes again.
    if (!IsKilled() && mApplyOnKill) ApplyAndTell();
    CPU::Kill();
}

void CPanel::EnableDoneButton(bool enable) {
    const uint16_t bits = kHitTestable | kHitsOutside;
    if (enable)
        mDoneButton.mFeatures |= bits;
    else
        mDoneButton.mFeatures &= static_cast<uint16_t>(~bits);
    mDoneButton.FeaturesChanged();
}

// Opens a rollout on top of the stack and starts the slide to the left. A null rollout, or a call
// while a slide is running, is ignored. With a panel width of 400 and content at x 10, the new
// rollout starts at 410 and ends at 10, while the old one goes from 10 to -390.
void CPanel::GoToNextPanel(CPanelRollout* next) {
    if (mSlideRemaining > 0.0f || !next) return;
    DropKeyboardFocus();
    // Read before the push, as afterwards the top is the new rollout.
    mLeavingRollout = mRolloutStack.mTop > 0 ? mRolloutStack[mRolloutStack.mTop - 1] : nullptr;
    mRolloutStack.Push(next);
    next->mWheelAxis = KespPoint(0.0f, 1.0f);
    next->FocusSpins(true);
    AddCPU(next);
    next->Resize(mContentRect.x, mContentRect.y, mContentRect.w, mContentRect.h);
    next->x += w;
    mSlideDirection = -1.0f;
    mSlideRemaining = w;
    EnableDoneButton(false);
    SwitchToRollout(next, mLeavingRollout);
    mCurrentRollout = next;
}

// Starts the slide back to the rollout below the top, which returns to the children here because
// the forward slide removed it. Its x was carried along by that slide and stands one panel width
// to the left, so it needs no placing. Notify calls this only with more than one rollout stacked.
void CPanel::GoToPreviousPanel() {
    if (mSlideRemaining > 0.0f) return;
    DropKeyboardFocus();
    mLeavingRollout = mRolloutStack.Pop();
    CPanelRollout* top = mRolloutStack.mTop > 0 ? mRolloutStack[mRolloutStack.mTop - 1] : nullptr;
    if (top) {
        AddCPU(top);
        SwitchToRollout(top, mLeavingRollout);
        mCurrentRollout = top;
        top->mWheelAxis = KespPoint(0.0f, 1.0f);
        top->FocusSpins(true);
    }
    // The leaving rollout was popped only to see what lies below it. It goes back on the stack so
    // that it moves and keeps its title until Core_Update ends the slide.
    mRolloutStack.Push(mLeavingRollout);
    mSlideDirection = 1.0f;
    mSlideRemaining = w;
    EnableDoneButton(false);
}

void CPanel::Core_Update() {
    if (mSlideRemaining > 0.0f) {
        // A slide takes about 20 updates: at a width of 400 each step is 20. The minimum keeps the
        // last step from going past the end.
        float step = std::min(w / 20.0f, mSlideRemaining);
        // The full width is moved at once, and the remainder falls below zero, which ends the
        // slide in this same update.
        if (mSlideInstant) {
            mSlideInstant = false;
            step = w;
            mSlideRemaining = 0.0f;
        }
        mSlideRemaining -= step;
        // Rollouts deeper in the stack move too, so each stays one panel width left of the one
        // above it and later slides back into place.
        for (int i = mRolloutStack.mTop - 1; i >= 0; --i) mRolloutStack[i]->x += mSlideDirection * step;
        if (mSlideRemaining <= 0.0f) {
            RemoveCPU(mLeavingRollout);
            // True only after going back. After going forward the top is the new rollout, which
            // must stay.
            if (mRolloutStack.mTop > 0 && mRolloutStack[mRolloutStack.mTop - 1] == mLeavingRollout) mRolloutStack.Pop();
            EnableDoneButton(true);
            RepositionButton(&mDoneButton, 0);
            RepositionButton(&mDoneButton, mRolloutStack.mTop >= 2 ? 1 : 0);
            mLeavingRollout = nullptr;
        }
    }
    CPU::Core_Update();
}

// Draws the panel, its children and the overlay, and then one title and button for each stacked
// rollout. Each push here has a matching pop on the same path, and an early return added between
// them would upset the state of whatever is drawn next.
void CPanel::Core_Draw() {
    CPUDrawLink& draw = CPUDraw();
    Graphics* g = G();
    draw.PushClip();
    if (!Host().AppIsQuit() && (mFeatures & kDrawn)) {
        const bool clipped = (mFeatures & kClipped) != 0;
        if (clipped) {
            if (g) {
                // Called before the translation below, so the rectangle is in the coordinates of
                // the panel's parent.
                g->FreezeClip(x, y, w, h);
            } else {
                draw.PushClip();
                draw.Clip(x, y, w, h);
            }
        }
        draw.PushTranslate();
        draw.PushColor();
        if (mFeatures & kCentered)
            draw.Translate(x + w * 0.5f, y + h * 0.5f);
        else
            draw.Translate(x, y);
        SetCurrentCPU(this);
        mDrawTarget->Draw();
        if (mDrawHook) mDrawHook(this);
        if (mChildren) mChildren->Draw();
        // Set again for the overlay, since drawing the children may have changed the current CPU.
        SetCurrentCPU(this);
        mDrawTarget->DrawOverlay();
        if (mOverlayHook) mOverlayHook(this);

        // Titles are cut at the panel's left and right edges only.
        Graphics::FreezeClipState frozen;
        draw.PushClip();
        // The frozen clip would also cut titles above the panel, so it is lifted for the titles
        // and put back afterwards from the saved state.
        if (g) {
            frozen.frozen = g->mClipFrozen;
            frozen.rect = g->mFrozenClipRect;
            g->mClipFrozen = false;
        }
        draw.Clip(0.0f, -10000.0f, w, h + 20000.0f);
        for (int i = mRolloutStack.mTop - 1; i >= 0; --i) {
            CPanelRollout* rollout = mRolloutStack[i];
            draw.PushTranslate();
            // Keeps the title centred over its rollout. With a panel 400 wide and a rollout 380
            // wide, x 10 gives an offset of 0 and x 410 gives 400, so titles slide along with
            // their rollouts.
            draw.Translate(rollout->x + rollout->w * 0.5f - w * 0.5f, 0.0f);
            DrawPanelName(rollout->mName);
            DrawPanelButton(rollout != mMainRollout ? 1 : 0, &mDoneButton);
            draw.PopTranslate();
        }
        if (g) {
            g->mClipFrozen = frozen.frozen;
            g->mFrozenClipRect = frozen.rect;
        }
        draw.PopClip();
        draw.PopColor();
        draw.PopTranslate();
        if (clipped) {
            if (g)
                g->UnfreezeClip();
            else
                draw.PopClip();
        }
        mNotYetDrawn = false;
    }
    draw.PopClip();
}

// The drag callback reads mDragPhase to tell the calls apart: 1 at the start, 0 for each move and
// -1 at the end.
void CPanel::TouchStart(int, int) {
    if (!mMovable) return;
    mBeingDragged = true;
    if (mOnDrag) {
        mDragPhase = 1;
        mOnDrag(this);
    }
}

void CPanel::TouchMove(int, int) {
    if (!mMovable || !mBeingDragged) return;
    if (gAppPtr) {
        // The step comes from the application's own touch positions and not from the arguments.
        x += static_cast<float>(gAppPtr->mTouchPos.x - gAppPtr->mPrevTouchPos.x);
        y += static_cast<float>(gAppPtr->mTouchPos.y - gAppPtr->mPrevTouchPos.y);
    }
    if (mOnDrag) {
        mDragPhase = 0;
        mOnDrag(this);
    }
}

void CPanel::TouchEnd(int, int) {
    mBeingDragged = false;
    if (mOnDrag) {
        mDragPhase = -1;
        mOnDrag(this);
    }
}

// When the flag is set, the handlers run with the application reporting no touch down, and
// afterwards the state returns as 1 or 0. The flag is read again at the end: if a handler raised
// it during the call, wasTouching is still false and the touch state ends at 0.
void CPanel::DoControlChanged(CPanelControl* control) {
    bool wasTouching = false;
    if (mForceNoTouching && gAppPtr) {
        wasTouching = gAppPtr->mTouchesDown != 0;
        gAppPtr->mTouchesDown = 0;
    }
    ControlChanged(control);
    if (mOnControlChanged) mOnControlChanged(this, control);
    if (mForceNoTouching) {
        if (gAppPtr) gAppPtr->mTouchesDown = wasTouching ? 1 : 0;
        mForceNoTouching = false;
    }
}

// ---- values and bindings ----

CPanelControl* CPanel::FindControl(String path, char separator) {
    // "Video|Gamma" looks for Gamma in rollouts named Video only. A path without the separator
    // searches all rollouts and takes the first match. A path that begins with the separator
    // searches only rollouts with an empty name.
    const int at = path.Find(separator);
    String controlName = path;
    bool anyRollout = true;
    String rolloutName;
    if (at >= 0) {
        anyRollout = false;
        rolloutName = path.GetSubString(0, at);
        controlName = path.GetSubString(at + 1, path.mLength - at - 1);
    }
    for (int i = 0; i < mRollouts.mCount; ++i) {
        CPanelRollout* rollout = mRollouts.mItems[i];
        if (!anyRollout && !(rollout->mName == rolloutName)) continue;
        if (CPanelControl* control = rollout->FindControl(controlName)) return control;
    }
    return nullptr;
}

CPanelControl* CPanel::FindControl(int id) {
    for (int i = 0; i < mRollouts.mCount; ++i)
        if (CPanelControl* control = mRollouts.mItems[i]->FindControl(id)) return control;
    return nullptr;
}

void CPanel::SetControlValue(String path, SmartVariable value) {
    CPanelControl* control = FindControl(path, '|');
    if (!control) {
        gConsole.Out("SetControlValue(\"%s\") ... control not found.", path);
        return;
    }
    control->SetValue(value);
}

SmartVariable CPanel::GetControlValue(String path) {
    CPanelControl* control = FindControl(path, '|');
    if (!control) {
        gConsole.Out("GetControlValue(\"%s\") ... control not found.", path);
        // A missing control answers the integer 0, which the caller cannot tell from a real 0.
        SmartVariable zero;
        zero.FromInt(0);
        return zero;
    }
    return control->GetValue();
}

// Each Sync overload works in both directions, chosen by mSyncFromControls, so one list of Sync
// calls can both fill the controls and read them back.
void CPanel::Sync(String path, bool& variable) {
    if (mSyncFromControls) {
        variable = GetControlValue(path).mBool;
    } else {
        SmartVariable value;
        SetControlValue(path, value.FromBool(variable));
    }
}

void CPanel::Sync(String path, char& variable) {
    if (mSyncFromControls) {
        // Keeps the low byte and reads it as signed, whether or not plain char is signed: 200
        // becomes -56 and 300 becomes 44.
        variable = static_cast<char>(static_cast<signed char>(GetControlValue(path).mInt & 0xFF));
    } else {
        SmartVariable value;
        SetControlValue(path, value.FromInt(static_cast<signed char>(variable)));
    }
}

void CPanel::Sync(String path, float& variable) {
    if (mSyncFromControls) {
        variable = GetControlValue(path).mFloat;
    } else {
        SmartVariable value;
        SetControlValue(path, value.FromFloat(variable));
    }
}

void CPanel::Sync(String path, int& variable) {
    if (mSyncFromControls) {
        variable = GetControlValue(path).mInt;
    } else {
        SmartVariable value;
        SetControlValue(path, value.FromInt(variable));
    }
}

void CPanel::Sync(String path, String& variable) {
    if (mSyncFromControls)
        variable = GetControlValue(path).mString;
    else
        SetControlValue(path, SmartVariable(variable));
}

// ---------------------------------------------------------------------------
// CPanelRollout

CPanelRollout::CPanelRollout() = default;

CPanelRollout::~CPanelRollout() { Reset(); }

void CPanelRollout::Initialize() { Rehup(); }

void CPanelRollout::Update() {
    // Changes only mark the layout, so several of them between two updates cost a single Rehup.
    if (mLayoutDirty) Rehup();
}

// Deletes the groups and then the controls, which belong to the rollout; the groups only refer to
// them. Pointers to groups are cleared first so that none outlives its group.
void CPanelRollout::Reset() {
    mCurrentGroup = nullptr;
    mScrollToGroup = nullptr;
    for (int i = 0; i < mGroups.mCount; ++i) {
        CPanelGroup* group = mGroups.mItems[i];
        // The header button is a member of the group, so it must leave the child list before the
        // group is deleted.
        RemoveCPU(&group->mHeaderButton);
        delete group;
    }
    mGroups.Clear();
    while (mControls.mCount > 0) {
        CPanelControl* control = mControls.mItems[0];
        mControls.Remove(0);
        RemoveCPU(control);
        delete control;
    }
}

// Unlike StartGroup, this does not make the new group the current one.
CPanelGroup* CPanelRollout::CreateGroup(String name, bool boxed) {
    mLayoutDirty = true;
    auto* group = new CPanelGroup(this);
    group->mName = name;
    group->mBoxed = boxed;
    mGroups.Add(group);
    return group;
}

CPanelGroup* CPanelRollout::StartGroup(String name, bool boxed, bool collapsible, bool expanded) {
    mLayoutDirty = true;
    auto* group = new CPanelGroup(this);
    group->mName = name;
    group->mBoxed = boxed;
    group->mCollapsible = collapsible;
    group->mExpanded = expanded;
    mGroups.Add(group);
    mCurrentGroup = group;
    return group;
}

CPanelGroup* CPanelRollout::GetCurrentGroup() {
    // Lets controls be added without naming a group first: they land in an unnamed, boxed and
    // expanded one.
    if (!mCurrentGroup) StartGroup(String(), true, false, true);
    return mCurrentGroup;
}

CPanelGroup* CPanelRollout::FindGroup(String name) {
    for (int i = 0; i < mGroups.mCount; ++i)
        if (mGroups.mItems[i]->mName == name) return mGroups.mItems[i];
    return nullptr;
}

CPanelControl* CPanelRollout::FindControl(String name) {
    for (int i = 0; i < mGroups.mCount; ++i)
        if (CPanelControl* control = mGroups.mItems[i]->FindControl(name)) return control;
    return nullptr;
}

CPanelControl* CPanelRollout::FindControl(int id) {
    for (int i = 0; i < mGroups.mCount; ++i)
        if (CPanelControl* control = mGroups.mItems[i]->FindControl(id)) return control;
    return nullptr;
}

// Takes a point relative to the panel and moves it into the content area, dropping the fraction of
// the content offset: with content at (10.6, 40) the point (50, 100) becomes (40, 60).
CPanelControl* CPanelRollout::FindControl(int px, int py) {
    float fx = static_cast<float>(px);
    float fy = static_cast<float>(py);
    if (mPanel) {
        fx -= static_cast<float>(static_cast<int>(mPanel->mContentRect.x));
        fy -= static_cast<float>(static_cast<int>(mPanel->mContentRect.y));
    }
    for (int i = 0; i < mGroups.mCount; ++i) {
        CPanelGroup* group = mGroups.mItems[i];
        for (int c = 0; c < group->mControls.mCount; ++c) {
            CPanelControl* control = group->mControls.mItems[c];
            if (control->mCell.ContainsPoint(fx, fy)) return control;
        }
    }
    return nullptr;
}

void CPanelRollout::BackupGroupState(Array<bool>& state) {
    if (mGroups.mCount == 0) return;
    // Writing the last slot first brings the array to its full size before the loop fills it.
    state[mGroups.mCount - 1] = false;
    for (int i = 0; i < mGroups.mCount; ++i) state[i] = mGroups.mItems[i]->mExpanded;
}

void CPanelRollout::RestoreGroupState(Array<bool>& state) {
    if (state.mSize == 0 || mGroups.mCount == 0) return;
    // States are matched by position, so the groups must be in the same order as at the backup.
    // Groups beyond the saved ones keep their state.
    for (int i = 0; i < mGroups.mCount && i < state.mSize; ++i) mGroups.mItems[i]->mExpanded = state.mData[i];
}

void CPanelRollout::UnfocusKeyboard() {
    for (int i = 0; i < mControls.mCount; ++i) {
        if (mControls.mItems[i]->IsFocusKeyboard(true)) {
            DropKeyboardFocus();
            return;
        }
    }
}

// Lays out all groups from top to bottom with py as the running edge. With margin 10, spacing 5,
// padding 6, a title 20 high and two controls 20 high, the first cell spans 30 to 56 and the
// second 57 to 83, and py ends at 93.
void CPanelRollout::Rehup() {
    const KespPoint scroll = mScroll;
    // Positions are worked out unscrolled; the saved scroll goes back once the new size is known.
    SetPos(0.0f, 0.0f);
    mLayoutDirty = false;
    // All controls leave the child list, and only those of expanded groups are added again, which
    // is how a collapsed group hides its controls.
    for (int i = 0; i < mControls.mCount; ++i) RemoveCPU(mControls.mItems[i]);

    const float P = mPanel ? mPanel->mControlPadding : 0.0f;
    const float M = mPanel ? mPanel->mMargin : 0.0f;
    const float S = mPanel ? mPanel->mGroupSpacing : 0.0f;
    const float B = mPanel ? mPanel->mGroupBoxMargin : 0.0f;
    Font* F = mPanel ? mPanel->mFont : nullptr;

    float py = M * 0.5f;
    if (mGroups.mCount > 0) {
        const float IW = w - 2.0f * M;
        for (int gi = 0; gi < mGroups.mCount; ++gi) {
            CPanelGroup* group = mGroups.mItems[gi];
            py += S;
            // Without a font or a name the title takes no height, and the width stays at 25.
            float HW = 25.0f;
            float HH = 0.0f;
            if (F && group->mName.mLength > 0) {
                HW = F->Width(StringUTF8(group->mName)) + 25.0f;
                HH = F->Height(StringUTF8(group->mName));
            }
            py += HH;
            group->mRect = KespRect(M, py, IW, 1.0f);
            if (group->mExpanded) {
                const int count = group->mControls.mCount;
                for (int c = 0; c < count; ++c) {
                    CPanelControl* control = group->mControls.mItems[c];
                    const float ch = control->GetHeight();
                    const KespRect cell(M, py, IW, ch + P);
                    control->x = M;
                    control->w = IW;
                    // Centres the control in its cell: a height of 20 with padding 6 gives a cell
                    // of 26 and the control 3 below its top.
                    control->y = cell.y + cell.h * 0.5f - control->GetHeight() * 0.5f;
                    control->mCell = cell;
                    // The stored cell, used for finding a control by point, reaches one padding
                    // further at the top of the first control and at the bottom of the last. The
                    // group's rectangle grows by the plain cell instead.
                    if (c == 0) {
                        control->mCell.y -= P;
                        control->mCell.h += P;
                    }
                    if (c == count - 1) control->mCell.h += P;
                    AddCPU(control);
                    py = cell.y + cell.h;
                    // Leaves one unit between cells for the separator line that Draw puts there.
                    if (c != count - 1) py += 1.0f;
                    group->mRect = group->mRect.Union(cell);
                    control->mPlaced = true;
                    control->Rehup();
                }
                if (group->mAlignRows.mCount > 0) {
                    // Drawn once, outside any frame, so that the panel's hooks
                    // place the value widgets.
                    if (mPanel) mPanel->mPlacingOnly = true;
                    for (int r = 0; r < group->mAlignRows.mCount; ++r) {
                        Array<CPanelControl*>* row = group->mAlignRows.mItems[r];
                        for (int k = 0; k < row->mSize; ++k) row->mData[k]->Draw();
                    }
                    if (mPanel) mPanel->mPlacingOnly = false;
                    for (int r = 0; r < group->mAlignRows.mCount; ++r) {
                        Array<CPanelControl*>* row = group->mAlignRows.mItems[r];
                        // The widgets of a row all start at the rightmost left edge and keep their
                        // own right edges. Widgets at 80 and 120 that both end at 300 become 120
                        // to 300, each 180 wide. The maximum must be complete before any widget
                        // moves.
                        float left = 0.0f;
                        for (int k = 0; k < row->mSize; ++k) {
                            CPanelControl* control = row->mData[k];
                            if (control->mID == CPanelControl::kSlider)
                                left = std::max(left, static_cast<CPanelControl_Slider*>(control)->mSlider.x);
                            else if (control->mID == CPanelControl::kTextbox)
                                left = std::max(left, static_cast<CPanelControl_Textbox*>(control)->mTextBox.x);
                        }
                        for (int k = 0; k < row->mSize; ++k) {
                            CPanelControl* control = row->mData[k];
                            CPU* widget = nullptr;
                            if (control->mID == CPanelControl::kSlider)
                                widget = &static_cast<CPanelControl_Slider*>(control)->mSlider;
                            else if (control->mID == CPanelControl::kTextbox)
                                widget = &static_cast<CPanelControl_Textbox*>(control)->mTextBox;
                            if (!widget) continue;
                            const float right = widget->x + widget->w;
                            widget->x = left;
                            widget->w = right - left;
                        }
                    }
                }
            }
            // Removed first so that a repeated layout does not add it twice, and so that a group
            // that is no longer collapsible loses it.
            RemoveCPU(&group->mHeaderButton);
            if (group->mCollapsible) {
                // Covers the title and as much space again above it. This uses the rectangle
                // before the box margin is added below.
                group->mHeaderButton.Resize(group->mRect.x, group->mRect.y - 2.0f * HH, HW, 2.0f * HH);
                group->mHeaderButton.mNotifyTarget = this;
                AddCPU(&group->mHeaderButton);
            } else {
                group->mHeaderButton.Resize(kParked.x, kParked.y, kParked.w, kParked.h);
            }
            group->mRect.y -= B;
            group->mRect.h += 2.0f * B;
            if (group->mExpanded) py += M;
        }
    }
    // The resize call is made only when the height really changed. Initialize reads this height to
    // fit the panel.
    if (mSwipeAreaSize[0] != 0.0f || mSwipeAreaSize[1] != py) {
        mSwipeAreaSize[0] = 0.0f;
        mSwipeAreaSize[1] = py;
        SwipeAreaResized();
    }
    SetPos(scroll.x, scroll.y);
    // Brings a newly opened group into view when its middle lies at or below the visible bottom.
    // With scroll 0 and height 300, a box at 250 that is 120 high has its middle at 310, so the
    // view scrolls by 70 to show its end. A box at least as tall as the view is scrolled only
    // until its middle reaches the bottom edge.
    if (mScrollToGroup) {
        const KespRect box = mScrollToGroup->mRect;
        const float middle = box.y + box.h * 0.5f;
        const float bottom = mScroll.y + h;
        if (middle >= bottom) {
            const float target = h > box.h ? box.y + box.h : middle;
            SetPos(mScroll.x, mScroll.y + (target - bottom));
        }
        mScrollToGroup = nullptr;
    }
}

void CPanelRollout::Draw() {
    if (!mPanel) return;
    for (int i = 0; i < mGroups.mCount; ++i) {
        CPanelGroup* group = mGroups.mItems[i];
        // An unboxed group gets neither a box nor separator lines between its controls.
        if (!group->mBoxed) continue;
        mPanel->DrawGroupBox(group->mName, group->mRect, group->mHighlightRect, group);
        if (!group->mExpanded) continue;
        for (int c = 0; c + 1 < group->mControls.mCount; ++c) {
            const KespRect cell = group->mControls.mItems[c]->mCell;
            mPanel->DrawControl_Border(KespRect(cell.x, cell.y + cell.h, cell.w, 1.0f));
        }
    }
}

// A press on a group's header toggles it. The scroll to an opened group is only noted here,
// because its rectangle is not right until the next Rehup has placed its controls.
void CPanelRollout::Notify(void* sender) {
    for (int i = 0; i < mGroups.mCount; ++i) {
        CPanelGroup* group = mGroups.mItems[i];
        if (sender != &group->mHeaderButton) continue;
        group->mExpanded = !group->mExpanded;
        mLayoutDirty = true;
        if (mPanel) mPanel->ExpandedGroup(group);
        if (group->mExpanded) mScrollToGroup = group;
    }
}
