// The engine printf and the number texts. See kesp_sprintf.h for the rules
// and for the engine decisions on inputs the original rules left unsafe.
//
// The converted pieces are written straight into one local builder (inline
// storage, grown on the heap for long texts) instead of short-lived heap
// Strings; the result is still allocated once, at its exact length. No state
// is kept between calls and no buffer is shared between threads.

#include "engine/foundation/kesp_sprintf.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/host.h"

using namespace KespFormat;

namespace {

// Longest integer piece: width and precision are at most 255, so the digit
// field, sign, prefix and commas stay well below this.
constexpr int kIntegerPieceMax = 320;
// Longest fixed-point piece: up to 309 integer digits of a double, '-', '.'
// and 8 decimals.
constexpr int kFixedPieceMax = 340;
// Lies below INT_MAX, so the byte count always fits the int that Size returns.
constexpr int kTextLimit = 0x7FFFFFF0;

// Growable byte builder with inline storage.
class TextBuilder {
public:
    TextBuilder() = default;
    // mBuf pointing at mLocal means the inline storage is still in use and there is nothing to
    // free.
    ~TextBuilder() {
        if (mBuf != mLocal) delete[] mBuf;
    }
    // A copied mBuf would point into the other object's mLocal or be deleted twice.
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    // A piece that would pass kTextLimit is dropped whole, not cut; the builder stays valid, and a
    // shorter piece may still fit later.
    void Append(const char* bytes, std::size_t n) {
        if (n == 0 || !Reserve(n)) return;
        std::memcpy(mBuf + mLen, bytes, n);
        mLen += n;
    }
    void Append(char c) { Append(&c, 1); }
    void AppendRepeat(char c, std::size_t n) {
        if (n == 0 || !Reserve(n)) return;
        std::memset(mBuf + mLen, c, n);
        mLen += n;
    }
    const char* Data() const { return mBuf; }
    int Size() const { return static_cast<int>(mLen); }

private:
    // Doubles the capacity until the bytes fit: with 200 bytes held and 400 to add, 512 is too
    // small, so 1024 is taken. No member changes before new has succeeded, and the old block is
    // released only after its bytes are copied.
    bool Reserve(std::size_t n) {
        if (mLen + n > static_cast<std::size_t>(kTextLimit)) return false;  // no String is that long
        if (mLen + n <= mCap) return true;
        std::size_t cap = mCap * 2;
        while (cap < mLen + n) cap *= 2;
        char* grown = new char[cap];
        std::memcpy(grown, mBuf, mLen);
        if (mBuf != mLocal) delete[] mBuf;
        mBuf = grown;
        mCap = cap;
        return true;
    }

