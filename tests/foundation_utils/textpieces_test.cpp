// String pieces: tails, segments, words, path tidying, similarity, rectangles.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_rect.h"
#include "tests/support/text_support.h"

// The text is split at the last c, which goes into neither part: in "a.b.png" it is at 3, leaving
// "a.b" and "png". Without a c the position is -1, the front is the whole text and the tail is
// empty.
TEST(TextPieces, TailsTable) {
    struct Row {
        const char* text;
        char c;
        const char* before;  // RemoveTail and GetNotTail
        const char* after;   // GetTail
        int last;            // FindTail
    };
    const Row rows[] = {
        {"a.b.png", '.', "a.b", "png", 3},
        {"readme", '.', "readme", "", -1},
        {"dir.", '.', "dir", "", 3},
        {".hidden", '.', "", "hidden", 0},
        {"images/tiles/wall", '/', "images/tiles", "wall", 12},
        {"", '.', "", "", -1},
        // Searching for NUL finds the terminator: the whole text, no tail.
        {"abc", '\0', "abc", "", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + r.c);
        String s(r.text);
        EXPECT_EQ(Bytes(s.RemoveTail(r.c)), r.before);
        EXPECT_EQ(Bytes(s.GetNotTail(r.c)), r.before);
        EXPECT_EQ(Bytes(s.GetTail(r.c)), r.after);
        EXPECT_EQ(s.FindTail(r.c), r.last);
        // The calls return their pieces and must leave the text itself alone.
        EXPECT_EQ(Bytes(s), r.text);
    }
}

TEST(TextPieces, WholeTextIsSharedAndPiecesAreNew) {
    String s("readme");
    // There is no '.' to cut at, so the result is the same buffer with one more owner. Code that
    // writes through mData must not take such a result for a private copy.
    String whole = s.RemoveTail('.');
    EXPECT_EQ(whole.mData, s.mData);
    EXPECT_EQ(s.RefCount(), 2);
    EXPECT_EQ(s.GetSegmentBefore('=').mData, s.mData);

    String name("a.png");
    // A real piece needs a terminator of its own, so it gets a new buffer and the count of the
    // source stays at 1.
    String piece = name.RemoveTail('.');
    EXPECT_NE(piece.mData, name.mData);
    EXPECT_EQ(name.RefCount(), 1);
}

TEST(TextPieces, MissingTextGivesEmptyPieces) {
    String missing;
    EXPECT_EQ(missing.FindTail('.'), -1);
    // A text "abc" gives 3 here, the place of its terminator; a missing text has none.
    EXPECT_EQ(missing.FindTail('\0'), -1);
    EXPECT_TRUE(missing.RemoveTail('.').IsNull());
    EXPECT_TRUE(missing.GetTail('.').IsNull());
    EXPECT_TRUE(missing.GetSegmentBefore('.').IsNull());
    EXPECT_TRUE(missing.GetSegment(0, 3).IsNull());
}

TEST(TextPieces, TailsStopAtTheFirstNul) {
    String s;
    // mLength covers all seven bytes, but the search ends at the NUL at index 3. The '.' at 5 is
    // not seen, so the tail is "b" and not "d".
    s.SetBytes("a.b\0c.d", 7);
    EXPECT_EQ(s.FindTail('.'), 1);
    EXPECT_EQ(Bytes(s.GetTail('.')), "b");
    EXPECT_EQ(Bytes(s.RemoveTail('.')), "a");
}

// The result is the overlap of the wanted range with the text. Start -2 with count 5 covers -2 to
// 2 and gives "abc"; the count is not moved along to 0. Start -10 with count 3 ends before the
// text and gives nothing. With INT_MAX twice, start + count does not fit in an int, so the limits
// must hold without that sum.
TEST(TextPieces, SegmentsTable) {
    struct Row {
        int start;
        int count;
        const char* expected;
    };
    const Row rows[] = {
        {-2, 5, "abc"}, {2, 2, "cd"}, {4, 100, "ef"},         {0, INT_MAX, "abcdef"}, {6, 1, ""},
        {1, 0, ""},     {1, -3, ""},  {INT_MAX, INT_MAX, ""}, {-10, 3, ""},           {INT_MIN, INT_MAX, ""},
    };
    String s("abcdef");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + "," + std::to_string(r.count));
        EXPECT_EQ(Bytes(s.GetSegment(r.start, r.count)), r.expected);
    }
}

// Cuts at the first c, where RemoveTail cuts at the last: "a=b=c" gives "a" here and would give
// "a=b" there.
TEST(TextPieces, SegmentBeforeTable) {
    struct Row {
        const char* text;
        char c;
        const char* expected;
    };
    const Row rows[] = {
        {"key=value", '=', "key"}, {"=x", '=', ""}, {"plain", '=', "plain"}, {"a=b=c", '=', "a"}, {"", '=', ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Bytes(String(r.text).GetSegmentBefore(r.c)), r.expected);
    }
}

