// Utils over points, sorting and vertices.

#include "engine/foundation/kesp_utils_geom.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/foundation/kesp_utilclasses.h"
#include "engine/math/kesp_math.h"

namespace {

// ---------------------------------------------------------------------------
// Keys inside items
// ---------------------------------------------------------------------------

std::intptr_t KeyOffset(const void* base, const void* key) {
    // base and key describe one sample item: the distance from its start to its key field. The
    // sorts then apply that distance to each item in the list, so all items must share the
    // sample's layout.
    return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(key) - reinterpret_cast<std::uintptr_t>(base));
}

template <class T>
T KeyAt(const void* item, std::intptr_t offset) {
    // Copying the bytes avoids any demand on the alignment or declared type of the memory at the
    // offset; T has to be trivially copyable.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(item) + offset), sizeof value);
    return value;
}

// The caller's list emptied and refilled from a temporary list with the
// default flags, so the caller's own flags apply as the items come back.
void PutBack(PointerList<void*>& list, const std::vector<void*>& order) {
    // order must not refer to the list's own storage, because the list is cleared before it is
    // refilled.
    PointerList<void*> sorted;
    for (void* item : order) sorted.Add(item);
    list.Clear();
    list.AddList(sorted);
}

// Null entries are skipped, so every sort built on this function also removes them from the list.
// A negative count is raised to 0 first, since as a size_t it would ask for a huge reserve.
std::vector<void*> ItemsOf(const PointerList<void*>& list) {
    std::vector<void*> items;
    items.reserve(static_cast<size_t>(std::max(list.mCount, 0)));
    for (int i = 0; i < list.mCount; ++i)
        if (list.mItems[i]) items.push_back(list.mItems[i]);
    return items;
}

// Stable insertion: each item goes before the first placed item that
// `after(placedKey, key)` says must follow it, or to the end. While the
// placed keys are ordered (`ordered(key)` held for every placed key) that
// item is found by binary search.
template <class K, class KeyOf, class After, class Ordered>
void InsertionSort(PointerList<void*>& list, KeyOf keyOf, After after, Ordered ordered) {
    std::vector<void*> items = ItemsOf(list);
    std::vector<void*> placed;
    std::vector<K> keys;
    placed.reserve(items.size());
    keys.reserve(items.size());
    // True while the placed keys are known to be in order, which binary search needs. It never
    // turns true again once a key has failed the ordered test.
    bool sorted = true;
    for (void* item : items) {
        K key = keyOf(item);
        size_t at;
        if (sorted) {
            // upper_bound hands its comparator the searched key first and the element second, so
            // the arguments are swapped for after(). It stops behind equal keys, which keeps the
            // sort stable: a 3 going into 1, 3, 3, 5 is placed at index 3.
            at = static_cast<size_t>(
                std::upper_bound(keys.begin(), keys.end(), key, [&](const K& k, const K& e) { return after(e, k); }) -
                keys.begin());
        } else {
            // Once a NaN is among the keys they are no longer split cleanly into before and after,
            // so the first match has to be found by walking from the front. Keys 2, NaN, 1 end as
            // 1, 2, NaN.
            at = 0;
            while (at < keys.size() && !after(keys[at], key)) ++at;
        }
        // Both vectors get their insertion at the same index, so keys[n] always belongs to
        // placed[n].
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), item);
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), key);
        // Tested after the insertion, as an unordered key can itself still be placed by binary
        // search: nothing compares greater than a NaN, so it goes to the end.
        if (!ordered(key)) sorted = false;
    }
    PutBack(list, placed);
}

void SortByFloat(PointerList<void*>& list, std::intptr_t offset) {
    // Ascending order. key == key fails only for NaN, which is what switches InsertionSort to its
    // linear search.
    InsertionSort<float>(
        list, [offset](void* item) { return KeyAt<float>(item, offset); },
        [](float placed, float key) { return placed > key; }, [](float key) { return key == key; });
}

// ---------------------------------------------------------------------------
// Nearest-neighbour chains
// ---------------------------------------------------------------------------

