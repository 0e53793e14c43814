#pragma once
// Small geometry value types: KespPoint {x, y} (also a 2D size), IPoint,
// Vector {x, y, z}, VectorW, IVector, DVector and the quad QuadT.
//
// They hold exactly their fields: arrays of KespPoint are read as pairs of
// floats and arrays of Vector as triples. Copies are trivial; only QuadT has
// a virtual table (its operator[]).
//
// Arithmetic operators work component by component in single precision,
// each component computed on its own (x op x, y op y, ...). Routines whose
// bits matter spell out their own order of operations instead of relying on
// compound expressions of these operators.

#include <cstdint>

class IOBuffer;
struct Vector;

struct IPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr IPoint() = default;
    constexpr IPoint(int px, int py) : x(px), y(py) {}

    // "%d,%d"; the argument is ignored.
    const char* ToString(int decimals = 0) const;

    constexpr bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const IPoint& o) const { return !(*this == o); }
    constexpr IPoint operator+(const IPoint& o) const { return IPoint(x + o.x, y + o.y); }
    constexpr IPoint operator-(const IPoint& o) const { return IPoint(x - o.x, y - o.y); }
};

struct KespPoint {
    float x = 0.0f;
    float y = 0.0f;

    constexpr KespPoint() = default;
    constexpr KespPoint(float px, float py) : x(px), y(py) {}
    // x and y of the vector; z is dropped.
    constexpr KespPoint(const Vector& v);
    // Nearest floats of the ints.
    constexpr KespPoint(const IPoint& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
    constexpr KespPoint& operator=(const Vector& v);

    // decimals 0: "%.0f , %.0f"; 1: one decimal; 2 and 3: two; else four.
    const char* ToString(int decimals) const;

    // Components in field order, little-endian at native widths. A short
    // buffer leaves its error flag set and the missing components 0.
    void Write(IOBuffer& buffer) const;
    void Read(IOBuffer& buffer);

    // Random components in [-range, range] from gRand (x, then y); range <= 0
    // sets both to -range without drawing. normalize scales to unit length.
    KespPoint& Randomize(float range, bool normalize);
    // Each component wrapped into [0, m).
    KespPoint RMod(float m) const;
    KespPoint RMod(KespPoint m) const;

    constexpr bool operator==(const KespPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const KespPoint& o) const { return !(*this == o); }
    constexpr KespPoint operator+(const KespPoint& o) const { return KespPoint(x + o.x, y + o.y); }
    constexpr KespPoint operator-(const KespPoint& o) const { return KespPoint(x - o.x, y - o.y); }
    constexpr KespPoint operator-() const { return KespPoint(-x, -y); }
    constexpr KespPoint operator*(float s) const { return KespPoint(x * s, y * s); }
    constexpr KespPoint operator/(float s) const { return KespPoint(x / s, y / s); }
    // Component-wise product (a scale by a size).
    constexpr KespPoint operator*(const KespPoint& o) const { return KespPoint(x * o.x, y * o.y); }
    constexpr KespPoint& operator+=(const KespPoint& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr KespPoint& operator-=(const KespPoint& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr KespPoint& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr KespPoint& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    // x*o.x + y*o.y, x term first.
    constexpr float Dot(const KespPoint& o) const { return x * o.x + y * o.y; }
    constexpr float LengthSquared() const { return x * x + y * y; }
    // sqrt of LengthSquared, 0 when that is not above 0.
    float Length() const;
};

constexpr KespPoint operator*(float s, const KespPoint& p) { return KespPoint(s * p.x, s * p.y); }

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector() = default;
    constexpr Vector(float px, float py, float pz) : x(px), y(py), z(pz) {}
    // A 2D position with a depth.
    constexpr Vector(const KespPoint& p, float pz = 0.0f) : x(p.x), y(p.y), z(pz) {}

    // decimals 0, 1, 2: that many for all; 3: "%.2f,%.2f,%.3f"; else "%f".
    const char* ToString(int decimals) const;

    // Components in field order, little-endian at native widths. A short
    // buffer leaves its error flag set and the missing components 0.
    void Write(IOBuffer& buffer) const;
    void Read(IOBuffer& buffer);

    // As KespPoint::Randomize with three components (x, y, z).
    Vector& Randomize(float range, bool normalize);
    // The unit axis nearest to this direction (ties: x before y before z).
    Vector MajorAxis() const;
    // Reflection at a surface with unit normal n.
    Vector Bounce(const Vector& n) const;
    // Spherical interpolation of this direction towards other's (defined with
    // the matrices, which it turns with).
    Vector Slerp(Vector other, float t) const;

    constexpr bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector& o) const { return !(*this == o); }
    constexpr Vector operator+(const Vector& o) const { return Vector(x + o.x, y + o.y, z + o.z); }
    constexpr Vector operator-(const Vector& o) const { return Vector(x - o.x, y - o.y, z - o.z); }
    constexpr Vector operator-() const { return Vector(-x, -y, -z); }
    constexpr Vector operator*(float s) const { return Vector(x * s, y * s, z * s); }
    constexpr Vector operator/(float s) const { return Vector(x / s, y / s, z / s); }
    constexpr Vector& operator+=(const Vector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector& operator-=(const Vector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // (x*o.x + y*o.y) + z*o.z.
    constexpr float Dot(const Vector& o) const { return (x * o.x + y * o.y) + z * o.z; }
    constexpr float LengthSquared() const { return (x * x + y * y) + z * z; }
    // sqrt of LengthSquared, 0 when that is not above 0.
    float Length() const;
};

constexpr Vector operator*(float s, const Vector& v) { return Vector(s * v.x, s * v.y, s * v.z); }

constexpr KespPoint::KespPoint(const Vector& v) : x(v.x), y(v.y) {}
constexpr KespPoint& KespPoint::operator=(const Vector& v) {
    x = v.x;
    y = v.y;
    return *this;
}

struct VectorW {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr VectorW() = default;
    constexpr VectorW(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}

    // decimals 0, 1, 2: that many for all; 3: "%.2f,%.2f,%.3f,%.3f"; else "%f".
    const char* ToString(int decimals) const;

    constexpr bool operator==(const VectorW& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const VectorW& o) const { return !(*this == o); }
};

struct IVector {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr IVector() = default;
    constexpr IVector(int px, int py, int pz) : x(px), y(py), z(pz) {}

    // "%d,%d,%d".
    const char* ToString() const;

    // Components in field order, little-endian at native widths. A short
    // buffer leaves its error flag set and the missing components 0.
    void Write(IOBuffer& buffer) const;
    void Read(IOBuffer& buffer);

    constexpr bool operator==(const IVector& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const IVector& o) const { return !(*this == o); }
};

struct DVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr DVector() = default;
    constexpr DVector(double px, double py, double pz) : x(px), y(py), z(pz) {}

    // Components in field order, little-endian at native widths. A short
    // buffer leaves its error flag set and the missing components 0.
    void Write(IOBuffer& buffer) const;
    void Read(IOBuffer& buffer);

    constexpr bool operator==(const DVector& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const DVector& o) const { return !(*this == o); }
};

// Four corners: upper-left, upper-right, lower-left, lower-right. Drawing
// splits it into the triangles (0, 1, 2) and (1, 2, 3). Instantiated for
// KespPoint and Vector only (see kesp_point.cpp).
template <class T>
struct QuadT {
    virtual T& operator[](int i) { return corner[i]; }
    const T& operator[](int i) const { return corner[i]; }

    QuadT() : corner{} {}
    QuadT(const T& ul, const T& ur, const T& ll, const T& lr) : corner{ul, ur, ll, lr} {}
    QuadT(const QuadT&) = default;
    QuadT& operator=(const QuadT&) = default;

    T corner[4];
};

extern template struct QuadT<KespPoint>;
extern template struct QuadT<Vector>;
