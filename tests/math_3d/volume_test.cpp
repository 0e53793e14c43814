// Volume and Math::ClipLineToCube.

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_line3d.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_volume.h"
#include "geom_test_support.h"

namespace {

using VolumeTest = Geom3DTest;

// The box starts at the origin and has three different side lengths, so its centre is (1, 2, 3)
// and swapped axes would show.
const CubeT<float> kBox(0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 6.0f);

// FromCube() gives one plane for each face, with the middle of the face as its point and a normal
// that looks into the box. The order is x high, x low, y high, y low, then z low before z high;
// the index lists in ClampInsideToEdge depend on it.
TEST_F(VolumeTest, FromCube) {
    const Vector points[6] = {Vector(2, 2, 3), Vector(0, 2, 3), Vector(1, 4, 3),
                              Vector(1, 0, 3), Vector(1, 2, 0), Vector(1, 2, 6)};
    const Vector normals[6] = {Vector(-1, 0, 0), Vector(1, 0, 0), Vector(0, -1, 0),
                               Vector(0, 1, 0),  Vector(0, 0, 1), Vector(0, 0, -1)};
    Volume v;
    v.FromCube(kBox, Matrix());
    ASSERT_EQ(v.mSize, 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].point, points[k]) << k;
        EXPECT_EQ(v[k].normal, normals[k]) << k;
        // With d = -normal.point, normal.q + d is the signed distance of q, positive inside. For
        // plane 0, d = 2, and the centre (1, 2, 3) gives -1 + 2 = 1.
        EXPECT_EQ(v[k].d, -normals[k].Dot(points[k])) << k;
    }

    // Scaled by 2 and moved: the normals stay unit length and unchanged.
    Matrix m;
    m.Scale(2, 2, 2);
    // The translation is set after the scale and is not scaled by it: (2, 2, 3) becomes (4, 4, 6)
    // and then (14, 24, 36).
    m.SetTranslate(10, 20, 30);
    Volume moved;
    moved.FromCube(kBox, m);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(moved[k].point, points[k] * 2.0f + Vector(10, 20, 30)) << k;
        EXPECT_EQ(moved[k].normal, normals[k]) << k;
    }
    EXPECT_EQ(moved[0].point, Vector(14, 24, 36));

    // A turn by 90 degrees about z turns the normals with it.
    Matrix turn;
    turn.RotateZ(90);
    Volume turned;
    turned.FromCube(kBox, turn);
    for (int k = 0; k < 6; ++k) {
        Vector expected = normals[k];
        // The expected normal goes through the same matrix, so the check holds whichever way
        // RotateZ() turns. A direction can be passed as a point because this matrix has no
        // translation.
        turn.ProcessPoints(&expected, 1);
        ExpectNear(turned[k].normal, expected, 1e-6f);
        EXPECT_NEAR(turned[k].normal.Length(), 1.0f, 1e-6f) << k;
    }

    // Planes beyond the six are kept.
    Volume ten;
    // Each d is set to k, while -normal.point would be -k. If FromCube() rebuilt planes 6 to 9,
    // the changed value would show.
    for (int k = 0; k < 10; ++k) ten.Add(Plane{Vector(k, k, k), Vector(0, 0, 1), float(k)});
    ten.FromCube(kBox, Matrix());
    ASSERT_EQ(ten.mSize, 10);
    EXPECT_EQ(ten[5].point, points[5]);
    for (int k = 6; k < 10; ++k) EXPECT_EQ(ten[k].d, float(k)) << k;
}

