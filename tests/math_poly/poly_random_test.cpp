// Random rings through the splitting and overlap code: pieces stay on the
// ring, cover simple rings exactly, and degenerate input ends in bounds.

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "poly_support.h"

namespace {

using namespace poly_test;

// Twice the signed area (screen clockwise positive) in double.
double SignedArea2(const std::vector<KespPoint>& pts, const std::vector<int>& idx) {
    double s = 0.0;
    for (size_t i = 0; i < idx.size(); ++i) {
        const KespPoint& a = pts[idx[(i + idx.size() - 1) % idx.size()]];
        const KespPoint& b = pts[idx[i]];
        s += static_cast<double>(a.x) * static_cast<double>(b.y) - static_cast<double>(a.y) * static_cast<double>(b.x);
    }
    return s;
}

// A star-shaped ring about the origin on a grid of 1/8, clockwise on the screen
// (angles grow clockwise), without repeated points.
std::vector<KespPoint> StarRing(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> radius(2.0, 12.0);
    std::vector<KespPoint> out;
    for (int i = 0; i < n; ++i) {
        double a = (6.283185307179586 * (i + 0.25 + 0.5 * std::uniform_real_distribution<double>(0, 1)(rng))) / n;
        double r = radius(rng);
        KespPoint p(static_cast<float>(std::round(std::sin(a) * r * 8.0) / 8.0),
                    static_cast<float>(std::round(-std::cos(a) * r * 8.0) / 8.0));
        bool repeated = false;
        for (const KespPoint& q : out) repeated = repeated || q == p;
        if (!repeated) out.push_back(p);
    }
    return out;
}

void ExpectPiecesInRange(const Poly& p, const char* what) {
    if (!p.mSubPolys) return;
    ASSERT_LE(p.mSubPolys->mCount, p.mSubPolys->mCapacity) << what;
    for (int k = 0; k < p.mSubPolys->mCount; ++k) {
        const Poly::SubPoly* s = p.mSubPolys->mItems[k];
        ASSERT_NE(s, nullptr) << what;
        EXPECT_EQ(s->mPoints, p.mPoints) << what;
        for (int i = 0; i < s->mCount; ++i) {
            ASSERT_GE(s->mIndices[i], 0) << what;
            ASSERT_LT(s->mIndices[i], p.mCount) << what;
        }
    }
}

TEST_F(PolyTest, TriangulationCoversSimpleRings) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        int n = 3 + round % 40;
        std::vector<KespPoint> ring = StarRing(rng, n);
        if (round % 2) ring = Reversed(ring);
        Poly p;
        Fill(p, ring);
        ASSERT_TRUE(p.IsSimple()) << "round " << round;
        p.Triangulate();
        ASSERT_NE(p.mSubPolys, nullptr);
        ExpectPiecesInRange(p, "triangulate");
        Pieces pieces = PiecesOf(p);
        EXPECT_EQ(pieces.size(), ring.size() - 2) << "round " << round;
        double whole = std::fabs(SignedArea2(ring, [&] {
            std::vector<int> all;
            for (size_t i = 0; i < ring.size(); ++i) all.push_back(static_cast<int>(i));
            return all;
        }()));
        double sum = 0.0;
        for (const auto& piece : pieces) {
            ASSERT_EQ(piece.size(), 3u);
            double a = SignedArea2(ring, piece);
            EXPECT_GE(a, 0.0) << "triangles run clockwise, round " << round;
            sum += std::fabs(a);
        }
        EXPECT_NEAR(sum, whole, whole * 1e-9) << "round " << round;
    }
}

