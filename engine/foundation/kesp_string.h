#pragma once
// String: the engine's 8-bit text type, with the members of the engine
// printf and the number texts (code in kesp_sprintf.cpp).
//
// A String owns a NUL-terminated byte buffer shared between copies through a
// reference count kept in a separate heap cell (copy-on-write). Every change
// of the text builds a new buffer of exactly length + 1 bytes; there is never
// spare capacity. Search and editing, tokens, markup and the UTF-8 view add
// members to this class; the low-level helpers in the "building blocks"
// section below are what their code builds on.
//
// Engine decisions (see also kesp_string.cpp):
// - The reference count cell is a std::atomic<int> (a 32-bit cell as the
//   data model has); counting is atomic so that copies of one text may live on
//   different threads (asset loader workers take file names from the main
//   thread). Nothing else is locked: one String value and its edits still
//   belong to one thread at a time.
// - The ring of discardable Strings and the zero byte `aZero` are per thread
//   (thread_local). `aZero` is set back to 0 on every out-of-range access, so
//   a stray write through it cannot leak into later reads.
// - Only `const char*` overloads exist, no separate `char*` forms (they
//   would behave the same, and two overloads make a null pointer argument
//   ambiguous).
// - `c()` on a const String returns "" for the null-text form without
//   changing it (a const String cannot take the one-byte buffer).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class String;
struct KespRect;
template <class T>
class Array;
class StringString;

// ---------------------------------------------------------------------------
// Format arguments
//
// The engine printf reads its arguments from an array of tagged slots, one
// slot per argument, in order. `Sprintf` and `String::sprintf` are variadic
// templates that only capture their arguments into such an array; every
// conversion then runs in one non-template function. A conversion that finds
// a slot of another kind, or no slot at all, reads 0 (numbers) or a null text
// (an empty piece): a wrong argument list never reaches undefined behaviour.
//   - int and 64-bit slots convert into each other (low 32 bits / sign
//     extension), as the integer registers of a variable argument list would;
//   - a double slot read as an integer, an integer slot read as a double, or
//     a number read as text gives 0 / the empty piece.
// ---------------------------------------------------------------------------
struct FormatArg {
    enum Kind : unsigned char { kInt, kInt64, kDouble, kText, kString };
    Kind kind = kInt;
    union {
        int i;
        long long l;
        double d;
        const char* s;
        const String* str;
    };
    FormatArg() : i(0) {}
};

// The argument-list cursor: reads the slots in order and is left past the
// slots read.
class FormatArgs {
public:
    FormatArgs() = default;
    FormatArgs(const FormatArg* slots, int count) : mSlots(slots), mCount(count > 0 ? count : 0) {}

    int NextInt();             // d, i, x, X, o, b, c and '*'
    long long NextInt64();     // l, ll
    double NextDouble();       // e, f, g
    const char* NextText();    // s (null for a missing or non-text slot)
    unsigned NextPointer32();  // p: the low 32 bits of the slot

    int Position() const { return mNext; }
    int Count() const { return mCount; }

private:
    const FormatArg* Take();

    const FormatArg* mSlots = nullptr;
    int mCount = 0;
    int mNext = 0;
};

// ==== text members: declarations the String class needs ====================
class StringString;

namespace kesp_detail {
// Element types of the group list parsers: {x, y} points and {x, y, w, h}
// rectangles (KespPoint, KespRect).
template <class T>
concept HasXY = requires(T p) {
    p.x = 0.0f, p.y = 0.0f;
};
template <class T>
concept HasZ = requires(T p) {
    p.z;
};
template <class T>
concept HasWH = requires(T p) {
    p.w = 0.0f, p.h = 0.0f;
};
template <class T>
concept PointLike = HasXY<T> && !HasZ<T> && !HasWH<T>;
template <class T>
concept RectLike = HasXY<T> && HasWH<T>;
}  // namespace kesp_detail
// ==== end of text member declarations ========================================

