#pragma once
// The engine's container templates.
//
//   Array<T>        growable array of values, storage always exactly `size`
//                   elements (no spare capacity), with flags for a locked
//                   size, wrapping indices and zero-filled new elements.
//   CleanArray<T>   an Array that starts with the zero-fill flag.
//   ReadOnlyArray<T> an Array for constant tables (locked with GuaranteeSize).
//   Stack<T>        an Array with a top index.
//   PointerList<T>  ordered list of raw pointers or SmartPointers, growing by
//                   half its capacity plus one and shrinking at half.
//   SmartPointer<T> shared owning pointer: one heap block {object, count}.
//
// Nothing here locks: a container (and every SmartPointer sharing a block)
// belongs to one thread at a time.

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/foundation/kesp_random.h"

// ---------------------------------------------------------------------------
// Array

// Array flag bits.
enum : uint8_t {
    kArrayLocked = 1,    // the size is locked: no growth through element access
    kArrayWrap = 2,      // indices wrap modulo the size
    kArrayZeroFill = 4,  // new elements are zero-filled
};

template <class T>
class Array {
public:
    Array() : mData(nullptr), mSize(0), mFlags(0) {}
    Array(const Array& other) : Array() { Copy(other); }
    Array& operator=(const Array& other) {
        Copy(other);
        return *this;
    }
    // Not virtual: Arrays are held by value, never deleted through a base.
    ~Array() { delete[] mData; }

    virtual void operator+=(T value) { *Element(mSize) = std::move(value); }
    virtual void Add(T value) { *Element(mSize) = std::move(value); }

    // Address of element i. With the wrap flag i is taken modulo the size;
    // otherwise an index at or past the end grows the array to exactly i + 1
    // elements unless the size is locked. An empty wrapping array grows like
    // a plain one rather than indexing empty storage.
    T* Element(int i) {
        if ((mFlags & kArrayWrap) && mSize != 0) {
            i %= mSize;
            if (i < 0) i += mSize;
            return mData + i;
        }
        if (i >= mSize && i >= 0 && !(mFlags & kArrayLocked) && i < INT_MAX) Grow(i + 1);
        assert(i >= 0 && i < mSize && "Array index outside the array");
        return mData + i;
    }
    T& operator[](int i) { return *Element(i); }

    // Grows to exactly n elements when there are fewer; never shrinks. The
    // lock is ORed into the flags only when the array actually grows.
    void GuaranteeSize(int n, bool lock) {
        if (mSize >= n || n < 1 || (mFlags & kArrayLocked)) return;
        if (lock) mFlags |= kArrayLocked;
        Grow(n);
    }

    // Sets the size to exactly n, shrinking (lock or not) or growing.
    // ForceSize(0) keeps a zero-length storage.
    void ForceSize(int n) {
        if (n < 0) n = 0;
        if (n < mSize) {
            T* fresh = new T[n]();
            for (int i = 0; i < n; ++i) fresh[i] = std::move(mData[i]);
            T* old = mData;
            mData = fresh;
            mSize = n;
            delete[] old;
        } else if (n > mSize) {
            GuaranteeSize(n, false);
        }
    }

    // Deep copy; keeps this array's flags except the lock, which is cleared.
    void Copy(const Array& other) {
        if (&other == this) return;
        FreeStorage();
        mFlags &= ~kArrayLocked;
        if (other.mSize == 0) return;
        GuaranteeSize(other.mSize, false);
        for (int i = 0; i < other.mSize; ++i) mData[i] = other.mData[i];
    }

    // Destroys every element and frees the storage; clears the lock.
    void Reset() {
        FreeStorage();
        mFlags &= ~kArrayLocked;
    }

    void DeleteElement(int i) {
        if (i < 0 || i >= mSize) return;
        if (mSize == 1) {
            Reset();
            return;
        }
        T* fresh = new T[mSize - 1]();
        for (int s = 0, d = 0; s < mSize; ++s)
            if (s != i) fresh[d++] = std::move(mData[s]);
        T* old = mData;
        mData = fresh;
        --mSize;
        delete[] old;
    }

    // Grows by one element (as Element(size) would), moves pos .. old size - 1
    // up by one and stores the value at pos. A locked array is left alone; a
    // negative pos counts as 0.
    void InsertElement(T value, int pos) {
        if (mFlags & kArrayLocked) return;
        if (pos < 0) pos = 0;
        int oldSize = mSize;
        Element(oldSize);
        for (int i = oldSize; i > pos; --i) *Element(i) = std::move(*Element(i - 1));
        *Element(pos) = std::move(value);
    }

