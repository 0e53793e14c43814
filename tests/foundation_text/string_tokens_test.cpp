// String token readers, list parsers, URL and cloud-key escapings.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "tests/support/text_support.h"

namespace {

// Gives the cursor as a byte offset from the start of the text, or -1 when it is unset. The
// subtraction goes through integers because readers can leave the cursor beyond the terminator,
// where subtracting the pointers themselves would be undefined.
long long CursorAt(const String& s) {
    return s.mCursor ? static_cast<long long>(reinterpret_cast<std::uintptr_t>(s.mCursor) -
                                              reinterpret_cast<std::uintptr_t>(s.mData))
                     : -1;
}

// Copies the list in order into a std::vector, so that one EXPECT_EQ compares length and items
// together and a failure prints both lists.
template <class T>
std::vector<T> Items(Array<T>& array) {
    std::vector<T> items;
    for (int i = 0; i < array.mSize; ++i) items.push_back(array[i]);
    return items;
}

// Expected encoding of the bytes 1..255, from tools/url_escape_model.py.
const char kURLEncodedBytes[] =
    "\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020"
    "\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037%20"
    "!%22%23%24%25%26'()*%2b%2c-.%2f0"
    "123456789%3a%3b%3c%3d%3e%3f%40"
    "ABCDEFGHIJKLMNOP"
    "QRSTUVWXYZ%5b%5c%5d%5e_%60"
    "abcdefghijklmnop"
    "qrstuvwxyz%7b%7c%7d%7e\177\200"
    "\201\202\203\204\205\206\207\210\211\212\213\214\215\216\217\220"
    "\221\222\223\224\225\226\227\230\231\232\233\234\235\236\237\240"
    "\241\242\243\244\245\246\247\250\251\252\253\254\255\256\257\260"
    "\261\262\263\264\265\266\267\270\271\272\273\274\275\276\277\300"
    "\301\302\303\304\305\306\307\310\311\312\313\314\315\316\317\320"
    "\321\322\323\324\325\326\327\330\331\332\333\334\335\336\337\340"
    "\341\342\343\344\345\346\347\350\351\352\353\354\355\356\357\360"
    "\361\362\363\364\365\366\367\370\371\372\373\374\375\376\377";

}  // namespace

// ---------------------------------------------------------------------------
// Token readers
// ---------------------------------------------------------------------------

TEST(StringTokens, PlainReaderKeepsEmptyTokensAndStepsPastTheEnd) {
    struct Step {
        const char* token;  // null: the null-text empty String
        bool more;
        long long cursor;
    };
    // In "a,,b" the commas sit at 1 and 2 and the terminator at 4. Reading "a" leaves the cursor
    // at 2, the empty token at 3, and "b" at 5, one past the terminator. The flag is still true
    // with "b": it falls only on the call that finds nothing, and each such call moves the cursor
    // one further byte.
    const Step steps[] = {
        {"a", true, 2}, {nullptr, true, 3}, {"b", true, 5}, {nullptr, false, 6}, {nullptr, false, 7},
    };
    String s("a,,b");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // GetToken starts at the beginning of the text and sets the cursor; GetNextToken continues
        // from it, so the steps depend on their order and on sharing one String.
        String t = i == 0 ? s.GetToken(',') : s.GetNextToken(',');
        EXPECT_EQ(t.IsNull(), steps[i].token == nullptr);
        if (steps[i].token) {
            EXPECT_EQ(Bytes(t), steps[i].token);
        }
        EXPECT_EQ(s.mMoreTokens, steps[i].more);
        EXPECT_EQ(CursorAt(s), steps[i].cursor);
    }
    EXPECT_NE(s.GetNextToken(','), "");  // the null-text end is not the empty text
    EXPECT_EQ(Bytes(s), "a,,b");         // reading never changes the text
}

