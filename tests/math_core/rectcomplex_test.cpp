/*
 * Tests RectComplex, a list of rectangles that together form one area. Most tests build an area
 * with AppendRect, which stores rectangles untested, or with Add, which keeps the uncovered part;
 * they run one operation and compare the whole list in order, bit for bit. Two randomized tests go
 * further: Consolidate is matched against a plain reference version, and mixed edits are matched
 * against a grid of unit cells. The step limit tests install a capturing host to read the console
 * line, and the perimeter tests read the lists that CalculatePerimeter fills.
 */
#include "engine/math/rectcomplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/math/kesp_math.h"
#include "tests/support/float_bits.h"

namespace {

// Returns copies in list order, so a snapshot taken before an edit can still be compared after the
// area has changed or deleted its own rectangles.
std::vector<KespRect> Rects(const RectComplex& area) {
    std::vector<KespRect> out;
    for (int i = 0; i < area.GetCount(); ++i) out.push_back(area.GetRect(i));
    return out;
}

// Field by field, bit for bit (so -0 and 0 differ, and NaN matches NaN).
bool SameBits(const KespRect& a, const KespRect& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.w) == Bits(b.w) && Bits(a.h) == Bits(b.h);
}

std::string Describe(const std::vector<KespRect>& rects) {
    std::string s;
    for (const KespRect& r : rects) s += std::string("(") + r.ToString() + ") ";
    return s;
}

::testing::AssertionResult ListIs(const RectComplex& area, const std::vector<KespRect>& expected) {
    std::vector<KespRect> got = Rects(area);
    // The size test has to come first: the loop then runs only for lists of equal length, so
    // expected[i] stays in range. The loop ends at the first difference.
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i) same = SameBits(got[i], expected[i]);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Describe(got) << "expected " << Describe(expected);
}

// Collects console lines while a ScopedHost is alive. Each text is copied into a string, so the
// tests can compare it after the call that printed it has returned.
class RectCaptureHost : public HostServices {
public:
    void ConsoleLine(const char* text) override { mLines.emplace_back(text); }
    std::vector<std::string> mLines;
};

class RectComplexTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// ---------------------------------------------------------------------------
// Construction

TEST_F(RectComplexTest, ConstructorsTakeOneRectangleUnlessItIsEmpty) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        KespRect r;
        // True where the constructor has to store the rectangle. A size of -0 compares equal to 0
        // and is dropped; NaN compares unequal to 0 and negative sizes are not zero, so both of
        // those are stored.
        bool kept;
    } cases[] = {
        {"plain", KespRect(0.5f, 1.25f, 3, 4), true},           {"zero width", KespRect(1, 1, 0, 4), false},
        {"zero height", KespRect(1, 1, 4, -0.0f), false},       {"NaN size is not zero", KespRect(1, 1, nan, 2), true},
        {"negative size is kept", KespRect(1, 1, -2, 2), true},
    };
    for (const Case& c : cases) {
        RectComplex a(c.r.x, c.r.y, c.r.w, c.r.h);
        RectComplex b(c.r);
        EXPECT_EQ(a.GetCount(), c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(b.GetCount(), c.kept ? 1 : 0) << c.name;
        if (c.kept) {
            // The comparison is by bits, so the NaN case can match; with float == a NaN width
            // would differ from itself.
            EXPECT_TRUE(ListIs(a, {c.r})) << c.name;
        }
    }
    EXPECT_EQ(RectComplex().GetCount(), 0);
}

TEST_F(RectComplexTest, CopiesAddEveryRectangleAgain) {
    RectComplex source;
    // AppendRect does no overlap test, so the source ends up covering x 5 to 10 twice. The copy
    // runs its rectangles through the overlap cut, and the second one, 5 to 15, shrinks to 10 to
    // 15.
    source.AppendRect(0, 0, 10, 10);
    source.AppendRect(5, 0, 10, 10);  // overlaps: the copy keeps only the new part
    RectComplex copy(source);
    EXPECT_TRUE(ListIs(copy, {KespRect(0, 0, 10, 10), KespRect(10, 0, 5, 10)}));

    RectComplex assigned(1, 1, 1, 1);
    // Gives the target a rectangle and an outline of its own first. The assignment must replace
    // the one and drop the other, since the old outline would not describe the new rectangles.
    assigned.CalculatePerimeter(0.25f);
    assigned = source;
    EXPECT_TRUE(ListIs(assigned, {KespRect(0, 0, 10, 10), KespRect(10, 0, 5, 10)}));
    EXPECT_EQ(assigned.mPerimeter, nullptr);

    // The reference makes both sides the same object. An assignment that emptied its target before
    // reading the source would lose the list here.
    RectComplex& self = assigned;
    assigned = self;
    EXPECT_TRUE(ListIs(assigned, {KespRect(0, 0, 10, 10), KespRect(10, 0, 5, 10)}));

    assigned.Reset();
    EXPECT_EQ(assigned.GetCount(), 0);
    EXPECT_EQ(assigned.mRects.mItems, nullptr);  // storage released
}

// ---------------------------------------------------------------------------
// Add and Subtract

