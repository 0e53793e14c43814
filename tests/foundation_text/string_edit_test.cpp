// String searching, hashing, number spotting and editing.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "tests/support/comma_locale.h"
#include "tests/support/text_support.h"

namespace {}  // namespace

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------

TEST(StringSearch, FindFormsTable) {
    // Chooses the overload under test. The text kinds read the pattern and ignore a and b; the
    // character kinds do the reverse.
    enum Kind { kText, kTextI, kChar, kCharI, kRange };
    struct Row {
        const char* text;
        Kind kind;
        const char* pattern;  // kText, kTextI
        char a, b;            // kChar, kCharI (a), kRange (a..b)
        int start;
        int expected;
    };
    // Results are positions in the whole text, not distances from the start: "bc" in "abcbc" is at
    // 1 when searched from 0 and at 3 when searched from 2. A negative start, a start equal to the
    // length, and an empty or null pattern all give -1. Range ends are inclusive and compared as
    // signed characters, so '\x80' to 'a' runs from -128 to 97 and already matches the 'a' at 0.
    const Row rows[] = {
        {"abcbc", kText, "bc", 0, 0, 2, 3},
        {"abcbc", kText, "bc", 0, 0, 0, 1},
        {"abcbc", kText, "bc", 0, 0, 5, -1},
        {"abcbc", kText, "bc", 0, 0, -1, -1},
        {"abcbc", kText, "BC", 0, 0, 0, -1},
        {"abcbc", kText, "", 0, 0, 0, -1},
        {"abcbc", kText, nullptr, 0, 0, 0, -1},
        {"abc", kTextI, "BC", 0, 0, 0, 1},
        {"xAbC", kTextI, "abc", 0, 0, 0, 1},
        {"abc", kTextI, "bcd", 0, 0, 0, -1},
        {"abc", kTextI, "", 0, 0, 0, -1},
        {"abca", kChar, nullptr, 'a', 0, 1, 3},
        {"abca", kChar, nullptr, 'A', 0, 0, -1},
        {"abca", kChar, nullptr, 'a', 0, 4, -1},
        {"abCa", kCharI, nullptr, 'c', 0, 0, 2},
        {"ab9x", kRange, nullptr, '0', '9', 0, 2},
        {"ab\xC3x", kRange, nullptr, '\x80', 'a', 0, 0},     // signed: 0xC3 is negative
        {"ab\xC3x", kRange, nullptr, '\x80', '\x00', 0, 2},  // only the negative byte
        {"", kChar, nullptr, 'a', 0, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + (r.pattern ? r.pattern : "(null)") + " from " +
                     std::to_string(r.start));
        String s(r.text);
        // No row expects -2, so a kind that the switch does not handle would fail.
        int got = -2;
        switch (r.kind) {
            case kText:
                got = s.Find(r.pattern, r.start);
                break;
            case kTextI:
                got = s.FindI(r.pattern, r.start);
                break;
            case kChar:
                got = s.Find(r.a, r.start);
                break;
            case kCharI:
                got = s.FindI(r.a, r.start);
                break;
            case kRange:
                got = s.Find(r.a, r.b, r.start);
                break;
        }
        EXPECT_EQ(got, r.expected);
    }
    // A null text is searched like an empty one.
    EXPECT_EQ(String().Find("a", 0), -1);
}

// Prefixes follow the case setting of the String, while suffixes do not. An empty prefix matches
// even a null text, but an empty suffix matches nothing.
TEST(StringSearch, PrefixesAndSuffixes) {
    String s("Hello.TXT");
    EXPECT_TRUE(s.StartsWith("hello"));
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_FALSE(s.StartsWith("Hello.TXT!"));
    EXPECT_TRUE(s.EndsWith(".txt"));
    EXPECT_TRUE(s.EndsWith("Hello.TXT"));
    EXPECT_FALSE(s.EndsWith(""));            // an empty suffix never matches
    EXPECT_FALSE(s.EndsWith("xHello.TXT"));  // longer than the text
    EXPECT_FALSE(s.EndsWith(nullptr));

    s.mCaseSensitive = true;
    EXPECT_FALSE(s.StartsWith("hello"));
    EXPECT_TRUE(s.StartsWith("Hello"));
    EXPECT_TRUE(s.EndsWith(".txt"));  // suffixes always ignore case

    EXPECT_TRUE(String().StartsWith(""));
    EXPECT_FALSE(String().StartsWith("a"));
    EXPECT_FALSE(String().EndsWith(""));
}