TEST(StringTokens, KeepSeparatorTable) {
    struct Row {
        const char* text;
        int reader;  // 0 plain, 1 C, 2 code
        std::vector<std::string> tokens;
    };
    // A kept separator belongs to the token before it, so the last token has none. For "," that
    // makes the first token one byte long instead of empty, and the call after it finds the end.
    const Row rows[] = {
        {"a,b", 0, {"a,", "b"}},
        {"a,b", 1, {"a,", "b"}},
        {"a,b", 2, {"a,", "b"}},
        {",", 0, {","}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " reader " + std::to_string(r.reader));
        String s(r.text);
        std::vector<std::string> got;
        // The bound stops a reader that would never report its end, and is still above the longest
        // row, so surplus tokens show up in the comparison.
        for (int i = 0; i < 4; ++i) {
            String t = r.reader == 0   ? (i ? s.GetNextToken(',', true) : s.GetToken(',', true))
                       : r.reader == 1 ? (i ? s.CGetNextToken(',', true) : s.CGetToken(',', true))
                                       : (i ? s.GetNextCodeToken(',', true) : s.GetCodeToken(',', true));
            // Testing the length instead of IsNull accepts both end forms: the null text of the
            // plain reader and the non-null empty text of the C reader.
            if (t.mLength == 0) break;
            got.push_back(Bytes(t));
        }
        EXPECT_EQ(got, r.tokens);
    }
}

