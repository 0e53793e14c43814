// The game's pause overlay: its checkerboard, drawn into a recording back
// end of a headless application.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"
#include "game/app/my_pause_overlay.h"
#include "tests/support/headless_app.h"
#include "tests/support/quad_recorder.h"

namespace {

// Alpha is the top byte of the packed colour; the lower 24 bits hold the other channels.
int Alpha(uint32_t colour) { return static_cast<int>(colour >> 24); }

class MyPauseOverlayTest : public ::testing::Test {
protected:
    // Clears the recorder after BeginRender and flushes before returning, so the result holds
    // exactly the vertices of this one Draw.
    std::vector<Vertex2D> DrawOverlay(MyPauseOverlay* overlay) {
        app.mGraphics.BeginRender();
        recorder.kept.clear();
        overlay->Draw();
        app.mGraphics.FlushDrawBuffer();
        return recorder.kept;
    }

    // Declared before app, which is given its address, so that it is built first and destroyed
    // last.
    QuadRecorder recorder;
    HeadlessApp app{&recorder, 600, 360};
};

TEST_F(MyPauseOverlayTest, CheckerboardOfFifteenByTwelveCells) {
    MyPauseOverlay* overlay = new MyPauseOverlay;
    ASSERT_FALSE(overlay->IsKilled());
    overlay->Resize(0, 0, 600, 360);
    const std::vector<Vertex2D> v = DrawOverlay(overlay);
    ASSERT_EQ(v.size(), 15u * 12u * 4u);
    // Alpha 0.48 and 0.5 in the packed byte.
    const int light = Alpha(v[0].color);
    const int dark = Alpha(v[4].color);
    EXPECT_NEAR(light, 0.48 * 255, 1.0);
    EXPECT_NEAR(dark, 0.5 * 255, 1.0);
    ASSERT_NE(light, dark);
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 15; ++column) {
            SCOPED_TRACE(::testing::Message() << row << "," << column);
            // Cells are drawn row by row with four vertices each: row 1, column 2 is cell 17 and
            // starts at vertex 68.
            const Vertex2D* q = &v[(row * 15 + column) * 4];
            float minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
            for (int i = 0; i < 4; ++i) {
                minX = std::min(minX, q[i].x), maxX = std::max(maxX, q[i].x);
                minY = std::min(minY, q[i].y), maxY = std::max(maxY, q[i].y);
                EXPECT_EQ(q[i].color & 0xFFFFFFu, 0u);
                // The top left cell is light, and cells with an odd sum of row and column are
                // dark.
                EXPECT_EQ(Alpha(q[i].color), (row + column) % 2 == 0 ? light : dark);
            }
            // 600 / 15 gives cells 40 wide and 360 / 12 gives 30 high, so the board fills the
            // overlay without gaps.
            EXPECT_FLOAT_EQ(minX, column * 40.0f);
            EXPECT_FLOAT_EQ(maxX, (column + 1) * 40.0f);
            EXPECT_FLOAT_EQ(minY, row * 30.0f);
            EXPECT_FLOAT_EQ(maxY, (row + 1) * 30.0f);
        }
    }
    EXPECT_EQ(app.mGraphics.mColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(MyPauseOverlayTest, AnEmptyRectangleDrawsNothing) {
    MyPauseOverlay* overlay = new MyPauseOverlay;
    // Zero and negative sizes are tried as the width and then as the height, each with the other
    // side at 100.
    for (float w : {0.0f, -5.0f}) {
        overlay->Resize(0, 0, w, 100);
        EXPECT_TRUE(DrawOverlay(overlay).empty());
        overlay->Resize(0, 0, 100, w);
        EXPECT_TRUE(DrawOverlay(overlay).empty());
    }
}

TEST_F(MyPauseOverlayTest, ItIsThePauseOverlayOfTheEngine) {
    // Constructing it is enough: no call adds it to the app, yet the pause count is 1 and it is
    // the first entry of mIsolated.
    MyPauseOverlay* overlay = new MyPauseOverlay;
    EXPECT_EQ(app.mPauseCount, 1);
    ASSERT_NE(app.mIsolated, nullptr);
    EXPECT_EQ(app.mIsolated->At(0), overlay);
    // One touch kills the overlay, and the pause count drops at once, without waiting for an
    // update.
    overlay->TouchStart(1, 1);
    EXPECT_TRUE(overlay->IsKilled());
    EXPECT_EQ(app.mPauseCount, 0);
}

}  // namespace
