// Utils over points, sorting and vertices: point lists, stable sorts by a key
// inside the items, nearest-neighbour chains, quicksorts, quads to vertices,
// indexed vertices and line crossings.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/kesp_utils_geom.h"
#include "engine/math/kesp_math.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One record for the sort tests. The sorts take a pointer to one item and to its key field and use
// the distance between them to find the key in the other items, so Item must hold its keys
// directly. id tells items with equal keys apart.
struct Item {
    int id = 0;
    float z = 0.0f;
    int key = 0;
    KespPoint at;
};

// A list of pointers into items, in the given order.
Item WithZ(int id, float z) {
    Item item;
    item.id = id;
    item.z = z;
    return item;
}

Item WithKey(int id, int key) {
    Item item;
    item.id = id;
    item.key = key;
    return item;
}

Item WithPoint(int id, KespPoint at) {
    Item item;
    item.id = id;
    item.at = at;
    return item;
}

// The list holds addresses inside the vector, so the vector must outlive the list and must not be
// resized while the list is in use.
PointerList<void*> ListOf(std::vector<Item>& items) {
    PointerList<void*> list;
    for (Item& item : items) list.Add(&item);
    return list;
}

std::vector<int> Ids(const PointerList<void*>& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.mCount; ++i) ids.push_back(static_cast<Item*>(list.mItems[i])->id);
    return ids;
}

struct Keyed : Object {
    Keyed(int id, int key) : id(id) { mSortKey = key; }
    int id;
};

std::vector<int> ObjectIds(const PointerList<void*>& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.mCount; ++i) ids.push_back(static_cast<Keyed*>(list.mItems[i])->id);
    return ids;
}

// The indexed-vertex threshold as Math::Go leaves it, restored afterwards.
class PrettyClose : public ::testing::Test {
protected:
    // The threshold is a global shared by the whole process, so it is saved here and put back in
    // TearDown; otherwise later tests would depend on the order of runs. 2^-20 is about 9.5e-7 and
    // is a power of two, so tests can step exactly onto it.
    void SetUp() override {
        mSaved = gPrettyCloseNumber;
        Math::SetPrettyCloseThreshold(std::ldexp(1.0f, -20));
    }
    void TearDown() override { Math::SetPrettyCloseThreshold(mSaved); }
    float mSaved = 0.0f;
};

