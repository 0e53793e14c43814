#pragma once
// Poly: a polygon in the plane. The ring is kept twice: the base points as
// supplied and the placed points as the last transform left them. An
// optional list of pieces (triangles or convex pieces) addresses the placed
// points by index, so a split made once follows every later transform.
//
// Vertex i has the previous vertex i - 1 (count - 1 for vertex 0); edge i runs
// from the previous vertex to vertex i, and every loop over the edges starts
// with the closing edge. y grows downwards, so a positive cross product
// (b - a) x (c - b) is a clockwise turn on the screen.
//
// Nothing here reports errors: degenerate input gives defined values.

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Matrix;

class Poly {
public:
    // One piece: vertex numbers into the owner's placed points.
    struct SubPoly {
        KespPoint* mPoints = nullptr;  // the owner's placed points, not owned
        int* mIndices = nullptr;       // owned
        int mCount = 0;

        SubPoly() = default;
        SubPoly(const SubPoly&) = delete;
        SubPoly& operator=(const SubPoly&) = delete;
        ~SubPoly() { delete[] mIndices; }

        // Separating-axis test of the two pieces (plain edge normals).
        bool Intersects(SubPoly* other);
        // This piece moving by v against the other standing still.
        bool WillIntersect(SubPoly* other, KespPoint v);
    };

    // The pieces in the order they were made.
    struct SubPolyList {
        SubPoly** mItems = nullptr;  // owned, each piece owned
        Poly* mOwner = nullptr;
        int mCount = 0;
        int mCapacity = 0;

        explicit SubPolyList(Poly* owner) : mOwner(owner) {}
        SubPolyList(const SubPolyList&) = delete;
        SubPolyList& operator=(const SubPolyList&) = delete;
        ~SubPolyList() { Clear(); }

        // Appends; a full list first grows to 2 * count + 3 slots.
        void operator+=(SubPoly* piece);
        // n slots, keeping the first min(n, capacity) entries.
        void Size(int n);
        // Exactly count slots.
        void Tidy();
        // Deletes every piece and the slots.
        void Clear();

        // A piece of this list meets a piece of the other (this list outside).
        bool Intersects(SubPolyList* other);
        bool WillIntersect(SubPolyList* other, KespPoint v);
    };

    KespPoint* mBasePoints = nullptr;
    KespPoint* mPoints = nullptr;                // placed points, same capacity as the base points
    KespRect mBounds{0.0f, 0.0f, -1.0f, -1.0f};  // cache; invalid while its width is negative
    KespPoint mPivot;
    KespPoint mPosition;
    KespPoint mOffset;
    SubPolyList* mSubPolys = nullptr;
    int mCapacity = 0;
    int mCount = 0;

    Poly() = default;
    Poly(const Poly&) = delete;
    Poly& operator=(const Poly&) = delete;
    ~Poly() { Clear(); }

    // ---- building the ring ----
    void AddPoint(float x, float y);
    void AddPoint(KespPoint p) { AddPoint(p.x, p.y); }
    // Nothing when a placed point equals (x, y) exactly.
    void AddUniquePoint(float x, float y);
    // Both arrays to n points (never below count), zero-filled past the kept ones.
    void Size(int n);
    void Tidy();
    // Frees the points and the pieces; bounds cache, pivot and position stay.
    void Clear();
    // n points on a circle from angle 0 (up), clockwise on the screen; n < 1
    // leaves the polygon empty.
    void MakeRegular(KespPoint centre, int n, float radius);
    // Reverses the base points; the placed points wait for the next transform.
    void ReverseDirection();

    // ---- placing ----
    void Transform(const Matrix& m);
    void Transform(KespPoint p, float degrees, float scale);
    void Translate(float dx, float dy);
    // Moves each point by amount away from centre (a point on it stays).
    void Inflate(KespPoint centre, float amount);
    KespPoint Center();
    void CenterAt(KespPoint p);

    // ---- bounds and measures (placed points unless said) ----
    KespRect GetBoundingRect();
    float GetBoundingRadius();
    KespRect GetBoundingBox();
    // Area centroid of the base ring plus the offset; a ring of zero area
    // gives the mean of its base points plus the offset.
    KespPoint GetCentroid();
    float GetArea();
    // Polar second moment of area about the origin.
    float GetInertia();

    // ---- shape tests ----
    // (b - a) x (c - b) >= 0.
    static bool IsClockwise(KespPoint a, KespPoint b, KespPoint c);
    bool IsClockwise();
    bool IsConvex();
    bool IsSimple();

    // ---- point, segment and ellipse tests ----
    // Even-odd crossing rule on the placed ring.
    bool Intersects(float x, float y);
    bool Intersects(KespLine l);
    bool Intersects(KespPoint centre, KespPoint radii);
    // The closed segments ab and cd share a point.
    static bool SegmentsIntersect(KespPoint a, KespPoint b, KespPoint c, KespPoint d);

    // ---- overlap tests ----
    // Intervals (min, max) of a point set on an axis; a velocity widens them.
    // No points give (0, 0).
    KespPoint FindInterval(KespPoint axis);
    KespPoint FindInterval(KespPoint axis, KespPoint velocity);
    static KespPoint FindInterval(SubPoly* piece, KespPoint axis);
    static KespPoint FindInterval(SubPoly* piece, KespPoint axis, KespPoint velocity);
    static KespPoint FindInterval(KespPoint* points, int n, KespPoint axis);
    static KespPoint FindInterval(KespPoint* points, int n, KespPoint axis, KespPoint velocity);

    bool Intersects(Poly* other);
    bool Intersects(SubPoly* piece);
    bool Intersects(SubPolyList* list);
    // The placed ring against the rectangle (x, y)-(x + w, y + h).
    bool Intersects(float x, float y, float w, float h);

    bool WillIntersect(Poly* other, KespPoint moveA, KespPoint moveB);
    bool WillIntersect(SubPoly* piece, KespPoint v);
    bool WillIntersect(SubPolyList* list, KespPoint v);
    // Whole rings only; on true a non-null push gets the shortest separating push.
    bool WillIntersect(Poly* other, KespPoint* push, KespPoint moveA, KespPoint moveB);

    // ---- triangulation and decomposition ----
    void Triangulate();
    // Three vertex numbers per piece; empty without pieces or past 32767 points.
    void Triangulate(Array<short>& out);
    void Untriangulate();
    // Piece k's first three placed points or indices; nothing is written for
    // a missing piece or one of fewer than three indices.
    void GetTriangle(int k, KespPoint* a, KespPoint* b, KespPoint* c);
    void GetTriangleIndexes(int k, int& a, int& b, int& c);
    void Decompose();
    bool IsEar(int* ring, int m, int i);
    static bool TriangleContainsPoint(KespPoint a, KespPoint b, KespPoint c, KespPoint p);
    bool Diagonal(int i, int j);

    // ---- debug drawing through the host's graphics ----
    void Draw();

private:
    void InvalidateBounds() { mBounds = KespRect(0.0f, 0.0f, -1.0f, -1.0f); }
    void RepointPieces();
    KespPoint* BoundsPoints() { return mPoints ? mPoints : mBasePoints; }
};
