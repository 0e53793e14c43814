// The polygon ring: building, placing, bounds, measures, shape tests, drawing.
// Bit-exact values come from tools/poly_model.py.

#include <cmath>
#include <limits>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/math/kesp_matrix.h"
#include "poly_support.h"

namespace {

using namespace poly_test;

// Takes the result once into a local, so a call with side effects runs a single time, then
// compares both coordinates with exact float equality. EXPECT rather than ASSERT lets a wrong x
// still report y, and the loop wrapper makes the macro one statement, so it can be the body of a
// for without braces.
#define EXPECT_POINT(actual, ex, ey)                           \
    do {                                                       \
        KespPoint _p = (actual);                               \
        EXPECT_EQ(_p.x, ex) << "x of " << _p.x << "," << _p.y; \
        EXPECT_EQ(_p.y, ey) << "y of " << _p.x << "," << _p.y; \
    } while (0)

// Compares the four fields exactly after a single evaluation, which matters because
// GetBoundingRect fills a cache as it answers.
#define EXPECT_RECT(actual, ex, ey, ew, eh) \
    do {                                    \
        KespRect _r = (actual);             \
        EXPECT_EQ(_r.x, ex);                \
        EXPECT_EQ(_r.y, ey);                \
        EXPECT_EQ(_r.w, ew);                \
        EXPECT_EQ(_r.h, eh);                \
    } while (0)

// ---------------------------------------------------------------------------
// Building the ring

TEST_F(PolyTest, CapacityGrowsByTwiceThecountPlusThree) {
    struct Row {
        int added;
        int capacity;
    };
    // Growth happens when a point no longer fits, to twice the current count plus three: 0 gives
    // 3, 3 gives 9, 9 gives 21, 21 gives 45. The rows sit on either side of each step, so growing
    // one point early or late fails.
    const Row rows[] = {{0, 0}, {1, 3}, {3, 3}, {4, 9}, {9, 9}, {10, 21}, {21, 21}, {22, 45}};
    for (const Row& r : rows) {
        // A new polygon for each row, because the capacity depends on how the ring was built up.
        Poly p;
        for (int i = 0; i < r.added; ++i) p.AddPoint(static_cast<float>(i), static_cast<float>(-i));
        EXPECT_EQ(p.mCapacity, r.capacity) << r.added << " points";
        EXPECT_EQ(p.mCount, r.added);
        // Reads back all points after the last growth, so a copy that loses or reorders points
        // while reallocating shows up in either array.
        for (int i = 0; i < r.added; ++i) {
            EXPECT_EQ(p.mBasePoints[i], KespPoint(static_cast<float>(i), static_cast<float>(-i)));
            EXPECT_EQ(p.mPoints[i], p.mBasePoints[i]);
        }
    }
}

// The comparison has no tolerance and needs both coordinates to match: the neighbouring float of 3
// makes a new point, and so does a y one step below 2 beside an equal x.
TEST_F(PolyTest, AddUniquePointComparesExactly) {
    Poly p;
    Fill(p, {{1, 2}, {3, 4}});
    p.AddUniquePoint(3, 4);
    EXPECT_EQ(p.mCount, 2);
    p.AddUniquePoint(std::nextafter(3.0f, 4.0f), 4);
    EXPECT_EQ(p.mCount, 3);
    p.AddUniquePoint(1, std::nextafter(2.0f, 0.0f));
    EXPECT_EQ(p.mCount, 4);
    float nan = std::numeric_limits<float>::quiet_NaN();
    p.AddUniquePoint(nan, 0);
    p.AddUniquePoint(nan, 0);  // a NaN equals nothing, not even itself
    EXPECT_EQ(p.mCount, 6);
}

TEST_F(PolyTest, SizeKeepsPointsAndNeverCutsBelowCount) {
    Poly p;
    Fill(p, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    p.Size(2);  // would cut live points: raised to the count
    EXPECT_EQ(p.mCapacity, 4);
    EXPECT_EQ(p.mCount, 4);
    EXPECT_EQ(p.mPoints[3], KespPoint(4, 4));
    p.Size(7);
    EXPECT_EQ(p.mCapacity, 7);
    // Index 6 lies past the count of 4 but inside the capacity of 7, so the read is within the
    // array.
    EXPECT_EQ(p.mBasePoints[6], KespPoint(0, 0));  // zero-filled
    EXPECT_EQ(p.mBasePoints[2], KespPoint(3, 3));
    // Tidy drops the spare room, bringing the capacity from 7 back to the count of 4 with the
    // points kept.
    p.Tidy();
    EXPECT_EQ(p.mCapacity, 4);
    EXPECT_EQ(p.mPoints[0], KespPoint(1, 1));
}

TEST_F(PolyTest, NewAndClearedPolygons) {
    Poly fresh;
    Poly cleared;
    Fill(cleared, {{1, 1}, {5, 1}, {5, 4}});
    cleared.mPivot = KespPoint(7, 8);
    // The position becomes pivot plus offset, (7, 8) + (1, 2) = (8, 10). Clear later resets the
    // offset but not this sum.
    cleared.Transform(KespPoint(1, 2), 0, 1);
    cleared.Clear();
    EXPECT_EQ(cleared.mCount, 0);
    EXPECT_EQ(cleared.mCapacity, 0);
    EXPECT_EQ(cleared.mOffset, KespPoint(0, 0));
    EXPECT_EQ(cleared.mPivot, KespPoint(7, 8));  // pivot and position stay
    EXPECT_EQ(cleared.mPosition, KespPoint(8, 10));
    // Both polygons have no points, so they must give the same answers. The bounds were not asked
    // for before Clear, so the cleared polygon also still holds the width of -1 that marks them as
    // not computed.
    for (Poly* p : {&fresh, &cleared}) {
        EXPECT_RECT(p->GetBoundingRect(), 0.0f, 0.0f, -1.0f, -1.0f);
        EXPECT_EQ(p->GetBoundingRadius(), 0.0f);
        EXPECT_RECT(p->GetBoundingBox(), 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(p->IsClockwise());
        EXPECT_TRUE(p->IsConvex());
        EXPECT_TRUE(p->IsSimple());
        EXPECT_EQ(p->GetArea(), 0.0f);
        EXPECT_EQ(p->GetInertia(), 0.0f);
        EXPECT_FALSE(p->Intersects(0.0f, 0.0f));
    }
    // One point gives a rectangle of zero size at that point. Its width of 0 differs from the -1
    // marker, so it counts as a computed result.
    fresh.AddPoint(2, 3);  // later calls recompute
    EXPECT_RECT(fresh.GetBoundingRect(), 2.0f, 3.0f, 0.0f, 0.0f);
}

TEST_F(PolyTest, BoundsCacheFollowsChanges) {
    Poly p;
    Fill(p, {{1, 2}, {4, -1}, {3, 5}});
    // x runs from 1 to 4 and y from -1 to 5, hence a width of 3 and a height of 6.
    EXPECT_RECT(p.GetBoundingRect(), 1.0f, -1.0f, 3.0f, 6.0f);
    EXPECT_EQ(p.mBounds.w, 3.0f);  // cached
    p.Translate(1, 1);
    // A change to the ring must put the width back to -1. Otherwise the next query would return
    // the old rectangle.
    EXPECT_EQ(p.mBounds.w, -1.0f);
    EXPECT_RECT(p.GetBoundingRect(), 2.0f, 0.0f, 3.0f, 6.0f);
    // After the translation the base ring spans (2, 0) to (5, 6). Scaling by 2 and adding (10, 0)
    // gives (14, 0) to (20, 12).
    p.Transform(KespPoint(10, 0), 0, 2);
    EXPECT_EQ(p.mBounds.w, -1.0f);
    EXPECT_RECT(p.GetBoundingRect(), 14.0f, 0.0f, 6.0f, 12.0f);
    p.Clear();  // the cache is kept as it was
    EXPECT_RECT(p.GetBoundingRect(), 14.0f, 0.0f, 6.0f, 12.0f);
}

// The radius is the distance from the pivot to the farthest point, and the box is the square of
// that half-width around the pivot, so it can be much larger than the tight bounds.
TEST_F(PolyTest, BoundingRadiusAndBoxAboutThePivot) {
    Poly p;
    Fill(p, {{3, 4}, {-1, 0}, {0, 2}});
    EXPECT_EQ(p.GetBoundingRadius(), 5.0f);
    EXPECT_RECT(p.GetBoundingBox(), -5.0f, -5.0f, 10.0f, 10.0f);
    // The pivot is written directly, with no call to announce it, and the next query must already
    // use it: (3, 4) - (-1, 1) = (4, 3), length 5, so the box starts at (-1 - 5, 1 - 5).
    p.mPivot = KespPoint(-1, 1);
    EXPECT_EQ(p.GetBoundingRadius(), 5.0f);  // from (-1, 1) to (3, 4)
    EXPECT_RECT(p.GetBoundingBox(), -6.0f, -4.0f, 10.0f, 10.0f);
}

TEST_F(PolyTest, MakeRegularStartsUpAndTurnsClockwise) {
    Poly p;
    p.MakeRegular(KespPoint(0, 0), 4, 10);
    ASSERT_EQ(p.mCount, 4);
    // The storage is sized to the vertex count itself; adding four points one at a time would
    // leave a capacity of 9.
    EXPECT_EQ(p.mCapacity, 4);
    // Ideally these are (0, -10), (10, 0), (0, 10) and (-10, 0). The tiny remainders in place of
    // zero come from single-precision angles, and the hex literals pin them to the bit, so a
    // change in the order of the arithmetic can fail here.
    const KespPoint four[] = {
        {0.0f, -10.0f}, {10.0f, -0x1.955386p-21f}, {0x1.955386p-20f, 10.0f}, {-10.0f, -0x1.0015bap-23f}};
    for (int i = 0; i < 4; ++i) EXPECT_POINT(p.mPoints[i], four[i].x, four[i].y);

    p.MakeRegular(KespPoint(3, -2), 6, 2.5f);
    ASSERT_EQ(p.mCount, 6);
    const KespPoint six[] = {
        {3.0f, -4.5f},          {0x1.4a9066p+2f, -3.25f},          {0x1.4a9068p+2f, -0x1.80000cp-1f},
        {0x1.800004p+1f, 0.5f}, {0x1.ab7ce0p-1f, -0x1.7fffe8p-1f}, {0x1.ab7cb0p-1f, -0x1.9ffff4p+1f}};
    for (int i = 0; i < 6; ++i) EXPECT_POINT(p.mBasePoints[i], six[i].x, six[i].y);
    EXPECT_TRUE(p.IsClockwise());

    // A count of zero or less empties the polygon, including the six points and the storage left
    // from the call before.
    for (int n : {0, -3}) {
        p.MakeRegular(KespPoint(1, 1), n, 5);
        EXPECT_EQ(p.mCount, 0);
        EXPECT_EQ(p.mCapacity, 0);
    }
    // A single vertex lies straight above the centre: (1, 1 - 5) = (1, -4).
    p.MakeRegular(KespPoint(1, 1), 1, 5);
    ASSERT_EQ(p.mCount, 1);
    EXPECT_POINT(p.mPoints[0], 1.0f, -4.0f);
}

TEST_F(PolyTest, ReverseDirectionTouchesOnlyTheBasePoints) {
    // A clockwise square with a point in the middle of its top side.
    Poly p;
    Fill(p, {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_TRUE(p.IsClockwise());
    EXPECT_TRUE(p.IsConvex());  // the straight corner counts as clockwise
    // From here the two arrays disagree: IsClockwise reads the placed points and IsConvex the base
    // points, so the checks below tell which array each method uses.
    p.ReverseDirection();
    EXPECT_EQ(p.mBasePoints[0], KespPoint(0, 2));
    EXPECT_EQ(p.mBasePoints[4], KespPoint(0, 0));
    EXPECT_EQ(p.mPoints[0], KespPoint(0, 0));
    EXPECT_TRUE(p.IsClockwise());  // placed points still in the old order
    // A counter-clockwise ring can be convex, but here the straight corner at (1, 0) still counts
    // as clockwise while the other corners turn the other way, and mixed turns mean not convex.
    EXPECT_FALSE(p.IsConvex());    // the base ring now runs counter-clockwise
    // Even a transform that moves nothing rebuilds the placed points from the base ring, which is
    // how the reversal reaches them.
    p.Transform(KespPoint(0, 0), 0, 1);
    EXPECT_FALSE(p.IsClockwise());
}

// ---------------------------------------------------------------------------
// Placing

TEST_F(PolyTest, TransformByAngleTurnsClockwiseOnTheScreen) {
    Poly p;
    p.AddPoint(1, 0);
    // With y pointing down, a quarter turn takes (1, 0) to (0, 1); adding (5, 5) gives (5, 6).
    p.Transform(KespPoint(5, 5), 90, 1);
    EXPECT_POINT(p.mPoints[0], 5.0f, 6.0f);
    EXPECT_EQ(p.mBasePoints[0], KespPoint(1, 0));
    EXPECT_EQ(p.mOffset, KespPoint(5, 5));
    EXPECT_EQ(p.mPosition, KespPoint(5, 5));

    Poly q;
    Fill(q, {{3, 1}, {4, 5}});
    q.mPivot = KespPoint(1, 1);
    // The pivot is subtracted first, then the point is scaled and turned, then the position (1, 1)
    // + (1, 2) is added. For (3, 1): (2, 0), scaled (4, 0), turned by 30 degrees about (3.464, 2),
    // placed at about (5.464, 5).
    q.Transform(KespPoint(1, 2), 30, 2);
    EXPECT_EQ(q.mPosition, KespPoint(2, 3));
    EXPECT_POINT(q.mPoints[0], 0x1.5db3d8p+2f, 5.0f);
    EXPECT_POINT(q.mPoints[1], 0x1.991b8ap+1f, 0x1.9db3d8p+3f);
}

TEST_F(PolyTest, TransformByMatrixUsesTheTranslationRow) {
    Poly p;
    Fill(p, {{2, 3}, {1, 1}});
    p.mPivot = KespPoint(1, 1);
    Matrix m;
    m.mData.m[0][0] = 2;
    m.mData.m[0][1] = 1;
    m.mData.m[1][0] = -1;
    m.mData.m[1][1] = 3;
    m.mData.m[3][0] = 4;
    m.mData.m[3][1] = 5;
    m.mData.m[2][0] = 100;  // the z row plays no part
    // Points act as row vectors relative to the pivot. (2, 3) becomes (1, 2), so x = 1 * 2 + 2 *
    // -1 = 0 and y = 1 * 1 + 2 * 3 = 7. The position is the pivot plus row 3, (5, 6), which gives
    // (5, 13).
    p.Transform(m);
    EXPECT_EQ(p.mPosition, KespPoint(5, 6));
    EXPECT_POINT(p.mPoints[0], 5.0f, 13.0f);
    EXPECT_POINT(p.mPoints[1], 5.0f, 6.0f);
    // The matrix form sets the position but leaves the offset alone, unlike the angle form, which
    // stores the offset it is given.
    EXPECT_EQ(p.mOffset, KespPoint(0, 0));
}

TEST_F(PolyTest, TranslateInflateAndCenterMoveBothArrays) {
    Poly p;
    Fill(p, {{2, 0}, {0, 0}, {3, 4}});
    p.Transform(KespPoint(10, 0), 0, 1);
    // The same step is added to the base and the placed points, so the earlier offset of 10
    // between them stays. The pivot does not move along.
    p.Translate(1, -1);
    EXPECT_EQ(p.mBasePoints[0], KespPoint(3, -1));
    EXPECT_EQ(p.mPoints[0], KespPoint(13, -1));
    EXPECT_EQ(p.mPivot, KespPoint(0, 0));

    Poly q;
    Fill(q, {{2, 0}, {0, 0}, {3, 4}, {-3, -4}});
    // Each point moves 5 units along its own direction from the centre: (3, 4) has length 5 and
    // goes to length 10, (6, 8). A point on the centre has no direction to move in.
    q.Inflate(KespPoint(0, 0), 5);
    EXPECT_EQ(q.mBasePoints[0], KespPoint(7, 0));
    EXPECT_EQ(q.mBasePoints[1], KespPoint(0, 0));  // on the centre: stays
    EXPECT_EQ(q.mBasePoints[2], KespPoint(6, 8));
    EXPECT_EQ(q.mPoints[3], KespPoint(-6, -8));
    // A negative amount pulls points inwards, here from length 7 to length 6.
    q.Inflate(KespPoint(0, 0), -1);
    EXPECT_EQ(q.mPoints[0], KespPoint(6, 0));

    Poly r;
    Square(r, 0, 0, 2);
    // Center returns the centroid and moves the pivot and the position onto it; the ring itself is
    // moved by CenterAt below.
    EXPECT_EQ(r.Center(), KespPoint(1, 1));
    EXPECT_EQ(r.mPivot, KespPoint(1, 1));
    EXPECT_EQ(r.mPosition, KespPoint(1, 1));
    // The centre goes from (1, 1) to (10, 20), so each point shifts by (9, 19): (0, 0) to (9, 19)
    // and (2, 2) to (11, 21).
    r.CenterAt(KespPoint(10, 20));
    EXPECT_EQ(r.mBasePoints[0], KespPoint(9, 19));
    EXPECT_EQ(r.mPoints[2], KespPoint(11, 21));
    EXPECT_EQ(r.mPivot, KespPoint(10, 20));
    EXPECT_EQ(r.GetCentroid(), KespPoint(10, 20));
}

// ---------------------------------------------------------------------------
// Measures

TEST_F(PolyTest, CentroidOfTheBaseRingPlusTheOffset) {
    struct Row {
        std::vector<KespPoint> ring;
        KespPoint offset;
        KespPoint expected;
    };
    // In the flat row the area weighting would divide by zero, so the plain mean is used: (0 + 1 +
    // 5) / 3 = 2 in both coordinates, plus the offset (1, 0). A ring without points returns just
    // the offset.
    const Row rows[] = {
        {{{0, 0}, {5, 0}, {4, 3}, {0.5f, 2}}, {1, 1}, {0x1.c5f418p+1f, 0x1.19cc68p+1f}},
        {{{0.1f, 0.2f}, {3.3f, 0.7f}, {2.9f, 4.1f}}, {0, 0}, {0x1.0ccccc0p+1f, 0x1.aaaaacp+0f}},
        // Either orientation gives the same point.
        {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {0, 0}, {1, 1}},
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {-1, 3}, {0, 4}},
        // Zero area: the mean of the points (never a division by zero).
        {{{0, 0}, {1, 1}, {5, 5}}, {1, 0}, {3, 2}},
        {{{4, 4}}, {0, 0}, {4, 4}},
        {{}, {2, -3}, {2, -3}},
    };
    for (const Row& r : rows) {
        Poly p;
        Fill(p, r.ring);
        if (r.offset != KespPoint(0, 0)) p.Transform(r.offset, 0, 1);
        EXPECT_POINT(p.GetCentroid(), r.expected.x, r.expected.y);
    }
}

TEST_F(PolyTest, AreaAndInertiaTakeTheAbsoluteSignedSum) {
    struct Row {
        std::vector<KespPoint> ring;
        float area;
        float inertia;
    };
    // For the first square the edge cross products are -2, 6, 6 and -2. Their sum of 8 halves to
    // 4, so the absolute value belongs after the sum.
    const Row rows[] = {
        // Away from the origin: the true area (a per-edge absolute value would give 8).
        {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 4.0f, 0x1.155556p+5f},
        {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 4.0f, 0x1.555556p+1f},
        {{{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, 4.0f, 0x1.555556p+1f},
        {{{0, 0}, {4, 0}, {0, 3}}, 6.0f, 25.0f},
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0.0f, 0x1.555556p+1f},  // the halves of a bowtie cancel in area only
    };
    for (const Row& r : rows) {
        Poly p;
        Fill(p, r.ring);
        EXPECT_EQ(p.GetArea(), r.area);
        // The inertia is taken about the origin with a density of 1. The bowtie's edge terms come
        // to -16/3 and +8/3, leaving 8/3 in absolute value, although its cross products of -4 and
        // 4 cancel in the area.
        EXPECT_EQ(p.GetInertia(), r.inertia);
    }
    Poly moved;
    Fill(moved, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    // Moving the centre to (2, 2) adds area times squared distance, 4 * 8 = 32, to the 8/3 about
    // the centre. The area does not change.
    moved.Transform(KespPoint(2, 2), 0, 1);  // placed points are measured
    EXPECT_EQ(moved.GetArea(), 4.0f);
    EXPECT_EQ(moved.GetInertia(), 0x1.155556p+5f);
}

// ---------------------------------------------------------------------------
// Shape tests

TEST_F(PolyTest, ThreePointClockwise) {
    struct Row {
        KespPoint a, b, c;
        bool clockwise;
    };
    // A turn of exactly zero counts as clockwise, whether the points lie on a line, double back or
    // coincide. The convexity test for rings with straight corners depends on this.
    const Row rows[] = {
        {{0, 0}, {1, 0}, {1, 1}, true}, {{1, 1}, {1, 0}, {0, 0}, false}, {{0, 0}, {1, 1}, {2, 2}, true},
        {{0, 0}, {1, 1}, {0, 0}, true}, {{0, 0}, {0, 1}, {1, 1}, false}, {{5, 5}, {5, 5}, {5, 5}, true},
    };
    for (const Row& r : rows) EXPECT_EQ(Poly::IsClockwise(r.a, r.b, r.c), r.clockwise);
}

TEST_F(PolyTest, RingOrientationConvexityAndSimplicity) {
    struct Row {
        std::vector<KespPoint> ring;
        bool clockwise, convex, simple;
    };
    const std::vector<KespPoint> flatSide = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<KespPoint> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // Convex means that the corners all turn one way, in either direction. A straight corner
    // counts as clockwise, so flatSide is convex in one order and not in the other, and three
    // points on a line are convex. The ring's own IsClockwise differs here: it is false for that
    // line.
    const Row rows[] = {
        {{{0, 0}, {1, 0}, {1, 1}}, true, true, true},
        {{{0, 0}, {1, 1}, {1, 0}}, false, true, true},
        {{{0, 0}, {1, 1}, {2, 2}}, false, true, true},  // no area
        {flatSide, true, true, true},
        {Reversed(flatSide), false, false, true},
        {ell, true, false, true},
        {Reversed(ell), false, false, true},
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false, false, false},          // bowtie
        {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, -1}}, true, false, false},  // the last edge crosses the first
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}}, true, false, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        Poly p;
        Fill(p, rows[i].ring);
        EXPECT_EQ(p.IsClockwise(), rows[i].clockwise) << "row " << i;
        EXPECT_EQ(p.IsConvex(), rows[i].convex) << "row " << i;
        EXPECT_EQ(p.IsSimple(), rows[i].simple) << "row " << i;
    }
}

TEST_F(PolyTest, SegmentsIntersect) {
    struct Row {
        KespPoint a, b, c, d;
        bool meet;
    };
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Segments are closed, so touching counts as meeting. Where the lines cross outside a segment
    // there is no hit: (0, 0)-(1, 1) and (3, 0)-(2, 1) have lines that cross at (1.5, 1.5), past
    // the ends of both. Collinear pairs need their own overlap test, tried along x and along y.
    const Row rows[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},     // crossing
        {{0, 0}, {1, 0}, {1, 0}, {1, 5}, true},     // touching at an end point
        {{0, 0}, {1, 0}, {2, 0}, {2, 5}, false},    // the line of cd passes beyond b
        {{0, 0}, {4, 0}, {2, 0}, {2, 3}, true},     // T: c on ab
        {{2, 0}, {2, 3}, {0, 0}, {4, 0}, true},     // T the other way round
        {{0, 0}, {4, 0}, {2, 3}, {2, 0}, true},     // d on ab
        {{0, 0}, {3, 0}, {2, 0}, {5, 0}, true},     // collinear, overlapping
        {{0, 0}, {2, 0}, {3, 0}, {5, 0}, false},    // collinear, apart
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},    // parallel
        {{0, 0}, {0, 3}, {0, 2}, {0, 5}, true},     // vertical collinear, overlapping
        {{0, 0}, {0, 1}, {0, 2}, {0, 5}, false},    // vertical collinear, apart
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, false},    // apart, not parallel
        {{0, 0}, {2, 2}, {nan, 0}, {2, 0}, false},  // NaN counts as a side
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(Poly::SegmentsIntersect(r.a, r.b, r.c, r.d), r.meet) << "row " << i;
    }
}

