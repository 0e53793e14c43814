// Platform messages to the CPU tree: pointer and touch messages in page
// units to the one CPU that should get them, keys to the keyboard focus,
// focus changes to the foreground/background state.

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

// True while message 14 changes the resolution.
bool aIsSwapping = false;

// A message without a text gives an empty String, so the handlers need no null test of their own.
String TextOfData(void* data) { return String(data ? static_cast<const char*>(data) : ""); }

// Takes back the char array a message carries; it must come from new char[], and null is fine
// because delete[] ignores it.
void FreeText(void* data) { delete[] static_cast<char*>(data); }

}  // namespace

// ---------------------------------------------------------------------------
// Draining

void App::System_Process() {
    if (IsQuit()) return;
    // Cleared by the move, start and end handlers, so a refresh message can tell whether a pointer
    // message was handled before it in this drain. It has to be set before the first message.
    mNoTouchInDrain = true;
    OS_Core::OS_MessageData m;
    for (bool more = OS_Core::GetFirstOSMessage(&m); more; more = OS_Core::GetNextOSMessage(&m)) {
        // Tested for each message because a handler may bring on the quit. The loop still takes
        // the remaining messages off the queue, undelivered, to free their texts.
        if (IsQuit()) {
            // Texts of the messages left behind are not leaked.
            if (m.type == OS_Core::kMsgDroppedFile || m.type == OS_Core::kMsgSystemNotify) FreeText(m.data);
            continue;
        }
        System_ProcessMessage(m.type, m.id, m.x, m.y, m.z, m.data);
    }
}

void App::System_Clear() {
    // Delivers what is left rather than dropping it, and goes on through a quit. It leaves
    // mNoTouchInDrain as it was, which a refresh message met here then goes by.
    OS_Core::OS_MessageData m;
    while (OS_Core::GetNextOSMessage(&m)) System_ProcessMessage(m.type, m.id, m.x, m.y, m.z, m.data);
}

void App_Finishup() {
    if (!gAppPtr) return;
    gConsole.Out("Finishing up...");
    OS_Core::OS_MessageData m;
    // Unlike System_Process, this does not stop delivering once a quit is requested.
    for (bool more = OS_Core::GetFirstOSMessage(&m); more; more = OS_Core::GetNextOSMessage(&m))
        gAppPtr->System_ProcessMessage(m.type, m.id, m.x, m.y, m.z, m.data);
    gConsole.Out("Finishing up done!...");
}

void App::System_PostMessage(int type, int id, int x, int y, int z, void* data) {
    OS_Core::PushOSMessageNoThread(type, id, x, y, z, data);
}

void App::System_PostTouch(int x, int y) {
    // A whole click is queued, the move first so that hover is in place before the press. The
    // points pass through AdjustPointer when drained, so x and y are in the platform's pointer
    // units. The last -1 is the button, which ButtonBit maps to 0x1.
    OS_Core::PushOSMessageNoThread(OS_Core::kMsgTouchMove, -1, x, y, -1, nullptr);
    OS_Core::PushOSMessageNoThread(OS_Core::kMsgTouchStart, -1, x, y, -1, nullptr);
    OS_Core::PushOSMessageNoThread(OS_Core::kMsgTouchEnd, -1, x, y, -1, nullptr);
}

void App::RefreshTouches() { OS_Core::PushOSMessageNoThread(OS_Core::kMsgRefreshTouches, 0, 0, 0, 0, nullptr); }

// ---------------------------------------------------------------------------
// Dispatch

void App::AdjustPointer(int& x, int& y) {
    int width = 0, height = 0;
    float mx = 0.0f, my = 0.0f;
    PageAndLetterbox(width, height, mx, my);
    // The margins are totals of both sides, so half lies before the page. The scroll is zero or
    // negative while a keyboard pushes the page up: with y 300, my 40 and a scroll of -120, y
    // becomes 300 - (20 - 120) = 400, the page point now shown there.
    x = x - static_cast<int>(mx * 0.5f);
    y = y - (static_cast<int>(0.5f * my) + static_cast<int>(mVisibilityScroll));
}

namespace {

uint16_t ButtonBit(int z) {
    // Any other z gives 0, which leaves mMouseButtons unchanged when set or cleared.
    switch (z) {
        case -1:
            return 0x1;
        case 0:
            return 0x4;
        case 1:
            return 0x2;
        default:
            return 0;
    }
}

}  // namespace

