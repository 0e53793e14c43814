// String values, sharing and comparison: the empty forms, the signed-byte
// comparisons, copy-on-write sharing, appends, character access and the
// discardable ring, grouped into tables, plus the null-pointer and hardening
// rules.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/kesp_string.h"
#include "tests/support/text_support.h"

namespace {

// Builds an empty string by the route that how names, one branch for each route listed in the
// table below. Where a named local is returned, it is gone before the caller looks, so a string
// with a buffer still reports a count of 1.
String Made(const char* how) {
    std::string h = how;
    if (h == "default") return String();
    if (h == "from null") return String(static_cast<const char*>(nullptr));
    if (h == "from empty text") return String("");
    if (h == "after c()") {
        String s;
        // Called for its effect and not its result: non-const c() turns the null form into the
        // one-byte form.
        s.c();
        return s;
    }
    if (h == "sum of two empties") return String() + String();
    if (h == "empty + null text") return String() + static_cast<const char*>(nullptr);
    if (h == "after Free") {
        String s("abc");
        s.Free();
        return s;
    }
    if (h == "assigned null") {
        String s("abc");
        // Assigning null releases "abc" and leaves no buffer, the same state as after Free.
        // Assigning "" in the next maker leaves a one-byte buffer instead.
        s = static_cast<const char*>(nullptr);
        return s;
    }
    if (h == "assigned empty text") {
        String s("abc");
        s = "";
        return s;
    }
    // ADD_FAILURE does not stop the test, so a misspelt maker name is reported and the row then
    // runs on a default string.
    ADD_FAILURE() << "unknown maker " << how;
    return String();
}

}  // namespace

// ---------------------------------------------------------------------------
// The two empty forms
// ---------------------------------------------------------------------------

TEST(StringEmptyForms, OnlyTheOneByteFormEqualsTheEmptyText) {
    // The first four rows are the null form, the other five the one-byte form. The compareI
    // columns also serve for CompareS, since an empty text has no letters whose case could matter.
    struct Row {
        const char* how;
        bool nullText;
        bool equalsEmptyText;
        int compareIWithEmpty;
        int compareIWithNull;
    };
    const Row rows[] = {
        {"default", true, false, -1, 0},
        {"from null", true, false, -1, 0},
        {"after Free", true, false, -1, 0},
        {"assigned null", true, false, -1, 0},
        {"from empty text", false, true, 0, 1},
        {"after c()", false, true, 0, 1},
        {"sum of two empties", false, true, 0, 1},
        {"empty + null text", false, true, 0, 1},
        {"assigned empty text", false, true, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        String s = Made(r.how);
        EXPECT_EQ(s.mData == nullptr, r.nullText);
        EXPECT_EQ(s.mRefCount == nullptr, r.nullText);  // null count exactly when text is null
        EXPECT_EQ(s.mLength, 0);
        EXPECT_EQ(s == "", r.equalsEmptyText);
        EXPECT_EQ(s != "", !r.equalsEmptyText);
        EXPECT_EQ(s.CompareI(""), r.compareIWithEmpty);
        EXPECT_EQ(s.CompareS(""), r.compareIWithEmpty);
        // Against a null argument the order turns round: null equals null (0), while the one-byte
        // form sorts above it (1).
        EXPECT_EQ(s.CompareI(nullptr), r.compareIWithNull);
        EXPECT_EQ(s.CompareS(nullptr), r.compareIWithNull);
        // The null form has no byte to read, so the buffer checks run for the one-byte rows alone.
        if (!r.nullText) {
            EXPECT_EQ(s.mData[0], 0);
            EXPECT_EQ(s.RefCount(), 1);
        }
    }
}

// Both forms have length 0 yet are unequal in both directions, so a test for emptiness should look
// at the length and not compare with "".
TEST(StringEmptyForms, NullTextStringsEqualEachOtherButNotTheOneByteForm) {
    String a, b, e("");
    EXPECT_TRUE(a == b);   // null against null: 0
    EXPECT_FALSE(a == e);  // null text against "": -1
    EXPECT_FALSE(e == a);  // "" against a null text: 1
    EXPECT_TRUE(e == String(""));
}

// Non-const c() allocates on demand, so merely asking for the text changes which form the string
// is in and therefore how it compares with "".
TEST(StringEmptyForms, CGivesTheOneByteBufferAndNeverNull) {
    String s;
    char* p = s.c();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, s.mData);
    EXPECT_EQ(*p, 0);
    EXPECT_EQ(s.mLength, 0);
    EXPECT_EQ(s.RefCount(), 1);
    // The buffer already exists here, so the conversion hands out the same pointer and does not
    // allocate again.
    char* q = s;  // operator char*
    EXPECT_EQ(q, p);
    const String cs;
    EXPECT_STREQ(cs.c(), "");  // const access does not change the form
    EXPECT_EQ(cs.mData, nullptr);
}

