/*
 * Builds and applies 4x4 float matrices for row vectors: a point is multiplied in from the left,
 * rows 0 to 2 hold the images of the axes and row 3 the translation. Scaling, rotation and skew
 * each fill an elementary matrix and pass it to Matrix::Multiply, which appends on the right, so
 * chained calls take effect in the order they are written. The view and projection builders
 * overwrite the whole matrix instead. Point transforms share a few scalar helpers that ignore
 * column 3; only ProcessPointNormalized divides by w. Matrix::Slerp blends rotations through
 * quaternions and translations linearly.
 */
#include "engine/math/kesp_matrix.h"

#include <cmath>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using M4 = float[4][4];

inline float Radians(float deg) { return (gMath.mPi * deg) / 180.0f; }

// The identity with the given entries set, multiplied in on the right.
struct Elementary {
    // Relies on a default-constructed Matrix being the identity; the builders below set only the
    // entries that differ from it.
    Matrix e;
    float& operator()(int r, int c) { return e.mData.m[r][c]; }
};

// Scaled by 1 / L, L = sqrt((x^2 + y^2) + z^2); unchanged when the sum is not
// positive.
Vector Normalized(Vector v) {
    float sum = (v.x * v.x + v.y * v.y) + v.z * v.z;
    float len = sum > 0.0f ? std::sqrt(sum) : 0.0f;
    if (len > 0.0f) {
        float inv = 1.0f / len;
        v.x *= inv;
        v.y *= inv;
        v.z *= inv;
    }
    return v;
}

// A vector perpendicular to v (the zero vector for the zero vector).
Vector Perpendicular(const Vector& v) {
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    // A component this close to 0 makes its own axis perpendicular to v within 0.0001. The three
    // tests also keep v.z away from 0 for the division below.
    if (std::fabs(v.x) < 0.0001f) return Vector(1.0f, 0.0f, 0.0f);
    if (std::fabs(v.y) < 0.0001f) return Vector(0.0f, 1.0f, 0.0f);
    if (std::fabs(v.z) < 0.0001f) return Vector(0.0f, 0.0f, 1.0f);
    // Solves v.x + v.y + k * v.z = 0, so (1, 1, k) is perpendicular to v, and q scales it to
    // length 1. For v = (1, 1, 1): k = -2, n = 6, q is about 0.408 and the result about (0.408,
    // 0.408, -0.816).
    float k = -(v.x + v.y) / v.z;
    float n = k * k + 2.0f;
    float q = n > 0.0f ? 1.0f / std::sqrt(n) : 0.0f;
    return Vector(q, q, k * q);
}