template <class PointOf>
void ClosestChain(PointerList<void*>& list, KespPoint start, PointOf pointOf) {
    // Greedy walk: from start it goes to the nearest point not yet visited, then to the nearest
    // from there, and so on. From 0 with points at 5, 2 and 3 along x the chain is 2, 3, 5. Each
    // step checks every item against every visited point, so the time grows with the cube of the
    // item count.
    std::vector<void*> items = ItemsOf(list);
    std::vector<void*> chain;
    std::vector<KespPoint> visited;
    KespPoint current = start;
    for (;;) {
        int best = -1;
        // Also the reach of one step: a point this far or farther from the current one is not
        // chosen. Items never chosen are absent from the list once it is put back.
        float bestDistance = 999999.0f;
        for (size_t i = 0; i < items.size(); ++i) {
            KespPoint p = pointOf(items[i]);
            bool seen = false;
            // Visited means equal coordinates, not the same item. Of several items at one point
            // only the first enters the chain, and this also guarantees that the outer loop ends.
            for (const KespPoint& v : visited)
                if (v.x == p.x && v.y == p.y) {
                    seen = true;
                    break;
                }
            if (seen) continue;
            float dx = p.x - current.x;
            float dy = p.y - current.y;
            float d2 = dx * dx + dy * dy;
            // A NaN coordinate never equals a visited point: never choose it.
            if (d2 != d2) continue;
            float distance = d2 > 0.0f ? std::sqrt(d2) : 0.0f;
            // The strict comparison gives ties to the item that comes first in the list.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        if (best < 0) break;
        current = pointOf(items[static_cast<size_t>(best)]);
        chain.push_back(items[static_cast<size_t>(best)]);
        visited.push_back(current);
    }
    PutBack(list, chain);
}

// ---------------------------------------------------------------------------
// Quicksorts
// ---------------------------------------------------------------------------

// Lomuto partition of low .. high - 1 around the item at low.
template <class Before, class Swap>
int Partition(int low, int high, Before before, Swap swap) {
    // While j runs, the items at low + 1 .. i belong before the pivot and those at i + 1 .. j - 1
    // do not. The pivot stays at low the whole time, which is why before() can be given its index.
    int i = low;
    for (int j = low + 1; j < high; ++j)
        if (before(j, low)) {
            ++i;
            swap(i, j);
        }
    // Puts the pivot between the two groups, at its final place. Keys 3, 1, 4, 2 become 3, 1, 2, 4
    // in the loop and 2, 1, 3, 4 here, with 2 returned. The long swaps mean that equal keys can
    // change their order.
    swap(low, i);
    return i;
}

// The smaller side is sorted by recursion and the larger one in the loop, so
// the depth stays logarithmic; the sides are independent, so the result is
// the same as sorting the left side first.
template <class PartitionFn>
void Quicksort(int low, int high, PartitionFn partition) {
    // Ranges include low and exclude high. The pivot at p is left out of both sides, so each round
    // shrinks the range, provided partition returns an index inside it. The pivot is the first
    // item, so input already in order takes quadratic time, though not deep recursion.
    while (low < high) {
        int p = partition(low, high);
        if (p - low < high - (p + 1)) {
            Quicksort(low, p, partition);
            low = p + 1;
        } else {
            Quicksort(p + 1, high, partition);
            high = p;
        }
    }
}

// low .. high clamped to the elements; high -1 is the count.
void ClampRange(int count, int& low, int& high) {
    // Any negative high selects everything up to the count. A low beyond the count is left as it
    // is; low >= high then reads as an empty range.
    if (high < 0 || high > count) high = count;
    if (low < 0) low = 0;
}

// A null entry sorts as if its key were 0, so unlike the insertion sorts the quicksorts leave
// nulls in the list.
int KeyOfObject(void* item) { return item ? static_cast<Object*>(item)->mSortKey : 0; }
int KeyOfObject(const SmartPointer<Object>& item) { return item.IsNull() ? 0 : item->mSortKey; }

// Only the ASCII letters are folded, whatever the locale. Bytes from 0x80 up are compared by their
// unsigned value.
inline int FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int CompareLower(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        int ca = FoldLower(static_cast<unsigned char>(*a));
        int cb = FoldLower(static_cast<unsigned char>(*b));
        // A text that is the start of another comes first, because its terminator is lower than
        // any character: "ab" goes before "abc".
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

template <bool kDescending>
int PartitionList(PointerList<void*>& list, int low, int high) {
    // The range is clamped here too, because the partition functions at the end can be called
    // without going through a sort. For ranges coming from Quicksort the clamp changes nothing.
    ClampRange(list.mCount, low, high);
    if (low >= high) return low;
    return Partition(
        low, high,
        [&](int j, int p) {
            int a = KeyOfObject(list.mItems[j]);
            int b = KeyOfObject(list.mItems[p]);
            // Both comparisons are strict, so items with the pivot's key stay on its right side.
            return kDescending ? a > b : a < b;
        },
        [&](int a, int b) { list.Swap(a, b); });
}

template <bool kDescending>
int PartitionShared(PointerList<SmartPointer<Object> >* list, int low, int high) {
    if (!list) return low;
    ClampRange(list->mCount, low, high);
    if (low >= high) return low;
    return Partition(
        low, high,
        [&](int j, int p) {
            int a = KeyOfObject(list->mItems[j]);
            int b = KeyOfObject(list->mItems[p]);
            return kDescending ? a > b : a < b;
        },
        [&](int a, int b) { list->Swap(a, b); });
}

// textOf turns an element into a C string, which lets one body serve arrays of char* and of
// String.
template <class T, class TextOf>
int PartitionTexts(Array<T>& array, int low, int high, TextOf textOf) {
    ClampRange(array.mSize, low, high);
    if (low >= high) return low;
    return Partition(
        low, high, [&](int j, int p) { return CompareLower(textOf(array.mData[j]), textOf(array.mData[p])) < 0; },
        [&](int a, int b) { array.Swap(a, b); });
}

const char* TextOfChars(char* text) { return text; }
const char* TextOfString(const String& text) { return text.c(); }

// ---------------------------------------------------------------------------
// Indexed vertices
// ---------------------------------------------------------------------------

inline bool Near(float a, float b, float threshold) { return std::fabs(a - b) <= threshold; }

// The threshold applies to each component by itself, not to a distance, while color must be equal.
// Any NaN component fails its test, so such a vertex matches nothing, not even its own copy.
bool Same(const Vertex2D& a, const Vertex2D& b, float t) {
    return Near(a.x, b.x, t) && Near(a.y, b.y, t) && Near(a.z, b.z, t) && Near(a.u, b.u, t) && Near(a.v, b.v, t) &&
           a.color == b.color;
}

bool Same(const Vertex2DN& a, const Vertex2DN& b, float t) {
    return Near(a.x, b.x, t) && Near(a.y, b.y, t) && Near(a.z, b.z, t) && Near(a.nx, b.nx, t) && Near(a.ny, b.ny, t) &&
           Near(a.nz, b.nz, t) && Near(a.u, b.u, t) && Near(a.v, b.v, t);
}

// Both texture coordinate pairs have to agree, or vertices that differ only in the second one
// would be merged.
bool Same(const Vertex2DMT& a, const Vertex2DMT& b, float t) {
    return Near(a.x, b.x, t) && Near(a.y, b.y, t) && Near(a.z, b.z, t) && Near(a.u, b.u, t) && Near(a.v, b.v, t) &&
           Near(a.u2, b.u2, t) && Near(a.v2, b.v2, t) && a.color == b.color;
}

// Kept vertices bucketed by the cells of x and y, with cells twice the
// threshold wide: any two vertices within the threshold lie in the same or
// neighbouring cells, so searching the 3 x 3 cells around a vertex finds
// every kept vertex that can match it, and the lowest index among those is
// the first match a plain scan would find. Vertices with a non-finite x or y
// match nothing and are not bucketed.
class VertexGrid {
public:
    // Threshold 0.5 gives cells 1 wide: x values 0.9 and 1.3 fall into cells 0 and 1, which are
    // neighbours. For a threshold of 0 only equal values match and they share a cell, so any
    // positive width will do.
    explicit VertexGrid(float threshold) { mCell = (threshold > 0.0f) ? 2.0 * static_cast<double>(threshold) : 1.0; }

    // With an infinite threshold vertices match at any distance, so no set of neighbouring cells
    // could hold all candidates. The caller then scans instead, as it does for NaN.
    static bool Usable(float threshold) { return std::isfinite(threshold); }

    // First kept vertex matching v (lowest index), or -1.
    template <class V>
    int Find(const V& v, const V* kept, float threshold) const {
        long long cx, cy;
        if (!CellOf(v.x, cx) || !CellOf(v.y, cy)) return -1;
        int best = -1;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = mHeads.find(Key{cx + dx, cy + dy});
                if (it == mHeads.end()) continue;
                // Add puts new indices at the front, so a chain runs from the newest to the oldest
                // and has to be walked to its end to find the lowest match. k < best is tested
                // first and saves comparisons that could not win.
                for (int k = it->second; k >= 0; k = mNext[static_cast<size_t>(k)])
                    if ((best < 0 || k < best) && Same(v, kept[k], threshold)) best = k;
            }
        return best;
    }

    // index is the position of v among the kept vertices and is to be added only once: adding the
    // head of a cell again would link it to itself, and Find would never leave the chain.
    template <class V>
    void Add(const V& v, int index) {
        if (mNext.size() <= static_cast<size_t>(index)) mNext.resize(static_cast<size_t>(index) + 1, -1);
        long long cx, cy;
        if (!CellOf(v.x, cx) || !CellOf(v.y, cy)) return;
        // try_emplace leaves an occupied cell untouched and returns its entry. The new index then
        // becomes the head and points to the old one: after 4 and 9 in one cell the head is 9,
        // mNext[9] is 4 and mNext[4] is -1.
        auto [it, inserted] = mHeads.try_emplace(Key{cx, cy}, index);
        if (!inserted) {
            mNext[static_cast<size_t>(index)] = it->second;
            it->second = index;
        }
    }

private:
    struct Key {
        long long x, y;
        bool operator==(const Key& o) const { return x == o.x && y == o.y; }
    };
    struct KeyHash {
        // Works in unsigned arithmetic, where negative cells and overflow wrap in a defined way.
        // The hash only picks the bucket; operator== decides whether two cells are the same.
        size_t operator()(const Key& k) const {
            uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(k.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h);
        }
    };

    bool CellOf(float value, long long& cell) const {
        if (!std::isfinite(value)) return false;
        // floor keeps all cells equally wide on both sides of zero: with cells 1 wide, -0.3 lies
        // in cell -1 and 0.3 in cell 0.
        double q = std::floor(static_cast<double>(value) / mCell);
        const double limit = 4611686018427387904.0;  // 2^62: neighbours stay in range
        // Casting a double beyond the range of long long is undefined, so extreme values are held
        // at the limit. They then share a border cell, and Same still tells them apart.
        if (q > limit) q = limit;
        if (q < -limit) q = -limit;
        cell = static_cast<long long>(q);
        return true;
    }

    double mCell;
    // Maps a cell to the index added to it last.
    std::unordered_map<Key, int, KeyHash> mHeads;
    // For each kept index, the next older one in the same cell, or -1 at the end of the chain.
    std::vector<int> mNext;
};

// Empties both arrays and sizes them for count vertices; false when count
// cannot be held. in is redirected to copy when it lies in verts' storage.
template <class V>
bool PrepareIndexing(int& count, V*& in, std::vector<V>& copy, Array<V>& verts, Array<short>& indices) {
    // A null input or a negative count is treated as no vertices. count is a reference, so the
    // caller's loop sees the corrected value.
    if (!in || count < 0) count = 0;
    // The arrays are sized to count + 1 below, which would overflow for this value.
    if (count == INT_MAX) {
        verts.Reset();
        indices.Reset();
        return false;
    }
    // The input may be the old content of verts, which is released below.
    if (count > 0 && verts.mData && in >= verts.mData && in < verts.mData + verts.mSize) {
        // Must happen before the Reset calls, which give up the storage that in points into. The
        // copy belongs to the caller, so the redirected pointer stays valid after this function
        // returns.
        copy.assign(in, in + count);
        in = copy.data();
    }
    verts.Reset();
    indices.Reset();
    verts.GuaranteeSize(count + 1, false);
    indices.GuaranteeSize(count + 1, false);
    return true;
}

// Kept vertices stay in the order of their first appearance, and each index names the kept vertex
// that stands for the input: A, B, A, C gives the vertices A, B, C and the indices 0, 1, 0, 2.
// Input is compared with kept vertices only, so which of several close vertices survives depends
// on the input order.
template <class V>
bool IndexVertices(int count, V* in, Array<V>& verts, Array<short>& indices) {
    std::vector<V> copy;
    if (!PrepareIndexing(count, in, copy, verts, indices)) return false;

    // Read once, so the cell width and every comparison of this run use the same value.
    const float threshold = gPrettyCloseNumber;
    const bool bucketed = VertexGrid::Usable(threshold);
    VertexGrid grid(threshold);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const V& v = in[i];
        int match = -1;
        if (bucketed) {
            match = grid.Find(v, verts.mData, threshold);
        } else {
            // Stops at the first match, which has the lowest index, the same answer the grid
            // gives.
            for (int k = 0; k < kept && match < 0; ++k)
                if (Same(v, verts.mData[k], threshold)) match = k;
        }
        if (match < 0) {
            // Tested only when a new vertex has to be kept, so count itself may exceed the limit
            // as long as enough vertices merge. On failure both arrays are reset, not left half
            // filled.
            if (kept >= Utils::kMaxIndexedVertices) {
                verts.Reset();
                indices.Reset();
                return false;
            }
            verts.mData[kept] = v;
            if (bucketed) grid.Add(v, kept);
            match = kept++;
        }
        indices.mData[i] = static_cast<short>(match);
    }
    // The arrays were sized for the worst case of no merging; this sets them to the parts in use.
    indices.ForceSize(count);
    verts.ForceSize(kept);
    return true;
}