Vertex2DMT MT(float x, float y = 0.0f, uint32_t color = 0xFFFFFFFFu) {
    Vertex2DMT v;
    v.x = x;
    v.y = y;
    v.color = color;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------

TEST(UtilsPoints, AddUniquePointToArrayComparesSquaredDistanceAgainstTolerance) {
    struct Row {
        KespPoint p;
        float tolerance;
        int expectedSize;
    };
    const Row rows[] = {
        {{0.0f, 0.99f}, 1.0f, 1},  // inside the tolerance: nothing added
        {{0.0f, 1.0f}, 1.0f, 2},   // exactly at it: appended
        {{0.0f, 0.0f}, 0.0f, 2},   // tolerance 0 always appends
        {{kNaN, 0.0f}, 1.0f, 2},   // a NaN distance is never close
    };
    // The array starts with the origin, so the distance is the length of the new point: 0.99
    // squared is 0.9801, below 1, while 1 is not below 1 and the point is added.
    for (const Row& row : rows) {
        Array<KespPoint> array;
        array += KespPoint(0.0f, 0.0f);
        Utils::AddUniquePointToArray(array, row.p, row.tolerance);
        EXPECT_EQ(array.mSize, row.expectedSize) << row.p.x << "," << row.p.y << " tol " << row.tolerance;
    }
}

TEST(UtilsPoints, AddUniquePointToListAppendsOwnedCopiesOfNewPointsOnly) {
    PointerList<void*> list;
    Utils::AddUniquePointToList(list, KespPoint(1, 2));
    Utils::AddUniquePointToList(list, KespPoint(1, 2));
    Utils::AddUniquePointToList(list, KespPoint(2, 1));
    Utils::AddUniquePointToList(list, KespPoint(kNaN, 0));
    Utils::AddUniquePointToList(list, KespPoint(kNaN, 0));  // NaN never equals: added again
    ASSERT_EQ(list.mCount, 4);
    EXPECT_EQ(static_cast<KespPoint*>(list.mItems[1])->x, 2.0f);
    // The list stores bare void pointers to points allocated by AddUniquePointToList and so cannot
    // delete them itself; the caller frees each one as the type it was made as.
    for (int i = 0; i < list.mCount; ++i) delete static_cast<KespPoint*>(list.mItems[i]);
}

TEST(UtilsPoints, RemoveAndFindPointsAndIPoints) {
    Array<KespPoint> points;
    points += KespPoint(1, 1);
    points += KespPoint(2, 2);
    points += KespPoint(1, 1);
    EXPECT_TRUE(Utils::IsPointInArray(points, KespPoint(1, 1)));
    // Removal takes out both copies of the point, not only the first.
    Utils::RemovePointFromArray(points, KespPoint(1, 1));
    ASSERT_EQ(points.mSize, 1);
    EXPECT_EQ(points[0].x, 2.0f);
    EXPECT_FALSE(Utils::IsPointInArray(points, KespPoint(1, 1)));

    Array<IPoint> ipoints;
    Utils::AddUniqueIPointToArray(ipoints, IPoint(3, 4));
    Utils::AddUniqueIPointToArray(ipoints, IPoint(3, 4));
    Utils::AddUniqueIPointToArray(ipoints, IPoint(5, 6));
    Utils::AddUniqueIPointToArray(ipoints, IPoint(3, 4));
    ASSERT_EQ(ipoints.mSize, 2);
    EXPECT_TRUE(Utils::IsIPointInArray(ipoints, IPoint(5, 6)));
    Utils::RemoveIPointFromArray(ipoints, IPoint(3, 4));
    ASSERT_EQ(ipoints.mSize, 1);
    EXPECT_EQ(ipoints[0], IPoint(5, 6));
}

// ---------------------------------------------------------------------------
// Stable list sorts
// ---------------------------------------------------------------------------

TEST(UtilsSort, SortListByZFloatIsStableAscending) {
    std::vector<Item> items = {WithZ(0, 3), WithZ(1, 1), WithZ(2, 2), WithZ(3, 1)};
    PointerList<void*> list = ListOf(items);
    Utils::SortListByZ(list, &items[0], &items[0].z);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2, 0}));
}

TEST(UtilsSort, SortListByZIntIsSignedAndStable) {
    // An unsigned comparison would put 3 before the negative keys. The order -5, -5, -1, 3, 3 also
    // keeps item 0 before 4 and item 1 before 3, as they arrived.
    std::vector<Item> items = {WithKey(0, -5), WithKey(1, 3), WithKey(2, -1), WithKey(3, 3), WithKey(4, -5)};
    PointerList<void*> list = ListOf(items);
    Utils::SortListByZ(list, &items[0], &items[0].key);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 4, 2, 1, 3}));
}

TEST(UtilsSort, NaNKeyGoesToTheEndOnArrivalAndLaterItemsPassIt) {
    struct Row {
        std::vector<float> keys;
        std::vector<int> order;
    };
    // The orders are those of inserting each item before the first held one with a greater key, or
    // at the end if there is none. No comparison with NaN is true, so a NaN goes to the end when
    // it arrives and is never the stopping place for a later item. In the last row 3 finds nothing
    // greater and lands behind the NaN.
    const Row rows[] = {
        {{5, kNaN, 3}, {2, 0, 1}},  // 3 passes the NaN and goes before 5
        {{kNaN, 5, 3}, {0, 2, 1}},  // 5 is appended after the NaN, 3 goes before 5
        {{2, kNaN, 1, 3}, {2, 0, 1, 3}},
    };
    for (const Row& row : rows) {
        std::vector<Item> items;
        for (size_t i = 0; i < row.keys.size(); ++i) items.push_back(WithZ(static_cast<int>(i), row.keys[i]));
        PointerList<void*> list = ListOf(items);
        Utils::SortListByZ(list, &items[0], &items[0].z);
        EXPECT_EQ(Ids(list), row.order);
    }
}

