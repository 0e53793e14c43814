/*
 * Checks DripBoss::DirectionFor against a Python model of the same rule. The whole position table
 * goes to the model in one run, and its output is read back as one x y pair per position, so both
 * sides must keep the table's order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "game/entities/drip_boss.h"
#include "tests/support/boss_support.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The examples, signs, fractions, NaN and products outside the int range.
const float kPositions[][2] = {
    {100.0f, 60.0f},   {64.0f, 32.0f},         {1000.0f, 220.0f},     {kNaN, 1.0f},    {1e10f, 1.0f},
    {-1e10f, 3.0f},    {1e10f, -1e10f},        {-7.5f, 3.0f},         {0.0f, 0.0f},    {620.0f, 100.0f},
    {-620.0f, 100.0f}, {46340.95f, 46340.95f}, {2047.0f, 1.0f},       {2048.0f, 1.0f}, {123.25f, -456.5f},
    {3.0e5f, 7.1e3f},  {-2147483648.0f, 1.0f}, {2147483520.0f, 1.0f}, {1.5f, -0.5f},   {-12345.6f, -789.1f},
};

TEST(DripBossHash, MatchesThePythonModel) {
    std::string out;
    ASSERT_TRUE(boss_support::RunHashModel(boss_support::PositionArgs("drip", kPositions), &out));
    std::istringstream lines(out);
    int seen[4] = {};
    for (const auto& p : kPositions) {
        int x = 0, y = 0;
        ASSERT_TRUE(lines >> x >> y);
        KespPoint d = DripBoss::DirectionFor(p[0], p[1]);
        EXPECT_EQ(d, KespPoint(static_cast<float>(x), static_cast<float>(y))) << p[0] << " " << p[1];
        // The two signs form an index from 0 to 3: (1, -1) counts in slot 2, (-1, 1) in slot 1.
        seen[(x > 0 ? 2 : 0) + (y > 0 ? 1 : 0)] += 1;
    }
    // The table reaches every diagonal.
    for (int n : seen) EXPECT_GT(n, 0);
}

}  // namespace
