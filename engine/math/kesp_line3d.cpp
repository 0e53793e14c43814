/*
 * Measures, moves and resizes segments, and finds sides, altitude crossings and bounds of
 * triangles. Triangle3D and Triangle3DPtr forward to the same file-local helpers, one passing its
 * corners and the other what its pointers refer to, so a change to Hypotenuse, Legs, OrthoCenter
 * or SameCorners reaches both. Side choices compare squared lengths, which needs no roots, and
 * corner matches go through Close with the global tolerance. Reverse, Expand and SetLength edit in
 * place, while Translate and GetPart return new lines.
 */
#include "engine/math/kesp_line3d.h"

#include <cmath>

#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_math.h"

using kesp_geom::Max;
using kesp_geom::Min;
using kesp_geom::RootOrZero;

namespace {

// The argument is a temporary at the call, so its text is copied into a slot that outlives it
// before the pointer is handed out.
const char* Line3dDiscardable(const String& text) {
    String* slot = GetDiscardableString();
    *slot = text;
    return slot->c();
}

// Every coordinate within gPrettyCloseNumber.
bool Close(const Vector& p, const Vector& q) {
    // The limit is inclusive, so equal finite coordinates still match while the tolerance is 0; a
    // NaN coordinate never matches.
    return std::fabs(p.x - q.x) <= gPrettyCloseNumber && std::fabs(p.y - q.y) <= gPrettyCloseNumber &&
           std::fabs(p.z - q.z) <= gPrettyCloseNumber;
}

// A tie for the longest side falls through to ca: squared lengths 25, 25 and 9 for ab, bc and ca
// return ca.
Line3D Hypotenuse(const Vector& a, const Vector& b, const Vector& c) {
    float e = Math3D::DistanceSquared(a, b);
    float g = Math3D::DistanceSquared(b, c);
    float l = Math3D::DistanceSquared(c, a);
    if (e > g && e > l) return Line3D(a, b);
    if (g > e && g > l) return Line3D(b, c);
    return Line3D(c, a);
}

void Legs(const Vector& a, const Vector& b, const Vector& c, Array<Line3D>& out, bool order) {
    float e = Math3D::DistanceSquared(a, b);
    float g = Math3D::DistanceSquared(b, c);
    float l = Math3D::DistanceSquared(c, a);
    if (e > g && e > l) {
        out[1] = Line3D(b, c);
        out[0] = Line3D(c, a);
    } else if (g > e && g > l) {
        out[1] = Line3D(a, b);
        out[0] = Line3D(c, a);
    } else if (l > e && l > g) {
        out[1] = Line3D(a, b);
        out[0] = Line3D(b, c);
    } else {
        return;
    }
    // Both legs keep their direction around the triangle, so one ends at the shared corner where
    // the other starts. With ab longest, out[0] is c to a and out[1] is b to c; order false finds
    // c at both places and swaps, which puts b to c first.
    bool swap = order ? Close(out[0].b, out[1].a) : Close(out[1].b, out[0].a);
    if (swap) out.Swap(0, 1);
}

// f1 and f2 are the feet of the altitudes from a and b, and the crossing is sought between corner
// and foot. An obtuse triangle has its crossing outside those segments, so result keeps its
// starting zero.
Vector OrthoCenter(const Vector& a, const Vector& b, const Vector& c) {
    Vector f1 = Math::ClosestPointOnInfiniteLine(a, b, c);
    Vector f2 = Math::ClosestPointOnInfiniteLine(b, c, a);
    Vector result(0.0f, 0.0f, 0.0f);
    Math::GetLineIntersection(a, f1, b, f2, &result);
    return result;
}

// Each corner of mine counts once, at its first match, but one corner of theirs may serve several:
// p, p, q against p, q, r matches, while p, q, r against p, p, q stops at 2.
bool SameCorners(const Vector* mine[3], const Vector* theirs[3]) {
    int matched = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (Close(*mine[i], *theirs[j])) {
                ++matched;
                break;
            }
    return matched == 3;
}

}  // namespace

// ---------------------------------------------------------------------------
// Line3D

Line3D Line3D::Translate(float x, float y, float z) const {
    Vector m(x, y, z);
    return Line3D(a + m, b + m);
}

float Line3D::LengthSquared() const { return Math3D::DistanceSquared(a, b); }

