// The 2D intersection, containment, closest-point and clipping routines of
// Math. Every test says whether it is strict or inclusive; boundaries are
// common because game coordinates are often whole numbers.

#include <cmath>

#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"

using kesp_geom::Max;
using kesp_geom::Min;
using kesp_geom::RootOrZero;

namespace {

// No root is taken, so callers compare the result with a squared radius or tolerance: (0, 0) to
// (3, 4) gives 25, which is compared with r * r.
float SquaredDistance(KespPoint p, KespPoint q) {
    float dx = p.x - q.x;
    float dy = p.y - q.y;
    return dx * dx + dy * dy;
}

// cross(e2 - e1, p - e1) > 0.
bool Side(KespPoint p, KespPoint e1, KespPoint e2) {
    // The test is strict, so a point exactly on the line gives false, the same answer as a point
    // on the negative side.
    return (e2.x - e1.x) * (p.y - e1.y) - (e2.y - e1.y) * (p.x - e1.x) > 0.0f;
}

// Inside when the three side tests agree; an edge point depends on the
// corner order.
bool TriangleRule(KespPoint p, KespPoint a, KespPoint b, KespPoint c) {
    // The tests walk the border as c-b, a-c, b-a, and only agreement counts, so both windings
    // work. With a (0, 0), b (4, 0), c (0, 4) and p (1, 1) the products are -8, -4 and -4: all
    // three are false and p is inside.
    bool s1 = Side(p, c, b);
    bool s2 = Side(p, a, c);
    bool s3 = Side(p, b, a);
    return s1 == s2 && s2 == s3;
}

// Split along c1-c2: (c0, c1, c2), then (c1, c3, c2).
bool QuadRule(KespPoint p, const QuadT<KespPoint>& q) {
    // Corners are stored in row order, so the border runs 0, 1, 3, 2. Listing the second half as
    // 1, 3, 2 gives it the same winding as the first half of a convex quad.
    return TriangleRule(p, q.corner[0], q.corner[1], q.corner[2]) ||
           TriangleRule(p, q.corner[1], q.corner[3], q.corner[2]);
}

// ((p.y - m.y)^2 / (r.y*r.y)) + ((p.x - m.x)^2 / (r.x*r.x)).
float EllipseDistance(KespPoint p, KespPoint m, KespPoint r) {
    // The result is 1 on the border and below 1 inside. With centre (0, 0) and radii (4, 2), the
    // point (2, 1) gives 1/4 + 4/16 = 0.5. A zero radius divides by zero; a point level with the
    // centre on that axis then gives NaN, which fails the callers' <= 1 tests.
    float dy = p.y - m.y;
    float dx = p.x - m.x;
    return (dy * dy) / (r.y * r.y) + (dx * dx) / (r.x * r.x);
}

// The bounding rectangle of the four corners.
KespRect QuadBound(const QuadT<KespPoint>& q) {
    // Seeding from corner 0 lets the loop start at 1, and taking extremes makes the result
    // independent of the corner order.
    float left = q.corner[0].x, right = q.corner[0].x;
    float top = q.corner[0].y, bottom = q.corner[0].y;
    for (int i = 1; i < 4; ++i) {
        left = Min(left, q.corner[i].x);
        right = Max(right, q.corner[i].x);
        top = Min(top, q.corner[i].y);
        bottom = Max(bottom, q.corner[i].y);
    }
    return KespRect(left, top, right - left, bottom - top);
}

// Segment p1-p2 against the box [left, right] x [top, bottom], inclusive.
bool SegmentTouchesBox(float left, float right, float top, float bottom, KespPoint p1, KespPoint p2) {
    // lo to hi is the stretch of x shared by segment and box. It is empty when the segment lies
    // wholly left or right of the box, or when left exceeds right.
    float lo = Max(Min(p1.x, p2.x), left);
    float hi = Min(Max(p1.x, p2.x), right);
    if (lo > hi) return false;
    float y1, y2;
    // The line's height is taken at both ends of the shared stretch. A vertical segment has no
    // slope, so its own end heights serve instead.
    if (p2.x != p1.x) {
        float m = (p2.y - p1.y) / (p2.x - p1.x);
        float b = p1.y - p1.x * m;
        y1 = b + lo * m;
        y2 = hi * m + b;
    } else {
        y1 = p1.y;
        y2 = p2.y;
    }
    // Two ranges overlap when the smaller end reaches the larger start. Box 0 to 10 on both axes
    // with segment (-5, 0)-(5, 10): lo 0, hi 5, m 1, b 5, heights 5 and 10, so 10 >= 5 is a hit.
    return Min(bottom, Max(y1, y2)) >= Max(top, Min(y1, y2));
}

// The three side lengths in ascending order.
void SortedSides(KespPoint a, KespPoint b, KespPoint c, float s[3]) {
    s[0] = RootOrZero(SquaredDistance(a, b));
    s[1] = RootOrZero(SquaredDistance(b, c));
    s[2] = RootOrZero(SquaredDistance(c, a));
    auto order = [](float& u, float& v) {
        if (u > v) {
            float t = u;
            u = v;
            v = t;
        }
    };
    // Two steps carry the longest side to s[2]; the third orders the other two. Lengths 5, 4, 3
    // become 4, 5, 3, then 4, 3, 5, then 3, 4, 5.
    order(s[0], s[1]);
    order(s[1], s[2]);
    order(s[0], s[1]);
}

// Squared distance from a to the infinite line through b and c.
float SquaredDistanceToLineThrough(KespPoint a, KespPoint b, KespPoint c) {
    float ex = c.x - b.x;
    float ey = c.y - b.y;
    // s is not limited to 0..1, so the foot may lie beyond b or c. When b equals c it is 0/0, and
    // the NaN result fails the tolerance test of IsTriangleLinear.
    float s = ((a.x - b.x) * ex + (a.y - b.y) * ey) / (ex * ex + ey * ey);
    return SquaredDistance(a, KespPoint(b.x + ex * s, b.y + ey * s));
}

}  // namespace

