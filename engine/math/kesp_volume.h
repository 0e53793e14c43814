#pragma once
// Volume: a convex region as a list of planes. The builders grow the list to
// at least the planes they write and overwrite from plane 0; planes beyond
// those keep what they held. Normals face into the region, except for the
// extruded triangle, whose normals follow its winding.

#include "engine/foundation/containers.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_line3d.h"
#include "engine/math/kesp_plane.h"
#include "engine/math/kesp_point.h"

class Matrix;

class Volume : public Array<Plane> {
public:
    // Planes 0 to 5: faces x + w, x, y + h, y, z, z + d, moved by m.
    void FromCube(CubeT<float> box, Matrix m);
    // One plane per side, tangent to the cylinder. The angles are summed in
    // float while below 360, so some counts give one more plane; a count
    // below 1 gives one plane.
    void FromInfiniteCylinder(Vector axisPoint, Vector axisDir, float radius, int sides);
    // Planes 0 to 2 through the edges ab, bc, ca, normals toward the centroid.
    void FromTriangle(Triangle3D t);
    // Planes 0 to 2: the side faces of t extruded by the corner offsets.
    void FromTriangle(Triangle3D t, Triangle3D offsets);
    // p moved onto the nearest plane (ties keep the earlier); p itself
    // without planes.
    Vector ClampInsideToEdge(Vector p);
    // The same over the listed planes in list order; indexes that name no
    // plane are skipped.
    Vector ClampInsideToEdge(Vector p, Array<char>& indexes);
};
