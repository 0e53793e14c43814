// IOBuffer: byte layout, end-of-data rules, damaged data, sources, growth,
// whole-buffer operations, CommitFile and the auto-cloud rule.
// Expected bytes were cross-checked with Python's struct module.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::AppHost;
using iotest::Bytes;
using iotest::Hex;
using iotest::TempRoot;
using iotest::Text;

namespace {

// A buffer holding a copy of bytes.
struct Buf : IOBuffer {
    // The size comes from the string, not from a terminator, so rows may hold embedded NULs and
    // cut-off values.
    explicit Buf(const std::string& bytes) { SetMemorySource(bytes.data(), static_cast<int>(bytes.size())); }
};

// Copies the int's bytes as they lie in memory, which is little-endian on a little-endian host: 3
// becomes 03 00 00 00. The tables use it to put any count, also a negative one, in front of a
// block or text.
std::string Le32(int v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Byte layout
// ---------------------------------------------------------------------------

TEST(IOBufferLayout, EveryWriteStoresItsLittleEndianBytes) {
    // Each row writes one value into a new buffer and compares the bytes as hex. For example
    // -123456789 is 0xF8A432EB, stored lowest byte first as eb 32 a4 f8.
    struct Row {
        const char* what;
        std::function<void(IOBuffer&)> write;
        const char* hex;
    };
    // Declared before the table because the WriteBuffer row captures it by reference. Its two
    // bytes are stored behind a count of 2. Text differs: its count includes the NUL, so "abc" has
    // a count of 4.
    Buf inner("hi");
    const Row rows[] = {
        {"WriteChar(-2)", [](IOBuffer& b) { b.WriteChar(-2); }, "fe"},
        {"WriteUChar(200)", [](IOBuffer& b) { b.WriteUChar(200); }, "c8"},
        {"WriteBool(true)", [](IOBuffer& b) { b.WriteBool(true); }, "01"},
        {"WriteBool(false)", [](IOBuffer& b) { b.WriteBool(false); }, "00"},
        {"WriteShort(-2)", [](IOBuffer& b) { b.WriteShort(-2); }, "fe ff"},
        {"WriteUShort(0xBEEF)", [](IOBuffer& b) { b.WriteUShort(0xBEEF); }, "ef be"},
        {"WriteVBIndex(0x1234)", [](IOBuffer& b) { b.WriteVBIndex(0x1234); }, "34 12"},
        {"WriteInt(-123456789)", [](IOBuffer& b) { b.WriteInt(-123456789); }, "eb 32 a4 f8"},
        {"WriteUInt(0xDEADBEEF)", [](IOBuffer& b) { b.WriteUInt(0xDEADBEEFu); }, "ef be ad de"},
        {"WriteFloat(1.5)", [](IOBuffer& b) { b.WriteFloat(1.5f); }, "00 00 c0 3f"},
        {"WriteFloat(-0.1)", [](IOBuffer& b) { b.WriteFloat(-0.1f); }, "cd cc cc bd"},
        {"WriteLongLong", [](IOBuffer& b) { b.WriteLongLong(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01"},
        {"WriteDouble(-2.25)", [](IOBuffer& b) { b.WriteDouble(-2.25); }, "00 00 00 00 00 00 02 c0"},
        {"WriteString(abc)", [](IOBuffer& b) { b.WriteString("abc"); }, "04 00 00 00 61 62 63 00"},
        {"WriteString(String abc)", [](IOBuffer& b) { b.WriteString(String("abc")); }, "04 00 00 00 61 62 63 00"},
        {"WriteString(null String)", [](IOBuffer& b) { b.WriteString(String()); }, "01 00 00 00 00"},
        {"WriteString(null char*)", [](IOBuffer& b) { b.WriteString(static_cast<const char*>(nullptr)); },
         "01 00 00 00 00"},
        {"WriteRaw(xy)", [](IOBuffer& b) { b.WriteRaw("xy", 2); }, "78 79"},
        {"WriteBytes(xy)", [](IOBuffer& b) { b.WriteBytes("xy", 2); }, "02 00 00 00 78 79"},
        {"WriteBuffer(hi)", [&](IOBuffer& b) { b.WriteBuffer(inner); }, "02 00 00 00 68 69"},
        {"WriteLine(x)", [](IOBuffer& b) { b.WriteLine("x"); }, "78 0d 0a"},
        {"WriteLine(null String)", [](IOBuffer& b) { b.WriteLine(String()); }, "0d 0a"},
    };
    for (const Row& row : rows) {
        IOBuffer b;
        row.write(b);
        EXPECT_EQ(Hex(Bytes(b)), row.hex) << row.what;
        // A write leaves the cursor right behind its bytes, so consecutive writes append without a
        // seek.
        EXPECT_EQ(b.mCursor, b.mSize) << row.what;
        EXPECT_EQ(b.mCapacity, b.mSize) << row.what << ": exact fit";
        EXPECT_FALSE(b.mError) << row.what;
    }
}

// Reads must follow the same order and types as the writes, as no type marks are stored. The
// values take 37 bytes, the text 4 + 10 and the block 4 + 3, 58 in all.
TEST(IOBufferLayout, ValuesReadBackInOrder) {
    IOBuffer b;
    b.WriteChar(-7);
    b.WriteUChar(250);
    b.WriteBool(true);
    b.WriteShort(-300);
    b.WriteUShort(65000);
    // Negative on purpose: the value takes 2 bytes and must come back sign-extended as -5, not as
    // 65531.
    b.WriteVBIndex(-5);
    b.WriteInt(-123456789);
    b.WriteUInt(4000000000u);
    b.WriteFloat(-0.1f);
    b.WriteLongLong(-9000000000LL);
    b.WriteDouble(0.1);
    b.WriteString("level one");
    b.WriteBytes("\x01\x02\x03", 3);
    b.SeekBeginning();

    EXPECT_EQ(b.ReadChar(), -7);
    EXPECT_EQ(b.ReadUChar(), 250);
    EXPECT_TRUE(b.ReadBool());
    EXPECT_EQ(b.ReadShort(), -300);
    EXPECT_EQ(b.ReadUShort(), 65000);
    EXPECT_EQ(b.ReadVBIndex(), -5);
    EXPECT_EQ(b.ReadInt(), -123456789);
    EXPECT_EQ(b.ReadUInt(), 4000000000u);
    EXPECT_EQ(b.ReadFloat(), -0.1f);
    EXPECT_EQ(b.ReadLongLong(), -9000000000LL);
    EXPECT_EQ(b.ReadDouble(), 0.1);
    EXPECT_EQ(Text(b.ReadString()), "level one");
    char block[8] = {};
    // The capacity of 8 is only an upper limit. The stored count decides how much is copied, here
    // 3.
    EXPECT_EQ(b.ReadBytes(block, sizeof block), 3);
    EXPECT_EQ(std::string(block, 3), "\x01\x02\x03");
    EXPECT_EQ(b.mCursor, b.mSize);
    EXPECT_FALSE(b.mError);
    // At the end: 0 without error.
    EXPECT_EQ(b.ReadInt(), 0);
    EXPECT_FALSE(b.mError);
}

TEST(IOBufferLayout, RecordFixtureReadsAndItsCutCopySetsError) {
    HostServices host;
    host.mRoot = ZTP_FIXTURES_DIR;
    ScopedHost scoped(&host);

    IOBuffer b;
    b.SetFileSource("io://record.bin");
    ASSERT_FALSE(b.mError);
    // The fields add up to 42: int 4, text 4 + 6, float 4, bool 1, long long 8, block 4 + 3,
    // double 8. The reads below have to keep this order.
    EXPECT_EQ(b.mSize, 42);
    EXPECT_EQ(b.ReadInt(), 7);
    EXPECT_EQ(Text(b.ReadString()), "level");
    EXPECT_EQ(b.ReadFloat(), 2.5f);
    EXPECT_TRUE(b.ReadBool());
    EXPECT_EQ(b.ReadLongLong(), -2);
    IOBuffer inner;
    b.ReadBuffer(inner);
    EXPECT_EQ(Hex(Bytes(inner)), "01 02 03");
    EXPECT_EQ(b.ReadDouble(), 0.1);
    EXPECT_FALSE(b.mError);

    IOBuffer cut;
    cut.SetFileSource("io://record_cut.bin");
    ASSERT_FALSE(cut.mError);
    // 34 is where the final double starts (42 - 8). FastForward stops at the size, so the cursor
    // check at the end also shows that the cut copy still holds the first 34 bytes.
    cut.FastForward(34);
    EXPECT_EQ(cut.ReadDouble(), 0.0);
    // The error means that some but not all of the double's 8 bytes are there. With none left, the
    // read would give 0 without an error.
    EXPECT_TRUE(cut.mError);
    EXPECT_EQ(cut.mCursor, 34);
}

// ---------------------------------------------------------------------------
// End-of-data rules
// ---------------------------------------------------------------------------

TEST(IOBufferReads, EachTypedReadFollowsTheEndOfDataRule) {
    // Every reader is wrapped to return double, so one loop can compare all types with 0. The
    // width is the number of bytes a successful read must move the cursor.
    struct Row {
        const char* what;
        int width;
        std::function<double(IOBuffer&)> read;
    };
    const Row rows[] = {
        {"ReadChar", 1, [](IOBuffer& b) { return double(b.ReadChar()); }},
        {"ReadUChar", 1, [](IOBuffer& b) { return double(b.ReadUChar()); }},
        {"ReadBool", 1, [](IOBuffer& b) { return double(b.ReadBool()); }},
        {"ReadShort", 2, [](IOBuffer& b) { return double(b.ReadShort()); }},
        {"ReadUShort", 2, [](IOBuffer& b) { return double(b.ReadUShort()); }},
        {"ReadVBIndex", 2, [](IOBuffer& b) { return double(b.ReadVBIndex()); }},
        {"ReadInt", 4, [](IOBuffer& b) { return double(b.ReadInt()); }},
        {"ReadUInt", 4, [](IOBuffer& b) { return double(b.ReadUInt()); }},
        {"ReadFloat", 4, [](IOBuffer& b) { return double(b.ReadFloat()); }},
        {"ReadLongLong", 8, [](IOBuffer& b) { return double(b.ReadLongLong()); }},
        {"ReadDouble", 8, [](IOBuffer& b) { return b.ReadDouble(); }},
    };
    // Bytes of 01 give a value other than 0 for each type, including the low bit that ReadBool
    // tests and the tiny but nonzero float and double. A result of 0 therefore means that the read
    // was refused.
    const std::string ones(8, '\x01');
    for (const Row& row : rows) {
        IOBuffer empty;
        EXPECT_EQ(row.read(empty), 0) << row.what << " on a new buffer";
        EXPECT_FALSE(empty.mError) << row.what;
        EXPECT_EQ(empty.mCursor, 0) << row.what;

        // Exactly one value fits: the first read takes it, and the second starts right at the end,
        // where 0 comes back with no error.
        Buf full(ones.substr(0, row.width));
        EXPECT_NE(row.read(full), 0) << row.what << " reads its value";
        EXPECT_EQ(full.mCursor, row.width) << row.what;
        EXPECT_EQ(row.read(full), 0) << row.what << " at the end";
        EXPECT_FALSE(full.mError) << row.what << ": the end is no error";

        // One-byte values cannot be cut off, so only wider types have this case. ReadInt gets 3 of
        // its 4 bytes here.
        if (row.width > 1) {
            Buf cut(ones.substr(0, row.width - 1));
            EXPECT_EQ(row.read(cut), 0) << row.what << " cut off";
            EXPECT_TRUE(cut.mError) << row.what << " cut off sets error";
            EXPECT_EQ(cut.mCursor, 0) << row.what << " cut off leaves the cursor";
        }

        Buf flagged(ones);
        // The error is sticky: 8 readable bytes are present, yet each typed read gives 0 and
        // leaves the cursor until the flag is cleared.
        flagged.mError = true;
        EXPECT_EQ(row.read(flagged), 0) << row.what << " with error set";
        EXPECT_EQ(flagged.mCursor, 0) << row.what;

        Buf past(ones);
        // A cursor beyond the data counts as the end and sets no error, while the negative cursor
        // below does set one. Code that polls the error flag will not notice a seek too far.
        past.Seek(100);
        EXPECT_EQ(row.read(past), 0) << row.what << " past the end";
        EXPECT_FALSE(past.mError) << row.what;

        Buf before(ones);
        before.Seek(-1);
        EXPECT_EQ(row.read(before), 0) << row.what << " before the start";
        EXPECT_TRUE(before.mError) << row.what << ": a negative cursor is damage";
    }
}

// Only bit 0 counts, so a nonzero byte can read as false: 2 is binary 10 and gives false, 3 is
// binary 11 and gives true.
TEST(IOBufferReads, ReadBoolTakesTheLowBit) {
    Buf b(std::string("\x00\x01\x02\x03\xff", 5));
    EXPECT_FALSE(b.ReadBool());
    EXPECT_TRUE(b.ReadBool());
    EXPECT_FALSE(b.ReadBool());  // a stored 2
    EXPECT_TRUE(b.ReadBool());
    EXPECT_TRUE(b.ReadBool());
}

TEST(IOBufferReads, ThreeByteBufferDamageTable) {
    // ReadInt on 3 bytes: 0 and error; the sticky error stops ReadChar while
    // ReadRaw still copies.
    Buf b("xyz");
    EXPECT_EQ(b.ReadInt(), 0);
    EXPECT_TRUE(b.mError);
    EXPECT_EQ(b.mCursor, 0);
    EXPECT_EQ(b.ReadChar(), 0);
    EXPECT_EQ(b.mCursor, 0);
    char two[2] = {};
    // The raw read works although the error is set, so callers of ReadRaw have to check the flag
    // themselves.
    b.ReadRaw(two, 2);
    EXPECT_EQ(std::string(two, 2), "xy");
    EXPECT_EQ(b.mCursor, 2);
    // A raw read that does not fit zero-fills and leaves the cursor.
    char four[4] = {'q', 'q', 'q', 'q'};
    // The cursor is at 2 of 3, so one byte is left. It is not handed over either: the destination
    // becomes all zeros, not "z" followed by zeros.
    b.ReadRaw(four, 4);
    EXPECT_EQ(std::string(four, 4), std::string(4, '\0'));
    EXPECT_EQ(b.mCursor, 2);
}

// Text and cursor follow separate rules. The text runs to the first NUL or the end of the data,
// while the cursor moves by the stored length. With length 2 before "abcd" the result is "abcd"
// but the cursor stops at 4 + 2 = 6. A length that is negative or larger than the data gives an
// empty text, and the cursor stays behind the 4 length bytes.
TEST(IOBufferReads, StringsFromDamagedAndUnusualLengths) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* text;
        int cursor;
        // Only a length field that is itself cut off sets the error. A bad length value does not,
        // so a damaged string can go unnoticed by code that looks at the flag alone.
        bool error;
    };
    const Row rows[] = {
        {"abc", std::string("\x04\0\0\0abc\0", 8), "abc", 8, false},
        {"empty text", std::string("\x01\0\0\0\0", 5), "", 5, false},
        {"length -1", Le32(-1) + "0123456789", "", 4, false},
        {"length 100 with 10 left", Le32(100) + "0123456789", "", 4, false},
        {"length 0 at the end", Le32(0), "", 4, false},
        {"length 0 reads what follows, cursor stays", Le32(0) + std::string("xy\0z", 4), "xy", 4, false},
        {"text longer than its length", Le32(2) + std::string("abcd\0", 5), "abcd", 6, false},
        {"no NUL before the end", Le32(3) + "abc", "abc", 7, false},
        {"three bytes only", "\x04\0\0", "", 0, true},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        String s = b.ReadString();
        EXPECT_EQ(Text(s), row.text) << row.what;
        EXPECT_EQ(b.mCursor, row.cursor) << row.what;
        EXPECT_EQ(b.mError, row.error) << row.what;
    }
    // The next read after a damaged length starts right after it.
    Buf b(Le32(-1) + Le32(42));
    EXPECT_EQ(Text(b.ReadString()), "");
    EXPECT_EQ(b.ReadInt(), 42);
}

// Each refusal is isolated. A count of 100 meets a capacity of 1000, so only the missing data can
// stop it; a count of 6 has all its data, so only the capacity of 4 can.
TEST(IOBufferReads, BlocksNeverReadOrAllocateBeyondTheData) {
    struct Row {
        const char* what;
        std::string bytes;
        int capacity;
        int copied;
        bool error;
        // After a refused count the cursor stands at 4, behind the count but before the content.
        // Only when the count itself is cut off does it stay at 0.
        int cursor;
    };
    const Row rows[] = {
        {"fits", Le32(3) + "abc", 8, 3, false, 7},
        {"count above the data", Le32(100) + "0123456789", 1000, 0, true, 4},
        {"count above the destination", Le32(6) + "abcdef", 4, 0, true, 4},
        {"negative count", Le32(-5) + "abcdef", 8, 0, true, 4},
        {"count cut off", "\x03\0", 8, 0, true, 0},
        {"empty block", Le32(0), 8, 0, false, 4},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        // Four extra bytes of 'q' lie behind the stated capacity and must still be there after the
        // call.
        std::vector<char> dest(static_cast<size_t>(row.capacity) + 4, 'q');
        EXPECT_EQ(b.ReadBytes(dest.data(), row.capacity), row.copied) << row.what;
        EXPECT_EQ(b.mError, row.error) << row.what;
        EXPECT_EQ(b.mCursor, row.cursor) << row.what;
        // Nothing is written past the capacity the caller gave.
        EXPECT_EQ(std::string(dest.end() - 4, dest.end()), "qqqq") << row.what;
    }
    // ReadBytes past the end sets error; at the end it does not.
    Buf atEnd("ab");
    atEnd.SeekEnd();
    char d[4];
    EXPECT_EQ(atEnd.ReadBytes(d, 4), 0);
    EXPECT_FALSE(atEnd.mError);
    // Position 5 lies past the 2 bytes of data and sets the error, unlike the typed reads of a
    // single value, which return 0 quietly there.
    atEnd.Seek(5);
    EXPECT_EQ(atEnd.ReadBytes(d, 4), 0);
    EXPECT_TRUE(atEnd.mError);
}

TEST(IOBufferReads, ReadBufferChecksTheCountBeforeAllocating) {
    struct Row {
        const char* what;
        std::string bytes;
        std::string inner;
        bool error;
        int cursor;
    };
    // The count 0x7FFFFFF0 asks for nearly 2 GB with 10 bytes left. It has to be compared with the
    // remaining data first, or a damaged file could trigger that allocation.
    const Row rows[] = {
        {"fits", Le32(2) + "hi!", "hi", false, 6},
        {"count larger than the data", Le32(0x7FFFFFF0) + "0123456789", "", true, 4},
        {"negative count", Le32(-1) + "abc", "", true, 4},
        {"cut-off count", "\x02\0", "", true, 0},
        {"zero count", Le32(0) + "x", "", false, 4},
    };
    for (const Row& row : rows) {
        Buf b(row.bytes);
        // The target starts with old content and a moved cursor, so a refused or empty block must
        // be seen to clear both and not leave stale data behind.
        Buf inner("old content");
        inner.mCursor = 3;
        b.ReadBuffer(inner);
        EXPECT_EQ(Bytes(inner), row.inner) << row.what;
        EXPECT_EQ(inner.mSize, static_cast<int>(row.inner.size())) << row.what;
        EXPECT_EQ(inner.mCapacity, static_cast<int>(row.inner.size())) << row.what;
        EXPECT_EQ(inner.mCursor, 0) << row.what;
        if (row.inner.empty()) {
            EXPECT_EQ(inner.mData, nullptr) << row.what << ": nothing allocated";
        }
        EXPECT_EQ(b.mError, row.error) << row.what;
        EXPECT_EQ(b.mCursor, row.cursor) << row.what;
    }
}

TEST(IOBufferReads, Peeks) {
    Buf b(Le32(9) + "head");
    // Returns the stored count as it stands, without comparing it with the data: it says 9
    // although only 4 bytes follow.
    EXPECT_EQ(b.PeekReadBytes(), 9);
    EXPECT_EQ(b.mCursor, 0);
    b.Seek(4);
    // Offsets count from the cursor, now at 4, so offset 0 is the 'h' and offset 3 the last byte.
    EXPECT_EQ(b.PeekChar(0), 'h');
    EXPECT_EQ(b.PeekChar(3), 'd');
    EXPECT_TRUE(b.IsPeekString(0, "head"));
    EXPECT_TRUE(b.IsPeekString(1, "ea"));
    EXPECT_TRUE(b.IsPeekString(0, ""));
    EXPECT_FALSE(b.IsPeekString(0, "heads"));  // runs past the end: no match, no error
    EXPECT_FALSE(b.mError);
    EXPECT_EQ(b.mCursor, 4);
    // Any 4 bytes at the cursor are taken as a count: 68 65 61 64, lowest byte first, is
    // 0x64616568.
    EXPECT_EQ(b.PeekReadBytes(), 0x64616568);  // "head" is 4 bytes
    b.Seek(5);
    EXPECT_FALSE(b.mError);

    Buf past("abc");
    // The cursor is inside the data but the offset reaches its end, which sets the error. With the
    // cursor itself at the end, as in the last case below, the same call gives 0 quietly.
    EXPECT_EQ(past.PeekChar(3), 0);
    EXPECT_TRUE(past.mError);
    Buf pastText("abc");
    // A start offset beyond the data sets the error. A start inside it whose text merely runs out,
    // like "heads" above, is just no match.
    EXPECT_FALSE(pastText.IsPeekString(5, "x"));
    EXPECT_TRUE(pastText.mError);
    Buf shortCount("abc");
    EXPECT_EQ(shortCount.PeekReadBytes(), 0);
    EXPECT_TRUE(shortCount.mError);
    Buf before("abc");
    EXPECT_EQ(before.PeekChar(-1), 0);
    EXPECT_TRUE(before.mError);
    Buf atEnd("abc");
    atEnd.SeekEnd();
    EXPECT_EQ(atEnd.PeekChar(0), 0);
    // The empty text matched while data was left. At the end even it gives false.
    EXPECT_FALSE(atEnd.IsPeekString(0, ""));
    EXPECT_FALSE(atEnd.mError);
}

// ---------------------------------------------------------------------------
// Growth
// ---------------------------------------------------------------------------

TEST(IOBufferGrowth, EnsureDataFitGrowsExactlyAndZeroFillsTheGap) {
    Buf b("abcd");
    b.Seek(10);
    // The needed size is cursor + count, 10 + 5 = 15, not old size + count. Bytes 4 to 9, which
    // nobody wrote, have to be zero so that no stray memory ends up in a file.
    ASSERT_TRUE(b.EnsureDataFit(5));
    EXPECT_EQ(b.mSize, 15);
    EXPECT_EQ(b.mCapacity, 15);
    EXPECT_EQ(Bytes(b).substr(0, 4), "abcd");
    EXPECT_EQ(Bytes(b).substr(4, 6), std::string(6, '\0'));

    Buf far("0123456789");
    far.Seek(100);
    // Seeking and reading past the end do not extend the buffer. Only the write below does: one
    // byte at position 100 makes the size 101 and zero-fills the 90 bytes from 10 to 99.
    EXPECT_EQ(far.ReadChar(), 0);
    EXPECT_FALSE(far.mError);
    far.WriteChar('z');
    EXPECT_EQ(far.mSize, 101);
    EXPECT_EQ(Bytes(far).substr(10, 90), std::string(90, '\0'));
    EXPECT_EQ(Bytes(far)[100], 'z');
}

TEST(IOBufferGrowth, WritesInsideTheContentOverwrite) {
    Buf b("abcdef");
    b.Seek(2);
    // Stored as 58 59. The write ends at 4, inside the 6 bytes, so neither size nor capacity
    // changes.
    b.WriteShort(0x5958);  // "XY"
    EXPECT_EQ(Bytes(b), "abXYef");
    EXPECT_EQ(b.mSize, 6);
    EXPECT_EQ(b.mCapacity, 6);
}

TEST(IOBufferGrowth, CapacityStaysExactFitThroughManyWrites) {
    IOBuffer b;
    for (int i = 0; i < 1000; ++i) {
        b.WriteInt(i);
        // Growth adds no reserve, so each of these writes raises the capacity by exactly 4 bytes.
        // Code that writes many small values pays for a growth each time unless storage was kept.
        ASSERT_EQ(b.mCapacity, 4 * (i + 1));
        ASSERT_EQ(b.mSize, 4 * (i + 1));
    }
    b.SeekBeginning();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.ReadInt(), i);
    // Reset without freeing keeps the storage; writes within it keep the capacity.
    b.Reset(false);
    EXPECT_EQ(b.mCapacity, 4000);
    EXPECT_EQ(b.mSize, 0);
    // Needs 4 of the 4000 bytes still held, so capacity and size differ from here on. The exact
    // fit holds only for storage that had to grow.
    b.WriteInt(7);
    EXPECT_EQ(b.mCapacity, 4000);
    EXPECT_EQ(b.mSize, 4);
    b.Reset(true);
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_EQ(b.mCapacity, 0);
}

TEST(IOBufferGrowth, RefusedWritesAndInvalidRequestsChangeNothing) {
    Buf b("ab");
    // The flag blocks growing, writing and appending, but not moving the cursor. The refused calls
    // below set no result, so the caller learns of the refusal only from EnsureDataFit.
    b.RefuseWrites(true);
    EXPECT_EQ(b.mFlags & IOBuffer::kWritesRefused, IOBuffer::kWritesRefused);
    EXPECT_FALSE(b.EnsureDataFit(4));
    b.SeekEnd();
    b.WriteInt(1);
    b.WriteString("x");
    b.WriteBytes("x", 1);
    b.WriteLine("x");
    Buf other("zz");
    b.Append(&other);
    EXPECT_EQ(Bytes(b), "ab");
    b.RefuseWrites(false);
    // The refused writes left the cursor at 2, so this byte lands directly behind "ab".
    b.WriteChar('c');
    EXPECT_EQ(Bytes(b), "abc");

    IOBuffer neg;
    neg.Seek(-3);
    // A cursor before the start can hold no data, so the request is refused and the write that
    // follows changes nothing.
    EXPECT_FALSE(neg.EnsureDataFit(1));
    neg.WriteInt(1);
    EXPECT_EQ(neg.mSize, 0);
    EXPECT_FALSE(neg.EnsureDataFit(-1));
    IOBuffer huge;
    // 0x7FFFFFF0 + 0x100 is larger than the greatest int, 0x7FFFFFFF. The sum has to be checked
    // before it is used as a size, and nothing may be allocated.
    huge.Seek(0x7FFFFFF0);
    EXPECT_FALSE(huge.EnsureDataFit(0x100));
    EXPECT_EQ(huge.mData, nullptr);
}

TEST(IOBufferGrowth, GrowingBorrowedStorageLeavesTheCallersBytesAlone) {
    char caller[4] = {'w', 'x', 'y', 'z'};
    IOBuffer b;
    // Passing false leaves ownership with the caller, so the buffer must never free this stack
    // array. The kBorrowed flag records that.
    b.SetMemoryPointerSource(caller, 4, false);
    EXPECT_EQ(b.mFlags & IOBuffer::kBorrowed, IOBuffer::kBorrowed);
    b.Seek(1);
    b.WriteChar('X');  // inside: written in place
    EXPECT_EQ(caller[1], 'X');
    b.SeekEnd();
    // Position 4 + 4 bytes exceeds the borrowed 4, so the content moves to a block of the buffer's
    // own and the flag is cleared. Later writes no longer reach the caller's array.
    b.WriteInt(0x64636261);
    EXPECT_NE(b.mData, caller);
    EXPECT_EQ(b.mFlags & IOBuffer::kBorrowed, 0);
    EXPECT_EQ(Bytes(b), "wXyzabcd");
    EXPECT_EQ(std::string(caller, 4), "wXyz");
    // Reset without freeing lets borrowed storage go rather than keep it.
    IOBuffer c;
    c.SetMemoryPointerSource(caller, 4, false);
    c.Reset(false);
    EXPECT_EQ(c.mData, nullptr);
    c.WriteInt(1);
    EXPECT_EQ(std::string(caller, 4), "wXyz");
}

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

TEST(IOBufferSources, MemorySources) {
    const char text[] = "abc";
    IOBuffer b;
    // A new source has to clear an error left by earlier use, or typed reads of the new data would
    // all return 0.
    b.mError = true;
    b.SetMemorySource(text, 3);
    EXPECT_NE(b.mData, text);
    EXPECT_EQ(Bytes(b), "abc");
    EXPECT_EQ(b.mCapacity, 3);
    EXPECT_FALSE(b.mError);
    // A null pointer makes an empty buffer whatever the count, and this is not an error.
    b.SetMemorySource(nullptr, 5);
    EXPECT_EQ(b.mSize, 0);
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_FALSE(b.mError);

    char* owned = new char[2]{'o', 'k'};
    // Passing true hands the array over to the buffer, which is why the test never deletes it. The
    // pointer is taken as it is, without a copy.
    b.SetMemoryPointerSource(owned, 2, true);
    EXPECT_EQ(b.mData, owned);
    EXPECT_EQ(b.mFlags & IOBuffer::kBorrowed, 0);
    EXPECT_EQ(Bytes(b), "ok");
    // Adopted storage moves into the buffer's own block when it grows.
    b.SeekEnd();
    b.WriteShort(0x2121);
    EXPECT_EQ(Bytes(b), "ok!!");
    EXPECT_EQ(b.mCapacity, 4);
    // Replacing owned storage frees it (the sanitizer build checks the
    // matching release of either kind).
    b.SetMemoryPointerSource(nullptr, 0, true);
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_EQ(b.mFlags, 0);

    // Its own storage handed back keeps being released the right way.
    b.SetMemorySource("abcd", 4);
    // The pointer is the buffer's own block, so it must not be released as old content before it
    // is taken over.
    b.SetMemoryPointerSource(b.mData, 2, true);
    EXPECT_EQ(Bytes(b), "ab");
    // Although false is passed, the block stays owned, as treating it as borrowed would leave
    // nobody to free it. The size can go back up to 3 because the block still holds "abcd".
    b.SetMemoryPointerSource(b.mData, 3, false);
    EXPECT_EQ(b.mFlags & IOBuffer::kBorrowed, 0);
    b.SeekEnd();
    b.WriteChar('!');
    EXPECT_EQ(Bytes(b), "abc!");

    b.LoadFromString(String("text"));
    EXPECT_EQ(Bytes(b), "text");
    EXPECT_FALSE(b.mError);
    // Here empty text is an error, and so is a null String. SetMemorySource treats empty input as
    // valid.
    b.LoadFromString(String(""));
    EXPECT_EQ(b.mSize, 0);
    EXPECT_TRUE(b.mError);
    b.LoadFromString(String());
    EXPECT_TRUE(b.mError);
}

TEST(IOBufferSources, FileSourcesAndTheirErrors) {
    TempRoot root;
    HostServices host;
    host.mRoot = root.dir.string();
    ScopedHost scoped(&host);
    iotest::WriteReal(root.Real("sandbox", "five.bin"), "12345");
    iotest::WriteReal(root.Real("sandbox", "empty.bin"), "");
    std::filesystem::create_directories(root.Real("sandbox", "folder"));

    // An empty file and a missing one both give no bytes. Only the error flag tells them apart.
    struct Row {
        const char* path;
        std::string bytes;
        bool error;
    };
    const Row rows[] = {
        {"sandbox://five.bin", "12345", false},
        {"sandbox://empty.bin", "", false},
        {"sandbox://missing.bin", "", true},
        {"sandbox://folder", "", true},  // unreadable
    };
    for (const Row& row : rows) {
        IOBuffer b;
        // Leaves 4 bytes and a cursor of 4 behind, so a failed load must be seen to drop old
        // content and reset the cursor.
        b.WriteInt(99);
        b.SetFileSource(row.path);
        EXPECT_EQ(Bytes(b), row.bytes) << row.path;
        EXPECT_EQ(b.mError, row.error) << row.path;
        EXPECT_EQ(b.mCursor, 0) << row.path;
        EXPECT_EQ(b.mCapacity, b.mSize) << row.path;
    }

    // The partial form takes count bytes whatever the file's length.
    IOBuffer part;
    part.SetFileSource("sandbox://five.bin", 8);
    EXPECT_EQ(part.mSize, 8);
    EXPECT_EQ(Bytes(part).substr(0, 5), "12345");
    EXPECT_FALSE(part.mError);
    part.SetFileSource("sandbox://five.bin", 2);
    EXPECT_EQ(Bytes(part), "12");

    testing::internal::CaptureStdout();
    part.SetFileSource("sandbox://missing.bin", 4);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(part.mError);
    EXPECT_EQ(part.mSize, 0);
    EXPECT_EQ(part.mData, nullptr);
    EXPECT_EQ(out, "unable to read file " + root.Real("sandbox", "missing.bin").string() + "\n");

    testing::internal::CaptureStdout();
    part.SetFileSource("sandbox://folder", 4);
    std::fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(part.mError);
    EXPECT_EQ(part.mSize, 0);
    EXPECT_EQ(out, "unable to read file " + root.Real("sandbox", "folder").string() + "\n");
}

// ---------------------------------------------------------------------------
// Whole buffer
// ---------------------------------------------------------------------------

TEST(IOBufferWhole, ToStringIsBinaryAndPositioning) {
    Buf b(std::string("ab\0cd", 5));
    struct Row {
        int max;
        const char* text;
    };
    // A limit of 0 or less means no limit, and a limit above the length does no harm. The text
    // still ends at the NUL at index 2, so the last two bytes never appear.
    for (Row row : {Row{0, "ab"}, Row{1, "a"}, Row{-3, "ab"}, Row{99, "ab"}}) {
        EXPECT_EQ(Text(b.ToString(row.max)), row.text) << row.max;
    }
    EXPECT_TRUE(b.IsBinary());
    EXPECT_FALSE(Buf("plain").IsBinary());
    EXPECT_EQ(Text(Buf("plain").ToString(3)), "pla");
    EXPECT_EQ(Text(IOBuffer().ToString(0)), "");

    b.Seek(3);
    // Relative moves are clamped to the content: 3 - 10 gives 0, and 3 + 30 below gives 5. Seek is
    // not clamped, which the tests of positions outside the data rely on.
    b.Rewind(10);
    EXPECT_EQ(b.mCursor, 0);
    b.FastForward(3);
    EXPECT_EQ(b.mCursor, 3);
    b.FastForward(30);
    EXPECT_EQ(b.mCursor, 5);
    b.SeekBeginning();
    EXPECT_EQ(b.mCursor, 0);
    b.SeekEnd();
    EXPECT_EQ(b.mCursor, 5);
}

TEST(IOBufferWhole, CopyForms) {
    Buf source("source");
    source.mCursor = 2;

    IOBuffer small;
    small.Copy(&source);
    EXPECT_EQ(Bytes(small), "source");
    EXPECT_EQ(small.mCursor, 2);  // a fresh copy takes the cursor

    Buf big("a much longer text");
    big.mCursor = 5;
    // The 6 bytes fit into the 18 already there, so storage and cursor both stay. Only a copy that
    // needs new storage sets the cursor.
    big.Copy(&source);
    EXPECT_EQ(Bytes(big), "source");
    EXPECT_EQ(big.mCapacity, 18);  // in place: storage kept
    EXPECT_EQ(big.mCursor, 5);

    IOBuffer range;
    // Start 1 and count 3 pick "our" out of "source". The range form starts at cursor 0 and does
    // not take over the source's 2.
    range.Copy(&source, 1, 3);
    EXPECT_EQ(Bytes(range), "our");
    EXPECT_EQ(range.mCursor, 0);
    // 4 + 3 = 7 exceeds the 6 bytes. The old "our" is dropped as well, so a refused copy leaves an
    // empty buffer with the error set.
    range.Copy(&source, 4, 3);  // past the end: refused
    EXPECT_EQ(range.mSize, 0);
    EXPECT_TRUE(range.mError);
    range.Copy(&range, 0, 0);
    EXPECT_EQ(range.mSize, 0);

    Buf raw("123456");
    raw.mCursor = 4;
    raw.Copy("ab", 2);
    EXPECT_EQ(Bytes(raw), "ab");
    // The cursor stays at 4 although only 2 bytes are left, so it now lies past the end. A caller
    // that wants to read the copy has to seek first.
    EXPECT_EQ(raw.mCursor, 4);
    // 8 bytes do not fit into 6, so new storage is taken and the cursor returns to 0.
    raw.Copy("abcdefgh", 8);
    EXPECT_EQ(Bytes(raw), "abcdefgh");
    EXPECT_EQ(raw.mCursor, 0);
    raw.Copy(raw.mData + 2, 3);  // from its own storage
    EXPECT_EQ(Bytes(raw), "cde");

    Buf app("head");
    app.mCursor = 1;
    Buf tail("tail");
    // Append adds at the end whatever the cursor is, and leaves the cursor at 1. The write calls,
    // in contrast, write at the cursor.
    app.Append(&tail);
    EXPECT_EQ(Bytes(app), "headtail");
    EXPECT_EQ(app.mCursor, 1);
    // Source and target are the same object, so the length to copy has to be fixed at 8 before the
    // size grows.
    app.Append(&app);
    EXPECT_EQ(Bytes(app), "headtailheadtail");
}

TEST(IOBufferWhole, SelfReferencesAreSafe) {
    Buf b("xy");
    b.SeekEnd();
    // The count must be the size before the write, 2. The result is 2 + 4 + 2 = 8 bytes; a count
    // taken after growing would include the new bytes.
    b.WriteBuffer(b);
    EXPECT_EQ(Hex(Bytes(b)), "78 79 02 00 00 00 78 79");
    b.SeekBeginning();
    // Reading a block into the buffer being read would replace the data under the reader, so it is
    // refused with an error and the content stays.
    b.ReadBuffer(b);
    EXPECT_TRUE(b.mError);
    EXPECT_EQ(b.mSize, 8);
    Buf w("abcdefgh");
    w.SeekEnd();
    w.WriteRaw(w.mData, 8);  // the source moves when the buffer grows
    EXPECT_EQ(Bytes(w), "abcdefghabcdefgh");
}

TEST(IOBufferWhole, DumpAndExportAsCCharList) {
    TempRoot root;
    AppHost host(root);
    host.autoCloud = false;
    ScopedHost scoped(&host);

    Buf b("A\xfe");
    b.Dump(String("x"));
    // One heading and one line per byte. ASSERT stops the test here, since the lines below index
    // into the list.
    ASSERT_EQ(host.console.size(), 3u);
    EXPECT_EQ(host.console[0], "IOBuffer::Dump(x)");
    EXPECT_EQ(host.console[1], "[0] = 65 (A)");
    // Bytes print as signed values, so 0xfe is -2. Only the first 10 characters are compared,
    // which leaves out the raw non-ASCII byte after the bracket.
    EXPECT_EQ(host.console[2].substr(0, 10), "[1] = -2 (");

    Buf list(std::string("\x01\xfe\x7f", 3));
    list.ExportAsCCharList(String("sandbox://list.h"));
    EXPECT_EQ(iotest::ReadReal(root.Real("sandbox", "list.h")), "char aCharList[3]={1,-2,127};\r\n");
    // An empty buffer still produces a complete declaration, with a count of 0 and nothing between
    // the braces.
    IOBuffer().ExportAsCCharList(String("sandbox://empty.h"));
    EXPECT_EQ(iotest::ReadReal(root.Real("sandbox", "empty.h")), "char aCharList[0]={};\r\n");
}

// Each pop takes the bytes just below the cursor and moves it down by their width: 8 to 4, then 4
// to 0. No sizes are stored, so a pop has to use the width of the matching push.
TEST(IOBufferWhole, QuickStackPopsInReverse) {
    QuickStack s;
    int one = 1, two = 2, out = 0;
    s.Push(&one, 4);
    s.Push(&two, 4);
    s.Pop(&out, 4);
    EXPECT_EQ(out, 2);
    s.Pop(&out, 4);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(s.mCursor, 0);
    EXPECT_FALSE(s.mError);

    QuickStack beyond;
    beyond.Push(&one, 4);
    beyond.Push(&two, 4);
    // Only 8 bytes are stored, so the 4 bytes below position 10 are not all there. The pop zeroes
    // its target, replacing the 77, and sets the error. The cursor ends at 2, two widths down,
    // where a good pop moves one.
    beyond.Seek(10);
    out = 77;
    beyond.Pop(&out, 4);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(beyond.mError);
    EXPECT_EQ(beyond.mCursor, 2);
    // gStack is shared by the whole program; work on local stacks must not reach it.
    EXPECT_EQ(gStack.mSize, 0);
}

// ---------------------------------------------------------------------------
// CommitFile and the auto-cloud rule
// ---------------------------------------------------------------------------

TEST(IOBufferCommit, WritesTheWholeContentAndQueuesAutoCloudPaths) {
    // The order matters: the host takes its path from the root, and destruction runs in reverse,
    // so the directory is removed last.
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);

    IOBuffer b;
    b.WriteString("abc");
    b.Seek(2);  // the cursor does not limit what is written
    // The "saves" folder does not exist yet, so CommitFile has to create it. The queue key is the
    // path without its scheme, beginning with a slash.
    b.CommitFile("sandbox://saves/level.sav");
    EXPECT_EQ(Hex(iotest::ReadReal(root.Real("sandbox", "saves/level.sav"))), "04 00 00 00 61 62 63 00");
    // Checked before the lookup below, because operator[] on the map would add a missing key and
    // hide that nothing was queued.
    ASSERT_EQ(host.queued.count("/saves/level.sav"), 1u);
    EXPECT_EQ(Hex(host.queued["/saves/level.sav"]), "04 00 00 00 61 62 63 00");
    EXPECT_EQ(b.mCursor, 2);

    // A ".nocloud" location only writes.
    b.CommitFile("sandbox://saves.nocloud/x.sav");
    EXPECT_TRUE(std::filesystem::exists(root.Real("sandbox", "saves.nocloud/x.sav")));
    EXPECT_EQ(host.queued.size(), 1u);

    // A gap left by a cursor beyond the end is written as zeros.
    IOBuffer gap;
    gap.WriteChar('a');
    gap.Seek(4);
    gap.WriteChar('b');
    gap.CommitFile("temp://gap.bin");
    EXPECT_EQ(Hex(iotest::ReadReal(root.Real("temp", "gap.bin"))), "61 00 00 00 62");
    EXPECT_EQ(host.queued.size(), 1u);

    b.CommitFile(nullptr);  // nothing happens
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST(IOBufferCommit, AutoCloudLocationTable) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    struct Row {
        const char* path;
        bool app, autoCloud, stopped;
        bool expected;
    };
    // Scheme and ".nocloud" are matched without regard to case, and ".nocloud" counts in a folder
    // name as well as in a file name. The separator must be a full "://". The location alone is
    // not enough: an application must exist, have auto-cloud on and not be stopped.
    const Row rows[] = {
        {"sandbox://a.sav", true, true, false, true},
        {"SANDBOX://a.sav", true, true, false, true},
        {"cloud://a.sav", true, true, false, true},
        {"Cloud://x/y", true, true, false, true},
        {"cache://a.sav", true, true, false, false},
        {"sandbox:/a.sav", true, true, false, false},
        {"sandbox://dir.NoCloud/a.sav", true, true, false, false},
        {"cloud://a.nocloud", true, true, false, false},
        {"sandbox://a.sav", false, true, false, false},
        {"sandbox://a.sav", true, false, false, false},
        {"sandbox://a.sav", true, true, true, false},
        {"", true, true, false, false},
    };
    for (const Row& row : rows) {
        // All three switches are set for every row, so no row depends on the one before it.
        host.app = row.app;
        host.autoCloud = row.autoCloud;
        host.stopped = row.stopped;
        EXPECT_EQ(IsAutoCloudLocation(row.path), row.expected) << row.path;
    }
    EXPECT_FALSE(IsAutoCloudLocation(nullptr));
}

TEST(IOBufferCommit, UnwritableFilesPrintTheirMessages) {
    TempRoot root;
    AppHost host(root);
    host.autoCloud = false;
    ScopedHost scoped(&host);
    iotest::WriteReal(root.Real("sandbox", "plain"), "x");
    // The inner folder keeps "taken" from being empty, so it cannot simply be removed to make room
    // for the file.
    std::filesystem::create_directories(root.Real("sandbox", "taken/inner"));

    Buf b("data");
    testing::internal::CaptureStdout();
    // Both messages are expected: after the folder cannot be made, the file is still tried, and
    // that fails too.
    b.CommitFile("sandbox://plain/child.txt");  // a file stands where a folder must be
    std::fflush(stdout);
    std::string blocked = testing::internal::GetCapturedStdout();
    std::string folder = root.Real("sandbox", "plain").string();
    EXPECT_NE(blocked.find("failed to make dir " + folder + "\n"), std::string::npos) << blocked;
    EXPECT_NE(blocked.find("unable to open file " + folder + "/child.txt\n"), std::string::npos) << blocked;

    testing::internal::CaptureStdout();
    b.CommitFile("sandbox://taken");  // a non-empty folder stands at the name
    std::fflush(stdout);
    std::string replaced = testing::internal::GetCapturedStdout();
    // Searching with rfind from position 0 makes this a prefix test. The error that follows the
    // prefix is left open, as it comes from the system.
    EXPECT_EQ(replaced.rfind("unable to create file " + root.Real("sandbox", "taken").string() + " with error ", 0), 0u)
        << replaced;
    // The failed commit must leave the existing folder and what is in it as they were.
    EXPECT_TRUE(std::filesystem::is_directory(root.Real("sandbox", "taken/inner")));
}
