// StringUTF8 walking and editing; base64, URL query values, quoted text.
//
// Decisions where the plain rules would misbehave:
// - RewindUTF8 never steps before the start of the text;
// - a sequence takes at most five continuation bytes (a sixth one starts a
//   sequence of its own), so the offsets table is never indexed past its end;
//   PeekUTF8Len and DeleteUTF8 use the same bound;
// - StartUTF8 clamps its offset into the text, PeekUTF8Len answers 0 outside
//   it, and a cursor left in an older buffer is taken as the start.

#include "engine/foundation/string_utf8.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/containers.h"

// Indexed by the number of continuation bytes. Each entry is the sum of the marker bits that
// Decode leaves in its accumulator. For C3 A9, (0xC3 << 6) + 0xA9 is 0x3169, and taking off 0x3080
// leaves 0xE9.
const uint32_t gOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

namespace {

// The order must agree with Base64Index, which computes the same positions from character ranges.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// This is also the last index of gOffsetsFromUTF8, so raising it means extending that table.
constexpr int kMaxContinuation = 5;

inline bool IsContinuation(char c) {
    // Plain char may be signed, and then no byte would ever compare as 0x80 or more.
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

// The code point at p, moving p past it; 0 at the end (p stays).
int Decode(const char*& p) {
    uint32_t acc = static_cast<unsigned char>(*p);
    if (acc == 0) return 0;
    const char* q = p + 1;
    int extra = 0;
    // The length comes from the continuation bytes that follow, not from the lead byte. A lone
    // byte such as 0xE9 before plain text is returned as its own value.
    while (extra < kMaxContinuation && IsContinuation(*q)) {
        // With five continuation bytes the sum wraps at 32 bits. The table entry is reduced the
        // same way, so the subtraction still cancels the markers.
        acc = (acc << 6) + static_cast<unsigned char>(*q);
        ++q;
        ++extra;
    }
    p = q;
    return static_cast<int>(acc - gOffsetsFromUTF8[extra]);
}

int Base64Index(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

const String gBase64Chars(kBase64Alphabet);

// ---------------------------------------------------------------------------
// StringUTF8
// ---------------------------------------------------------------------------

StringUTF8::~StringUTF8() {
    // The cell is a separate allocation that holds a pointer into the text; deleting it does not
    // release the text.
    delete mUTF8Cursor;
    mUTF8Cursor = nullptr;
}

char** StringUTF8::HelpUTF8() {
    // The cell is made on first use and is not updated when the buffer changes, so it is read
    // through CursorOffset, which checks it.
    if (!mUTF8Cursor) mUTF8Cursor = new char*(mData);
    return mUTF8Cursor;
}

int StringUTF8::CursorOffset() {
    char** cell = HelpUTF8();
    if (!mData) {
        *cell = nullptr;
        return 0;
    }
    // Compared as integers: the cell may point into a released buffer.
    auto at = reinterpret_cast<std::uintptr_t>(*cell);
    auto start = reinterpret_cast<std::uintptr_t>(mData);
    // The first test keeps the unsigned subtraction from wrapping. An offset equal to mLength is
    // valid: the cursor rests there after the last character.
    if (at < start || at - start > static_cast<std::uintptr_t>(mLength)) {
        *cell = mData;
        return 0;
    }
    return static_cast<int>(at - start);
}

void StringUTF8::StartUTF8(int byteOffset) {
    // The offset counts bytes; PosUTF8 turns a character index into one.
    char** cell = HelpUTF8();
    *cell = mData ? mData + std::clamp(byteOffset, 0, mLength) : nullptr;
}

int StringUTF8::GetUTF8() {
    if (!mData) return 0;
    // CursorOffset also creates and corrects the cell, which is why mUTF8Cursor can be written
    // below without a test. At the terminator Decode does not move, so further calls keep
    // returning 0.
    const char* p = mData + CursorOffset();
    int codepoint = Decode(p);
    *mUTF8Cursor = const_cast<char*>(p);
    return codepoint;
}

int StringUTF8::PeekUTF8() {
    if (!mData) return 0;
    const char* p = mData + CursorOffset();
    // Decode moves only the local pointer, so the cursor stays on this character.
    return Decode(p);
}

void StringUTF8::RewindUTF8() {
    if (!mData) return;
    int at = CursorOffset();
    if (at > 0) {
        --at;
        // One byte back, then at most three more while still on a continuation byte. After C3 A9
        // the cursor goes from 2 to 1 and then to 0, the lead byte.
        for (int steps = 1; steps < 4 && at > 0 && IsContinuation(mData[at]); ++steps) --at;
    }
    *mUTF8Cursor = mData + at;
}

int StringUTF8::GetCharAt(int index) const {
    if (!mData || index < 0) return 0;
    const char* p = mData;
    int codepoint = 0;
    // Each call walks from the start, so reading a whole text by index takes quadratic time;
    // GetUTF8 suits a sequential pass better.
    for (int i = 0; i <= index; ++i) {
        codepoint = Decode(p);
        if (codepoint == 0) return 0;
    }
    return codepoint;
}

int StringUTF8::PosUTF8(int index) const {
    // An index outside the text gives mLength, which InsertUTF8 uses as "append" and DeleteUTF8 as
    // "nothing to delete".
    if (!mData || index < 0) return mLength;
    const char* p = mData;
    for (int i = 0; i < index; ++i) {
        if (Decode(p) == 0) return mLength;
    }
    // A copy is decoded to see whether a character exists here, because p must stay at its first
    // byte for the result.
    const char* probe = p;
    if (Decode(probe) == 0) return mLength;
    return static_cast<int>(p - mData);
}

int StringUTF8::LenUTF8() const {
    if (!mData) return 0;
    const char* p = mData;
    int count = 0;
    while (Decode(p) != 0) ++count;
    return count;
}

int StringUTF8::PeekUTF8Len(int byteOffset) const {
    if (!mData || byteOffset < 0 || byteOffset >= mLength) return 0;
    int n = 1;
    while (n <= kMaxContinuation && IsContinuation(mData[byteOffset + n])) ++n;
    return n;
}

void StringUTF8::InsertUTF8(int codepoint, int index) {
    // Zero is refused because a zero byte ends the text for the readers here; 0x10FFFF is the last
    // Unicode code point.
    if (codepoint < 1 || codepoint > 0x10FFFF) return;
    auto cp = static_cast<uint32_t>(codepoint);
    char bytes[4];
    int n;
    if (cp <= 0x7F) {
        bytes[0] = static_cast<char>(cp);
        n = 1;
    } else if (cp <= 0x7FF) {
        // The lead byte takes the bits above the low six, and each later byte six more: 0xE9
        // becomes C3 A9, which Decode turns back.
        bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp <= 0xFFFF) {
        bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    // A negative or too large index appends; with null text the position is 0.
    int pos = std::clamp(PosUTF8(index), 0, mData ? mLength : 0);
    Insert(bytes, pos, n);
}

void StringUTF8::DeleteUTF8(int index) {
    if (!mData || index < 0) return;
    int pos = PosUTF8(index);
    if (pos >= mLength) return;
    Delete(pos, PeekUTF8Len(pos));
}

// ---------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------

String String::GetBase64Encode() const {
    String result;
    int t = TerminatedLength();
    if (t == 0) return result;
    const auto* in = reinterpret_cast<const unsigned char*>(mData);
    std::string out;
    // Each group of up to three bytes becomes four characters, so 4 bytes need (4 + 2) / 3 * 4 =
    // 8.
    out.reserve(static_cast<std::size_t>(t + 2) / 3 * 4);
    int i = 0;
    for (; i + 3 <= t; i += 3) {
        // Three bytes are regrouped as four 6-bit indices: "Man" gives 19, 22, 5, 46, which is
        // "TWFu".
        out += kBase64Alphabet[in[i] >> 2];
        out += kBase64Alphabet[((in[i] & 0x3) << 4) | (in[i + 1] >> 4)];
        out += kBase64Alphabet[((in[i + 1] & 0xF) << 2) | (in[i + 2] >> 6)];
        out += kBase64Alphabet[in[i + 2] & 0x3F];
    }
    // Missing bits count as zero and "=" fills the group: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (t - i == 1) {
        out += kBase64Alphabet[in[i] >> 2];
        out += kBase64Alphabet[(in[i] & 0x3) << 4];
        out += "==";
    } else if (t - i == 2) {
        out += kBase64Alphabet[in[i] >> 2];
        out += kBase64Alphabet[((in[i] & 0x3) << 4) | (in[i + 1] >> 4)];
        out += kBase64Alphabet[(in[i + 1] & 0xF) << 2];
        out += '=';
    }
    result.SetBytes(out.data(), static_cast<int>(out.size()));
    return result;
}

void String::Base64Encode() { *this = GetBase64Encode(); }

String String::GetBase64Decode() const {
    String result;
    if (!mData) return result;
    std::string out;
    auto put = [&](int byte) {
        // Zero bytes are left out, so data that contains them comes back shorter than it was
        // encoded.
        if (byte != 0) out += static_cast<char>(byte);
    };
    int group[4];
    int k = 0;
    for (const char* p = mData; *p != 0 && *p != '='; ++p) {
        int v = Base64Index(*p);
        // Decoding ends at the first byte outside the alphabet, a line break included, and keeps
        // what it has so far.
        if (v < 0) break;
        group[k++] = v;
        if (k == 4) {
            put(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
            put(((group[1] & 0xF) << 4 | (group[2] >> 2)) & 0xFF);
            put(((group[2] & 0x3) << 6 | group[3]) & 0xFF);
            k = 0;
        }
    }
    // Two leftover characters carry one byte and three carry two, so "TWE=" gives "Ma". A single
    // one holds only six bits and is dropped.
    if (k >= 2) put(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
    if (k == 3) put(((group[1] & 0xF) << 4 | (group[2] >> 2)) & 0xFF);
    if (!out.empty()) result.SetBytes(out.data(), static_cast<int>(out.size()));
    return result;
}

void String::Base64Decode() { *this = GetBase64Decode(); }

// ---------------------------------------------------------------------------
// URL query values, quotes, copies
// ---------------------------------------------------------------------------

void String::ParseAllURLValues(Array<String>& out) const {
    out.Reset();
    int q = Find('?', 0);
    String query = q >= 0 ? GetSubString(q + 1, mLength) : String();
    // With no "?" or nothing after it, the whole text is read as the query, so a bare "a=1&b=2"
    // works too.
    if (query.TerminatedLength() == 0) query = *this;
    // The first empty piece ends the list: "a=1&&b=2" gives only "a=1".
    for (String piece = query.GetToken('&'); piece.mLength > 0; piece = query.GetNextToken('&')) out.Add(piece);
}

String String::ParseURLValue(String name) const {
    const char* want = name.mData ? name.mData : "";
    std::size_t wantLength = std::strlen(want);
    Array<String> pieces;
    ParseAllURLValues(pieces);
    for (int p = 0; p < pieces.mSize; ++p) {
        const String& piece = pieces[p];
        int eq = piece.Find('=', 0);
        // A piece without "=" is all name. It can match, but gives the same empty result as a name
        // that is not found.
        std::size_t nameLength = static_cast<std::size_t>(eq >= 0 ? eq : piece.mLength);
        // Equal lengths let the loop below index both names with one bound.
        if (nameLength != wantLength) continue;
        bool same = true;
        for (std::size_t i = 0; i < nameLength && same; ++i) {
            unsigned char a = static_cast<unsigned char>(piece.mData[i]);
            unsigned char b = static_cast<unsigned char>(want[i]);
            // Only ASCII letters are folded, so the match ignores case without using the locale.
            if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
            if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
            same = a == b;
        }
        if (!same) continue;
        // The first match wins, and its value is returned still URL-escaped.
        return eq >= 0 ? piece.GetSubString(eq + 1, piece.mLength) : String();
    }
    return String();
}

String String::GetQuotes() const {
    String result;
    int t = TerminatedLength();
    if (t < 2) return result;
    int start = 0;
    // The last byte is not searched, since a quote there could not open anything.
    for (int i = 0; i < t - 1; ++i) {
        if (mData[i] == '"') {
            start = i + 1;
            break;
        }
    }
    int end = t - 1;
    // Searching backwards finds the last quote, so quotes in between stay in the result. Stopping
    // at start keeps the opening quote from being taken as the closing one.
    for (int i = t - 1; i >= start; --i) {
        if (mData[i] == '"') {
            end = i;
            break;
        }
    }
    if (start < end) result.SetBytes(mData + start, end - start);
    return result;
}

char* String::c_copy() const {
    int n = mData ? mLength : 0;
    // The caller owns the copy and must release it with delete[]. Null text still gives a valid,
    // empty C string.
    char* copy = new char[static_cast<std::size_t>(n) + 1];
    if (n > 0) std::memcpy(copy, mData, static_cast<std::size_t>(n));
    copy[n] = 0;
    return copy;
}
