// IOBuffer special records and checksums: stored bytes of the compact float
// records and what they read back, short and damaged records, matrices,
// generator states, and the checksums. Checksum values come from
// tools/checksum_model.py, a model written from the stated rules.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_superbits.h"

namespace {

// An IOBuffer filled from a string for reading, or empty for writing. The size is passed along
// with the pointer, so records may contain zero bytes.
struct Buf : IOBuffer {
    Buf() = default;
    explicit Buf(const std::string& bytes) { SetMemorySource(bytes.data(), static_cast<int>(bytes.size())); }
};

// Writes the stored bytes as pairs of hex digits with blanks between them, the form used in the
// tables below. A buffer without storage gives an empty string.
std::string Hex(const IOBuffer& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; b.mData && i < b.mSize; ++i) {
        // Where char is signed, the byte b0 is -80, and shifting it would give a negative index
        // into digits.
        unsigned char c = static_cast<unsigned char>(b.mData[i]);
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The reverse of Hex: three characters a step, two digits and a blank. Adding 1 to i, and not
// subtracting from the size, keeps the condition right for an empty string, where an unsigned size
// minus 1 would wrap.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Pairs a writer with its reader, so that a table row can pick a record by reference and one loop
// can serve all five kinds.
struct FloatRecord {
    const char* name;
    std::function<void(IOBuffer&, float)> write;
    std::function<float(IOBuffer&)> read;
};

// SafeFloat takes eight bytes: the whole part and then the fraction in hundred-thousandths, both
// 32-bit integers. 1.5 stores 1 and 50000 (50 c3 00 00). For -1.5 both parts are negative, so they
// can simply be added.
const FloatRecord kSafe{"SafeFloat", [](IOBuffer& b, float v) { b.WriteSafeFloat(v); },
                        [](IOBuffer& b) { return b.ReadSafeFloat(); }};
const FloatRecord kFraction{"Fraction", [](IOBuffer& b, float v) { b.WriteFraction(v); },
                            [](IOBuffer& b) { return b.ReadFraction(); }};
// SmallFloat is a 16-bit whole part and one fraction byte, read as that byte over 255. TinyFloat
// has the same layout with an 8-bit whole part, and TinyUFloat with an unsigned one.
const FloatRecord kSmall{"SmallFloat", [](IOBuffer& b, float v) { b.WriteSmallFloat(v); },
                         [](IOBuffer& b) { return b.ReadSmallFloat(); }};
const FloatRecord kTiny{"TinyFloat", [](IOBuffer& b, float v) { b.WriteTinyFloat(v); },
                        [](IOBuffer& b) { return b.ReadTinyFloat(); }};
const FloatRecord kTinyU{"TinyUFloat", [](IOBuffer& b, float v) { b.WriteTinyUFloat(v); },
                         [](IOBuffer& b) { return b.ReadTinyUFloat(); }};

}  // namespace

// ---------------------------------------------------------------------------
// Compact floats
// ---------------------------------------------------------------------------

TEST(IOBufferRecords, CompactFloatsStoreTheseBytesAndReadBackTheseValues) {
    // NaN has no whole part to store; SafeFloat writes zeros for it and reads back 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const FloatRecord& record;
        float value;
        const char* hex;
        float readBack;
    };
    // For a negative value the small records read (fraction - 1) + whole. With ff ff 80 that is
    // 128 / 255 = 0.50196, minus 1, plus -1, or -1.49804. A whole part of 0 can't carry a sign,
    // which is why 32760 and 127 are set aside as markers. Values out of range are held at 32700,
    // 125 or 255, below the markers in the signed records. The fraction byte of 0.0 is 1, so zero
    // reads back as 1 / 255.
    const Row rows[] = {
        {kSafe, 1.5f, "01 00 00 00 50 c3 00 00", 1.5f},
        {kSafe, -1.5f, "ff ff ff ff b0 3c ff ff", -1.5f},
        {kSafe, 3.14159f, "03 00 00 00 4f 37 00 00", 3.14159f},
        {kSafe, nan, "00 00 00 00 00 00 00 00", 0.0f},
        {kFraction, 0.5f, "7f", 0.49804f},
        {kFraction, 1.0f, "ff", 1.0f},
        {kSmall, 1.5f, "01 00 80", 1.50196f},
        {kSmall, -1.5f, "ff ff 80", -1.49804f},
        {kSmall, -0.5f, "f8 7f 80", -0.49804f},  // 32760 marks a negative value with whole part 0
        {kSmall, 3.999f, "03 00 ff", 4.0f},
        {kSmall, 40000.0f, "bc 7f 01", 32700.0039f},
        {kSmall, -40000.0f, "44 80 ff", -32700.0f},
        {kSmall, 0.0f, "00 00 01", 0.00392f},
        {kTiny, -0.5f, "7f 80", -0.49804f},  // 127 marks it; the fraction comes from the floor
        {kTiny, -1.5f, "ff 80", -1.49804f},
        {kTiny, 200.0f, "7d 01", 125.0039f},
        {kTiny, -200.0f, "83 ff", -125.0f},
        {kTinyU, 300.0f, "ff 01", 255.0039f},
        {kTinyU, -2.5f, "00 80", 0.50196f},
        {kTinyU, 1.25f, "01 41", 1.25490f},
    };
    for (const Row& row : rows) {
        Buf b;
        row.record.write(b, row.value);
        EXPECT_EQ(Hex(b), row.hex) << row.record.name << " " << row.value;
        // Writing leaves the cursor behind the record, and reading has to begin at its first byte.
        b.SeekBeginning();
        // The tolerance covers the rounding of the expected decimals and is far below one fraction
        // step, 1 / 255 or about 0.0039.
        EXPECT_NEAR(row.record.read(b), row.readBack, 5e-5f) << row.record.name << " " << row.value;
        // The reader must use exactly as many bytes as the writer stored, or the next record in a
        // stream would be read from the wrong place.
        EXPECT_EQ(b.mCursor, b.mSize);
        EXPECT_FALSE(b.mError);
    }
}