void App::System_ProcessMessage(int type, int id, int x, int y, int z, void* data) {
    switch (type) {
        case OS_Core::kMsgTouchMove:
            // While this is set, moves go to that CPU in raw coordinates: no page adjustment, no
            // hover change, and mTouchPos stays where it was. Starts and ends still take the
            // normal way.
            if (mFPSCursor) {
                mFPSCursor->TouchMove(x, y);
                return;
            }
            AdjustPointer(x, y);
            mNoTouchInDrain = false;
            mTouchID = id;
            mPrevTouchPos = mTouchPos;
            mTouchPos = IPoint(x, y);
            System_TouchMove(x, y);
            return;
        case OS_Core::kMsgTouchStart: {
            AdjustPointer(x, y);
            mNoTouchInDrain = false;
            // The old start must be kept before the next line overwrites it, so that handlers can
            // compare the two update counts.
            mPrevTouchStartUpdate = mTouchStartUpdate;
            mTouchStartUpdate = mUpdateCount;
            mTouchID = id;
            mTouchButton = z;
            mMouseButtons = static_cast<uint16_t>(mMouseButtons | ButtonBit(z));
            mInput.NoteMouseButton(ButtonBit(z), true);
            mPrevTouchPos = mTouchStartPos = mTouchPos = IPoint(x, y);
            // Reuses the first free slot. With none free, slot ends at mSize and Element has to
            // supply the new entry.
            int slot = 0;
            while (slot < gCurrentTouchIDs.mSize && gCurrentTouchIDs.mData[slot] != kFreeTouchSlot) ++slot;
            *gCurrentTouchIDs.Element(slot) = id;
            // A finger can land without any move before it, so the target is given a move at that
            // point ahead of the start.
            if (OS_Core::IsTouchDevice()) System_TouchMove(x, y);
            System_TouchStart(x, y);
            return;
        }
        case OS_Core::kMsgTouchEnd:
            // Armed by ForceTouchEnd, which has already delivered the end to the tree. It swallows
            // one end message, whatever its id, and then disarms itself.
            if (gIgnoreNextTouchEnd) {
                gIgnoreNextTouchEnd = false;
                return;
            }
            AdjustPointer(x, y);
            mNoTouchInDrain = false;
            mTouchID = id;
            mTouchButton = z;
            // The id is freed before delivery, so a ForceTouchEnd called from the end handler does
            // not find this touch again.
            for (int i = 0; i < gCurrentTouchIDs.mSize; ++i)
                if (gCurrentTouchIDs.mData[i] == id) gCurrentTouchIDs.mData[i] = kFreeTouchSlot;
            mMouseButtons = static_cast<uint16_t>(mMouseButtons & ~ButtonBit(z));
            mInput.NoteMouseButton(ButtonBit(z), false);
            mPrevTouchPos = mTouchPos;
            mTouchPos = IPoint(x, y);
            System_TouchEnd(x, y);
            return;
        case OS_Core::kMsgDroppedFile:
            DroppedFile(TextOfData(data));
            FreeText(data);
            return;
        case OS_Core::kMsgKeyDown:
            System_KeyDown(x);
            return;
        case OS_Core::kMsgKeyUp:
            System_KeyUp(x);
            return;
        case OS_Core::kMsgChar:
            System_Char(x);
            return;
        case OS_Core::kMsgFocus: {
            const bool gained = x != 0;
            ResetTiming();
            mAudio.Multitasking(gained);
            mGraphics.Multitasking(gained);
            mInput.Multitasking(gained);
            // True only when the state really changes: mInBackground true and gained true compare
            // as true != false. A repeated focus message still reaches audio, graphics and input,
            // but neither the tree nor the saving. The field is updated after these calls, so they
            // still see the old state.
            if (mInBackground != !gained) {
                Core_Multitasking(gained);
                if (!gained) gApp_SaveEverything();
            }
            // Reset once more because the tree's handlers and the saving may have taken long since
            // the first reset.
            ResetTiming();
            mInBackground = !gained;
            if (!gained) mDrawPending = true;
            OS_Core::Query("FINISH_MULTITASKING");
            return;
        }
        case OS_Core::kMsgRefreshTouches:
            // A pointer message earlier in the drain has already done this work. mTouchPos is in
            // page units, so it must not go through AdjustPointer again.
            if (mNoTouchInDrain) Core_TouchMove(mTouchPos.x, mTouchPos.y);
            return;
        case OS_Core::kMsgSpin:
            System_Spin(x);
            return;
        case OS_Core::kMsgScreenshot:
            Graphics_Core::Screenshot();
            ResetTiming();
            return;
        case OS_Core::kMsgToggleFullscreen:
            // A toggle that arrives while one is still running is dropped; only its timing reset
            // takes place.
            if (!aIsSwapping) {
                aIsSwapping = true;
                ToggleFullscreen();
                aIsSwapping = false;
            }
            ResetTiming();
            return;
        case OS_Core::kMsgKeyboard:
            mKeyboardHeight = static_cast<float>(x);
            mKeyboardChanged = true;
            // Uses the field bottom stored by FocusKeyboard, since the keyboard's height may be
            // reported only after the focus was set.
            RehupVisibilityScroll();
            return;
        case OS_Core::kMsgSystemNotify: {
            String text = TextOfData(data);
            mGraphics.SystemNotify(text);
            Core_SystemNotify(text);
            FreeText(data);
            return;
        }
        case OS_Core::kMsgBack:
            System_Back();
            return;
        case OS_Core::kMsgReboot:
            Reboot();
            return;
        case OS_Core::kMsgWindowMoved:
            if (id == 0) ResetTiming();
            return;
        default:
            // 5, 9 and codes outside 1..19: nothing.
            return;
    }
}