// ---------------------------------------------------------------------------
// String
// ---------------------------------------------------------------------------
class String {
public:
    // ---- data model, in this order ---------------------------------------
    char* mData = nullptr;                  // text; null for the null-text empty String
    char* mCursor = nullptr;                // token cursor of the token readers; null when unset
    std::atomic<int>* mRefCount = nullptr;  // shared count cell; null exactly when mData is null
    int mLength = 0;                        // bytes before the terminator the buffer was built with
    char** mUTF8Cursor = nullptr;           // code-point cursor cell (StringUTF8); never freed here
    bool mMoreTokens = false;               // more-tokens flag of the token readers
    bool mCaseSensitive = false;            // ==, != and StartsWith compare exactly when set
    int mMarkupPos = 0;                     // markup position of the markup steppers

    // ---- virtual operations, in slot order ------------------------------
    // destructor (two slots: complete and deleting), Free, operator+(int),
    // operator[](int). New virtual members must be declared after these.
    virtual ~String();
    // Releases the buffer and clears text, token cursor, count and length.
    // Flags, UTF-8 cursor cell and markup position stay.
    virtual void Free();
    // A new String: this text followed by the signed decimal text of value.
    virtual String operator+(int value) const;
    // Byte i when 0 <= i < the terminated length, else the zero byte aZero.
    // Never un-shares: a write is seen by every copy.
    virtual char& operator[](int index);

    // ---- construction -----------------------------------------------------
    String() = default;
    String(const char* text);  // null: the null-text empty String
    String(const String& other);
    // The signed decimal text of value (ParseLong with the default word 0x1402).
    explicit String(int value);

    // ---- assignment -------------------------------------------------------
    // Free, then a private exact copy (null: stays the null-text empty
    // String). The old buffer is released first: text must not point into it.
    String& operator=(const char* text);
    // Shares the other's text; keeps this String's flags, UTF-8 cell and
    // markup position; clears the token cursor.
    String& operator=(const String& other);

    // ---- access -------------------------------------------------------------
    // The text; a null-text String first takes a one-byte buffer ("").
    char* c();
    operator char*() { return c(); }
    // The text, or "" for the null-text form (no change: see header notes).
    const char* c() const { return mData ? mData : ""; }
    char operator[](int index) const { return const_cast<String*>(this)->GetChar(index); }
    inline char& GetChar(int index);
    // Number of bytes before the first NUL (0 for null text).
    int TerminatedLength() const;
    bool IsNull() const { return mData == nullptr; }
    // Low-level helper: the reference count (0 for null text).
    int RefCount() const { return mRefCount ? mRefCount->load(std::memory_order_relaxed) : 0; }

    // ---- concatenation (new Strings, flags off, never the null form) -------
    String operator+(const char* text) const;     // null counts as empty
    String operator+(const String& other) const;  // the other's mLength bytes
    String operator+(char c) const;               // also the NUL byte

    // ---- appending in place ----------------------------------------------
    String& operator+=(const char* text);     // nothing for null or ""
    String& operator+=(const String& other);  // nothing for null text or first byte NUL
    String& operator+=(char c);               // nothing for NUL
    String& operator+=(unsigned char c);      // nothing for NUL
    String& operator+=(int value);            // signed decimal text