// A field that starts exactly at the end of the data reads 0 and raises no error; a field that is
// cut in the middle reads 0 and sets mError. In the SafeFloat row the whole part 5 is complete and
// is kept, although the fraction has two of its four bytes and raises the error.
TEST(IOBufferRecords, ShortRecordsFollowTheEndOfDataRules) {
    struct Row {
        const FloatRecord& record;
        const char* hex;
        float value;
        bool error;
    };
    const Row rows[] = {
        {kSmall, "02 00", 2.0f, false},  // the fraction meets the end: 0, no error
        {kSmall, "02", 0.0f, true},      // the whole part is cut off
        {kTiny, "fe", -3.0f, false},     // whole -2, fraction 0: (0 - 1) + -2
        {kSafe, "05 00 00 00 01 00", 5.0f, true},
        {kTinyU, "", 0.0f, false},
    };
    for (const Row& row : rows) {
        Buf b(Unhex(row.hex));
        EXPECT_FLOAT_EQ(row.record.read(b), row.value) << row.record.name << " " << row.hex;
        EXPECT_EQ(b.mError, row.error) << row.record.name << " " << row.hex;
    }
}

// Refusal has to hold for records made of several fields as well: not even a leading word count
// may get through, and the cursor must not move over bytes that were not stored.
TEST(IOBufferRecords, RefusedWritesStoreNothing) {
    Buf b;
    b.RefuseWrites(true);
    Matrix m;
    KespRandom r;
    b.WriteSafeFloat(1.0f);
    b.WriteSmallFloat(1.0f);
    b.WriteTinyFloat(1.0f);
    b.WriteMatrix(m);
    b.WriteRandom(r);
    SuperBits bits;
    bits.Set(3);
    b.WriteSuperbits(bits);
    b.WriteGlobalID(GetInvalidGlobalID());
    EXPECT_EQ(b.mSize, 0);
    EXPECT_EQ(b.mCursor, 0);
}