TEST(UtilsSort, CallersListFlagsApplyWhenItemsComeBack) {
    std::vector<Item> items = {WithZ(0, 2), WithZ(1, 1)};
    PointerList<void*> list;
    list.mUnique = true;
    list.Add(&items[0]);
    list.Add(&items[1]);
    // The flag is dropped just long enough to let the duplicate in. The sort puts the items back
    // through the list under its own flag, so three entries go in and two come out.
    list.mUnique = false;
    list.Add(&items[0]);  // a duplicate in a list that is unique again when sorted
    list.mUnique = true;
    Utils::SortListByZ(list, &items[0], &items[0].z);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 0}));
}

TEST(UtilsSort, SortPointListByXAndYUseThePointAtTheKeyOffset) {
    std::vector<Item> items = {WithPoint(0, {3, 1}), WithPoint(1, {1, 3}), WithPoint(2, {2, 2}), WithPoint(3, {1, 0})};
    PointerList<void*> list = ListOf(items);
    Utils::SortPointListByX(list, &items[0], &items[0].at);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2, 0}));
    Utils::SortPointListByY(list, &items[0], &items[0].at);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 0, 2, 1}));
}

TEST(UtilsSort, SortListOfObjectsIsStableDescending) {
    Keyed a(0, 1), b(1, 5), c(2, 5), d(3, 2);
    PointerList<void*> list;
    for (Keyed* k : {&a, &b, &c, &d}) list.Add(k);
    Utils::SortListOfObjects(list);
    EXPECT_EQ(ObjectIds(list), (std::vector<int>{1, 2, 3, 0}));
}

TEST(UtilsSort, SortPointListByClosestWalksToTheNearestRemainingPoint) {
    KespPoint p5(5, 0), p1(1, 0), p1b(1, 0), p3(3, 0);
    PointerList<void*> list;
    for (KespPoint* p : {&p5, &p1, &p1b, &p3}) list.Add(p);
    // From (0, 0) the points p1 and p1b are equally near, and the first in the list wins. The
    // search then goes on from the point just taken, which leads to p3 and p5 without p1b. A
    // caller cannot count on the list keeping its length.
    Utils::SortPointListByClosest(list, KespPoint(0, 0));
    ASSERT_EQ(list.mCount, 3);  // one of the two equal points is left out
    EXPECT_EQ(list.mItems[0], &p1);
    EXPECT_EQ(list.mItems[1], &p3);
    EXPECT_EQ(list.mItems[2], &p5);
}

TEST(UtilsSort, SortPointListByClosestLeavesOutNaNAndFarPoints) {
    std::vector<Item> items = {WithPoint(0, {2, 0}), WithPoint(1, {kNaN, 0}), WithPoint(2, {2000000, 0}),
                               WithPoint(3, {0, 1})};
    PointerList<void*> list = ListOf(items);
    // A NaN distance never compares as nearer, and the point 2000000 away is past the reach of the
    // search, so both drop out even when nothing else remains. The walk goes from the origin to
    // (0, 1) and then to (2, 0).
    Utils::SortPointListByClosest(list, &items[0], &items[0].at, KespPoint(0, 0));
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 0}));
}

TEST(UtilsSort, SortIPointArraysAreStable) {
    Array<IPoint> a;
    for (IPoint p : {IPoint(0, 2), IPoint(1, 1), IPoint(2, 1)}) a += p;
    Utils::SortIPointArrayByY(a);
    EXPECT_EQ(a[0], IPoint(1, 1));
    EXPECT_EQ(a[1], IPoint(2, 1));
    EXPECT_EQ(a[2], IPoint(0, 2));
    Array<IPoint> b;
    // Points with equal x keep their input order; y is not used to break the tie, or (2, -3) would
    // come before (2, 0).
    for (IPoint p : {IPoint(2, 0), IPoint(-1, 5), IPoint(2, -3), IPoint(-1, 1)}) b += p;
    Utils::SortIPointArrayByX(b);
    EXPECT_EQ(b[0], IPoint(-1, 5));
    EXPECT_EQ(b[1], IPoint(-1, 1));
    EXPECT_EQ(b[2], IPoint(2, 0));
    EXPECT_EQ(b[3], IPoint(2, -3));
}

// ---------------------------------------------------------------------------
// Quicksorts
// ---------------------------------------------------------------------------

