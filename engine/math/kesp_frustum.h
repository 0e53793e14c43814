#pragma once
// ViewFrustum: the six planes of a combined view-and-projection matrix, and
// whether points, spheres and boxes lie inside. A point is inside a plane
// when a x + b y + c z + d >= 0. The ISO forms test entries 0 to 3 only
// (the x and z planes).

#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_point.h"

class Matrix;

class ViewFrustum {
public:
    struct Entry {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        // Unit vector from the raw normal towards the mean of the six raw
        // normals; no test reads it.
        Vector u;
        float d = 0.0f;
    };
    // 0: x' <= w', 1: -w' <= x', 2: -w' <= z', 3: z' <= w', 4: y' <= w',
    // 5: -w' <= y'.
    Entry mEntry[6];

    // Stored normals have length 1 / scale.
    void FromMatrix(Matrix& m, float scale);

    bool ContainsPoint(Vector p) const;
    bool ContainsSphere(Vector centre, float radius) const;
    // False for an entry outside 0 to 5.
    bool IsSphereBehind(char entry, Vector centre, float radius) const;
    // Some corner inside every plane (a box straddling two planes outside
    // the frustum can pass).
    bool ContainsCube(CubeT<float> box) const;
    // The corners moved by m first.
    bool ContainsCube(CubeT<float> box, Matrix m) const;

    bool ContainsPointISO(Vector p) const;
    bool ContainsSphereISO(Vector centre, float radius) const;
    bool ContainsCubeISO(CubeT<float> box) const;
};
