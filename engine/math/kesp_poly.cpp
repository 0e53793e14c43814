// Poly: the ring, its placing, bounds, measures, shape tests and drawing.

#include "engine/math/kesp_poly.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/host.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/poly_detail.h"

using poly_detail::Cross;
using poly_detail::Prev;

// ---------------------------------------------------------------------------
// SubPolyList

void Poly::SubPolyList::operator+=(SubPoly* piece) {
    // Growing to 2 * count + 3 gives capacities 3, 9, 21, so appends seldom reallocate and the
    // formula also works from an empty list.
    if (mCount >= mCapacity) Size(2 * mCount + 3);
    mItems[mCount++] = piece;
}

void Poly::SubPolyList::Size(int n) {
    if (n < mCount) n = mCount;  // never drop pieces that are in use
    SubPoly** fresh = n > 0 ? new SubPoly*[n]() : nullptr;
    // The trailing () above nulls the new slots, so those past the copied entries hold null, not
    // garbage.
    int keep = n < mCapacity ? n : mCapacity;
    for (int i = 0; i < keep; ++i) fresh[i] = mItems[i];
    delete[] mItems;
    mItems = fresh;
    mCapacity = n;
}

void Poly::SubPolyList::Tidy() {
    if (mCount != mCapacity) Size(mCount);
}

// The pieces go before the slot array that holds their pointers. Resetting the fields lets a later
// append start again from an empty list, and a second Clear finds nothing to delete.
void Poly::SubPolyList::Clear() {
    for (int i = 0; i < mCount; ++i) delete mItems[i];
    delete[] mItems;
    mItems = nullptr;
    mCount = 0;
    mCapacity = 0;
}

// ---------------------------------------------------------------------------
// Building the ring

void Poly::AddPoint(float x, float y) {
    // Both rings receive the same coordinates, so a point added after a transform sits unplaced
    // until the next one.
    if (mCount >= mCapacity) Size(2 * mCount + 3);
    mBasePoints[mCount] = KespPoint(x, y);
    mPoints[mCount] = KespPoint(x, y);
    ++mCount;
    InvalidateBounds();
}

// The comparison is exact and uses the placed points. After a transform moved the ring, a point
// equal to a base point but to no placed point is therefore still added.
void Poly::AddUniquePoint(float x, float y) {
    for (int i = 0; i < mCount; ++i)
        if (mPoints[i].x == x && mPoints[i].y == y) return;
    AddPoint(x, y);
}

// The two arrays are replaced together because one mCapacity describes both. Size(0) on an empty
// ring frees them and leaves null pointers.
void Poly::Size(int n) {
    if (n < mCount) n = mCount;
    KespPoint* base = n > 0 ? new KespPoint[n]() : nullptr;
    KespPoint* placed = n > 0 ? new KespPoint[n]() : nullptr;
    int keep = n < mCapacity ? n : mCapacity;
    for (int i = 0; i < keep; ++i) {
        base[i] = mBasePoints[i];
        placed[i] = mPoints[i];
    }
    delete[] mBasePoints;
    delete[] mPoints;
    mBasePoints = base;
    mPoints = placed;
    mCapacity = n;
    // The pieces hold raw pointers to the placed array just deleted, so without this step they
    // would dangle.
    RepointPieces();
}

// Reallocates even when the capacity already fits, which also repoints the pieces.
void Poly::Tidy() { Size(mCount); }

void Poly::RepointPieces() {
    if (!mSubPolys) return;
    for (int i = 0; i < mSubPolys->mCount; ++i) mSubPolys->mItems[i]->mPoints = mPoints;
}

void Poly::Clear() {
    delete[] mBasePoints;
    delete[] mPoints;
    mBasePoints = nullptr;
    mPoints = nullptr;
    // The list destructor deletes the pieces. They do not own their points, so it does not matter
    // that the placed array is already gone.
    delete mSubPolys;
    mSubPolys = nullptr;
    mCount = 0;
    mCapacity = 0;
    mOffset = KespPoint(0.0f, 0.0f);
}

