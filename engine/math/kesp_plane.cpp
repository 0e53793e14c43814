/*
 * Moves points and directions between world space and a plane's own frame, compares planes, and
 * finds where segments, rays and lines cross a plane. The frame methods build a turn from the
 * normal with VectorToVector and pass it to the small helpers at the top, so single and array
 * forms share the same arithmetic. The single-precision crossing functions differ only in the
 * Reach they hand to CrossPlane. GetSurfaceVectors and KespLine::Clip build on the infinite-line
 * form. No state is kept between calls, so a changed normal takes effect on the next one.
 */
#include "engine/math/kesp_plane.h"

#include <algorithm>
#include <cmath>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_rect.h"

namespace {

constexpr Vector kUp(0.0f, 0.0f, 1.0f);

// v as a row vector through all four rows: ((x m0c + y m1c) + z m2c) + m3c.
Vector Turn(const Matrix& matrix, const Vector& v) {
    // Row 3 is added as well, so a matrix with a translation would shift directions too. The turns
    // passed in here start from the identity, and only a rotation is multiplied in.
    const auto& m = matrix.mData.m;
    return Vector(((v.x * m[0][0] + v.y * m[1][0]) + v.z * m[2][0]) + m[3][0],
                  ((v.x * m[0][1] + v.y * m[1][1]) + v.z * m[2][1]) + m[3][1],
                  ((v.x * m[0][2] + v.y * m[1][2]) + v.z * m[2][2]) + m[3][2]);
}

// R: the normal onto +z.
Matrix IntoPlane(const Vector& normal) {
    Matrix r;
    r.VectorToVector(normal, kUp, true);
    return r;
}

// R': +z onto the normal.
Matrix OutOfPlane(const Vector& normal) {
    Matrix r;
    r.VectorToVector(kUp, normal, true);
    return r;
}

Vector PlanifyWith(const Matrix& r, const Plane& plane, const Vector& v) {
    return Turn(r, Vector(v.x - plane.point.x, v.y - plane.point.y, v.z - plane.point.z));
}

Vector UnPlanifyWith(const Matrix& r, const Plane& plane, const Vector& v) {
    Vector t = Turn(r, v);
    return Vector(t.x + plane.point.x, t.y + plane.point.y, t.z + plane.point.z);
}

// To a multiple of grid, halves away from zero.
float PlaneSnap(float value, float grid) {
    // With grid 0.5, the value -1.25 gives q = -2.5, ceil(-3.0) = -3 and the result -1.5; +1.25
    // gives +1.5. The grid must not be 0, which the caller checks.
    float q = value / grid;
    if (q > 0.0f) return std::floor(q + 0.5f) * grid;
    return std::ceil(q - 0.5f) * grid;
}

// Scaled by 1 / length; (0, 0, 0) when the length is 0.
Vector PlaneUnit(const Vector& v) {
    float length = v.Length();
    if (length > 0.0f) {
        float k = 1.0f / length;
        return Vector(v.x * k, v.y * k, v.z * k);
    }
    return Vector(0.0f, 0.0f, 0.0f);
}

DVector PlaneWiden(const Vector& v) {
    return DVector(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

enum class Reach { kSegment, kRay, kLine };

// t is 0 at the first point and 1 at the second, and both ends count as hits. A ray therefore
// starts at its first point and runs on past the second.
bool Admits(Reach reach, float t) {
    switch (reach) {
        case Reach::kSegment:
            return t >= 0.0f && t <= 1.0f;
        case Reach::kRay:
            return t >= 0.0f;
        case Reach::kLine:
            return true;
    }
    return false;
}

// Solves a + d * t on the plane. With a unit normal, num is the signed height of a, and den is the
// change in height from a to b. Heights 2 and -2 give num = 2, den = -4 and t = 0.5. hit may be
// null and is left untouched when the result is false.
bool CrossPlane(Reach reach, const Vector& a, const Vector& b, const Plane& pl, Vector* hit) {
    Vector d(b.x - a.x, b.y - a.y, b.z - a.z);
    float den = d.Dot(pl.normal);
    float num = Vector(a.x - pl.point.x, a.y - pl.point.y, a.z - pl.point.z).Dot(pl.normal);
    // The bound is absolute and den grows with the length of d, so the test depends on that length
    // as well as on the angle.
    if (std::fabs(static_cast<double>(den)) >= 1e-8) {
        float t = -num / den;
        if (!Admits(reach, t)) return false;
        if (hit) *hit = Vector(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
        return true;
    }
    // For a parallel direction only an exact zero height counts as lying in the plane. There is no
    // single crossing then, so the plane's own point is reported.
    if (num != 0.0f) return false;
    if (hit) *hit = pl.point;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Comparisons

bool Plane::IsSame(const Plane& other, float tol) const {
    // For unit normals the dot product is the cosine of the angle between them. Only this plane's
    // point is measured against the other plane, so other.d must agree with other's point and
    // normal.
    return normal.Dot(other.normal) >= 1.0f - gMath.mTiny && std::fabs(other.normal.Dot(point) + other.d) <= tol;
}

bool Plane::IsCoplanar(const Plane& other, float tol) const {
    return std::fabs(normal.Dot(other.normal)) >= 1.0f - gMath.mTiny && other.normal.Dot(point) + other.d <= tol;
}

bool Plane::IsOpposite(const Plane& other, float tol) const {
    return normal.Dot(other.normal) < -1.0f + gMath.mTiny && std::fabs(other.normal.Dot(point) + other.d) <= tol;
}

// ---------------------------------------------------------------------------
// The plane's frame

Vector Plane::Planify(Vector v) const { return PlanifyWith(IntoPlane(normal), *this, v); }

Vector Plane::PlanifyN(Vector v) const { return Turn(IntoPlane(normal), v); }

Vector Plane::UnPlanify(Vector v) const { return UnPlanifyWith(OutOfPlane(normal), *this, v); }

Vector Plane::UnPlanifyN(Vector v) const { return Turn(OutOfPlane(normal), v); }

void Plane::Planify(Array<Vector>& a) const { Planify(a.mData, a.mSize); }

void Plane::Planify(Vector* v, int count) const {
    if (count <= 0) return;
    // The turn depends on the normal alone, so one matrix serves the whole array and each element
    // is overwritten in place.
    Matrix r = IntoPlane(normal);
    for (int i = 0; i < count; ++i) v[i] = PlanifyWith(r, *this, v[i]);
}

void Plane::UnPlanify(Array<Vector>& a) const { UnPlanify(a.mData, a.mSize); }

void Plane::UnPlanify(Vector* v, int count) const {
    if (count <= 0) return;
    Matrix r = OutOfPlane(normal);
    for (int i = 0; i < count; ++i) v[i] = UnPlanifyWith(r, *this, v[i]);
}

void Plane::Planify(Array<Vector>& in, Array<KespPoint>& out, float grid) const {
    out.ForceSize(in.mSize);
    // A locked out that could not grow receives only its own count.
    int n = std::min(in.mSize, out.mSize);
    Matrix r = IntoPlane(normal);
    for (int i = 0; i < n; ++i) {
        Vector p = PlanifyWith(r, *this, in.mData[i]);
        // A grid of 0 means no snapping; the test also keeps PlaneSnap from dividing by zero.
        if (grid != 0.0f) {
            p.x = PlaneSnap(p.x, grid);
            p.y = PlaneSnap(p.y, grid);
        }
        out.mData[i] = KespPoint(p.x, p.y);
    }
}

void Plane::UnPlanify(Array<KespPoint>& in, Array<Vector>& out) const {
    out.Reset();
    out.GuaranteeSize(in.mSize, false);
    Matrix r = OutOfPlane(normal);
    const auto& m = r.mData.m;
    for (int i = 0; i < in.mSize; ++i) {
        // The input has z = 0, so the row 2 terms of the turn drop out of the sums.
        float x = in.mData[i].x, y = in.mData[i].y;
        out.mData[i] = Vector(((x * m[0][0] + y * m[1][0]) + m[3][0]) + point.x,
                              ((x * m[0][1] + y * m[1][1]) + m[3][1]) + point.y, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Directions in the plane

Vector Plane::ProjectOnto(Vector v) const {
    // Dividing by normal . normal lets this work for a normal of any non-zero length. For v = (1,
    // 2, 3) and normal (0, 0, 2), s = 6 / 4 = 1.5 and z becomes 3 - 2 * 1.5 = 0.
    float s = v.Dot(normal) / normal.Dot(normal);
    return Vector(v.x - normal.x * s, v.y - normal.y * s, v.z - normal.z * s);
}

bool Plane::GetSurfaceVectors(Vector& u, Vector& v) const {
    Vector axis(0.0f, 0.0f, 1.0f);
    // The axis must not be parallel to the normal, or both projections below would meet in one
    // point and u would be zero. A normal of (1, 0, 0) fails the first test and takes the y axis.
    if (std::fabs(normal.x) < 0.99999f) {
        axis = Vector(1.0f, 0.0f, 0.0f);
    } else if (std::fabs(normal.y) < 0.99999f) {
        axis = Vector(0.0f, 1.0f, 0.0f);
    }
    Vector h1, h2;
    Vector a1 = point + axis;
    Vector a2 = point - axis;
    // Each line runs along the normal, so its hit is the perpendicular projection of a1 or a2.
    // With normal (0, 0, 1) and point at the origin, h1 = (1, 0, 0), h2 = (-1, 0, 0) and u = (1,
    // 0, 0).
    Math::DoesInfiniteLineIntersectPlane(a1, a1 + normal, *this, &h1);
    Math::DoesInfiniteLineIntersectPlane(a2, a2 + normal, *this, &h2);
    u = PlaneUnit(h1 - h2);
    Matrix quarter;
    quarter.RotateAroundAxis3D(normal, 90.0f);
    v = Turn(quarter, u);
    return true;
}

// ---------------------------------------------------------------------------
// Segments, rays and lines against a plane

bool Math::DoesLineIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit) {
    return CrossPlane(Reach::kSegment, a, b, pl, hit);
}

bool Math::DoesRayIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit) {
    return CrossPlane(Reach::kRay, a, b, pl, hit);
}

bool Math::DoesInfiniteLineIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit) {
    return CrossPlane(Reach::kLine, a, b, pl, hit);
}

// Repeats the segment case of CrossPlane in double precision; the plane's floats widen without
// loss. Changes to the parallel bound or the end rules belong in both places.
bool Math::DoesLineIntersectPlane(DVector a, DVector b, Plane pl, DVector* hit) {
    DVector n = PlaneWiden(pl.normal);
    DVector p = PlaneWiden(pl.point);
    DVector d(b.x - a.x, b.y - a.y, b.z - a.z);
    double den = (d.x * n.x + d.y * n.y) + d.z * n.z;
    double num = ((a.x - p.x) * n.x + (a.y - p.y) * n.y) + (a.z - p.z) * n.z;
    if (std::fabs(den) >= 1e-8) {
        double t = -num / den;
        if (!(t >= 0.0 && t <= 1.0)) return false;
        if (hit) *hit = DVector(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
        return true;
    }
    if (num != 0.0) return false;
    if (hit) *hit = p;
    return true;
}

// ---------------------------------------------------------------------------
// A 2D segment cut at a plane

void KespLine::Clip(Plane plane, char side) {
    const Vector& pt = plane.point;
    const Vector& n = plane.normal;
    Vector hit;
    // The ends are lifted to the plane point's z. A line parallel to the plane but off it has no
    // crossing and stays unchanged.
    if (!Math::DoesInfiniteLineIntersectPlane(Vector(a.x, a.y, pt.z), Vector(b.x, b.y, pt.z), plane, &hit)) return;
    auto sideOf = [&](const KespPoint& p) -> char {
        // s runs from the end to the plane point, so it is negative in front of the plane. Ends
        // within 0.0005 get side 0.
        float s = ((pt.y - p.y) * n.y + (pt.x - p.x) * n.x) + (pt.z - pt.z) * n.z;
        if (s < -0.0005f) return 1;
        if (s > 0.0005f) return -1;
        return 0;
    };
    char sideA = sideOf(a), sideB = sideOf(b);
    if (sideA == side) a = KespPoint(hit.x, hit.y);
    if (sideB == side) b = KespPoint(hit.x, hit.y);
}

// ---------------------------------------------------------------------------
// The matrix into the plane's 2D space

Matrix& Matrix::Planify(Plane plane, float scale) {
    // The point has to reach the origin before the turn, because the rotation is about the origin.
    mData.m[3][0] -= plane.point.x;
    mData.m[3][1] -= plane.point.y;
    mData.m[3][2] -= plane.point.z;
    Matrix turn = IntoPlane(plane.normal);
    Multiply(&turn);
    Matrix flat;
    flat.mData.m[0][0] = scale;
    flat.mData.m[1][1] = scale;
    // The zero drops the height above the plane, which makes the matrix singular, so it cannot be
    // inverted to recover it.
    flat.mData.m[2][2] = 0.0f;
    return Multiply(&flat);
}
