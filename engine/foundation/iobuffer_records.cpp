// IOBuffer special records (compact floats, identifiers, matrices, bit sets,
// generator states) and checksums over the content.

#include <array>
#include <cmath>
#include <cstring>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_superbits.h"

namespace {

// Truncation toward zero that stays defined: NaN gives 0, values beyond the
// int range give its limits.
int Truncate(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The stored fraction byte of a non-negative part: 255 when f passes 1.
unsigned char FractionUp(float value) {
    float f = (value - std::floor(value)) + 0.005f;
    if (f > 1.0f) return 255;
    return static_cast<unsigned char>(Truncate(f * 255.0f));
}

// The stored fraction byte of a negative part: the low 8 bits of a negative
// count of 255ths.
unsigned char FractionDown(float value) {
    float f = (value - std::ceil(value)) - 0.005f;
    return static_cast<unsigned char>(Truncate(f * 255.0f));
}

constexpr char kKespMLMarker[] = "->TEXTRESPONSE<-";

// One byte through the eight shift steps; the rest of the register goes
// through them as a plain arithmetic shift by 8, since its low byte is 0.
template <class T, T kPoly>
constexpr std::array<T, 256> MakeCrcTable() {
    std::array<T, 256> table{};
    for (int i = 0; i < 256; ++i) {
        T crc = static_cast<T>(i);
        for (int step = 0; step < 8; ++step) {
            bool low = (crc & 1) != 0;
            crc = static_cast<T>(crc >> 1) | (crc & (T(1) << (sizeof(T) * 8 - 1)));
            if (low) crc ^= kPoly;
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc32Table = MakeCrcTable<uint32_t, 0x82F63B78u>();
constexpr auto kCrc64Table = MakeCrcTable<uint64_t, 0x82F63B7887B36F28ull>();

template <class T, class S>
T Crc(const char* data, int size, const std::array<T, 256>& table) {
    T crc = 0;
    for (int i = 0; i < size; ++i) {
        // The byte sign-extended to the register's width.
        crc ^= static_cast<T>(static_cast<S>(static_cast<signed char>(data[i])));
        // Arithmetic shift (right shifts of negative values are arithmetic in C++20).
        T high = static_cast<T>(static_cast<S>(crc) >> 8);
        crc = high ^ table[crc & 0xFF];
    }
    return crc;
}

}  // namespace

// ---------------------------------------------------------------------------
// Compact floats
// ---------------------------------------------------------------------------

void IOBuffer::WriteSafeFloat(float value) {
    int whole = Truncate(value);
    WriteInt(whole);
    WriteInt(Truncate((value - static_cast<float>(whole)) * 100000.0f));
}

float IOBuffer::ReadSafeFloat() {
    float whole = static_cast<float>(ReadInt());
    float fraction = static_cast<float>(ReadInt());
    return whole + fraction / 100000.0f;
}

void IOBuffer::WriteFraction(float value) { WriteUChar(static_cast<unsigned char>(Truncate(value * 255.0f))); }

float IOBuffer::ReadFraction() { return static_cast<float>(ReadUChar()) / 255.0f; }

void IOBuffer::WriteSmallFloat(float value) {
    float a = value > 32700.0f ? 32700.0f : value;
    int whole = a < -32700.0f ? -32700 : Truncate(a);
    unsigned char fraction = value >= 0.0f ? FractionUp(value) : FractionDown(value);
    if (value < 0.0f && whole == 0) whole = 32760;
    WriteShort(static_cast<short>(whole));
    WriteUChar(fraction);
}

float IOBuffer::ReadSmallFloat() {
    int whole = ReadShort();
    float f = static_cast<float>(ReadUChar()) / 255.0f;
    if (whole == 32760) return f - 1.0f;
    if (whole < 0) return (f - 1.0f) + static_cast<float>(whole);
    return f + static_cast<float>(whole);
}

void IOBuffer::WriteTinyFloat(float value) {
    float a = value > 125.0f ? 125.0f : value;
    signed char whole = static_cast<signed char>(a < -125.0f ? -125 : Truncate(a));
    // The fraction follows the sign of the stored whole byte, not of value.
    unsigned char fraction = whole < 0 ? FractionDown(value) : FractionUp(value);
    if (value < 0.0f && whole == 0) whole = 127;
    WriteChar(whole);
    WriteUChar(fraction);
}

float IOBuffer::ReadTinyFloat() {
    int whole = static_cast<signed char>(ReadChar());
    float f = static_cast<float>(ReadUChar()) / 255.0f;
    if (whole == 127) return f - 1.0f;
    if (whole < 0) return (f - 1.0f) + static_cast<float>(whole);
    return f + static_cast<float>(whole);
}

void IOBuffer::WriteTinyUFloat(float value) {
    unsigned char fraction = FractionUp(value);
    float a = value > 255.0f ? 255.0f : value;
    WriteUChar(static_cast<unsigned char>(a < 0.0f ? 0 : Truncate(a)));
    WriteUChar(fraction);
}

float IOBuffer::ReadTinyUFloat() {
    float whole = static_cast<float>(ReadUChar());
    return whole + static_cast<float>(ReadUChar()) / 255.0f;
}

// ---------------------------------------------------------------------------
// Identifiers
// ---------------------------------------------------------------------------

void IOBuffer::WriteGlobalID(GlobalID id) {
    uint32_t words[4];
    std::memcpy(words, &id, sizeof words);
    for (uint32_t w : words) WriteUInt(w);
}

GlobalID IOBuffer::ReadGlobalID() {
    GlobalID id;
    if (mError) return id;
    uint32_t words[4];
    for (uint32_t& w : words) w = ReadUInt();
    if (mError) return id;
    std::memcpy(static_cast<void*>(&id), words, sizeof words);
    return id;
}

// ---------------------------------------------------------------------------
// Matrices, bit sets and generator states
// ---------------------------------------------------------------------------

void IOBuffer::WriteMatrix(Matrix& matrix) {
    if (!EnsureDataFit(64)) return;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) WriteFloat(matrix.mData.m[r][c]);
}

Matrix IOBuffer::ReadMatrix() {
    Matrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix.mData.m[r][c] = ReadFloat();
    return matrix;
}

void IOBuffer::WriteSuperbits(SuperBits& bits) {
    int count = bits.mBits.mData && bits.mBits.mSize > 0 ? bits.mBits.mSize : 0;
    WriteInt(count);
    for (int i = 0; i < count; ++i) WriteUInt(bits.mBits.mData[i]);
}

void IOBuffer::ReadSuperbits(SuperBits& bits) {
    int count = ReadInt();
    bits.mBits.Reset();
    if (count <= 0) return;
    // A last word cut short still counts, so that reading it sets the error.
    long long remaining = mData && mCursor >= 0 && mCursor < mSize ? mSize - mCursor : 0;
    long long words = (remaining + 3) / 4;
    if (count > words) count = static_cast<int>(words);
    if (count <= 0) return;
    bits.mBits.GuaranteeSize(count, false);
    for (int i = 0; i < count; ++i) bits.mBits.mData[i] = ReadUInt();
}

void IOBuffer::WriteRandom(KespRandom& random) {
    WriteInt(random.mJ);
    WriteInt(random.mK);
    for (int i = 0; i < KespRandom::kTableSize; ++i) WriteInt(random.mTable[i]);
}

void IOBuffer::ReadRandom(KespRandom& random) {
    random.mJ = ReadInt();
    random.mK = ReadInt();
    for (int i = 0; i < KespRandom::kTableSize; ++i) random.mTable[i] = ReadInt();
}

// ---------------------------------------------------------------------------
// Checksums and content tests
// ---------------------------------------------------------------------------

uint64_t IOBuffer::Hash() {
    uint64_t h = 5381;
    int n = mData && mSize > 0 ? mSize : 0;
    for (int i = 0; i < n; ++i)
        h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(mData[i])));
    return h;
}

uint32_t IOBuffer::GetCRC() { return Crc<uint32_t, int32_t>(mData, mData && mSize > 0 ? mSize : 0, kCrc32Table); }

uint64_t IOBuffer::GetLongCRC() { return Crc<uint64_t, int64_t>(mData, mData && mSize > 0 ? mSize : 0, kCrc64Table); }

bool IOBuffer::IsKespML() {
    if (!mData) return false;
    int n = mSize < 0 ? 0 : (mSize < 16 ? mSize : 16);
    return std::memcmp(mData, kKespMLMarker, static_cast<size_t>(n)) == 0;
}