TEST(UtilsQuicksort, ObjectsAscendingAndDescendingOverARange) {
    std::vector<std::unique_ptr<Keyed>> objects;
    PointerList<void*> list;
    const int keys[] = {4, 9, 1, 7, 3, 8};
    for (int i = 0; i < 6; ++i) {
        objects.push_back(std::make_unique<Keyed>(i, keys[i]));
        list.Add(objects.back().get());
    }
    // The end is exclusive: keys 9, 1, 7, 3 become 1, 3, 7, 9, while 4 and 8 at the ends stay put.
    // An end of -1, used below, means the whole list.
    Utils::QuicksortObjects(list, 1, 5);  // positions 1 .. 4 only
    EXPECT_EQ(ObjectIds(list), (std::vector<int>{0, 2, 4, 3, 1, 5}));
    Utils::QuicksortObjectsReverse(list, 0, -1);
    EXPECT_EQ(ObjectIds(list), (std::vector<int>{1, 5, 3, 0, 4, 2}));
}

TEST(UtilsQuicksort, PartitionReturnsThePivotsFinalPosition) {
    std::vector<std::unique_ptr<Keyed>> objects;
    PointerList<void*> list;
    for (int k : {5, 8, 2, 9, 1}) {
        objects.push_back(std::make_unique<Keyed>(k, k));
        list.Add(objects.back().get());
    }
    // 2 and 1 are below the pivot 5: it ends at position 2 with them before it.
    EXPECT_EQ(QuicksortPartitionObjects(list, 0, 5), 2);
    // This is the order left when the pivot 5 waits in front while smaller keys are swapped
    // forward. 2 changes places with 8, then 1 with 8, giving 5, 2, 1, 9, 8; a last swap of 5 with
    // 1 puts the pivot at position 2. The keys above it are not in order yet.
    EXPECT_EQ(ObjectIds(list), (std::vector<int>{1, 2, 5, 9, 8}));
    EXPECT_EQ(QuicksortPartitionObjectsReverse(list, 0, 5), 4);  // every other key lies above 1
}

TEST(UtilsQuicksort, SharedObjectListsSortBothWays) {
    PointerList<SmartPointer<Object>> list;
    // These overloads take a pointer to the list, and its entries are smart pointers to Object, so
    // the keys are read back through mSortKey without a cast to Keyed.
    for (int k : {3, -2, 7, 0}) list.Add(SmartPointer<Object>(new Keyed(k, k)));
    Utils::QuicksortObjects(&list, 0, -1);
    std::vector<int> keys;
    for (int i = 0; i < list.mCount; ++i) keys.push_back(list.mItems[i]->mSortKey);
    EXPECT_EQ(keys, (std::vector<int>{-2, 0, 3, 7}));
    Utils::QuicksortObjectsReverse(&list, 0, -1);
    keys.clear();
    for (int i = 0; i < list.mCount; ++i) keys.push_back(list.mItems[i]->mSortKey);
    EXPECT_EQ(keys, (std::vector<int>{7, 3, 0, -2}));
}

TEST(UtilsQuicksort, DescendingInputSortsOnASmallStack) {
    // With the first item as pivot, descending input puts everything on one
    // side at every step; a depth that follows the count would need 5000
    // frames, past a 64 KiB stack at any frame size over 13 bytes (the work
    // is quadratic, so the count stays small).
    const int n = 5000;
    std::vector<Keyed> objects;
    objects.reserve(n);
    PointerList<void*> list;
    for (int i = 0; i < n; ++i) objects.emplace_back(i, n - i);
    for (Keyed& k : objects) list.Add(&k);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The stack size has to be set in the attributes before pthread_create, since it is fixed when
    // the thread starts. The join comes before the order check because both threads use the same
    // list and nothing else synchronises them.
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets the
    // list through its argument.
    auto run = [](void* arg) -> void* {
        Utils::QuicksortObjects(*static_cast<PointerList<void*>*>(arg), 0, -1);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &list), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    for (int i = 1; i < n; ++i)
        ASSERT_LE(static_cast<Keyed*>(list.mItems[i - 1])->mSortKey, static_cast<Keyed*>(list.mItems[i])->mSortKey);
}