// ---------------------------------------------------------------------------
// Matrices and generator states
// ---------------------------------------------------------------------------

TEST(IOBufferRecords, GlobalIDIsItsSixteenBytesInOrder) {
    // The sixteen bytes all differ, so a swapped field or byte shows in the text. The first three
    // fields are stored low byte first, while mData4 is a plain run of bytes and keeps its order.
    GlobalID id;
    id.mData1 = 0x01020304;
    id.mData2 = 0x0506;
    id.mData3 = 0x0708;
    for (int i = 0; i < 8; ++i) id.mData4[i] = static_cast<uint8_t>(0xA0 + i);
    Buf b;
    b.WriteGlobalID(id);
    EXPECT_EQ(Hex(b), "04 03 02 01 06 05 08 07 a0 a1 a2 a3 a4 a5 a6 a7");
    b.SeekBeginning();
    GlobalID back = b.ReadGlobalID();
    EXPECT_EQ(std::memcmp(&back, &id, sizeof id), 0);
}

// The record is read as four 32-bit words, and an error clears the words already read too. Callers
// get either what the data held, filled up with zeros, or an ID of zeros, but no half-read one
// beside an error.
TEST(IOBufferRecords, ReadGlobalIDZeroesEverythingOnError) {
    std::string bytes;
    for (int i = 1; i <= 16; ++i) bytes += static_cast<char>(i);
    const GlobalID zero;

    // Bytes 9 to 12 form the third word, which covers mData4[0] to mData4[3]. This is why index 3
    // holds 12 and index 4 is the first zero.
    Buf twelve(bytes.substr(0, 12));  // meets the end exactly: three words, the fourth 0
    GlobalID id = twelve.ReadGlobalID();
    EXPECT_FALSE(twelve.mError);
    EXPECT_EQ(id.mData1, 0x04030201u);
    EXPECT_EQ(id.mData4[3], 12);
    EXPECT_EQ(id.mData4[4], 0);

    Buf fourteen(bytes.substr(0, 14));  // the fourth word is cut off
    id = fourteen.ReadGlobalID();
    EXPECT_TRUE(fourteen.mError);
    EXPECT_EQ(std::memcmp(&id, &zero, sizeof id), 0);

    // All sixteen bytes are there, so the zeros come from the flag alone.
    Buf flagged(bytes);  // error already set
    flagged.mError = true;
    id = flagged.ReadGlobalID();
    EXPECT_EQ(std::memcmp(&id, &zero, sizeof id), 0);
}

TEST(IOBufferRecords, MatrixIsSixteenSinglesRowByRow) {
    Matrix m;
    // Each element gets a value of its own, which makes a swap of rows and columns visible:
    // m[0][1] is 1.5 and m[1][0] is 4.5.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.mData.m[r][c] = static_cast<float>(r * 4 + c) + 0.5f;
    Buf b;
    b.WriteMatrix(m);
    ASSERT_EQ(b.mSize, 64);
    float second;
    // Copied out byte by byte, because a char buffer may not be read through a float pointer.
    std::memcpy(&second, b.mData + 4, 4);
    EXPECT_EQ(second, 1.5f);  // m[0][1]
    b.SeekBeginning();
    Matrix back = b.ReadMatrix();
    EXPECT_EQ(std::memcmp(&back.mData, &m.mData, sizeof m.mData), 0);
}

