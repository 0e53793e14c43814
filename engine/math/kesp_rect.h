#pragma once
// Rectangles and 2D shapes: KespRect {x, y, w, h} and its integer twin
// IRect, the corner boxes XYRect (inclusive ints), AABBRect and AABBCube,
// the axis-aligned ellipse Circle and the segment KespLine.
//
// KespRect rules:
// - containment is half-open: x <= px < x + w, y <= py < y + h;
// - intersection is strict: rectangles that only touch do not intersect;
// - the rectangle whose four fields are all 0 is the empty one for Union
//   (the default constructor makes it); nothing else tests emptiness;
// - nothing normalizes a negative size unless the operation says so.
// min and max take the second operand on a tie or a NaN.

#include <cmath>

#include "engine/math/kesp_point.h"

class String;
struct Plane;

namespace kesp_geom {
// a < b ? a : b; a tie or a NaN gives b.
inline constexpr float Min(float a, float b) { return a < b ? a : b; }
// a > b ? a : b; a tie or a NaN gives b.
inline constexpr float Max(float a, float b) { return a > b ? a : b; }
inline constexpr int Min(int a, int b) { return a < b ? a : b; }
inline constexpr int Max(int a, int b) { return a > b ? a : b; }
// The square root of a value above 0; 0 for anything else (a NaN included).
inline float RootOrZero(float squared) { return squared > 0.0f ? std::sqrt(squared) : 0.0f; }
inline double RootOrZero(double squared) { return squared > 0.0 ? std::sqrt(squared) : 0.0; }
}  // namespace kesp_geom

