// Utils for comma-separated values, option picks, number lists, dates,
// checksums, bits, pulses and the image mask writer.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/fnv_hash.h"
#include "engine/foundation/host.h"
#include "engine/foundation/image_seam.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_utils.h"
#include "engine/math/kesp_math.h"
#include "tests/support/text_support.h"

namespace {

// Copies the mSize elements starting at mData into a vector, which gtest can compare whole and
// print on failure. Element order and duplicates stay, and a size of 0 gives an empty vector.
template <class T>
std::vector<T> Items(Array<T>& a) {
    return std::vector<T>(a.mData, a.mData + a.mSize);
}

// Turns each String into a std::string through Bytes, so the tables compare contents as plain C++
// strings.
std::vector<std::string> Texts(Array<String>& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.mSize; ++i) out.push_back(Bytes(a.mData[i]));
    return out;
}

// Captures written files and supplies the update count.
struct UtilsHost : HostServices {
    // Keeps the written bytes in memory under their path, so a test can look them up afterwards. A
    // second write to the same path replaces the first, and the result is always success.
    bool WriteFile(const char* path, const char* bytes, int count) override {
        // The length comes from count and not from a terminator, so zero bytes would be kept. A
        // null pointer is swapped for an empty literal because std::string must not be built from
        // null; that case needs a count of 0.
        files[path] = std::string(bytes ? bytes : "", static_cast<std::size_t>(count));
        return true;
    }
    // Hands out whatever a test stored in updates, which lets it choose the current time of the
    // pulses.
    int AppUpdateCount() override { return updates; }
    std::map<std::string, std::string> files;
    int updates = 0;
};

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

}  // namespace

// ---------------------------------------------------------------------------
// Comma-separated values
// ---------------------------------------------------------------------------

