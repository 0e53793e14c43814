#pragma once
// Markup reading for String: the angle-bracket and square-bracket element
// readers, tag parsing and the comment-skipping steppers are String members
// (declared in kesp_string.h). This header brings the array types they fill
// and the small text helpers the markup and code-block readers share.

#include "engine/foundation/kesp_string.h"

#if __has_include("engine/foundation/containers.h")
#include "engine/foundation/containers.h"
#else
#include <cassert>
#include <climits>
#include <cstdint>
#include <utility>

// The subset of the engine's container templates these readers use, with the
// same names and behaviour: Array (storage of exactly its size, growing on
// access past the end unless locked), PointerList (ordered, growing by half
// its capacity plus one) and SmartPointer (one shared {object, count} block).
enum : uint8_t {
    kArrayLocked = 1,
    kArrayWrap = 2,
    kArrayZeroFill = 4,
};

template <class T>
class Array {
public:
    Array() = default;
    Array(const Array& other) { Copy(other); }
    Array& operator=(const Array& other) {
        Copy(other);
        return *this;
    }
    ~Array() { delete[] mData; }

    void operator+=(T value) { *Element(mSize) = std::move(value); }
    void Add(T value) { *Element(mSize) = std::move(value); }

    T* Element(int i) {
        if (i >= mSize && i >= 0 && !(mFlags & kArrayLocked) && i < INT_MAX) Grow(i + 1);
        assert(i >= 0 && i < mSize && "Array index outside the array");
        return mData + i;
    }
    T& operator[](int i) { return *Element(i); }

    void GuaranteeSize(int n, bool lock) {
        if (mSize >= n || n < 1 || (mFlags & kArrayLocked)) return;
        if (lock) mFlags |= kArrayLocked;
        Grow(n);
    }
    void Copy(const Array& other) {
        if (&other == this) return;
        Reset();
        if (other.mSize == 0) return;
        GuaranteeSize(other.mSize, false);
        for (int i = 0; i < other.mSize; ++i) mData[i] = other.mData[i];
    }
    void Reset() {
        T* old = mData;
        mData = nullptr;
        mSize = 0;
        mFlags &= ~kArrayLocked;
        delete[] old;
    }

    T* mData = nullptr;
    int mSize = 0;
    uint8_t mFlags = 0;

private:
    void Grow(int n) {
        T* fresh = new T[n]();
        for (int i = 0; i < mSize; ++i) fresh[i] = std::move(mData[i]);
        T* old = mData;
        mData = fresh;
        mSize = n;
        delete[] old;
    }
};

template <class T>
class SmartPointer {
public:
    struct Block {
        T* mObject;
        int mCount;
    };
    SmartPointer() = default;
    explicit SmartPointer(T* object) : mBlock(new Block{object, 1}) {}
    SmartPointer(const SmartPointer& other) : mBlock(other.mBlock) {
        if (mBlock) ++mBlock->mCount;
    }
    SmartPointer& operator=(const SmartPointer& other) {
        if (&other == this) return *this;
        Block* taken = other.mBlock;
        if (taken) ++taken->mCount;
        Release();
        mBlock = taken;
        return *this;
    }
    ~SmartPointer() { Release(); }
    void Release() {
        Block* block = mBlock;
        mBlock = nullptr;
        if (block && --block->mCount == 0) {
            delete block->mObject;
            delete block;
        }
    }
    T* Get() const { return mBlock ? mBlock->mObject : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return Get() == nullptr; }

    Block* mBlock = nullptr;
};

template <class T>
class PointerList {
public:
    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    virtual ~PointerList() { delete[] mItems; }

    void Add(T item) {
        if (mCount >= mCapacity) {
            long long grown = static_cast<long long>(mCount) + mCapacity / 2 + 1;
            int capacity = grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
            T* fresh = new T[capacity]();
            for (int i = 0; i < mCount; ++i) fresh[i] = std::move(mItems[i]);
            T* old = mItems;
            mItems = fresh;
            mCapacity = capacity;
            delete[] old;
        }
        mItems[mCount++] = std::move(item);
    }
    void operator+=(T item) { Add(std::move(item)); }

    const T& operator[](int i) const {
        static const T kNull{};
        return (i >= 0 && i < mCount) ? mItems[i] : kNull;
    }

    bool mUnique = false;
    bool mAllowNull = false;
    int mCount = 0;
    int mCapacity = 0;
    bool mAutoGrow = true;
    bool mShrink = true;
    T* mItems = nullptr;
};
#endif

// A pair of Strings: index 0 (and every even index) is the first, every odd
// index the second.
class StringString {
public:
    StringString() = default;
    StringString(const String& first, const String& second) : mFirst(first), mSecond(second) {}
    StringString(const StringString& other) = default;
    StringString& operator=(const StringString& other) = default;
    virtual String& operator[](int index) { return (index & 1) ? mSecond : mFirst; }
    // Members go in reverse order: the second String, then the first.
    virtual ~StringString() = default;

    String mFirst;
    String mSecond;
};

// Text helpers shared by the markup and code-block readers. They follow the
// String members of the same purpose: trims rebuild the text (clearing the
// token cursor), and the token readers move the token cursor.
namespace kesp_text {

// Removes the leading bytes whose signed value is at most 32 when the first
// byte is 32 or below; nothing otherwise.
void RemoveLeadingSpaces(String& s);
// The same at the end; a text of blanks only becomes the one-byte empty text.
void RemoveTrailingSpaces(String& s);
// Token cursor to the start of the text, more-tokens flag set.
void RewindTokens(String& s);
// The next token up to sep (not included); with quoteAware, a separator
// inside single or double quotes does not split. At the end: the null-text
// String, the cursor one byte further and the more-tokens flag cleared.
String NextToken(String& s, char sep, bool quoteAware);
// Whether the n bytes at text + at (within len) equal name, ASCII case ignored.
bool MatchesAt(const char* text, int len, int at, const char* name, int n);
// Whether two texts are equal ignoring ASCII case.
bool EqualsI(const String& a, const String& b);

}  // namespace kesp_text
