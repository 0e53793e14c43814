#pragma once
// String: the engine's 8-bit text type (Part 1.101), with the members of the
// engine printf and the number texts (Part 1.110).
//
// A String owns a NUL-terminated byte buffer shared between copies through a
// reference count kept in a separate heap cell (copy-on-write). Every change
// of the text builds a new buffer of exactly length + 1 bytes; there is never
// spare capacity. Later Parts (1.102 search and editing, 1.105 tokens, 1.111
// markup, 1.112 UTF-8) add members to this class; the low-level helpers in
// the "building blocks" section below are what their code builds on.
//
// Engine decisions that go beyond the Part (see also kesp_string.cpp):
// - The reference count cell is a std::atomic<int> (a 32-bit cell as the
//   Part asks); counting is atomic so that copies of one text may live on
//   different threads (asset loader workers take file names from the main
//   thread). Nothing else is locked: one String value and its edits still
//   belong to one thread at a time.
// - The ring of discardable Strings and the zero byte `aZero` are per thread
//   (thread_local). `aZero` is set back to 0 on every out-of-range access, so
//   a stray write through it cannot leak into later reads.
// - Only `const char*` overloads exist where the Part lists both `char*` and
//   `char const*` forms (they behave the same; two overloads would make a
//   null pointer argument ambiguous).
// - `c()` on a const String returns "" for the null-text form without
//   changing it (a const String cannot take the one-byte buffer).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class String;
template <class T>
class Array;
class StringString;

// ---------------------------------------------------------------------------
// Format arguments (Part 1.110 "Arguments")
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

// ---------------------------------------------------------------------------
// String
// ---------------------------------------------------------------------------
class String {
public:
    // ---- data model (Part 1.101), in this order -------------------------
    char* mData = nullptr;                  // text; null for the null-text empty String
    char* mCursor = nullptr;                // token cursor (Part 1.105); null when unset
    std::atomic<int>* mRefCount = nullptr;  // shared count cell; null exactly when mData is null
    int mLength = 0;                        // bytes before the terminator the buffer was built with
    char** mUTF8Cursor = nullptr;           // code-point cursor cell (Part 1.112); never freed here
    bool mMoreTokens = false;               // more-tokens flag (Part 1.105)
    bool mCaseSensitive = false;            // ==, != and StartsWith compare exactly when set
    int mMarkupPos = 0;                     // markup position (Part 1.111)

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
    String operator+(const char* text) const;    // null counts as empty
    String operator+(const String& other) const; // the other's mLength bytes
    String operator+(char c) const;              // also the NUL byte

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

    // ---- formatted text (Part 1.110; code in kesp_sprintf.cpp) -------------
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

    // ---- building blocks for the members of this and later Parts -----------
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

// ---------------------------------------------------------------------------
// Discardable Strings (Part 1.101): a ring of ten, per thread.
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
    } else if constexpr (std::is_array_v<U> &&
                         sizeof(std::remove_extent_t<U>) == 1 &&
                         std::is_integral_v<std::remove_extent_t<U>>) {
        a.kind = FormatArg::kText;
        a.s = reinterpret_cast<const char*>(value);
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> ||
                      std::is_same_v<P, unsigned char>) {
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
