#pragma once
// The golden-picture comparison of the text tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/graphics_core.h"

// Compares a frame read back from a render target with a stored golden
// picture, each channel within 1. With ZTP_WRITE_GOLDEN=1 the frame is also
// written as `name` into the build's golden folder, for review.
inline void ExpectMatchesGolden(const std::vector<unsigned char>& frame, int width, int height, const char* golden,
                                const char* name) {
    if (const char* write = std::getenv("ZTP_WRITE_GOLDEN"); write && *write == '1') {
        const std::string out = std::string(ZTP_GOLDEN_OUT) + "/" + name;
        EXPECT_TRUE(Graphics_Core::SaveImage_PNG(out.c_str(), frame.data(), width, height)) << out;
    }
    unsigned char* stored = nullptr;
    int storedWidth = 0, storedHeight = 0;
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(golden, &stored, &storedWidth, &storedHeight)) << golden;
    const std::vector<unsigned char> expected(stored, stored + static_cast<size_t>(storedWidth) * storedHeight * 4);
    delete[] stored;
    ASSERT_EQ(storedWidth, width);
    ASSERT_EQ(storedHeight, height);
    int worst = 0, differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const int d = std::abs(static_cast<int>(frame[i]) - static_cast<int>(expected[i]));
        if (d > worst) worst = d;
        if (d > 1) ++differing;
    }
    EXPECT_LE(worst, 1) << differing << " channel values differ by more than 1";
}
