// String token readers, list parsers, URL and cloud-key escapings.
//
// The token cursor may run past the text (each read at the end moves it one
// byte on); it is only ever compared as an offset, never dereferenced there.
// Decisions where the plain rules would misbehave:
// - GetURLDecode and CloudKeyUnencode stop at the end of the text instead of
//   consuming bytes past the terminator after a trailing escape;
// - a "%" without a hexadecimal digit after it writes nothing;
// - the cloud-key code of a byte is its unsigned value (always three digits);
// - numbers are read without the process locale, and integers saturate.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

namespace {

// Offset of the token cursor from the start of the text; -1 when unset.
long long StringTokensCursorOffset(const String& s) {
    if (!s.mCursor || !s.mData) return -1;
    // The subtraction is done on integers because the cursor may lie beyond the buffer, where
    // ordinary pointer arithmetic is undefined.
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(s.mCursor) -
                                  reinterpret_cast<std::uintptr_t>(s.mData));
}

// Places the cursor at an offset that may lie past the buffer (it is then
// only compared, never read).
void SetCursorOffset(String& s, long long offset) {
    // Readers pass p + 1, with p on the separator or the terminator. After the last token the
    // offset is therefore past the terminator, and the next call finds nothing left to read.
    s.mCursor =
        reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(s.mData) + static_cast<std::uintptr_t>(offset));
}

void StepCursor(String& s) {
    // Null is left alone: stepped by one it would look like a set cursor with a meaningless offset
    // instead of -1.
    if (s.mCursor) s.mCursor = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(s.mCursor) + 1);
}

// The token [from, stop) plus the stopping byte with keepSep, clipped to the
// length; null-text empty when nothing remains.
String StringTokensSpan(const String& s, long long from, long long stop, bool keepSep) {
    long long n = stop - from + (keepSep ? 1 : 0);
    // For "a,b" with keepSep the first token is "a,", but the last one has no separator: from 2,
    // stop 3 gives n = 2, cut here to 1 so that the terminator is not copied.
    if (n > s.mLength - from) n = s.mLength - from;
    String token;
    if (n > 0) token.SetBytes(s.mData + from, static_cast<int>(n));
    return token;
}

// Separator readers share the end rule: clear the flag, step a set cursor.
String AtEnd(String& s) {
    // The flag falls only on the read after the last token, so a loop must test it after a read,
    // not before using the last piece.
    s.mMoreTokens = false;
    StepCursor(s);
    return String();
}

// The range from tab to carriage return also covers newline, vertical tab and form feed: the C
// locale's white space, whatever locale the process has set.
bool StringTokensIsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The token with its leading bytes below 33 (signed) removed.
String TrimLeading(const String& token) {
    // Read as signed, bytes from 0x80 up are negative, so a leading non-ASCII byte is dropped
    // along with spaces and control characters.
    int i = 0;
    while (i < token.mLength && static_cast<signed char>(token.mData[i]) < 33) ++i;
    String trimmed;
    trimmed.SetBytes(token.mData + i, token.mLength - i);
    return trimmed;
}

// Both letter cases are accepted although PutHex writes lower case. The -1 lets GetURLDecode stop
// at the first byte that is no digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next parenthesised group from the token cursor: its first n comma
// tokens as numbers (0 for a missing one). False when no further group.
bool NextGroup(String& text, float* values, int n) {
    String group = text.GetNextBracedToken('(', ')');
    // The cursor, not the token, tells whether a group was found. It rests on the closing
    // parenthesis after a group, moves past the terminator when none opens, and is null when one
    // is never closed.
    long long at = StringTokensCursorOffset(text);
    if (at < 0 || at >= text.mLength) return false;
    for (int k = 0; k < n; ++k) {
        // This walk uses the group's own cursor, so the cursor of text stays put and the next call
        // goes on from there.
        String token = k == 0 ? group.GetToken(',') : group.GetNextToken(',');
        values[k] = static_cast<float>(kesp_detail::TextToDouble(token.mData));
    }
    return true;
}

// Bytes the URL escaping writes as "%xx".
constexpr char kURLReserved[] = " \"#$%&+,/:;<=>?@[\\]^`{|}~";
// Bytes the cloud-key escaping writes as escape + three digits.
constexpr char kCloudKeyReserved[] = " /\\:*\"[];|=,.$&+?@<>#%{}^`";