TEST(UtilsQuicksort, AlphabetizeFoldsCaseAndComparesUnsigned) {
    Array<String> texts;
    for (const char* t : {"b", "A", "_c", "a"}) texts.Add(String(t));
    // "_" sorts before "a" but would sort after "A", so the result shows that letters are folded
    // to lower case. "A" and "a" fold to the same text and do not keep their input order: "a"
    // comes out first although it went in later.
    Utils::Alphabetize(texts, 0, -1);
    std::vector<std::string> got;
    for (int i = 0; i < texts.mSize; ++i) got.push_back(texts[i].c());
    EXPECT_EQ(got, (std::vector<std::string>{"_c", "a", "A", "b"}));

    // The array holds pointers to these buffers, so the checks below compare addresses. As a
    // signed char the first byte of high, 0xC3, would be -61 and sort before the letters; read as
    // unsigned it is 195 and sorts last.
    char b[] = "b", A[] = "A", c[] = "_c", a[] = "a", high[] = "\xC3\xA9", empty[] = "";
    Array<char*> chars;
    for (char* t : {high, b, A, c, a, empty}) chars.Add(t);
    Utils::Alphabetize(chars, 0, -1);
    EXPECT_EQ(chars[0], empty);
    EXPECT_EQ(chars[1], c);
    EXPECT_EQ(chars[5], high);  // bytes above 127 sort after the letters
}

// ---------------------------------------------------------------------------
// Vertices
// ---------------------------------------------------------------------------

TEST(UtilsVertices, QuadsToVertsBuildsTwoTrianglesAndReusesASixVertexArray) {
    QuadT<KespPoint> pos(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 20), KespPoint(10, 20));
    QuadT<KespPoint> uv(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1));
    Array<Vertex2D> out;
    Utils::QuadsToVerts(pos, uv, out);
    ASSERT_EQ(out.mSize, 6);
    const int corners[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].x, pos.corner[corners[i]].x);
        EXPECT_EQ(out[i].y, pos.corner[corners[i]].y);
        EXPECT_EQ(out[i].u, uv.corner[corners[i]].x);
        EXPECT_EQ(out[i].v, uv.corner[corners[i]].y);
        EXPECT_EQ(out[i].z, 1.0f);
        EXPECT_EQ(out[i].color, 0xFFFFFFFFu);
    }
    Vertex2D* storage = out.mData;
    Utils::QuadsToVerts(pos, uv, out);
    EXPECT_EQ(out.mData, storage);

    // An output locked at 3 entries does not stop the call: it ends with 6 and the lock flag is
    // cleared, so a caller who relies on the lock must set it again.
    Array<Vertex2D> locked;
    locked.GuaranteeSize(3, true);
    Utils::QuadsToVerts(pos, uv, locked);
    EXPECT_EQ(locked.mSize, 6);
    EXPECT_EQ(locked.mFlags & kArrayLocked, 0);
}

TEST_F(PrettyClose, IndexedQuadHasFourVerticesAndSharedCornerIndices) {
    QuadT<KespPoint> pos(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 20), KespPoint(10, 20));
    QuadT<KespPoint> uv(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1));
    Array<Vertex2D> six;
    Utils::QuadsToVerts(pos, uv, six);
    Array<Vertex2D> verts;
    Array<short> indices;
    ASSERT_TRUE(Utils::VertsToIndexedVerts(six.mSize, six.mData, verts, indices));
    EXPECT_EQ(verts.mSize, 4);
    ASSERT_EQ(indices.mSize, 6);
    const short expected[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
    EXPECT_EQ(verts[3].x, 10.0f);
    EXPECT_EQ(verts[3].y, 20.0f);
}

