/*
 * Exercises the String methods that take code-like text apart: named brace blocks, comment and
 * blank removal, separated tokens and name=value parameters. Most tests run a table of inputs
 * through one method and compare the result as plain text. The block reader keeps its position in
 * the string's own cursor, so GetCodeBlock has to come before GetNextCodeBlock. GetCodeBlocks adds
 * to the array it is given, while the tokenizers replace what was there.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/kesp_codeblock.h"
#include "tests/support/text_support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Blocks(const std::string& text) {
    String s = Make(text);
    Array<StringString> out;
    s.GetCodeBlocks(out);
    Pairs pairs;
    for (int i = 0; i < out.mSize; ++i) pairs.emplace_back(Text(out[i][0]), Text(out[i][1]));
    return pairs;
}

// ---------------------------------------------------------------------------
// Blocks

struct BlockCase {
    std::string text;
    Pairs blocks;
};

TEST(CodeBlock, GetCodeBlocksReadsNamedBlocksInOrder) {
    // A name runs from the last ';' or '}' to the brace and is then cleaned. It needs at least one
    // raw character: "a; { b }" has a blank there and gives an empty name, while "a;{ b }" has
    // nothing and ends the reading. Braces in quotes count as braces, which is why the body of s
    // is a lone quote mark.
    const BlockCase cases[] = {
        {"vertex { a; { b; } } pixel { c; }", {{"vertex", "a; { b; }"}, {"pixel", "c;"}}},
        {"x = 1; main ( ) {\n y = 2; // note\nz = 3;\n}", {{"main ( )", "y = 2; z = 3;"}}},
        {"a; { b }", {{"", "b"}}},
        {"\tmy\t\tname  \x01{ x\t\ty \xC3\xA9 }", {{"my name", "x y"}}},
        {"s { \"}\" } t { u }", {{"s", "\""}, {"t", "u"}}},
        // The name would be empty, or the braces never close.
        {"{ a }", {}},
        {"a;{ b }", {}},
        {"x { a }{ b }", {{"x", "a"}}},
        {"x { a } { b }", {{"x", "a"}, {"", "b"}}},
        {"f { a", {}},
        {"no braces", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Blocks(c.text), c.blocks) << c.text;
}

TEST(CodeBlock, GetNextCodeBlockContinuesAfterTheClosingBrace) {
    String s("vertex { a; { b; } } pixel { c; }");
    String name, body;
    ASSERT_TRUE(s.GetCodeBlock(name, body));
    EXPECT_EQ(Text(name), "vertex");
    // "vertex { a; { b; } }" is 20 characters long, so its last brace is at index 19 and the
    // cursor at 20.
    EXPECT_EQ(s.mCursor - s.mData, 20);  // just after the block's '}'
    ASSERT_TRUE(s.GetNextCodeBlock(name, body));
    EXPECT_EQ(Text(name), "pixel");
    EXPECT_EQ(Text(body), "c;");
    // A failed read must clear both outputs, not leave "pixel" and "c;" in them.
    EXPECT_FALSE(s.GetNextCodeBlock(name, body));
    EXPECT_TRUE(name.IsNull());
    EXPECT_TRUE(body.IsNull());

    // GetCodeBlock always starts over.
    ASSERT_TRUE(s.GetCodeBlock(name, body));
    EXPECT_EQ(Text(name), "vertex");
}

TEST(CodeBlock, GetNextCodeBlockNeedsAStartedCursor) {
    String s("a { b }");
    String name, body;
    // The text holds a whole block, but no GetCodeBlock has set the cursor yet, so the call must
    // fail.
    EXPECT_FALSE(s.GetNextCodeBlock(name, body));
    String null;
    EXPECT_FALSE(null.GetCodeBlock(name, body));
}

TEST(CodeBlock, GetCodeBlocksAppendsAndCountsEarlierPairs) {
    Array<StringString> out;
    String none("{ a }");
    EXPECT_FALSE(none.GetCodeBlocks(out));
    out.Add(StringString(String("old"), String("pair")));
    // The result tells whether the array holds anything, not whether this call found a block: the
    // same text gave false above, when the array was empty.
    EXPECT_TRUE(none.GetCodeBlocks(out));
    String two("a { 1 } b { 2 }");
    EXPECT_TRUE(two.GetCodeBlocks(out));
    ASSERT_EQ(out.mSize, 3);
    EXPECT_EQ(Text(out[0][0]), "old");
    EXPECT_EQ(Text(out[2][0]), "b");
    EXPECT_EQ(Text(out[2][1]), "2");
}

struct ByNameCase {
    const char* text;
    const char* name;
    const char* expected;
};

TEST(CodeBlock, GetCodeBlockByNameTakesTheFirstOccurrence) {
    // The name is matched without regard to case and also inside a longer word, as "domain" shows.
    // Only blanks may stand between it and the brace; in "main = 2; main {x}" the first match
    // fails and the second isn't tried. The body comes back untrimmed.
    const ByNameCase cases[] = {
        {"MAIN {abc}", "main", "abc"},
        {"main {x}", "main", "x"},
        {"main = 2; main {x}", "main", ""},
        {"main\t\r\n { {a} b }", "main", " {a} b "},
        {"domain {x}", "main", "x"},
        {"main {}", "main", ""},
        {"main {x", "main", ""},
        {"main", "main", ""},
        {"other {x}", "main", ""},
        {"main {x}", "", ""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(Text(s.GetCodeBlockByName(c.name)), c.expected) << c.text << " / " << c.name;
    }
}

// ---------------------------------------------------------------------------
// Cleaning

struct EditCase {
    std::string text;
    std::string expected;
};

TEST(CodeClean, RemoveCodeCommentsCutsToTheLineEnd) {
    // The line end stays, "\r\n" included. Quotes give no protection: a "//" inside a string is
    // cut like a comment.
    const EditCase cases[] = {
        {"a // b\nc", "a \nc"},
        {"a//b\r\nc", "a\r\nc"},
        {"a // x // y\nb//", "a \nb"},
        {"s = \"//x\";\ny", "s = \"\ny"},
        {"//", ""},
        {"a/b", "a/b"},
        {"a/", "a/"},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        s.RemoveCodeComments();
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
    // Text without "//" keeps its buffer.
    String s("a/b");
    const char* before = s.mData;
    s.RemoveCodeComments();
    EXPECT_EQ(s.mData, before);
}

TEST(CodeClean, RemoveExtraSpacesTrimsAndCollapsesRepeats) {
    // Only repeats of the same blank collapse. In "  a  \t\tb  " the two spaces become one and the
    // two tabs become one, which leaves "a \tb"; a space next to a tab stays, and so do doubled
    // letters.
    const EditCase cases[] = {
        {"  a  \t\tb  ", "a \tb"},
        {"a \t b", "a \t b"},
        {"a\n\n\nb", "a\nb"},
        {"aabb", "aabb"},
        // Bytes of 128 and above count as below 33.
        {"x\xAA\xAAy", "x\xAAy"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        s.RemoveExtraSpaces();
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Token lists

struct TokenCase {
    std::string text;
    char separator;
    std::vector<std::string> tokens;
};

std::vector<std::string> Texts(Array<String>& array) {
    std::vector<std::string> out;
    for (int i = 0; i < array.mSize; ++i) out.push_back(Text(array[i]));
    return out;
}

TEST(CodeTokens, TokenizeStopsAtTheFirstEmptyToken) {
    // Quotes mean nothing here and blanks are kept. A leading separator makes the first token
    // empty, so ",a" gives no tokens.
    const TokenCase cases[] = {
        {"a,b,,c", ',', {"a", "b"}},
        {"a, b ,c", ',', {"a", " b ", "c"}},
        {"a,b,", ',', {"a", "b"}},
        {",a", ',', {}},
        {"'a,b',c", ',', {"'a", "b'", "c"}},
        {"abc", ',', {"abc"}},
        {"", ',', {}},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        Array<String> out;
        // This entry must be gone afterwards, even when the text yields no tokens.
        out.Add(String("stale"));
        s.Tokenize(c.separator, out);
        EXPECT_EQ(Texts(out), c.tokens) << c.text;
    }
}

TEST(CodeTokens, TokenizeCodeKeepsQuotedSeparatorsAndCleansTokens) {
    // Parentheses don't hold a token together, so "f(1" is split off. The token "b  c" keeps two
    // blanks because its two spaces and two tabs each collapse to one, and the tab then becomes a
    // space.
    const TokenCase cases[] = {
        {"f(1, 'x,y'), g", ',', {"f(1", "'x,y')", "g"}},
        {"\"a;b\";c", ';', {"\"a;b\"", "c"}},
        {"'a\"b',c", ',', {"'a\"b'", "c"}},
        {"a,\t b  \t\tc ,d", ',', {"a", "b  c", "d"}},
        // A token of blanks becomes empty and is kept; an unclosed quote runs on.
        {"a, ,b", ',', {"a", "", "b"}},
        {"a,'b,c", ',', {"a", "'b,c"}},
        {"x\xC3\xA9y", ',', {"xy"}},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        Array<String> out;
        out.Add(String("stale"));
        s.TokenizeCode(c.separator, out);
        EXPECT_EQ(Texts(out), c.tokens) << c.text;
    }
}

struct ParamCase {
    const char* text;
    const char* name;
    char separator;
    const char* expected;
};

TEST(CodeTokens, GetParamFindsTheNamedValue) {
    // Names match without regard to case, and the value starts after the first '=', so "a=1=2"
    // gives "1=2". In "a=1,,b=2" the empty token ends the search before b is reached.
    const ParamCase cases[] = {
        {"w=3;size=5;h", "Size", ';', "5"}, {"w=3;size=5;h", "h", ';', ""}, {"w=3;size=5;h", "q", ';', ""},
        {"w=3;size=5;h", "w", ';', "3"},    {"a=1=2,b=", "a", ',', "1=2"},  {"a=1=2,b=", "b", ',', ""},
        {"a=1,,b=2", "b", ',', ""},         {"=x", "", ',', "x"},           {"", "a", ',', ""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(Text(s.GetParam(c.name, c.separator)), c.expected) << c.text << " / " << c.name;
    }
}

}  // namespace
