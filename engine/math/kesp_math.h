#pragma once
// Math: the engine's geometry routines and constants, one instance gMath.
//
// Angles are degrees. Angle 0 points up (towards negative y) and angles grow
// clockwise on the screen; the direction of angle a is (sin r, -cos r) with
// r = (mPi * a) / 180 in single precision, product first. Every sine, cosine
// and arc tangent that reaches game state is correctly rounded (crmath.h).
//
// Before Go runs only mSqrt2 is set; Go fills in the rest and sets
// gPrettyCloseNumber.

#include <bit>
#include <cstdint>

#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class KespRandom;
class Matrix;
class String;
struct Line3D;
struct Plane;
struct Triangle3D;
struct Vertex2D;
template <class T>
class Array;
template <class T>
struct CubeT;

// Below this two coordinates count as the same point (2^-20 after Math::Go).
extern float gPrettyCloseNumber;

class Math {
public:
    float mTiny;               // 2^-20
    float mEpsilon;            // 0.0001
    float mPi;                 // 0x40490FDA, one ulp below the float nearest to pi
    float mSqrt2;              // 0x3FB504F7
    IPoint mNeighbors9[9];     // 3x3 block, rows from the top, each from the left
    IPoint mNeighbors8[8];     // the same without the centre
    IPoint mNeighbors4[4];     // up, left, right, down
    IVector mNeighbors27[27];  // x fastest, then y, then z; index 13 is the centre

    constexpr Math();

    // ---- start-up and thresholds ----
    void Go();
    static void SetPrettyCloseThreshold(float t);
    // printf-formatted into 2048 bytes (longer text is cut), one console line.
    static void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // ---- integers ----
    // Smallest power of two >= n; 1 for n <= 1; 2^30 for n above 2^30.
    static int NearestPowerOfTwo(int n);
    static bool IsPowerOfTwo(int n);
    // Index of the lowest set bit; -1 for 0.
    static int GetBitPos(unsigned int v);
    static int Clip(int v, int lo, int hi);
    // Into [lo, hi] by whole spans (hi itself is a possible result). With
    // hi <= lo, v is returned unchanged.
    static int Wrap(int v, int lo, int hi);
    static float Wrap(float v, float lo, float hi);

    // ---- distances and vector basics ----
    static float Distance(float x1, float y1, float x2, float y2);
    static float Distance(float x1, float y1, float z1, float x2, float y2, float z2);
    static float Distance(const KespPoint& a, const KespPoint& b) { return Distance(a.x, a.y, b.x, b.y); }
    static float Dot(const Vector& a, const Vector& b);
    static Vector Cross(const Vector& a, const Vector& b);

    // ---- angles and directions ----
    // (sin r, -cos r).
    KespPoint AngleToVector(float degrees) const;
    KespPoint AngleToVector(int degrees) const { return AngleToVector(static_cast<float>(degrees)); }
    // A random angle from rnd (gRand when null).
    KespPoint AngleToVector(KespRandom* rnd) const;
    KespPoint Rotate2D(KespPoint p, KespPoint centre, float degrees) const;
    // Into [0, 360].
    static float NormalizeAngle(float degrees);
    // +1, -1 or 0: the shorter way from current to target.
    static float GetBestRotation(float current, float target);
    static bool CrossTheshold(float from, float to, float t);
    static float GetDistanceBetweenAngles(float a, float b);
    float GetDifferenceBetweenAngles(float from, float to) const;

    // ---- random points ----
    KespPoint GetRandomPoint(float radius) const;
    static KespPoint RandomPointOnLine(KespPoint& a, KespPoint& b);
    static KespPoint RandomPointInRect(KespRect r, KespRandom& rnd);

    // ---- noise ----
    static float PerlinNoise(float x, float y);

