#pragma once
// CubeT: the axis-aligned box in space, {x, y, z, width, height, depth},
// instantiated for float and int (kesp_cube.cpp).
//
// Rules every member follows:
// - a point is inside when x <= p.x < x + width on every axis (half-open);
// - boxes intersect only when they overlap by more than a face;
// - the box whose six members are all 0 is the null box; a union with a null
//   box on the left is the other operand (a point with size 0); the right
//   operand is not tested, so a union with the null box takes in the origin;
// - corner i adds width to x for bit 0, height to y for bit 1, depth to z
//   for bit 2 (corner 0 the minimum, corner 7 the maximum);
// - faces: 0 z minimum, 1 y minimum, 2 x maximum, 3 y maximum, 4 x minimum,
//   5 z maximum; the z-minimum face centre is the top (CenterTop);
// - sizes are used as they stand; nothing normalises a negative size.
//
// CubeT<int>: operands of another type (float values, Vector, a float box)
// are combined in float with the int members converted (a maximum corner is
// summed in int first), and each result is truncated toward zero when
// stored (NaN stores 0, the int range saturates). Halving a size is integer
// division in Center, GetCenter, CenterX/Y/Z, CenterI, HalfX/Y/ZSize, the
// centre case of Corner and CornerI, GetCenterAt, the other box's centre in
// CenterInto, ExpandPercent, GetScaled and the Maximize family; HalfSize
// gives the float halves. Vector results are floats from the int members.
// Int overflow of large boxes is not guarded.

#include "engine/foundation/containers.h"
#include "engine/math/kesp_plane.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Matrix;

template <class T>
struct CubeT {
    T x = 0;
    T y = 0;
    T z = 0;
    T width = 0;
    T height = 0;
    T depth = 0;

    // ---- construction ----
    CubeT() = default;
    CubeT(int px, int py, int pz, int w, int h, int d) { Resize(px, py, pz, w, h, d); }
    CubeT(float px, float py, float pz, float w, float h, float d) { Resize(px, py, pz, w, h, d); }
    // The size at the origin.
    CubeT(int w, int h, int d) { Size(w, h, d); }
    CubeT(float w, float h, float d) { Size(w, h, d); }
    // Spanned by the points: component-wise minimum, size maximum - minimum.
    CubeT(Vector a, Vector b) { Resize(a, b); }
    CubeT(IVector a, IVector b) { Resize(a, b); }
    CubeT(Vector a, Vector b, Vector c) { Resize(a, b, c); }
    // The cube of side r + r centred on c.
    CubeT(Vector c, float r);
    // The cube of side s centred on c.
    static CubeT MakeBox(Vector c, float s);
    // The box of size (w, h, d) centred on c.
    static CubeT MakeCube(Vector c, float w, float h, float d);

    // ---- setting ----
    void Resize(int px, int py, int pz, int w, int h, int d);
    void Resize(float px, float py, float pz, float w, float h, float d);
    void Resize(Vector a, Vector b);
    void Resize(IVector a, IVector b);
    void Resize(Vector a, Vector b, Vector c);
    void SetSize(int px, int py, int pz, int w, int h, int d) { Resize(px, py, pz, w, h, d); }
    void SetSize(float px, float py, float pz, float w, float h, float d) { Resize(px, py, pz, w, h, d); }
    void Size(int px, int py, int pz, int w, int h, int d) { Resize(px, py, pz, w, h, d); }
    void Size(float px, float py, float pz, float w, float h, float d) { Resize(px, py, pz, w, h, d); }
    // The size only.
    void Size(int w, int h, int d);
    void Size(float w, float h, float d);
    void Size(Vector s) { Size(s.x, s.y, s.z); }
    void Size(IVector s) { Size(s.x, s.y, s.z); }
    // All six members.
    void Size(const CubeT<float>& o) { Resize(o.x, o.y, o.z, o.width, o.height, o.depth); }
    void Size(const CubeT<int>& o) { Resize(o.x, o.y, o.z, o.width, o.height, o.depth); }
    void Size() { *this = CubeT(); }
    void Reset() { *this = CubeT(); }
    void FromTriangle(Vector a, Vector b, Vector c) { Resize(a, b, c); }