TEST_F(VolumeTest, FromInfiniteCylinder) {
    Volume v;
    // The first plane sits at angle 0, which is -y for an axis along +z, and the others follow in
    // steps of 360 / 4 = 90 degrees. The normals look back at the axis.
    v.FromInfiniteCylinder(Vector(1, 2, 3), Vector(0, 0, 1), 2, 4);
    ASSERT_EQ(v.mSize, 4);
    const Vector points[4] = {Vector(1, 0, 3), Vector(3, 2, 3), Vector(1, 4, 3), Vector(-1, 2, 3)};
    const Vector normals[4] = {Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0), Vector(1, 0, 0)};
    for (int k = 0; k < 4; ++k) {
        ExpectNear(v[k].point, points[k], 1e-6f);
        ExpectNear(v[k].normal, normals[k], 1e-6f);
        EXPECT_EQ(v[k].d, -v[k].normal.Dot(v[k].point)) << k;
    }

    // The plane count follows the float sum of the angles, as the builder
    // forms it; the points are exact along +z.
    for (int sides : {3, 5, 7, 11, 12, 19, 21, 360}) {
        int expected = 1;
        float step = 360.0f / float(sides);
        // Added up in float, seven steps of 360 / 7 stay just below 360, so an eighth plane
        // appears almost on top of the first.
        for (float angle = step; angle < 360.0f; angle += step) ++expected;
        Volume c;
        c.FromInfiniteCylinder(Vector(0, 0, 0), Vector(0, 0, 1), 1, sides);
        ASSERT_EQ(c.mSize, expected) << sides;
        float angle = 0.0f;
        for (int k = 0; k < expected; ++k, angle += step) {
            KespPoint o = gMath.AngleToVector(angle);
            EXPECT_EQ(c[k].point, Vector(o.x, o.y, 0)) << sides << " plane " << k;
        }
    }
    Volume seven;
    seven.FromInfiniteCylinder(Vector(0, 0, 0), Vector(0, 0, 1), 1, 7);
    EXPECT_EQ(seven.mSize, 8);
    // Without a positive side count the plane at angle 0 still comes out, so the volume is not
    // empty.
    for (int sides : {0, -1, -50}) {
        Volume one;
        one.FromInfiniteCylinder(Vector(0, 0, 0), Vector(0, 0, 1), 1, sides);
        ASSERT_EQ(one.mSize, 1) << sides;
        EXPECT_EQ(one[0].point, Vector(0, -1, 0)) << sides;
    }

    // Around the x axis: every point 2 from the axis, every normal across it
    // and towards it.
    Volume tilted;
    // The direction has length 3, yet the points must stay 2 from the axis: its length must not
    // leak into the radius.
    tilted.FromInfiniteCylinder(Vector(5, 0, 0), Vector(3, 0, 0), 2, 6);
    ASSERT_EQ(tilted.mSize, 6);
    for (int k = 0; k < 6; ++k) {
        const Plane& p = tilted[k];
        EXPECT_NEAR(std::hypot(p.point.y, p.point.z), 2.0f, 1e-5f) << k;
        EXPECT_NEAR(p.point.x, 5.0f, 1e-5f) << k;
        EXPECT_NEAR(p.normal.x, 0.0f, 1e-6f) << k;
        EXPECT_NEAR(p.normal.Dot(Vector(5, 0, 0)) + p.d, 2.0f, 1e-5f) << k;
    }
}

TEST_F(VolumeTest, FromTriangle) {
    const Triangle3D t(Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 3, 0));
    Volume v;
    v.FromTriangle(t);
    ASSERT_EQ(v.mSize, 3);
    // Each point is the centroid (1, 1, 0) dropped onto an edge: on x + y = 3 it lands at (1.5,
    // 1.5, 0). The normals lie in the plane of the triangle and point inwards.
    const Vector points[3] = {Vector(1, 0, 0), Vector(1.5f, 1.5f, 0), Vector(0, 1, 0)};
    const Vector normals[3] = {Vector(0, 1, 0), Vector(-0.70710678f, -0.70710678f, 0), Vector(1, 0, 0)};
    for (int k = 0; k < 3; ++k) {
        ExpectNear(v[k].point, points[k], 1e-6f);
        ExpectNear(v[k].normal, normals[k], 1e-6f);
    }

    struct Case {
        float dz;
        Vector normals[3];
    } cases[] = {
        {1, {Vector(0, -1, 0), Vector(0.70710678f, 0.70710678f, 0), Vector(-1, 0, 0)}},
        {-1, {Vector(0, 1, 0), Vector(-0.70710678f, -0.70710678f, 0), Vector(1, 0, 0)}},
    };
    for (const Case& c : cases) {
        Volume e;
        // The second triangle holds an offset for each corner, and the planes are the side faces
        // of the swept triangle. The sign of dz decides which way the normals look. With dz = 1
        // the first face is taken from (0, 0, 0), (3, 0, 1) and (0, 0, 1), whose mean is (1, 0,
        // 2/3).
        e.FromTriangle(t, Triangle3D(Vector(0, 0, c.dz), Vector(0, 0, c.dz), Vector(0, 0, c.dz)));
        ASSERT_EQ(e.mSize, 3);
        for (int k = 0; k < 3; ++k) ExpectNear(e[k].normal, c.normals[k], 1e-6f);
        // Each point is the mean of the face's three points.
        ExpectNear(e[0].point, Vector(1, 0, c.dz * 2 / 3), 1e-6f);
    }
}

