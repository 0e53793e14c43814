/*
 * Carries out the set operations, placing, mapping and text output of the plane and box value
 * types. KespRect and IRect store a position and a size, while XYRect, AABBRect and AABBCube store
 * two corners, so their no-overlap results differ: a default rectangle for the first group,
 * corners ending at -1 for the second. The Union methods take an all-zero value as nothing yet,
 * which lets a caller start from zeros and add shapes one by one. Page-sized rectangles get their
 * numbers through VisiblePage and stay as they were when it fails.
 */
#include "engine/math/kesp_rect.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/kesp_math.h"

using kesp_geom::Max;
using kesp_geom::Min;
using kesp_geom::RootOrZero;

namespace {

// 1e-7: the width a single-point union gets.
constexpr float kPointWidth = std::bit_cast<float>(0x33D6BF95u);
// 0.001: the slack of the boxes' touching tests.
constexpr float kTouchSlack = std::bit_cast<float>(0x3A83126Fu);

// The text usually arrives as a temporary, so a pointer into it would dangle after the return.
// Copying it into the string from GetDiscardableString gives the characters a longer-lived home
// that the caller does not own.
const char* RectDiscardable(const String& text) {
    String* slot = GetDiscardableString();
    *slot = text;
    return slot->c();
}

// The application's page size and letterbox offset; false without an
// application (or without its graphics).
bool VisiblePage(int& width, int& height, float& offsetX, float& offsetY) {
    // The graphics are asked only once an application exists. On false the outputs may be unset,
    // so callers must return before reading them.
    HostServices& host = Host();
    if (!host.HasApp() || !host.GraphicsPageSize(width, height)) return false;
    host.GraphicsLetterboxOffset(offsetX, offsetY);
    return true;
}

// Truncation toward zero; NaN gives 0 and values beyond the int range clamp,
// so a damaged offset cannot reach an undefined conversion.
int32_t TruncateOffset(float v) {
    if (!(v == v)) return 0;
    // INT32_MAX has no exact float, so the bound is 2^31 itself and equality must clamp too.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// W - trunc(o) without overflow, saturated to the int range.
int32_t VisibleExtent(int32_t page, float offset) {
    // Both operands fit 64 bits with room to spare, so even a clamped offset cannot overflow the
    // difference. A page of 480 with offset 12.7 gives 468, and with -12.7 it gives 492.
    int64_t d = static_cast<int64_t>(page) - static_cast<int64_t>(TruncateOffset(offset));
    if (d > INT32_MAX) return INT32_MAX;
    if (d < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// KespRect

KespRect::KespRect(KespPoint size) { Size(size.x, size.y); }

// The points may be any two opposite corners: (5, 1) and (2, 4) give x 2, y 1, w 3, h 3. Position
// is set first because the size is measured from it.
void KespRect::Resize(KespPoint a, KespPoint b) {
    x = Min(a.x, b.x);
    y = Min(a.y, b.y);
    w = Max(a.x, b.x) - x;
    h = Max(a.y, b.y) - y;
}

void KespRect::Size() {
    int pageW, pageH;
    float ox, oy;
    if (!VisiblePage(pageW, pageH, ox, oy)) return;
    x = 0.0f;
    y = 0.0f;
    w = static_cast<float>(VisibleExtent(pageW, ox));
    h = static_cast<float>(VisibleExtent(pageH, oy));
}

// Centres a pw by ph rectangle in the page less its offset, which is not truncated here, unlike in
// Size(). A page width of 800, offset 100 and pw 200 give x = 350 - 100 = 250.
void KespRect::Size(float pw, float ph) {
    int pageW, pageH;
    float ox, oy;
    if (!VisiblePage(pageW, pageH, ox, oy)) return;
    x = (static_cast<float>(pageW) - ox) * 0.5f - pw * 0.5f;
    y = (static_cast<float>(pageH) - oy) * 0.5f - ph * 0.5f;
    w = pw;
    h = ph;
}

const char* KespRect::ToString() const { return RectDiscardable(Sprintf("%.2f,%.2f - %.2f,%.2f", x, y, w, h)); }

KespRect KespRect::GetIntersection(const KespRect& r) const {
    float left = Max(x, r.x);
    float width = Min(x + w, r.x + r.w) - left;
    // Only a negative width means apart. Rectangles that share just an edge, such as 0..10 and
    // 10..15, give a result of width 0 at x 10.
    if (width < 0.0f) return KespRect();
    float top = Max(y, r.y);
    float height = Min(y + h, r.y + r.h) - top;
    if (height < 0.0f) return KespRect();
    return KespRect(left, top, width, height);
}

KespRect KespRect::Union(KespRect r) const {
    if (x == 0.0f && y == 0.0f && w == 0.0f && h == 0.0f) {
        // A single point gets a tiny width. Otherwise a first point at (0, 0) would itself read as
        // nothing yet in the next Union.
        if (r.w == 0.0f && r.h == 0.0f) r.w = kPointWidth;
        return r;
    }
    float left = Min(x, r.x);
    float top = Min(y, r.y);
    float right = Max(x + w, r.x + r.w);
    float bottom = Max(y + h, r.y + r.h);
    float width = right - left;
    // Two equal points get the same tiny width, measured at left. For left at 2 or above it rounds
    // away to 0, but the nonzero x then already keeps the result from reading as empty.
    if (right == left && bottom == top) width = (left + kPointWidth) - left;
    return KespRect(left, top, width, bottom - top);
}

// Clamps each edge into r on its own. A rectangle outside r collapses onto the nearest border
// instead of giving a default one: 20..25 clipped into 0..10 becomes x 10 with width 0.
KespRect KespRect::GetClipInto(KespRect r) const {
    float rr = r.x + r.w;
    float rb = r.y + r.h;
    float left = Min(rr, Max(r.x, x));
    float top = Min(rb, Max(r.y, y));
    float right = Min(rr, Max(r.x, x + w));
    float bottom = Min(rb, Max(r.y, y + h));
    return KespRect(left, top, right - left, bottom - top);
}

KespRect KespRect::ExpandPercent(float f) const {
    float cx = 0.5f * w + x;
    float cy = 0.5f * h + y;
    float px = (x - cx) * f + cx;
    float py = (y - cy) * f + cy;
    float qx = ((x + w) - cx) * f + cx;
    float qy = ((y + h) - cy) * f + cy;
    float left = Min(px, qx);
    float top = Min(py, qy);
    return KespRect(left, top, Max(px, qx) - left, Max(py, qy) - top);
}

KespRect KespRect::ExpandPercentH(float f) const {
    float cx = 0.5f * w + x;
    float px = (x - cx) * f + cx;
    float qx = ((x + w) - cx) * f + cx;
    float left = Min(px, qx);
    // The vertical extent is not scaled, but a negative height is turned into a positive one with
    // the same edges.
    float bottomY = y + h;
    float top = Min(y, bottomY);
    return KespRect(left, top, Max(px, qx) - left, Max(y, bottomY) - top);
}

// Keeps the centre, with a factor for each axis. Edges are not reordered as in ExpandPercent, so a
// negative factor gives a negative size.
KespRect KespRect::GetScaled(float sx, float sy) const {
    float nw = w * sx;
    float nh = h * sy;
    return KespRect((w * 0.5f + x) - 0.5f * nw, (h * 0.5f + y) - 0.5f * nh, nw, nh);
}

// Blends opposite edges, not position and size. From 0..10 to 20..50 at t 0.5 the edges are 10 and
// 30. t is not clamped, and beyond 0..1 the edges can cross, hence the sorting.
KespRect KespRect::Interpolate(float x2, float y2, float w2, float h2, float t) const {
    float px = (x2 - x) * t + x;
    float py = (y2 - y) * t + y;
    float right = x + w;
    float bottom = y + h;
    float qx = t * ((x2 + w2) - right) + right;
    float qy = t * ((y2 + h2) - bottom) + bottom;
    float left = Min(px, qx);
    float top = Min(py, qy);
    return KespRect(left, top, Max(px, qx) - left, Max(py, qy) - top);
}

// Shifts without resizing. With r spanning 0..10, x 8 and w 5 overhang by 3, so dx is -3 and x
// becomes 5.
void KespRect::MoveInto(KespRect r) {
    float dx = x < r.x ? r.x - x : 0.0f;
    if (r.x + r.w < x + w) dx = ((r.x + r.w) - (x + w)) + dx;
    float dy = y < r.y ? r.y - y : 0.0f;
    if (r.y + r.h < y + h) dy = ((r.y + r.h) - (y + h)) + dy;
    x = dx + x;
    y = dy + y;
}

void KespRect::CenterInto(KespRect r) {
    x = (r.w * 0.5f + r.x) - w * 0.5f;
    y = (r.h * 0.5f + r.y) - h * 0.5f;
}

void KespRect::Confine(KespRect r) {
    if (r.x > x) x = r.x;
    if (r.y > y) y = r.y;
    // Right and bottom are corrected last and so win when the rectangle is larger than r: w 15 in
    // 0..10 ends at x -5.
    if (x + w >= r.x + r.w) x = (r.x + r.w) - w;
    if (y + h >= r.y + r.h) y = (r.y + r.h) - h;
}

KespPoint KespRect::ClampPoint(KespPoint p) const {
    return KespPoint(Min(x + w, Max(x, p.x)), Min(y + h, Max(y, p.y)));
}

KespPoint KespRect::ClosestPointTo(KespPoint p) const {
    if (ContainsPoint(p.x, p.y)) return p;
    float right = x + w;
    float bottom = y + h;
    // Each axis is clamped separately, so (15, 5) against 0..10 on both axes gives (10, 5), and a
    // point beyond a corner gives that corner.
    float cx = p.x < x ? x : (p.x > right ? right : p.x);
    float cy = p.y < y ? y : (p.y > bottom ? bottom : p.y);
    return KespPoint(cx, cy);
}

// Turns a point into fractions of the rectangle, the reverse of MapOutof: with x 10 and w 20, 15
// maps to 0.25 and back to 15. Points outside give values beyond 0..1. Both sizes must be nonzero,
// since they are divided by.
KespPoint KespRect::MapInto(float px, float py) const {
    return KespPoint((px - x) / ((x + w) - x), (py - y) / ((y + h) - y));
}

KespPoint KespRect::MapOutof(float u, float v) const { return KespPoint(u * w + x, v * h + y); }

// ---------------------------------------------------------------------------
// IRect

void IRect::Size() {
    int pageW, pageH;
    float ox, oy;
    if (!VisiblePage(pageW, pageH, ox, oy)) return;
    x = 0;
    y = 0;
    // The extent is already an integer, so it skips the float rounding that KespRect::Size() has
    // for large values.
    w = VisibleExtent(pageW, ox);
    h = VisibleExtent(pageH, oy);
}

void IRect::ClipInto(IRect r) {
    int rr = r.x + r.w;
    int rb = r.y + r.h;
    // The four edges are worked out before Resize changes the fields they are read from. Sums such
    // as x + w must fit an int.
    int left = Min(rr, Max(r.x, x));
    int top = Min(rb, Max(r.y, y));
    int right = Min(rr, Max(r.x, x + w));
    int bottom = Min(rb, Max(r.y, y + h));
    Resize(left, top, right - left, bottom - top);
}

IRect IRect::GetIntersection(const IRect& r) const {
    int left = Max(x, r.x);
    int width = Min(x + w, r.x + r.w) - left;
    if (width < 0) return IRect();
    int top = Max(y, r.y);
    int height = Min(y + h, r.y + r.h) - top;
    if (height < 0) return IRect();
    return IRect(left, top, width, height);
}

IRect IRect::Union(IRect r) const {
    // Unlike KespRect::Union, a zero-sized r is not widened, so one at (0, 0) still counts as
    // nothing yet in the next call.
    if (x == 0 && y == 0 && w == 0 && h == 0) return r;
    int left = Min(x, r.x);
    int top = Min(y, r.y);
    return IRect(left, top, Max(x + w, r.x + r.w) - left, Max(y + h, r.y + r.h) - top);
}

// ---------------------------------------------------------------------------
// XYRect, AABBRect, AABBCube

XYRect XYRect::GetIntersection(const XYRect& r) const {
    XYRect out(Max(x1, r.x1), Max(y1, r.y1), Min(x2, r.x2), Min(y2, r.y2));
    // Equal corners are a valid overlap, so only reversed ones become the marker, whose second
    // corner lies before its first.
    if (out.x2 < out.x1 || out.y2 < out.y1) return XYRect(0, 0, -1, -1);
    return out;
}

XYRect XYRect::Union(XYRect r) const {
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) return r;
    return XYRect(Min(x1, r.x1), Min(y1, r.y1), Max(x2, r.x2), Max(y2, r.y2));
}

const char* XYRect::ToString() const { return RectDiscardable(Sprintf("%d,%d - %d,%d", x1, y1, x2, y2)); }

AABBRect AABBRect::GetIntersection(const AABBRect& r) const {
    AABBRect out(Max(x1, r.x1), Max(y1, r.y1), Min(x2, r.x2), Min(y2, r.y2));
    if (out.x2 < out.x1 || out.y2 < out.y1) return AABBRect(0.0f, 0.0f, -1.0f, -1.0f);
    return out;
}

AABBRect AABBRect::Union(AABBRect r) const {
    if (x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f) return r;
    return AABBRect(Min(x1, r.x1), Min(y1, r.y1), Max(x2, r.x2), Max(y2, r.y2));
}

// Two closed boxes meet when neither starts after the other ends, here with a slack on each side:
// with x2 at 10, a box starting at 10.0005 still touches. The arguments must be ordered, a1 <= a2
// and b1 <= b2.
bool AABBRect::IsTouching(float a1, float b1, float a2, float b2) const {
    return a2 >= x1 - kTouchSlack && b2 >= y1 - kTouchSlack && a1 <= x2 + kTouchSlack && b1 <= y2 + kTouchSlack;
}

const char* AABBRect::ToString() const { return RectDiscardable(Sprintf("%.2f,%.2f - %.2f,%.2f", x1, y1, x2, y2)); }

AABBCube AABBCube::GetIntersection(const AABBCube& r) const {
    AABBCube out(Max(x1, r.x1), Max(y1, r.y1), Max(z1, r.z1), Min(x2, r.x2), Min(y2, r.y2), Min(z2, r.z2));
    // One axis without overlap is enough to make the boxes disjoint, and the marker then has
    // reversed corners on all three.
    if (out.x1 > out.x2 || out.y1 > out.y2 || out.z1 > out.z2) return AABBCube(0.0f, 0.0f, 0.0f, -1.0f, -1.0f, -1.0f);
    return out;
}

AABBCube AABBCube::Union(AABBCube r) const {
    if (x1 == 0.0f && y1 == 0.0f && z1 == 0.0f && x2 == 0.0f && y2 == 0.0f && z2 == 0.0f) {
        // As in KespRect::Union, a lone point is stretched slightly along x so that one at the
        // origin does not pass for an empty box later.
        if (r.x2 - r.x1 == 0.0f && r.y2 - r.y1 == 0.0f && r.z2 - r.z1 == 0.0f) r.x2 = r.x2 + kPointWidth;
        return r;
    }
    return AABBCube(Min(x1, r.x1), Min(y1, r.y1), Min(z1, r.z1), Max(x2, r.x2), Max(y2, r.y2), Max(z2, r.z2));
}

bool AABBCube::IsTouching(float a1, float b1, float c1, float a2, float b2, float c2) const {
    return a2 >= x1 - kTouchSlack && b2 >= y1 - kTouchSlack && c2 >= z1 - kTouchSlack && a1 <= x2 + kTouchSlack &&
           b1 <= y2 + kTouchSlack && c1 <= z2 + kTouchSlack;
}

const char* AABBCube::ToString() const {
    return RectDiscardable(Sprintf("%.2f,%.2f,%.2f - %.2f,%.2f,%.2f", x1, y1, z1, x2, y2, z2));
}

// ---------------------------------------------------------------------------
// Circle, KespLine

bool Circle::ContainsPoint(KespPoint p) const {
    float dx = p.x - center.x;
    float dy = p.y - center.y;
    // Ellipse equation with a radius per axis; the border belongs to it. For radii (2, 1), the
    // point (2, 0) gives exactly 1 and is inside. A zero radius makes the sum infinite or NaN, so
    // nothing is contained.
    return (dx * dx) / (radius.x * radius.x) + (dy * dy) / (radius.y * radius.y) <= 1.0f;
}

const char* Circle::ToString() const {
    // Both texts must still be intact when Sprintf reads them, so the two ToString calls need
    // separate buffers.
    const char* c = center.ToString(2);
    const char* r = radius.ToString(2);
    return RectDiscardable(Sprintf("%s:%s", c, r));
}

AABBRect KespLine::GetAABB() const { return AABBRect(Min(a.x, b.x), Min(a.y, b.y), Max(a.x, b.x), Max(a.y, b.y)); }

KespRect KespLine::GetBound() const { return KespRect(a.x, a.y, 0.0f, 0.0f).Union(KespRect(b.x, b.y, 0.0f, 0.0f)); }

// t1 and t2 are fractions from a to b and are not clamped. On (0,0)-(10,0), 0.25 and 0.5 give
// (2.5, 0)-(5, 0), while values beyond 0..1 extend the line.
KespLine KespLine::GetPart(float t1, float t2) const {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return KespLine(KespPoint(dx * t1 + a.x, dy * t1 + a.y), KespPoint(dx * t2 + a.x, dy * t2 + a.y));
}

namespace {
bool Near(KespPoint p, KespPoint q) {
    float dx = p.x - q.x;
    float dy = p.y - q.y;
    // Compares squares to avoid a root. A distance of exactly 1 is not near.
    return dx * dx + dy * dy < 1.0f;
}
}  // namespace

// Only ends are compared with ends, so a line that meets the middle of another is not connected to
// it.
bool KespLine::IsConnectedTo(const KespLine& o) const {
    return Near(a, o.a) || Near(b, o.a) || Near(a, o.b) || Near(b, o.b);
}

bool KespLine::IsConnectedTo(KespPoint p) const { return Near(a, p) || Near(b, p); }

float KespLine::GetPercentAt(KespPoint p) const {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float pax = p.x - a.x;
    float pay = p.y - a.y;
    // The sign of the dot product tells whether p lies behind a, and the next test whether it lies
    // past b.
    if (dx * pax + dy * pay < 0.0f) return 0.0f;
    if (dx * (p.x - b.x) + dy * (p.y - b.y) > 0.0f) return 1.0f;
    // This is the distance from a over the length, not a projection, so it is a true fraction only
    // for p on the line: (5, 0) on (0,0)-(10,0) gives 0.5. The ends must differ.
    return RootOrZero(pax * pax + pay * pay) / RootOrZero(dx * dx + dy * dy);
}

void KespLine::SetLength(float len) {
    float mx = (a.x + b.x) * 0.5f;
    float my = (a.y + b.y) * 0.5f;
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float squared = dx * dx + dy * dy;
    float ux = 0.0f, uy = 0.0f;
    // Equal ends have no direction. The unit vector stays 0 and both ends remain at the midpoint
    // whatever len is.
    if (squared != 0.0f) {
        float k = 1.0f / std::sqrt(squared);
        ux = dx * k;
        uy = dy * k;
    }
    float half = len * 0.5f;
    // Each end is placed half the length from the midpoint: (0,0)-(10,0) with len 4 becomes
    // (3,0)-(7,0). A negative len swaps the ends.
    a = KespPoint(mx - ux * half, my - uy * half);
    b = KespPoint(mx + ux * half, my + uy * half);
}

const char* KespLine::ToString() const { return RectDiscardable(Sprintf("%.2f,%.2f - %.2f,%.2f", a.x, a.y, b.x, b.y)); }

// ---------------------------------------------------------------------------
// Edits through the evaluator

void KespRect::Tweak(String edits) {
    if (edits.TerminatedLength() == 0) return;
    // The starting corner is kept because the absolute l and t edits measure their shift from it.
    const float x0 = x, y0 = y;
    for (String token = edits.GetToken(';', false); token.TerminatedLength() > 0;
         token = edits.GetNextToken(';', false)) {
        int eq = token.Find('=');
        // Skips a token without '=' or with nothing before it, so reading the character at eq - 1
        // below stays in range.
        if (eq < 1) continue;
        float value = Math::Eval(token.GetSubString(eq + 1, token.mLength - eq - 1));
        char mode = token[eq - 1];
        bool relative = mode == '-' || mode == '+';
        // Subtraction becomes adding a negated value, so the cases need one relative form. "w-=10"
        // has '-' before '=', turns 10 into -10 and lowers w by 10; "x=5" has 'x' there and is
        // absolute.
        if (mode == '-') value = -value;
        char key = token[0];
        // A leading lowercase m is skipped, so the second character picks the field, in either
        // case.
        if (key == 'm') key = token[1];
        if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
        switch (key) {
            case 'x':
                x = relative ? x + value : value;
                break;
            case 'y':
                y = relative ? y + value : value;
                break;
            case 'w':
            // r and b act as w and h do: they change the size and do not name an edge position.
            case 'r':
                w = relative ? w + value : value;
                break;
            case 'h':
            case 'b':
                h = relative ? h + value : value;
                break;
            case 'l':
                // Moves the left edge while the right one stays, so the width gives up what x
                // gains. For x 10 and w 20, "l=15" sets x to 15 and w to 15, with the right edge
                // still at 30.
                if (relative) {
                    x += value;
                    w -= value;
                } else {
                    x = value;
                    w -= x - x0;
                }
                break;
            case 't':
                // The same trade between y and h, which keeps the bottom edge in place.
                if (relative) {
                    y += value;
                    h -= value;
                } else {
                    y = value;
                    h -= y - y0;
                }
                break;
            default:
                break;
        }
    }
}