// ---------------------------------------------------------------------------
// Ordered comparisons
// ---------------------------------------------------------------------------

TEST(StringCompare, SignOfTheRawBytesAsSignedValues) {
    // The expected values are exact results, -1, 0 or 1, and not just signs. CompareI works in two
    // steps: folded bytes decide whether a pair differs, then the raw bytes give the sign. For "a"
    // against "B" the folded letters differ and raw 97 > 66 gives 1, so the result is not
    // case-blind alphabetical order.
    struct Row {
        const char* text;
        const char* other;
        int compareI;
        int compareS;
    };
    const Row rows[] = {
        {"a", "B", 1, 1},      // 97 > 66, the raw bytes decide
        {"A", "b", -1, -1},    // 65 < 98
        {"abc", "ABC", 0, 1},  // equal ignoring case; exact: 'a' > 'A'
        {"ABC", "abc", 0, -1},
        {"abc", "abc", 0, 0},
        {"ab", "abc", -1, -1},  // the terminator against 'c'
        {"abc", "ab", 1, 1},
        {"\xC3", "a", -1, -1},  // 0xC3 is negative as a signed byte
        {"a", "\xC3", 1, 1},
        {"", "\x80", 1, 1},  // a byte of 128 or more sorts below the terminator
        {"\x80", "", -1, -1},
        {"[", "a", -1, -1},          // '[' (91) is not folded: 91 < 97
        {"[", "A", 1, 1},            // 91 > 65: no folding of the raw bytes
        {"Zebra", "apple", -1, -1},  // the folded bytes differ; raw 'Z' (90) < 'a' (97) decides
        {"zebra", "Apple", 1, 1},    // raw 'z' (122) > 'A' (65)
        {"", "", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " vs " + r.other);
        String s(r.text);
        EXPECT_EQ(s.CompareI(r.other), r.compareI);
        EXPECT_EQ(s.CompareS(r.other), r.compareS);
    }
}

// A null text sorts below any real text, including "", and equals another null. The variable
// called null is a default-constructed String, not a pointer.
TEST(StringCompare, NullRules) {
    String null, empty(""), text("x");
    EXPECT_EQ(null.CompareI(nullptr), 0);
    EXPECT_EQ(null.CompareS(nullptr), 0);
    EXPECT_EQ(null.CompareI(""), -1);
    EXPECT_EQ(null.CompareS("x"), -1);
    EXPECT_EQ(empty.CompareI(nullptr), 1);  // even the one-byte empty buffer
    EXPECT_EQ(empty.CompareS(nullptr), 1);
    EXPECT_EQ(text.CompareI(nullptr), 1);
    // A positive count leaves the null rules as they are; the count would matter only if there
    // were bytes to compare.
    EXPECT_EQ(null.CompareI(nullptr, 3), 0);
    EXPECT_EQ(null.CompareS("", 3), -1);
    EXPECT_EQ(empty.CompareI(nullptr, 3), 1);
    EXPECT_EQ(empty.CompareS(nullptr, 3), 1);
}

