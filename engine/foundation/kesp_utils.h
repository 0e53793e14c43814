#pragma once
// Utils: stateless helpers for text, number lists and dates, checksums, bit
// counting and pulses. Utils is a namespace that several headers add to
// (kesp_utils_geom.h holds the point, sorting and vertex helpers).
//
// Functions that take an output container append to it; none clears it.
//
// Where the plain rules would misbehave:
// - NumberStringToIntArray and NumberStringToShortArray count ranges with a
//   64-bit counter (a range ending at the largest int ends) and append at
//   most kMaxNumberListValues values per call; the rest is dropped;
// - NumberStringToRandomInt of a list without numbers is 0 (no draw);
// - DateToInt takes months above 13 as 13 (all twelve month lengths);
// - Hash reads the last partial word zero-padded, never past length;
// - GetBitShift(0) is -1;
// - GetFlicker and GetGlint give 0 for a cycle of length 0.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

class Image;

namespace Utils {

// Most values one call of NumberStringToIntArray / NumberStringToShortArray appends.
constexpr int kMaxNumberListValues = 1 << 16;

// ---- comma-separated values ----
// Empty fields between separators stay; one trailing separator adds nothing.
// The String form ignores separators inside '...' or "..."; the numeric forms
// read each field as atoi does (0 when empty), the char form keeps the low 8
// bits and the bool form stores value != 0.
void CSVToArray(String text, Array<String>& out, char separator);
void CSVToArray(String text, Array<int>& out, char separator);
void CSVToArray(String text, Array<char>& out, char separator);
void CSVToArray(String text, Array<bool>& out, char separator);
// Items joined by the separator, unquoted; numbers as "%d", bools as 0 or 1.
String ArrayToCSV(Array<String>& items, char separator);
String ArrayToCSV(Array<int>& items, char separator);
String ArrayToCSV(Array<short>& items, char separator);
String ArrayToCSV(Array<char>& items, char separator);
String ArrayToCSV(Array<bool>& items, char separator);
// As CSVToArray, but the first field is always appended (an empty text gives
// one empty String); each field is a new shared String.
void CSVToSmartList(String text, PointerList<SmartPointer<String> >& out, char separator);
String SmartListToCSV(PointerList<SmartPointer<String> >& list, char separator);

// options is a '|' list such as "easy|medium[5]|hard": the number in brackets
// of the option equal to pick, else its position; fallback when none is equal.
// Case is ignored unless pick is case-sensitive. Stops at the first empty option.
int PickStringToInt(const String& pick, String options, int fallback);

// ---- number lists such as "1,3,5-9,-2" (inclusive ranges) ----
void NumberStringToIntArray(String text, Array<int>& out);
void NumberStringToShortArray(String text, Array<short>& out);  // low 16 bits
// One of the listed numbers, drawn with gRandom (one draw; none when empty).
int NumberStringToRandomInt(String text);

// ---- dates and bits ----
// Consecutive Gregorian days give consecutive numbers; (1, 1, 2000) is 730485.
int DateToInt(int month, int day, int year);
// Adler-32 style sums over little-endian signed 32-bit words; 1 when length <= 0.
int64_t Hash(const void* data, int length);
int GetBitShift(unsigned value);              // index of the lowest set bit
int GetBitLength(unsigned value, int count);  // count minus the set bits

// ---- pulses ----
// A half sine over the last flash ticks of every wait + flash ticks; tick -1
// is the application's update count.
float GetFlicker(int wait, int flash, int tick = -1);

// Writes source lines that set the alpha of every pixel below 255 on an image
// called aImagePtr, column by column, to the file.
void ImageToMask(Image& image, String fileName);

}  // namespace Utils

// A half sine over the last length - 1 ticks of every period.
float GetGlint(int tick, int period, int length);
