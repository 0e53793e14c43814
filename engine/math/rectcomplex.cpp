#include "engine/math/rectcomplex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/foundation/kesp_sprintf.h"

namespace {

// Float to int truncating towards zero; NaN and values outside the int range
// give INT_MIN, as the x86 conversion instruction does.
int32_t TruncToInt(float v) {
    if (v >= -2147483648.0f && v < 2147483648.0f) return static_cast<int32_t>(v);
    return INT32_MIN;
}

// An integer difference as a coordinate.
inline float RectcomplexSpan(int32_t a, int32_t b) { return static_cast<float>(static_cast<int64_t>(a) - b); }

// Corner normal component.
constexpr float kDiagonal = 0.707107f;

// ---------------------------------------------------------------------------
// Consolidate's bookkeeping.
//
// Each phase (and each pass of the pairwise phase) works on the list as it
// stood when the phase began: the rectangles keep their ordinal (their index
// then), removals only mark them dead. A loop over "list positions" is
// reproduced exactly: the position of a live ordinal is the number of live
// ordinals before it, and the rectangle at position j is the live ordinal of
// that rank. Candidates are found through indexes keyed by exact float
// values (same column, same row, same lower-right corner), so each loop jumps
// from one candidate to the next instead of visiting every position.

class LiveOrder {
public:
    explicit LiveOrder(int n) : mTree(n + 1, 0), mN(n), mCount(n) {
        for (int i = 1; i <= n; ++i) {
            mTree[i] += 1;
            int parent = i + (i & -i);
            if (parent <= n) mTree[parent] += mTree[i];
        }
        mTop = 1;
        while (mTop * 2 <= n) mTop *= 2;
    }
    int Count() const { return mCount; }
    void Remove(int ordinal) {
        for (int i = ordinal + 1; i <= mN; i += i & -i) --mTree[i];
        --mCount;
    }
    // Live ordinals before this one: its position.
    int Rank(int ordinal) const {
        int sum = 0;
        for (int i = ordinal; i > 0; i -= i & -i) sum += mTree[i];
        return sum;
    }
    // The ordinal at a position; N when the position is past the end.
    int Select(int position) const {
        if (position < 0) position = 0;
        if (position >= mCount) return mN;
        int index = 0;
        int rest = position;
        for (int step = mTop; step > 0; step >>= 1) {
            int next = index + step;
            if (next <= mN && mTree[next] <= rest) {
                index = next;
                rest -= mTree[next];
            }
        }
        return index;  // the ordinal (index + 1 in the tree)
    }

private:
    std::vector<int> mTree;
    int mN;
    int mCount;
    int mTop = 1;
};

// Two floats as one key, equal exactly when both compare equal (-0 and 0
// alike); no key for a NaN, which equals nothing.
bool PairKey(float a, float b, uint64_t& key) {
    if (a != a || b != b) return false;
    if (a == 0.0f) a = 0.0f;
    if (b == 0.0f) b = 0.0f;
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    key = (static_cast<uint64_t>(ua) << 32) | ub;
    return true;
}

// Ordinals by key, each bucket sorted.
class Buckets {
public:
    void Insert(bool valid, uint64_t key, int ordinal) {
        if (!valid) return;
        std::vector<int>& b = mMap[key];
        b.insert(std::lower_bound(b.begin(), b.end(), ordinal), ordinal);
    }
    void Erase(bool valid, uint64_t key, int ordinal) {
        if (!valid) return;
        auto it = mMap.find(key);
        if (it == mMap.end()) return;
        std::vector<int>& b = it->second;
        auto at = std::lower_bound(b.begin(), b.end(), ordinal);
        if (at != b.end() && *at == ordinal) b.erase(at);
    }
    const std::vector<int>* Find(bool valid, uint64_t key) const {
        if (!valid) return nullptr;
        auto it = mMap.find(key);
        return it == mMap.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<uint64_t, std::vector<int>> mMap;
};

// Rectangles of one column (same x and w) or one row (same y and h), by the
// start of their range on the other axis, with the greatest extent seen.
// A lookup visits every rectangle whose range can touch a given one: those
// that start inside it, and those that start before it by at most the
// greatest extent (widened by the rounding the touch test's sum can have).
class AxisIndex {
public:
    void Insert(bool valid, uint64_t key, float start, float extent, int ordinal) {
        if (!valid || start != start) return;  // a NaN start touches nothing
        Axis& axis = mMap[key];
        axis.byStart.insert({start, ordinal});
        if (extent > axis.maxExtent) axis.maxExtent = extent;
    }
    void Erase(bool valid, uint64_t key, float start, int ordinal) {
        if (!valid || start != start) return;
        auto it = mMap.find(key);
        if (it != mMap.end()) it->second.byStart.erase({start, ordinal});
    }
    // Calls visit(ordinal) for every rectangle of the key whose start lies in
    // the window that can touch [a, a + len].
    template <class Visit>
    void ForWindow(bool valid, uint64_t key, float a, float len, Visit visit) const {
        if (!valid || a != a) return;
        auto found = mMap.find(key);
        if (found == mMap.end()) return;
        const Axis& axis = found->second;
        const float end = a + len;
        const float hi = end > a ? end : a;
        const double reach = static_cast<double>(axis.maxExtent);
        const double lo = static_cast<double>(a) - reach - (std::fabs(static_cast<double>(a)) + reach) * 0x1p-20;
        auto it = axis.byStart.begin();
        if (lo == lo && lo > -HUGE_VAL) {
            float start = static_cast<float>(lo);
            if (static_cast<double>(start) > lo) start = std::nextafter(start, -HUGE_VALF);
            it = axis.byStart.lower_bound({start, INT32_MIN});
        }
        for (; it != axis.byStart.end() && it->first <= hi; ++it) visit(it->second);
    }

private:
    struct Axis {
        std::set<std::pair<float, int>> byStart;
        float maxExtent = 0.0f;  // never lowered
    };
    std::unordered_map<uint64_t, Axis> mMap;
};

// Ranges that touch or overlap: a starts inside b's closed range or b inside a's.
inline bool Touching(float pa, float pl, float oa, float ol) {
    return (oa >= pa && pa + pl >= oa) || (pa >= oa && oa + ol >= pa);
}
inline bool TouchY(const KespRect& p, const KespRect& o) { return Touching(p.y, p.h, o.y, o.h); }
inline bool TouchX(const KespRect& p, const KespRect& o) { return Touching(p.x, p.w, o.x, o.w); }

// The list of one phase with its buckets: same column (x, w), same row
// (y, h) and lower-right corner (x + w, y + h).
class Workspace {
public:
    explicit Workspace(PointerList<KespRect*>& list, bool corners)
        : mList(list), mSlots(list.mItems, list.mItems + list.mCount), mOrder(list.mCount), mCorners(corners) {
        for (int o = 0; o < static_cast<int>(mSlots.size()); ++o) Index(o, true);
    }

