#pragma once
// Small utility classes: SmartVariable (one value as int, bool, float and
// text), PointerVolume (buckets of pointers over a box), GlobalID (a 16-byte
// identifier and its text forms), Stopwatch and ColorCycler (a looping
// colour gradient).

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_point.h"

class KespRandom;

// ---------------------------------------------------------------------------
// SmartVariable: one value held at once as an int, a bool, a float and text.
// The From members set all four and return this value.
class SmartVariable {
public:
    SmartVariable() = default;
    SmartVariable(const String& text) { FromString(text); }

    SmartVariable& FromInt(int v);               // text "%d"
    SmartVariable& FromBool(bool v);             // text "TRUE" or "FALSE"
    SmartVariable& FromFloat(float v);           // int truncated, text "%.2f" (3.0 gives "3")
    SmartVariable& FromString(const String& s);  // atoi, atof, ToBool; the text shared

    int mInt = 0;
    bool mBool = false;
    float mFloat = 0.0f;
    String mString;
};

// ---------------------------------------------------------------------------
// PointerVolume: a box cut into cubic cells, each a bucket of pointers. The
// buckets never own what they point to.
class PointerVolume {
public:
    // Grows the box by 0.1 on every side and lays cells of cellSize over it
    // (one more cell along an axis whose size is not a multiple). Existing
    // buckets keep their contents; unique makes every bucket hold a pointer
    // at most once.
    void Go(CubeT<float> cube, float cellSize, bool unique);
    // The bucket of the cell that holds point; the empty mOutside for a point
    // outside the box (half-open on every axis).
    PointerList<void*>* GetList(Vector point);
    // Appends item to the bucket of point; nothing outside the box.
    void Add(Vector point, void* item);

    CubeT<float> mCube;
    float mCellSize = 0.0f;
    int mCountX = 0;
    int mCountY = 0;
    int mCountZ = 0;
    Array<PointerList<void*> > mGrid;  // x + (y + z * mCountY) * mCountX
    PointerList<void*> mOutside;

private:
    // Grows the grid to n buckets, keeping each bucket's unique flag.
    void GrowGrid(int n);
};

// ---------------------------------------------------------------------------
// GlobalID: 16 bytes laid out as a GUID.
struct GlobalID {
    uint32_t mData1 = 0;
    uint16_t mData2 = 0;
    uint16_t mData3 = 0;
    uint8_t mData4[8] = {};

    // Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (no braces). On a text that
    // does not give all eleven fields it writes a console line, and the
    // fields not read are 0.
    void FromString(String text);
    // Upper-case 8-4-4-4-12 form, 36 characters.
    String ToString() const;
    // The 16 bytes in memory order as 32 lower-case hexadecimal digits.
    String ToHex() const;
};
static_assert(sizeof(GlobalID) == 16, "GlobalID is 16 bytes");

// 16 draws of random.Get(256), in memory order.
GlobalID GetGlobalID(KespRandom& random);
GlobalID GetNullGlobalID();     // 16 bytes 0
GlobalID GetInvalidGlobalID();  // 16 bytes 0xFF

// ---------------------------------------------------------------------------
// Stopwatch: milliseconds since Start.
class Stopwatch {
public:
    void Start();
    // Elapsed milliseconds (wrapping); may be called repeatedly.
    int Stop();

    int mStart = 0;
};

// ---------------------------------------------------------------------------
// ColorCycler: colour stops along a line, closed by a stop that repeats the
// first colour. Positions wrap by the number of stops before the closing one.
class ColorCycler {
public:
    struct SpanStruct {
        float mStart = 0.0f;
        Color mColor;
    };

    virtual ~ColorCycler() = default;

    // Reopens a closed cycler (drops its closing stop), then appends a stop
    // at the current length and adds length.
    void AddColor(Color color, float length);
    // Appends the closing stop (the first colour); nothing without colours.
    void Generate();
    // The blended colour at position; Color(0, 0, 0, 0) without colours.
    Color Get(float position);

    PointerList<SmartPointer<SpanStruct> > mSpans;
    float mLength = 0.0f;
    bool mClosed = false;
};