TEST_F(PolyTest, PointInsideByTheCrossingRule) {
    Poly p;
    Square(p, 0, 0, 2);
    struct Row {
        float x, y;
        bool inside;
    };
    // The left and upper edges belong to the square, the right and lower ones do not. A point on
    // the side shared by two adjoining squares is therefore inside just one of them.
    const Row rows[] = {
        {1, 1, true},      {0, 1, true},  // left edge
        {2, 1, false},                    // right edge
        {1, 0, true},                     // upper edge
        {1, 2, false},                    // lower edge
        {-0.5f, 1, false}, {1, 3, false}, {0.001f, 1.999f, true},
    };
    for (const Row& r : rows) EXPECT_EQ(p.Intersects(r.x, r.y), r.inside) << r.x << "," << r.y;
    Poly one;
    // A ring of one point has no edge to cross, so it does not even contain its own point.
    one.AddPoint(1, 1);
    EXPECT_FALSE(one.Intersects(1.0f, 1.0f));
}

TEST_F(PolyTest, SegmentAndEllipseMeetTheEdgesOnly) {
    Poly p;
    Square(p, 0, 0, 4);
    // The placed square covers x from 10 to 14 and y from 0 to 4.
    p.Transform(KespPoint(10, 0), 0, 1);  // tests read the placed ring
    EXPECT_TRUE(p.Intersects(KespLine(KespPoint(12, 2), KespPoint(16, 2))));
    EXPECT_TRUE(p.Intersects(KespLine(KespPoint(8, 0), KespPoint(10, 0))));    // touches a corner
    EXPECT_FALSE(p.Intersects(KespLine(KespPoint(11, 1), KespPoint(13, 3))));  // wholly inside
    EXPECT_FALSE(p.Intersects(KespLine(KespPoint(2, 2), KespPoint(3, 2))));    // the base frame

    // This overload takes a centre and two radii. The ellipse reaches exactly x = 14, and the next
    // one reaches y = 4, so contact in one point is enough.
    EXPECT_TRUE(p.Intersects(KespPoint(15, 2), KespPoint(1, 1)));         // across the right edge
    EXPECT_TRUE(p.Intersects(KespPoint(12, 5), KespPoint(3, 1)));         // touches the lower edge
    EXPECT_FALSE(p.Intersects(KespPoint(12, 2), KespPoint(0.5f, 0.5f)));  // wholly inside
    EXPECT_FALSE(p.Intersects(KespPoint(20, 2), KespPoint(1, 1)));

    Poly empty;
    EXPECT_FALSE(empty.Intersects(KespLine(KespPoint(0, 0), KespPoint(1, 1))));
    EXPECT_FALSE(empty.Intersects(KespPoint(0, 0), KespPoint(1, 1)));
}