// ---------------------------------------------------------------------------
// Delivery

CPU* App::TouchTarget(int x, int y) {
    // mTouchFocus takes all touches, then comes the CPU bound to mTouchID, then the hit test.
    // mTouchID must therefore be set before the call. A record without a CPU falls through to the
    // hit test. The answer is never null, because GetCPUAtPos ends at the application, and the
    // callers use it unchecked.
    if (mTouchFocus) return mTouchFocus;
    for (int i = 0; i < mTouchIDFocus.mCount; ++i) {
        TouchIDFocus* record = mTouchIDFocus.mItems[i];
        if (record && record->mTouchID == mTouchID) {
            if (record->mCPU) return record->mCPU;
            break;
        }
    }
    return GetCPUAtPos(x, y);
}

void App::HoverOver(CPU* target) {
    if (target == mHoverCPU) return;
    // The old CPU is told while mHoverCPU still names it, the new one once mHoverCPU names that.
    if (mHoverCPU) mHoverCPU->Core_Leave();
    mHoverCPU = target;
    if (target) {
        target->Core_Enter();
        OS_Core::SetCursor(target->mCursor);
    }
}

namespace {

IPoint LocalPoint(CPU* target, int x, int y) {
    KespPoint local = target->ConvertScreenToLocal(KespPoint(static_cast<float>(x), static_cast<float>(y)));
    // The casts cut toward zero: 10.7 gives 10, and -0.5 gives 0.
    return IPoint(static_cast<int>(local.x), static_cast<int>(local.y));
}

}  // namespace

void App::System_TouchStart(int x, int y) {
    ++mTouchesDown;
    ++mTouchStarts;
    CPU* target = TouchTarget(x, y);
    HoverOver(target);
    TouchedCPU(target);
    IPoint local = LocalPoint(target, x, y);
    target->Core_TouchStart(local.x, local.y);
}

void App::System_TouchMove(int x, int y) {
    CPU* target = TouchTarget(x, y);
    HoverOver(target);
    IPoint local = LocalPoint(target, x, y);
    target->Core_TouchMove(local.x, local.y);
}

void App::System_TouchEnd(int x, int y) {
    // Counted down before delivery, so the handler sees the touches that remain. The floor of 0
    // covers an end whose start was already written off by ForceTouchEnd.
    mTouchesDown = std::max(mTouchesDown - 1, 0);
    CPU* target = TouchTarget(x, y);
    HoverOver(target);
    IPoint local = LocalPoint(target, x, y);
    target->Core_TouchEnd(local.x, local.y);
}

void App::System_KeyDown(int key) {
    if (mKeyboardFocus) mKeyboardFocus->Core_KeyDown(key);
}

void App::System_KeyUp(int key) {
    if (mKeyboardFocus) mKeyboardFocus->Core_KeyUp(key);
}

void App::System_Char(int c) {
    if (mKeyboardFocus) mKeyboardFocus->Core_Char(c);
}

void App::System_Spin(int delta) {
    if (mSpinFocus.mTop > 0) {
        // The top of the stack gets the spin; an empty stack or a null top leaves it to the CPU
        // under the pointer.
        CPU* top = mSpinFocus.mTop <= mSpinFocus.mSize ? mSpinFocus.mData[mSpinFocus.mTop - 1] : nullptr;
        if (top) {
            top->Core_Spin(delta);
            return;
        }
    }
    if (mHoverCPU) mHoverCPU->Core_Spin(delta);
}