// Regular rings with dents: one or two vertices pulled in towards the centre.
// The pockets are then runs of consecutive vertex numbers, which the closers
// computed from the run's ends describe, and the pieces cover the ring.
TEST_F(PolyTest, DecompositionGivesConvexPiecesOfDentedRings) {
    std::mt19937 rng(777);
    for (int round = 0; round < 200; ++round) {
        int n = 6 + round % 30;
        int dents = 1 + round % 2;
        int first = static_cast<int>(rng() % static_cast<unsigned>(n));
        std::vector<KespPoint> ring;
        for (int i = 0; i < n; ++i) {
            bool dent = i == first || (dents == 2 && i == (first + n / 2) % n);
            double r = dent ? 4.0 : 10.0;
            double a = 6.283185307179586 * i / n;
            ring.emplace_back(static_cast<float>(std::round(std::sin(a) * r * 8.0) / 8.0),
                              static_cast<float>(std::round(-std::cos(a) * r * 8.0) / 8.0));
        }
        if (round % 3 == 0) ring = Reversed(ring);
        Poly p;
        Fill(p, ring);
        p.Decompose();
        ASSERT_NE(p.mSubPolys, nullptr) << "round " << round;
        ExpectPiecesInRange(p, "decompose");
        std::vector<int> all;
        for (size_t i = 0; i < ring.size(); ++i) all.push_back(static_cast<int>(i));
        double whole = std::fabs(SignedArea2(ring, all));
        double sum = 0.0;
        for (const auto& piece : PiecesOf(p)) {
            Poly part;
            for (int v : piece) part.AddPoint(ring[v]);
            EXPECT_TRUE(part.IsConvex()) << "round " << round << " piece " << Text({piece});
            sum += std::fabs(SignedArea2(ring, piece));
        }
        EXPECT_NEAR(sum, whole, whole * 1e-9) << "round " << round << " " << Text(PiecesOf(p));
    }
}

// Arbitrary star-shaped rings: the pieces name vertices of the ring and the
// work ends. Closers computed from run ends and the turn-count orientation
// do not promise a cover here.
TEST_F(PolyTest, DecompositionOfStarRingsStaysOnTheRing) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 300; ++round) {
        std::vector<KespPoint> ring = StarRing(rng, 4 + round % 60);
        Poly p;
        Fill(p, ring);
        p.Decompose();
        ExpectPiecesInRange(p, "decompose");
        if (p.mSubPolys) {
            EXPECT_GE(p.mSubPolys->mCount, 2);
        }
    }
}

// Self-crossing rings, repeated points, NaN and infinite coordinates: every
// routine ends, and every piece names vertices of the ring.
TEST_F(PolyTest, DegenerateRingsStayInBounds) {
    std::mt19937 rng(99);
    const float specials[] = {
        0.0f,  1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        1e30f, -0.0f};
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> pick(0, 15);
    for (int round = 0; round < 400; ++round) {
        int n = round % 25;
        Poly a, b;
        for (int i = 0; i < n; ++i) {
            int s = pick(rng);
            float x = s < 7 ? specials[s] : static_cast<float>(small(rng));
            float y = pick(rng) < 7 ? specials[pick(rng) % 7] : static_cast<float>(small(rng));
            a.AddPoint(x, y);
            b.AddPoint(static_cast<float>(small(rng)), static_cast<float>(small(rng)));
        }
        a.Triangulate();
        ExpectPiecesInRange(a, "triangulate");
        Array<short> out;
        a.Triangulate(out);
        for (int i = 0; i < out.mSize; ++i) ASSERT_LT(out[i], n);
        a.Decompose();
        ExpectPiecesInRange(a, "decompose");
        b.Decompose();
        ExpectPiecesInRange(b, "decompose");
        KespPoint push;
        KespPoint move(static_cast<float>(small(rng)), 0.0f);
        (void)a.Intersects(&b);
        (void)b.Intersects(&a);
        (void)a.WillIntersect(&b, move, KespPoint(0, 0));
        (void)a.WillIntersect(&b, &push, move, KespPoint(0, 0));
        (void)a.Intersects(-1.0f, -1.0f, 2.0f, 2.0f);
        (void)a.GetCentroid();
        (void)a.IsSimple();
        (void)a.IsConvex();
        a.Draw();
        b.Triangulate();
        ExpectPiecesInRange(b, "triangulate");
        (void)b.WillIntersect(&a, move, KespPoint(0, 0));
        int i0 = -1, i1 = -1, i2 = -1;
        b.GetTriangleIndexes(round % 5, i0, i1, i2);
        if (i0 != -1) {
            EXPECT_LT(i2, n);
        }
    }
}

}  // namespace