    // Exchanges two elements; indices past the end grow the array first.
    void Swap(int a, int b) {
        Element(std::max(a, b));
        T copy = *Element(a);
        *Element(a) = *Element(b);
        *Element(b) = std::move(copy);
    }

    T* mData;
    int mSize;
    uint8_t mFlags;

private:
    // New storage of exactly n > mSize elements, the old ones moved in front.
    void Grow(int n) {
        T* fresh = new T[n]();
        for (int i = 0; i < mSize; ++i) fresh[i] = std::move(mData[i]);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (mFlags & kArrayZeroFill) std::memset(static_cast<void*>(fresh + mSize), 0, sizeof(T) * (n - mSize));
        }
        T* old = mData;
        mData = fresh;
        mSize = n;
        delete[] old;
    }
    void FreeStorage() {
        T* old = mData;
        mData = nullptr;
        mSize = 0;
        delete[] old;
    }
};

// An Array whose new elements are zero-filled (plain element types only).
template <class T>
class CleanArray : public Array<T> {
public:
    CleanArray() { this->mFlags = kArrayZeroFill; }
    CleanArray(const CleanArray& other) : CleanArray() { this->Copy(other); }
    CleanArray& operator=(const CleanArray& other) {
        this->Copy(other);
        return *this;
    }
};

// An Array used for constant tables.
template <class T>
class ReadOnlyArray : public Array<T> {};

// An Array with a top index. Pushing never shrinks and popping never frees.
template <class T>
class Stack : public Array<T> {
public:
    void Push(T value) {
        (*this)[mTop] = std::move(value);
        ++mTop;
    }
    // Popping an empty stack returns element 0 (growing an empty array to one
    // element) and leaves top at 0.
    T Pop() {
        mTop = std::max(mTop, 1) - 1;
        return (*this)[mTop];
    }

    int mTop = 0;
};

// ---------------------------------------------------------------------------
// SmartPointer

template <class T>
class SmartPointer {
public:
    struct Block {
        T* mObject;
        int mCount;
    };

    SmartPointer() : mBlock(nullptr) {}
    SmartPointer(std::nullptr_t) : mBlock(nullptr) {}
    // Takes ownership of object in a new block with count 1.
    explicit SmartPointer(T* object) : mBlock(new Block{object, 1}) {}
    SmartPointer(const SmartPointer& other) : mBlock(other.mBlock) {
        if (mBlock) ++mBlock->mCount;
    }
    SmartPointer(SmartPointer&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        if (&other == this) return *this;
        // Take the new reference before dropping the old one, so that an
        // object that owns `other` cannot pull it away mid-assignment.
        Block* taken = other.mBlock;
        if (taken) ++taken->mCount;
        Release();
        mBlock = taken;
        return *this;
    }
    SmartPointer& operator=(SmartPointer&& other) noexcept {
        if (&other == this) return *this;
        Block* taken = other.mBlock;
        other.mBlock = nullptr;
        Release();
        mBlock = taken;
        return *this;
    }