inline float Dot3(const Vector& a, const Vector& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// The rotation about a normalized axis with s and c the sine and cosine of
// 180 - deg, multiplied in.
void MultiplyAxisRotation(Matrix& target, const Vector& axis, float s, float c) {
    float x = axis.x, y = axis.y, z = axis.z;
    // Since c = -cos(deg), t is 1 - cos(deg) and each "- c" on the diagonal adds cos(deg). For the
    // z axis and 90 degrees, s = 1, c = 0 and t = 1, so e(0, 1) = 1 and e(1, 0) = -1: x turns to
    // y, as in RotateZ(90).
    float t = 1.0f + c;
    Elementary e;
    e(0, 0) = x * (t * x) - c;
    e(0, 1) = x * (t * y) + s * z;
    e(0, 2) = x * (t * z) - s * y;
    e(1, 0) = (t * x) * y - s * z;
    e(1, 1) = y * (t * y) - c;
    e(1, 2) = y * (t * z) + s * x;
    e(2, 0) = (t * x) * z + s * y;
    e(2, 1) = (t * y) * z - s * x;
    e(2, 2) = (t * z) * z - c;
    target.Multiply(&e.e);
}

// The rotation from one direction to another through their cross product and
// the angle of their dot product. With a hint the axis is turned towards it;
// about the reversed axis the same rotation is the long way round.
void MultiplyTurn(Matrix& target, const Vector& from, const Vector& to, const Vector* hint) {
    Vector axis = Math::Cross(from, to);
    // Expects unit directions, since the dot product is taken directly as the cosine of the angle.
    float angle = (std::acos(Math::Dot(from, to)) * 180.0f) / gMath.mPi;
    // Example: x to y is 90 degrees about +z. With a hint of -z the axis becomes -z and the angle
    // 270, which still ends at y but passes through -y.
    if (hint && Dot3(axis, *hint) < 0.0f) {
        axis = Vector(-axis.x, -axis.y, -axis.z);
        angle = 360.0f - angle;
    }
    target.RotateAroundAxis3D(axis, angle);
}

// Component c of the row vector (x, y, z, 1) times m, including the translation from row 3. The
// order of the additions is part of the result, because float addition is not associative.
inline float Point3(const M4& m, float x, float y, float z, int c) {
    return ((x * m[0][c] + y * m[1][c]) + z * m[2][c]) + m[3][c];
}
// The same sum without row 3, for directions, which must not move with the translation.
inline float Linear3(const M4& m, float x, float y, float z, int c) {
    return (x * m[0][c] + y * m[1][c]) + z * m[2][c];
}

template <class V>
inline void Transform3(const M4& m, V& v) {
    // All three inputs are copied first because every output component needs all of them and v is
    // overwritten in place.
    float x = v.x, y = v.y, z = v.z;
    v.x = Point3(m, x, y, z, 0);
    v.y = Point3(m, x, y, z, 1);
    v.z = Point3(m, x, y, z, 2);
}

template <class In, class Out>
inline void TransformNormal(const M4& m, const In& in, Out& out) {
    // The copies allow in and out to be the same vertex. The normal goes through the same 3x3 part
    // as the position and is not rescaled to length 1, so a scaling matrix changes its length.
    float x = in.nx, y = in.ny, z = in.nz;
    out.nx = Linear3(m, x, y, z, 0);
    out.ny = Linear3(m, x, y, z, 1);
    out.nz = Linear3(m, x, y, z, 2);
}

template <class V>
inline void Transform2(const M4& m, V& v) {
    // Treats the point as lying at z = 0: a z member of V is neither read nor changed, and row 2
    // of the matrix has no effect.
    float x = v.x, y = v.y;
    v.x = (x * m[0][0] + y * m[1][0]) + m[3][0];
    v.y = (x * m[0][1] + y * m[1][1]) + m[3][1];
}

// Elements that out can receive: in's count, or fewer when out is locked at
// a smaller size.
template <class T>
int PrepareOut(Array<T>& in, Array<T>& out) {
    // Only an unlocked out is asked to grow. With 5 elements in and an out locked at 3 the result
    // is 3, which keeps the callers' raw pointer loops inside both arrays.
    if (out.mSize < in.mSize && !(out.mFlags & kArrayLocked)) out.GuaranteeSize(in.mSize, false);
    return in.mSize < out.mSize ? in.mSize : out.mSize;
}

bool IsFractional(float v) {
    // Not NaN and inside [-2^31, 2^31).
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return true;
    // Within the int32 range the round trip drops the fraction: 2.5 becomes 2 and differs, while
    // -3.0 survives. The range test has to come first because converting an out-of-range float to
    // an integer is undefined.
    return static_cast<float>(static_cast<int32_t>(v)) != v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Quaternion

Quaternion Quaternion::GetNormal() const {
    float len = std::sqrt(((w * w + x * x) + y * y) + z * z);
    // A zero quaternion has no direction to keep, so it becomes the identity rotation instead of
    // dividing by 0.
    if (len == 0.0f) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    return Quaternion(w / len, x / len, y / len, z / len);
}

Quaternion Quaternion::GetSlerp(const Quaternion* other, float t) const {
    // Without a target the result is a plain copy, not normalized, unlike the results of the paths
    // below.
    if (!other) return *this;
    Quaternion a = GetNormal();
    Quaternion b = other->GetNormal();
    float d = ((a.w * b.w + a.x * b.x) + a.y * b.y) + a.z * b.z;
    // True when d is negative. q and -q stand for the same rotation, so flipping b selects the
    // shorter of the two arcs.
    if (d < -d) {
        b = Quaternion(-b.w, -b.x, -b.y, -b.z);
        d = -d;
    }
    float wa, wb;
    // Close to d = 1 the sine of the angle approaches 0 and the division loses its precision, so
    // nearly equal rotations are blended linearly. That result is not normalized again. For d =
    // 0.5 and t = 0.5 the angle is 60 degrees and both weights are 0.5 / 0.866, about 0.577.
    if (d <= 0.9995f) {
        float theta = std::acos(d);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    return Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}

// ---------------------------------------------------------------------------
// Construction and elementary operations

void Matrix::Reset() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData.m[r][c] = r == c ? 1.0f : 0.0f;
}

Matrix& Matrix::Multiply(const Matrix* b) {
    if (!b) return *this;
    // Both operands are copied before any entry is written, so b may point to this matrix. The
    // result is this * b: with row vectors the old transform acts first and b second. A null b
    // changes nothing.
    const Data s = mData;
    const Data bb = b->mData;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mData.m[r][c] =
                ((s.m[r][0] * bb.m[0][c] + s.m[r][1] * bb.m[1][c]) + s.m[r][2] * bb.m[2][c]) + s.m[r][3] * bb.m[3][c];
    return *this;
}

Matrix& Matrix::Subtract(const Matrix* b) {
    if (!b) return *this;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData.m[r][c] -= b->mData.m[r][c];
    return *this;
}

Matrix& Matrix::Transpose() {
    // Visits only entries above the diagonal; visiting every pair would swap each one back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            float t = mData.m[r][c];
            mData.m[r][c] = mData.m[c][r];
            mData.m[c][r] = t;
        }
    return *this;
}

// Being appended on the right, the scale also acts on a translation already present: an x offset
// of 10 followed by Scale(2, 1, 1) becomes 20.
Matrix& Matrix::Scale(float sx, float sy, float sz) {
    Elementary e;
    e(0, 0) = sx;
    e(1, 1) = sy;
    e(2, 2) = sz;
    return Multiply(&e.e);
}

// The entries come from the negated angle: r' = (mPi * -deg) / 180. With
// correctly rounded (odd) sine and (even) cosine this is the rotation by deg.
Matrix& Matrix::RotateX(float deg) {
    // With r negated, s is -sin(deg), so e(1, 2) = sin(deg) and a positive angle turns y towards
    // z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
    float r = Radians(-deg);
    float c = cr_cosf(r), s = cr_sinf(r);
    Elementary e;
    e(1, 1) = c;
    e(1, 2) = -s;
    e(2, 1) = s;
    e(2, 2) = c;
    return Multiply(&e.e);
}

Matrix& Matrix::RotateY(float deg) {
    float r = Radians(-deg);
    float c = cr_cosf(r), s = cr_sinf(r);
    Elementary e;
    // The signs sit opposite to those in RotateX and RotateZ because the cycle runs from z to x:
    // at 90 degrees (0, 0, 1) becomes (1, 0, 0).
    e(0, 0) = c;
    e(0, 2) = s;
    e(2, 0) = -s;
    e(2, 2) = c;
    return Multiply(&e.e);
}

Matrix& Matrix::RotateZ(float deg) {
    float r = Radians(-deg);
    float c = cr_cosf(r), s = cr_sinf(r);
    Elementary e;
    e(0, 0) = c;
    e(0, 1) = -s;
    e(1, 0) = s;
    e(1, 1) = c;
    return Multiply(&e.e);
}

// Points turn about x first, then y, then z. Rotations do not commute, so another call order gives
// another matrix.
Matrix& Matrix::RotateXYZ(float ax, float ay, float az) {
    RotateX(ax);
    RotateY(ay);
    return RotateZ(az);
}

namespace {
Matrix& Skew(Matrix& target, int r, int c, float deg) {
    Elementary e;
    // Entry (r, c) feeds input component r into output component c. SkewX uses (1, 0), so x' = x -
    // y * tan(deg), which at 45 degrees is x - y. The tangent grows without bound towards 90
    // degrees.
    e(r, c) = -std::tan((deg * gMath.mPi) / 180.0f);
    return target.Multiply(&e.e);
}
}  // namespace

Matrix& Matrix::SkewX(float deg) { return Skew(*this, 1, 0, deg); }
Matrix& Matrix::SkewY(float deg) { return Skew(*this, 0, 1, deg); }
Matrix& Matrix::SkewXZ(float deg) { return Skew(*this, 0, 2, deg); }
Matrix& Matrix::SkewZX(float deg) { return Skew(*this, 2, 0, deg); }
Matrix& Matrix::SkewZY(float deg) { return Skew(*this, 2, 1, deg); }

Matrix& Matrix::RotateAroundAxis3D(Vector axis, float deg) {
    axis = Normalized(axis);
    // The supplement of the angle is what MultiplyAxisRotation expects: its sine equals sin(deg)
    // and its cosine is -cos(deg).
    float r = Radians(180.0f - deg);
    MultiplyAxisRotation(*this, axis, cr_sinf(r), cr_cosf(r));
    return *this;
}

void Matrix::ToVectors(Vector& a, Vector& b, Vector& c) const {
    a = Vector(mData.m[0][0], mData.m[0][1], mData.m[0][2]);
    b = Vector(mData.m[1][0], mData.m[1][1], mData.m[1][2]);
    c = Vector(mData.m[2][0], mData.m[2][1], mData.m[2][2]);
}

// Writes only the upper left 3x3 part; row 3 and column 3 keep their values, so a translation
// survives.
void Matrix::FromVectors(const Vector& a, const Vector& b, const Vector& c) {
    const Vector* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r) {
        Vector v = *rows[r];
        mData.m[r][0] = v.x;
        mData.m[r][1] = v.y;
        mData.m[r][2] = v.z;
    }
}