    // ---- accessors ----
    T MinX() const { return x; }
    T MinY() const { return y; }
    T MinZ() const { return z; }
    T MaxX() const { return x + width; }
    T MaxY() const { return y + height; }
    T MaxZ() const { return z + depth; }
    T XSize() const { return width; }
    T YSize() const { return height; }
    T ZSize() const { return depth; }
    T HalfXSize() const;
    T HalfYSize() const;
    T HalfZSize() const;
    // (width * 0.5, height * 0.5, depth * 0.5) in float for both.
    Vector HalfSize() const;
    T CenterX() const { return x + HalfXSize(); }
    T CenterY() const { return y + HalfYSize(); }
    T CenterZ() const { return z + HalfZSize(); }
    Vector Center() const;
    Vector GetCenter() const { return Center(); }
    // The float instantiation truncates.
    IVector CenterI() const;
    Vector GetMin() const;
    Vector LowerBound() const { return GetMin(); }
    Vector GetMax() const;
    Vector UpperBound() const { return GetMax(); }
    T MaxAxis() const;
    T MajorAxis() const { return MaxAxis(); }
    T MinAxis() const;
    T MinoAxis() const { return MinAxis(); }
    // The volume width * height * depth (the int instantiation multiplies in
    // int); AreaI truncates the float product.
    float Area() const;
    float GetArea() const { return Area(); }
    int AreaI() const;
    // 2 * (width + height + depth).
    float GetPerimeter() const;

    // ---- corners and mid points ----
    // Corner i; any other i gives the centre.
    Vector Corner(int i) const;
    IVector CornerI(int i) const;
    // Corner i; any other i gives (0, 0, 0).
    Vector GetCorner(int i) const;
    Vector GetMidpoint(int i, int j) const;
    Vector GetMid(int i, int j) const { return GetMidpoint(i, j); }
    Vector GetMid(int i, int j, int k) const;
    Vector GetMid(int i, int j, int k, int l) const;
    // Distance between GetCorner(i) and GetCorner(j).
    float GetLength(int i, int j) const;
    float GetLen(int i, int j) const { return GetLength(i, j); }
    float Length(int i, int j) const { return GetLength(i, j); }
    float Len(int i, int j) const { return GetLength(i, j); }
    // Centres of the z-minimum and z-maximum faces (float halves).
    Vector CenterTop() const;
    Vector CenterBottom() const;
    // out is emptied, then holds exactly corners 0 .. 7.
    void ToArray(Array<Vector>& out) const;

    // ---- point tests ----
    bool ContainsPoint(int px, int py, int pz) const;
    bool ContainsPoint(float px, float py, float pz) const;
    bool ContainsPoint(Vector p) const { return ContainsPoint(p.x, p.y, p.z); }
    bool ContainsPoint(IVector p) const { return ContainsPoint(p.x, p.y, p.z); }
    // The half-open rule on the box grown by e on every side.
    bool ContainsPointExpanded(int px, int py, int pz, int e) const;
    bool ContainsPointExpanded(float px, float py, float pz, float e) const;
    bool ContainsPointExpanded(Vector p, float e) const { return ContainsPointExpanded(p.x, p.y, p.z, e); }
    bool ContainsPointExpanded(IVector p, int e) const { return ContainsPointExpanded(p.x, p.y, p.z, e); }
    // Raised to the minimum, then lowered to the maximum corner.
    Vector ClampPoint(Vector p) const;
    // p when inside; otherwise each coordinate outside moves to the face.
    Vector ClosestPointTo(Vector p) const;
    // p as fractions of the box; no guard against a zero size.
    Vector InterpolateInto(Vector p) const;

    // ---- box tests ----
    // o lies within this box, faces included.
    bool Contains(const CubeT& o) const;
    // Strict overlap.
    bool Intersects(int ox, int oy, int oz, int ow, int oh, int od) const;
    bool Intersects(float ox, float oy, float oz, float ow, float oh, float od) const;
    bool Intersects(const CubeT<float>& o) const;
    bool Intersects(const CubeT<int>& o) const;
    // Both corners of this box lie in o (a box is not inside itself).
    bool IsInside(const CubeT<float>& o) const;
    bool IsInside(const CubeT<int>& o) const;
    bool IsNull() const { return x == 0 && y == 0 && z == 0 && width == 0 && height == 0 && depth == 0; }
    // Every member within gPrettyCloseNumber of the other's.
    bool PrettyClose(const CubeT& o) const;
    bool operator==(const CubeT& o) const {
        return x == o.x && y == o.y && z == o.z && width == o.width && height == o.height && depth == o.depth;
    }
    bool operator!=(const CubeT& o) const { return !(*this == o); }

