// The widget demo's text, rows, popup, console and tweak pages, drawn by the
// tool itself (the same page builders) under a display and compared with the
// stored pictures. ZTP_UPDATE_GOLDEN=1 replaces them; ZTP_WRITE_GOLDEN=1
// keeps the frames in the build folder for a look.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "tests/support/screen_golden.h"

namespace {

class WidgetPagesScreenGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(WidgetPagesScreenGolden, PageMatchesItsPicture) {
    const std::string page = GetParam();
    const std::string home = std::string(ZTP_GOLDEN_OUT) + "/home-" + page;
    const std::string shot = std::string(ZTP_GOLDEN_OUT) + "/shot-" + page + ".png";
    std::remove(shot.c_str());
    const std::string command = "mkdir -p '" + home + "/tmp' && ZTP_NOAUDIO=1 XDG_DATA_HOME='" + home +
                                "/data' XDG_CACHE_HOME='" + home + "/cache' TMPDIR='" + home +
                                "/tmp' ZTP_WIDGET_SHOT='" + shot + "' sh '" + ZTP_DISPLAY_SCRIPT + "' '" +
                                ZTP_WIDGET_DEMO + "' " + page + " updates=60 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(shot.c_str(), &pixels, &w, &h)) << shot;
    const std::vector<unsigned char> frame(pixels, pixels + static_cast<size_t>(w) * h * 4);
    delete[] pixels;
    GoldenTolerance tolerance;
    tolerance.perChannel = 2;
    tolerance.maxDiffering = 64;
    CompareWithStoredPicture(frame, w, h, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, (page + ".png").c_str(), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Pages, WidgetPagesScreenGolden,
                         ::testing::Values("text", "rows", "popup", "console", "tweak", "tweak-list"));

}  // namespace