TEST_F(RectComplexTest, AddKeepsOnlyTheUncoveredPart) {
    // In the last case the hole (3,3,4,4) cuts the new (0,0,10,10) into left, top, bottom and
    // right pieces. Appended from the last to the first, they follow the old rectangle as right,
    // bottom, top, left.
    struct Case {
        const char* name;
        std::vector<KespRect> adds;
        std::vector<KespRect> expected;
    } cases[] = {
        {"overlap on the right",
         {KespRect(0, 0, 10, 10), KespRect(5, 0, 10, 10)},
         {KespRect(0, 0, 10, 10), KespRect(10, 0, 5, 10)}},
        {"inside adds nothing", {KespRect(0, 0, 10, 10), KespRect(2, 2, 3, 3)}, {KespRect(0, 0, 10, 10)}},
        {"touching is appended whole",
         {KespRect(0, 0, 10, 10), KespRect(10, 0.5f, 2.25f, 3)},
         {KespRect(0, 0, 10, 10), KespRect(10, 0.5f, 2.25f, 3)}},
        {"first one keeps its floats", {KespRect(0.5f, 0.25f, 1.5f, 2.5f)}, {KespRect(0.5f, 0.25f, 1.5f, 2.5f)}},
        {"zero sizes are ignored",
         {KespRect(0, 0, 0, 5), KespRect(0, 0, 5, 0), KespRect(1, 1, 1, 1)},
         {KespRect(1, 1, 1, 1)}},
        // The new rectangle is cut by the existing ones from the last to the
        // first; its pieces are appended from the last to the first.
        {"around a hole",
         {KespRect(3, 3, 4, 4), KespRect(0, 0, 10, 10)},
         {KespRect(3, 3, 4, 4), KespRect(7, 0, 3, 10), KespRect(3, 7, 4, 3), KespRect(3, 0, 4, 3),
          KespRect(0, 0, 3, 10)}},
    };
    for (const Case& c : cases) {
        RectComplex area;
        // Add returns true even when it stores nothing, as for zero sizes and covered rectangles.
        // False is the answer when it runs out of steps, so true does not mean that the list grew.
        for (const KespRect& r : c.adds) EXPECT_TRUE(area.Add(r.x, r.y, r.w, r.h));
        EXPECT_TRUE(ListIs(area, c.expected)) << c.name;
    }

    RectComplex a(0, 0, 4, 4), b;
    b.AppendRect(2, 0, 4, 4);
    b.AppendRect(0, 0, 1, 1);
    // Adds b one rectangle at a time: (2,0,4,4) loses x 2 to 4 and leaves (4,0,2,4), and (0,0,1,1)
    // is already covered.
    a.Add(b);
    EXPECT_TRUE(ListIs(a, {KespRect(0, 0, 4, 4), KespRect(4, 0, 2, 4)}));
    // The list being read is also the list being added to. Each rectangle is covered by itself, so
    // nothing may be appended or moved.
    a.Add(a);
    EXPECT_TRUE(ListIs(a, {KespRect(0, 0, 4, 4), KespRect(4, 0, 2, 4)}));
}

TEST_F(RectComplexTest, SubtractCutsInWholeUnits) {
    struct Case {
        const char* name;
        std::vector<KespRect> area;
        // The two ends of the cut are truncated, not its start and size. From x 2.5 with width 5
        // the ends 2.5 and 7.5 become 2 and 7, which leaves 0 to 2 and 7 to 10 of a rectangle 10
        // wide. Negative ends move up: -2.5 to -1.5 cuts -2 to -1.
        KespRect cut;
        std::vector<KespRect> expected;
    } cases[] = {
        {"hole in the middle",
         {KespRect(0, 0, 10, 10)},
         KespRect(3, 3, 4, 4),
         {KespRect(0, 0, 3, 10), KespRect(3, 0, 4, 3), KespRect(3, 7, 4, 3), KespRect(7, 0, 3, 10)}},
        {"bounds truncated",
         {KespRect(0, 0, 10, 10)},
         KespRect(2.5f, 0, 5, 10),
         {KespRect(0, 0, 2, 10), KespRect(7, 0, 3, 10)}},
        {"zero width does nothing", {KespRect(0, 0, 10, 10)}, KespRect(0, 0, 0, 5), {KespRect(0, 0, 10, 10)}},
        {"whole rectangle goes",
         {KespRect(2, 2, 2, 2), KespRect(8, 8, 1, 1)},
         KespRect(0, 0, 5, 5),
         {KespRect(8, 8, 1, 1)}},
        // Less than a unit of overlap in floats is no overlap in integers:
        // the rectangle keeps its exact floats.
        {"float overlap below a unit",
         {KespRect(0.5f, 0, 0.75f, 1)},
         KespRect(1, 0, 1, 1),
         {KespRect(0.5f, 0, 0.75f, 1)}},
        // Pieces of a cut rectangle have integer bounds.
        {"cut rectangle becomes integers",
         {KespRect(0.5f, 0.5f, 4, 1)},
         KespRect(2, 0, 1, 2),
         {KespRect(0, 0, 2, 1), KespRect(3, 0, 1, 1)}},
        // Truncation is towards zero.
        {"negative bounds",
         {KespRect(-4, 0, 4, 1)},
         KespRect(-2.5f, 0, 1, 1),
         {KespRect(-4, 0, 2, 1), KespRect(-1, 0, 1, 1)}},
        // The walk runs from the last position; each split puts its two
        // pieces at i and i + 1.
        {"two rectangles",
         {KespRect(0, 0, 4, 2), KespRect(4, 0, 4, 2)},
         KespRect(2, 1, 4, 1),
         {KespRect(0, 0, 2, 2), KespRect(2, 0, 2, 1), KespRect(4, 0, 2, 1), KespRect(6, 0, 2, 2)}},
    };
    for (const Case& c : cases) {
        RectComplex area;
        // Uses AppendRect so that the list holds exactly the given floats in the given order, and
        // the expected pieces depend on Subtract alone.
        for (const KespRect& r : c.area) area.AppendRect(r.x, r.y, r.w, r.h);
        EXPECT_TRUE(area.Subtract(c.cut.x, c.cut.y, c.cut.w, c.cut.h)) << c.name;
        EXPECT_TRUE(ListIs(area, c.expected)) << c.name;
    }

    RectComplex empty;
    // With nothing to walk the subtraction still counts as done, so it returns true.
    EXPECT_TRUE(empty.Subtract(0, 0, 5, 5));
    EXPECT_EQ(empty.GetCount(), 0);

    RectComplex area(0, 0, 10, 10);
    area.Subtract(3, 3, 4, 4);
    // The 10 by 10 square loses 4 by 4: 100 - 16 = 84.
    EXPECT_EQ(area.GetArea(), 84.0f);
    RectComplex cuts;
    cuts.AppendRect(0, 0, 3, 10);
    cuts.AppendRect(7, 0, 3, 10);
    // Takes away the left and right columns, each 3 wide. They match the outer pieces of the
    // earlier split exactly, so the pieces above and below the hole keep their values and order.
    area.Subtract(cuts);
    EXPECT_TRUE(ListIs(area, {KespRect(3, 0, 4, 3), KespRect(3, 7, 4, 3)}));
    // The list of cuts is the list being cut. Subtract has to cope with its argument shrinking
    // during the walk and still end with an empty area.
    area.Subtract(area);
    EXPECT_EQ(area.GetCount(), 0);
}