// Eight bytes fill two elements. The other fourteen start at the end of the data and read 0
// without an error, the diagonal included, so a short matrix is not completed to an identity.
TEST(IOBufferRecords, AShortMatrixReadsZerosNotIdentity) {
    Buf exact;
    exact.WriteFloat(7.0f);
    exact.WriteFloat(8.0f);
    exact.SeekBeginning();
    Matrix m = exact.ReadMatrix();
    EXPECT_EQ(m.mData.m[0][0], 7.0f);
    EXPECT_EQ(m.mData.m[0][1], 8.0f);
    EXPECT_EQ(m.mData.m[1][1], 0.0f);
    EXPECT_EQ(m.mData.m[3][3], 0.0f);
    EXPECT_FALSE(exact.mError);

    // Ten bytes are two whole singles and half of a third, and that cut sets the error.
    Buf cut(std::string(10, '\0'));
    m = cut.ReadMatrix();
    EXPECT_TRUE(cut.mError);
    EXPECT_EQ(m.mData.m[3][3], 0.0f);
}

// The word of a bit is its number divided by 8, although a word takes four bytes in the file: bit
// 1 is in word 0, bit 8 in word 1 and bit 100 in word 12. Thirteen words and the count make 56
// bytes.
TEST(IOBufferRecords, SuperbitsStoreTheWordCountAndTheWords) {
    SuperBits bits;
    bits.Set(1);
    bits.Set(8);
    bits.Set(100);
    Buf b;
    b.WriteSuperbits(bits);
    ASSERT_EQ(b.mSize, 4 + 13 * 4);  // bit 100 lives in word 12
    EXPECT_EQ(Hex(b).substr(0, 35), "0d 00 00 00 01 00 00 00 80 00 00 00");

    SuperBits back;
    // Bit 2000 lies far behind the thirteen words to come. If reading merged into the old words or
    // kept the longer array, it would still be set afterwards.
    back.Set(2000);  // old words are released
    // Set by hand, to show that reading replaces the array together with its flags.
    back.mBits.mFlags |= kArrayLocked;
    b.SeekBeginning();
    b.ReadSuperbits(back);
    EXPECT_EQ(back.mBits.mSize, 13);
    EXPECT_EQ(back.mBits.mFlags & kArrayLocked, 0);
    EXPECT_TRUE(back.IsSet(1));
    EXPECT_TRUE(back.IsSet(8));
    EXPECT_TRUE(back.IsSet(100));
    EXPECT_FALSE(back.IsSet(9));
    EXPECT_FALSE(back.IsSet(2000));
}

// The count comes from the data and can't be relied on. It is limited to the words the remaining
// bytes can begin, so a count of 1000000000 over 8 bytes gives 2 words and no huge allocation. Six
// bytes also give 2, the second one cut off and flagged as an error. A negative count gives none.
TEST(IOBufferRecords, SuperbitsCountsAreCappedAtTheRemainingData) {
    struct Row {
        const char* what;
        std::string bytes;
        int words;
        bool error;
    };
    auto le32 = [](int v) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &v, 4);
        return s;
    };
    const Row rows[] = {
        {"absurd count over two words", le32(1000000000) + le32(5) + le32(6), 2, false},
        {"count over a cut-off word", le32(3) + le32(5) + "\x01\x02", 2, true},
        {"count with no words", le32(7), 0, false},
        {"negative count", le32(-4) + le32(5), 0, false},
        {"exact count", le32(2) + le32(5) + le32(6), 2, false},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        SuperBits bits;
        b.ReadSuperbits(bits);
        EXPECT_EQ(bits.mBits.mSize, row.words) << row.what;
        EXPECT_EQ(b.mError, row.error) << row.what;
        // Without a word there is no element 0 to look at.
        if (row.words > 0) {
            EXPECT_EQ(bits.mBits[0], 5u) << row.what;
        }
    }
}

