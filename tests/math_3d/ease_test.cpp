// Math::Ease.

#include <cmath>

#include "geom_test_support.h"

namespace {

using EaseTest = Geom3DTest;

TEST_F(EaseTest, CurvesAtAQuarterAndThreeQuarters) {
    // The curves' own values (the platform's functions serve, so near, not
    // bit-equal).
    struct Case {
        int code;
        float t, expected;
    } cases[] = {
        {1, 0.25f, 0.14644661f},  {2, 0.25f, 0.125f},       {2, 0.75f, 0.875f},      {3, 0.25f, 0.0625f},
        {3, 0.75f, 0.9375f},      {4, 0.25f, 0.03125f},     {4, 0.75f, 0.96875f},    {5, 0.25f, 0.015625f},
        {5, 0.75f, 0.984375f},    {6, 0.25f, 0.015625f},    {6, 0.75f, 0.984375f},   {7, 0.25f, 0.066987298f},
        {7, 0.75f, 0.9330127f},   {8, 0.25f, -0.09968183f}, {8, 0.75f, 1.0996818f},  {9, 0.25f, 0.011969444f},
        {9, 0.75f, 0.98803056f},  {10, 0.25f, 0.1171875f},  {10, 0.75f, 0.8828125f}, {11, 0.25f, 0.02734375f},
        {12, 0.25f, 0.47265625f}, {12, 0.75f, 0.97265625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gMath.Ease(static_cast<char>(c.code), c.t), c.expected, 2e-6f) << c.code << " at " << c.t;
}

TEST_F(EaseTest, EndsAndMiddle) {
    for (int code = 1; code <= 12; ++code) {
        EXPECT_NEAR(gMath.Ease(static_cast<char>(code), 0.0f), 0.0f, 1e-6f) << code;
        EXPECT_NEAR(gMath.Ease(static_cast<char>(code), 1.0f), 1.0f, 1e-6f) << code;
    }
    // Only the exponential and elastic curves answer the ends exactly before
    // computing.
    EXPECT_EQ(gMath.Ease(6, 0.0f), 0.0f);
    EXPECT_EQ(gMath.Ease(6, 1.0f), 1.0f);
    EXPECT_EQ(gMath.Ease(9, 0.0f), 0.0f);
    EXPECT_EQ(gMath.Ease(9, 1.0f), 1.0f);
    EXPECT_NE(gMath.Ease(6, 1e-7f), 0.0f);
    // The overshooting curve starts at -0.
    EXPECT_EQ(gMath.Ease(8, 0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(gMath.Ease(8, 0.0f)));

    // t = 0.5 takes the second-half formula: code 8's first half would give
    // 0.50000006 there.
    EXPECT_EQ(gMath.Ease(2, 0.5f), 0.5f);
    EXPECT_EQ(gMath.Ease(8, 0.5f), 0.5f);
    EXPECT_NE(gMath.Ease(8, std::nextafter(0.5f, 0.0f)), 0.5f);
    EXPECT_NEAR(gMath.Ease(8, std::nextafter(0.5f, 0.0f)), 0.5f, 1e-6f);

    // Plain float arithmetic in the bounce curves: exact.
    EXPECT_EQ(gMath.Ease(12, 0.5f), 0.765625f);
    EXPECT_EQ(gMath.Ease(12, 0.36363637f), 1.0f);
}

TEST_F(EaseTest, OtherCodesAreLinear) {
    for (int code : {0, 13, 100, 255, -1, -128})
        for (float t : {0.0f, 0.3f, 1.0f, -2.5f, 7.0f})
            EXPECT_EQ(gMath.Ease(static_cast<char>(code), t), t) << code << " at " << t;
    // Outside 0..1 the circular curve takes a root of a negative number; the
    // others extrapolate.
    EXPECT_TRUE(std::isnan(gMath.Ease(7, 2.0f)));
    EXPECT_TRUE(std::isnan(gMath.Ease(7, -1.0f)));
    EXPECT_EQ(gMath.Ease(2, -1.0f), 2.0f);
    EXPECT_EQ(gMath.Ease(12, 1.5f), 7.5625f * (1.5f - 0.95454544f) * (1.5f - 0.95454544f) + 0.984375f);
}

}  // namespace
