/*
 * Pins down the rectangle, box, ellipse and line types, above all where their edge rules differ:
 * half-open for KespRect and IRect, inclusive for XYRect and the AABB types. Screen sizing depends
 * on the installed host, so those tests put a PageHost in place for their own scope. Results that
 * depend on float rounding are compared bit by bit, the rest through the operators of the types.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/foundation/host.h"
#include "engine/math/kesp_rect.h"
#include "tests/support/float_bits.h"

namespace {

// The width that Union gives a rectangle with no size on either axis, so that a point at the
// origin does not look like an empty rectangle at the next call.
const float kPointWidth = std::bit_cast<float>(0x33D6BF95u);  // 1e-7

// Compares representations, so a result that is off by one unit in the last place, or -0.0 in
// place of 0.0, fails.
void ExpectRectBits(const KespRect& r, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    EXPECT_EQ(Bits(r.x), x);
    EXPECT_EQ(Bits(r.y), y);
    EXPECT_EQ(Bits(r.w), w);
    EXPECT_EQ(Bits(r.h), h);
}

// An application whose graphics page is 1280 x 720 with a letterbox offset.
class PageHost : public HostServices {
public:
    bool HasApp() override { return true; }
    bool GraphicsPageSize(int& width, int& height) override {
        width = mWidth;
        height = mHeight;
        return true;
    }
    void GraphicsLetterboxOffset(float& x, float& y) override {
        x = mOffsetX;
        y = mOffsetY;
    }
    // Public so that a test can change the page while the host is installed. The default offsets
    // have fractions, which makes truncation visible in the results.
    int mWidth = 1280;
    int mHeight = 720;
    float mOffsetX = 100.7f;
    float mOffsetY = 40.2f;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction and screen sizes

TEST(KespRectBuild, ConstructorsAndResize) {
    EXPECT_EQ(KespRect(), KespRect(0, 0, 0, 0));
    // The two points may be any opposite corners: x and y take the smaller coordinates, and the
    // size is the distance between them, so 5 and 2 give x = 2 and w = 3.
    EXPECT_EQ(KespRect(KespPoint(5, 1), KespPoint(2, 7)), KespRect(2, 1, 3, 6));
    EXPECT_EQ(KespRect(KespPoint(4, 4), KespPoint(4, 4)), KespRect(4, 4, 0, 0));
    KespRect r;
    r.Resize(1, 2, 3, 4);
    EXPECT_EQ(r, KespRect(1, 2, 3, 4));
    r.Resize(KespPoint(-1, 8), KespPoint(3, -2));
    EXPECT_EQ(r, KespRect(-1, -2, 4, 10));
}

TEST(KespRectScreen, SizeWithoutApplicationChangesNothing) {
    KespRect r(1, 2, 3, 4);
    r.Size();
    EXPECT_EQ(r, KespRect(1, 2, 3, 4));
    r.Size(100, 50);
    EXPECT_EQ(r, KespRect(1, 2, 3, 4));
    // This constructor centres a rectangle of the given size on the page. With no page to centre
    // on, even the requested size is dropped and all fields stay 0.
    EXPECT_EQ(KespRect(KespPoint(100, 50)), KespRect());
    IRect i(1, 2, 3, 4);
    i.Size();
    EXPECT_EQ(i, IRect(1, 2, 3, 4));
}

TEST(KespRectScreen, SizeTruncatesTheOffsetsAndSizeWHDoesNot) {
    PageHost host;
    // Declared after host, so it is destroyed first and the installed host outlives the
    // installation.
    ScopedHost scoped(&host);
    KespRect r(1, 2, 3, 4);
    r.Size();
    EXPECT_EQ(r, KespRect(0, 0, 1180, 680));  // 1280 - 100, 720 - 40
    IRect i;
    i.Size();
    EXPECT_EQ(i, IRect(0, 0, 1180, 680));

    // Centred with the offsets kept whole: from tools/geometry_model.py.
    r.Size(200.5f, 100.25f);
    // x is (1280 - 100.7 - 200.5) / 2 = 489.4. With the offset truncated to 100 it would be
    // 489.75. y follows the same way: (720 - 40.2 - 100.25) / 2 = 289.775.
    ExpectRectBits(r, 0x43F4B334u, 0x4390E333u, Bits(200.5f), Bits(100.25f));
    KespRect centred(KespPoint(200.5f, 100.25f));
    EXPECT_EQ(centred, r);

    // A negative offset truncates toward zero.
    host.mOffsetX = -3.9f;
    r.Size();
    // -3.9 becomes -3, so the width is 1280 + 3. Rounding down to -4 would give 1284.
    EXPECT_EQ(r.w, 1283.0f);
}

TEST(KespRectScreen, DamagedOffsetsStayDefined) {
    PageHost host;
    host.mOffsetX = kNaN;
    host.mOffsetY = 1e30f;
    ScopedHost scoped(&host);
    KespRect r;
    r.Size();
    EXPECT_EQ(r.w, 1280.0f);                               // NaN truncates to 0
    // 1e30 does not fit an int, and converting it directly would be undefined in C++. Clamping
    // first keeps the subtraction 720 - 2147483647 within the int range.
    EXPECT_EQ(r.h, static_cast<float>(720 - 2147483647));  // clamped to the int range
    r.Size(10, 10);
    // The sized form uses the offsets as floats with no truncation, so here the NaN does reach x.
    EXPECT_TRUE(std::isnan(r.x));
}

TEST(KespRectText, TwoDecimalsWithDroppedZeroFractions) {
    // -4.125 is a tie at two decimals and rounds away from zero to -4.13.
    EXPECT_STREQ(KespRect(1.5f, 2, 3.25f, -4.125f).ToString(), "1.50,2 - 3.25,-4.13");
}

// ---------------------------------------------------------------------------
// Containment and intersection

TEST(KespRectTests, ContainmentIsHalfOpen) {
    const KespRect r(0, 0, 10, 10);
    struct Case {
        float x, y;
        bool inside;
    };
    // The left and top edges belong to the rectangle, the right and bottom edges do not, so a
    // point on an edge shared by two neighbours falls in just one of them. NaN fails the
    // comparisons and counts as outside.
    const Case cases[] = {
        {0, 0, true},        {9.99f, 9.99f, true}, {10, 5, false},   {5, 10, false},
        {-0.001f, 5, false}, {kNaN, 5, false},     {5, kNaN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(r.ContainsPoint(KespPoint(c.x, c.y)), c.inside);
    }
    // The point would lie inside if the width of -5 were read as spanning -5 to 0.
    EXPECT_FALSE(KespRect(0, 0, -5, 5).ContainsPoint(-1, 1));  // negative sizes are not normalized
}

TEST(KespRectTests, IntersectionIsStrict) {
    const KespRect r(0, 0, 10, 10);
    struct Case {
        KespRect other;
        bool hit;
    };
    // Rectangles that only share an edge do not intersect. The NaN cases give true, the reverse of
    // containment: the outcome is a hit unless a comparison shows the two apart, and comparisons
    // with NaN show nothing.
    const Case cases[] = {
        {{10, 0, 5, 5}, false},         {{9.5f, 0, 5, 5}, true}, {{-5, -5, 5, 20}, false}, {{0, 10, 1, 1}, false},
        {{-5, -5, 5.01f, 5.01f}, true}, {{2, 2, 1, 1}, true},    {{kNaN, 0, 1, 1}, true},  {{-20, 0, kNaN, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Intersects(c.other.x, c.other.y, c.other.w, c.other.h), c.hit) << c.other.ToString();
        EXPECT_EQ(r.Intersects(c.other), c.hit);
    }
}

TEST(KespRectDerived, GetIntersection) {
    struct Case {
        KespRect a, b, expected;
    };
    // Touching rectangles keep the position of the shared edge with a zero extent, although
    // Intersects says false for them. A gap on either axis sets all four fields to 0, so a zero
    // width alone does not mean there was a gap.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},  // touching: zero width at the shared edge
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}}, {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 12, 5, 5}, {0, 0, 0, 0}},  {{2, 3, 4, 5}, {0, 0, 100, 100}, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.GetIntersection(c.b), c.expected) << c.b.ToString();
}

TEST(KespRectDerived, UnionRules) {
    struct Case {
        KespRect a, b;
        uint32_t x, y, w, h;
    };
    // An all-zero rectangle on the left adds nothing, so the result is the other operand and not a
    // span from the origin. The small width is added before the corners are merged, so at 3 it is
    // lost to rounding, while at 0.001 it survives with slightly different bits.
    const Case cases[] = {
        {{}, {5, 5, 0, 0}, Bits(5), Bits(5), 0x33D6BF95u, 0},
        {{}, {0, 0, 0, 0}, 0, 0, 0x33D6BF95u, 0},
        {{}, {1, 2, 3, 4}, Bits(1), Bits(2), Bits(3), Bits(4)},
        {{}, {1, 2, 0, 4}, Bits(1), Bits(2), 0, Bits(4)},      // only a zero size on both axes
        {{3, 4, 0, 0}, {3, 4, 0, 0}, Bits(3), Bits(4), 0, 0},  // (3 + 1e-7) - 3 rounds to 0
        {{0.001f, 0, 0, 0}, {0.001f, 0, 0, 0}, Bits(0.001f), 0, 0x33D6C000u, 0},
        {{0, 0, 2, 2}, {5, 5, 1, 1}, 0, 0, Bits(6), Bits(6)},
        {{5, 5, 1, 1}, {0, 0, 2, 2}, 0, 0, Bits(6), Bits(6)},
        {{0, 0, 1, 1}, {0, 0, 0, 0}, 0, 0, Bits(1), Bits(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.ToString());
        ExpectRectBits(c.a.Union(c.b), c.x, c.y, c.w, c.h);
    }
    // The point at the origin is no longer empty at the next call.
    KespRect origin = KespRect().Union(KespRect());
    // With a width of 1e-7 the origin now counts as a real point, so the next union spans from (0,
    // 0) to (5, 5).
    EXPECT_EQ(origin.w, kPointWidth);
    EXPECT_EQ(origin.Union(KespRect(4, 4, 1, 1)), KespRect(0, 0, 5, 5));
    // NaN fields count as non-zero; min and max take the second operand.
    KespRect n = KespRect(kNaN, 0, 0, 0).Union(KespRect(2, 3, 1, 1));
    EXPECT_EQ(n.x, 2.0f);
    EXPECT_EQ(n.y, 0.0f);
}

TEST(KespRectDerived, ClipIntoClampsEachEdge) {
    struct Case {
        KespRect a, into, expected;
    };
    // Each edge is clamped to the target on its own. A rectangle beyond the right side collapses
    // onto that side as (100, 0, 0, 10) and keeps its height, where GetIntersection would return
    // zeros.
    const Case cases[] = {
        {{-5, -5, 10, 10}, {0, 0, 100, 100}, {0, 0, 5, 5}},
        {{200, 0, 10, 10}, {0, 0, 100, 100}, {100, 0, 0, 10}},
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        {{-50, 95, 500, 500}, {0, 0, 100, 100}, {0, 95, 100, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.GetClipInto(c.into), c.expected) << c.a.ToString();
        // Works on a copy because ClipInto changes its object, and both forms must agree.
        KespRect inPlace = c.a;
        inPlace.ClipInto(c.into);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(KespRectDerived, ScalingAndInterpolation) {
    // The argument is a factor, not a percentage, and the centre stays fixed: the centre is 5 and
    // the width becomes 20, so x is 5 - 10 = -5.
    EXPECT_EQ(KespRect(0, 0, 10, 10).ExpandPercent(2), KespRect(-5, -5, 20, 20));
    // A factor of -1 swaps the corners, and the result is normalized back to the same rectangle.
    EXPECT_EQ(KespRect(0, 0, 10, 10).ExpandPercent(-1), KespRect(0, 0, 10, 10));
    EXPECT_EQ(KespRect(0, 0, 10, 10).ExpandPercent(1), KespRect(0, 0, 10, 10));
    // Only the width is scaled, 10 to 30 around x = 5, yet the height of -4 is normalized too and
    // moves y to -4.
    EXPECT_EQ(KespRect(0, 0, 10, -4).ExpandPercentH(3), KespRect(-10, -4, 30, 4));

    const KespRect r(1.1f, 2.3f, 3.7f, 4.9f);
    // Bits from tools/geometry_model.py.
    ExpectRectBits(r.ExpandPercent(1.5f), 0x3E333330u, 0x3F899998u, 0x40B1999Au, 0x40EB3332u);
    // Unlike ExpandPercent, GetScaled keeps a negative size: the height is 4.9 * -2 = -9.8, and y
    // is the centre 4.75 plus 4.9, which is 9.65.
    ExpectRectBits(r.GetScaled(0.3f, -2.0f), 0x401947AEu, 0x411A6666u, 0x3F8E147Bu, 0xC11CCCCDu);
    // The opposite corners are interpolated, not the sizes. The right edge goes from 4.8 towards
    // 9.9 and reaches 6.585, x reaches 3.41, and the width is their difference, 3.175.
    ExpectRectBits(r.Interpolate(7.7f, -3.1f, 2.2f, 9.9f, 0.35f), 0x405A3D70u, 0x3ED1EB88u, 0x404B3334u, 0x40D4CCCCu);

    EXPECT_EQ(KespRect(0, 0, 10, 10).Interpolate(20, 20, 10, 10, 0.5f), KespRect(10, 10, 10, 10));
    // Corners that cross give a normalized result.
    EXPECT_EQ(KespRect(0, 0, 10, 10).Interpolate(0, 0, -10, 10, 1), KespRect(-10, 0, 10, 10));
}

// ---------------------------------------------------------------------------
// Moving

TEST(KespRectMove, MoveIntoCenterIntoConfine) {
    struct Case {
        KespRect a, into, moved, confined;
    };
    // In the first case MoveInto adds +5 for the left edge and -5 for the right, which cancel.
    // Confine works in sequence: it first sets x to 0, then moves the right edge to 10, which
    // leaves x at -10. For rectangles that fit, the two agree.
    const Case cases[] = {
        // Larger than r: both corrections add up (move) / the right edge wins (confine).
        {{-5, 0, 20, 10}, {0, 0, 10, 10}, {-5, 0, 20, 10}, {-10, 0, 20, 10}},
        {{-5, -3, 4, 4}, {0, 0, 10, 10}, {0, 0, 4, 4}, {0, 0, 4, 4}},
        {{8, 9, 4, 4}, {0, 0, 10, 10}, {6, 6, 4, 4}, {6, 6, 4, 4}},
        {{2, 2, 3, 3}, {0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}},
        // Touching the far edge: Confine's >= moves it by 0 but still recomputes.
        {{7, 7, 3, 3}, {0, 0, 10, 10}, {7, 7, 3, 3}, {7, 7, 3, 3}},
    };
    for (const Case& c : cases) {
        KespRect m = c.a;
        m.MoveInto(c.into);
        EXPECT_EQ(m, c.moved) << c.a.ToString();
        KespRect f = c.a;
        f.Confine(c.into);
        EXPECT_EQ(f, c.confined) << c.a.ToString();
    }
    KespRect c(0, 0, 4, 2);
    c.CenterInto(KespRect(10, 20, 10, 10));
    // Half of the free space goes on each side: 10 + (10 - 4) / 2 = 13 and 20 + (10 - 2) / 2 = 24.
    // The size does not change.
    EXPECT_EQ(c, KespRect(13, 24, 4, 2));
}

// ---------------------------------------------------------------------------
// Points

TEST(KespRectPoints, ClampClosestMap) {
    const KespRect r(0, 0, 10, 10);
    // The clamped point may lie on the right or bottom edge, so ContainsPoint can be false for a
    // point that ClampPoint returned.
    EXPECT_EQ(r.ClampPoint(KespPoint(15, -5)), KespPoint(10, 0));  // edges inclusive
    EXPECT_EQ(r.ClampPoint(KespPoint(10, 10)), KespPoint(10, 10));
    EXPECT_EQ(r.ClampPoint(KespPoint(3, 4)), KespPoint(3, 4));
    KespPoint nanClamp = r.ClampPoint(KespPoint(kNaN, 4));
    EXPECT_TRUE(std::isnan(nanClamp.x));  // max and min both take the NaN operand
    EXPECT_EQ(nanClamp.y, 4.0f);
    EXPECT_EQ(r.ClosestPointTo(KespPoint(15, 5)), KespPoint(10, 5));
    EXPECT_EQ(r.ClosestPointTo(KespPoint(5, 5)), KespPoint(5, 5));
    EXPECT_EQ(r.ClosestPointTo(KespPoint(-1, 12)), KespPoint(0, 10));
    EXPECT_EQ(r.ClosestPointTo(KespPoint(10, 3)), KespPoint(10, 3));  // outside, on the open edge

    const KespRect s(1.1f, 2.3f, 3.7f, 4.9f);
    KespPoint m = s.MapInto(2.2f, 3.3f);
    // MapInto gives the position as a fraction of the size: (2.2 - 1.1) / 3.7 is about 0.297.
    // MapOutof goes the other way, from fraction to position.
    EXPECT_EQ(Bits(m.x), 0x3E983759u);
    EXPECT_EQ(Bits(m.y), 0x3E50FAC8u);
    EXPECT_EQ(r.MapOutof(0.25f, 0.5f), KespPoint(2.5f, 5));
    KespPoint degenerate = KespRect(1, 1, 0, 0).MapInto(2, 1);
    // There is no guard for a zero size: (2 - 1) / 0 gives infinity and (1 - 1) / 0 gives NaN, so
    // callers must rule out empty rectangles.
    EXPECT_TRUE(std::isinf(degenerate.x));
    EXPECT_TRUE(std::isnan(degenerate.y));
}

// ---------------------------------------------------------------------------
// IRect, XYRect, AABBRect, AABBCube

TEST(IRectRules, IntegerTwin) {
    const IRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.ContainsPoint(0, 0));
    EXPECT_TRUE(r.ContainsPoint(9, 9));
    EXPECT_FALSE(r.ContainsPoint(10, 5));
    EXPECT_FALSE(r.Intersects(10, 0, 5, 5));
    EXPECT_TRUE(r.Intersects(9, 9, 5, 5));
    // As with KespRect, touching keeps the shared edge with zero width, and a real gap gives the
    // default rectangle.
    EXPECT_EQ(r.GetIntersection(IRect(10, 0, 5, 5)), IRect(10, 0, 0, 5));
    EXPECT_EQ(r.GetIntersection(IRect(11, 0, 5, 5)), IRect());
    EXPECT_EQ(IRect().Union(IRect(5, 5, 0, 0)), IRect(5, 5, 0, 0));  // no special rule for a point
    EXPECT_EQ(IRect(0, 0, 2, 2).Union(IRect(5, 5, 1, 1)), IRect(0, 0, 6, 6));
    // Extreme fields do not overflow the sums.
    const IRect wide(INT32_MAX - 5, 0, 10, 10);
    // The right edge is INT32_MAX + 5, which a 32-bit int cannot hold, so the sum must be formed
    // in a wider type.
    EXPECT_TRUE(wide.ContainsPoint(INT32_MAX, 5));
    EXPECT_TRUE(wide.Intersects(INT32_MAX, 0, INT32_MAX, 1));
    // Touching allows a distance of one cell, and stepping one cell beyond INT32_MIN or INT32_MAX
    // would overflow in 32 bits.
    EXPECT_TRUE(XYRect(INT32_MIN, 0, INT32_MAX, 0).IsTouching(INT32_MIN, 1, INT32_MIN, 1));
    IRect c(-5, -5, 10, 10);
    c.ClipInto(IRect(0, 0, 100, 100));
    EXPECT_EQ(c, IRect(0, 0, 5, 5));
}

TEST(XYRectRules, InclusiveCells) {
    const XYRect r(0, 0, 3, 3);
    // The fields are two corners, not a corner and a size, and both corner cells belong to the
    // rectangle. Cell (3, 3) is therefore shared here.
    EXPECT_TRUE(r.Intersects(3, 3, 5, 5));
    EXPECT_FALSE(r.Intersects(4, 4, 6, 6));
    // Cells 3 and 4 are neighbours, which counts as touching but not as intersecting. From 3 to 5
    // one cell lies between, and touching fails.
    EXPECT_TRUE(r.IsTouching(4, 4, 6, 6));
    EXPECT_FALSE(r.IsTouching(5, 0, 6, 3));
    // The empty result has its second corner below the first. (0, 0, 0, 0) could not serve, since
    // with inclusive corners it covers one cell.
    EXPECT_EQ(r.GetIntersection(XYRect(5, 5, 9, 9)), XYRect(0, 0, -1, -1));
    EXPECT_EQ(r.GetIntersection(XYRect(2, 1, 9, 9)), XYRect(2, 1, 3, 3));
    EXPECT_EQ(XYRect().Union(XYRect(4, 4, 4, 4)), XYRect(4, 4, 4, 4));
    EXPECT_EQ(r.Union(XYRect(-1, 2, 1, 7)), XYRect(-1, 0, 3, 7));
    EXPECT_STREQ(XYRect(1, -2, 3, 4).ToString(), "1,-2 - 3,4");
}

TEST(AABBRules, BoxesAndCubes) {
    EXPECT_EQ(AABBRect(0, 0, 1, 1).GetIntersection(AABBRect(2, 2, 3, 3)), AABBRect(0, 0, -1, -1));
    // The shared edge at x = 1 counts as overlap, so the result is a box with zero width and not
    // the empty one.
    EXPECT_EQ(AABBRect(0, 0, 1, 1).GetIntersection(AABBRect(1, 0, 3, 3)), AABBRect(1, 0, 1, 1));
    EXPECT_EQ(AABBRect().Union(AABBRect(3, 3, 3, 3)), AABBRect(3, 3, 3, 3));
    EXPECT_EQ(AABBRect(0, 1, 2, 3).Union(AABBRect(-1, 2, 1, 5)), AABBRect(-1, 1, 2, 5));

    // The slack is 0.001 (0x3A83126F).
    const AABBRect box(0, 0, 1, 1);
    // A gap of 0.0009 is within the slack and 0.0011 is not. The third check covers the same slack
    // on the low side of the box.
    EXPECT_TRUE(box.IsTouching(1.0009f, 0, 2, 1));
    EXPECT_FALSE(box.IsTouching(1.0011f, 0, 2, 1));
    EXPECT_TRUE(box.IsTouching(-2, -2, -0.0009f, 0));

    const AABBCube a(0, 0, 0, 2, 2, 2);
    // The cubes overlap in x and y and are apart only in z, from 2 to 3. One separated axis is
    // enough for the empty result.
    EXPECT_EQ(a.GetIntersection(AABBCube(1, 1, 3, 3, 3, 4)), AABBCube(0, 0, 0, -1, -1, -1));
    EXPECT_EQ(a.GetIntersection(AABBCube(1, 1, 1, 3, 3, 3)), AABBCube(1, 1, 1, 2, 2, 2));
    // A common face gives a cube with zero thickness in x, again not the empty result.
    EXPECT_EQ(a.GetIntersection(AABBCube(2, 0, 0, 3, 3, 3)), AABBCube(2, 0, 0, 2, 2, 2));
    AABBCube point = AABBCube().Union(AABBCube(5, 5, 5, 5, 5, 5));
    EXPECT_EQ(Bits(point.x2), Bits(5.0f));  // 5 + 1e-7 rounds back to 5
    AABBCube origin = AABBCube().Union(AABBCube());
    EXPECT_EQ(Bits(origin.x2), 0x33D6BF95u);
    // One non-zero extent is enough to count as having a size, so no small width is added.
    EXPECT_EQ(AABBCube().Union(AABBCube(0, 0, 0, 1, 0, 0)), AABBCube(0, 0, 0, 1, 0, 0));
    EXPECT_EQ(a.Union(AABBCube(-1, 1, 1, 1, 5, 1)), AABBCube(-1, 0, 0, 2, 5, 2));
    EXPECT_TRUE(a.IsTouching(2.0005f, 0, 0, 3, 1, 1));
    // The cubes overlap in x and y, but the gap of 0.002 in z exceeds the slack.
    EXPECT_FALSE(a.IsTouching(0, 0, 2.002f, 1, 1, 3));

    EXPECT_STREQ(AABBRect(1, 2.5f, 3, 4).ToString(), "1,2.50 - 3,4");
    EXPECT_STREQ(AABBCube(1, 2, 3, 4.25f, 5, 6).ToString(), "1,2,3 - 4.25,5,6");
}

// ---------------------------------------------------------------------------
// Circle and KespLine

TEST(CircleRules, EllipseContainmentIsInclusive) {
    // The second point holds the radii, not the diameters. A point is inside when (x / 2)^2 + (y /
    // 1)^2 is at most 1, so (2, 0) lies on the border and counts.
    const Circle c(KespPoint(0, 0), KespPoint(2, 1));
    EXPECT_TRUE(c.ContainsPoint(KespPoint(2, 0)));
    EXPECT_TRUE(c.ContainsPoint(KespPoint(0, 1)));
    // Inside the bounding box but outside the ellipse: 0.5625 + 0.64 = 1.2025.
    EXPECT_FALSE(c.ContainsPoint(KespPoint(1.5f, 0.8f)));
    EXPECT_FALSE(c.ContainsPoint(KespPoint(kNaN, 0)));
    EXPECT_STREQ(Circle(KespPoint(1.5f, 2), KespPoint(3, 4.25f)).ToString(), "1.50 , 2:3 , 4.25");
}

TEST(KespLineRules, BoundsAndParts) {
    // Each axis is sorted on its own, so the box corners need not be endpoints of the line.
    EXPECT_EQ(KespLine(KespPoint(3, 1), KespPoint(-1, 4)).GetAABB(), AABBRect(-1, 1, 3, 4));
    KespRect fromOrigin = KespLine(KespPoint(0, 0), KespPoint(4, 3)).GetBound();
    ExpectRectBits(fromOrigin, Bits(4), Bits(3), 0x33D6BF95u, 0);
    EXPECT_EQ(KespLine(KespPoint(1, 1), KespPoint(4, 3)).GetBound(), KespRect(1, 1, 3, 2));
    KespRect same = KespLine(KespPoint(2, 2), KespPoint(2, 2)).GetBound();
    EXPECT_EQ(same, KespRect(2, 2, 0, 0));  // (2 + 1e-7) - 2 rounds to 0

    // The two arguments are fractions of the way from the first point to the second: 0.25 of (8,
    // 4) is (2, 1) and 0.75 is (6, 3).
    EXPECT_EQ(KespLine(KespPoint(0, 0), KespPoint(8, 4)).GetPart(0.25f, 0.75f),
              KespLine(KespPoint(2, 1), KespPoint(6, 3)));
    EXPECT_STREQ(KespLine(KespPoint(0, 1.5f), KespPoint(2, 3)).ToString(), "0,1.50 - 2,3");
}

TEST(KespLineRules, ConnectionIsStrictlyBelowOneUnit) {
    const KespLine l(KespPoint(0, 0), KespPoint(10, 0));
    // The nearest ends are about 0.71 apart.
    EXPECT_TRUE(l.IsConnectedTo(KespLine(KespPoint(10.5f, 0.5f), KespPoint(20, 20))));
    EXPECT_FALSE(l.IsConnectedTo(KespLine(KespPoint(11, 0), KespPoint(20, 0))));  // distance exactly 1
    // Here the second end of the other line lies near the first end of this one, so the direction
    // of either line does not matter.
    EXPECT_TRUE(l.IsConnectedTo(KespLine(KespPoint(50, 50), KespPoint(0.9f, 0))));
    EXPECT_TRUE(l.IsConnectedTo(KespPoint(0, 0.99f)));
    // The point lies on the line but 5 units from both ends. Only the endpoints count for a
    // connection.
    EXPECT_FALSE(l.IsConnectedTo(KespPoint(5, 0)));
}

TEST(KespLineRules, PercentAtMeasuresDistanceFromA) {
    const KespLine l(KespPoint(0, 0), KespPoint(10, 0));
    // The distance from the first point divided by the length, 5 / 10, even though this point is
    // not on the line.
    EXPECT_EQ(l.GetPercentAt(KespPoint(0, 5)), 0.5f);
    // Past the start the result is 0, although the distance would give about 0.51. Past the far
    // end it is 1.
    EXPECT_EQ(l.GetPercentAt(KespPoint(-1, 5)), 0.0f);
    EXPECT_EQ(l.GetPercentAt(KespPoint(11, 0)), 1.0f);
    EXPECT_EQ(l.GetPercentAt(KespPoint(5, 0)), 0.5f);
    float zero = KespLine(KespPoint(1, 1), KespPoint(1, 1)).GetPercentAt(KespPoint(3, 1));
    // A line of zero length divides the distance 2 by 0, so callers need to handle infinity.
    EXPECT_TRUE(std::isinf(zero));
}

TEST(KespLineRules, SetLengthKeepsMidpointAndDirection) {
    KespLine l(KespPoint(0, 0), KespPoint(10, 0));
    l.SetLength(4);
    // The midpoint (5, 0) stays, and each end lies half the new length, 2, away from it.
    EXPECT_EQ(l, KespLine(KespPoint(3, 0), KespPoint(7, 0)));
    KespLine d(KespPoint(0, 0), KespPoint(3, 4));
    d.SetLength(10);
    // The midpoint is (1.5, 2) and the direction (0.6, 0.8), so half the new length, 5, moves the
    // ends by (3, 4) each way.
    EXPECT_FLOAT_EQ(d.a.x, -1.5f);
    EXPECT_FLOAT_EQ(d.a.y, -2.0f);
    EXPECT_FLOAT_EQ(d.b.x, 4.5f);
    EXPECT_FLOAT_EQ(d.b.y, 6.0f);
    KespLine z(KespPoint(2, 3), KespPoint(2, 3));
    z.SetLength(5);
    // A line whose ends coincide has no direction to extend along, so it stays as it is and does
    // not turn into NaN.
    EXPECT_EQ(z, KespLine(KespPoint(2, 3), KespPoint(2, 3)));
}
