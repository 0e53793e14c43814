// SmartVariable, PointerVolume, GlobalID, Stopwatch and ColorCycler.

#include "engine/foundation/kesp_utilclasses.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"

namespace {

// Float to int truncating toward zero; NaN and values outside the int range
// give INT_MIN, as the x86 conversion instruction does.
int TruncToInt(float v) {
    // The lower bound is the next float below -2147483648, so that value itself still converts.
    // The negated test also sends NaN to INT_MIN.
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// SmartVariable

SmartVariable& SmartVariable::FromInt(int v) {
    mInt = v;
    // Floats hold integers exactly only up to 2^24, so mFloat can differ from mInt: 16777217
    // becomes 16777216.
    mFloat = static_cast<float>(v);
    mBool = v != 0;
    mString = Sprintf("%d", v);
    return *this;
}

SmartVariable& SmartVariable::FromBool(bool v) {
    mInt = v ? 1 : 0;
    mFloat = v ? 1.0f : 0.0f;
    mBool = v;
    mString = v ? "TRUE" : "FALSE";
    return *this;
}

SmartVariable& SmartVariable::FromFloat(float v) {
    mInt = TruncToInt(v);
    mFloat = v;
    // Tests the float, not the truncated int: 0.4 gives mInt 0 but mBool true, and NaN counts as
    // true.
    mBool = !(v == 0.0f);
    mString = Sprintf("%.2f", v);
    return *this;
}

// Each form is read from the text on its own, so mBool follows ToBool and not whether mInt is
// zero.
SmartVariable& SmartVariable::FromString(const String& s) {
    mInt = kesp_detail::TextToInt(s.mData);
    mFloat = static_cast<float>(kesp_detail::TextToDouble(s.mData));
    mBool = s.ToBool();
    mString = s;
    return *this;
}

// ---------------------------------------------------------------------------
// PointerVolume

void PointerVolume::GrowGrid(int n) {
    if (n <= mGrid.mSize) return;
    // The unique flags are saved before the resize and written back after it, so they do not
    // depend on what GuaranteeSize keeps. Buckets beyond the old size are not touched by the
    // restore.
    std::vector<bool> unique(static_cast<std::size_t>(mGrid.mSize));
    for (int i = 0; i < mGrid.mSize; ++i) unique[static_cast<std::size_t>(i)] = mGrid.mData[i].mUnique;
    mGrid.GuaranteeSize(n, false);
    for (std::size_t i = 0; i < unique.size(); ++i) mGrid.mData[i].mUnique = unique[i];
}

void PointerVolume::Go(CubeT<float> cube, float cellSize, bool unique) {
    // The margin puts points lying exactly on the original far faces inside the half-open box that
    // GetList tests.
    cube.x -= 0.1f;
    cube.y -= 0.1f;
    cube.z -= 0.1f;
    cube.width += 0.2f;
    cube.height += 0.2f;
    cube.depth += 0.2f;
    mCube = cube;

    float w = cube.width, h = cube.height, d = cube.depth;
    // Adding a whole cell before truncation rounds the count up. Width 10 with cellSize 2 is
    // padded to 10.2, raised to 12.2 and gives 6 cells. mCube keeps the 10.2.
    if (std::fmod(w, cellSize) > 0) w += cellSize;
    if (std::fmod(h, cellSize) > 0) h += cellSize;
    if (std::fmod(d, cellSize) > 0) d += cellSize;
    mCellSize = cellSize;
    // A cellSize of 0 makes the quotient infinite, which TruncToInt turns into INT_MIN, so the
    // check below lays no grid.
    mCountX = TruncToInt(w / cellSize);
    mCountY = TruncToInt(h / cellSize);
    mCountZ = TruncToInt(d / cellSize);

    // No grid for counts that are not positive or whose cells an int cannot number.
    if (mCountX > 0 && mCountY > 0 && mCountZ > 0) {
        int64_t cells = static_cast<int64_t>(mCountX) * mCountY;
        // The third factor is applied only while the product is below INT_MAX, which keeps the
        // 64-bit result from overflowing. The second test leaves room for the + 1.
        if (cells < INT_MAX) cells *= mCountZ;
        if (cells < INT_MAX) GrowGrid(static_cast<int>(cells) + 1);
    }
    // Passing false does not clear flags that an earlier call set.
    if (unique)
        for (int i = 0; i < mGrid.mSize; ++i) mGrid.mData[i].mUnique = true;
}

// The result points into mGrid, which GrowGrid resizes, so do not hold it across Go or another
// GetList call.
PointerList<void*>* PointerVolume::GetList(Vector point) {
    const CubeT<float>& c = mCube;
    // Written as a negated "inside" test so that a NaN coordinate also lands in mOutside.
    if (!(point.x >= c.x && point.x < c.x + c.width && point.y >= c.y && point.y < c.y + c.height && point.z >= c.z &&
          point.z < c.z + c.depth))
        return &mOutside;
    int64_t ix = TruncToInt((point.x - c.x) / mCellSize);
    int64_t iy = TruncToInt((point.y - c.y) / mCellSize);
    int64_t iz = TruncToInt((point.z - c.z) / mCellSize);
    // Cells whose index does not fit the grid's int indices count as outside.
    if (ix < 0 || iy < 0 || iz < 0 || mCountX < 0 || mCountY < 0) return &mOutside;
    // With mCountX and mCountY both 6, cell (1, 2, 3) has row 2 + 3 * 6 = 20 and index 1 + 20 * 6
    // = 121. Checking row before the second multiplication keeps the index within 64 bits.
    int64_t row = iy + iz * mCountY;
    if (row >= INT_MAX) return &mOutside;
    int64_t index = ix + row * mCountX;
    if (index >= INT_MAX) return &mOutside;
    // Buckets are made on demand when Go laid no grid because the total was too large, yet this
    // cell's index still fits an int.
    if (index >= mGrid.mSize) GrowGrid(static_cast<int>(index) + 1);
    return &mGrid.mData[index];
}

void PointerVolume::Add(Vector point, void* item) {
    PointerList<void*>* list = GetList(point);
    // mOutside is shared by all points without a cell, so it is recognised by address and the item
    // dropped, which keeps it empty.
    if (list != &mOutside) *list += item;
}

// ---------------------------------------------------------------------------
// GlobalID

GlobalID GetGlobalID(KespRandom& random) {
    // Every bit comes from the draws, with no GUID version or variant bits set; a generator in the
    // same state yields the same identifier.
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Get(256));
    GlobalID id;
    std::memcpy(static_cast<void*>(&id), bytes, sizeof id);
    return id;
}

GlobalID GetNullGlobalID() { return GlobalID(); }

GlobalID GetInvalidGlobalID() {
    uint8_t bytes[16];
    std::memset(bytes, 0xFF, sizeof bytes);
    GlobalID id;
    std::memcpy(static_cast<void*>(&id), bytes, sizeof id);
    return id;
}

void GlobalID::FromString(String text) {
    // The %X conversions need unsigned targets, so the narrower fields go through this array. Its
    // zeros are what unread fields receive.
    unsigned v[11] = {};
    int read = std::sscanf(text.c(), "%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                           &v[6], &v[7], &v[8], &v[9], &v[10]);
    // The fields are overwritten even when the text is incomplete: "12345678-9ABC" sets mData1 and
    // mData2 and zeroes the rest.
    mData1 = v[0];
    mData2 = static_cast<uint16_t>(v[1]);
    mData3 = static_cast<uint16_t>(v[2]);
    for (int i = 0; i < 8; ++i) mData4[i] = static_cast<uint8_t>(v[3 + i]);
    if (read != 11) Host().ConsoleLine("Invalid GUID, format should be {00000000-0000-0000-0000-000000000000}");
}

String GlobalID::ToString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X", mData1, mData2, mData3,
                  mData4[0], mData4[1], mData4[2], mData4[3], mData4[4], mData4[5], mData4[6], mData4[7]);
    return String(text);
}

