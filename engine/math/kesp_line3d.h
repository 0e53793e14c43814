#pragma once
// Line3D, a segment in space, and the triangles Triangle (in the plane),
// Triangle3D (corners by value) and Triangle3DPtr (corners by pointer, not
// owned, so mesh triangles can share corner storage).
//
// Sides are named by their corners: ab from a to b, bc from b to c, ca from
// c to a. Corner comparisons use gPrettyCloseNumber (0 before Math::Go).

#include "engine/foundation/containers.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

struct Line3D {
    Vector a;
    Vector b;

    constexpr Line3D() = default;
    constexpr Line3D(Vector pa, Vector pb) : a(pa), b(pb) {}

    // Both ends moved; this line is unchanged.
    Line3D Translate(float x, float y, float z) const;
    float LengthSquared() const;
    float LenSquared() const { return LengthSquared(); }
    // (b - a) at unit length; (0, 0, 0) for a zero length.
    Vector Direction() const;
    Vector Dir() const { return Direction(); }
    // a + (b - a) t for any t.
    Vector GetVectorAt(float t) const;
    Vector Span() const { return b - a; }
    Line3D GetPart(float t1, float t2) const;
    void Reverse();
    // Both ends pushed out along the direction by e (negative shortens).
    void Expand(float e);
    // About the midpoint.
    void SetLength(float len);
    // which > 0 keeps b and moves a; otherwise a stays and b moves. A
    // zero-length line is left as it is.
    void SetLength(float len, char which);
    // 0 before a, 1 past b, else |p - a| / |b - a|.
    float GetPercentAt(Vector p) const;
    // max - min of the two ends on each axis.
    Vector GetSize() const;
    // "%.2f,%.2f,%.2f - %.2f,%.2f,%.2f" in a discardable String.
    const char* ToString() const;

    constexpr bool operator==(const Line3D& o) const { return a == o.a && b == o.b; }
    constexpr bool operator!=(const Line3D& o) const { return !(*this == o); }
};

struct Triangle {
    KespPoint a;
    KespPoint b;
    KespPoint c;

    constexpr Triangle() = default;
    constexpr Triangle(KespPoint pa, KespPoint pb, KespPoint pc) : a(pa), b(pb), c(pc) {}

    bool IsDegenerate() const;
    // The strictly longest side (ab, then bc); side ca otherwise.
    KespLine GetHypotenuse() const;
    bool IsSharedVertex(Triangle* t) const;
    // out receives the shared side when two corners match.
    bool IsSharedEdge(Triangle* t, KespLine* out) const;
    bool ContainsPoint(KespPoint p) const;
    KespRect GetBoundingRect() const;
};

struct Triangle3D {
    Vector a;
    Vector b;
    Vector c;

    constexpr Triangle3D() = default;
    constexpr Triangle3D(Vector pa, Vector pb, Vector pc) : a(pa), b(pb), c(pc) {}

    bool IsDegenerate() const;
    Line3D GetHypotenuse() const;
    // out[0] and out[1] receive the two sides beside the hypotenuse; nothing
    // is written when no side is strictly the longest. With order false the
    // first leg runs into the corner the legs share, with order true out of it.
    void GetLegs(Array<Line3D>& out, bool order) const;
    // The crossing of the altitudes from a and b when it lies within both
    // altitude segments, else (0, 0, 0).
    Vector GetOrthoCenter() const;
    // Every corner moved away from the centroid by e.
    void Expand(float e);
    // Every corner of this triangle is close to some corner of other (not
    // symmetric).
    bool SamePoints(Triangle3D& other) const;
    KespRect GetBoundingXYRect() const;
    AABBRect GetBoundingXYRectAABB() const;
    CubeT<float> GetBoundingCube() const;
};

struct Triangle3DPtr {
    Vector* a = nullptr;
    Vector* b = nullptr;
    Vector* c = nullptr;

    constexpr Triangle3DPtr() = default;
    constexpr Triangle3DPtr(Vector* pa, Vector* pb, Vector* pc) : a(pa), b(pb), c(pc) {}

    bool IsDegenerate() const;
    Line3D GetHypotenuse() const;
    void GetLegs(Array<Line3D>& out, bool order) const;
    Vector GetOrthoCenter() const;
    bool SamePoints(Triangle3DPtr& other) const;
    // Least corner x and y; w and h never below 0.
    KespRect GetBoundingXYRect() const;
    AABBRect GetBoundingXYRectAABB() const;
    CubeT<float> GetBoundingCube() const;
};