TEST_F(PrettyClose, MatchingUsesTheThresholdInclusiveAndTheColourExactly) {
    const float t = std::ldexp(1.0f, -20);
    struct Row {
        const char* what;
        Vertex2DMT second;
        int distinct;
    };
    // This vertex matches in all but u2, which is one representable step past the threshold.
    // Because the other value is 0, the difference is exact and the limit can be tested to the
    // last bit.
    Vertex2DMT uDiff = MT(0);
    uDiff.u2 = std::nextafter(t, 1.0f);
    const Row rows[] = {
        {"x off by 2^-21", MT(std::ldexp(1.0f, -21)), 1},          {"x off by exactly the threshold", MT(t), 1},
        {"x off by one ulp more", MT(std::nextafter(t, 1.0f)), 2}, {"second texture pair compared too", uDiff, 2},
        {"colour differs in one bit", MT(0, 0, 0xFFFFFFFEu), 2},   {"NaN never matches", MT(kNaN), 2},
    };
    for (const Row& row : rows) {
        Vertex2DMT in[2] = {MT(0), row.second};
        Array<Vertex2DMT> verts;
        Array<short> indices;
        ASSERT_TRUE(Utils::VertsToIndexedVerts(2, in, verts, indices)) << row.what;
        EXPECT_EQ(verts.mSize, row.distinct) << row.what;
        EXPECT_EQ(indices[1], row.distinct - 1) << row.what;
    }
}

TEST_F(PrettyClose, AVertexTakesTheFirstKeptVertexItMatches) {
    const float t = std::ldexp(1.0f, -20);
    // 0 and 1.5t are kept apart; 0.8t lies within t of both and takes index 0;
    // 2.4t matches only 1.5t.
    Vertex2D in[4];
    const float xs[4] = {0.0f, 1.5f * t, 0.8f * t, 2.4f * t};
    for (int i = 0; i < 4; ++i) in[i].x = xs[i];
    Array<Vertex2D> verts;
    Array<short> indices;
    ASSERT_TRUE(Utils::VertsToIndexedVerts(4, in, verts, indices));
    // Vertices are compared with kept ones, not with merged ones, so the result depends on input
    // order. 0.8t is 0.7t from the second kept vertex and 0.8t from the first, yet takes the
    // earlier rather than the nearer; 2.4t is 0.9t from the second.
    EXPECT_EQ(verts.mSize, 2);
    EXPECT_EQ(indices[2], 0);
    EXPECT_EQ(indices[3], 1);
}

TEST_F(PrettyClose, IndexingAgreesWithAPlainFirstMatchScan) {
    // Clustered coordinates a fraction of the threshold apart, so that many
    // vertices have several candidates in neighbouring cells.
    const float t = std::ldexp(1.0f, -20);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> step(0, 12);
    std::vector<Vertex2DN> in(3000);
    for (Vertex2DN& v : in) {
        // Floats near 5 are 2^-21 apart, half the threshold, so x values are rounded to multiples
        // of 0.5t and many differences fall exactly on the limit. Near -3 the spacing is a quarter
        // of the threshold. nz is 0 or 1, which keeps apart some points that agree in x and y.
        v.x = 5.0f + step(rng) * 0.4f * t;
        v.y = -3.0f + step(rng) * 0.4f * t;
        v.nz = static_cast<float>(step(rng) % 2);
    }
    Array<Vertex2DN> verts;
    Array<short> indices;
    ASSERT_TRUE(Utils::VertsToIndexedVerts(static_cast<int>(in.size()), in.data(), verts, indices));

    std::vector<Vertex2DN> kept;
    auto near = [t](float a, float b) { return std::fabs(a - b) <= t; };
    for (size_t i = 0; i < in.size(); ++i) {
        const Vertex2DN& v = in[i];
        int match = -1;
        // This is the rule that VertsToIndexedVerts must reproduce: scan the kept vertices in
        // order and stop at the first match, so the lowest index wins. near accepts a difference
        // equal to t, and as a <= test it is false for NaN.
        for (size_t k = 0; k < kept.size() && match < 0; ++k) {
            const Vertex2DN& w = kept[k];
            if (near(v.x, w.x) && near(v.y, w.y) && near(v.z, w.z) && near(v.nx, w.nx) && near(v.ny, w.ny) &&
                near(v.nz, w.nz) && near(v.u, w.u) && near(v.v, w.v))
                match = static_cast<int>(k);
        }
        if (match < 0) {
            match = static_cast<int>(kept.size());
            kept.push_back(v);
        }
        ASSERT_EQ(indices[static_cast<int>(i)], match) << i;
    }
    EXPECT_EQ(verts.mSize, static_cast<int>(kept.size()));
}

