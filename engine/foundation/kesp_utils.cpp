// Utils for text, number lists and dates, checksums, bits and pulses.

#include "engine/foundation/kesp_utils.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/image_seam.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"

namespace {

// True when the token cursor is unset or at or past the end of the text.
bool CursorAtEnd(const String& s) {
    if (!s.mCursor || !s.mData) return true;
    // The distance is taken on integer addresses, since subtracting pointers that do not share one
    // array is undefined. A cursor exactly mLength bytes in counts as the end.
    auto offset =
        static_cast<long long>(reinterpret_cast<std::uintptr_t>(s.mCursor) - reinterpret_cast<std::uintptr_t>(s.mData));
    return offset >= s.mLength;
}

// The fields of text: the first one is dropped when it is empty and ends the
// text; a trailing separator adds nothing.
std::vector<String> SplitFields(String& text, char separator, bool code, bool keepFirst) {
    // Reading moves the cursor inside text, so the first token has to be fetched before next() is
    // used, and both must use the same reader, code or plain.
    std::vector<String> fields;
    auto next = [&]() { return code ? text.GetNextCodeToken(separator) : text.GetNextToken(separator); };
    String token = code ? text.GetCodeToken(separator) : text.GetToken(separator);
    if (!keepFirst && token.mLength == 0 && CursorAtEnd(text)) return fields;
    for (;;) {
        // The token is stored before the next one is fetched, so an empty token that also ends the
        // text is the one left out. An empty token alone does not stop the loop: "a,,b" keeps its
        // middle field.
        fields.push_back(token);
        token = next();
        if (token.mLength == 0 && CursorAtEnd(text)) break;
    }
    return fields;
}

// Appends items in one growth of the exact-size storage (a locked or wrapping
// array takes them one by one, as Add would).
template <class T, class U>
void AppendAll(Array<T>& out, const std::vector<U>& items) {
    if (items.empty()) return;
    if (out.mFlags & (kArrayLocked | kArrayWrap)) {
        for (const U& item : items) out.Add(static_cast<T>(item));
        return;
    }
    // Read before the growth, so the new items land behind the old ones: with 3 held and 2 to
    // append, they go to 3 and 4.
    int base = out.mSize;
    out.GuaranteeSize(base + static_cast<int>(items.size()), false);
    for (std::size_t i = 0; i < items.size(); ++i) out.mData[base + static_cast<int>(i)] = static_cast<T>(items[i]);
}

// An empty text gives no value at all, while an empty field inside a text gives 0: "4,,7" becomes
// 4, 0, 7.
std::vector<int> FieldValues(String& text, char separator) {
    std::vector<String> fields = SplitFields(text, separator, false, false);
    std::vector<int> values;
    values.reserve(fields.size());
    for (const String& field : fields) values.push_back(kesp_detail::TextToInt(field.mData));
    return values;
}

// to_chars writes no terminator, so the end comes from result.ptr. The longest 32-bit value,
// -2147483648, takes 11 of the 16 characters.
void AppendNumber(std::string& out, int value) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Items are widened to int first, so a char holding 'A' is written as 65 and not as a letter. With
// separator 0 the digits run together: 1 and 2 give "12".
template <class T>
String JoinNumbers(Array<T>& items, char separator) {
    if (items.mSize <= 0) return String();
    std::string text;
    for (int i = 0; i < items.mSize; ++i) {
        if (i > 0 && separator != 0) text += separator;
        AppendNumber(text, static_cast<int>(items.mData[i]));
    }
    String result;
    result.SetBytes(text.data(), static_cast<int>(text.size()));
    return result;
}

// The first item shared, then the separator and each further item as += adds them.
template <class Get>
String JoinStrings(int count, Get item, char separator) {
    if (count <= 0) return String();
    // Starting from a copy of the first item lets a single-item list return without any append.
    String result = item(0);
    std::string tail;
    for (int i = 1; i < count; ++i) {
        // The separator goes in before the item is looked at, so an empty or null text still keeps
        // its place: "a", "" and "b" give "a,,b".
        if (separator != 0) tail += separator;
        const String& s = item(i);
        if (s.mData && s.mData[0] != 0) tail.append(s.mData, static_cast<std::size_t>(s.mLength));
    }
    if (!tail.empty()) result.AppendBytes(tail.data(), static_cast<int>(tail.size()));
    return result;
}

// The numbers of a list such as "1,3,5-9,-2", at most kMaxNumberListValues.
std::vector<int> ReadNumberList(String& text) {
    std::vector<int> values;
    const std::size_t cap = Utils::kMaxNumberListValues;
    // The list ends at the first token of length 0 or when the cap is reached, whichever comes
    // first.
    for (String token = text.GetToken(','); token.mLength > 0 && values.size() < cap; token = text.CGetNextToken(',')) {
        if (static_cast<signed char>(token.mData[0]) <= 32) token.RemoveLeadingSpaces();
        // A leading '-' is a sign, so "-2" is one number and "5-9" a range. The length is tested
        // again because removing spaces may have emptied the token.
        bool range = token.mLength > 0 && token.mData[0] != '-' &&
                     std::memchr(token.mData, '-', static_cast<std::size_t>(token.mLength)) != nullptr;
        if (!range) {
            values.push_back(kesp_detail::TextToInt(token.mData));
            continue;
        }
        // The token is split with its own cursor, which leaves the cursor of text alone. GetToken
        // has to run first, as GetNextToken goes on from it. "5-9" gives low 5 and high 9, so five
        // values; "9-5" gives none.
        int low = kesp_detail::TextToInt(token.GetToken('-').mData);
        int high = kesp_detail::TextToInt(token.GetNextToken('-').mData);
        for (int64_t v = low; v <= high && values.size() < cap; ++v) values.push_back(static_cast<int>(v));
    }
    return values;
}

// Half a sine wave: sin(((k / span) * 180) * pi / 180).
float Pulse(int64_t k, int64_t span) {
    // k running from 0 to span sweeps 0 to 180 degrees: k 5 of span 10 is 90 degrees and gives the
    // peak of 1. Each step rounds to float, so merging or reordering them can change the last
    // bits.
    float angle = static_cast<float>(k) / static_cast<float>(span);
    angle = angle * 180.0f;
    angle = angle * gMath.mPi;
    angle = angle / 180.0f;
    return cr_sinf(angle);
}

}  // namespace

