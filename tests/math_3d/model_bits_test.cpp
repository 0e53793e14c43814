// Bit patterns from tools/geometry3d_model.py, an independent float32 model
// of the formulas: they hold only when every operation runs in single
// precision in the stated order.

#include <bit>
#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_line3d.h"
#include "geom_test_support.h"

namespace {

using ModelBitsTest = Geom3DTest;

// Compares the stored pattern instead of the value, so a difference in the last place counts, and
// so does the sign of a zero.
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

void ExpectBits(const Vector& v, uint32_t x, uint32_t y, uint32_t z, const char* what) {
    EXPECT_EQ(Bits(v.x), x) << what;
    EXPECT_EQ(Bits(v.y), y) << what;
    EXPECT_EQ(Bits(v.z), z) << what;
}

TEST_F(ModelBitsTest, LinesAndSpheres) {
    ExpectBits(
        Math::GetClosestPointOnLine(Vector(0.3f, 1.7f, -2.2f), Vector(-1.1f, 0.4f, 0.9f), Vector(2.3f, -0.7f, 1.3f)),
        0xBF0CE8AD, 0x3E638777, 0x3F76F3AF, "GetClosestPointOnLine");

    float s = 0, t = 0;
    // Both s and t come out near 0.389, inside the segments, so the general solution is tested
    // here and not the limiting at the ends. The x of b follows from t: 0.2 + 0.5 * 0.389 is about
    // 0.394.
    Line3D line = Math3D::ClosestLineLine(Vector(-1.1f, 0.4f, 0.9f), Vector(2.3f, -0.7f, 1.3f),
                                          Vector(0.2f, -1.5f, -0.3f), Vector(0.7f, 2.9f, 1.1f), &s, &t);
    ExpectBits(line.a, 0x3E6326A0, 0xBCE28220, 0x3F871AEC, "ClosestLineLine a");
    ExpectBits(line.b, 0x3EC9F078, 0x3E57E460, 0x3E7A3860, "ClosestLineLine b");
    EXPECT_EQ(Bits(s), 0x3EC70D36u);
    EXPECT_EQ(Bits(t), 0x3EC71422u);

    // The direction (0.6, 0.8, 0) has unit length and the result is the distance to the nearer
    // crossing: 4.58 to the point closest to the centre, less 1.40, about 3.18.
    EXPECT_EQ(Bits(Math::IntersectRaySphere(Vector(-3.1f, 0.2f, 0.7f), Vector(0.6f, 0.8f, 0), Vector(0.4f, 3.3f, 0.9f),
                                            1.7f)),
              0x404B5FB8u);
    EXPECT_EQ(Bits(Math3D::DistanceToRoundedCone(Vector(2.2f, 3.1f, -0.6f), Vector(0.1f, 0.2f, 0.3f), 0.7f,
                                                 Vector(5.3f, 1.1f, -0.9f), 1.9f)),
              0x3F9C244Au);

    Array<KespPoint> out;
    ASSERT_TRUE(Math::GetLineCircleIntersections(KespPoint(0.4f, -0.3f), 1.3f, KespPoint(-2.1f, 0.35f),
                                                 KespPoint(1.9f, 0.15f), out));
    // Stops the test before the elements are read if a crossing is missing.
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(Bits(out[0].x), 0xBF430B8Au);
    EXPECT_EQ(Bits(out[0].y), 0x3E90F1CBu);
    EXPECT_EQ(Bits(out[1].x), 0x3FCEA030u);
    EXPECT_EQ(Bits(out[1].y), 0x3E283ACFu);
}

TEST_F(ModelBitsTest, CirclesAndAreas) {
    const Vector a(0.3f, 1.1f, -0.4f), b(2.7f, -0.2f, 0.5f), c(-1.3f, 0.8f, 1.9f);
    ExpectBits(Math::GetCircleCenter(a, b, c), 0x3F467635, 0x3E0CADD8, 0x3FC3FC16, "GetCircleCenter");
    EXPECT_EQ(Bits(Math::GetCircleRadius(a, b, c)), 0x400D67F1u);

    // The corners are a, b and c without their z, so this is a different triangle and its centre
    // is not the x and y of the one above.
    KespPoint centre = Math::GetCircumCenter(KespPoint(0.3f, 1.1f), KespPoint(2.7f, -0.2f), KespPoint(-1.3f, 0.8f));
    EXPECT_EQ(Bits(centre.x), 0x3DABE2CFu);
    EXPECT_EQ(Bits(centre.y), 0xC00A83A7u);
    // The exact area is |2.4 * -0.3 - 1.3 * 1.6| / 2 = 1.4. The expected bits are one step above
    // the float nearest to 1.4, so the rounding on the way is part of the expectation.
    EXPECT_EQ(Bits(Math::GetTriangleArea(KespPoint(0.3f, 1.1f), KespPoint(2.7f, -0.2f), KespPoint(-1.3f, 0.8f))),
              0x3FB33334u);

    // The same 0.3 goes through modes 10 and 11, which give about 0.045 and 0.069.
    EXPECT_EQ(Bits(gMath.Ease(10, 0.3f)), 0x3D3851E0u);
    EXPECT_EQ(Bits(gMath.Ease(11, 0.3f)), 0x3D8E1480u);
}

}  // namespace