// Compares exactly, without a tolerance, so rounding left over from a rotation there and back can
// still count as rotated. The negated equality makes NaN count too. Translation and column 3 are
// not looked at.
bool Matrix::IsRotatedOrScaled() const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(mData.m[r][c] == (r == c ? 1.0f : 0.0f))) return true;
    return false;
}

bool Matrix::IsFractionalTranslate() const {
    return IsFractional(mData.m[3][0]) || IsFractional(mData.m[3][1]) || IsFractional(mData.m[3][2]);
}

// ---------------------------------------------------------------------------
// Determinant and inverse (cofactor expansion through the 2x2 minors of the
// upper and lower row pairs; the negative cofactors are written as
// differences, so that zero entries stay +0)

namespace {

// Both Determinant and Invert work from this table, so the inverse divides by the same determinant
// that the caller can query.
struct Cofactors {
    float c[4][4];  // c[r][col]: the signed cofactor of entry (r, col)
};

Cofactors ComputeCofactors(const M4& m) {
    // Minors of rows 0 and 1 (s) and of rows 2 and 3 (t) over column pairs.
    float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    // c0 to c5 belong to rows 2 and 3 and pair with s0 to s5 by column pair. A cofactor leaves out
    // its own row, so rows 0 and 1 of the result combine with the c values and rows 2 and 3 with
    // the s values.
    float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    Cofactors k;
    k.c[0][0] = (m[1][1] * c5 - m[1][2] * c4) + m[1][3] * c3;
    k.c[0][1] = (m[1][2] * c2 - m[1][0] * c5) - m[1][3] * c1;
    k.c[0][2] = (m[1][0] * c4 - m[1][1] * c2) + m[1][3] * c0;
    k.c[0][3] = (m[1][1] * c1 - m[1][0] * c3) - m[1][2] * c0;
    k.c[1][0] = (m[0][2] * c4 - m[0][1] * c5) - m[0][3] * c3;
    k.c[1][1] = (m[0][0] * c5 - m[0][2] * c2) + m[0][3] * c1;
    k.c[1][2] = (m[0][1] * c2 - m[0][0] * c4) - m[0][3] * c0;
    k.c[1][3] = (m[0][0] * c3 - m[0][1] * c1) + m[0][2] * c0;
    k.c[2][0] = (m[3][1] * s5 - m[3][2] * s4) + m[3][3] * s3;
    k.c[2][1] = (m[3][2] * s2 - m[3][0] * s5) - m[3][3] * s1;
    k.c[2][2] = (m[3][0] * s4 - m[3][1] * s2) + m[3][3] * s0;
    k.c[2][3] = (m[3][1] * s1 - m[3][0] * s3) - m[3][2] * s0;
    k.c[3][0] = (m[2][2] * s4 - m[2][1] * s5) - m[2][3] * s3;
    k.c[3][1] = (m[2][0] * s5 - m[2][2] * s2) + m[2][3] * s1;
    k.c[3][2] = (m[2][1] * s2 - m[2][0] * s4) - m[2][3] * s0;
    k.c[3][3] = (m[2][0] * s3 - m[2][1] * s1) + m[2][2] * s0;
    return k;
}

float RowZeroDeterminant(const M4& m, const Cofactors& k) {
    return ((m[0][0] * k.c[0][0] + m[0][1] * k.c[0][1]) + m[0][2] * k.c[0][2]) + m[0][3] * k.c[0][3];
}

}  // namespace