// ---------------------------------------------------------------------------
// Circles and ellipses

bool Math::CircleIntersectCircle(KespPoint p1, float r1, KespPoint p2, float r2) {
    // Dividing the offset by the sum of the radii turns the test into a point against the unit
    // circle. Radii 2 and 3 with centres 4 apart give 0.8 * 0.8 = 0.64, a hit. Touching circles do
    // not count, and two zero radii give infinity or NaN, which also fail.
    float k = 1.0f / (r1 + r2);
    float dx = (p1.x - p2.x) * k;
    float dy = (p1.y - p2.y) * k;
    return dx * dx + dy * dy < 1.0f;
}

bool Math::EllipseIntersect(KespPoint c1, KespPoint r1, KespPoint c2, KespPoint r2) {
    // As in CircleIntersectCircle, but each axis is scaled by its own sum of radii. The comparison
    // is strict here too.
    float kx = 1.0f / (r2.x + r1.x);
    float ky = 1.0f / (r2.y + r1.y);
    float dy = (c1.y - c2.y) * ky;
    float dx = (c1.x - c2.x) * kx;
    return dy * dy + dx * dx < 1.0f;
}

bool Math::IsCircleInsideCircle(KespPoint c1, float r1, KespPoint c2, float r2) {
    // The second circle fits when the centres are closer than r1 - r2. This check must come before
    // squaring, which would lose the sign. Radii 5 and 2 with centres 2 apart give 9 > 4, inside;
    // equal radii give 0 and so are not inside, even with one centre.
    if (r1 < r2) return false;
    float dr = r1 - r2;
    return dr * dr > SquaredDistance(c2, c1);
}

