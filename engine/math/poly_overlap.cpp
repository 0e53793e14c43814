// Poly: separating-axis overlap tests, now and while moving, and the push.

#include "engine/math/kesp_poly.h"
#include "engine/math/poly_detail.h"

using poly_detail::Prev;

namespace {

// A point set read directly or through vertex numbers.
struct Ring {
    const KespPoint* points;
    // Null for a ring read directly; otherwise entry i is the number in points of vertex i. The
    // ring only borrows both arrays.
    const int* indices;
    int count;

    KespPoint At(int i) const { return indices ? points[indices[i]] : points[i]; }
};

// Null points give a count of 0, so later loops over the ring read nothing.
Ring WholeRing(const Poly& p) { return Ring{p.mPoints, nullptr, p.mPoints ? p.mCount : 0}; }
Ring PieceRing(const Poly::SubPoly* s) {
    if (!s || !s->mPoints || !s->mIndices) return Ring{nullptr, nullptr, 0};
    return Ring{s->mPoints, s->mIndices, s->mCount};
}

// The dot product. With an axis that isn't of unit length the result is scaled by the axis length,
// so two shadows compare only when taken on the same axis.
float Shadow(KespPoint p, KespPoint axis) { return p.x * axis.x + p.y * axis.y; }

// The interval is returned as a point: x is the low end and y the high end. An empty ring gives
// (0, 0), which looks the same as a real interval at the origin, so callers that must tell them
// apart check the count first.
KespPoint Interval(const Ring& r, KespPoint axis) {
    if (r.count < 1) return KespPoint(0.0f, 0.0f);
    float lo = Shadow(r.At(0), axis);
    float hi = lo;
    for (int i = 1; i < r.count; ++i) {
        float v = Shadow(r.At(i), axis);
        if (v < lo)
            lo = v;
        else if (v > hi)
            hi = v;
    }
    return KespPoint(lo, hi);
}

// Stretches the interval over the ground covered while it shifts by s, instead of moving it: only
// the leading end goes out. For example (2, 5) with s = -3 becomes (-1, 5).
KespPoint PolyOverlapWiden(KespPoint interval, float s) {
    if (s >= 0.0f)
        interval.y += s;
    else
        interval.x += s;
    return interval;
}

// Above 0 when the intervals are apart; 0 when they touch.
float Gap(KespPoint a, KespPoint b) {
    // The later start minus the end of the interval that starts first. For (0, 4) and (6, 9) that
    // is 6 - 4 = 2, apart; for (0, 4) and (3, 9) it is 3 - 4 = -1, an overlap 1 deep.
    float lo = a.x < b.x ? b.x : a.x;
    return lo - (a.x < b.x ? a.y : b.y);
}

// The axis of the edge into vertex i: the normal (-e.y, e.x) of e = prev - cur,
// of unit length when asked (a zero edge gives (0, 0)).
KespPoint EdgeAxis(const Ring& r, int i, bool unit) {
    KespPoint prev = r.At(Prev(i, r.count));
    KespPoint cur = r.At(i);
    KespPoint e(prev.x - cur.x, prev.y - cur.y);
    // The plain normal is enough when only the sign of the gap matters, and it saves the square
    // root.
    if (!unit) return KespPoint(-e.y, e.x);
    float len = e.Length();
    // Two equal neighbouring points have no direction; dividing by their length of 0 would spoil
    // the axis. On (0, 0) all shadows are 0, the gap is 0, and so the edge can't separate
    // anything.
    if (len == 0.0f) return KespPoint(0.0f, 0.0f);
    return KespPoint(-e.y / len, e.x / len);
}

// A moving by v (when given) against B standing still, on the edge axes of A
// and then of B. A side without points meets nothing.
bool Overlap(const Ring& a, const Ring& b, const KespPoint* v, bool unit) {
    // Without this check an empty side would take part with the interval (0, 0), as if it had a
    // point at the origin.
    if (a.count < 1 || b.count < 1) return false;
    const Ring* sides[2] = {&a, &b};
    for (const Ring* side : sides) {
        for (int i = 0; i < side->count; ++i) {
            KespPoint axis = EdgeAxis(*side, i, unit);
            KespPoint ia = Interval(a, axis);
            // Only A is stretched, because v is the motion of A as seen from B. The shadow of v is
            // taken on the same axis, so it has the same scale as the interval.
            if (v) ia = PolyOverlapWiden(ia, Shadow(*v, axis));
            // One axis with a real gap proves the rings apart, so the search ends here. The
            // comparison is strict: rings that merely touch count as overlapping.
            if (Gap(ia, Interval(b, axis)) > 0.0f) return false;
        }
    }
    // No edge axis separates the two. For convex rings at rest this means that they meet, which is
    // why concave shapes are tested piece by piece.
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Intervals

KespPoint Poly::FindInterval(KespPoint axis) { return Interval(WholeRing(*this), axis); }

KespPoint Poly::FindInterval(KespPoint axis, KespPoint velocity) {
    return PolyOverlapWiden(Interval(WholeRing(*this), axis), Shadow(velocity, axis));
}

KespPoint Poly::FindInterval(SubPoly* piece, KespPoint axis) { return Interval(PieceRing(piece), axis); }

KespPoint Poly::FindInterval(SubPoly* piece, KespPoint axis, KespPoint velocity) {
    return PolyOverlapWiden(Interval(PieceRing(piece), axis), Shadow(velocity, axis));
}

KespPoint Poly::FindInterval(KespPoint* points, int n, KespPoint axis) {
    return Interval(Ring{points, nullptr, points ? n : 0}, axis);
}

KespPoint Poly::FindInterval(KespPoint* points, int n, KespPoint axis, KespPoint velocity) {
    return PolyOverlapWiden(Interval(Ring{points, nullptr, points ? n : 0}, axis), Shadow(velocity, axis));
}

// ---------------------------------------------------------------------------
// Static tests

bool Poly::SubPoly::Intersects(SubPoly* other) { return Overlap(PieceRing(this), PieceRing(other), nullptr, false); }

bool Poly::Intersects(SubPoly* piece) { return Overlap(WholeRing(*this), PieceRing(piece), nullptr, false); }

// True as soon as one piece meets the whole outline of this polygon; a null or empty list meets
// nothing.
bool Poly::Intersects(SubPolyList* list) {
    if (!list) return false;
    for (int i = 0; i < list->mCount; ++i)
        if (Intersects(list->mItems[i])) return true;
    return false;
}

bool Poly::SubPolyList::Intersects(SubPolyList* other) {
    if (!other) return false;
    for (int i = 0; i < mCount; ++i)
        for (int j = 0; j < other->mCount; ++j)
            if (mItems[i]->Intersects(other->mItems[j])) return true;
    return false;
}

bool Poly::Intersects(Poly* other) {
    if (!other || mCount < 2 || other->mCount < 2) return false;
    // Pieces are used on whichever side has them. A side without pieces is tested as one ring.
    if (!mSubPolys && !other->mSubPolys) return Overlap(WholeRing(*this), WholeRing(*other), nullptr, false);
    if (!mSubPolys) return Intersects(other->mSubPolys);
    // The static test is symmetric, so the two sides can be swapped without changing anything
    // else.
    if (!other->mSubPolys) return other->Intersects(mSubPolys);
    return mSubPolys->Intersects(other->mSubPolys);
}

// Tests the outline only, even when the polygon has pieces. w and h must not be negative, since y
// to y + h and x to x + w are used below as low and high ends.
bool Poly::Intersects(float x, float y, float w, float h) {
    Ring ring = WholeRing(*this);
    if (ring.count < 1) return false;
    // The corners go round the rectangle; here they serve only to cast its shadow on the polygon's
    // axes.
    KespPoint corners[4] = {KespPoint(x, y), KespPoint(x + w, y), KespPoint(x + w, y + h), KespPoint(x, y + h)};
    Ring rect{corners, nullptr, 4};
    for (int i = 0; i < ring.count; ++i) {
        KespPoint axis = EdgeAxis(ring, i, false);
        if (Gap(Interval(ring, axis), Interval(rect, axis)) > 0.0f) return false;
    }
    // The two axes of the rectangle, read straight from the coordinates.
    KespPoint ys(ring.At(0).y, ring.At(0).y);
    // As with other intervals, x holds the low end and y the high end, here of the x coordinates.
    KespPoint xs(ring.At(0).x, ring.At(0).x);
    for (int i = 1; i < ring.count; ++i) {
        KespPoint p = ring.At(i);
        if (p.y < ys.x)
            ys.x = p.y;
        else if (p.y > ys.y)
            ys.y = p.y;
        if (p.x < xs.x)
            xs.x = p.x;
        else if (p.x > xs.y)
            xs.y = p.x;
    }
    if (Gap(ys, KespPoint(y, y + h)) > 0.0f) return false;
    return Gap(xs, KespPoint(x, x + w)) <= 0.0f;
}

// ---------------------------------------------------------------------------
// Moving tests

bool Poly::SubPoly::WillIntersect(SubPoly* other, KespPoint v) {
    return Overlap(PieceRing(this), PieceRing(other), &v, false);
}

bool Poly::WillIntersect(SubPoly* piece, KespPoint v) { return Overlap(WholeRing(*this), PieceRing(piece), &v, false); }

bool Poly::WillIntersect(SubPolyList* list, KespPoint v) {
    if (!list) return false;
    for (int i = 0; i < list->mCount; ++i)
        if (WillIntersect(list->mItems[i], v)) return true;
    return false;
}

bool Poly::SubPolyList::WillIntersect(SubPolyList* other, KespPoint v) {
    if (!other) return false;
    for (int i = 0; i < mCount; ++i)
        for (int j = 0; j < other->mCount; ++j)
            if (mItems[i]->WillIntersect(other->mItems[j], v)) return true;
    return false;
}

// Both motions are folded into one: with moveA (5, 0) and moveB (2, 0), this polygon moves by (3,
// 0) and the other stands still.
bool Poly::WillIntersect(Poly* other, KespPoint moveA, KespPoint moveB) {
    if (!other || mCount < 2 || other->mCount < 2) return false;
    KespPoint v(moveA.x - moveB.x, moveA.y - moveB.y);
    if (!mSubPolys && !other->mSubPolys) return Overlap(WholeRing(*this), WholeRing(*other), &v, true);
    if (!mSubPolys) return WillIntersect(other->mSubPolys, v);
    // Here the other polygon takes the moving role, so the relative motion has to change sign.
    if (!other->mSubPolys) return other->WillIntersect(mSubPolys, KespPoint(-v.x, -v.y));
    return mSubPolys->WillIntersect(other->mSubPolys, v);
}

// On overlap, push receives the shortest move found along an edge axis, with the motion counted
// in. It works on the whole outlines, not the pieces, and leaves push alone when the result is
// false.
bool Poly::WillIntersect(Poly* other, KespPoint* push, KespPoint moveA, KespPoint moveB) {
    if (!other || mCount < 2 || other->mCount < 2) return false;
    Ring a = WholeRing(*this);
    Ring b = WholeRing(*other);
    KespPoint v(moveA.x - moveB.x, moveA.y - moveB.y);
    // Points from the other polygon's position to this one's; it decides which way the push goes.
    KespPoint apart(mPosition.x - other->mPosition.x, mPosition.y - other->mPosition.y);
    // Only a depth below this start value can be picked; if none is, the push is (0, 0).
    float best = 5000.0f;
    KespPoint bestAxis(0.0f, 0.0f);
    const Ring* sides[2] = {&a, &b};
    for (const Ring* side : sides) {
        for (int i = 0; i < side->count; ++i) {
            // The axis must have unit length here, or depths from edges of different lengths
            // couldn't be compared or used as distances.
            KespPoint axis = EdgeAxis(*side, i, true);
            KespPoint ia = PolyOverlapWiden(Interval(a, axis), Shadow(v, axis));
            float gap = Gap(ia, Interval(b, axis));
            if (gap > 0.0f) return false;
            float depth = gap < 0.0f ? -gap : gap;
            if (depth < best) {
                best = depth;
                bestAxis = axis;
                // The normal may point either way, so it is turned to lead away from the other
                // polygon. With apart (-4, 0) and axis (1, 0) the shadow is -4, and the push goes
                // along (-1, 0).
                if (Shadow(apart, axis) < 0.0f) bestAxis = KespPoint(-axis.x, -axis.y);
            }
        }
    }
    if (push) *push = KespPoint(bestAxis.x * best, bestAxis.y * best);
    return true;
}