    // ---- combining ----
    // The overlap (touching boxes give a zero size); the null box when apart.
    CubeT GetIntersection(const CubeT<float>& o) const;
    CubeT GetIntersection(const CubeT<int>& o) const;
    CubeT Union(const CubeT& o) const;
    CubeT Union(int px, int py, int pz) const;
    CubeT Union(float px, float py, float pz) const;
    CubeT Union(Vector p) const { return Union(p.x, p.y, p.z); }
    CubeT Union(IVector p) const { return Union(p.x, p.y, p.z); }
    CubeT Union(int px, int py, int pz, int w, int h, int d) const;
    CubeT Union(float px, float py, float pz, float w, float h, float d) const;
    void Unionize(const CubeT& o) { *this = Union(o); }
    void Unionize(int px, int py, int pz) { *this = Union(px, py, pz); }
    void Unionize(float px, float py, float pz) { *this = Union(px, py, pz); }
    void Unionize(Vector p) { *this = Union(p); }
    void Unionize(IVector p) { *this = Union(p); }
    void Unionize(int px, int py, int pz, int w, int h, int d) { *this = Union(px, py, pz, w, h, d); }
    void Unionize(float px, float py, float pz, float w, float h, float d) { *this = Union(px, py, pz, w, h, d); }
    void UnionWith(const CubeT& o) { Unionize(o); }
    void UnionWith(int px, int py, int pz) { Unionize(px, py, pz); }
    void UnionWith(float px, float py, float pz) { Unionize(px, py, pz); }
    void UnionWith(Vector p) { Unionize(p); }
    void UnionWith(IVector p) { Unionize(p); }
    void UnionWith(int px, int py, int pz, int w, int h, int d) { Unionize(px, py, pz, w, h, d); }
    void UnionWith(float px, float py, float pz, float w, float h, float d) { Unionize(px, py, pz, w, h, d); }
    // Clipped into o: a box outside o ends with size 0 on o's nearest face.
    // ClipInto computes in float; GetClipInto in the box's own type.
    void ClipInto(const CubeT<float>& o);
    void ClipInto(const CubeT<int>& o);
    CubeT GetClipInto(const CubeT& o) const;
    // Moved, size kept, to lie within o: per axis, the minimum side first,
    // then the maximum side (a larger box ends flush with o's maximum).
    void Confine(const CubeT& o);
    // Moved so that its centre is o's centre (o's centre by o's own halving).
    void CenterInto(const CubeT<float>& o);
    void CenterInto(const CubeT<int>& o);

    // ---- moving and resizing ----
    void CenterAt(Vector p) { CenterAt(p.x, p.y, p.z); }
    void CenterAt(float px, float py, float pz);
    void CenterXAt(float px);
    void CenterYAt(float py);
    void CenterZAt(float pz);
    CubeT GetCenterAt(float px, float py, float pz) const;
    CubeT GetCenterAt(Vector p) const { return GetCenterAt(p.x, p.y, p.z); }
    CubeT Translate(Vector v) const { return Translate(v.x, v.y, v.z); }
    CubeT Translate(IVector v) const { return Translate(v.x, v.y, v.z); }
    CubeT Translate(int dx, int dy, int dz) const;
    CubeT Translate(float dx, float dy, float dz) const;
    // Grown by e on every side.
    CubeT Expand(int e) const { return Expand(e, e, e); }
    CubeT Expand(float e) const { return Expand(e, e, e); }
    CubeT Expand(int ex, int ey, int ez) const;
    CubeT Expand(float ex, float ey, float ez) const;
    CubeT Expand(Vector e) const { return Expand(e.x, e.y, e.z); }
    CubeT Expand(IVector e) const { return Expand(e.x, e.y, e.z); }
    CubeT ExpandX(int e) const { return Expand(e, 0, 0); }
    CubeT ExpandX(float e) const { return Expand(e, 0.0f, 0.0f); }
    CubeT ExpandY(int e) const { return Expand(0, e, 0); }
    CubeT ExpandY(float e) const { return Expand(0.0f, e, 0.0f); }
    CubeT ExpandZ(int e) const { return Expand(0, 0, e); }
    CubeT ExpandZ(float e) const { return Expand(0.0f, 0.0f, e); }
    // Shrunk by e on every side.
    CubeT Contract(int e) const;
    CubeT Contract(float e) const;
    // Scaled by f about the centre; the size is never negative.
    CubeT ExpandPercent(float f) const;
    // Size times f, about the same centre or centred on c.
    CubeT GetScaled(T f) const;
    CubeT GetScaled(T f, Vector c) const;
    // The cube of side max(width, height, depth) about the same centre.
    void Maximize() { *this = GetMaximize(); }
    void MakeSquare() { Maximize(); }
    CubeT GetMaximize() const;

    // ---- conversion ----
    KespRect ToRect() const;
    // "%.2f,%.2f,%.2f - %.2f,%.2f,%.2f" through the engine's Sprintf (a
    // discardable String).
    const char* ToString() const;
    // "%d,%d,%d - %d,%d,%d" (the float instantiation truncates).
    const char* ToStringI() const;
    // The plane of face i (any other value: face 0), normal outwards for
    // positive sizes.
    Plane GetPlane(int face) const;
    // The box holding the eight corners transformed by m.
    CubeT Multiply(Matrix& m) const;
};

extern template struct CubeT<float>;
extern template struct CubeT<int>;