float Matrix::Determinant() const { return RowZeroDeterminant(mData.m, ComputeCofactors(mData.m)); }

Matrix& Matrix::Invert() {
    Cofactors k = ComputeCofactors(mData.m);
    float det = RowZeroDeterminant(mData.m, k);
    // Only a determinant of exactly 0 is refused, and the matrix then stays as it was without any
    // signal to the caller; code that must know can test Determinant first.
    if (det == 0.0f) return *this;
    float inv = 1.0f / det;
    // The indices of k are swapped because the inverse is the transposed cofactor table over the
    // determinant. For diag(2, 3, 4, 1), k.c[0][0] = 12 and det = 24, giving 0.5. All cofactors
    // exist before the first write, so working in place is fine.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData.m[r][c] = k.c[c][r] * inv;
    return *this;
}

Matrix Matrix::GetBridgeTo(const Matrix* other) const {
    // The bridge is inverse(this) * other, so this followed by the bridge equals other when this
    // is invertible. A null other yields the inverse alone.
    Matrix bridge = *this;
    bridge.Invert();
    if (other) bridge.Multiply(other);
    return bridge;
}

Matrix& Matrix::Interpolate(const Matrix& other, float t) {
    const Data o = other.mData;
    float rest = 1.0f - t;
    // Blends entry by entry, which does not keep a rotation rigid: halfway between 0 and 180
    // degrees about z, the 1 and -1 on the diagonal cancel to 0. Slerp is the call for rotations.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData.m[r][c] = o.m[r][c] * t + mData.m[r][c] * rest;
    return *this;
}

Matrix Matrix::GetInterpolate(const Matrix& other, float t) const {
    Matrix result = *this;
    result.Interpolate(other, t);
    return result;
}

// ---------------------------------------------------------------------------
// Point transforms