// A row of separate cells, appended without tests.
RectComplex CellRow(int count) {
    RectComplex area;
    // A step of 2 leaves a gap of one unit between cells: cell i covers 2i to 2i + 1. A unit cut
    // on one cell therefore cannot reach its neighbour, and the row's area equals its count.
    for (int i = 0; i < count; ++i) area.AppendRect(static_cast<float>(2 * i), 0, 1, 1);
    return area;
}

TEST_F(RectComplexTest, SubtractStopsAfter5000StepsAndLeavesTheAreaAsItWas) {
    RectCaptureHost host;
    ScopedHost scope(&host);

    // 5000 positions examined: allowed.
    RectComplex exact = CellRow(5000);
    // The cut at y 5 lies below the row, so nothing is split and each rectangle costs one step.
    // That puts the count exactly on the limit.
    EXPECT_TRUE(exact.Subtract(-10, 5, 1, 1));
    EXPECT_EQ(exact.GetCount(), 5000);
    EXPECT_TRUE(host.mLines.empty());

    // 5001: abandoned with the console line; the program goes on.
    struct Case {
        const char* name;
        int cells;
        KespRect cut;
    } cases[] = {
        {"more than 5000 rectangles", 5001, KespRect(-10, 5, 1, 1)},
        // 4999 steps reach the first cell; its split needs two more.
        {"splits push it over", 4999, KespRect(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        host.mLines.clear();
        RectComplex area = CellRow(c.cells);
        // The first cell now covers x 0 to 3 and hides the second, 2 to 3. If a failed Subtract
        // rebuilt the list through Add, the second cell would be cut away and the count would
        // fall.
        area.mRects.mItems[0]->w = 3;  // overlaps the second cell: Add must not tidy it
        // Keeps the addresses as well as the values. After a failure the list must hold the same
        // heap rectangles in the same places, not equal copies.
        std::vector<KespRect*> pointers(area.mRects.mItems, area.mRects.mItems + area.GetCount());
        std::vector<KespRect> values = Rects(area);
        EXPECT_FALSE(area.Subtract(c.cut.x, c.cut.y, c.cut.w, c.cut.h)) << c.name;
        // One line per failed call, and the lines were cleared at the start of the case, so a
        // repeated message would fail too.
        ASSERT_EQ(host.mLines, std::vector<std::string>{"Too many rectangles? (5000+)"}) << c.name;
        ASSERT_EQ(area.GetCount(), c.cells) << c.name;
        for (int i = 0; i < c.cells; ++i) {
            ASSERT_EQ(area.mRects.mItems[i], pointers[i]) << c.name << " " << i;
            ASSERT_TRUE(SameBits(area.GetRect(i), values[i])) << c.name << " " << i;
        }
    }

    // One rectangle fewer: 4998 + 2 = 5000 steps, allowed.
    host.mLines.clear();
    RectComplex few = CellRow(4998);
    few.mRects.mItems[0]->w = 3;
    EXPECT_TRUE(few.Subtract(0, 0, 1, 1));
    // Cutting 0 to 1 from the widened cell, 0 to 3, leaves the single piece 1 to 3. One rectangle
    // replaces one, so the count stays at 4998.
    EXPECT_EQ(few.GetCount(), 4998);
    EXPECT_TRUE(SameBits(few.GetRect(0), KespRect(1, 0, 2, 1)));
    EXPECT_TRUE(host.mLines.empty());
}

TEST_F(RectComplexTest, AddThatRunsOutOfStepsAddsNothing) {
    // The new rectangle is cut by 1700 cells; its pieces pass 5000 before the
    // last cut.
    RectCaptureHost host;
    ScopedHost scope(&host);
    RectComplex area = CellRow(1700);
    // The rectangle spans the whole row, x 0 to 3400, and sticks out one unit above and below it.
    // Each cell splits it further, so the steps go on pieces of the new rectangle rather than on
    // existing ones.
    EXPECT_FALSE(area.Add(0, -1, 3400, 3));
    EXPECT_EQ(host.mLines, std::vector<std::string>{"Too many rectangles? (5000+)"});
    EXPECT_EQ(area.GetCount(), 1700);
    // Count and area together show that no piece made before the limit was reached stayed in the
    // list.
    EXPECT_EQ(area.GetArea(), 1700.0f);
    // A smaller one still works.
    host.mLines.clear();
    EXPECT_TRUE(area.Add(0, -1, 40, 3));
    EXPECT_TRUE(host.mLines.empty());
    // The added rectangle measures 40 by 3 = 120 and covers the 20 cells at x 0, 2 up to 38, whose
    // area is already counted: 1700 + 120 - 20 = 1800.
    EXPECT_EQ(area.GetArea(), 1700.0f + 120.0f - 20.0f);
}

// ---------------------------------------------------------------------------
// Consolidate

std::vector<KespRect> Cells(std::initializer_list<IPoint> cells) {
    std::vector<KespRect> out;
    for (IPoint c : cells) out.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y), 1.0f, 1.0f);
    return out;
}

