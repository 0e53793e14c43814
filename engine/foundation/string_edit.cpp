// String searching, hashing, number spotting and editing.
//
// Every edit builds the new text completely before the old buffer is
// released, so an argument may point into (or be) this String itself.
// Decisions where the plain rules would misbehave:
// - Replace and ReplaceI with an empty pattern return false (the scan could
//   never advance), and Replace with a start outside the text returns false;
// - Replace with pairs skips pairs whose first String is empty and ignores a
//   negative start; after a match, the later pairs of the same round are
//   tried where the input has got to, so no byte is consumed twice or
//   skipped without being copied;
// - ToPoint converts with std::from_chars, so the process locale is ignored.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

namespace {

// Folds ASCII letters only, so 'A' (65) becomes 'a' (97) and bytes above 127 pass unchanged,
// whatever the locale.
inline unsigned char StringEditFold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A null pointer counts as an empty text, which lets callers pass one without a check of their
// own.
inline int Terminated(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Case-insensitive match of pattern (n bytes) at text, stopping at a NUL in text.
bool MatchesI(const char* text, const char* pattern, int n) {
    // The NUL test comes first so that a pattern longer than the remaining text fails at the
    // text's end instead of reading past it.
    for (int i = 0; i < n; ++i) {
        if (text[i] == 0 || StringEditFold(static_cast<unsigned char>(text[i])) !=
                                StringEditFold(static_cast<unsigned char>(pattern[i])))
            return false;
    }
    return true;
}

bool Matches(const char* text, const char* pattern, int n) {
    for (int i = 0; i < n; ++i) {
        if (text[i] == 0 || text[i] != pattern[i]) return false;
    }
    return true;
}

// A negative n means no limit, and hashing stops at the first NUL either way. Null gives 0 while
// an empty text gives 5381, so the two differ. For "a" the result is (5381 * 33) ^ 97 = 177604,
// and "A" gives the same when fold is set.
uint64_t HashBytes(const char* text, int n, bool fold) {
    if (!text) return 0;
    uint64_t h = 5381;
    for (int i = 0; (n < 0 || i < n) && text[i] != 0; ++i) {
        char b = text[i];
        if (fold && b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        // Going through signed char sign-extends bytes above 127, so they flip the upper bits as
        // well, and the hash does not depend on whether the platform's char is signed.
        h = (h * 33) ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(b)));
    }
    return h;
}

// Output buffer of Replace: starts at four times the text, grows to exactly
// the index written past its end, and to four times the output position
// before a replacement that would not fit.
class ReplaceOutput {
public:
    explicit ReplaceOutput(std::size_t capacity) : mBytes(capacity) {}
    // mPos never exceeds the buffer's size, because the buffer grows before the write. Bytes
    // beyond mPos are filler, which is why Size returns mPos and not the vector's size.
    void Put(char c) {
        if (mPos >= mBytes.size()) mBytes.resize(mPos + 1);
        mBytes[mPos++] = c;
    }
    void PutText(const char* text, std::size_t n) {
        // With 12 bytes allocated, 10 used and 5 to add, only 2 are free, so the buffer grows to
        // 40. If four times the position is still too little, or the position is 0, Put grows it
        // byte by byte.
        if (mBytes.size() - std::min(mPos, mBytes.size()) < n && mBytes.size() < mPos * 4) mBytes.resize(mPos * 4);
        for (std::size_t i = 0; i < n; ++i) Put(text[i]);
    }
    const char* Data() const { return mBytes.data(); }
    std::size_t Size() const { return mPos; }

private:
    std::vector<char> mBytes;
    std::size_t mPos = 0;
};

// The length of a text written into a buffer up to its first NUL.
int UpToNul(const char* bytes, std::size_t n) {
    // Replacement Strings are copied by their counted length and so can carry a NUL; the new text
    // then ends there.
    const void* nul = std::memchr(bytes, 0, n);
    return static_cast<int>(nul ? static_cast<const char*>(nul) - bytes : static_cast<std::ptrdiff_t>(n));
}

}  // namespace

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------

