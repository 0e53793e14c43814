// Segments, lines, rays, planes, spheres and boxes in space.

#include <cmath>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_cube.h"
#include "geom_test_support.h"

namespace {

using Lines3DTest = Geom3DTest;

TEST_F(Lines3DTest, ClosestPointOnSegment) {
    const Vector a(0, 0, 0), b(10, 0, 0);
    // The nearest point is clamped to the ends and percent is its fraction from a: x = 2.5 on a
    // length of 10 gives 0.25, x = -3 gives a and 0, x = 13 gives b and 1.
    struct Case {
        Vector p, expected;
        float percent;
    } cases[] = {
        {Vector(-3, 4, 1), a, 0.0f},   // before a
        {Vector(13, -2, 5), b, 1.0f},  // past b
        {Vector(2.5f, 7, -1), Vector(2.5f, 0, 0), 0.25f},
        {Vector(10, 3, 0), b, 1.0f},  // exactly at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::GetClosestPointOnLine(c.p, a, b), c.expected) << c.p.x;
        EXPECT_EQ(Math::GetClosestPointOnLinePercent(c.p, a, b), c.percent) << c.p.x;
        // The double overload has to agree with the float one; the expected values are exact in
        // both types, so equality is fair.
        DVector d = Math::GetClosestPointOnLine(Widen(c.p), Widen(a), Widen(b));
        EXPECT_EQ(d, Widen(c.expected)) << c.p.x;
    }
    // A segment without length gives its point and 0.
    const Vector z(1, 2, 3);
    // Equal ends make the squared length 0, the divisor of the projection. All these forms must
    // catch that before dividing.
    EXPECT_EQ(Math::GetClosestPointOnLine(Vector(5, 5, 5), z, z), z);
    EXPECT_EQ(Math::GetClosestPointOnLine(Widen(Vector(5, 5, 5)), Widen(z), Widen(z)), Widen(z));
    EXPECT_EQ(Math::GetClosestPointOnLinePercent(Vector(5, 5, 5), z, z), 0.0f);
}

TEST_F(Lines3DTest, InfiniteLineAndAxis) {
    const Vector a(0, 0, 0), b(10, 0, 0);
    // Without clamping the foot may lie past either end: x = 15 stays 15 instead of stopping at
    // 10.
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(Vector(15, 3, -2), a, b), Vector(15, 0, 0));
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(Vector(-4, 3, 0), a, b), Vector(-4, 0, 0));
    // Unlike the 2D form, equal ends give a, not p.
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(Vector(7, 7, 7), Vector(1, 1, 1), Vector(1, 1, 1)), Vector(1, 1, 1));

    // The same projection as a fraction, so it leaves 0..1 beyond the ends: 15 / 10 = 1.5 and -5 /
    // 10 = -0.5.
    EXPECT_EQ(Math::GetClosestPointOnInfiniteLinePercent(Vector(15, 3, 0), a, b), 1.5f);
    EXPECT_EQ(Math::GetClosestPointOnInfiniteLinePercent(Vector(-5, 3, 0), a, b), -0.5f);
    // Equal ends give 0 here too, in float and in double.
    EXPECT_EQ(Math::GetClosestPointOnInfiniteLinePercent(Vector(-5, 3, 0), a, a), 0.0f);
    EXPECT_EQ(Math::GetClosestPointOnInfiniteLinePercent(Widen(Vector(15, 3, 0)), Widen(a), Widen(b)), 1.5);
    EXPECT_EQ(Math::GetClosestPointOnInfiniteLinePercent(Widen(a), Widen(a), Widen(a)), 0.0);
    // Differences in float, the rest in double: 0.1 is not a float.
    const double d = Math::GetClosestPointOnInfiniteLinePercentD(Vector(0.1f, 0, 0), a, Vector(3, 0, 0));
    // The expected value widens 0.1f first and then divides in double. A quotient rounded to float
    // would not match.
    EXPECT_EQ(d, static_cast<double>(0.1f) / 3.0);

    // The axis is not normalised.
    EXPECT_EQ(Math::ClosestPointToAxis(Vector(3, 4, 5), Vector(1, 1, 1), Vector(0, 0, 1)), Vector(1, 1, 5));
    // The dot product 5 * 2 = 10 times the axis (0, 0, 2) gives z = 20, where a unit axis gives 5.
    // Callers must pass a unit axis to get the nearest point.
    EXPECT_EQ(Math::ClosestPointToAxis(Vector(3, 4, 5), Vector(0, 0, 0), Vector(0, 0, 2)), Vector(0, 0, 20));
}