TEST(StringCompare, CountedForms) {
    // n is an upper limit: comparing stops at the first difference, at a common terminator or
    // after n bytes, whichever comes first.
    struct Row {
        const char* text;
        const char* other;
        int n;
        int compareI;
        int compareS;
    };
    // The count -1 is missing here because CompareI gives it a meaning of its own, tested
    // separately below. INT_MIN checks that the lowest possible count still means no bytes at all.
    const Row rows[] = {
        {"ABCx", "abcy", 3, 0, -1},   // ignoring case: equal over 3 bytes; exact: 'A' < 'a'
        {"ABCx", "abcy", 4, -1, -1},  // 'x' < 'y'
        {"ab", "ab", 3, 0, 0},        // both end before n: the terminators are equal
        {"ab", "abc", 3, -1, -1},
        {"abc", "ab", 3, 1, 1},
        {"abc", "abd", 2, 0, 0},
        {"a", "B", 1, 1, 1},
        {"A", "b", 1, -1, -1},
        // any count <= 0 gives 0 whatever the texts
        {"abc", "xyz", 0, 0, 0},
        {"abc", "xyz", -2, 0, 0},
        {"abc", "xyz", INT_MIN, 0, 0},
        {"", "xyz", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " vs " + r.other + " n=" + std::to_string(r.n));
        String s(r.text);
        EXPECT_EQ(s.CompareI(r.other, r.n), r.compareI);
        EXPECT_EQ(s.CompareS(r.other, r.n), r.compareS);
    }
    // Counted forms on null text: n <= 0 is tested before the null rules.
    String null;
    EXPECT_EQ(null.CompareI("abc", 0), 0);
    EXPECT_EQ(null.CompareS("abc", -5), 0);
    // With a positive count the null rule applies again, and null sorts below "abc".
    EXPECT_EQ(null.CompareI("abc", 2), -1);
}

// For CompareI, -1 is replaced by the length of the argument, which makes the call a case-blind
// prefix test: "abcdef" against "ABC" gives 0. CompareS treats -1 like any other count that is not
// positive, so swapping one call for the other changes the answer.
TEST(StringCompare, CountMinusOneStandsForTheTextLengthOnlyInCompareI) {
    String s("abcdef");
    EXPECT_EQ(s.CompareI("ABC", -1), 0);    // compared over 3 bytes
    EXPECT_EQ(s.CompareI("ABD", -1), 1);    // raw 'c' (99) against 'D' (68)
    EXPECT_EQ(s.CompareI("", -1), 0);       // n becomes 0
    EXPECT_EQ(s.CompareS("xyz", -1), 0);    // no special meaning: <= 0
    EXPECT_EQ(s.CompareI(nullptr, -1), 0);  // hardening: a null text counts as empty
}

// The flag of the left operand picks exact or case-blind comparison, so == is not symmetric once
// two strings carry different flags. When an exact match matters, put the case-sensitive string on
// the left.
TEST(StringCompare, EqualityFollowsTheLeftOperandsFlag) {
    String lower("abc"), upper("ABC");
    EXPECT_TRUE(lower == upper);
    EXPECT_TRUE(lower == "ABC");
    lower.mCaseSensitive = true;
    EXPECT_FALSE(lower == upper);  // left is case-sensitive
    EXPECT_TRUE(lower != "ABC");
    EXPECT_TRUE(lower == "abc");
    EXPECT_TRUE(upper == lower);  // left is not
    EXPECT_FALSE(upper != lower);
}

// ---------------------------------------------------------------------------
// Sharing (copy-on-write)
// ---------------------------------------------------------------------------