Vector Line3D::Direction() const {
    Vector d = b - a;
    float len = RootOrZero(d.LengthSquared());
    if (len == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    return d / len;
}

Vector Line3D::GetVectorAt(float t) const { return a + (b - a) * t; }

// With t1 above t2 the part runs against the direction of this line.
Line3D Line3D::GetPart(float t1, float t2) const { return Line3D(GetVectorAt(t1), GetVectorAt(t2)); }

void Line3D::Reverse() {
    Vector t = a;
    a = b;
    b = t;
}

void Line3D::Expand(float e) {
    // Taken once, before either end moves. Length 10 with e = 2 becomes 14; a zero-length line has
    // a zero direction and stays put.
    Vector u = Direction();
    a = a - u * e;
    b = b + u * e;
}

void Line3D::SetLength(float len) {
    Vector u = Direction();
    // The midpoint and the direction must both be read before a changes, since b is then computed
    // from the same two values.
    Vector m = (a + b) * 0.5f;
    a = m - (u * len) * 0.5f;
    b = m + (u * len) * 0.5f;
}

void Line3D::SetLength(float len, char which) {
    float current = RootOrZero(LengthSquared());
    if (current == 0.0f) return;
    // k scales the moving end's offset from the fixed end: going from length 4 to 6, k is 1.5. The
    // return above keeps this from dividing by zero.
    float k = len / current;
    if (which > 0)
        a = b + (a - b) * k;
    else
        b = a + (b - a) * k;
}

float Line3D::GetPercentAt(Vector p) const {
    Vector d = b - a;
    if (d.Dot(p - a) < 0.0f) return 0.0f;
    if (d.Dot(p - b) > 0.0f) return 1.0f;
    // The distance from a is measured straight, not projected: on (0, 0, 0) to (10, 0, 0) the
    // point (3, 4, 0) gives 5 / 10 = 0.5.
    return RootOrZero((p - a).LengthSquared()) / RootOrZero(d.LengthSquared());
}

Vector Line3D::GetSize() const {
    return Vector(Max(a.x, b.x) - Min(a.x, b.x), Max(a.y, b.y) - Min(a.y, b.y), Max(a.z, b.z) - Min(a.z, b.z));
}

const char* Line3D::ToString() const {
    return Line3dDiscardable(Sprintf("%.2f,%.2f,%.2f - %.2f,%.2f,%.2f", a.x, a.y, a.z, b.x, b.y, b.z));
}

// ---------------------------------------------------------------------------
// Triangle

bool Triangle::IsDegenerate() const { return Math::IsTriangleDegenerate(a, b, c); }

KespLine Triangle::GetHypotenuse() const {
    float e = (b - a).LengthSquared();
    float g = (c - b).LengthSquared();
    float l = (a - c).LengthSquared();
    if (e > g && e > l) return KespLine(a, b);
    if (g > e && g > l) return KespLine(b, c);
    return KespLine(c, a);
}

// ---------------------------------------------------------------------------
// Triangle3D

bool Triangle3D::IsDegenerate() const { return Math::IsTriangleDegenerate(a, b, c); }

Line3D Triangle3D::GetHypotenuse() const { return Hypotenuse(a, b, c); }

void Triangle3D::GetLegs(Array<Line3D>& out, bool order) const { Legs(a, b, c, out, order); }

Vector Triangle3D::GetOrthoCenter() const { return OrthoCenter(a, b, c); }

void Triangle3D::Expand(float e) {
    // The centroid is fixed before the loop; computed inside, it would shift as corners move.
    Vector m = (a + b + c) / 3.0f;
    for (Vector* p : {&a, &b, &c}) {
        Vector away = *p - m;
        float len = RootOrZero(away.LengthSquared());
        // A corner lying on the centroid has no outward direction, so it is left where it is.
        if (len == 0.0f) continue;
        *p = *p + away * (e / len);
    }
}

bool Triangle3D::SamePoints(Triangle3D& other) const {
    const Vector* mine[3] = {&a, &b, &c};
    const Vector* theirs[3] = {&other.a, &other.b, &other.c};
    return SameCorners(mine, theirs);
}

// ---------------------------------------------------------------------------
// Triangle3DPtr

bool Triangle3DPtr::IsDegenerate() const { return Math::IsTriangleDegenerate(*a, *b, *c); }

// The corners are read through the pointers at each call, so all three must be set first (the
// default constructor leaves them null), and a move of shared storage shows in the next result.
Line3D Triangle3DPtr::GetHypotenuse() const { return Hypotenuse(*a, *b, *c); }

void Triangle3DPtr::GetLegs(Array<Line3D>& out, bool order) const { Legs(*a, *b, *c, out, order); }

Vector Triangle3DPtr::GetOrthoCenter() const { return OrthoCenter(*a, *b, *c); }

bool Triangle3DPtr::SamePoints(Triangle3DPtr& other) const {
    const Vector* mine[3] = {a, b, c};
    const Vector* theirs[3] = {other.a, other.b, other.c};
    return SameCorners(mine, theirs);
}

KespRect Triangle3DPtr::GetBoundingXYRect() const {
    float x0 = Min(Min(a->x, b->x), c->x), x1 = Max(Max(a->x, b->x), c->x);
    float y0 = Min(Min(a->y, b->y), c->y), y1 = Max(Max(a->y, b->y), c->y);
    return KespRect(x0, y0, Max(0.0f, x1 - x0), Max(0.0f, y1 - y0));
}

// AABBRect takes least and greatest coordinates where KespRect takes a corner and a size: corner x
// values 1, 4 and 2 give 1 and 4 here, but x = 1 and w = 3 there.
AABBRect Triangle3DPtr::GetBoundingXYRectAABB() const {
    return AABBRect(Min(Min(a->x, b->x), c->x), Min(Min(a->y, b->y), c->y), Max(Max(a->x, b->x), c->x),
                    Max(Max(a->y, b->y), c->y));
}

CubeT<float> Triangle3DPtr::GetBoundingCube() const {
    float x0 = Min(Min(a->x, b->x), c->x), x1 = Max(Max(a->x, b->x), c->x);
    float y0 = Min(Min(a->y, b->y), c->y), y1 = Max(Max(a->y, b->y), c->y);
    float z0 = Min(Min(a->z, b->z), c->z), z1 = Max(Max(a->z, b->z), c->z);
    return CubeT<float>(x0, y0, z0, x1 - x0, y1 - y0, z1 - z0);
}
