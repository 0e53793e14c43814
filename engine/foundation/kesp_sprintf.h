#pragma once
// Formatted text: the engine's own printf and the number texts.
//
// Sprintf follows the engine's rules, not the C library's:
//   - fixed point ('e', 'f', 'g' and capitals all alike): half-up rounding on
//     the one digit after the last kept decimal; a rounded fraction of zero
//     drops the decimal part ("%.2f" of 3.0 is "3"); '%.-2f' keeps it
//     ("3.00"); width and flags have no effect;
//   - integers print the low 32 bits of their magnitude; width and precision
//     are 8-bit fields ('%300d' has width 44); ',' groups thousands;
//   - '%ld' reads a 64-bit value and ends at the 'l' ("7d"); "%lld" prints an
//     unsigned 64-bit decimal without width or flags;
//   - a letter that names no conversion ends the specifier and stays text
//     ("%y" is "y"; "%hd" is "hd" and reads no argument).
//
// Arguments are captured into typed slots (see FormatArg in kesp_string.h);
// a missing or mismatched argument reads as 0 or an empty text.
//
// Engine decisions where the original rules were unsafe:
//   - precisions 9 to 255 on the fixed-point conversion are clamped to 8
//     (a 32-bit scale 10^(p+1) would overflow); the whole part is
//     computed exactly in 64 bits (and from the double's own integer digits
//     from 2^53 on), so large magnitudes print their true integer digits;
//     NaN prints "nan", infinities "inf" and "-inf";
//   - "%ll" at the very end of the format takes the two letters only (the
//     third letter would be the terminator);
//   - the "ll" conversion uses a local buffer (one static scratch buffer
//     would not be thread safe); every scratch buffer is local;
//   - a null format gives the empty String (null text).

#include "engine/foundation/kesp_string.h"

// The format word: one 32-bit word steers every conversion.
namespace KespFormat {
constexpr unsigned kZeroPad = 0x1;         // '0'
constexpr unsigned kSigned = 0x2;          // clear: the value is unsigned ('u', '^')
constexpr unsigned kPlus = 0x4;            // '+'
constexpr unsigned kBlank = 0x8;           // ' '
constexpr unsigned kLeft = 0x10;           // '-'
constexpr unsigned kAlternate = 0x20;      // '#': "0x" in base 16, "0" in base 8
constexpr unsigned kLower = 0x40;          // lower-case digits above 9
constexpr unsigned kHasPrecision = 0x80;   // '.'
constexpr unsigned kGrouping = 0x100;      // ','
constexpr unsigned kKeepDecimals = 0x200;  // '.-' (bit 9, the low bit of the base field)
constexpr unsigned kBaseShift = 9;
constexpr unsigned kBaseMask = 0x7E00;  // 2 to 36, anything else means 10
constexpr unsigned kWidthShift = 15;
constexpr unsigned kWidthMask = 0x7F8000;
constexpr unsigned kPrecisionShift = 23;
constexpr unsigned kPrecisionMask = 0x7F800000;
constexpr unsigned kDefault = 0x1402;  // base 10, signed, no width, no precision
}  // namespace KespFormat

// The non-template core: formats with an array of captured slots.
String SprintfArgs(const char* format, const FormatArg* slots, int count);

// Sprintf(format, args...): a new String with the formatted text.
template <class... Args>
inline String Sprintf(const char* format, const Args&... args) {
    FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
    return SprintfArgs(format, slots, static_cast<int>(sizeof...(Args)));
}

// The same with an argument-list cursor, which is left past the slots read.
String Sprintf(const char* format, FormatArgs& args);

// ParseLong with the default word, plus ',' grouping when asked.
String IntToString(int value, bool grouping = false);
// ParseDouble with the default word (always the text of "%f"); the flags are
// passed on as the grouping and alternate-form bits, which it ignores.
String FloatToString(float value, bool grouping = false, bool alternate = false);
// The unsigned decimal text of the 32 bits and its English ordinal suffix:
// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 101st, 111th, 0th.
String SuperscriptNumber(int value);
// "January 1st, 2024" (weekday < 0) or "Monday, January 1st, 2024"; month
// and weekday names pass through _TT, out-of-range ones are "???".
String FormatDate(int month, int day, int year, int weekday);
// "12:05am", "12:30pm", "11:59pm" (twelve-hour clock).
String FormatTime(int hour, int minute);

// Formats by the Sprintf rules and hands the finished line to the console
// through Host().ConsoleLine. A null format writes nothing.
void ConsoleOutArgs(const char* format, const FormatArg* slots, int count);
template <class... Args>
inline void ConsoleOut(const char* format, const Args&... args) {
    FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
    ConsoleOutArgs(format, slots, static_cast<int>(sizeof...(Args)));
}

// Text to number, independent of the process locale: the engine's standard
// text-to-integer and text-to-double conversions.
// TextToInt: C atoi rules (leading white space, an optional sign, decimal
// digits; 0 for null or no digits); out-of-range values clamp to the int range.
int TextToInt(const char* text);
// The same for 64-bit values.
long long TextToLongLong(const char* text);
// C strtod rules in the C locale, decimal only ("0x10" reads as 0, as in
// every text-to-number path of the engine; "inf",
// "nan"); 0 for null or no number. endOffset, when given, receives the number
// of bytes read (0 when nothing was converted).
double TextToDouble(const char* text, int* endOffset = nullptr);
