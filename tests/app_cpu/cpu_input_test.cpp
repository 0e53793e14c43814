/*
 * Checks how a tree of CPUs is hit-tested, turns touches into start, move, drag and end handlers,
 * and passes focus about. Tests hang probes under a root, then either call Core_ entry points
 * directly or let FakeApp pick the receiver with Press, Move and Release. The evidence is the log
 * the probes share, the pointer returned and the focus fields in FakeApp. Touch id, touch count
 * and positions live in FakeApp, so a test must set them before the entry point that reads them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/app_cpu/cpu_test_support.h"

namespace {

// Member order matters: app is built first and destroyed last, because CPUs call back into it
// while they are made and destroyed, and log must outlive the probes that write to it.
class CPUInput : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Probe>(&log, "app");
        app.mRoot = root.get();
        // This is a global, so a pointer left by one test would otherwise still be there in the
        // next.
        gCurrentUserFocus = nullptr;
    }
    void TearDown() override {
        root.reset();
        app.mRoot = nullptr;
    }

    // The constructor's page-sized rectangle is replaced by r before the parent takes the probe
    // over. The returned pointer is only borrowed.
    Probe* Child(CPU* parent, const char* name, KespRect r) {
        Probe* p = new Probe(&log, name);
        p->Resize(r.x, r.y, r.w, r.h);
        parent->AddCPU(p);
        return p;
    }

    FakeApp app;
    std::vector<std::string> log;
    std::unique_ptr<Probe> root;
};

// With the margin (10,4) the 20 by 20 square at (100,100) takes hits for x from 90 up to but not
// including 130, and for y from 96 up to but not including 124.
TEST_F(CPUInput, HitRectangleIsGrownByTheMarginWithTheFarEdgesOpen) {
    Probe* a = Child(root.get(), "a", KespRect(100, 100, 20, 20));
    a->mHitMargin = KespPoint(10, 4);
    struct Case {
        float x, y;
        bool hit;
    };
    for (Case c : {Case{90, 96, true}, Case{129.9f, 123.9f, true}, Case{130, 100, false}, Case{100, 124, false},
                   Case{89.9f, 100, false}, Case{100, 95.9f, false}}) {
        EXPECT_EQ(a->HitTest(c.x, c.y) == a, c.hit) << c.x << "," << c.y;
    }
}

TEST_F(CPUInput, LaterSiblingsAreHitFirstAndBottomOnesLast) {
    Probe* a = Child(root.get(), "a", KespRect(0, 0, 50, 50));
    Probe* b = Child(root.get(), "b", KespRect(10, 10, 50, 50));
    Probe* bottom = new Probe(&log, "bottom");
    bottom->Resize(0, 0, 100, 100);
    root->AddCPUToBottom(bottom);
    // All three cover (20,20), so list order decides: Pick tries the last added child first, and
    // AddCPUToBottom puts a child where it is tried last.
    EXPECT_EQ(root->mChildren->Pick(20, 20), b);
    EXPECT_EQ(root->mChildren->Pick(5, 5), a);
    EXPECT_EQ(root->mChildren->Pick(90, 90), bottom);
    EXPECT_EQ(root->mChildren->Pick(200, 200), nullptr);
    b->Kill();
    EXPECT_EQ(root->mChildren->Pick(20, 20), a) << "killed children are skipped";
}

TEST_F(CPUInput, ChildrenAreHitInTheParentsLocalSpace) {
    Probe* parent = Child(root.get(), "p", KespRect(100, 100, 100, 100));
    Probe* kid = Child(parent, "k", KespRect(10, 10, 20, 20));
    // The parent's position comes off first: (115,115) becomes (15,15), inside the kid's 10 to 30.
    // The next point becomes (50,50), misses the kid and falls back to the parent.
    EXPECT_EQ(root->mChildren->Pick(115, 115), kid);
    EXPECT_EQ(root->mChildren->Pick(150, 150), parent);
    // A child outside its parent is hit only with the hits-outside bit.
    kid->Resize(150, 0, 20, 20);
    // Locally this is (155,5), inside the kid but beyond the parent's width of 100, so without the
    // bit the search stops at the parent.
    EXPECT_EQ(root->mChildren->Pick(255, 105), nullptr);
    parent->mFeatures |= CPU::kHitsOutside;
    EXPECT_EQ(root->mChildren->Pick(255, 105), kid);
    EXPECT_EQ(root->mChildren->Pick(500, 500), nullptr);
}

TEST_F(CPUInput, HitsOutsideWithoutHitTestablePassesToChildrenOnly) {
    Probe* parent = Child(root.get(), "p", KespRect(0, 0, 100, 100));
    Probe* kid = Child(parent, "k", KespRect(10, 10, 20, 20));
    parent->mFeatures = CPU::kHitsOutside | CPU::kUpdated;
    EXPECT_EQ(parent->HitTest(15, 15), kid);
    EXPECT_EQ(parent->HitTest(50, 50), nullptr) << "never itself";
    // Hidden but still passing on hits.
    parent->mFeatures = 0x7 | CPU::kHitsOutside;
    parent->Hide(true);
    EXPECT_EQ(parent->HitTest(15, 15), kid);
    // Neither bit: the children are not tried.
    parent->mFeatures = CPU::kUpdated;
    EXPECT_EQ(parent->HitTest(15, 15), nullptr);
}

TEST_F(CPUInput, CentredCPUHandsOverThePointLessTheTruncatedHalfSize) {
    Probe* a = Child(root.get(), "a", KespRect(100, 50, 41, 21));
    a->mFeatures |= CPU::kCentered;
    // The half size 20.5 by 10.5 is cut to (20,10) before it is taken off, so (30,15) gives
    // (10,5).
    EXPECT_EQ(a->FixCPUCoordinates(30, 15), IPoint(10, 5));
    EXPECT_EQ(a->FixCPUCoordinates(0, 0), IPoint(-20, -10));
    a->Core_TouchStart(20, 10);
    EXPECT_EQ(log.back(), "a:start(0,0)");
    // Its children are hit relative to its centre.
    Probe* kid = Child(a, "k", KespRect(0, 0, 5, 5));
    // The point lies (21,11) from a's corner, just past its centre, and so within the kid's 5 by
    // 5. Measured from the corner it would miss.
    EXPECT_EQ(a->HitTest(121, 61), kid);
    a->mFeatures &= static_cast<uint16_t>(~CPU::kCentered);
    EXPECT_EQ(a->FixCPUCoordinates(30, 15), IPoint(30, 15));
}

TEST_F(CPUInput, ConversionsSumThePositionsOfEveryAncestor) {
    root->Resize(1, 2, 1000, 600);
    Probe* parent = Child(root.get(), "p", KespRect(10, 20, 100, 100));
    parent->mFeatures |= CPU::kCentered;  // not looked at
    Probe* kid = Child(parent, "k", KespRect(5, 6, 7, 8));
    // The sums are x 1 + 10 + 5 = 16 and y 2 + 20 + 6 = 28. Going to local subtracts them, so
    // (100,100) gives (84,72); going to screen adds them.
    EXPECT_EQ(kid->ConvertScreenToLocal(KespPoint(100, 100)), KespPoint(84, 72));
    EXPECT_EQ(kid->ConvertLocalToScreen(KespPoint(0, 0)), KespPoint(16, 28));
    EXPECT_EQ(kid->ConvertRectToScreen(), KespRect(16, 28, 7, 8));
    EXPECT_EQ(kid->ConvertRectToLocal(), KespRect(-16, -28, 7, 8));
    EXPECT_EQ(kid->ConvertRectToLocal(KespRect(20, 30, 10, 10)), KespRect(4, 2, 10, 10));
}

TEST_F(CPUInput, DragDetectionNeedsMoreThanTheThreshold) {
    struct Case {
        int dx, dy;
        int down;
        bool drags;
    };
    // The default threshold is 5 and straight-line distance counts: (3,4) is exactly 5 and does
    // not drag, (4,4) is about 5.66 and does. The last case moves 10 but has no touch down.
    for (Case c : {Case{3, 4, 1, false}, Case{4, 4, 1, true}, Case{-4, 4, 1, true}, Case{10, 0, 0, false}}) {
        // The previous round's probe logged its destructor here, so each round has to start with
        // an empty log.
        log.clear();
        Probe cpu(&log, "c");
        cpu.mFeatures |= CPU::kDragDetection;
        app.mTouchesDown = c.down;
        // Distance is measured between these two application points; the arguments of
        // Core_TouchMove are merely handed on to the handlers.
        app.mTouchStart = IPoint(100, 100);
        app.mTouchPos = IPoint(100 + c.dx, 100 + c.dy);
        cpu.Core_TouchMove(7, 8);
        EXPECT_EQ(cpu.mDragging, c.drags ? 1 : 0) << c.dx << "," << c.dy;
        std::vector<std::string> want = c.drags ? std::vector<std::string>{"c:dragstart(7,8)", "c:drag(7,8)"}
                                                : std::vector<std::string>{"c:move(7,8)"};
        EXPECT_EQ(log, want);
        if (c.drags) {
            log.clear();
            cpu.Core_TouchEnd(9, 9);
            EXPECT_EQ(log, (std::vector<std::string>{"c:dragend(9,9)", "c:end(9,9)"}));
            EXPECT_EQ(cpu.mDragging, 0);
        }
    }
    app.mTouchesDown = 0;
}

TEST_F(CPUInput, WithoutTheDetectionBitNoDragStarts) {
    Probe cpu(&log, "c");
    app.mTouchesDown = 1;
    app.mTouchPos = IPoint(50, 50);
    cpu.Core_TouchMove(1, 1);
    EXPECT_EQ(cpu.mDragging, 0);
}

// Overrides the handlers that show both kinds of coordinates: TouchMove is reached through the
// centring step, while StartDrag and Drag are given the point as it came in.
class PlusProbe : public CPUPlus {
public:
    explicit PlusProbe(std::vector<std::string>* log) : mLog(log) {}
    void TouchMove(int x, int y) override { mLog->push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void StartDrag(int x, int y) override {
        mLog->push_back("startdrag " + std::to_string(x) + "," + std::to_string(y));
    }
    void Drag(int x, int y) override { mLog->push_back("drag " + std::to_string(x) + "," + std::to_string(y)); }
    std::vector<std::string>* mLog;
};

TEST_F(CPUInput, CPUPlusStartsADragBeyondTheSquareRootOfFive) {
    struct Case {
        int dx, dy;
        bool drags;
    };
    // The squared distances are 5, 8 and 9, and only those above 5 start a drag.
    for (Case c : {Case{2, 1, false}, Case{2, 2, true}, Case{0, -3, true}}) {
        log.clear();
        PlusProbe cpu(&log);
        cpu.mFeatures |= CPU::kCentered;  // the CPUPlus calls take the raw point
        cpu.Resize(0, 0, 10, 10);
        app.mTouchesDown = 1;
        app.mTouchStart = app.mTouchPos = IPoint(50, 50);
        cpu.Core_TouchStart(3, 3);
        EXPECT_TRUE(cpu.mDragPending);
        app.mTouchPos = IPoint(50 + c.dx, 50 + c.dy);
        log.clear();
        cpu.Core_TouchMove(8, 9);
        // Half of the 10 by 10 size is taken off (8,9) for TouchMove, giving (3,4). The move is
        // reported in either case, before any drag.
        std::vector<std::string> want = {"move 3,4"};
        if (c.drags) {
            want.push_back("startdrag 8,9");
            want.push_back("drag 8,9");
        }
        EXPECT_EQ(log, want) << c.dx << "," << c.dy;
        EXPECT_EQ(cpu.mDragStarted, c.drags);
        cpu.Core_TouchEnd(8, 9);
        EXPECT_FALSE(cpu.mDragPending);
        EXPECT_FALSE(cpu.mDragStarted);
        app.mTouchesDown = 0;
    }
}

TEST_F(CPUInput, ATouchEndsOnTheCPUWhereItStarted) {
    Probe* button = Child(root.get(), "button", KespRect(10, 10, 50, 20));
    Probe* other = Child(root.get(), "other", KespRect(100, 10, 50, 20));
    app.mTouchID = 7;
    EXPECT_EQ(app.Press(20, 15), button);
    EXPECT_EQ(app.mRecords.size(), 1u);
    // The point is over other, but the press bound touch id 7 to button, and the record outranks
    // the hit test. At the release (120,15) is therefore given in button's space, as (110,5).
    EXPECT_EQ(app.Move(110, 15), button);
    EXPECT_EQ(app.Release(120, 15), button);
    EXPECT_EQ(log.back(), "button:end(110,5)");
    EXPECT_TRUE(app.mRecords.empty()) << "the binding is dropped at the end";
    EXPECT_EQ(app.Press(120, 15), other);
    app.Release(120, 15);
    // Without touch-id focus the end goes to whatever is under the point.
    button->mFocusTouchID = false;
    // This press leaves no record, so Release falls through to Pick, which finds other at
    // (120,15).
    app.Press(20, 15);
    EXPECT_EQ(app.Release(120, 15), other);
}

TEST_F(CPUInput, TouchStartMovesTheUserFocus) {
    Probe* a = Child(root.get(), "a", KespRect(0, 0, 10, 10));
    Probe* b = Child(root.get(), "b", KespRect(20, 0, 10, 10));
    a->Core_TouchStart(1, 1);
    EXPECT_EQ(gCurrentUserFocus, a);
    EXPECT_EQ(CPU::GetCurrentCPU(), a);
    log.clear();
    a->Core_TouchStart(1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:start(1,1)"})) << "no loss for the same CPU";
    b->Core_TouchStart(1, 1);
    // The loss comes last in the log: b's start handler has already run when a is told.
    EXPECT_EQ(log.back(), "a:lostuser");
    EXPECT_EQ(gCurrentUserFocus, b);
}

TEST_F(CPUInput, HandlersGoToTheRedirectTargets) {
    Probe* a = Child(root.get(), "a", KespRect(0, 0, 10, 10));
    Probe* target = Child(root.get(), "t", KespRect(0, 0, 10, 10));
    a->mTouchTarget = target;
    a->mKeyTarget = target;
    a->Core_TouchStart(1, 2);
    a->Core_KeyDown(65);
    a->Core_GotKeyboardFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"t:start(1,2)", "t:key65", "t:gotkb"}));
    EXPECT_EQ(CPU::GetCurrentCPU(), a) << "the current CPU is the receiver, not its target";
}

TEST_F(CPUInput, EntryPointsAreSilentWhileQuitting) {
    Probe* a = Child(root.get(), "a", KespRect(0, 0, 10, 10));
    a->mDragging = 1;
    app.mQuit = true;
    a->Core_TouchStart(1, 1);
    EXPECT_EQ(a->mDragging, 0) << "the drag flag is cleared even while quitting";
    a->Core_TouchMove(1, 1);
    a->Core_TouchEnd(1, 1);
    a->Core_KeyDown(1);
    a->Core_Enter();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(app.mRecords.empty());
}

TEST_F(CPUInput, KeyboardFocusAndItsDescendants) {
    Probe* parent = Child(root.get(), "p", KespRect(0, 0, 10, 10));
    Probe* kid = Child(parent, "k", KespRect(0, 0, 10, 10));
    kid->FocusKeyboard(true);
    EXPECT_EQ(log.back(), "k:gotkb");
    EXPECT_TRUE(kid->IsFocusKeyboard(false));
    EXPECT_FALSE(parent->IsFocusKeyboard(false));
    EXPECT_TRUE(parent->IsFocusKeyboard(true));
    EXPECT_TRUE(root->IsFocusKeyboard(true));
    parent->FocusKeyboard(false);
    EXPECT_EQ(app.mKeyboard, kid) << "only the holder gives the focus up";
    kid->FocusKeyboard(false);
    EXPECT_EQ(log.back(), "k:lostkb");
    EXPECT_EQ(app.mKeyboard, nullptr);
}

TEST_F(CPUInput, SpinFocusMovesToTheEndInsteadOfRepeating) {
    Probe* a = Child(root.get(), "a", KespRect());
    Probe* b = Child(root.get(), "b", KespRect());
    a->FocusSpins(true);
    b->FocusSpins(true);
    // a is already in the list, so asking again takes it out and appends it, turning a, b into b,
    // a.
    a->FocusSpins(true);
    EXPECT_EQ(app.mSpins, (std::vector<CPU*>{b, a}));
    b->FocusSpins(false);
    b->FocusSpins(false);
    EXPECT_EQ(app.mSpins, (std::vector<CPU*>{a}));
}

TEST_F(CPUInput, TouchAccelerometerAndBackButtonFocus) {
    Probe* a = Child(root.get(), "a", KespRect());
    Probe* b = Child(root.get(), "b", KespRect());
    a->FocusTouches(true);
    EXPECT_EQ(app.mTouchFocus, a);
    EXPECT_TRUE(a->IsHover());
    b->FocusTouches(false);
    EXPECT_EQ(app.mTouchFocus, a);
    a->FocusTouches(false);
    EXPECT_EQ(app.mTouchFocus, nullptr);
    EXPECT_FALSE(a->IsHover());
    EXPECT_EQ(log.back(), "a:leave");

    a->FocusAccelerometer(true);
    b->FocusAccelerometer(false);
    EXPECT_EQ(app.mAccelerometer, a);
    a->FocusAccelerometer(false);
    EXPECT_EQ(app.mAccelerometer, nullptr);

    a->FocusBackButton(true);
    b->FocusBackButton(true);
    // Unlike the single-holder focuses above, this is an ordered list that several CPUs can be in
    // at once. Joining it also makes b the hover CPU.
    EXPECT_EQ(app.mBack, (std::vector<CPU*>{a, b}));
    EXPECT_TRUE(b->IsHover());
    a->FocusBackButton(false);
    EXPECT_EQ(app.mBack, (std::vector<CPU*>{b}));

    EXPECT_FALSE(CPU::IsFPSCursor());
    app.mFPSCursor = a;
    EXPECT_TRUE(CPU::IsFPSCursor());
}

TEST_F(CPUInput, KidnapTouchTakesTheTouchAndDropsOtherRecords) {
    Probe* a = Child(root.get(), "a", KespRect());
    Probe* b = Child(root.get(), "b", KespRect());
    app.FocusTouchesByID(1, b);
    app.FocusTouchesByID(2, b);
    app.mTouchID = 1;
    a->mDragging = 1;
    // Records 1 and 2 both belong to b and the current touch is 1. The call rebinds 1 to a, drops
    // 2, clears the drag flag and makes a the user focus.
    EXPECT_EQ(a->KidnapTouch(), 1);
    EXPECT_EQ(a->mDragging, 0);
    EXPECT_EQ(app.GetFocusTouches(1), a);
    EXPECT_EQ(gCurrentUserFocus, a);
    a->mFocusTouchID = false;
    app.FocusTouchesByID(3, b);
    EXPECT_EQ(a->KidnapTouch(), 1);
}

TEST_F(CPUInput, FocusRequestsWithoutAnApplicationAreIgnored) {
    Probe* a = Child(root.get(), "a", KespRect());
    app.mHasApp = false;
    a->FocusKeyboard(true);
    a->FocusSpins(true);
    a->FocusTouches(true);
    EXPECT_EQ(a->KidnapTouch(), 0);
    EXPECT_EQ(app.mKeyboard, nullptr);
    EXPECT_TRUE(app.mSpins.empty());
    EXPECT_EQ(app.mTouchFocus, nullptr);
    EXPECT_FALSE(a->IsFocusKeyboard(true));
    // TearDown then destroys the tree with an application present again, as in the other tests.
    app.mHasApp = true;
}

}  // namespace