// The byte must be unsigned, or the shift could give a negative index into kDigits. A comma, 0x2C,
// comes out as "%2c".
void PutHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '%';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

int kesp_detail::TextToInt(const char* text, int n) {
    if (!text) return 0;
    // A negative n means that only the terminator limits the read. CloudKeyUnencode passes a
    // count, so digits that follow an escape code are not drawn into it.
    auto in = [&](int i) { return (n < 0 || i < n) && text[i] != 0; };
    int i = 0;
    while (in(i) && StringTokensIsCSpace(text[i])) ++i;
    bool negative = false;
    if (in(i) && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; in(i) && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication within long long. The cap is one
        // above INT_MAX so that a negative number can still reach INT_MIN: "9999999999" gives
        // 2147483647, and "-9999999999" gives -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

double kesp_detail::TextToDouble(const char* text, int n) {
    if (!text) return 0;
    // from_chars needs an end pointer, so the end is found first, at the terminator or after n
    // bytes, whichever comes sooner.
    int end = 0;
    while ((n < 0 || end < n) && text[end] != 0) ++end;
    int i = 0;
    while (i < end && StringTokensIsCSpace(text[i])) ++i;
    // from_chars refuses a leading plus, so it is skipped here. Before a minus it is kept, which
    // makes "+-5" fail and give 0 rather than -5.
    if (i + 1 < end && text[i] == '+' && text[i + 1] != '-') ++i;
    double value = 0;
    // The longest numeric prefix is read, so "12px" gives 12. ptr marks where the number ended and
    // bounds the exponent search below.
    auto [ptr, ec] = std::from_chars(text + i, text + end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: what strtod gives.
        bool negative = text[i] == '-';
        // from_chars reports overflow and underflow with the same error and leaves value
        // unchanged, so the sign of the exponent decides: "1e999" becomes HUGE_VAL and "1e-999"
        // becomes 0. The search ends at ptr so that an "e" in later text is not taken for an
        // exponent.
        const char* e = static_cast<const char*>(std::memchr(text + i, 'e', static_cast<std::size_t>(ptr - text - i)));
        if (!e) e = static_cast<const char*>(std::memchr(text + i, 'E', static_cast<std::size_t>(ptr - text - i)));
        bool tiny = e && e[1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
        if (negative) value = -value;
    } else if (ec != std::errc()) {
        value = 0;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Token readers
// ---------------------------------------------------------------------------

String String::GetToken(char sep, bool keepSep) {
    mCursor = mData;
    // The flag is raised before the first read because GetNextToken only ever clears it. Cursor
    // and flag are members, so one String can carry only one walk at a time.
    mMoreTokens = true;
    return GetNextToken(sep, keepSep);
}

String String::GetNextToken(char sep, bool keepSep) {
    long long from = StringTokensCursorOffset(*this);
    if (from < 0 || from >= mLength) return AtEnd(*this);
    long long p = from;
    while (mData[p] != 0 && mData[p] != sep) ++p;
    // Two separators in a row give an empty token with mMoreTokens still true, so emptiness alone
    // does not mean the end. A separator at the very end adds no empty token: after "a," the
    // cursor already stands at mLength.
    String token = StringTokensSpan(*this, from, p, keepSep);
    SetCursorOffset(*this, p + 1);
    return token;
}

String String::CGetToken(char sep, bool keepSep) {
    mCursor = mData;
    mMoreTokens = true;
    return CGetNextToken(sep, keepSep);
}

String String::CGetNextToken(char sep, bool keepSep) {
    long long from = StringTokensCursorOffset(*this);
    // The limit here is TerminatedLength, not mLength, and unlike AtEnd this branch leaves the
    // cursor where it is.
    if (from < 0 || from >= TerminatedLength()) {
        mMoreTokens = false;
        return String("");
    }
    // A separator counts only outside quotes and parentheses: "f(a,b),c" splits into "f(a,b)" and
    // "c". Inside one kind of quote the other kind and any parentheses are plain bytes. A quote
    // left open takes the rest of the text into the token.
    bool single = false, dbl = false;
    int depth = 0;
    long long p = from;
    for (; mData[p] != 0; ++p) {
        char c = mData[p];
        if (c == sep && !single && !dbl && depth == 0) break;
        if (c == '\'' && !dbl)
            single = !single;
        else if (c == '"' && !single)
            dbl = !dbl;
        else if (!single && !dbl && c == '(')
            ++depth;
        else if (!single && !dbl && c == ')')
            --depth;
    }
    String token = StringTokensSpan(*this, from, p, keepSep);
    SetCursorOffset(*this, p + 1);
    return token;
}

String String::GetCodeToken(char sep, bool keepSep) {
    mCursor = mData;
    mMoreTokens = true;
    return GetNextCodeToken(sep, keepSep);
}

String String::GetNextCodeToken(char sep, bool keepSep) {
    long long from = StringTokensCursorOffset(*this);
    if (from < 0 || from >= mLength) return AtEnd(*this);
    // Holds the quote byte that is open, or 0, so only the same byte closes it. Parentheses are
    // not tracked here: "f(a,b)" splits at its comma, unlike in CGetNextToken.
    char quote = 0;
    long long p = from;
    for (; mData[p] != 0; ++p) {
        char c = mData[p];
        if (c == sep && quote == 0) break;
        if (quote == 0 && (c == '\'' || c == '"'))
            quote = c;
        else if (c == quote)
            quote = 0;
    }
    String token = StringTokensSpan(*this, from, p, keepSep);
    SetCursorOffset(*this, p + 1);
    return token;
}

String String::GetBracedToken(char open, char close, bool keep) {
    // The braced readers leave mMoreTokens alone; their callers see the end from the cursor.
    mCursor = mData;
    return GetNextBracedToken(open, close, keep);
}

String String::GetNextBracedToken(char open, char close, bool keep) {
    long long from = StringTokensCursorOffset(*this);
    if (from < 0 || from >= mLength) {
        StepCursor(*this);
        return String();
    }
    long long p = from;
    while (mData[p] != 0 && mData[p] != open) ++p;
    if (mData[p] == 0) {
        SetCursorOffset(*this, p + 1);
        return String();
    }
    long long q = p + 1;
    // Counts nested pairs: in "f(a(b)c)" the depth goes 1, 2, 1, 0, and the token is "a(b)c", or
    // "(a(b)c)" with keep.
    int depth = 1;
    for (; mData[q] != 0; ++q) {
        // With the same byte for both ends, as for quotes, nesting cannot be told from closing, so
        // the next such byte closes the token.
        if (open != close && mData[q] == open) {
            ++depth;
        } else if (mData[q] == close && --depth == 0) {
            break;
        }
    }
    if (mData[q] == 0) {
        // A group that never closes ends the walk: with a null cursor each later read finds offset
        // -1 until a restart.
        mCursor = nullptr;
        return String();
    }
    // The cursor rests on the closing byte, not after it, so NextGroup still finds it inside the
    // text when a group comes last: for "(1,2)" it is 4, below the length 5.
    SetCursorOffset(*this, q);
    String token;
    if (keep)
        token.SetBytes(mData + p, static_cast<int>(q - p + 1));
    else if (q - p > 1)
        token.SetBytes(mData + p + 1, static_cast<int>(q - p - 1));
    return token;
}

// ---------------------------------------------------------------------------
// List parsers
// ---------------------------------------------------------------------------

void String::CParseArray(Array<int>& out) {
    // The walk stops at the first empty token, so "1,,3" adds only 1. The array is not cleared
    // first.
    for (String token = CGetToken(','); token.mLength > 0; token = CGetNextToken(','))
        out.Add(kesp_detail::TextToInt(TrimLeading(token).mData));
}

void String::CParseArray(Array<String>& out) {
    for (String token = CGetToken(','); token.mLength > 0; token = CGetNextToken(',')) {
        // Leading spaces must go first, because the first byte left is taken as the delimiter for
        // both ends. The list "a,b", 'c' thus gives a,b and then c, whichever quote each item
        // uses.
        String trimmed = TrimLeading(token);
        char quote = trimmed.mData[0];
        out.Add(trimmed.GetBracedToken(quote, quote));
    }
}

void String::CParseArray(Array<char>& out) {
    Array<String> texts;
    CParseArray(texts);
    // Only the first byte of each item is kept, so a multi-byte character gives just its lead
    // byte; an item with null text gives 0.
    for (int i = 0; i < texts.mSize; ++i) out.Add(texts[i].mData ? texts[i].mData[0] : 0);
}

void String::CParseArray(Array<KespPoint>& out) {
    // NextGroup continues from the cursor, so it must be put at the start here. Text between
    // groups is skipped.
    mCursor = mData;
    float v[2];
    while (NextGroup(*this, v, 2)) out.Add(KespPoint(v[0], v[1]));
}

void String::CParseArray(Array<KespRect>& out) {
    // A group with fewer than four numbers is filled up with zeros: "(1,2)" gives 1, 2, 0, 0.
    mCursor = mData;
    float v[4];
    while (NextGroup(*this, v, 4)) out.Add(KespRect(v[0], v[1], v[2], v[3]));
}

// ---------------------------------------------------------------------------
// URL escaping
// ---------------------------------------------------------------------------

String String::GetURLEncode() const {
    String result;
    int t = TerminatedLength();
    if (t == 0) return result;
    std::string out;
    out.reserve(static_cast<std::size_t>(t));
    for (int i = 0; i < t; ++i) {
        char c = mData[i];
        // The size less one leaves out the terminator of the list. "%" is in the list, so a
        // literal one becomes "%25" and GetURLDecode can restore it. Bytes from 0x80 up are copied
        // unchanged.
        if (std::memchr(kURLReserved, c, sizeof kURLReserved - 1))
            PutHex(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    result.SetBytes(out.data(), static_cast<int>(out.size()));
    return result;
}

String String::GetURLDecode() const {
    String result;
    int t = TerminatedLength();
    std::string out;
    for (int i = 0; i < t;) {
        // A plus sign is copied as it stands, not turned into a space.
        if (mData[i] != '%') {
            out += mData[i++];
            continue;
        }
        // Both bytes after the "%" are skipped even if they are not digits: "%41" gives "A", while
        // "%zz!" gives just "!". At the end of the text fewer are left, and taken shrinks to fit.
        int taken = std::min(2, t - i - 1);
        int value = 0;
        for (int k = 0; k < taken; ++k) {
            int h = HexValue(mData[i + 1 + k]);
            if (h < 0) break;
            value = value * 16 + h;
        }
        // "%00" writes nothing, which keeps a terminator out of the middle of the result.
        if (value != 0) out += static_cast<char>(value);
        i += 1 + taken;
    }
    if (!out.empty()) result.SetBytes(out.data(), static_cast<int>(out.size()));
    return result;
}

void String::URLEncode() {
    String encoded = GetURLEncode();
    SetBytes(encoded.mData, encoded.mLength);
}

void String::URLDecode() {
    String decoded = GetURLDecode();
    SetBytes(decoded.mData, decoded.mLength);
}

// ---------------------------------------------------------------------------
// Cloud-key escaping
// ---------------------------------------------------------------------------

void String::CloudKeyEncode(char escape) {
    if (!mData || mLength == 0) return;
    Unshare();
    std::string out;
    bool changed = false;
    for (int i = 0; i < mLength; ++i) {
        char c = mData[i];
        // The escape byte is coded even when it is not in the list; otherwise CloudKeyUnencode
        // would take a literal one for the start of a code.
        if (c == escape || (c != 0 && std::memchr(kCloudKeyReserved, c, sizeof kCloudKeyReserved - 1))) {
            unsigned code = static_cast<unsigned char>(c);
            out += escape;
            // The fixed width lets a digit follow a code directly. A slash, 47, is written as the
            // escape byte and "047".
            out += static_cast<char>('0' + code / 100);
            out += static_cast<char>('0' + code / 10 % 10);
            out += static_cast<char>('0' + code % 10);
            changed = true;
        } else {
            out += c;
        }
    }
    if (changed) SetBytes(out.data(), static_cast<int>(out.size()));
}

void String::CloudKeyUnencode(char escape) {
    if (!mData || mLength == 0) return;
    Unshare();
    std::string out;
    bool changed = false;
    for (int i = 0; i < mLength;) {
        // The escape must be the byte given to CloudKeyEncode; with another one the codes stay in
        // the text as they are.
        if (mData[i] != escape) {
            out += mData[i++];
            continue;
        }
        int taken = std::min(3, mLength - i - 1);
        // Reading at most three bytes turns "0479" after an escape into a slash followed by a
        // plain 9.
        out += static_cast<char>(kesp_detail::TextToInt(mData + i + 1, taken));
        i += 1 + taken;
        changed = true;
    }
    if (changed) SetBytes(out.data(), static_cast<int>(out.size()));
}
