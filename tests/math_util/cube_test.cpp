/*
 * Checks the arithmetic of CubeT, an axis-aligned box kept as a minimum corner and three sizes, in
 * its float and int forms. Many expectations on the int form depend on the step at which a value
 * is halved, subtracted or truncated, so reordering an expression in CubeT can break them while
 * the float cases still pass. The tests go from construction and corner numbering through point
 * and box tests to combining, moving, scaling and conversion. Boxes are built inside each test,
 * and the fixture runs gMath.Go() before each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"

namespace {

using FCube = CubeT<float>;
using ICube = CubeT<int>;

// Six members of mixed literal kinds.
FCube FC(float x, float y, float z, float w, float h, float d) { return FCube(x, y, z, w, h, d); }

class CubeTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

template <class T>
std::string Text(const CubeT<T>& c) {
    // The overload of std::to_string follows the member type: int boxes print whole numbers, float
    // boxes six decimals. Two floats that differ by less than that can look alike in a failure
    // message.
    return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + " - " +
           std::to_string(c.width) + "," + std::to_string(c.height) + "," + std::to_string(c.depth);
}

// A macro keeps the caller's line in the failure report. On failure both arguments are evaluated a
// second time for the text, so they must have no side effects.
#define EXPECT_CUBE(actual, expected) EXPECT_EQ(actual, expected) << Text(actual) << " != " << Text(expected)

void ExpectNear(const Vector& a, const Vector& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---------------------------------------------------------------------------
// Construction and setting

TEST_F(CubeTest, Construction) {
    EXPECT_TRUE(FCube().IsNull());
    EXPECT_CUBE(FCube(1.0f, 2.0f, 3.0f), FC(0, 0, 0, 1, 2, 3));
    // The two points may be any opposite corners, since each axis is sorted on its own: x takes 3
    // and 1 and becomes position 1, width 2.
    EXPECT_CUBE(FCube(Vector(3, 0, 5), Vector(1, 4, 2)), FC(1, 0, 2, 2, 4, 3));
    EXPECT_CUBE(FCube(IVector(3, 0, 5), IVector(1, 4, 2)), FC(1, 0, 2, 2, 4, 3));
    // With three points the box spans the lowest and highest value per axis: z has 5, 2 and 9, so
    // it starts at 2 with depth 7.
    EXPECT_CUBE(FCube(Vector(3, 0, 5), Vector(1, 4, 2), Vector(0, 9, 9)), FC(0, 0, 2, 3, 9, 7));
    // The number after the centre is a half extent here: 1 - 2 = -1 and the size is 4. MakeBox
    // below takes the full size instead, so 2 around the origin starts at -1 and measures 2.
    EXPECT_CUBE(FCube(Vector(1, 1, 1), 2.0f), FC(-1, -1, -1, 4, 4, 4));
    EXPECT_CUBE(FCube::MakeBox(Vector(0, 0, 0), 2), FC(-1, -1, -1, 2, 2, 2));
    EXPECT_CUBE(FCube::MakeCube(Vector(0, 0, 0), 2, 4, 6), FC(-1, -2, -3, 2, 4, 6));

    FCube f;
    f.FromTriangle(Vector(1, 1, 1), Vector(-1, 2, 0), Vector(0, 0, 3));
    EXPECT_CUBE(f, FC(-1, 0, 0, 2, 2, 3));
    // Three values replace only the sizes; the minimum corner from the triangle stays.
    f.Size(5.0f, 6.0f, 7.0f);
    EXPECT_CUBE(f, FC(-1, 0, 0, 5, 6, 7));
    f.SetSize(1, 2, 3, 4, 5, 6);
    EXPECT_CUBE(f, FC(1, 2, 3, 4, 5, 6));
    f.Size(IVector(7, 8, 9));
    EXPECT_CUBE(f, FC(1, 2, 3, 7, 8, 9));
    f.Reset();
    EXPECT_TRUE(f.IsNull());
}

TEST_F(CubeTest, IntBoxTruncatesFloatOperands) {
    // The width is 1.9 truncated, not the difference of truncated corners.
    EXPECT_CUBE(ICube(Vector(0.5f, 0, 0), Vector(2.4f, 1, 1)), ICube(0, 0, 0, 1, 1, 1));
    // Truncation goes toward zero, so -1.9 becomes -1 and not -2.
    EXPECT_CUBE(ICube(1.9f, -1.9f, 0.5f, 4.5f, 5.0f, 6.99f), ICube(1, -1, 0, 4, 5, 6));
    // The box runs from -0.75 with size 1.5; truncating each gives position 0 and size 1, so the
    // int box is no longer centred on the point.
    EXPECT_CUBE(ICube(Vector(0, 0, 0), 0.75f), ICube(0, 0, 0, 1, 1, 1));
    ICube i;
    // Size with a box replaces the position too, while the three-number form further down keeps
    // it.
    i.Size(FC(1.9f, -1.9f, 0, 4.5f, 5, 6));
    EXPECT_CUBE(i, ICube(1, -1, 0, 4, 5, 6));
    i.Size(2.9f, 3.9f, 4.9f);
    EXPECT_CUBE(i, ICube(1, -1, 0, 2, 3, 4));
    // Values beyond the int range saturate; NaN stores 0.
    EXPECT_CUBE(ICube(3e9f, -3e9f, NAN, 0.0f, 0.0f, 0.0f), ICube(INT32_MAX, INT32_MIN, 0, 0, 0, 0));
}

// ---------------------------------------------------------------------------
// Accessors, corners and mid points

TEST_F(CubeTest, IntBoxHalvesByIntegerDivision) {
    // Odd sizes expose how each accessor halves: 5 / 2 is 2 in integers and 2.5 in float.
    const ICube c(0, 0, 0, 5, 5, 5);
    EXPECT_EQ(c.Center(), Vector(2, 2, 2));
    EXPECT_EQ(c.GetCenter(), Vector(2, 2, 2));
    EXPECT_EQ(c.CenterI(), IVector(2, 2, 2));
    EXPECT_EQ(c.HalfXSize(), 2);
    // HalfSize divides in float even for an int box, unlike HalfXSize.
    EXPECT_EQ(c.HalfSize(), Vector(2.5f, 2.5f, 2.5f));
    // Corner numbers run from 0 to 7; Corner and CornerI answer any other index with the centre.
    EXPECT_EQ(c.Corner(9), Vector(2, 2, 2));
    EXPECT_EQ(c.CornerI(-1), IVector(2, 2, 2));
    // The face centres use the float halves.
    EXPECT_EQ(c.CenterTop(), Vector(2.5f, 2.5f, 0));
    EXPECT_EQ(c.CenterBottom(), Vector(2.5f, 2.5f, 5));

    const FCube f(0, 0, 0, 5, 5, 5);
    EXPECT_EQ(f.Center(), Vector(2.5f, 2.5f, 2.5f));
    EXPECT_EQ(f.CenterI(), IVector(2, 2, 2));
    EXPECT_EQ(f.HalfXSize(), 2.5f);
}

TEST_F(CubeTest, SizesAndAxes) {
    const FCube f = FC(1, 2, 3, 1.5f, 2, 3);
    EXPECT_EQ(f.MaxX(), 2.5f);
    EXPECT_EQ(f.MaxZ(), 6.0f);
    // Area is the product of all three sizes, 1.5 * 2 * 3 = 9, and the perimeter is twice their
    // sum, 2 * 6.5 = 13.
    EXPECT_EQ(f.Area(), 9.0f);
    EXPECT_EQ(f.GetPerimeter(), 13.0f);
    EXPECT_EQ(f.MaxAxis(), 3.0f);
    EXPECT_EQ(f.MinAxis(), 1.5f);
    // The product is truncated, not the factors: 1.5 * 1.5 * 1 = 2.25 gives 2, where truncating
    // first would give 1.
    EXPECT_EQ(FC(0, 0, 0, 1.5f, 1.5f, 1).AreaI(), 2);
    EXPECT_EQ(f.GetMin(), Vector(1, 2, 3));
    EXPECT_EQ(f.GetMax(), Vector(2.5f, 4, 6));

    const ICube i(0, 0, 0, 2, 3, 4);
    EXPECT_EQ(i.AreaI(), 24);
    EXPECT_EQ(i.GetArea(), 24.0f);
    EXPECT_EQ(i.GetPerimeter(), 18.0f);
    EXPECT_EQ(i.MajorAxis(), 4);
    EXPECT_EQ(i.MinoAxis(), 2);
}

TEST_F(CubeTest, CornersAndMidPoints) {
    const FCube c(1, 2, 3, 4, 5, 6);
    // The corner number is a bit mask: bit 0 picks the maximum x, bit 1 the maximum y, bit 2 the
    // maximum z. Corner 5 is 4 + 1, so it has the maximum z and x and the minimum y: (5, 2, 9).
    const Vector corners[8] = {Vector(1, 2, 3), Vector(5, 2, 3), Vector(1, 7, 3), Vector(5, 7, 3),
                               Vector(1, 2, 9), Vector(5, 2, 9), Vector(1, 7, 9), Vector(5, 7, 9)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c.Corner(i), corners[i]) << i;
        EXPECT_EQ(c.GetCorner(i), corners[i]) << i;
    }
    EXPECT_EQ(c.Corner(8), c.Center());
    // GetCorner answers a bad index with the zero vector, where Corner gives the centre.
    EXPECT_EQ(c.GetCorner(8), Vector(0, 0, 0));
    EXPECT_EQ(c.GetCorner(-1), Vector(0, 0, 0));
    // Corners 0 to 3 form the minimum z face, so the top is the side with the smaller z.
    EXPECT_EQ(c.GetMid(0, 1, 2, 3), c.CenterTop());
    EXPECT_EQ(c.GetMid(4, 5, 6, 7), c.CenterBottom());
    EXPECT_EQ(c.GetMid(0, 7), c.Center());
    EXPECT_EQ(c.GetMidpoint(0, 1), Vector(3, 2, 3));
    // The mid point is the mean of the named corners: x is (1 + 5 + 1) / 3 and y is (2 + 2 + 7) /
    // 3.
    EXPECT_EQ(c.GetMid(0, 1, 2), Vector(7.0f / 3.0f, 11.0f / 3.0f, 3));
    // Corners 0 and 7 span the full diagonal: 16 + 25 + 36 = 77.
    EXPECT_EQ(c.GetLength(0, 7), std::sqrt(77.0f));
    EXPECT_EQ(c.Len(3, 3), 0.0f);
    EXPECT_EQ(ICube(1, 2, 3, 4, 5, 6).CornerI(7), IVector(5, 7, 9));
    // The sum is truncated, not its parts: 0.5 + 1.9 = 2.4 gives 2, while 0 + 1 would give 1.
    EXPECT_EQ(FC(0.5f, 0, 0, 1.9f, 1, 1).CornerI(1), IVector(2, 0, 0));

    Array<Vector> out;
    // Writing index 11 first gives the array old content past the eight corners, so the size check
    // below shows that ToArray drops it.
    out[11] = Vector(9, 9, 9);
    out.GuaranteeSize(20, true);
    c.ToArray(out);
    ASSERT_EQ(out.mSize, 8);
    EXPECT_EQ(out.mFlags & kArrayLocked, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], corners[i]) << i;
}

// ---------------------------------------------------------------------------
// Point tests

TEST_F(CubeTest, PointTestsAreHalfOpen) {
    // Minimum faces belong to the box and maximum faces do not, so a point on the face between two
    // adjoining boxes falls in just one of them. NaN fails ordered comparisons and counts as
    // outside.
    const FCube unit(0, 0, 0, 1, 1, 1);
    struct Case {
        Vector p;
        bool inside;
    } cases[] = {
        {Vector(0, 0, 0), true},        {Vector(0.999f, 0.5f, 0.5f), true}, {Vector(1, 0.5f, 0.5f), false},
        {Vector(-0.001f, 0, 0), false}, {Vector(0.5f, 0.5f, 1), false},     {Vector(NAN, 0, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(unit.ContainsPoint(c.p), c.inside) << c.p.ToString(3);

    const ICube i(0, 0, 0, 2, 2, 2);
    EXPECT_TRUE(i.ContainsPoint(1, 1, 1));
    EXPECT_FALSE(i.ContainsPoint(2, 0, 0));
    EXPECT_TRUE(i.ContainsPoint(1.99f, 0.0f, 0.0f));
    EXPECT_FALSE(i.ContainsPoint(IVector(0, -1, 0)));
    EXPECT_TRUE(unit.ContainsPoint(0, 0, 0));

    // The margin moves both faces outward and keeps the half-open rule: with 0.1 the range is -0.1
    // up to but not including 1.1.
    EXPECT_TRUE(unit.ContainsPointExpanded(Vector(1.05f, 0.5f, 0.5f), 0.1f));
    EXPECT_TRUE(unit.ContainsPointExpanded(Vector(-0.1f, 0.5f, 0.5f), 0.1f));
    EXPECT_FALSE(unit.ContainsPointExpanded(Vector(1.1f, 0.5f, 0.5f), 0.1f));
    // A margin of 1 widens 0 .. 2 to -1 .. 3, with 3 itself excluded.
    EXPECT_TRUE(i.ContainsPointExpanded(IVector(2, -1, 0), 1));
    EXPECT_FALSE(i.ContainsPointExpanded(IVector(3, 0, 0), 1));
}

TEST_F(CubeTest, ClampClosestAndInterpolate) {
    const FCube c(0, 0, 0, 10, 10, 10);
    // A clamped point may land on a maximum face, as z = 10 does here, and ContainsPoint would
    // then reject it.
    EXPECT_EQ(c.ClampPoint(Vector(-5, 5, 15)), Vector(0, 5, 10));
    EXPECT_EQ(c.ClosestPointTo(Vector(5, 5, 5)), Vector(5, 5, 5));
    EXPECT_EQ(c.ClosestPointTo(Vector(-5, 5, 15)), Vector(0, 5, 10));
    // On the maximum face the point is outside but not beyond it.
    EXPECT_EQ(c.ClosestPointTo(Vector(10, 5, 5)), Vector(10, 5, 5));
    // Each axis yields (point - minimum) / size, so 0 is the minimum face and 1 the maximum. The
    // int box below divides in float as well: (3 - 2) / 4 = 0.25.
    EXPECT_EQ(c.InterpolateInto(Vector(5, 2.5f, 10)), Vector(0.5f, 0.25f, 1));
    EXPECT_EQ(ICube(2, 0, 0, 4, 4, 4).InterpolateInto(Vector(3, 1, 4)), Vector(0.25f, 0.25f, 1));
}

// ---------------------------------------------------------------------------
// Box tests

TEST_F(CubeTest, IntersectsContainsAndInside) {
    // Overlap needs shared volume: boxes that only touch at a face do not intersect, in float, int
    // or mixed form.
    const FCube a(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(a.Intersects(FC(1, 0, 0, 1, 1, 1)));  // a shared face
    EXPECT_TRUE(a.Intersects(FC(0.999f, 0, 0, 1, 1, 1)));
    EXPECT_FALSE(a.Intersects(0, 1, 0, 1, 1, 1));
    EXPECT_TRUE(a.Intersects(ICube(0, 0, 0, 1, 1, 1)));
    EXPECT_TRUE(ICube(0, 0, 0, 1, 1, 1).Intersects(FC(0.5f, 0.5f, 0.5f, 1, 1, 1)));
    EXPECT_FALSE(ICube(0, 0, 0, 1, 1, 1).Intersects(ICube(0, 0, 1, 1, 1, 1)));

    // Contains accepts a box that reaches its own faces, so a box contains itself. IsInside is
    // stricter: a maximum of 3 is inside 3.5 but not inside 3.
    EXPECT_TRUE(a.Contains(a));
    EXPECT_FALSE(a.IsInside(a));
    const FCube inner(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(a.Contains(inner));
    EXPECT_TRUE(inner.IsInside(a));
    EXPECT_FALSE(a.Contains(FC(0.5f, 0, 0, 1, 1, 1)));
    EXPECT_TRUE(ICube(1, 1, 1, 2, 2, 2).IsInside(FC(0, 0, 0, 3.5f, 3.5f, 3.5f)));
    EXPECT_FALSE(ICube(1, 1, 1, 2, 2, 2).IsInside(ICube(0, 0, 0, 3, 3, 3)));

    EXPECT_TRUE(a.PrettyClose(FC(0, 0, 0, 1, 1, 1.0000005f)));
    EXPECT_FALSE(a.PrettyClose(FC(0, 0, 0, 1, 1, 1.001f)));
    EXPECT_TRUE(a != FC(0, 0, 0, 1, 1, 2));
    // Equality compares the members as numbers, and NaN never equals NaN, so such a box differs
    // even from an identical one.
    EXPECT_FALSE(FC(NAN, 0, 0, 1, 1, 1) == FC(NAN, 0, 0, 1, 1, 1));
}

// ---------------------------------------------------------------------------
// Combining

TEST_F(CubeTest, Intersection) {
    const FCube a(0, 0, 0, 1, 1, 1);
    // Touching boxes give a flat box of width 0, not a null one, although Intersects is false for
    // the same pair. Only a real gap, as in the next case, gives the null box.
    EXPECT_CUBE(a.GetIntersection(FC(1, 0, 0, 1, 1, 1)), FC(1, 0, 0, 0, 1, 1));
    EXPECT_TRUE(a.GetIntersection(FC(1.5f, 0, 0, 1, 1, 1)).IsNull());
    EXPECT_CUBE(a.GetIntersection(FC(0.5f, -1, 0.25f, 1, 1.5f, 0.5f)), FC(0.5f, 0, 0.25f, 0.5f, 0.5f, 0.5f));
    EXPECT_CUBE(a.GetIntersection(ICube(0, 0, 0, 2, 2, 2)), a);
    EXPECT_CUBE(ICube(0, 0, 0, 4, 4, 4).GetIntersection(ICube(2, 3, -1, 4, 4, 4)), ICube(2, 3, 0, 2, 1, 3));
    // Int box and float box: the truncated minimum of the maxima minus the
    // truncated maximum of the minima (x: 5 - 1, not 3.5 truncated).
    EXPECT_CUBE(ICube(0, 0, 0, 5, 5, 5).GetIntersection(FC(1.5f, -1, 2.7f, 10, 3.9f, 1)), ICube(1, 0, 2, 4, 2, 1));
}

TEST_F(CubeTest, UnionRules) {
    // A null box on the left counts as empty: the union becomes the operand itself and does not
    // stretch back to the origin.
    const FCube null;
    EXPECT_CUBE(null.Union(Vector(3, 4, 5)), FC(3, 4, 5, 0, 0, 0));
    EXPECT_CUBE(FC(0, 0, 0, 1, 1, 1).Union(Vector(3, 4, 5)), FC(0, 0, 0, 3, 4, 5));
    // The right operand is not tested for null: the origin is taken in.
    EXPECT_CUBE(FC(1, 1, 1, 1, 1, 1).Union(null), FC(0, 0, 0, 2, 2, 2));
    EXPECT_CUBE(null.Union(FC(1, 2, 3, 4, 5, 6)), FC(1, 2, 3, 4, 5, 6));
    EXPECT_CUBE(FC(0, 0, 0, 1, 1, 1).Union(2, -1, 0), FC(0, -1, 0, 2, 2, 1));
    EXPECT_CUBE(FC(0, 0, 0, 1, 1, 1).Union(IVector(-1, 0, 0)), FC(-1, 0, 0, 2, 1, 1));
    // The six numbers are a position and sizes, not two corners: x reaches 2 + 1 = 3.
    EXPECT_CUBE(FC(0, 0, 0, 1, 1, 1).Union(2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), FC(0, 0, 0, 3, 1, 1));

    // Starting from a null box is how bounds are gathered: the first point replaces it and later
    // operands only widen it. x goes from 1 .. 1 to 1 .. 3 and then -1 .. 3, hence width 4.
    FCube grow;
    grow.Unionize(Vector(1, 1, 1));
    grow.UnionWith(Vector(3, 0, 2));
    grow.Unionize(FC(-1, 0, 0, 1, 1, 1));
    EXPECT_CUBE(grow, FC(-1, 0, 0, 4, 1, 2));

    // Int box with float operands: lo and hi in float, the size their
    // truncated difference (x: 1 - 0, not 2.0 truncated).
    EXPECT_CUBE(ICube(0, 0, 0, 1, 1, 1).Union(-0.5f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f), ICube(0, 0, 0, 1, 1, 1));
    EXPECT_CUBE(ICube().Union(2.7f, -1.5f, 0.0f), ICube(2, -1, 0, 0, 0, 0));
    EXPECT_CUBE(ICube(0, 0, 0, 1, 1, 1).Union(IVector(3, 4, 5)), ICube(0, 0, 0, 3, 4, 5));
}

TEST_F(CubeTest, Clipping) {
    struct Case {
        FCube box, into, expected;
    } cases[] = {
        {FC(0, 0, 0, 10, 10, 10), FC(2, 3, 4, 5, 5, 5), FC(2, 3, 4, 5, 5, 5)},
        {FC(1, 2, 3, 10, 20, 30), FC(-5, -5, -5, 8, 9, 10), FC(1, 2, 3, 2, 2, 2)},
        {FC(20, 20, 20, 5, 5, 5), FC(0, 0, 0, 10, 10, 10), FC(10, 10, 10, 0, 0, 0)},
        {FC(-9, -9, -9, 2, 2, 2), FC(0, 0, 0, 10, 10, 10), FC(0, 0, 0, 0, 0, 0)},
    };
    // A box wholly outside collapses to zero size at the nearest corner of the target: 20 .. 25
    // against 0 .. 10 ends at position 10, size 0. The copying and the in-place form must agree on
    // each row.
    for (const Case& c : cases) {
        EXPECT_CUBE(c.box.GetClipInto(c.into), c.expected);
        FCube inPlace = c.box;
        inPlace.ClipInto(c.into);
        EXPECT_CUBE(inPlace, c.expected);
    }
    ICube i(0, 0, 0, 10, 10, 10);
    EXPECT_CUBE(i.GetClipInto(ICube(2, 3, 4, 5, 5, 5)), ICube(2, 3, 4, 5, 5, 5));
    i.ClipInto(FC(2.5f, 2.5f, 2.5f, 5, 5, 5));
    EXPECT_CUBE(i, ICube(2, 2, 2, 5, 5, 5));
    FCube f(0, 0, 0, 10, 10, 10);
    f.ClipInto(ICube(1, 2, 3, 4, 4, 4));
    EXPECT_CUBE(f, FC(1, 2, 3, 4, 4, 4));
}

TEST_F(CubeTest, ConfineAndCenterInto) {
    const FCube room(0, 0, 0, 10, 10, 10);
    struct Case {
        FCube box, expected;
    } cases[] = {
        {FC(-1, 0, 0, 2, 2, 2), FC(0, 0, 0, 2, 2, 2)},
        {FC(9, 0, 0, 2, 2, 2), FC(8, 0, 0, 2, 2, 2)},
        {FC(0, 0, 0, 12, 2, 2), FC(-2, 0, 0, 12, 2, 2)},
        {FC(3, 11, -4, 1, 1, 1), FC(3, 9, 0, 1, 1, 1)},
    };
    // Confine moves the box without resizing it: 9 .. 11 slides back to 8 .. 10. A box too large
    // for the room is centred on that axis instead: (10 - 12) / 2 = -2.
    for (const Case& c : cases) {
        FCube box = c.box;
        box.Confine(room);
        EXPECT_CUBE(box, c.expected);
    }

    FCube f(0, 0, 0, 2, 4, 6);
    f.CenterInto(room);
    EXPECT_CUBE(f, FC(4, 3, 2, 2, 4, 6));
    // The other box's centre by its own halving, this box's half in float.
    ICube i(0, 0, 0, 3, 3, 3);
    // The int target has its centre at 5 / 2 = 2, and 2 - 1.5 = 0.5 truncates to 0.
    i.CenterInto(ICube(0, 0, 0, 5, 5, 5));
    EXPECT_CUBE(i, ICube(0, 0, 0, 3, 3, 3));
    // The float target has its centre at 2.5, so 2.5 - 1.5 = 1 and the same box lands one unit
    // further.
    i.CenterInto(FC(0, 0, 0, 5, 5, 5));
    EXPECT_CUBE(i, ICube(1, 1, 1, 3, 3, 3));
}

// ---------------------------------------------------------------------------
// Moving and resizing

TEST_F(CubeTest, MovingAndGrowing) {
    FCube f(0, 0, 0, 2, 4, 6);
    f.CenterAt(Vector(0, 0, 0));
    EXPECT_CUBE(f, FC(-1, -2, -3, 2, 4, 6));
    f.CenterXAt(10);
    EXPECT_EQ(f.x, 9.0f);
    EXPECT_CUBE(FC(0, 0, 0, 2, 2, 2).GetCenterAt(Vector(5, 5, 5)), FC(4, 4, 4, 2, 2, 2));

    // CenterAt halves in float, GetCenterAt by integer division.
    ICube i(0, 0, 0, 5, 5, 5);
    // The integer half of 5 is 2: 0.5 - 2 = -1.5 truncates to -1. CenterAt on the next line uses
    // 2.5 and gets exactly -2.
    EXPECT_CUBE(i.GetCenterAt(0.5f, 0.5f, 0.5f), ICube(-1, -1, -1, 5, 5, 5));
    i.CenterAt(0.5f, 0.5f, 0.5f);
    EXPECT_CUBE(i, ICube(-2, -2, -2, 5, 5, 5));

    const FCube unit(0, 0, 0, 1, 1, 1);
    EXPECT_CUBE(unit.Translate(Vector(1, 2, 3)), FC(1, 2, 3, 1, 1, 1));
    EXPECT_CUBE(unit.Translate(IVector(-1, 0, 0)), FC(-1, 0, 0, 1, 1, 1));
    // The amount is added on both sides, so the position drops by 0.5 and the size grows by twice
    // that.
    EXPECT_CUBE(unit.Expand(0.5f), FC(-0.5f, -0.5f, -0.5f, 2, 2, 2));
    EXPECT_CUBE(unit.Expand(Vector(1, 0, 2)), FC(-1, 0, -2, 3, 1, 5));
    EXPECT_CUBE(unit.ExpandY(1), FC(0, -1, 0, 1, 3, 1));
    EXPECT_CUBE(unit.Contract(0.25f), FC(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f));
    EXPECT_CUBE(unit, FC(0, 0, 0, 1, 1, 1));  // every copy leaves the box alone

    const ICube four(0, 0, 0, 4, 4, 4);
    EXPECT_CUBE(four.Translate(Vector(1.5f, -1.5f, 0)), ICube(1, -1, 0, 4, 4, 4));
    EXPECT_CUBE(four.Translate(1, 2, 3), ICube(1, 2, 3, 4, 4, 4));
    // Position and size are truncated separately: -0.6 becomes 0 and 4 + 1.2 = 5.2 becomes 5, so
    // the int box grows only on its maximum side.
    EXPECT_CUBE(four.Expand(0.6f), ICube(0, 0, 0, 5, 5, 5));
    EXPECT_CUBE(four.ExpandX(1), ICube(-1, 0, 0, 6, 4, 4));
    EXPECT_CUBE(four.Contract(1), ICube(1, 1, 1, 2, 2, 2));
    EXPECT_CUBE(four.Expand(IVector(1, 2, 0)), ICube(-1, -2, 0, 6, 8, 4));
}

TEST_F(CubeTest, ScalingAboutTheCentre) {
    const FCube two(0, 0, 0, 2, 2, 2);
    // The argument is a factor, not a percentage: 2 doubles the sizes about the centre. A negative
    // factor leaves the box unchanged, and 0 shrinks it to its centre point.
    EXPECT_CUBE(two.ExpandPercent(2), FC(-1, -1, -1, 4, 4, 4));
    EXPECT_CUBE(two.ExpandPercent(-1), two);
    EXPECT_CUBE(two.ExpandPercent(0), FC(1, 1, 1, 0, 0, 0));
    EXPECT_CUBE(ICube(0, 0, 0, 3, 3, 3).ExpandPercent(2), ICube(-1, -1, -1, 6, 6, 6));
    // The size 1.5 truncates to 1 and the position 1.5 - 0.75 = 0.75 to 0.
    EXPECT_CUBE(ICube(0, 0, 0, 3, 3, 3).ExpandPercent(0.5f), ICube(0, 0, 0, 1, 1, 1));

    EXPECT_CUBE(two.GetScaled(2), FC(-1, -1, -1, 4, 4, 4));
    // A given centre replaces the box's own: the scaled size is 4, so each axis starts at 10 - 2 =
    // 8.
    EXPECT_CUBE(two.GetScaled(2, Vector(10, 10, 10)), FC(8, 8, 8, 4, 4, 4));
    EXPECT_CUBE(ICube(0, 0, 0, 3, 3, 3).GetScaled(3), ICube(-3, -3, -3, 9, 9, 9));
    // Here the half size comes from integer division, 3 / 2 = 1: x is 0.5 - 1 = -0.5, which
    // truncates to 0. A float half would give -1.
    EXPECT_CUBE(ICube(0, 0, 0, 3, 3, 3).GetScaled(1, Vector(0.5f, 0, 0)), ICube(0, -1, -1, 3, 3, 3));

    FCube m(0, 0, 0, 2, 4, 6);
    // All sizes rise to the largest one, 6, about the same centre: x grows by 4 and so starts 2
    // lower.
    EXPECT_CUBE(m.GetMaximize(), FC(-2, -1, 0, 6, 6, 6));
    EXPECT_CUBE(m, FC(0, 0, 0, 2, 4, 6));
    m.Maximize();
    EXPECT_CUBE(m, FC(-2, -1, 0, 6, 6, 6));
    // On y the size grows by 3, and half of that ends up as 1 in the int box, so the centre shifts
    // slightly.
    ICube mi(0, 0, 0, 1, 2, 5);
    mi.MakeSquare();
    EXPECT_CUBE(mi, ICube(-2, -1, 0, 5, 5, 5));
}

// ---------------------------------------------------------------------------
// Conversion

TEST_F(CubeTest, TextForms) {
    // A fractional value prints with two decimals, a whole one with none. ToStringI truncates
    // toward zero instead, so -1.9 reads -1.
    EXPECT_STREQ(FC(1.5f, 2, 3, 4, 5, 6).ToString(), "1.50,2,3 - 4,5,6");
    EXPECT_STREQ(FC(1.9f, -1.9f, 0, 4, 5, 6).ToStringI(), "1,-1,0 - 4,5,6");
    EXPECT_STREQ(ICube(1, -2, 3, 4, 5, 6).ToString(), "1,-2,3 - 4,5,6");
    EXPECT_STREQ(ICube(1, -2, 3, 4, 5, 6).ToStringI(), "1,-2,3 - 4,5,6");
    EXPECT_EQ(FC(1, 2, 3, 4, 5, 6).ToRect(), KespRect(1, 2, 4, 5));
}

TEST_F(CubeTest, FacePlanes) {
    // Faces 0 to 5 are minimum z, minimum y, maximum x, maximum y, minimum x and maximum z; any
    // other number tried here falls back to face 0. The plane's point is the middle of the face
    // and its normal points outward.
    const FCube c(0, 0, 0, 2, 2, 2);
    struct Case {
        int face;
        Vector point, normal;
        float d;
    } cases[] = {
        {0, Vector(1, 1, 0), Vector(0, 0, -1), 0}, {1, Vector(1, 0, 1), Vector(0, -1, 0), 0},
        {2, Vector(2, 1, 1), Vector(1, 0, 0), -2}, {3, Vector(1, 2, 1), Vector(0, 1, 0), -2},
        {4, Vector(0, 1, 1), Vector(-1, 0, 0), 0}, {5, Vector(1, 1, 2), Vector(0, 0, 1), -2},
        {6, Vector(1, 1, 0), Vector(0, 0, -1), 0}, {-1, Vector(1, 1, 0), Vector(0, 0, -1), 0},
    };
    // d is minus the dot product of normal and point, so face 2 at x = 2 has d = -2. The centre
    // (1, 1, 1) is then at signed distance -1 from each face, half the side length.
    for (const Case& k : cases) {
        Plane p = c.GetPlane(k.face);
        EXPECT_EQ(p.point, k.point) << k.face;
        EXPECT_EQ(p.normal, k.normal) << k.face;
        EXPECT_EQ(p.d, k.d) << k.face;
        // The box's centre lies behind every face.
        EXPECT_EQ(p.normal.Dot(c.Center()) + p.d, -1.0f) << k.face;
    }
    // A flat box has no normal on its flat faces.
    EXPECT_EQ(FC(0, 0, 0, 2, 2, 0).GetPlane(2).normal, Vector(0, 0, 0));
}

TEST_F(CubeTest, TransformedBox) {
    const FCube c(1, 2, 3, 4, 5, 6);
    Matrix identity;
    EXPECT_CUBE(c.Multiply(identity), c);

    Matrix turn;
    turn.RotateZ(90);
    // The result is the axis-aligned box around the turned corners, so a quarter turn swaps the x
    // and y sizes: 4 by 5 becomes 5 by 4.
    FCube r = c.Multiply(turn);
    // (x, y) turns to (-y, x): x in [1, 5], y in [2, 7] become [-7, -2], [1, 5].
    ExpectNear(r.GetMin(), Vector(-7, 1, 3), 1e-5f);
    ExpectNear(r.GetMax(), Vector(-2, 5, 9), 1e-5f);

    // An int box stores each taken-in corner truncated.
    Matrix shrink;
    // The far corner lands at 2 * 0.75 = 1.5 and is stored as 1.
    shrink.Scale(0.75f, 0.75f, 0.75f);
    EXPECT_CUBE(ICube(0, 0, 0, 2, 2, 2).Multiply(shrink), ICube(0, 0, 0, 1, 1, 1));
}

}  // namespace
