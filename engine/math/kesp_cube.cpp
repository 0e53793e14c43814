/*
 * Implements an axis-aligned box kept as a minimum corner plus three sizes, with one template
 * serving both int and float coordinates. Helpers at the top carry the numeric rules: int boxes
 * stay in int arithmetic where the arguments allow it, and float results pass through Store, which
 * truncates for int members. Box operations mostly treat the three axes alike, reading them as
 * minimum and maximum pairs and writing back a position and a size. Maxima are derived and not
 * stored, so the order of rounding and subtracting decides the far edge of an int box. Operations
 * either change the box in place or build a new one.
 */
#include "engine/math/kesp_cube.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"

namespace {

// Selects the int or the float path inside if constexpr, so the branch not taken is never
// instantiated for that T. Anything other than int is handled as float.
template <class T>
constexpr bool kIsInt = std::is_same_v<T, int>;

// Truncation toward zero; NaN gives 0 and the int range saturates.
int Truncate(float v) {
    // NaN is the one value that differs from itself. All three tests must come before the cast,
    // because converting NaN or an out-of-range float to int is undefined behaviour.
    if (!(v == v)) return 0;
    // The limit is 2^31, which float represents exactly; INT32_MAX itself has no float form, and
    // the largest float below the limit is 2147483520.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

// A float result stored into a member.
template <class T>
T Store(float v) {
    // For int, 2.9 is stored as 2 and -0.5 as 0, so negative fractions move up, not down.
    if constexpr (kIsInt<T>) {
        return Truncate(v);
    } else {
        return v;
    }
}

inline float CubeF(int v) { return static_cast<float>(v); }
inline float CubeF(float v) { return v; }

// Halving a size: integer division for int, times 0.5 for float.
template <class T>
T Half(T v) {
    if constexpr (kIsInt<T>) {
        // Odd sizes lose their half here: 5 gives 2 and -3 gives -1.
        return v / 2;
    } else {
        return v * 0.5f;
    }
}

// When the comparison fails, as on a tie or with a NaN on either side, the second argument is
// returned. Argument order therefore matters for float callers.
template <class T>
T Lesser(T a, T b) {
    return a < b ? a : b;
}
template <class T>
T Greater(T a, T b) {
    return a > b ? a : b;
}

// Scaled by 1 / length; (0, 0, 0) for a zero length.
Vector CubeUnit(const Vector& v) {
    // A NaN length also fails the test below and gives the zero vector, so no division by zero or
    // NaN takes place.
    float length = v.Length();
    if (length > 0.0f) {
        float k = 1.0f / length;
        return Vector(v.x * k, v.y * k, v.z * k);
    }
    return Vector(0.0f, 0.0f, 0.0f);
}

// Copies the text into the String supplied by GetDiscardableString, since the Sprintf result is a
// temporary that ends with the caller's return statement. The characters belong to that String and
// callers must not free them.
const char* CubeDiscardable(const String& text) {
    String* slot = GetDiscardableString();
    *slot = text;
    return slot->c();
}

// One axis of a box as a minimum and a maximum in float (the maximum summed
// in the box's own type first).
struct Extent {
    // For an int box both ends are rounded to float, which is exact only up to 2^24 in magnitude:
    // 16777217 becomes 16777216.
    float lo;
    float hi;
};

// U is independent of the calling box's type, which lets an int box be compared with a float one.
// Axis 0 is x, 1 is y and any other value is z.
template <class U>
Extent AxisOf(const CubeT<U>& c, int axis) {
    switch (axis) {
        case 0:
            return {CubeF(c.x), CubeF(c.MaxX())};
        case 1:
            return {CubeF(c.y), CubeF(c.MaxY())};
        default:
            return {CubeF(c.z), CubeF(c.MaxZ())};
    }
}

// Member references of one axis.
template <class T>
struct CubeAxis {
    // These refer straight into the box, so assigning to them changes it, and they must not
    // outlive it.
    T& pos;
    T& size;
};

template <class T>
CubeAxis<T> AxisRef(CubeT<T>& c, int axis) {
    switch (axis) {
        case 0:
            return {c.x, c.width};
        case 1:
            return {c.y, c.height};
        default:
            return {c.z, c.depth};
    }
}

// Clipping computed in float, each member stored on its own.
template <class T, class U>
void ClipIntoFloat(CubeT<T>& c, const CubeT<U>& o) {
    // All three axes are worked out before Resize writes the box, because AxisOf still reads the
    // old position and size.
    float lo[3], size[3];
    for (int a = 0; a < 3; ++a) {
        Extent mine = AxisOf(c, a), theirs = AxisOf(o, a);
        // Both ends are clamped into the other box's range. With 0..2 against 5..9 both become 5,
        // so a box lying outside collapses to size 0 on the nearer edge and never gets a negative
        // size there.
        lo[a] = Lesser(Greater(mine.lo, theirs.lo), theirs.hi);
        float hi = Lesser(Greater(mine.hi, theirs.lo), theirs.hi);
        size[a] = hi - lo[a];
    }
    // For an int box the size is truncated separately from the position: 0..10 clipped to 1.5..3.2
    // gives position 1.5 and size 1.7, stored as 1 and 1, so the box ends at 2.
    c.Resize(lo[0], lo[1], lo[2], size[0], size[1], size[2]);
}

// Converts position and size one by one, so the maximum of the result is summed in float, unlike
// in AxisOf, where an int box sums in int first.
template <class T>
CubeT<float> AsFloat(const CubeT<T>& c) {
    CubeT<float> f;
    f.Resize(CubeF(c.x), CubeF(c.y), CubeF(c.z), CubeF(c.width), CubeF(c.height), CubeF(c.depth));
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and setting

template <class T>
CubeT<T>::CubeT(Vector c, float r) {
    // Here r is half a side, so the box spans c - r to c + r. In an int box centre 0 and r 1.5
    // give position -1.5 and side 3, stored as -1 and 3.
    float side = r + r;
    Resize(c.x - side * 0.5f, c.y - side * 0.5f, c.z - side * 0.5f, side, side, side);
}

// Takes the full side s, where the constructor from a centre takes half of it.
template <class T>
CubeT<T> CubeT<T>::MakeBox(Vector c, float s) {
    return CubeT(c.x - s * 0.5f, c.y - s * 0.5f, c.z - s * 0.5f, s, s, s);
}

template <class T>
CubeT<T> CubeT<T>::MakeCube(Vector c, float w, float h, float d) {
    return CubeT(c.x - w * 0.5f, c.y - h * 0.5f, c.z - d * 0.5f, w, h, d);
}

template <class T>
void CubeT<T>::Resize(int px, int py, int pz, int w, int h, int d) {
    // The casts do nothing for int; for float they round values beyond 2^24 in magnitude.
    x = static_cast<T>(px);
    y = static_cast<T>(py);
    z = static_cast<T>(pz);
    width = static_cast<T>(w);
    height = static_cast<T>(h);
    depth = static_cast<T>(d);
}

template <class T>
void CubeT<T>::Resize(float px, float py, float pz, float w, float h, float d) {
    x = Store<T>(px);
    y = Store<T>(py);
    z = Store<T>(pz);
    width = Store<T>(w);
    height = Store<T>(h);
    depth = Store<T>(d);
}

// The two corners may come in any order, since the smaller and larger coordinate are picked per
// axis. The size is taken before truncation: 0.5 and 2.4 in an int box give position 0 and size 1,
// from 1.9.
template <class T>
void CubeT<T>::Resize(Vector a, Vector b) {
    float lx = Lesser(a.x, b.x), ly = Lesser(a.y, b.y), lz = Lesser(a.z, b.z);
    Resize(lx, ly, lz, Greater(a.x, b.x) - lx, Greater(a.y, b.y) - ly, Greater(a.z, b.z) - lz);
}

template <class T>
void CubeT<T>::Resize(IVector a, IVector b) {
    // The int box avoids float altogether, so large coordinates stay exact; the spans themselves
    // must fit in an int.
    if constexpr (kIsInt<T>) {
        int lx = Lesser(a.x, b.x), ly = Lesser(a.y, b.y), lz = Lesser(a.z, b.z);
        Resize(lx, ly, lz, Greater(a.x, b.x) - lx, Greater(a.y, b.y) - ly, Greater(a.z, b.z) - lz);
    } else {
        Resize(Vector(CubeF(a.x), CubeF(a.y), CubeF(a.z)), Vector(CubeF(b.x), CubeF(b.y), CubeF(b.z)));
    }
}

// Gives the smallest box around three points, such as the corners of a triangle. Points lying in
// one axis plane give size 0 on that axis.
template <class T>
void CubeT<T>::Resize(Vector a, Vector b, Vector c) {
    float lx = Lesser(Lesser(a.x, b.x), c.x);
    float ly = Lesser(Lesser(a.y, b.y), c.y);
    float lz = Lesser(Lesser(a.z, b.z), c.z);
    float hx = Greater(Greater(a.x, b.x), c.x);
    float hy = Greater(Greater(a.y, b.y), c.y);
    float hz = Greater(Greater(a.z, b.z), c.z);
    Resize(lx, ly, lz, hx - lx, hy - ly, hz - lz);
}

template <class T>
void CubeT<T>::Size(int w, int h, int d) {
    width = static_cast<T>(w);
    height = static_cast<T>(h);
    depth = static_cast<T>(d);
}

template <class T>
void CubeT<T>::Size(float w, float h, float d) {
    width = Store<T>(w);
    height = Store<T>(h);
    depth = Store<T>(d);
}

// ---------------------------------------------------------------------------
// Accessors

template <class T>
T CubeT<T>::HalfXSize() const {
    return Half(width);
}
template <class T>
T CubeT<T>::HalfYSize() const {
    return Half(height);
}
template <class T>
T CubeT<T>::HalfZSize() const {
    return Half(depth);
}

// Computed in float even for int boxes, so a width of 5 gives 2.5 here but 2 from HalfXSize.
template <class T>
Vector CubeT<T>::HalfSize() const {
    return Vector(CubeF(width) * 0.5f, CubeF(height) * 0.5f, CubeF(depth) * 0.5f);
}

// The centre is found in the box's own type and only then converted, so an int box reports whole
// numbers. CenterTop and CenterBottom keep the half.
template <class T>
Vector CubeT<T>::Center() const {
    return Vector(CubeF(CenterX()), CubeF(CenterY()), CubeF(CenterZ()));
}

template <class T>
IVector CubeT<T>::CenterI() const {
    if constexpr (kIsInt<T>) {
        return IVector(CenterX(), CenterY(), CenterZ());
    } else {
        return IVector(Truncate(CenterX()), Truncate(CenterY()), Truncate(CenterZ()));
    }
}

template <class T>
Vector CubeT<T>::GetMin() const {
    return Vector(CubeF(x), CubeF(y), CubeF(z));
}

template <class T>
Vector CubeT<T>::GetMax() const {
    return Vector(CubeF(MaxX()), CubeF(MaxY()), CubeF(MaxZ()));
}

// Returns the largest size itself, not the number of its axis.
template <class T>
T CubeT<T>::MaxAxis() const {
    T m = width;
    if (height > m) m = height;
    if (depth > m) m = depth;
    return m;
}

template <class T>
T CubeT<T>::MinAxis() const {
    T m = width;
    if (height < m) m = height;
    if (depth < m) m = depth;
    return m;
}

// The product of all three sizes, thus a volume. For an int box it is formed in int before the
// conversion and has to fit: a side of 1290 gives 2146689000, while 1291 would exceed the range.
template <class T>
float CubeT<T>::Area() const {
    return CubeF(width * height * depth);
}

template <class T>
int CubeT<T>::AreaI() const {
    if constexpr (kIsInt<T>) {
        return width * height * depth;
    } else {
        return Truncate(width * height * depth);
    }
}

template <class T>
float CubeT<T>::GetPerimeter() const {
    return CubeF(2 * (width + height + depth));
}

// ---------------------------------------------------------------------------
// Corners and mid points

template <class T>
Vector CubeT<T>::Corner(int i) const {
    // A number outside 0..7 means the centre here, whereas GetCorner answers the same number with
    // the origin.
    if (i < 0 || i > 7) return Center();
    return GetCorner(i);
}

template <class T>
IVector CubeT<T>::CornerI(int i) const {
    if (i < 0 || i > 7) return CenterI();
    T cx = (i & 1) ? MaxX() : x;
    T cy = (i & 2) ? MaxY() : y;
    T cz = (i & 4) ? MaxZ() : z;
    if constexpr (kIsInt<T>) {
        return IVector(cx, cy, cz);
    } else {
        return IVector(Truncate(cx), Truncate(cy), Truncate(cz));
    }
}

// The bits of i choose the maximum on an axis: 1 for x, 2 for y, 4 for z. Corner 5 is 4 + 1, hence
// (MaxX, y, MaxZ). The tables in GetPlane and the order in ToArray depend on this numbering.
template <class T>
Vector CubeT<T>::GetCorner(int i) const {
    if (i < 0 || i > 7) return Vector(0.0f, 0.0f, 0.0f);
    return Vector(CubeF((i & 1) ? MaxX() : x), CubeF((i & 2) ? MaxY() : y), CubeF((i & 4) ? MaxZ() : z));
}

template <class T>
Vector CubeT<T>::GetMidpoint(int i, int j) const {
    // A corner number outside 0..7 is not rejected; it enters the mean as the origin.
    Vector a = GetCorner(i), b = GetCorner(j);
    return Vector((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

template <class T>
Vector CubeT<T>::GetMid(int i, int j, int k) const {
    Vector a = GetCorner(i), b = GetCorner(j), c = GetCorner(k);
    // The sums run strictly from left to right. Float addition is not associative, so regrouping
    // them could change the last bits of the result.
    return Vector(((a.x + b.x) + c.x) / 3.0f, ((a.y + b.y) + c.y) / 3.0f, ((a.z + b.z) + c.z) / 3.0f);
}

template <class T>
Vector CubeT<T>::GetMid(int i, int j, int k, int l) const {
    Vector a = GetCorner(i), b = GetCorner(j), c = GetCorner(k), d = GetCorner(l);
    return Vector((((a.x + b.x) + c.x) + d.x) * 0.25f, (((a.y + b.y) + c.y) + d.y) * 0.25f,
                  (((a.z + b.z) + c.z) + d.z) * 0.25f);
}

template <class T>
float CubeT<T>::GetLength(int i, int j) const {
    Vector a = GetCorner(i), b = GetCorner(j);
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z).Length();
}

// Top is the face at minimum z, so z grows downwards in these names.
template <class T>
Vector CubeT<T>::CenterTop() const {
    return Vector(CubeF(x) + CubeF(width) * 0.5f, CubeF(y) + CubeF(height) * 0.5f, CubeF(z));
}

template <class T>
Vector CubeT<T>::CenterBottom() const {
    return Vector(CubeF(x) + CubeF(width) * 0.5f, CubeF(y) + CubeF(height) * 0.5f, CubeF(MaxZ()));
}

template <class T>
void CubeT<T>::ToArray(Array<Vector>& out) const {
    out.Reset();
    out.GuaranteeSize(8, false);
    // Array index equals corner number. The second condition keeps the writes within the array
    // should it hold fewer than eight elements.
    for (int i = 0; i < 8 && i < out.mSize; ++i) out.mData[i] = GetCorner(i);
}

// ---------------------------------------------------------------------------
// Point tests

template <class T>
bool CubeT<T>::ContainsPoint(int px, int py, int pz) const {
    if constexpr (kIsInt<T>) {
        // The minimum is included and the maximum is not, so boxes that share a face never both
        // claim a point, and a box with size 0 on some axis contains nothing.
        return x <= px && px < MaxX() && y <= py && py < MaxY() && z <= pz && pz < MaxZ();
    } else {
        return ContainsPoint(CubeF(px), CubeF(py), CubeF(pz));
    }
}

template <class T>
bool CubeT<T>::ContainsPoint(float px, float py, float pz) const {
    return CubeF(x) <= px && px < CubeF(MaxX()) && CubeF(y) <= py && py < CubeF(MaxY()) && CubeF(z) <= pz &&
           pz < CubeF(MaxZ());
}

template <class T>
bool CubeT<T>::ContainsPointExpanded(int px, int py, int pz, int e) const {
    if constexpr (kIsInt<T>) {
        // Moves each face outwards by e and keeps the excluded maximum: 0..10 with e 2 accepts -2
        // to 11. A negative e shrinks the range.
        return x - e <= px && px < MaxX() + e && y - e <= py && py < MaxY() + e && z - e <= pz && pz < MaxZ() + e;
    } else {
        return ContainsPointExpanded(CubeF(px), CubeF(py), CubeF(pz), CubeF(e));
    }
}

template <class T>
bool CubeT<T>::ContainsPointExpanded(float px, float py, float pz, float e) const {
    return CubeF(x) - e <= px && px < CubeF(MaxX()) + e && CubeF(y) - e <= py && py < CubeF(MaxY()) + e &&
           CubeF(z) - e <= pz && pz < CubeF(MaxZ()) + e;
}

// The result may lie exactly on the maximum, which ContainsPoint excludes. Both tests run in turn,
// so with a negative size the upper end wins: for lo 5 and hi 3, the value 4 becomes 5 and then 3.
template <class T>
Vector CubeT<T>::ClampPoint(Vector p) const {
    float v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        Extent e = AxisOf(*this, a);
        if (v[a] < e.lo) v[a] = e.lo;
        if (v[a] > e.hi) v[a] = e.hi;
    }
    return Vector(v[0], v[1], v[2]);
}

template <class T>
Vector CubeT<T>::ClosestPointTo(Vector p) const {
    if (ContainsPoint(p)) return p;
    float v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        Extent e = AxisOf(*this, a);
        // Only one end is applied per axis, so with a negative size a value below lo stays at lo:
        // for lo 5 and hi 3, 4 becomes 5, where ClampPoint gives 3.
        if (v[a] < e.lo) {
            v[a] = e.lo;
        } else if (v[a] > e.hi) {
            v[a] = e.hi;
        }
    }
    return Vector(v[0], v[1], v[2]);
}

// Maps the minimum to 0 and the maximum to 1 on each axis, without clamping points outside. A size
// of 0 divides by zero and yields an infinity or NaN on that axis.
template <class T>
Vector CubeT<T>::InterpolateInto(Vector p) const {
    if constexpr (kIsInt<T>) {
        return Vector((p.x - CubeF(x)) / CubeF(width), (p.y - CubeF(y)) / CubeF(height),
                      (p.z - CubeF(z)) / CubeF(depth));
    } else {
        // Divides by the size as it survives rounding in x + width, so the maximum corner maps to
        // exactly 1. At x 16777216 with width 3 the sum rounds to 16777220 and the divisor is 4.
        return Vector((p.x - x) / ((x + width) - x), (p.y - y) / ((y + height) - y), (p.z - z) / ((z + depth) - z));
    }
}

// ---------------------------------------------------------------------------
// Box tests

template <class T>
bool CubeT<T>::Contains(const CubeT& o) const {
    // Both ends are inclusive, so a box contains itself; IsInside is stricter.
    return x <= o.x && o.MaxX() <= MaxX() && y <= o.y && o.MaxY() <= MaxY() && z <= o.z && o.MaxZ() <= MaxZ();
}

template <class T>
bool CubeT<T>::Intersects(int ox, int oy, int oz, int ow, int oh, int od) const {
    if constexpr (kIsInt<T>) {
        // Strict comparisons mean boxes that merely touch do not intersect. A box of size 0 still
        // counts when it lies strictly between the ends on each axis.
        return x < ox + ow && ox < MaxX() && y < oy + oh && oy < MaxY() && z < oz + od && oz < MaxZ();
    } else {
        return Intersects(CubeF(ox), CubeF(oy), CubeF(oz), CubeF(ow), CubeF(oh), CubeF(od));
    }
}

template <class T>
bool CubeT<T>::Intersects(float ox, float oy, float oz, float ow, float oh, float od) const {
    return CubeF(x) < ox + ow && ox < CubeF(MaxX()) && CubeF(y) < oy + oh && oy < CubeF(MaxY()) && CubeF(z) < oz + od &&
           oz < CubeF(MaxZ());
}

template <class T>
bool CubeT<T>::Intersects(const CubeT<float>& o) const {
    return Intersects(o.x, o.y, o.z, o.width, o.height, o.depth);
}

template <class T>
bool CubeT<T>::Intersects(const CubeT<int>& o) const {
    if constexpr (kIsInt<T>) {
        return Intersects(o.x, o.y, o.z, o.width, o.height, o.depth);
    } else {
        for (int a = 0; a < 3; ++a) {
            Extent mine = AxisOf(*this, a), theirs = AxisOf(o, a);
            // The negated form makes a NaN in any coordinate count as no intersection. Extent also
            // lets the int box add position and size in int before rounding.
            if (!(mine.lo < theirs.hi && theirs.lo < mine.hi)) return false;
        }
        return true;
    }
}

// Testing the two extreme corners suffices for boxes with sizes of at least 0. Because
// ContainsPoint excludes the maximum, 0..10 is not inside 0..10, though 0..9 is.
template <class T>
bool CubeT<T>::IsInside(const CubeT<float>& o) const {
    return o.ContainsPoint(CubeF(x), CubeF(y), CubeF(z)) &&
           o.ContainsPoint(CubeF(MaxX()), CubeF(MaxY()), CubeF(MaxZ()));
}

template <class T>
bool CubeT<T>::IsInside(const CubeT<int>& o) const {
    return o.ContainsPoint(x, y, z) && o.ContainsPoint(MaxX(), MaxY(), MaxZ());
}

template <class T>
bool CubeT<T>::PrettyClose(const CubeT& o) const {
    const T mine[6] = {x, y, z, width, height, depth};
    const T theirs[6] = {o.x, o.y, o.z, o.width, o.height, o.depth};
    for (int i = 0; i < 6; ++i) {
        float diff;
        if constexpr (kIsInt<T>) {
            // Widened to long long, since the difference of two ints of opposite sign may not fit
            // in an int.
            diff = static_cast<float>(std::llabs(static_cast<long long>(mine[i]) - theirs[i]));
        } else {
            diff = std::fabs(mine[i] - theirs[i]);
        }
        // Written as a negation so that a NaN difference fails. The tolerance itself is inclusive.
        if (!(diff <= gPrettyCloseNumber)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Combining

template <class T>
CubeT<T> CubeT<T>::GetIntersection(const CubeT<float>& o) const {
    // Each size is the stored minimum of the maxima minus the stored maximum
    // of the minima (the same as their difference for float).
    CubeT out;
    for (int a = 0; a < 3; ++a) {
        Extent mine = AxisOf(*this, a), theirs = AxisOf(o, a);
        // Both ends are truncated before subtracting, so an int box 0..10 against 1.5..3.2 gives 1
        // to 3, size 2, where ClipInto gives size 1.
        T lo = Store<T>(Greater(mine.lo, theirs.lo));
        T size = Store<T>(Lesser(mine.hi, theirs.hi)) - lo;
        // A gap on any axis returns a default box at once. Touching boxes pass with size 0.
        if (size < 0) return CubeT();
        CubeAxis<T> ax = AxisRef(out, a);
        ax.pos = lo;
        ax.size = size;
    }
    return out;
}

template <class T>
CubeT<T> CubeT<T>::GetIntersection(const CubeT<int>& o) const {
    // Two int boxes are intersected wholly in int, which keeps coordinates beyond 2^24 exact.
    if constexpr (kIsInt<T>) {
        CubeT out;
        const int mine[3][2] = {{x, MaxX()}, {y, MaxY()}, {z, MaxZ()}};
        const int theirs[3][2] = {{o.x, o.MaxX()}, {o.y, o.MaxY()}, {o.z, o.MaxZ()}};
        for (int a = 0; a < 3; ++a) {
            int lo = Greater(mine[a][0], theirs[a][0]);
            int size = Lesser(mine[a][1], theirs[a][1]) - lo;
            if (size < 0) return CubeT();
            CubeAxis<T> ax = AxisRef(out, a);
            ax.pos = lo;
            ax.size = size;
        }
        return out;
    } else {
        return GetIntersection(AsFloat(o));
    }
}

template <class T>
CubeT<T> CubeT<T>::Union(const CubeT& o) const {
    // Only this box is tested for null. A null o still takes part, and its position can stretch
    // the result.
    if (IsNull()) return o;
    CubeT out;
    const T mine[3][2] = {{x, MaxX()}, {y, MaxY()}, {z, MaxZ()}};
    const T theirs[3][2] = {{o.x, o.MaxX()}, {o.y, o.MaxY()}, {o.z, o.MaxZ()}};
    for (int a = 0; a < 3; ++a) {
        T lo = Lesser(mine[a][0], theirs[a][0]);
        T hi = Greater(mine[a][1], theirs[a][1]);
        CubeAxis<T> ax = AxisRef(out, a);
        ax.pos = lo;
        ax.size = hi - lo;
    }
    return out;
}

template <class T>
CubeT<T> CubeT<T>::Union(int px, int py, int pz) const {
    // A point is a box of size 0. It becomes an edge of the result, so 0..4 with 7 gives 0..7, and
    // ContainsPoint then still excludes 7.
    return Union(px, py, pz, 0, 0, 0);
}

template <class T>
CubeT<T> CubeT<T>::Union(float px, float py, float pz) const {
    return Union(px, py, pz, 0.0f, 0.0f, 0.0f);
}

template <class T>
CubeT<T> CubeT<T>::Union(int px, int py, int pz, int w, int h, int d) const {
    if constexpr (kIsInt<T>) {
        return Union(CubeT(px, py, pz, w, h, d));
    } else {
        return Union(CubeF(px), CubeF(py), CubeF(pz), CubeF(w), CubeF(h), CubeF(d));
    }
}

template <class T>
CubeT<T> CubeT<T>::Union(float px, float py, float pz, float w, float h, float d) const {
    if (IsNull()) return CubeT(px, py, pz, w, h, d);
    // The size is the stored maximum minus the stored minimum.
    CubeT out;
    const float theirs[3][2] = {{px, px + w}, {py, py + h}, {pz, pz + d}};
    for (int a = 0; a < 3; ++a) {
        Extent mine = AxisOf(*this, a);
        // Truncation goes toward zero, so an int box 0..4 joined with the point -0.5 keeps its
        // minimum at 0.
        T lo = Store<T>(Lesser(mine.lo, theirs[a][0]));
        T hi = Store<T>(Greater(mine.hi, theirs[a][1]));
        CubeAxis<T> ax = AxisRef(out, a);
        ax.pos = lo;
        ax.size = hi - lo;
    }
    return out;
}

template <class T>
void CubeT<T>::ClipInto(const CubeT<float>& o) {
    ClipIntoFloat(*this, o);
}

// Even two int boxes are clipped through float here, so coordinates beyond 2^24 can round;
// GetClipInto works in the box's own type.
template <class T>
void CubeT<T>::ClipInto(const CubeT<int>& o) {
    ClipIntoFloat(*this, o);
}

template <class T>
CubeT<T> CubeT<T>::GetClipInto(const CubeT& o) const {
    CubeT out;
    const T mine[3][2] = {{x, MaxX()}, {y, MaxY()}, {z, MaxZ()}};
    const T theirs[3][2] = {{o.x, o.MaxX()}, {o.y, o.MaxY()}, {o.z, o.MaxZ()}};
    for (int a = 0; a < 3; ++a) {
        // Each end is clamped into o's range. Unlike GetIntersection, a box outside o gives no
        // default box but one of size 0 on the nearer edge, 5 for 0..2 against 5..9.
        T lo = Lesser(Greater(mine[a][0], theirs[a][0]), theirs[a][1]);
        T hi = Lesser(Greater(mine[a][1], theirs[a][0]), theirs[a][1]);
        CubeAxis<T> ax = AxisRef(out, a);
        ax.pos = lo;
        ax.size = hi - lo;
    }
    return out;
}

template <class T>
void CubeT<T>::Confine(const CubeT& o) {
    const T theirs[3][2] = {{o.x, o.MaxX()}, {o.y, o.MaxY()}, {o.z, o.MaxZ()}};
    for (int a = 0; a < 3; ++a) {
        CubeAxis<T> ax = AxisRef(*this, a);
        // Only the position moves, never the size. The maximum is enforced last, so a box too
        // large for o lines up with o's maximum: size 10 at -1 in 0..6 goes to 0 and then to -4.
        if (ax.pos < theirs[a][0]) ax.pos = theirs[a][0];
        if (theirs[a][1] <= ax.pos + ax.size) ax.pos = theirs[a][1] - ax.size;
    }
}

// Keeps the size and moves the centre onto o's. The half is subtracted in float and then
// truncated, so an int width of 5 around 10 starts at 7.5, stored as 7.
template <class T>
void CubeT<T>::CenterInto(const CubeT<float>& o) {
    Resize(o.CenterX() - CubeF(width) * 0.5f, o.CenterY() - CubeF(height) * 0.5f, o.CenterZ() - CubeF(depth) * 0.5f,
           CubeF(width), CubeF(height), CubeF(depth));
}

template <class T>
void CubeT<T>::CenterInto(const CubeT<int>& o) {
    Resize(CubeF(o.CenterX()) - CubeF(width) * 0.5f, CubeF(o.CenterY()) - CubeF(height) * 0.5f,
           CubeF(o.CenterZ()) - CubeF(depth) * 0.5f, CubeF(width), CubeF(height), CubeF(depth));
}

// ---------------------------------------------------------------------------
// Moving and resizing

template <class T>
void CubeT<T>::CenterAt(float px, float py, float pz) {
    CenterXAt(px);
    CenterYAt(py);
    CenterZAt(pz);
}

template <class T>
void CubeT<T>::CenterXAt(float px) {
    x = Store<T>(px - CubeF(width) * 0.5f);
}

template <class T>
void CubeT<T>::CenterYAt(float py) {
    y = Store<T>(py - CubeF(height) * 0.5f);
}

template <class T>
void CubeT<T>::CenterZAt(float pz) {
    z = Store<T>(pz - CubeF(depth) * 0.5f);
}

template <class T>
CubeT<T> CubeT<T>::GetCenterAt(float px, float py, float pz) const {
    CubeT out = *this;
    // Uses the half in the box's own type, so an int width of 5 centred at 10 starts at 8, whereas
    // CenterXAt subtracts 2.5 and stores 7.
    out.x = Store<T>(px - CubeF(HalfXSize()));
    out.y = Store<T>(py - CubeF(HalfYSize()));
    out.z = Store<T>(pz - CubeF(HalfZSize()));
    return out;
}

template <class T>
CubeT<T> CubeT<T>::Translate(int dx, int dy, int dz) const {
    if constexpr (kIsInt<T>) {
        CubeT out = *this;
        out.x += dx;
        out.y += dy;
        out.z += dz;
        return out;
    } else {
        return Translate(CubeF(dx), CubeF(dy), CubeF(dz));
    }
}

template <class T>
CubeT<T> CubeT<T>::Translate(float dx, float dy, float dz) const {
    CubeT out = *this;
    // An int box truncates after each move, so small steps do not add up: 3 moved by 0.6 stays 3,
    // while -3 becomes -2.
    out.x = Store<T>(CubeF(x) + dx);
    out.y = Store<T>(CubeF(y) + dy);
    out.z = Store<T>(CubeF(z) + dz);
    return out;
}

template <class T>
CubeT<T> CubeT<T>::Expand(int ex, int ey, int ez) const {
    if constexpr (kIsInt<T>) {
        // The size grows by twice the amount so that the far face moves out as much as the near
        // one.
        return CubeT(x - ex, y - ey, z - ez, width + (ex + ex), height + (ey + ey), depth + (ez + ez));
    } else {
        return Expand(CubeF(ex), CubeF(ey), CubeF(ez));
    }
}

template <class T>
CubeT<T> CubeT<T>::Expand(float ex, float ey, float ez) const {
    return CubeT(CubeF(x) - ex, CubeF(y) - ey, CubeF(z) - ez, CubeF(width) + (ex + ex), CubeF(height) + (ey + ey),
                 CubeF(depth) + (ez + ez));
}

// Nothing stops the size at 0: a width of 3 contracted by 2 becomes -1.
template <class T>
CubeT<T> CubeT<T>::Contract(int e) const {
    if constexpr (kIsInt<T>) {
        return CubeT(x + e, y + e, z + e, width - (e + e), height - (e + e), depth - (e + e));
    } else {
        return Contract(CubeF(e));
    }
}

template <class T>
CubeT<T> CubeT<T>::Contract(float e) const {
    return CubeT(CubeF(x) + e, CubeF(y) + e, CubeF(z) + e, CubeF(width) - (e + e), CubeF(height) - (e + e),
                 CubeF(depth) - (e + e));
}

template <class T>
CubeT<T> CubeT<T>::ExpandPercent(float f) const {
    const T centre[3] = {CenterX(), CenterY(), CenterZ()};
    float lo[3], size[3];
    for (int i = 0; i < 3; ++i) {
        Extent e = AxisOf(*this, i);
        float c = CubeF(centre[i]);
        float a = c + (e.lo - c) * f;
        float b = c + (e.hi - c) * f;
        // A negative f swaps the ends, so they are sorted to keep the size from turning negative.
        float least = a < b ? a : b;
        float most = a < b ? b : a;
        lo[i] = least;
        size[i] = most - least;
    }
    return CubeT(lo[0], lo[1], lo[2], size[0], size[1], size[2]);
}

template <class T>
CubeT<T> CubeT<T>::GetScaled(T f) const {
    CubeT out;
    out.width = width * f;
    out.height = height * f;
    out.depth = depth * f;
    out.x = CenterX() - Half(out.width);
    out.y = CenterY() - Half(out.height);
    out.z = CenterZ() - Half(out.depth);
    return out;
}

template <class T>
CubeT<T> CubeT<T>::GetScaled(T f, Vector c) const {
    CubeT out;
    out.width = width * f;
    out.height = height * f;
    out.depth = depth * f;
    // c becomes the centre of the scaled box; the old position has no influence.
    out.x = Store<T>(c.x - CubeF(Half(out.width)));
    out.y = Store<T>(c.y - CubeF(Half(out.height)));
    out.z = Store<T>(c.z - CubeF(Half(out.depth)));
    return out;
}

// Gives a cube whose side is the largest of the three sizes, around the same centre.
template <class T>
CubeT<T> CubeT<T>::GetMaximize() const {
    T s = MaxAxis();
    CubeT out;
    out.x = CenterX() - Half(s);
    out.y = CenterY() - Half(s);
    out.z = CenterZ() - Half(s);
    out.width = s;
    out.height = s;
    out.depth = s;
    return out;
}

// ---------------------------------------------------------------------------
// Conversion

template <class T>
KespRect CubeT<T>::ToRect() const {
    return KespRect(CubeF(x), CubeF(y), CubeF(width), CubeF(height));
}

template <class T>
const char* CubeT<T>::ToString() const {
    return CubeDiscardable(Sprintf("%.2f,%.2f,%.2f - %.2f,%.2f,%.2f", CubeF(x), CubeF(y), CubeF(z), CubeF(width),
                                   CubeF(height), CubeF(depth)));
}

template <class T>
const char* CubeT<T>::ToStringI() const {
    if constexpr (kIsInt<T>) {
        return CubeDiscardable(Sprintf("%d,%d,%d - %d,%d,%d", x, y, z, width, height, depth));
    } else {
        return CubeDiscardable(Sprintf("%d,%d,%d - %d,%d,%d", Truncate(x), Truncate(y), Truncate(z), Truncate(width),
                                       Truncate(height), Truncate(depth)));
    }
}

template <class T>
Plane CubeT<T>::GetPlane(int face) const {
    // Corners P, Q, R, S of each face; the normal is -(Q - P) x (R - P).
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {1, 0, 4, 5}, {3, 1, 7, 5},
                                         {2, 3, 7, 6}, {0, 2, 4, 6}, {5, 4, 7, 6}};
    // Any number outside 1..5 selects face 0. With positive sizes the normals point outwards, in
    // the order -z, -y, +x, +y, -x, +z.
    const int* f = kFaces[(face >= 1 && face <= 5) ? face : 0];
    Vector p = GetCorner(f[0]), q = GetCorner(f[1]), r = GetCorner(f[2]), s = GetCorner(f[3]);
    Vector n = Math::Cross(q - p, r - p);
    // The second pass rescales what rounding left of the first. A face without area has a zero
    // cross product, and its normal stays (0, 0, 0).
    n = CubeUnit(CubeUnit(Vector(-n.x, -n.y, -n.z)));
    Plane plane;
    plane.point = Vector((((p.x + q.x) + r.x) + s.x) * 0.25f, (((p.y + q.y) + r.y) + s.y) * 0.25f,
                         (((p.z + q.z) + r.z) + s.z) * 0.25f);
    plane.normal = n;
    // Makes normal · p + d zero for points on the face. For the box 0..2 on each axis, face 5 has
    // point (1, 1, 2), normal (0, 0, 1) and d -2.
    plane.d = -n.Dot(plane.point);
    return plane;
}

// Returns the axis-aligned bounds of the transformed corners, so a rotation generally enlarges the
// box. All eight corners are needed, since any of them may become an extreme.
template <class T>
CubeT<T> CubeT<T>::Multiply(Matrix& m) const {
    Array<Vector> corners;
    ToArray(corners);
    m.ProcessPoints(corners.mData, corners.mSize);
    CubeT out;
    for (int i = 0; i < corners.mSize; ++i) out.Unionize(corners.mData[i]);
    return out;
}

// The member templates are defined in this source file, so these instantiations supply their code
// to other files. Another element type would need its own line and a check of each kIsInt branch.
template struct CubeT<float>;
template struct CubeT<int>;
