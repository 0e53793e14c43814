/*
 * Turns a combined matrix into six plane equations and answers inside-or-outside questions by
 * evaluating them. FromMatrix has to run first; the queries just read mEntry, whose planes start
 * out all zero. Points and spheres go through PointIn with a limit of 0 or -radius, boxes become
 * eight corners for CubeIn, and the count argument picks all six planes or the leading four.
 */
#include "engine/math/kesp_frustum.h"

#include <cmath>

#include "engine/math/kesp_matrix.h"

namespace {

float FrustumValue(const ViewFrustum::Entry& e, const Vector& p) { return ((e.a * p.x + e.b * p.y) + e.c * p.z) + e.d; }

// The test is a negated >= so that a NaN value counts as outside.
bool PointIn(const ViewFrustum::Entry* entries, int count, const Vector& p, float limit) {
    for (int i = 0; i < count; ++i)
        if (!(FrustumValue(entries[i], p) >= limit)) return false;
    return true;
}

// Corner order: x fastest, then y, then z.
void Corners(const CubeT<float>& box, Vector out[8]) {
    // The bits of i choose the far sides: i = 5 (binary 101) gives x + width, y, z + depth.
    for (int i = 0; i < 8; ++i)
        out[i] = Vector((i & 1) ? box.x + box.width : box.x, (i & 2) ? box.y + box.height : box.y,
                        (i & 4) ? box.z + box.depth : box.z);
}

// The corner that passes may differ from plane to plane; a plane that all eight fail rules the box
// out.
bool CubeIn(const ViewFrustum::Entry* entries, int count, const Vector corners[8]) {
    for (int i = 0; i < count; ++i) {
        bool passes = false;
        for (int k = 0; k < 8 && !passes; ++k) passes = FrustumValue(entries[i], corners[k]) >= 0.0f;
        if (!passes) return false;
    }
    return true;
}

}  // namespace

void ViewFrustum::FromMatrix(Matrix& m, float scale) {
    const auto& M = m.mData.m;
    // Column j of the matrix added to (+1) or taken from (-1) column 3.
    const int column[6] = {0, 0, 2, 2, 1, 1};
    // Entry 0 takes column 0 with -1, giving w' - x' >= 0. The x and z planes must fill the first
    // four places because the ISO tests stop at count 4.
    const float sign[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    float raw[6][4];
    for (int k = 0; k < 6; ++k) {
        int j = column[k];
        for (int r = 0; r < 4; ++r) raw[k][r] = sign[k] > 0.0f ? M[r][3] + M[r][j] : M[r][3] - M[r][j];
    }
    Vector mean(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 6; ++k) mean = mean + Vector(raw[k][0], raw[k][1], raw[k][2]);
    mean = mean / 6.0f;
    for (int k = 0; k < 6; ++k) {
        Entry& e = mEntry[k];
        // The length comes from the normal alone, but d is divided as well, so the plane stays
        // where it is. Tested values become distance / scale: with scale 2, a point 6 units inside
        // yields 3.
        float len = std::sqrt((raw[k][0] * raw[k][0] + raw[k][1] * raw[k][1]) + raw[k][2] * raw[k][2]);
        float div = len * scale;
        e.a = raw[k][0] / div;
        e.b = raw[k][1] / div;
        e.c = raw[k][2] / div;
        e.d = raw[k][3] / div;
        Vector away = mean - Vector(raw[k][0], raw[k][1], raw[k][2]);
        float ulen = away.Length();
        e.u = ulen != 0.0f ? away / ulen : Vector(0.0f, 0.0f, 0.0f);
    }
}

bool ViewFrustum::ContainsPoint(Vector p) const { return PointIn(mEntry, 6, p, 0.0f); }

bool ViewFrustum::ContainsSphere(Vector centre, float radius) const { return PointIn(mEntry, 6, centre, -radius); }

bool ViewFrustum::IsSphereBehind(char entry, Vector centre, float radius) const {
    if (entry < 0 || entry > 5) return false;
    return FrustumValue(mEntry[static_cast<int>(entry)], centre) < -radius;
}

bool ViewFrustum::ContainsCube(CubeT<float> box) const {
    Vector corners[8];
    Corners(box, corners);
    return CubeIn(mEntry, 6, corners);
}

bool ViewFrustum::ContainsCube(CubeT<float> box, Matrix m) const {
    Vector corners[8];
    Corners(box, corners);
    // Moving the eight corners instead of the box lets a rotated box be tested as rotated.
    m.ProcessPoints(corners, 8);
    return CubeIn(mEntry, 6, corners);
}

bool ViewFrustum::ContainsPointISO(Vector p) const { return PointIn(mEntry, 4, p, 0.0f); }

bool ViewFrustum::ContainsSphereISO(Vector centre, float radius) const { return PointIn(mEntry, 4, centre, -radius); }

bool ViewFrustum::ContainsCubeISO(CubeT<float> box) const {
    Vector corners[8];
    Corners(box, corners);
    return CubeIn(mEntry, 4, corners);
}