void Matrix::ProcessPoints(KespPoint* p, int n) const {
    if (n < 1 || !p) return;
    const M4& m = mData.m;
    int i = 0;
#if defined(__SSE2__)
    // Two points per register: [x0 y0 x1 y1]. Each lane does exactly the
    // scalar rule's multiply, add, add in the same order.
    const __m128 a = _mm_setr_ps(m[0][0], m[0][1], m[0][0], m[0][1]);
    const __m128 b = _mm_setr_ps(m[1][0], m[1][1], m[1][0], m[1][1]);
    const __m128 t = _mm_setr_ps(m[3][0], m[3][1], m[3][0], m[3][1]);
    float* f = &p[0].x;
    static_assert(sizeof(KespPoint) == 2 * sizeof(float), "KespPoint is two floats");
    for (; i + 2 <= n; i += 2) {
        // The unaligned load and store are needed because an array of KespPoint guarantees only
        // float alignment.
        __m128 v = _mm_loadu_ps(f + 2 * i);
        // Spreads the register into [x0 x0 x1 x1] and, on the next line, [y0 y0 y1 y1], so that
        // each lane lines up with the matrix column it computes.
        __m128 xs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
        __m128 ys = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1));
        __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, a), _mm_mul_ps(ys, b)), t);
        _mm_storeu_ps(f + 2 * i, r);
    }
#endif
    // Takes whatever the pairs left over: with n = 5 the vector loop handles points 0 to 3 and
    // this one point 4. Without SSE2 it handles them all.
    for (; i < n; ++i) Transform2(m, p[i]);
}

void Matrix::ProcessPoints(Vector* v, int n) const {
    for (int i = 0; i < n; ++i) Transform3(mData.m, v[i]);
}

void Matrix::ProcessVectorXY(Vector* v, int n) const {
    for (int i = 0; i < n; ++i) Transform2(mData.m, v[i]);
}

Vector Matrix::ProcessVectorXY(const Vector& v) const {
    Vector out = v;
    Transform2(mData.m, out);
    return out;
}

void Matrix::ProcessVertexXY(Vertex2D* v, int n) const {
    for (int i = 0; i < n; ++i) Transform2(mData.m, v[i]);
}

void Matrix::ProcessPoints(Vertex2D* v, int n) const {
    for (int i = 0; i < n; ++i) Transform3(mData.m, v[i]);
}

void Matrix::ProcessPoints(Vertex2DMT* v, int n) const {
    for (int i = 0; i < n; ++i) Transform3(mData.m, v[i]);
}

void Matrix::ProcessPoints(Vertex2DN* v, int n) const {
    for (int i = 0; i < n; ++i) {
        Transform3(mData.m, v[i]);
        TransformNormal(mData.m, v[i], v[i]);
    }
}

void Matrix::ProcessPoints(const Vertex2D* in, Vertex2D* out, int n) const {
    const M4& m = mData.m;
    for (int i = 0; i < n; ++i) {
        // Reading the position before writing lets in and out be the same array. Only x, y and z
        // are written; the other members of out keep their values.
        float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = Point3(m, x, y, z, 0);
        out[i].y = Point3(m, x, y, z, 1);
        out[i].z = Point3(m, x, y, z, 2);
    }
}

void Matrix::ProcessPoints(const Vertex2DN* in, Vertex2DN* out, int n) const {
    const M4& m = mData.m;
    for (int i = 0; i < n; ++i) {
        float x = in[i].x, y = in[i].y, z = in[i].z;
        // The copy preserves the normal when in and out are the same array. Members other than
        // position and normal are not carried over to out.
        Vertex2DN src = in[i];
        out[i].x = Point3(m, x, y, z, 0);
        out[i].y = Point3(m, x, y, z, 1);
        out[i].z = Point3(m, x, y, z, 2);
        TransformNormal(m, src, out[i]);
    }
}

void Matrix::ProcessPoints(Array<Vertex2D>& in, Array<Vertex2D>& out) const {
    int n = PrepareOut(in, out);
    ProcessPoints(in.mData, out.mData, n);
}

void Matrix::ProcessPoints(Array<Vertex2DN>& in, Array<Vertex2DN>& out) const {
    int n = PrepareOut(in, out);
    ProcessPoints(in.mData, out.mData, n);
}

void Matrix::ProcessPoints(Array<Vector>& in, Array<Vector>& out) const {
    int n = in.mSize;
    out.GuaranteeSize(n, false);
    for (int i = 0; i < n; ++i) {
        // A locked out that stayed smaller takes no more (a wrapping one
        // takes them in turn, unless it has no element at all).
        if (i >= out.mSize && (!(out.mFlags & kArrayWrap) || out.mSize == 0)) break;
        // Works on a copy, so in is not changed unless out is the same array. The size test above
        // runs for each element, since this overload does not cut n down beforehand as PrepareOut
        // does.
        Vector v = in[i];
        Transform3(mData.m, v);
        out[i] = v;
    }
}