TEST_F(RectComplexTest, ConsolidateMergesNeighbours) {
    struct Case {
        const char* name;
        std::vector<KespRect> area;
        // The result depends on list order. In the L the cell (1,0) comes before (0,1), so the row
        // is merged first; the union is 2 wide and no longer lines up with (0,1), which stays.
        // With the column cells listed first, the column forms instead.
        std::vector<KespRect> expected;
    } cases[] = {
        {"four cells", Cells({{0, 0}, {0, 1}, {1, 0}, {1, 1}}), {KespRect(0, 0, 2, 2)}},
        {"a row", Cells({{0, 0}, {1, 0}, {2, 0}}), {KespRect(0, 0, 3, 1)}},
        {"a gap stays", Cells({{0, 0}, {0, 2}}), {KespRect(0, 0, 1, 1), KespRect(0, 2, 1, 1)}},
        {"diagonal neighbours stay", Cells({{0, 0}, {1, 1}}), {KespRect(0, 0, 1, 1), KespRect(1, 1, 1, 1)}},
        {"an L", Cells({{0, 0}, {1, 0}, {0, 1}}), {KespRect(0, 0, 2, 1), KespRect(0, 1, 1, 1)}},
        {"a column then a row",
         Cells({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}}),
         {KespRect(0, 0, 1, 3), KespRect(1, 0, 2, 1)}},
        // Covered rectangles go, edges included.
        {"covered", {KespRect(0, 0, 10, 10), KespRect(2, 2, 3, 3)}, {KespRect(0, 0, 10, 10)}},
        {"covered, listed first", {KespRect(8, 7, 2, 3), KespRect(0, 0, 10, 10)}, {KespRect(0, 0, 10, 10)}},
        // The rectangle that moves into a removed one's position is passed
        // over by that loop.
        {"covered neighbours",
         {KespRect(0, 0, 10, 10), KespRect(2, 2, 3, 3), KespRect(7, 0, 3, 2)},
         {KespRect(0, 0, 10, 10), KespRect(7, 0, 3, 2)}},
        {"overlapping column parts", {KespRect(0, 0, 2, 5), KespRect(0, 3, 2, 5)}, {KespRect(0, 0, 2, 8)}},
        // A block whose lower-right corner matches but which does not fill
        // the missing quarter is not swallowed: the area stays the same.
        {"corner match alone",
         {KespRect(0, 0, 2, 2), KespRect(0, 2, 2, 2), KespRect(2, 0, 2, 2), KespRect(3, 3, 1, 1)},
         {KespRect(0, 0, 2, 4), KespRect(2, 0, 2, 2), KespRect(3, 3, 1, 1)}},
    };
    for (const Case& c : cases) {
        RectComplex area;
        // AppendRect keeps covered and overlapping rectangles as listed; Add would cut them before
        // Consolidate could see them.
        for (const KespRect& r : c.area) area.AppendRect(r.x, r.y, r.w, r.h);
        area.Consolidate();
        EXPECT_TRUE(ListIs(area, c.expected)) << c.name;
    }
}

TEST_F(RectComplexTest, ConsolidateKeepsTheRectangleOfTheOuterLoop) {
    // p survives every merge: its heap rectangle stays, in its place, and the
    // others are deleted. The order decides which merges happen.
    struct Case {
        const char* name;
        std::vector<KespRect> cells;
        int survivor;  // list position before
        std::vector<KespRect> expected;
    } cases[] = {
        {"pair, right cell first", Cells({{1, 0}, {0, 0}}), 0, {KespRect(0, 0, 2, 1)}},
        {"four cells", Cells({{0, 0}, {0, 1}, {1, 0}, {1, 1}}), 0, {KespRect(0, 0, 2, 2)}},
        // The first cells find no fourth block at their union's lower-right
        // corner; the cell at position 3 does.
        {"four-way merge from a later p",
         Cells({{1, 1}, {0, 1}, {1, 0}, {0, 0}, {2, 0}}),
         3,
         {KespRect(0, 0, 2, 2), KespRect(2, 0, 1, 1)}},
    };
    for (const Case& c : cases) {
        RectComplex area;
        for (const KespRect& r : c.cells) area.AppendRect(r.x, r.y, r.w, r.h);
        // The address is read before Consolidate and afterwards only compared, so this would work
        // even if the rectangle had been deleted.
        KespRect* survivor = area.mRects.mItems[c.survivor];
        area.Consolidate();
        EXPECT_TRUE(ListIs(area, c.expected)) << c.name;
        ASSERT_GT(area.GetCount(), 0);
        // The survivor is expected at position 0 even if it started later. In the last case the
        // cells at 0 to 2 are merged into the one at 3, which moves to the front, with (2,0)
        // behind it.
        EXPECT_EQ(area.mRects.mItems[0], survivor) << c.name;
    }
}

// The rules of Consolidate as plain loops over list positions: after a
// removal a loop goes on with the next position; after a four-way merge the
// scan goes on with the next obj for the same p.
bool TouchRanges(float pa, float pl, float oa, float ol) {
    // Ranges count as touching when their ends meet: 0 to 1 and 1 to 2 join, while 0 to 1 and 2 to
    // 3 do not. The two halves cover whichever range starts first. A NaN start makes both halves
    // false.
    return (oa >= pa && pa + pl >= oa) || (pa >= oa && oa + ol >= pa);
}