    // ---- circles and ellipses ----
    static bool CircleIntersectCircle(KespPoint p1, float r1, KespPoint p2, float r2);
    static bool EllipseIntersect(KespPoint c1, KespPoint r1, KespPoint c2, KespPoint r2);
    static bool IsCircleInsideCircle(KespPoint c1, float r1, KespPoint c2, float r2);
    static bool EllipseIntersectLine(KespPoint centre, KespPoint radii, KespPoint p1, KespPoint p2);
    static bool EllipseIntersectQuad(KespPoint centre, KespPoint radii, QuadT<KespPoint>& q);
    static bool CircleIntersectTriangle(KespPoint c, float r, KespPoint a, KespPoint b, KespPoint cc);
    static bool CollideCircleCircle(KespPoint p1, float r1, KespPoint move, KespPoint p2, float r2, KespPoint* out);
    static bool GetLowestRoot(float a, float b, float c, float maxR, float* root);

    // ---- orientation and triangles ----
    static bool IsCCW(KespPoint& a, KespPoint& b, KespPoint& c);
    static bool IsPointInTriangle(KespPoint p, KespPoint a, KespPoint b, KespPoint c);
    static bool IsPointInTriangle(KespPoint* p, KespPoint* a, KespPoint* b, KespPoint* c);
    static bool IsPointInTriangle(KespPoint p, Vector* a, Vector* b, Vector* c);
    static bool IsPointInTrianglePrecise(KespPoint p, KespPoint a, KespPoint b, KespPoint c, float eps);
    static bool IsPointInQuad(KespPoint p, QuadT<KespPoint>& q);
    static bool IsTriangleDegenerate(KespPoint a, KespPoint b, KespPoint c);
    static bool IsTriangleLinear(KespPoint a, KespPoint b, KespPoint c, float tol);

    // ---- lines and segments ----
    static bool DoesLineIntersectLine(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2);
    static bool GetLineIntersection(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2, KespPoint* out);
    static bool GetInfiniteLineIntersection(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2, KespPoint* out);
    static KespPoint ClosestPointOnLine(KespPoint& p, KespPoint& a, KespPoint& b);
    static KespPoint GetClosestPointOnLine(KespPoint p, KespPoint a, KespPoint b);
    static float GetClosestPointOnLinePercent(KespPoint p, KespPoint a, KespPoint b);
    static KespPoint ClosestPointOnInfiniteLine(KespPoint& p, KespPoint& a, KespPoint& b);
    static float DistanceToLineSquared(KespPoint p, KespPoint a, KespPoint b);
    static float DistanceToLine(KespPoint p, KespPoint a, KespPoint b);
    static KespPoint GetClosestPointOnTriangle(KespPoint p, KespPoint a, KespPoint b, KespPoint c);

    // ---- segments against boxes and shapes (inclusive) ----
    static bool DoesLineIntersectRectangle(KespRect r, KespPoint p1, KespPoint p2);
    static bool DoesLineIntersectAABB(AABBRect box, KespPoint p1, KespPoint p2);
    static KespLine ClipLineToRectangle(KespLine line, KespRect r);
    static bool DoesLineIntersectTriangle(KespPoint l1, KespPoint l2, KespPoint a, KespPoint b, KespPoint c);
    static bool DoesLineIntersectQuad(KespPoint l1, KespPoint l2, QuadT<KespPoint> q);
    static bool RectangleIntersectQuad(KespRect r, QuadT<KespPoint>& q);

