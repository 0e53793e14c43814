// Triangles in space: orientation, shape, containment, closest points and
// interpolation.

#include <cmath>

#include "engine/math/graphics_types.h"
#include "geom_test_support.h"

namespace {

using Triangles3DTest = Geom3DTest;

// A right triangle with legs of 4 in the plane z = 0, used by most tests below. Twice its area is
// 16, a power of two, so many weights are exact in float and can be compared without a tolerance.
const Vector kA(0, 0, 0), kB(4, 0, 0), kC(0, 4, 0);

TEST_F(Triangles3DTest, OrientationAndNormals) {
    // The answer depends on which side the fourth point lies. It is true on the side the face
    // normal points to, here -z, and swapping two corners turns it round.
    EXPECT_FALSE(Math::IsCCW(kA, kB, kC, Vector(0, 0, 10)));
    EXPECT_TRUE(Math::IsCCW(kA, kB, kC, Vector(0, 0, -10)));
    EXPECT_TRUE(Math::IsCCW(kA, kC, kB, Vector(0, 0, 10)));
    EXPECT_EQ(Math::GetFaceNormal(kA, kB, kC), Vector(0, 0, -1));
    // The length of 16 is twice the area of 8, so this form also carries the size of the triangle.
    EXPECT_EQ(Math::GetFaceNormalUnNormalized(kA, kB, kC), Vector(-0.0f, -0.0f, -16));
    // A degenerate triangle gives negative zeros.
    Vector flat = Math::GetFaceNormal(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2));
    EXPECT_EQ(flat, Vector(0, 0, 0));
    // 0 and -0 compare equal, so the check above cannot see the sign and signbit has to.
    EXPECT_TRUE(std::signbit(flat.x) && std::signbit(flat.y) && std::signbit(flat.z));
}

TEST_F(Triangles3DTest, DegenerateAndLinear) {
    struct Case {
        Vector a, b, c;
        bool degenerate;
    } cases[] = {
        {Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2), true},  // collinear
        {Vector(3, 3, 3), Vector(3, 3, 3), Vector(5, 1, 0), true},  // two equal corners
        {kA, kB, kC, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::IsTriangleDegenerate(c.a, c.b, c.c), c.degenerate) << c.b.x;
        // The double overload must reach the same verdict as the float one; Widen only converts
        // the corners.
        EXPECT_EQ(Math::IsTriangleDegenerate(Widen(c.a), Widen(c.b), Widen(c.c)), c.degenerate) << c.b.x;
    }
    // a lies about 0.002 from the line through b and c; c only 0.001 from
    // the line through a and b, but c is not tested.
    const Vector a(0, 0, 0), b(10, 0, 0), c(5, 0.001f, 0);
    EXPECT_TRUE(Math::IsTriangleLinear(a, b, c, 0.01f));
    // With 0.0015 c would still be within the tolerance of its line, but a, at 0.002, is not, so
    // the answer is false. This fixes which corner is measured.
    EXPECT_FALSE(Math::IsTriangleLinear(a, b, c, 0.0015f));
    // With b equal to c there is no line to measure from, and the triangle counts as linear
    // although a is far away.
    EXPECT_TRUE(Math::IsTriangleLinear(Vector(0, 5, 0), Vector(3, 3, 3), Vector(3, 3, 3), 0.1f));  // b equals c
    EXPECT_FALSE(Math::IsTriangleLinear(kA, kB, kC, 0.1f));
}

TEST_F(Triangles3DTest, PointInTriangle) {
    struct Case {
        const char* what;
        Vector p;
        bool rule, volume;
    } cases[] = {
        {"inside", Vector(1, 1, 0), true, true},
        {"above, any height", Vector(1, 1, 7), true, true},
        {"below", Vector(1, 1, -300), true, true},
        {"outside", Vector(3, 3, 0), false, false},
        {"left of the triangle", Vector(-1, 1, 0), false, false},
        {"corner a", kA, true, true},
        // x + y equals the whole term exactly: z is +0, not negative.
        {"corner b", kB, false, true},
        {"corner c", kC, false, true},
        {"on edge ab", Vector(2, 0, 0), true, true},
        {"on edge ca", Vector(0, 2, 0), true, true},
        {"on edge bc", Vector(2, 2, 0), false, true},
    };
    // Height is ignored by both functions, so (1, 1, -300) is inside. They differ only on the edge
    // bc and its two ends, where x + y = 4: IsPointInTriangle leaves these points out,
    // IsPointInTriangleVolume takes them in. Swapping one for the other changes results on that
    // edge.
    for (const Case& c : cases) {
        EXPECT_EQ(Math::IsPointInTriangle(c.p, kA, kB, kC), c.rule) << c.what;
        EXPECT_EQ(Math::IsPointInTriangle(Widen(c.p), Widen(kA), Widen(kB), Widen(kC)), c.rule) << c.what;
        EXPECT_EQ(Math3D::IsPointInTriangleVolume(c.p, kA, kB, kC), c.volume) << c.what;
        EXPECT_EQ(Math3D::IsPointInTriangleVolume(Widen(c.p), Widen(kA), Widen(kB), Widen(kC)), c.volume) << c.what;
    }
}

