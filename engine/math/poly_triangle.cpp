// The plane triangle's corner-sharing and containment tests and the bounding
// shapes of Triangle and Triangle3D. The triangle types themselves live in
// kesp_line3d.h; these members are declared there beside the others.

#include <algorithm>

#include "engine/math/kesp_line3d.h"
#include "engine/math/kesp_math.h"

namespace {

float Min3(float a, float b, float c) { return std::min(std::min(a, b), c); }
float Max3(float a, float b, float c) { return std::max(std::max(a, b), c); }

}  // namespace

// Compares each corner with each of the other's, so the order and direction of the corners don't
// matter.
bool Triangle::IsSharedVertex(Triangle* t) const {
    if (!t) return false;
    const KespPoint mine[3] = {a, b, c};
    const KespPoint theirs[3] = {t->a, t->b, t->c};
    for (const KespPoint& p : mine)
        for (const KespPoint& q : theirs)
            if (p == q) return true;
    return false;
}

// Two matching corners make a shared edge. The line takes this triangle's corners in a, b, c
// order, so matches at a and c give a to c; out may be null and is untouched on false.
bool Triangle::IsSharedEdge(Triangle* t, KespLine* out) const {
    if (!t) return false;
    const KespPoint mine[3] = {a, b, c};
    const KespPoint theirs[3] = {t->a, t->b, t->c};
    int found[2];
    int n = 0;
    // Both loops stop at the second match, which also keeps found within its two slots.
    for (int i = 0; i < 3 && n < 2; ++i)
        for (int j = 0; j < 3 && n < 2; ++j)
            if (mine[i] == theirs[j]) found[n++] = i;
    if (n < 2) return false;
    if (out) {
        out->a = mine[found[0]];
        out->b = mine[found[1]];
    }
    return true;
}

bool Triangle::ContainsPoint(KespPoint p) const { return Math::IsPointInTriangle(p, a, b, c); }

KespRect Triangle::GetBoundingRect() const {
    float x = Min3(a.x, b.x, c.x);
    float y = Min3(a.y, b.y, c.y);
    // Sizes are the largest minus the smallest: x values 2, 7 and 4 give x = 2 and width 5. A NaN
    // difference becomes 0, because std::max then returns its first argument.
    return KespRect(x, y, std::max(0.0f, Max3(a.x, b.x, c.x) - x), std::max(0.0f, Max3(a.y, b.y, c.y) - y));
}

// Drops z, giving the outline's box as seen along the z axis.
KespRect Triangle3D::GetBoundingXYRect() const {
    float x = Min3(a.x, b.x, c.x);
    float y = Min3(a.y, b.y, c.y);
    return KespRect(x, y, std::max(0.0f, Max3(a.x, b.x, c.x) - x), std::max(0.0f, Max3(a.y, b.y, c.y) - y));
}

AABBRect Triangle3D::GetBoundingXYRectAABB() const {
    // Takes the two opposite corners, not a corner and a size.
    return AABBRect(Min3(a.x, b.x, c.x), Min3(a.y, b.y, c.y), Max3(a.x, b.x, c.x), Max3(a.y, b.y, c.y));
}

CubeT<float> Triangle3D::GetBoundingCube() const {
    float x = Min3(a.x, b.x, c.x);
    float y = Min3(a.y, b.y, c.y);
    float z = Min3(a.z, b.z, c.z);
    // Takes a corner and three extents; a triangle lying flat in an axis plane has an extent of 0.
    return CubeT<float>(x, y, z, Max3(a.x, b.x, c.x) - x, Max3(a.y, b.y, c.y) - y, Max3(a.z, b.z, c.z) - z);
}