    // ---- segments, rays and lines against a plane ----
    // d = b - a, den = d . n, num = (a - point) . n. With |den| >= 1e-8 the
    // crossing is at t = -num / den: the segment form needs 0 <= t <= 1, the
    // ray form t >= 0, the line form nothing; hit (when given) gets a + d t.
    // Parallel: true with hit = the plane's point when a lies in the plane,
    // else false. hit is untouched on false.
    static bool DoesLineIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit);
    static bool DoesRayIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit);
    static bool DoesInfiniteLineIntersectPlane(Vector a, Vector b, Plane pl, Vector* hit);
    // The segment form in double precision.
    static bool DoesLineIntersectPlane(DVector a, DVector b, Plane pl, DVector* hit);

    // ---- expression evaluator (kesp_eval.cpp) ----
    // The value of an arithmetic text; the caller's token cursor stays.
    static float Eval(String text);

    // ---- angular regions and ranges ----
    bool IsPointInSector(KespPoint centre, float fromDeg, float toDeg, KespPoint p) const;
    bool IsPointInCone(KespPoint apex, KespPoint dir, float halfDeg, KespPoint p) const;
    // Closed ranges [x, y]; touching ranges intersect.
    static bool RangeIntersect(KespPoint r1, KespPoint r2);

    // ---- 3D lines, spheres and boxes (math3d.cpp) ----
    // The segment closest point: a for t < 0 or a zero-length segment, b
    // past the end, else a + (b - a) (t / |b - a|^2), t = (p - a) . (b - a).
    static Vector GetClosestPointOnLine(Vector p, Vector a, Vector b);
    // The same through the unit direction, in double precision.
    static DVector GetClosestPointOnLine(DVector p, DVector a, DVector b);
    // a + u ((p - a) . u), u the unit direction; a when a equals b.
    static Vector ClosestPointOnInfiniteLine(Vector p, Vector a, Vector b);
    // origin + axis ((p - origin) . axis); axis is taken as unit length.
    static Vector ClosestPointToAxis(Vector p, Vector origin, Vector axis);
    // The fraction from a to b, limited to [0, 1]; 0 for a zero length.
    static float GetClosestPointOnLinePercent(Vector p, Vector a, Vector b);
    // The unlimited fraction; 0 for a zero length.
    static float GetClosestPointOnInfiniteLinePercent(Vector p, Vector a, Vector b);
    static double GetClosestPointOnInfiniteLinePercent(DVector p, DVector a, DVector b);
    // Differences in float, the rest in double.
    static double GetClosestPointOnInfiniteLinePercentD(Vector p, Vector a, Vector b);
    // Lines count as meeting only when (b1 - a1) . (dA x dB) is exactly 0.
    // The segment form also needs both fractions in [0, 1].
    static bool GetLineIntersection(Vector a1, Vector a2, Vector b1, Vector b2, Vector* out);
    static bool GetInfiniteLineIntersection(Vector a1, Vector a2, Vector b1, Vector b2, Vector* out);
    // Distance along dir in units of its length; -1 when parallel.
    static float IntersectRayPlane(Vector origin, Vector dir, Vector planePoint, Vector planeNormal);
    // False (t untouched) when parallel.
    static bool IntersectRayPlane(Vector origin, Vector dir, Vector planePoint, Vector planeNormal, float& t);
    // 1 in front (where the normal points), -1 behind, 0 within 0.0005.
    static signed char ClassifyPoint(Vector p, Vector planePoint, Vector planeNormal);
    static bool IsPointInSphere(Vector p, Vector centre, float r);
    static bool DoesLineIntersectSphere(Vector a, Vector b, Vector centre, float r);
    // Distance along the unit dir to the first crossing; -1 when missing.
    static float IntersectRaySphere(Vector origin, Vector dir, Vector centre, float r);
    static bool DoesLineIntersectAABB(AABBCube box, Vector a, Vector b);
    static bool DoesLineIntersectAABB(CubeT<float> cube, Vector a, Vector b);
    // Separating axes of a ray against the box (half extents).
    static bool DoesRayIntersectAABB(AABBCube box, Vector origin, Vector dir);
    static bool DoesRayIntersectAABB(CubeT<float> cube, Vector origin, Vector dir);

    // ---- triangles in space (math3d.cpp) ----
    // (a - viewer) . unit normal > 0.
    static bool IsCCW(Vector a, Vector b, Vector c, Vector viewer);
    // -(b - a) x (c - a), unit length (negative zeros when degenerate).
    static Vector GetFaceNormal(Vector a, Vector b, Vector c);
    static Vector GetFaceNormalUnNormalized(Vector a, Vector b, Vector c);
    // The two shorter sides sum to no more than the longest.
    static bool IsTriangleDegenerate(Vector a, Vector b, Vector c);
    static bool IsTriangleDegenerate(DVector a, DVector b, DVector c);
    // a lies within tol of line b-c, or else b within tol of line c-a.
    static bool IsTriangleLinear(Vector a, Vector b, Vector c, float tol);
    // Sign-bit rule measured along the triangle's plane (-0 is negative).
    static bool IsPointInTriangle(Vector p, Vector a, Vector b, Vector c);
    static bool IsPointInTriangle(DVector p, DVector a, DVector b, DVector c);
    // p when inside by the rule above, else the nearest edge point.
    static Vector GetClosestPointOnTriangle(Vector p, Vector a, Vector b, Vector c);
    // (wc vc + wb vb) + wa va with the area weights of p.
    static Vector InterpolateTriangle(Vector p, Vector a, Vector b, Vector c, Vector va, Vector vb, Vector vc);

    // ---- intersection lists (math3d.cpp); out is emptied first ----
    static bool GetLineCircleIntersections(KespPoint centre, float radius, KespPoint p1, KespPoint p2,
                                           Array<KespPoint>& out);
    static bool GetInfiniteLineCircleIntersections(KespPoint centre, float radius, KespPoint p1, KespPoint p2,
                                                   Array<KespPoint>& out);
    bool GetLineEllipseIntersections(KespPoint centre, KespPoint radii, KespLine segment, Array<KespPoint>& out) const;

    // ---- easing (kesp_ease.cpp) ----
    // Curve 1..12 by the code read as an unsigned byte; other codes give t.
    float Ease(char code, float t) const;

    // ---- clipping to a box (kesp_volume.cpp) ----
    static Line3D ClipLineToCube(Line3D line, CubeT<float> cube);
    // In the box's own space: the ends go through the inverse of m first.
    static Line3D ClipLineToCube(Line3D line, CubeT<float> cube, Matrix m);

    // ---- circles and other formulas (math3d.cpp) ----
    // Collinear points (|N|^2 < 1e-13): the centre is a, radius 0, normal 0,
    // and GetCircleInfo is false without writing.
    static Vector GetCircleCenter(Vector a, Vector b, Vector c);
    static float GetCircleRadius(Vector a, Vector b, Vector c);
    static Vector GetCircleNormal(Vector a, Vector b, Vector c);
    static bool GetCircleInfo(Vector a, Vector b, Vector c, Vector* centre, float* radius, Vector* normal);
    // a when (nearly) collinear.
    static KespPoint GetCircumCenter(KespPoint a, KespPoint b, KespPoint c);
    // Strictly inside, in double precision; either corner order.
    static bool IsPointInCircumCircle(KespPoint a, KespPoint b, KespPoint c, KespPoint p);
    KespPoint GetNextPointAroundEllipseCW(KespPoint p, KespPoint centre, KespPoint radii, float degrees) const;
    static KespPoint MapCircleToSquare(KespPoint p);
    // roots = ((s - b) / 2a, (-b - s) / 2a); untouched when false.
    static bool SolveQuadratic(float a, float b, float c, KespPoint& roots);
    // Fraction along a1-a2 where b1-b2 is crossed; NaN off b1-b2.
    static float GetLineIntersectionPercent(KespPoint a1, KespPoint a2, KespPoint b1, KespPoint b2);
    // Heron's formula (a flat triangle gives 0).
    static float GetTriangleArea(Vector a, Vector b, Vector c);
    static float GetTriangleArea(KespPoint a, KespPoint b, KespPoint c);
};

