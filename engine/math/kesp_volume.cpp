/*
 * Builds sets of planes from a box, a cylinder or a triangle, moves points onto the nearest plane
 * of a set, and clips lines to boxes. The builders fill the volume's own array, which the clamps
 * then read. Line clipping works in cube space on a temporary box volume; with a matrix, the line
 * goes in through the inverse and cut ends come back through the matrix.
 */
#include "engine/math/kesp_volume.h"

#include <cfloat>
#include <cmath>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"

namespace {

// A zero vector stays zero instead of being divided by its length, so a degenerate face gets a
// zero normal.
Vector VolumeUnit(const Vector& v) {
    float len = v.Length();
    if (len == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    return v / len;
}

// With a unit normal, normal.Dot(p) + d is the signed distance, positive on the side the normal
// points to. Point (5, 0, 0) and normal (-1, 0, 0) give d = 5, so p = (3, 0, 0) is at distance 2.
Plane MakePlane(const Vector& point, const Vector& normal) { return Plane{point, normal, -normal.Dot(point)}; }

// Clamped onto the nearest of the given planes.
template <class Next>
Vector Clamp(const Vector& p, Next next) {
    float best = FLT_MAX;
    Vector result = p;
    const Plane* plane;
    while ((plane = next()) != nullptr) {
        float dist = plane->normal.Dot(p) + plane->d;
        // Distances compare by size alone, so a point behind a plane is also pulled onto it. The
        // first plane wins a tie, and with no plane p returns unchanged.
        if (std::fabs(dist) < best) {
            result = p - plane->normal * dist;
            best = std::fabs(dist);
        }
    }
    return result;
}

}  // namespace

void Volume::FromCube(CubeT<float> box, Matrix m) {
    GuaranteeSize(6, false);
    if (mSize < 6) return;  // a locked, smaller array
    // Bits 0, 1 and 2 of the corner number choose the far side on x, y and z: corner 5 is far x,
    // near y, far z.
    auto corner = [&](int i) {
        return Vector((i & 1) ? box.x + box.width : box.x, (i & 2) ? box.y + box.height : box.y,
                      (i & 4) ? box.z + box.depth : box.z);
    };
    // Corners of each face, and its inward normal.
    const int faces[6][4] = {{1, 3, 5, 7}, {0, 2, 4, 6}, {2, 3, 6, 7}, {0, 1, 4, 5}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    const Vector normals[6] = {Vector(-1, 0, 0), Vector(1, 0, 0), Vector(0, -1, 0),
                               Vector(0, 1, 0),  Vector(0, 0, 1), Vector(0, 0, -1)};
    // The upper 3x3 part with unit columns.
    float turn[3][3];
    // Dividing by the column lengths takes uniform scale out of the normals; a zero column stays
    // zero.
    for (int c = 0; c < 3; ++c) {
        const auto& M = m.mData.m;
        float len = std::sqrt((M[0][c] * M[0][c] + M[1][c] * M[1][c]) + M[2][c] * M[2][c]);
        for (int r = 0; r < 3; ++r) turn[r][c] = len != 0.0f ? M[r][c] / len : 0.0f;
    }
    for (int k = 0; k < 6; ++k) {
        // The mean of the four corners lies on the face and becomes the plane's point: a box from
        // 0 to 2 on each axis gives (2, 1, 1) for the first face.
        Vector centre = ((corner(faces[k][0]) + corner(faces[k][1])) + corner(faces[k][2])) + corner(faces[k][3]);
        centre = centre / 4.0f;
        m.ProcessPoints(&centre, 1);
        const Vector& n = normals[k];
        Vector turned((n.x * turn[0][0] + n.y * turn[1][0]) + n.z * turn[2][0],
                      (n.x * turn[0][1] + n.y * turn[1][1]) + n.z * turn[2][1],
                      (n.x * turn[0][2] + n.y * turn[1][2]) + n.z * turn[2][2]);
        mData[k] = MakePlane(centre, VolumeUnit(VolumeUnit(turned)));
    }
}

void Volume::FromInfiniteCylinder(Vector axisPoint, Vector axisDir, float radius, int sides) {
    // The angles 0, step, 2 step, ... summed in float while below 360 and
    // while the sum still grows; no sides give the one angle 0.
    const float step = sides > 0 ? 360.0f / static_cast<float>(sides) : 0.0f;
    // Without the growth test, a step too small to change the float sum would loop forever.
    auto next = [&](float angle, float& sum) {
        sum = angle + step;
        return sides > 0 && sum < 360.0f && sum > angle;
    };
    int count = 1;
    // Four sides give step 90: 90, 180 and 270 are counted, 360 is not, so count ends at 4.
    for (float angle = 0.0f, sum; next(angle, sum); angle = sum) ++count;

    // Sized once: the array grows by exactly one element per append.
    Array<Vector> offsets;
    offsets.ForceSize(count);
    float angle = 0.0f;
    for (int k = 0; k < count; ++k) {
        offsets.mData[k] = Vector(gMath.AngleToVector(angle), 0.0f);
        // Must repeat the additions of the counting loop, so that both passes see the same angles.
        angle = angle + step;
    }
    Matrix turn;
    turn.VectorToVector(Vector(0.0f, 0.0f, 1.0f), axisDir, true);
    turn.ProcessPoints(offsets.mData, offsets.mSize);
    GuaranteeSize(count, false);
    // A locked, shorter array gets as many planes as fit.
    int n = count < mSize ? count : mSize;
    for (int k = 0; k < n; ++k) {
        Vector o = offsets.mData[k];
        mData[k] = MakePlane(axisPoint + o * radius, VolumeUnit(-o));
    }
}

void Volume::FromTriangle(Triangle3D t) {
    GuaranteeSize(3, false);
    if (mSize < 3) return;
    Vector centroid = (t.a + t.b + t.c) / 3.0f;
    const Vector* edges[3][2] = {{&t.a, &t.b}, {&t.b, &t.c}, {&t.c, &t.a}};
    for (int k = 0; k < 3; ++k) {
        // The foot of the centroid on the edge line gives an inward normal lying in the triangle's
        // plane, so the volume is unbounded across that plane.
        Vector f = Math::ClosestPointOnInfiniteLine(centroid, *edges[k][0], *edges[k][1]);
        mData[k] = MakePlane(f, VolumeUnit(VolumeUnit(centroid - f)));
    }
}

void Volume::FromTriangle(Triangle3D t, Triangle3D offsets) {
    GuaranteeSize(3, false);
    if (mSize < 3) return;
    const Vector* corners[3] = {&t.a, &t.b, &t.c};
    const Vector* moves[3] = {&offsets.a, &offsets.b, &offsets.c};
    for (int k = 0; k < 3; ++k) {
        int j = (k + 1) % 3;
        Vector p1 = *corners[k];
        Vector p2 = p1 + *moves[k];
        Vector p3 = *corners[j] + *moves[j];
        // The side plane runs through a corner, its moved copy and the next corner's moved copy.
        // With equal offsets, reversing them flips the normal.
        Vector normal = VolumeUnit(Math::Cross(p3 - p1, p2 - p1));
        mData[k] = MakePlane((p1 + p2 + p3) / 3.0f, normal);
    }
}

Vector Volume::ClampInsideToEdge(Vector p) {
    int i = 0;
    return Clamp(p, [&]() -> const Plane* { return i < mSize ? &mData[i++] : nullptr; });
}

Vector Volume::ClampInsideToEdge(Vector p, Array<char>& indexes) {
    int i = 0;
    return Clamp(p, [&]() -> const Plane* {
        while (i < indexes.mSize) {
            // Indexes outside the array are skipped; if none is usable, the point comes back
            // unchanged.
            int k = indexes.mData[i++];
            if (k >= 0 && k < mSize) return &mData[k];
        }
        return nullptr;
    });
}

// ---------------------------------------------------------------------------
// Math::ClipLineToCube

namespace {

enum class ClipResult { Inside, Missed, Cut };

// The result is in cube space; how tells the matrix overload whether it needs mapping back.
Line3D ClipInCubeSpace(Vector a, Vector b, const CubeT<float>& cube, ClipResult* how) {
    bool aIn = cube.ContainsPoint(a), bIn = cube.ContainsPoint(b);
    *how = ClipResult::Inside;
    if (aIn && bIn) return Line3D(a, b);
    Vector lo(cube.x, cube.y, cube.z);
    Vector hi(cube.x + cube.width, cube.y + cube.height, cube.z + cube.depth);
    *how = ClipResult::Missed;
    if (!Math3D::DoesLineIntersectCube(a, b, lo, hi, nullptr)) return Line3D(a, a);
    *how = ClipResult::Cut;
    Volume volume;
    volume.FromCube(cube, Matrix());
    Vector ends[2] = {a, b};
    Vector found[2];
    float best[2] = {FLT_MAX, FLT_MAX};
    // A distance of 0 pins an end that is already inside, since no crossing can be strictly
    // nearer.
    if (aIn) {
        found[0] = a;
        best[0] = 0.0f;
    }
    if (bIn) {
        found[1] = b;
        best[1] = 0.0f;
    }
    Vector d = b - a;
    for (int k = 0; k < volume.mSize; ++k) {
        const Plane& P = volume.mData[k];
        float den = d.Dot(P.normal);
        float num = (a - P.point).Dot(P.normal);
        Vector X;
        // A line nearly parallel to the plane would divide by almost zero.
        if (static_cast<double>(std::fabs(den)) >= 1e-8)
            X = a + d * (-num / den);
        else if (num == 0.0f)
            X = P.point;
        else
            continue;
        bool within = true;
        for (int q = 0; q < volume.mSize && within; ++q) {
            const Plane& Q = volume.mData[q];
            // Normals point inward, so this measures how far X lies outside Q; the slack of 0.005
            // absorbs rounding.
            within = (Q.point - X).Dot(Q.normal) <= 0.005f;
        }
        if (!within) continue;
        // Each end takes its nearest accepted crossing. For a cube from 0 to 10 and a line from
        // (-5, 5, 5) to (15, 5, 5), a gets (0, 5, 5) at squared distance 25 rather than (10, 5, 5)
        // at 225.
        for (int e = 0; e < 2; ++e) {
            float dist = (X - ends[e]).LengthSquared();
            if (dist < best[e]) {
                found[e] = X;
                best[e] = dist;
            }
        }
    }
    return Line3D(found[0], found[1]);
}

}  // namespace

Line3D Math::ClipLineToCube(Line3D line, CubeT<float> cube) {
    ClipResult how;
    return ClipInCubeSpace(line.a, line.b, cube, &how);
}

Line3D Math::ClipLineToCube(Line3D line, CubeT<float> cube, Matrix m) {
    Matrix inverse = m;
    inverse.Invert();
    Vector a = line.a, b = line.b;
    inverse.ProcessPoints(&a, 1);
    inverse.ProcessPoints(&b, 1);
    ClipResult how;
    Line3D clipped = ClipInCubeSpace(a, b, cube, &how);
    // The early answers are the caller's own points, untransformed.
    if (how == ClipResult::Inside) return line;
    if (how == ClipResult::Missed) return Line3D(line.a, line.a);
    // An end that was inside also makes this round trip, so it can differ from the caller's point
    // by rounding.
    m.ProcessPoints(&clipped.a, 1);
    m.ProcessPoints(&clipped.b, 1);
    return clipped;
}
