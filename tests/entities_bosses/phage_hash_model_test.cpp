/*
 * Runs one table of floats through an external model and through Phage::Hash, and requires the
 * same result bit for bit as well as a value in [0, 1). The model gets all the numbers in one run
 * and answers in text, which the loop reads in step with the table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "game/entities/phage.h"
#include "tests/support/boss_support.h"

namespace {

TEST(PhageHash, MatchesThePythonModel) {
    // 2147483520 is the largest float below 2^31, so the table sits on both sides of the signed
    // 32-bit limit.
    const float values[] = {
        0.0f,          1.0f,
        -1.0f,         20000.0f,
        40000.0f,      100000.0f,
        -5.0f,         123456.789f,
        2147483520.0f, -2147483648.0f,
        2147483648.0f, 1e10f,
        -1e10f,        std::numeric_limits<float>::quiet_NaN(),
        0.5f,          -0.75f,
        3.0e6f,        -7.25e5f,
    };
    std::string args = "phage";
    boss_support::AppendFloats(args, values);
    std::string out;
    ASSERT_TRUE(boss_support::RunHashModel(args, &out));
    size_t at = 0;
    for (float v : values) {
        // One hexadecimal line per value, in table order. The assert stops the test before a
        // missing line could reach substr.
        size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        uint32_t expected = static_cast<uint32_t>(std::stoul(out.substr(at, end - at), nullptr, 16));
        at = end + 1;
        float h = Phage::Hash(v);
        uint32_t bits = 0;
        // Comparing raw bits catches a difference in the last place, and tells -0.0 from 0.0.
        std::memcpy(&bits, &h, sizeof bits);
        EXPECT_EQ(bits, expected) << v;
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 1.0f);
    }
}

}  // namespace