TEST(UtilsCSV, StringFieldsTable) {
    struct Row {
        const char* text;
        char separator;
        Strings expected;
    };
    // Quotes of either kind hold a field together and stay part of it; blanks are kept too. A
    // final separator adds no empty field, and an empty field right before it is lost as well:
    // "a,," gives only "a", and ",," gives one empty text. Empty fields at the start or in the
    // middle survive.
    const Row rows[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {"a,b,", ',', {"a", "b"}},
        {",a", ',', {"", "a"}},
        {"", ',', {}},
        {",", ',', {}},
        {",,", ',', {""}},
        {"a,,", ',', {"a"}},
        {"a", ',', {"a"}},
        {"'a,b',c", ',', {"'a,b'", "c"}},
        {"\"x,y\",z", ',', {"\"x,y\"", "z"}},
        {" a , b ", ',', {" a ", " b "}},
        {"pack/a.txt;pack/b.png", ';', {"pack/a.txt", "pack/b.png"}},
        {"a,b", ';', {"a,b"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The array is made anew for each row because CSVToArray appends to what it is given.
        Array<String> out;
        Utils::CSVToArray(String(r.text), out, r.separator);
        EXPECT_EQ(Texts(out), r.expected);
    }
}

TEST(UtilsCSV, NumberFieldsUseThePlainReader) {
    struct Row {
        const char* text;
        Ints expected;
    };
    // A field reads as its leading number, after blanks and an optional sign, and as 0 when there
    // is none, so "12abc" is 12 and "x" is 0. A value too large for int stops at INT_MAX. The
    // quoted row splits into "'1", "2'" and "3", which read as 0, 2 and 3.
    const Row rows[] = {
        {"1,,3", {1, 0, 3}},        {"", {}}, {"x", {0}}, {" 7,-5,+6", {7, -5, 6}}, {"1,2,", {1, 2}}, {"12abc", {12}},
        {"'1,2',3", {0, 2, 3}},  // quotes do not hold a field together
        {"99999999999", {INT_MAX}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Array<int> out;
        Utils::CSVToArray(String(r.text), out, ',');
        EXPECT_EQ(Items(out), r.expected);
    }
}

TEST(UtilsCSV, CharAndBoolForms) {
    Array<char> chars;
    Utils::CSVToArray(String("300,-1,65,"), chars, ',');
    // The number is read first and then cut to a char: 300 - 256 = 44. The separator at the end
    // adds no fourth element.
    EXPECT_EQ(Items(chars), (std::vector<char>{44, -1, 65}));

    Array<bool> flags;
    Utils::CSVToArray(String("0,2,,x,-1"), flags, ',');
    // Any number other than 0 counts as true, including -1. The empty field and "x" both read as 0
    // and so become false.
    EXPECT_EQ(Items(flags), (std::vector<bool>{false, true, false, false, true}));
}

// An element placed before the call must still be first afterwards. A caller that reuses an array
// therefore has to empty it itself, for texts and numbers alike.
TEST(UtilsCSV, SplittingAppends) {
    Array<String> out;
    out.Add(String("kept"));
    Utils::CSVToArray(String("a,b"), out, ',');
    EXPECT_EQ(Texts(out), (Strings{"kept", "a", "b"}));

    Array<int> numbers;
    numbers.Add(5);
    Utils::CSVToArray(String("6"), numbers, ',');
    EXPECT_EQ(Items(numbers), (Ints{5, 6}));
}

TEST(UtilsCSV, JoinTable) {
    Array<int> none;
    // No elements give a null String, not an empty text, so callers can tell the two apart with
    // IsNull.
    EXPECT_TRUE(Utils::ArrayToCSV(none, ',').IsNull());

    Array<int> ints;
    for (int v : {1, -2, 3}) ints.Add(v);
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(ints, ',')), "1,-2,3");
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(ints, ';')), "1;-2;3");

    // INT_MIN has no positive counterpart in an int, so a conversion that negates the value first
    // would go wrong here. The expected text comes from Sprintf.
    Array<int> extremes;
    extremes.Add(INT_MIN);
    extremes.Add(INT_MAX);
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(extremes, ',')), Bytes(Sprintf("%d,%d", INT_MIN, INT_MAX)));

    Array<short> shorts;
    shorts.Add(-32768);
    shorts.Add(7);
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(shorts, ',')), "-32768,7");

    // Chars are written as numbers and not as characters: 65 becomes "65", not "A".
    Array<char> chars;
    chars.Add(-1);
    chars.Add(65);
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(chars, ',')), "-1,65");

    Array<bool> flags;
    flags.Add(true);
    flags.Add(false);
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(flags, ',')), "1,0");

    // The empty text leaves two separators side by side, and the comma inside "b,c" is written as
    // it is. Three items thus produce a line with four fields.
    Array<String> texts;
    for (const char* t : {"a", "", "b,c"}) texts.Add(String(t));
    EXPECT_EQ(Bytes(Utils::ArrayToCSV(texts, ',')), "a,,b,c");
}

TEST(UtilsCSV, JoinedTextsAreNotQuoted) {
    // An item holding the separator comes back as two items.
    Array<String> texts;
    texts.Add(String("x,y"));
    Array<String> back;
    Utils::CSVToArray(Utils::ArrayToCSV(texts, ','), back, ',');
    EXPECT_EQ(Texts(back), (Strings{"x", "y"}));
}

// The round trip holds because no item contains the separator and the last item is not empty. An
// empty last item would be lost, since the splitter drops an empty field at the end.
TEST(UtilsCSV, SettingsArraysRoundTrip) {
    Array<String> names;
    for (const char* t : {"Audio.MusicVolume", "", "level 3", "x"}) names.Add(String(t));
    Array<String> names2;
    Utils::CSVToArray(Utils::ArrayToCSV(names, ','), names2, ',');
    EXPECT_EQ(Texts(names2), Texts(names));

    Array<int> values;
    for (int v : {0, -1, 250, INT_MIN, INT_MAX, 0}) values.Add(v);
    Array<int> values2;
    Utils::CSVToArray(Utils::ArrayToCSV(values, ','), values2, ',');
    EXPECT_EQ(Items(values2), Items(values));
}