TEST_F(Lines3DTest, DistancesToLines) {
    const Vector a(0, 0, 0), b(10, 0, 0);
    // Beside the segment both distances agree: 9 + 16 = 25. Past an end the segment distance goes
    // to that end, 3^2 + 4^2 = 25 for (-3, 4, 0), while the infinite line counts only the 4
    // across, giving 16.
    struct Case {
        Vector p;
        float segment, infinite;
    } cases[] = {
        {Vector(5, 3, 4), 25.0f, 25.0f},
        {Vector(-3, 4, 0), 25.0f, 16.0f},
        {Vector(13, 0, 4), 25.0f, 16.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math3D::DistanceToLineSquared(c.p, a, b), c.segment) << c.p.x;
        EXPECT_EQ(Math3D::DistanceToLine(c.p, a, b), 5.0f) << c.p.x;
        EXPECT_EQ(Math3D::DistanceToInfiniteLineSquared(c.p, a, b), c.infinite) << c.p.x;
    }
    // Equal ends are not caught here and the result is NaN, unlike ClosestPointOnInfiniteLine,
    // which falls back to a. Callers have to rule them out first.
    EXPECT_TRUE(std::isnan(Math3D::DistanceToInfiniteLineSquared(Vector(1, 1, 1), a, a)));
    // The segment form treats equal ends as a point: 1 + 4 + 4 = 9.
    EXPECT_EQ(Math3D::DistanceToLineSquared(Vector(1, 2, 2), a, a), 9.0f);
}

TEST_F(Lines3DTest, LineCrossings) {
    Vector out(-1, -1, -1);
    // Two segments crossing in the plane z = 1.
    EXPECT_TRUE(Math::GetLineIntersection(Vector(0, 0, 1), Vector(2, 2, 1), Vector(0, 2, 1), Vector(2, 0, 1), &out));
    EXPECT_EQ(out, Vector(1, 1, 1));
    // The crossing point is optional; null leaves just the yes or no.
    EXPECT_TRUE(Math::GetLineIntersection(Vector(0, 0, 1), Vector(2, 2, 1), Vector(0, 2, 1), Vector(2, 0, 1), nullptr));
    // Skew lines never meet.
    out = Vector(-1, -1, -1);
    // Seen from above these cross at (1, 0), but one lies at z = 0 and the other at z = 1. A check
    // in x and y alone would wrongly report a hit, for segments and infinite lines alike.
    EXPECT_FALSE(Math::GetLineIntersection(Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, -1, 1), Vector(1, 1, 1), &out));
    EXPECT_FALSE(
        Math::GetInfiniteLineIntersection(Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, -1, 1), Vector(1, 1, 1), &out));
    // A miss leaves the output as it was, so callers must look at the return value before using
    // it.
    EXPECT_EQ(out, Vector(-1, -1, -1));
    // The crossing lies on the first segment but not on the second.
    EXPECT_FALSE(Math::GetLineIntersection(Vector(0, 0, 0), Vector(4, 0, 0), Vector(2, 1, 0), Vector(2, 3, 0), &out));
    EXPECT_EQ(out, Vector(-1, -1, -1));
    EXPECT_TRUE(
        Math::GetInfiniteLineIntersection(Vector(0, 0, 0), Vector(4, 0, 0), Vector(2, 1, 0), Vector(2, 3, 0), &out));
    // The second line reaches y = 0 only when extended below its start at y = 1, which the
    // infinite form allows.
    EXPECT_EQ(out, Vector(2, 0, 0));
    // Past the end of the first segment.
    EXPECT_FALSE(Math::GetLineIntersection(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, -1, 0), Vector(2, 1, 0), &out));
}

TEST_F(Lines3DTest, RaysAndPlanes) {
    const Vector planePoint(0, 0, 0), up(0, 0, 1);
    // The result counts direction vectors, not distance: 5 units at 2 per step gives 2.5. It
    // equals the distance only for a unit direction.
    EXPECT_EQ(Math::IntersectRayPlane(Vector(0, 0, -5), Vector(0, 0, 2), planePoint, up), 2.5f);
    EXPECT_EQ(Math::IntersectRayPlane(Vector(0, 0, 5), Vector(0, 0, 2), planePoint, up), -2.5f);   // behind
    // -1 stands for parallel, but a plane one step behind the origin also gives -1. Where the
    // difference matters, use the overload with the bool result.
    EXPECT_EQ(Math::IntersectRayPlane(Vector(0, 0, -5), Vector(1, 0, 0), planePoint, up), -1.0f);  // parallel
    float t = 42.0f;
    EXPECT_FALSE(Math::IntersectRayPlane(Vector(0, 0, -5), Vector(1, 0, 0), planePoint, up, t));
    // A parallel ray leaves t untouched.
    EXPECT_EQ(t, 42.0f);
    EXPECT_TRUE(Math::IntersectRayPlane(Vector(0, 0, -5), Vector(0, 0, 2), planePoint, up, t));
    EXPECT_EQ(t, 2.5f);

    // Points within 0.0005 of the plane count as on it, the limit itself included; beyond that the
    // sign tells the side, +1 being where the normal points. The band keeps points with small
    // rounding errors from flickering between sides.
    struct Case {
        float z;
        signed char side;
    } cases[] = {{0.0004f, 0}, {0.001f, 1}, {-0.001f, -1}, {0.0005f, 0}, {-0.0005f, 0}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Math::ClassifyPoint(Vector(3, -2, c.z), planePoint, up), c.side) << c.z;
}