void App::System_Back() {
    if (mBackButtonCPUs.mCount == 0) return;
    CPU* cpu = mBackButtonCPUs.mItems[mBackButtonCPUs.mCount - 1];
    if (!cpu) return;
    // A different CPU holding the keyboard blocks the back button; the newest entry gets it only
    // when the keyboard is free or its own.
    if (mKeyboardFocus && mKeyboardFocus != cpu) return;
    cpu->Back();
}

void App::System_Accelerometer(int x, int y, int z) {
    if (mAccelerometerFocus) mAccelerometerFocus->Core_Accelerometer(x, y, z);
}

CPU* App::OverlayAt(int x, int y) {
    // Isolation without keepOthers shuts out the overlay children as well.
    if (!mChildren || (mIsolated && !mIsolateKeepOthers)) return nullptr;
    // Later children are drawn over earlier ones, so the search runs from the end to find the
    // topmost first.
    for (int i = mChildren->mCount - 1; i >= 0; --i) {
        CPU* child = mChildren->At(i);
        if (!child || child->IsKilled() || !child->IsFeature(kAboveOverlay) || !child->IsFeature(kDrawn) ||
            !child->IsFeature(kHitTestable))
            continue;
        if (child->HitTest(static_cast<float>(x), static_cast<float>(y))) return child;
    }
    return nullptr;
}

CPU* App::GetCPUAtPos(int x, int y) {
    // An isolated list takes the place of the children, so a point outside its CPUs falls to the
    // application itself.
    CPUManager* list = mIsolated ? mIsolated : mChildren;
    CPU* hit = list ? list->Pick(static_cast<float>(x), static_cast<float>(y)) : nullptr;
    return hit ? hit : this;
}

// ---------------------------------------------------------------------------
// Focus bookkeeping

void App::SetHoverCPU(CPU* cpu) {
    if (cpu == mHoverCPU) return;
    if (mHoverCPU) mHoverCPU->Core_Leave();
    mHoverCPU = cpu;
    // Unlike HoverOver, clearing the hover here also puts the cursor back to 0.
    if (!cpu) {
        OS_Core::SetCursor(0);
        return;
    }
    cpu->Core_Enter();
    OS_Core::SetCursor(cpu->mCursor);
}

void App::RefreshCursor() {
    if (mHoverCPU) OS_Core::SetCursor(mHoverCPU->mCursor);
}

CPU* App::GetFocusTouches(int id) {
    // Answers the holder of the touch without a hit test, so null means that nobody has claimed
    // the id.
    if (mTouchFocus) return mTouchFocus;
    for (int i = 0; i < mTouchIDFocus.mCount; ++i)
        if (mTouchIDFocus.mItems[i]->mTouchID == id) return mTouchIDFocus.mItems[i]->mCPU;
    return nullptr;
}

void App::FocusTouchesByID(int id, CPU* cpu) {
    // An id has at most one record: binding it again swaps the CPU in place, which lets the
    // lookups stop at the first match.
    for (int i = 0; i < mTouchIDFocus.mCount; ++i) {
        if (mTouchIDFocus.mItems[i]->mTouchID == id) {
            mTouchIDFocus.mItems[i]->mCPU = cpu;
            return;
        }
    }
    mTouchIDFocus.Add(new TouchIDFocus{cpu, id});
}

namespace {

template <class Drop>
void RemoveRecords(PointerList<TouchIDFocus*>& records, Drop drop) {
    // The list owns its records, so each one is deleted once it is out. Removing index i moves the
    // next record into its place, hence the step back: dropping A and B of A, B, C looks at index
    // 0 twice.
    for (int i = 0; i < records.mCount; ++i) {
        TouchIDFocus* record = records.mItems[i];
        if (!drop(record)) continue;
        records.Remove(i);
        delete record;
        --i;
    }
}

}  // namespace

void App::UnfocusTouchesByID(int id) {
    RemoveRecords(mTouchIDFocus, [id](TouchIDFocus* r) { return r->mTouchID == id; });
}

void App::UniquifyTouchID(CPU* cpu) {
    // Keeps only the records of cpu; touches bound to others go back to the hit test.
    RemoveRecords(mTouchIDFocus, [cpu](TouchIDFocus* r) { return r->mCPU != cpu; });
}

void App::UnfocusTouchesByCPU(CPU* cpu) {
    if (cpu == mTouchFocus) {
        mTouchFocus = nullptr;
        // The hover followed the focus, so it is dropped with it, and the next pointer message
        // picks a new one. Losing only records by id leaves the hover alone.
        if (mHoverCPU) {
            mHoverCPU->Core_Leave();
            mHoverCPU = nullptr;
            OS_Core::SetCursor(0);
        }
    }
    RemoveRecords(mTouchIDFocus, [cpu](TouchIDFocus* r) { return r->mCPU == cpu; });
}