    // Drops this reference; the last one deletes the object and the block.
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
    // Null when there is no block or the block's object is null.
    bool IsNull() const { return Get() == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    bool HasBlock() const { return mBlock != nullptr; }
    int UseCount() const { return mBlock ? mBlock->mCount : 0; }

    Block* mBlock;
};

// ---------------------------------------------------------------------------
// PointerList

namespace pointer_list_detail {

// How a list looks at its items: raw pointers compare as themselves;
// SmartPointers compare by the object of their block, and a slot without a
// block never matches Find.
template <class T>
struct Items;

template <class U>
struct Items<U*> {
    // A slot's identity never changes while it sits in the list, so a count
    // per pointer can answer Find's "is it there" question.
    static constexpr bool kCountable = true;
    static bool IsNull(U* item) { return item == nullptr; }
    static bool Matches(U* slot, U* item) { return slot == item; }
    static const void* ObjectOf(U* slot) { return slot; }
};

template <class U>
struct Items<SmartPointer<U>> {
    // A block's object can go null behind the list's back: never counted.
    static constexpr bool kCountable = false;
    static bool IsNull(const SmartPointer<U>& item) { return item.IsNull(); }
    static bool Matches(const SmartPointer<U>& slot, const SmartPointer<U>& item) {
        return slot.HasBlock() && slot.Get() == item.Get();
    }
    static const void* ObjectOf(const SmartPointer<U>& slot) { return slot.Get(); }
};

// How many times each pointer sits in a list; only ever looked up, never
// walked, so the list's own order stays the only order. Defined out of line
// to keep the hash table out of this header.
class Membership;
Membership* NewMembership();
void DeleteMembership(Membership* counts);
void MembershipAdd(Membership* counts, const void* item, int n);
void MembershipDrop(Membership* counts, const void* item);
bool MembershipHas(const Membership* counts, const void* item);

}  // namespace pointer_list_detail

template <class T>
class PointerList {
    using ItemRules = pointer_list_detail::Items<T>;

public:
    PointerList() = default;
    // A clone: the same flags, capacity and items.
    PointerList(const PointerList& other)
        : mUnique(other.mUnique), mAllowNull(other.mAllowNull), mAutoGrow(other.mAutoGrow), mShrink(other.mShrink) {
        if (other.mCapacity > 0) {
            mItems = new T[other.mCapacity]();
            mCapacity = other.mCapacity;
            for (int i = 0; i < other.mCount; ++i) mItems[i] = other.mItems[i];
            mCount = other.mCount;
        }
    }
    // Clear, then AddList: the other's items under this list's own flags.
    PointerList& operator=(const PointerList& other) {
        if (&other == this) return *this;
        Clear();
        AddList(other);
        return *this;
    }
    virtual ~PointerList() {
        delete[] mItems;
        pointer_list_detail::DeleteMembership(mMembership);
    }

    virtual void Add(T item) { Insert(std::move(item), mCount); }

    virtual void Insert(T item, int pos) {
        if (!mAllowNull && ItemRules::IsNull(item)) return;
        if (mUnique && Contains(item)) return;
        if (mCount >= mCapacity) {
            if (!mAutoGrow) return;
            Reallocate(ClampCapacity(static_cast<int64_t>(mCount) + mCapacity / 2 + 1));
        }
        if (pos < 1) pos = 0;
        if (pos > mCount) pos = mCount;
        for (int i = mCount; i > pos; --i) mItems[i] = std::move(mItems[i - 1]);
        mItems[pos] = std::move(item);
        ++mCount;
        Counted(mItems[pos], 1);
    }

    virtual void Set(T item, int index) {
        if (!mAllowNull && ItemRules::IsNull(item)) return;
        if (mUnique && Contains(item)) return;
        if (index < 0) return;
        if (index >= mCapacity) {
            if (!mAutoGrow || index == INT_MAX) return;
            SetSize(index + 1);
        }
        // Slots between the count and index read as null.
        if (index > mCount) Counted(T(), index - mCount);
        for (int i = mCount; i < index; ++i) mItems[i] = T();
        if (index < mCount) Uncounted(mItems[index]);
        mItems[index] = std::move(item);
        Counted(mItems[index], 1);
        if (index + 1 > mCount) mCount = index + 1;
    }

    virtual void operator+=(T item) { Insert(std::move(item), mCount); }

    // Add of each of the other's items in order (the other may be this list).
    virtual void AddList(const PointerList<T>& other) {
        int n = other.mCount;
        for (int i = 0; i < n && i < other.mCount; ++i) {
            T item = other.mItems[i];
            Add(std::move(item));
        }
    }

    // The list becomes the one item (or empty when it is refused).
    virtual void operator=(T item) {
        Clear();
        Add(std::move(item));
    }

    virtual bool Remove(int index) {
        if (index < 0 || index >= mCount) return false;
        // The released item goes last, after the list is consistent again.
        [[maybe_unused]] T gone = std::move(mItems[index]);
        Uncounted(gone);
        for (int i = index; i < mCount - 1; ++i) mItems[i] = std::move(mItems[i + 1]);
        mItems[mCount - 1] = T();
        int oldCount = mCount--;
        if (mShrink && oldCount <= mCapacity / 2) SetSize(mCount);
        return true;
    }

    virtual bool Remove(T item) {
        if (!mAllowNull && ItemRules::IsNull(item)) return false;
        int index = Find(item);
        if (index < 0) return false;
        Remove(index);
        return true;
    }

