// IOBuffer text lines: the CR LF writer and the five line readers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::Bytes;
using iotest::Text;

namespace {

// Runs scripted bytes through IOBuffer's line readers and compares the sequence of results, the
// cursor and the error flag. A LinesBuf holds a copy of the input, and AllLines calls one reader
// again and again from wherever the cursor stands until it reaches the size, so each result
// depends on how far the call before it moved. The tables state the splitting rules one input at a
// time. The remaining tests cover what a reader does at the end, with an error set, with a cursor
// outside the data, and with a small destination array.
struct LinesBuf : IOBuffer {
    explicit LinesBuf(const std::string& bytes) { SetMemorySource(bytes.data(), static_cast<int>(bytes.size())); }
};

// Every line a reader yields until the cursor reaches the size (bounded, so
// a reader that stops moving fails the test instead of hanging it).
std::vector<std::string> AllLines(IOBuffer& b, const std::function<String(IOBuffer&)>& read) {
    std::vector<std::string> lines;
    // A reader that stalls fills the list with 1000 entries, so the comparison that follows fails.
    // A cursor already at or past the size yields an empty list.
    for (int guard = 0; b.mCursor < b.mSize && guard < 1000; ++guard) {
        String line = read(b);
        // The length is passed explicitly so that a NUL inside a line survives. A null String and
        // an empty one both become "" here, so tests that must tell them apart call the reader
        // directly.
        lines.push_back(line.mData ? std::string(line.mData, static_cast<size_t>(line.mLength)) : std::string());
    }
    return lines;
}

using Lines = std::vector<std::string>;

// ReadLine is overloaded (the other form fills an array), so a named wrapper picks the String form
// for AllLines.
String ReadLineOf(IOBuffer& b) { return b.ReadLine(); }

}  // namespace

TEST(IOBufferLines, WriteLineEndsInCrLf) {
    IOBuffer b;
    b.WriteLine("x");
    EXPECT_EQ(iotest::Hex(Bytes(b)), "78 0d 0a");
    EXPECT_EQ(b.mSize, 3);
    b.WriteLine(String("name=value"));
    b.WriteLine("");
    // Writing leaves the cursor at the end, where AllLines would stop at once. The content is now
    // 3 + 12 + 2 = 17 bytes, the last two being the bare CR LF of the empty line.
    b.SeekBeginning();
    EXPECT_EQ(AllLines(b, ReadLineOf), (Lines{"x", "name=value", ""}));
}