    // ---- equality: CompareS when the LEFT operand is case-sensitive, else CompareI
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }

    // ---- ordered comparisons: -1, 0 or 1 by the raw bytes as signed values
    int CompareI(const char* text) const;         // ignoring ASCII case
    int CompareS(const char* text) const;         // exact
    int CompareI(const char* text, int n) const;  // first n bytes; n = -1: strlen(text)
    int CompareS(const char* text, int n) const;  // first n bytes; n <= 0: 0

    // ---- formatted text (code in kesp_sprintf.cpp) ------------------------
    // Formats into this String, replacing its text.
    template <class... Args>
    void sprintf(const char* format, const Args&... args);
    // The engine printf. A null format leaves this String empty (null text).
    // The new text is built before the old one is released, so an argument
    // may point into this String's own text.
    void Format(const char* format, FormatArgs& args);
    // Reads one specifier at the '%' at `at`: `consumed` receives the number
    // of format characters it takes ('%' included). Returns a new heap String
    // with the converted piece, which the caller deletes.
    static String* ProcessSpecifier(const char* at, int& consumed, FormatArgs& args);
    // Replace this String's text with the integer / fixed-point / padded text
    // under a format word (see kesp_sprintf.h for the word's bits).
    void ParseLong(long long value, unsigned int format);
    void ParseDouble(double value, unsigned int format);
    void ParseChar(const char* text, unsigned int format);
    // True for the whole texts "true", "yes", "on", "1" (ASCII case ignored);
    // "random" asks rand() (true when even); anything else is false.
    bool ToBool() const;

    // ==== search and editing (code in string_edit.cpp) =======================
    // Positions are byte indices; "length" is mLength, the "terminated length"
    // the bytes before the first NUL. Edits rebuild the buffer at its exact
    // new size (which clears the token cursor); Uppercase, Lowercase,
    // Capitalize, Reverse and Replace(char, char) un-share and work in place.

    // Searches give -1 when absent, and at once when start < 0 or start >= length.
    int Find(const char* pattern, int start = 0) const;   // exact; null or "" never found
    int FindI(const char* pattern, int start = 0) const;  // ignoring ASCII case
    int Find(char c, int start = 0) const;
    int FindI(char c, int start = 0) const;
    int Find(char lo, char hi, int start) const;  // first byte in lo..hi, as signed bytes

    // Exact when the case-sensitive flag is on, else ignoring case; "" always matches.
    bool StartsWith(const char* prefix) const;
    // Always ignores case; "" and suffixes longer than the text never match.
    bool EndsWith(const char* suffix) const;
    // Null-text empty when start >= length or count <= 0; a negative start is
    // raised to 0 but the end is start + count from the unraised start.
    String GetSubString(int start, int count) const;
    String GetSegmentBefore(String sep) const;  // whole text when sep is absent
    String GetSegmentAfter(String sep) const;   // whole text when sep is absent
    String GetSegmentAfter(char c) const;       // "" (one-byte) when c is absent

    // True when the first n positions pass: '/' or '\' in other matches any
    // byte, every other byte must be equal. n < 0: the longer length.
    bool CompareFilename(String other, int n = -1) const;

    // djb2, XOR form: h = h * 33 ^ b from 5381, b the byte sign-extended.
    // 0 for null text. The counted forms take n bytes (all when n < 0).
    uint64_t GetHash() const;
    uint64_t GetHashI() const;  // 'A'..'Z' folded to lower case
    static uint64_t GetHash(const char* text);
    static uint64_t GetHashI(const char* text);
    static uint64_t GetHash(const char* text, int n);
    static uint64_t GetHashI(const char* text, int n);

    // [+-] digits [.] digits, with at least one digit, over the whole text.
    bool IsNumber() const;
    // The first number at or after pos ("-12.5", ".5", "1.2" of "1.2.3");
    // the token cursor is left just after it. Null-text empty when none.
    String GetNumber(int pos);
    // The first two runs of [-]digits-and-points; both 0 unless both exist.
    void ToPoint(float& x, float& y) const;
    // x from the expression before the first ',', y from the one after it
    // (0 without a comma), each by Math::Eval (defined with the evaluator in
    // the math library).
    void ToPointEval(float& x, float& y) const;
    // Up to 16 bytes (the last 16 with fromEnd) zero-padded; the first 8 as a
    // little-endian integer.
    long long CastAsLongLong(bool fromEnd = false) const;
    String GetLongestCommonSubsequence(const String& other) const;

    // Insert at pos (clamped to 0..length); nothing when there is nothing to insert.
    void Insert(const char* text, int pos);
    void Insert(const char* text, int pos, int count);
    void Insert(const String& other, int pos);
    void Insert(const String& other, int pos, int count);
    void Insert(char c, int pos);                // NUL: nothing
    void Insert(char fill, int count, int pos);  // NUL fill allowed

    // Overwrite from pos (clamped to 0..length), growing past the end.
    void Write(const char* text, int pos);
    void Write(const char* text, int pos, int count);
    void Write(const String& other, int pos);
    void Write(const String& other, int pos, int count);
    void Write(char c, int pos);                // NUL: nothing
    void Write(char fill, int count, int pos);  // NUL fill allowed

    void Concatenate(const char* text, int n);     // up to n bytes of text
    void Concatenate(const String& other, int n);  // min(n, other length) bytes
    // The separator (unless this text is empty), then the token.
    void AppendToken(String token, String separator);

    void Delete(int pos, int count);      // bytes max(pos, 0) .. min(pos + count, length)
    void Delete(int n);                   // keeps the first n bytes; n <= 0: Free
    void Delete(const char* text);        // every occurrence, exact, non-overlapping
    void DeleteI(const char* text);       // the first occurrence, ignoring case
    void Remove(const char* set);         // drops the bytes in set
    void Filter(const char* set);         // keeps only the bytes in set; null set: Free
    void RemoveNonPrintableCharacters();  // keeps signed values >= 32
    void RemoveLeadingSpaces();
    void RemoveTrailingSpaces();
    void Size(int n);  // truncates or pads with blanks; n < 1: Free

    // Every occurrence of from at or after start becomes to; true when
    // something changed. An empty pattern, or a start outside the text, gives
    // false.
    bool Replace(const char* from, const char* to, int start = 0);
    // As Replace, ignoring ASCII case; always scans the whole text.
    bool ReplaceI(const char* from, const char* to, int unused = 0);
    // Every a at or after start (up to the next NUL) becomes b.
    bool Replace(char a, char b, int start = 0);
    // One pass over the text from start with several (find, replace) pairs,
    // tried in array order at each position (defined below the class; any
    // Array of StringString). Pairs with an empty first String never match.
    template <template <class> class ArrayT>
    void Replace(ArrayT<StringString>& pairs, int start = 0);
    void ReplacePairs(const StringString* pairs, int count, int start);

    void Uppercase();
    void Lowercase();
    void Capitalize(bool lowerFirst);  // first letter of every word (after ' ' or '_')
    String ToUpper() const;
    void Reverse();

    // ==== tokens, lists and encodings (code in string_tokens.cpp) ============
    // The rewinding forms start at the text's start and set mMoreTokens; the
    // Next forms continue at the token cursor. None skips empty tokens.
    // At the end the plain and code readers give the null-text empty String,
    // CGetNextToken the one-byte empty String; all three clear mMoreTokens.
    String GetToken(char sep, bool keepSep = false);
    String GetNextToken(char sep, bool keepSep = false);
    // Ignores sep inside single or double quotes and parentheses.
    String CGetToken(char sep, bool keepSep = false);
    String CGetNextToken(char sep, bool keepSep = false);
    // Ignores sep inside single or double quotes.
    String GetCodeToken(char sep, bool keepSep = false);
    String GetNextCodeToken(char sep, bool keepSep = false);
    // The text between open and the matching close (nested when they
    // differ); keep includes both. The cursor is left on the closing byte.
    String GetBracedToken(char open, char close, bool keep = false);
    String GetNextBracedToken(char open, char close, bool keep = false);

    // List parsers: append to an Array (nothing is cleared first). Defined
    // below the class for any Array type with Add.
    template <template <class> class ArrayT>
    void CParseArray(ArrayT<int>& out);  // comma tokens as integers; stops at an empty token
    template <template <class> class ArrayT>
    void CParseArray(ArrayT<String>& out);  // comma tokens, each a quoted text
    template <template <class> class ArrayT>
    void CParseArray(ArrayT<char>& out);  // first byte of each quoted text
    template <template <class> class ArrayT, class PointT>
    requires kesp_detail::PointLike<PointT>
    void CParseArray(ArrayT<PointT>& out);  // "(x,y)" groups
    template <template <class> class ArrayT, class RectT>
    requires kesp_detail::RectLike<RectT>
    void CParseArray(ArrayT<RectT>& out);  // "(x,y,w,h)" groups

    // "%xx" (lower-case hex) for the URL-reserved bytes; other bytes as they are.
    String GetURLEncode() const;
    // "%" and up to two bytes after it become the byte of their leading hex
    // digits (nothing for 0); stops at the end of the text.
    String GetURLDecode() const;
    void URLEncode();
    void URLDecode();
    // Reserved bytes and the escape byte become escape + three decimal digits.
    void CloudKeyEncode(char escape = '_');
    void CloudKeyUnencode(char escape = '_');

    // ==== UTF-8, base64 and whole-text conversions (code in string_utf8.cpp) =
    // The code-point walking is StringUTF8 (string_utf8.h).
    String GetBase64Encode() const;  // the text up to its first NUL
    void Base64Encode();
    // Stops at '=', at the end, or at any byte outside the alphabet (line
    // breaks included); decoded zero bytes are dropped.
    String GetBase64Decode() const;
    void Base64Decode();
    // The '&'-separated pieces of the query (after '?', else the whole text),
    // up to the first empty piece. Defined below the class for any Array.
    template <template <class> class ArrayT>
    void ParseAllURLValues(ArrayT<String>& out) const;
    String ParseURLValue(String name) const;  // names compared ignoring case
    String GetQuotes() const;                 // the text between double quotes
    char* c_copy() const;                     // new[]; the caller delete[]s it

    // ==== text pieces, words and paths (code in kesp_textpieces.cpp) ========
    // Searches run up to the first NUL; the last-occurrence searches start at
    // the terminator, so searching for NUL finds it at the end. A missing or
    // empty text gives an empty piece and -1. A whole text is returned shared.
    String RemoveTail(char c) const;  // before the last c; the whole text without c
    String GetNotTail(char c) const;  // the same as RemoveTail
    String GetTail(char c) const;     // after the last c; empty without c
    int FindTail(char c) const;       // index of the last c, or -1
    // count bytes from start, as GetSubString ("abcdef" (-2, 5) is "abc").
    String GetSegment(int start, int count) const;
    String GetSegmentBefore(char c) const;  // before the first c; the whole text without c
    // A word is a run of ASCII letters and digits. False (start and length
    // 0) when position is outside the text or not on a word character.
    bool GetWordAtPosition(int position, int& start, int& length) const;
    bool GetWordStartingAtPosition(int position, int& start, int& length) const;
    // Trims both ends and collapses runs of '/' and '\' to their first one,
    // except the pair after a "scheme:".
    void RemoveRedundantFilenameCharacters();
    // Longest common subsequence over the longer length, 0 to 1.
    float PercentSimilar(String& other);
    // The arithmetic value of the text (Math::Eval) as "%f" text.
    String Evaluate();
    // Reads "x,y - w,h" back (the form KespRect::ToString writes).
    KespRect ToRect() const;

    // ---- building blocks for the members that edit the text ---------------
    // A new buffer of length + 1 bytes with the terminator written.
    static char* NewBuffer(int length);
    // Free, then take ownership of buffer (length + 1 bytes, terminated) with
    // a new count cell holding 1.
    void Adopt(char* buffer, int length);
    // Free, then a private exact copy of the first length bytes of bytes.
    void SetBytes(const char* bytes, int length);
    // Before an in-place change: a shared buffer (count above 1) becomes a
    // private copy of length + 1 bytes with a count of 1.
    void Unshare();
    // Appends length bytes as += does (keeps the token cursor's offset).
    void AppendBytes(const char* bytes, int length);
    // The shared zero byte, set back to 0 first.
    static char& ZeroByte();