// Clear also resets mOffset but leaves the pivot, so a later rotation turns about the old pivot
// unless Center is called. For n = 4 the step is 90; centre (0, 0) and radius 10 give about (0,
// -10), (10, 0), (0, 10) and (-10, 0).
void Poly::MakeRegular(KespPoint centre, int n, float radius) {
    Clear();
    if (n < 1) return;
    Size(n);
    float step = 360.0f / static_cast<float>(n);
    float angle = 0.0f;
    for (int i = 0; i < n; ++i) {
        KespPoint d = gMath.AngleToVector(angle);
        AddPoint(centre.x + d.x * radius, centre.y + d.y * radius);
        angle += step;
    }
}

// Swaps from both ends inwards; with an odd count the middle point stays. IsClockwise() reads the
// placed points, so its answer does not change before the next transform.
void Poly::ReverseDirection() {
    for (int i = 0, j = mCount - 1; i < j; ++i, --j) {
        KespPoint t = mBasePoints[i];
        mBasePoints[i] = mBasePoints[j];
        mBasePoints[j] = t;
    }
}

// ---------------------------------------------------------------------------
// Placing

void Poly::Transform(const Matrix& m) {
    const float(*e)[4] = m.mData.m;
    // Points multiply the matrix as rows, so row 3 holds the translation. mOffset keeps its value
    // here, unlike in the overload below.
    mPosition = KespPoint(mPivot.x + e[3][0], mPivot.y + e[3][1]);
    for (int i = 0; i < mCount; ++i) {
        float dx = mBasePoints[i].x - mPivot.x;
        float dy = mBasePoints[i].y - mPivot.y;
        mPoints[i].x = mPosition.x + (dx * e[0][0] + dy * e[1][0]);
        mPoints[i].y = mPosition.y + (dx * e[0][1] + dy * e[1][1]);
    }
    InvalidateBounds();
}

// Scales and rotates about the pivot, then moves by p, each time from the base points, so repeated
// calls do not accumulate. With pivot (0, 0), p (10, 0), 90 degrees and scale 2, base point (1, 0)
// lands at about (10, 2), a clockwise turn on the screen.
void Poly::Transform(KespPoint p, float degrees, float scale) {
    mOffset = p;
    mPosition = KespPoint(mPivot.x + p.x, mPivot.y + p.y);
    float r = (gMath.mPi * degrees) / 180.0f;
    float c = cr_cosf(r);
    float s = cr_sinf(r);
    for (int i = 0; i < mCount; ++i) {
        float ex = mBasePoints[i].x - mPivot.x;
        float ey = mBasePoints[i].y - mPivot.y;
        mPoints[i].x = mPosition.x + scale * (c * ex - s * ey);
        mPoints[i].y = mPosition.y + scale * (s * ex + c * ey);
    }
    InvalidateBounds();
}

// Shifting the base points too makes the move survive the next transform. The pivot stays, so that
// transform still turns about the old place.
void Poly::Translate(float dx, float dy) {
    for (int i = 0; i < mCount; ++i) {
        mBasePoints[i].x += dx;
        mBasePoints[i].y += dy;
        mPoints[i].x += dx;
        mPoints[i].y += dy;
    }
    InvalidateBounds();
}

namespace {

// Moves p along the unit vector from centre. With centre (0, 0) and amount 5, (3, 4) has length 5
// and goes to (6, 8). A negative amount pulls inwards and can carry p past the centre.
void PolyPush(KespPoint& p, KespPoint centre, float amount) {
    KespPoint d(p.x - centre.x, p.y - centre.y);
    float len = d.Length();
    // On the centre there is no direction, and dividing by zero would turn the point into NaN.
    if (len == 0.0f) return;
    p.x += (d.x / len) * amount;
    p.y += (d.y / len) * amount;
}

}  // namespace