// Runs three passes: merge four blocks into one, merge pairs until nothing changes, then drop
// covered rectangles. The order of the passes matters, because each works on the list the one
// before has left.
void ReferenceConsolidate(std::vector<KespRect>& values) {
    // Works on heap copies, so a rectangle keeps its identity by address while its position
    // changes and while equal duplicates sit in the list. Merged ones are deleted at once, the
    // rest when the values are copied back.
    std::vector<KespRect*> list;
    for (const KespRect& r : values) list.push_back(new KespRect(r));
    auto erase = [&](KespRect* r) {
        list.erase(std::find(list.begin(), list.end(), r));
        delete r;
    };
    // A column needs equal x and width and touching y ranges; a row is the same with the axes
    // swapped. The union of such a pair is exactly the two together, with no uncovered corner. A
    // NaN height never equals another, so such a rectangle cannot join a row.
    auto column = [](const KespRect& p, const KespRect& o) {
        return p.x == o.x && p.w == o.w && TouchRanges(p.y, p.h, o.y, o.h);
    };
    auto row = [](const KespRect& p, const KespRect& o) {
        return p.y == o.y && p.h == o.h && TouchRanges(p.x, p.w, o.x, o.w);
    };
    // The size is read again on each round because merges shorten the list under the running
    // index. If an entry before p is erased, p moves down and i does not follow, so the next step
    // passes over a rectangle. That is part of the rule being modelled.
    for (size_t i = 0; i < list.size(); ++i) {
        KespRect* p = list[i];
        for (size_t j = 0; j < list.size(); ++j) {
            KespRect* obj = list[j];
            if (obj == p || !column(*p, *obj)) continue;
            bool merged = false;
            for (size_t k = 0; k < list.size() && !merged; ++k) {
                KespRect* other = list[k];
                if (other == p || other == obj || !row(*p, *other)) continue;
                for (size_t l = 0; l < list.size(); ++l) {
                    KespRect* obj2 = list[l];
                    // The four must be different heap rectangles. The merge deletes three and
                    // keeps p, so picking one address twice would make the second erase look for
                    // an entry that is already gone.
                    if (obj2 == p || obj2 == obj || obj2 == other) continue;
                    KespRect u = p->Union(*obj).Union(*other);
                    // Matching the union's lower-right corner is not enough: obj2 must also have
                    // the column of other and the row of obj. With three 2 by 2 blocks and
                    // (3,3,1,1) the corner (4,4) matches, but x is 3 instead of 2. Merging would
                    // raise the area from 13 to 16.
                    if (obj2->x + obj2->w == u.x + u.w && obj2->y + obj2->h == u.y + u.h && obj2->x == other->x &&
                        obj2->w == other->w && obj2->y == obj->y && obj2->h == obj->h) {
                        *p = u;
                        erase(obj);
                        erase(other);
                        erase(obj2);
                        // Ends the search for other as well, since obj has been deleted. The j
                        // loop then goes on with the enlarged p.
                        merged = true;
                        break;
                    }
                }
            }
        }
    }
    // Repeats until a full sweep merges nothing, because a union made late can line up with a
    // rectangle the sweep has already passed. It ends, since each merge removes one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list.size(); ++i) {
            KespRect* p = list[i];
            for (size_t j = 0; j < list.size(); ++j) {
                KespRect* obj = list[j];
                if (obj == p || !(column(*p, *obj) || row(*p, *obj))) continue;
                *p = p->Union(*obj);
                // The next rectangle moves into position j while j goes on to j + 1, so it is not
                // tested against this p now. The next sweep gives it another chance.
                list.erase(list.begin() + j);
                delete obj;
                merged = true;
            }
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        KespRect* p = list[i];
        for (size_t j = 0; j < list.size(); ++j) {
            KespRect* obj = list[j];
            if (obj == p) continue;
            // The clip equals obj when p covers it, shared edges included. The comparison is by
            // value, so a rectangle with a NaN field never counts as covered.
            const KespRect clip = obj->GetClipInto(*p);
            if (clip.x == obj->x && clip.y == obj->y && clip.w == obj->w && clip.h == obj->h) {
                // The same skip as in the pair merge, but this pass is not repeated, so a covered
                // rectangle that was passed over can stay in the result.
                list.erase(list.begin() + j);
                delete obj;
            }
        }
    }
    values.clear();
    for (KespRect* r : list) {
        values.push_back(*r);
        delete r;
    }
}

TEST_F(RectComplexTest, ConsolidateFollowsTheListOrderRules) {
    // Random lists of cells, blocks, duplicates, overlaps, touching and odd
    // values, compared bit for bit with the plain loops.
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 600; ++round) {
        std::vector<KespRect> input;
        const int count = 1 + pick(round < 300 ? 12 : 48);
        // Positions run from 0 to span - 1, with span from 2 to 8. The small range makes shared
        // columns and rows, touching edges and duplicates frequent.
        const int span = 2 + pick(7);
        for (int i = 0; i < count; ++i) {
            float x = static_cast<float>(pick(span)), y = static_cast<float>(pick(span));
            float w = static_cast<float>(1 + pick(3)), h = static_cast<float>(1 + pick(3));
            // Value 0 and the values 8 to 15 give unit cells, 9 of 16 on average. The others each
            // bend one property, so odd values appear among cells that can merge.
            switch (pick(16)) {
                case 0:
                    w = h = 1;
                    break;
                case 1:
                    x += 0.5f;
                    break;
                case 2:
                    w = -w;
                    break;
                case 3:
                    x = -0.0f;
                    break;
                case 4:
                    h = std::nanf("");
                    break;
                case 6:
                    // Infinite and huge ranges reach far along their column or row.
                    if (pick(3) == 0)
                        w = HUGE_VALF;
                    else if (pick(2) == 0)
                        y = -HUGE_VALF;
                    else
                        h = 1e30f;
                    break;
                case 7:
                    // Large floats are far apart, so edges round. For a picked x of 2 this gives
                    // 20000000, and adding a width of 1 rounds back to 20000000: the right edge
                    // falls on the left one.
                    x = x * 1e7f + 0.5f;
                    break;
                case 5:
                    if (!input.empty()) {
                        input.push_back(input[pick(static_cast<int>(input.size()))]);
                        // Goes on with the for loop, not just out of the switch, so the values
                        // drawn above are not added as well. When the list is still empty there is
                        // nothing to repeat, and the drawn rectangle is used.
                        continue;
                    }
                    break;
                default:
                    w = h = 1;
                    break;  // mostly cells
            }
            input.emplace_back(x, y, w, h);
        }
        RectComplex area;
        for (const KespRect& r : input) area.AppendRect(r.x, r.y, r.w, r.h);
        area.Consolidate();
        // The reference rewrites its argument, and the untouched input is needed for the failure
        // message.
        std::vector<KespRect> expected = input;
        ReferenceConsolidate(expected);
        ASSERT_TRUE(ListIs(area, expected)) << "round " << round << " input " << Describe(input);
    }
}