private:
    void Release();

    // ---- markup ----
    // Markup and code-block readers (kesp_markup.cpp, kesp_codeblock.cpp);
    // include kesp_markup.h for the array types they fill.
public:
    // Parses this String as a tag's text (it is trimmed in place): the name,
    // the further blank-separated tokens as attributes (quotes kept), and
    // true when the tag closes itself.
    bool ParseXMLTag(String& name, Array<String>* attributes = nullptr);
    bool ParseKespMLTag(String& name, Array<String>* attributes = nullptr);
    // The next element from the markup position: '<tag>content</tag>' or
    // '[tag]content[/tag]'. False, with name and content empty, when none can
    // be read; an unclosed element also writes a console line.
    bool ParseXML(String& name, String& content, Array<String>* attributes = nullptr);
    bool ParseKespML(String& name, String& content, Array<String>* attributes = nullptr);
    // The content of the first outer element with the name (ASCII case
    // ignored), read from the start; empty when there is none.
    String GetXML(const String& name);
    String GetKespML(const String& name);
    // Appends (name, content) for each outer element, from the start.
    void TokenizeXML(Array<StringString>& out);
    // The next character at the markup position, comments skipped (0 at the
    // end or when a comment runs to the end).
    char StepXMLChar();
    char StepKespMLChar();
    // The next tag or run of text at the markup position, comments removed;
    // false when the position is at the end.
    bool StepXML(String& out);
    bool StepKespML(String& out);

    // Named blocks 'name { body }' read from the token cursor.
    bool GetCodeBlock(String& name, String& body);
    bool GetNextCodeBlock(String& name, String& body);
    bool GetCodeBlocks(Array<StringString>& out);
    // The text inside the braces after the first occurrence of name.
    String GetCodeBlockByName(const String& name);
    // Removes each "//" up to its line end.
    void RemoveCodeComments();
    // Trims both ends and collapses runs of one repeated blank or control byte.
    void RemoveExtraSpaces();
    // Empties out and fills it with the tokens between separators.
    void Tokenize(char separator, Array<String>& out);
    // The same with quote-aware splitting and cleaned tokens.
    void TokenizeCode(char separator, Array<String>& out);
    // The value of 'name=value' among the separated pieces; empty when absent.
    String GetParam(const String& name, char separator);
};