// ---------------------------------------------------------------------------
// Drawing

class DrawRecorder : public HostServices {
public:
    // Each call becomes one row, with 0 in front for a filled rectangle and 1 for a line. Keeping
    // both kinds in one list lets a test check the order between them.
    std::vector<std::vector<float>> calls;
    void GraphicsFillRect(float x, float y, float w, float h) override { calls.push_back({0, x, y, w, h}); }
    void GraphicsDrawLine(float ax, float ay, float bx, float by, float width) override {
        calls.push_back({1, ax, ay, bx, by, width});
    }
};

TEST_F(PolyTest, DrawSquaresThenEdgesClosingEdgeFirst) {
    Poly p;
    Fill(p, {{10, 20}, {30, 20}, {30, 40}});
    p.Transform(KespPoint(1, 0), 0, 1);
    DrawRecorder rec;
    {
        // rec is declared outside the block, so it outlives the host, and the host's scope has
        // ended before the calls are compared.
        ScopedHost host(&rec);
        p.Draw();
    }
    // The placed points are one unit to the right of the base ring. Each gets a 5 x 5 square
    // starting 2 units up and left, so (11, 20) gives (9, 18). The lines then run from each vertex
    // to the one before it, which puts the closing edge first.
    const std::vector<std::vector<float>> expected = {
        {0, 9, 18, 5, 5},       {0, 29, 18, 5, 5}, {0, 29, 38, 5, 5}, {1, 11, 20, 31, 40, 1},  // 0 - 2
        {1, 31, 20, 11, 20, 1},                                                                // 1 - 0
        {1, 31, 40, 31, 20, 1},                                                                // 2 - 1
    };
    EXPECT_EQ(rec.calls, expected);
}