// The empty companion of Math for the 3D routines.
class Math3D {
public:
    void Go() {}
    static float DistanceSquared(const Vector& a, const Vector& b);

    // ---- lines, spheres and boxes (math3d.cpp) ----
    static float DistanceToLineSquared(Vector p, Vector a, Vector b);
    static float DistanceToLine(Vector p, Vector a, Vector b);
    // NaN when a equals b.
    static float DistanceToInfiniteLineSquared(Vector p, Vector a, Vector b);
    // count points spread over the sphere of the radius (golden angle);
    // out holds trunc(count) points, one more for a fraction.
    static void MakeSphere(float count, float radius, Array<Vector>& out);
    // Strict: a segment touching a face, edge or corner misses.
    static bool DoesLineIntersectCube(Vector a, Vector b, Vector lo, Vector hi, Vector* hit);

    // ---- triangles in space (math3d.cpp) ----
    // Barycentric test without moving p into the plane (the prism).
    static bool IsPointInTriangleVolume(Vector p, Vector a, Vector b, Vector c);
    static bool IsPointInTriangleVolume(DVector p, DVector a, DVector b, DVector c);
    static bool DoesLineIntersectTriangle(Vector l1, Vector l2, Vector a, Vector b, Vector c, Vector* hit);
    static bool DoesLineIntersectTriangle(DVector l1, DVector l2, DVector a, DVector b, DVector c, DVector* hit);
    static Vector ClosestPointOnTriangle(Vector p, Vector a, Vector b, Vector c);
    static DVector ClosestPointOnTriangle(DVector p, DVector a, DVector b, DVector c);
    // The area weights (wa, wb, wc); 0 for a degenerate triangle.
    static Vector GetTriangleInterpolations(Vector p, Vector a, Vector b, Vector c);
    static KespPoint TriangleXYZToUV(Vector p, Vertex2D* tri);
    static KespPoint TriangleXYZToUV(Vector p, Vector a, Vector b, Vector c, KespPoint uva, KespPoint uvb,
                                     KespPoint uvc);
    // (0, 0, 0) when the texture coordinates enclose no area.
    static Vector TriangleUVToXYZ(KespPoint uv, Vertex2D* tri);
    static Vector TriangleUVToXYZ(KespPoint uv, Vector* positions, KespPoint* uvs);