void Poly::Inflate(KespPoint centre, float amount) {
    for (int i = 0; i < mCount; ++i) {
        PolyPush(mBasePoints[i], centre, amount);
        PolyPush(mPoints[i], centre, amount);
    }
    InvalidateBounds();
}

// Moves no point: it only makes the centroid the pivot for later transforms. An empty ring yields
// mOffset.
KespPoint Poly::Center() {
    KespPoint c = GetCentroid();
    mPivot = c;
    mPosition = c;
    return c;
}

// Shifts both rings by the same step, so that the centroid lands on p and later transforms turn
// about p.
void Poly::CenterAt(KespPoint p) {
    KespPoint c = GetCentroid();
    float dx = p.x - c.x;
    float dy = p.y - c.y;
    for (int i = 0; i < mCount; ++i) {
        mBasePoints[i].x += dx;
        mBasePoints[i].y += dy;
        mPoints[i].x += dx;
        mPoints[i].y += dy;
    }
    mPivot = p;
    mPosition = p;
    InvalidateBounds();
}

// ---------------------------------------------------------------------------
// Bounds and measures

KespRect Poly::GetBoundingRect() {
    // A width of 0, as for a single point, still counts as cached, because stale bounds are marked
    // by -1.
    if (mBounds.w >= 0.0f) return mBounds;
    KespPoint* p = BoundsPoints();
    // The empty result is returned without being stored, and its negative width tells it from a
    // real point-sized box.
    if (mCount < 1 || !p) return KespRect(0.0f, 0.0f, -1.0f, -1.0f);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < mCount; ++i) {
        if (p[i].x < minX) minX = p[i].x;
        if (p[i].x > maxX) maxX = p[i].x;
        if (p[i].y < minY) minY = p[i].y;
        if (p[i].y > maxY) maxY = p[i].y;
    }
    float w = maxX - minX;
    float h = maxY - minY;
    // With unset extremes the difference is negative infinity. Stored as it is, it would read as a
    // stale cache.
    if (w < 0.0f) w = 0.0f;  // only NaN coordinates leave the extremes unset
    if (h < 0.0f) h = 0.0f;
    mBounds = KespRect(minX, minY, w, h);
    return mBounds;
}

// Distances run from mPivot, not mPosition, so a translation made by a transform enters the
// radius.
float Poly::GetBoundingRadius() {
    KespPoint* p = BoundsPoints();
    float best = 0.0f;
    if (!p) return best;
    for (int i = 0; i < mCount; ++i) {
        float d = Math::Distance(mPivot, p[i]);
        if (d > best) best = d;
    }
    return best;
}

// The square encloses the circle of that radius about the pivot. Unlike GetBoundingRect, an empty
// ring gives size 0 here, not -1.
KespRect Poly::GetBoundingBox() {
    if (mCount < 1 || !BoundsPoints()) return KespRect(0.0f, 0.0f, 0.0f, 0.0f);
    float r = GetBoundingRadius();
    return KespRect(mPivot.x - r, mPivot.y - r, 2.0f * r, 2.0f * r);
}

KespPoint Poly::GetCentroid() {
    if (mCount < 1) return mOffset;
    float a = 0.0f, sx = 0.0f, sy = 0.0f;
    for (int i = 0; i < mCount; ++i) {
        KespPoint p0 = mBasePoints[Prev(i, mCount)];
        KespPoint p1 = mBasePoints[i];
        // The cross product of an edge weighs the sum of its ends, and the total is divided by
        // three times the summed weights. Its sign cancels, so winding does not matter: the unit
        // square (0,0), (1,0), (1,1), (0,1) gives a = -2, sx = sy = -3 and the centroid (0.5,
        // 0.5).
        float t = p0.y * p1.x - p0.x * p1.y;
        a += t;
        sx += t * (p0.x + p1.x);
        sy += t * (p0.y + p1.y);
    }
    // One or two points, points on a line and crossing rings whose lobes cancel can all bring the
    // sum to zero, which must not be divided by.
    if (a == 0.0f) {
        // No area to weigh by: the mean of the points.
        float mx = 0.0f, my = 0.0f;
        for (int i = 0; i < mCount; ++i) {
            mx += mBasePoints[i].x;
            my += mBasePoints[i].y;
        }
        float n = static_cast<float>(mCount);
        return KespPoint(mx / n + mOffset.x, my / n + mOffset.y);
    }
    float a3 = 3.0f * a;
    return KespPoint(sx / a3 + mOffset.x, sy / a3 + mOffset.y);
}

