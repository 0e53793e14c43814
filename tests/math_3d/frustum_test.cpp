// ViewFrustum.

#include <cmath>

#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_frustum.h"
#include "engine/math/kesp_matrix.h"
#include "geom_test_support.h"

namespace {

using FrustumTest = Geom3DTest;

CubeT<float> Box(float x, float y, float z, float w, float h, float d) { return CubeT<float>(x, y, z, w, h, d); }

TEST_F(FrustumTest, EntriesOfTheIdentity) {
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 0, 1, 1},
                                  {0, 0, -1, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    for (float scale : {1.0f, 2.0f}) {
        Matrix identity;
        ViewFrustum f;
        f.FromMatrix(identity, scale);
        for (int k = 0; k < 6; ++k) {
            const ViewFrustum::Entry& e = f.mEntry[k];
            EXPECT_EQ(e.a, expected[k][0] / scale) << k;
            EXPECT_EQ(e.b, expected[k][1] / scale) << k;
            EXPECT_EQ(e.c, expected[k][2] / scale) << k;
            EXPECT_EQ(e.d, expected[k][3] / scale) << k;
            // u is the negated unit normal, whatever the scale.
            EXPECT_EQ(e.u, Vector(-expected[k][0], -expected[k][1], -expected[k][2])) << k;
        }
    }
}

TEST_F(FrustumTest, EntriesOfASkewedMatrix) {
    // Column 3 of row 0 set: every raw normal gains 0.5 in x, so the mean of
    // the six is (0.5, 0, 0) and u no longer mirrors the normal.
    Matrix m;
    m.mData.m[0][3] = 0.5f;
    ViewFrustum f;
    f.FromMatrix(m, 1);
    const float rawA[6] = {-0.5f, 1.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const Vector u[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 0, -1),
                         Vector(0, 0, 1), Vector(0, 1, 0),  Vector(0, -1, 0)};
    for (int k = 0; k < 6; ++k) {
        const ViewFrustum::Entry& e = f.mEntry[k];
        float other = k < 2 ? 0.0f : 1.0f;  // the raw |b| or |c| beside a
        float len = std::sqrt(rawA[k] * rawA[k] + other * other);
        EXPECT_EQ(e.a, rawA[k] / len) << k;
        EXPECT_EQ(e.d, 1.0f / len) << k;
        EXPECT_NEAR((Vector(e.a, e.b, e.c)).Length(), 1.0f, 1e-6f) << k;
        ExpectNear(e.u, u[k], 1e-6f);
    }
    // The plane x' <= w' is now x <= 1 + 0.5 x, that is x <= 2.
    EXPECT_TRUE(f.ContainsPoint(Vector(1.9f, 0, 0)));
    EXPECT_FALSE(f.ContainsPoint(Vector(2.1f, 0, 0)));
}

TEST_F(FrustumTest, PointsAndSpheres) {
    Matrix identity;
    ViewFrustum f;
    f.FromMatrix(identity, 1);
    struct Case {
        Vector p;
        bool full, iso;
    } cases[] = {
        {Vector(0, 0, 0), true, true},      {Vector(1, 1, -1), true, true},  // on three planes: inside
        {Vector(0, 5, 0), false, true},                                      // only the y planes fail
        {Vector(1.5f, 0, 0), false, false}, {Vector(0, 0, -1.01f), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.ContainsPoint(c.p), c.full) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(f.ContainsPointISO(c.p), c.iso) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // A centre exactly one radius outside a plane still counts.
    EXPECT_TRUE(f.ContainsSphere(Vector(2, 0, 0), 1));
    EXPECT_FALSE(f.ContainsSphere(Vector(2.5f, 0, 0), 1));
    EXPECT_FALSE(f.ContainsSphere(Vector(0, 3, 0), 1));
    EXPECT_TRUE(f.ContainsSphereISO(Vector(0, 3, 0), 1));
    EXPECT_TRUE(f.IsSphereBehind(0, Vector(3, 0, 0), 1));
    EXPECT_FALSE(f.IsSphereBehind(0, Vector(3, 0, 0), 2));
    EXPECT_FALSE(f.IsSphereBehind(1, Vector(3, 0, 0), 1));
    for (int bad : {-1, 6, 100}) EXPECT_FALSE(f.IsSphereBehind(static_cast<char>(bad), Vector(9, 9, 9), 0)) << bad;

    // With scale 2 the values are half the distance: a sphere of radius 1
    // reaches twice as far.
    ViewFrustum half;
    half.FromMatrix(identity, 2);
    EXPECT_TRUE(half.ContainsSphere(Vector(3, 0, 0), 1));
    EXPECT_FALSE(half.ContainsSphere(Vector(3.5f, 0, 0), 1));
}

TEST_F(FrustumTest, Boxes) {
    Matrix identity;
    ViewFrustum f;
    f.FromMatrix(identity, 1);
    EXPECT_TRUE(f.ContainsCube(Box(-0.5f, -0.5f, -0.5f, 1, 1, 1)));
    EXPECT_TRUE(f.ContainsCube(Box(0.5f, 0.5f, 0.5f, 5, 5, 5)));  // partly inside
    EXPECT_FALSE(f.ContainsCube(Box(1.5f, 0, 0, 1, 1, 1)));
    EXPECT_FALSE(f.ContainsCube(Box(0, 3, 0, 1, 1, 1)));
    EXPECT_TRUE(f.ContainsCubeISO(Box(0, 3, 0, 1, 1, 1)));
    EXPECT_FALSE(f.ContainsCubeISO(Box(0, 0, 3, 1, 1, 1)));

    Matrix back;
    back.SetTranslate(-5, -5, -5);
    EXPECT_FALSE(f.ContainsCube(Box(5, 5, 5, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(f.ContainsCube(Box(5, 5, 5, 0.5f, 0.5f, 0.5f), back));

    // A frustum turned 45 degrees about z is a diamond in x and y. A long box
    // past its corner at x = sqrt(2) lies outside, yet each plane has some
    // corner of the box inside it.
    Matrix turned;
    turned.RotateZ(45);
    ViewFrustum diamond;
    diamond.FromMatrix(turned, 1);
    EXPECT_FALSE(diamond.ContainsPoint(Vector(1.45f, 0, 0)));
    EXPECT_TRUE(diamond.ContainsPoint(Vector(1.35f, 0, 0)));
    EXPECT_TRUE(diamond.ContainsCube(Box(1.45f, -3, -0.5f, 1.5f, 6, 1)));
    EXPECT_FALSE(diamond.ContainsCube(Box(1.45f, 0.5f, -0.5f, 1.5f, 6, 1)));
}

}  // namespace