// Exact comparison, in contrast to Same: no threshold, and a vertex with a NaN component equals
// nothing and is therefore kept each time.
bool Identical(const Vertex2DMT& a, const Vertex2DMT& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.u2 == b.u2 && a.v2 == b.v2 &&
           a.color == b.color;
}

// Stores p at out[n], growing an unlocked array; false when a locked array
// has no room.
bool Store(Array<KespPoint>& out, int n, KespPoint p) {
    if (n >= out.mSize && (out.mFlags & kArrayLocked)) return false;
    out[n] = p;
    return true;
}

void PrepareCrossings(Array<KespPoint>& out, int lineCount) {
    // Makes room for two points per line up front to save repeated growth. The product is formed
    // in 64 bits because twice a large count overflows an int. It is only an estimate: further
    // points grow the array through Store.
    long long need = 2LL * lineCount;
    if (need > INT_MAX) need = INT_MAX;
    if (out.mSize < need && !(out.mFlags & kArrayLocked) && lineCount > 0)
        out.GuaranteeSize(static_cast<int>(need), false);
}

void FinishCrossings(Array<KespPoint>& out, int n) {
    // Cuts off the slots reserved but not filled. Points are written from index 0, so what the
    // array held before is replaced, not extended.
    if (out.mSize >= n) out.ForceSize(n);
}

}  // namespace

