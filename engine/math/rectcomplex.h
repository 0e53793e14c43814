#pragma once
// RectComplex: an area of the plane made of rectangles. Add keeps the list
// free of overlaps; Subtract cuts rectangles away in whole units; Consolidate
// merges neighbours into fewer, larger rectangles; CalculatePerimeter builds
// the outline (corners and edges with outward normals).
//
// The area owns its rectangles: each is a separate heap KespRect made by the
// area and deleted when it leaves it. Pieces made by Subtract have integer
// coordinates; rectangles added whole keep their own.

#include "engine/foundation/containers.h"
#include "engine/math/kesp_rect.h"

class RectComplex {
public:
    // One corner of the outline. The flags name the directions in which the
    // outline's two edges leave the corner (y grows downwards: up is towards
    // smaller y); edge building clears them as it uses them.
    struct PerimeterCorner {
        KespPoint mPosition;
        bool mDown = false;
        bool mUp = false;
        bool mLeft = false;
        bool mRight = false;
        bool mInner = false;  // a concave corner
    };

    // The outline. The corner lists are parallel (index k is the same corner
    // in each), and so are the edge lists. Every list owns its records.
    struct PerimeterData {
        PointerList<PerimeterCorner*> mCorners;
        PointerList<KespPoint*> mCornerPoints;
        PointerList<KespPoint*> mCornerNormals;  // diagonal, components +-0.707107
        PointerList<KespLine*> mEdgeEndNormals;  // the normals of each edge's end corners
        PointerList<KespLine*> mEdges;           // horizontal or vertical
        PointerList<KespPoint*> mEdgeNormals;    // (0, -1), (0, 1), (-1, 0) or (1, 0)

        PerimeterData() = default;
        ~PerimeterData();
        PerimeterData(const PerimeterData&) = delete;
        PerimeterData& operator=(const PerimeterData&) = delete;
    };

    // The most positions one Subtract may examine.
    static constexpr int kMaxSubtractSteps = 5000;

    RectComplex() = default;
    // One rectangle when its width and height are both not 0 (NaN is not 0);
    // otherwise empty. No splitting.
    RectComplex(float x, float y, float w, float h);
    explicit RectComplex(KespRect r) : RectComplex(r.x, r.y, r.w, r.h) {}
    // Add of each of other's rectangles in list order.
    RectComplex(const RectComplex& other);
    RectComplex& operator=(const RectComplex& other);
    virtual ~RectComplex();

    // Deletes every rectangle and the perimeter data.
    void Reset();

    // Adds the part of the rectangle that the area does not cover yet. Nothing
    // happens when w or h is 0. False when a cut ran out of steps; the area is
    // then unchanged.
    bool Add(float x, float y, float w, float h);
    bool Add(const RectComplex& other);
    // Appends the rectangle unchanged, without any test.
    void AppendRect(float x, float y, float w, float h);
    // Appends copies of other's rectangles as they are, without cutting.
    void AppendAll(const RectComplex& other);
    // Applies op to each of other's rectangles in order (to a copy when other is this).
    bool ApplyEach(const RectComplex& other, bool (RectComplex::*op)(float, float, float, float));
    // Cuts the rectangle out of the area, in whole units. Nothing happens when
    // w or h is 0 or the area is empty. A cut that needs more than
    // kMaxSubtractSteps steps is abandoned: the console gets
    // "Too many rectangles? (5000+)", the area is left as it was and the
    // result is false.
    bool Subtract(float x, float y, float w, float h);
    bool Subtract(const RectComplex& other);
    // Merges rectangles into fewer: four-way merges, pairwise merges until
    // none is left, then removal of covered rectangles.
    void Consolidate();
    void Move(float dx, float dy);

    // Half-open containment by some rectangle, tried in list order.
    bool ContainsPoint(float px, float py) const;
    // Strict overlap with some rectangle.
    bool Intersects(const KespRect& r) const;
    bool Intersects(const RectComplex& other) const;
    // 0 plus w * h of each rectangle, in list order.
    float GetArea() const;
    // Least x / y and greatest x + w / y + h; 0 for an empty area.
    float GetMinX() const;
    float GetMinY() const;
    float GetMaxX() const;
    float GetMaxY() const;

    int GetCount() const { return mRects.mCount; }
    const KespRect& GetRect(int i) const { return *mRects.mItems[i]; }

    // Rebuilds the outline; d is the probe distance, a positive number below
    // the smallest rectangle side.
    void CalculatePerimeter(float d);
    // Adds a corner at p to the three lists when the probes at the four
    // diagonals show a convex (one inside) or concave (three inside) corner.
    void BuildPerimeterCorner(PointerList<PerimeterCorner*>* corners, PointerList<KespPoint*>* cornerPoints,
                              PointerList<KespPoint*>* cornerNormals, KespPoint p, float d) const;
    // Corner i's inner flag; false without perimeter data or for an invalid i.
    bool IsInnerCorner(int i) const;
    // False only when both corners found at the ends of edge i are inner;
    // false without perimeter data, for an invalid i, or with fewer than two
    // such corners.
    bool IsInnerLine(int i) const;

    PointerList<KespRect*> mRects;
    PerimeterData* mPerimeter = nullptr;

private:
    void DeletePerimeter();
    void ConsolidateFourWay();
    bool ConsolidatePairs();
    void RemoveCovered();
};