TEST(UtilsCSV, SmartListTable) {
    struct Row {
        const char* text;
        Strings expected;
    };
    // Unlike CSVToArray, this splitter returns one empty item for an empty text and for a lone
    // separator. The other rows, such as "a,b," giving two items, follow the same rules as the
    // array form.
    const Row rows[] = {
        {"", {""}}, {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}}, {",", {""}}, {",a", {"", "a"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        PointerList<SmartPointer<String> > list;
        Utils::CSVToSmartList(String(r.text), list, ',');
        Strings got;
        for (int i = 0; i < list.mCount; ++i) {
            // Empty fields must still be real String objects, so a null pointer ends the test
            // before it is dereferenced below.
            ASSERT_FALSE(list[i].IsNull());
            // A count of 1 means that the list holds the sole reference to each item and that the
            // splitter kept none.
            EXPECT_EQ(list[i].UseCount(), 1);
            got.push_back(Bytes(*list[i]));
        }
        EXPECT_EQ(got, r.expected);
    }
}

// An empty list joins to a null String, as an empty array does. The empty middle item is written
// as nothing between two separators, and the separator used for joining need not be the one used
// for splitting.
TEST(UtilsCSV, SmartListJoin) {
    PointerList<SmartPointer<String> > list;
    EXPECT_TRUE(Utils::SmartListToCSV(list, ',').IsNull());
    Utils::CSVToSmartList(String("12,,40"), list, ',');
    EXPECT_EQ(Bytes(Utils::SmartListToCSV(list, ',')), "12,,40");
    EXPECT_EQ(Bytes(Utils::SmartListToCSV(list, '|')), "12||40");
}

// ---------------------------------------------------------------------------
// Option picks and number lists
// ---------------------------------------------------------------------------

TEST(UtilsPick, Table) {
    struct Row {
        const char* pick;
        bool caseSensitive;
        const char* options;
        int expected;
    };
    // An option yields the number in its brackets, or its position counted from 0 when it has no
    // brackets. A bracketed number does not shift later positions: "hard" after "medium[5]" is
    // still 2. The number may be negative, as in "-4[-4]". A pick that is not found yields the
    // fallback, which is 9 in this table.
    const Row rows[] = {
        {"medium", false, "easy|medium[5]|hard", 5},
        {"HARD", false, "easy|medium[5]|hard", 2},
        {"easy", false, "easy|medium[5]|hard", 0},
        {"x", false, "easy|medium[5]|hard", 9},
        {"low", false, "low[]|high", 0},
        {"b", false, "a||b", 9},  // the scan stops at the empty option
        {"HARD", true, "easy|medium[5]|hard", 9},
        {"hard", true, "easy|medium[5]|hard", 2},
        {"x", false, "[3]x|y", 3},  // the bracketed part may stand anywhere
        {"a", false, "", 9},
        {"-4", false, "a|-4[-4]", -4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.pick) + " in " + r.options);
        String pick(r.pick);
        // Whether case matters is a property of the pick String and not of the option list: "HARD"
        // finds "hard" only while this flag is false.
        pick.mCaseSensitive = r.caseSensitive;
        EXPECT_EQ(Utils::PickStringToInt(pick, String(r.options), 9), r.expected);
    }
}

TEST(UtilsNumberList, Table) {
    struct Row {
        const char* text;
        Ints expected;
    };
    // A range includes both ends, and one that runs downwards yields nothing. A missing high end
    // reads as 0, so "5-" is empty while "0-" yields the single value 0. The last row ends at
    // INT_MAX, where a loop that steps its counter once more before testing it would overflow.
    const Row rows[] = {
        {"1,3,5-9,-2", {1, 3, 5, 6, 7, 8, 9, -2}},
        {"2, 4-6", {2, 4, 5, 6}},
        {"9-5", {}},
        {"5-", {}},
        {"0-", {0}},
        {"", {}},
        {"1,,2", {1}},             // ends at the first empty token
        {"1, ,2", {1, 0, 2}},      // a blank token is trimmed and reads 0
        {"1,(2,3),4", {1, 0, 4}},  // no split inside parentheses
        {"-5--3", {-5}},           // a leading '-' is a sign
        {"3-5-9", {3, 4, 5}},      // the high end is the second part
        {"x", {0}},
        {"2147483646-2147483647", {2147483646, 2147483647}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Array<int> out;
        Utils::NumberStringToIntArray(String(r.text), out);
        EXPECT_EQ(Items(out), r.expected);
    }
}

// The cap counts the values added by one call, not the size of the array, so the -1 placed first
// comes on top of it. The range starts at 0, hence the last value is the cap minus 1, and the 5
// after the range is no longer added.
TEST(UtilsNumberList, HugeRangesAreCapped) {
    Array<int> out;
    out.Add(-1);
    Utils::NumberStringToIntArray(String("0-2147483647,5"), out);
    ASSERT_EQ(out.mSize, 1 + Utils::kMaxNumberListValues);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[out.mSize - 1], Utils::kMaxNumberListValues - 1);

    Array<short> shorts;
    // The cap spans the whole text: -2147483647 takes one place and the range fills what is left,
    // so the total is exactly the cap.
    Utils::NumberStringToShortArray(String("-2147483647,1-2147483647"), shorts);
    EXPECT_EQ(shorts.mSize, Utils::kMaxNumberListValues);
}