namespace Utils {

// ---------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------

void AddUniquePointToList(PointerList<void*>& list, KespPoint p) {
    for (int i = 0; i < list.mCount; ++i) {
        const KespPoint* item = static_cast<const KespPoint*>(list.mItems[i]);
        if (item && item->x == p.x && item->y == p.y) return;
    }
    // The point is allocated here and the list holds it as a plain void*, so freeing it takes a
    // cast back to KespPoint.
    list += new KespPoint(p);
}

void AddUniquePointToArray(Array<KespPoint>& array, KespPoint p, float tolerance) {
    // Squared distances are compared, which needs no root. The test is strict: with tolerance 5 a
    // point 3 and 4 away gives 25 < 25 and is still added, and with tolerance 0 even an equal
    // point is added.
    float limit = tolerance * tolerance;
    for (int i = 0; i < array.mSize; ++i) {
        float dx = p.x - array.mData[i].x;
        float dy = p.y - array.mData[i].y;
        if (dx * dx + dy * dy < limit) return;
    }
    array += p;
}

void AddUniqueIPointToArray(Array<IPoint>& array, IPoint p) {
    if (!IsIPointInArray(array, p)) array += p;
}

void RemovePointFromArray(Array<KespPoint>& array, KespPoint p) {
    // Runs from the back so that a deletion does not disturb the indices still to be visited;
    // every equal point is removed.
    for (int i = array.mSize - 1; i >= 0; --i)
        if (array.mData[i].x == p.x && array.mData[i].y == p.y) array.DeleteElement(i);
}

void RemoveIPointFromArray(Array<IPoint>& array, IPoint p) {
    for (int i = array.mSize - 1; i >= 0; --i)
        if (array.mData[i] == p) array.DeleteElement(i);
}

bool IsPointInArray(Array<KespPoint>& array, KespPoint p) {
    for (int i = 0; i < array.mSize; ++i)
        if (array.mData[i].x == p.x && array.mData[i].y == p.y) return true;
    return false;
}

bool IsIPointInArray(Array<IPoint>& array, IPoint p) {
    for (int i = 0; i < array.mSize; ++i)
        if (array.mData[i] == p) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Sorts
// ---------------------------------------------------------------------------

void SortPointListByX(PointerList<void*>& list, void* base, KespPoint* point) {
    // base is the start of a sample item and point a member inside it; only the distance between
    // them is used, not the sample's coordinates.
    SortByFloat(list, KeyOffset(base, &point->x));
}

void SortPointListByY(PointerList<void*>& list, void* base, KespPoint* point) {
    SortByFloat(list, KeyOffset(base, &point->y));
}

void SortListByZ(PointerList<void*>& list, void* base, float* key) { SortByFloat(list, KeyOffset(base, key)); }

void SortListByZ(PointerList<void*>& list, void* base, int* key) {
    std::intptr_t offset = KeyOffset(base, key);
    // Ints are always ordered, so the binary search is used throughout.
    InsertionSort<int>(
        list, [offset](void* item) { return KeyAt<int>(item, offset); }, [](int placed, int k) { return placed > k; },
        [](int) { return true; });
}

void SortListOfObjects(PointerList<void*>& list) {
    // The comparison is turned round, so the highest mSortKey comes first and equal keys keep
    // their order. The key is read without a null test because ItemsOf has already dropped null
    // entries.
    InsertionSort<int>(
        list, [](void* item) { return static_cast<Object*>(item)->mSortKey; },
        [](int placed, int k) { return placed < k; }, [](int) { return true; });
}

void SortPointListByClosest(PointerList<void*>& list, KespPoint start) {
    // Here each item is itself a KespPoint; the overload with base is for points stored inside
    // larger items.
    ClosestChain(list, start, [](void* item) { return *static_cast<KespPoint*>(item); });
}

void SortPointListByClosest(PointerList<void*>& list, void* base, KespPoint* point, KespPoint start) {
    std::intptr_t offset = KeyOffset(base, point);
    ClosestChain(list, start, [offset](void* item) { return KeyAt<KespPoint>(item, offset); });
}

void SortIPointArrayByX(Array<IPoint>& array) {
    // Neighbour swaps until a pass makes none: the stable order by x.
    if (array.mSize > 1)
        std::stable_sort(array.mData, array.mData + array.mSize,
                         [](const IPoint& a, const IPoint& b) { return a.x < b.x; });
}

void SortIPointArrayByY(Array<IPoint>& array) {
    if (array.mSize > 1)
        std::stable_sort(array.mData, array.mData + array.mSize,
                         [](const IPoint& a, const IPoint& b) { return a.y < b.y; });
}

void QuicksortObjects(PointerList<void*>& list, int low, int high) {
    // Needed before Quicksort, whose loop compares low and high as they are: a high of -1 would
    // end it at once instead of meaning the whole list.
    ClampRange(list.mCount, low, high);
    Quicksort(low, high, [&](int l, int h) { return QuicksortPartitionObjects(list, l, h); });
}

void QuicksortObjectsReverse(PointerList<void*>& list, int low, int high) {
    ClampRange(list.mCount, low, high);
    Quicksort(low, high, [&](int l, int h) { return QuicksortPartitionObjectsReverse(list, l, h); });
}

void QuicksortObjects(PointerList<SmartPointer<Object> >* list, int low, int high) {
    if (!list) return;
    ClampRange(list->mCount, low, high);
    Quicksort(low, high, [&](int l, int h) { return QuicksortPartitionObjects(list, l, h); });
}

void QuicksortObjectsReverse(PointerList<SmartPointer<Object> >* list, int low, int high) {
    if (!list) return;
    ClampRange(list->mCount, low, high);
    Quicksort(low, high, [&](int l, int h) { return QuicksortPartitionObjectsReverse(list, l, h); });
}

void Alphabetize(Array<char*>& array, int low, int high) {
    // Texts that differ only in case compare as equal, and their order among themselves is
    // whatever the swaps leave.
    ClampRange(array.mSize, low, high);
    Quicksort(low, high, [&](int l, int h) { return AlphabetizePartition(array, l, h); });
}

void Alphabetize(Array<String>& array, int low, int high) {
    ClampRange(array.mSize, low, high);
    Quicksort(low, high, [&](int l, int h) { return AlphabetizePartition(array, l, h); });
}

// ---------------------------------------------------------------------------
// Vertices and lines
// ---------------------------------------------------------------------------

void QuadsToVerts(QuadT<KespPoint>& positions, QuadT<KespPoint>& uvs, Array<Vertex2D>& out) {
    // An array that already holds six vertices is reused, and all fields written below replace its
    // old content.
    if (out.mSize != 6) {
        out.Reset();
        out.GuaranteeSize(6, false);
    }
    // Two triangles, 0 1 2 and 1 2 3, which share the edge between corners 1 and 2.
    static constexpr int kCorners[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        Vertex2D& v = out.mData[i];
        const KespPoint& p = positions.corner[kCorners[i]];
        const KespPoint& t = uvs.corner[kCorners[i]];
        v.x = p.x;
        v.y = p.y;
        v.z = 1.0f;
        v.color = 0xFFFFFFFFu;
        v.u = t.x;
        v.v = t.y;
    }
}

bool VertsToIndexedVerts(int count, Vertex2D* in, Array<Vertex2D>& verts, Array<short>& indices) {
    return IndexVertices(count, in, verts, indices);
}

bool VertsToIndexedVerts(int count, Vertex2DN* in, Array<Vertex2DN>& verts, Array<short>& indices) {
    return IndexVertices(count, in, verts, indices);
}

bool VertsToIndexedVerts(int count, Vertex2DMT* in, Array<Vertex2DMT>& verts, Array<short>& indices) {
    return IndexVertices(count, in, verts, indices);
}

bool VertsToIndexedVertsInVolume(CubeT<float> cube, int count, Vertex2DMT* in, Array<Vertex2DMT>& verts,
                                 Array<short>& indices) {
    PointerVolume volume;
    volume.Go(cube, 2.0f, false);
    std::vector<Vertex2DMT> copy;
    if (!PrepareIndexing(count, in, copy, verts, indices)) return false;
    struct Record {
        const Vertex2DMT* vertex;
        int index;
    };
    // Sized once for the worst case, because the volume keeps pointers to these records; a vector
    // that grew along the way would move them.
    std::vector<Record> records(static_cast<size_t>(count));
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const Vertex2DMT& v = in[i];
        Vector at(v.x, v.y, v.z);
        const PointerList<void*>* bucket = volume.GetList(at);
        int match = -1;
        // Only vertices in the same bucket are compared. That is enough here because Identical
        // asks for equal positions, so no neighbouring buckets need a search as they do in
        // VertexGrid.
        for (int k = 0; k < bucket->mCount && match < 0; ++k) {
            const Record* r = static_cast<const Record*>(bucket->mItems[k]);
            if (Identical(*r->vertex, v)) match = r->index;
        }
        if (match < 0) {
            if (kept >= kMaxIndexedVertices) {
                verts.Reset();
                indices.Reset();
                return false;
            }
            verts.mData[kept] = v;
            // The record points at the input vertex, not at its copy in verts; the input stays in
            // place for the whole run because PrepareIndexing has moved it out of verts if needed.
            records[static_cast<size_t>(kept)] = {&v, kept};
            volume.Add(at, &records[static_cast<size_t>(kept)]);
            match = kept++;
        }
        indices.mData[i] = static_cast<short>(match);
    }
    indices.ForceSize(count);
    verts.ForceSize(kept);
    return true;
}

bool GetLineIntersections(KespLine line, Array<KespLine>& lines, Array<KespPoint>& out) {
    PrepareCrossings(out, lines.mSize);
    int n = 0;
    bool fits = true;
    for (int i = 0; i < lines.mSize && fits; ++i) {
        const KespLine& e = lines.mData[i];
        KespPoint p;
        if (!Math::GetLineIntersection(e.a, e.b, line.a, line.b, &p)) continue;
        // A failed Store means out is locked and full. The loop then ends and the result is false,
        // but the points found so far stay in out.
        if (Store(out, n, p))
            ++n;
        else
            fits = false;
    }
    FinishCrossings(out, n);
    return fits;
}

bool GetLineIntersections(Array<KespLine>& lines, Array<KespPoint>& out) {
    PrepareCrossings(out, lines.mSize);
    int n = 0;
    bool fits = true;
    // Every pair is tried in both orders, as (a, b) and as (b, a), so a crossing found both ways
    // appears twice: three lines that all cross one another can give 6 points. fits is tested in
    // both loop headers so that a failed Store leaves both.
    for (int a = 0; a < lines.mSize && fits; ++a)
        for (int b = 0; b < lines.mSize && fits; ++b) {
            if (a == b) continue;
            KespPoint p;
            const KespLine& la = lines.mData[a];
            const KespLine& lb = lines.mData[b];
            if (!Math::GetLineIntersection(la.a, la.b, lb.a, lb.b, &p)) continue;
            if (n == INT_MAX || !Store(out, n, p))
                fits = false;
            else
                ++n;
        }
    FinishCrossings(out, n);
    return fits;
}

}  // namespace Utils

