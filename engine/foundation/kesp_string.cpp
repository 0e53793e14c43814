// String values, sharing and comparison.
//
// Hardening (nothing observable changes for correct callers):
// - assignment from a text copies it before the old buffer is released, so a
//   pointer into the String's own text is safe;
// - the token cursor keeps its offset when Unshare moves the text to a
//   private buffer, instead of being left pointing into the shared one;
// - reference counts are atomic, and aZero and the discardable ring are per
//   thread (see kesp_string.h).

#include "engine/foundation/kesp_string.h"

#include <cstring>

// Implements shared, reference-counted text: construction, assignment, appending, comparison and
// the reading of typed printf arguments. Copies point at one buffer and one heap count cell, and
// the last holder to release them deletes both. An appended or replaced text is first built in a
// fresh buffer; Adopt then drops the old reference through Free and installs the new one. Code
// that writes into an existing buffer has to call Unshare first, or the write shows up in other
// copies. The mData and mRefCount pointers are set and cleared together, and a null mData is a
// state of its own, distinct from "".
thread_local char aZero = 0;
thread_local String gDiscardableString[10];
thread_local int gDiscardableStringPtr = 0;

namespace {

// Folds 'A'..'Z' to lower case; nothing else.
inline int StringFold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The sign of a against b as signed 8-bit values.
inline int SignedSign(char a, char b) {
    // Plain char may be signed or unsigned depending on the platform, so the cast fixes the order:
    // byte 0xE9 counts as -23 and sorts before 'a' (97).
    signed char sa = static_cast<signed char>(a);
    signed char sb = static_cast<signed char>(b);
    return sa > sb ? 1 : (sa < sb ? -1 : 0);
}

// Offset of a cursor inside a buffer, or -1 when it is unset. Computed on
// integers so that a cursor outside the buffer is no undefined behaviour.
inline long long StringCursorOffset(const char* cursor, const char* text) {
    if (!cursor || !text) return -1;
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(cursor) - reinterpret_cast<std::uintptr_t>(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks
// ---------------------------------------------------------------------------

char* String::NewBuffer(int length) {
    if (length < 0) length = 0;
    // Widening before the + 1 keeps the largest int length from overflowing. The bytes before the
    // terminator are left uninitialised for the caller to fill.
    char* buffer = new char[static_cast<std::size_t>(length) + 1];
    buffer[length] = 0;
    return buffer;
}

void String::Release() {
    if (!mData) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes other threads' earlier use of the buffer finish before it is
    // deleted.
    if (mRefCount->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete[] mData;
        delete mRefCount;
    }
    // With the pointers cleared, a second Release, such as the destructor's after Free, returns at
    // once instead of dropping another reference.
    mData = nullptr;
    mRefCount = nullptr;
}

// The buffer must come from NewBuffer or a matching new[], since Release uses delete[], and it
// must not be the current mData, which Free may delete here.
void String::Adopt(char* buffer, int length) {
    Free();
    mData = buffer;
    mLength = length;
    mRefCount = new std::atomic<int>(1);
}

void String::SetBytes(const char* bytes, int length) {
    if (length < 0) length = 0;
    char* buffer = NewBuffer(length);
    if (length > 0 && bytes) std::memcpy(buffer, bytes, static_cast<std::size_t>(length));
    Adopt(buffer, length);
}

void String::Unshare() {
    if (!mData || mRefCount->load(std::memory_order_acquire) <= 1) return;
    // The offset has to be taken while mData still names the old buffer that the cursor points
    // into.
    long long offset = StringCursorOffset(mCursor, mData);
    char* buffer = NewBuffer(mLength);
    std::memcpy(buffer, mData, static_cast<std::size_t>(mLength) + 1);
    // Two holders on different threads can both read a count of 2 and both copy. The first
    // decrement takes it from 2 to 1, the second from 1 to 0, and that second holder must delete
    // the old buffer.
    if (mRefCount->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Another holder let go meanwhile: this was the last reference.
        delete[] mData;
        delete mRefCount;
    }
    mData = buffer;
    mRefCount = new std::atomic<int>(1);
    // Offsets up to one past the terminator are kept: "abc" fills 4 bytes, so 0 to 4 are accepted
    // and anything else unsets the cursor.
    if (offset >= 0 && offset <= static_cast<long long>(mLength) + 1)
        mCursor = mData + offset;
    else
        mCursor = nullptr;
}

// The whole text is copied on every call, so building n bytes one at a time copies about n * n / 2
// bytes.
void String::AppendBytes(const char* bytes, int length) {
    if (length <= 0) return;
    long long offset = StringCursorOffset(mCursor, mData);
    int old = mData ? mLength : 0;
    char* buffer = NewBuffer(old + length);
    if (old > 0) std::memcpy(buffer, mData, static_cast<std::size_t>(old));
    // The old buffer is still alive here, so bytes may point into this String's own text.
    std::memcpy(buffer + old, bytes, static_cast<std::size_t>(length));
    Adopt(buffer, old + length);  // releases the old text (and clears the cursor)
    if (offset >= 0) mCursor = mData + static_cast<int>(offset & 0x7FFFFFFF);
}

char& String::ZeroByte() {
    aZero = 0;
    return aZero;
}

// ---------------------------------------------------------------------------
// Construction, assignment, release
// ---------------------------------------------------------------------------

String::~String() { Release(); }

void String::Free() {
    Release();
    mData = nullptr;
    // The cursor pointed into the released buffer and must not outlive it.
    mCursor = nullptr;
    mRefCount = nullptr;
    mLength = 0;
}

// An empty text still gets a one-byte buffer, so String("") is not null, while a null pointer
// leaves the default null-text state.
String::String(const char* text) {
    if (text) SetBytes(text, static_cast<int>(std::strlen(text)));
}

// The text is shared, but the token cursor, flags, UTF-8 cell and markup position start at their
// defaults.
String::String(const String& other) {
    if (&other == this) return;
    mData = other.mData;
    mRefCount = other.mRefCount;
    // Relaxed order is enough: other already holds a reference, so the count cannot reach zero
    // meanwhile.
    if (mRefCount) mRefCount->fetch_add(1, std::memory_order_relaxed);
    mLength = other.mLength;
}

// The word is base 10 shifted left by 9 (0x1400) plus the signed bit 0x2.
String::String(int value) { ParseLong(value, 0x1402u); }

String& String::operator=(const char* text) {
    if (!text) {
        Free();
        return *this;
    }
    SetBytes(text, static_cast<int>(std::strlen(text)));  // copies before releasing
    return *this;
}

String& String::operator=(const String& other) {
    if (&other == this) return *this;
    std::atomic<int>* count = other.mRefCount;
    char* text = other.mData;
    int length = other.mLength;
    // Counting the new reference before Free matters when both already share a buffer: the count
    // goes 2, 3, 2 and the text stays alive.
    if (count) count->fetch_add(1, std::memory_order_relaxed);
    Free();
    mData = text;
    mRefCount = count;
    mLength = text ? length : 0;
    return *this;
}

// ---------------------------------------------------------------------------
// Access
// ---------------------------------------------------------------------------

char* String::c() {
    // The returned pointer may lead into a buffer shared with other copies, and it goes stale once
    // this String's text is replaced.
    if (!mData) Adopt(NewBuffer(0), 0);
    return mData;
}

// GetChar scans the bytes before index for a NUL, so the cost grows with index and a loop over a
// long text is quadratic.
char& String::operator[](int index) { return GetChar(index); }

int String::TerminatedLength() const { return mData ? static_cast<int>(std::strlen(mData)) : 0; }

// ---------------------------------------------------------------------------
// Concatenation and appending
// ---------------------------------------------------------------------------

namespace {

// A null pointer is fine with a length of 0, because that copy is skipped. NUL bytes inside the
// counted lengths are kept.
String Concat(const char* a, int na, const char* b, int nb) {
    String result;
    char* buffer = String::NewBuffer(na + nb);
    if (na > 0) std::memcpy(buffer, a, static_cast<std::size_t>(na));
    if (nb > 0) std::memcpy(buffer + na, b, static_cast<std::size_t>(nb));
    result.Adopt(buffer, na + nb);
    return result;
}

}  // namespace

String String::operator+(const char* text) const {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    return Concat(mData, mData ? mLength : 0, text, n);
}

String String::operator+(const String& other) const {
    return Concat(mData, mData ? mLength : 0, other.mData, other.mData ? other.mLength : 0);
}

String String::operator+(char c) const { return Concat(mData, mData ? mLength : 0, &c, 1); }

String String::operator+(int value) const {
    String digits(value);
    return Concat(mData, mData ? mLength : 0, digits.mData, digits.mLength);
}

String& String::operator+=(const char* text) {
    // Returning early also keeps a null-text String null when "" is appended.
    if (!text || !*text) return *this;
    AppendBytes(text, static_cast<int>(std::strlen(text)));
    return *this;
}

String& String::operator+=(const String& other) {
    if (!other.mData || other.mData[0] == 0) return *this;
    AppendBytes(other.mData, other.mLength);  // copies both texts before releasing
    return *this;
}

String& String::operator+=(char c) {
    if (c != 0) AppendBytes(&c, 1);
    return *this;
}

String& String::operator+=(unsigned char c) {
    if (c != 0) {
        char b = static_cast<char>(c);
        AppendBytes(&b, 1);
    }
    return *this;
}

String& String::operator+=(int value) {
    String digits(value);
    AppendBytes(digits.mData, digits.mLength);
    return *this;
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

bool String::operator==(const String& other) const { return *this == static_cast<const char*>(other.mData); }

bool String::operator==(const char* text) const { return (mCaseSensitive ? CompareS(text) : CompareI(text)) == 0; }

int String::CompareI(const char* t) const {
    // Null sorts before every real text, "" included, so a null-text String does not equal "".
    if (!mData) return t ? -1 : 0;
    if (!t) return 1;
    const char* a = mData;
    int i = 0;
    while (a[i] != 0 && StringFold(static_cast<unsigned char>(a[i])) == StringFold(static_cast<unsigned char>(t[i])))
        ++i;
    // Case is folded for the match, but the sign comes from the raw bytes: "apple" against
    // "Banana" gives 1, as 'a' is 97 and 'B' is 66.
    return SignedSign(a[i], t[i]);
}

int String::CompareS(const char* t) const {
    if (!mData) return t ? -1 : 0;
    if (!t) return 1;
    const char* a = mData;
    int i = 0;
    while (a[i] != 0 && a[i] == t[i]) ++i;
    return SignedSign(a[i], t[i]);
}

int String::CompareI(const char* t, int n) const {
    // n = -1 stands for the terminated length of t (a null t counts as empty).
    if (n == -1) n = t ? static_cast<int>(std::strlen(t)) : 0;
    if (n <= 0) return 0;
    if (!mData) return t ? -1 : 0;
    if (!t) return 1;
    const char* a = mData;
    for (int i = 0; i < n; ++i) {
        // Stopping at this text's NUL prevents reading past either end; if both texts end here the
        // sign is 0, so equal texts shorter than n compare equal.
        if (a[i] == 0 || StringFold(static_cast<unsigned char>(a[i])) != StringFold(static_cast<unsigned char>(t[i])))
            return SignedSign(a[i], t[i]);
    }
    return 0;
}

int String::CompareS(const char* t, int n) const {
    // Unlike in CompareI, -1 has no special meaning here and gives 0 like other non-positive
    // counts.
    if (n <= 0) return 0;
    if (!mData) return t ? -1 : 0;
    if (!t) return 1;
    const char* a = mData;
    for (int i = 0; i < n; ++i) {
        if (a[i] == 0 || a[i] != t[i]) return SignedSign(a[i], t[i]);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Discardable Strings
// ---------------------------------------------------------------------------

String* GetDiscardableString() {
    // A String handed out is reused on the tenth following call in the same thread, and it still
    // holds its previous text then.
    gDiscardableStringPtr = gDiscardableStringPtr < 9 ? gDiscardableStringPtr + 1 : 0;
    return &gDiscardableString[gDiscardableStringPtr];
}

// ---------------------------------------------------------------------------
// Format arguments
// ---------------------------------------------------------------------------

const FormatArg* FormatArgs::Take() {
    if (!mSlots || mNext >= mCount) return nullptr;
    // The slot is consumed before its kind is checked, so a mismatched argument still advances the
    // cursor and later conversions stay aligned.
    return &mSlots[mNext++];
}

int FormatArgs::NextInt() {
    const FormatArg* a = Take();
    if (!a) return 0;
    if (a->kind == FormatArg::kInt) return a->i;
    // Keeps the low 32 bits: 0x100000005 reads as 5.
    if (a->kind == FormatArg::kInt64) return static_cast<int>(static_cast<unsigned>(a->l));
    return 0;
}

long long FormatArgs::NextInt64() {
    const FormatArg* a = Take();
    if (!a) return 0;
    if (a->kind == FormatArg::kInt64) return a->l;
    if (a->kind == FormatArg::kInt) return a->i;
    return 0;
}

double FormatArgs::NextDouble() {
    const FormatArg* a = Take();
    return (a && a->kind == FormatArg::kDouble) ? a->d : 0.0;
}

const char* FormatArgs::NextText() {
    const FormatArg* a = Take();
    if (!a) return nullptr;
    if (a->kind == FormatArg::kText) return a->s;
    // The pointer is borrowed from the argument String, which must stay alive and unchanged while
    // the text is used.
    if (a->kind == FormatArg::kString) return a->str ? a->str->mData : nullptr;
    return nullptr;
}

unsigned FormatArgs::NextPointer32() {
    const FormatArg* a = Take();
    if (!a) return 0;
    switch (a->kind) {
        case FormatArg::kInt:
            return static_cast<unsigned>(a->i);
        case FormatArg::kInt64:
            return static_cast<unsigned>(a->l);
        case FormatArg::kText:
            // A 64-bit address loses its upper half: 0x7FFF12345678 becomes 0x12345678.
            return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(a->s));
        case FormatArg::kString:
            return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(a->str ? a->str->mData : nullptr));
        default:
            return 0;
    }
}
