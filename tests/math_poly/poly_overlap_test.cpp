// Separating-axis overlap tests, moving tests and the shortest push.

#include <vector>

#include "poly_support.h"

namespace {

using namespace poly_test;

TEST_F(PolyTest, FindIntervalForms) {
    Poly p;
    Fill(p, {{1, 2}, {3, -1}, {0, 0}, {2, 5}});
    EXPECT_EQ(p.FindInterval(KespPoint(1, 0)), KespPoint(0, 3));
    EXPECT_EQ(p.FindInterval(KespPoint(1, 1)), KespPoint(0, 7));
    EXPECT_EQ(p.FindInterval(KespPoint(1, 0), KespPoint(2, 9)), KespPoint(0, 5));    // upper end grows
    EXPECT_EQ(p.FindInterval(KespPoint(1, 0), KespPoint(-2, 9)), KespPoint(-2, 3));  // lower end moves
    EXPECT_EQ(p.FindInterval(KespPoint(0, 1), KespPoint(5, 0)), KespPoint(-1, 5));   // s = 0: the upper end, by 0

    KespPoint raw[] = {{4, 4}, {-1, 6}};
    EXPECT_EQ(Poly::FindInterval(raw, 2, KespPoint(0, -1)), KespPoint(-6, -4));
    EXPECT_EQ(Poly::FindInterval(raw, 2, KespPoint(0, -1), KespPoint(0, 1)), KespPoint(-7, -4));
    EXPECT_EQ(Poly::FindInterval(raw, 0, KespPoint(1, 0)), KespPoint(0, 0));  // no points

    Poly::SubPoly piece;
    int indices[] = {3, 1};
    piece.mPoints = p.mPoints;
    piece.mIndices = indices;
    piece.mCount = 2;
    EXPECT_EQ(Poly::FindInterval(&piece, KespPoint(0, 1)), KespPoint(-1, 5));
    EXPECT_EQ(Poly::FindInterval(&piece, KespPoint(0, 1), KespPoint(0, 2)), KespPoint(-1, 7));
    piece.mIndices = nullptr;  // not owned here

    Poly empty;
    EXPECT_EQ(empty.FindInterval(KespPoint(1, 0)), KespPoint(0, 0));
}

TEST_F(PolyTest, StaticTestOfTwoRings) {
    struct Row {
        float x2;  // left side of the second 2 x 2 square
        bool meet;
    };
    const Row rows[] = {{2.0f, true}, {2.001f, false}, {1.0f, true}, {-2.0f, true}, {-2.001f, false}};
    for (const Row& r : rows) {
        Poly a, b;
        Square(a, 0, 0, 2);
        Square(b, r.x2, 0, 2);
        EXPECT_EQ(a.Intersects(&b), r.meet) << r.x2;
        EXPECT_EQ(b.Intersects(&a), r.meet) << r.x2;
    }
}

TEST_F(PolyTest, SlantedEdgeSeparatesOverlappingBoxes) {
    Poly tri, box;
    Fill(tri, {{0, 0}, {4, 0}, {0, 4}});
    Square(box, 3, 3, 2);
    EXPECT_TRUE(tri.GetBoundingRect().Intersects(3, 3, 2, 2));
    EXPECT_FALSE(tri.Intersects(&box));
    // The separating axis is the normal of the slanted edge (edge 2).
    KespPoint e(tri.mPoints[1].x - tri.mPoints[2].x, tri.mPoints[1].y - tri.mPoints[2].y);
    KespPoint axis(-e.y, e.x);
    KespPoint ia = tri.FindInterval(axis), ib = box.FindInterval(axis);
    EXPECT_TRUE(ib.x > ia.y || ia.x > ib.y);
    box.Translate(-0.5f, -0.5f);  // (2.5, 2.5) lies on the far side of x + y = 4 still
    EXPECT_FALSE(tri.Intersects(&box));
    box.Translate(-0.5f, -0.5f);  // the corner (2, 2) touches the edge
    EXPECT_TRUE(tri.Intersects(&box));
}

TEST_F(PolyTest, TestsReadThePlacedPoints) {
    Poly a, b;
    Square(a, 0, 0, 2);
    Square(b, 0, 0, 2);
    b.Transform(KespPoint(10, 0), 0, 1);
    EXPECT_FALSE(a.Intersects(&b));
    b.Transform(KespPoint(1, 1), 0, 1);
    EXPECT_TRUE(a.Intersects(&b));
}

TEST_F(PolyTest, PiecesSeeIntoTheNotchOfAConcaveRing) {
    Poly ell, box;
    Fill(ell, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    Square(box, 1.2f, 1.2f, 0.6f);
    EXPECT_TRUE(ell.Intersects(&box));  // without pieces the ring counts as convex
    ell.Decompose();
    ASSERT_NE(ell.mSubPolys, nullptr);
    EXPECT_FALSE(ell.Intersects(&box));
    EXPECT_FALSE(box.Intersects(&ell));
    box.Triangulate();
    EXPECT_FALSE(ell.Intersects(&box));  // both sides in pieces
    EXPECT_FALSE(ell.mSubPolys->Intersects(box.mSubPolys));
    box.Translate(-0.3f, 0);
    EXPECT_TRUE(ell.Intersects(&box));
    EXPECT_TRUE(box.Intersects(&ell));
    EXPECT_TRUE(ell.mSubPolys->Intersects(box.mSubPolys));
    EXPECT_TRUE(ell.Intersects(box.mSubPolys));

    Poly::SubPolyList none(&box);
    EXPECT_FALSE(ell.Intersects(&none));
    EXPECT_FALSE(none.Intersects(ell.mSubPolys));
    EXPECT_FALSE(ell.mSubPolys->Intersects(&none));
    EXPECT_FALSE(ell.WillIntersect(&none, KespPoint(1, 1)));
}

TEST_F(PolyTest, PieceWithoutPointsMeetsNothing) {
    Poly a;
    Square(a, 0, 0, 2);
    Poly::SubPoly empty;
    empty.mPoints = a.mPoints;
    EXPECT_FALSE(a.Intersects(&empty));
    EXPECT_FALSE(a.WillIntersect(&empty, KespPoint(1, 0)));
    EXPECT_FALSE(empty.Intersects(&empty));
    Poly none;
    a.Triangulate();
    EXPECT_FALSE(none.Intersects(a.mSubPolys->mItems[0]));
}

// The moving square (0, 0)-(2, 2) and the square (4, 0)-(6, 2) standing still,
// as whole rings and with pieces on either side.
TEST_F(PolyTest, MovingTestsCountOnlyTheRelativeMotion) {
    struct Row {
        KespPoint moveA, moveB;
        bool meet;
    };
    const Row rows[] = {
        {{3, 0}, {0, 0}, true},
        {{1, 0}, {0, 0}, false},
        {{0, 0}, {-3, 0}, true},
        {{2, 0}, {0, 0}, true},
        {{1.99f, 0}, {0, 0}, false},
        {{-3, 0}, {0, 0}, false},
        {{3, 3}, {0, 0}, true},
        {{0, 3}, {0, 0}, false},
        // Passes below the corner (4, 2), yet the swept shadows overlap on every
        // edge axis: only those axes are tested.
        {{3, 4}, {0, 0}, true},
        {{10, 0}, {0, 0}, true},  // passes through: the swept shadow still overlaps
    };
    for (int pieces = 0; pieces < 4; ++pieces) {
        for (const Row& r : rows) {
            Poly a, b;
            Square(a, 0, 0, 2);
            Square(b, 4, 0, 2);
            if (pieces & 1) a.Triangulate();
            if (pieces & 2) b.Triangulate();
            EXPECT_EQ(a.WillIntersect(&b, r.moveA, r.moveB), r.meet)
                << "pieces " << pieces << " move " << r.moveA.x << "," << r.moveA.y;
            EXPECT_EQ(b.WillIntersect(&a, r.moveB, r.moveA), r.meet) << "pieces " << pieces << " reversed";
        }
    }
}

TEST_F(PolyTest, PieceMovingTests) {
    Poly a, b;
    Square(a, 0, 0, 2);
    Square(b, 4, 0, 2);
    a.Triangulate();
    b.Triangulate();
    Poly::SubPoly* pa = a.mSubPolys->mItems[1];  // (1, 2, 3): the right half of a
    Poly::SubPoly* pb = b.mSubPolys->mItems[0];  // (3, 0, 1): the upper left half of b
    EXPECT_TRUE(pa->WillIntersect(pb, KespPoint(2, 0)));
    EXPECT_FALSE(pa->WillIntersect(pb, KespPoint(1.9f, 0)));
    EXPECT_FALSE(pa->WillIntersect(pb, KespPoint(0, 0)));
    EXPECT_TRUE(a.WillIntersect(pb, KespPoint(2, 0)));
    EXPECT_TRUE(a.WillIntersect(b.mSubPolys, KespPoint(2, 0)));
    EXPECT_FALSE(a.WillIntersect(b.mSubPolys, KespPoint(0, 2)));
    EXPECT_TRUE(a.mSubPolys->WillIntersect(b.mSubPolys, KespPoint(2, 0)));
    EXPECT_FALSE(a.mSubPolys->WillIntersect(b.mSubPolys, KespPoint(-5, 0)));
}

TEST_F(PolyTest, ShortestPush) {
    struct Row {
        float bx;              // left side of the second 2 x 2 square
        KespPoint posA, posB;  // positions
        KespPoint moveA;
        bool meet;
        KespPoint push;
    };
    const Row rows[] = {
        {1.5f, {1, 1}, {2.5f, 1}, {0, 0}, true, {-0.5f, 0}},
        {1.5f, {2.5f, 1}, {1, 1}, {0, 0}, true, {0.5f, 0}},   // positions exchanged
        {2.0f, {1, 1}, {3, 1}, {0, 0}, true, {0, 0}},         // touching
        {2.5f, {1, 1}, {3.5f, 1}, {0, 0}, false, {9, 9}},     // apart: push untouched
        {2.5f, {1, 1}, {3.5f, 1}, {1, 0}, true, {-0.5f, 0}},  // the motion closes the gap
        {0.0f, {1, 1}, {1, 1}, {0, 0}, true, {-2, 0}},        // the same place: the first axis wins
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        Poly a, b;
        Square(a, 0, 0, 2);
        Square(b, r.bx, 0, 2);
        a.mPosition = r.posA;
        b.mPosition = r.posB;
        KespPoint push(9, 9);
        EXPECT_EQ(a.WillIntersect(&b, &push, r.moveA, KespPoint(0, 0)), r.meet) << "row " << i;
        EXPECT_EQ(push, r.push) << "row " << i << ": " << push.x << "," << push.y;
        EXPECT_EQ(a.WillIntersect(&b, nullptr, r.moveA, KespPoint(0, 0)), r.meet) << "row " << i;
    }
}

TEST_F(PolyTest, PushUsesUnitNormals) {
    // A triangle with a slanted edge: the depth is measured in units, not edge lengths.
    Poly a, b;
    Fill(a, {{0, 0}, {4, 0}, {0, 4}});
    Square(b, 1.5f, 1.5f, 4);
    a.mPosition = KespPoint(1, 1);
    b.mPosition = KespPoint(3.5f, 3.5f);
    KespPoint push;
    ASSERT_TRUE(a.WillIntersect(&b, &push, KespPoint(0, 0), KespPoint(0, 0)));
    // Overlap along (1, 1)/sqrt 2 of (4 - 3) / sqrt 2, pushed towards a.
    EXPECT_NEAR(push.x, -0.5f, 1e-6f);
    EXPECT_NEAR(push.y, -0.5f, 1e-6f);
}

TEST_F(PolyTest, RectangleTest) {
    Poly p;
    Fill(p, {{0, 0}, {4, 0}, {0, 4}});
    struct Row {
        float x, y, w, h;
        bool meet;
    };
    const Row rows[] = {
        {4, -1, 1, 1, true},       // touches the vertex (4, 0)
        {0.5f, 0.5f, 1, 1, true},  // wholly inside
        {-1, -1, 10, 10, true},    // holds the ring
        {3, 3, 2, 2, false},       // only the slanted edge separates
        {2, 2, 1, 1, true},        // touches the slanted edge
        {5, 0, 1, 1, false},      {0, -2, 1, 1.999f, false}, {-1.5f, 1, 1.5f, 1, true},
    };
    for (const Row& r : rows) EXPECT_EQ(p.Intersects(r.x, r.y, r.w, r.h), r.meet) << r.x << "," << r.y;
    p.Triangulate();  // the pieces are not used
    EXPECT_FALSE(p.Intersects(3.0f, 3.0f, 2.0f, 2.0f));
}

TEST_F(PolyTest, OnePointAndEmptyPolygons) {
    Poly one, square, empty;
    one.AddPoint(1, 1);
    Square(square, 0, 0, 2);
    EXPECT_FALSE(one.Intersects(&square));
    EXPECT_FALSE(square.Intersects(&one));
    EXPECT_FALSE(one.WillIntersect(&square, KespPoint(0, 0), KespPoint(0, 0)));
    KespPoint push(7, 7);
    EXPECT_FALSE(one.WillIntersect(&square, &push, KespPoint(0, 0), KespPoint(0, 0)));
    EXPECT_EQ(push, KespPoint(7, 7));
    // One point against a rectangle: whether it lies in the closed rectangle.
    EXPECT_TRUE(one.Intersects(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(one.Intersects(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(one.Intersects(1.01f, 0.0f, 1.0f, 2.0f));
    EXPECT_FALSE(one.Intersects(0.0f, 1.01f, 2.0f, 1.0f));
    EXPECT_FALSE(empty.Intersects(0.0f, 0.0f, 5.0f, 5.0f));
    EXPECT_FALSE(empty.Intersects(&square));
    EXPECT_FALSE(square.Intersects(static_cast<Poly*>(nullptr)));
}

}  // namespace
