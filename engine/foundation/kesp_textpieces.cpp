// String pieces: tails and segments, words at a position, path tidying,
// loose comparison, arithmetic text and rectangles read back from text.

#include <algorithm>
#include <string>

#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_rect.h"

namespace {

// Cuts strings into pieces around a character or position, tidies paths, and scores or reads text.
// Pieces are built with GetSubString as new strings, and a separator that was searched for is left
// out of them. FindTail supplies the last match that RemoveTail and GetTail split around, a
// negative result meaning no match. RemoveRedundantFilenameCharacters instead rewrites its own
// string through SetBytes.
inline bool IsWordChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool TextpiecesIsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

int String::FindTail(char c) const {
    int t = TerminatedLength();
    if (t == 0) return -1;
    // Starts at index t, not t - 1, so a search for the zero byte can match the terminator.
    for (int i = t; i >= 0; --i)
        if (mData[i] == c) return i;
    return -1;
}

String String::RemoveTail(char c) const {
    int p = FindTail(c);
    if (TerminatedLength() == 0) return String();
    // Without a match the whole string comes back, whereas GetTail then returns an empty one. For
    // "a/b/c" and '/', p is 3 and the result "a/b".
    if (p < 0 || c == 0) return *this;
    return GetSubString(0, p);
}

String String::GetNotTail(char c) const { return RemoveTail(c); }

String String::GetTail(char c) const {
    int p = FindTail(c);
    if (p < 0 || c == 0) return String();
    return GetSubString(p + 1, TerminatedLength() - p - 1);
}

String String::GetSegment(int start, int count) const { return GetSubString(start, count); }

// Cuts at the first match, unlike RemoveTail, which cuts at the last: "a.b.c" with '.' gives "a".
String String::GetSegmentBefore(char c) const {
    int t = TerminatedLength();
    if (t == 0) return String();
    if (c == 0) return *this;
    for (int i = 0; i < t; ++i)
        if (mData[i] == c) return GetSubString(0, i);
    return *this;
}

// Widens in both directions from position. In "ab cd9" position 4 gives start 3 and length 3; on
// failure both outputs stay 0.
bool String::GetWordAtPosition(int position, int& start, int& length) const {
    start = 0;
    length = 0;
    int t = TerminatedLength();
    if (position < 0 || position >= t || !IsWordChar(mData[position])) return false;
    int from = position;
    while (from > 0 && IsWordChar(mData[from - 1])) --from;
    int end = position + 1;
    while (end < t && IsWordChar(mData[end])) ++end;
    start = from;
    length = end - from;
    return true;
}

// Widens only to the right, so a position inside a word counts as its start: position 4 in "ab
// cd9" gives start 4 and length 2.
bool String::GetWordStartingAtPosition(int position, int& start, int& length) const {
    start = 0;
    length = 0;
    int t = TerminatedLength();
    if (position < 0 || position >= t || !IsWordChar(mData[position])) return false;
    int end = position + 1;
    while (end < t && IsWordChar(mData[end])) ++end;
    start = position;
    length = end - position;
    return true;
}

void String::RemoveRedundantFilenameCharacters() {
    if (!mData || mLength == 0) return;
    // File names stay ASCII: an end that begins with a blank or control byte
    // loses every control byte and every byte from 0x80 up.
    auto blank = [](char c) { return static_cast<signed char>(c) <= 32; };
    auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    int first = 0, last = mLength;
    if (low(mData[0]))
        while (first < last && blank(mData[first])) ++first;
    // The last > first test keeps an all-blank name, already used up by the first loop, from being
    // examined again.
    if (last > first && low(mData[last - 1]))
        while (last > first && blank(mData[last - 1])) --last;
    if (first > 0 || last < mLength) SetBytes(mData + first, last - first);
    // Checked again because SetBytes may have shortened the string; a separator pair needs two
    // characters.
    if (!mData || mLength < 2) return;
    std::string text(mData, static_cast<std::size_t>(mLength));
    bool changed = false;
    std::size_t i = 1;
    while (i < text.size()) {
        if (TextpiecesIsSeparator(text[i]) && TextpiecesIsSeparator(text[i - 1]) && !(i >= 2 && text[i - 2] == ':')) {
            // Here i stays put, so the next character is compared with the separator that was kept
            // and a whole run shrinks to its first one.
            text.erase(i, 1);
            changed = true;
        } else {
            ++i;
        }
    }
    if (changed) SetBytes(text.data(), static_cast<int>(text.size()));
}

float String::PercentSimilar(String& other) {
    if (mLength == 0) return other.mLength == 0 ? 1.0f : 0.0f;
    if (other.mLength == 0) return 0.0f;
    String common = GetLongestCommonSubsequence(other);
    // Divides by the longer length, so extra text on either side lowers the score: 3 common
    // characters against lengths 4 and 3 give 0.75.
    return static_cast<float>(common.mLength) / static_cast<float>(std::max(mLength, other.mLength));
}

String String::Evaluate() {
    c();
    String result;
    result.ParseDouble(static_cast<double>(Math::Eval(*this)), KespFormat::kDefault);
    return result;
}

KespRect String::ToRect() const {
    int t = TerminatedLength();
    int split = -1;
    // Starts at 1 so that a leading '-' reads as a sign, as does one after a comma. "10,20-30,40"
    // splits at index 5, handing "10,20" and "30,40" to ToPoint.
    for (int i = 1; i < t; ++i) {
        char before = mData[i - 1];
        if (mData[i] == '-' && ((before >= '0' && before <= '9') || before == ' ')) {
            split = i;
            break;
        }
    }
    float x = 0, y = 0, w = 0, h = 0;
    if (split < 0) {
        GetSubString(1, t).ToPoint(w, h);
    } else {
        GetSubString(0, split).ToPoint(x, y);
        GetSubString(split + 1, t).ToPoint(w, h);
    }
    return KespRect(x, y, w, h);
}
