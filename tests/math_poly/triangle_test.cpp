// The plane triangle's shared-corner and containment tests and the bounding
// shapes of Triangle and Triangle3D.

#include <cmath>

#include "engine/math/kesp_line3d.h"
#include "poly_support.h"

namespace {

using namespace poly_test;

// IsSharedVertex needs one matching corner, IsSharedEdge two. Matches are exact: when 2 is moved
// by a single float step, only (0, 2) still matches, which leaves a shared vertex but no shared
// edge.
TEST_F(PolyTest, TriangleSharedCorners) {
    struct Row {
        Triangle other;
        bool vertex, edge;
        KespPoint ea, eb;  // the shared edge as this triangle's corners, in the order found
    };
    const Triangle t(KespPoint(0, 0), KespPoint(2, 0), KespPoint(0, 2));
    const Row rows[] = {
        {{{5, 5}, {6, 5}, {5, 6}}, false, false, {9, 9}, {9, 9}},
        {{{2, 0}, {3, 3}, {4, 0}}, true, false, {9, 9}, {9, 9}},
        {{{0, 2}, {3, 3}, {2, 0}}, true, true, {2, 0}, {0, 2}},  // this triangle's b before c
        {{{2, 0}, {0, 0}, {1, -1}}, true, true, {0, 0}, {2, 0}},
        {{{0, 0}, {0, 0}, {9, 9}}, true, true, {0, 0}, {0, 0}},  // one corner matching twice
        {{{0, 0}, {2, 0}, {0, 2}}, true, true, {0, 0}, {2, 0}},  // the first two matches only
        {{{std::nextafter(2.0f, 3.0f), 0}, {0, 2}, {7, 7}}, true, false, {9, 9}, {9, 9}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        Triangle me = t;
        Triangle other = rows[i].other;
        // The line starts at (9, 9) so that rows without a shared edge also prove that
        // IsSharedEdge leaves its output alone.
        KespLine out(KespPoint(9, 9), KespPoint(9, 9));
        EXPECT_EQ(me.IsSharedVertex(&other), rows[i].vertex) << "row " << i;
        EXPECT_EQ(me.IsSharedEdge(&other, &out), rows[i].edge) << "row " << i;
        EXPECT_EQ(out.a, rows[i].ea) << "row " << i;
        EXPECT_EQ(out.b, rows[i].eb) << "row " << i;
        // A null output only drops the report; the answer has to stay the same.
        EXPECT_EQ(me.IsSharedEdge(&other, nullptr), rows[i].edge) << "row " << i;
    }
    Triangle me = t;
    EXPECT_FALSE(me.IsSharedVertex(nullptr));
    EXPECT_FALSE(me.IsSharedEdge(nullptr, nullptr));
}

TEST_F(PolyTest, TriangleContainsPointAndBounds) {
    const Triangle t(KespPoint(4, 1), KespPoint(-2, 3), KespPoint(1, -5));
    EXPECT_TRUE(t.ContainsPoint(KespPoint(1, 0)));
    EXPECT_FALSE(t.ContainsPoint(KespPoint(4, 3)));
    // A corner lies on the boundary, so this ties the result to Math::IsPointInTriangle instead of
    // fixing it as inside or outside.
    EXPECT_EQ(t.ContainsPoint(KespPoint(-2, 3)), Math::IsPointInTriangle(KespPoint(-2, 3), t.a, t.b, t.c));
    // x runs from -2 to 4 and y from -5 to 3, hence the sizes 6 and 8.
    KespRect r = t.GetBoundingRect();
    EXPECT_EQ(r.x, -2.0f);
    EXPECT_EQ(r.y, -5.0f);
    EXPECT_EQ(r.w, 6.0f);
    EXPECT_EQ(r.h, 8.0f);

    // The x and y values repeat those of t, so the flat bounds must agree; z runs from -1 to 7 and
    // gives the cube its depth of 8.
    const Triangle3D s(Vector(4, 1, 7), Vector(-2, 3, -1), Vector(1, -5, 2));
    KespRect xy = s.GetBoundingXYRect();
    EXPECT_EQ(xy.x, -2.0f);
    EXPECT_EQ(xy.y, -5.0f);
    EXPECT_EQ(xy.w, 6.0f);
    EXPECT_EQ(xy.h, 8.0f);
    AABBRect box = s.GetBoundingXYRectAABB();
    EXPECT_EQ(box.x1, -2.0f);
    EXPECT_EQ(box.y1, -5.0f);
    EXPECT_EQ(box.x2, 4.0f);
    EXPECT_EQ(box.y2, 3.0f);
    CubeT<float> cube = s.GetBoundingCube();
    EXPECT_EQ(cube, CubeT<float>(-2.0f, -5.0f, -1.0f, 6.0f, 8.0f, 8.0f));

    // Three equal corners give a rectangle of zero size.
    const Triangle flat(KespPoint(1, 1), KespPoint(1, 1), KespPoint(1, 1));
    r = flat.GetBoundingRect();
    EXPECT_EQ(r.w, 0.0f);
    EXPECT_EQ(r.h, 0.0f);
}

}  // namespace