int String::Find(const char* pattern, int start) const {
    // A start equal to the length is already outside, so an empty String never matches. strstr
    // stops at the first NUL after start, so a pattern beyond an embedded NUL is not found,
    // whereas the single-character Find below scans the full mLength.
    if (start < 0 || start >= mLength || !mData || !pattern || !*pattern) return -1;
    const char* at = std::strstr(mData + start, pattern);
    return at ? static_cast<int>(at - mData) : -1;
}

int String::FindI(const char* pattern, int start) const {
    if (start < 0 || start >= mLength || !mData || !pattern || !*pattern) return -1;
    int n = Terminated(pattern);
    // Tries every position in turn. MatchesI fails at the text's NUL, so positions near the end
    // need no separate length check.
    for (int p = start; mData[p] != 0; ++p) {
        if (MatchesI(mData + p, pattern, n)) return p;
    }
    return -1;
}

int String::Find(char c, int start) const {
    if (start < 0 || start >= mLength || !mData) return -1;
    for (int p = start; p < mLength; ++p) {
        if (mData[p] == c) return p;
    }
    return -1;
}

int String::FindI(char c, int start) const {
    if (start < 0 || start >= mLength || !mData) return -1;
    unsigned char f = StringEditFold(static_cast<unsigned char>(c));
    for (int p = start; p < mLength; ++p) {
        if (StringEditFold(static_cast<unsigned char>(mData[p])) == f) return p;
    }
    return -1;
}