// 40000 does not fit a signed 16-bit value and becomes 40000 - 65536 = -25536. Values that fit
// come through unchanged.
TEST(UtilsNumberList, ShortFormKeepsTheLow16Bits) {
    Array<short> out;
    Utils::NumberStringToShortArray(String("40000,1-2,-1"), out);
    EXPECT_EQ(Items(out), (std::vector<short>{-25536, 1, 2, -1}));
}

TEST(UtilsNumberList, RandomPickTakesExactlyOneDraw) {
    gRandom.Seed(1234);
    // The copy starts in the same state as gRandom, so it foretells each draw. Its index is looked
    // up in the written-out list, because "4-6,10" expands to 4, 5, 6, 10 in that order.
    KespRandom model = gRandom;
    const int list[] = {4, 5, 6, 10};
    for (int i = 0; i < 20; ++i) {
        int expected = list[model.Get(4)];
        EXPECT_EQ(Utils::NumberStringToRandomInt(String("4-6,10")), expected);
    }
    // Equal bytes after twenty picks mean that both generators advanced by the same amount, so
    // each pick took one draw and no more.
    EXPECT_EQ(std::memcmp(&model, &gRandom, sizeof model), 0);

    // A list without values returns 0 and must leave the generator untouched; the comparison below
    // repeats the state check for both such lists.
    EXPECT_EQ(Utils::NumberStringToRandomInt(String("")), 0);
    EXPECT_EQ(Utils::NumberStringToRandomInt(String("9-1")), 0);
    EXPECT_EQ(std::memcmp(&model, &gRandom, sizeof model), 0);
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

namespace {

// Days from 1970-01-01 of a Gregorian date (era arithmetic; checked against
// Python's date.toordinal() for every day of 1600 to 2400).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // January and February are counted with the year before, so a year starts on 1 March and the
    // leap day is its last day. Month lengths before it then never depend on the year.
    y -= m <= 2;
    // Integer division truncates towards zero; subtracting 399 first makes it round down for
    // negative years too, which keeps yoe within 0 to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // The term with 153 gives the days before a month counted from March: 0 for March, 155 / 5 =
    // 31 for April, 308 / 5 = 61 for May.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2000-01-01, era is 4 and doe is 145635 + 99 - 3 + 306 = 146037, so the result is 584388
    // + 146037 - 719468 = 10957.
    return era * 146097 + doe - 719468;
}

// date(y, m, d).toordinal() + 365
int64_t OrdinalPlus365(int y, int m, int d) { return DaysFromCivil(y, m, d) + 719163 + 365; }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

TEST(UtilsDate, Examples) {
    EXPECT_EQ(Utils::DateToInt(1, 1, 2000), 730485);
    EXPECT_EQ(Utils::DateToInt(12, 31, 1999), 730484);
    // DateToInt takes month, day, year. The numbers for 28 February and 1 March 2000 differ by 2
    // because the leap day lies between them.
    EXPECT_EQ(Utils::DateToInt(2, 28, 2000), 730543);
    EXPECT_EQ(Utils::DateToInt(3, 1, 2000), 730545);
    // Python: date(y, m, d).toordinal() + 365
    EXPECT_EQ(Utils::DateToInt(1, 1, 1600), 584388);
    EXPECT_EQ(Utils::DateToInt(12, 31, 2400), 876947);
    EXPECT_EQ(Utils::DateToInt(2, 29, 2024), 739310);
    EXPECT_EQ(Utils::DateToInt(3, 1, 1900), 694020);
}

TEST(UtilsDate, EveryDayFrom1600To2400MatchesTheOrdinal) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int count = 0;
    // Starts from the day before the range, so that the step check also covers 1600-01-01.
    int previous = Utils::DateToInt(12, 31, 1599);
    for (int y = 1600; y <= 2400; ++y) {
        for (int m = 1; m <= 12; ++m) {
            int last = kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
            for (int d = 1; d <= last; ++d) {
                int value = Utils::DateToInt(m, d, y);
                // Checks the value against separate arithmetic, and the next line checks that it
                // is one more than the day before. Both are ASSERTs, so the first mismatch ends
                // the test instead of repeating for thousands of days.
                ASSERT_EQ(value, OrdinalPlus365(y, m, d)) << y << "-" << m << "-" << d;
                ASSERT_EQ(value, previous + 1) << y << "-" << m << "-" << d;
                previous = value;
                ++count;
            }
        }
    }
    // 801 years of 365 days make 292365, plus 195 leap days. This guards against loops that skip
    // days without notice.
    EXPECT_EQ(count, 292560);  // days from 1600-01-01 to 2400-12-31
}