    int Count() const { return mOrder.Count(); }
    KespRect* At(int ordinal) const { return mSlots[ordinal]; }
    int Rank(int ordinal) const { return mOrder.Rank(ordinal); }
    int Select(int position) const { return mOrder.Select(position); }
    int End() const { return static_cast<int>(mSlots.size()); }

    // The first ordinal from `from` on, other than `self`, in the column of r
    // (same x and w) whose y range touches r's.
    int NextInColumn(const KespRect& r, int self, int from) const {
        uint64_t key = 0;
        bool valid = PairKey(r.x, r.w, key);
        int best = -1;
        mColumns.ForWindow(valid, key, r.y, r.h, [&](int o) {
            if (o >= from && o != self && (best < 0 || o < best) && TouchY(r, *mSlots[o])) best = o;
        });
        return best;
    }
    // The same in the row of r (same y and h), x ranges touching.
    int NextInRow(const KespRect& r, int self, int from) const {
        uint64_t key = 0;
        bool valid = PairKey(r.y, r.h, key);
        int best = -1;
        mRows.ForWindow(valid, key, r.x, r.w, [&](int o) {
            if (o >= from && o != self && (best < 0 || o < best) && TouchX(r, *mSlots[o])) best = o;
        });
        return best;
    }
    // The first ordinal, other than the three given, whose lower-right corner
    // is (right, bottom) and which is exactly the piece that the union still
    // needs: other's columns and obj's rows.
    int FirstAtCorner(float right, float bottom, int p, int obj, int other) const {
        uint64_t key = 0;
        bool valid = PairKey(right, bottom, key);
        const KespRect& column = *mSlots[other];
        const KespRect& row = *mSlots[obj];
        return Scan(mCornerMap.Find(valid, key), 0, [&](int o) {
            if (o == p || o == obj || o == other) return false;
            const KespRect& r = *mSlots[o];
            return r.x == column.x && r.w == column.w && r.y == row.y && r.h == row.h;
        });
    }