// Shoelace sum over the edges, made positive for either winding. The corners (0,0), (4,0), (4,3),
// (0,3) add 12 twice, so the area is 12. Lobes of opposite winding cancel.
float Poly::GetArea() {
    float sum = 0.0f;
    for (int i = 0; i < mCount; ++i) {
        KespPoint p0 = mPoints[Prev(i, mCount)];
        KespPoint p1 = mPoints[i];
        sum += p0.x * p1.y - p0.y * p1.x;
    }
    return 0.5f * std::fabs(sum);
}

// Each edge forms a triangle with the origin that adds cross * (p0.p0 + p0.p1 + p1.p1) / 12. For
// the unit square with a corner at the origin two edges add 4 each, giving 8 / 12.
float Poly::GetInertia() {
    float sum = 0.0f;
    for (int i = 0; i < mCount; ++i) {
        KespPoint p0 = mPoints[Prev(i, mCount)];
        KespPoint p1 = mPoints[i];
        float cross = p0.x * p1.y - p0.y * p1.x;
        float q = p0.x * p0.x + p0.y * p0.y + p0.x * p1.x + p0.y * p1.y + p1.x * p1.x + p1.y * p1.y;
        sum += cross * q;
    }
    return (1.0f / 12.0f) * std::fabs(sum);
}

// ---------------------------------------------------------------------------
// Shape tests

bool Poly::IsClockwise(KespPoint a, KespPoint b, KespPoint c) {
    // A straight continuation has cross product 0 and counts as clockwise.
    return Cross(KespPoint(b.x - a.x, b.y - a.y), KespPoint(c.x - b.x, c.y - b.y)) >= 0.0f;
}

bool Poly::IsClockwise() {
    if (mCount < 1) return false;
    // RingSum has the opposite sign to the corner test above: negative means clockwise. A sum of
    // zero gives false.
    return poly_detail::RingSum(mPoints, mCount) < 0.0f;
}

bool Poly::IsConvex() {
    if (mCount <= 3) return true;
    KespPoint* p = mBasePoints;
    // The first corner sets the turn that the others must match. A straight corner counts as
    // clockwise, so it fails in an anticlockwise ring. A star that crosses itself but keeps
    // turning one way passes; IsSimple tells those apart.
    bool first = IsClockwise(p[0], p[1], p[2]);
    for (int i = 0; i < mCount; ++i) {
        int i1 = Prev(i, mCount);
        int i2 = Prev(i1, mCount);
        if (IsClockwise(p[i2], p[i1], p[i]) != first) return false;
    }
    return true;
}