TEST(UtilsDate, YearLengths) {
    struct Row {
        int year;
        int days;
    };
    // The years cover each branch of the leap rule: 2024 divides by 4, 1900 and 2100 divide by 100
    // but not by 400, 2000 and 2400 divide by 400, and 2023 does not divide by 4.
    const Row rows[] = {{2000, 366}, {2024, 366}, {1900, 365}, {2023, 365}, {2100, 365}, {2400, 366}};
    for (const Row& r : rows)
        EXPECT_EQ(Utils::DateToInt(1, 1, r.year + 1) - Utils::DateToInt(1, 1, r.year), r.days) << r.year;
}

TEST(UtilsDate, MonthsAbove13CountAs13) {
    // Month 13 adds all twelve month lengths: the January after.
    EXPECT_EQ(Utils::DateToInt(13, 1, 1999), Utils::DateToInt(1, 1, 2000));
    EXPECT_EQ(Utils::DateToInt(14, 1, 1999), Utils::DateToInt(13, 1, 1999));
    EXPECT_EQ(Utils::DateToInt(1000000, 1, 1999), Utils::DateToInt(13, 1, 1999));
    // Month 0 adds no month lengths and so falls on January, just as month 1 does.
    EXPECT_EQ(Utils::DateToInt(0, 1, 2000), Utils::DateToInt(1, 1, 2000));
}

// ---------------------------------------------------------------------------
// Hash and bits
// ---------------------------------------------------------------------------

TEST(UtilsHash, Table) {
    // Expected values from a Python model of the sums (signed words,
    // truncating remainders, last word zero-padded).
    struct Row {
        // A std::string carries its own length, which the rows with zero bytes need; a plain
        // literal would end at the first zero.
        std::string bytes;
        int64_t expected;
    };
    const Row rows[] = {
        {"abcd", 0x44894489},
        {"abcde", 0x897744ee},
        {"hello world", 0x453db36},
        {std::string("\xff\xff\xff\xff", 4), 0},
        {std::string("\0\0\0\x80\0\0\0\x80\0\0\0\x80", 12), -33097},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(Utils::Hash(r.bytes.data(), static_cast<int>(r.bytes.size())), r.expected);
    }
    // A length of 0 or less yields 1, whatever the pointer is. The null case shows that nothing is
    // read then.
    EXPECT_EQ(Utils::Hash("abcd", 0), 1);
    EXPECT_EQ(Utils::Hash("abcd", -4), 1);
    EXPECT_EQ(Utils::Hash(nullptr, 0), 1);
}

// The last word is filled up with zeros, so 5 bytes of "abcdeXYZ" hash like "abcde" followed by
// three zeros. With the full length of 8 the trailing letters do count and the hashes differ.
TEST(UtilsHash, BytesBeyondTheLengthDoNotCount) {
    const char padded[8] = {'a', 'b', 'c', 'd', 'e', 0, 0, 0};
    const char garbage[8] = {'a', 'b', 'c', 'd', 'e', 'X', 'Y', 'Z'};
    EXPECT_EQ(Utils::Hash(garbage, 5), Utils::Hash(padded, 8));
    EXPECT_NE(Utils::Hash(garbage, 8), Utils::Hash(padded, 8));
}