TEST(StringSharing, CopiesShareTheBufferAndCount) {
    String a("hello");
    String b(a);
    String c;
    // Assigning to a string without a buffer shares as well, so a, b and c make the count 3.
    c = a;
    EXPECT_EQ(a.mData, b.mData);
    EXPECT_EQ(a.mData, c.mData);
    EXPECT_EQ(a.mRefCount, b.mRefCount);
    EXPECT_EQ(a.RefCount(), 3);
    {
        // The inner scope shows the destructor giving back its hold: the count goes from 3 to 4
        // and back.
        String d = b;
        EXPECT_EQ(a.RefCount(), 4);
    }
    EXPECT_EQ(a.RefCount(), 3);
    // Free on a sharer drops that string's hold only; a and b keep the buffer and their text.
    c.Free();
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_EQ(c.mData, nullptr);
}

// The string being appended to moves to a new buffer and the other keeps the old one, so a pointer
// taken from the untouched copy stays valid.
TEST(StringSharing, AppendingToOneCopyLeavesTheOtherUnchanged) {
    String first("abc");
    String second = first;
    ASSERT_EQ(first.RefCount(), 2);
    // Taken before the append, so the checks below can tell which of the two strings moved.
    char* shared = second.mData;
    first += "d";
    EXPECT_EQ(Bytes(first), "abcd");
    EXPECT_EQ(Bytes(second), "abc");
    EXPECT_NE(first.mData, shared);
    EXPECT_EQ(second.mData, shared);
    EXPECT_EQ(first.RefCount(), 1);
    EXPECT_EQ(second.RefCount(), 1);
}

// Index and GetChar hand out a reference into the shared buffer, so a write shows in all sharers.
// Call Unshare first when the edit must stay private.
TEST(StringSharing, WritingThroughIndexIsSeenByEveryCopy) {
    String first("abc");
    String second = first;
    first[1] = 'X';
    EXPECT_EQ(Bytes(second), "aXc");
    first.GetChar(0) = 'Y';
    EXPECT_EQ(Bytes(second), "YXc");
    EXPECT_EQ(first.RefCount(), 2);  // neither operation un-shares
}

TEST(StringSharing, AssignmentToItselfAndBetweenSharers) {
    String a("abc");
    String& alias = a;
    // With a count of 1, releasing before taking hold would free the text being assigned. The
    // count and text are unchanged afterwards.
    a = alias;
    EXPECT_EQ(Bytes(a), "abc");
    EXPECT_EQ(a.RefCount(), 1);
    String b = a;
    // The hold a gives up and the one it takes are on the same buffer, so the count stays 2 and
    // does not grow to 3.
    a = b;  // both already share
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_EQ(Bytes(a), "abc");
}

// mCursor is a raw pointer into the buffer, so a move to a private buffer must carry it along by
// offset. Left alone, it would point into the text that b still owns.
TEST(StringSharing, UnshareMakesAPrivateCopyAndKeepsTheCursorOffset) {
    String a("abcdef");
    String b = a;
    a.mCursor = a.mData + 2;
    a.Unshare();
    EXPECT_NE(a.mData, b.mData);
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(b.RefCount(), 1);
    EXPECT_EQ(a.mCursor, a.mData + 2);
    EXPECT_EQ(Bytes(a), "abcdef");
    char* own = a.mData;
    a.Unshare();  // already private: nothing
    EXPECT_EQ(a.mData, own);
}

TEST(StringSharing, CopiesNeverInheritFlagsCellOrMarkupPosition) {
    String a("abc");
    a.mCaseSensitive = true;
    a.mMoreTokens = true;
    a.mMarkupPos = 7;
    char* cell = nullptr;
    // The cell is a local of this test that the string merely points at, so a copy that inherited
    // it would work on the same local.
    a.mUTF8Cursor = &cell;
    a.mCursor = a.mData + 1;
    String b(a);
    EXPECT_FALSE(b.mCaseSensitive);
    EXPECT_FALSE(b.mMoreTokens);
    EXPECT_EQ(b.mMarkupPos, 0);
    EXPECT_EQ(b.mUTF8Cursor, nullptr);
    EXPECT_EQ(b.mCursor, nullptr);
    EXPECT_EQ(b.mData, a.mData);

    // Assignment keeps the destination's own flag, cell and markup position,
    // and clears its token cursor.
    String c("xyz");
    c.mCaseSensitive = true;
    c.mMarkupPos = 3;
    // The cursor points into the "xyz" buffer that the assignment gives up, which is why it has to
    // be cleared and not kept like the flag.
    c.mCursor = c.mData;
    c = String("q");
    EXPECT_TRUE(c.mCaseSensitive);
    EXPECT_EQ(c.mMarkupPos, 3);
    EXPECT_EQ(c.mCursor, nullptr);
    String d;
    d = a;
    EXPECT_FALSE(d.mCaseSensitive);
    // cell is declared after a and so ends before it; clearing the pointer keeps a from outliving
    // what it points to.
    a.mUTF8Cursor = nullptr;
}

