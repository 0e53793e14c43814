// The 3D routines of Math and Math3D: segments, lines, rays, planes, spheres
// and boxes; triangles in space; the closed-form circle formulas. Single
// precision throughout, sums left to right, except the DVector forms and the
// thresholds that are compared in double.

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_line3d.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_plane.h"

using kesp_geom::Max;
using kesp_geom::Min;
using kesp_geom::RootOrZero;

namespace {

// Returned by the routines here that have no other way to say "no crossing". NaN equals nothing,
// itself included, so callers must test with isnan or a failing comparison.
constexpr float kQuietNaN = std::bit_cast<float>(0x7FC00000u);

// v / |v|; the zero vector stays zero.
Vector Math3dUnit(const Vector& v) {
    float len = RootOrZero(v.LengthSquared());
    // Flat triangles and segments without length thus give a zero direction instead of NaN, and
    // the callers' dot products become 0.
    if (len == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    return v / len;
}

// axis runs 0, 1, 2 for x, y, z, which lets the box routines loop over the axes; a value other
// than 0 or 1 means z.
float Math3dGet(const Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
void Math3dSet(Vector& v, int axis, float value) {
    if (axis == 0)
        v.x = value;
    else if (axis == 1)
        v.y = value;
    else
        v.z = value;
}

// ---- double-precision helpers ----
DVector Sub(const DVector& a, const DVector& b) { return DVector(a.x - b.x, a.y - b.y, a.z - b.z); }
DVector Math3dAdd(const DVector& a, const DVector& b) { return DVector(a.x + b.x, a.y + b.y, a.z + b.z); }
DVector Math3dMul(const DVector& a, double s) { return DVector(a.x * s, a.y * s, a.z * s); }
double DDot(const DVector& a, const DVector& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
// Same order as the usual right-handed product: x cross y gives z.
DVector DCross(const DVector& a, const DVector& b) {
    return DVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double LengthD(const DVector& v) { return RootOrZero(DDot(v, v)); }
DVector UnitD(const DVector& v) {
    double len = LengthD(v);
    // The exact test against 0 only prevents the division; a very short vector is still scaled to
    // unit length.
    if (len == 0.0) return DVector(0.0, 0.0, 0.0);
    return DVector(v.x / len, v.y / len, v.z / len);
}

// ---- triangles ----

// The point-in-triangle rule in space: sign bits of x, y and z.
template <class V, class F>
bool SignRule(const V& p, const V& a, const V& b, const V& c, F dot, auto sub) {
    // p - a is expressed through the two edges from a. x and y are its edge fractions times D =
    // k11 * k22 - k12 * k12, and z is x + y - D, so no division is needed. The part of p off the
    // plane drops out, so only its projection is tested. For a (0, 0, 0), b (4, 0, 0), c (0, 4,
    // 0), p (1, 1, 0): x 64, y 64, z 128 - 256 = -128, inside.
    auto e1 = sub(b, a);
    auto e2 = sub(c, a);
    auto q = sub(p, a);
    auto k11 = dot(e1, e1), k12 = dot(e1, e2), k22 = dot(e2, e2);
    auto d1 = dot(q, e1), d2 = dot(q, e2);
    auto x = d1 * k22 - d2 * k12;
    auto y = d2 * k11 - d1 * k12;
    auto z = (x + y) - (k11 * k22 - k12 * k12);
    // A zero with a positive sign passes for x and y but not for z, so edges from a can count as
    // inside while edge b-c does not. If D is exactly 0, z cannot be negative once x and y pass,
    // so a triangle without area holds no point.
    return std::signbit(z) && !std::signbit(x) && !std::signbit(y);
}

bool PointRule(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    return SignRule(
        p, a, b, c, [](const Vector& u, const Vector& v) { return u.Dot(v); },
        [](const Vector& u, const Vector& v) { return u - v; });
}

bool PointRuleD(const DVector& p, const DVector& a, const DVector& b, const DVector& c) {
    return SignRule(
        p, a, b, c, [](const DVector& u, const DVector& v) { return DDot(u, v); },
        [](const DVector& u, const DVector& v) { return Sub(u, v); });
}

// The three area weights of p; all 0 when the triangle has no area.
void AreaWeights(const Vector& p, const Vector& a, const Vector& b, const Vector& c, float& wa, float& wb, float& wc) {
    // The cross products are twice the areas and the factor cancels in the ratios. Each weight is
    // the area of the part opposite its corner over the whole: p at a gives 1, 0, 0, and the
    // centroid gives about 1/3 each. Lengths have no sign, so outside the triangle the weights add
    // up to more than 1.
    float area = RootOrZero(Math::Cross(a - b, a - c).LengthSquared());
    if (area == 0.0f) {
        wa = wb = wc = 0.0f;
        return;
    }
    wa = RootOrZero(Math::Cross(b - p, c - p).LengthSquared()) / area;
    wb = RootOrZero(Math::Cross(a - p, c - p).LengthSquared()) / area;
    wc = RootOrZero(Math::Cross(a - p, b - p).LengthSquared()) / area;
}

// The edge point nearest to p: a-b, then b-c and c-a when strictly nearer.
Vector NearestEdgePoint(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    Vector best = Math::GetClosestPointOnLine(p, a, b);
    float bestD = Math3D::DistanceSquared(best, p);
    Vector q = Math::GetClosestPointOnLine(p, b, c);
    float d = Math3D::DistanceSquared(q, p);
    if (d < bestD) {
        best = q;
        bestD = d;
    }
    q = Math::GetClosestPointOnLine(p, c, a);
    if (Math3D::DistanceSquared(q, p) < bestD) best = q;
    return best;
}

// The barycentric test: alpha, beta and gamma in [0, 1].
bool Barycentric(const Vector& p, const Vector& a, const Vector& b, const Vector& c) {
    // beta and gamma are the weights of b and c, found from areas measured along the normal, so a
    // height of p above the plane has no effect. For a (0, 0, 0), b (4, 0, 0), c (0, 4, 0), p (1,
    // 1, 0): nn 256, beta 64 / 256 = 0.25, gamma 0.25, alpha 0.5.
    Vector n = Math::Cross(b - a, c - a);
    float nn = n.Dot(n);
    float beta = n.Dot(Math::Cross(p - a, c - a)) / nn;
    float gamma = n.Dot(Math::Cross(b - a, p - a)) / nn;
    float alpha = (1.0f - gamma) - beta;
    // Both ends are included, so all edges count as inside. When nn is 0 the weights are NaN or
    // infinite and fail.
    auto in = [](float v) { return v >= 0.0f && v <= 1.0f; };
    return in(alpha) && in(beta) && in(gamma);
}

bool BarycentricD(const DVector& p, const DVector& a, const DVector& b, const DVector& c) {
    DVector n = DCross(Sub(b, a), Sub(c, a));
    double nn = DDot(n, n);
    double beta = DDot(n, DCross(Sub(p, a), Sub(c, a))) / nn;
    double gamma = DDot(n, DCross(Sub(b, a), Sub(p, a))) / nn;
    double alpha = (1.0 - gamma) - beta;
    auto in = [](double v) { return v >= 0.0 && v <= 1.0; };
    return in(alpha) && in(beta) && in(gamma);
}

// Snapped to the nearest multiple of 0.00001, halves away from zero.
float Math3dSnap(float v) {
    float r = v / 0.00001f;
    // Snapping lets a fraction such as 1.000004, just past the end through rounding, become 1 and
    // pass the callers' inclusive range tests. NaN takes the second branch and stays NaN.
    r = r > 0.0f ? std::floor(r + 0.5f) : std::ceil(r - 0.5f);
    return r * 0.00001f;
}

// The segment-circle steps in two coordinates (see GetLineCircleIntersections);
// returns disc, NaN for a segment without length.
template <class Append>
float CircleSteps(float cx, float cy, float radius, float p1x, float p1y, float dx, float dy, bool onSegment,
                  Append append) {
    float ex = cx - p1x, ey = cy - p1y;
    float A = dx * dx + dy * dy;
    // NaN fails the callers' disc >= 0 test, so a segment without length reads as no crossing.
    if (A == 0.0f) return kQuietNaN;
    // Crossings are p1 - d * u, so the segment is u from 0 down to -1. Radius 5 at the origin,
    // (-10, 0) to (10, 0): pBy2 0.5, q 0.1875, disc 0.0625, s 0.25, so u1 -0.25 gives x = -5 and
    // u2 -0.75 gives x = 5. u1 comes first because it is the earlier point in the direction of d.
    float pBy2 = (dx * ex + dy * ey) / A;
    float q = ((ex * ex + ey * ey) - radius * radius) / A;
    float disc = pBy2 * pBy2 - q;
    if (disc < 0.0f) return disc;
    float s = std::sqrt(disc);
    float u1 = s - pBy2;
    if (!onSegment || (u1 >= -1.0f && u1 <= 0.0f)) append(u1);
    // With disc 0 the line is a tangent and both roots are one point, which is added once.
    if (disc != 0.0f) {
        float u2 = -pBy2 - s;
        if (!onSegment || (u2 >= -1.0f && u2 <= 0.0f)) append(u2);
    }
    return disc;
}

bool CircleList(KespPoint centre, float radius, KespPoint p1, KespPoint p2, Array<KespPoint>& out, bool onSegment) {
    // out is emptied first, so it never keeps points of an earlier call.
    out.Reset();
    KespPoint d = p2 - p1;
    float disc =
        CircleSteps(centre.x, centre.y, radius, p1.x, p1.y, d.x, d.y, onSegment, [&](float u) { out.Add(p1 - d * u); });
    // True says that the line through p1 and p2 meets the circle. With onSegment both crossings
    // may have been dropped, so out can be empty all the same.
    return disc >= 0.0f;
}

// The sign of d's side of the plane through a, b and c (a 3x3 determinant).
float Orient3(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    // Positive when d lies on the side to which (b - a) x (c - a) points, 0 when the four points
    // share a plane.
    return Math::Cross(b - a, c - a).Dot(d - a);
}

// Twice the signed area of a, b, c: positive for counter-clockwise, 0 for points on one line. The
// tests below read it as the side of line a-b on which c lies.
float Orient2(KespPoint a, KespPoint b, KespPoint c) { return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x); }

// ---- coplanar case: the 2D test on the projection ----

bool TestVertex(KespPoint p1, KespPoint q1, KespPoint r1, KespPoint p2, KespPoint q2, KespPoint r2) {
    // Called with the second triangle turned so that p1 lies beyond its corner r2, outside both
    // edges that meet there. The tests then ask whether the first triangle's edges reach past r2
    // into the second; which side of line r2-p2 q1 and r1 lie on selects the questions left to
    // ask.
    if (Orient2(r2, p2, q1) >= 0.0f) {
        if (Orient2(r2, q2, q1) <= 0.0f) {
            if (Orient2(p1, p2, q1) > 0.0f) return Orient2(p1, q2, q1) <= 0.0f;
            return Orient2(p1, p2, r1) >= 0.0f && Orient2(q1, r1, p2) >= 0.0f;
        }
        return Orient2(p1, q2, q1) <= 0.0f && Orient2(r2, q2, r1) <= 0.0f && Orient2(q1, r1, q2) >= 0.0f;
    }
    if (Orient2(r2, p2, r1) >= 0.0f) {
        if (Orient2(q1, r1, r2) >= 0.0f) return Orient2(p1, p2, r1) >= 0.0f;
        return Orient2(q1, r1, q2) >= 0.0f && Orient2(r2, r1, q2) >= 0.0f;
    }
    return false;
}

bool TestEdge(KespPoint p1, KespPoint q1, KespPoint r1, KespPoint p2, KespPoint /*q2*/, KespPoint r2) {
    // Called with the second triangle turned so that p1 is outside edge r2-p2 and no other. An
    // overlap then needs the first triangle to reach back over that edge, so q1 is tried first and
    // r1 after it. Zeros are accepted, which makes touching an overlap.
    if (Orient2(r2, p2, q1) >= 0.0f) {
        if (Orient2(p1, p2, q1) >= 0.0f) return Orient2(p1, q1, r2) >= 0.0f;
        return Orient2(q1, r1, p2) >= 0.0f && Orient2(r1, p1, p2) >= 0.0f;
    }
    if (Orient2(r2, p2, r1) >= 0.0f && Orient2(p1, p2, r1) >= 0.0f)
        return Orient2(p1, r1, r2) >= 0.0f || Orient2(q1, r1, r2) >= 0.0f;
    return false;
}

// Both triangles counter-clockwise.
bool CcwOverlap2D(KespPoint p1, KespPoint q1, KespPoint r1, KespPoint p2, KespPoint q2, KespPoint r2) {
    // p1 is placed against the three edges of the second triangle. Outside none means p1 is in it
    // and the triangles overlap; outside one calls TestEdge; outside two calls TestVertex. The
    // corners are passed in rotated order, never mirrored, so that the edge or corner in question
    // lands in the argument place those tests expect.
    if (Orient2(p2, q2, p1) >= 0.0f) {
        if (Orient2(q2, r2, p1) >= 0.0f) {
            if (Orient2(r2, p2, p1) >= 0.0f) return true;
            return TestEdge(p1, q1, r1, p2, q2, r2);
        }
        if (Orient2(r2, p2, p1) >= 0.0f) return TestEdge(p1, q1, r1, r2, p2, q2);
        return TestVertex(p1, q1, r1, p2, q2, r2);
    }
    if (Orient2(q2, r2, p1) >= 0.0f) {
        if (Orient2(r2, p2, p1) >= 0.0f) return TestEdge(p1, q1, r1, q2, r2, p2);
        return TestVertex(p1, q1, r1, q2, r2, p2);
    }
    return TestVertex(p1, q1, r1, r2, p2, q2);
}

bool Overlap2D(KespPoint p1, KespPoint q1, KespPoint r1, KespPoint p2, KespPoint q2, KespPoint r2) {
    // Swapping two corners reverses a clockwise triangle, since the signs in CcwOverlap2D only
    // have meaning for counter-clockwise ones.
    if (Orient2(p1, q1, r1) < 0.0f) std::swap(q1, r1);
    if (Orient2(p2, q2, r2) < 0.0f) std::swap(q2, r2);
    return CcwOverlap2D(p1, q1, r1, p2, q2, r2);
}

bool Coplanar(const Vector& p1, const Vector& q1, const Vector& r1, const Vector& p2, const Vector& q2,
              const Vector& r2, const Vector& n) {
    float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
    // Project onto the axis plane in which the triangles are largest.
    auto project = [&](const Vector& v) {
        // Dropping the axis where the normal is longest keeps the projection from collapsing to a
        // line: a normal (0, 0, 5) keeps x and y. The projection may mirror the triangles, which
        // does no harm because Overlap2D sets the winding itself.
        if (nx > nz && nx >= ny) return KespPoint(v.y, v.z);
        if (ny > nz && ny >= nx) return KespPoint(v.x, v.z);
        return KespPoint(v.x, v.y);
    };
    return Overlap2D(project(p1), project(q1), project(r1), project(p2), project(q2), project(r2));
}

// p1 is the corner of the first triangle alone on its side of the second's
// plane, p2 likewise for the second; the two intervals on the line where the
// planes meet overlap when both orientations allow it.
bool Intervals(const Vector& p1, const Vector& q1, const Vector& r1, const Vector& p2, const Vector& q2,
               const Vector& r2) {
    // The corner order must already be arranged by TriangleOverlap and Canonical2. One orientation
    // checks that the first interval does not end before the second begins, the other checks the
    // reverse; 0 is a shared end and counts as overlap.
    if (Orient3(p1, q1, p2, q2) > 0.0f) return false;
    return Orient3(p1, r1, r2, p2) <= 0.0f;
}

bool Canonical2(const Vector& p1, const Vector& q1, const Vector& r1, const Vector& p2, const Vector& q2,
                const Vector& r2, float dp2, float dq2, float dr2, const Vector& n1) {
    // The signs of dp2, dq2 and dr2 tell which corner of the second triangle is alone on its side
    // of the first plane; that corner is passed first. If it is on the negative side, q1 and r1
    // are swapped too, so that the order along the common line stays consistent. With 2, 1, -3 r2
    // is alone and below, giving p1, r1, q1, r2, p2, q2.
    if (dp2 > 0.0f) {
        if (dq2 > 0.0f) return Intervals(p1, r1, q1, r2, p2, q2);
        if (dr2 > 0.0f) return Intervals(p1, r1, q1, q2, r2, p2);
        return Intervals(p1, q1, r1, p2, q2, r2);
    }
    if (dp2 < 0.0f) {
        if (dq2 < 0.0f) return Intervals(p1, q1, r1, r2, p2, q2);
        if (dr2 < 0.0f) return Intervals(p1, q1, r1, q2, r2, p2);
        return Intervals(p1, r1, q1, p2, q2, r2);
    }
    // p2 is on the plane itself here, so the other two signs decide alone. Only when all three
    // distances are 0 does the pair go to Coplanar.
    if (dq2 < 0.0f) {
        if (dr2 >= 0.0f) return Intervals(p1, r1, q1, q2, r2, p2);
        return Intervals(p1, q1, r1, p2, q2, r2);
    }
    if (dq2 > 0.0f) {
        if (dr2 > 0.0f) return Intervals(p1, r1, q1, p2, q2, r2);
        return Intervals(p1, q1, r1, q2, r2, p2);
    }
    if (dr2 > 0.0f) return Intervals(p1, q1, r1, r2, p2, q2);
    if (dr2 < 0.0f) return Intervals(p1, r1, q1, r2, p2, q2);
    return Coplanar(p1, q1, r1, p2, q2, r2, n1);
}

// The published orientation-only triangle overlap test: reject when one
// triangle lies strictly on one side of the other's plane; otherwise turn
// the corners so that p1 and p2 lie alone on their sides and compare the two
// intervals on the planes' common line by two orientations; coplanar pairs
// go to the 2D test on the projection. Touching counts as overlap.
bool TriangleOverlap(const Vector& p1, const Vector& q1, const Vector& r1, const Vector& p2, const Vector& q2,
                     const Vector& r2) {
    // Corners of the first triangle against the plane of the second.
    Vector n2 = Math::Cross(p2 - r2, q2 - r2);
    float dp1 = (p1 - r2).Dot(n2), dq1 = (q1 - r2).Dot(n2), dr1 = (r1 - r2).Dot(n2);
    // Two positive products mean that all three distances have one strict sign, as with 2, 3, 1
    // giving 6 and 2. A corner on the plane makes a product 0 and keeps the pair in play.
    if (dp1 * dq1 > 0.0f && dp1 * dr1 > 0.0f) return false;
    // Corners of the second against the plane of the first.
    Vector n1 = Math::Cross(q1 - p1, r1 - p1);
    float dp2 = (p2 - r1).Dot(n1), dq2 = (q2 - r1).Dot(n1), dr2 = (r2 - r1).Dot(n1);
    if (dp2 * dq2 > 0.0f && dp2 * dr2 > 0.0f) return false;

    // The same turning for the first triangle: its lone corner goes first. When that corner is on
    // the negative side, q2 and r2 are swapped, and dq2 and dr2 must be swapped with them, since
    // Canonical2 reads each distance by the place of its corner.
    if (dp1 > 0.0f) {
        if (dq1 > 0.0f) return Canonical2(r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, n1);
        if (dr1 > 0.0f) return Canonical2(q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, n1);
        return Canonical2(p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, n1);
    }
    if (dp1 < 0.0f) {
        if (dq1 < 0.0f) return Canonical2(r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, n1);
        if (dr1 < 0.0f) return Canonical2(q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, n1);
        return Canonical2(p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, n1);
    }
    // p1 lies on the second plane, so the signs of q1 and r1 pick the lone corner. All zeros mean
    // that the triangles share a plane.
    if (dq1 < 0.0f) {
        if (dr1 >= 0.0f) return Canonical2(q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, n1);
        return Canonical2(p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, n1);
    }
    if (dq1 > 0.0f) {
        if (dr1 > 0.0f) return Canonical2(p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, n1);
        return Canonical2(q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, n1);
    }
    if (dr1 > 0.0f) return Canonical2(r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, n1);
    if (dr1 < 0.0f) return Canonical2(r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, n1);
    return Coplanar(p1, q1, r1, p2, q2, r2, n1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Closest points and distances

Vector Math::GetClosestPointOnLine(Vector p, Vector a, Vector b) {
    Vector d = b - a;
    // t is the fraction times the squared length, which avoids a root. Points before a give a and
    // points past b give b; a segment without length returns a before the division.
    float t = (p - a).Dot(d);
    if (t < 0.0f) return a;
    float len2 = d.Dot(d);
    if (len2 == 0.0f) return a;
    if (t > len2) return b;
    return a + d * (t / len2);
}

DVector Math::GetClosestPointOnLine(DVector p, DVector a, DVector b) {
    DVector d = Sub(b, a);
    double len = LengthD(d);
    // This form measures t as a distance along a unit direction. A zero direction makes t 0, so
    // equal ends give a.
    DVector u = len != 0.0 ? DVector(d.x / len, d.y / len, d.z / len) : DVector(0.0, 0.0, 0.0);
    double t = DDot(Sub(p, a), u);
    if (t < 0.0) return a;
    if (t > len) return b;
    return Math3dAdd(a, Math3dMul(u, t));
}

Vector Math::ClosestPointOnInfiniteLine(Vector p, Vector a, Vector b) {
    // Two equal points name no line, and a is returned. Otherwise the foot is not limited to the
    // stretch between a and b.
    if (a == b) return a;
    Vector u = Math3dUnit(b - a);
    return a + u * (p - a).Dot(u);
}

// axis must have unit length, as it is used both to measure and to step. With axis (0, 0, 2) a
// point 3 along it would be placed at 12.
Vector Math::ClosestPointToAxis(Vector p, Vector origin, Vector axis) { return origin + axis * (p - origin).Dot(axis); }

float Math::GetClosestPointOnLinePercent(Vector p, Vector a, Vector b) {
    Vector d = b - a;
    float len = RootOrZero(d.LengthSquared());
    if (len == 0.0f) return 0.0f;
    // One division by len gives the distance along the segment, the one in the return turns it
    // into a fraction. The limits between them keep the result within 0..1.
    float t = (p - a).Dot(d) / len;
    if (t < 0.0f) t = 0.0f;
    if (t > len) t = len;
    return t / len;
}

float Math::GetClosestPointOnInfiniteLinePercent(Vector p, Vector a, Vector b) {
    Vector d = b - a;
    float len = RootOrZero(d.LengthSquared());
    if (len == 0.0f) return 0.0f;
    // Not limited: below 0 before a, above 1 past b. With len 10 and p level with a point 15 from
    // a it gives 1.5.
    return (p - a).Dot(d / len) / len;
}

double Math::GetClosestPointOnInfiniteLinePercent(DVector p, DVector a, DVector b) {
    DVector d = Sub(b, a);
    double len = LengthD(d);
    if (len == 0.0) return 0.0;
    return DDot(Sub(p, a), DVector(d.x / len, d.y / len, d.z / len)) / len;
}

double Math::GetClosestPointOnInfiniteLinePercentD(Vector p, Vector a, Vector b) {
    // The differences are taken in single precision and only then widened, so double precision
    // covers the length and the products but cannot recover digits lost in the subtraction.
    Vector df = b - a;
    Vector wf = p - a;
    DVector d(static_cast<double>(df.x), static_cast<double>(df.y), static_cast<double>(df.z));
    DVector w(static_cast<double>(wf.x), static_cast<double>(wf.y), static_cast<double>(wf.z));
    double len = LengthD(d);
    if (len == 0.0) return 0.0;
    return DDot(w, DVector(d.x / len, d.y / len, d.z / len)) / len;
}

float Math3D::DistanceToLineSquared(Vector p, Vector a, Vector b) {
    Vector d = b - a;
    float t = (p - a).Dot(d);
    // Equal a and b also leave here with t 0, so the division below never sees a zero length.
    if (t <= 0.0f) return (p - a).LengthSquared();
    float len2 = d.LengthSquared();
    if (t < len2) return (p - (a + d * (t / len2))).LengthSquared();
    return (p - b).LengthSquared();
}

float Math3D::DistanceToLine(Vector p, Vector a, Vector b) { return std::sqrt(DistanceToLineSquared(p, a, b)); }

float Math3D::DistanceToInfiniteLineSquared(Vector p, Vector a, Vector b) {
    Vector d = b - a;
    // a and b must differ: with no length s is 0/0 and the result is NaN.
    float s = (p - a).Dot(d) / d.LengthSquared();
    return (p - (a + d * s)).LengthSquared();
}

// ---------------------------------------------------------------------------
// Line crossings

bool Math::GetInfiniteLineIntersection(Vector a1, Vector a2, Vector b1, Vector b2, Vector* out) {
    Vector dA = a2 - a1, dB = b2 - b1, w = b1 - a1;
    Vector n = Cross(dA, dB);
    // w . (dA x dB) is the volume spanned by the two directions and the gap between the lines, and
    // it is 0 when the lines share a plane. The comparison is exact, so lines that miss each other
    // by a rounding error are rejected.
    if (w.Dot(n) != 0.0f) return false;
    if (out) {
        // t is the fraction along a1-a2. Lines (0, 0, 0)-(4, 0, 0) and (2, -1, 0)-(2, 1, 0): n (0,
        // 0, 8), w (2, -1, 0), t = 32 / 64 = 0.5, the point (2, 0, 0).
        float t = Cross(w, dB).Dot(n) / n.Dot(n);
        *out = a1 + dA * t;
    }
    return true;
}

bool Math::GetLineIntersection(Vector a1, Vector a2, Vector b1, Vector b2, Vector* out) {
    Vector dA = a2 - a1, dB = b2 - b1, w = b1 - a1;
    Vector n = Cross(dA, dB);
    if (w.Dot(n) != 0.0f) return false;
    float nn = n.Dot(n);
    float t = Cross(w, dB).Dot(n) / nn;
    // The negated range test also catches NaN: parallel segments have nn 0, so t is 0/0 and they
    // are reported as not crossing.
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    // The crossing must lie on the second segment too.
    float s = Cross(w, dA).Dot(n) / nn;
    if (!(s >= 0.0f && s <= 1.0f)) return false;
    if (out) *out = a1 + dA * t;
    return true;
}

// ---------------------------------------------------------------------------
// Planes

float Math::IntersectRayPlane(Vector origin, Vector dir, Vector planePoint, Vector planeNormal) {
    float den = dir.Dot(planeNormal);
    // t counts in lengths of dir. A plane behind the origin gives a negative t, which can itself
    // be -1, so a caller that must tell the parallel case apart needs the form with a bool result.
    if (den == 0.0f) return -1.0f;
    return (planePoint.Dot(planeNormal) - origin.Dot(planeNormal)) / den;
}

bool Math::IntersectRayPlane(Vector origin, Vector dir, Vector planePoint, Vector planeNormal, float& t) {
    float den = dir.Dot(planeNormal);
    if (den == 0.0f) return false;
    // From origin (0, 0, 5) along (0, 0, -1) to the plane z = 0: den -1, t = (0 - 5) / -1 = 5. For
    // a parallel ray t keeps its old value.
    t = (planePoint.Dot(planeNormal) - origin.Dot(planeNormal)) / den;
    return true;
}

signed char Math::ClassifyPoint(Vector p, Vector planePoint, Vector planeNormal) {
    // The difference runs from p to the plane, so a negative s means p is in front, on the side of
    // the normal, and gives 1; behind gives -1. The band of 0.0005 that counts as on the plane is
    // a real distance only for a unit normal.
    float s = (planePoint - p).Dot(planeNormal);
    if (s < -0.0005f) return 1;
    if (s > 0.0005f) return -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Spheres

bool Math::IsPointInSphere(Vector p, Vector centre, float r) { return (p - centre).LengthSquared() < r * r; }

bool Math::DoesLineIntersectSphere(Vector a, Vector b, Vector centre, float r) {
    Vector d = b - a;
    float len2 = d.LengthSquared();
    Vector u = Math3dUnit(d);
    float t = (centre - a).Dot(u);
    Vector nearest;
    // The centre's foot is limited to the segment. t * t is compared with the squared length to
    // save a root, which is valid because t is not negative in that branch. A segment without
    // length gives t 0 and is tested as the point a.
    if (t < 0.0f)
        nearest = a;
    else if (t * t > len2)
        nearest = b;
    else
        nearest = a + u * t;
    // Touching counts here, while IsPointInSphere leaves the surface out.
    return (nearest - centre).LengthSquared() <= r * r;
}

float Math::IntersectRaySphere(Vector origin, Vector dir, Vector centre, float r) {
    Vector q = centre - origin;
    float c = RootOrZero(q.LengthSquared());
    // dir must be a unit vector. v is the distance to the point of the ray nearest the centre, c *
    // c - v * v the squared miss distance, and e what is left of r * r.
    float v = q.Dot(dir);
    float e = (v * v - c * c) + r * r;
    if (e < 0.0f) return -1.0f;
    // The nearer of the two crossings: centre 10 ahead with radius 3 gives e 9 and 10 - 3 = 7. The
    // value is negative when that crossing lies behind the origin, for instance when the ray
    // starts inside.
    return v - std::sqrt(e);
}

void Math3D::MakeSphere(float count, float radius, Array<Vector>& out) {
    // Counts that are not numbers or beyond the int range give no points.
    if (!(count > 0.0f) || !(count < 2147483648.0f)) {
        out.ForceSize(0);
        return;
    }
    int whole = static_cast<int>(count);
    out.ForceSize(whole);
    const float step = gMath.mPi * std::bit_cast<float>(0x3F43910Cu);  // the golden angle
    // The height range -1 to 1 is cut into count bands and half a band is added to reach their
    // middles: count 4 gives -0.75, -0.25, 0.25, 0.75. The poles are never hit, which keeps r
    // above 0 for the division below.
    const float off = 2.0f / count;
    const float half = off * 0.5f;
    for (int k = 0; static_cast<float>(k) < count && k <= whole; ++k) {
        float fk = static_cast<float>(k);
        float y = (off * fk + -1.0f) + half;
        float r = std::sqrt(1.0f - y * y);
        float phi = step * fk;
        // This is the sphere point (r cos, y, r sin) divided by r. Its length is 1 / r, and the
        // scaling by radius / len brings it onto the sphere.
        Vector p(std::cos(phi), y / r, std::sin(phi));
        float len = RootOrZero(p.LengthSquared());
        float k2 = len != 0.0f ? radius / len : 0.0f;
        out[k] = p * k2;
    }
}

// ---------------------------------------------------------------------------
// Boxes

bool Math3D::DoesLineIntersectCube(Vector a, Vector b, Vector lo, Vector hi, Vector* hit) {
    // If both ends are beyond the same face the segment cannot reach the box. The comparisons are
    // strict, so an end lying on a face is not rejected here.
    for (int k = 0; k < 3; ++k) {
        if (Math3dGet(a, k) < Math3dGet(lo, k) && Math3dGet(b, k) < Math3dGet(lo, k)) return false;
        if (Math3dGet(a, k) > Math3dGet(hi, k) && Math3dGet(b, k) > Math3dGet(hi, k)) return false;
    }
    // A start strictly inside is itself the hit; the face loop would only find the exit, or
    // nothing for a segment that stays inside.
    if (lo.x < a.x && a.x < hi.x && lo.y < a.y && a.y < hi.y && lo.z < a.z && a.z < hi.z) {
        if (hit) *hit = a;
        return true;
    }
    const Vector* faces[2] = {&lo, &hi};
    // Faces are tried in the order low x, y, z, then high x, y, z, and the first that is crossed
    // ends the search. hit is therefore not always the crossing nearest to a.
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 3; ++k) {
            float v = Math3dGet(*faces[side], k);
            float dA = Math3dGet(a, k) - v;
            float dB = Math3dGet(b, k) - v;
            // The ends must lie strictly on opposite sides of the face's plane. With dA -2 and dB
            // 6, f = 2 / 8 = 0.25 of the way from a.
            if (!(dA != dB && dA * dB < 0.0f)) continue;
            float f = -dA / (dB - dA);
            Vector P((b.x - a.x) * f + a.x, (b.y - a.y) * f + a.y, (b.z - a.z) * f + a.z);
            // i and j are the other two axes, y and z for a face across x. The point must lie
            // strictly within the face on both, so a crossing exactly on an edge of the box does
            // not count.
            int i = (k + 1) % 3, j = (k + 2) % 3;
            if (Math3dGet(lo, i) < Math3dGet(P, i) && Math3dGet(P, i) < Math3dGet(hi, i) &&
                Math3dGet(lo, j) < Math3dGet(P, j) && Math3dGet(P, j) < Math3dGet(hi, j)) {
                if (hit) *hit = P;
                return true;
            }
        }
    }
    return false;
}

bool Math::DoesLineIntersectAABB(AABBCube box, Vector a, Vector b) {
    return Math3D::DoesLineIntersectCube(a, b, Vector(box.x1, box.y1, box.z1), Vector(box.x2, box.y2, box.z2), nullptr);
}

bool Math::DoesLineIntersectAABB(CubeT<float> cube, Vector a, Vector b) {
    // The cube holds a corner and sizes, so the high corner is the sum. No hit point is asked for.
    return Math3D::DoesLineIntersectCube(a, b, Vector(cube.x, cube.y, cube.z),
                                         Vector(cube.x + cube.width, cube.y + cube.height, cube.z + cube.depth),
                                         nullptr);
}

namespace {

// Separating axes of a ray from origin along dir against the box of centre c
// and half extents E.
bool RayBox(Vector c, Vector E, Vector origin, Vector dir) {
    // Looks for an axis on which box and ray stay apart; if none of the six separates them, they
    // meet. dir need not be a unit vector, since its length scales both sides of each comparison
    // alike.
    Vector D = origin - c;
    // Outside the box on an axis and not moving towards it means no hit. An origin 5 to the right
    // of a box with half width 1 and dir.x 1 gives 5 > 1 and 5 >= 0. A dir of 0 on that axis also
    // rejects.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(Math3dGet(D, k)) > Math3dGet(E, k) && Math3dGet(D, k) * Math3dGet(dir, k) >= 0.0f) return false;
    // These three axes are the products of dir with x, y and z. The left side is how far the line
    // passes from the centre along that axis, the right side how far the box reaches; equality is
    // a touch and counts as a hit.
    if (std::fabs(D.z * dir.y - D.y * dir.z) > E.z * std::fabs(dir.y) + E.y * std::fabs(dir.z)) return false;
    if (std::fabs(dir.z * D.x - D.z * dir.x) > E.z * std::fabs(dir.x) + E.x * std::fabs(dir.z)) return false;
    if (std::fabs(D.y * dir.x - D.x * dir.y) > E.y * std::fabs(dir.x) + E.x * std::fabs(dir.y)) return false;
    return true;
}

}  // namespace

bool Math::DoesRayIntersectAABB(AABBCube box, Vector origin, Vector dir) {
    // RayBox works from centre and half extents, so the edges are converted: 2 to 6 becomes centre
    // 4 and half extent 2.
    Vector c((box.x1 + box.x2) * 0.5f, (box.y1 + box.y2) * 0.5f, (box.z1 + box.z2) * 0.5f);
    Vector E((box.x2 - box.x1) * 0.5f, (box.y2 - box.y1) * 0.5f, (box.z2 - box.z1) * 0.5f);
    return RayBox(c, E, origin, dir);
}

bool Math::DoesRayIntersectAABB(CubeT<float> cube, Vector origin, Vector dir) {
    // The same conversion from a corner and sizes: the centre is half a size from the corner.
    Vector c(cube.x + cube.width * 0.5f, cube.y + cube.height * 0.5f, cube.z + cube.depth * 0.5f);
    Vector E(cube.width * 0.5f, cube.height * 0.5f, cube.depth * 0.5f);
    return RayBox(c, E, origin, dir);
}

bool DoesLineIntersectAABB(AABBCube box, Vector a, Vector b) { return gMath.DoesLineIntersectAABB(box, a, b); }

bool DoesRayIntersectAABB(AABBCube box, Vector a, Vector b) { return gMath.DoesRayIntersectAABB(box, a, b); }

// ---------------------------------------------------------------------------
// Triangles in space

bool Math::IsCCW(Vector a, Vector b, Vector c, Vector viewer) {
    // True when the normal (b - a) x (c - a) points away from the viewer. For a (0, 0, 0), b (1,
    // 0, 0), c (0, 1, 0) the normal is +z, so a viewer at z = -5 gets true and one at z = 5 false.
    // A triangle seen edge-on or without area gives 0 and so false.
    Vector u = Math3dUnit(Cross(b - a, c - a));
    return (a - viewer).Dot(u) > 0.0f;
}

// The minus sign turns the normal against the usual cross product: (0, 0, 0), (1, 0, 0), (0, 1, 0)
// gives (0, 0, -1). Callers that rely on the facing need the corner order to match.
Vector Math::GetFaceNormal(Vector a, Vector b, Vector c) { return -Math3dUnit(Cross(b - a, c - a)); }

// The same direction with a length of twice the triangle's area, so sums of such normals are
// weighted by area.
Vector Math::GetFaceNormalUnNormalized(Vector a, Vector b, Vector c) { return -Cross(b - a, c - a); }

namespace {
template <class T>
void Sort3(T s[3]) {
    auto order = [](T& u, T& v) {
        if (u > v) std::swap(u, v);
    };
    // Two steps move the largest value to s[2] and the third settles the first two.
    order(s[0], s[1]);
    order(s[1], s[2]);
    order(s[0], s[1]);
}
}  // namespace

bool Math::IsTriangleDegenerate(Vector a, Vector b, Vector c) {
    float s[3] = {RootOrZero((b - a).LengthSquared()), RootOrZero((c - b).LengthSquared()),
                  RootOrZero((a - c).LengthSquared())};
    Sort3(s);
    // The two shorter sides only reach the longest when the corners lie on one line, as with 3, 4
    // and 7, or coincide.
    return s[0] + s[1] <= s[2];
}

bool Math::IsTriangleDegenerate(DVector a, DVector b, DVector c) {
    double s[3] = {LengthD(Sub(b, a)), LengthD(Sub(c, b)), LengthD(Sub(a, c))};
    Sort3(s);
    return s[0] + s[1] <= s[2];
}

bool Math::IsTriangleLinear(Vector a, Vector b, Vector c, float tol) {
    Vector cb = c - b;
    float s1 = (a - b).Dot(cb) / cb.LengthSquared();
    float d1 = RootOrZero((a - (b + cb * s1)).LengthSquared());
    // Written as a negated >= so that a NaN distance also counts as linear; s1 is 0/0 when b
    // equals c.
    if (!(d1 >= tol)) return true;
    Vector ac = a - c;
    float s2 = (b - c).Dot(ac) / ac.LengthSquared();
    float d2 = RootOrZero((b - (c + ac * s2)).LengthSquared());
    return d2 < tol;
}

// p is judged by its projection onto the triangle's plane, so a point high above it can still be
// inside.
bool Math::IsPointInTriangle(Vector p, Vector a, Vector b, Vector c) { return PointRule(p, a, b, c); }

bool Math::IsPointInTriangle(DVector p, DVector a, DVector b, DVector c) { return PointRuleD(p, a, b, c); }

// Also ignores the height above the plane, but uses the barycentric weights, which include all
// edges.
bool Math3D::IsPointInTriangleVolume(Vector p, Vector a, Vector b, Vector c) { return Barycentric(p, a, b, c); }

bool Math3D::IsPointInTriangleVolume(DVector p, DVector a, DVector b, DVector c) { return BarycentricD(p, a, b, c); }

bool Math3D::DoesLineIntersectTriangle(Vector l1, Vector l2, Vector a, Vector b, Vector c, Vector* hit) {
    Vector centroid = (a + b + c) / 3.0f;
    // The unit normal makes den and num real distances: the change of height over the whole
    // segment and the height of l1 above the plane. The centroid serves as a point on the plane.
    Vector normal = -Math3dUnit(Math::Cross(b - a, c - a));
    Vector d = l2 - l1;
    float den = d.Dot(normal);
    float num = (l1 - centroid).Dot(normal);
    Vector X;
    if (static_cast<double>(std::fabs(den)) >= 1e-8) {
        // Segment (1, 1, 2)-(1, 1, -2) against (0, 0, 0), (4, 0, 0), (0, 4, 0): the normal is (0,
        // 0, -1), den 4, num -2, t = 0.5 and X is (1, 1, 0). Outside 0..1 the plane is met beyond
        // an end of the segment.
        float t = -num / den;
        if (t < 0.0f || t > 1.0f) return false;
        X = l1 + d * t;
    } else {
        if (num != 0.0f) return false;
        X = centroid;
    }
    // X is on the plane, but it must also lie within the corners. hit is written only after this
    // test, so it is untouched on false.
    if (!PointRule(X, a, b, c)) return false;
    if (hit) *hit = X;
    return true;
}

bool Math3D::DoesLineIntersectTriangle(DVector l1, DVector l2, DVector a, DVector b, DVector c, DVector* hit) {
    DVector sum = Math3dAdd(Math3dAdd(a, b), c);
    DVector centroid(sum.x / 3.0, sum.y / 3.0, sum.z / 3.0);
    // The steps of the single-precision form, carried out in double; the negated normal flips den
    // and num together, so t is the same for either facing.
    DVector normal = UnitD(DCross(Sub(b, a), Sub(c, a)));
    normal = DVector(-normal.x, -normal.y, -normal.z);
    DVector d = Sub(l2, l1);
    double den = DDot(d, normal);
    double num = DDot(Sub(l1, centroid), normal);
    DVector X;
    if (std::fabs(den) >= 1e-8) {
        double t = -num / den;
        if (t < 0.0 || t > 1.0) return false;
        X = Math3dAdd(l1, Math3dMul(d, t));
    } else {
        if (num != 0.0) return false;
        X = centroid;
    }
    if (!PointRuleD(X, a, b, c)) return false;
    if (hit) *hit = X;
    return true;
}

Vector Math::GetClosestPointOnTriangle(Vector p, Vector a, Vector b, Vector c) {
    // p is returned as it is when its projection falls inside, without being moved to the plane.
    // Math3D::ClosestPointOnTriangle is the form that projects it first.
    if (PointRule(p, a, b, c)) return p;
    return NearestEdgePoint(p, a, b, c);
}

Vector Math3D::ClosestPointOnTriangle(Vector p, Vector a, Vector b, Vector c) {
    Vector u = Math3dUnit(Math::Cross(b - a, c - a));
    Vector m = (a + b + c) / 3.0f;
    // p is moved along the normal by its height above the plane. If that foot lies in the triangle
    // it is the nearest point; otherwise the nearest point is on an edge. For a triangle without
    // area u is zero, the barycentric test fails on NaN, and the edges decide.
    Vector q = p - u * (p.Dot(u) - m.Dot(u));
    if (Barycentric(q, a, b, c)) return q;
    return NearestEdgePoint(p, a, b, c);
}

DVector Math3D::ClosestPointOnTriangle(DVector p, DVector a, DVector b, DVector c) {
    DVector u = UnitD(DCross(Sub(b, a), Sub(c, a)));
    DVector sum = Math3dAdd(Math3dAdd(a, b), c);
    DVector m(sum.x / 3.0, sum.y / 3.0, sum.z / 3.0);
    DVector q = Sub(p, Math3dMul(u, DDot(p, u) - DDot(m, u)));
    if (BarycentricD(q, a, b, c)) return q;
    auto dist2 = [](const DVector& x, const DVector& y) {
        DVector d = Sub(x, y);
        return DDot(d, d);
    };
    // Edges are compared by distance from p itself, not from its foot, and an equal distance keeps
    // the earlier edge.
    DVector best = Math::GetClosestPointOnLine(p, a, b);
    double bestD = dist2(best, p);
    DVector e = Math::GetClosestPointOnLine(p, b, c);
    double d = dist2(e, p);
    if (d < bestD) {
        best = e;
        bestD = d;
    }
    e = Math::GetClosestPointOnLine(p, c, a);
    if (dist2(e, p) < bestD) best = e;
    return best;
}

Vector Math::InterpolateTriangle(Vector p, Vector a, Vector b, Vector c, Vector va, Vector vb, Vector vc) {
    float wa, wb, wc;
    AreaWeights(p, a, b, c, wa, wb, wc);
    // Blends the corner values by area weight: p at a returns va. A triangle without area has zero
    // weights, so finite values give the zero vector.
    return (vc * wc + vb * wb) + va * wa;
}

Vector Math3D::GetTriangleInterpolations(Vector p, Vector a, Vector b, Vector c) {
    float wa, wb, wc;
    AreaWeights(p, a, b, c, wa, wb, wc);
    // The weights come back as x for a, y for b and z for c.
    return Vector(wa, wb, wc);
}

KespPoint Math3D::TriangleXYZToUV(Vector p, Vertex2D* tri) {
    // tri must point to three vertices; their positions and texture coordinates are passed on
    // separately.
    return TriangleXYZToUV(p, Vector(tri[0].x, tri[0].y, tri[0].z), Vector(tri[1].x, tri[1].y, tri[1].z),
                           Vector(tri[2].x, tri[2].y, tri[2].z), KespPoint(tri[0].u, tri[0].v),
                           KespPoint(tri[1].u, tri[1].v), KespPoint(tri[2].u, tri[2].v));
}

KespPoint Math3D::TriangleXYZToUV(Vector p, Vector a, Vector b, Vector c, KespPoint uva, KespPoint uvb, KespPoint uvc) {
    float wa, wb, wc;
    AreaWeights(p, a, b, c, wa, wb, wc);
    return (uvc * wc + uvb * wb) + uva * wa;
}

Vector Math3D::TriangleUVToXYZ(KespPoint uv, Vertex2D* tri) {
    Vector positions[3];
    KespPoint uvs[3];
    for (int i = 0; i < 3; ++i) {
        positions[i] = Vector(tri[i].x, tri[i].y, tri[i].z);
        uvs[i] = KespPoint(tri[i].u, tri[i].v);
    }
    return TriangleUVToXYZ(uv, positions, uvs);
}

Vector Math3D::TriangleUVToXYZ(KespPoint uv, Vector* positions, KespPoint* uvs) {
    float s0 = uvs[0].x, t0 = uvs[0].y, s1 = uvs[1].x, t1 = uvs[1].y, s2 = uvs[2].x, t2 = uvs[2].y;
    // den is twice the signed area of the triangle in texture space. If it is 0, the coordinates
    // do not determine a position and the zero vector is returned.
    float den = (t0 - t2) * (s0 - s1) - (s0 - s2) * (t0 - t1);
    if (den == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    // The weights keep their signs, so a uv outside the triangle continues across its plane. With
    // uvs (0, 0), (1, 0), (0, 1) and uv (0.25, 0.5): den 1, w0 0.25, w1 0.25, w2 0.5.
    float w0 = ((t2 - uv.y) * (s1 - uv.x) - (s2 - uv.x) * (t1 - uv.y)) / den;
    float w1 = ((s2 - uv.x) * (t0 - uv.y) - (s0 - uv.x) * (t2 - uv.y)) / den;
    float w2 = ((t1 - uv.y) * (s0 - uv.x) - (t0 - uv.y) * (s1 - uv.x)) / den;
    return (positions[2] * w2 + positions[1] * w1) + positions[0] * w0;
}

// ---------------------------------------------------------------------------
// Intersection lists

bool Math::GetLineCircleIntersections(KespPoint centre, float radius, KespPoint p1, KespPoint p2,
                                      Array<KespPoint>& out) {
    return CircleList(centre, radius, p1, p2, out, true);
}

bool Math::GetInfiniteLineCircleIntersections(KespPoint centre, float radius, KespPoint p1, KespPoint p2,
                                              Array<KespPoint>& out) {
    return CircleList(centre, radius, p1, p2, out, false);
}

bool Math3D::GetLineSphereIntersections(Vector centre, float radius, Vector p1, Vector p2, Array<Vector>& out) {
    out.Reset();
    Vector d = p2 - p1, e = centre - p1;
    float A = d.Dot(d);
    if (A == 0.0f) return false;
    // The same equation as in CircleSteps with a third coordinate: crossings are p1 - d * u, with
    // u from 0 down to -1 on the segment, and u1 is the one nearer to p1's end.
    float pBy2 = d.Dot(e) / A;
    float q = (e.Dot(e) - radius * radius) / A;
    float disc = pBy2 * pBy2 - q;
    if (disc < 0.0f) return false;
    float s = std::sqrt(disc);
    float u1 = s - pBy2;
    if (u1 >= -1.0f && u1 <= 0.0f) out.Add(p1 - d * u1);
    if (disc != 0.0f) {
        float u2 = -pBy2 - s;
        if (u2 >= -1.0f && u2 <= 0.0f) out.Add(p1 - d * u2);
    }
    // True only says that the line meets the sphere; out is empty when both crossings lie beyond
    // the ends.
    return true;
}

bool Math3D::GetLineCylinderIntersections(Vector axisPoint, Vector axisDir, float radius, Vector p1, Vector p2,
                                          Array<Vector>& out) {
    out.Reset();
    // The matrix built below is given a unit axis; the root is skipped when the squared length is
    // already exactly 1.
    if (axisDir.LengthSquared() != 1.0f) axisDir = Math3dUnit(axisDir);
    // Without an axis or a segment there is no crossing to find.
    if (axisDir.LengthSquared() == 0.0f || p1 == p2) return false;
    Matrix m;
    // Turning the axis to (0, 0, -1) makes the cylinder a circle in x and y. An axis that already
    // points there needs no turning.
    if (!(-axisDir.z >= 1.0f)) {
        m.VectorToVector(axisDir, Vector(0.0f, 0.0f, -1.0f), true);
        m.SetTranslate(-axisPoint.x, -axisPoint.y, -axisPoint.z);
        m.ProcessPoints(&p1, 1);
        m.ProcessPoints(&p2, 1);
        // The axis point goes through the same matrix as the segment, so the circle's centre and
        // the segment stay in one coordinate system.
        m.ProcessPoints(&axisPoint, 1);
    }
    Vector d = p2 - p1;
    // Only x and y decide the crossing, but the points are built from the full p1 and d, so their
    // z follows along the segment. The cylinder has no end caps and no limit along its axis.
    float disc = CircleSteps(axisPoint.x, axisPoint.y, radius, p1.x, p1.y, d.x, d.y, true,
                             [&](float u) { out.Add(p1 - d * u); });
    // A segment along the axis has no length across it (NaN): no crossing.
    if (!(disc >= 0.0f)) return false;
    Matrix back = m;
    back.Invert();
    // The points are still in the turned system and must be taken back with the inverse. This step
    // comes after all of them are collected.
    if (out.mSize > 0) back.ProcessPoints(out.mData, out.mSize);
    return true;
}

bool Math::GetLineEllipseIntersections(KespPoint centre, KespPoint radii, KespLine segment,
                                       Array<KespPoint>& out) const {
    KespPoint a = segment.a, b = segment.b;
    if (std::fabs(a.x - b.x) < 0.001f) {
        // Too short on both axes to solve either way round.
        if (std::fabs(a.y - b.y) < 0.001f) {
            out.Reset();
            return false;
        }
        auto flip = [](KespPoint p) { return KespPoint(p.y, p.x); };
        // A steep segment has no usable slope, so x and y are exchanged and the routine calls
        // itself. It does so once at most: the exchanged segment differs by at least 0.001 in x.
        // The points found are then exchanged back.
        bool result = GetLineEllipseIntersections(flip(centre), flip(radii), KespLine(flip(a), flip(b)), out);
        for (int i = 0; i < out.mSize; ++i) out.mData[i] = flip(out.mData[i]);
        return result;
    }
    out.Reset();
    KespPoint f = a - centre, e = b - centre;
    KespRect box = KespRect().Union(KespRect(f.x, f.y, 0.0f, 0.0f)).Union(KespRect(e.x, e.y, 0.0f, 0.0f));
    // A level segment has a bounding box without height, so rounding alone could push a crossing
    // out of it. The box is widened by eps on all sides.
    float eps = mTiny;
    box = KespRect(box.x - eps, box.y - eps, box.w + 2.0f * eps, box.h + 2.0f * eps);
    // With the centre at the origin the line is y = k * x + g, and putting that into the ellipse
    // equation leaves a quadratic in x. Radii 5 and 3 with the level line through the centre: qa
    // 9, qb 0, qc -225, disc 8100, s 90, so x is -5 and 5.
    float k = (e.y - f.y) / (e.x - f.x);
    float g = e.y - e.x * k;
    float rx2 = radii.x * radii.x, ry2 = radii.y * radii.y;
    float qa = k * rx2 * k + ry2;
    float qb = 2.0f * rx2 * g * k;
    float qc = g * rx2 * g - rx2 * ry2;
    float disc = -4.0f * qa * qc + qb * qb;
    float s = std::sqrt(disc);
    float x1 = (-qb - s) / (2.0f * qa), y1 = k * x1 + g;
    float x2 = (s - qb) / (2.0f * qa), y2 = k * x2 + g;
    // The box test keeps only crossings between the segment's ends, and adding centre undoes the
    // earlier shift.
    if (box.ContainsPoint(x1, y1)) out.Add(KespPoint(x1, y1) + centre);
    if (box.ContainsPoint(x2, y2)) out.Add(KespPoint(x2, y2) + centre);
    return out.mSize > 0;
}

bool Math3D::GetLineCubeIntersections(CubeT<float> box, Vector p1, Vector p2, Array<Vector>& out) {
    out.Reset();
    Vector dir = p2 - p1;
    // A crossing on one face can lie exactly on the border of its neighbours. The box is therefore
    // grown by 0.0001 on each side before points are checked against it.
    Vector lo(box.x - 0.0001f, box.y - 0.0001f, box.z - 0.0001f);
    Vector hi(box.x - 0.0001f + box.width + 0.0002f, box.y - 0.0001f + box.height + 0.0002f,
              box.z - 0.0001f + box.depth + 0.0002f);
    Vector base(box.x, box.y, box.z);
    Vector size(box.width, box.height, box.depth);
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            float k = side == 0 ? Math3dGet(base, axis) : Math3dGet(base, axis) + Math3dGet(size, axis);
            // For a segment parallel to the face the divisor is 0 and t is infinite or NaN; the
            // negated range test skips both.
            float t = (k - Math3dGet(p1, axis)) / Math3dGet(dir, axis);
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            Vector p = p1 + dir * t;
            // The coordinate across the face is set to the face itself, so rounding in p1 + dir *
            // t cannot shift it. A segment through an edge or corner of the box meets several
            // faces there and adds a point for each. Points come in order of axis and side, not of
            // distance.
            Math3dSet(p, axis, k);
            if (lo.x <= p.x && p.x < hi.x && lo.y <= p.y && p.y < hi.y && lo.z <= p.z && p.z < hi.z) out.Add(p);
        }
    }
    return out.mSize > 0;
}

// ---------------------------------------------------------------------------
// Closest points of segments

Line3D Math3D::ClosestLineLine(Vector p1, Vector p2, Vector q1, Vector q2, float* s, float* t) {
    const float L = 1e-15f;
    Vector u = p2 - p1, v = q2 - q1, w = p1 - q1;
    float a = u.Dot(u), b = u.Dot(v), c = v.Dot(v), d = u.Dot(w), e = v.Dot(w);
    // D is 0 for parallel segments and grows with the angle between them. s and t are kept as
    // numerator and denominator, so the limits 0 and 1 can be checked as sN against 0 and sD
    // without dividing.
    float D = a * c - b * b;
    float sN, sD, tN, tD;
    // Parallel segments have no single nearest pair, so s is fixed at p1 and only t is solved.
    if (D < L) {
        sN = 0.0f;
        sD = 1.0f;
        tN = e;
        tD = c;
    } else {
        // The nearest points of the infinite lines. For (0, 0, 0)-(10, 0, 0) and (5, 3, -5)-(5, 3,
        // 5): a 100, b 0, c 100, d -50, e 50, D 10000, sN 5000, tN 5000, so both fractions are 0.5
        // and the points are (5, 0, 0) and (5, 3, 0).
        sN = b * e - c * d;
        sD = D;
        tN = a * e - b * d;
        tD = D;
        // Once s is held at an end, the old t no longer belongs to the nearest point. It is solved
        // again for that end: e / c at s = 0, (e + b) / c at s = 1.
        if (sN < 0.0f) {
            sN = 0.0f;
            tN = e;
            tD = c;
        } else if (sN > sD) {
            sN = sD;
            tN = e + b;
            tD = c;
        }
    }
    // t is limited last, and holding it at an end changes the best s once more: -d / a for t = 0
    // and (b - d) / a for t = 1, each limited to 0..1. Doing this before the limits on s would let
    // s leave its range.
    if (tN < 0.0f) {
        tN = 0.0f;
        if (-d < 0.0f) {
            sN = 0.0f;
        } else if (-d > a) {
            sN = sD;
        } else {
            sN = -d;
            sD = a;
        }
    } else if (tN > tD) {
        tN = tD;
        if (-d + b < 0.0f) {
            sN = 0.0f;
        } else if (-d + b > a) {
            sN = sD;
        } else {
            sN = -d + b;
            sD = a;
        }
    }
    // A numerator near 0 gives 0 without dividing, which also covers 0/0 for a segment without
    // length.
    float sc = std::fabs(sN) < L ? 0.0f : sN / sD;
    float tc = std::fabs(tN) < L ? 0.0f : tN / tD;
    if (s) *s = sc;
    if (t) *t = tc;
    // The result runs from the point on p1-p2 to the point on q1-q2. Callers take .a for the first
    // segment's point and the length for the distance.
    return Line3D(p1 + u * sc, q1 + v * tc);
}

Vector Math3D::ClosestPointOnTriangleToLine(Vector a, Vector b, Vector c, Vector p, Vector q) {
    // Squared distance in x and y from the point to segment p-q.
    auto score = [&](const Vector& point) {
        KespPoint v(q.x - p.x, q.y - p.y);
        KespPoint w(point.x - p.x, point.y - p.y);
        float c1 = v.Dot(w);
        // The usual limits: behind p the distance to p counts, past q the distance to q, otherwise
        // the distance to the foot. Equal p and q give c1 0 and so never reach the division.
        if (c1 <= 0.0f) return w.LengthSquared();
        float c2 = v.Dot(v);
        if (c1 >= c2) return KespPoint(point.x - q.x, point.y - q.y).LengthSquared();
        KespPoint foot = KespPoint(p.x, p.y) + v * (c1 / c2);
        return (KespPoint(point.x, point.y) - foot).LengthSquared();
    };
    // Each edge offers its point nearest to p-q in space, and the offers are then ranked by
    // distance in x and y alone. An equal score keeps the earlier edge.
    Vector best = ClosestLineLine(a, b, p, q, nullptr, nullptr).a;
    float bestScore = score(best);
    Vector cand = ClosestLineLine(b, c, p, q, nullptr, nullptr).a;
    float sc = score(cand);
    if (sc < bestScore) {
        best = cand;
        bestScore = sc;
    }
    cand = ClosestLineLine(c, a, p, q, nullptr, nullptr).a;
    if (score(cand) < bestScore) best = cand;
    return best;
}

Line3D Math3D::GetSharedSeam(Triangle3D* first, Triangle3D* second, float tolerance) {
    if (!first || !second) return Line3D();
    Line3D e1[3] = {Line3D(first->a, first->b), Line3D(first->b, first->c), Line3D(first->c, first->a)};
    Line3D e2[3] = {Line3D(second->a, second->b), Line3D(second->b, second->c), Line3D(second->c, second->a)};
    float tol2 = tolerance * tolerance;
    for (const Line3D& x : e1)
        for (const Line3D& y : e2) {
            // The absolute value accepts edges that run in opposite directions, as the shared edge
            // of two neighbours with the same winding does.
            if (!(std::fabs(x.Dir().Dot(y.Dir())) > 0.9999f)) continue;
            // Near-parallel edges match when their nearest points are within the tolerance; they
            // need not have the same length or ends. The edge returned is the first triangle's,
            // and the first match ends the search.
            if (ClosestLineLine(x.a, x.b, y.a, y.b, nullptr, nullptr).LengthSquared() <= tol2) return x;
        }
    return Line3D();
}

bool Math3D::DoesCylinderIntersectTriangle(Vector p1, Vector p2, float radius, Vector a, Vector b, Vector c) {
    // The axis can pass through the middle of the triangle far from its edges, so this test comes
    // first. After it an edge within radius of the axis segment is enough, touching included.
    if (DoesLineIntersectTriangle(p1, p2, a, b, c, nullptr)) return true;
    float r2 = radius * radius;
    if (ClosestLineLine(p1, p2, a, b, nullptr, nullptr).LengthSquared() <= r2) return true;
    if (ClosestLineLine(p1, p2, b, c, nullptr, nullptr).LengthSquared() <= r2) return true;
    return ClosestLineLine(p1, p2, c, a, nullptr, nullptr).LengthSquared() <= r2;
}

bool Math3D::DoesTriangleIntersectTriangle(Vector a1, Vector b1, Vector c1, Vector a2, Vector b2, Vector c2,
                                           float grow) {
    // The triangles are grown as local copies, so the caller's corners stay as they are. With grow
    // 0 the copies are skipped.
    if (grow != 0.0f) {
        Triangle3D t1(a1, b1, c1), t2(a2, b2, c2);
        t1.Expand(grow);
        t2.Expand(grow);
        return TriangleOverlap(t1.a, t1.b, t1.c, t2.a, t2.b, t2.c);
    }
    return TriangleOverlap(a1, b1, c1, a2, b2, c2);
}

bool Math3D::DoesTriangleIntersectCubeQD(Vector a, Vector b, Vector c, CubeT<float> box) {
    // Compares only the triangle's bounding box with the cube. False means that they are apart;
    // true can also come from a triangle that passes a corner of the cube without meeting it.
    // Boxes that merely touch do not count.
    float x0 = Min(Min(a.x, b.x), c.x), x1 = Max(Max(a.x, b.x), c.x);
    float y0 = Min(Min(a.y, b.y), c.y), y1 = Max(Max(a.y, b.y), c.y);
    float z0 = Min(Min(a.z, b.z), c.z), z1 = Max(Max(a.z, b.z), c.z);
    float tx = x0, ty = y0, tz = z0, tw = x1 - x0, th = y1 - y0, td = z1 - z0;
    if (box.x >= tx + tw || box.y >= ty + th || box.z >= tz + td) return false;
    if (tx >= box.x + box.width || ty >= box.y + box.height || tz >= box.z + box.depth) return false;
    return true;
}

float Math3D::DistanceToCubeSquared(Vector p, CubeT<float> box) {
    if (box.ContainsPoint(p)) return 0.0f;
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Limiting each coordinate to the box gives its nearest point. For a box from 0 to 10 and p
    // (13, 14, 5) that is (10, 10, 5), so the result is 9 + 16 = 25.
    Vector q(clamp(p.x, box.x, box.x + box.width), clamp(p.y, box.y, box.y + box.height),
             clamp(p.z, box.z, box.z + box.depth));
    return (p - q).LengthSquared();
}

namespace {
// The fraction along a-b picked by p, limited to [0, 1].
float ConeFraction(const Vector& p, const Vector& a, const Vector& g) {
    // g must be b - a, and the two ends must differ, since g . g is the divisor.
    float h = (p - a).Dot(g) / g.Dot(g);
    if (h < 0.0f) h = 0.0f;
    if (h > 1.0f) h = 1.0f;
    return h;
}
}  // namespace

bool Math3D::DoesSphereIntersectRoundedCone(Vector centre, float sphereRadius, Vector a, float ra, Vector b, float rb) {
    Vector g = b - a;
    float h = ConeFraction(centre, a, g);
    // The cone's radius at h is blended between its ends, and the sphere's radius is added: ra 2,
    // rb 4, h 0.5 and a sphere of 1 reach 4. The comparison is strict, so touching is no hit.
    float reach = h * (rb - ra) + ra + sphereRadius;
    return reach * reach > (centre - (a + g * h)).LengthSquared();
}

float Math3D::DistanceToRoundedCone(Vector p, Vector a, float ra, Vector b, float rb) {
    Vector g = b - a;
    float h = ConeFraction(p, a, g);
    // The distance to the axis point less the blended radius there: 0 on that border, negative
    // within it. The same h picks both the axis point and the radius, as in
    // DoesSphereIntersectRoundedCone.
    return RootOrZero((p - (a + g * h)).LengthSquared()) - ra - (rb - ra) * h;
}

Vector Math3D::GetPlanarLineIntersection(Plane plane, Vector a1, Vector a2, Vector b1, Vector b2) {
    // The crossing is solved in the x and y of the converted points; their z is not used, so the
    // segments need not meet in space.
    Vector pa1 = plane.PlanifyN(a1), pa2 = plane.PlanifyN(a2);
    Vector pb1 = plane.PlanifyN(b1), pb2 = plane.PlanifyN(b2);
    float d1x = pa2.x - pa1.x, d1y = pa2.y - pa1.y;
    float d2x = pb2.x - pb1.x, d2y = pb2.y - pb1.y;
    float wx = pa1.x - pb1.x, wy = pa1.y - pb1.y;
    float den = d1x * d2y - d1y * d2x;
    float t = Math3dSnap((d2x * wy - wx * d2y) / den);
    float u = Math3dSnap((d1x * wy - d1y * wx) / den);
    // t and u are the fractions along the first and second segment. The result is taken on the
    // first one in its original coordinates. Parallel segments have den 0, so t and u are infinite
    // or NaN and the NaN vector is returned.
    if (u >= 0.0f && u <= 1.0f && t >= 0.0f && t <= 1.0f) return a1 + (a2 - a1) * t;
    return Vector(kQuietNaN, kQuietNaN, kQuietNaN);
}

bool Math3D::GetSpherePlaneIntersection(Vector centre, float radius, Plane plane, Vector* circleCentre,
                                        float* circleRadius) {
    // plane.normal must have unit length for g to be the signed distance of the centre. f is then
    // its foot on the plane and the centre of the circle.
    float g = plane.normal.Dot(centre) + plane.d;
    Vector f = centre - plane.normal * g;
    float dist2 = (f - centre).LengthSquared();
    float r2 = radius * radius;
    if (!(dist2 <= r2)) return false;
    // Both outputs are written together or not at all. The radius follows from Pythagoras: a
    // sphere of 5 at distance 3 gives 4, and a plane that just touches gives 0.
    if (circleCentre && circleRadius) {
        *circleCentre = f;
        *circleRadius = std::sqrt(r2 - dist2);
    }
    return true;
}

float Math3D::GetAngleBetweenVectors(Vector va, Vector vb, Vector axis) {
    // The cross product along axis supplies the sign, so the result runs from -180 to 180. From x
    // to y it is 90 about z and -90 about -z. axis must be a unit vector at right angles to both
    // for an exact angle.
    float y = axis.Dot(Math::Cross(va, vb));
    float x = va.Dot(vb);
    return (std::atan2(y, x) * 180.0f) / gMath.mPi;
}

// ---------------------------------------------------------------------------
// Circles and other formulas

namespace {

// The values that centre, radius and normal share, so that GetCircleInfo works them out once. The
// helpers divide by nn, so collinear must be checked before they are called.
struct CircleParts {
    Vector alpha, beta, n;
    float nn;
    bool collinear;
};

CircleParts CircleOf(const Vector& a, const Vector& b, const Vector& c) {
    CircleParts p;
    p.alpha = b - a;
    p.beta = c - a;
    p.n = Math::Cross(p.alpha, p.beta);
    p.nn = p.n.LengthSquared();
    // nn is the squared length of the cross product, four times the squared area, so the limit
    // depends on the size of the triangle as well as on its shape.
    p.collinear = static_cast<double>(p.nn) < 1e-13;
    return p;
}

Vector CircleCentre(const Vector& a, const Vector& b, const Vector& c, const CircleParts& p) {
    Vector cb = c - b;
    // The centre is a plus a blend of the two edges from a. For (0, 0, 0), (2, 0, 0), (0, 2, 0):
    // nn 16, v1 (0, 32, 0), v2 (-32, 0, 0), and (32, 32, 0) / 32 gives (1, 1, 0).
    Vector v1 = p.beta * (p.alpha.LengthSquared() * p.beta.Dot(cb));
    Vector v2 = p.alpha * (p.beta.LengthSquared() * cb.Dot(p.alpha));
    return a + (v1 - v2) / (2.0f * p.nn);
}

float CircleRadius(const Vector& a, const Vector& b, const Vector& c, const CircleParts& p) {
    float product = ((b - a).LengthSquared() * (c - b).LengthSquared()) * (a - c).LengthSquared();
    // The radius is the product of the side lengths over four times the area; here everything
    // stays squared until the one root. The same triangle gives 4 * 8 * 4 = 128, 128 / 32 * 0.5 =
    // 2, and a radius of about 1.414.
    return std::sqrt(product * (1.0f / (2.0f * p.nn)) * 0.5f);
}

}  // namespace

Vector Math::GetCircleCenter(Vector a, Vector b, Vector c) {
    CircleParts p = CircleOf(a, b, c);
    // Points on one line have no circle. The first point is returned, and GetCircleRadius gives 0
    // for the same input, so the two results agree.
    return p.collinear ? a : CircleCentre(a, b, c, p);
}

float Math::GetCircleRadius(Vector a, Vector b, Vector c) {
    CircleParts p = CircleOf(a, b, c);
    return p.collinear ? 0.0f : CircleRadius(a, b, c, p);
}

Vector Math::GetCircleNormal(Vector a, Vector b, Vector c) {
    CircleParts p = CircleOf(a, b, c);
    // The direction follows the corner order: counter-clockwise in x and y gives +z.
    return p.collinear ? Vector(0.0f, 0.0f, 0.0f) : p.n / std::sqrt(p.nn);
}

bool Math::GetCircleInfo(Vector a, Vector b, Vector c, Vector* centre, float* radius, Vector* normal) {
    CircleParts p = CircleOf(a, b, c);
    // None of the outputs is written when this returns false. Otherwise each pointer may be null
    // on its own.
    if (p.collinear) return false;
    if (centre) *centre = CircleCentre(a, b, c, p);
    if (radius) *radius = CircleRadius(a, b, c, p);
    if (normal) *normal = p.n / std::sqrt(p.nn);
    return true;
}

KespPoint Math::GetCircumCenter(KespPoint a, KespPoint b, KespPoint c) {
    KespPoint e = b - a, f = c - b;
    // D is 0 when the points lie on one line; close to that the first point is returned instead of
    // a far-off centre.
    float D = 2.0f * (e.x * f.y - e.y * f.x);
    if (std::fabs(static_cast<double>(D)) < 1e-6) return a;
    // g and h are the differences of squared lengths along b-c and a-b, the right-hand sides of
    // the two perpendicular bisectors. For (0, 0), (2, 0), (0, 2): D 8, g 0, h 4, so the centre is
    // (8 / 8, 8 / 8) = (1, 1).
    float g = (c + b).Dot(f);
    float h = (a + b).Dot(e);
    return KespPoint((f.y * h - e.y * g) / D, (e.x * g - h * f.x) / D);
}

bool Math::IsPointInCircumCircle(KespPoint a, KespPoint b, KespPoint c, KespPoint p) {
    KespPoint ba = b - a, ca = c - a;
    KespPoint U = a, V = b, W = c;
    // The sign of the determinant below is right only for counter-clockwise corners, so a and b
    // change places otherwise.
    if (!(ba.x * ca.y > ba.y * ca.x)) {
        U = b;
        V = a;
    }
    auto widen = [&](KespPoint q) {
        // The coordinates are widened before the subtraction, which keeps digits that a float
        // difference could lose; the determinant multiplies four such differences in each term.
        return std::pair<double, double>(static_cast<double>(q.x) - static_cast<double>(p.x),
                                         static_cast<double>(q.y) - static_cast<double>(p.y));
    };
    auto [ux, uy] = widen(U);
    auto [vx, vy] = widen(V);
    auto [wx, wy] = widen(W);
    double det = (ux * ux + uy * uy) * (vx * wy - vy * wx) - (vx * vx + vy * vy) * (ux * wy - uy * wx) +
                 (wx * wx + wy * wy) * (ux * vy - uy * vx);
    // Positive means strictly inside; a point on the circle gives 0 and is not inside.
    return det > 0.0;
}

KespPoint Math::GetNextPointAroundEllipseCW(KespPoint p, KespPoint centre, KespPoint radii, float degrees) const {
    float angle = (degrees * mPi) / 180.0f;
    float s = std::sin(angle), c = std::cos(angle);
    // Dividing by the radii turns the ellipse into a unit circle, where a plain rotation works;
    // the radii are put back afterwards. Radii (4, 2) around the origin, from (4, 0) by 90
    // degrees: n (1, 0) becomes (0, 1), the point (0, 2). With y down that is clockwise. A point
    // off the ellipse stays off it by the same factor.
    KespPoint n((p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y);
    return KespPoint(centre.x + radii.x * (c * n.x - s * n.y), centre.y + radii.y * (s * n.x + c * n.y));
}

KespPoint Math::MapCircleToSquare(KespPoint p) {
    const float k = 2.828427f;
    float u = p.x, v = p.y;
    float u2 = u * u, v2 = v * v;
    // k is about twice the root of 2. Points of the unit disc go to the square from -1 to 1: (1,
    // 0) stays where it is, since 1.2071 - 0.2071 = 1, and the rim point at 45 degrees goes to the
    // corner (1, 1). Outside the disc a root can become negative and the result NaN.
    float x = 0.5f * std::sqrt(((u2 + 2.0f) - v2) + k * u) - 0.5f * std::sqrt(((u2 + 2.0f) - v2) - k * u);
    float y = 0.5f * std::sqrt(((2.0f - u2) + v2) + k * v) - 0.5f * std::sqrt(((2.0f - u2) + v2) - k * v);
    return KespPoint(x, y);
}

bool Math::SolveQuadratic(float a, float b, float c, KespPoint& roots) {
    float disc = (-4.0f * a) * c + b * b;
    // The negated test also rejects a NaN discriminant; roots then keeps its value.
    if (!(disc >= 0.0f)) return false;
    float s = std::sqrt(disc);
    float i = 1.0f / (a + a);
    // x takes the root with +s and y the one with -s, so x is the larger only for a positive a. A
    // double root fills both. a must not be 0.
    roots = KespPoint((s - b) * i, (-b - s) * i);
    return true;
}

float Math::GetLineIntersectionPercent(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2) {
    KespPoint d1 = a2 - a1, d2 = b2 - b1, w = a1 - b1;
    float den = d1.x * d2.y - d1.y * d2.x;
    // t is the fraction along a1-a2 and u the one along b1-b2. For (0, 0)-(4, 4) and (0, 4)-(4,
    // 0): den -32, t = -16 / -32 = 0.5, and u is 0.5 too.
    float t = Math3dSnap((d2.x * w.y - w.x * d2.y) / den);
    float u = Math3dSnap((d1.x * w.y - d1.y * w.x) / den);
    // Only u is limited, so the first line counts as infinite and t may be below 0 or above 1.
    // Parallel lines make u infinite or NaN and end in the NaN result.
    if (u >= 0.0f && u <= 1.0f) return t;
    return kQuietNaN;
}

namespace {
float Heron(float s1, float s2, float s3) {
    // Heron's formula with s as half the perimeter. Sides 3, 4, 5: s 6, product 1 * (2 * (3 * 6))
    // = 36, area 6.
    float s = ((s1 + s2) + s3) * 0.5f;
    float product = (s - s3) * ((s - s2) * ((s - s1) * s));
    // Rounding can take a flat triangle just below 0.
    return product < 0.0f ? 0.0f : std::sqrt(product);
}
}  // namespace

float Math::GetTriangleArea(Vector a, Vector b, Vector c) {
    // Only the side lengths are used, so the corner order has no effect and the area is never
    // negative.
    return Heron(RootOrZero((b - a).LengthSquared()), RootOrZero((c - b).LengthSquared()),
                 RootOrZero((a - c).LengthSquared()));
}

float Math::GetTriangleArea(KespPoint a, KespPoint b, KespPoint c) {
    return Heron(RootOrZero((b - a).LengthSquared()), RootOrZero((c - b).LengthSquared()),
                 RootOrZero((a - c).LengthSquared()));
}
