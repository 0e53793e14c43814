// Intersection lists, closest points of segments and the triangle, sphere
// and box tests built on them.

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_line3d.h"
#include "engine/math/kesp_plane.h"
#include "geom_test_support.h"

namespace {

using ListsTest = Geom3DTest;

// Gives back a list that already holds two default elements. The tests pass it as the output
// argument, so a function that appended to the old content instead of clearing it would fail the
// size checks, most plainly in the cases that expect a count of 0.
template <class T>
Array<T> Filled() {
    Array<T> a;
    a.Add(T());
    a.Add(T());
    return a;
}

// The return value and the number of listed points are separate answers. The row from (2, 0) to
// (3, 0) expects true with an empty list: its infinite line meets the unit circle, but at x = -1
// and x = 1, both off the segment. False is expected when the line itself misses, as at y = 2, and
// for a segment without length.
TEST_F(ListsTest, SegmentAgainstCircle) {
    struct Case {
        const char* what;
        KespPoint p1, p2;
        bool result;
        int count;
        KespPoint first, second;
    } cases[] = {
        {"through", KespPoint(-2, 0), KespPoint(2, 0), true, 2, KespPoint(-1, 0), KespPoint(1, 0)},
        {"from the centre", KespPoint(0, 0), KespPoint(2, 0), true, 1, KespPoint(1, 0), KespPoint()},
        {"outside the segment", KespPoint(2, 0), KespPoint(3, 0), true, 0, KespPoint(), KespPoint()},
        {"tangent", KespPoint(-2, 1), KespPoint(2, 1), true, 1, KespPoint(0, 1), KespPoint()},
        {"missing", KespPoint(-2, 2), KespPoint(2, 2), false, 0, KespPoint(), KespPoint()},
        {"no length", KespPoint(0.5f, 0), KespPoint(0.5f, 0), false, 0, KespPoint(), KespPoint()},
    };
    for (const Case& c : cases) {
        Array<KespPoint> out = Filled<KespPoint>();
        EXPECT_EQ(Math::GetLineCircleIntersections(KespPoint(0, 0), 1, c.p1, c.p2, out), c.result) << c.what;
        // ASSERT rather than EXPECT, since the lines below index the list and must not run when
        // its size is wrong.
        ASSERT_EQ(out.mSize, c.count) << c.what;
        // The first and second points of a row mean something only up to its count; beyond that
        // they are default fillers and are not compared.
        if (c.count > 0) {
            EXPECT_EQ(out[0], c.first) << c.what;
        }
        if (c.count > 1) {
            EXPECT_EQ(out[1], c.second) << c.what;
        }

        // The same in space, on a sphere.
        Array<Vector> out3 = Filled<Vector>();
        // Lifting the points to z = 0 puts the segment in a plane through the sphere's centre.
        // That plane cuts the sphere in the same unit circle, so the result, count and order of
        // the flat case must carry over unchanged.
        EXPECT_EQ(Math3D::GetLineSphereIntersections(Vector(0, 0, 0), 1, Vector(c.p1, 0), Vector(c.p2, 0), out3),
                  c.result)
            << c.what;
        ASSERT_EQ(out3.mSize, c.count) << c.what;
        if (c.count > 0) {
            EXPECT_EQ(out3[0], Vector(c.first, 0)) << c.what;
        }
        if (c.count > 1) {
            EXPECT_EQ(out3[1], Vector(c.second, 0)) << c.what;
        }
    }
    // The infinite line lists both crossings in the direction from p1 to p2.
    Array<KespPoint> out;
    // Both crossings lie behind p1 = (2, 0), yet they are listed, and -1 comes before 1 because
    // the order follows the direction of travel towards +x, not the distance from p1.
    EXPECT_TRUE(Math::GetInfiniteLineCircleIntersections(KespPoint(0, 0), 1, KespPoint(2, 0), KespPoint(3, 0), out));
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(out[0], KespPoint(-1, 0));
    EXPECT_EQ(out[1], KespPoint(1, 0));
    // The list still holds the two points of the call above, so the size check after this one
    // proves that a miss empties it too.
    EXPECT_FALSE(Math::GetInfiniteLineCircleIntersections(KespPoint(0, 0), 1, KespPoint(2, 2), KespPoint(3, 2), out));
    EXPECT_EQ(out.mSize, 0);
}

// The cylinder has radius 1 and no ends: its axis is a point and a direction whose length must not
// matter, so (0, 0, 5) gives the same crossings as a unit axis would, at the segment's own height
// of 3. Rows without an axis, without segment length, or with a segment parallel to the axis leave
// nothing to solve and expect false with an empty list.
TEST_F(ListsTest, SegmentAgainstCylinder) {
    struct Case {
        const char* what;
        Vector point, dir, p1, p2;
        bool result;
        int count;
        Vector first, second;
    } cases[] = {
        {"along z", Vector(0, 0, 0), Vector(0, 0, 1), Vector(-2, 0, 0), Vector(2, 0, 0), true, 2, Vector(-1, 0, 0),
         Vector(1, 0, 0)},
        {"axis not unit length", Vector(0, 0, 0), Vector(0, 0, 5), Vector(-2, 0, 3), Vector(2, 0, 3), true, 2,
         Vector(-1, 0, 3), Vector(1, 0, 3)},
        {"along -z, no turn", Vector(1, 1, 0), Vector(0, 0, -1), Vector(1, -3, 7), Vector(1, 3, 7), true, 2,
         Vector(1, 0, 7), Vector(1, 2, 7)},
        {"along x", Vector(0, 0, 0), Vector(1, 0, 0), Vector(4, -2, 0), Vector(4, 2, 0), true, 2, Vector(4, -1, 0),
         Vector(4, 1, 0)},
        {"half outside", Vector(0, 0, 0), Vector(0, 0, 1), Vector(0, 0, 0), Vector(2, 0, 0), true, 1, Vector(1, 0, 0),
         Vector()},
        {"missing", Vector(0, 0, 0), Vector(0, 0, 1), Vector(-2, 3, 0), Vector(2, 3, 0), false, 0, Vector(), Vector()},
        {"no axis", Vector(0, 0, 0), Vector(0, 0, 0), Vector(-2, 0, 0), Vector(2, 0, 0), false, 0, Vector(), Vector()},
        {"no length", Vector(0, 0, 0), Vector(0, 0, 1), Vector(0.5f, 0, 0), Vector(0.5f, 0, 0), false, 0, Vector(),
         Vector()},
        // No length across the axis (along -z nothing turns, so exactly 0).
        {"along the axis", Vector(0, 0, 0), Vector(0, 0, -1), Vector(0.5f, 0, -1), Vector(0.5f, 0, 1), false, 0,
         Vector(), Vector()},
    };
    for (const Case& c : cases) {
        Array<Vector> out = Filled<Vector>();
        EXPECT_EQ(Math3D::GetLineCylinderIntersections(c.point, c.dir, 1, c.p1, c.p2, out), c.result) << c.what;
        ASSERT_EQ(out.mSize, c.count) << c.what;
        // A tolerance is used because an axis off z has to be turned and its crossings turned
        // back, which can round. In the row along x the points must return to x = 4.
        if (c.count > 0) ExpectNear(out[0], c.first, 1e-5f);
        if (c.count > 1) ExpectNear(out[1], c.second, 1e-5f);
    }
}

TEST_F(ListsTest, SegmentAgainstEllipse) {
    // The ellipse spans x from -1 to 3 and y from 0 to 2, which is where the expected crossings of
    // the rows come from.
    const KespPoint centre(1, 1), radii(2, 1);
    struct Case {
        const char* what;
        KespPoint a, b;
        bool result;
        int count;
        KespPoint first, second;
    } cases[] = {
        {"across", KespPoint(-2, 1), KespPoint(4, 1), true, 2, KespPoint(-1, 1), KespPoint(3, 1)},
        {"from the centre", KespPoint(1, 1), KespPoint(4, 1), true, 1, KespPoint(3, 1), KespPoint()},
        {"missing", KespPoint(-2, 3), KespPoint(4, 3), false, 0, KespPoint(), KespPoint()},
        // Solved with x and y exchanged.
        {"vertical", KespPoint(1, -2), KespPoint(1, 4), true, 2, KespPoint(1, 0), KespPoint(1, 2)},
        {"nearly vertical", KespPoint(1, 4), KespPoint(1.0005f, -2), true, 2, KespPoint(1, 0), KespPoint(1, 2)},
        // Too short on both axes: no endless exchange.
        {"a dot", KespPoint(1, 1), KespPoint(1.0005f, 1.0005f), false, 0, KespPoint(), KespPoint()},
    };
    // The order of the points does not follow the segment for steep lines: the vertical row runs
    // upwards and the nearly vertical one downwards, and both expect (1, 0) before (1, 2).
    for (const Case& c : cases) {
        Array<KespPoint> out = Filled<KespPoint>();
        EXPECT_EQ(gMath.GetLineEllipseIntersections(centre, radii, KespLine(c.a, c.b), out), c.result) << c.what;
        ASSERT_EQ(out.mSize, c.count) << c.what;
        // The wide tolerance covers the nearly vertical row, whose x drifts by 0.0005 over a
        // height of 6. It is about 1.00033 at y = 0 and 1.00017 at y = 2, while the table says 1
        // for both.
        if (c.count > 0) ExpectNear(out[0], c.first, 1e-3f);
        if (c.count > 1) ExpectNear(out[1], c.second, 1e-3f);
    }
    // The vertical case gives exactly the exchanged problem's points.
    Array<KespPoint> vertical, exchanged;
    gMath.GetLineEllipseIntersections(centre, radii, KespLine(KespPoint(1, -2), KespPoint(1, 4)), vertical);
    // The same problem with x and y swapped by hand: the radii (2, 1) become (1, 2) and the line
    // runs along y = 1. The centre (1, 1) looks the same either way.
    gMath.GetLineEllipseIntersections(KespPoint(1, 1), KespPoint(1, 2), KespLine(KespPoint(-2, 1), KespPoint(4, 1)),
                                      exchanged);
    ASSERT_EQ(vertical.mSize, exchanged.mSize);
    // Compared without a tolerance, so the swap may not add any rounding of its own, and the two
    // lists must also agree in order.
    for (int i = 0; i < vertical.mSize; ++i) EXPECT_EQ(vertical[i], KespPoint(exchanged[i].y, exchanged[i].x));
}

TEST_F(ListsTest, SegmentAgainstBox) {
    const CubeT<float> box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    // One list serves all the calls of this test and is never cleared here, so each size check
    // also shows that the previous content was dropped.
    Array<Vector> out = Filled<Vector>();
    EXPECT_TRUE(Math3D::GetLineCubeIntersections(box, Vector(-1, 0.5f, 0.5f), Vector(2, 0.5f, 0.5f), out));
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(out[0], Vector(0, 0.5f, 0.5f));
    EXPECT_EQ(out[1], Vector(1, 0.5f, 0.5f));

    // The space diagonal: a corner once per face, in face order.
    EXPECT_TRUE(Math3D::GetLineCubeIntersections(box, Vector(-1, -1, -1), Vector(2, 2, 2), out));
    ASSERT_EQ(out.mSize, 6);
    // Three faces meet in each corner the diagonal passes, so 2 corners give 6 entries,
    // alternating between the low and the high one. Duplicates are not merged, so a caller must
    // not take the size for the number of distinct points.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], (i % 2) ? Vector(1, 1, 1) : Vector(0, 0, 0)) << i;

    // Ending inside: only the entry.
    EXPECT_TRUE(Math3D::GetLineCubeIntersections(box, Vector(0.5f, 0.5f, 3), Vector(0.5f, 0.5f, 0.5f), out));
    ASSERT_EQ(out.mSize, 1);
    EXPECT_EQ(out[0], Vector(0.5f, 0.5f, 1));

    // The line runs at y = 2, beside the box, and the single entry of the call above must be gone
    // afterwards.
    EXPECT_FALSE(Math3D::GetLineCubeIntersections(box, Vector(-1, 2, 0.5f), Vector(2, 2, 0.5f), out));
    EXPECT_EQ(out.mSize, 0);
}

// The first segment stays on the x axis from 0 to 10, so s is simply x / 10. In the row past the
// end the unlimited s would be 1.2; it is held at 1, and t is the nearest position to (10, 0, 0),
// still 0.5. For parallel segments every x from 2 to 8 is equally near, and the expected pair is
// the one at the second segment's start, t = 0 and s = 0.2.
TEST_F(ListsTest, ClosestLineLine) {
    const Vector p1(0, 0, 0), p2(10, 0, 0);
    struct Case {
        const char* what;
        Vector q1, q2;
        Line3D line;
        float s, t;
    } cases[] = {
        {"crossing above", Vector(5, -5, 1), Vector(5, 5, 1), Line3D(Vector(5, 0, 0), Vector(5, 0, 1)), 0.5f, 0.5f},
        {"past the end", Vector(12, -5, 1), Vector(12, 5, 1), Line3D(Vector(10, 0, 0), Vector(12, 0, 1)), 1.0f, 0.5f},
        {"parallel", Vector(2, 1, 0), Vector(8, 1, 0), Line3D(Vector(2, 0, 0), Vector(2, 1, 0)), 0.2f, 0.0f},
        {"before the start", Vector(-3, 2, 0), Vector(-3, 5, 0), Line3D(Vector(0, 0, 0), Vector(-3, 2, 0)), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Both start outside the range 0 to 1, so a parameter that is not written shows up as -1.
        float s = -1, t = -1;
        Line3D line = Math3D::ClosestLineLine(p1, p2, c.q1, c.q2, &s, &t);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(s, c.s) << c.what;
        EXPECT_EQ(t, c.t) << c.what;
        // Either output may be left out with a null pointer, and the returned line must not depend
        // on it.
        EXPECT_EQ(Math3D::ClosestLineLine(p1, p2, c.q1, c.q2, nullptr, nullptr), c.line) << c.what;
    }
}

TEST_F(ListsTest, TrianglesAgainstSegments) {
    const Vector a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    // The line stands upright at (2, -2), so the nearest point is straight across on edge ab.
    EXPECT_EQ(Math3D::ClosestPointOnTriangleToLine(a, b, c, Vector(2, -2, 5), Vector(2, -2, -5)), Vector(2, 0, 0));
    // Scored in x and y only: ab's (1, 0, 0) and ca's (0, 1, 0) tie, and ab
    // comes first.
    EXPECT_EQ(Math3D::ClosestPointOnTriangleToLine(a, b, c, Vector(1, 1, 9), Vector(1, 1, 10)), Vector(1, 0, 0));
    EXPECT_EQ(Math3D::ClosestPointOnTriangleToLine(a, b, c, Vector(3, 3, -1), Vector(3, 3, 1)), Vector(2, 2, 0));

    struct Case {
        const char* what;
        Vector p1, p2;
        float radius;
        bool hit;
    } cases[] = {
        {"through the face", Vector(1, 1, 5), Vector(1, 1, -5), 0.1f, true},
        {"beside edge ca, within the radius", Vector(-0.5f, 1, 5), Vector(-0.5f, 1, -5), 0.6f, true},
        {"beside edge ca, outside the radius", Vector(-0.5f, 1, 5), Vector(-0.5f, 1, -5), 0.4f, false},
        // Above the face within the radius, but far from every edge.
        {"hovering over the face", Vector(1, 1, 0.5f), Vector(1, 1, 1), 0.6f, false},
    };
    // A hit needs the segment to pass through the face or come within the radius of an edge.
    // Beside ca the distance is 0.5, so radius 0.6 hits and 0.4 does not. The hovering segment
    // ends 0.5 above the face, but its nearest edge point is about 1.12 away, more than its radius
    // of 0.6.
    for (const Case& k : cases)
        EXPECT_EQ(Math3D::DoesCylinderIntersectTriangle(k.p1, k.p2, k.radius, a, b, c), k.hit) << k.what;
}

// An edge counts as shared whichever way the second triangle runs through it. A default Line3D
// stands for no seam, and a missing second triangle gives the same answer.
TEST_F(ListsTest, SharedSeam) {
    Triangle3D first(Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0));
    Triangle3D reversedEdge(Vector(4, 0, 0), Vector(0, 0, 0), Vector(2, -3, 0));
    Triangle3D alongBc(Vector(0, 4, 0), Vector(4, 0, 0), Vector(5, 5, 0));
    Triangle3D offset(Vector(0, 0.5f, 0), Vector(4, 0.5f, 0), Vector(2, 5, 0));
    EXPECT_EQ(Math3D::GetSharedSeam(&first, &reversedEdge, 0.01f), Line3D(Vector(0, 0, 0), Vector(4, 0, 0)));
    EXPECT_EQ(Math3D::GetSharedSeam(&first, &alongBc, 0.01f), Line3D(Vector(4, 0, 0), Vector(0, 4, 0)));
    EXPECT_EQ(Math3D::GetSharedSeam(&first, &offset, 0.1f), Line3D());
    // The edges lie 0.5 apart, so a tolerance of 0.1 rejects them and 1.0 accepts them. The seam
    // is then the first triangle's own edge at y = 0, not the other edge or a line midway between
    // them.
    EXPECT_EQ(Math3D::GetSharedSeam(&first, &offset, 1.0f), Line3D(Vector(0, 0, 0), Vector(4, 0, 0)));
    EXPECT_EQ(Math3D::GetSharedSeam(&first, nullptr, 1.0f), Line3D());
}

// ---- triangle against triangle ----

struct IVec {
    // Stored as double but meant for whole numbers only. With corners from 0 to 3, edges stay
    // within 3, normals within 18, their products with edges within 108 and projections within
    // 972, far below the point where double loses whole numbers.
    double x, y, z;
};
IVec Sub(IVec a, IVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
IVec CrossI(IVec a, IVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotI(IVec a, IVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Exact separating-axis model for small integer corners (every product is
// exact in double): closed triangles, touching counts as overlap.
bool SeparatingAxisOverlap(const IVec t1[3], const IVec t2[3]) {
    IVec e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = Sub(t1[(i + 1) % 3], t1[i]);
        e2[i] = Sub(t2[(i + 1) % 3], t2[i]);
    }
    IVec n1 = CrossI(e1[0], e1[1]), n2 = CrossI(e2[0], e2[1]);
    // Room for the 2 normals plus, for each of 3 edges, 3 edge pairs and 2 in-plane directions: 2
    // + 3 * 5 = 17. A new kind of axis needs a larger array.
    IVec axes[17];
    int count = 0;
    axes[count++] = n1;
    axes[count++] = n2;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) axes[count++] = CrossI(e1[i], e2[j]);
        // These lie in a triangle's plane, at right angles to its edges. Coplanar triangles depend
        // on them, because there the normals and edge products all point along the common normal
        // and can never show a gap.
        axes[count++] = CrossI(n1, e1[i]);
        axes[count++] = CrossI(n2, e2[i]);
    }
    for (int k = 0; k < count; ++k) {
        const IVec& ax = axes[k];
        // Parallel edges have a zero cross product. It projects every corner to 0 and says nothing
        // about a gap.
        if (ax.x == 0 && ax.y == 0 && ax.z == 0) continue;
        // The ranges start inside out, so the first corner sets both ends.
        double lo1 = 1e300, hi1 = -1e300, lo2 = 1e300, hi2 = -1e300;
        for (int i = 0; i < 3; ++i) {
            double p = DotI(t1[i], ax), q = DotI(t2[i], ax);
            lo1 = std::min(lo1, p);
            hi1 = std::max(hi1, p);
            lo2 = std::min(lo2, q);
            hi2 = std::max(hi2, q);
        }
        // Strict comparisons keep touching as overlap: ranges 0 to 4 and 4 to 6 do not separate.
        if (hi1 < lo2 || hi2 < lo1) return false;
    }
    return true;
}

TEST_F(ListsTest, TriangleAgainstTriangle) {
    struct Case {
        const char* what;
        Vector a1, b1, c1, a2, b2, c2;
        float grow;
        bool hit;
    } cases[] = {
        {"piercing", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(1, 1, -1), Vector(1, 1, 1),
         Vector(5, 5, 0), 0, true},
        {"apart", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(0, 0, 1), Vector(4, 0, 1), Vector(0, 4, 2),
         0, false},
        {"coplanar overlapping", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(1, 1, 0), Vector(5, 1, 0),
         Vector(1, 5, 0), 0, true},
        {"coplanar apart", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(3, 3, 0), Vector(6, 3, 0),
         Vector(3, 6, 0), 0, false},
        {"sharing a corner", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(4, 0, 0), Vector(6, 0, 3),
         Vector(6, 2, -3), 0, true},
        {"a gap of 0.5", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(2, 2, 0.5f), Vector(6, 2, 0.5f),
         Vector(2, 6, 3), 0, false},
        {"closed by growing", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(5, 0, -1), Vector(5, 0, 1),
         Vector(7, 0, 0), 1.5f, true},
        {"still apart after growing", Vector(0, 0, 0), Vector(4, 0, 0), Vector(0, 4, 0), Vector(9, 0, -1),
         Vector(9, 0, 1), Vector(11, 0, 0), 1.5f, false},
    };
    // In the growing rows the corner (4, 0, 0) is 1 away from the edge at x = 5, which 1.5
    // bridges, and 5 away from the one at x = 9, which it does not. The rows with grow 0 count a
    // single shared corner as a hit.
    for (const Case& c : cases)
        EXPECT_EQ(Math3D::DoesTriangleIntersectTriangle(c.a1, c.b1, c.c1, c.a2, c.b2, c.c2, c.grow), c.hit) << c.what;

    // Random small integer triangles against the exact model. Ranges of 0 to
    // 3 make touching and coplanar pairs common.
    KespRandom rnd;
    // A fixed seed repeats the same pairs on each run, so a pair number from a failure message can
    // be found again.
    rnd.Seed(12345);
    int compared = 0, overlapping = 0;
    for (int n = 0; n < 20000; ++n) {
        IVec t[6];
        Vector v[6];
        for (int i = 0; i < 6; ++i) {
            // Every third pair is laid flat into z = 0 to force coplanar triangles. Those pairs
            // draw no z, so changing this condition shifts all later random values.
            int x = rnd.Get(4), y = rnd.Get(4), z = (n % 3 == 0) ? 0 : rnd.Get(4);
            t[i] = {double(x), double(y), double(z)};
            v[i] = Vector(float(x), float(y), float(z));
        }
        IVec n1 = CrossI(Sub(t[1], t[0]), Sub(t[2], t[0])), n2 = CrossI(Sub(t[4], t[3]), Sub(t[5], t[3]));
        // A squared normal of 0 means collinear or coinciding corners. Such pairs are skipped
        // before counting, as the model has no normal to work with.
        if (DotI(n1, n1) == 0 || DotI(n2, n2) == 0) continue;  // degenerate
        bool expected = SeparatingAxisOverlap(t, t + 3);
        ++compared;
        overlapping += expected;
        ASSERT_EQ(Math3D::DoesTriangleIntersectTriangle(v[0], v[1], v[2], v[3], v[4], v[5], 0), expected)
            << "pair " << n << ": (" << t[0].x << "," << t[0].y << "," << t[0].z << ") (" << t[1].x << "," << t[1].y
            << "," << t[1].z << ") (" << t[2].x << "," << t[2].y << "," << t[2].z << ") / (" << t[3].x << "," << t[3].y
            << "," << t[3].z << ") (" << t[4].x << "," << t[4].y << "," << t[4].z << ") (" << t[5].x << "," << t[5].y
            << "," << t[5].z << ")";
    }
    // The counts guard against a loop that proves little. Too many degenerate pairs fail the first
    // check, and the other two want both answers to be common: with 15000 pairs compared, between
    // 1500 and 13500 must overlap.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(overlapping, compared / 10);
    EXPECT_LT(overlapping, compared - compared / 10);
}

TEST_F(ListsTest, BoxesAndCones) {
    const CubeT<float> box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        const char* what;
        Vector a, b, c;
        bool hit;
    } cases[] = {
        {"overlapping", Vector(0.5f, 0.5f, 0.5f), Vector(3, 0, 0), Vector(0, 3, 3), true},
        {"touching the face x = 1", Vector(1, 0, 0), Vector(2, 1, 0), Vector(2, 0, 1), false},
        {"beyond", Vector(2, 2, 2), Vector(3, 2, 2), Vector(2, 3, 2), false},
        // The corner at the origin counts like any other.
        {"from the origin", Vector(0, 0, 0), Vector(-2, -2, -2), Vector(-3, 0, -1), false},
    };
    // Touching does not count here, unlike in the triangle against triangle test: the triangle
    // with its corner on x = 1 and the one with its corner on the origin both expect false.
    for (const Case& c : cases) EXPECT_EQ(Math3D::DoesTriangleIntersectCubeQD(c.a, c.b, c.c, box), c.hit) << c.what;
    const CubeT<float> small(0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f);
    // None of the three corners is in the small box, but the edge from (0, 0, 0) to (2, 2, 2)
    // passes through it at (0.6, 0.6, 0.6), so testing corners alone would not be enough.
    EXPECT_TRUE(Math3D::DoesTriangleIntersectCubeQD(Vector(0, 0, 0), Vector(2, 2, 2), Vector(3, 0, 1), small));

    struct Distance {
        Vector p;
        float squared;
    } distances[] = {
        {Vector(0.5f, 0.5f, 0.5f), 0.0f}, {Vector(1, 0.5f, 0.5f), 0.0f},  // on the far face: 0 through the clamp
        {Vector(3, 0.5f, 0.5f), 4.0f},    {Vector(2, 2, 2), 3.0f},       {Vector(-1, 0.5f, 3), 5.0f},
    };
    // The value is the squared distance to the nearest point of the box: (-1, 0.5, 3) is 1 off in
    // x and 2 off in z, so 1 + 4 = 5. Inside it is 0, not negative.
    for (const Distance& d : distances) EXPECT_EQ(Math3D::DistanceToCubeSquared(d.p, box), d.squared) << d.p.x;

    const Vector a(0, 0, 0), b(10, 0, 0);
    // The radius grows evenly from 1 at a to 3 at b, so halfway it is 2 and the distance is 10 - 2
    // = 8. Beyond the ends the nearer end's sphere counts: 5 - 1 = 4 on the left and 10 - 3 = 7 on
    // the right. Inside, the value is negative, 0 - 2 = -2 on the axis.
    EXPECT_EQ(Math3D::DistanceToRoundedCone(Vector(5, 10, 0), a, 1, b, 3), 8.0f);
    EXPECT_EQ(Math3D::DistanceToRoundedCone(Vector(-5, 0, 0), a, 1, b, 3), 4.0f);
    EXPECT_EQ(Math3D::DistanceToRoundedCone(Vector(5, 0, 0), a, 1, b, 3), -2.0f);
    EXPECT_EQ(Math3D::DistanceToRoundedCone(Vector(20, 0, 0), a, 1, b, 3), 7.0f);
    // The point is 4 from the axis where the cone's radius is 2, leaving a distance of 2 that the
    // sphere's radius must exceed.
    EXPECT_FALSE(Math3D::DoesSphereIntersectRoundedCone(Vector(5, 4, 0), 1, a, 1, b, 3));
    EXPECT_FALSE(Math3D::DoesSphereIntersectRoundedCone(Vector(5, 4, 0), 2, a, 1, b, 3));  // touching: strict
    EXPECT_TRUE(Math3D::DoesSphereIntersectRoundedCone(Vector(5, 4, 0), 2.5f, a, 1, b, 3));
}

TEST_F(ListsTest, PlanesAndAngles) {
    const Plane ground{Vector(0, 0, 0), Vector(0, 0, 1), 0.0f};
    EXPECT_EQ(
        Math3D::GetPlanarLineIntersection(ground, Vector(0, 0, 0), Vector(10, 0, 0), Vector(5, -1, 0), Vector(5, 1, 0)),
        Vector(5, 0, 0));
    const Plane wall{Vector(0, 0, 0), Vector(1, 0, 0), 0.0f};
    // The wall's plane is x = 0, so the crossing is found in other in-plane coordinates than on
    // the ground and may round, hence the tolerance.
    ExpectNear(
        Math3D::GetPlanarLineIntersection(wall, Vector(0, 0, 0), Vector(0, 10, 0), Vector(0, 5, -1), Vector(0, 5, 1)),
        Vector(0, 5, 0), 1e-5f);
    struct Miss {
        Vector b1, b2;
    } misses[] = {
        {Vector(5, 1, 0), Vector(5, 2, 0)},     // off the second segment
        {Vector(12, -1, 0), Vector(12, 1, 0)},  // off the first
        {Vector(0, 1, 0), Vector(10, 1, 0)},    // parallel
    };
    for (const Miss& m : misses) {
        Vector v = Math3D::GetPlanarLineIntersection(ground, Vector(0, 0, 0), Vector(10, 0, 0), m.b1, m.b2);
        // A miss is reported as a quiet NaN in all three components. NaN is unequal even to
        // itself, so the bits are compared here, and a caller cannot detect a miss with ==.
        EXPECT_EQ(std::bit_cast<uint32_t>(v.x), 0x7FC00000u) << m.b1.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(v.y), 0x7FC00000u) << m.b1.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(v.z), 0x7FC00000u) << m.b1.x;
    }

    Vector centre(-1, -1, -1);
    float radius = -1;
    // The centre is 3 above the plane, so the cut is a circle of radius sqrt(25 - 9) = 4 around
    // the point below it.
    EXPECT_TRUE(Math3D::GetSpherePlaneIntersection(Vector(1, 2, 3), 5, ground, &centre, &radius));
    EXPECT_EQ(centre, Vector(1, 2, 0));
    EXPECT_EQ(radius, 4.0f);
    // From the other side, at a distance equal to the radius: touching counts as a hit and gives a
    // circle of radius 0.
    EXPECT_TRUE(Math3D::GetSpherePlaneIntersection(Vector(1, 2, -3), 3, ground, &centre, &radius));
    EXPECT_EQ(centre, Vector(1, 2, 0));
    EXPECT_EQ(radius, 0.0f);
    // Reset before the miss as well, so the later checks for -1 also show that the miss wrote
    // nothing.
    centre = Vector(-1, -1, -1);
    radius = -1;
    EXPECT_FALSE(Math3D::GetSpherePlaneIntersection(Vector(1, 2, 3), 2, ground, &centre, &radius));
    EXPECT_TRUE(Math3D::GetSpherePlaneIntersection(Vector(1, 2, 3), 5, ground, &centre, nullptr));
    EXPECT_EQ(centre, Vector(-1, -1, -1));  // one pointer missing: nothing written
    EXPECT_TRUE(Math3D::GetSpherePlaneIntersection(Vector(1, 2, 3), 5, ground, nullptr, &radius));
    EXPECT_EQ(radius, -1.0f);

    EXPECT_NEAR(Math3D::GetAngleBetweenVectors(Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), 90.0f, 1e-4f);
    // The third vector decides the sign: turning it round changes 90 degrees to -90.
    EXPECT_NEAR(Math3D::GetAngleBetweenVectors(Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)), -90.0f, 1e-4f);
    EXPECT_NEAR(Math3D::GetAngleBetweenVectors(Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 0, 1)), 45.0f, 1e-4f);
    // The inputs need not have unit length, and opposite vectors give +180, not -180.
    EXPECT_NEAR(Math3D::GetAngleBetweenVectors(Vector(2, 0, 0), Vector(-3, 0, 0), Vector(0, 0, 1)), 180.0f, 1e-3f);
}

}  // namespace