TEST_F(PolyTest, DrawWithPiecesDrawsThePiecesInsteadOfTheRing) {
    Poly p;
    Square(p, 0, 0, 2);
    p.Triangulate();  // (3, 0, 1) and (1, 2, 3)
    DrawRecorder rec;
    {
        ScopedHost host(&rec);
        p.Draw();
    }
    // Four vertex squares, then three edges for each of the two triangles. ASSERT stops here on a
    // short list, because the next line skips four entries.
    ASSERT_EQ(rec.calls.size(), 4u + 6u);
    const std::vector<std::vector<float>> lines(rec.calls.begin() + 4, rec.calls.end());
    // Each piece is drawn like a ring, from a vertex to the one before it, so (3, 0, 1) starts
    // with the line from 3 to 1. The shared diagonal appears twice, once in each direction.
    const std::vector<std::vector<float>> expected = {
        {1, 0, 2, 2, 0, 1}, {1, 0, 0, 0, 2, 1}, {1, 2, 0, 0, 0, 1},
        {1, 2, 0, 0, 2, 1}, {1, 2, 2, 2, 0, 1}, {1, 0, 2, 2, 2, 1},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(PolyTest, PiecesFollowTheArraysWhenTheyGrow) {
    Poly p;
    Fill(p, {{0, 0}, {2, 0}, {2, 2}});  // capacity 3: the next point reallocates
    p.Triangulate();
    ASSERT_NE(p.mSubPolys, nullptr);
    // A piece keeps a pointer to its owner's placed points, not a copy. When growth replaces the
    // array, that pointer has to be renewed or the piece would read released memory.
    p.AddPoint(0, 2);
    EXPECT_EQ(p.mSubPolys->mItems[0]->mPoints, p.mPoints);
    p.Size(50);
    p.Transform(KespPoint(5, 5), 0, 1);
    KespPoint a, b, c;
    // The triangle is read through the renewed pointer and shows the new placement: base points
    // (0, 0) and (2, 2), each moved by (5, 5).
    p.GetTriangle(0, &a, &b, &c);
    EXPECT_EQ(a, KespPoint(5, 5));
    EXPECT_EQ(c, KespPoint(7, 7));
    // Shrinking from 50 to 4 replaces the arrays as well, so the same rule holds in this
    // direction.
    p.Tidy();
    EXPECT_EQ(p.mSubPolys->mItems[0]->mPoints, p.mPoints);
}

}  // namespace