// Finds the first byte in the inclusive range lo to hi. The comparison is signed, so bytes above
// 127 count as negative: '0' to '9' cannot match them, and a range with lo above hi matches
// nothing.
int String::Find(char lo, char hi, int start) const {
    if (start < 0 || start >= mLength || !mData) return -1;
    for (int p = start; p < mLength; ++p) {
        signed char b = static_cast<signed char>(mData[p]);
        if (b >= static_cast<signed char>(lo) && b <= static_cast<signed char>(hi)) return p;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Prefixes, suffixes and segments
// ---------------------------------------------------------------------------

bool String::StartsWith(const char* prefix) const {
    // An empty or null prefix matches any text, even a String without a buffer. Otherwise
    // mCaseSensitive chooses the comparison.
    int n = Terminated(prefix);
    if (n == 0) return true;
    const char* text = mData ? mData : "";
    return mCaseSensitive ? Matches(text, prefix, n) : MatchesI(text, prefix, n);
}

bool String::EndsWith(const char* suffix) const {
    if (!suffix) return false;
    int t = TerminatedLength();
    int s = Terminated(suffix);
    // For "map.txt" and ".txt" this asks for 7 bytes from position 3, and GetSubString clips that
    // to the last 4. When the suffix is longer than the text, the start is negative and the piece
    // comes out shorter than the suffix, so it cannot be equal.
    return GetSubString(t - s, t).CompareI(suffix) == 0;
}

// The range is clipped to the text, and a negative start uses up part of count: start -2 with
// count 5 yields the first 3 bytes. An empty range returns an empty String.
String String::GetSubString(int start, int count) const {
    String result;
    if (start >= mLength || count <= 0 || !mData) return result;
    // Summed in 64 bits because start + count may exceed an int when a caller passes a large count
    // to mean "to the end".
    long long end = std::min(static_cast<long long>(start) + count, static_cast<long long>(mLength));
    int from = std::max(start, 0);
    if (end > from) result.SetBytes(mData + from, static_cast<int>(end - from));
    return result;
}

// Without the separator the whole text comes back, so the result alone does not tell whether it
// was present. A separator at position 0 gives an empty String.
String String::GetSegmentBefore(String sep) const {
    int p = Find(sep.mData, 0);
    if (p < 0) return *this;
    return GetSubString(0, p);
}

String String::GetSegmentAfter(String sep) const {
    int p = Find(sep.mData, 0);
    if (p < 0) return *this;
    // mLength as the count asks for more than is left and relies on GetSubString to clip it.
    // "a::b" split at "::" has p = 1, so the copy starts at 3 and yields "b".
    return GetSubString(p + sep.TerminatedLength(), mLength);
}

// Unlike the String form, a missing separator gives an empty String here, not the whole text.
String String::GetSegmentAfter(char c) const {
    int p = Find(c, 0);
    if (p < 0) return String("");
    return GetSubString(p + 1, mLength);
}

// ---------------------------------------------------------------------------
// Unordered comparisons
// ---------------------------------------------------------------------------

bool Comp(const char* a, const char* b, int n) {
    // Fewer than 1 byte to compare is a match even for null pointers. Both texts must really hold
    // n bytes: "ab" and "ab" with n = 3 do not match, because a ends first.
    if (n < 1) return true;
    if (!a || !b) return false;
    for (int i = 0; i < n; ++i) {
        if (a[i] == 0 || a[i] != b[i]) return false;
    }
    return true;
}

bool CompI(const char* a, const char* b, int n) {
    if (n < 1) return true;
    if (!a || !b) return false;
    return MatchesI(a, b, n);
}

bool String::CompareFilename(String other, int n) const {
    int mine = TerminatedLength();
    int theirs = other.TerminatedLength();
    if (n < 0) {
        if (!mData && theirs == 0) return true;
        // The longer length is used so that texts of different lengths fail: for "ab" and "abc" n
        // is 3, and index 2 lies beyond the shorter one.
        n = std::max(mine, theirs);
    }
    if (n == 0) return true;
    if (!other.mData) return false;
    for (int i = 0; i < n; ++i) {
        if (i >= theirs || i >= mine || !mData) return false;
        char o = other.mData[i];
        if (o == '/' || o == '\\') continue;
        if (o != mData[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Hashes
// ---------------------------------------------------------------------------

uint64_t String::GetHash() const { return HashBytes(mData, -1, false); }
uint64_t String::GetHashI() const { return HashBytes(mData, -1, true); }
uint64_t String::GetHash(const char* text) { return HashBytes(text, -1, false); }
uint64_t String::GetHashI(const char* text) { return HashBytes(text, -1, true); }
uint64_t String::GetHash(const char* text, int n) { return HashBytes(text, n, false); }
uint64_t String::GetHashI(const char* text, int n) { return HashBytes(text, n, true); }

// ---------------------------------------------------------------------------
// Number spotting
// ---------------------------------------------------------------------------

bool IsNumber(char c, bool signs) { return IsDigit(c) || c == '.' || (signs && (c == '+' || c == '-')); }

// Accepts one optional sign, digits and one optional point, with at least one digit on either side
// of it. "-.5" and "5." pass; ".", "1e5" and a text with blanks do not.
bool String::IsNumber() const {
    if (!mData) return false;
    const char* p = mData;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') ++p;
    while (IsDigit(*p)) ++p, ++digits;
    return *p == 0 && digits > 0;
}

// Finds the first digit at or after pos, then looks back for a sign or point belonging to it, but
// never before pos. For "x-.5y" from 0 the digit is at 3, the point at 2 and the sign at 1, so the
// result is "-.5". Without a digit the result is empty and mCursor keeps its value.
String String::GetNumber(int pos) {
    String result;
    if (!mData || pos < 0 || pos >= mLength) return result;
    int d = pos;
    while (d < mLength && !IsDigit(mData[d])) ++d;
    if (d >= mLength) return result;
    int start = d;
    bool leadingPoint = false;
    if (d > pos && (mData[d - 1] == '+' || mData[d - 1] == '-')) {
        start = d - 1;
    } else if (d > pos && mData[d - 1] == '.') {
        leadingPoint = true;
        start = d - 1;
        if (start > pos && (mData[start - 1] == '+' || mData[start - 1] == '-')) --start;
    }
    int end = d;
    while (end < mLength && IsDigit(mData[end])) ++end;
    // A number that began with its point may not take another, so ".5.3" yields ".5".
    if (!leadingPoint && end < mLength && mData[end] == '.') {
        ++end;
        while (end < mLength && IsDigit(mData[end])) ++end;
    }
    result.SetBytes(mData + start, end - start);
    // Points into this String's own buffer, just past the number, and so means nothing once that
    // buffer is replaced.
    mCursor = mData + end;
    return result;
}

// Sets both coordinates or neither: with fewer than two numbers in the text, x and y stay 0.
void String::ToPoint(float& x, float& y) const {
    x = 0;
    y = 0;
    if (!mData) return;
    auto isStart = [](char c) { return IsDigit(c) || c == '-' || c == '.'; };
    // A minus can open a run but not continue one, so "10-20" reads as 10 and -20.
    auto isBody = [](char c) { return IsDigit(c) || c == '.'; };
    const char* p = mData;
    const char* runs[2][2];
    for (auto& run : runs) {
        while (*p && !isStart(*p)) ++p;
        // At the end of the text the run comes out empty, which the check after the loop uses to
        // detect a missing number.
        run[0] = p;
        if (*p == '-') ++p;
        while (isBody(*p)) ++p;
        run[1] = p;
    }
    if (runs[0][0] == runs[0][1] || runs[1][0] == runs[1][1]) return;
    x = static_cast<float>(kesp_detail::TextToDouble(runs[0][0], static_cast<int>(runs[0][1] - runs[0][0])));
    y = static_cast<float>(kesp_detail::TextToDouble(runs[1][0], static_cast<int>(runs[1][1] - runs[1][0])));
}

long long String::CastAsLongLong(bool fromEnd) const {
    if (!mData) return 0;
    unsigned char block[16] = {};
    int t = TerminatedLength();
    // A text under 16 bytes has no such tail, so it is copied from its start even with fromEnd,
    // and the zeros in block pad it.
    if (fromEnd && t >= 16)
        std::memcpy(block, mData + t - 16, 16);
    else
        std::memcpy(block, mData, static_cast<std::size_t>(std::min(t, 16)));
    uint64_t v = 0;
    // Builds the value from block[7] down to block[0], making the first byte the lowest on any
    // host: "AB" gives 0x4241.
    for (int i = 7; i >= 0; --i) v = (v << 8) | block[i];
    return static_cast<long long>(v);
}

// Fills a table of common lengths, then walks it backwards to collect the bytes. Time and memory
// grow with the product of the two lengths, which matters for long texts. Bytes are compared
// exactly, whatever mCaseSensitive says.
String String::GetLongestCommonSubsequence(const String& other) const {
    int n = mData ? mLength : 0;
    int m = other.mData ? other.mLength : 0;
    if (n == 0 || m == 0) return String("");
    std::size_t cols = static_cast<std::size_t>(m) + 1;
    // at(i, j) is the length for the first i bytes here and the first j of other. The extra row
    // and column of zeros stand for empty prefixes, so i - 1 and j - 1 stay in range.
    std::vector<int> table((static_cast<std::size_t>(n) + 1) * cols, 0);
    auto at = [&](int i, int j) -> int& {
        return table[static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j)];
    };
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            if (mData[i - 1] == other.mData[j - 1])
                at(i, j) = at(i - 1, j - 1) + 1;
            else
                at(i, j) = std::max(at(i, j - 1), at(i - 1, j));
        }
    }
    int k = at(n, m);
    char* buffer = NewBuffer(k);
    int i = n, j = m;
    // The result is written from its end, as the walk meets its last byte first. On a tie it steps
    // back in this String: "abcd" against "acbd" gives "abd", not "acd".
    while (i > 0 && j > 0) {
        if (mData[i - 1] == other.mData[j - 1]) {
            buffer[--k] = mData[i - 1];
            --i;
            --j;
        } else if (at(i - 1, j) < at(i, j - 1)) {
            --j;
        } else {
            --i;
        }
    }
    String result;
    // k has counted down to 0 by now, so the length is read from the table again.
    result.Adopt(buffer, at(n, m));
    return result;
}

// ---------------------------------------------------------------------------
// Inserting, overwriting, appending
// ---------------------------------------------------------------------------

namespace {

// Rebuilds s with n bytes of bytes (or n copies of fill when bytes is null)
// inserted at pos, or written over the text from pos.
void Splice(String& s, int pos, const char* bytes, char fill, int n, bool overwrite) {
    if (n <= 0) return;
    int old = s.mData ? s.mLength : 0;
    // A position outside the text is moved to the nearest end, so inserting far past the end
    // appends and leaves no gap.
    pos = std::clamp(pos, 0, old);
    // Overwriting "abcdef" at 4 with 3 bytes gives length 7, since the text grows when the new
    // bytes run over its end; inserting them gives 9.
    int length = overwrite ? std::max(old, pos + n) : old + n;
    char* buffer = String::NewBuffer(length);
    if (pos > 0) std::memcpy(buffer, s.mData, static_cast<std::size_t>(pos));
    if (bytes)
        std::memcpy(buffer + pos, bytes, static_cast<std::size_t>(n));
    else
        std::memset(buffer + pos, fill, static_cast<std::size_t>(n));
    // The old text resumes after the overwritten bytes, or at pos itself for an insertion.
    int tail = overwrite ? pos + n : pos;
    if (tail < old) std::memcpy(buffer + pos + n, s.mData + tail, static_cast<std::size_t>(old - tail));
    s.Adopt(buffer, length);
}

// Stops at count before looking at the next byte, so the text needs no NUL within the first count
// bytes. A negative count gives 0.
int Counted(const char* text, int count) {
    int n = 0;
    if (text)
        while (n < count && text[n] != 0) ++n;
    return n;
}

// Uses the stored length, so embedded NULs are carried along, unlike with the char pointer form.
int Counted(const String& other, int count) { return other.mData ? std::min(count, other.mLength) : 0; }

}  // namespace

void String::Insert(const char* text, int pos) { Splice(*this, pos, text, 0, Terminated(text), false); }
void String::Insert(const char* text, int pos, int count) { Splice(*this, pos, text, 0, Counted(text, count), false); }
void String::Insert(const String& other, int pos) {
    // INT_MAX stands for "the whole of other", since Counted takes the smaller of it and the
    // length.
    Splice(*this, pos, other.mData, 0, Counted(other, INT_MAX), false);
}
void String::Insert(const String& other, int pos, int count) {
    Splice(*this, pos, other.mData, 0, Counted(other, count), false);
}
void String::Insert(char c, int pos) {
    // A NUL is not inserted, because searches and comparisons that stop at the first NUL would
    // then lose the text after it.
    if (c != 0) Splice(*this, pos, &c, 0, 1, false);
}
// The count comes before the position here, the reverse of the text forms above; Write follows the
// same order.
void String::Insert(char fill, int count, int pos) { Splice(*this, pos, nullptr, fill, count, false); }

void String::Write(const char* text, int pos) { Splice(*this, pos, text, 0, Terminated(text), true); }
void String::Write(const char* text, int pos, int count) { Splice(*this, pos, text, 0, Counted(text, count), true); }
void String::Write(const String& other, int pos) { Splice(*this, pos, other.mData, 0, Counted(other, INT_MAX), true); }
void String::Write(const String& other, int pos, int count) {
    Splice(*this, pos, other.mData, 0, Counted(other, count), true);
}
void String::Write(char c, int pos) {
    if (c != 0) Splice(*this, pos, &c, 0, 1, true);
}
void String::Write(char fill, int count, int pos) { Splice(*this, pos, nullptr, fill, count, true); }

void String::Concatenate(const char* text, int n) { AppendBytes(text, Counted(text, n)); }

void String::Concatenate(const String& other, int n) {
    if (n < 1) return;
    AppendBytes(other.mData, Counted(other, n));
}

void String::AppendToken(String token, String separator) {
    // The separator goes only between tokens, so building a list from an empty String gives "a,b"
    // without a leading comma. An empty token still adds its separator to a non-empty text.
    if (mData && mData[0] != 0) *this += separator;
    *this += token;
}

// ---------------------------------------------------------------------------
// Removing
// ---------------------------------------------------------------------------

namespace {

// Rebuilds s keeping the bytes for which keep(byte) holds.
template <class Pred>
void Keep(String& s, Pred keep) {
    // Callers have already ruled out a null buffer. The scan covers mLength bytes, so embedded
    // NULs are put to keep as well.
    std::vector<char> kept;
    kept.reserve(static_cast<std::size_t>(s.mLength));
    for (int i = 0; i < s.mLength; ++i) {
        if (keep(s.mData[i])) kept.push_back(s.mData[i]);
    }
    s.SetBytes(kept.data(), static_cast<int>(kept.size()));
}

}  // namespace

// Clips the range as GetSubString does: Delete(-1, 3) on "abcdef" removes only the first 2 bytes.
// A range that comes out empty changes nothing.
void String::Delete(int pos, int count) {
    if (!mData || pos >= mLength) return;
    long long end = std::min(static_cast<long long>(pos) + count, static_cast<long long>(mLength));
    int from = std::max(pos, 0);
    if (end <= from) return;
    int to = static_cast<int>(end);
    char* buffer = NewBuffer(mLength - (to - from));
    std::memcpy(buffer, mData, static_cast<std::size_t>(from));
    std::memcpy(buffer + from, mData + to, static_cast<std::size_t>(mLength - to));
    Adopt(buffer, mLength - (to - from));
}

// n is the length to keep, not the number of bytes to remove: Delete(2) on "abcdef" leaves "ab".
// Zero or less empties the String, and n at or beyond the length leaves it alone.
void String::Delete(int n) {
    if (!mData || mLength == 0 || n >= mLength) return;
    if (n <= 0) {
        Free();
        return;
    }
    SetBytes(mData, n);
}

void String::Delete(const char* text) {
    if (!text || !*text || !mData || mLength == 0) return;
    int n = Terminated(text);
    std::vector<int> found;
    // The matches do not overlap and are gathered before anything is removed, so text joined by a
    // removal is not searched again: deleting "ab" from "aabb" leaves "ab".
    for (int p = Find(text, 0); p >= 0; p = Find(text, p + n)) found.push_back(p);
    if (found.empty()) return;
    std::vector<char> kept;
    int from = 0;
    for (int p : found) {
        kept.insert(kept.end(), mData + from, mData + p);
        from = p + n;
    }
    kept.insert(kept.end(), mData + from, mData + mLength);
    SetBytes(kept.data(), static_cast<int>(kept.size()));
}

// Removes only the first match, whereas Delete with a text removes them all.
void String::DeleteI(const char* text) {
    int p = FindI(text, 0);
    if (p >= 0) Delete(p, Terminated(text));
}

void String::Remove(const char* set) {
    if (!set || !mData || mLength == 0) return;
    std::size_t n = std::strlen(set);
    // The set is searched without its terminator, so an embedded NUL in the text is not taken for
    // a member and stays.
    Keep(*this, [&](char c) { return std::memchr(set, c, n) == nullptr; });
}

void String::Filter(const char* set) {
    // A null set empties the String here, while Remove leaves it as it is. An embedded NUL is
    // dropped, since the set can never contain one.
    if (!set || !mData || mLength == 0) {
        Free();
        return;
    }
    std::size_t n = std::strlen(set);
    Keep(*this, [&](char c) { return std::memchr(set, c, n) != nullptr; });
}

void String::RemoveNonPrintableCharacters() {
    if (!mData || mLength == 0) return;
    // Signed, bytes above 127 are negative, so they go together with the controls, tabs and
    // newlines included; what remains lies between 32 and 127.
    Keep(*this, [](char c) { return static_cast<signed char>(c) >= 32; });
}

namespace {

// The blanks the trims remove: ASCII only, so no byte of a UTF-8 sequence
// is ever taken for one.
inline bool IsTrimBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void String::RemoveLeadingSpaces() {
    // Returning early when there is nothing to trim avoids rebuilding the buffer.
    if (!mData || mLength == 0 || !IsTrimBlank(mData[0])) return;
    int n = 0;
    while (n < mLength && IsTrimBlank(mData[n])) ++n;
    SetBytes(mData + n, mLength - n);
}

void String::RemoveTrailingSpaces() {
    if (!mData || mLength == 0 || !IsTrimBlank(mData[mLength - 1])) return;
    int n = mLength;
    while (n > 0 && IsTrimBlank(mData[n - 1])) --n;
    SetBytes(mData, n);
}

// Cuts the text or pads it with spaces to exactly n bytes: "abc" sized to 5 ends in two spaces.
// Below 1 the buffer is released.
void String::Size(int n) {
    int old = mData ? mLength : 0;
    if (n == old) return;
    if (n < 1) {
        Free();
        return;
    }
    char* buffer = NewBuffer(n);
    int keep = std::min(old, n);
    if (keep > 0) std::memcpy(buffer, mData, static_cast<std::size_t>(keep));
    std::memset(buffer + keep, ' ', static_cast<std::size_t>(n - keep));
    Adopt(buffer, n);
}

// ---------------------------------------------------------------------------
// Replacing
// ---------------------------------------------------------------------------

namespace {

bool ReplaceText(String& s, const char* from, const char* to, int start, bool ignoreCase) {
    // Equal pointers mean the same text on both sides, so there is nothing to replace.
    if (from == to || !from || !to || !s.mData || s.mLength == 0) return false;
    int n = Terminated(from);
    int t = s.TerminatedLength();
    if (n == 0 || start < 0 || start > t) return false;
    std::size_t toLength = std::strlen(to);
    ReplaceOutput out(static_cast<std::size_t>(t) * 4);
    // The text before start is copied unexamined, so the output always holds the complete new
    // text.
    for (int i = 0; i < start; ++i) out.Put(s.mData[i]);
    bool changed = false;
    int in = start;
    while (in < t) {
        const char* at = s.mData + in;
        // Scanning goes on after the matched input and never looks at the output, so replacing "a"
        // with "aa" ends. "aaa" with "aa" replaced by "b" becomes "ba".
        if (ignoreCase ? MatchesI(at, from, n) : Matches(at, from, n)) {
            out.PutText(to, toLength);
            in += n;
            changed = true;
        } else {
            out.Put(*at);
            ++in;
        }
    }
    // Without a match the String keeps its buffer and the copy is thrown away.
    if (!changed) return false;
    s.SetBytes(out.Data(), UpToNul(out.Data(), out.Size()));
    return true;
}

}  // namespace

bool String::Replace(const char* from, const char* to, int start) { return ReplaceText(*this, from, to, start, false); }

bool String::ReplaceI(const char* from, const char* to, int) { return ReplaceText(*this, from, to, 0, true); }

bool String::Replace(char a, char b, int start) {
    if (!mData || mLength == 0 || start < 0 || start >= mLength) return false;
    int first = Find(a, start);
    if (first < 0) return false;
    // Called only once a match is known, so a String that needs no change keeps its buffer. The
    // position is an index, which stays right whichever buffer mData points to afterwards.
    Unshare();
    mData[first] = b;
    for (int i = first + 1; i < mLength && mData[i] != 0; ++i) {
        if (mData[i] == a) mData[i] = b;
    }
    return true;
}

// Each round tries the pairs in list order at the current position, and a round without a match
// moves on by one byte. With a to 1 and b to 2, "abba" becomes "1221": the first round consumes
// "ab", the next two one byte each.
void String::Replace(Array<StringString>& list, int start) {
    const StringString* pairs = list.mData;
    const int count = list.mSize;
    int t = TerminatedLength();
    if (!mData || t == 0 || start < 0 || start >= t || !pairs || count <= 0) return;
    std::vector<char> out;
    bool matched = false;
    int in = start;
    while (in < t) {
        bool any = false;
        for (int k = 0; k < count; ++k) {
            const String& find = pairs[k].mFirst;
            int n = find.mData ? find.mLength : 0;
            // in can have moved on earlier in the same round, so the remaining length is checked
            // for each pair before memcmp reads.
            if (n == 0 || in + n > t || std::memcmp(mData + in, find.mData, static_cast<std::size_t>(n)) != 0) continue;
            if (!matched) {
                out.reserve(std::max(out.capacity(), static_cast<std::size_t>(t) * 10));
                // Output starts at the first match, so everything before it, including the bytes
                // ahead of start, is copied at once. Until then unmatched bytes are only stepped
                // over, and a text without a match is not rebuilt.
                out.insert(out.end(), mData, mData + in);
                matched = true;
            }
            const String& with = pairs[k].mSecond;
            if (with.mData) out.insert(out.end(), with.mData, with.mData + with.mLength);
            in += n;  // later pairs continue from here
            any = true;
        }
        if (!any) {
            if (matched) out.push_back(mData[in]);
            ++in;
        }
    }
    if (matched) SetBytes(out.data(), UpToNul(out.data(), out.size()));
}

// ---------------------------------------------------------------------------
// Case and order
// ---------------------------------------------------------------------------

namespace {

void ConvertCase(String& s, char lo, char hi, int delta) {
    if (!s.mData || s.mLength < 1) return;
    // Looks for a letter to change before calling Unshare, so a text already in the wanted case
    // keeps its buffer.
    int first = -1;
    for (int i = 0; i < s.mLength; ++i) {
        if (s.mData[i] >= lo && s.mData[i] <= hi) {
            first = i;
            break;
        }
    }
    if (first < 0) return;
    s.Unshare();
    for (int i = first; i < s.mLength; ++i) {
        if (s.mData[i] >= lo && s.mData[i] <= hi) s.mData[i] = static_cast<char>(s.mData[i] + delta);
    }
}

}  // namespace

void String::Uppercase() { ConvertCase(*this, 'a', 'z', -32); }
void String::Lowercase() { ConvertCase(*this, 'A', 'Z', 32); }

// A word starts at the beginning and after a space or underscore, nothing else: "foo_bar-baz"
// becomes "Foo_Bar-baz". Without lowerFirst the other letters keep their case, so "hELLO" becomes
// "HELLO".
void String::Capitalize(bool lowerFirst) {
    if (lowerFirst) Lowercase();
    if (!mData) return;
    bool wordStart = true;
    for (int i = 0; mData[i] != 0; ++i) {
        char c = mData[i];
        if (c == ' ' || c == '_') {
            wordStart = true;
            continue;
        }
        if (wordStart && c >= 'a' && c <= 'z') {
            Unshare();
            mData[i] = static_cast<char>(c - 32);
        }
        // Any other byte ends the word's start, so "3d" stays as it is.
        wordStart = false;
    }
}

String String::ToUpper() const {
    String copy(*this);
    // Uppercase calls Unshare before it writes, which keeps this String's text unchanged even if
    // the copy starts out on the same buffer.
    copy.Uppercase();
    return copy;
}

// Reverses bytes over the full mLength, not characters. A text under 2 bytes is its own reverse
// and returns before Unshare.
void String::Reverse() {
    if (!mData || mLength < 2) return;
    Unshare();
    std::reverse(mData, mData + mLength);
}