// Follows memory, not field order: on a little-endian machine an mData1 of 0x12345678 starts the
// text with "78563412", while ToString starts with "12345678".
String GlobalID::ToHex() const {
    uint8_t bytes[16];
    std::memcpy(bytes, static_cast<const void*>(this), sizeof bytes);
    char text[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // fills text[32].
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return String(text);
}

// ---------------------------------------------------------------------------
// Stopwatch

void Stopwatch::Start() { mStart = Host().Tick(); }

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
// Beyond INT_MAX milliseconds, about 24.8 days, the result turns negative.
int Stopwatch::Stop() { return static_cast<int>(static_cast<uint32_t>(Host().Tick()) - static_cast<uint32_t>(mStart)); }

// ---------------------------------------------------------------------------
// ColorCycler

void ColorCycler::AddColor(Color color, float length) {
    if (mClosed) {
        mClosed = false;
        mSpans.Remove(mSpans.mCount - 1);
    }
    auto* span = new SpanStruct;
    // Taken before mLength grows, so length is the distance from this stop to the next one.
    span->mStart = mLength;
    span->mColor = color;
    mSpans += SmartPointer<SpanStruct>(span);
    mLength += length;
}

// The closing stop sits at the total length, letting the last colour fade back into the first. Get
// calls this only while mClosed is false.
void ColorCycler::Generate() {
    if (mSpans.mCount == 0) return;
    auto* span = new SpanStruct;
    span->mStart = mLength;
    span->mColor = mSpans[0]->mColor;
    mSpans += SmartPointer<SpanStruct>(span);
    mClosed = true;
}

Color ColorCycler::Get(float position) {
    if (!mClosed) Generate();
    const int n = mSpans.mCount;
    if (n == 0) return Color(0, 0, 0, 0);
    // From here n counts the closing stop, so n - 1 is the number of colours added.
    if (position > static_cast<float>(n - 1) && n > 1) {
        // Larger values, infinity included, would not fit the int64_t conversion below.
        if (!(position < 9.0e18f)) return mSpans[n - 1]->mColor;
        auto k = static_cast<int64_t>(position);
        // Removes whole cycles but keeps the fraction: with two colours n is 3, and position 5.5
        // loses 4 to become 1.5.
        position = position - static_cast<float>(k - k % (n - 1));
    }
    if (position < 0) return mSpans[0]->mColor;
    if (position >= static_cast<float>(n)) return mSpans[n - 1]->mColor;

    // Searching backwards picks the latest stop at or before position, so of several stops with
    // equal starts the last wins. NaN matches none and ends with at at -1.
    int at = n - 1;
    while (at >= 0 && !(position >= mSpans[at]->mStart)) --at;
    if (at < 0) return Color(0, 0, 0, 0);
    // The last stop has no successor to blend with.
    if (at == n - 1) return mSpans[at]->mColor;

    const SpanStruct& a = *mSpans[at];
    const SpanStruct& b = *mSpans[at + 1];
    // The divisor is above zero, since the search left a.mStart <= position < b.mStart. With stops
    // at 0, 1 and 2, position 1.25 selects the stop at 1 and gives t = 0.25.
    float t = (position - std::floor(position)) / (b.mStart - a.mStart);
    if (!(t <= 1.0f)) t = 1.0f;
    Color c;
    c.r = a.mColor.r * (1.0f - t) + b.mColor.r * t;
    c.g = a.mColor.g * (1.0f - t) + b.mColor.g * t;
    c.b = a.mColor.b * (1.0f - t) + b.mColor.b * t;
    c.a = a.mColor.a + b.mColor.a;
    if (c.r > 1.0f) c.r = 1.0f;
    if (c.g > 1.0f) c.g = 1.0f;
    if (c.b > 1.0f) c.b = 1.0f;
    if (c.a > 1.0f) c.a = 1.0f;
    return c;
}