// ---------------------------------------------------------------------------
// Coverage against a cell grid

class CellGrid {
public:
    static constexpr int kW = 24, kH = 16;
    void Set(int x0, int y0, int x1, int y1, bool on) {
        // Sets the half-open block from x0, y0 up to but not including x1, y1, clamped to the
        // grid. The clamp is needed because a fractional cut can end at column 25 of a grid 24
        // wide.
        for (int y = std::max(y0, 0); y < std::min(y1, kH); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, kW); ++x) mCells[y][x] = on;
    }
    int Count() const {
        int n = 0;
        for (auto& row : mCells)
            for (bool c : row) n += c;
        return n;
    }
    bool mCells[kH][kW] = {};
};

::testing::AssertionResult Covers(const RectComplex& area, const CellGrid& grid) {
    // Starts one cell before the grid and ends one after it, so area that leaks over the border is
    // found too. The probes use cell centres and never fall on an edge between whole cells.
    for (int y = -1; y <= CellGrid::kH; ++y)
        for (int x = -1; x <= CellGrid::kW; ++x) {
            // The range tests must come before the array access: the outer ring has indices such
            // as -1 and kW, and && stops before reading them.
            bool want = x >= 0 && y >= 0 && x < CellGrid::kW && y < CellGrid::kH && grid.mCells[y][x];
            if (area.ContainsPoint(x + 0.5f, y + 0.5f) != want)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " should be " << want;
        }
    // Exact comparison is fine here: the edits leave whole-number rectangles, and the area is at
    // most 24 * 16 = 384, which a float holds exactly.
    if (area.GetArea() != static_cast<float>(grid.Count()))
        return ::testing::AssertionFailure() << "area " << area.GetArea() << " cells " << grid.Count();
    // Checks each pair once. Point probes alone would not notice a cell that is covered twice.
    for (int i = 0; i < area.GetCount(); ++i)
        for (int k = i + 1; k < area.GetCount(); ++k)
            if (area.GetRect(i).Intersects(area.GetRect(k)))
                return ::testing::AssertionFailure() << "rectangles " << i << " and " << k << " overlap";
    return ::testing::AssertionSuccess();
}

TEST_F(RectComplexTest, RandomEditsKeepTheCoverage) {
    std::mt19937 rng(77);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 60; ++round) {
        RectComplex area;
        CellGrid grid;
        for (int step = 0; step < 60; ++step) {
            int x = pick(CellGrid::kW), y = pick(CellGrid::kH);
            int w = 1 + pick(6), h = 1 + pick(5);
            // Trims the block to the grid. Because x is at most kW - 1, the width stays at least
            // 1, so no edit turns into an ignored zero size.
            w = std::min(w, CellGrid::kW - x);
            h = std::min(h, CellGrid::kH - y);
            switch (pick(6)) {
                case 0:
                case 1:
                    ASSERT_TRUE(area.Add(x, y, w, h));
                    grid.Set(x, y, x + w, y + h, true);
                    break;
                case 2: {
                    // Unit cells one by one, as the world builds its areas.
                    for (int cy = y; cy < y + h; ++cy)
                        for (int cx = x; cx < x + w; ++cx) ASSERT_TRUE(area.Add(cx, cy, 1, 1));
                    grid.Set(x, y, x + w, y + h, true);
                    break;
                }
                case 3: {
                    // A cut with fractions: whole cells from trunc(x) to trunc(x + w).
                    float fx = x + 0.25f * pick(4), fw = w + 0.5f * pick(2);
                    ASSERT_TRUE(area.Subtract(fx, y, fw, h));
                    // The grid repeats the truncation of both ends. With x 2, w 3, fx 2.75 and fw
                    // 3.5 the cut ends at 6.25, so columns 2 to 5 go: four columns, one more than
                    // w.
                    grid.Set(static_cast<int>(fx), y, static_cast<int>(fx + fw), y + h, false);
                    break;
                }
                case 4:
                    ASSERT_TRUE(area.Subtract(x, y, w, h));
                    grid.Set(x, y, x + w, y + h, false);
                    break;
                default:
                    // The grid is left alone here: merging may change the list but not the
                    // coverage, which the check below confirms.
                    area.Consolidate();
                    break;
            }
            ASSERT_TRUE(Covers(area, grid)) << "round " << round << " step " << step;
        }
        const int before = area.GetCount();
        area.Consolidate();
        ASSERT_TRUE(Covers(area, grid)) << "round " << round;
        EXPECT_LE(area.GetCount(), before);
    }
}

// ---------------------------------------------------------------------------
// Questions