    virtual int Find(T item) const {
        if (!mItems) return -1;
        for (int i = 0; i < mCount; ++i)
            if (ItemRules::Matches(mItems[i], item)) return i;
        return -1;
    }

    virtual int FindPtr(void* p) const {
        for (int i = 0; i < mCount; ++i)
            if (ItemRules::ObjectOf(mItems[i]) == p) return i;
        return -1;
    }

    bool Exists(T item) const { return Find(std::move(item)) != -1; }

    // Whether Find would find the item. A list of raw pointers counts its
    // items once it holds kCountFrom of them: one lookup from then on.
    bool Contains(const T& item) {
        if constexpr (ItemRules::kCountable) {
            if (!mMembership && mCount >= kCountFrom) {
                mMembership = pointer_list_detail::NewMembership();
                for (int i = 0; i < mCount; ++i)
                    pointer_list_detail::MembershipAdd(mMembership, ItemRules::ObjectOf(mItems[i]), 1);
            }
            if (mMembership) return pointer_list_detail::MembershipHas(mMembership, ItemRules::ObjectOf(item));
        }
        return Find(item) != -1;
    }

    // With the shrink flag: release every slot and free the storage. Without
    // it: only the count goes to 0 (slots keep their items until overwritten).
    void Clear() {
        pointer_list_detail::DeleteMembership(mMembership);
        mMembership = nullptr;
        if (mShrink) {
            T* old = mItems;
            mItems = nullptr;
            mCount = 0;
            mCapacity = 0;
            delete[] old;
        } else {
            mCount = 0;
        }
    }
    void Reset() { Clear(); }

    void GuaranteeSize(int n) {
        if (mCapacity < n) Reallocate(ClampCapacity(static_cast<int64_t>(n) + mCapacity / 2));
    }

    // Sets the capacity; shrinking keeps max(n, 1) slots and never cuts below
    // the count.
    void SetSize(int n) {
        if (n == mCapacity) return;
        if (n > mCapacity) {
            GuaranteeSize(n);
            return;
        }
        int keep = std::max(std::max(n, 1), mCount);
        if (keep != mCapacity) Reallocate(keep);
    }

    // Exchanges items i and j; indices outside the items are ignored.
    void Swap(int i, int j) {
        if (i < 0 || j < 0 || i >= mCount || j >= mCount) return;
        std::swap(mItems[i], mItems[j]);
    }

    // Random permutation drawn from gRand.
    void Shuffle() {
        if (mCount < 2) return;
        // A generator never seeded draws 0 for ever, so no j would differ
        // from i: seed it first.
        if (gRand.IsBlank()) gRand.Seed(0);
        // Draws for one item before giving up on the generator.
        constexpr int kMostDraws = 1000;
        for (int i = 0; i < mCount; ++i) {
            int j = gRand.Get(mCount);
            // Restored words can still leave a generator whose draws never
            // change (all low bits clear): then the next item is taken.
            for (int draws = 1; j == i; ++draws) j = draws < kMostDraws ? gRand.Get(mCount) : (i + 1) % mCount;
            Swap(i, j);
        }
    }

    // The item at i, or null outside 0 .. count-1.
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

private:
    // Below this many items a unique list searches; from there on it counts
    // its items, once and for all until the next Clear.
    static constexpr int kCountFrom = 16;

    // Keep the counts (when there are any) in step with n slots holding item.
    void Counted(const T& item, int n) {
        if constexpr (ItemRules::kCountable)
            if (mMembership) pointer_list_detail::MembershipAdd(mMembership, ItemRules::ObjectOf(item), n);
    }
    void Uncounted(const T& item) {
        if constexpr (ItemRules::kCountable)
            if (mMembership) pointer_list_detail::MembershipDrop(mMembership, ItemRules::ObjectOf(item));
    }

    pointer_list_detail::Membership* mMembership = nullptr;

    static int ClampCapacity(int64_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }
    // New storage of capacity slots holding the first items.
    void Reallocate(int capacity) {
        T* fresh = new T[capacity]();
        int keep = std::min(mCount, capacity);
        for (int i = 0; i < keep; ++i) fresh[i] = std::move(mItems[i]);
        T* old = mItems;
        mItems = fresh;
        mCapacity = capacity;
        delete[] old;
    }
};