// ---------------------------------------------------------------------------
// Partition steps
// ---------------------------------------------------------------------------

int QuicksortPartitionObjects(PointerList<void*>& list, int low, int high) {
    // false selects ascending mSortKey order. The return value is the pivot's final index, which
    // Quicksort uses to split the range.
    return PartitionList<false>(list, low, high);
}

int QuicksortPartitionObjectsReverse(PointerList<void*>& list, int low, int high) {
    // true selects descending order by turning the comparison round, not by reversing an ascending
    // result.
    return PartitionList<true>(list, low, high);
}

int QuicksortPartitionObjects(PointerList<SmartPointer<Object> >* list, int low, int high) {
    // With a null list the shared variants return low unchanged.
    return PartitionShared<false>(list, low, high);
}

int QuicksortPartitionObjectsReverse(PointerList<SmartPointer<Object> >* list, int low, int high) {
    return PartitionShared<true>(list, low, high);
}

int AlphabetizePartition(Array<char*>& array, int low, int high) {
    // Compares the pointed-to characters but swaps only the pointers, so the texts themselves stay
    // where they are.
    return PartitionTexts(array, low, high, TextOfChars);
}

int AlphabetizePartition(Array<String>& array, int low, int high) {
    return PartitionTexts(array, low, high, TextOfString);
}