TEST_F(VolumeTest, ClampInsideToEdge) {
    Volume v;
    EXPECT_EQ(v.ClampInsideToEdge(Vector(7, 8, 9)), Vector(7, 8, 9));
    v.FromCube(kBox, Matrix());
    // x = 2, x = 0, y = 0 and z = 0 are all 1 away: plane 0 comes first.
    EXPECT_EQ(v.ClampInsideToEdge(Vector(1, 1, 1)), Vector(2, 1, 1));
    EXPECT_EQ(v.ClampInsideToEdge(Vector(1, 3.5f, 1)), Vector(1, 4, 1));
    // Outside: onto the nearest plane, taken as unbounded (y = 4 is 2 away, x = 2 is 3).
    EXPECT_EQ(v.ClampInsideToEdge(Vector(5, 2, 3)), Vector(5, 4, 3));

    // The list limits which planes compete. Planes 4, 3 and 0 are all 1 away from (1, 1, 1), so
    // the first one listed wins. Indexes outside 0 to 5 are passed over, and with none left the
    // point stays.
    struct Case {
        const char* what;
        std::initializer_list<int> indexes;
        Vector expected;
    } cases[] = {
        {"one plane", {3}, Vector(1, 0, 1)},
        {"list order decides ties", {4, 3, 0}, Vector(1, 1, 0)},
        {"indexes naming no plane", {9, -1, 6, 3}, Vector(1, 0, 1)},
        {"nothing listed", {}, Vector(1, 1, 1)},
        {"only bad indexes", {100, -5}, Vector(1, 1, 1)},
    };
    for (const Case& c : cases) {
        Array<char> list;
        for (int i : c.indexes) list.Add(static_cast<char>(i));
        EXPECT_EQ(v.ClampInsideToEdge(Vector(1, 1, 1), list), c.expected) << c.what;
        EXPECT_EQ(v.mSize, 6) << c.what;
    }
}

TEST_F(VolumeTest, ClipLineToCube) {
    const CubeT<float> cube(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
    // A miss is reported as the start point twice, not by a flag. An end that is already inside
    // stays where it is.
    struct Case {
        const char* what;
        Line3D line, expected;
    } cases[] = {
        {"inside", Line3D(Vector(0.5f, 0.5f, 0.5f), Vector(1.5f, 1, 1)),
         Line3D(Vector(0.5f, 0.5f, 0.5f), Vector(1.5f, 1, 1))},
        {"missing", Line3D(Vector(-1, 5, 5), Vector(3, 5, 5)), Line3D(Vector(-1, 5, 5), Vector(-1, 5, 5))},
        {"across", Line3D(Vector(-1, 0.5f, 0.5f), Vector(3, 0.5f, 0.5f)),
         Line3D(Vector(0, 0.5f, 0.5f), Vector(2, 0.5f, 0.5f))},
        {"out of one face", Line3D(Vector(1, 1, 1), Vector(5, 1, 1)), Line3D(Vector(1, 1, 1), Vector(2, 1, 1))},
        {"in through a face", Line3D(Vector(1, 1, -4), Vector(1, 1, 1)), Line3D(Vector(1, 1, 0), Vector(1, 1, 1))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::ClipLineToCube(c.line, cube), c.expected) << c.what;
        // In a box moved by (10, 0, 0), the same segment moved likewise.
        Matrix m;
        m.SetTranslate(10, 0, 0);
        Line3D moved = c.line.Translate(10, 0, 0);
        Line3D clipped = Math::ClipLineToCube(moved, cube, m);
        if (std::string(c.what) == "missing")
            EXPECT_EQ(clipped, Line3D(moved.a, moved.a)) << c.what;
        else
            EXPECT_EQ(clipped, c.expected.Translate(10, 0, 0)) << c.what;
    }
    // The early answers come back as passed, not through the matrix: with a
    // scale, a segment inside stays bit for bit what it was.
    Matrix scale;
    scale.Scale(3, 3, 3);
    // These decimals have no exact float form, so a trip through the scale and back could change
    // the last bit, which the exact comparison would notice.
    const Line3D inside(Vector(0.1f, 0.2f, 0.3f), Vector(0.7f, 0.9f, 1.1f));
    EXPECT_EQ(Math::ClipLineToCube(inside, cube, scale), inside);
    // Scaled by 3 the box ends at z = 6, so a segment from z = 30 to 31 misses it and collapses to
    // its start.
    EXPECT_EQ(Math::ClipLineToCube(Line3D(Vector(0.1f, 0.2f, 30), Vector(0.7f, 0.9f, 31)), cube, scale),
              Line3D(Vector(0.1f, 0.2f, 30), Vector(0.1f, 0.2f, 30)));
}

}  // namespace