// The static zero byte behind out-of-range character access (one per thread).
extern thread_local char aZero;

inline char& String::GetChar(int index) {
    // In range when no NUL lies at or before the index (the terminated
    // length can be shorter than mLength after a NUL was stored inside).
    if (index >= 0 && index < mLength && mData && mData[index] != 0 &&
        std::memchr(mData, 0, static_cast<std::size_t>(index)) == nullptr)
        return mData[index];
    return ZeroByte();
}

// ==== search and editing; tokens and lists: helpers and templates ===========

// A pair of Strings: index 0 (every even index) gives the first, every odd
// index the second. The second is released before the first.
class StringString final {
public:
    StringString() = default;
    StringString(const String& first, const String& second) : mFirst(first), mSecond(second) {}
    virtual String& operator[](int index) { return (index & 1) ? mSecond : mFirst; }

    String mFirst;
    String mSecond;
};

// True when n < 1, or when the first n bytes are equal and none is NUL.
bool Comp(const char* a, const char* b, int n);
bool CompI(const char* a, const char* b, int n);  // ignoring ASCII case
// '0'..'9' and '.', and '+' and '-' when signs is set.
bool IsNumber(char c, bool signs);

namespace kesp_detail {
// Text to number as the C library's atoi / atof read it in the C locale
// (leading white space, a sign, then digits), over at most n bytes (n < 0:
// up to the NUL). Integers saturate at the int range; no digits give 0.
int TextToInt(const char* text, int n = -1);
double TextToDouble(const char* text, int n = -1);

// The cores of the list parsers; they move the String's token cursor.
std::vector<int> CParseInts(String& text);
std::vector<String> CParseQuoted(String& text);
// The first perGroup (2 or 4) comma tokens of each parenthesised group.
std::vector<std::array<float, 4>> CParseGroups(String& text, int perGroup);
std::vector<String> URLValuePieces(const String& text);
}  // namespace kesp_detail