bool Poly::IsSimple() {
    int n = mCount;
    if (n <= 3) return true;
    KespPoint* p = mBasePoints;
    // Neighbouring edges share a vertex and would report a hit, so k starts two further on. For n
    // = 4 this loop tests edge 0-1 against 2-3, and the next one tests the closing edge 3-0
    // against 1-2.
    for (int u = 1; u <= n - 3; ++u)
        for (int k = u + 2; k <= n - 1; ++k)
            if (SegmentsIntersect(p[u], p[u - 1], p[k], p[k - 1])) return false;
    for (int k = 1; k <= n - 3; ++k)
        if (SegmentsIntersect(p[n - 1], p[0], p[k + 1], p[k])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Point, segment and ellipse tests

bool Poly::Intersects(float x, float y) { return poly_detail::EvenOdd(mPoints, mCount, x, y); }

// Only the edges are tested, so a segment wholly inside the ring gives false.
bool Poly::Intersects(KespLine l) {
    for (int i = 0; i < mCount; ++i)
        if (SegmentsIntersect(l.a, l.b, mPoints[i], mPoints[Prev(i, mCount)])) return true;
    return false;
}

bool Poly::Intersects(KespPoint centre, KespPoint radii) {
    for (int i = 0; i < mCount; ++i)
        if (Math::EllipseIntersectLine(centre, radii, mPoints[i], mPoints[Prev(i, mCount)])) return true;
    return false;
}

namespace {

// r lies within the extent of pq: along x unless pq is vertical.
bool OnSeg(KespPoint p, KespPoint q, KespPoint r) {
    // Assumes r is already known to lie on the line through p and q, which makes one axis enough.
    // Both orders are tried because the ends come unsorted.
    if (p.x != q.x) return (p.x <= r.x && r.x <= q.x) || (q.x <= r.x && r.x <= p.x);
    return (p.y <= r.y && r.y <= q.y) || (q.y <= r.y && r.y <= p.y);
}

}  // namespace

bool Poly::SegmentsIntersect(KespPoint a, KespPoint b, KespPoint c, KespPoint d) {
    KespPoint ab(b.x - a.x, b.y - a.y);
    KespPoint cd(d.x - c.x, d.y - c.y);
    // d1 and d2 tell on which side of ab the points c and d lie; d3 and d4 do the same for a and b
    // against cd. For (0,0)-(2,2) and (0,2)-(2,0) they are 4, -4, -4 and 4: both pairs differ in
    // sign, so the segments cross.
    float d1 = Cross(ab, KespPoint(c.x - a.x, c.y - a.y));
    float d2 = Cross(ab, KespPoint(d.x - a.x, d.y - a.y));
    float d3 = Cross(cd, KespPoint(a.x - c.x, a.y - c.y));
    float d4 = Cross(cd, KespPoint(b.x - c.x, b.y - c.y));
    if (d1 == 0.0f) {
        if (OnSeg(a, b, c)) return true;
        // With d2 zero as well, all four points are on one line. As c is outside ab, an overlap
        // must then contain an end of ab.
        if (d2 != 0.0f) return false;
        return OnSeg(c, d, a) || OnSeg(c, d, b);
    }
    if (d2 == 0.0f) return OnSeg(a, b, d);
    if (d3 == 0.0f) {
        if (OnSeg(c, d, a)) return true;
        if (d4 != 0.0f) return false;
        return OnSeg(a, b, c) || OnSeg(a, b, d);
    }
    if (d4 == 0.0f) return OnSeg(c, d, b);
    // No end touches the other line here, so comparing signs is enough. They are compared instead
    // of multiplied, as a product of tiny values could underflow to zero.
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

// ---------------------------------------------------------------------------
// Drawing

void Poly::Draw() {
    HostServices& host = Host();
    // The marker is 5 wide and starts 2 before the point, so the pixel of the point is its middle.
    for (int i = 0; i < mCount; ++i) host.GraphicsFillRect(mPoints[i].x - 2.0f, mPoints[i].y - 2.0f, 5.0f, 5.0f);
    if (!mSubPolys) {
        for (int i = 0; i < mCount; ++i) {
            KespPoint a = mPoints[i];
            KespPoint b = mPoints[Prev(i, mCount)];
            host.GraphicsDrawLine(a.x, a.y, b.x, b.y, 1.0f);
        }
        return;
    }
    // Indices go through the current placed points, so the split follows the last transform. An
    // edge shared by two pieces is drawn twice.
    for (int k = 0; k < mSubPolys->mCount; ++k) {
        SubPoly* piece = mSubPolys->mItems[k];
        for (int j = 0; j < piece->mCount; ++j) {
            KespPoint a = mPoints[piece->mIndices[j]];
            KespPoint b = mPoints[piece->mIndices[Prev(j, piece->mCount)]];
            host.GraphicsDrawLine(a.x, a.y, b.x, b.y, 1.0f);
        }
    }
}
