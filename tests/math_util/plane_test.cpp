/*
 * Checks planes (comparison, conversion to and from a plane's own frame, crossings with segments,
 * rays and lines, clipping of 2D lines, the flattening matrix) and then the growing bit set
 * SuperBits. The plane tests share a fixture that calls gMath.Go() before each test, and most
 * build their planes through MakePlane, so normals have unit length and d agrees with the point.
 * Many tests run a table of cases through one loop, with the row's text or input in the failure
 * message. Exact comparison is used where the inputs keep the arithmetic exact, and a tolerance
 * where normalising brings in rounding. The SuperBits tests use plain TEST and no fixture, and
 * they look at the word array directly as well as through IsSet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_plane.h"
#include "engine/math/kesp_rect.h"
#include "engine/math/kesp_superbits.h"

namespace {

class PlaneTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// A plane as the builders make it: unit normal, d from the point.
Plane MakePlane(Vector point, Vector normal) {
    // The normal must not be zero: the divisions below would then put NaN into every component and
    // into d.
    float length = normal.Length();
    Vector n(normal.x / length, normal.y / length, normal.z / length);
    // d is chosen so that n.Dot(p) + d is 0 at the given point. For point (0, 0, 5) and normal (0,
    // 0, 1) it is -5, and a point at z 7 then gets the signed height 2.
    return Plane{point, n, -n.Dot(point)};
}

// Float to double conversion is exact, so widened float results can be compared with EXPECT_EQ.
DVector Widen(const Vector& v) {
    return DVector(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

// The tolerance applies to each component on its own, not to the distance between the two vectors.
void ExpectNearVector(const Vector& a, const Vector& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---------------------------------------------------------------------------
// Comparisons

TEST_F(PlaneTest, SameOppositeAndCoplanar) {
    const Plane up = MakePlane(Vector(0, 0, 5), Vector(0, 0, 1));
    const Plane upElsewhere = MakePlane(Vector(7, -3, 5), Vector(0, 0, 1));
    const Plane down = MakePlane(Vector(0, 0, 5), Vector(0, 0, -1));
    const Plane tilted = MakePlane(Vector(0, 0, 5), Vector(0, 1, 1));
    const Plane higher = MakePlane(Vector(0, 0, 6), Vector(0, 0, 1));
    // The rows hold references, so the planes above must outlive the table.
    struct Case {
        const char* what;
        const Plane& a;
        const Plane& b;
        bool same, opposite, coplanar;
    } cases[] = {
        {"same plane", up, up, true, false, true},
        {"same plane, other point", up, upElsewhere, true, false, true},
        {"reversed normal", up, down, false, true, true},
        {"tilted", up, tilted, false, false, false},
        {"parallel, 1 above", higher, up, false, false, false},
        // The coplanar test compares the signed distance: a point on the
        // negative side of the other plane passes however far it is.
        {"parallel, 1 below", up, higher, false, false, true},
    };
    // The calls go from a to b, and the order matters for IsCoplanar: the two parallel rows swap
    // the same planes and expect different answers.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsSame(c.b, 0.001f), c.same) << c.what;
        EXPECT_EQ(c.a.IsOpposite(c.b, 0.001f), c.opposite) << c.what;
        EXPECT_EQ(c.a.IsCoplanar(c.b, 0.001f), c.coplanar) << c.what;
    }
    // Measured from up, this plane's point has the signed distance -1005, which is below the
    // tolerance and passes. The other way round the distance is +1005 and fails.
    const Plane farBelow = MakePlane(Vector(0, 0, -1000), Vector(0, 0, 1));
    EXPECT_TRUE(farBelow.IsCoplanar(up, 0.001f));
    EXPECT_FALSE(up.IsCoplanar(farBelow, 0.001f));
    // The planes are exactly 1 apart, equal to the tolerance, so the limit itself still counts as
    // the same.
    EXPECT_TRUE(higher.IsSame(up, 1.0f));
}

// ---------------------------------------------------------------------------
// The plane's frame

TEST_F(PlaneTest, PlanifyAndBackOnAHorizontalPlane) {
    // With this normal the plane's axes are the world's x and y, so only the shift by the point
    // shows: z 7 becomes 7 - 5 = 2. The N forms turn directions and leave the shift out, so z
    // stays 7.
    const Plane p = MakePlane(Vector(0, 0, 5), Vector(0, 0, 1));
    EXPECT_EQ(p.Planify(Vector(1, 2, 5)), Vector(1, 2, 0));
    EXPECT_EQ(p.Planify(Vector(1, 2, 7)), Vector(1, 2, 2));
    EXPECT_EQ(p.UnPlanify(Vector(1, 2, 0)), Vector(1, 2, 5));
    EXPECT_EQ(p.PlanifyN(Vector(1, 2, 7)), Vector(1, 2, 7));
    EXPECT_EQ(p.UnPlanifyN(Vector(1, 2, 0)), Vector(1, 2, 0));
}

TEST_F(PlaneTest, PlanifyGivesTheHeightAboveATiltedPlane) {
    const Vector normals[] = {Vector(1, 0, 0), Vector(0, -1, 0), Vector(1, 2, 3), Vector(0, 0, -1)};
    for (const Vector& n : normals) {
        const Plane p = MakePlane(Vector(3, -2, 4), n);
        const Vector v(5, 1, -2);
        Vector local = p.Planify(v);
        // The plane equation gives the expected height independently of Planify. For normal (1, 0,
        // 0) it is 5 - 3 = 2.
        float height = p.normal.Dot(v) + p.d;
        EXPECT_NEAR(local.z, height, 1e-4f) << n.ToString(2);
        ExpectNearVector(p.UnPlanify(local), v, 1e-4f);
        ExpectNearVector(p.PlanifyN(p.normal), Vector(0, 0, 1));
        ExpectNearVector(p.UnPlanifyN(Vector(0, 0, 1)), p.normal);
        // A point on the plane lands at height 0 and keeps its distance
        // from the plane's point.
        Vector onPlane = p.UnPlanify(Vector(2, 1, 0));
        EXPECT_NEAR(p.normal.Dot(onPlane) + p.d, 0.0f, 1e-4f);
    }
}

TEST_F(PlaneTest, ArrayFormsWorkInPlace) {
    const Plane p = MakePlane(Vector(0, 0, 5), Vector(0, 0, 1));
    Array<Vector> a;
    a[0] = Vector(1, 2, 5);
    a[1] = Vector(-1, 0, 8);
    p.Planify(a);
    EXPECT_EQ(a[0], Vector(1, 2, 0));
    EXPECT_EQ(a[1], Vector(-1, 0, 3));
    p.UnPlanify(a);
    EXPECT_EQ(a[1], Vector(-1, 0, 8));

    Vector raw[2] = {Vector(0, 0, 6), Vector(0, 0, 4)};
    // A count of 0 must leave the elements alone, as must the negative count further down. With
    // count 2 the second element goes from z 4 to 4 - 5 = -1.
    p.Planify(raw, 0);
    EXPECT_EQ(raw[0], Vector(0, 0, 6));
    p.Planify(raw, 2);
    EXPECT_EQ(raw[1], Vector(0, 0, -1));
    p.UnPlanify(raw, -3);
    EXPECT_EQ(raw[1], Vector(0, 0, -1));
}

TEST_F(PlaneTest, PlanifyToPointsSnapsHalvesAwayFromZero) {
    // The plane passes through the origin and faces z, so the local x and y equal the input and
    // only the snapping changes them. 15 on a grid of 10 is 1.5 steps, which rounds to 2 and gives
    // 20; a grid of 0 turns snapping off, so 3.3 stays.
    const Plane p = MakePlane(Vector(0, 0, 0), Vector(0, 0, 1));
    struct Case {
        float in, grid, out;
    } cases[] = {
        {14.9f, 10, 10}, {15, 10, 20}, {-15, 10, -20},     {-14.9f, 10, -10}, {0, 10, 0},
        {4.9f, 10, 0},   {25, 10, 30}, {7.5f, 2.5f, 7.5f}, {3.3f, 0, 3.3f},
    };
    for (const Case& c : cases) {
        Array<Vector> in;
        // y carries the negated value, so each row also checks that rounding is symmetric about
        // zero.
        in[0] = Vector(c.in, -c.in, 9);
        Array<KespPoint> out;
        out[4] = KespPoint(1, 1);  // longer than in: forced down to in's size
        p.Planify(in, out, c.grid);
        ASSERT_EQ(out.mSize, 1);
        EXPECT_EQ(out[0].x, c.out) << c.in << " on " << c.grid;
        EXPECT_EQ(out[0].y, -c.out) << c.in << " on " << c.grid;
    }
}

TEST_F(PlaneTest, PlanifyToPointsStaysWithinALockedOutput) {
    const Plane p = MakePlane(Vector(0, 0, 0), Vector(0, 0, 1));
    Array<Vector> in;
    for (int i = 0; i < 3; ++i) in[i] = Vector(static_cast<float>(i), 1, 0);
    Array<KespPoint> out;
    // The second argument locks the array at one element. Three vectors go in, and just the first
    // may be written.
    out.GuaranteeSize(1, true);
    p.Planify(in, out, 0);
    ASSERT_EQ(out.mSize, 1);
    EXPECT_EQ(out[0], KespPoint(0, 1));
}

TEST_F(PlaneTest, UnPlanifyFromPointsKeepsZAtZero) {
    const Plane p = MakePlane(Vector(10, 20, 5), Vector(0, 0, 1));
    Array<KespPoint> in;
    in[0] = KespPoint(1, 2);
    in[1] = KespPoint(-3, 4);
    Array<Vector> out;
    // Unlike the locked output of Planify, this one does not keep its size: the call must leave it
    // with two elements and the lock flag cleared.
    out.GuaranteeSize(5, true);
    p.UnPlanify(in, out);
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(out.mFlags & kArrayLocked, 0);
    EXPECT_EQ(out[0], Vector(11, 22, 0));
    EXPECT_EQ(out[1], Vector(7, 24, 0));
    // The single-vector form adds the point's z.
    EXPECT_EQ(p.UnPlanify(Vector(1, 2, 0)), Vector(11, 22, 5));
}

TEST_F(PlaneTest, ProjectOntoDropsTheNormalComponent) {
    Plane p;
    // A point far from the origin shows that the input is treated as a direction, without any
    // shift. The normal of length 2 must still remove z completely; subtracting normal * dot
    // without allowing for the length would give 5 - 20 = -15.
    p.point = Vector(100, 100, 100);
    p.normal = Vector(0, 0, 2);
    EXPECT_EQ(p.ProjectOnto(Vector(3, 4, 5)), Vector(3, 4, 0));
    const Plane tilted = MakePlane(Vector(0, 0, 0), Vector(1, 1, 0));
    // The dot with the unit normal is sqrt(2), so the part removed is (1, 1, 0), leaving (1, -1,
    // 7).
    Vector v = tilted.ProjectOnto(Vector(2, 0, 7));
    ExpectNearVector(v, Vector(1, -1, 7));
}

TEST_F(PlaneTest, SurfaceVectors) {
    struct Case {
        Vector normal;
        Vector u;
    } cases[] = {
        {Vector(0, 0, 1), Vector(1, 0, 0)},
        {Vector(1, 0, 0), Vector(0, 1, 0)},
        {Vector(0, 1, 0), Vector(1, 0, 0)},
    };
    for (const Case& c : cases) {
        const Plane p = MakePlane(Vector(4, 5, 6), c.normal);
        // The starting values are neither unit length nor in the plane, so an output left
        // unwritten fails the checks. The sign of v is left open: just its length and its right
        // angles to u and the normal are tested.
        Vector u(9, 9, 9), v(9, 9, 9);
        EXPECT_TRUE(p.GetSurfaceVectors(u, v));
        ExpectNearVector(u, c.u);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(v.Dot(u), 0.0f, 1e-5f);
        EXPECT_NEAR(v.Dot(p.normal), 0.0f, 1e-5f);
    }
    // Off the axes u still lies in the plane.
    const Plane p = MakePlane(Vector(1, 2, 3), Vector(1, 2, 2));
    Vector u, v;
    p.GetSurfaceVectors(u, v);
    EXPECT_NEAR(u.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(u.Dot(p.normal), 0.0f, 1e-5f);
    EXPECT_NEAR(v.Dot(p.normal), 0.0f, 1e-5f);
    EXPECT_NEAR(v.Dot(u), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Segments, rays and lines against a plane

TEST_F(PlaneTest, SegmentRayAndLineCrossings) {
    const Plane p = MakePlane(Vector(0, 0, 5), Vector(0, 0, 1));
    // A marker value that no crossing in the table produces, used to show that a miss leaves the
    // output untouched.
    const Vector unset(-99, -99, -99);
    // The crossing is a + t * (b - a): a segment needs t from 0 to 1, a ray t of at least 0, and a
    // line takes any t. "short of it" climbs 1 in z per step and needs t = 5, which gives x = 10;
    // "pointing away" needs t = -1, so just the line form hits.
    struct Case {
        const char* what;
        Vector a, b;
        bool segment, ray, line;
        Vector hit;
    } cases[] = {
        {"through", Vector(1, 2, 0), Vector(1, 2, 10), true, true, true, Vector(1, 2, 5)},
        {"short of it", Vector(0, 0, 0), Vector(2, 0, 1), false, true, true, Vector(10, 0, 5)},
        {"pointing away", Vector(0, 0, 4), Vector(0, 0, 3), false, false, true, Vector(0, 0, 5)},
        {"ending on it", Vector(3, 3, 1), Vector(3, 3, 5), true, true, true, Vector(3, 3, 5)},
        {"parallel above", Vector(0, 0, 6), Vector(9, 9, 6), false, false, false, unset},
        // Parallel and in the plane: the plane's point is the crossing.
        {"lying in it", Vector(1, 1, 5), Vector(2, 3, 5), true, true, true, Vector(0, 0, 5)},
    };
    using Form = bool (*)(Vector, Vector, Plane, Vector*);
    // The Form type also selects the float overload of DoesLineIntersectPlane, which has a DVector
    // version too.
    const Form forms[3] = {&Math::DoesLineIntersectPlane, &Math::DoesRayIntersectPlane,
                           &Math::DoesInfiniteLineIntersectPlane};
    for (const Case& c : cases) {
        const bool expected[3] = {c.segment, c.ray, c.line};
        for (int f = 0; f < 3; ++f) {
            Vector hit = unset;
            EXPECT_EQ(forms[f](c.a, c.b, p, &hit), expected[f]) << c.what << " form " << f;
            EXPECT_EQ(hit, expected[f] ? c.hit : unset) << c.what << " form " << f;
            // The hit pointer is optional, and a null one must not change the answer.
            EXPECT_EQ(forms[f](c.a, c.b, p, nullptr), expected[f]);
        }
        DVector dhit(-99, -99, -99);
        EXPECT_EQ(Math::DoesLineIntersectPlane(Widen(c.a), Widen(c.b), p, &dhit), c.segment) << c.what;
        if (c.segment) {
            EXPECT_EQ(dhit, Widen(c.hit)) << c.what;
        }
    }
}

TEST_F(PlaneTest, DoubleFormComputesInDouble) {
    const Plane p = MakePlane(Vector(0, 0, 0), Vector(0, 0, 1));
    DVector hit;
    // The plane is crossed at t = 1/3, which adds a third of 3e-9 to x. Floats near 0.1 are about
    // 7.5e-9 apart, so a step through float would lose that 1e-9.
    ASSERT_TRUE(Math::DoesLineIntersectPlane(DVector(0.1, 0, -1), DVector(0.1 + 3e-9, 0, 2), p, &hit));
    EXPECT_DOUBLE_EQ(hit.x, 0.1 + 1e-9);
}

// ---------------------------------------------------------------------------
// The 2D cut and the matrix into the plane

TEST_F(PlaneTest, LineClip) {
    // The plane is x = 5 facing +x, so side 1 removes what lies beyond 5 and side -1 what lies
    // before it. When both ends are in front, both move to the crossing of the extended line: from
    // (6, 0) with slope 2, x = 5 gives y = -2.
    const Plane p = MakePlane(Vector(5, 0, 0), Vector(1, 0, 0));
    struct Case {
        const char* what;
        KespLine line;
        char side;
        KespLine expected;
    } cases[] = {
        {"front cut away", KespLine(KespPoint(0, 0), KespPoint(10, 0)), 1, KespLine(KespPoint(0, 0), KespPoint(5, 0))},
        {"back cut away", KespLine(KespPoint(0, 0), KespPoint(10, 0)), -1, KespLine(KespPoint(5, 0), KespPoint(10, 0))},
        {"both ends in front", KespLine(KespPoint(6, 0), KespPoint(8, 4)), 1,
         KespLine(KespPoint(5, -2), KespPoint(5, -2))},
        {"end on the plane, side 1", KespLine(KespPoint(5.0002f, 1), KespPoint(0, 1)), 1,
         KespLine(KespPoint(5.0002f, 1), KespPoint(0, 1))},
        {"end on the plane, side 0", KespLine(KespPoint(5.0002f, 1), KespPoint(0, 1)), 0,
         KespLine(KespPoint(5, 1), KespPoint(0, 1))},
        {"parallel to the plane", KespLine(KespPoint(0, 0), KespPoint(0, 10)), 1,
         KespLine(KespPoint(0, 0), KespPoint(0, 10))},
    };
    for (const Case& c : cases) {
        KespLine line = c.line;
        line.Clip(p, c.side);
        // The tolerance of 1e-5 is finer than the 0.0002 offset in the rows with an end on the
        // plane, so an end left at 5.0002 is told apart from one moved to 5.
        EXPECT_NEAR(line.a.x, c.expected.a.x, 1e-5f) << c.what;
        EXPECT_NEAR(line.a.y, c.expected.a.y, 1e-5f) << c.what;
        EXPECT_NEAR(line.b.x, c.expected.b.x, 1e-5f) << c.what;
        EXPECT_NEAR(line.b.y, c.expected.b.y, 1e-5f) << c.what;
    }
}

TEST_F(PlaneTest, MatrixPlanify) {
    const Plane flat = MakePlane(Vector(1, 2, 3), Vector(0, 0, 1));
    Matrix m;
    EXPECT_EQ(&m.Planify(flat, 2.0f), &m);
    Vector v[2] = {Vector(2, 4, 3), Vector(0, 0, 9)};
    m.ProcessPoints(v, 2);
    // Each result is (v - point) * 2 with z flattened: (2 - 1) * 2 = 2 and (4 - 2) * 2 = 4. The
    // second point sits 6 above the plane and still ends at z 0.
    EXPECT_EQ(v[0], Vector(2, 4, 0));
    EXPECT_EQ(v[1], Vector(-2, -4, 0));

    // A tilted plane: the matrix agrees with Planify up to the scale and
    // drops the height.
    const Plane tilted = MakePlane(Vector(3, -2, 4), Vector(1, 2, 3));
    Matrix t;
    t.Planify(tilted, 3.0f);
    Vector w(5, 1, -2);
    Vector local = tilted.Planify(w);
    t.ProcessPoints(&w, 1);
    ExpectNearVector(w, Vector(local.x * 3, local.y * 3, 0), 1e-4f);
}

// ---------------------------------------------------------------------------
// SuperBits

TEST(SuperBitsTest, BitNumbersMapToWordsAndPositions) {
    // Bit b lives in word b / 8. A remainder r of 1 to 7 gives the mask 1 << (r - 1), while a
    // multiple of 8 takes 0x80: 100 is 12 * 8 + 4, so word 12 and mask 0x08.
    struct Case {
        short bit;
        int word;
        uint32_t mask;
    } cases[] = {
        {1, 0, 0x01},  {7, 0, 0x40},  {8, 1, 0x80},    {9, 1, 0x01},        {15, 1, 0x40},
        {16, 2, 0x80}, {17, 2, 0x01}, {100, 12, 0x08}, {32767, 4095, 0x40},
    };
    for (const Case& c : cases) {
        SuperBits bits;
        bits.Set(c.bit);
        ASSERT_EQ(bits.mBits.mSize, c.word + 1) << c.bit;
        for (int w = 0; w < bits.mBits.mSize; ++w)
            EXPECT_EQ(bits.mBits[w], w == c.word ? c.mask : 0u) << "bit " << c.bit << " word " << w;
        EXPECT_TRUE(bits.IsSet(c.bit));
    }
}

TEST(SuperBitsTest, SetUnsetAndAsk) {
    SuperBits bits;
    bits.Set(8);
    EXPECT_EQ(bits.mBits.mSize, 2);
    EXPECT_EQ(bits.mBits[1], 0x80u);
    bits.Set(1);
    EXPECT_EQ(bits.mBits[0], 1u);
    EXPECT_FALSE(bits.IsSet(9));
    EXPECT_TRUE(bits.IsSet(8));
    // Unsetting a bit never set leaves it clear; a set one is cleared.
    bits.Unset(10);
    EXPECT_FALSE(bits.IsSet(10));
    bits.Unset(8);
    EXPECT_FALSE(bits.IsSet(8));
    EXPECT_TRUE(bits.IsSet(1));
    EXPECT_EQ(bits.mBits[1], 0u);

    // Asking about a bit beyond the words grows them, reading clear.
    EXPECT_FALSE(bits.IsSet(100));
    // Bit 100 is in word 12, so 13 words are needed.
    EXPECT_EQ(bits.mBits.mSize, 13);

    // Only the low 8 bits of a word are used, and word 0 never uses bit 7.
    SuperBits all;
    // 207 is 25 * 8 + 7, the last bit of word 25, so every word from 1 on ends up full.
    for (short b = 1; b <= 207; ++b) all.Set(b);
    EXPECT_EQ(all.mBits[0], 0x7Fu);
    for (int w = 1; w < all.mBits.mSize; ++w) EXPECT_EQ(all.mBits[w], 0xFFu) << w;

    bits.Reset();
    EXPECT_EQ(bits.mBits.mSize, 0);
    EXPECT_FALSE(bits.IsSet(1));
}

TEST(SuperBitsTest, ZeroAndNegativeNumbersAreIgnored) {
    SuperBits bits;
    const short ignored[] = {0, -1, -7, -8, -9, -32768};
    for (short b : ignored) {
        bits.Set(b);
        bits.Unset(b);
        EXPECT_FALSE(bits.IsSet(b)) << b;
    }
    // Asking about a positive bit can grow the array, so a size of 0 shows that ignored numbers
    // return before any growth.
    EXPECT_EQ(bits.mBits.mSize, 0);
}

TEST(SuperBitsTest, LockedWordsDoNotGrow) {
    SuperBits bits;
    bits.mBits.GuaranteeSize(1, true);
    bits.Set(3);
    // Bit 100 needs word 12, which the locked array cannot provide, so the set is dropped and
    // later reads as clear. Reset also lifts the lock, and the same call then works.
    bits.Set(100);
    EXPECT_EQ(bits.mBits.mSize, 1);
    EXPECT_TRUE(bits.IsSet(3));
    EXPECT_FALSE(bits.IsSet(100));
    bits.Reset();
    EXPECT_EQ(bits.mBits.mFlags & kArrayLocked, 0);
    bits.Set(100);
    EXPECT_TRUE(bits.IsSet(100));
}

TEST(SuperBitsTest, SetFromList) {
    // Numbers wrap to 16 bits before use: 70000 - 65536 = 4464 and 65544 - 65536 = 8. The low 16
    // bits of 99999999999 are 0xE7FF, negative as a short, so no bit is set for it.
    struct Case {
        const char* list;
        std::vector<short> set;
    } cases[] = {
        {"3,5,x,9", {3, 5, 9}},
        {"70000", {4464}},  // kept to 16 bits
        {"0", {}},
        {"", {}},
        {"1,,2", {1}},  // stops at the first empty item
        {" 12,-4,6", {12, 6}},
        {"99999999999,2", {2}},
        {"65544", {8}},
    };
    for (const Case& c : cases) {
        SuperBits bits;
        bits.Set(c.list);
        int count = 0;
        // Counting over a range that includes 4464 catches stray bits that the per-row check below
        // would miss.
        for (short b = 1; b > 0 && b <= 5000; ++b) count += bits.IsSet(b) ? 1 : 0;
        EXPECT_EQ(count, static_cast<int>(c.set.size())) << c.list;
        for (short b : c.set) EXPECT_TRUE(bits.IsSet(b)) << c.list << " bit " << b;
    }
    SuperBits none;
    // A null list is accepted and leaves the set without words.
    none.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.mBits.mSize, 0);
}

}  // namespace