TEST_F(Triangles3DTest, SegmentThroughTriangle) {
    struct Case {
        const char* what;
        Vector l1, l2;
        bool hit;
        Vector where;
    } cases[] = {
        {"straight through", Vector(1, 1, 5), Vector(1, 1, -5), true, Vector(1, 1, 0)},
        {"stops short of the plane", Vector(1, 1, 5), Vector(1, 1, 0.001f), false, Vector()},
        {"through the plane beside it", Vector(3, 3, 5), Vector(3, 3, -5), false, Vector()},
        // A segment in the plane tests the centroid, wherever it lies.
        {"in the plane, far away", Vector(10, 10, 0), Vector(20, 20, 0), true, Vector(4.0f / 3, 4.0f / 3, 0)},
        {"parallel above", Vector(1, 1, 1), Vector(2, 1, 1), false, Vector()},
    };
    for (const Case& c : cases) {
        // A start value no row expects, so the check below also proves that a miss leaves the
        // output alone.
        Vector hit(-9, -9, -9);
        EXPECT_EQ(Math3D::DoesLineIntersectTriangle(c.l1, c.l2, kA, kB, kC, &hit), c.hit) << c.what;
        EXPECT_EQ(hit, c.hit ? c.where : Vector(-9, -9, -9)) << c.what;
        DVector dhit(-9, -9, -9);
        EXPECT_EQ(Math3D::DoesLineIntersectTriangle(Widen(c.l1), Widen(c.l2), Widen(kA), Widen(kB), Widen(kC), &dhit),
                  c.hit)
            << c.what;
        if (c.hit) {
            // The expected point is a float, and 4/3 is rounded in it, so the double result can
            // only be near it.
            EXPECT_NEAR(dhit.x, c.where.x, 1e-6) << c.what;
            EXPECT_NEAR(dhit.y, c.where.y, 1e-6) << c.what;
            EXPECT_NEAR(dhit.z, c.where.z, 1e-6) << c.what;
        }
        // The hit point is optional; a null pointer must not change the verdict.
        EXPECT_EQ(Math3D::DoesLineIntersectTriangle(c.l1, c.l2, kA, kB, kC, nullptr), c.hit) << c.what;
    }
}

TEST_F(Triangles3DTest, ClosestPoints) {
    struct Case {
        Vector p, math, math3d;
    } cases[] = {
        // Above the face: Math keeps the point, Math3D drops it into the plane.
        {Vector(1, 1, 7), Vector(1, 1, 7), Vector(1, 1, 0)},
        {Vector(2, -3, 5), Vector(2, 0, 0), Vector(2, 0, 0)},
        {Vector(3, 3, 0), Vector(2, 2, 0), Vector(2, 2, 0)},
        {Vector(3, 3, 5), Vector(2, 2, 0), Vector(2, 2, 0)},
        // b is as near on a-b as on b-c: a-b stays.
        {Vector(5, -3, 0), Vector(4, 0, 0), Vector(4, 0, 0)},
        {Vector(-2, -2, 1), Vector(0, 0, 0), Vector(0, 0, 0)},
    };
    // Away from the face both functions agree and return a point on the outline: (3, 3, 5) goes to
    // the middle of bc, and (-2, -2, 1) to corner a.
    for (const Case& c : cases) {
        EXPECT_EQ(Math::GetClosestPointOnTriangle(c.p, kA, kB, kC), c.math) << c.p.x << "," << c.p.y;
        EXPECT_EQ(Math3D::ClosestPointOnTriangle(c.p, kA, kB, kC), c.math3d) << c.p.x << "," << c.p.y;
        // The double form goes through unit edge directions.
        DVector d = Math3D::ClosestPointOnTriangle(Widen(c.p), Widen(kA), Widen(kB), Widen(kC));
        // Making the edge directions unit length rounds, so even simple points are not exact here.
        EXPECT_NEAR(d.x, c.math3d.x, 1e-12) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d.y, c.math3d.y, 1e-12) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d.z, c.math3d.z, 1e-12) << c.p.x << "," << c.p.y;
    }
}