// What describes the buffer is cleared: text, cursor, count and length. The flag and the markup
// position are no pointers into it and survive, so code that reuses a freed string must reset them
// itself if it wants defaults.
TEST(StringSharing, FreeKeepsFlagsAndClearsTheRest) {
    String a("abc");
    a.mCaseSensitive = true;
    a.mMarkupPos = 5;
    a.mCursor = a.mData;
    a.Free();
    EXPECT_EQ(a.mData, nullptr);
    EXPECT_EQ(a.mCursor, nullptr);
    EXPECT_EQ(a.mRefCount, nullptr);
    EXPECT_EQ(a.mLength, 0);
    EXPECT_TRUE(a.mCaseSensitive);
    EXPECT_EQ(a.mMarkupPos, 5);
}

TEST(StringSharing, CountsAreSafeAcrossThreads) {
    String shared("text shared by worker threads");
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([shared] {  // each worker holds its own copy
            // Each pass adds two holds and drops two, 16,000 of each over four workers. A lost
            // update would leave the final count different from 1 or free the text early.
            for (int i = 0; i < 2000; ++i) {
                String copy = shared;
                String another(copy);
                (void)another;
            }
        });
    }
    // The workers' copies end with their threads, so the count can be read as 1 only after the
    // joins.
    for (auto& w : workers) w.join();
    EXPECT_EQ(shared.RefCount(), 1);
}

// ---------------------------------------------------------------------------
// Construction, concatenation and appending
// ---------------------------------------------------------------------------

TEST(StringBuild, ConstructionFromTextIsAPrivateExactCopy) {
    const char text[] = "hello";
    String s(text);
    EXPECT_NE(s.mData, text);
    EXPECT_EQ(s.mLength, 5);
    EXPECT_EQ(s.RefCount(), 1);
    EXPECT_EQ(Bytes(s), "hello");
    String n(static_cast<const char*>(nullptr));
    EXPECT_EQ(n.mData, nullptr);
}

TEST(StringBuild, AssignmentFromOwnTextIsSafe) {
    String s("abcdef");
    s = s.mData + 2;  // engine hardening: the text is copied before the release
    EXPECT_EQ(Bytes(s), "cdef");
}

