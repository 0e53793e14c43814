/*
 * Gives the geometry tests a common fixture, near checks for points and vectors, and a float to
 * double conversion. Test files alias the fixture under their own suite name, so its set-up runs
 * before each test body.
 */
#pragma once
// Small helpers shared by the 3D geometry tests.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_point.h"

// Math::Go fills in the constants the routines read.
class Geom3DTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// The tolerance holds for each coordinate by itself, not for the distance; a NaN coordinate fails.
inline void ExpectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const KespPoint& actual, const KespPoint& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Widening a float is exact, so double results can be compared for equality.
inline DVector Widen(const Vector& v) {
    return DVector(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}