TEST_F(Triangles3DTest, Interpolation) {
    Vector centroid = (kA + kB + kC) / 3.0f;
    ExpectNear(Math3D::GetTriangleInterpolations(centroid, kA, kB, kC), Vector(1.0f / 3, 1.0f / 3, 1.0f / 3), 1e-6f);
    // The weights come in corner order, so standing on b gives 1 in y.
    EXPECT_EQ(Math3D::GetTriangleInterpolations(kB, kA, kB, kC), Vector(0, 1, 0));
    // A point off the triangle: the weights no longer sum to 1.
    Vector w = Math3D::GetTriangleInterpolations(Vector(8, 8, 0), kA, kB, kC);
    // Signed weights would be -3, 2 and 2 here and still sum to 1. A sum above 1.5 shows that
    // these are not signed, so they cannot be used to extrapolate.
    EXPECT_GT(w.x + w.y + w.z, 1.5f);
    // A degenerate triangle gives zero weights.
    EXPECT_EQ(Math3D::GetTriangleInterpolations(Vector(1, 1, 1), Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2)),
              Vector(0, 0, 0));
    EXPECT_EQ(Math::InterpolateTriangle(kA, kA, kB, kC, Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)),
              Vector(1, 2, 3));
    // Each corner has its value on its own axis, so each component shows one weight times 3.
    ExpectNear(Math::InterpolateTriangle(centroid, kA, kB, kC, Vector(3, 0, 0), Vector(0, 3, 0), Vector(0, 0, 3)),
               Vector(1, 1, 1), 1e-5f);
    // Two equal corners leave no area to divide by, and the result is a zero vector, which a
    // caller cannot tell from a real value of zero.
    EXPECT_EQ(Math::InterpolateTriangle(kA, kA, kA, kB, Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)),
              Vector(0, 0, 0));
}

TEST_F(Triangles3DTest, TextureCoordinates) {
    Vertex2D tri[3];
    const Vector pos[3] = {kA, kB, kC};
    const KespPoint uv[3] = {KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1)};
    // The texture coordinates are the positions divided by 4, so u = x / 4 and v = y / 4 hold in
    // all the checks below.
    for (int i = 0; i < 3; ++i) {
        tri[i].x = pos[i].x;
        tri[i].y = pos[i].y;
        tri[i].z = pos[i].z;
        tri[i].u = uv[i].x;
        tri[i].v = uv[i].y;
    }
    EXPECT_EQ(Math3D::TriangleXYZToUV(Vector(2, 0, 0), tri), KespPoint(0.5f, 0));
    EXPECT_EQ(Math3D::TriangleXYZToUV(Vector(2, 0, 0), kA, kB, kC, uv[0], uv[1], uv[2]), KespPoint(0.5f, 0));
    EXPECT_EQ(Math3D::TriangleXYZToUV(kC, tri), KespPoint(0, 1));
    EXPECT_EQ(Math3D::TriangleUVToXYZ(KespPoint(0.25f, 0.25f), tri), Vector(1, 1, 0));
    Vector positions[3] = {kA, kB, kC};
    KespPoint uvs[3] = {uv[0], uv[1], uv[2]};
    EXPECT_EQ(Math3D::TriangleUVToXYZ(KespPoint(0.25f, 0.25f), positions, uvs), Vector(1, 1, 0));
    // Signed weights: outside the texture triangle the point extrapolates.
    EXPECT_EQ(Math3D::TriangleUVToXYZ(KespPoint(1, 1), positions, uvs), Vector(4, 4, 0));
    // Texture coordinates without area.
    KespPoint flat[3] = {KespPoint(0, 0), KespPoint(1, 1), KespPoint(2, 2)};
    // The three texture points lie on one line, so no position can be worked out and a zero vector
    // comes back.
    EXPECT_EQ(Math3D::TriangleUVToXYZ(KespPoint(0.5f, 0.5f), positions, flat), Vector(0, 0, 0));
}

}  // namespace