namespace Utils {

void CSVToArray(String text, Array<String>& out, char separator) {
    AppendAll(out, SplitFields(text, separator, true, false));
}

void CSVToArray(String text, Array<int>& out, char separator) { AppendAll(out, FieldValues(text, separator)); }

void CSVToArray(String text, Array<char>& out, char separator) {
    std::vector<int> values = FieldValues(text, separator);
    std::vector<char> low;
    low.reserve(values.size());
    // The mask works on the unsigned value, so negative numbers are cut the same way: 300 becomes
    // 44 and -1 becomes 0xFF.
    for (int v : values) low.push_back(static_cast<char>(static_cast<unsigned>(v) & 0xFFu));
    AppendAll(out, low);
}

void CSVToArray(String text, Array<bool>& out, char separator) {
    std::vector<int> values = FieldValues(text, separator);
    // char is used because std::vector<bool> packs its items into bits and hands out proxies;
    // AppendAll casts each item back to bool.
    std::vector<char> truth;
    truth.reserve(values.size());
    for (int v : values) truth.push_back(v != 0);
    AppendAll(out, truth);
}

String ArrayToCSV(Array<String>& items, char separator) {
    // The lambda spells out its reference return type; a deduced one would be a plain String and
    // copy every item.
    return JoinStrings(
        items.mSize, [&](int i) -> const String& { return items.mData[i]; }, separator);
}

String ArrayToCSV(Array<int>& items, char separator) { return JoinNumbers(items, separator); }
String ArrayToCSV(Array<short>& items, char separator) { return JoinNumbers(items, separator); }
String ArrayToCSV(Array<char>& items, char separator) { return JoinNumbers(items, separator); }
String ArrayToCSV(Array<bool>& items, char separator) { return JoinNumbers(items, separator); }

void CSVToSmartList(String text, PointerList<SmartPointer<String> >& out, char separator) {
    for (const String& field : SplitFields(text, separator, false, true))
        out += SmartPointer<String>(new String(field));
}

String SmartListToCSV(PointerList<SmartPointer<String> >& list, char separator) {
    // Stands in for null entries. It is static because the lambda returns a reference, which has
    // to outlive the call. A null entry therefore joins as an empty field and later items keep
    // their positions.
    static const String kNone;
    return JoinStrings(
        list.mCount,
        [&](int i) -> const String& {
            const SmartPointer<String>& item = list[i];
            return item.IsNull() ? kNone : *item;
        },
        separator);
}

int PickStringToInt(const String& pick, String options, int fallback) {
    int count = 0;
    // count is raised in the loop header, so options skipped by continue are counted too and count
    // stays the position of the current option.
    for (String option = options.GetToken('|'); option.mLength > 0; option = options.GetNextToken('|'), ++count) {
        // The bracket part is taken out before comparing, so pick is matched against the bare
        // name. For "easy|medium[5]|hard", "medium" finds "[5]", skips one character, reads 3 - 2
        // = 1 character and returns 5; "hard" has no bracket and returns its position, 2.
        String bracket = option.GetBracedToken('[', ']', true);
        option.Delete(bracket.mData);
        if (pick != option) continue;  // exact when pick is case-sensitive
        if (bracket.mLength > 0) return kesp_detail::TextToInt(bracket.mData + 1, bracket.mLength - 2);
        return count;
    }
    return fallback;
}

void NumberStringToIntArray(String text, Array<int>& out) { AppendAll(out, ReadNumberList(text)); }

void NumberStringToShortArray(String text, Array<short>& out) {
    std::vector<int> values = ReadNumberList(text);
    std::vector<short> low;
    low.reserve(values.size());
    // Only the low 16 bits survive: 70000 becomes 4464 and 65535 becomes -1.
    for (int v : values) low.push_back(static_cast<short>(static_cast<unsigned>(v) & 0xFFFFu));
    AppendAll(out, low);
}

int NumberStringToRandomInt(String text) {
    Array<int> numbers;
    NumberStringToIntArray(text, numbers);
    if (numbers.mSize == 0) return 0;
    // The draw is over positions, so a number listed twice holds two of them.
    return numbers[gRandom.Get(numbers.mSize)];
}

int DateToInt(int month, int day, int year) {
    static constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t days = static_cast<int64_t>(day) + 365 * static_cast<int64_t>(year);
    // Only the months before the given one are added, so 13 covers all twelve. A month below 1
    // adds none and counts as January.
    int last = month > 13 ? 13 : month;
    for (int m = 1; m < last; ++m) days += kMonthLength[m - 1];
    // January and February come before the leap day, so they count leap years up to the year
    // before. For (1, 1, 2000): 1 + 730000, then 1999 gives 499 - 19 + 4 = 484, in total 730485.
    int64_t y = month < 3 ? static_cast<int64_t>(year) - 1 : year;
    days += y / 4 - y / 100 + y / 400;
    return static_cast<int>(days);
}

int64_t Hash(const void* data, int length) {
    if (length <= 0) return 1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    int64_t s1 = 1;
    int64_t s2 = 0;
    for (int at = 0; at < length; at += 4) {
        unsigned char word[4] = {0, 0, 0, 0};
        std::memcpy(word, bytes + at, static_cast<std::size_t>(length - at < 4 ? length - at : 4));
        // The word is put together by shifts, so the byte order of the machine does not matter. A
        // top byte of 0x80 or more makes it negative, and % keeps the sign, so s1 and s2 can be
        // negative as well; changing these types changes the result.
        auto w = static_cast<int32_t>(static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                                      static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24);
        s1 = (s1 + w) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    // The bytes 1, 0, 0, 0 give s1 = 2 and s2 = 2, so the result is 2 + 2 * 65536 = 131074.
    return static_cast<int64_t>(static_cast<uint64_t>(s1) | (static_cast<uint64_t>(s2) << 16));
}

int GetBitShift(unsigned value) {
    for (int bit = 0; bit < 32; ++bit)
        if (value & (1u << bit)) return bit;
    return -1;
}

int GetBitLength(unsigned value, int count) {
    // Each round clears the lowest set bit, so the loop runs once per set bit: value 11 (binary
    // 1011) with count 8 gives 5. The result goes negative when count is below the number of set
    // bits.
    while (value) {
        value &= value - 1;
        --count;
    }
    return count;
}

float GetFlicker(int wait, int flash, int tick) {
    if (tick == -1) tick = Host().AppUpdateCount();
    // Summed in 64 bits, as two large ints could overflow. With wait 10 and flash 4 the cycle is
    // 14: remainders 0 to 10 give 0, and 11, 12, 13 give the sine at 45, 90 and 135 degrees.
    int64_t cycle = static_cast<int64_t>(wait) + flash;
    if (cycle == 0) return 0.0f;
    int64_t p = tick % cycle;
    if (p > wait) return Pulse(p - wait, flash);
    return 0.0f;
}

void ImageToMask(Image& image, String fileName) {
    IOBuffer buffer;
    buffer.WriteLine("Image* aImagePtr;");
    for (int x = 0; x < image.mWidth; ++x) {
        for (int y = 0; y < image.mHeight; ++y) {
            int alpha = image.GetPixelPtr(x, y)->mA;
            // Opaque pixels get no line, so the written code restores the mask only on an image
            // whose alpha is 255 to begin with.
            if (alpha != 255) buffer.WriteLine(Sprintf("aImagePtr->GetPixelPtr(%d,%d)->mA=%d;", x, y, alpha));
        }
    }
    buffer.CommitFile(fileName.c());
}

}  // namespace Utils

float GetGlint(int tick, int period, int length) {
    if (period == 0) return 0.0f;
    int64_t p = tick % static_cast<int64_t>(period);
    // With period 100 and length 20 the pulse starts after 80 and peaks at 90. A length above the
    // period makes start negative, so the pulse is entered partway: period 10 and length 20 begin
    // at the peak. Here tick -1 has no special meaning.
    int64_t start = static_cast<int64_t>(period) - length;
    if (p > start) return Pulse(p - start, length);
    return 0.0f;
}
