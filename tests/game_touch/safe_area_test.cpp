// The safe area of the fitted page: the reserved edges and the letterbox
// margins taken off, and the clamp of a CPU's horizontal extent into it,
// through the service table the application installs.
#include <gtest/gtest.h>

#include "engine/app/kesp_cpu.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/app/page_fit.h"

namespace {

// Page size, letterbox and reserved edges are globals behind the safe area, so SetUp gives each
// test a known page, and TearDown puts back the saved page and margins and zeroes both reserved
// edges.
class SafeAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPage = gApp.mGraphics.mPageSize;
        savedLetterbox = gApp.mGraphics.mLetterbox;
        gApp.mGraphics.mPageSize = {640, 426};
        // The margin is taken off once, as a total: 426 - 106 leaves the height of 320 that the
        // tests expect.
        gApp.mGraphics.mLetterbox = KespPoint(0.0f, 106.0f);
    }
    void TearDown() override {
        gApp.mGraphics.mPageSize = savedPage;
        gApp.mGraphics.mLetterbox = savedLetterbox;
        gReserveLeft = 0;
        gReserveRight = 0;
    }
    decltype(gApp.mGraphics.mPageSize) savedPage;
    KespPoint savedLetterbox;
};

TEST_F(SafeAreaTest, NoReservedEdges) {
    KespRect safe = gAppServices.SafeArea();
    EXPECT_EQ(safe.x, 0.0f);
    EXPECT_EQ(safe.y, 0.0f);
    EXPECT_EQ(safe.w, 640.0f);
    EXPECT_EQ(safe.h, 320.0f);
    CPU cpu;
    cpu.Resize(-20.0f, 5.0f, 700.0f, 50.0f);
    // With no edge reserved the clamp leaves the CPU alone and returns false, even though this one
    // spans -20 to 680 on a 640 wide page.
    EXPECT_FALSE(gAppServices.KeepInSafeArea(&cpu));
    EXPECT_EQ(cpu.x, -20.0f);
    EXPECT_EQ(cpu.w, 700.0f);
}

TEST_F(SafeAreaTest, ReservedEdgesClampTheHorizontalExtent) {
    gReserveLeft = 40;
    gReserveRight = 30;
    gApp.mGraphics.mLetterbox = KespPoint(10.0f, 106.0f);
    KespRect safe = gAppServices.SafeArea();
    EXPECT_EQ(safe.x, 40.0f);
    EXPECT_EQ(safe.w, 640.0f - 10.0f - 70.0f);  // right edge at 600
    EXPECT_EQ(safe.h, 320.0f);
    struct Case {
        const char* name;
        float x, w;        // before
        float newX, newW;  // after
    };
    // The safe area runs from 40 to 600. A CPU from 10 to 110 becomes 40 to 110, so 70 wide. The
    // width is not held at zero: one ending at 20 gets 20 - 40 = -20, and one starting at 610 gets
    // 600 - 610 = -10.
    const Case cases[] = {
        {"starts left of it", 10.0f, 100.0f, 40.0f, 70.0f},
        {"ends beyond its right edge", 500.0f, 150.0f, 500.0f, 100.0f},
        {"spans it", 0.0f, 640.0f, 40.0f, 560.0f},
        {"inside", 100.0f, 50.0f, 100.0f, 50.0f},
        {"entirely left of it", 0.0f, 20.0f, 40.0f, -20.0f},
        {"entirely right of it", 610.0f, 20.0f, 610.0f, -10.0f},
    };
    for (const Case& c : cases) {
        CPU cpu;
        cpu.Resize(c.x, 7.0f, c.w, 33.0f);
        // True even for the case that needs no change, so the result does not tell whether the CPU
        // moved.
        EXPECT_TRUE(gAppServices.KeepInSafeArea(&cpu)) << c.name;
        EXPECT_EQ(cpu.x, c.newX) << c.name;
        EXPECT_EQ(cpu.w, c.newW) << c.name;
        EXPECT_EQ(cpu.y, 7.0f) << c.name;
        EXPECT_EQ(cpu.h, 33.0f) << c.name;
    }
}

TEST_F(SafeAreaTest, OneEdgeAloneCounts) {
    gReserveRight = 25;
    KespRect safe = gAppServices.SafeArea();
    EXPECT_EQ(safe.x, 0.0f);
    EXPECT_EQ(safe.w, 615.0f);
    CPU cpu;
    // 600 to 640 is cut at 615, which leaves 15.
    cpu.Resize(600.0f, 0.0f, 40.0f, 10.0f);
    EXPECT_TRUE(gAppServices.KeepInSafeArea(&cpu));
    EXPECT_EQ(cpu.w, 15.0f);
}

}  // namespace