TEST(UtilsFnvHash, Table) {
    // Expected values from a Python model (per byte, unsigned: XOR, then
    // multiply modulo 2^64).
    struct Row {
        std::string bytes;
        uint64_t expected;
    };
    // The empty row yields the start value itself, since no byte is mixed in. The last row has
    // bytes above 0x7F, which would give another hash if they were sign-extended, and a zero byte
    // that must not end the input.
    const Row rows[] = {
        {"", 0x14650fb0739d0383ull},
        {"a", 0x44bd8ad473cd9906ull},
        {"hello world", 0xe1d7a701437f78f9ull},
        {std::string("\xff\0\x80", 3), 0x6ca1684f18398254ull},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(Utils::FnvHash(r.bytes.data(), r.bytes.size()), r.expected);
    }
}

// Passing the hash of the first piece as the third argument continues it. The cuts at 0 and at the
// full length make one piece empty, so hashing nothing must return the value passed in.
TEST(UtilsFnvHash, BytesInPiecesHashAsTheWhole) {
    const std::string whole = "hello world";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const uint64_t first = Utils::FnvHash(whole.data(), cut);
        EXPECT_EQ(Utils::FnvHash(whole.data() + cut, whole.size() - cut, first),
                  Utils::FnvHash(whole.data(), whole.size()));
    }
}

TEST(UtilsBits, Table) {
    struct Row {
        unsigned value;
        int shift;
        int lengthOf8;
    };
    // The shift is the index of the lowest set bit, and -1 when no bit is set: 12 is binary 1100,
    // which gives 2. The length is 8 minus the number of set bits, so 12 gives 6. It is not
    // limited at 0: 32 set bits give 8 - 32 = -24.
    const Row rows[] = {
        {8, 3, 7}, {1, 0, 7}, {12, 2, 6}, {0xF0, 4, 4}, {0x80000000u, 31, 7}, {0xFFFFFFFFu, 0, -24}, {0, -1, 8},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Utils::GetBitShift(r.value), r.shift) << r.value;
        EXPECT_EQ(Utils::GetBitLength(r.value, 8), r.lengthOf8) << r.value;
    }
}

// ---------------------------------------------------------------------------
// Pulses
// ---------------------------------------------------------------------------

class UtilsPulse : public ::testing::Test {
protected:
    // Runs before each pulse test, so gMath.Go() has been called by the time the sine-shaped
    // values are taken.
    void SetUp() override { gMath.Go(); }
};

TEST_F(UtilsPulse, Flicker) {
    // With 10 and 10 the first ten updates are quiet and the next ten form half a sine wave. At 15
    // the wave is halfway, at its peak of 1; at 11 it is sin(pi / 10) = 0.309017, and at 19 the
    // same on the way down. The cycle lasts 20 updates, so 35 equals 15.
    for (int t = 0; t <= 10; ++t) EXPECT_EQ(Utils::GetFlicker(10, 10, t), 0.0f) << t;
    EXPECT_EQ(Utils::GetFlicker(10, 10, 15), 1.0f);
    EXPECT_EQ(Utils::GetFlicker(10, 10, 35), 1.0f);
    EXPECT_NEAR(Utils::GetFlicker(10, 10, 11), 0.309017f, 1e-6f);
    EXPECT_NEAR(Utils::GetFlicker(10, 10, 19), 0.309017f, 1e-6f);
    EXPECT_EQ(Utils::GetFlicker(10, 10, 20), 0.0f);
    // Both lengths are 0, so there is no cycle to divide by; the result is 0.
    EXPECT_EQ(Utils::GetFlicker(0, 0, 5), 0.0f);
}

TEST_F(UtilsPulse, FlickerNowReadsTheUpdateCount) {
    UtilsHost host;
    // Declared after host, so it is destroyed first and the host outlives its registration.
    ScopedHost scope(&host);
    host.updates = 15;
    EXPECT_EQ(Utils::GetFlicker(10, 10), 1.0f);
    host.updates = 3;
    EXPECT_EQ(Utils::GetFlicker(10, 10, -1), 0.0f);
}

