#pragma once
// Matrix: the engine's 4x4 float transform, and Quaternion, which serves the
// matrix's rotation interpolation.
//
// Conventions:
// - mData.m[r][c] is row r, column c, stored row by row;
// - row vectors: (x, y, z, 1) times the matrix, so the translation sits in
//   row 3 (m[3][0], m[3][1], m[3][2]); column 3 is read only by the
//   projective transform;
// - a.Multiply(&b) sets a = a x b: the transform already in a applies first.
//   Every elementary operation (scale, rotation, skew) multiplies its matrix
//   in on the right;
// - angles are degrees; radians are (mPi * deg) / 180 in single precision.
//   Rotations use the correctly rounded sine and cosine; the skews, the
//   perspectives, VectorToVector and the slerps use the platform's tanf,
//   acosf and sinf;
// - sums of products are formed left to right in single precision, so the
//   results are the same bits on every machine.
//
// No function-static scratch storage: every operation may run on any thread
// on matrices that thread owns.

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"

struct Plane;

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float pw, float px, float py, float pz) : w(pw), x(px), y(py), z(pz) {}

    // Spherical interpolation from this (t = 0) towards other (t = 1), both
    // normalized first; not renormalized. A null other gives a copy of this.
    Quaternion GetSlerp(const Quaternion* other, float t) const;
    // Each component divided by the length; a zero quaternion gives (1, 0, 0, 0).
    Quaternion GetNormal() const;

    constexpr bool operator==(const Quaternion& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

class Matrix {
public:
    struct Data {
        float m[4][4];
    };
    Data mData;

    // The identity.
    Matrix() { Reset(); }
    void Reset();

    // this = this x b. A null b changes nothing; b may be this matrix.
    Matrix& Multiply(const Matrix* b);
    // Every entry minus b's entry.
    Matrix& Subtract(const Matrix* b);
    Matrix& Transpose();

    Matrix& Scale(float sx, float sy, float sz);
    Matrix& RotateX(float deg);
    Matrix& RotateY(float deg);
    // A point (x, y) becomes (x c - y s, x s + y c): with y growing downwards
    // a positive angle turns clockwise on the screen.
    Matrix& RotateZ(float deg);
    // RotateX(ax), then RotateY(ay), then RotateZ(az).
    Matrix& RotateXYZ(float ax, float ay, float az);
    // x' = x - y tan
    Matrix& SkewX(float deg);
    // y' = y - x tan
    Matrix& SkewY(float deg);
    // z' = z - x tan
    Matrix& SkewXZ(float deg);
    // x' = x - z tan
    Matrix& SkewZX(float deg);
    // y' = y - z tan
    Matrix& SkewZY(float deg);
    // deg degrees about the axis (normalized here), right-handed.
    Matrix& RotateAroundAxis3D(Vector axis, float deg);

    Vector GetTranslate() const { return Vector(mData.m[3][0], mData.m[3][1], mData.m[3][2]); }
    void SetTranslate(float x, float y, float z) {
        mData.m[3][0] = x;
        mData.m[3][1] = y;
        mData.m[3][2] = z;
    }
    // The first three entries of rows 0, 1 and 2.
    void ToVectors(Vector& a, Vector& b, Vector& c) const;
    void FromVectors(const Vector& a, const Vector& b, const Vector& c);

    // The upper-left 3x3 block is not exactly the identity (NaN differs).
    bool IsRotatedOrScaled() const;
    // A translation component is not a whole 32-bit integer (NaN and values
    // outside the int range count as fractional).
    bool IsFractionalTranslate() const;

    float Determinant() const;
    // The adjugate times 1 / det; a matrix whose determinant is exactly 0 is
    // left unchanged.
    Matrix& Invert();
    // The inverse of this, then times other when other is not null.
    Matrix GetBridgeTo(const Matrix* other) const;
    // Every entry e becomes other's entry * t + e * (1 - t).
    Matrix& Interpolate(const Matrix& other, float t);
    // The same as a new matrix; this is unchanged.
    Matrix GetInterpolate(const Matrix& other, float t) const;

    // Point transforms (n < 1 does nothing):
    //   2D:  x' = (x m00 + y m10) + m30, y' likewise with column 1;
    //   3D:  x' = ((x m00 + y m10) + z m20) + m30, y' and z' with columns 1, 2;
    //   linear: 3D without the row-3 term (normals and directions).
    void ProcessPoints(KespPoint* p, int n) const;
    void ProcessPoints(Vector* v, int n) const;
    // x and y by the 2D rule; z unchanged.
    void ProcessVectorXY(Vector* v, int n) const;
    Vector ProcessVectorXY(const Vector& v) const;
    void ProcessVertexXY(Vertex2D* v, int n) const;
    // Positions by the 3D rule; colour and texture coordinates untouched.
    void ProcessPoints(Vertex2D* v, int n) const;
    void ProcessPoints(Vertex2DMT* v, int n) const;
    // Position 3D, normal linear (not renormalized).
    void ProcessPoints(Vertex2DN* v, int n) const;
    // out[i]'s position (and normal) from in[i]; out's other fields untouched.
    void ProcessPoints(const Vertex2D* in, Vertex2D* out, int n) const;
    void ProcessPoints(const Vertex2DN* in, Vertex2DN* out, int n) const;
    // out grows to in's count when it has fewer elements and is not locked.
    // A locked out that stays smaller receives only its own count.
    void ProcessPoints(Array<Vertex2D>& in, Array<Vertex2D>& out) const;
    void ProcessPoints(Array<Vertex2DN>& in, Array<Vertex2DN>& out) const;
    // out.GuaranteeSize(in's count), then out[i] = 3D of in[i] through the
    // arrays' element access (which wraps for wrapping arrays).
    void ProcessPoints(Array<Vector>& in, Array<Vector>& out) const;
    // 3D, then multiplied by 1 / w, w = ((x m03 + y m13) + z m23) + m33.
    Vector ProcessPointNormalized(const Vector& v) const;
    // 3D of v minus 3D of (0, 0, 0): a direction without the translation.
    Vector ProcessPointN(const Vector& v) const;
    Vector ProcessPointN(float x, float y, float z) const { return ProcessPointN(Vector(x, y, z)); }

    // The upper-left 3x3 block transposed, the rest as the identity.
    Matrix Billboard() const;
    // A view matrix looking from p towards q; the translation is measured
    // against q.
    Matrix& LookAt(Vector p, Vector q, Vector up);
    // A rotation that turns -dir onto the third axis.
    Matrix& PointAt(Vector dir, Vector up);
    // Multiplies in the rotation that turns the direction from into to.
    Matrix& VectorToVector(Vector from, Vector to, bool normalize);
    // The same, always normalizing, with the rotation axis turned towards hint.
    Matrix& VectorToVector(Vector from, Vector to, Vector hint);
    // Into the plane's own 2D space: row 3 minus the plane's point, then the
    // turn of the normal onto +z, then diag(scale, scale, 0, 1).
    Matrix& Planify(Plane plane, float scale);
    // A perspective projection with a field angle of 57 degrees and the
    // graphics layer's depth value; unchanged without an application.
    Matrix& Perspective();
    Matrix& Perspective(float fov, float aspect, float nearZ, float farZ);
    void MakeOrthographic(float a, float b, float c, float d, float e, float f);
    void MakePerspective(float a, float b, float c, float d, float e, float f);

    // The rotation of the upper-left 3x3 block.
    Quaternion ToQuaternion() const;
    // The rotation matrix of q; row 3 = (0, 0, 0, 1), column 3 of rows 0-2 = 0.
    void FromQuaternion(const Quaternion* q);
    // Rotation slerped through quaternions, translation interpolated linearly.
    Matrix& Slerp(const Matrix& other, float t);
    Matrix GetSlerp(const Matrix& other, float t) const;

    // Every entry with "%f", "," within a row, " :: " between rows.
    const char* ToString() const;
    // Four console lines "<prefix>%.4f,%.4f,%.4f,%.4f", one per row.
    void Debug(const char* prefix) const;
    // One console line with the sixteen entries, rows separated by a blank.
    void DebugOneLine(const char* prefix) const;
    // Writes source text that rebuilds this matrix: "Matrix aMat;" and one
    // line of "aMat.mData.m[r][c]=...f;" for every entry that differs from the
    // identity's.
    void DumpMakeCommand(const char* filename) const;
};