bool App::IsCPUTouchFocused(CPU* cpu) {
    // A null cpu answers true while mTouchFocus is empty.
    if (cpu == mTouchFocus) return true;
    for (int i = 0; i < mTouchIDFocus.mCount; ++i)
        if (mTouchIDFocus.mItems[i]->mCPU == cpu) return true;
    return false;
}

void App::IsolateCPU(CPU* cpu, bool keepOthers) {
    if (!mIsolated) mIsolated = new CPUManager;
    mIsolated->Add(cpu);
    // Holds for the whole isolated list, so the latest call decides.
    mIsolateKeepOthers = keepOthers;
}

void App::UnIsolateCPU(CPU* cpu) {
    if (mIsolated) mIsolated->Remove(static_cast<Object*>(cpu));
}

float App::PageHeight() {
    int width = 0, height = 0;
    float mx = 0.0f, my = 0.0f;
    PageAndLetterbox(width, height, mx, my);
    return static_cast<float>(height);
}

void App::RehupVisibilityScroll() {
    // The page moves up just enough to clear the keyboard and never down. With a page of 600, a
    // keyboard of 250 and a field bottom of 410 the scroll is -60; a field bottom of 200 would
    // give 150 and is held at 0.
    if (mKeyboardHeight == 0.0f)
        mVisibilityScroll = 0.0f;
    else
        mVisibilityScroll = std::min(0.0f, PageHeight() - mKeyboardHeight - mKeyboardFieldBottom);
}

void App::FocusKeyboard(CPU* cpu) {
    CPU* old = mKeyboardFocus;
    mKeyboardFocus = cpu;
    // Focusing the same CPU again sends no notices but still refreshes the scroll and the onscreen
    // keyboard. On a change the new focus is stored first, then the old CPU is told, then the new
    // one.
    if (cpu != old) {
        if (old) old->Core_LostKeyboardFocus();
        if (!cpu) {
            OS_Core::PopupKeyboard(false);
            return;
        }
        cpu->Core_GotKeyboardFocus();
    } else if (!cpu) {
        OS_Core::PopupKeyboard(false);
        return;
    }
    const float h = PageHeight();
    float bottom = cpu->ConvertLocalToScreen(KespPoint(0.0f, cpu->h)).y;
    // Clamped before the gap is added: on a page of 600 with a gap of 10, a field ending at 700
    // counts as 610.
    if (bottom > h) bottom = h;
    mKeyboardFieldBottom = bottom + mKeyboardGap;
    RehupVisibilityScroll();
    OS_Core::PopupKeyboard(cpu->WantsOnscreenKeyboard());
}

void App::ForceTouchEnd(bool ignoreNextEnd, KespPoint at) {
    // With no touch down nothing is ended, and ignoreNextEnd is not armed either.
    if (mTouchesDown == 0) return;
    if (at.x != kNoPoint && at.y != kNoPoint) {
        mTouchPos = mPrevTouchPos = mTouchStartPos = IPoint(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    bool ended = false;
    for (int i = 0; i < gCurrentTouchIDs.mSize; ++i) {
        if (gCurrentTouchIDs.mData[i] == kFreeTouchSlot) continue;
        // TouchTarget looks the CPU up by mTouchID, so each held touch ends at the CPU bound to
        // it.
        mTouchID = gCurrentTouchIDs.mData[i];
        System_TouchEnd(mTouchPos.x, mTouchPos.y);
        gCurrentTouchIDs.mData[i] = kFreeTouchSlot;
        ended = true;
    }
    mTouchesDown = 0;
    // A touch begun by ForceTouchStart raises the count but records no id, so it gets a single end
    // under id -1.
    if (!ended) {
        mTouchID = -1;
        System_TouchEnd(mTouchPos.x, mTouchPos.y);
    }
    if (ignoreNextEnd) gIgnoreNextTouchEnd = true;
}

void App::ForceTouchStart(KespPoint at) {
    if (at.x == kNoPoint && at.y == kNoPoint)
        at = KespPoint(static_cast<float>(mTouchPos.x), static_cast<float>(mTouchPos.y));
    // Goes straight to delivery: at must already be in page units, and mTouchID and the button
    // state stay as the last message left them.
    System_TouchStart(static_cast<int>(at.x), static_cast<int>(at.y));
}