TEST_F(PrettyClose, MoreThan32767DistinctVerticesAreRefusedWithEmptyResults) {
    // The indices are short, whose largest value is 32767 on the usual platforms, and the limit is
    // on kept vertices, not input ones: with 32767 distinct values the input has 32768 entries and
    // is accepted. One more distinct value is refused and both outputs are empty.
    for (int distinct : {32767, 32768}) {
        std::vector<Vertex2D> in(static_cast<size_t>(distinct) + 1);
        for (int i = 0; i < distinct; ++i) in[static_cast<size_t>(i)].x = static_cast<float>(i);
        in.back().x = 0.0f;  // a repeat, so the count passes the distinct ones
        Array<Vertex2D> verts;
        Array<short> indices;
        bool ok = Utils::VertsToIndexedVerts(static_cast<int>(in.size()), in.data(), verts, indices);
        if (distinct == 32767) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(verts.mSize, 32767);
            EXPECT_EQ(indices[32766], 32766);
            EXPECT_EQ(indices[32767], 0);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(verts.mSize, 0);
            EXPECT_EQ(indices.mSize, 0);
        }
    }
}

TEST_F(PrettyClose, InputMayBeTheOutputArraysOwnContent) {
    Array<Vertex2D> verts;
    for (float x : {1.0f, 2.0f, 1.0f}) {
        Vertex2D v;
        v.x = x;
        verts += v;
    }
    Array<short> indices;
    // Input and output are the same array here, so writing or clearing verts before the input has
    // been read would destroy vertices still to be matched.
    ASSERT_TRUE(Utils::VertsToIndexedVerts(verts.mSize, verts.mData, verts, indices));
    EXPECT_EQ(verts.mSize, 2);
    EXPECT_EQ(indices[2], 0);
}

TEST_F(PrettyClose, TheVolumeFormMatchesExactlyWithinACell) {
    const CubeT<float> cube(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f);
    struct Row {
        const char* what;
        Vertex2DMT second;
        int distinct;
    };
    const Row rows[] = {
        {"identical", MT(1), 1},
        {"x off by 2^-21", MT(1.0f + std::ldexp(1.0f, -21)), 2},  // merged by the plain form
        {"colour differs", MT(1, 0, 0x00FFFFFFu), 2},
        {"NaN", MT(kNaN), 2},
    };
    for (const Row& row : rows) {
        // The third vertex repeats the first, so it must come back as index 0 even when a
        // different vertex was kept in between.
        Vertex2DMT in[3] = {MT(1), row.second, MT(1)};
        Array<Vertex2DMT> verts;
        Array<short> indices;
        ASSERT_TRUE(Utils::VertsToIndexedVertsInVolume(cube, 3, in, verts, indices)) << row.what;
        EXPECT_EQ(verts.mSize, row.distinct) << row.what;
        EXPECT_EQ(indices[2], 0) << row.what;
    }
    // Outside the grown box nothing is ever merged.
    Vertex2DMT outside[2] = {MT(50), MT(50)};
    Array<Vertex2DMT> verts;
    Array<short> indices;
    ASSERT_TRUE(Utils::VertsToIndexedVertsInVolume(cube, 2, outside, verts, indices));
    EXPECT_EQ(verts.mSize, 2);
    EXPECT_EQ(indices[1], 1);
}