TEST_F(Lines3DTest, Spheres) {
    const Vector centre(1, 1, 1);
    EXPECT_TRUE(Math::IsPointInSphere(Vector(1, 1, 1.5f), centre, 1.0f));
    // Here the surface is outside, whereas the segment test below counts a touch as a hit. The two
    // therefore disagree at exactly one radius.
    EXPECT_FALSE(Math::IsPointInSphere(Vector(1, 1, 2), centre, 1.0f));  // on the surface: strict

    // What decides is the distance from the centre to the nearest point of the segment. For (3, 1,
    // 1) to (5, 1, 1) that is the first end, 2 away, so it misses although the whole line runs
    // through the centre.
    struct Case {
        Vector a, b;
        bool hit;
    } cases[] = {
        {Vector(-1, 1, 1), Vector(3, 1, 1), true},  // through the centre
        {Vector(-1, 2, 1), Vector(3, 2, 1), true},  // tangent: inclusive
        {Vector(-1, 2.1f, 1), Vector(3, 2.1f, 1), false},
        {Vector(3, 1, 1), Vector(5, 1, 1), false},       // the line would, the segment does not
        {Vector(1.5f, 1, 1), Vector(1.5f, 1, 1), true},  // a point inside
        {Vector(-3, 1, 1), Vector(-1.5f, 1, 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Math::DoesLineIntersectSphere(c.a, c.b, centre, 1.0f), c.hit) << c.a.y;

    // The nearer crossing is returned: the ray enters the sphere at x = 0, 5 units from x = -5.
    EXPECT_EQ(Math::IntersectRaySphere(Vector(-5, 1, 1), Vector(1, 0, 0), centre, 1.0f), 5.0f);
    // The ray passes 2 units from the centre and misses, which gives -1. A crossing behind the
    // origin is negative as well, so a result below 0 means nothing ahead at the entry point.
    EXPECT_EQ(Math::IntersectRaySphere(Vector(-5, 3, 1), Vector(1, 0, 0), centre, 1.0f), -1.0f);
    // No check that the crossing lies ahead.
    EXPECT_EQ(Math::IntersectRaySphere(Vector(5, 1, 1), Vector(1, 0, 0), centre, 1.0f), -5.0f);
}

TEST_F(Lines3DTest, MakeSphere) {
    Array<Vector> out;
    // Ten stale entries go in first, so a size of 3 proves that the old contents are replaced and
    // not added to.
    for (int i = 0; i < 10; ++i) out.Add(Vector(9, 9, 9));
    Math3D::MakeSphere(3, 1, out);
    ASSERT_EQ(out.mSize, 3);
    // Heights sit in the middle of equal bands: three bands over -1..1 are 2/3 high, with middles
    // at -2/3, 0 and 2/3. No point lands on a pole.
    const float ys[3] = {-2.0f / 3.0f, 0.0f, 2.0f / 3.0f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(out[k].Length(), 1.0f, 1e-6f) << k;
        EXPECT_NEAR(out[k].y, ys[k], 1e-6f) << k;
    }
    // The first point lies at angle 0: in the x-y plane.
    EXPECT_NEAR(out[0].z, 0.0f, 1e-6f);
    EXPECT_GT(out[0].x, 0.0f);

    // A fraction holds one more point.
    Math3D::MakeSphere(2.75f, 2, out);
    // 2.75 gives three points and 0.75 gives one, so the count is rounded up.
    ASSERT_EQ(out.mSize, 3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k].Length(), 2.0f, 1e-5f) << k;
    Math3D::MakeSphere(0.75f, 1, out);
    EXPECT_EQ(out.mSize, 1);

    // Counts that are zero, negative or not finite give an empty array. The first pass also shows
    // clearing, since one point is left from the call above.
    for (float bad : {0.0f, -3.0f, std::nanf(""), INFINITY}) {
        Math3D::MakeSphere(bad, 1, out);
        EXPECT_EQ(out.mSize, 0) << bad;
    }
}

TEST_F(Lines3DTest, SegmentAgainstBox) {
    const Vector lo(0, 0, 0), hi(2, 2, 2);
    // Mere contact is no hit: lying on a face, running along an edge and ending on two faces all
    // give false, the last even though its middle (1, 1, 1) is inside. A first end strictly inside
    // is returned as the hit itself.
    struct Case {
        const char* what;
        Vector a, b;
        bool hit;
        // The point is the one on the first face tried, not always the first one met. From z = 4
        // to z = -4 the segment enters at z = 2, yet the answer is halfway along at z = 0, where y
        // = 1.25.
        Vector where;
    } cases[] = {
        {"first end inside", Vector(1, 1, 1), Vector(5, 5, 5), true, Vector(1, 1, 1)},
        {"through x = lo", Vector(-2, 1, 1), Vector(2, 1, 1), true, Vector(0, 1, 1)},
        // The face z = lo is tried before z = hi.
        {"across both z faces", Vector(1, 1, 4), Vector(1, 1.5f, -4), true, Vector(1, 1.25f, 0)},
        {"lying on the face z = 0", Vector(-1, 1, 0), Vector(3, 1, 0), false, Vector()},
        {"touching an edge", Vector(-1, 0, 1), Vector(3, 0, 1), false, Vector()},
        {"beside the box", Vector(-1, 3, 1), Vector(3, 3, 1), false, Vector()},
        {"both ends below x", Vector(-2, -5, -5), Vector(-1, 5, 5), false, Vector()},
        {"ends on the faces", Vector(0, 1, 1), Vector(2, 1, 1), false, Vector()},
    };
    for (const Case& c : cases) {
        // A value no row expects, so a miss that writes to the output is caught.
        Vector hit(-9, -9, -9);
        EXPECT_EQ(Math3D::DoesLineIntersectCube(c.a, c.b, lo, hi, &hit), c.hit) << c.what;
        if (c.hit)
            EXPECT_EQ(hit, c.where) << c.what;
        else
            EXPECT_EQ(hit, Vector(-9, -9, -9)) << c.what;
        EXPECT_EQ(Math3D::DoesLineIntersectCube(c.a, c.b, lo, hi, nullptr), c.hit) << c.what;
        // The other entry points must give the same verdict. With one corner at the origin, 2, 2,
        // 2 describes the same box whether read as the far corner or as a size.
        EXPECT_EQ(Math::DoesLineIntersectAABB(AABBCube(0, 0, 0, 2, 2, 2), c.a, c.b), c.hit) << c.what;
        EXPECT_EQ(DoesLineIntersectAABB(AABBCube(0, 0, 0, 2, 2, 2), c.a, c.b), c.hit) << c.what;
        EXPECT_EQ(Math::DoesLineIntersectAABB(CubeT<float>(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f), c.a, c.b), c.hit)
            << c.what;
    }
}

TEST_F(Lines3DTest, RayAgainstBox) {
    // Unlike the segment test, touching counts here: from (-5, -3) the ray follows y = x + 2 and
    // meets the box only at the edge x = 0, y = 2. From (-5, -1.5) it follows y = x + 3.5 and is
    // already too high at x = 0.
    struct Case {
        // Directions need not have unit length, and most rows have zero components, so the test
        // must cope with rays parallel to two pairs of faces.
        Vector origin, dir;
        bool hit;
    } cases[] = {
        {Vector(-5, 1.5f, 1), Vector(1, 0, 0), true},
        {Vector(-5, 2.5f, 1), Vector(1, 0, 0), false},  // 0.5 above the box
        {Vector(-5, 3.5f, 1), Vector(1, 0, 0), false},
        {Vector(-5, 1, 1), Vector(-1, 0, 0), false},  // pointing away
        {Vector(1, 1, 1), Vector(0, 0, -1), true},    // from inside
        {Vector(-5, -5, 1), Vector(1, 1, 0), true},   // diagonal through the box
        {Vector(-5, -3, 1), Vector(1, 1, 0), true},
        {Vector(-5, -1.5f, 1), Vector(1, 1, 0), false},  // diagonal past the corner
    };
    const AABBCube box(0, 0, 0, 2, 2, 2);
    const CubeT<float> cube(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
    for (const Case& c : cases) {
        // Both box types and the free function have to agree on each ray.
        EXPECT_EQ(Math::DoesRayIntersectAABB(box, c.origin, c.dir), c.hit) << c.origin.x << "," << c.origin.y;
        EXPECT_EQ(Math::DoesRayIntersectAABB(cube, c.origin, c.dir), c.hit) << c.origin.x << "," << c.origin.y;
        EXPECT_EQ(DoesRayIntersectAABB(box, c.origin, c.dir), c.hit) << c.origin.x << "," << c.origin.y;
    }
}

}  // namespace