Vector Matrix::ProcessPointNormalized(const Vector& v) const {
    const M4& m = mData.m;
    // w is the product with column 3, which the other point transforms ignore. It must not be 0,
    // as all three components are divided by it.
    float w = ((v.x * m[0][3] + v.y * m[1][3]) + v.z * m[2][3]) + m[3][3];
    float inv = 1.0f / w;
    Vector out = v;
    Transform3(m, out);
    return Vector(out.x * inv, out.y * inv, out.z * inv);
}

Vector Matrix::ProcessPointN(const Vector& v) const {
    // Subtracting the transformed origin cancels the translation, so v is treated as a direction.
    // Its length is not normalized.
    Vector a = v;
    Vector o(0.0f, 0.0f, 0.0f);
    Transform3(mData.m, a);
    Transform3(mData.m, o);
    return Vector(a.x - o.x, a.y - o.y, a.z - o.z);
}

// ---------------------------------------------------------------------------
// Views and projections

Matrix Matrix::Billboard() const {
    Matrix b;
    // Transposing the 3x3 part inverts it when it is a pure rotation, so the result cancels this
    // matrix's orientation. The translation stays that of the identity.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b.mData.m[r][c] = mData.m[c][r];
    return b;
}

namespace {
void SetViewRows(Matrix& target, const Vector& r, const Vector& u, const Vector& f, const Vector& origin) {
    M4& m = target.mData.m;
    const Vector* rows[3] = {&r, &u, &f};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
        m[i][3] = 0.0f;
    }
    m[3][0] = -Math::Dot(r, origin);
    m[3][1] = -Math::Dot(u, origin);
    m[3][2] = -Math::Dot(f, origin);
    m[3][3] = 1.0f;
}
}  // namespace

Matrix& Matrix::LookAt(Vector p, Vector q, Vector up) {
    Vector f = Normalized(Vector(q.x - p.x, q.y - p.y, q.z - p.z));
    // Normalized because up need not be of unit length or perpendicular to f. u needs no such
    // step, being the cross product of two perpendicular unit vectors.
    Vector r = Normalized(Math::Cross(up, f));
    Vector u = Math::Cross(f, r);
    SetViewRows(*this, r, u, f, q);
    return *this;
}

