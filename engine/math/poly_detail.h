#pragma once
// Small helpers shared by the Poly sources.

#include "engine/math/kesp_point.h"

namespace poly_detail {

// The previous vertex of i in a ring of n (n - 1 for 0).
inline int Prev(int i, int n) { return i == 0 ? n - 1 : i - 1; }
// The next vertex of i in a ring of n (0 for n - 1).
inline int Next(int i, int n) { return i + 1 == n ? 0 : i + 1; }

// u x v = u.x v.y - u.y v.x.
inline float Cross(KespPoint u, KespPoint v) { return u.x * v.y - u.y * v.x; }

// Sum over the edges of cur.x prev.y - cur.y prev.x: below 0 for a ring that
// runs clockwise on the screen.
inline float RingSum(const KespPoint* p, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) {
        KespPoint prev = p[Prev(i, n)];
        s += p[i].x * prev.y - p[i].y * prev.x;
    }
    return s;
}

// The even-odd crossing rule; false with fewer than 2 points.
inline bool EvenOdd(const KespPoint* p, int n, float x, float y) {
    if (n < 2 || !p) return false;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        KespPoint pi = p[i];
        KespPoint pj = p[Prev(i, n)];
        if ((pi.y > y) != (pj.y > y) && x < (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x) inside = !inside;
    }
    return inside;
}

}  // namespace poly_detail