// A run of blank lines comes back as one empty string: in "a\n\n\n\nb" the first LF ends "a", the
// next three give a single "", then "b" follows. The number of results is therefore not a line
// number in the file.
TEST(IOBufferLines, ReadLineTable) {
    struct Row {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Row rows[] = {
        {"blank CR LF lines between two lines", "a\r\n\r\n\r\nb", {"a", "", "b"}},
        {"leading tab dropped, spaces kept", "\t  x\n", {"  x"}},
        {"LF-only blank line", "abc\n\ndef", {"abc", "", "def"}},
        {"a run of blank lines is one empty line", "a\n\n\n\nb", {"a", "", "b"}},
        {"CR LF file", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF file", "one\ntwo\n", {"one", "two"}},
        {"no line end", "ab", {"ab"}},
        {"CR alone ends a line", "a\rb", {"a", "b"}},
        {"leading control and high bytes dropped", "\x01\x80\xffhi\n", {"hi"}},
        {"control byte inside a line kept", "a\tb\n", {"a\tb"}},
        {"LF after a high byte ends the line", "ab\xc3\xa9\nx\n", {"ab\xc3\xa9", "x"}},
        {"words ending in UTF-8 letters",
         "caf\xc3\xa9\nna\xc3\xafve\nr\xc3\xa9sum\xc3\xa9\n",
         {"caf\xc3\xa9", "na\xc3\xafve", "r\xc3\xa9sum\xc3\xa9"}},
        {"blank line after a high byte", "a\xa9\n\nb", {"a\xa9", "", "b"}},
        {"LF after a control byte ends the line", "a\t\nb", {"a\t", "b"}},
        {"only line ends", "\r\n\r\n", {""}},
        {"NUL inside a line kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Row& row : rows) {
        LinesBuf b(row.bytes);
        EXPECT_EQ(AllLines(b, ReadLineOf), row.lines) << row.what;
        // The last read must stop exactly at the size, also when the input has no final line end.
        EXPECT_EQ(b.mCursor, b.mSize) << row.what;
        EXPECT_FALSE(b.mError) << row.what;
    }
}

// A caller tells the end of the data from a blank line by IsNull: the end gives a null String, a
// blank line an empty one that is not null.
TEST(IOBufferLines, EmptyResultAtTheEndAndOneByteEmptyLines) {
    LinesBuf b("ab");
    EXPECT_EQ(Text(b.ReadLine()), "ab");
    EXPECT_EQ(b.mCursor, 2);
    String after = b.ReadLine();
    EXPECT_TRUE(after.IsNull());
    EXPECT_EQ(b.mCursor, 2);

    LinesBuf blank("a\n\nb");
    // Takes "a" and the first LF, so the next read starts on the second LF and meets a blank line.
    blank.ReadLine();
    String empty = blank.ReadLine();
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(empty == "");
}

TEST(IOBufferLines, SettingsFilesWithCrLfAndLfReadAlike) {
    HostServices host;
    host.mRoot = ZTP_FIXTURES_DIR;
    ScopedHost scoped(&host);
    const Lines expected = {"# settings",         "", "Graphics.Resolution=1280x720", "Audio.MusicVolume=0.5", "",
                            "Controls.Jump=Space"};
    for (const char* path : {"io://settings_crlf.txt", "io://settings_lf.txt"}) {
        IOBuffer b;
        b.SetFileSource(path);
        ASSERT_FALSE(b.mError) << path;
        EXPECT_EQ(AllLines(b, ReadLineOf), expected) << path;
    }
}

TEST(IOBufferLines, EveryReaderGivesNothingWithoutMovingWhenItCannotRead) {
    const std::function<String(IOBuffer&)> readers[] = {
        [](IOBuffer& b) { return b.ReadLine(); },
        [](IOBuffer& b) { return b.ReadRawLine(); },
        [](IOBuffer& b) { return b.ReadINILine('{', '}'); },
        [](IOBuffer& b) { return b.ReadCLine(String(";"), false); },
        [](IOBuffer& b) {
            // The array form returns a count, so it is mapped to the String convention of the
            // others: 0 becomes null and a positive count becomes "read".
            char dest[8];
            return String(b.ReadLine(dest, 8) == 0 ? nullptr : "read");
        },
    };
    int i = 0;
    for (const auto& read : readers) {
        IOBuffer none;
        EXPECT_TRUE(read(none).IsNull()) << "reader " << i;

        LinesBuf flagged("text;\n");
        flagged.mError = true;
        EXPECT_TRUE(read(flagged).IsNull()) << "reader " << i;
        EXPECT_EQ(flagged.mCursor, 0) << "reader " << i;

        LinesBuf past("text;\n");
        // The data is 6 bytes long, so 50 lies well past the end. The cursor must stay there and
        // not be pulled back to the size.
        past.Seek(50);
        EXPECT_TRUE(read(past).IsNull()) << "reader " << i;
        EXPECT_EQ(past.mCursor, 50) << "reader " << i;
        EXPECT_FALSE(past.mError) << "reader " << i << ": readers never set error";

        LinesBuf before("text;\n");
        // A check of cursor against size alone would accept -2, so the readers need a lower bound
        // as well.
        before.Seek(-2);
        EXPECT_TRUE(read(before).IsNull()) << "reader " << i;
        EXPECT_EQ(before.mCursor, -2) << "reader " << i;
        ++i;
    }
}

TEST(IOBufferLines, ReadLineIntoAnArrayHonoursItsCapacity) {
    LinesBuf b("abcdef\ngh\n");
    char dest[8];
    std::memset(dest, '#', sizeof dest);
    // Only 4 of the 6 characters fit. The remaining "ef" is skipped, not kept for the next call,
    // which is why the following read returns "gh". With no NUL written, the returned count is the
    // only way to know the length.
    EXPECT_EQ(b.ReadLine(dest, 4), 4);
    EXPECT_EQ(std::string(dest, 8), "abcd####");  // no NUL, nothing past the capacity
    // The whole line was consumed.
    EXPECT_EQ(b.ReadLine(dest, 8), 2);
    EXPECT_EQ(std::string(dest, 2), "gh");
    LinesBuf c("xyz");
    // A null destination with capacity 0 copies nothing, yet the line is still consumed, so this
    // form can skip a line.
    EXPECT_EQ(c.ReadLine(nullptr, 0), 0);
    EXPECT_EQ(c.mCursor, 3);
}

// Unlike ReadLine, leading control bytes stay in the result: "\tx" keeps its tab, and the two
// leading LFs of "\n\nabc" come back as a result of their own.
TEST(IOBufferLines, ReadRawLineDropsNothing) {
    struct Row {
        std::string bytes;
        Lines lines;
    };
    const Row rows[] = {
        {"\n\nabc", {"\n\n", "abc"}},
        {"\tx\r\ny", {"\tx", "y"}},
        {"\r\nz", {"", "z"}},
    };
    for (const Row& row : rows) {
        LinesBuf b(row.bytes);
        EXPECT_EQ(AllLines(b, [](IOBuffer& x) { return x.ReadRawLine(); }), row.lines) << iotest::Hex(row.bytes);
    }
}

// A line end counts only when no bracket is open. In "a{\n b}\nc" the first LF comes at depth 1
// and is kept as text, the second at depth 0 and ends the line. In "}a\nb" the depth is -1 at the
// LF, which ends the line just as depth 0 does.
TEST(IOBufferLines, ReadINILineRunsOnWhileBracketsAreOpen) {
    struct Row {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Row rows[] = {
        {"braces across a line end", "a{\n b}\nc", {"a{\n b}", "c"}},
        {"CR LF inside braces kept", "{\r\n}\r\nd", {"{\r\n}", "d"}},
        {"unbalanced runs to the end", "x{\ny\n", {"x{\ny\n"}},
        {"closing first goes negative, plain rules", "}a\nb", {"}a", "b"}},
        {"no brackets: like ReadLine", "p\n\nq", {"p", "", "q"}},
    };
    for (const Row& row : rows) {
        LinesBuf b(row.bytes);
        EXPECT_EQ(AllLines(b, [](IOBuffer& x) { return x.ReadINILine('{', '}'); }), row.lines) << row.what;
    }
}

TEST(IOBufferLines, ReadCLineTable) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* delimiters;
        bool keep;
        Lines statements;
    };
    const Row rows[] = {
        {"line comment and line end dropped", "int  a = 1; // note\nb;", ";", false, {"int  a = 1", "b"}},
        {"delimiter kept", "a;b;", ";", true, {"a;", "b;"}},
        {"'#' line ends at CR", "#define X 1\r\nint y;", ";", false, {"#define X 1", "int y"}},
        {"'#' line with LF runs on", "#define X 1\nint y;", ";", false, {"#define X 1int y"}},
        {"delimiter inside quotes", "s = \"a;b\"; t;", ";", false, {"s = \"a;b\"", "t"}},
        {"single quotes", "c = ';'; d;", ";", false, {"c = ';'", "d"}},
        {"block comment", "a /* x; */ b;", ";", false, {"a  b"}},
        {"line comment hides delimiters", "a // x;y\nb;", ";", false, {"a b"}},
        {"raw block copied unchanged", "x = @--a;b\n--@;", ";", false, {"x = a;b\n"}},
        {"adjacent quoted runs merge", "\"ab\"\"cd\";", ";", false, {"\"abcd\""}},
        {"control bytes become one blank", "a\t\tb;", ";", false, {"a b"}},
        {"leading blanks skipped", "  \t a;", ";", false, {"a"}},
        {"closing quote as delimiter", "'a'b", "'", true, {"'a'", "b"}},
        {"several delimiters", "a,b;c", ",;", false, {"a", "b", "c"}},
    };
    for (const Row& row : rows) {
        LinesBuf b(row.bytes);
        String delimiters(row.delimiters);
        // One delimiters String serves every call of the row, so a reader that changed it would
        // spoil later statements and the check below.
        Lines got = AllLines(b, [&](IOBuffer& x) { return x.ReadCLine(delimiters, row.keep); });
        EXPECT_EQ(got, row.statements) << row.what;
        EXPECT_STREQ(delimiters.c(), row.delimiters) << row.what << ": the caller's delimiters are untouched";
    }
}

TEST(IOBufferLines, ReadCLineHasNoFixedLengthAndNoSharedState) {
    std::string longStatement(5000, 'x');
    LinesBuf b(longStatement + ";tail;");
    EXPECT_EQ(Text(b.ReadCLine(String(";"), false)), longStatement);
    // Two buffers read alternately keep their own results.
    LinesBuf one("first;");
    LinesBuf two("second;");
    // Both results are held before either is compared. If they shared one buffer, the second call
    // would overwrite "first".
    String a = one.ReadCLine(String(";"), false);
    String c = two.ReadCLine(String(";"), false);
    EXPECT_EQ(Text(a), "first");
    EXPECT_EQ(Text(c), "second");
    EXPECT_EQ(Text(b.ReadCLine(String(";"), false)), "tail");
}