template <template <class> class ArrayT>
void String::Replace(ArrayT<StringString>& pairs, int start) {
    ReplacePairs(pairs.mData, pairs.mSize, start);
}

template <template <class> class ArrayT>
void String::CParseArray(ArrayT<int>& out) {
    for (int value : kesp_detail::CParseInts(*this)) out.Add(value);
}

template <template <class> class ArrayT>
void String::CParseArray(ArrayT<String>& out) {
    for (const String& text : kesp_detail::CParseQuoted(*this)) out.Add(text);
}

template <template <class> class ArrayT>
void String::CParseArray(ArrayT<char>& out) {
    for (const String& text : kesp_detail::CParseQuoted(*this)) out.Add(text.mData ? text.mData[0] : 0);
}

template <template <class> class ArrayT, class PointT>
requires kesp_detail::PointLike<PointT>
void String::CParseArray(ArrayT<PointT>& out) {
    for (const auto& v : kesp_detail::CParseGroups(*this, 2)) {
        PointT p{};
        p.x = v[0];
        p.y = v[1];
        out.Add(p);
    }
}

template <template <class> class ArrayT, class RectT>
requires kesp_detail::RectLike<RectT>
void String::CParseArray(ArrayT<RectT>& out) {
    for (const auto& v : kesp_detail::CParseGroups(*this, 4)) {
        RectT r{};
        r.x = v[0];
        r.y = v[1];
        r.w = v[2];
        r.h = v[3];
        out.Add(r);
    }
}