    char mLocal[256];
    char* mBuf = mLocal;
    std::size_t mLen = 0;
    std::size_t mCap = sizeof mLocal;
};

// One digit for each value below 36, the largest base FormatInteger accepts.
constexpr char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes the decimal digits of v; returns the count.
int WriteUnsigned(char* out, unsigned long long v) {
    // The largest 64-bit value has 20 digits. The do loop runs at least once, so 0 gives "0"
    // rather than nothing.
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

// The integer text of String::ParseLong. out holds kIntegerPieceMax bytes.
int FormatInteger(char* out, long long value, unsigned word) {
    const int width = static_cast<int>((word & kWidthMask) >> kWidthShift);
    const int precision = static_cast<int>((word & kPrecisionMask) >> kPrecisionShift);
    unsigned baseField = (word & kBaseMask) >> kBaseShift;
    // A base field outside 2 .. 36, such as the 0 of an all-zero word, means decimal. Left
    // alignment cancels zero padding, because zeros behind the digits would change the number.
    const unsigned base = (baseField >= 2 && baseField <= 36) ? baseField : 10;
    const bool left = (word & kLeft) != 0;
    const bool zero = (word & kZeroPad) != 0 && !left;

    // Sign and magnitude (computed unsigned: -LLONG_MIN is no overflow).
    char sign = 0;
    // Without kSigned the bits are taken as they are, so -1 prints as 4294967295 once cut to 32
    // bits below.
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (word & kSigned) {
        if (value < 0)
            sign = '-', magnitude = 0ull - magnitude;
        else if (word & kPlus)
            sign = '+';
        else if (word & kBlank)
            sign = ' ';
    }

    // Digits of the low 32 bits, least significant first.
    const char* set = (word & kLower) ? kLowerDigits : kUpperDigits;
    std::uint32_t m = static_cast<std::uint32_t>(magnitude);
    // Base 2 needs the most room, 32 digits.
    char digits[40];
    int n = 0;
    do {
        digits[n++] = set[m % base];
        m /= base;
    } while (m);

    const char* prefix = "";
    if (word & kAlternate) {
        if (base == 16)
            prefix = "0x";
        else if (base == 8)
            prefix = "0";
    }
    const int prefixLength = static_cast<int>(std::strlen(prefix));
    // Grouping gives way to zero padding and to a precision above the digit count, so no comma
    // lands among filler zeros. 1234567 has n = 7 and takes (7 - 1) / 3 = 2 commas.
    const bool group = (word & kGrouping) && base == 10 && n >= 4 && n >= precision && !zero;
    const int commas = group ? (n - 1) / 3 : 0;
    const int field = n > precision ? n : precision;
    // What is left of the width once everything else is placed: -1234 with grouping in width 8
    // leaves 8 - 1 - 0 - 4 - 1 = 2. It is negative when the text is already wider, and then
    // nothing is cut.
    const int padding = width - (sign ? 1 : 0) - prefixLength - field - commas;

    int at = 0;
    if (padding > 0 && !left && !zero) {
        std::memset(out + at, ' ', padding);
        at += padding;
    }
    if (sign) out[at++] = sign;
    std::memcpy(out + at, prefix, prefixLength);
    at += prefixLength;
    // Zeros go between the prefix and the digits, while spaces went before the sign: "%#08x"
    // prints 255 as 0x0000ff.
    if (padding > 0 && zero) {
        std::memset(out + at, '0', padding);
        at += padding;
    }
    // Precision is a minimum digit count: 42 with precision 5 becomes 00042.
    for (int i = n; i < field; ++i) out[at++] = '0';
    // i is also the number of digits still to come, so a comma belongs wherever it is a multiple
    // of three: in 1234 after the 1, at i = 3.
    for (int i = n - 1; i >= 0; --i) {
        out[at++] = digits[i];
        if (group && i > 0 && i % 3 == 0) out[at++] = ',';
    }
    if (padding > 0 && left) {
        std::memset(out + at, ' ', padding);
        at += padding;
    }
    return at;
}

// The fixed-point text of String::ParseDouble. out holds kFixedPieceMax bytes.
int FormatFixed(char* out, double x, unsigned word) {
    // The width and the padding flags are not read in this function, so none of its texts is
    // padded.
    if (std::isnan(x)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(x)) {
        if (x < 0) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    static constexpr std::int32_t kPow10[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
    int p = (word & kHasPrecision) ? static_cast<int>((word & kPrecisionMask) >> kPrecisionShift) : 6;
    if (p > 8) p = 8;  // engine decision: the 32-bit scale 10^(p+1) holds up to 8 decimals

    int at = 0;
    if (x < 0) out[at++] = '-';  // also for "-0"; negative zero is not below 0
    const double a = std::fabs(x);

    std::int64_t rounded = 0;
    if (a < 9007199254740992.0) {  // 2^53: the whole part fits and the fraction is exact
        std::uint64_t whole = static_cast<std::uint64_t>(a);
        double fraction = a - static_cast<double>(whole);
        const float scale = static_cast<float>(kPow10[p + 1]);
        // Keeps one digit more than wanted, cuts off the rest and rounds half up on that digit.
        // For 1.75 with p = 1 the scale is 100, t is 75 and rounded is 7 + 1 = 8, giving 1.8.
        std::int64_t t = static_cast<std::int64_t>(fraction * static_cast<double>(scale));
        rounded = t / 10 + (t % 10 >= 5 ? 1 : 0);
        // Rounding can fill up the decimals and must then carry: 1.96875 with p = 1 gives t = 96
        // and rounded = 10, so the whole part becomes 2 and the decimals 0.
        if (rounded >= kPow10[p]) {
            whole += 1;
            rounded = 0;
        }
        at += WriteUnsigned(out + at, whole);
    } else {
        // Every double from 2^53 on is an integer: its exact digits, no fraction.
        auto r = std::to_chars(out + at, out + kFixedPieceMax, a, std::chars_format::fixed, 0);
        at = static_cast<int>(r.ptr - out);
    }
    // Decimals that are all zero are left out unless kKeepDecimals is set, so 3.0 becomes 3. Other
    // trailing zeros stay: 3.5 with p = 2 is 3.50.
    if (rounded == 0 && !(word & kKeepDecimals)) return at;
    out[at++] = '.';
    // Filling from the right supplies leading zeros: rounded = 5 with p = 2 writes 05.
    for (int i = p - 1; i >= 0; --i) {
        out[at + i] = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    }
    return at + p;
}

// The text conversion of String::ParseChar, appended to b.
void AppendPaddedText(TextBuilder& b, const char* text, unsigned word) {
    // Null and empty text add nothing, not even the padding a width asks for.
    if (!text || !*text) return;
    const std::size_t length = std::strlen(text);
    const std::size_t width = (word & kWidthMask) >> kWidthShift;
    // Width can only widen; longer text goes in whole, and the precision is not consulted.
    const std::size_t padding = width > length ? width - length : 0;
    if (!(word & kLeft)) b.AppendRepeat(' ', padding);
    b.Append(text, length);
    if (word & kLeft) b.AppendRepeat(' ', padding);
}

unsigned WithBase(unsigned word, unsigned base) { return (word & ~kBaseMask) | (base << kBaseShift); }
// Only the low eight bits of n are kept, so a width of 300 becomes 300 - 256 = 44 and cannot spill
// into neighbouring fields.
unsigned WithWidth(unsigned word, unsigned n) { return (word & ~kWidthMask) | ((n & 0xFF) << kWidthShift); }
unsigned WithPrecision(unsigned word, unsigned n) { return (word & ~kPrecisionMask) | ((n & 0xFF) << kPrecisionShift); }

void AppendInteger(TextBuilder& b, long long value, unsigned word) {
    char piece[kIntegerPieceMax];
    b.Append(piece, static_cast<std::size_t>(FormatInteger(piece, value, word)));
}

// Reads one specifier at the '%' at `at`, appends its piece to b, and returns
// the number of format characters that belong to it ('%' included).
int ProcessSpecifierInto(TextBuilder& b, const char* at, FormatArgs& args) {
    // Modifiers change word and go round the loop again, in whatever order they come. A conversion
    // letter takes its argument, appends the piece and returns.
    unsigned word = kDefault;
    int i = 1;
    for (;;) {
        const char c = at[i];
        switch (c) {
            case '-':
                word |= kLeft;
                ++i;
                continue;
            case '+':
                word |= kPlus;
                ++i;
                continue;
            case ' ':
                word |= kBlank;
                ++i;
                continue;
            case '#':
                word |= kAlternate;
                ++i;
                continue;
            case ',':
                word |= kGrouping;
                ++i;
                continue;
            // These are modifiers, not conversions, so a letter must still follow: "%ud" prints -1
            // as 4294967295.
            case 'u':
            case '^':
                word &= ~kSigned;
                ++i;
                continue;
            // From the dot on, digits and '*' set the precision instead of the width. A '-'
            // straight after it keeps zero decimals: "%.-2f" prints 3.0 as 3.00.
            case '.':
                word |= kHasPrecision;
                ++i;
                if (at[i] == '-') {
                    word |= kKeepDecimals;
                    ++i;
                }
                continue;
            // Read before the value being converted, so the width or precision must stand ahead of
            // it in the argument list.
            case '*': {
                unsigned n = static_cast<unsigned>(args.NextInt());
                word = (word & kHasPrecision) ? WithPrecision(word, n) : WithWidth(word, n);
                ++i;
                continue;
            }
            // A 0 is the zero-padding flag except right after the dot, where it starts the
            // precision: "%08d" fills to width 8 with zeros, "%.0f" asks for no decimals. The 0 in
            // "%10d" does not get here, as the digit loop below takes it together with the 1.
            case '0':
                if (at[i - 1] != '.') {
                    word |= kZeroPad;
                    ++i;
                    continue;
                }
                [[fallthrough]];
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                // Wrapping arithmetic keeps the low eight bits exact.
                std::uint32_t n = 0;
                while (at[i] >= '0' && at[i] <= '9') n = n * 10u + static_cast<std::uint32_t>(at[i++] - '0');
                word = (word & kHasPrecision) ? WithPrecision(word, n) : WithWidth(word, n);
                continue;
            }

            case 'd':
            case 'i':
            case 'D':
            case 'I':
                AppendInteger(b, args.NextInt(), word);
                return i + 1;
            case 'x':
                AppendInteger(b, args.NextInt(), WithBase(word, 16) | kLower);
                return i + 1;
            case 'X':
                AppendInteger(b, args.NextInt(), WithBase(word, 16) & ~kLower);
                return i + 1;
            case 'o':
            case 'O':
                AppendInteger(b, args.NextInt(), WithBase(word, 8));
                return i + 1;
            case 'b':
            case 'B':
                AppendInteger(b, args.NextInt(), WithBase(word, 2));
                return i + 1;
            case 'p':
            case 'P':
                AppendInteger(b, static_cast<long long>(args.NextPointer32()), WithBase(word, 16) & ~kSigned & ~kLower);
                return i + 1;
            case 'c':
            case 'C':
                // The byte goes in as it is: width and flags have no effect, and a 0 argument
                // still adds one byte to the length.
                b.Append(static_cast<char>(args.NextInt()));
                return i + 1;
            case 's':
            case 'S':
                AppendPaddedText(b, args.NextText(), word);
                return i + 1;
            case 'e':
            case 'f':
            case 'g':
            case 'E':
            case 'F':
            case 'G': {
                char piece[kFixedPieceMax];
                b.Append(piece, static_cast<std::size_t>(FormatFixed(piece, args.NextDouble(), word)));
                return i + 1;
            }
            case 'l':
            case 'L':
                if (at[i + 1] == 'l') {
                    // "%llX": an unsigned 64-bit decimal, no width, precision or flags.
                    char piece[24];
                    b.Append(piece, static_cast<std::size_t>(
                                        WriteUnsigned(piece, static_cast<unsigned long long>(args.NextInt64()))));
                    // The character after "ll" belongs to the specifier whatever it is, so "%lld"
                    // counts 4. If the format ends there, the count stops short of the terminator,
                    // which FormatInto must still find.
                    return at[i + 2] ? i + 3 : i + 2;
                }
                // A single 'l' is a conversion by itself, so the character after it is plain text.
                // It takes a 64-bit argument, of which FormatInteger prints the low 32 bits.
                AppendInteger(b, args.NextInt64(), word);
                return i + 1;

            default:
                // No conversion letter (also the end of the format): the
                // specifier ends before this character, which stays text.
                return i;
        }
    }
}

// Alternates between copying plain text and handing each '%' to ProcessSpecifierInto. A literal
// percent sign has to be doubled: in "5% of" the blank would count as a flag and the 'o' as an
// octal conversion that takes an argument.
void FormatInto(TextBuilder& b, const char* format, FormatArgs& args) {
    const char* p = format;
    for (;;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            b.Append(p, std::strlen(p));
            return;
        }
        b.Append(p, static_cast<std::size_t>(percent - p));
        if (percent[1] == '%') {
            b.Append('%');
            p = percent + 2;
            continue;
        }
        // The count returned is at least 1, for the '%' itself, so the loop moves on even when no
        // conversion follows.
        p = percent + ProcessSpecifierInto(b, percent, args);
    }
}

// The caller owns the buffer and passes it on to Adopt together with the same size.
char* CopyOut(const TextBuilder& b) {
    char* buffer = String::NewBuffer(b.Size());
    if (b.Size() > 0) std::memcpy(buffer, b.Data(), static_cast<std::size_t>(b.Size()));
    return buffer;
}

// Folds ASCII letters only, independent of the locale. Neither pointer may be null; a shorter text
// ends the loop, as its terminator differs from the other's character.
bool EqualsI(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// String members
// ---------------------------------------------------------------------------

void String::Format(const char* format, FormatArgs& args) {
    if (!format) {
        Free();
        return;
    }
    // The result grows outside this String, so arguments that point into its present text can
    // still be read.
    TextBuilder b;
    FormatInto(b, format, args);
    Adopt(CopyOut(b), b.Size());  // the old text is released only now
}

// Returns a new String that the caller must delete, empty when at is null or not on a '%'. "%%"
// yields an empty piece with consumed 1, because the doubled sign is resolved in FormatInto.
String* String::ProcessSpecifier(const char* at, int& consumed, FormatArgs& args) {
    String* piece = new String;
    if (!at || *at != '%') {
        consumed = 0;
        return piece;
    }
    TextBuilder b;
    consumed = ProcessSpecifierInto(b, at, args);
    if (b.Size() > 0) piece->Adopt(CopyOut(b), b.Size());
    return piece;
}

void String::ParseLong(long long value, unsigned int format) {
    char piece[kIntegerPieceMax];
    // FormatInteger writes no terminator, so its length has to go along with the bytes.
    SetBytes(piece, FormatInteger(piece, value, format));
}

void String::ParseDouble(double value, unsigned int format) {
    char piece[kFixedPieceMax];
    SetBytes(piece, FormatFixed(piece, value, format));
}

void String::ParseChar(const char* text, unsigned int format) {
    // Built apart from this String, so text may point into its own data.
    TextBuilder b;
    AppendPaddedText(b, text, format);
    if (b.Size() == 0)
        Free();
    else
        Adopt(CopyOut(b), b.Size());
}

bool String::ToBool() const {
    if (!mData) return false;
    // The whole text must match, with no trimming: " true" and "2" are false.
    if (EqualsI(mData, "true") || EqualsI(mData, "yes") || EqualsI(mData, "on") || EqualsI(mData, "1")) return true;
    // Uses std::rand, so repeated calls on the same text can differ, and gRandom is not advanced.
    if (EqualsI(mData, "random")) return (std::rand() % 2) == 0;
    return false;
}

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

String Sprintf(const char* format, FormatArgs& args) {
    String result;
    result.Format(format, args);
    return result;
}

String SprintfArgs(const char* format, const FormatArg* slots, int count) {
    FormatArgs args(slots, count);
    String result;
    result.Format(format, args);
    return result;
}

String IntToString(int value, bool grouping) {
    String result;
    result.ParseLong(value, kDefault | (grouping ? kGrouping : 0u));
    return result;
}

String FloatToString(float value, bool grouping, bool alternate) {
    String result;
    result.ParseDouble(static_cast<double>(value),
                       kDefault | (grouping ? kGrouping : 0u) | (alternate ? kAlternate : 0u));
    return result;
}

String SuperscriptNumber(int value) {
    String result;
    // An all-zero word means plain unsigned decimal without padding, so value should not be
    // negative: -1 would read as 4294967295. At least one digit comes back, which makes the access
    // at n - 1 below valid.
    result.ParseLong(value, 0);
    const int n = result.mLength;
    const char last = result.mData[n - 1];
    const char* suffix = "th";
    // A 1 in the tens place forces "th": 11 and 112 become 11th and 112th, while 21 becomes 21st.
    if (!(n >= 2 && result.mData[n - 2] == '1')) {
        if (last == '1')
            suffix = "st";
        else if (last == '2')
            suffix = "nd";
        else if (last == '3')
            suffix = "rd";
    }
    result += suffix;
    return result;
}

String FormatDate(int month, int day, int year, int weekday) {
    static const char* const kMonths[14] = {"???",  "January", "February",  "March",   "April",    "May",      "June",
                                            "July", "August",  "September", "October", "November", "December", "???"};
    static const char* const kDays[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                         "Thursday", "Friday", "Saturday", "???"};
    const int m = month < 0 ? 0 : (month > 13 ? 13 : month);
    const char* monthName = _TT(kMonths[m]);
    if (weekday < 0) return Sprintf("%s %s, %.4d", monthName, SuperscriptNumber(day), year);
    const char* dayName = _TT(kDays[weekday > 7 ? 7 : weekday]);
    return Sprintf("%s, %s %s, %.4d", dayName, monthName, SuperscriptNumber(day), year);
}

String FormatTime(int hour, int minute) {
    // Turns a 0 .. 23 hour into the 12-hour clock: 0 shows as 12 with am, 12 stays 12 with pm, and
    // 13 becomes 1. Minutes take two digits, so (0, 5) gives 12:05am.
    const int shown = hour == 0 ? 12 : (hour >= 13 ? hour - 12 : hour);
    return Sprintf("%d:%.2d%s", shown, minute, hour <= 11 ? "am" : "pm");
}

void ConsoleOutArgs(const char* format, const FormatArg* slots, int count) {
    if (!format) return;
    // The line is complete before the host sees it, and line keeps the text alive during the call.
    String line = SprintfArgs(format, slots, count);
    Host().ConsoleLine(line.c());
}

// ---------------------------------------------------------------------------
// Text to number, in the C locale
// ---------------------------------------------------------------------------

namespace {

// The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
// return, whatever the locale.
inline bool SprintfIsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// C atoi/strtoll rules with saturation at the given bounds.
long long ParseInteger(const char* text, long long lo, long long hi) {
    if (!text) return 0;
    while (SprintfIsCSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Accumulate the magnitude toward the limit on the side of the sign.
    const unsigned long long limit =
        negative ? 0ull - static_cast<unsigned long long>(lo) : static_cast<unsigned long long>(hi);
    unsigned long long v = 0;
    bool saturated = false;
    // Reading stops at the first non-digit, and text without digits gives 0.
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (saturated) continue;
        unsigned digit = static_cast<unsigned>(*text - '0');
        // Tests v * 10 + digit > limit without overflowing. For INT_MAX and v = 214748364, a digit
        // of 7 gives (2147483647 - 7) / 10 = 214748364 and passes, while 8 gives 214748363 and
        // saturates.
        if (v > (limit - digit) / 10) {
            v = limit;
            saturated = true;
        } else {
            v = v * 10 + digit;
        }
    }
    // Negating while unsigned lets a magnitude of 2^63 become LLONG_MIN without signed overflow.
    if (negative) return v == 0 ? 0 : static_cast<long long>(0ull - v);
    return static_cast<long long>(v);
}

// Created on first use and kept for the life of the process. It keeps '.' as the decimal point
// even where the process locale uses a comma.
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

// The bounds passed in make the narrowing cast lossless: "99999999999" gives 2147483647.
int TextToInt(const char* text) { return static_cast<int>(ParseInteger(text, INT_MIN, INT_MAX)); }

long long TextToLongLong(const char* text) { return ParseInteger(text, LLONG_MIN, LLONG_MAX); }

double TextToDouble(const char* text, int* endOffset) {
    if (endOffset) *endOffset = 0;
    if (!text) return 0.0;
    // One rule for every text-to-number path of the engine: decimal only. A
    // "0x" prefix reads as the 0 before the x, as the integer readers and
    // kesp_detail::TextToDouble read it, never as hexadecimal.
    const char* p = text;
    while (SprintfIsCSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // The offset counts from the start of text and includes skipped blanks and the sign: "
        // 0x1F" gives 3, the position of the x.
        if (endOffset) *endOffset = static_cast<int>(p + 1 - text);
        return negative ? -0.0 : 0.0;
    }
    char* end = nullptr;
    // Parsing starts again at text, not p, so that end - text covers the blanks and sign as well.
    // Without a number strtod_l sets end to text, and the offset is 0.
    double v = strtod_l(text, &end, CLocale());
    if (endOffset) *endOffset = static_cast<int>(end - text);
    return v;
}