TEST(StringSearch, SubStringsAndSegments) {
    struct Row {
        const char* name;
        // Holds the finished result, so the calls run while the table is built, before the loop
        // and its trace messages.
        String got;
        const char* expected;  // null: the null-text empty String
    };
    String t("abcdef");
    String csv("key,value,more");
    String plain("novalue");
    // A substring is the overlap of the requested range with the text: start -2 and length 5 cover
    // -2 to 2, which leaves "abc". No overlap gives the null text. A length of INT_MAX must be
    // limited before it is added to the start, or the sum would overflow. When the separator is
    // absent, the String form of GetSegmentAfter returns the whole text but the character form
    // returns an empty one.
    const Row rows[] = {
        {"sub(-2,5)", t.GetSubString(-2, 5), "abc"},
        {"sub(1,2)", t.GetSubString(1, 2), "bc"},
        {"sub(4,99)", t.GetSubString(4, 99), "ef"},
        {"sub(6,1)", t.GetSubString(6, 1), nullptr},
        {"sub(0,0)", t.GetSubString(0, 0), nullptr},
        {"sub(-9,3)", t.GetSubString(-9, 3), nullptr},
        {"sub(2,INT_MAX)", t.GetSubString(2, 0x7FFFFFFF), "cdef"},
        {"before ,", csv.GetSegmentBefore(","), "key"},
        {"after ,", csv.GetSegmentAfter(String(",")), "value,more"},
        {"after char ,", csv.GetSegmentAfter(','), "value,more"},
        {"after ,v", csv.GetSegmentAfter(String(",v")), "alue,more"},
        {"before absent", plain.GetSegmentBefore(","), "novalue"},
        {"after absent", plain.GetSegmentAfter(String(",")), "novalue"},
        {"after char absent", plain.GetSegmentAfter(','), ""},
        {"after char last", String("ab,").GetSegmentAfter(','), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Null and empty texts have the same bytes, so the two are told apart separately.
        EXPECT_EQ(r.got.IsNull(), r.expected == nullptr);
        if (r.expected) {
            EXPECT_EQ(Bytes(r.got), r.expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Unordered comparisons and hashes
// ---------------------------------------------------------------------------

TEST(StringCompare, CompAndCompI) {
    // Comp tells whether the first n bytes are equal; it gives no order. Here the difference at
    // the third byte lies outside the count of 2.
    EXPECT_TRUE(Comp("abc", "abd", 2));
    EXPECT_FALSE(Comp("abc", "abd", 3));
    EXPECT_FALSE(Comp("ab", "ab", 3));  // the NUL is never an equal byte
    EXPECT_TRUE(Comp("x", "y", 0));
    // With a count of 0 no byte is read, so even null pointers compare equal.
    EXPECT_TRUE(Comp(nullptr, nullptr, 0));
    EXPECT_FALSE(Comp(nullptr, "a", 1));
    EXPECT_TRUE(CompI("ABc", "abC", 3));
    // '[' and '{' differ by 0x20, just as upper and lower case letters do, so folding by that bit
    // alone would wrongly join them.
    EXPECT_FALSE(CompI("AB[", "ab{", 3));  // only letters fold
}

TEST(StringCompare, CompareFilenameTable) {
    struct Row {
        const char* mine;
        const char* other;
        int n;
        bool expected;
    };
    // Slash and backslash are equal, and letters must match in case. A count of -1 compares whole
    // texts, so "dir/a.txt" differs from "dir/a.tx", but with a count of 8 the last letter is left
    // out. A count beyond the end fails even for equal texts, because the terminator is not an
    // equal byte. Null equals empty.
    const Row rows[] = {
        {"dir/a.txt", "dir\\a.txt", -1, true},
        {"dir\\a.txt", "dir/a.txt", -1, true},
        {"dir/a.txt", "dir/a.tx", -1, false},
        {"dir/a.txt", "dir/a.tx", 8, true},
        {"Dir/a", "dir/a", -1, false},  // exact bytes
        {"abc", "abc", 0, true},
        {nullptr, nullptr, -1, true},
        {nullptr, "", -1, true},
        {nullptr, "a", -1, false},
        {"a", nullptr, 1, false},
        {"ab", "ab", 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mine ? r.mine : "(null)") + " vs " + (r.other ? r.other : "(null)"));
        EXPECT_EQ(String(r.mine).CompareFilename(String(r.other), r.n), r.expected);
    }
}

TEST(StringHash, XorDjb2WithSignExtendedBytes) {
    // A null text hashes to 0, while an empty one gives the starting value 5381, so the two stay
    // distinct.
    EXPECT_EQ(String().GetHash(), 0u);
    EXPECT_EQ(String("").GetHash(), 5381u);
    // Each step multiplies by 33 and then applies XOR with the byte: 5381 * 33 = 0x2b5a5, and XOR
    // with 0x61 gives 0x2b5c4.
    EXPECT_EQ(String("a").GetHash(), 0x2b5c4u);
    EXPECT_EQ(String("abc").GetHash(), 0xb873285u);
    EXPECT_EQ(String("ABC").GetHash(), 0xb87b6a5u);
    // The case-blind hash folds to lower case, so it equals the plain hash of "abc".
    EXPECT_EQ(String("ABC").GetHashI(), 0xb873285u);
    EXPECT_EQ(String("Hello, World").GetHash(), 0xbc5179913349d4c9ull);
    EXPECT_EQ(String("Hello, World").GetHashI(), 0xa1e98237c16a6149ull);
    EXPECT_EQ(String("\xC3").GetHash(), 0xfffffffffffd4a66ull);  // high bits set by the sign
    EXPECT_EQ(String::GetHash("abc"), 0xb873285u);
    EXPECT_EQ(String::GetHash(nullptr), 0u);
    EXPECT_EQ(String::GetHashI(nullptr, 3), 0u);
    EXPECT_EQ(String::GetHash("ABCdef", 2), 0x597226u);
    EXPECT_EQ(String::GetHashI("ABCdef", 2), 0x596e26u);
    // A count of 0 leaves the starting value. A count past the end stops at the terminator, and -1
    // takes the whole text, so both give the hash of "abc".
    EXPECT_EQ(String::GetHash("abc", 0), 5381u);
    EXPECT_EQ(String::GetHash("abc", 99), 0xb873285u);
    EXPECT_EQ(String::GetHash("abc", -1), 0xb873285u);
}

// ---------------------------------------------------------------------------
// Number spotting
// ---------------------------------------------------------------------------

TEST(StringNumbers, IsNumberTable) {
    struct Row {
        const char* text;
        bool expected;
    };
    // A number is an optional single sign, then digits with at most one point, and at least one
    // digit. Blanks and exponents are refused, so "1e5" is not a number here even though it could
    // be converted as one.
    const Row rows[] = {{"12.5", true},   {"5", true},    {"-5", true},  {"+5", true},   {".5", true},
                        {"5.", true},     {"1e5", false}, {".", false},  {"-", false},   {"", false},
                        {"1.2.3", false}, {" 5", false},  {"5 ", false}, {"--5", false}, {nullptr, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        EXPECT_EQ(String(r.text).IsNumber(), r.expected);
    }
    // The character form accepts digits and the point whatever the flag is; the flag decides
    // whether a sign counts.
    EXPECT_TRUE(IsNumber('7', false));
    EXPECT_TRUE(IsNumber('.', false));
    EXPECT_FALSE(IsNumber('-', false));
    EXPECT_TRUE(IsNumber('-', true));
    EXPECT_TRUE(IsNumber('+', true));
    EXPECT_FALSE(IsNumber('e', true));
}

TEST(StringNumbers, GetNumberTableAndCursor) {
    struct Row {
        const char* text;
        int pos;
        const char* expected;  // null: no number
        // An offset from the start of the text to the first character after the number. It is not
        // compared when no number is expected.
        int cursorAfter;
    };
    // In "x-12.5y" the number takes positions 1 to 5, so the cursor ends at 6. A second point ends
    // the number: "at 1.2.3" gives "1.2" and leaves the cursor on that point at 6. Scanning starts
    // at pos and does not look back for a sign. A negative position or one at the end finds
    // nothing.
    const Row rows[] = {
        {"x-12.5y", 0, "-12.5", 6}, {"a.5", 0, ".5", 3},     {"at 1.2.3", 0, "1.2", 6},
        {"v=-.25;", 0, "-.25", 6},  {"x-12", 2, "12", 4},  // the sign lies before the scanned part
        {"7.", 0, "7.", 2},         {"abc", 0, nullptr, -1}, {"12", -1, nullptr, -1},
        {"12", 2, nullptr, -1},     {"a1b22", 2, "22", 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " @" + std::to_string(r.pos));
        String s(r.text);
        String n = s.GetNumber(r.pos);
        EXPECT_EQ(n.IsNull(), r.expected == nullptr);
        if (r.expected) {
            EXPECT_EQ(Bytes(n), r.expected);
            // mCursor is a pointer into the text, so the start has to be subtracted to get an
            // offset.
            EXPECT_EQ(s.mCursor - s.mData, r.cursorAfter);
        }
    }
}

TEST(StringNumbers, ToPointTable) {
    struct Row {
        const char* text;
        float x, y;
    };
    // Two numbers are needed: "7" alone leaves both values 0. A minus right after a number starts
    // the next one, so "5-3" is 5 and -3, while a lone minus counts as a first number of 0.
    // "1.2.3" is taken as one number and read up to its second point, so y comes from the 4 and
    // not from ".3".
    const Row rows[] = {
        {"10, -4.5", 10.0f, -4.5f}, {"7", 0.0f, 0.0f},   {"(3.25;-1)", 3.25f, -1.0f},
        {"5-3", 5.0f, -3.0f},       {"- 2", 0.0f, 2.0f}, {"1.2.3 4", 1.2f, 4.0f},
        {"", 0.0f, 0.0f},           {"x y", 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Starting at 99 shows that both outputs are written even when the text holds no number.
        float x = 99, y = 99;
        String(r.text).ToPoint(x, y);
        EXPECT_FLOAT_EQ(x, r.x);
        EXPECT_FLOAT_EQ(y, r.y);
    }
}

TEST(StringNumbers, ToPointIgnoresTheProcessLocale) {
    float x = 0, y = 0;
    {
        CommaLocale comma;
        // If the locale were not active, the test would pass without proving anything.
        ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 could not be made (is the locales package installed?)";
        // The C library itself now reads "1,5" as one and a half.
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
        // Under this locale a conversion through the C library would stop at the point and read 1
        // from "1.5".
        String("1.5, 2.25").ToPoint(x, y);
    }
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, 2.25f);
}

TEST(StringNumbers, CastAsLongLong) {
    EXPECT_EQ(String("abcdefgh").CastAsLongLong(false), 7523094288207667809LL);
    // The first character lands in the lowest byte: 'a' is 0x61, 'b' 0x62 and 'c' 0x63, and the
    // bytes above them stay zero.
    EXPECT_EQ(String("abc").CastAsLongLong(false), 0x636261LL);
    EXPECT_EQ(String("abc").CastAsLongLong(true), 0x636261LL);  // shorter than 16: from the start
    // With the flag set, the eight bytes start 16 characters before the end. For this text of 20
    // characters that is offset 4, so "456789AB" is read.
    EXPECT_EQ(String("0123456789ABCDEFGHIJ").CastAsLongLong(true), 4774159993596687668LL);
    EXPECT_EQ(String().CastAsLongLong(false), 0);
}

TEST(StringNumbers, LongestCommonSubsequence) {
    String a("ABCBDAB"), b("BDCABA");
    String lcs = a.GetLongestCommonSubsequence(b);
    EXPECT_EQ(lcs.mLength, 4);
    // Other common subsequences are just as long, BCAB and BDAB among them, so the expected text
    // pins down how ties are settled as well as the length.
    EXPECT_EQ(Bytes(lcs), "BCBA");  // ties drop a byte of this String
    EXPECT_EQ(Bytes(String("abc").GetLongestCommonSubsequence(String("xyz"))), "");
    String none = String().GetLongestCommonSubsequence(b);
    EXPECT_FALSE(none.IsNull());  // the one-byte empty String
    EXPECT_EQ(none.mLength, 0);
}

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------

struct EditRow {
    // Names the row in the trace, so that a failure in the shared runner can be placed.
    const char* name;
    const char* before;  // null: the null-text String
    std::function<void(String&)> edit;
    const char* after;  // null: the null-text String
};

// Runs each edit on its own String while a second holder shares the text. Besides the result, it
// checks what every edit must keep: the other holder's bytes, and a terminator right after the
// counted length.
void RunEdits(const std::vector<EditRow>& rows) {
    for (const EditRow& r : rows) {
        SCOPED_TRACE(r.name);
        String s(r.before);
        String shared(s);  // edits never reach another holder of the text
        r.edit(s);
        // Some edits end in a null text and others in an empty one, which the byte comparison
        // could not tell apart.
        EXPECT_EQ(s.IsNull(), r.after == nullptr);
        if (r.after) {
            EXPECT_EQ(Bytes(s), r.after);
        }
        EXPECT_EQ(Bytes(shared), r.before ? r.before : "");
        if (s.mData) {
            EXPECT_EQ(s.mData[s.mLength], 0);
        }
    }
}

// Insert makes room, while Write overwrites and grows the text when it runs past the end. Both
// clamp the position into the text, so -3 means the start and 99 the end.
TEST(StringEdit, InsertAndWriteTable) {
    String xy("xy");
    // The order of the numbers depends on the form. For text it is position, then count:
    // Insert("xyz", 1, 2) puts "xy" at 1. For a repeated character it is count, then position:
    // Insert('-', 3, 1) puts three dashes at 1. A count past the end of the source takes what is
    // there. Inserting a String into itself must use its old text, which gives "aabb". AppendToken
    // writes the separator when there is already text before it.
    RunEdits({
        {"insert at end (clamped)", "ab", [](String& s) { s.Insert("xy", 99); }, "abxy"},
        {"insert at -3 (clamped)", "ab", [](String& s) { s.Insert("xy", -3); }, "xyab"},
        {"insert middle", "ab", [](String& s) { s.Insert("xy", 1); }, "axyb"},
        {"insert NUL char", "ab", [](String& s) { s.Insert('\0', 0); }, "ab"},
        {"insert null text", "ab", [](String& s) { s.Insert(static_cast<const char*>(nullptr), 0); }, "ab"},
        {"insert counted", "ab", [](String& s) { s.Insert("xyz", 1, 2); }, "axyb"},
        {"insert counted past end", "ab", [](String& s) { s.Insert("xyz", 1, 9); }, "axyzb"},
        {"insert String", "ab", [xy](String& s) { s.Insert(xy, 2); }, "abxy"},
        {"insert String counted", "ab", [xy](String& s) { s.Insert(xy, 0, 1); }, "xab"},
        {"insert into null", nullptr, [](String& s) { s.Insert('q', 5); }, "q"},
        {"insert fill", "ab", [](String& s) { s.Insert('-', 3, 1); }, "a---b"},
        {"insert fill none", "ab", [](String& s) { s.Insert('-', 0, 1); }, "ab"},
        {"insert itself", "ab", [](String& s) { s.Insert(s, 1); }, "aabb"},
        {"write past end", "ab", [](String& s) { s.Write("xyz", 1); }, "axyz"},
        {"write char append", "ab", [](String& s) { s.Write('q', 2); }, "abq"},
        {"write char inside", "abc", [](String& s) { s.Write('q', 1); }, "aqc"},
        {"write NUL char", "ab", [](String& s) { s.Write('\0', 0); }, "ab"},
        {"write counted", "abcd", [](String& s) { s.Write("xyz", 1, 2); }, "axyd"},
        {"write String", "abcd", [xy](String& s) { s.Write(xy, -5); }, "xycd"},
        {"write String counted", "abcd", [xy](String& s) { s.Write(xy, 3, 1); }, "abcx"},
        {"write fill", "abcd", [](String& s) { s.Write('.', 2, 3); }, "abc.."},
        {"write fill none", "abcd", [](String& s) { s.Write('.', 0, 3); }, "abcd"},
        {"concatenate", "ab", [](String& s) { s.Concatenate("xyz", 2); }, "abxy"},
        {"concatenate short text", "ab", [](String& s) { s.Concatenate("x", 5); }, "abx"},
        {"concatenate none", "ab", [](String& s) { s.Concatenate("x", 0); }, "ab"},
        {"concatenate String", "ab", [xy](String& s) { s.Concatenate(xy, 9); }, "abxy"},
        {"append token to empty", "", [](String& s) { s.AppendToken("a", ", "); }, "a"},
        {"append token", "a", [](String& s) { s.AppendToken("b", ", "); }, "a, b"},
    });
}

TEST(StringEdit, InsertNulFillCountsInTheLength) {
    String s("ab");
    // The single-character form ignores a NUL, but the fill form stores it. Here two of them go in
    // at position 1.
    s.Insert('\0', 2, 1);
    EXPECT_EQ(s.mLength, 4);
    // mLength counts all four bytes, while TerminatedLength stops at the first NUL.
    EXPECT_EQ(s.TerminatedLength(), 1);
    // The length is given explicitly, since a C string comparison would end after the "a".
    EXPECT_EQ(std::string(s.mData, 4), std::string("a\0\0b", 4));
}

// Delete with two numbers removes a range, and with one number it keeps that many characters from
// the start. Removing everything by range leaves an empty text, but keeping 0 characters leaves
// the null text.
TEST(StringEdit, DeleteRemoveAndTrimTable) {
    // A range that starts before the text still ends where it should: -1 with length 2 covers -1
    // and 0, so one character goes. Delete removes each match and DeleteI just the first. A null
    // set leaves the text alone in Remove but makes it null in Filter. Leading and trailing trims
    // must not take high bytes for blanks, although these are negative as signed characters, or
    // UTF-8 letters at the ends would be damaged. Size pads with blanks.
    RunEdits({
        {"delete range", "abcd", [](String& s) { s.Delete(1, 2); }, "ad"},
        {"delete from -1", "abcd", [](String& s) { s.Delete(-1, 2); }, "bcd"},
        {"delete past end", "abcd", [](String& s) { s.Delete(2, 99); }, "ab"},
        {"delete at length", "abcd", [](String& s) { s.Delete(4, 1); }, "abcd"},
        {"delete empty range", "abcd", [](String& s) { s.Delete(-3, 2); }, "abcd"},
        {"delete all", "abcd", [](String& s) { s.Delete(0, 4); }, ""},
        {"keep first 2", "abcd", [](String& s) { s.Delete(2); }, "ab"},
        {"keep first 9", "abcd", [](String& s) { s.Delete(9); }, "abcd"},
        {"keep none", "abcd", [](String& s) { s.Delete(0); }, nullptr},
        {"delete text", "aabab", [](String& s) { s.Delete("ab"); }, "a"},
        {"delete text overlap", "aaaa", [](String& s) { s.Delete("aaa"); }, "a"},
        {"delete text absent", "abc", [](String& s) { s.Delete("x"); }, "abc"},
        {"delete text case", "abAB", [](String& s) { s.Delete("AB"); }, "ab"},
        {"deleteI first only", "xabab", [](String& s) { s.DeleteI("AB"); }, "xab"},
        {"remove set", "a-b_c-", [](String& s) { s.Remove("-_"); }, "abc"},
        {"remove null set", "a-b", [](String& s) { s.Remove(nullptr); }, "a-b"},
        {"filter set", "a1b2c3", [](String& s) { s.Filter("0123456789"); }, "123"},
        {"filter empty set", "abc", [](String& s) { s.Filter(""); }, ""},
        {"filter null set", "abc", [](String& s) { s.Filter(nullptr); }, nullptr},
        {"non-printables", "a\tb\x7f\xC3\xA9\x1f", [](String& s) { s.RemoveNonPrintableCharacters(); }, "ab\x7f"},
        {"leading blank + UTF-8", " \xC3\xA9x", [](String& s) { s.RemoveLeadingSpaces(); }, "\xC3\xA9x"},
        {"leading high byte", "\xC3\xA9 x", [](String& s) { s.RemoveLeadingSpaces(); }, "\xC3\xA9 x"},
        {"leading blanks", "\t\r\n ab ", [](String& s) { s.RemoveLeadingSpaces(); }, "ab "},
        {"leading other control kept", "\x0b\x1f ab", [](String& s) { s.RemoveLeadingSpaces(); }, "\x0b\x1f ab"},
        {"leading none", "ab", [](String& s) { s.RemoveLeadingSpaces(); }, "ab"},
        {"leading blanks only", " \t", [](String& s) { s.RemoveLeadingSpaces(); }, ""},
        {"trailing", " ab \r\n", [](String& s) { s.RemoveTrailingSpaces(); }, " ab"},
        {"trailing high byte last", "a \xC3", [](String& s) { s.RemoveTrailingSpaces(); }, "a \xC3"},
        {"trailing UTF-8 before blank", "Caf\xC3\xA9 ", [](String& s) { s.RemoveTrailingSpaces(); }, "Caf\xC3\xA9"},
        {"trailing UTF-8 before tab", "\xE2\x82\xAC\t\t", [](String& s) { s.RemoveTrailingSpaces(); }, "\xE2\x82\xAC"},
        {"trailing blanks only", "   ", [](String& s) { s.RemoveTrailingSpaces(); }, ""},
        {"size pads", "a", [](String& s) { s.Size(3); }, "a  "},
        {"size cuts", "abcd", [](String& s) { s.Size(2); }, "ab"},
        {"size 0", "abcd", [](String& s) { s.Size(0); }, nullptr},
        {"size null", nullptr, [](String& s) { s.Size(2); }, "  "},
    });
}

TEST(StringEdit, ReplaceTextTable) {
    struct Row {
        const char* before;
        const char* from;
        const char* to;
        // The position where the search begins; it must lie inside the text for Replace, while
        // ReplaceI does not use it.
        int start;
        bool ignoreCase;
        bool changed;
        const char* after;
    };
    // Matches are taken from the left and do not overlap: in "aaa" the first two letters become
    // "b" and the third stays, giving "ba". From start 2, "aXa" keeps its first letter. The
    // twenty-character replacement makes the text outgrow its old size. A start equal to the
    // length counts as outside, and a null pattern or replacement changes nothing, while an empty
    // replacement deletes.
    const Row rows[] = {
        {"aXa", "a", "bb", 0, false, true, "bbXbb"},
        {"aXa", "q", "z", 0, false, false, "aXa"},
        {"aXa", "a", "b", 2, false, true, "aXb"},
        {"aXa", "a", "", 0, false, true, "X"},
        {"aaa", "aa", "b", 0, false, true, "ba"},
        {"aXa", "x", "-", 0, false, false, "aXa"},
        {"ab", "a", "0123456789abcdefghij", 0, false, true, "0123456789abcdefghijb"},
        {"aXx", "X", "-", 5, true, true, "a--"},   // ReplaceI ignores its start
        {"aXa", "", "z", 0, false, false, "aXa"},  // an empty pattern never matches
        {"aXa", "", "z", 0, true, false, "aXa"},
        {"aXa", "a", "b", 9, false, false, "aXa"},  // start outside the text
        {"aXa", "a", "b", -1, false, false, "aXa"},
        {"aXa", "a", "b", 3, false, false, "aXa"},
        {"aXa", nullptr, "b", 0, false, false, "aXa"},
        {"aXa", "a", nullptr, 0, false, false, "aXa"},
        {"", "a", "b", 0, false, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.before) + " " + (r.from ? r.from : "(null)") + "->" + (r.to ? r.to : "(null)"));
        String s(r.before);
        bool changed = r.ignoreCase ? s.ReplaceI(r.from, r.to, r.start) : s.Replace(r.from, r.to, r.start);
        EXPECT_EQ(changed, r.changed);
        EXPECT_EQ(Bytes(s), r.after);
    }
    String same("abc");
    const char* p = "b";
    // The letter is in the text, so the false result comes from the equal pointers and not from a
    // missing match.
    EXPECT_FALSE(same.Replace(p, p, 0));  // the same pointer: nothing to do
}

TEST(StringEdit, ReplaceCharUnsharesAndStopsAtNul) {
    String s("a.b.c");
    String copy(s);
    // The points are at 1 and 3, so a start of 2 changes the second one only.
    EXPECT_TRUE(s.Replace('.', '/', 2));
    EXPECT_EQ(Bytes(s), "a.b/c");
    EXPECT_EQ(Bytes(copy), "a.b.c");
    // The edit has to take its own buffer before writing, or the copy would change as well.
    EXPECT_EQ(s.RefCount(), 1);
    EXPECT_FALSE(s.Replace('q', 'z', 0));
    // The text has five characters, so 5 is already outside it.
    EXPECT_FALSE(s.Replace('a', 'z', 5));
    EXPECT_FALSE(s.Replace('a', 'z', -1));

    String withNul("x");
    withNul.Insert('\0', 1, 1);  // "x" NUL
    withNul += "xx";             // "x" NUL "xx", length 4
    // The replacement ends at the NUL although mLength is 4, so the two letters behind it stay as
    // they are.
    EXPECT_TRUE(withNul.Replace('x', 'y', 0));
    EXPECT_EQ(std::string(withNul.mData, 4), std::string("y\0xx", 4));
}

TEST(StringEdit, ReplaceWithPairs) {
    Array<StringString> pairs;
    pairs.Add(StringString("&", "&amp;"));
    pairs.Add(StringString("<", "&lt;"));
    pairs.Add(StringString(">", "&gt;"));
    String s("a<b>&c");
    s.Replace(pairs, 0);
    EXPECT_EQ(Bytes(s), "a&lt;b&gt;&amp;c");

    String late("<a<");
    // The '<' at 0 lies before the start and is copied unchanged.
    late.Replace(pairs, 1);
    EXPECT_EQ(Bytes(late), "<a&lt;");

    String none("abc");
    String shared(none);
    none.Replace(pairs, 0);
    // The same pointer shows that a replacement without any match does not allocate a new buffer.
    EXPECT_EQ(none.mData, shared.mData);  // untouched: still shared

    // After a match the later pairs of the round go on from where the input
    // has got to: overlapping patterns neither drop nor repeat bytes.
    Array<StringString> chain;
    chain.Add(StringString("a", "1"));
    chain.Add(StringString("ab", "2"));
    chain.Add(StringString("b", "3"));
    String c("abc");
    c.Replace(chain, 0);
    // At 0 the pair for "a" matches and the input moves on to "b". The pair for "ab" no longer
    // fits there, but the one for "b" does, which gives "13c".
    EXPECT_EQ(Bytes(c), "13c");
    String end("aab");
    end.Replace(chain, 0);
    // After "a" becomes "1", the next pair is tried at position 1, where "ab" matches and becomes
    // "2". Going back to the first pair after each match would give "113" instead.
    EXPECT_EQ(Bytes(end), "12");

    Array<StringString> empty;
    // An empty pattern must be passed over, since a match of no characters would not move the
    // input forward.
    empty.Add(StringString("", "x"));
    empty.Add(StringString("b", "B"));
    String e("abc");
    e.Replace(empty, 0);
    EXPECT_EQ(Bytes(e), "aBc");
    // A negative start and one equal to the length both leave the text alone.
    e.Replace(empty, -1);
    e.Replace(empty, 3);
    EXPECT_EQ(Bytes(e), "aBc");

    StringString pair("first", "second");
    EXPECT_EQ(Bytes(pair[0]), "first");
    EXPECT_EQ(Bytes(pair[1]), "second");
    // Even indexes give the first text and odd ones the second, so larger indexes are valid too.
    EXPECT_EQ(Bytes(pair[4]), "first");
    EXPECT_EQ(Bytes(pair[7]), "second");
}

TEST(StringEdit, CaseAndReverse) {
    // Case changes touch ASCII letters and leave UTF-8 bytes whole. Capitalize(true) also lowers
    // the letters inside a word, while Capitalize(false) leaves them. An underscore starts a new
    // word, but a digit at the front does not pass its place on to the next letter, so "1st" stays
    // as it is.
    RunEdits({
        {"upper", "abC1z", [](String& s) { s.Uppercase(); }, "ABC1Z"},
        {"lower", "ABc1Z", [](String& s) { s.Lowercase(); }, "abc1z"},
        {"upper leaves high bytes", "\xC3\xA9x", [](String& s) { s.Uppercase(); }, "\xC3\xA9X"},
        {"capitalize", "hELLO wORLD_x", [](String& s) { s.Capitalize(true); }, "Hello World_X"},
        {"capitalize keep", "hELLO wORLD", [](String& s) { s.Capitalize(false); }, "HELLO WORLD"},
        {"capitalize digits", "1st  go", [](String& s) { s.Capitalize(false); }, "1st  Go"},
        {"reverse", "abc", [](String& s) { s.Reverse(); }, "cba"},
        {"reverse one", "a", [](String& s) { s.Reverse(); }, "a"},
    });
    String s("already UPPER");
    String t("ALREADY UPPER");
    String copy(t);
    t.Uppercase();  // nothing to change: the buffer stays shared
    // Taking a private buffer first would be wasted when no letter changes, so both holders keep
    // the same one.
    EXPECT_EQ(t.mData, copy.mData);
    EXPECT_EQ(t.RefCount(), 2);
    // ToUpper returns the result as a new String and leaves its source alone, unlike Uppercase,
    // which edits in place.
    String up = s.ToUpper();
    EXPECT_EQ(Bytes(up), "ALREADY UPPER");
    EXPECT_EQ(Bytes(s), "already UPPER");

    String n("a");
    n.Insert('\0', 1, 1);
    n += "b";  // "a" NUL "b": the length counts past the NUL
    // Unlike the character form of Replace, this goes by the length, so the letter after the NUL
    // is changed too.
    n.Uppercase();
    EXPECT_EQ(std::string(n.mData, 3), std::string("A\0B", 3));
}