template <template <class> class ArrayT>
void String::ParseAllURLValues(ArrayT<String>& out) const {
    out.Reset();
    for (const String& piece : kesp_detail::URLValuePieces(*this)) out.Add(piece);
}
// ==== end of search and editing; tokens and lists ============================

// ---------------------------------------------------------------------------
// Discardable Strings: a ring of ten, per thread.
// ---------------------------------------------------------------------------
extern thread_local String gDiscardableString[10];
extern thread_local int gDiscardableStringPtr;
// The next String of the ring; the first call hands out position 1, and
// position 0 follows position 9.
String* GetDiscardableString();

// ---------------------------------------------------------------------------
// Capturing format arguments
// ---------------------------------------------------------------------------
namespace kesp_detail {
template <class T>
inline constexpr bool kAlwaysFalse = false;
}

template <class T>
inline FormatArg MakeFormatArg(const T& value) {
    using U = std::remove_cv_t<T>;
    FormatArg a;
    if constexpr (std::is_same_v<U, bool>) {
        a.kind = FormatArg::kInt;
        a.i = value ? 1 : 0;
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (sizeof(U) <= 4) {
            a.kind = FormatArg::kInt;
            a.i = static_cast<int>(value);
        } else {
            a.kind = FormatArg::kInt64;
            a.l = static_cast<long long>(value);
        }
    } else if constexpr (std::is_enum_v<U>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = FormatArg::kDouble;
        a.d = static_cast<double>(value);
    } else if constexpr (std::is_base_of_v<String, U>) {
        a.kind = FormatArg::kString;
        a.str = &value;
    } else if constexpr (std::is_same_v<U, std::string>) {
        a.kind = FormatArg::kText;
        a.s = value.c_str();
    } else if constexpr (std::is_null_pointer_v<U>) {
        a.kind = FormatArg::kText;
        a.s = nullptr;
    } else if constexpr (std::is_array_v<U> && sizeof(std::remove_extent_t<U>) == 1 &&
                         std::is_integral_v<std::remove_extent_t<U>>) {
        a.kind = FormatArg::kText;
        a.s = reinterpret_cast<const char*>(value);
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> || std::is_same_v<P, unsigned char>) {
            a.kind = FormatArg::kText;
            a.s = reinterpret_cast<const char*>(value);
        } else {
            // Any other pointer: its address, for %p.
            a.kind = FormatArg::kInt64;
            a.l = static_cast<long long>(reinterpret_cast<std::uintptr_t>(value));
        }
    } else {
        static_assert(kesp_detail::kAlwaysFalse<T>, "Sprintf: unsupported argument type");
    }
    return a;
}

template <class... Args>
inline void String::sprintf(const char* format, const Args&... args) {
    FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
    FormatArgs list(slots, static_cast<int>(sizeof...(Args)));
    Format(format, list);
}