bool Math::EllipseIntersectLine(KespPoint centre, KespPoint radii, KespPoint p1, KespPoint p2) {
    // The end tests are needed for a segment wholly inside the ellipse, whose two border crossings
    // lie outside 0..1. The midpoint test only saves the quadratic for many segments that pass
    // through.
    if (EllipseDistance(p1, centre, radii) <= 1.0f) return true;
    if (EllipseDistance(p2, centre, radii) <= 1.0f) return true;
    KespPoint mid((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f);
    if (EllipseDistance(mid, centre, radii) <= 1.0f) return true;

    float rx = radii.x, ry = radii.y;
    float q1x = p1.x - centre.x, q1y = p1.y - centre.y;
    float q2x = p2.x - centre.x, q2y = p2.y - centre.y;
    float dx = q2x - q1x, dy = q2y - q1y;
    // Putting p1 + t * (p2 - p1) into the ellipse equation gives qa * t * t + qb * t + qc = 0,
    // where qc is p1's EllipseDistance less 1. Unit circle at the origin, segment (-2, 0)-(10, 0):
    // qa 144, qb -48, qc 3, disc 576, so t1 = 0.25, the crossing at x = 1.
    float qa = std::pow(dx, 2.0f) / rx / rx + std::pow(dy, 2.0f) / ry / ry;
    float qb = 2.0f * q1x * dx / rx / rx + 2.0f * q1y * dy / ry / ry;
    float qc = -1.0f + (q1y * q1y / ry / ry + q1x * q1x / rx / rx);
    float disc = (1.0f * qb) * qb - (4.0f * qa) * qc;
    // A tangent line has one root. A segment without length also arrives here when its point is
    // outside; its t is 0/0, and NaN fails both comparisons.
    if (disc == 0.0f) {
        float t = (qb * -0.5f) / qa;
        return t >= 0.0f && t <= 1.0f;
    }
    if (disc < 0.0f) return false;
    float s = std::sqrt(disc);
    // One root within 0..1 is enough, so the second is worked out only when the first misses the
    // segment.
    float t1 = ((s - qb) * 0.5f) / qa;
    if (t1 >= 0.0f && t1 <= 1.0f) return true;
    float t2 = ((-qb - s) * 0.5f) / qa;
    return t2 >= 0.0f && t2 <= 1.0f;
}

bool Math::EllipseIntersectQuad(KespPoint centre, KespPoint radii, QuadT<KespPoint>& q) {
    float w = radii.x + radii.x;
    float h = radii.y + radii.y;
    KespRect box(w * -0.5f + centre.x, h * -0.5f + centre.y, w, h);
    // The bounds reject distant pairs cheaply before the costlier tests below.
    if (!box.Intersects(QuadBound(q))) return false;
    // This catches an ellipse wholly inside the quad, where no corner or edge comes near its
    // border. The corner loop catches the reverse, a quad inside the ellipse.
    if (QuadRule(centre, q)) return true;
    for (const KespPoint& c : q.corner)
        if (EllipseDistance(c, centre, radii) <= 1.0f) return true;
    // Edges follow the border order 0, 1, 3, 2; plain index order would test the diagonals 1-2 and
    // 3-0 in place of two sides.
    return EllipseIntersectLine(centre, radii, q.corner[0], q.corner[1]) ||
           EllipseIntersectLine(centre, radii, q.corner[1], q.corner[3]) ||
           EllipseIntersectLine(centre, radii, q.corner[3], q.corner[2]) ||
           EllipseIntersectLine(centre, radii, q.corner[2], q.corner[0]);
}

bool Math::CircleIntersectTriangle(KespPoint c, float r, KespPoint a, KespPoint b, KespPoint cc) {
    // The centre test covers a circle wholly inside the triangle, which may touch no edge. After
    // that the nearest point of some edge must lie within r, with touching included.
    if (TriangleRule(c, a, b, cc)) return true;
    float rr = r * r;
    if (SquaredDistance(ClosestPointOnLine(c, a, b), c) <= rr) return true;
    if (SquaredDistance(ClosestPointOnLine(c, b, cc), c) <= rr) return true;
    return SquaredDistance(ClosestPointOnLine(c, cc, a), c) <= rr;
}

bool Math::CollideCircleCircle(KespPoint p1, float r1, KespPoint move, KespPoint p2, float r2, KespPoint* out) {
    // out starts as the full move, so after any false return it holds the unblocked movement. Only
    // a hit shortens it.
    if (out) *out = move;
    float dist = RootOrZero(SquaredDistance(p1, p2));
    float sumR = r1 + r2;
    float mlen = RootOrZero(move.x * move.x + move.y * move.y);
    // The gap between the borders is larger than the whole move, so contact is impossible in
    // whatever direction it goes.
    if (dist - sumR > mlen) return false;
    KespPoint n = mlen != 0.0f ? KespPoint(move.x / mlen, move.y / mlen) : KespPoint();
    KespPoint c(p2.x - p1.x, p2.y - p1.y);
    // d is how far along the path the other centre lies. Zero or less means the move leads
    // sideways or away from it, and no contact is reported even for overlapping circles.
    float d = n.x * c.x + n.y * c.y;
    if (d <= 0.0f) return false;
    float clen = RootOrZero(c.x * c.x + c.y * c.y);
    // By Pythagoras f is the squared distance of the other centre from the path. Beyond the sum of
    // the radii the circles pass each other.
    float f = clen * clen - d * d;
    float rr = sumR * sumR;
    if (f > rr) return false;
    float t = rr - f;
    if (t < 0.0f) return false;
    // The centres are sumR apart at this distance along the path. Radii 2 and 3, move (8, 0),
    // other centre at offset (10, 3): d 10, f 9, t 16, travel 6, and (6, 0) to (10, 3) is exactly
    // 5. For circles that already overlap travel is negative, so out leads back to contact.
    float travel = d - RootOrZero(t);
    if (mlen < travel) return false;
    if (out) *out = KespPoint(n.x * travel, n.y * travel);
    return true;
}

bool Math::GetLowestRoot(float a, float b, float c, float maxR, float* root) {
    // Solves a * x * x + b * x + c = 0 for the smallest root strictly between 0 and maxR. a must
    // not be 0, since both roots divide by 2a. With 1, -5, 6 and maxR 10 the roots are 2 and 3, so
    // *root is 2. *root is left alone on false.
    float disc = (-4.0f * a) * c + b * b;
    if (disc < 0.0f) return false;
    float s = std::sqrt(disc);
    float r1 = (-b - s) / (a + a);
    float r2 = (s - b) / (a + a);
    float lo = r1, hi = r2;
    // A negative a reverses the order of the two roots.
    if (r1 > r2) {
        lo = r2;
        hi = r1;
    }
    if (lo > 0.0f && lo < maxR) {
        if (root) *root = lo;
        return true;
    }
    if (hi > 0.0f && hi < maxR) {
        if (root) *root = hi;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Orientation and triangles

bool Math::IsCCW(KespPoint& a, KespPoint& b, KespPoint& c) {
    // This is the cross product of b - a and c - a compared with 0, without the subtraction. (0,
    // 0), (1, 0), (0, 1) gives 1 > 0, true. The names assume y up; with y down such a triangle
    // looks clockwise. Corners on one line give false.
    return (c.y - a.y) * (b.x - a.x) > (c.x - a.x) * (b.y - a.y);
}

float GeoSign(KespPoint* p1, KespPoint* p2, KespPoint* p3) {
    // Twice the signed area, measured from p3: (1, 0), (0, 1), (0, 0) gives 1. Swapping two points
    // flips the sign.
    return (p1->x - p3->x) * (p2->y - p3->y) - (p2->x - p3->x) * (p1->y - p3->y);
}

float GeoSign2D(KespPoint* p1, Vector* p2, Vector* p3) {
    return (p1->x - p3->x) * (p2->y - p3->y) - (p2->x - p3->x) * (p1->y - p3->y);
}

bool Math::IsPointInTriangle(KespPoint p, KespPoint a, KespPoint b, KespPoint c) { return TriangleRule(p, a, b, c); }

bool Math::IsPointInTriangle(KespPoint* p, KespPoint* a, KespPoint* b, KespPoint* c) {
    // The pointers are followed without a check, so none may be null.
    return TriangleRule(*p, *a, *b, *c);
}

bool Math::IsPointInTriangle(KespPoint p, Vector* a, Vector* b, Vector* c) {
    return TriangleRule(p, KespPoint(*a), KespPoint(*b), KespPoint(*c));
}

bool Math::IsPointInTrianglePrecise(KespPoint p, KespPoint a, KespPoint b, KespPoint c, float eps) {
    float s[3];
    SortedSides(a, b, c, s);
    // Flat triangles must leave here: with three equal corners the side tests of TriangleRule are
    // all 0, agree, and would accept any point. The negated form also rejects sides that are NaN.
    if (!(s[2] < s[0] + s[1])) return false;
    float e2 = eps * eps;
    // Points within eps of a corner or an edge count as inside, which removes TriangleRule's
    // dependence on corner order there. With eps 0 none of these strict tests can pass and
    // TriangleRule alone decides.
    if (SquaredDistance(p, a) < e2 || SquaredDistance(p, b) < e2 || SquaredDistance(p, c) < e2) return true;
    if (SquaredDistance(p, ClosestPointOnLine(p, a, b)) < e2) return true;
    if (SquaredDistance(p, ClosestPointOnLine(p, a, c)) < e2) return true;
    if (DistanceToLineSquared(p, b, c) < e2) return true;
    return TriangleRule(p, a, b, c);
}

bool Math::IsPointInQuad(KespPoint p, QuadT<KespPoint>& q) { return QuadRule(p, q); }

bool Math::IsTriangleDegenerate(KespPoint a, KespPoint b, KespPoint c) {
    float s[3];
    SortedSides(a, b, c, s);
    // In a real triangle the two shorter sides together exceed the longest. Sides 3, 4 and 7 are
    // flat, and so are coinciding corners.
    return s[0] + s[1] <= s[2];
}

bool Math::IsTriangleLinear(KespPoint a, KespPoint b, KespPoint c, float tol) {
    float t2 = tol * tol;
    // Two corners are tested against the line through the other two. When b equals c the first
    // distance is NaN and fails, but b then lies on the line c-a at distance 0 and the second test
    // answers true for a non-zero tol.
    if (SquaredDistanceToLineThrough(a, b, c) < t2) return true;
    return SquaredDistanceToLineThrough(b, c, a) < t2;
}

// ---------------------------------------------------------------------------
// Lines and segments

namespace {
// cross(q - p, r - p) > 0.
bool Ccw(KespPoint p, KespPoint q, KespPoint r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0.0f; }
}  // namespace

bool Math::DoesLineIntersectLine(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2) {
    // Bounding boxes, inclusive; a comparison with a NaN does not reject.
    if (Max(b1.x, b2.x) < Min(a1.x, a2.x) || Max(a1.x, a2.x) < Min(b1.x, b2.x)) return false;
    if (Max(b1.y, b2.y) < Min(a1.y, a2.y) || Max(a1.y, a2.y) < Min(b1.y, b2.y)) return false;
    // The ends of the first segment must lie on different sides of the second, and then the
    // reverse. Segments (0, 0)-(4, 4) and (0, 4)-(4, 0) give products -16 and 16 in both checks,
    // so they cross. Segments on one line give zeros that agree, so even overlapping ones are not
    // a crossing.
    if (Ccw(a1, b1, b2) == Ccw(a2, b1, b2)) return false;
    return Ccw(a1, a2, b1) != Ccw(a1, a2, b2);
}

bool Math::GetLineIntersection(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2, KespPoint* out) {
    float dax = a2.x - a1.x, day = a2.y - a1.y;
    float dbx = b2.x - b1.x, dby = b2.y - b1.y;
    float den = dax * dby - day * dbx;
    // out must not be null; it becomes (0, 0) when there is no crossing, so the return value has
    // to be checked.
    if (!DoesLineIntersectLine(a1, a2, b1, b2) || den == 0.0f) {
        *out = KespPoint(0.0f, 0.0f);
        return false;
    }
    // Each line is written as dy * x - dx * y = constant and the pair is solved by determinants.
    // For (0, 0)-(4, 4) and (0, 4)-(4, 0): den -32, ca 0, cb -16, so x = -64 / -32 = 2 and y = 2.
    float ca = day * a1.x - dax * a1.y;
    float cb = dby * b1.x - dbx * b1.y;
    *out = KespPoint((dax * cb - dbx * ca) / den, (day * cb - dby * ca) / den);
    return true;
}

bool Math::GetInfiniteLineIntersection(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2, KespPoint* out) {
    float dax = a2.x - a1.x, day = a2.y - a1.y;
    float dbx = b2.x - b1.x, dby = b2.y - b1.y;
    float den = dax * dby - day * dbx;
    // Parallel lines, coinciding ones included, have no single crossing; out keeps its value.
    // Otherwise t is the fraction along a1-a2 and may lie outside 0..1.
    if (den == 0.0f) return false;
    float t = ((b1.x - a1.x) * dby - dbx * (b1.y - a1.y)) / den;
    if (out) *out = KespPoint(dax * t + a1.x, day * t + a1.y);
    return true;
}

KespPoint Math::ClosestPointOnLine(KespPoint& p, KespPoint& a, KespPoint& b) {
    float ex = b.x - a.x, ey = b.y - a.y;
    // t is the fraction along the segment times its squared length, so both limits are checked
    // without a root. For a (0, 0), b (10, 0), p (3, 4): t 30, len2 100, k 0.3, result (3, 0). A
    // segment without length returns a before the division.
    float t = (p.x - a.x) * ex + (p.y - a.y) * ey;
    if (t < 0.0f) return a;
    float len2 = ex * ex + ey * ey;
    if (len2 == 0.0f) return a;
    if (t > len2) return b;
    float k = t / len2;
    return KespPoint(a.x + ex * k, a.y + ey * k);
}

KespPoint Math::GetClosestPointOnLine(KespPoint p, KespPoint a, KespPoint b) {
    float ex = b.x - a.x, ey = b.y - a.y;
    float len = RootOrZero(ex * ex + ey * ey);
    // Here t is a real distance along a unit direction. When a equals b the direction stays zero,
    // t is 0 and the result is a.
    float ux = 0.0f, uy = 0.0f;
    if (len != 0.0f) {
        ux = ex / len;
        uy = ey / len;
    }
    float t = (p.x - a.x) * ux + (p.y - a.y) * uy;
    if (t < 0.0f) return a;
    if (t > len) return b;
    return KespPoint(a.x + ux * t, a.y + uy * t);
}

float Math::GetClosestPointOnLinePercent(KespPoint p, KespPoint a, KespPoint b) {
    float ex = b.x - a.x, ey = b.y - a.y;
    float len = RootOrZero(ex * ex + ey * ey);
    if (len == 0.0f) return 0.0f;
    float ux = ex / len, uy = ey / len;
    float t = (p.x - a.x) * ux + (p.y - a.y) * uy;
    // Limiting t before the division keeps the result within 0..1. A segment without length has
    // already returned 0.
    if (t < 0.0f) t = 0.0f;
    if (t > len) t = len;
    return t / len;
}

KespPoint Math::ClosestPointOnInfiniteLine(KespPoint& p, KespPoint& a, KespPoint& b) {
    // (nx, ny) is a normal of the line, c the line's constant along it, and k fixes p's position
    // along the line. For a (0, 0), b (10, 0), p (3, 4): ny -10, c 0, k 30, result (3, 0). Equal a
    // and b name no line, so p comes back unchanged.
    float nx = b.y - a.y;
    float ny = a.x - b.x;
    float len2 = nx * nx + ny * ny;
    if (len2 == 0.0f) return p;
    float c = a.y * ny + a.x * nx;
    float k = p.y * nx - p.x * ny;
    return KespPoint((c * nx - k * ny) / len2, (c * ny + k * nx) / len2);
}

float Math::DistanceToLineSquared(KespPoint p, KespPoint a, KespPoint b) {
    float ex = b.x - a.x, ey = b.y - a.y;
    float t = (p.x - a.x) * ex + (p.y - a.y) * ey;
    // With <=, equal a and b also leave here, since t is then 0, and the division below is never
    // reached with a zero length.
    if (t <= 0.0f) return SquaredDistance(p, a);
    float len2 = ex * ex + ey * ey;
    if (t < len2) {
        float k = t / len2;
        return SquaredDistance(p, KespPoint(a.x + ex * k, a.y + ey * k));
    }
    return SquaredDistance(p, b);
}

float Math::DistanceToLine(KespPoint p, KespPoint a, KespPoint b) { return std::sqrt(DistanceToLineSquared(p, a, b)); }

KespPoint Math::GetClosestPointOnTriangle(KespPoint p, KespPoint a, KespPoint b, KespPoint c) {
    if (TriangleRule(p, a, b, c)) return p;
    KespPoint q1 = GetClosestPointOnLine(p, a, b);
    KespPoint q2 = GetClosestPointOnLine(p, b, c);
    KespPoint q3 = GetClosestPointOnLine(p, c, a);
    float d1 = SquaredDistance(q1, p), d2 = SquaredDistance(q2, p), d3 = SquaredDistance(q3, p);
    // Ties go to the earlier edge: a-b over b-c, and c-a only when strictly nearer.
    KespPoint best = d1 <= d2 ? q1 : q2;
    float bestD = d1 <= d2 ? d1 : d2;
    return d3 < bestD ? q3 : best;
}

// ---------------------------------------------------------------------------
// Segments against boxes and shapes

bool Math::DoesLineIntersectRectangle(KespRect r, KespPoint p1, KespPoint p2) {
    return SegmentTouchesBox(r.x, r.x + r.w, r.y, r.y + r.h, p1, p2);
}

bool Math::DoesLineIntersectAABB(AABBRect box, KespPoint p1, KespPoint p2) {
    // The box holds its edges directly, with x1 <= x2 and y1 <= y2 expected; reversed edges leave
    // no overlap and give false.
    return SegmentTouchesBox(box.x1, box.x2, box.y1, box.y2, p1, p2);
}

bool DoesLineIntersectAABB(AABBRect box, KespPoint a, KespPoint b) { return gMath.DoesLineIntersectAABB(box, a, b); }

KespLine Math::ClipLineToRectangle(KespLine line, KespRect r) {
    float right = r.x + r.w;
    float bottom = r.y + r.h;
    auto code = [&](float x, float y) {
        // The code marks the sides a point lies beyond: 1 left, 2 right, 4 above, 8 below. 0 is
        // inside, borders included. A bit shared by both ends means the whole segment is beyond
        // that side, which ends the loop below.
        int c = 0;
        if (x < r.x)
            c = 1;
        else if (x > right)
            c = 2;
        if (y < r.y)
            c |= 4;
        else if (y > bottom)
            c |= 8;
        return c;
    };
    float x1 = line.a.x, y1 = line.a.y, x2 = line.b.x, y2 = line.b.y;
    int c1 = code(x1, y1);
    int c2 = code(x2, y2);
    // Each move puts an end on a border; four moves per end suffice, so the
    // cap only guards against degenerate rectangles.
    for (int guard = 0; (c1 != 0 || c2 != 0) && (c1 & c2) == 0 && guard < 16; ++guard) {
        // One outside end is moved at a time. The ends never share a bit here, so they differ on
        // the axis being divided by. Rectangle 0 to 10, line (-5, 5)-(15, 5): codes 1 and 2, the
        // first end moves to (0, 5), then the second to (10, 5).
        int c = c1 != 0 ? c1 : c2;
        float x, y;
        if (c & 8) {
            x = ((bottom - y1) * (x2 - x1)) / (y2 - y1) + x1;
            y = bottom;
        } else if (c & 4) {
            x = ((r.y - y1) * (x2 - x1)) / (y2 - y1) + x1;
            y = r.y;
        } else if (c & 2) {
            y = ((right - x1) * (y2 - y1)) / (x2 - x1) + y1;
            x = right;
        } else {
            y = ((r.x - x1) * (y2 - y1)) / (x2 - x1) + y1;
            x = r.x;
        }
        if (c == c1) {
            x1 = x;
            y1 = y;
            c1 = code(x1, y1);
        } else {
            x2 = x;
            y2 = y;
            c2 = code(x2, y2);
        }
    }
    if (c1 == 0 && c2 == 0) return KespLine(KespPoint(x1, y1), KespPoint(x2, y2));
    // A line of zero length tells the caller that nothing is left. Its point is the first end,
    // possibly already moved to a border line.
    return KespLine(KespPoint(x1, y1), KespPoint(x1, y1));
}

bool Math::DoesLineIntersectTriangle(KespPoint l1, KespPoint l2, KespPoint a, KespPoint b, KespPoint c) {
    // The end tests catch a segment wholly inside, which crosses no edge.
    if (TriangleRule(l1, a, b, c) || TriangleRule(l2, a, b, c)) return true;
    return DoesLineIntersectLine(l1, l2, a, b) || DoesLineIntersectLine(l1, l2, b, c) ||
           DoesLineIntersectLine(l1, l2, a, c);
}

bool Math::DoesLineIntersectQuad(KespPoint l1, KespPoint l2, QuadT<KespPoint> q) {
    // The quad is tested as the halves 0, 1, 2 and 1, 2, 3, which share the edge 1-2.
    if (QuadRule(l1, q) || QuadRule(l2, q)) return true;
    return DoesLineIntersectTriangle(l1, l2, q.corner[0], q.corner[1], q.corner[2]) ||
           DoesLineIntersectTriangle(l1, l2, q.corner[1], q.corner[2], q.corner[3]);
}

bool Math::RectangleIntersectQuad(KespRect r, QuadT<KespPoint>& q) {
    if (!r.Intersects(QuadBound(q))) return false;
    // One corner of each shape is enough: if no edges cross, one shape lies wholly inside the
    // other or they are apart. This finds a quad inside the rectangle, the next test a rectangle
    // inside the quad.
    if (r.ContainsPoint(q.corner[0].x, q.corner[0].y)) return true;
    if (QuadRule(KespPoint(r.x, r.y), q)) return true;
    return DoesLineIntersectRectangle(r, q.corner[0], q.corner[1]) ||
           DoesLineIntersectRectangle(r, q.corner[1], q.corner[3]) ||
           DoesLineIntersectRectangle(r, q.corner[3], q.corner[2]) ||
           DoesLineIntersectRectangle(r, q.corner[2], q.corner[0]);
}

// ---------------------------------------------------------------------------
// Angular regions and ranges

bool Math::IsPointInSector(KespPoint centre, float fromDeg, float toDeg, KespPoint p) const {
    float r1 = (mPi * fromDeg) / 180.0f;
    float r2 = (mPi * toDeg) / 180.0f;
    // Taking -cos as y and sin as x turns the sector's degrees into atan2 angles: 0 points towards
    // negative y, 90 towards positive x. The distance from the centre plays no part.
    float t1 = cr_atan2f(-cr_cosf(r1), cr_sinf(r1));
    float t2 = cr_atan2f(-cr_cosf(r2), cr_sinf(r2));
    float tp = cr_atan2f(p.y - centre.y, p.x - centre.x);
    // If the start is the larger angle, the sector crosses the jump from 180 to -180 and becomes
    // two ranges. From 180 to 315 degrees gives t1 at 90 and t2 at -135, so angles from 90 up or
    // from -135 down are inside.
    if (t1 <= t2) return t1 <= tp && tp <= t2;
    return tp <= t2 || tp >= t1;
}

namespace {
// Unit length unless the squared length is exactly 1; the zero vector stays.
KespPoint UnitOrZero(KespPoint v) {
    float s = v.x * v.x + v.y * v.y;
    if (s == 1.0f) return v;
    float len = RootOrZero(s);
    float k = len != 0.0f ? 1.0f / len : 0.0f;
    return KespPoint(v.x * k, v.y * k);
}
}  // namespace

bool Math::IsPointInCone(KespPoint apex, KespPoint dir, float halfDeg, KespPoint p) const {
    KespPoint d = UnitOrZero(dir);
    KespPoint v = UnitOrZero(KespPoint(p.x - apex.x, p.y - apex.y));
    // The dot product of unit vectors is the cosine of the angle between them. halfDeg is measured
    // from the middle line to one side, and a point on the border is outside. For p at the apex
    // the dot product is 0, which counts as 90 degrees.
    float ang = (std::acos(v.x * d.x + v.y * d.y) * 180.0f) / mPi;
    return halfDeg > ang;
}

bool Math::RangeIntersect(KespPoint r1, KespPoint r2) {
    // x is the low end and y the high end of a range. Ends are inclusive, so 0 to 5 and 5 to 9
    // intersect.
    auto in = [](float v, KespPoint r) { return r.x <= v && v <= r.y; };
    return in(r1.x, r2) || in(r2.x, r1) || in(r1.y, r2) || in(r2.y, r1);
}