    // ---- intersection lists and closest points (math3d.cpp) ----
    static bool GetLineSphereIntersections(Vector centre, float radius, Vector p1, Vector p2, Array<Vector>& out);
    static bool GetLineCylinderIntersections(Vector axisPoint, Vector axisDir, float radius, Vector p1, Vector p2,
                                             Array<Vector>& out);
    static bool GetLineCubeIntersections(CubeT<float> box, Vector p1, Vector p2, Array<Vector>& out);
    static Line3D ClosestLineLine(Vector p1, Vector p2, Vector q1, Vector q2, float* s, float* t);
    static Vector ClosestPointOnTriangleToLine(Vector a, Vector b, Vector c, Vector p, Vector q);
    static Line3D GetSharedSeam(Triangle3D* first, Triangle3D* second, float tolerance);
    static bool DoesCylinderIntersectTriangle(Vector p1, Vector p2, float radius, Vector a, Vector b, Vector c);
    static bool DoesTriangleIntersectTriangle(Vector a1, Vector b1, Vector c1, Vector a2, Vector b2, Vector c2,
                                              float grow);
    static bool DoesTriangleIntersectCubeQD(Vector a, Vector b, Vector c, CubeT<float> box);
    static float DistanceToCubeSquared(Vector p, CubeT<float> box);
    static bool DoesSphereIntersectRoundedCone(Vector centre, float sphereRadius, Vector a, float ra, Vector b,
                                               float rb);
    static float DistanceToRoundedCone(Vector p, Vector a, float ra, Vector b, float rb);
    static Vector GetPlanarLineIntersection(Plane plane, Vector a1, Vector a2, Vector b1, Vector b2);
    static bool GetSpherePlaneIntersection(Vector centre, float radius, Plane plane, Vector* circleCentre,
                                           float* circleRadius);
    static float GetAngleBetweenVectors(Vector va, Vector vb, Vector axis);
};

extern Math gMath;
extern Math3D gMath3D;

// (p1.x - p3.x)*(p2.y - p3.y) - (p2.x - p3.x)*(p1.y - p3.y).
float GeoSign(KespPoint* p1, KespPoint* p2, KespPoint* p3);
// The same with the x and y of the two vectors.
float GeoSign2D(KespPoint* p1, Vector* p2, Vector* p3);
// gMath.DoesLineIntersectAABB.
bool DoesLineIntersectAABB(AABBRect box, KespPoint a, KespPoint b);
// gMath.DoesLineIntersectAABB and gMath.DoesRayIntersectAABB.
bool DoesLineIntersectAABB(AABBCube box, Vector a, Vector b);
bool DoesRayIntersectAABB(AABBCube box, Vector a, Vector b);

constexpr Math::Math()
    : mTiny(0.0f),
      mEpsilon(0.0f),
      mPi(0.0f),
      mSqrt2(std::bit_cast<float>(0x3FB504F7u)),
      mNeighbors9{},
      mNeighbors8{},
      mNeighbors4{},
      mNeighbors27{} {}