// Each result is turned into a std::string while the table is built, so a row holds plain bytes
// and does not depend on the temporary String.
TEST(StringBuild, ConcatenationTable) {
    struct Row {
        std::string result;
        std::string expected;
    };
    String ab("ab"), cd("cd"), empty(""), null;
    // The operand's type picks the operator: 'c' appends one byte, while 0 and 42 append decimal
    // digits. INT_MIN is listed because its magnitude, 2147483648, does not fit in an int and
    // cannot be reached by plain negation.
    const Row rows[] = {
        {Bytes(ab + "cd"), "abcd"},
        {Bytes(ab + cd), "abcd"},
        {Bytes(ab + static_cast<const char*>(nullptr)), "ab"},
        {Bytes(null + "x"), "x"},
        {Bytes(null + null), ""},
        {Bytes(ab + 'c'), "abc"},
        {Bytes(ab + 0), "ab0"},
        {Bytes(ab + 42), "ab42"},
        {Bytes(ab + -42), "ab-42"},
        {Bytes(ab + INT_MIN), "ab-2147483648"},
        {Bytes(ab + INT_MAX), "ab2147483647"},
        {Bytes(null + 7), "7"},
        {Bytes(String(-15)), "-15"},
        {Bytes(String(0)), "0"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.result, r.expected);
}

// The flag of the left operand is not passed on, so a sum that must compare exactly needs
// mCaseSensitive set again.
TEST(StringBuild, ConcatenationResultsAreNewPrivateStringsWithFlagsOff) {
    String left("ab");
    left.mCaseSensitive = true;
    String sum = left + "c";
    EXPECT_FALSE(sum.mCaseSensitive);
    EXPECT_EQ(sum.RefCount(), 1);
    EXPECT_EQ(Bytes(left), "ab");  // the left operand is unchanged
    String e = String() + String();
    EXPECT_NE(e.mData, nullptr);  // even two empties give the one-byte buffer
    EXPECT_EQ(e.mLength, 0);
}

// With + a NUL counts as a byte, so mLength (3) and TerminatedLength (2) part ways, the latter
// stopping at the first NUL. With += the NUL is ignored for char and unsigned char alike.
TEST(StringBuild, PlusNulAppendsItWhilePlusEqualsNulDoesNothing) {
    String two("ab");
    String three = two + '\0';
    EXPECT_EQ(three.mLength, 3);
    EXPECT_EQ(three.TerminatedLength(), 2);
    // Byte 2 is the appended NUL and byte 3 the terminator that follows the three counted bytes.
    EXPECT_EQ(three.mData[2], 0);
    EXPECT_EQ(three.mData[3], 0);

    String s("ab");
    char* before = s.mData;
    s += '\0';
    EXPECT_EQ(s.mData, before);
    EXPECT_EQ(s.mLength, 2);
    s += static_cast<unsigned char>(0);
    EXPECT_EQ(s.mData, before);
}

TEST(StringBuild, AppendingTable) {
    String s("ab");
    // An unchanged address shows that the four empty appends below did not even reallocate.
    char* before = s.mData;
    s += static_cast<const char*>(nullptr);
    s += "";
    s += String();
    s += String("");
    EXPECT_EQ(s.mData, before);  // nothing to append: untouched
    s += "cd";
    EXPECT_EQ(Bytes(s), "abcd");
    s += String("ef");
    EXPECT_EQ(Bytes(s), "abcdef");
    s += 'g';
    // Goes in as one raw byte, unlike the int below, which goes in as the digits "-12".
    s += static_cast<unsigned char>(0xC3);
    EXPECT_EQ(Bytes(s), "abcdefg\xC3");
    s += -12;
    EXPECT_EQ(Bytes(s), "abcdefg\xC3-12");
    EXPECT_EQ(s.RefCount(), 1);

    // Appending to a null text creates the buffer, with no need to call c() first.
    String fromNull;
    fromNull += "x";
    EXPECT_EQ(Bytes(fromNull), "x");
    String nullAgain;
    nullAgain += 'y';
    EXPECT_EQ(Bytes(nullAgain), "y");
}

// Whether there is anything to append is judged by the first byte, not by mLength, so even a
// string of length 2 is skipped here.
TEST(StringBuild, AppendingAStringWithALeadingNulDoesNothing) {
    String withNul = String("") + '\0' + "x";  // length 2, first byte NUL
    ASSERT_EQ(withNul.mLength, 2);
    String s("ab");
    s += withNul;
    EXPECT_EQ(Bytes(s), "ab");
}

// The right operand's text lives in the very buffer that the append replaces, so it has to be
// copied before that buffer is released. Lengths go from 3 to 6 to 12.
TEST(StringBuild, AppendingAStringToItselfDoublesIt) {
    String s("abc");
    s += s;
    EXPECT_EQ(Bytes(s), "abcabc");
    s += s;
    EXPECT_EQ(Bytes(s), "abcabcabcabc");
    EXPECT_EQ(s.RefCount(), 1);
}

// Once the first byte is not NUL, the copy goes by mLength and carries inner NULs along: 1 + 3
// gives 4 bytes.
TEST(StringBuild, AppendingAStringCopiesItsWholeLength) {
    String inner = String("a") + '\0' + "b";  // three bytes with a NUL inside
    String s("x");
    s += inner;
    EXPECT_EQ(s.mLength, 4);
    // The explicit 4 is needed because a std::string built from the bare literal would stop at the
    // NUL and hold "xa".
    EXPECT_EQ(Bytes(s), std::string("xa\0b", 4));
}

// An append replaces the buffer, so a cursor left as it was would dangle. It is moved by offset
// whichever type is appended.
TEST(StringBuild, AppendKeepsTheTokenCursorOffset) {
    String s("abcdef");
    s.mCursor = s.mData + 3;
    s += "gh";
    ASSERT_NE(s.mCursor, nullptr);
    EXPECT_EQ(s.mCursor - s.mData, 3);
    s += 'i';
    EXPECT_EQ(s.mCursor - s.mData, 3);
    s += String("jk");
    EXPECT_EQ(s.mCursor - s.mData, 3);
    s += 5;
    EXPECT_EQ(s.mCursor - s.mData, 3);
    // By now the text is "abcdefghijk5", length 12, so the cursor sits at offset 13. Appending "z"
    // makes the length 13, and the kept offset then falls on the new terminator.
    s.mCursor = s.mData + s.mLength + 1;  // one past the terminator, as token reads leave it
    s += "z";
    EXPECT_EQ(s.mCursor - s.mData, s.mLength);

    // An unset cursor must stay null; treating null as an offset would make it look like a token
    // read in progress.
    String unset("abc");
    unset += "d";
    EXPECT_EQ(unset.mCursor, nullptr);
}

TEST(StringBuild, BufferIsAlwaysExactlyLengthPlusOne) {
    String s;
    for (int i = 0; i < 50; ++i) {
        s += static_cast<char>('a' + i % 26);
        EXPECT_EQ(s.mLength, i + 1);
        EXPECT_EQ(s.mData[s.mLength], 0);
    }
}

// ---------------------------------------------------------------------------
// Character access
// ---------------------------------------------------------------------------

TEST(StringAccess, OutOfRangeGivesTheSharedZeroByte) {
    String abc("abc");
    String null;
    String withNul = String("ab") + '\0' + "cd";  // terminated length 2, length 5
    // zeroByte tells a zero found in the text from the stand-by byte aZero that an index out of
    // range refers to.
    struct Row {
        String* s;
        int index;
        char expected;
        bool zeroByte;
    };
    const Row rows[] = {
        {&abc, 0, 'a', false},     {&abc, 2, 'c', false},    {&abc, -1, 0, true},
        {&abc, 3, 0, true},  // index equal to the terminated length
        {&abc, 100, 0, true},      {&abc, INT_MIN, 0, true}, {&null, 0, 0, true},
        {&withNul, 1, 'b', false}, {&withNul, 2, 0, true},  // at the inner NUL: past the terminated length
        {&withNul, 3, 0, true},                             // 'c' lies past the terminated length
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        char& viaIndex = (*r.s)[r.index];
        EXPECT_EQ(viaIndex, r.expected);
        // Comparing addresses is needed because the value alone, 0, could also be a NUL inside the
        // string's own buffer.
        EXPECT_EQ(&viaIndex == &aZero, r.zeroByte);
        char& viaGet = r.s->GetChar(r.index);
        EXPECT_EQ(&viaGet == &aZero, r.zeroByte);
        const String& cs = *r.s;
        // The const operator is checked by value only; it need not refer to the same byte.
        EXPECT_EQ(cs[r.index], r.expected);
    }
    EXPECT_EQ(null.mData, nullptr);  // access does not give a buffer
}

TEST(StringAccess, AStrayWriteThroughTheZeroByteDoesNotLeak) {
    String a("x");
    // Index 5 lies beyond "x", so the write lands in aZero, which is shared by other strings.
    a[5] = 'Q';  // not supported, but must not leak
    String b("y");
    EXPECT_EQ(b[9], 0);  // re-zeroed on each out-of-range access
    EXPECT_EQ(String()[0], 0);
}

// ---------------------------------------------------------------------------
// Virtual operations
// ---------------------------------------------------------------------------

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(StringVirtuals, SlotOrder) {
    // Itanium C++ ABI: a pointer to a virtual member function holds
    // 1 + the byte offset of its slot; slots 0 and 1 are the two destructors.
    struct Raw {
        // Mirrors the two words of a member function pointer; ptr holds the slot and adj an
        // adjustment to this, not used here.
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    // Copies the pointer's bytes out and undoes the encoding: for Free, ptr is 17, and (17 - 1) /
    // 8 gives slot 2.
    auto slot = [](auto member) {
        Raw raw;
        static_assert(sizeof(member) == sizeof(Raw));
        std::memcpy(&raw, &member, sizeof raw);
        return static_cast<int>((raw.ptr - 1) / sizeof(void*));
    };
    // The declared pointer types choose among overloads such as the several operator+. A virtual
    // function declared ahead of these three would shift the numbers checked below, and code built
    // against the old order would call the wrong function.
    void (String::*freeFn)() = &String::Free;
    String (String::*plusInt)(int) const = &String::operator+;
    char& (String::*index)(int) = &String::operator[];
    EXPECT_EQ(slot(freeFn), 2);
    EXPECT_EQ(slot(plusInt), 3);
    EXPECT_EQ(slot(index), 4);
}
#endif

TEST(StringVirtuals, DerivedFreeIsCalledThroughTheBase) {
    struct Counting : String {
        int frees = 0;
        using String::String;
        void Free() override {
            ++frees;
            // The override must pass the call on, or the buffer would stay attached and never be
            // released.
            String::Free();
        }
    };
    Counting c;
    String* base = &c;
    base->Free();
    *base = "abc";  // assignment goes through Free
    // One call comes from base->Free() and one from the assignment, both dispatched through the
    // String pointer. Work added to an override of Free therefore also runs on assignment.
    EXPECT_EQ(c.frees, 2);
}

// ---------------------------------------------------------------------------
// Discardable ring
// ---------------------------------------------------------------------------

TEST(StringDiscardable, ElevenCallsGivePositionsOneToNineZeroThenOne) {
    std::vector<int> positions;
    std::thread fresh([&] {  // a fresh thread has a fresh ring
        // The ring moves on before it hands out a slot, so the first call gives position 1, the
        // ninth 9 and the tenth wraps to 0. The subtraction has to run inside this thread, since
        // gDiscardableString names the calling thread's array.
        for (int i = 0; i < 11; ++i) positions.push_back(static_cast<int>(GetDiscardableString() - gDiscardableString));
    });
    fresh.join();
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
}

TEST(StringDiscardable, TextStaysValidUntilTenMoreAreTaken) {
    String* first = GetDiscardableString();
    *first = "kept";
    const char* text = first->c();
    // Nine calls use up the other nine slots of the ten, so the first text is still intact. Keep a
    // copy of any text that must outlast that.
    for (int i = 0; i < 9; ++i) *GetDiscardableString() = "other";
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(GetDiscardableString(), first);  // the tenth further call reuses it
}

TEST(StringDiscardable, EachThreadHasItsOwnRing) {
    String* mine = GetDiscardableString();
    String* theirs = nullptr;
    std::thread other([&] { theirs = GetDiscardableString(); });
    // After the join just the addresses are compared; theirs must not be dereferenced, as the ring
    // may have ended with its thread.
    other.join();
    EXPECT_NE(mine, theirs);
}