TEST_F(RectComplexTest, Questions) {
    RectComplex area;
    // An empty area has no bounds to report, and its extremes are 0. A caller cannot tell that
    // from a real edge at 0 without looking at the count.
    EXPECT_EQ(area.GetArea(), 0.0f);
    EXPECT_EQ(area.GetMinX(), 0.0f);
    EXPECT_EQ(area.GetMaxY(), 0.0f);
    EXPECT_FALSE(area.ContainsPoint(0, 0));

    area.AppendRect(0, 0, 10, 10);
    area.AppendRect(-3, 12, 2, 0.5f);
    struct Point {
        float x, y;
        bool inside;
    } points[] = {{0, 0, true},   {9.99f, 9.99f, true}, {10, 5, false},           {5, 10, false},
                  {-3, 12, true}, {-1, 12, false},      {std::nanf(""), 1, false}};
    // The left and top edges belong to a rectangle, the right and bottom ones do not: (0,0) is
    // inside, (10,5) is outside. NaN fails the comparisons and counts as outside.
    for (const Point& p : points) EXPECT_EQ(area.ContainsPoint(p.x, p.y), p.inside) << p.x << "," << p.y;

    EXPECT_FALSE(area.Intersects(KespRect(10, 0, 5, 5)));  // touching
    EXPECT_TRUE(area.Intersects(KespRect(9.5f, 0, 5, 5)));
    EXPECT_TRUE(area.Intersects(KespRect(-2, 11, 0.5f, 1.2f)));
    RectComplex other(10, 10, 5, 5);
    EXPECT_FALSE(area.Intersects(other));
    other.AppendRect(-2.5f, 12.25f, 1, 1);
    // One overlapping pair is enough: the appended rectangle meets the second one of the area
    // between y 12.25 and 12.5, while the first pair still only touches at (10,10).
    EXPECT_TRUE(area.Intersects(other));

    // 10 * 10 plus 2 * 0.5 gives 101. The bounds below mix both rectangles: the lowest x and
    // highest y come from the second, the other two from the first.
    EXPECT_EQ(area.GetArea(), 101.0f);
    EXPECT_EQ(area.GetMinX(), -3.0f);
    EXPECT_EQ(area.GetMinY(), 0.0f);
    EXPECT_EQ(area.GetMaxX(), 10.0f);
    EXPECT_EQ(area.GetMaxY(), 12.5f);

    area.Move(1.5f, -2);
    EXPECT_TRUE(ListIs(area, {KespRect(1.5f, -2, 10, 10), KespRect(-1.5f, 10, 2, 0.5f)}));
}

// ---------------------------------------------------------------------------
// Perimeter

struct CornerRow {
    KespPoint position;
    bool inner;
    KespPoint normal;
};

const float kD = 0.707107f;

TEST_F(RectComplexTest, PerimeterOfOneRectangle) {
    // Pins the literal down to its bits. It is the six-decimal value, slightly above the float
    // nearest to the square root of one half, so a normal computed with sqrt would have other
    // bits.
    ASSERT_EQ(Bits(kD), 0x3F3504F7u);
    RectComplex area(0, 0, 2, 1);
    area.CalculatePerimeter(0.5f);
    const RectComplex::PerimeterData& pd = *area.mPerimeter;
    // Each corner goes in front of the list.
    const CornerRow corners[] = {
        {KespPoint(0, 1), false, KespPoint(-kD, kD)},
        {KespPoint(2, 1), false, KespPoint(kD, kD)},
        {KespPoint(2, 0), false, KespPoint(kD, -kD)},
        {KespPoint(0, 0), false, KespPoint(-kD, -kD)},
    };
    // The three corner lists run in parallel: index i gives the position, the point and the normal
    // of the same corner. The edge lists below are parallel in the same way.
    ASSERT_EQ(pd.mCorners.mCount, 4);
    ASSERT_EQ(pd.mCornerPoints.mCount, 4);
    ASSERT_EQ(pd.mCornerNormals.mCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pd.mCorners.mItems[i]->mPosition, corners[i].position) << i;
        EXPECT_EQ(*pd.mCornerPoints.mItems[i], corners[i].position) << i;
        EXPECT_EQ(*pd.mCornerNormals.mItems[i], corners[i].normal) << i;
        EXPECT_FALSE(area.IsInnerCorner(i));
        // Every direction flag was used by an edge.
        const RectComplex::PerimeterCorner& c = *pd.mCorners.mItems[i];
        EXPECT_FALSE(c.mUp || c.mDown || c.mLeft || c.mRight) << i;
    }
    const KespLine edges[] = {KespLine(KespPoint(0, 1), KespPoint(0, 0)), KespLine(KespPoint(0, 1), KespPoint(2, 1)),
                              KespLine(KespPoint(2, 1), KespPoint(2, 0)), KespLine(KespPoint(0, 0), KespPoint(2, 0))};
    const KespPoint normals[] = {KespPoint(-1, 0), KespPoint(0, 1), KespPoint(1, 0), KespPoint(0, -1)};
    // The normals at the two ends of an edge are those of the corners there, in the order a, b.
    // The left edge runs from (0,1) to (0,0), so it has (-kD, kD) first and (-kD, -kD) second.
    const KespLine endNormals[] = {
        KespLine(KespPoint(-kD, kD), KespPoint(-kD, -kD)), KespLine(KespPoint(-kD, kD), KespPoint(kD, kD)),
        KespLine(KespPoint(kD, kD), KespPoint(kD, -kD)), KespLine(KespPoint(-kD, -kD), KespPoint(kD, -kD))};
    ASSERT_EQ(pd.mEdges.mCount, 4);
    ASSERT_EQ(pd.mEdgeNormals.mCount, 4);
    ASSERT_EQ(pd.mEdgeEndNormals.mCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(*pd.mEdges.mItems[i], edges[i]) << i;
        EXPECT_EQ(*pd.mEdgeNormals.mItems[i], normals[i]) << i;
        EXPECT_EQ(*pd.mEdgeEndNormals.mItems[i], endNormals[i]) << i;
        // True here although no corner is concave. False is the answer for an edge that joins two
        // concave corners, for a bad index and for an area without an outline.
        EXPECT_TRUE(area.IsInnerLine(i)) << i;
    }
}

