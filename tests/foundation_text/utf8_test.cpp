// StringUTF8 walking and editing; base64, URL query values, quoted text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/string_utf8.h"
#include "tests/support/text_support.h"

namespace {

// Gives the cursor as a byte offset, not a character index: the cell behind HelpUTF8 holds a
// pointer into the text, so the start of the text is subtracted. In kMixed the characters start at
// 0, 1, 3 and 6, and the end is 10.
int CursorAt(StringUTF8& s) { return static_cast<int>(*s.HelpUTF8() - s.mData); }

// Collects code points from the start of the text until GetUTF8 answers 0. That 0 stands both for
// the end and for a decoded NUL, so a walk can stop before the last byte and a zero from the loop
// is not listed.
std::vector<int> Walk(StringUTF8& s, int extra = 0) {
    std::vector<int> points;
    s.StartUTF8(0);
    for (int c = s.GetUTF8(); c != 0; c = s.GetUTF8()) points.push_back(c);
    for (int i = 0; i < extra; ++i) points.push_back(s.GetUTF8());
    return points;
}

// "a", "é", "€", "😀": code points from iconv -f UTF-8 -t UTF-32LE.
const char kMixed[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

}  // namespace

// ---------------------------------------------------------------------------
// Walking
// ---------------------------------------------------------------------------

TEST(UTF8Walk, DecodesOneToFourByteSequences) {
    // No StartUTF8 comes first: the first GetUTF8 makes the cursor cell itself and begins at byte
    // 0. The four reads then move 1, 2, 3 and 4 bytes, which adds up to the 10 checked below.
    StringUTF8 s(kMixed);
    EXPECT_EQ(s.mUTF8Cursor, nullptr);  // no cell before the first walk
    EXPECT_EQ(s.GetUTF8(), 0x61);
    EXPECT_EQ(s.GetUTF8(), 0xE9);
    EXPECT_EQ(s.GetUTF8(), 0x20AC);
    EXPECT_EQ(s.GetUTF8(), 0x1F600);
    EXPECT_EQ(s.GetUTF8(), 0);
    // A second read at the end must answer 0 again, not step over the terminator.
    EXPECT_EQ(s.GetUTF8(), 0);
    EXPECT_EQ(CursorAt(s), 10);  // the cursor stays at the end
}

// The rows fit one rule: a character is one byte plus the continuation bytes (80 to BF) that
// follow it, five at the most. So FD with six BF bytes gives 0x7FFFFFFF from the first six bytes,
// and the seventh byte becomes a character of its own, 0xBF. A byte with no continuation after it
// stands for its own value, as C3 does at the end of a text.
TEST(UTF8Walk, CodePointTable) {
    struct Row {
        const char* name;
        const char* bytes;
        std::vector<int> points;
    };
    // Some bytes are written in octal because a hex escape takes in as many hex digits as follow.
    // "\x80a" would be one escape with the value 0x80a, while "\200a" is the byte 80 and then the
    // letter a.
    const Row rows[] = {
        // From iconv -f UTF-8 -t UTF-32LE.
        {"letters and symbols",
         "Z\xC3\x9F\xE6\x97\xA5\xF0\x9D\x84\x9E\xDF\xBF\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
         {0x5A, 0xDF, 0x65E5, 0x1D11E, 0x7FF, 0xFFFD, 0x10FFFF}},
        // Lead bytes are not examined.
        {"stray continuation", "\200a", {0x80, 0x61}},
        {"lone lead at the end", "a\xC3", {0x61, 0xC3}},
        {"lead then ASCII", "\342a", {0xE2, 0x61}},
        {"five continuation bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", {0x7FFFFFFF}},
        {"six continuation bytes", "\xFD\xBF\xBF\xBF\xBF\xBF\xBF", {0x7FFFFFFF, 0xBF}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", {0x200000}},
        {"overlong NUL ends the walk", "a\xC0\200b", {0x61}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StringUTF8 s(r.bytes);
        EXPECT_EQ(Walk(s), r.points);
    }
}

TEST(UTF8Walk, PeekDoesNotMove) {
    StringUTF8 s(kMixed);
    // StartUTF8 takes a byte offset. Byte 1 is the C3 of "é", whose two bytes explain the step
    // from 1 to 3 at the end.
    s.StartUTF8(1);
    EXPECT_EQ(s.PeekUTF8(), 0xE9);
    EXPECT_EQ(s.PeekUTF8(), 0xE9);
    EXPECT_EQ(CursorAt(s), 1);
    EXPECT_EQ(s.GetUTF8(), 0xE9);
    EXPECT_EQ(CursorAt(s), 3);
}

// Rewinding steps back over continuation bytes until it has passed a byte that is not one. From 10
// in kMixed it passes 80, 98 and 9F and stops on F0 at byte 6. Two limits end it sooner: four
// bytes, which leaves the fifth row at 2 without reaching FD, and the start of the text.
TEST(UTF8Walk, RewindTable) {
    // Both from and to are byte offsets.
    struct Row {
        const char* name;
        const char* bytes;
        int from;
        int to;
    };
    const Row rows[] = {
        {"after a two-byte letter", kMixed, 3, 1},
        {"after a four-byte symbol", kMixed, 10, 6},
        {"after ASCII", kMixed, 1, 0},
        {"at the start", kMixed, 0, 0},
        {"at most four bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", 6, 2},
        {"never before the start", "\x80\200a", 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StringUTF8 s(r.bytes);
        s.StartUTF8(r.from);
        s.RewindUTF8();
        EXPECT_EQ(CursorAt(s), r.to);
    }
    // The same step after real reads, where GetUTF8 and not StartUTF8 has placed the cursor.
    StringUTF8 s(kMixed);
    s.GetUTF8();
    s.GetUTF8();  // past "é"
    s.RewindUTF8();
    EXPECT_EQ(CursorAt(s), 1);  // back on the C3 byte
    EXPECT_EQ(s.GetUTF8(), 0xE9);
}

TEST(UTF8Walk, EmptyAndMissingText) {
    // A String without text has a null mData, so these calls have no terminator to read and must
    // answer 0 or null themselves.
    StringUTF8 none;
    EXPECT_EQ(none.GetUTF8(), 0);
    EXPECT_EQ(none.PeekUTF8(), 0);
    none.RewindUTF8();
    none.StartUTF8(5);
    // The cell exists even here; it is the pointer inside it that is null, whatever offset
    // StartUTF8 was given.
    EXPECT_EQ(*none.HelpUTF8(), nullptr);
    EXPECT_EQ(none.LenUTF8(), 0);
    EXPECT_EQ(none.GetCharAt(0), 0);
    EXPECT_EQ(none.PosUTF8(0), 0);
    EXPECT_EQ(none.PeekUTF8Len(0), 0);
    none.DeleteUTF8(0);
    // None of the calls above may allocate an empty text as a side effect, or a missing text would
    // turn into an empty one.
    EXPECT_TRUE(none.IsNull());

    StringUTF8 empty("");
    EXPECT_EQ(empty.GetUTF8(), 0);
    EXPECT_EQ(empty.LenUTF8(), 0);
}

TEST(UTF8Walk, StartClampsAndStaleCursorRestarts) {
    StringUTF8 s("abc");
    // Offsets outside the text are pulled to the nearer end: 99 becomes the length 3, and -4
    // becomes 0.
    s.StartUTF8(99);
    EXPECT_EQ(CursorAt(s), 3);
    s.StartUTF8(-4);
    EXPECT_EQ(CursorAt(s), 0);

    // After the insertion the cursor still points into the old buffer. The next read notices this
    // and starts again at byte 0, giving 'x'. Had the offset 2 been carried over into "xabc", the
    // answer would be 'b'.
    s.StartUTF8(2);
    s.InsertUTF8('x', 0);  // the text moves to a new buffer
    EXPECT_EQ(s.GetUTF8(), 'x');
}

TEST(UTF8Walk, MadeFromAStringSharesTheText) {
    String plain(kMixed);
    StringUTF8 s(plain);
    // Equal pointers and a count of 2 show that one buffer serves both objects. The cell is not
    // part of what they share: it belongs to the StringUTF8 alone.
    EXPECT_EQ(s.mData, plain.mData);
    EXPECT_EQ(plain.RefCount(), 2);
    EXPECT_EQ(s.mUTF8Cursor, nullptr);
    EXPECT_EQ(s.LenUTF8(), 4);
    EXPECT_EQ(s.mUTF8Cursor, nullptr);  // counting walks a cursor of its own

    StringUTF8 copy(s);
    // This read gives s a cell, and the copy must not gain one from it.
    s.GetUTF8();
    EXPECT_EQ(copy.mUTF8Cursor, nullptr);  // copies never take the cell

    // Deleting through the base releases the cell with the text.
    std::unique_ptr<String> owned(new StringUTF8("abc"));
    // The read makes a cell, so that the destructor has something to release. It is reached
    // through a String pointer, which needs a virtual destructor. No expectation follows, because
    // a leak shows up only under a memory checker.
    static_cast<StringUTF8*>(owned.get())->GetUTF8();
}

// ---------------------------------------------------------------------------
// Counting and positions
// ---------------------------------------------------------------------------

TEST(UTF8Positions, LengthPositionsAndCharacters) {
    // Characters start at bytes 0, 1 and 3, and the text ends at 6. PosUTF8 turns a character
    // index into such an offset and gives the end for an index outside the text, negative ones
    // included. GetCharAt gives 0 there.
    StringUTF8 s("a\xC3\xA9\xE2\x82\xAC");  // "aé€"
    // Placed away from both ends, so that a call that resets or moves the cursor is caught by the
    // check further down.
    s.StartUTF8(1);
    EXPECT_EQ(s.LenUTF8(), 3);
    EXPECT_EQ(s.PosUTF8(0), 0);
    EXPECT_EQ(s.PosUTF8(1), 1);
    EXPECT_EQ(s.PosUTF8(2), 3);
    EXPECT_EQ(s.PosUTF8(3), 6);
    EXPECT_EQ(s.PosUTF8(9), 6);
    EXPECT_EQ(s.PosUTF8(-1), 6);
    EXPECT_EQ(s.GetCharAt(0), 0x61);
    EXPECT_EQ(s.GetCharAt(1), 0xE9);
    EXPECT_EQ(s.GetCharAt(2), 0x20AC);
    EXPECT_EQ(s.GetCharAt(3), 0);
    EXPECT_EQ(s.GetCharAt(-1), 0);
    EXPECT_EQ(CursorAt(s), 1);  // none of them moves the cursor
    // PeekUTF8Len takes a byte offset, unlike the two calls above: 3 is the first byte of "€", not
    // a fourth character.
    EXPECT_EQ(s.PeekUTF8Len(0), 1);
    EXPECT_EQ(s.PeekUTF8Len(1), 2);
    EXPECT_EQ(s.PeekUTF8Len(2), 1);  // a continuation byte followed by a lead byte
    EXPECT_EQ(s.PeekUTF8Len(3), 3);
    EXPECT_EQ(s.PeekUTF8Len(6), 0);
    EXPECT_EQ(s.PeekUTF8Len(-1), 0);

    // Counting cuts the text as walking does: six bytes make the first character and the last BF
    // the second.
    StringUTF8 longRun("\xFD\xBF\xBF\xBF\xBF\xBF\xBF");
    EXPECT_EQ(longRun.PeekUTF8Len(0), 6);
    EXPECT_EQ(longRun.LenUTF8(), 2);
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

TEST(UTF8Edit, InsertTable) {
    // The index counts characters, so 1 in "éé" is byte 2. An index past the end or below 0
    // appends. Code points outside 1 to 0x10FFFF leave the text as it was, and a missing text is
    // treated as an empty one.
    struct Row {
        const char* before;  // null: the null-text String
        int codepoint;
        int index;
        const char* after;
    };
    const Row rows[] = {
        {"ab", 0x20AC, 1, "a\xE2\x82\254b"},
        {"ab", 0x41, 5, "abA"},
        {"ab", 0xE9, -1, "ab\xC3\xA9"},
        {"ab", 0x7FF, 0, "\xDF\277ab"},
        {"ab", 0x1F600, 2, "ab\xF0\x9F\x98\x80"},
        {"\xC3\xA9\xC3\xA9", 'x', 1, "\xC3\xA9x\xC3\xA9"},
        {"ab", 0x110000, 0, "ab"},
        {"ab", 0, 0, "ab"},
        {"ab", -5, 0, "ab"},
        {nullptr, 0x10FFFF, 0, "\xF4\x8F\xBF\xBF"},
        {"", 'q', 3, "q"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.codepoint) + " at " + std::to_string(r.index));
        StringUTF8 s(r.before);
        s.InsertUTF8(r.codepoint, r.index);
        EXPECT_EQ(Bytes(s), r.after);
    }
}

// The index counts characters here too, but one outside the text deletes nothing, where InsertUTF8
// would append. In the last row the character is a lone C3, so a single byte goes and not the two
// its lead byte announces.
TEST(UTF8Edit, DeleteTable) {
    struct Row {
        const char* before;
        int index;
        const char* after;
    };
    const Row rows[] = {
        {"a\xC3\251b", 1, "ab"},
        {"a\xC3\251b", 3, "a\xC3\251b"},
        {"a\xC3\251b", -1, "a\xC3\251b"},
        {"a\xC3\251b", 0, "\xC3\251b"},
        {kMixed, 3, "a\xC3\xA9\xE2\x82\xAC"},
        {"a\xC3", 1, "a"},  // cut at the end of the text
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        StringUTF8 s(r.before);
        // Taken before the edit, this second owner must keep the old bytes. DeleteUTF8 therefore
        // has to work on a buffer of its own and not on the shared one.
        String shared(s);
        s.DeleteUTF8(r.index);
        EXPECT_EQ(Bytes(s), r.after);
        EXPECT_EQ(Bytes(shared), r.before);
    }
}

// ---------------------------------------------------------------------------
// Base64 (expected texts from Python's base64 module)
// ---------------------------------------------------------------------------

TEST(Base64, Alphabet) {
    EXPECT_EQ(Bytes(gBase64Chars), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    // Entry n is the sum of the marker bits left over when a lead byte and n continuation bytes
    // are shifted together by six bits each. For C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, and 0x3169 -
    // 0x3080 = 0xE9. Entry 5 is such a sum cut to 32 bits.
    EXPECT_EQ(gOffsetsFromUTF8[0], 0u);
    EXPECT_EQ(gOffsetsFromUTF8[1], 0x3080u);
    EXPECT_EQ(gOffsetsFromUTF8[5], 0x82082080u);
}

// One, two and three bytes end in two, one and no '='. "M" is 01001101: its first six bits are 19,
// 'T', and the last two, filled up with zeros, are 16, 'Q'. No row holds a zero byte, because the
// decoder leaves those out and the text would not come back.
TEST(Base64, EncodeAndDecodeTable) {
    struct Row {
        std::string bytes;
        const char* encoded;
    };
    const Row rows[] = {
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"hello world", "aGVsbG8gd29ybGQ="},
        {"\xFF\xFE\xFD", "//79"},
        {"\xFB\xFF\xBF", "+/+/"},
        {kMixed, "YcOp4oKs8J+YgA=="},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\034"
         "\x1d\x1e\x1f !\"#$%&'",
         "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYn"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.encoded);
        EXPECT_EQ(Bytes(String(r.bytes.c_str()).GetBase64Encode()), r.encoded);
        EXPECT_EQ(Bytes(String(r.encoded).GetBase64Decode()), r.bytes);
    }
    // Encoding nothing gives the null-text String, not an empty buffer.
    EXPECT_TRUE(String("").GetBase64Encode().IsNull());
    EXPECT_TRUE(String().GetBase64Encode().IsNull());
}

// Decoding ends at the first byte outside the alphabet and keeps the whole bytes gathered so far.
// "TW" holds 12 bits, enough for the one byte "M", and "TWE" holds 18, enough for "Ma", so missing
// '=' signs do no harm. Zero bytes are dropped from the middle too: "AQAC" is 01 00 02 and gives
// 01 02.
TEST(Base64, DecodeStopsAndDropsZeros) {
    struct Row {
        const char* text;
        std::string bytes;
    };
    const Row rows[] = {
        {"TWE", "Ma"},           {"TQ", "M"},           {"T", ""},  // one character gives nothing
        {"TWFu\nTWFu", "Man"},                                      // a line break ends the input
        {"TWFu\r\nTWFu", "Man"}, {"TW Fu", "M"},                    // so does a blank
        {"TWE=TWFu", "Ma"},                                         // and '='
        {"TWFu-_", "Man"},                                          // and bytes of other alphabets
        {"TWFu\xC3\xA9", "Man"}, {"AAAA", ""},                      // three zero bytes, all left out
        {"AQAC", "\x01\x02"},    {"TWFuTWE=", "ManMa"}, {"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String decoded = String(r.text).GetBase64Decode();
        EXPECT_EQ(Bytes(decoded), r.bytes);
        // An empty result has to be the null text, which comparing bytes alone would not show.
        if (r.bytes.empty()) {
            EXPECT_TRUE(decoded.IsNull());
        }
    }
}

TEST(Base64, RoundTripOfEveryNonZeroByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // The lengths 255, 254 and 253 leave 0, 2 and 1 bytes over after groups of three, so each form
    // of padding is used once.
    for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
        std::string part = all.substr(0, n);
        String s(part.c_str());
        s.Base64Encode();
        EXPECT_EQ(s.mLength % 4, 0);
        s.Base64Decode();
        EXPECT_EQ(Bytes(s), part);
    }
}

TEST(Base64, EncodeStopsAtTheFirstNul) {
    String s("Ma");
    // Puts one NUL at index 2. mLength counts it and the "x" behind it, but encoding reads up to
    // the NUL: all four bytes would have given "TWEAeA==".
    s.Insert('\0', 1, 2);
    s += "x";  // "Ma", NUL, "x"
    EXPECT_EQ(s.mLength, 4);
    EXPECT_EQ(Bytes(s.GetBase64Encode()), "TWE=");
}

// ---------------------------------------------------------------------------
// URL query values, quotes, copies
// ---------------------------------------------------------------------------

TEST(URLValues, ParseURLValueTable) {
    // The search begins after '?' if there is one, takes the pieces between '&' in order and stops
    // at the first whose name matches, ignoring case. The value runs from the first '=' to the end
    // of the piece, hence "1=2". A name not found, a piece without '=' and an empty value all give
    // the same null text, so a caller can't tell them apart.
    struct Row {
        const char* text;
        const char* name;
        const char* value;  // null: the null-text empty String
    };
    const Row rows[] = {
        {"page?id=5&name=x", "ID", "5"},
        {"page?id=5&name=x", "name", "x"},
        {"page?id=5&name=x", "missing", nullptr},
        {"id=5&&name=x", "name", nullptr},  // the empty piece ends the search
        {"id=5&id=6", "id", "5"},
        {"a=1=2", "a", "1=2"},
        {"flag&x=1", "flag", nullptr},
        {"x=", "x", nullptr},
        {"=5&x", "", "5"},
        {"q=a%20b", "q", "a%20b"},  // no percent-decoding
        {"page?", "page?", nullptr},
        {"", "a", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + r.name);
        String v = String(r.text).ParseURLValue(r.name);
        EXPECT_EQ(v.IsNull(), r.value == nullptr);
        if (r.value) {
            EXPECT_EQ(Bytes(v), r.value);
        }
    }
}

// Pieces are listed whole, with or without '='. An empty piece ends the list just as it ends the
// search in ParseURLValue, so "b=2" after "&&" is not reached.
TEST(URLValues, ParseAllURLValues) {
    struct Row {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        {"a=1&b=2", {"a=1", "b=2"}},
        {"https://host/p?x=1&y&z=", {"x=1", "y", "z="}},
        {"a=1&&b=2", {"a=1"}},
        {"page?", {"page?"}},  // nothing after '?': the whole text
        {"", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Array<String> out;
        out.Add(String("stale"));  // emptied first
        String(r.text).ParseAllURLValues(out);
        std::vector<std::string> got;
        for (int i = 0; i < out.mSize; ++i) got.push_back(Bytes(out[i]));
        EXPECT_EQ(got, r.pieces);
    }
}

// The result starts after the first quote, or at the start of the text if there is none, and ends
// before the last quote. Without a later quote the last byte is dropped instead: "hello" gives
// "hell" and "open \"end" gives "en". Quotes in between stay in the result.
TEST(Quotes, GetQuotesTable) {
    struct Row {
        const char* text;
        const char* inside;  // null: empty result
    };
    const Row rows[] = {
        {"say \"hi\" now", "hi"},
        {"\"abc\"", "abc"},
        {"hello", "hell"},
        {"a \"b\" c \"d\" e", "b\" c \"d"},
        {"open \"end", "en"},
        {"\"\"", nullptr},
        {"\"a", nullptr},
        {"a", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String q = String(r.text).GetQuotes();
        // Compares the length and not IsNull, so a null text and an empty buffer both count as
        // empty.
        EXPECT_EQ(q.mLength == 0, r.inside == nullptr);
        if (r.inside) {
            EXPECT_EQ(Bytes(q), r.inside);
        }
    }
}

TEST(Copies, CCopy) {
    // The caller owns the array and frees it with delete[], which unique_ptr<char[]> does. A
    // missing text still gives an array, holding just the terminator, and not a null pointer.
    std::unique_ptr<char[]> none(String().c_copy());
    EXPECT_EQ(none[0], 0);
    String s("text");
    std::unique_ptr<char[]> copy(s.c_copy());
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_NE(copy.get(), s.mData);
}