    // Gives the rectangle new values, keeping its buckets right.
    void Change(int ordinal, const KespRect& value) {
        Index(ordinal, false);
        *mSlots[ordinal] = value;
        Index(ordinal, true);
    }
    // Takes the rectangle out and deletes it.
    void Remove(int ordinal) {
        Index(ordinal, false);
        mOrder.Remove(ordinal);
        delete mSlots[ordinal];
        mSlots[ordinal] = nullptr;
    }
    // Writes the live rectangles back to the list, in order.
    void Commit() {
        if (mOrder.Count() == static_cast<int>(mSlots.size())) return;
        mList.Clear();
        for (KespRect* r : mSlots)
            if (r) mList.Add(r);
    }

private:
    template <class Accept>
    static int Scan(const std::vector<int>* bucket, int from, Accept accept) {
        if (!bucket) return -1;
        for (auto it = std::lower_bound(bucket->begin(), bucket->end(), from); it != bucket->end(); ++it)
            if (accept(*it)) return *it;
        return -1;
    }

    void Index(int ordinal, bool insert) {
        const KespRect& r = *mSlots[ordinal];
        uint64_t key = 0;
        bool valid = PairKey(r.x, r.w, key);
        insert ? mColumns.Insert(valid, key, r.y, r.h, ordinal) : mColumns.Erase(valid, key, r.y, ordinal);
        valid = PairKey(r.y, r.h, key);
        insert ? mRows.Insert(valid, key, r.x, r.w, ordinal) : mRows.Erase(valid, key, r.x, ordinal);
        if (!mCorners) return;
        valid = PairKey(r.x + r.w, r.y + r.h, key);
        insert ? mCornerMap.Insert(valid, key, ordinal) : mCornerMap.Erase(valid, key, ordinal);
    }

