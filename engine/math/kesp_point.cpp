/*
 * Implements the out-of-line parts of the point and vector types: text forms, lengths, random
 * filling, wrapping, reflection and byte forms. Each ToString formats its components and passes
 * the text to PointDiscardable, so the result is a pointer into shared ring storage and not
 * something the caller owns. The Randomize methods draw from the global gRand, so the order and
 * number of draws affect later users of it. Write and Read must handle the components in the same
 * order.
 */
#include "engine/math/kesp_point.h"

#include <cmath>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/kesp_rect.h"

using kesp_geom::RootOrZero;

// Explicit instantiation emits the template's members for these two types in this translation
// unit.
template struct QuadT<KespPoint>;
template struct QuadT<Vector>;

namespace {

// The text goes into the next String of the discardable ring.
const char* PointDiscardable(const String& text) {
    // The returned pointer is good only until the ring comes round to this slot again, so a caller
    // that keeps the text must copy it.
    String* slot = GetDiscardableString();
    *slot = text;
    return slot->c();
}

// A component in [-range, range] from gRand, or -range without a draw.
float RandomComponent(float range) {
    // Maps a fraction of 0 to -range and 0.5 to 0; with range 4, a fraction of 0.75 gives 0.75 * 8
    // - 4 = 2.
    float fraction = gRand.GetFraction();
    return fraction * (range + range) - range;
}

// Wraps into [0, m) for a positive m, also for negative v: with m = 4, -1 gives 3 and 5 gives 1.
float WrapComponent(float v, float m) {
    float r = std::fmod(std::fabs(v), m);
    if (v < 0.0f) {
        float t = m - r;
        // An exact negative multiple leaves r = 0 and t = m, and a tiny r can round to the same;
        // both must become 0 to stay below m.
        return t >= m ? 0.0f : t;
    }
    return r;
}

float Sign(float s) {
    if (s == 0.0f) return 0.0f;
    return s < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text

const char* IPoint::ToString(int) const { return PointDiscardable(Sprintf("%d,%d", x, y)); }

const char* KespPoint::ToString(int decimals) const {
    const char* format;
    // Requests for 2 and 3 decimals share one format, and values outside 0 to 3 get four decimals.
    switch (decimals) {
        case 0:
            format = "%.0f , %.0f";
            break;
        case 1:
            format = "%.1f , %.1f";
            break;
        case 2:
        case 3:
            format = "%.2f , %.2f";
            break;
        default:
            format = "%.4f , %.4f";
            break;
    }
    return PointDiscardable(Sprintf(format, x, y));
}

const char* Vector::ToString(int decimals) const {
    const char* format;
    switch (decimals) {
        case 0:
            format = "%.0f,%.0f,%.0f";
            break;
        case 1:
            format = "%.1f,%.1f,%.1f";
            break;
        case 2:
            format = "%.2f,%.2f,%.2f";
            break;
        // Only z gets the third decimal here; x and y stay at two.
        case 3:
            format = "%.2f,%.2f,%.3f";
            break;
        default:
            format = "%f,%f,%f";
            break;
    }
    return PointDiscardable(Sprintf(format, x, y, z));
}

const char* VectorW::ToString(int decimals) const {
    const char* format;
    switch (decimals) {
        case 0:
            format = "%.0f,%.0f,%.0f,%.0f";
            break;
        case 1:
            format = "%.1f,%.1f,%.1f,%.1f";
            break;
        case 2:
            format = "%.2f,%.2f,%.2f,%.2f";
            break;
        // x and y keep two decimals while z and w get three.
        case 3:
            format = "%.2f,%.2f,%.3f,%.3f";
            break;
        default:
            format = "%f,%f,%f,%f";
            break;
    }
    return PointDiscardable(Sprintf(format, x, y, z, w));
}

const char* IVector::ToString() const { return PointDiscardable(Sprintf("%d,%d,%d", x, y, z)); }

// ---------------------------------------------------------------------------
// KespPoint

float KespPoint::Length() const { return RootOrZero(LengthSquared()); }

KespPoint& KespPoint::Randomize(float range, bool normalize) {
    // This branch makes no draw, so gRand's sequence does not advance. A range of -3 sets each
    // component to 3.
    if (range <= 0.0f) {
        x = -range;
        y = -range;
    } else {
        x = RandomComponent(range);
        y = RandomComponent(range);
    }
    if (normalize) {
        float length = std::sqrt(x * x + y * y);
        // A zero vector has no direction, so it is left as it is instead of being divided by zero.
        if (length > 0.0f) {
            float k = 1.0f / length;
            x *= k;
            y *= k;
        }
    }
    return *this;
}

KespPoint KespPoint::RMod(float m) const { return KespPoint(WrapComponent(x, m), WrapComponent(y, m)); }

KespPoint KespPoint::RMod(KespPoint m) const { return KespPoint(WrapComponent(x, m.x), WrapComponent(y, m.y)); }

// ---------------------------------------------------------------------------
// Vector

float Vector::Length() const { return RootOrZero(LengthSquared()); }

Vector& Vector::Randomize(float range, bool normalize) {
    if (range <= 0.0f) {
        x = -range;
        y = -range;
        z = -range;
    } else {
        // The draws go x, y, z; reordering them would change the vectors produced from the same
        // gRand state.
        x = RandomComponent(range);
        y = RandomComponent(range);
        z = RandomComponent(range);
    }
    if (normalize) {
        float length = std::sqrt((x * x + y * y) + z * z);
        if (length > 0.0f) {
            float k = 1.0f / length;
            x *= k;
            y *= k;
            z *= k;
        }
    }
    return *this;
}

// Ties go to the earlier axis: (2, -2, 1) gives (1, 0, 0), while (1, -3, 2) gives (0, -1, 0). The
// zero vector gives zero through Sign. The final return is reached only when a component is NaN,
// as each comparison with it fails.
Vector Vector::MajorAxis() const {
    float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
    if (a >= b && a >= c) return Vector(Sign(x), 0.0f, 0.0f);
    if (b >= a && b >= c) return Vector(0.0f, Sign(y), 0.0f);
    if (c >= a && c >= b) return Vector(0.0f, 0.0f, Sign(z));
    return *this;
}

// Mirrors this vector about the surface with normal n, which must have unit length for the length
// to be kept. (1, -1, 0) against (0, 1, 0) gives g = 2 and the result (1, 1, 0).
Vector Vector::Bounce(const Vector& n) const {
    float g = -2.0f * ((x * n.x + y * n.y) + z * n.z);
    return Vector(x + n.x * g, y + n.y * g, z + n.z * g);
}

// ---------------------------------------------------------------------------
// Byte form

void KespPoint::Write(IOBuffer& buffer) const {
    buffer.WriteFloat(x);
    buffer.WriteFloat(y);
}

// The components carry no tags, so they must be read in the order Write stored them.
void KespPoint::Read(IOBuffer& buffer) {
    x = buffer.ReadFloat();
    y = buffer.ReadFloat();
}

void Vector::Write(IOBuffer& buffer) const {
    buffer.WriteFloat(x);
    buffer.WriteFloat(y);
    buffer.WriteFloat(z);
}

void Vector::Read(IOBuffer& buffer) {
    x = buffer.ReadFloat();
    y = buffer.ReadFloat();
    z = buffer.ReadFloat();
}

void IVector::Write(IOBuffer& buffer) const {
    buffer.WriteInt(x);
    buffer.WriteInt(y);
    buffer.WriteInt(z);
}

void IVector::Read(IOBuffer& buffer) {
    x = buffer.ReadInt();
    y = buffer.ReadInt();
    z = buffer.ReadInt();
}

// Uses the double calls throughout, so this form is not interchangeable with Vector's, which
// stores floats.
void DVector::Write(IOBuffer& buffer) const {
    buffer.WriteDouble(x);
    buffer.WriteDouble(y);
    buffer.WriteDouble(z);
}

void DVector::Read(IOBuffer& buffer) {
    x = buffer.ReadDouble();
    y = buffer.ReadDouble();
    z = buffer.ReadDouble();
}