struct KespRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr KespRect() = default;
    constexpr KespRect(float px, float py, float pw, float ph) : x(px), y(py), w(pw), h(ph) {}
    // The rectangle spanned by two corners.
    KespRect(KespPoint a, KespPoint b) { Resize(a, b); }
    // A rectangle of that size centred on the visible screen; all 0 without
    // an application.
    explicit KespRect(KespPoint size);

    void Resize(float px, float py, float pw, float ph) {
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    void Resize(KespPoint a, KespPoint b);

    // The whole visible screen: (0, 0, W - int(ox), H - int(oy)). Unchanged
    // without an application.
    void Size();
    // w x h centred on the visible screen (offsets not truncated). Unchanged
    // without an application.
    void Size(float pw, float ph);

    // "%.2f,%.2f - %.2f,%.2f" of x, y, w, h.
    const char* ToString() const;

    // Half-open; a NaN gives false.
    bool ContainsPoint(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool ContainsPoint(const KespPoint& p) const { return ContainsPoint(p.x, p.y); }
    // Strict; a NaN anywhere gives true.
    bool Intersects(float x2, float y2, float w2, float h2) const {
        return !(x >= x2 + w2 || y >= y2 + h2 || x2 >= x + w || y2 >= y + h);
    }
    bool Intersects(const KespRect& r) const { return Intersects(r.x, r.y, r.w, r.h); }

    // Touching rectangles give a zero width or height at the shared edge; a
    // negative one gives (0, 0, 0, 0).
    KespRect GetIntersection(const KespRect& r) const;
    KespRect Union(KespRect r) const;
    KespRect GetClipInto(KespRect r) const;
    void ClipInto(KespRect r) { *this = GetClipInto(r); }
    // Scaled about the centre by the factor f; the size is never negative.
    KespRect ExpandPercent(float f) const;
    // The same on the x axis only.
    KespRect ExpandPercentH(float f) const;
    // Size (w*sx, h*sy) about the same centre; not normalized.
    KespRect GetScaled(float sx, float sy) const;
    KespRect Interpolate(float x2, float y2, float w2, float h2, float t) const;

    // Shifts the rectangle into r (both corrections add when it is larger).
    void MoveInto(KespRect r);
    void CenterInto(KespRect r);
    // Left/top first, then right/bottom (a wider rectangle ends on r's right edge).
    void Confine(KespRect r);

    // Inclusive clamp into the rectangle, max first.
    KespPoint ClampPoint(KespPoint p) const;
    KespPoint ClosestPointTo(KespPoint p) const;
    // Into unit coordinates: ((px - x) / ((x + w) - x), ...).
    KespPoint MapInto(float px, float py) const;
    // (u*w + x, v*h + y).
    KespPoint MapOutof(float u, float v) const;

    // Applies a ';'-separated list of edits "key=value", "key+=value" or
    // "key-=value" (the value an expression). Keys by their first letter
    // (after a leading 'm'), either case: x, y, w or r (width), h or b
    // (height), l (left edge: x moves, the right edge stays), t (top edge).
    // An absolute l or t measures from the x or y the call began with.
    // Tokens without a key or '=' are skipped; an empty token ends the list.
    void Tweak(String edits);

    constexpr bool operator==(const KespRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    constexpr bool operator!=(const KespRect& o) const { return !(*this == o); }
};

struct IRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    constexpr IRect() = default;
    constexpr IRect(int px, int py, int pw, int ph) : x(px), y(py), w(pw), h(ph) {}
    void Resize(int px, int py, int pw, int ph) {
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    // (0, 0, W - int(ox), H - int(oy)); unchanged without an application.
    void Size();

    // The sums are formed in 64 bits, so extreme fields cannot overflow.
    bool ContainsPoint(int px, int py) const {
        return px >= x && py >= y && px < int64_t{x} + w && py < int64_t{y} + h;
    }
    bool Intersects(int x2, int y2, int w2, int h2) const {
        return x < int64_t{x2} + w2 && y < int64_t{y2} + h2 && x2 < int64_t{x} + w && y2 < int64_t{y} + h;
    }
    void ClipInto(IRect r);
    IRect GetIntersection(const IRect& r) const;
    IRect Union(IRect r) const;

    constexpr bool operator==(const IRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    constexpr bool operator!=(const IRect& o) const { return !(*this == o); }
};

// First and last cell on each axis, both inclusive. Empty value (0, 0, -1, -1).
struct XYRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    constexpr XYRect() = default;
    constexpr XYRect(int a1, int b1, int a2, int b2) : x1(a1), y1(b1), x2(a2), y2(b2) {}
    void Resize(int a1, int b1, int a2, int b2) {
        x1 = a1;
        y1 = b1;
        x2 = a2;
        y2 = b2;
    }

    bool Intersects(int a1, int b1, int a2, int b2) const { return a2 >= x1 && b2 >= y1 && a1 <= x2 && b1 <= y2; }
    // Intersects with one cell of slack (diagonal neighbours touch).
    bool IsTouching(int a1, int b1, int a2, int b2) const {
        return a2 >= int64_t{x1} - 1 && b2 >= int64_t{y1} - 1 && a1 <= int64_t{x2} + 1 && b1 <= int64_t{y2} + 1;
    }
    XYRect GetIntersection(const XYRect& r) const;
    XYRect Union(XYRect r) const;
    // "%d,%d - %d,%d".
    const char* ToString() const;

    constexpr bool operator==(const XYRect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
    constexpr bool operator!=(const XYRect& o) const { return !(*this == o); }
};

// Least and greatest corner. Empty value (0, 0, -1, -1).
struct AABBRect {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;

    constexpr AABBRect() = default;
    constexpr AABBRect(float a1, float b1, float a2, float b2) : x1(a1), y1(b1), x2(a2), y2(b2) {}
    void Resize(float a1, float b1, float a2, float b2) {
        x1 = a1;
        y1 = b1;
        x2 = a2;
        y2 = b2;
    }

    AABBRect GetIntersection(const AABBRect& r) const;
    AABBRect Union(AABBRect r) const;
    // Overlap with a tolerance of 0.001.
    bool IsTouching(float a1, float b1, float a2, float b2) const;
    // "%.2f,%.2f - %.2f,%.2f".
    const char* ToString() const;

    constexpr bool operator==(const AABBRect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
    constexpr bool operator!=(const AABBRect& o) const { return !(*this == o); }
};

// Least and greatest corner in space. Empty value (0, 0, 0, -1, -1, -1).
struct AABBCube {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float z1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float z2 = 0.0f;

    constexpr AABBCube() = default;
    constexpr AABBCube(float a1, float b1, float c1, float a2, float b2, float c2)
        : x1(a1), y1(b1), z1(c1), x2(a2), y2(b2), z2(c2) {}
    void Resize(float a1, float b1, float c1, float a2, float b2, float c2) {
        x1 = a1;
        y1 = b1;
        z1 = c1;
        x2 = a2;
        y2 = b2;
        z2 = c2;
    }

    AABBCube GetIntersection(const AABBCube& r) const;
    AABBCube Union(AABBCube r) const;
    bool IsTouching(float a1, float b1, float c1, float a2, float b2, float c2) const;
    // "%.2f,%.2f,%.2f - %.2f,%.2f,%.2f".
    const char* ToString() const;

    constexpr bool operator==(const AABBCube& o) const {
        return x1 == o.x1 && y1 == o.y1 && z1 == o.z1 && x2 == o.x2 && y2 == o.y2 && z2 == o.z2;
    }
    constexpr bool operator!=(const AABBCube& o) const { return !(*this == o); }
};

// An axis-aligned ellipse: radius.x across, radius.y down.
struct Circle {
    KespPoint center;
    KespPoint radius;

    constexpr Circle() = default;
    constexpr Circle(KespPoint c, KespPoint r) : center(c), radius(r) {}

    // Border inclusive; a NaN gives false.
    bool ContainsPoint(KespPoint p) const;
    // "%s:%s" of the centre's and the radius' two-decimal texts.
    const char* ToString() const;
};

// A segment from a to b.
struct KespLine {
    KespPoint a;
    KespPoint b;

    constexpr KespLine() = default;
    constexpr KespLine(KespPoint pa, KespPoint pb) : a(pa), b(pb) {}

    AABBRect GetAABB() const;
    // Union of the zero-size rectangles at a and at b.
    KespRect GetBound() const;
    KespLine GetPart(float t1, float t2) const;
    // An end of one lies closer than 1 unit to an end of the other.
    bool IsConnectedTo(const KespLine& o) const;
    bool IsConnectedTo(KespPoint p) const;
    // 0 before a, 1 past b, else |p - a| / |b - a|.
    float GetPercentAt(KespPoint p) const;
    // Keeps the midpoint and the direction.
    void SetLength(float len);
    // "%.2f,%.2f - %.2f,%.2f" of a and b.
    const char* ToString() const;
    // Cuts the line at the plane (lifted to the height of the plane's
    // point): an end on the given side (1: where the normal points, -1:
    // behind, 0: within 0.0005) moves to the crossing. Unchanged when the
    // line does not cross the plane.
    void Clip(Plane plane, char side);

    constexpr bool operator==(const KespLine& o) const { return a == o.a && b == o.b; }
    constexpr bool operator!=(const KespLine& o) const { return !(*this == o); }
};
