/*
 * Checks the edge cases of the growable Array, CleanArray and Stack, of PointerList, and of the
 * reference-counted SmartPointer. Most cases are rows of two tables, a name and a captureless
 * lambda, which two parameterized suites run one by one. Longer tests follow that drive
 * PointerList through many operations and compare it with a plain vector. List items are addresses
 * within one static array, so a list can be compared as a row of indexes. Shuffle draws from the
 * global gRand, so a test that expects a given order must set that generator first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_random.h"

namespace {

// A grouped table: each case is a name and a body of expectations.
struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the tables cannot capture anything and each
    // builds its own data.
    void (*run)();
};
// Found by gtest through its name; without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// The name becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its table.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Counts its live instances, to see that arrays destroy what they drop.
struct Tracked {
    // Shared by all instances, so a test sets it to 0 before it starts counting.
    static int live;
    int v = 0;
    Tracked() { ++live; }
    Tracked(int x) : v(x) { ++live; }
    // Declaring a copy constructor leaves the class without a move constructor, so moves are
    // counted as copies too. Assignment creates no object and leaves the count alone.
    Tracked(const Tracked& o) : v(o.v) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

// Reports its destruction through a counter the test owns.
struct Counted {
    // Not owned; the counter must outlive every object that points to it. The tests therefore
    // declare it before the lists and pointers.
    int* deaths;
    explicit Counted(int* d) : deaths(d) {}
    ~Counted() { ++*deaths; }
};
using SP = SmartPointer<Counted>;

template <class T>
std::vector<T> Items(Array<T>& a) {
    // Reads the storage directly, because indexing an Array can grow it. An empty array gives an
    // empty vector, even when its storage is null.
    return std::vector<T>(a.mData, a.mData + a.mSize);
}

Array<int> Filled(std::vector<int> values, uint8_t flags = 0) {
    Array<int> a;
    for (int v : values) a.Add(v);
    // Set only after the values are in, as flags change what Add does. With wrapping on from the
    // start, 1, 2 and 3 would each land on element 0 and leave just {3}.
    a.mFlags = flags;
    return a;
}

std::vector<int> Ints(const PointerList<int*>& list, const int* base) {
    std::vector<int> out;
    // Turns each pointer into its index from base, and a null into -1. It walks the count, not the
    // capacity, so unused slots do not show.
    for (int i = 0; i < list.mCount; ++i) out.push_back(list[i] ? static_cast<int>(list[i] - base) : -1);
    return out;
}

// ---------------------------------------------------------------------------
// Array, CleanArray, Stack

const Case kArrayCases[] = {
    {"ElementPastEndGrowsToIndexPlusOne",
     [] {
         // Asking for element 5 of an empty array makes it 6 long.
         Array<int> a;
         *a.Element(5) = 9;
         EXPECT_EQ(a.mSize, 6);
         EXPECT_EQ(a[5], 9);
         CleanArray<int> c;
         // A CleanArray has the zero-fill flag from construction, so growing to index 5 gives six
         // zeros.
         EXPECT_EQ(c.mFlags, kArrayZeroFill);
         c.Element(5);
         EXPECT_EQ(Items<int>(c), std::vector<int>(6, 0));
     }},
    {"GrowthFromNonZeroFillsOnlyWithFlag4",
     [] {
         // Writing to index 3 of a one-element array grows it to 4; the gap at 1 and 2 is filled
         // and the 1.5 survives the move.
         CleanArray<float> c;
         c.Add(1.5f);
         c[3] = 2.0f;
         EXPECT_EQ(Items<float>(c), (std::vector<float>{1.5f, 0.0f, 0.0f, 2.0f}));
     }},
    {"AddAppendsGrowingByExactlyOne",
     [] {
         Array<int> a;
         // The operator += does the same as Add. The size is checked after each step because an
         // Array has no spare capacity: its size is its element count.
         for (int i = 0; i < 4; ++i) {
             a += i * 10;
             EXPECT_EQ(a.mSize, i + 1);
         }
         a.Add(7);
         EXPECT_EQ(Items(a), (std::vector<int>{0, 10, 20, 30, 7}));
     }},
    {"GuaranteeSizeNeitherShrinksNorLocksBigArray",
     [] {
         // A request for 10 is already met by 20 elements, so nothing happens at all, and the lock
         // asked for is not set either.
         Array<int> a;
         a.Element(19);
         a.GuaranteeSize(10, true);
         EXPECT_EQ(a.mSize, 20);
         EXPECT_EQ(a.mFlags & kArrayLocked, 0);
     }},
    {"GuaranteeSizeGrowsAndLocks",
     [] {
         // This request makes the array grow, so the lock is set along with it. The later request
         // for 12 is then refused and the size stays 10.
         Array<int> a = Filled({1, 2, 3, 4, 5});
         a.GuaranteeSize(10, true);
         EXPECT_EQ(a.mSize, 10);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4, 5, 0, 0, 0, 0, 0}));
         EXPECT_TRUE(a.mFlags & kArrayLocked);
         a.GuaranteeSize(12, false);
         EXPECT_EQ(a.mSize, 10);
     }},
    {"GuaranteeSizeBelowOneDoesNothing",
     [] {
         // Sizes of 0 and below are ignored, with no storage made and no lock set.
         Array<int> a;
         a.GuaranteeSize(0, true);
         a.GuaranteeSize(-4, true);
         EXPECT_EQ(a.mSize, 0);
         EXPECT_EQ(a.mData, nullptr);
         EXPECT_EQ(a.mFlags, 0);
     }},
    {"AddOnWrappingArrayOverwritesFirst",
     [] {
         // Add aims at index 3, one past the end, which wraps to 3 % 3 = 0.
         Array<int> a = Filled({1, 2, 3}, kArrayWrap);
         a.Add(9);
         EXPECT_EQ(Items(a), (std::vector<int>{9, 2, 3}));
     }},
    {"AddOnEmptyWrappingArrayGrows",
     [] {
         // With no elements there is nothing to wrap onto, and a remainder by zero must be
         // avoided, so the first Add grows the array.
         Array<int> a;
         a.mFlags = kArrayWrap;
         a.Add(4);
         a.Add(5);  // now wraps onto element 0
         EXPECT_EQ(Items(a), (std::vector<int>{5}));
     }},
    {"WrappingIndicesTakeTheRemainder",
     [] {
         // With 4 elements, -1 becomes 3, 9 becomes 1 and -8 becomes 0. Negative indexes count
         // back from the end, unlike the plain % operator, and the size never changes.
         Array<int> a = Filled({10, 11, 12, 13}, kArrayWrap);
         EXPECT_EQ(*a.Element(-1), 13);
         EXPECT_EQ(*a.Element(9), 11);
         EXPECT_EQ(a[-8], 10);
         EXPECT_EQ(a.mSize, 4);
     }},
    {"DeleteOnlyElementLeavesEmptyUnlockedArray",
     [] {
         // Taking out the only element frees the storage and drops the lock, but the zero-fill
         // flag stays.
         Array<int> a = Filled({7}, kArrayLocked | kArrayZeroFill);
         a.DeleteElement(0);
         EXPECT_EQ(a.mSize, 0);
         EXPECT_EQ(a.mData, nullptr);
         EXPECT_EQ(a.mFlags, kArrayZeroFill);
     }},
    {"DeleteElementOutsideChangesNothing",
     [] {
         // Index 3 is one past the end. The data pointer must stay the same as well, so a refused
         // delete does not reallocate.
         Array<int> a = Filled({1, 2, 3});
         int* before = a.mData;
         a.DeleteElement(-1);
         a.DeleteElement(3);
         EXPECT_EQ(a.mData, before);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
     }},
    {"DeleteElementClosesGapAndKeepsLock",
     [] {
         // A lock stops growth, not removal, and it is still there afterwards as long as elements
         // remain.
         Array<int> a = Filled({1, 2, 3, 4}, kArrayLocked);
         a.DeleteElement(1);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 3, 4}));
         EXPECT_TRUE(a.mFlags & kArrayLocked);
     }},
    {"ForceSizeShrinksLockedArray",
     [] {
         // Shrinking ignores the lock, so the last three elements go.
         Array<int> a = Filled({1, 2, 3, 4, 5}, kArrayLocked);
         a.ForceSize(2);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
         a.ForceSize(6);  // growing goes through GuaranteeSize, which a lock stops
         EXPECT_EQ(a.mSize, 2);
     }},
    {"ForceSizeZeroKeepsZeroLengthStorage",
     [] {
         // Unlike Reset or deleting the last element, forcing the size to 0 leaves a non-null
         // block of no elements. Test mSize, not mData, to see whether an array is empty.
         Array<int> a = Filled({1, 2});
         a.ForceSize(0);
         EXPECT_EQ(a.mSize, 0);
         EXPECT_NE(a.mData, nullptr);
         a.Add(3);
         EXPECT_EQ(Items(a), (std::vector<int>{3}));
     }},
    {"CopyIsDeepKeepsOwnFlagsAndClearsLock",
     [] {
         // The target keeps its own zero-fill flag, does not take over the source's wrapping, and
         // loses its lock.
         Array<int> src = Filled({4, 5, 6}, kArrayWrap);
         Array<int> dst = Filled({1}, kArrayLocked | kArrayZeroFill);
         dst = src;
         EXPECT_EQ(Items(dst), (std::vector<int>{4, 5, 6}));
         EXPECT_EQ(dst.mFlags, kArrayZeroFill);
         src[0] = 99;
         EXPECT_EQ(dst[0], 4);
         // Assigning an array to itself must not free the data before it has been read.
         Array<int>& same = dst;
         dst = same;
         EXPECT_EQ(Items(dst), (std::vector<int>{4, 5, 6}));
         Array<int> empty;
         // Copying an empty array leaves null storage, the same state as a new array.
         dst.Copy(empty);
         EXPECT_EQ(dst.mSize, 0);
         EXPECT_EQ(dst.mData, nullptr);
     }},
    {"InsertElementMovesLaterElementsUp",
     [] {
         // Position 6 lies past the 4 elements there are at that point, so the array grows to 7
         // and positions 4 and 5 stay 0.
         Array<int> a = Filled({1, 2, 3});
         a.InsertElement(9, 1);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 9, 2, 3}));
         a.InsertElement(8, 6);  // beyond the end: the gap is what growth made
         EXPECT_EQ(Items(a), (std::vector<int>{1, 9, 2, 3, 0, 0, 8}));
         a.InsertElement(7, 0);
         EXPECT_EQ(a[0], 7);
         EXPECT_EQ(a.mSize, 8);
     }},
    {"InsertElementIntoLockedArrayDoesNothing",
     [] {
         // Inserting needs room for one more element, which a lock forbids, so nothing is shifted
         // either.
         Array<int> a = Filled({1, 2}, kArrayLocked);
         a.InsertElement(5, 0);
         EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
     }},
    {"SwapExchangesAndGrowsToCoverBoth",
     [] {
         // Swapping 1 and 5 in a 3-element array first grows it to 6. Element 5 is then 0, so the
         // 2 moves there and the 0 comes back to position 1.
         Array<int> a = Filled({1, 2, 3});
         a.Swap(0, 2);
         EXPECT_EQ(Items(a), (std::vector<int>{3, 2, 1}));
         a.Swap(1, 5);
         EXPECT_EQ(Items(a), (std::vector<int>{3, 0, 1, 0, 0, 2}));
     }},
    {"ResetFreesAndClearsLockOnly",
     [] {
         // Reset drops the lock, since there is nothing left to hold in place, and keeps the wrap
         // flag.
         Array<int> a = Filled({1, 2}, kArrayLocked | kArrayWrap);
         a.Reset();
         EXPECT_EQ(a.mSize, 0);
         EXPECT_EQ(a.mData, nullptr);
         EXPECT_EQ(a.mFlags, kArrayWrap);
     }},
    {"ClassElementsAreCopiedAndDestroyed",
     [] {
         // Temporaries passed to Add die at the end of their statement, so the count shows only
         // what the arrays hold. It runs 5, then 4 after the delete, 5 after the insert, 10 with
         // the copy and 6 once four are cut.
         Tracked::live = 0;
         {
             Array<Tracked> a;
             for (int i = 0; i < 5; ++i) a.Add(Tracked(i));
             EXPECT_EQ(Tracked::live, 5);
             a.DeleteElement(2);
             EXPECT_EQ(Tracked::live, 4);
             a.InsertElement(Tracked(42), 0);
             Array<Tracked> b = a;
             EXPECT_EQ(Tracked::live, 10);
             // After the delete and the insert the values are 42, 0, 1, 3 and 4, and the copy must
             // match.
             EXPECT_EQ(b[0].v, 42);
             EXPECT_EQ(b[4].v, 4);
             a.ForceSize(1);
             EXPECT_EQ(Tracked::live, 6);
         }
         // Any miss in either direction shows here: a positive number is an element never
         // destroyed, a negative one an element destroyed twice.
         EXPECT_EQ(Tracked::live, 0);
     }},
    {"StringElementsSurviveGrowth",
     [] {
         // Strings own memory, so growth has to copy them as objects, not as raw bytes, and the
         // gap must hold properly constructed empty strings.
         Array<std::string> a;
         a.Add("alpha");
         a[3] = "delta";
         a.InsertElement("beta", 1);
         EXPECT_EQ(Items(a), (std::vector<std::string>{"alpha", "beta", "", "", "delta"}));
         a.Swap(0, 4);
         EXPECT_EQ(a[0], "delta");
         EXPECT_EQ(a[4], "alpha");
     }},
    {"NestedArraysCopyDeeply",
     [] {
         // Touching index 2 creates three inner arrays, and the one at 1 stays empty. The copy
         // must own its inner arrays, so changing the 5 to 6 in the original does not reach it.
         Array<Array<int>> grid;
         grid[2].Add(5);
         grid[0].Add(1);
         Array<Array<int>> copy = grid;
         grid[2][0] = 6;
         EXPECT_EQ(copy.mSize, 3);
         EXPECT_EQ(copy[2][0], 5);
         EXPECT_EQ(copy[0][0], 1);
         EXPECT_EQ(copy[1].mSize, 0);
     }},
    {"StackPushPopOrder",
     [] {
         // mTop is the number of items and the index of the next push. After two pops it is 1, so
         // the 7 reuses element 1 and the storage stays 3 long.
         Stack<int> s;
         s.Push(1);
         s.Push(2);
         s.Push(3);
         EXPECT_EQ(s.mTop, 3);
         EXPECT_EQ(s.Pop(), 3);
         EXPECT_EQ(s.Pop(), 2);
         s.Push(7);
         EXPECT_EQ(s.Pop(), 7);
         EXPECT_EQ(s.mSize, 3);  // popping never frees
     }},
    {"PopEmptyStackGrowsToOneAndReturnsElementZero",
     [] {
         // An empty pop gives no sign of failure: it returns element 0, creating it if needed, and
         // leaves mTop at 0. Once something was pushed, the stale value comes back, here 4.
         // Callers have to check mTop first.
         Stack<int> s;
         EXPECT_EQ(s.Pop(), 0);
         EXPECT_EQ(s.mTop, 0);
         EXPECT_EQ(s.mSize, 1);
         s.Push(4);
         s.Pop();
         EXPECT_EQ(s.Pop(), 4);  // top stays 0 and element 0 is returned
         EXPECT_EQ(s.mTop, 0);
     }},
    {"WrappingStackWrapsOnPush",
     [] {
         // The write wraps but mTop does not, so it goes on to 3 although only two elements exist.
         // The next Pop reads index 2, which wraps back to element 0.
         Stack<int> s;
         s.Push(1);
         s.Push(2);
         s.mFlags |= kArrayWrap;
         s.Push(3);  // top 2 wraps to element 0
         EXPECT_EQ(Items<int>(s), (std::vector<int>{3, 2}));
         EXPECT_EQ(s.mTop, 3);
     }},
    {"StackOfSmartPointersSharesObjects",
     [] {
         // The variable and the two stack slots share one object, hence a count of 3. It must die
         // exactly once, when the last of them goes out of scope.
         int deaths = 0;
         {
             Stack<SP> s;
             SP p(new Counted(&deaths));
             s.Push(p);
             s.Push(p);
             EXPECT_EQ(p.UseCount(), 3);
             SP top = s.Pop();
             EXPECT_EQ(top.Get(), p.Get());
         }
         EXPECT_EQ(deaths, 1);
     }},
};

class ArrayEdgeCases : public ::testing::TestWithParam<Case> {};
TEST_P(ArrayEdgeCases, Hold) { GetParam().run(); }
// The first argument is a prefix, so a single row runs as Array/ArrayEdgeCases.Hold/ followed by
// its name.
INSTANTIATE_TEST_SUITE_P(Array, ArrayEdgeCases, ::testing::ValuesIn(kArrayCases), CaseName);

// ---------------------------------------------------------------------------
// PointerList, SmartPointer

int gSlots[100];

// The capacity is set before the items go in. ListOf(5, 10) therefore has a capacity of 10, while
// plain growth would have given 7.
PointerList<int*> ListOf(int n, int capacity = 0) {
    PointerList<int*> list;
    list.SetSize(capacity);
    for (int i = 0; i < n; ++i) list.Add(&gSlots[i]);
    return list;
}

const Case kPointerListCases[] = {
    {"CapacitiesAfterSevenAdds",
     [] {
         // A full list grows to what it needs plus half its old capacity: from 4 that is 5 + 2 =
         // 7, and from 7 it is 8 + 3 = 11.
         PointerList<int*> list;
         std::vector<int> caps;
         for (int i = 0; i < 7; ++i) {
             list.Add(&gSlots[i]);
             caps.push_back(list.mCapacity);
         }
         EXPECT_EQ(caps, (std::vector<int>{1, 2, 4, 4, 7, 7, 7}));
         for (int i = 7; i < 12; ++i) list.Add(&gSlots[i]);
         EXPECT_EQ(list.mCapacity, 17);  // 1, 2, 4, 7, 11, 17
     }},
    {"RemoveShrinksAtHalfCapacity",
     [] {
         // Storage shrinks to fit when the count before the removal is at most half the capacity.
         // Five of 10 qualify, so the capacity drops to the 4 items left.
         PointerList<int*> list = ListOf(5, 10);
         ASSERT_EQ(list.mCapacity, 10);
         EXPECT_TRUE(list.Remove(4));
         EXPECT_EQ(list.mCapacity, 4);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{0, 1, 2, 3}));

         // Six is more than half of 10, so the capacity stays, although only five items are left
         // afterwards.
         PointerList<int*> six = ListOf(6, 10);
         ASSERT_EQ(six.mCapacity, 10);
         EXPECT_TRUE(six.Remove(0));
         EXPECT_EQ(six.mCapacity, 10);
         EXPECT_EQ(Ints(six, gSlots), (std::vector<int>{1, 2, 3, 4, 5}));
     }},
    {"RemoveWithoutShrinkKeepsStorage",
     [] {
         // With mShrink off the count falls to 3 of 10 and the storage is still not touched.
         PointerList<int*> list = ListOf(5, 10);
         list.mShrink = false;
         list.Remove(0);
         list.Remove(0);
         EXPECT_EQ(list.mCapacity, 10);
         EXPECT_EQ(list.mCount, 3);
     }},
    {"RemoveLastItemShrinksToOneSlot",
     [] {
         // The shrink stops at one slot, never at none, and reading index 0 of the empty list
         // gives null.
         PointerList<int*> list = ListOf(1, 4);
         list.Remove(0);
         EXPECT_EQ(list.mCount, 0);
         EXPECT_EQ(list.mCapacity, 1);
         EXPECT_EQ(list[0], nullptr);
     }},
    {"RemoveOutsideIsFalse",
     [] {
         // Remove is overloaded: an int is a position, a pointer is an item. The list grows and
         // shrinks by items only, so an unknown pointer, or null in a list that refuses nulls, is
         // simply not found.
         PointerList<int*> list = ListOf(2);
         EXPECT_FALSE(list.Remove(-1));
         EXPECT_FALSE(list.Remove(2));
         EXPECT_FALSE(list.Remove(static_cast<int*>(nullptr)));
         EXPECT_FALSE(list.Remove(&gSlots[50]));
         EXPECT_TRUE(list.Remove(&gSlots[1]));
         EXPECT_EQ(list.mCount, 1);
     }},
    {"InsertClampsPosition",
     [] {
         // Position -3 becomes the front and 99 the end, giving 10, 0, 1, 2, 11. The last insert
         // then puts 12 at index 2.
         PointerList<int*> list = ListOf(3);
         list.Insert(&gSlots[10], -3);
         list.Insert(&gSlots[11], 99);
         list.Insert(&gSlots[12], 2);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{10, 0, 12, 1, 2, 11}));
     }},
    {"NullItemsNeedAllowNull",
     [] {
         // By default a null is dropped without any sign, so the count is what tells. Once
         // allowed, a null can be found and removed like any other item.
         PointerList<int*> list;
         list.Add(nullptr);
         EXPECT_EQ(list.mCount, 0);
         list.mAllowNull = true;
         list.Add(nullptr);
         list.Add(&gSlots[0]);
         EXPECT_EQ(list.mCount, 2);
         EXPECT_EQ(list.Find(nullptr), 0);
         EXPECT_TRUE(list.Remove(static_cast<int*>(nullptr)));
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{0}));
     }},
    {"UniqueRefusesSecondCopyAndAddListDeduplicates",
     [] {
         // Add, += and Insert all go through the same refusal.
         PointerList<int*> list;
         list.mUnique = true;
         list.Add(&gSlots[0]);
         list += &gSlots[0];
         list.Insert(&gSlots[0], 0);
         EXPECT_EQ(list.mCount, 1);

         PointerList<int*> dups;
         for (int i : {1, 2, 1, 3, 2, 1}) dups.Add(&gSlots[i]);
         EXPECT_EQ(dups.mCount, 6);
         PointerList<int*> unique;
         unique.mUnique = true;
         // AddList adds one by one under the receiving list's flags, so the first copy of each
         // item decides the order: 1, 2, 3.
         unique.AddList(dups);
         EXPECT_EQ(Ints(unique, gSlots), (std::vector<int>{1, 2, 3}));
     }},
    {"AssignItemLeavesOne",
     [] {
         // Assigning a single item empties the list first and then adds it. If the item is
         // refused, the old ones are gone all the same.
         PointerList<int*> list = ListOf(3);
         list = &gSlots[7];
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{7}));
         list = static_cast<int*>(nullptr);  // refused: the list is left empty
         EXPECT_EQ(list.mCount, 0);
     }},
    {"AssignListAddsUnderOwnFlags",
     [] {
         // Assigning a list takes over the items but not the flags, so the repeated 4 is dropped
         // because dst is unique. The copy constructor behaves differently and takes the flags
         // too.
         PointerList<int*> dups;
         for (int i : {4, 4, 5}) dups.Add(&gSlots[i]);
         PointerList<int*> dst = ListOf(2);
         dst.mUnique = true;
         dst = dups;
         EXPECT_EQ(Ints(dst, gSlots), (std::vector<int>{4, 5}));
         PointerList<int*>& same = dst;
         dst = same;  // self-assignment keeps the items
         EXPECT_EQ(Ints(dst, gSlots), (std::vector<int>{4, 5}));
         dst.AddList(dst);  // unique: each refused
         EXPECT_EQ(dst.mCount, 2);
         // The number of items to add has to be fixed before the first Add; reading the count
         // afresh each time would never reach the end.
         dups.AddList(dups);  // not unique: doubles once, does not run away
         EXPECT_EQ(Ints(dups, gSlots), (std::vector<int>{4, 4, 5, 4, 4, 5}));
     }},
    {"WithoutAutoGrowFullListRefuses",
     [] {
         // Such a list has no room until SetSize gives it some. After that a third Add, or a Set
         // beyond the capacity, is dropped and the count does not move.
         PointerList<int*> list;
         list.mAutoGrow = false;
         list.Add(&gSlots[0]);
         EXPECT_EQ(list.mCount, 0);
         list.SetSize(2);
         list.Add(&gSlots[0]);
         list.Add(&gSlots[1]);
         list.Add(&gSlots[2]);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{0, 1}));
         list.Set(&gSlots[3], 5);
         EXPECT_EQ(list.mCount, 2);
     }},
    {"SetGrowsAndFillsGapWithNull",
     [] {
         // Set may write past the end. Index 5 needs 6 slots, plus half the old capacity of 2
         // makes 7, and the slots skipped read as null.
         PointerList<int*> list = ListOf(2);  // capacity 2
         list.Set(&gSlots[9], 5);
         EXPECT_EQ(list.mCapacity, 5 + 1 + 2 / 2);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{0, 1, -1, -1, -1, 9}));
         list.Set(&gSlots[8], 0);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{8, 1, -1, -1, -1, 9}));
         // A negative index and a null item are both refused. The nulls in the gap come from
         // growth alone and do not mean that nulls are allowed.
         list.Set(&gSlots[7], -1);
         list.Set(nullptr, 1);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{8, 1, -1, -1, -1, 9}));
     }},
    {"GuaranteeSizeAndSetSize",
     [] {
         // GuaranteeSize does nothing if the room is there, and otherwise adds half the old
         // capacity: 10 + 2 = 12. SetSize takes the number as given, but never below the count,
         // and never below 1.
         PointerList<int*> list = ListOf(3);  // capacity 4
         list.GuaranteeSize(3);
         EXPECT_EQ(list.mCapacity, 4);
         list.GuaranteeSize(10);
         EXPECT_EQ(list.mCapacity, 10 + 4 / 2);
         list.SetSize(5);
         EXPECT_EQ(list.mCapacity, 5);
         list.SetSize(0);  // never below the count
         EXPECT_EQ(list.mCapacity, 3);
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{0, 1, 2}));
         PointerList<int*> empty;
         empty.SetSize(3);
         empty.SetSize(0);
         EXPECT_EQ(empty.mCapacity, 1);
     }},
    {"IndexedReadOutsideIsNull",
     [] {
         // Reading outside the items gives null and does not grow the list, unlike indexing an
         // Array.
         PointerList<int*> list = ListOf(2);
         EXPECT_EQ(list[-1], nullptr);
         EXPECT_EQ(list[2], nullptr);
         EXPECT_EQ(list[1], &gSlots[1]);
         PointerList<SP> smart;
         EXPECT_TRUE(smart[0].IsNull());
         EXPECT_EQ(smart.Find(SP()), -1);  // no storage
         EXPECT_EQ(smart.FindPtr(nullptr), -1);
     }},
    {"SwapAndShuffle",
     [] {
         // An index outside the list makes Swap do nothing, where Array::Swap would grow.
         PointerList<int*> list = ListOf(4);
         list.Swap(0, 3);
         list.Swap(1, 9);  // ignored
         EXPECT_EQ(Ints(list, gSlots), (std::vector<int>{3, 1, 2, 0}));

         // With two items each step must pick the other one: two swaps.
         PointerList<int*> two = ListOf(2);
         // Any seed would do, as a step that may not pick its own item has only one choice out of
         // two.
         gRand.Seed(9);
         two.Shuffle();
         EXPECT_EQ(Ints(two, gSlots), (std::vector<int>{0, 1}));

         // Orders from the independent model of the generator.
         for (auto [count, expected] :
              std::vector<std::pair<int, std::vector<int>>>{{5, {4, 1, 0, 2, 3}}, {9, {5, 2, 7, 1, 6, 4, 8, 3, 0}}}) {
             PointerList<int*> l = ListOf(count);
             gRand.Seed(1);
             l.Shuffle();
             EXPECT_EQ(Ints(l, gSlots), expected) << count;
         }
         // A single item has nothing to swap with. The generator's position must not move, or
         // every later draw in the program would shift.
         PointerList<int*> one = ListOf(1);
         gRand.Seed(1);
         KespRandom before = gRand;
         one.Shuffle();
         EXPECT_EQ(gRand.mJ, before.mJ);  // no draw
     }},
    {"ShuffleEndsWhenTheGeneratorCannotMove",
     [] {
         // Never seeded, every draw would be 0: the list is shuffled as after
         // Seed(0).
         gRand = KespRandom();
         PointerList<int*> blank = ListOf(5);
         blank.Shuffle();
         // Shuffling has seeded the blank generator, so the change also lasts for whoever draws
         // next.
         EXPECT_FALSE(gRand.IsBlank());
         gRand.Seed(0);
         PointerList<int*> zero = ListOf(5);
         zero.Shuffle();
         EXPECT_EQ(Ints(blank, gSlots), Ints(zero, gSlots));
         // Guards against both lists merely being left in their starting order.
         EXPECT_NE(Ints(blank, gSlots), (std::vector<int>{0, 1, 2, 3, 4}));

         // Restored words that are all multiples of 2^24 also draw only 0:
         // item 0 then swaps with item 1, every later item with item 0.
         KespRandom stuck;
         stuck.mK = KespRandom::kLag;
         for (int32_t& word : stuck.mTable) word = 1 << 24;
         // For three items: swapping 0 with 1 gives 1, 0, 2; item 1 with 0 gives 0, 1, 2; item 2
         // with 0 gives 2, 1, 0. A loop that redrew until it got another item would never end
         // here.
         for (auto [count, expected] :
              std::vector<std::pair<int, std::vector<int>>>{{2, {0, 1}}, {3, {2, 1, 0}}, {4, {3, 1, 0, 2}}}) {
             gRand = stuck;
             PointerList<int*> l = ListOf(count);
             l.Shuffle();
             EXPECT_EQ(Ints(l, gSlots), expected) << count;
         }
     }},
    {"CopyConstructionClones",
     [] {
         // Copy construction takes over the flags and the capacity as well as the items, but the
         // storage is its own.
         PointerList<int*> list = ListOf(3);
         list.mUnique = true;
         list.mShrink = false;
         PointerList<int*> copy(list);
         EXPECT_TRUE(copy.mUnique);
         EXPECT_FALSE(copy.mShrink);
         EXPECT_EQ(copy.mCapacity, list.mCapacity);
         EXPECT_EQ(Ints(copy, gSlots), (std::vector<int>{0, 1, 2}));
         EXPECT_NE(copy.mItems, list.mItems);
     }},
    {"SmartListFindComparesObjects",
     [] {
         // SP(a) is a new pointer to the same object, so the unique list refuses it. The use count
         // of 2 is the variable a and its one slot.
         int deaths = 0;
         Counted* raw = new Counted(&deaths);
         SP a(raw);
         SP other(new Counted(&deaths));
         PointerList<SP> list;
         list.mUnique = true;
         list.Add(other);
         list.Add(a);
         list.Add(SP(a));  // same block
         EXPECT_EQ(list.mCount, 2);
         EXPECT_EQ(list.Find(a), 1);
         EXPECT_EQ(list.FindPtr(raw), 1);
         EXPECT_TRUE(list.Exists(other));
         EXPECT_EQ(a.UseCount(), 2);

         // A null item matches only slots whose block holds a null object.
         list.mAllowNull = true;
         list.mUnique = false;
         list.Add(SP());
         list.Add(SP(static_cast<Counted*>(nullptr)));
         EXPECT_EQ(list.mCount, 4);
         // Slot 2 holds a pointer without a block and slot 3 one with a block around null. Find
         // skips the first and answers 3, while FindPtr looks only at the object and answers 2.
         EXPECT_EQ(list.Find(SP()), 3);
         EXPECT_EQ(list.FindPtr(nullptr), 2);
     }},
    {"RemovingLastReferenceDeletesObject",
     [] {
         // The object at slot 0 dies with its slot. The other outlives its removal because kept
         // still refers to it, and dies only at the Release.
         int deaths = 0;
         PointerList<SP> list;
         list.Add(SP(new Counted(&deaths)));
         list.Add(SP(new Counted(&deaths)));
         SP kept = list[1];
         EXPECT_TRUE(list.Remove(0));
         EXPECT_EQ(deaths, 1);
         EXPECT_TRUE(list.Remove(kept));
         EXPECT_EQ(deaths, 1);
         kept.Release();
         EXPECT_EQ(deaths, 2);
     }},
    {"ClearWithoutShrinkKeepsSmartItemsAlive",
     [] {
         // Without shrinking, Clear only sets the count to 0 and the old slots keep their
         // references. An object therefore dies when its slot is overwritten or the list itself
         // goes, here one and then two.
         int deaths = 0;
         {
             PointerList<SP> list;
             list.mShrink = false;
             list.Add(SP(new Counted(&deaths)));
             list.Add(SP(new Counted(&deaths)));
             list.Clear();
             EXPECT_EQ(list.mCount, 0);
             EXPECT_EQ(deaths, 0);
             list.Add(SP(new Counted(&deaths)));  // overwrites slot 0
             EXPECT_EQ(deaths, 1);
         }
         EXPECT_EQ(deaths, 3);
     }},
    {"ClearWithShrinkDeletesLastReferences",
     [] {
         // With shrinking on, Reset gives up the whole storage, down to a capacity of 0. The
         // list's references go with it, and the shared object lives on through the variable.
         int deaths = 0;
         PointerList<SP> list;
         SP shared(new Counted(&deaths));
         list.Add(SP(new Counted(&deaths)));
         list.Add(shared);
         list.Reset();
         EXPECT_EQ(deaths, 1);
         EXPECT_EQ(list.mCapacity, 0);
         EXPECT_EQ(list.mItems, nullptr);
         EXPECT_EQ(shared.UseCount(), 1);
     }},
    {"SmartPointerCopiedTwiceReleasedThrice",
     [] {
         // Each Release gives up one reference, and the third deletes the object. Releasing c
         // again finds it empty and does nothing.
         int deaths = 0;
         SP a(new Counted(&deaths));
         SP b = a;
         SP c(b);
         EXPECT_EQ(a.UseCount(), 3);
         a.Release();
         EXPECT_EQ(deaths, 0);
         b.Release();
         EXPECT_EQ(deaths, 0);
         c.Release();
         EXPECT_EQ(deaths, 1);
         c.Release();
         EXPECT_EQ(deaths, 1);
         EXPECT_TRUE(a.IsNull());
     }},
    {"SmartPointerAssignment",
     [] {
         // Assigning to itself must not drop the only reference before taking it back, or the
         // object would be lost.
         int deaths = 0;
         SP a(new Counted(&deaths));
         SP b(new Counted(&deaths));
         SP& same = a;
         a = same;
         EXPECT_EQ(a.UseCount(), 1);
         a = b;  // a's object had its last reference
         EXPECT_EQ(deaths, 1);
         EXPECT_EQ(b.UseCount(), 2);
         SP empty;
         b = empty;
         EXPECT_EQ(a.UseCount(), 1);
         EXPECT_FALSE(b.HasBlock());
         SP nullObject(static_cast<Counted*>(nullptr));
         // A pointer made from null still gets a block, unlike a default one. IsNull is true for
         // both, so only HasBlock tells them apart.
         EXPECT_TRUE(nullObject.HasBlock());
         EXPECT_TRUE(nullObject.IsNull());
     }},
};

class PointerListEdgeCases : public ::testing::TestWithParam<Case> {};
TEST_P(PointerListEdgeCases, Hold) { GetParam().run(); }
// A prefix and a table of its own, so these rows can be selected apart from the Array ones.
INSTANTIATE_TEST_SUITE_P(PointerList, PointerListEdgeCases, ::testing::ValuesIn(kPointerListCases), CaseName);

// A unique list long enough to count its items keeps every rule a short
// one has: each path that takes an item out lets it back in, at the place
// the adding operation names, and nothing that is in gets in twice.
TEST(PointerList, LongUniqueListKeepsItsRules) {
    PointerList<int*> list;
    list.mUnique = true;
    std::vector<int> order;
    for (int i = 0; i < 40; ++i) {
        list.Add(&gSlots[i]);
        order.push_back(i);
    }
    // Every item is already in, so each of the five calls must be refused. That includes Set to
    // another item's place, and Set at 45, which must not grow the list.
    for (int i = 0; i < 40; ++i) {
        list.Add(&gSlots[i]);
        list += &gSlots[i];
        list.Insert(&gSlots[i], 0);
        list.Set(&gSlots[i], (i + 1) % 40);
        list.Set(&gSlots[i], 45);
    }
    ASSERT_EQ(Ints(list, gSlots), order);

    ASSERT_TRUE(list.Remove(5));  // by index: back in at the end
    list.Add(&gSlots[5]);
    ASSERT_TRUE(list.Remove(&gSlots[7]));  // by item: back in at the front
    list.Insert(&gSlots[7], 0);
    // The model follows by hand. With 5 moved to the end, item 7 sits at index 6, which is why 6
    // is erased before 7 goes to the front.
    order.erase(order.begin() + 5);
    order.push_back(5);
    order.erase(order.begin() + 6);
    order.insert(order.begin(), 7);
    const int overwritten = order[10];
    // Index 10 holds item 11 by now. Setting 60 there must mark 60 as present and 11 as gone: the
    // next Add of 60 is refused, and 11 is accepted at the end.
    list.Set(&gSlots[60], 10);  // overwriting: the old item may come back
    list.Add(&gSlots[60]);
    list.Add(&gSlots[overwritten]);
    std::vector<int> expected = order;
    expected[10] = 60;
    expected.push_back(overwritten);
    ASSERT_EQ(Ints(list, gSlots), expected);

    // Clear, with and without freeing the storage, and the assignments.
    for (bool shrink : {true, false}) {
        list.mShrink = shrink;
        list.Clear();
        // If Clear forgot to drop its record of what is in the list, these adds would be refused.
        // The reversed order shows that they really are new entries.
        for (int i = 39; i >= 0; --i) list.Add(&gSlots[i]);
        list.Add(&gSlots[0]);
        std::vector<int> reversed;
        for (int i = 39; i >= 0; --i) reversed.push_back(i);
        EXPECT_EQ(Ints(list, gSlots), reversed) << shrink;
    }
    // After the assignment only item 3 counts as present, so the loop adds the other 39 behind it.
    list = &gSlots[3];
    for (int i = 0; i < 40; ++i) list.Add(&gSlots[i]);
    EXPECT_EQ(list.mCount, 40);
    EXPECT_EQ(list[0], &gSlots[3]);
    PointerList<int*> dups;
    // Each of the 20 items comes four times, and the assignment keeps the first of each.
    for (int i = 0; i < 80; ++i) dups.Add(&gSlots[i % 20]);
    list = dups;
    std::vector<int> first20;
    for (int i = 0; i < 20; ++i) first20.push_back(i);
    EXPECT_EQ(Ints(list, gSlots), first20);
    PointerList<int*> copy(list);  // a clone is just as strict
    for (int i = 0; i < 20; ++i) copy.Add(&gSlots[i]);
    EXPECT_EQ(Ints(copy, gSlots), first20);
}

// Random operations on a unique list against a plain model that searches
// every time: the same items in the same order after each step, with null
// items allowed and not, and with uniqueness switched off and on again (so
// that copies made meanwhile are counted one by one).
TEST(PointerList, UniqueListMatchesSearchingModel) {
    // A fixed start value makes each run take the same steps, so the step number in a failure
    // message can be reproduced.
    uint32_t state = 12345;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        // Returns 0 to n - 1. The lowest eight bits are dropped because in a generator that wraps
        // at a power of two they repeat after short cycles.
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    };
    for (bool allowNull : {false, true}) {
        PointerList<int*> list;
        list.mUnique = true;
        list.mAllowNull = allowNull;
        std::vector<int*> model;
        bool unique = true;
        auto listed = [&model](int* p) { return std::find(model.begin(), model.end(), p) != model.end(); };
        for (int step = 0; step < 6000; ++step) {
            // About one item in 30 is null, and the rest come from only 70 slots, so repeats are
            // frequent and the refusals get used.
            int* item = next(30) == 0 ? nullptr : &gSlots[next(70)];
            // One rule covers Add, Insert and Set, and a refused call must leave the list exactly
            // as it was.
            bool refused = (!allowNull && item == nullptr) || (unique && listed(item));
            int count = static_cast<int>(model.size());
            switch (next(9)) {
                case 0:
                case 1:
                case 2:
                    list.Add(item);
                    if (!refused) model.push_back(item);
                    break;
                case 3: {
                    // The position runs from -1 to count + 1, so both ends of the clamping are
                    // reached.
                    int pos = next(count + 3) - 1;
                    list.Insert(item, pos);
                    if (!refused) model.insert(model.begin() + std::clamp(pos, 0, count), item);
                    break;
                }
                case 4: {
                    // The index runs from 0 to count + 2: overwriting an item, appending, or
                    // leaving a gap of up to two nulls.
                    int index = next(count + 3);
                    list.Set(item, index);
                    if (!refused) {
                        if (index >= count) model.resize(static_cast<size_t>(index) + 1, nullptr);
                        model[static_cast<size_t>(index)] = item;
                    }
                    break;
                }
                case 5:
                case 6: {
                    // An index equal to the count is drawn too and must make Remove return false.
                    int index = next(count + 1);
                    EXPECT_EQ(list.Remove(index), index < count);
                    if (index < count) model.erase(model.begin() + index);
                    break;
                }
                case 7: {
                    auto at = std::find(model.begin(), model.end(), item);
                    // Gaps left by Set can put nulls into a list that does not allow them.
                    // Removing null by item still fails there, hence the test of allowNull before
                    // the search result.
                    bool present = (allowNull || item) && at != model.end();
                    EXPECT_EQ(list.Remove(item), present);
                    if (present) model.erase(at);
                    break;
                }
                case 8:
                    // Clearing is rare so that the list has time to grow between clears. It also
                    // picks anew whether storage is given back.
                    if (next(40) == 0) {
                        list.mShrink = next(2) == 0;
                        list.Clear();
                        model.clear();
                    } else if (next(10) == 0) {
                        unique = !unique;
                        // Switching uniqueness on again does not remove copies already in the
                        // list. They stay until removed one by one, and the item is refused as
                        // long as any copy is left.
                        list.mUnique = unique;
                    }
                    break;
            }
            ASSERT_EQ(list.mCount, static_cast<int>(model.size())) << step;
            // Comparing the whole list after each step makes the first wrong operation the one
            // reported.
            for (int i = 0; i < list.mCount; ++i) ASSERT_EQ(list[i], model[static_cast<size_t>(i)]) << step;
        }
    }
}

TEST(PointerList, GrowsAndShrinksThroughLongRuns) {
    // Add 1000 then remove them from the front; the invariants hold at each step.
    static int slots[1000];
    PointerList<int*> list;
    for (int i = 0; i < 1000; ++i) {
        list.Add(&slots[i]);
        ASSERT_LE(list.mCount, list.mCapacity);
    }
    int lowest = list.mCapacity;
    for (int i = 0; i < 1000; ++i) {
        int before = list.mCapacity;
        ASSERT_TRUE(list.Remove(0));
        // Removing the front moves the next item to index 0. After the last removal the read is
        // out of range and gives null.
        ASSERT_EQ(list[0], i < 999 ? &slots[i + 1] : nullptr);
        // The capacity may change only by shrinking to fit, with one slot as the least, and only
        // if the count before the removal was at most half the old capacity.
        if (list.mCapacity != before) {
            EXPECT_EQ(list.mCapacity, std::max(list.mCount, 1));
            EXPECT_LE(list.mCount + 1, before / 2);
        }
        lowest = std::min(lowest, list.mCapacity);
    }
    // The storage did come down all the way, and never to 0.
    EXPECT_EQ(lowest, 1);
}

}  // namespace
