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
class String;
struct Plane;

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
};

// The empty companion of Math for the 3D routines.
class Math3D {
public:
    void Go() {}
    static float DistanceSquared(const Vector& a, const Vector& b);
};

extern Math gMath;
extern Math3D gMath3D;

// (p1.x - p3.x)*(p2.y - p3.y) - (p2.x - p3.x)*(p1.y - p3.y).
float GeoSign(KespPoint* p1, KespPoint* p2, KespPoint* p3);
// The same with the x and y of the two vectors.
float GeoSign2D(KespPoint* p1, Vector* p2, Vector* p3);
// gMath.DoesLineIntersectAABB.
bool DoesLineIntersectAABB(AABBRect box, KespPoint a, KespPoint b);

constexpr Math::Math()
    : mTiny(0.0f),
      mEpsilon(0.0f),
      mPi(0.0f),
      mSqrt2(std::bit_cast<float>(0x3FB504F7u)),
      mNeighbors9{},
      mNeighbors8{},
      mNeighbors4{},
      mNeighbors27{} {}