TEST_F(RectComplexTest, PerimeterOfAnL) {
    RectComplex area(0, 0, 2, 1);
    area.Add(0, 1, 1, 1);
    area.CalculatePerimeter(0.5f);
    const RectComplex::PerimeterData& pd = *area.mPerimeter;
    // The point (0,1) is a corner of the second rectangle but lies on the straight left side of
    // the L, so it is no corner of the outline. The six are (0,0), (2,0), (2,1), (1,1), (1,2) and
    // (0,2).
    ASSERT_EQ(pd.mCorners.mCount, 6);
    int convex = 0, concave = 0;
    for (int i = 0; i < pd.mCorners.mCount; ++i) {
        const RectComplex::PerimeterCorner& c = *pd.mCorners.mItems[i];
        EXPECT_EQ(area.IsInnerCorner(i), c.mInner);
        if (c.mInner) {
            ++concave;
            EXPECT_EQ(c.mPosition, KespPoint(1, 1));
            // The normal of the concave corner points into the missing quarter of the L, away from
            // the area.
            EXPECT_EQ(*pd.mCornerNormals.mItems[i], KespPoint(kD, kD));
        } else {
            ++convex;
        }
    }
    EXPECT_EQ(convex, 5);
    EXPECT_EQ(concave, 1);

    // Six edges around the L, each normal pointing out of the area.
    ASSERT_EQ(pd.mEdges.mCount, 6);
    float length = 0.0f;
    for (int i = 0; i < pd.mEdges.mCount; ++i) {
        const KespLine& e = *pd.mEdges.mItems[i];
        const KespPoint n = *pd.mEdgeNormals.mItems[i];
        const KespPoint mid((e.a.x + e.b.x) * 0.5f, (e.a.y + e.b.y) * 0.5f);
        // A quarter step from the middle of the edge is shorter than the narrowest part of the L,
        // which is 1 wide. The outer probe therefore lands outside and the inner one cannot cross
        // to the far side.
        EXPECT_FALSE(area.ContainsPoint(mid.x + n.x * 0.25f, mid.y + n.y * 0.25f)) << i;
        EXPECT_TRUE(area.ContainsPoint(mid.x - n.x * 0.25f, mid.y - n.y * 0.25f)) << i;
        // The edges are parallel to the axes, so one of the two terms is zero and the sum is the
        // length. Around the L that makes 2 + 1 + 1 + 1 + 1 + 2 = 8.
        length += std::fabs(e.b.x - e.a.x) + std::fabs(e.b.y - e.a.y);
        EXPECT_TRUE(area.IsInnerLine(i)) << i;  // no edge joins two inner corners
    }
    EXPECT_EQ(length, 8.0f);

    EXPECT_FALSE(area.IsInnerCorner(-1));
    // Index 6 is one past the last corner. A bad index gives false, and so does an area whose
    // perimeter was never calculated, as the temporaries below show.
    EXPECT_FALSE(area.IsInnerCorner(6));
    EXPECT_FALSE(area.IsInnerLine(6));
    EXPECT_FALSE(RectComplex(0, 0, 1, 1).IsInnerCorner(0));
    EXPECT_FALSE(RectComplex(0, 0, 1, 1).IsInnerLine(0));

    // Later changes leave the outline as it was computed.
    area.Add(5, 5, 1, 1);
    EXPECT_EQ(area.mPerimeter->mCorners.mCount, 6);
}

TEST_F(RectComplexTest, InnerLinesAndCornerPoints) {
    // Corners where another rectangle's edge meets a side: a cross of five
    // cells has four concave corners; the candidate list also holds points
    // inside the outline, which are no corner.
    RectComplex plus;
    for (const KespRect& r : Cells({{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}})) plus.Add(r.x, r.y, r.w, r.h);
    plus.CalculatePerimeter(0.25f);
    int concave = 0;
    for (int i = 0; i < plus.mPerimeter->mCorners.mCount; ++i) concave += plus.IsInnerCorner(i);
    // Each of the four arms adds two convex corners at its tip, and four concave ones lie where
    // the arms meet: 8 + 4 = 12. A closed outline has as many edges as corners.
    EXPECT_EQ(plus.mPerimeter->mCorners.mCount, 12);
    EXPECT_EQ(concave, 4);
    EXPECT_EQ(plus.mPerimeter->mEdges.mCount, 12);

    // An edge between two concave corners: the notch of a U.
    RectComplex u;
    // The legs stand at x 0 to 1 and 2 to 3, and the block between them starts at y 1. The floor
    // of the notch therefore runs from (1,1) to (2,1), with a concave corner at each end.
    u.AppendRect(0, 0, 1, 2);
    u.AppendRect(1, 1, 1, 1);
    u.AppendRect(2, 0, 1, 2);
    u.CalculatePerimeter(0.25f);
    bool innerEdgeSeen = false;
    for (int i = 0; i < u.mPerimeter->mEdges.mCount; ++i) {
        const KespLine& e = *u.mPerimeter->mEdges.mItems[i];
        if (e == KespLine(KespPoint(1, 1), KespPoint(2, 1))) {
            EXPECT_FALSE(u.IsInnerLine(i));
            innerEdgeSeen = true;
        }
    }
    // Without this the loop could pass without having met the edge at all.
    EXPECT_TRUE(innerEdgeSeen);
}

TEST_F(RectComplexTest, BuildPerimeterCornerAddsEachPositionOnce) {
    RectComplex area(0, 0, 2, 2);
    // The lists are local and no edges are built from them, so the direction flags are still set
    // when they are checked; a full CalculatePerimeter clears them.
    RectComplex::PerimeterData pd;
    area.BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(0, 0), 0.5f);
    area.BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(0, 0), 0.5f);
    // Inside (four probes) and on an edge (two) are no corners.
    area.BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(1, 1), 0.5f);
    area.BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(1, 0), 0.5f);
    area.BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(2, 2), 0.5f);
    // Five calls leave two corners: the repeated (0,0) is dropped, (1,1) has the area on all
    // sides, and (1,0) lies on a straight side.
    ASSERT_EQ(pd.mCorners.mCount, 2);
    EXPECT_EQ(pd.mCorners.mItems[0]->mPosition, KespPoint(2, 2));
    // The flags name the directions in which edges leave the corner, with y growing downwards: up
    // and left from (2,2), down and right from (0,0).
    EXPECT_TRUE(pd.mCorners.mItems[0]->mUp && pd.mCorners.mItems[0]->mLeft);
    EXPECT_EQ(pd.mCorners.mItems[1]->mPosition, KespPoint(0, 0));
    EXPECT_TRUE(pd.mCorners.mItems[1]->mDown && pd.mCorners.mItems[1]->mRight);
}

}  // namespace