TEST_F(PrettyClose, TheVolumeFormIndexesAQuadAndRefusesTooManyVertices) {
    QuadT<KespPoint> pos(KespPoint(1, 1), KespPoint(9, 1), KespPoint(1, 9), KespPoint(9, 9));
    QuadT<KespPoint> uv(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1));
    Array<Vertex2D> six;
    Utils::QuadsToVerts(pos, uv, six);
    std::vector<Vertex2DMT> in(6);
    for (int i = 0; i < 6; ++i) {
        // QuadsToVerts fills Vertex2D here, while the volume form is given Vertex2DMT, so the
        // shared fields are copied by hand. The second texture pair keeps its default in all six
        // and so cannot keep shared corners apart.
        Vertex2DMT& v = in[static_cast<size_t>(i)];
        v.x = six[i].x;
        v.y = six[i].y;
        v.z = six[i].z;
        v.color = six[i].color;
        v.u = six[i].u;
        v.v = six[i].v;
    }
    Array<Vertex2DMT> verts;
    Array<short> indices;
    ASSERT_TRUE(Utils::VertsToIndexedVertsInVolume(CubeT<float>(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f), 6, in.data(),
                                                   verts, indices));
    EXPECT_EQ(verts.mSize, 4);
    const short expected[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], expected[i]) << i;

    // The pairs (i % 181, i / 181) are all distinct, and the last row is 32767 / 181 = 181, so the
    // points lie inside the 200 by 200 box and none merge. verts and indices still hold the quad's
    // results, so the checks for size 0 show that a refusal clears them.
    std::vector<Vertex2DMT> many(32768);
    for (size_t i = 0; i < many.size(); ++i) many[i] = MT(static_cast<float>(i % 181), static_cast<float>(i / 181));
    EXPECT_FALSE(Utils::VertsToIndexedVertsInVolume(CubeT<float>(0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 1.0f), 32768,
                                                    many.data(), verts, indices));
    EXPECT_EQ(verts.mSize, 0);
    EXPECT_EQ(indices.mSize, 0);
}

// ---------------------------------------------------------------------------
// Line crossings
// ---------------------------------------------------------------------------

TEST(UtilsLines, EveryOrderedPairListsACrossing) {
    Array<KespLine> lines;
    lines += KespLine(KespPoint(0, 0), KespPoint(10, 10));
    lines += KespLine(KespPoint(0, 10), KespPoint(10, 0));
    Array<KespPoint> out;
    EXPECT_TRUE(Utils::GetLineIntersections(lines, out));
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(out[0].x, 5.0f);
    EXPECT_EQ(out[1].y, 5.0f);

    Array<KespLine> parallel;
    parallel += KespLine(KespPoint(0, 0), KespPoint(10, 0));
    parallel += KespLine(KespPoint(0, 1), KespPoint(10, 1));
    // True means that the crossings fitted, not that there were any. out still holds the two
    // points from the first call, so size 0 also shows that old content is dropped.
    EXPECT_TRUE(Utils::GetLineIntersections(parallel, out));
    EXPECT_EQ(out.mSize, 0);
}

TEST(UtilsLines, OneLineAgainstAListKeepsOnlyTheCrossings) {
    Array<KespLine> lines;
    lines += KespLine(KespPoint(2, -5), KespPoint(2, 5));
    lines += KespLine(KespPoint(0, 3), KespPoint(10, 3));  // parallel: no crossing
    lines += KespLine(KespPoint(7, -5), KespPoint(7, 5));
    Array<KespPoint> out;
    EXPECT_TRUE(Utils::GetLineIntersections(KespLine(KespPoint(0, 0), KespPoint(10, 0)), lines, out));
    ASSERT_EQ(out.mSize, 2);
    EXPECT_EQ(out[0].x, 2.0f);
    EXPECT_EQ(out[1].x, 7.0f);
}

TEST(UtilsLines, ALockedOutputTooSmallKeepsWhatFitsAndReportsIt) {
    Array<KespLine> lines;
    lines += KespLine(KespPoint(0, 0), KespPoint(10, 10));
    lines += KespLine(KespPoint(0, 10), KespPoint(10, 0));
    lines += KespLine(KespPoint(5, -1), KespPoint(5, 11));
    Array<KespPoint> out;
    // Three lines make 3 * 2 = 6 ordered pairs. The locked array is not grown, so 3 points are
    // stored and false says that the list is incomplete.
    out.GuaranteeSize(3, true);  // six crossings of ordered pairs would be listed
    EXPECT_FALSE(Utils::GetLineIntersections(lines, out));
    EXPECT_EQ(out.mSize, 3);

    // The line y = 5 meets all three lines at (5, 5), but there is room for one entry only.
    Array<KespPoint> single;
    single.GuaranteeSize(1, true);
    EXPECT_FALSE(Utils::GetLineIntersections(KespLine(KespPoint(0, 5), KespPoint(10, 5)), lines, single));
    EXPECT_EQ(single.mSize, 1);
    EXPECT_EQ(single[0].y, 5.0f);
}