TEST_F(UtilsPulse, Glint) {
    // Here the pulse fills the last 10 updates of each period of 100: quiet up to 90, peak at 95
    // and back to 0 at 100. Time 195 is 95 in the second period. A period of 0 yields 0.
    for (int t = 0; t <= 90; ++t) EXPECT_EQ(GetGlint(t, 100, 10), 0.0f) << t;
    EXPECT_EQ(GetGlint(95, 100, 10), 1.0f);
    EXPECT_NEAR(GetGlint(91, 100, 10), 0.309017f, 1e-6f);
    EXPECT_EQ(GetGlint(100, 100, 10), 0.0f);
    EXPECT_EQ(GetGlint(195, 100, 10), 1.0f);
    EXPECT_EQ(GetGlint(5, 0, 10), 0.0f);
}

// ---------------------------------------------------------------------------
// Image seam and mask writer
// ---------------------------------------------------------------------------

TEST(ImageSeam, PixelsAndTheNullPixel) {
    Image image(3, 2);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    // Pixels lie row by row without gaps: one step in x moves the pointer by 1, and one step in y
    // moves it by the width, here 3.
    EXPECT_EQ(image.GetPixelPtr(1, 0) - image.GetPixelPtr(0, 0), 1);
    EXPECT_EQ(image.GetPixelPtr(0, 1) - image.GetPixelPtr(0, 0), 3);
    // Coordinates outside the image give the address of the shared gNullPixel and not null. The
    // pairs cover each of the four sides and the extreme int values.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT_MIN, INT_MAX}};
    for (auto [x, y] : outside) EXPECT_EQ(image.GetPixelPtr(x, y), &gNullPixel) << x << "," << y;

    Image empty(0, 5);
    EXPECT_EQ(empty.mWidth, 0);
    EXPECT_EQ(empty.GetPixelPtr(0, 0), &gNullPixel);
    // 65536 * 65536 is 2^32, which a 32-bit count cannot hold. Such an image is left without
    // pixels, with a width of 0.
    Image huge(65536, 65536);
    EXPECT_EQ(huge.mWidth, 0);
}

TEST(ImageMask, WritesTransparentPixelsColumnByColumn) {
    UtilsHost host;
    ScopedHost scope(&host);

    Image image(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) image.GetPixelPtr(x, y)->mA = 255;
    // One transparent pixel among opaque ones; pixels with alpha 255 produce no line, so the
    // output is the header and this single assignment.
    image.GetPixelPtr(1, 0)->mA = 0;
    Utils::ImageToMask(image, String("sandbox://mask.txt"));
    EXPECT_EQ(host.files["sandbox://mask.txt"], "Image* aImagePtr;\r\naImagePtr->GetPixelPtr(1,0)->mA=0;\r\n");

    Image tall(2, 3);  // every alpha starts at 0
    // Alpha 255 leaves this pixel out, while 128 below is written with its own value, so partly
    // transparent pixels are listed as well. The lines run down column 0 first and then column 1.
    tall.GetPixelPtr(0, 1)->mA = 255;
    tall.GetPixelPtr(1, 2)->mA = 128;
    Utils::ImageToMask(tall, String("sandbox://tall.txt"));
    EXPECT_EQ(host.files["sandbox://tall.txt"],
              "Image* aImagePtr;\r\n"
              "aImagePtr->GetPixelPtr(0,0)->mA=0;\r\n"
              "aImagePtr->GetPixelPtr(0,2)->mA=0;\r\n"
              "aImagePtr->GetPixelPtr(1,0)->mA=0;\r\n"
              "aImagePtr->GetPixelPtr(1,1)->mA=0;\r\n"
              "aImagePtr->GetPixelPtr(1,2)->mA=128;\r\n");

    // An image without pixels still writes the file, with just the declaration line.
    Image none;
    Utils::ImageToMask(none, String("sandbox://none.txt"));
    EXPECT_EQ(host.files["sandbox://none.txt"], "Image* aImagePtr;\r\n");
}
