// Ear-clipping triangulation, convex decomposition and their building blocks.

#include <vector>

#include "poly_support.h"

namespace {

using namespace poly_test;

const std::vector<KespPoint> kHexagon = {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}};
const std::vector<KespPoint> kEll = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const std::vector<KespPoint> kFlatStart = {{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
const std::vector<KespPoint> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};

TEST_F(PolyTest, TriangulateTable) {
    struct Row {
        const char* name;
        std::vector<KespPoint> ring;
        Pieces pieces;
    };
    const Row rows[] = {
        {"clockwise hexagon", kHexagon, {{5, 0, 1}, {1, 2, 3}, {3, 4, 5}, {1, 3, 5}}},
        // Counter-clockwise: the index ring starts from the last vertex.
        {"counter-clockwise hexagon", Reversed(kHexagon), {{0, 5, 4}, {4, 3, 2}, {2, 1, 0}, {4, 2, 0}}},
        {"flat corner 0", kFlatStart, {{0, 1, 2}, {2, 3, 4}, {0, 2, 4}}},
        {"square", kSquare, {{3, 0, 1}, {1, 2, 3}}},
        {"clockwise triangle", {{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}},
        {"counter-clockwise triangle", {{0, 0}, {1, 1}, {1, 0}}, {{2, 1, 0}}},
        // The last triangle is flat: (2, 0), (1, 1), (0, 2) lie on one line.
        {"ell", kEll, {{5, 0, 1}, {1, 2, 3}, {3, 4, 5}, {1, 3, 5}}},
        // No ear in a whole pass: the rest stays one piece.
        {"four equal points", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {{3, 2, 1, 0}}},
        {"too few", {{0, 0}, {1, 0}}, {}},
    };
    for (const Row& r : rows) {
        Poly p;
        Fill(p, r.ring);
        p.Triangulate();
        EXPECT_EQ(Text(PiecesOf(p)), Text(r.pieces)) << r.name;
        if (p.mSubPolys) {
            EXPECT_EQ(p.mSubPolys->mCapacity, p.mSubPolys->mCount) << r.name;
        }
    }
}

TEST_F(PolyTest, TriangulateJudgesOrientationOnPlacedAndShapeOnBasePoints) {
    Poly p;
    Fill(p, kHexagon);
    p.ReverseDirection();  // base ring now counter-clockwise, placed ring still clockwise
    p.Triangulate();
    // V = 0 .. 5 over the reversed base ring: every corner turns the wrong way.
    EXPECT_EQ(Text(PiecesOf(p)), "(0,1,2,3,4,5)");
    p.Transform(KespPoint(0, 0), 0, 1);
    p.Triangulate();
    EXPECT_EQ(Text(PiecesOf(p)), Text({{0, 5, 4}, {4, 3, 2}, {2, 1, 0}, {4, 2, 0}}));
}

TEST_F(PolyTest, TriangulateIntoShorts) {
    Poly p;
    Fill(p, kHexagon);
    Array<short> out;
    p.Triangulate(out);
    ASSERT_EQ(out.mSize, 12);
    const short expected[] = {5, 0, 1, 1, 2, 3, 3, 4, 5, 1, 3, 5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << i;

    Poly flat;  // one larger piece reports its first three numbers
    Fill(flat, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
    flat.Triangulate(out);
    ASSERT_EQ(out.mSize, 3);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[2], 2);

    Poly two;
    Fill(two, {{0, 0}, {1, 1}});
    two.Triangulate(out);
    EXPECT_EQ(out.mSize, 0);
}

TEST_F(PolyTest, TriangulateIntoShortsRefusesNumbersPastTheirRange) {
    // Equal points are cheap to clip-test: no corner is an ear.
    for (int n : {32767, 32768}) {
        Poly p;
        p.Size(n);
        for (int i = 0; i < n; ++i) p.AddPoint(3, 3);
        Array<short> out;
        p.Triangulate(out);
        if (n == 32767) {
            ASSERT_EQ(out.mSize, 3);
            EXPECT_EQ(out[0], 32766);
        } else {
            EXPECT_EQ(out.mSize, 0);
            EXPECT_NE(p.mSubPolys, nullptr);  // the pieces themselves are kept
        }
    }
}

TEST_F(PolyTest, DecomposeTable) {
    struct Row {
        const char* name;
        std::vector<KespPoint> ring;
        Pieces pieces;
    };
    const Row rows[] = {
        {"clockwise ell", kEll, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
        {"counter-clockwise ell", Reversed(kEll), {{5, 4, 3, 2}, {5, 2, 1, 0}}},
        {"convex quadrilateral", kSquare, {}},
        {"convex hexagon", kHexagon, {}},
        {"triangle", {{0, 0}, {1, 0}, {1, 1}}, {}},
        // A plus-shaped ring: the right arm is a pocket closed by 2 and 5, the run
        // 7 .. 10 an end pocket closed by 6 and 11, split again into the lower
        // part of the column and the left arm; pieces come off the stack last
        // pushed first.
        {"plus",
         {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}, {1, 1}},
         {{0, 1, 2, 5, 6, 11}, {6, 7, 8, 11}, {8, 9, 10, 11}, {2, 3, 4, 5}}},
        // An arrow head: 2 is refused (the diagonal 0-2 crosses the edge 3-4),
        // 3 accepted, the last vertex 4 refused, so the end pocket starts at
        // vertex 0 and closes with 4 - 1.
        {"arrow", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, {{0, 1, 3}, {0, 3, 4}, {1, 2, 3}}},
    };
    for (const Row& r : rows) {
        Poly p;
        Fill(p, r.ring);
        p.Decompose();
        EXPECT_EQ(Text(PiecesOf(p)), Text(r.pieces)) << r.name;
        if (p.mSubPolys) {
            EXPECT_EQ(p.mSubPolys->mCapacity, p.mSubPolys->mCount) << r.name;
        }
    }
}

TEST_F(PolyTest, DecompositionFollowsTheTransforms) {
    Poly p;
    Fill(p, kEll);
    p.Decompose();
    p.Transform(KespPoint(10, 10), 90, 1);
    ASSERT_NE(p.mSubPolys, nullptr);
    for (int k = 0; k < p.mSubPolys->mCount; ++k) EXPECT_EQ(p.mSubPolys->mItems[k]->mPoints, p.mPoints);
    KespPoint a(-1, -1), b, c;
    p.GetTriangle(1, &a, &b, &c);
    EXPECT_EQ(a, p.mPoints[0]);
    EXPECT_EQ(b, p.mPoints[3]);
    EXPECT_EQ(c, p.mPoints[4]);
    p.Untriangulate();
    EXPECT_EQ(p.mSubPolys, nullptr);
}

TEST_F(PolyTest, GetTriangleLeavesOutputsForMissingPieces) {
    Poly p;
    Fill(p, kHexagon);
    int a = -1, b = -1, c = -1;
    p.GetTriangleIndexes(0, a, b, c);  // no list yet
    EXPECT_EQ(a, -1);
    p.Triangulate();
    p.GetTriangleIndexes(3, a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 5);
    a = b = c = -1;
    p.GetTriangleIndexes(4, a, b, c);
    p.GetTriangleIndexes(-1, a, b, c);
    EXPECT_EQ(a, -1);
    KespPoint pa(9, 9);
    p.GetTriangle(7, &pa, &pa, &pa);
    EXPECT_EQ(pa, KespPoint(9, 9));
    p.GetTriangle(0, &pa, nullptr, nullptr);
    EXPECT_EQ(pa, KespPoint(-1, 1));

    Poly ell;  // a piece of two indices
    Fill(ell, kEll);
    ell.Decompose();
    Poly::SubPoly* stub = new Poly::SubPoly;
    stub->mPoints = ell.mPoints;
    stub->mIndices = new int[2]{0, 1};
    stub->mCount = 2;
    *ell.mSubPolys += stub;
    a = -1;
    ell.GetTriangleIndexes(2, a, b, c);
    EXPECT_EQ(a, -1);
}

TEST_F(PolyTest, TriangleContainsPointByCornerTurns) {
    struct Row {
        KespPoint a, b, c, p;
        bool inside;
    };
    const Row rows[] = {
        {{0, 0}, {2, 0}, {0, 2}, {1, 0}, false},  // edge of a clockwise triangle
        {{0, 0}, {0, 2}, {2, 0}, {1, 0}, true},   // edge of a counter-clockwise one
        {{0, 0}, {2, 0}, {0, 2}, {0.5f, 0.5f}, true},
        {{0, 0}, {0, 2}, {2, 0}, {0.5f, 0.5f}, true},
        {{0, 0}, {2, 0}, {0, 2}, {2, 2}, false},
        {{0, 0}, {2, 0}, {0, 2}, {0, 0}, false},  // a corner of a clockwise triangle
        {{0, 0}, {0, 2}, {2, 0}, {0, 0}, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(Poly::TriangleContainsPoint(r.a, r.b, r.c, r.p), r.inside) << "row " << i;
    }
}

TEST_F(PolyTest, IsEarOnAnIndexRing) {
    Poly p;
    Fill(p, kEll);
    int ring[] = {0, 1, 2, 3, 4, 5};
    const bool ears[] = {true, true, true, false, true, true};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.IsEar(ring, 6, i), ears[i]) << i;
    int reversed[] = {5, 4, 3, 2, 1, 0};
    EXPECT_FALSE(p.IsEar(reversed, 6, 1));  // counter-clockwise corners are never ears
    int bad[] = {0, 1, 9};
    EXPECT_FALSE(p.IsEar(bad, 3, 0));
    EXPECT_FALSE(p.IsEar(ring, 6, 6));
    EXPECT_FALSE(p.IsEar(nullptr, 6, 0));

    Poly flat;
    Fill(flat, kFlatStart);
    int whole[] = {0, 1, 2, 3, 4};
    EXPECT_FALSE(flat.IsEar(whole, 5, 0));  // its own neighbour lies in the flat triangle
    EXPECT_TRUE(flat.IsEar(whole, 5, 1));
}

TEST_F(PolyTest, DiagonalTable) {
    struct Row {
        std::vector<KespPoint> ring;
        int i, j;
        bool diagonal;
    };
    const std::vector<KespPoint> squareFromBottom = {{0, 2}, {0, 0}, {2, 0}, {2, 2}};
    const Row rows[] = {
        {kEll, 2, 2, true},
        {kEll, 2, 3, true},
        {kEll, 4, 3, true},
        {kEll, 0, 3, true},
        {kEll, 1, 3, true},
        {kEll, 2, 4, false},  // through the notch
        {kEll, 1, 4, false},  // crosses the edge from 2 to 3
        {kEll, 5, 2, false},
        {kEll, 3, 5, true},
        // 0 and count - 1: the crossing rule on the closing edge's midpoint.
        {kSquare, 0, 3, true},                            // left edge
        {kFlatStart, 0, 4, true},                         // upper edge
        {squareFromBottom, 3, 0, false},                  // lower edge
        {{{2, 2}, {0, 2}, {0, 0}, {2, 0}}, 0, 3, false},  // right edge
        {kEll, -1, 3, false},
        {kEll, 2, 6, false},
        {{}, 0, 2, false},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        Poly p;
        Fill(p, r.ring);
        EXPECT_EQ(p.Diagonal(r.i, r.j), r.diagonal) << "row " << k;
    }
}

TEST_F(PolyTest, SubPolyListGrowsAndTidies) {
    Poly owner;
    Poly::SubPolyList list(&owner);
    const int capacities[] = {3, 3, 3, 9, 9, 9, 9, 9, 9, 21};
    for (int i = 0; i < 10; ++i) {
        list += new Poly::SubPoly;
        EXPECT_EQ(list.mCapacity, capacities[i]) << i;
        EXPECT_EQ(list.mCount, i + 1);
    }
    Poly::SubPoly* third = list.mItems[2];
    list.Size(4);  // never below the pieces in use
    EXPECT_EQ(list.mCapacity, 10);
    EXPECT_EQ(list.mItems[9]->mCount, 0);
    list.Size(30);
    list.Tidy();
    EXPECT_EQ(list.mCapacity, 10);
    EXPECT_EQ(list.mItems[2], third);
    list.Size(12);
    EXPECT_EQ(list.mCapacity, 12);
    EXPECT_EQ(list.mItems[11], nullptr);
    list.Clear();
    EXPECT_EQ(list.mCount, 0);
    EXPECT_EQ(list.mCapacity, 0);
    EXPECT_EQ(list.mItems, nullptr);
}

}  // namespace
