// Formatted text: one table with the documented Sprintf examples, the
// engine's answers to bad input, the number texts and the small formatters.
// Expected values follow the engine's rules, not the C library's.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "tests/support/comma_locale.h"
#include "tests/support/text_support.h"

namespace {

template <class... A>
std::vector<FormatArg> Pack(const A&... a) {
    return {MakeFormatArg(a)...};
}

struct Row {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

std::string Format(const Row& r) {
    FormatArgs list(r.args.data(), static_cast<int>(r.args.size()));
    return Bytes(Sprintf(r.format, list));
}

const long long k5e9 = 5000000000LL;

}  // namespace

TEST(Sprintf, DocumentedExamples) {
    const std::vector<Row> rows = {
        // --- 8-bit width and precision fields, low 32 bits -------------------
        {"%300d", Pack(1), std::string(43, ' ') + "1"},  // width 300 & 255 = 44
        {"%ld", Pack(k5e9), "705032704d"},               // 5000000000 prints its low 32 bits
        // --- Reading a specifier ------------------------------------------
        {"%y", Pack(), "y"},
        {"%hd", Pack(5), "hd"},
        {"%hd%d", Pack(5), "hd5"},  // the 5 is left for the next conversion
        // --- Conversion letters -------------------------------------------
        {"%x", Pack(-1), "-1"},  // the signed bit stays set
        {"%ld", Pack(7LL), "7d"},
        // --- The integer text ----------------------------------------------
        {"%,d", Pack(1234567), "1,234,567"},
        {"%,d", Pack(-1234), "-1,234"},
        {"%05d", Pack(-42), "-0042"},
        {"% d", Pack(5), " 5"},
        {"%#06x", Pack(255), "0x00ff"},
        {"%05.3d", Pack(5), "00005"},  // zero padding still applies with a precision
        {"%#o", Pack(0), "00"},
        {"%#x", Pack(0), "0x0"},
        {"%#X", Pack(255), "0xFF"},  // always a lower-case x
        // --- The fixed-point text -------------------------------------------
        {"%.2f", Pack(3.0), "3"},
        {"%.2f", Pack(3.14159), "3.14"},
        {"%.2f", Pack(2.999), "3"},
        {"%.2f", Pack(0.125), "0.13"},
        {"%.2f", Pack(0.1), "0.10"},
        {"%.2f", Pack(-0.001), "-0"},
        {"%.1f", Pack(-3.25), "-3.3"},
        {"%.0f", Pack(2.5), "3"},
        {"%f", Pack(3.5), "3.500000"},
        {"%f", Pack(3.0), "3"},
        {"%e", Pack(1234.5), "1234.500000"},
        {"%.-2f", Pack(3.0), "3.00"},
        {"%8.2f", Pack(3.14159), "3.14"},
        {"%.2f", Pack(1.005), "1"},
        // --- Edge cases -------------------------------------------------------
        {"100%%", Pack(), "100%"},
        {"100%", Pack(), "100"},
        {"%y", Pack(7), "y"},
        {"%5d", Pack(42), "   42"},
        {"%-5d", Pack(42), "42   "},
        {"%+d", Pack(5), "+5"},
        {"%.2d", Pack(5), "05"},
        {"%.2x", Pack(10), "0a"},
        {"%X", Pack(255), "FF"},
        {"%#x", Pack(255), "0xff"},
        {"%#X", Pack(255), "0xFF"},
        {"%ux", Pack(-1), "ffffffff"},
        {"%o", Pack(8), "10"},
        {"%b", Pack(5), "101"},
        {"%b", Pack(-5), "-101"},
        {"%,d", Pack(123), "123"},
        {"%,10d", Pack(1234567), " 1,234,567"},
        {"%,.6d", Pack(1234), "001234"},
        {"%0,8d", Pack(1234567), "01234567"},
        {"%5s", Pack("abc"), "  abc"},
        {"%-5s", Pack("abc"), "abc  "},
        {"%.1s", Pack("abc"), "abc"},
        {"%5s", Pack(""), ""},
        {"%c", Pack(65), "A"},
        {"%5c", Pack(65), "A"},
        {"%*d", Pack(5, 42), "   42"},
        {"%.*f", Pack(1, 2.25), "2.3"},
        {"%lld", Pack(5LL), "5"},
        {"%ld", Pack(5LL), "5d"},
        {"%.0f", Pack(0.5), "1"},
        {"%.0f", Pack(-0.5), "-1"},
        {"%.0f", Pack(0.49), "0"},
        // --- Unsigned 64-bit, letters alike, flags ignored, game texts ----------
        {"%lld", Pack(-1LL), "18446744073709551615"},  // unsigned 64-bit
        {"%20lld", Pack(5LL), "5"},                    // no width
        {"%+,#020llu", Pack(5LL), "5"},                // no flags
        {"%ud", Pack(-1), "4294967295"},
        {"%g", Pack(1234.5), "1234.500000"},  // e, f, g and capitals are alike
        {"%E", Pack(1234.5), "1234.500000"},
        {"%F", Pack(2.5), "2.500000"},
        {"%G", Pack(3.0), "3"},
        {"%.2f", Pack(-0.0), "0"},                // negative zero has no sign
        {"%+,#-08.2f", Pack(1234.5), "1234.50"},  // width and flags have no effect
        {"%d:%.2d", Pack(5, 7), "5:07"},
        {"%d:%.2d:%.2d", Pack(1, 2, 3), "1:02:03"},
        {"%.2f,%.2f", Pack(1.5, -2.25), "1.50,-2.25"},
        {"%%%.2x", Pack(32), "%20"},
        {"RESUME_%s.sav", Pack("level7"), "RESUME_level7.sav"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(Format(r), r.expected);
    }
    EXPECT_GE(rows.size(), 70u);
}

TEST(Sprintf, MoreSpecifierRules) {
    const std::vector<Row> rows = {
        {"%-,10d", Pack(1234567), "1,234,567 "},  // left-align turns zero padding off, so it groups
        {"%-05d", Pack(42), "42   "},             // left-align wins over '0'
        {"%+ d", Pack(5), "+5"},                  // '+' before ' '
        {"%X", Pack(-255), "-FF"},
        {"%#o", Pack(8), "010"},
        {"%#b", Pack(5), "101"},  // no prefix in base 2
        {"%B", Pack(6), "110"},
        {"%O", Pack(9), "11"},
        {"%i %D %I", Pack(1, 2, 3), "1 2 3"},
        {"%.300d", Pack(1), std::string(43, '0') + "1"},    // precision 300 & 255 = 44
        {"%**d", Pack(3, 6, 1), "     1"},                  // a later width overrides
        {"%5.2.4d", Pack(1), " 0001"},                      // digits after '.' are the precision
        {"%.05d", Pack(1), "00001"},                        // '0' after '.' begins the number
        {"%*d", Pack(-3, 1), std::string(252, ' ') + "1"},  // '*' keeps the low eight bits: 253
        {"%^d", Pack(-1), "4294967295"},                    // '^' is 'u'
        {"%uo", Pack(-1), "37777777777"},
        {"%ub", Pack(-1), "11111111111111111111111111111111"},
        {"%,d", Pack(1000), "1,000"},
        {"%,5d", Pack(100), "  100"},
        {"%,x", Pack(0x123456), "123456"},  // grouping only in base 10
        {"%,.4d", Pack(1234), "1,234"},     // n >= P: groups
        {"%S %C", Pack("up", 66), "up B"},
        {"%%d", Pack(5), "%d"},
        {"%-q", Pack(), "q"},
        {"%5", Pack(), ""},
        {"abc%", Pack(), "abc"},
        {"%.-3d", Pack(20), "019"},  // '.-' sets bit 9, the low bit of the base field: base 11
        {"%.-f", Pack(3.0), "3."},   // keep-decimals with precision 0: the point and no digits
        {"%.-1f", Pack(2.0), "2.0"},
        {"%.2f", Pack(2.675), "2.67"},               // the double lies below 2.675: the digit after is 4
        {"%.2f", Pack(0.995), "1"},                  // below 0.995 too, but F x M rounds to 995.0 in double
        {"%.12f", Pack(0.123456789), "0.12345679"},  // engine decision: precision clamped to 8
        {"%.8f", Pack(0.5), "0.50000000"},
        {"%f", Pack(1e10), "10000000000"},                           // exact 64-bit whole part
        {"%f", Pack(1152921504606846976.0), "1152921504606846976"},  // 2^60
        {"%.2f", Pack(16777217.5), "16777217.50"},                   // exact fraction above 2^24
        {"%.2f", Pack(-2147483648.25), "-2147483648.25"},
        {"%f", Pack(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {"%f", Pack(std::numeric_limits<double>::infinity()), "inf"},
        {"%f", Pack(-std::numeric_limits<double>::infinity()), "-inf"},
        {"%.2f", Pack(1.0f), "1"},    // a float argument arrives as a double
        {"%.1f", Pack(0.25), "0.3"},  // half-up on the next digit
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(Format(r), r.expected);
    }
}

TEST(Sprintf, LargeDoublePrintsItsIntegerDigits) {
    String s = Sprintf("%f", 1e300);
    ASSERT_EQ(s.mLength, 301);
    EXPECT_EQ(std::string(s.mData, 5), "10000");
    EXPECT_EQ(Bytes(Sprintf("%.-2f", 1e20)), "100000000000000000000.00");
}

TEST(Sprintf, CharacterZeroIsCountedInTheLength) {
    String s = Sprintf("a%cb", 0);
    EXPECT_EQ(s.mLength, 3);
    EXPECT_EQ(Bytes(s), std::string("a\0b", 3));
}

TEST(Sprintf, PointerPrintsTheLow32BitsInUpperCaseHex) {
    void* p = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x123456789ABCull));
    EXPECT_EQ(Bytes(Sprintf("%p", p)), "56789ABC");
    EXPECT_EQ(Bytes(Sprintf("%#p", p)), "0x56789ABC");
    EXPECT_EQ(Bytes(Sprintf("%P", 255)), "FF");
    EXPECT_EQ(Bytes(Sprintf("%p", -1)), "FFFFFFFF");  // unsigned
}

TEST(Sprintf, ArgumentKinds) {
    String text("str");
    String null;
    String withNul = String("ab") + '\0' + "c";
    std::string std("std");
    char buffer[] = "buf";
    const unsigned char bytes[] = "uc";
    enum Color { kRed = 3 };
    EXPECT_EQ(Bytes(Sprintf("%s|%s|%s|%s|%s", text, null, std, buffer, bytes)), "str||std|buf|uc");
    EXPECT_EQ(Bytes(Sprintf("%s", withNul)), "ab");  // text up to its NUL
    EXPECT_EQ(Bytes(Sprintf("%d %d %d %d", true, 'A', kRed, static_cast<short>(-2))), "1 65 3 -2");
    EXPECT_EQ(Bytes(Sprintf("%ud", 4294967295u)), "4294967295");
    EXPECT_EQ(Bytes(Sprintf("%ld", static_cast<std::uint64_t>(k5e9))), "705032704d");
    EXPECT_EQ(Bytes(Sprintf("%lld", static_cast<std::size_t>(42))), "42");
    EXPECT_EQ(Bytes(Sprintf("%.1f", 2.25f)), "2.3");
    EXPECT_EQ(Bytes(Sprintf("%s", nullptr)), "");
    EXPECT_EQ(Bytes(Sprintf("none")), "none");
}

// ---------------------------------------------------------------------------
// Bad inputs: never undefined behaviour
// ---------------------------------------------------------------------------

TEST(SprintfBadInput, NullFormatGivesTheEmptyString) {
    String s = Sprintf(nullptr, 1, 2);
    EXPECT_EQ(s.mData, nullptr);
    String t("old");
    t.sprintf(nullptr);
    EXPECT_EQ(t.mData, nullptr);
    String u = Sprintf(static_cast<const char*>(nullptr));
    EXPECT_EQ(u.mLength, 0);
}

TEST(SprintfBadInput, EmptyFormatGivesTheOneByteEmptyString) {
    String s = Sprintf("");
    ASSERT_NE(s.mData, nullptr);
    EXPECT_TRUE(s == "");
    String t = Sprintf("%s", "");
    ASSERT_NE(t.mData, nullptr);
    EXPECT_EQ(t.mLength, 0);
}

TEST(SprintfBadInput, MissingAndMismatchedArgumentsReadZeroOrEmpty) {
    const std::vector<Row> rows = {
        {"%d %s %f %c|%lld %p", Pack(), std::string("0  0 ") + '\0' + "|0 0"},
        {"%d", Pack("text"), "0"},  // text read as a number
        {"%d", Pack(2.5), "0"},     // double read as an integer
        {"%f", Pack(5), "0"},       // integer read as a double
        {"%s", Pack(5), ""},        // number read as text
        {"%s", Pack(2.5), ""},
        {"%*d", Pack("x", 7), "7"},  // a text slot for '*' gives width 0
        {"%ld", Pack(-1), "-1d"},    // an int slot read as 64-bit: sign-extended
        {"%lld", Pack(-1), "18446744073709551615"},
        {"%d", Pack(0x100000005LL), "5"},  // a 64-bit slot read as int: low 32 bits
        {"%d %d", Pack(1, 2, 3), "1 2"},   // extra arguments are ignored
        {"%ll", Pack(5LL), "5"},           // "ll" at the end of the format: no read past it
        {"%Ll", Pack(5LL), "5"},
        {"%lL", Pack(5LL), "5L"},  // only a lower-case l doubles
        {"%lld%", Pack(5LL), "5"},
        {"%q%w%%", Pack(), "qw%"},
        {"%", Pack(1), ""},
        {"%-+ #,0", Pack(1), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(Format(r), r.expected);
    }
}

TEST(SprintfBadInput, AnArgumentMayPointIntoTheTargetsOwnText) {
    String s("abc");
    s.sprintf("%s-%s", s.c(), s);  // the new text is built before the old is released
    EXPECT_EQ(Bytes(s), "abc-abc");
}

TEST(SprintfBadInput, LongOutputHasNoLengthLimit) {
    std::string big(100000, 'x');
    String s = Sprintf("[%s][%s]", big, big);
    EXPECT_EQ(s.mLength, 200004);
    EXPECT_EQ(s.TerminatedLength(), 200004);
}

// ---------------------------------------------------------------------------
// The other formatting interfaces
// ---------------------------------------------------------------------------

TEST(SprintfInterfaces, CursorFormIsLeftPastTheArgumentsRead) {
    auto slots = Pack(1, 2, 3, 4);
    FormatArgs list(slots.data(), static_cast<int>(slots.size()));
    EXPECT_EQ(Bytes(Sprintf("%d-%d", list)), "1-2");
    EXPECT_EQ(list.Position(), 2);
    EXPECT_EQ(Bytes(Sprintf("%hd%*d", list)), "hd  4");  // '*' reads 3 (the width), then 4
    EXPECT_EQ(list.Position(), 4);
    EXPECT_EQ(Bytes(Sprintf("%d", list)), "0");  // exhausted
    EXPECT_EQ(list.Position(), 4);
}

TEST(SprintfInterfaces, MemberSprintfReplacesTheText) {
    String s("old text");
    s.mCaseSensitive = true;
    s.mCursor = s.mData + 2;
    String sharer = s;
    s.sprintf("%d items", 3);
    EXPECT_EQ(Bytes(s), "3 items");
    EXPECT_EQ(s.mCursor, nullptr);
    EXPECT_TRUE(s.mCaseSensitive);
    EXPECT_EQ(Bytes(sharer), "old text");
    EXPECT_EQ(s.RefCount(), 1);
}

TEST(SprintfInterfaces, ProcessSpecifierReportsTheCharactersConsumed) {
    struct Case {
        const char* at;
        int consumed;
        std::string piece;
    };
    const Case cases[] = {
        {"%5.2f tail", 5, "1.50"},
        {"%lld tail", 4, "7"},
        {"%ld tail", 2, "7"},  // the specifier ends at the l
        {"%hd", 1, ""},
        {"%", 1, ""},
        {"%%", 1, ""},
        {"%ll", 3, "7"},
        {"%-08,x!", 6, "7       "},  // '-' turns the zero padding off
        {"%-8x!", 4, "7       "},
        {"%s", 2, ""},  // the slot is an int: an empty piece
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto slots = std::string(c.at).find('f') != std::string::npos ? Pack(1.5) : Pack(7LL);
        FormatArgs list(slots.data(), 1);
        int consumed = -1;
        String* piece = String::ProcessSpecifier(c.at, consumed, list);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(Bytes(*piece), c.piece);
        delete piece;
    }
}

TEST(SprintfInterfaces, ParseLongWithFormatWords) {
    struct Case {
        long long value;
        unsigned word;
        const char* expected;
    };
    const Case cases[] = {
        {0xABCDEF, 0x52021, "0x00ABCDEF"},  // the asset loader's word
        {-1, 0x52021, "0xFFFFFFFF"},
        {0, 0x52021, "0x00000000"},
        {k5e9, 0x1402, "705032704"},  // the default word: low 32 bits
        {-42, 0x1402, "-42"},
        {LLONG_MIN, 0x1402, "-0"},  // magnitude 2^63, low 32 bits 0
        {-1, 0, "4294967295"},      // word 0: unsigned decimal
        {35, 36u << 9, "Z"},        // base 36
        {35, (36u << 9) | 0x40, "z"},
        {35, 37u << 9, "35"},  // a base outside 2..36 means 10
        {35, 1u << 9, "35"},
        {7, 3u << 9, "21"},  // any base 2..36 prints
        {1, 0x1402 | (255u << 15), nullptr},
    };
    for (const Case& c : cases) {
        String s("previous");
        s.ParseLong(c.value, c.word);
        if (c.expected) {
            EXPECT_EQ(Bytes(s), c.expected) << c.value << " word " << std::hex << c.word;
        } else {
            EXPECT_EQ(Bytes(s), std::string(254, ' ') + "1");
        }
    }
}

TEST(SprintfInterfaces, ParseDoubleAndParseChar) {
    String s;
    s.ParseDouble(3.14159, 0x1402 | 0x80 | (2u << 23));
    EXPECT_EQ(Bytes(s), "3.14");
    s.ParseDouble(3.14159, 0x1402);  // no precision bit: 6 decimals
    EXPECT_EQ(Bytes(s), "3.141590");
    s.ParseChar("ab", (5u << 15));
    EXPECT_EQ(Bytes(s), "   ab");
    s.ParseChar("ab", (5u << 15) | 0x10);
    EXPECT_EQ(Bytes(s), "ab   ");
    s.ParseChar("abcdef", (3u << 15));
    EXPECT_EQ(Bytes(s), "abcdef");
    s.ParseChar("", (3u << 15));
    EXPECT_EQ(s.mData, nullptr);
    s.ParseChar(nullptr, (3u << 15));
    EXPECT_EQ(s.mData, nullptr);
}

TEST(SprintfInterfaces, IntToStringAndFloatToString) {
    EXPECT_EQ(Bytes(IntToString(1234567)), "1234567");
    EXPECT_EQ(Bytes(IntToString(1234567, true)), "1,234,567");
    EXPECT_EQ(Bytes(IntToString(-5, true)), "-5");
    EXPECT_EQ(Bytes(IntToString(INT_MIN, true)), "-2,147,483,648");
    EXPECT_EQ(Bytes(FloatToString(3.0f)), "3");
    EXPECT_EQ(Bytes(FloatToString(0.1f)), "0.100000");
    EXPECT_EQ(Bytes(FloatToString(2.5f, true, true)), "2.500000");  // flags ignored
    EXPECT_EQ(Bytes(FloatToString(-1234.5f, true)), "-1234.500000");
}

TEST(SprintfInterfaces, SuperscriptNumber) {
    struct Case {
        int value;
        const char* expected;
    };
    const Case cases[] = {
        {1, "1st"},     {2, "2nd"},   {3, "3rd"},           {4, "4th"},           {11, "11th"},   {12, "12th"},
        {13, "13th"},   {21, "21st"}, {22, "22nd"},         {23, "23rd"},         {101, "101st"}, {111, "111th"},
        {112, "112th"}, {0, "0th"},   {-1, "4294967295th"}, {-9, "4294967287th"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(SuperscriptNumber(c.value)), c.expected) << c.value;
}

TEST(SprintfInterfaces, FormatDate) {
    struct Case {
        int month, day, year, weekday;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, 2024, 1, "Monday, January 1st, 2024"}, {1, 1, 2024, -1, "January 1st, 2024"},
        {12, 22, 99, -5, "December 22nd, 0099"},      {0, 3, 2000, -1, "??? 3rd, 2000"},
        {13, 3, 2000, -1, "??? 3rd, 2000"},           {14, 3, 2000, -1, "??? 3rd, 2000"},  // clamped to 13
        {-4, 3, 2000, -1, "??? 3rd, 2000"},                                                // clamped to 0
        {6, 11, 1999, 0, "Sunday, June 11th, 1999"},  {6, 11, 1999, 6, "Saturday, June 11th, 1999"},
        {6, 11, 1999, 7, "???, June 11th, 1999"},     {6, 11, 1999, 70, "???, June 11th, 1999"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(FormatDate(c.month, c.day, c.year, c.weekday)), c.expected);
}

TEST(SprintfInterfaces, FormatDateTranslatesTheNames) {
    struct Upper : HostServices {
        const char* Translate(const char* text) override {
            return std::string(text) == "May" ? "Mai" : (std::string(text) == "Friday" ? "Freitag" : text);
        }
    } host;
    ScopedHost scoped(&host);
    EXPECT_EQ(Bytes(FormatDate(5, 3, 2024, 5)), "Freitag, Mai 3rd, 2024");
}

TEST(SprintfInterfaces, FormatTime) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {0, 5, "12:05am"},  {12, 30, "12:30pm"}, {23, 59, "11:59pm"},
        {11, 0, "11:00am"}, {13, 7, "1:07pm"},   {1, 45, "1:45am"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(FormatTime(c.hour, c.minute)), c.expected);
}

TEST(SprintfInterfaces, ToBool) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"TRUE", true},   {"true", true}, {"Yes", true}, {"ON", true},   {"1", true},      {"true ", false},
        {" true", false}, {"2", false},   {"", false},   {"0", false},   {"false", false}, {"no", false},
        {"oN", true},     {"yES", true},  {"10", false}, {"tru", false}, {"truex", false}, {"\xC3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.text).ToBool(), c.expected) << c.text;
    EXPECT_FALSE(String().ToBool());  // a missing text
}

TEST(SprintfInterfaces, ToBoolRandomAsksRand) {
    for (const char* text : {"random", "RANDOM", "Random"}) {
        std::srand(12345);
        int expectedTrue = 0;
        for (int i = 0; i < 64; ++i) expectedTrue += (std::rand() % 2) == 0;
        std::srand(12345);
        int gotTrue = 0;
        for (int i = 0; i < 64; ++i) gotTrue += String(text).ToBool();
        EXPECT_EQ(gotTrue, expectedTrue);
        EXPECT_GT(gotTrue, 0);
        EXPECT_LT(gotTrue, 64);
    }
}

TEST(SprintfInterfaces, ConsoleOutHandsTheFinishedLineToTheHost) {
    struct Capture : HostServices {
        std::vector<std::string> lines;
        void ConsoleLine(const char* text) override { lines.emplace_back(text); }
    } host;
    ScopedHost scoped(&host);
    ConsoleOut("!Loaded %d of %s in %.2fs", 3, "sprites", 0.5);
    ConsoleOut("plain");
    ConsoleOut(nullptr);
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[0], "!Loaded 3 of sprites in 0.50s");
    EXPECT_EQ(host.lines[1], "plain");
}

// ---------------------------------------------------------------------------
// Text to number, whatever the process locale
// ---------------------------------------------------------------------------

TEST(TextToNumber, AtoiRules) {
    EXPECT_EQ(TextToInt("42"), 42);
    EXPECT_EQ(TextToInt("  -17xyz"), -17);
    EXPECT_EQ(TextToInt("+8"), 8);
    EXPECT_EQ(TextToInt("x1"), 0);
    EXPECT_EQ(TextToInt(""), 0);
    EXPECT_EQ(TextToInt(nullptr), 0);
    EXPECT_EQ(TextToInt("\t\n 7"), 7);
    EXPECT_EQ(TextToInt("2147483647"), 2147483647);
    EXPECT_EQ(TextToInt("-2147483648"), INT_MIN);
    EXPECT_EQ(TextToInt("99999999999"), INT_MAX);  // clamped
    EXPECT_EQ(TextToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(TextToLongLong("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(TextToLongLong("99999999999999999999"), LLONG_MAX);
    EXPECT_EQ(TextToLongLong("5000000000"), 5000000000LL);
}

TEST(TextToNumber, StrtodRulesInTheCLocale) {
    CommaLocale comma(LC_NUMERIC);
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 could not be made (is the locales package installed?)";
    // The C library itself now reads "2,5" as two and a half.
    EXPECT_EQ(std::strtod("2,5", nullptr), 2.5);
    int end = -1;
    EXPECT_DOUBLE_EQ(TextToDouble("2.5", &end), 2.5);
    EXPECT_EQ(end, 3);
    EXPECT_DOUBLE_EQ(TextToDouble("  -4.5e1x", &end), -45.0);
    EXPECT_EQ(end, 8);
    EXPECT_DOUBLE_EQ(TextToDouble("2,5"), 2.0);  // the comma is never a decimal point
    EXPECT_DOUBLE_EQ(TextToDouble(".5"), 0.5);
    EXPECT_TRUE(std::isinf(TextToDouble("inf")));
    EXPECT_TRUE(std::isnan(TextToDouble("nan")));
    EXPECT_DOUBLE_EQ(TextToDouble("abc", &end), 0.0);
    EXPECT_EQ(end, 0);
    EXPECT_DOUBLE_EQ(TextToDouble(nullptr), 0.0);
    // Formatting is locale-free too.
    EXPECT_EQ(Bytes(Sprintf("%.2f", 2.5)), "2.50");
}

TEST(TextToNumber, BothTextToDoublePathsReadOneRule) {
    // Decimal only: a "0x" prefix is the 0 before the x, in every path.
    struct Row {
        const char* text;
        double value;
        int end;
    };
    const Row rows[] = {
        {"0x10", 0.0, 1},  {"  -0X1p4", -0.0, 4}, {"+0x", 0.0, 2}, {"010", 10.0, 3},
        {"1e2", 100.0, 3}, {"0.5x", 0.5, 3},      {" 7", 7.0, 2},  {"x10", 0.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int end = -1;
        EXPECT_EQ(TextToDouble(row.text, &end), row.value);
        EXPECT_EQ(end, row.end);
        EXPECT_EQ(kesp_detail::TextToDouble(row.text), row.value);
    }
    EXPECT_TRUE(std::signbit(TextToDouble("-0x10")));
    // The integer readers agree.
    EXPECT_EQ(TextToInt("0x10"), 0);
    EXPECT_EQ(kesp_detail::TextToInt("0x10"), 0);
}