    PointerList<KespRect*>& mList;
    std::vector<KespRect*> mSlots;
    LiveOrder mOrder;
    bool mCorners;
    AxisIndex mColumns;
    AxisIndex mRows;
    Buckets mCornerMap;
};

inline bool AllFinite(const KespRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
           std::isfinite(r.x + r.w) && std::isfinite(r.y + r.h);
}

inline bool SameRect(const KespRect& a, const KespRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copying, clearing

RectComplex::PerimeterData::~PerimeterData() {
    for (int i = 0; i < mCorners.mCount; ++i) delete mCorners.mItems[i];
    for (int i = 0; i < mCornerPoints.mCount; ++i) delete mCornerPoints.mItems[i];
    for (int i = 0; i < mCornerNormals.mCount; ++i) delete mCornerNormals.mItems[i];
    for (int i = 0; i < mEdgeEndNormals.mCount; ++i) delete mEdgeEndNormals.mItems[i];
    for (int i = 0; i < mEdges.mCount; ++i) delete mEdges.mItems[i];
    for (int i = 0; i < mEdgeNormals.mCount; ++i) delete mEdgeNormals.mItems[i];
}

RectComplex::RectComplex(float x, float y, float w, float h) {
    if (w != 0.0f && h != 0.0f) AppendRect(x, y, w, h);
}

RectComplex::RectComplex(const RectComplex& other) { Add(other); }

RectComplex& RectComplex::operator=(const RectComplex& other) {
    if (&other == this) return *this;
    Reset();
    Add(other);
    return *this;
}

RectComplex::~RectComplex() { Reset(); }

void RectComplex::DeletePerimeter() {
    delete mPerimeter;
    mPerimeter = nullptr;
}

void RectComplex::Reset() {
    for (int i = 0; i < mRects.mCount; ++i) delete mRects.mItems[i];
    mRects.Clear();
    DeletePerimeter();
}

// ---------------------------------------------------------------------------
// Changing the area

void RectComplex::AppendRect(float x, float y, float w, float h) { mRects.Add(new KespRect(x, y, w, h)); }

void RectComplex::AppendAll(const RectComplex& other) {
    for (int i = 0; i < other.mRects.mCount; ++i) {
        const KespRect& r = *other.mRects.mItems[i];
        AppendRect(r.x, r.y, r.w, r.h);
    }
}

bool RectComplex::Add(float x, float y, float w, float h) {
    if (w == 0.0f || h == 0.0f) return true;
    if (mRects.mCount == 0) {
        AppendRect(x, y, w, h);
        return true;
    }
    RectComplex piece(x, y, w, h);
    const float right = x + w;
    const float bottom = y + h;
    KespRect* const* items = mRects.mItems;
    for (int i = mRects.mCount - 1; i >= 0; --i) {
        const KespRect& r = *items[i];
        if (r.x < right && x < r.x + r.w && y < r.y + r.h && r.y < bottom) {
            if (!piece.Subtract(r.x, r.y, r.w, r.h)) return false;
            if (piece.mRects.mCount == 0) return true;
        }
    }
    for (int i = piece.mRects.mCount - 1; i >= 0; --i) {
        const KespRect& r = *piece.mRects.mItems[i];
        AppendRect(r.x, r.y, r.w, r.h);
    }
    return true;
}

bool RectComplex::ApplyEach(const RectComplex& other, bool (RectComplex::*op)(float, float, float, float)) {
    if (&other == this) {
        RectComplex copy;
        copy.AppendAll(other);
        return ApplyEach(copy, op);
    }
    bool ok = true;
    for (int i = 0; i < other.mRects.mCount; ++i) {
        const KespRect& r = *other.mRects.mItems[i];
        ok = (this->*op)(r.x, r.y, r.w, r.h) && ok;
    }
    return ok;
}

bool RectComplex::Add(const RectComplex& other) { return ApplyEach(other, &RectComplex::Add); }

bool RectComplex::Subtract(float x, float y, float w, float h) {
    if (w == 0.0f || h == 0.0f || mRects.mCount == 0) return true;
    const int32_t sx1 = TruncToInt(x), sy1 = TruncToInt(y);
    const int32_t sx2 = TruncToInt(x + w), sy2 = TruncToInt(y + h);

    // The walk changes the list in place; what it removes is kept until it
    // has finished, so that a walk that runs out of steps can be undone.
    std::vector<KespRect*> original(mRects.mItems, mRects.mItems + mRects.mCount);
    std::vector<KespRect*> made;
    std::vector<KespRect*> removed;
    int steps = 0;
    int i = mRects.mCount - 1;
    while (i >= 0) {
        if (++steps > kMaxSubtractSteps) {
            ConsoleOut("Too many rectangles? (5000+)");
            for (KespRect* r : made) delete r;
            mRects.Clear();
            for (KespRect* r : original) mRects.Add(r);
            return false;
        }
        KespRect* r = mRects.mItems[i];
        const int32_t rx1 = TruncToInt(r->x), ry1 = TruncToInt(r->y);
        const int32_t rx2 = TruncToInt(r->x + r->w), ry2 = TruncToInt(r->y + r->h);
        if (!(rx2 > sx1 && ry2 > sy1 && sx2 > rx1 && sy2 > ry1)) {
            --i;
            continue;
        }
        mRects.Remove(i);
        removed.push_back(r);
        const float fx1 = static_cast<float>(rx1), fy1 = static_cast<float>(ry1);
        KespRect a, b;
        if (sx1 > rx1) {
            a = KespRect(fx1, fy1, RectcomplexSpan(sx1, rx1), RectcomplexSpan(ry2, ry1));
            b = KespRect(static_cast<float>(sx1), fy1, RectcomplexSpan(rx2, sx1), RectcomplexSpan(ry2, ry1));
        } else if (rx2 > sx2) {
            a = KespRect(fx1, fy1, RectcomplexSpan(sx2, rx1), RectcomplexSpan(ry2, ry1));
            b = KespRect(static_cast<float>(sx2), fy1, RectcomplexSpan(rx2, sx2), RectcomplexSpan(ry2, ry1));
        } else if (sy1 > ry1) {
            a = KespRect(fx1, fy1, RectcomplexSpan(rx2, rx1), RectcomplexSpan(sy1, ry1));
            b = KespRect(fx1, static_cast<float>(sy1), RectcomplexSpan(rx2, rx1), RectcomplexSpan(ry2, sy1));
        } else if (ry2 > sy2) {
            a = KespRect(fx1, fy1, RectcomplexSpan(rx2, rx1), RectcomplexSpan(sy2, ry1));
            b = KespRect(fx1, static_cast<float>(sy2), RectcomplexSpan(rx2, rx1), RectcomplexSpan(ry2, sy2));
        } else {
            --i;  // wholly inside the cut
            continue;
        }
        KespRect* first = new KespRect(a);
        KespRect* second = new KespRect(b);
        made.push_back(first);
        made.push_back(second);
        mRects.Insert(first, i);
        mRects.Insert(second, i + 1);
        ++i;
    }
    for (KespRect* r : removed) delete r;
    return true;
}

bool RectComplex::Subtract(const RectComplex& other) { return ApplyEach(other, &RectComplex::Subtract); }

void RectComplex::Move(float dx, float dy) {
    for (int i = 0; i < mRects.mCount; ++i) {
        mRects.mItems[i]->x += dx;
        mRects.mItems[i]->y += dy;
    }
}

// ---------------------------------------------------------------------------
// Consolidate

void RectComplex::Consolidate() {
    ConsolidateFourWay();
    while (ConsolidatePairs()) {
    }
    RemoveCovered();
}

// For each p: an obj in p's column touching it, an other in p's row touching
// it and an obj2 whose lower-right corner is that of the union of the three
// make p the union; obj, other and obj2 go. obj2 must also be the block in
// other's columns and obj's rows, so that the four cover the union exactly
// (a corner match alone would let p swallow space outside the area, or drop
// the part of a larger obj2 outside the union). After a merge the scan goes
// on with the next obj position for the same p.
void RectComplex::ConsolidateFourWay() {
    Workspace ws(mRects, true);
    for (int i = 0; i < ws.Count(); ++i) {
        const int pi = ws.Select(i);
        KespRect* p = ws.At(pi);
        int j = 0;
        for (;;) {
            int from = ws.Select(j);
            if (from >= ws.End()) break;
            int oj = ws.NextInColumn(*p, pi, from);
            if (oj < 0) break;
            const int position = ws.Rank(oj);
            const KespRect obj = *ws.At(oj);
            // The first other (in list order) that has an obj2.
            int from2 = 0;
            for (;;) {
                int ok = ws.NextInRow(*p, pi, from2);
                if (ok < 0) break;
                from2 = ok + 1;
                if (ok == oj) continue;
                KespRect u = p->Union(obj).Union(*ws.At(ok));
                int ol = ws.FirstAtCorner(u.x + u.w, u.y + u.h, pi, oj, ok);
                if (ol < 0) continue;
                ws.Change(pi, u);
                ws.Remove(oj);
                ws.Remove(ok);
                ws.Remove(ol);
                break;
            }
            j = position + 1;
        }
    }
    ws.Commit();
}

// One pass; true when something merged.
bool RectComplex::ConsolidatePairs() {
    Workspace ws(mRects, false);
    bool merged = false;
    for (int i = 0; i < ws.Count(); ++i) {
        const int pi = ws.Select(i);
        KespRect* p = ws.At(pi);
        int j = 0;
        for (;;) {
            int from = ws.Select(j);
            if (from >= ws.End()) break;
            int a = ws.NextInColumn(*p, pi, from);
            int b = ws.NextInRow(*p, pi, from);
            int oj = a < 0 ? b : (b < 0 ? a : std::min(a, b));
            if (oj < 0) break;
            const int position = ws.Rank(oj);
            ws.Change(pi, p->Union(*ws.At(oj)));
            ws.Remove(oj);
            merged = true;
            j = position + 1;
        }
    }
    ws.Commit();
    return merged;
}

// Removes every rectangle that another one (an earlier loop's p) covers,
// edges included: clipped into p it stays exactly the same.
void RectComplex::RemoveCovered() {
    const int n = mRects.mCount;
    if (n < 2) return;
    std::vector<KespRect*> slots(mRects.mItems, mRects.mItems + n);
    LiveOrder order(n);
    // Ordinals sorted by x, for the candidates of a p: a covered rectangle's
    // corner lies in p's closed span. Phase-start values: nothing changes
    // size here, rectangles only go.
    std::vector<float> xs(n), ys(n);
    std::vector<int> byX;
    byX.reserve(n);
    for (int o = 0; o < n; ++o) {
        xs[o] = slots[o]->x;
        ys[o] = slots[o]->y;
        if (std::isfinite(xs[o]) && std::isfinite(ys[o])) byX.push_back(o);
    }
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return xs[a] < xs[b] || (xs[a] == xs[b] && a < b); });
    std::vector<int> candidates;
    for (int i = 0; i < order.Count(); ++i) {
        const int pi = order.Select(i);
        const KespRect p = *slots[pi];
        candidates.clear();
        if (AllFinite(p)) {
            const float x0 = std::min(p.x, p.x + p.w), x1 = std::max(p.x, p.x + p.w);
            const float y0 = std::min(p.y, p.y + p.h), y1 = std::max(p.y, p.y + p.h);
            auto lo = std::lower_bound(byX.begin(), byX.end(), x0, [&](int o, float v) { return xs[o] < v; });
            for (auto it = lo; it != byX.end() && xs[*it] <= x1; ++it)
                if (slots[*it] && *it != pi && ys[*it] >= y0 && ys[*it] <= y1) candidates.push_back(*it);
            std::sort(candidates.begin(), candidates.end());
        } else {
            for (int o = 0; o < n; ++o)
                if (slots[o] && o != pi) candidates.push_back(o);
        }
        int j = 0;
        size_t next = 0;
        for (;;) {
            int from = order.Select(j);
            if (from >= n) break;
            while (next < candidates.size() && (candidates[next] < from || !slots[candidates[next]])) ++next;
            if (next == candidates.size()) break;
            const int oj = candidates[next++];
            const int position = order.Rank(oj);
            const KespRect obj = *slots[oj];
            if (SameRect(obj.GetClipInto(p), obj)) {
                order.Remove(oj);
                delete slots[oj];
                slots[oj] = nullptr;
            }
            j = position + 1;
        }
    }
    if (order.Count() == n) return;
    mRects.Clear();
    for (KespRect* r : slots)
        if (r) mRects.Add(r);
}

// ---------------------------------------------------------------------------
// Questions

bool RectComplex::ContainsPoint(float px, float py) const {
    for (int i = 0; i < mRects.mCount; ++i)
        if (mRects.mItems[i]->ContainsPoint(px, py)) return true;
    return false;
}

bool RectComplex::Intersects(const KespRect& r) const {
    for (int i = 0; i < mRects.mCount; ++i) {
        const KespRect& a = *mRects.mItems[i];
        if (a.x < r.x + r.w && a.y < r.y + r.h && r.x < a.x + a.w && r.y < a.y + a.h) return true;
    }
    return false;
}

bool RectComplex::Intersects(const RectComplex& other) const {
    for (int i = 0; i < mRects.mCount; ++i) {
        const KespRect& a = *mRects.mItems[i];
        for (int k = 0; k < other.mRects.mCount; ++k) {
            const KespRect& r = *other.mRects.mItems[k];
            if (a.x < r.x + r.w && a.y < r.y + r.h && r.x < a.x + a.w && r.y < a.y + a.h) return true;
        }
    }
    return false;
}

float RectComplex::GetArea() const {
    float area = 0.0f;
    for (int i = 0; i < mRects.mCount; ++i) {
        const KespRect& r = *mRects.mItems[i];
        area += r.w * r.h;
    }
    return area;
}

namespace {
template <class Value, class Better>
float Extreme(const PointerList<KespRect*>& rects, Value value, Better better) {
    if (rects.mCount == 0) return 0.0f;
    float best = value(*rects.mItems[0]);
    for (int i = 1; i < rects.mCount; ++i) {
        float v = value(*rects.mItems[i]);
        if (better(v, best)) best = v;
    }
    return best;
}
}  // namespace

float RectComplex::GetMinX() const {
    return Extreme(
        mRects, [](const KespRect& r) { return r.x; }, [](float a, float b) { return a < b; });
}
float RectComplex::GetMinY() const {
    return Extreme(
        mRects, [](const KespRect& r) { return r.y; }, [](float a, float b) { return a < b; });
}
float RectComplex::GetMaxX() const {
    return Extreme(
        mRects, [](const KespRect& r) { return r.x + r.w; }, [](float a, float b) { return a > b; });
}
float RectComplex::GetMaxY() const {
    return Extreme(
        mRects, [](const KespRect& r) { return r.y + r.h; }, [](float a, float b) { return a > b; });
}

// ---------------------------------------------------------------------------
// Perimeter

void RectComplex::BuildPerimeterCorner(PointerList<PerimeterCorner*>* corners, PointerList<KespPoint*>* cornerPoints,
                                       PointerList<KespPoint*>* cornerNormals, KespPoint p, float d) const {
    // Upper right, lower right, lower left, upper left.
    const KespPoint probes[4] = {KespPoint(p.x + d, p.y + -d), KespPoint(p.x + d, p.y + d),
                                 KespPoint(p.x + -d, p.y + d), KespPoint(p.x + -d, p.y + -d)};
    bool found[4] = {false, false, false, false};
    int n = 0;
    for (int i = 0; i < mRects.mCount && n < 4; ++i) {
        const KespRect& r = *mRects.mItems[i];
        for (int q = 0; q < 4; ++q)
            if (!found[q] && r.ContainsPoint(probes[q].x, probes[q].y)) {
                found[q] = true;
                ++n;
            }
    }
    if (n != 1 && n != 3) return;
    for (int i = 0; i < corners->mCount; ++i)
        if (corners->mItems[i]->mPosition == p) return;

    PerimeterCorner* corner = new PerimeterCorner;
    corner->mPosition = p;
    KespPoint normal(kDiagonal, kDiagonal);
    // The quadrant that decides: the one found (convex) or the one missing
    // (concave), in the order upper right, lower right, lower left, upper left.
    const bool inner = n == 3;
    int q = 0;
    while (q < 4 && found[q] == inner) ++q;
    corner->mInner = inner;
    switch (q) {
        case 0:
            corner->mUp = corner->mRight = true;
            normal = inner ? KespPoint(kDiagonal, -kDiagonal) : KespPoint(-kDiagonal, kDiagonal);
            break;
        case 1:
            corner->mDown = corner->mRight = true;
            normal = inner ? KespPoint(kDiagonal, kDiagonal) : KespPoint(-kDiagonal, -kDiagonal);
            break;
        case 2:
            corner->mDown = corner->mLeft = true;
            normal = inner ? KespPoint(-kDiagonal, kDiagonal) : KespPoint(kDiagonal, -kDiagonal);
            break;
        default:
            corner->mUp = corner->mLeft = true;
            normal = inner ? KespPoint(-kDiagonal, -kDiagonal) : KespPoint(kDiagonal, kDiagonal);
            break;
    }
    corners->Insert(corner, 0);
    cornerNormals->Insert(new KespPoint(normal), 0);
    cornerPoints->Insert(new KespPoint(p), 0);
}

void RectComplex::CalculatePerimeter(float d) {
    DeletePerimeter();
    mPerimeter = new PerimeterData;
    PerimeterData& pd = *mPerimeter;

    // Corners: each rectangle's own four, then the points where another
    // rectangle's top or bottom edge meets its left or right edge.
    for (int i = 0; i < mRects.mCount; ++i) {
        const KespRect r = *mRects.mItems[i];
        const float x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
        auto corner = [&](float px, float py) {
            BuildPerimeterCorner(&pd.mCorners, &pd.mCornerPoints, &pd.mCornerNormals, KespPoint(px, py), d);
        };
        corner(x, y);
        corner(x2, y);
        corner(x2, y2);
        corner(x, y2);
        for (int k = 0; k < mRects.mCount; ++k) {
            if (k == i) continue;
            const KespRect o = *mRects.mItems[k];
            const float right = o.x + o.w, bottom = o.y + o.h;
            if (o.x <= x && x <= right) {
                if (y < bottom && bottom < y2) corner(x, bottom);
                if (y < o.y && o.y < y2) corner(x, o.y);
            }
            if (o.x < x2 && x2 < right) {
                if (y < bottom && bottom < y2) corner(x2, bottom);
                if (y < o.y && o.y < y2) corner(x2, o.y);
            }
        }
    }

    // Edges: each corner joins its nearest partner to the right and above.
    const int count = pd.mCorners.mCount;
    for (int ci = count - 1; ci >= 0; --ci) {
        PerimeterCorner* c = pd.mCorners.mItems[ci];
        PerimeterCorner* right = nullptr;
        PerimeterCorner* above = nullptr;
        int rightIndex = -1, aboveIndex = -1;
        float bestRight = 1e16f, bestAbove = 1e16f;
        for (int qi = 0; qi < count; ++qi) {
            if (qi == ci) continue;
            PerimeterCorner* q = pd.mCorners.mItems[qi];
            if (q->mPosition.y == c->mPosition.y) {
                if (c->mRight && q->mLeft && q->mPosition.x > c->mPosition.x) {
                    float dist = q->mPosition.x - c->mPosition.x;
                    if (dist < bestRight) {
                        bestRight = dist;
                        right = q;
                        rightIndex = qi;
                    }
                }
            } else if (q->mPosition.x == c->mPosition.x) {
                if (c->mUp && q->mDown && c->mPosition.y > q->mPosition.y) {
                    float dist = c->mPosition.y - q->mPosition.y;
                    if (dist < bestAbove) {
                        bestAbove = dist;
                        above = q;
                        aboveIndex = qi;
                    }
                }
            }
        }
        const KespPoint& normal = *pd.mCornerNormals.mItems[ci];
        if (right) {
            c->mRight = false;
            right->mLeft = false;
            pd.mEdges.Insert(new KespLine(c->mPosition, right->mPosition), 0);
            pd.mEdgeEndNormals.Insert(new KespLine(normal, *pd.mCornerNormals.mItems[rightIndex]), 0);
        }
        if (above) {
            c->mUp = false;
            above->mDown = false;
            pd.mEdges.Insert(new KespLine(c->mPosition, above->mPosition), 0);
            pd.mEdgeEndNormals.Insert(new KespLine(normal, *pd.mCornerNormals.mItems[aboveIndex]), 0);
        }
    }

    // Edge normals, pointing away from the area.
    for (int ei = pd.mEdges.mCount - 1; ei >= 0; --ei) {
        const KespLine& e = *pd.mEdges.mItems[ei];
        const float mx = (e.a.x + e.b.x) * 0.5f, my = (e.a.y + e.b.y) * 0.5f;
        KespPoint normal;
        if (e.a.x != e.b.x)
            normal = ContainsPoint(mx, my + d) ? KespPoint(0.0f, -1.0f) : KespPoint(0.0f, 1.0f);
        else
            normal = ContainsPoint(mx + d, my) ? KespPoint(-1.0f, 0.0f) : KespPoint(1.0f, 0.0f);
        pd.mEdgeNormals.Insert(new KespPoint(normal), 0);
    }
}

bool RectComplex::IsInnerCorner(int i) const {
    if (!mPerimeter || i < 0 || i >= mPerimeter->mCorners.mCount) return false;
    return mPerimeter->mCorners.mItems[i]->mInner;
}

bool RectComplex::IsInnerLine(int i) const {
    if (!mPerimeter || i < 0 || i >= mPerimeter->mEdges.mCount) return false;
    const KespLine& e = *mPerimeter->mEdges.mItems[i];
    const PerimeterCorner* ends[2] = {nullptr, nullptr};
    int found = 0;
    for (int k = 0; k < mPerimeter->mCorners.mCount && found < 2; ++k) {
        const PerimeterCorner* c = mPerimeter->mCorners.mItems[k];
        if (c->mPosition == e.a || c->mPosition == e.b) ends[found++] = c;
    }
    if (found < 2) return false;
    return !(ends[0]->mInner && ends[1]->mInner);
}