TEST(IOBufferRecords, RandomStateRoundTripsAndContinuesTheSequence) {
    KespRandom a;
    a.Seed(1234);
    // Moves the generator away from its freshly seeded state, so a reader that merely seeded again
    // would not pass.
    for (int i = 0; i < 70; ++i) a.Generate();
    Buf b;
    b.WriteRandom(a);
    ASSERT_EQ(b.mSize, 228);
    int j;
    // mJ is the first field of the record.
    std::memcpy(&j, b.mData, 4);
    EXPECT_EQ(j, a.mJ);

    KespRandom c;
    c.mResolution = 77;
    b.SeekBeginning();
    b.ReadRandom(c);
    EXPECT_EQ(c.mResolution, 77);  // not stored
    // Both generators advance together, so a hundred equal numbers show that the whole state was
    // carried over, not just the next value.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(c.Generate(), a.Generate());

    // Eight bytes end on a field boundary, so the table entry behind them reads 0 and no error is
    // raised.
    Buf part(std::string(8, '\x01'));
    part.ReadRandom(c);
    EXPECT_EQ(c.mTable[0], 0);  // past the end reads 0
    EXPECT_FALSE(part.mError);
}

// ---------------------------------------------------------------------------
// Checksums
// ---------------------------------------------------------------------------

TEST(IOBufferChecksums, ValuesOfTheReferenceModel) {
    // Covers all 256 byte values, zero and those above 127 included.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    struct Row {
        std::string bytes;
        uint64_t hash;
        uint32_t crc;
        uint64_t longCrc;
    };
    // Hash starts at 5381 and for each byte multiplies by 33 and adds the byte as a signed value.
    // 5381 * 33 is 177573, so the byte 01 gives 177574 (0x2B5A6) and FF, taken as -1, gives
    // 177572. Adding unsigned bytes would change the hash of data with bytes above 127.
    const Row rows[] = {
        {"", 5381, 0, 0},
        {"abc", 0x0B885C8Bull, 0xCC3282CDu, 0x68FCB37FB5483B3Cull},
        {"\x01", 0x2B5A6ull, 0xAC6B8303u, 0xCE2036A5A220BCAFull},
        {"\xFF", 177572, 0x9882ACAEu, 0xB9443FCC64C221AAull},
        {"\x80", 0x2B525ull, 0x7D09C487u, 0x7D09C487784C90D7ull},
        {"123456789", 0x0377821035CDBB82ull, 0x185551A3u, 0x9BAB6090033E41F8ull},
        {all, 0x58E80B9DD0631485ull, 0xBBBCBFD5u, 0x29DD73FA789B950Cull},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        EXPECT_EQ(b.Hash(), row.hash) << row.bytes.size();
        EXPECT_EQ(b.GetCRC(), row.crc) << row.bytes.size();
        EXPECT_EQ(b.GetLongCRC(), row.longCrc) << row.bytes.size();
    }
}

// The expected values are those of "abc" in the table above: neither a moved cursor nor a set
// error flag changes what is summed.
TEST(IOBufferChecksums, TheWholeContentCountsWhateverTheCursor) {
    Buf b("abc");
    b.Seek(2);
    EXPECT_EQ(b.GetCRC(), 0xCC3282CDu);
    b.mError = true;
    EXPECT_EQ(b.GetLongCRC(), 0x68FCB37FB5483B3Cull);
}

// As many bytes are compared as the shorter of buffer and marker has. "->TEXT" therefore matches
// on its 6 bytes, and what follows a complete marker is not looked at.
TEST(IOBufferChecksums, IsKespMLComparesAPrefixOfTheMarker) {
    struct Row {
        std::string bytes;
        bool expected;
    };
    const Row rows[] = {
        {"->TEXTRESPONSE<-", true}, {"->TEXTRESPONSE<- and more", true},
        {"->TEXT", true},  // a shorter buffer whose bytes begin the marker
        {"->TEXTX", false},         {"<TEXTRESPONSE>", false},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        EXPECT_EQ(b.IsKespML(), row.expected) << row.bytes;
    }
    Buf none;
    EXPECT_FALSE(none.IsKespML());
    Buf emptied("x");
    emptied.Reset(false);  // keeps its storage with size 0
    // The result below depends on this: with storage and size 0 there are no bytes to compare and
    // the answer is true, while a buffer without storage answers false.
    ASSERT_NE(emptied.mData, nullptr);
    EXPECT_TRUE(emptied.IsKespML());
}
