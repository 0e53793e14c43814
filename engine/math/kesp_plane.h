#pragma once
// Plane: a point on the plane, its unit normal and d = -(normal . point).
// The signed distance of x is normal . x + d, positive on the side the
// normal points to. Builders of planes normalise the normal and set d; the
// operations here do not check it.
//
// The plane's own frame puts the plane at z = 0: Planify turns by the
// rotation R that takes the normal onto +z (after moving the point to the
// origin), UnPlanify by R' that takes +z onto the normal. Vectors are turned
// as row vectors through all four matrix rows, sums left to right; R and R'
// are rebuilt on every call (once per call for the array forms).
//
// The crossings of segments, rays and lines with a plane are Math's
// (DoesLineIntersectPlane and its forms); the 2D cut is KespLine::Clip and
// the matrix into the plane's 2D space Matrix::Planify.

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"

struct Plane {
    Vector point;
    Vector normal;
    float d = 0.0f;

    // Same facing: n . n' >= 1 - 2^-20 and |n' . point + d'| <= tol.
    bool IsSame(const Plane& other, float tol) const;
    // Parallel either way: |n . n'| >= 1 - 2^-20, and the signed distance of
    // this plane's point from the other, n' . point + d', is <= tol.
    bool IsCoplanar(const Plane& other, float tol) const;
    // Facing away: n . n' < -1 + 2^-20 and |n' . point + d'| <= tol.
    bool IsOpposite(const Plane& other, float tol) const;

    // (v - point) turned by R: z is the height above the plane.
    Vector Planify(Vector v) const;
    // v turned by R (directions).
    Vector PlanifyN(Vector v) const;
    // v turned by R', plus point.
    Vector UnPlanify(Vector v) const;
    // v turned by R'.
    Vector UnPlanifyN(Vector v) const;

    // In place; a count <= 0 does nothing.
    void Planify(Array<Vector>& a) const;
    void Planify(Vector* v, int count) const;
    void UnPlanify(Array<Vector>& a) const;
    void UnPlanify(Vector* v, int count) const;
    // out takes exactly in's size; out[i] is the x and y of Planify(in[i]),
    // each snapped to a multiple of grid (halves away from zero) unless grid
    // is 0.
    void Planify(Array<Vector>& in, Array<KespPoint>& out, float grid) const;
    // out is emptied and sized to in's size; out[i] is UnPlanify of
    // (in[i].x, in[i].y, 0) with z always 0.
    void UnPlanify(Array<KespPoint>& in, Array<Vector>& out) const;

    // v without its component along the normal (a direction in the plane).
    Vector ProjectOnto(Vector v) const;
    // Two unit vectors in the plane, v a quarter turn from u about the
    // normal. Always true.
    bool GetSurfaceVectors(Vector& u, Vector& v) const;
};