Matrix& Matrix::PointAt(Vector dir, Vector up) {
    up = Normalized(up);
    float len = std::sqrt((dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z);
    // The minus sign makes f point against dir. dir must not be zero, since its length is divided
    // by.
    float k = -(1.0f / len);
    Vector f(dir.x * k, dir.y * k, dir.z * k);
    // With up almost parallel to f their cross product would be close to zero and give no usable
    // r, so any perpendicular of up takes its place.
    if (std::fabs(Dot3(up, f)) > 1.0f - gMath.mTiny) up = Perpendicular(up);
    Vector r = Normalized(Math::Cross(up, f));
    Vector u = Math::Cross(f, r);
    SetViewRows(*this, r, u, f, Vector(0.0f, 0.0f, 0.0f));
    return *this;
}

Matrix& Matrix::VectorToVector(Vector from, Vector to, bool normalize) {
    if (normalize) {
        from = Normalized(from);
        to = Normalized(to);
    }
    float d = Dot3(from, to);
    if (std::fabs(d) < 1.0f - gMath.mTiny) {
        MultiplyTurn(*this, from, to, nullptr);
    } else if (d > 0.0f) {
        // The directions agree.
    } else {
        // Opposite directions have no usable cross product, so the half turn is split into two
        // turns of about 90 degrees through p, which is perpendicular to both. The first call must
        // be the one starting at from, as it acts first.
        Vector p = Perpendicular(to);
        MultiplyTurn(*this, from, p, nullptr);
        MultiplyTurn(*this, p, to, nullptr);
    }
    return *this;
}

Matrix& Matrix::VectorToVector(Vector from, Vector to, Vector hint) {
    from = Normalized(from);
    to = Normalized(to);
    float d = Dot3(from, to);
    if (std::fabs(d) < 1.0f - gMath.mTiny) {
        MultiplyTurn(*this, from, to, &hint);
    } else if (d >= 0.0f) {
        // The directions agree.
    } else {
        // Any axis perpendicular to from gives the half turn; the hint only decides which of the
        // two opposite axes is used.
        Vector axis = Perpendicular(from);
        if (Dot3(axis, hint) < 0.0f) axis = Vector(-axis.x, -axis.y, -axis.z);
        // A half turn: 180 - deg = 0, so s = 0 and c = 1.
        MultiplyAxisRotation(*this, Normalized(axis), 0.0f, 1.0f);
    }
    return *this;
}

Matrix& Matrix::Perspective() {
    // Without an app there is no depth to read, and the matrix keeps its contents.
    if (!Host().HasApp()) return *this;
    float z = Host().GraphicsZDepth();
    float g = 1.0f / std::tan((gMath.mPi * 57.0f) / 180.0f);
    M4& m = mData.m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 0.0f;
    m[0][0] = g;
    m[1][1] = g;
    // Apart from rounding, this and the entry in row 3 match the four-argument overload with fov
    // 57, aspect 1, nearZ 1 and farZ z. A depth of exactly 1 would divide by 0.
    m[2][2] = (z + 1.0f) / -(1.0f - z);
    m[2][3] = 0.001f;
    m[3][2] = (z + z) / (1.0f - z);
    return *this;
}

Matrix& Matrix::Perspective(float fov, float aspect, float nearZ, float farZ) {
    float g = 1.0f / std::tan((fov * gMath.mPi) / 180.0f);
    M4& m = mData.m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 0.0f;
    m[0][0] = g / aspect;
    m[1][1] = g;
    // Together with m[3][2] this takes z = nearZ to -nearZ and z = farZ to farZ before any divide.
    // For 1 and 3 the entries are 2 and -3, so 1 gives -1 and 3 gives 3. nearZ and farZ must
    // differ.
    m[2][2] = ((nearZ + farZ) * -1.0f) / (nearZ - farZ);
    m[2][3] = 0.001f;
    m[3][2] = ((nearZ * farZ) * 2.0f) / (nearZ - farZ);
    return *this;
}

void Matrix::MakeOrthographic(float a, float b, float c, float d, float e, float f) {
    M4& m = mData.m;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = 0.0f;
    // Maps x from [a, b] to [-1, 1]: for a = 0 and b = 800 the scale is 0.0025 and the offset -1,
    // so 800 lands on 1. In y, d goes to -1 and c to 1; in z, e goes to -1 and f to 1. The ends of
    // each pair must differ.
    m[0][0] = 2.0f / (b - a);
    m[1][1] = 2.0f / (c - d);
    m[2][2] = 2.0f / (f - e);
    m[3][0] = -(a + b) / (b - a);
    m[3][1] = -(c + d) / (c - d);
    m[3][2] = -(e + f) / (f - e);
    m[3][3] = 1.0f;
}

void Matrix::MakePerspective(float a, float b, float c, float d, float e, float f) {
    if (f < 1.0f) f = 1.0f;
    M4& m = mData.m;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = 0.0f;
    m[0][0] = 2.0f / (b - a);
    m[1][1] = 2.0f / (c - d);
    // x and y map as in MakeOrthographic, while z runs from -e at -1 to f at 1. The lower limit on
    // f keeps f + e above 0 for any e greater than -1.
    m[2][2] = -2.0f / (-f - e);
    m[3][0] = (-b - a) / (b - a);
    m[3][1] = (-c - d) / (c - d);
    m[3][2] = (f - e) / (-f - e);
    m[3][3] = 1.0f;
}

// ---------------------------------------------------------------------------
// Rotation interpolation

Quaternion Matrix::ToQuaternion() const {
    const M4& m = mData.m;
    float tr = (m[0][0] + m[1][1]) + m[2][2];
    Quaternion q;
    // Each branch divides by four times a component known to be large enough, which avoids
    // dividing by something near 0. The identity has tr = 3, so s = 4 and w = 1. A half turn about
    // x has tr = -1 and takes the next branch, with s = 4, x = 1 and w = 0.
    if (tr > 0.0f) {
        float r = std::sqrt(tr + 1.0f);
        float s = r + r;
        q.w = s * 0.25f;
        q.x = (m[2][1] - m[1][2]) / s;
        q.y = (m[0][2] - m[2][0]) / s;
        q.z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float r = std::sqrt(((m[0][0] + 1.0f) - m[1][1]) - m[2][2]);
        float s = r + r;
        q.w = (m[2][1] - m[1][2]) / s;
        q.x = s * 0.25f;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        float r = std::sqrt(((m[1][1] + 1.0f) - m[0][0]) - m[2][2]);
        float s = r + r;
        q.w = (m[0][2] - m[2][0]) / s;
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = s * 0.25f;
        q.z = (m[1][2] + m[2][1]) / s;
    } else {
        float r = std::sqrt(((m[2][2] + 1.0f) - m[0][0]) - m[1][1]);
        float s = r + r;
        q.w = (m[1][0] - m[0][1]) / s;
        q.x = (m[0][2] + m[2][0]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = s * 0.25f;
    }
    return q;
}

void Matrix::FromQuaternion(const Quaternion* q) {
    if (!q) return;
    float w = q->w, x = q->x, y = q->y, z = q->z;
    M4& m = mData.m;
    // Expects a unit quaternion. The signs of the w terms mirror the differences taken in
    // ToQuaternion; changing one side alone would make Slerp return the inverse rotation. The
    // whole matrix is overwritten, translation included.
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (x * z + y * w);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (z * w + x * y);
    m[1][1] = 1.0f - 2.0f * (z * z + x * x);
    m[1][2] = 2.0f * (y * z - x * w);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (x * z - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = 1.0f - 2.0f * (y * y + x * x);
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

Matrix& Matrix::Slerp(const Matrix& other, float t) {
    Quaternion a = ToQuaternion();
    Quaternion b = other.ToQuaternion();
    // Both translations are read before FromQuaternion clears row 3; this also covers other being
    // this same matrix.
    Vector ta = GetTranslate();
    Vector tb = other.GetTranslate();
    Quaternion q = a.GetSlerp(&b, t);
    // Scale does not survive: GetSlerp normalizes both quaternions, so diag(2, 2, 2) comes back as
    // the identity rotation.
    FromQuaternion(&q);
    // Adding 0.0f turns a negative zero into +0 and leaves other values alone.
    mData.m[3][0] = (ta.x + t * (tb.x - ta.x)) + 0.0f;
    mData.m[3][1] = (ta.y + t * (tb.y - ta.y)) + 0.0f;
    mData.m[3][2] = (ta.z + t * (tb.z - ta.z)) + 0.0f;
    mData.m[3][3] = 1.0f;
    return *this;
}

Matrix Matrix::GetSlerp(const Matrix& other, float t) const {
    Matrix result = *this;
    result.Slerp(other, t);
    return result;
}

// ---------------------------------------------------------------------------
// Text

const char* Matrix::ToString() const {
    const M4& m = mData.m;
    String* out = GetDiscardableString();
    *out =
        Sprintf("%f,%f,%f,%f :: %f,%f,%f,%f :: %f,%f,%f,%f :: %f,%f,%f,%f", m[0][0], m[0][1], m[0][2], m[0][3], m[1][0],
                m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
    // The characters belong to the string from GetDiscardableString, not to the caller, who should
    // copy them if they are to be kept.
    return out->c();
}

void Matrix::Debug(const char* prefix) const {
    for (int r = 0; r < 4; ++r) {
        const float* row = mData.m[r];
        ConsoleOut("%s%.4f,%.4f,%.4f,%.4f", prefix, row[0], row[1], row[2], row[3]);
    }
}

void Matrix::DebugOneLine(const char* prefix) const {
    const M4& m = mData.m;
    ConsoleOut("%s%.4f,%.4f,%.4f,%.4f %.4f,%.4f,%.4f,%.4f %.4f,%.4f,%.4f,%.4f %.4f,%.4f,%.4f,%.4f", prefix, m[0][0],
               m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3],
               m[3][0], m[3][1], m[3][2], m[3][3]);
}

void Matrix::DumpMakeCommand(const char* filename) const {
    IOBuffer buffer;
    buffer.WriteLine("Matrix aMat;");
    String line("");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = mData.m[r][c];
            // Writes only entries that differ from the identity, relying on the declared aMat
            // starting out as one. An x translation of 5 yields aMat.mData.m[3][0]=5.000000f;
            // where the last f is the literal's suffix. The text keeps six decimals, so smaller
            // detail is lost.
            if (!(v == (r == c ? 1.0f : 0.0f))) line += Sprintf("aMat.mData.m[%d][%d]=%ff;", r, c, v);
        }
    buffer.WriteLine(line);
    buffer.CommitFile(filename);
}

// ---------------------------------------------------------------------------
// Vector::Slerp

namespace {
// Multiplied by 1 / length; a length of 0 or less leaves the vector as it is.
Vector UnitOrSame(Vector v) {
    float len = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    if (len <= 0.0f) return v;
    float inv = 1.0f / len;
    return Vector(v.x * inv, v.y * inv, v.z * inv);
}
}  // namespace

Vector Vector::Slerp(Vector other, float t) const {
    // Only directions are blended: both inputs are brought to unit length first, so the original
    // lengths do not reach the result.
    Vector a = UnitOrSame(*this);
    Vector b = UnitOrSame(other);
    float d = (a.x * b.x + a.y * b.y) + a.z * b.z;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN.
    if (d < -1.0f) d = -1.0f;
    if (d > 1.0f) d = 1.0f;
    // Nearly equal directions would divide by a sine close to 0, so they are blended linearly, at
    // the cost of a length very slightly below 1.
    if (d >= 0.9999f) return Vector(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
    if (d <= -0.9999f) {
        // Opposite directions: turn about an axis perpendicular to a.
        Vector axis = (a.x * a.x + a.y * a.y > 0.0f) ? Vector(-a.y, a.x, 0.0f) : Vector(0.0f, a.z, a.y);
        Matrix turn;
        // At t = 1 this ends at -a, which agrees with b only within the tolerance of the test
        // above. For a along z the first axis choice would be zero, hence the second, which then
        // lies along y.
        turn.RotateAroundAxis3D(axis, t * 180.0f);
        Vector out = a;
        Transform3(turn.mData.m, out);
        return out;
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // The weights follow the arc at constant angular speed: for perpendicular inputs and t = 0.5
    // both are sin(45 degrees), about 0.707, and the result keeps length 1.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Vector(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}