TEST(StringTokens, QuoteAndParenthesisAwareReaders) {
    struct Row {
        const char* name;
        const char* text;
        bool code;  // GetCodeToken rules, else CGetToken rules
        std::vector<std::string> tokens;
    };
    // C rules split only at parenthesis depth zero and outside quotes. In "f(1,2),'x,y'" the comma
    // inside f( ) is at depth 1 and stays in the token. In "a),b" the depth is -1 at the comma,
    // which is not zero either, so nothing splits. Code rules count no parentheses, but a quote of
    // one kind hides the other kind until it closes.
    const Row rows[] = {
        {"C: parentheses and quotes", "f(1,2),'x,y','p,q'", false, {"f(1,2)", "'x,y'", "'p,q'"}},
        {"C: double quote in single", "'a,\"b',c", false, {"'a,\"b'", "c"}},
        {"C: depth below zero", "a),b", false, {"a),b"}},
        {"C: nested", "g(h(1,2),3),4", false, {"g(h(1,2),3)", "4"}},
        {"code: double quote in single", "'a,\"b',c", true, {"'a,\"b'", "c"}},
        {"code: single quote in double", "\"a,'b\",c", true, {"\"a,'b\"", "c"}},
        {"code: parentheses split", "f(1,2)", true, {"f(1", "2)"}},
        {"code: unclosed quote", "'a,b", true, {"'a,b"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        String s(r.text);
        std::vector<std::string> got;
        for (int i = 0; i < 8; ++i) {
            String t = r.code ? (i ? s.GetNextCodeToken(',') : s.GetCodeToken(','))
                              : (i ? s.CGetNextToken(',') : s.CGetToken(','));
            // An empty token between two separators would also end this loop, so the rows must not
            // contain one.
            if (t.mLength == 0) break;
            got.push_back(Bytes(t));
        }
        EXPECT_EQ(got, r.tokens);
    }
}

// The C reader separates its two empty results by nullness: a null String is an empty token with
// more to come, a non-null "" is the end. The plain reader returns null for both, leaving
// mMoreTokens to tell them apart.
TEST(StringTokens, CReaderEndsWithTheEmptyTextAndHoldsItsCursor) {
    String s("a,,b");
    EXPECT_EQ(Bytes(s.CGetToken(',')), "a");
    String empty = s.CGetNextToken(',');
    EXPECT_TRUE(empty.IsNull());  // an empty token inside the text
    EXPECT_EQ(Bytes(s.CGetNextToken(',')), "b");
    EXPECT_TRUE(s.mMoreTokens);
    // Taken after the last token, because from here on repeated calls must not move the cursor,
    // whereas the plain reader steps on with every call at the end.
    long long at = CursorAt(s);
    String end = s.CGetNextToken(',');
    EXPECT_FALSE(end.IsNull());
    EXPECT_EQ(end, "");
    EXPECT_FALSE(s.mMoreTokens);
    EXPECT_EQ(CursorAt(s), at);
    EXPECT_EQ(s.CGetNextToken(','), "");
    EXPECT_EQ(CursorAt(s), at);

    String none;
    EXPECT_EQ(none.CGetToken(','), "");  // null text is always at the end
    EXPECT_FALSE(none.mMoreTokens);
}

// No starting call has been made on s, so there is no position to continue from. The continuing
// readers then report their own end form and leave the cursor unset; they do not fall back to the
// start of the text.
TEST(StringTokens, UnsetCursorReadsAsTheEnd) {
    String s("a,b");
    EXPECT_TRUE(s.GetNextToken(',').IsNull());
    EXPECT_EQ(s.mCursor, nullptr);
    EXPECT_TRUE(s.GetNextCodeToken(',').IsNull());
    EXPECT_EQ(s.mCursor, nullptr);
    EXPECT_TRUE(s.GetNextBracedToken('(', ')').IsNull());
    EXPECT_EQ(s.mCursor, nullptr);
    EXPECT_EQ(s.CGetNextToken(','), "");
    EXPECT_EQ(s.mCursor, nullptr);

    // With null text even the starting call has nothing to point at, so the cursor stays unset.
    String n;
    EXPECT_TRUE(n.GetToken(',').IsNull());
    EXPECT_EQ(n.mCursor, nullptr);
}

TEST(StringTokens, AppendKeepsTheCursorOtherEditsClearIt) {
    String s("a,b");
    EXPECT_EQ(Bytes(s.GetToken(',')), "a");
    // The cursor is at offset 2, on "b", and must keep that offset in "a,b,c". If appending
    // cleared it, the next call would return null instead of "b".
    s += ",c";
    EXPECT_EQ(Bytes(s.GetNextToken(',')), "b");
    EXPECT_EQ(Bytes(s.GetNextToken(',')), "c");

    String t("a,b");
    t.GetToken(',');
    // An insertion at the front shifts every byte: offset 2 was "b" and would now be the comma of
    // "xa,b". The cursor is dropped, so reading has to begin again with a starting call.
    t.Insert('x', 0);
    EXPECT_EQ(t.mCursor, nullptr);
    EXPECT_TRUE(t.GetNextToken(',').IsNull());
}

TEST(StringTokens, BracedReaderTable) {
    struct Row {
        const char* name;
        const char* text;
        char open, close;
        bool keep;
        const char* token;  // null: empty result
        long long cursor;   // -1: unset
    };
    // The cursor rests on the closing byte, not after it: in "x(a(b)c)y" the bracket matching the
    // one at 1 is at 7. Without an opening byte it goes one past the terminator, 4 for "abc", and
    // an opened but unclosed group unsets it. An empty group returns an empty result too, so only
    // the cursor, or keeping the brackets, shows that "()" was found.
    const Row rows[] = {
        {"nested", "x(a(b)c)y", '(', ')', false, "a(b)c", 7},
        {"nested, kept", "x(a(b)c)y", '(', ')', true, "(a(b)c)", 7},
        {"same byte", "a|bc|d", '|', '|', false, "bc", 4},
        {"no open", "abc", '(', ')', false, nullptr, 4},
        {"unclosed", "x(ab", '(', ')', false, nullptr, -1},
        {"open last", "ab(", '(', ')', false, nullptr, -1},
        {"empty group", "()", '(', ')', false, nullptr, 1},
        {"empty group, kept", "()", '(', ')', true, "()", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        String s(r.text);
        // Gives the flag a known value before the call, so the check after it does not depend on
        // how a new String starts out.
        s.mMoreTokens = false;
        String t = s.GetBracedToken(r.open, r.close, r.keep);
        EXPECT_EQ(t.mLength == 0, r.token == nullptr);
        if (r.token) {
            EXPECT_EQ(Bytes(t), r.token);
        }
        EXPECT_EQ(CursorAt(s), r.cursor);
        EXPECT_FALSE(s.mMoreTokens);  // the bracket reader leaves the flag alone
    }

    // From the closing byte a following call continues: with one byte for
    // both brackets, that byte opens the next group.
    String s("a|bc|d|e");
    // The first group closes at 4 and the next call starts on that same byte, so "d" between 4 and
    // 6 counts as a group although its opening bar was already used as a closing one.
    EXPECT_EQ(Bytes(s.GetBracedToken('|', '|')), "bc");
    EXPECT_EQ(Bytes(s.GetNextBracedToken('|', '|')), "d");
    String p("(1)(2)");
    // Here the cursor rests on ")" at 2, which cannot open a group, so the search moves on to "("
    // at 3 and no text is read twice.
    EXPECT_EQ(Bytes(p.GetBracedToken('(', ')')), "1");
    EXPECT_EQ(Bytes(p.GetNextBracedToken('(', ')')), "2");
    EXPECT_TRUE(p.GetNextBracedToken('(', ')').IsNull());
    EXPECT_EQ(CursorAt(p), 7);  // one past the terminator
    EXPECT_TRUE(p.GetNextBracedToken('(', ')').IsNull());
    EXPECT_EQ(CursorAt(p), 8);  // at the end: one further byte on
}

// ---------------------------------------------------------------------------
// List parsers
// ---------------------------------------------------------------------------

TEST(StringLists, Integers) {
    struct Row {
        const char* text;
        std::vector<int> values;
    };
    // An item without leading digits counts as 0, but an empty item ends the list: " 1, 2,x,,7"
    // gives 1, 2, 0 and never reaches 7. Values beyond int are clamped to its limits, text after
    // the digits is ignored, and "(1,2)" is a single item because its comma is inside parentheses.
    const Row rows[] = {
        {" 1, 2,x,,7", {1, 2, 0}},
        {"-5,+3,\t42", {-5, 3, 42}},
        {"99999999999,-99999999999", {INT_MAX, INT_MIN}},
        {"12abc, (1,2), 3", {12, 0, 3}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        String s(r.text);
        Array<int> out;
        out.Add(100);  // nothing is cleared first
        s.CParseArray(out);
        std::vector<int> expected{100};
        expected.insert(expected.end(), r.values.begin(), r.values.end());
        EXPECT_EQ(Items(out), expected);
    }
}

TEST(StringLists, QuotedTextsAndCharacters) {
    // Single quotes, double quotes and bars all delimit a text, and blanks around them are
    // dropped. The last item has no closing quote; it still takes a place in the list, as an empty
    // text.
    String s(" \"ab\", 'c,d' , |y|,\"x, y");
    Array<String> texts;
    s.CParseArray(texts);
    std::vector<std::string> got;
    for (const String& t : Items(texts)) got.push_back(Bytes(t));
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "c,d", "y", ""}));

    // One char per item: the first byte inside the quotes, so "bc" gives b. An empty pair of
    // quotes and the unquoted x both give a zero byte rather than being skipped.
    String c("'a', \"bc\", '', x");
    Array<char> chars;
    c.CParseArray(chars);
    EXPECT_EQ(Items(chars), (std::vector<char>{'a', 'b', 0, 0}));
}

TEST(StringLists, PointAndRectGroups) {
    String s("(1,2) (3.5,4)");
    Array<KespPoint> points;
    s.CParseArray(points);
    // A fatal check, since the lines below index the list and must not run when it is shorter.
    ASSERT_EQ(points.mSize, 2);
    EXPECT_FLOAT_EQ(points[0].x, 1);
    EXPECT_FLOAT_EQ(points[0].y, 2);
    EXPECT_FLOAT_EQ(points[1].x, 3.5f);
    EXPECT_FLOAT_EQ(points[1].y, 4);

    // A missing number is 0, whether it is left out at the end as in "(7)" or in front as in
    // "(,-5)". Unlike in the integer list, an empty item does not stop the parse. The final "("
    // never closes and adds no point.
    String sparse("(7)(,-5) (1e2, 2)junk(");
    Array<KespPoint> more;
    sparse.CParseArray(more);
    ASSERT_EQ(more.mSize, 3);
    EXPECT_FLOAT_EQ(more[0].x, 7);
    EXPECT_FLOAT_EQ(more[0].y, 0);
    EXPECT_FLOAT_EQ(more[1].x, 0);
    EXPECT_FLOAT_EQ(more[1].y, -5);
    EXPECT_FLOAT_EQ(more[2].x, 100);
    EXPECT_FLOAT_EQ(more[2].y, 2);

    // The third and fourth numbers are a width and height, not a far corner: "(1,2,3,4)" has w 3,
    // where a corner reading would give 3 - 1 = 2.
    String r("(1,2,3,4)(-1,-2,0.5,8)");
    Array<KespRect> rects;
    r.CParseArray(rects);
    ASSERT_EQ(rects.mSize, 2);
    EXPECT_FLOAT_EQ(rects[0].w, 3);
    EXPECT_FLOAT_EQ(rects[0].h, 4);
    EXPECT_FLOAT_EQ(rects[1].x, -1);
    EXPECT_FLOAT_EQ(rects[1].w, 0.5f);

    Array<KespPoint> none;
    String().CParseArray(none);
    String("no groups").CParseArray(none);
    EXPECT_EQ(none.mSize, 0);
}

// ---------------------------------------------------------------------------
// URL escaping
// ---------------------------------------------------------------------------

TEST(StringURL, EncodesEveryByteAsTheReferenceModel) {
    // Starts at 1 because the String is built from a C string, which a zero byte would end.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    String s(all.c_str());
    EXPECT_EQ(Bytes(s.GetURLEncode()), kURLEncodedBytes);
    // The round trip depends on "%" being escaped itself: a literal "%41" becomes "%2541" and
    // decodes to "%41" again, not to "A".
    EXPECT_EQ(Bytes(s.GetURLEncode().GetURLDecode()), all);  // and back
}

TEST(StringURL, EncodeDecodeTable) {
    struct Row {
        const char* text;
        const char* encoded;
    };
    // A space becomes %20, never "+", and a real plus becomes %2b; in "a%2bb" the last b is the
    // letter after the escape. Hex digits are written in lower case.
    const Row rows[] = {
        {"a b/c", "a%20b%2fc"},
        {"x=1&y=a+b", "x%3d1%26y%3da%2bb"},
        {"~user@host:80", "%7euser%40host%3a80"},
        {"(it's)*-._!", "(it's)*-._!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Bytes(String(r.text).GetURLEncode()), r.encoded);
        EXPECT_EQ(Bytes(String(r.encoded).GetURLDecode()), r.text);
    }
    // Encoding nothing returns the null-text String, whereas the in-place URLEncode leaves a
    // non-null empty one.
    EXPECT_TRUE(String("").GetURLEncode().IsNull());
    EXPECT_TRUE(String().GetURLEncode().IsNull());
}

TEST(StringURL, DecodeEdgeCases) {
    struct Row {
        const char* text;
        std::string decoded;
    };
    // An escape takes up to two bytes after "%" whatever they are, and builds its value from the
    // leading hex digits in either case. A minus is no digit: read as a sign, "%-1" would produce
    // the byte 255 instead of nothing.
    const Row rows[] = {
        {"%41%4a%4A", "AJJ"},
        {"%2F%2f", "//"},
        {"a+b", "a+b"},
        {"%4g!", std::string("\x04!")},  // the digits at the start; both bytes consumed
        {"%zz!", "!"},                   // no digit: nothing written
        {"%-1x", "x"},
        {"%00x", "x"},  // a zero byte is not written
        {"ab%4", std::string("ab\x04")},
        {"ab%", "ab"},  // a trailing escape stops at the end of the text
        {"%", ""},
        {"%%41", "1"},  // "%%4" gives nothing, then "1"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Bytes(String(r.text).GetURLDecode()), r.decoded);
    }
}

TEST(StringURL, InPlaceFormsGiveTheOneByteEmptyString) {
    String s("a b");
    s.URLEncode();
    EXPECT_EQ(Bytes(s), "a%20b");
    s.URLDecode();
    EXPECT_EQ(Bytes(s), "a b");
    // The only escape decodes to zero and is not written, so nothing is left, yet the result must
    // be non-null with length 0.
    String z("%00");
    z.URLDecode();
    EXPECT_FALSE(z.IsNull());
    EXPECT_EQ(z.mLength, 0);
    String n;
    n.URLEncode();
    EXPECT_FALSE(n.IsNull());
    EXPECT_EQ(n.mLength, 0);
}

// ---------------------------------------------------------------------------
// Cloud-key escaping
// ---------------------------------------------------------------------------

TEST(StringCloudKey, EncodeAndRestore) {
    struct Row {
        const char* text;
        char escape;
        const char* encoded;
    };
    // Each escape is the escape byte and exactly three decimal digits: "/" is 47, so "_047". The
    // fixed width keeps ".2" readable as "_046" followed by a literal 2. The escape byte is
    // encoded as well, "_" as "_095", or restoring could not tell it from a real escape. "\247" is
    // the byte 0xA7 in octal, which ends after three digits, while a hex escape would swallow the
    // 167 that follows.
    const Row rows[] = {
        {"a/b_c", '_', "a_047b_095c"},
        {"my level: v1.2", '_', "my_032level_058_032v1_0462"},
        {"plain", '_', "plain"},
        {"a!b/c", '!', "a!033b!047c"},
        {"a\xA7z", '\xA7', "a\247167z"},  // an escape byte above 127 keeps three digits
        {" /\\:*\"[];|=,.$&+?@<>#%{}^`", '_',
         "_032_047_092_058_042_034_091_093_059_124_061_044_046_036_038_043_063_064_060_062_035_037_123_125_094_096"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String s(r.text);
        s.CloudKeyEncode(r.escape);
        EXPECT_EQ(Bytes(s), r.encoded);
        // Restoring needs the same escape byte as encoding, since the encoded text does not record
        // which one was used.
        s.CloudKeyUnencode(r.escape);
        EXPECT_EQ(Bytes(s), r.text);
    }
}

TEST(StringCloudKey, UnencodeShortAndOddEscapes) {
    struct Row {
        const char* text;
        std::string decoded;
    };
    // Expected values with a zero byte are built with an explicit length, because the plain
    // constructor would stop at it. Here a zero is stored in the text, unlike in URL decoding,
    // which leaves it out.
    const Row rows[] = {
        {"a_65", "aA"},                      // fewer digits at the end of the text
        {"a_0659", "aA9"},                   // three digits at most
        {"a_x12b", std::string("a\0b", 3)},  // the three bytes read as 0
        {"ab_", std::string("ab\0", 3)},     // a trailing escape stops at the end
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        String s(r.text);
        s.CloudKeyUnencode('_');
        EXPECT_EQ(Bytes(s), r.decoded);
    }
}

TEST(StringCloudKey, UnsharesEvenWhenNothingChanges) {
    String s("plain");
    String copy(s);
    // "plain" has nothing to escape, yet s must end up with its own buffer. Both reference counts
    // are then 1, and copy keeps its text.
    s.CloudKeyEncode('_');
    EXPECT_NE(s.mData, copy.mData);
    EXPECT_EQ(s.RefCount(), 1);
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_EQ(Bytes(copy), "plain");

    // A null String stays null here, in contrast to URLEncode, which turns it into a non-null
    // empty one.
    String e;
    e.CloudKeyEncode('_');
    EXPECT_TRUE(e.IsNull());
}
