// SmartVariable, PointerVolume, GlobalID, Stopwatch and ColorCycler.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "tests/support/text_support.h"

namespace {


// Host services under the test's control: time moves only when a test assigns tick, and console
// text is copied into lines so it can be counted and compared. Tests declare the host before the
// ScopedHost that takes its address, so it is destroyed after the scope.
struct FakeHost : HostServices {
    int Tick() override { return tick; }
    void ConsoleLine(const char* text) override { lines.emplace_back(text); }
    int tick = 0;
    std::vector<std::string> lines;
};

std::string Bytes(const GlobalID& id) {
    std::string b(16, '\0');
    std::memcpy(b.data(), static_cast<const void*>(&id), 16);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// SmartVariable
// ---------------------------------------------------------------------------

TEST(SmartVariable, FromNumbersTable) {
    struct Row {
        const char* what;
        SmartVariable value;
        int i;
        bool b;
        float f;
        const char* text;
    };
    // Each row lists the four values that one From call must fill in together. Conversion to int
    // cuts towards zero, so -2.7 gives -2 and not -3. Whole floats print without decimals, others
    // with two: 3 gives "3", 2.5 gives "2.50".
    const Row rows[] = {
        {"int -7", SmartVariable().FromInt(-7), -7, true, -7.0f, "-7"},
        {"int 0", SmartVariable().FromInt(0), 0, false, 0.0f, "0"},
        {"bool true", SmartVariable().FromBool(true), 1, true, 1.0f, "TRUE"},
        {"bool false", SmartVariable().FromBool(false), 0, false, 0.0f, "FALSE"},
        {"float -2.7", SmartVariable().FromFloat(-2.7f), -2, true, -2.7f, "-2.70"},
        {"float 3", SmartVariable().FromFloat(3.0f), 3, true, 3.0f, "3"},
        {"float 2.5", SmartVariable().FromFloat(2.5f), 2, true, 2.5f, "2.50"},
        {"float 0", SmartVariable().FromFloat(0.0f), 0, false, 0.0f, "0"},
        {"float -0", SmartVariable().FromFloat(-0.0f), 0, false, -0.0f, "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.value.mInt, r.i);
        EXPECT_EQ(r.value.mBool, r.b);
        EXPECT_EQ(r.value.mFloat, r.f);
        EXPECT_EQ(Bytes(r.value.mString), r.text);
    }
}

TEST(SmartVariable, FloatsOutsideTheIntRange) {
    SmartVariable v;
    // NaN counts as true, unlike zero, and has no int value, so mInt takes INT_MIN. 3.0e9 is
    // positive but above INT_MAX (2147483647) and ends at the same INT_MIN, while -2147483648 is
    // the one value here that truly fits.
    v.FromFloat(std::nanf(""));
    EXPECT_TRUE(v.mBool);
    EXPECT_EQ(v.mInt, INT_MIN);
    v.FromFloat(3.0e9f);
    EXPECT_EQ(v.mInt, INT_MIN);
    v.FromFloat(-2147483648.0f);
    EXPECT_EQ(v.mInt, INT_MIN);
}

TEST(SmartVariable, FromStringTable) {
    struct Row {
        const char* text;
        int i;
        float f;
        bool b;
    };
    // The bool comes from the text and not from the number: "12.5" is nonzero yet false, while
    // "yes", "ON" and "1" are true. Number parsing skips leading space and stops at the first
    // character that does not fit, so " -3x" gives -3.
    const Row rows[] = {
        {"yes", 0, 0.0f, true}, {"", 0, 0.0f, false},       {"12.5", 12, 12.5f, false},
        {"1", 1, 1.0f, true},   {" -3x", -3, -3.0f, false}, {"ON", 0, 0.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String s(r.text);
        SmartVariable v(s);
        EXPECT_EQ(v.mInt, r.i);
        EXPECT_EQ(v.mFloat, r.f);
        EXPECT_EQ(v.mBool, r.b);
        EXPECT_EQ(v.mString.mData, s.mData);  // shared, not copied
    }
}

// ---------------------------------------------------------------------------
// PointerVolume
// ---------------------------------------------------------------------------

TEST(PointerVolume, GoGrowsTheBoxAndAddsAPartialCell) {
    PointerVolume v;
    // The box grows by 0.1 on each side, so 10 becomes 10.2. With cells of 2 that is 5.1 cells,
    // and the remainder needs a sixth. The grid holds at least one entry more than the 6 * 6 * 6 =
    // 216 cells.
    v.Go(CubeT<float>(0, 0, 0, 10, 10, 10), 2.0f, false);
    EXPECT_EQ(v.mCube.x, -0.1f);
    EXPECT_EQ(v.mCube.y, -0.1f);
    EXPECT_EQ(v.mCube.z, -0.1f);
    EXPECT_EQ(v.mCube.width, 10.2f);
    EXPECT_EQ(v.mCube.height, 10.2f);
    EXPECT_EQ(v.mCube.depth, 10.2f);
    EXPECT_EQ(v.mCellSize, 2.0f);
    EXPECT_EQ(v.mCountX, 6);
    EXPECT_EQ(v.mCountY, 6);
    EXPECT_EQ(v.mCountZ, 6);
    EXPECT_GE(v.mGrid.mSize, 217);

    // A grown size that is a whole number of cells gets no extra cell.
    PointerVolume exact;
    // Growth of 0.2 turns the sizes into 10, 4 and 2, which are 5, 2 and 1 cells; the grid then
    // needs 5 * 2 * 1 + 1 = 11 entries.
    exact.Go(CubeT<float>(0.0f, 0.0f, 0.0f, 9.8f, 3.8f, 1.8f), 2.0f, false);
    EXPECT_EQ(exact.mCountX, 5);
    EXPECT_EQ(exact.mCountY, 2);
    EXPECT_EQ(exact.mCountZ, 1);
    EXPECT_GE(exact.mGrid.mSize, 11);
}

TEST(PointerVolume, LocatingPoints) {
    PointerVolume v;
    v.Go(CubeT<float>(0, 0, 0, 10, 10, 10), 2.0f, false);
    struct Row {
        Vector p;
        int bucket;  // -1: outside
    };
    // Buckets are numbered x + (y + z * 6) * 6, counted from the grown corner at -0.1. So x = 1.8
    // is 1.9 from the corner and still in cell 0, while 1.95 is 2.05 away and in cell 1. A point
    // at 10.1, where the grown box ends, is outside, as is one with a NaN coordinate.
    const Row rows[] = {
        {Vector(-0.1f, -0.1f, -0.1f), 0},  {Vector(1.8f, -0.1f, -0.1f), 0},
        {Vector(1.95f, 0, 0), 1},          {Vector(0, 2.0f, 0), 6},
        {Vector(0, 0, 2.0f), 36},          {Vector(10.0f, 10.0f, 10.0f), 5 + (5 + 5 * 6) * 6},
        {Vector(10.1f, 0, 0), -1},         {Vector(-0.2f, 0, 0), -1},
        {Vector(0, 0, std::nanf("")), -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.p.x) + "," + std::to_string(r.p.y) + "," + std::to_string(r.p.z));
        PointerList<void*>* list = v.GetList(r.p);
        if (r.bucket < 0)
            EXPECT_EQ(list, &v.mOutside);
        else
            EXPECT_EQ(list, &v.mGrid.mData[r.bucket]);
    }
}

TEST(PointerVolume, AddKeepsDuplicatesUnlessUnique) {
    int a = 0, b = 0;
    PointerVolume plain;
    plain.Go(CubeT<float>(0, 0, 0, 4, 4, 4), 2.0f, false);
    plain.Add(Vector(1, 1, 1), &a);
    plain.Add(Vector(1.5f, 0.5f, 1), &a);
    plain.Add(Vector(1, 1, 1), &b);
    // This point lies outside the box, and its pointer ends up neither in the bucket checked below
    // nor in mOutside. The 3 entries are a, a and b, since (1, 1, 1) and (1.5, 0.5, 1) share cell
    // 0.
    plain.Add(Vector(50, 1, 1), &b);
    EXPECT_EQ(plain.GetList(Vector(1, 1, 1))->mCount, 3);
    EXPECT_EQ(plain.mOutside.mCount, 0);

    PointerVolume unique;
    unique.Go(CubeT<float>(0, 0, 0, 4, 4, 4), 2.0f, true);
    unique.Add(Vector(1, 1, 1), &a);
    unique.Add(Vector(1.5f, 0.5f, 1), &a);
    unique.Add(Vector(1, 1, 1), &b);
    EXPECT_EQ(unique.GetList(Vector(1, 1, 1))->mCount, 2);
}

TEST(PointerVolume, GoAgainKeepsBucketsAndTheirFlags) {
    int a = 0;
    PointerVolume v;
    v.Go(CubeT<float>(0, 0, 0, 4, 4, 4), 2.0f, true);
    v.Add(Vector(1, 1, 1), &a);
    PointerList<void*>* first = v.GetList(Vector(1, 1, 1));
    // The position is kept instead of the pointer because growing the grid may move its storage,
    // which would leave first dangling.
    int index = static_cast<int>(first - v.mGrid.mData);
    int before = v.mGrid.mSize;

    // Going again with a larger box keeps what the old bucket holds and its unique flag; the new
    // flag shows on the last entry, which the growth added. So the old bucket still refuses a
    // second a below.
    v.Go(CubeT<float>(0, 0, 0, 40, 40, 40), 2.0f, false);
    ASSERT_GT(v.mGrid.mSize, before);
    EXPECT_EQ(v.mGrid.mData[index].mCount, 1);
    EXPECT_TRUE(v.mGrid.mData[index].mUnique);
    EXPECT_FALSE(v.mGrid.mData[v.mGrid.mSize - 1].mUnique);
    v.mGrid.mData[index] += &a;
    EXPECT_EQ(v.mGrid.mData[index].mCount, 1);
}

TEST(PointerVolume, DegenerateCellSizes) {
    for (float cell : {0.0f, -2.0f, std::nanf("")}) {
        SCOPED_TRACE(cell);
        PointerVolume v;
        v.Go(CubeT<float>(0, 0, 0, 10, 10, 10), cell, false);
        int a = 0;
        v.Add(Vector(1, 1, 1), &a);
        EXPECT_EQ(v.mOutside.mCount, 0);
    }
}

// ---------------------------------------------------------------------------
// GlobalID
// ---------------------------------------------------------------------------

TEST(GlobalID, TextFormsMatchTheLittleEndianLayout) {
    // Python: uuid.UUID(bytes_le=bytes(range(16))) and .bytes_le.hex()
    GlobalID id;
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
    std::memcpy(static_cast<void*>(&id), bytes, 16);
    // ToString reads the first three fields as little-endian numbers, so bytes 00 01 02 03 print
    // as 03020100, while the last eight bytes print in memory order. ToHex prints all 16 in memory
    // order and in lower case.
    EXPECT_EQ(Bytes(id.ToString()), "03020100-0504-0706-0809-0A0B0C0D0E0F");
    EXPECT_EQ(Bytes(id.ToHex()), "000102030405060708090a0b0c0d0e0f");

    GlobalID one;
    one.mData1 = 0x01020304;
    EXPECT_EQ(Bytes(one.ToString()), "01020304-0000-0000-0000-000000000000");
    EXPECT_EQ(Bytes(one.ToHex()).substr(0, 8), "04030201");

    EXPECT_EQ(Bytes(GetNullGlobalID().ToString()), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Bytes(GetInvalidGlobalID().ToString()), "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
    EXPECT_EQ(Bytes(GetInvalidGlobalID().ToHex()), std::string(32, 'f'));
    EXPECT_EQ(Bytes(GetNullGlobalID()), std::string(16, '\0'));
    EXPECT_EQ(Bytes(GetInvalidGlobalID()), std::string(16, '\xff'));
}

TEST(GlobalID, FromStringTable) {
    struct Row {
        const char* text;
        bool valid;
        const char* hex;  // ToHex afterwards
    };
    // A text is valid once the last byte has been read, even from one digit: with one digit
    // missing that byte becomes 09, with two missing it stays 00 and the text is refused. An
    // opening brace stops the parse at once, although the message shows one. What was read before
    // a failure is kept.
    const Row rows[] = {
        // Python: uuid.UUID('a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90').bytes_le.hex()
        {"a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90", true, "d4c3b2a1f6e51807293a4b5c6d7e8f90"},
        {"A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90", true, "d4c3b2a1f6e51807293a4b5c6d7e8f90"},
        {"00000000-0000-0000-0000-000000000000", true, "00000000000000000000000000000000"},
        {"a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90trailing", true, "d4c3b2a1f6e51807293a4b5c6d7e8f90"},
        // Short fields are taken as the C library reads them.
        {" 1-2-3-4455-66778899aabb", true, "01000000020003004455667788 99aabb"},
        {"{a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90}", false, "00000000000000000000000000000000"},
        {"01020304-0506", false, "04030201060500000000000000000000"},
        {"a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f9", true, "d4c3b2a1f6e51807293a4b5c6d7e8f09"},
        {"a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f", false, "d4c3b2a1f6e51807293a4b5c6d7e8f00"},
        {"", false, "00000000000000000000000000000000"},
        {"not a guid", false, "00000000000000000000000000000000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        FakeHost host;
        ScopedHost scope(&host);
        // Starting from all ones shows that fields the parser does not reach are cleared:
        // "01020304-0506" ends in zeros and not in ff.
        GlobalID id = GetInvalidGlobalID();
        id.FromString(String(r.text));
        std::string hex = r.hex;
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        EXPECT_EQ(Bytes(id.ToHex()), hex);
        if (r.valid) {
            EXPECT_TRUE(host.lines.empty());
        } else {
            ASSERT_EQ(host.lines.size(), 1u);
            EXPECT_EQ(host.lines[0], "Invalid GUID, format should be {00000000-0000-0000-0000-000000000000}");
        }
    }
}

TEST(GlobalID, RandomIdentifiersAndRoundTrip) {
    KespRandom random;
    random.Seed(77);
    // A copy at the same state predicts the identifier: 16 draws of Get(256), one byte each in
    // memory order. Comparing the two states afterwards shows that GetGlobalID leaves the
    // generator where those 16 draws leave the copy, so later values from a seeded generator do
    // not shift.
    KespRandom model = random;
    GlobalID id = GetGlobalID(random);
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += static_cast<char>(model.Get(256));
    EXPECT_EQ(Bytes(id), expected);
    EXPECT_EQ(std::memcmp(&model, &random, sizeof model), 0);

    FakeHost host;
    ScopedHost scope(&host);
    GlobalID back;
    back.FromString(id.ToString());
    EXPECT_EQ(Bytes(back), Bytes(id));
    EXPECT_TRUE(host.lines.empty());
}

// ---------------------------------------------------------------------------
// Stopwatch
// ---------------------------------------------------------------------------

TEST(Stopwatch, MeasuresTicksAndWraps) {
    FakeHost host;
    ScopedHost scope(&host);
    Stopwatch watch;
    host.tick = 1000;
    watch.Start();
    EXPECT_EQ(watch.mStart, 1000);
    host.tick = 1250;
    EXPECT_EQ(watch.Stop(), 250);
    // Stop does not move the start: the second reading is again counted from 1000.
    host.tick = 1300;
    EXPECT_EQ(watch.Stop(), 300);

    // The counter wraps during this run: 5 ticks to INT_MAX, 1 more to INT_MIN and 4 after it make
    // 10.
    host.tick = INT_MAX - 5;
    watch.Start();
    host.tick = INT_MIN + 4;
    EXPECT_EQ(watch.Stop(), 10);
}

// ---------------------------------------------------------------------------
// ColorCycler
// ---------------------------------------------------------------------------

namespace {

const Color kRed(1, 0, 0, 1);
const Color kBlue(0, 0, 1, 1);

void ExpectColor(const Color& c, float r, float g, float b, float a) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

}  // namespace

TEST(ColorCycler, RedBlueTable) {
    ColorCycler cycler;
    cycler.AddColor(kRed, 1);
    cycler.AddColor(kBlue, 1);
    struct Row {
        float position;
        float r, g, b, a;
    };
    // Red starts at 0, blue at 1 and the closing red at 2, so 3.25 wraps to 1.25 and is a quarter
    // of the way from blue back to red. Negative positions do not wrap: -1 gives red, where
    // wrapping by 2 would give blue.
    const Row rows[] = {
        {0.0f, 1, 0, 0, 1},    {0.5f, 0.5f, 0, 0.5f, 1}, {1.0f, 0, 0, 1, 1},          {1.5f, 0.5f, 0, 0.5f, 1},
        {2.0f, 1, 0, 0, 1},    {2.5f, 0.5f, 0, 0.5f, 1}, {3.25f, 0.25f, 0, 0.75f, 1}, {-1.0f, 1, 0, 0, 1},
        {1.0e20f, 1, 0, 0, 1}, {INFINITY, 1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        ExpectColor(cycler.Get(r.position), r.r, r.g, r.b, r.a);
    }
    // Generate was not called here, so Get closed the cycle itself: two colours and one closing
    // stop.
    EXPECT_TRUE(cycler.mClosed);
    EXPECT_EQ(cycler.mSpans.mCount, 3);
    EXPECT_EQ(cycler.mLength, 2.0f);
}

TEST(ColorCycler, AddColorReopensAndGenerateCloses) {
    ColorCycler cycler;
    cycler.AddColor(kRed, 1);
    cycler.Generate();
    EXPECT_TRUE(cycler.mClosed);
    EXPECT_EQ(cycler.mSpans.mCount, 2);
    // The new colour takes the place of the closing stop: the count stays 2 and blue starts at 1,
    // where red ends.
    cycler.AddColor(kBlue, 1);
    EXPECT_FALSE(cycler.mClosed);
    EXPECT_EQ(cycler.mSpans.mCount, 2);
    EXPECT_EQ(cycler.mSpans[1]->mStart, 1.0f);
    cycler.Generate();
    // The second call adds another closing stop although the cycle is closed, so 2 + 2 = 4
    // entries, and the last still starts at 2.
    cycler.Generate();
    EXPECT_EQ(cycler.mSpans.mCount, 4);
    EXPECT_EQ(cycler.mSpans[3]->mStart, 2.0f);
}

TEST(ColorCycler, UnequalLengthsAlphaSumsAndNoLowerLimit) {
    ColorCycler cycler;
    // Alpha is the sum of both stops' alphas, 0.25 + 0.5 = 0.75, whatever the blend; two opaque
    // colours still give 1 in the table above, so the sum is capped. Negative channels are kept:
    // green at a blend of 0.25 is -1 + 0.25 * 2 = -0.5.
    cycler.AddColor(Color(1, -1, 0, 0.25f), 2);
    cycler.AddColor(Color(0, 1, 1, 0.5f), 1);
    // Stops at 0, 2 and the closing one at 3: the fraction of the position
    // (0.5 of 1.5) over the stop's span of 2 blends by 0.25.
    ExpectColor(cycler.Get(1.5f), 0.75f, -0.5f, 0.25f, 0.75f);
    // 2.25 wraps by the two stops to 0.25.
    ExpectColor(cycler.Get(2.25f), 0.875f, -0.75f, 0.125f, 0.75f);
}

TEST(ColorCycler, EmptyCyclerIsTransparentBlack) {
    ColorCycler cycler;
    ExpectColor(cycler.Get(0.0f), 0, 0, 0, 0);
    ExpectColor(cycler.Get(5.0f), 0, 0, 0, 0);
    EXPECT_EQ(cycler.mSpans.mCount, 0);
    cycler.AddColor(kBlue, 1);
    ExpectColor(cycler.Get(0.0f), 0, 0, 1, 1);
}