// Letters and digits make up a word, '_' and punctuation do not: "x1_y2" at 1 gives "x1".
// GetWordAtPosition also looks back to the start of the word, so 5 in "say hello" would give start
// 4 and length 5. GetWordStartingAtPosition takes the position as the start and gives 5 and 4, the
// rest of the word.
TEST(TextPieces, WordsTable) {
    struct Row {
        const char* text;
        int position;
        bool startingAt;  // GetWordStartingAtPosition instead of GetWordAtPosition
        bool found;
        int start;
        int length;
    };
    const Row rows[] = {
        {"say hello.", 4, false, true, 4, 5},  {"say hello.", 3, false, false, 0, 0},
        {"say hello.", 0, false, true, 0, 3},  {" ab", 1, false, true, 1, 2},
        {"say hello", 8, false, true, 4, 5},   {"say hello.", 9, false, false, 0, 0},
        {"x1_y2", 1, false, true, 0, 2},       {"say hello", 9, false, false, 0, 0},
        {"say hello", -1, false, false, 0, 0}, {"", 0, false, false, 0, 0},
        {"say hello", 5, true, true, 5, 4},    {"say hello", 8, true, true, 8, 1},
        {"say hello", 3, true, false, 0, 0},   {"say hello", 9, true, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " @" + std::to_string(r.position));
        String s(r.text);
        // Preset to a value no row expects, so that a failed search has to write the zeros itself.
        int start = 77, length = 77;
        bool found = r.startingAt ? s.GetWordStartingAtPosition(r.position, start, length)
                                  : s.GetWordAtPosition(r.position, start, length);
        EXPECT_EQ(found, r.found);
        EXPECT_EQ(start, r.start);
        EXPECT_EQ(length, r.length);
    }
}

TEST(TextPieces, RedundantFilenameCharactersTable) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"  cloud://saves//a.sav ", "cloud://saves/a.sav"},
        {"a/\\b", "a/b"},
        {"x:/\\y", "x:/\\y"},  // the byte two places before the backslash is ':'
        {"sandbox:///a//b", "sandbox://a/b"},
        {"a////b", "a/b"},
        {"\\\\server\\share", "\\server\\share"},
        {"data://levels/one.nubbo", "data://levels/one.nubbo"},
        {"\t/x/ \n", "/x/"},
        {"/", "/"},
        {"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String s(r.text);
        s.RemoveRedundantFilenameCharacters();
        EXPECT_EQ(Bytes(s), r.expected);
    }
}

// With nothing to remove, the text stays in the buffer it shares with its copy and no new one is
// made.
TEST(TextPieces, RedundantFilenameCharactersLeavesAnUnchangedTextInPlace) {
    String s("save/a.sav");
    String copy = s;
    s.RemoveRedundantFilenameCharacters();
    EXPECT_EQ(s.mData, copy.mData);
}

// The rows fit the number of edits set against the longer length: "kitten" and "sitting" differ by
// 3 edits in 7 letters, which leaves 4 / 7. Two empty texts count as equal, where the division
// would be 0 / 0.
TEST(TextPieces, PercentSimilarTable) {
    struct Row {
        const char* a;
        const char* b;
        float expected;
    };
    const Row rows[] = {
        {"abcd", "abed", 0.75f},
        {"", "", 1.0f},
        {"a", "", 0.0f},
        {"", "a", 0.0f},
        {"abc", "abc", 1.0f},
        {"abc", "xyz", 0.0f},
        {"kitten", "sitting", 4.0f / 7.0f},
        {"ab", "abcd", 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " ~ " + r.b);
        String a(r.a), b(r.b);
        // Compared without tolerance, so the result must be the same float that 4.0f / 7.0f gives.
        EXPECT_EQ(a.PercentSimilar(b), r.expected);
    }
}

// The text is a point and a size with a '-' between them, and the same character is also the sign
// of a number. A leading '-' or one after a comma must not be taken for the split, nor may the
// sign of a negative width.
TEST(TextPieces, ToRectTable) {
    struct Row {
        const char* text;
        float x, y, w, h;
    };
    const Row rows[] = {
        {"1.50,-2.00 - 3.00,4.00", 1.5f, -2.0f, 3.0f, 4.0f},
        {"-1.00,-2.00 - 3.00,4.00", -1.0f, -2.0f, 3.0f, 4.0f},
        {"1.00,2.00 - -3.00,4.00", 1.0f, 2.0f, -3.0f, 4.0f},
        {"10-20,30", 0.0f, 0.0f, 20.0f, 30.0f},  // one number before the '-' is no point
        {"x3,4", 0.0f, 0.0f, 3.0f, 4.0f},        // no splitting '-': size from after the first byte
        {"", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        KespRect rect = String(r.text).ToRect();
        EXPECT_EQ(rect.x, r.x);
        EXPECT_EQ(rect.y, r.y);
        EXPECT_EQ(rect.w, r.w);
        EXPECT_EQ(rect.h, r.h);
    }
}

TEST(TextPieces, ToRectReadsBackTheRectangleText) {
    // These numbers are exact in binary and need two decimals at most, so they can pass through
    // text and compare equal without a tolerance.
    KespRect original(12.25f, -40.5f, 320.0f, 0.75f);
    KespRect back = String(original.ToString()).ToRect();
    EXPECT_EQ(back.x, original.x);
    EXPECT_EQ(back.y, original.y);
    EXPECT_EQ(back.w, original.w);
    EXPECT_EQ(back.h, original.h);
}

// Multiplication binds tighter than addition, and division works on floating-point numbers: 1/4 is
// not cut to 0, and 1/0 gives "inf" and no trap. Whole results are written without decimals,
// others with six.
TEST(TextPieces, EvaluateTable) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"1+2*3", "7"},       {"1/4", "0.250000"}, {"1.5f", "1.500000"}, {"-2+3", "-5"},
        {"10/3", "3.333333"}, {"", "0"},           {"1/0", "inf"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String s(r.text);
        EXPECT_EQ(Bytes(s.Evaluate()), r.expected);
        EXPECT_EQ(Bytes(s), r.text);
    }
}

// For a missing text Evaluate is not a pure read: the String owns an empty text afterwards, and
// IsNull changes its answer.
TEST(TextPieces, EvaluateGivesAMissingTextAnEmptyBuffer) {
    String missing;
    EXPECT_EQ(Bytes(missing.Evaluate()), "0");
    EXPECT_FALSE(missing.IsNull());
    EXPECT_EQ(missing, "");
}
