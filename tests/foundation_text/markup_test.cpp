/*
 * Checks how String reads markup with square and angle brackets: look-up by name, reading one
 * element, splitting the text of a tag, and stepping through tags and text. The element readers
 * and the steppers move mMarkupPos, so repeated calls walk through a text, while look-ups by name
 * start again from its beginning. Most checks are tables of input and expected output. Where
 * errors matter, the recording host shows which console line a failed read printed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_markup.h"
#include "tests/foundation_text/markup_test_host.h"
#include "tests/support/text_support.h"

namespace {

std::vector<std::string> MarkupTexts(Array<String>& array) {
    std::vector<std::string> out;
    for (int i = 0; i < array.mSize; ++i) out.push_back(Text(array[i]));
    return out;
}

// mHost comes before mScoped, which takes its address, so the host outlives the scope that uses
// it.
class MarkupTest : public ::testing::Test {
protected:
    TextTestHost mHost;
    ScopedHost mScoped{&mHost};
};

// ---------------------------------------------------------------------------
// Look-up by name

const char* const kRecord = "[ID]7[/ID][STATUS]live[/STATUS][STATUSREASON][/STATUSREASON]";

// An expected "" covers both an absent element and one with empty content, since the look-up
// result is compared by its text alone.
struct LookupCase {
    const char* text;
    const char* name;
    const char* expected;
};

TEST_F(MarkupTest, GetKespMLFindsOuterElementsByName) {
    // Names match whole and without regard to case: "status" finds STATUS, but "STAT" does not. A
    // broken element ends the search, so an unclosed STATUS yields nothing while the ID before it
    // is still found.
    const LookupCase cases[] = {
        {kRecord, "status", "live"},
        {kRecord, "ID", "7"},
        {kRecord, "Status", "live"},
        {kRecord, "SIZE", ""},
        {kRecord, "STATUSREASON", ""},
        {kRecord, "STAT", ""},
        // A nested element is part of its parent and never matched itself.
        {"[a][b]1[/b][/a][b]2[/b]", "b", "2"},
        {"[a][b]1[/b][/a]", "b", ""},
        // Elements read before a broken one are still found.
        {"[ID]7[/ID][STATUS]live", "id", "7"},
        {"[ID]7[/ID][STATUS]live", "status", ""},
        {"", "a", ""},
        {"plain text", "a", ""},
        // A nameless element answers to the empty name.
        {"[]x[/]", "", "x"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(Text(s.GetKespML(c.name)), c.expected) << c.text << " / " << c.name;
    }
}

// ID stands before STATUS in the record, so finding it second shows that the look-up does not go
// on from where the last one stopped. The position of 1000 lies past the end and must be ignored
// too.
TEST_F(MarkupTest, LookupsStartFromTheBeginningEveryTime) {
    String s(kRecord);
    EXPECT_EQ(Text(s.GetKespML("STATUS")), "live");
    EXPECT_EQ(Text(s.GetKespML("ID")), "7");
    s.mMarkupPos = 1000;
    EXPECT_EQ(Text(s.GetKespML("ID")), "7");
}

TEST_F(MarkupTest, GetXMLFindsOuterElementsByName) {
    // A self-closing element is matched by name but has empty content, and a wrong closing tag
    // makes its element unreadable.
    const LookupCase cases[] = {
        {"<r><n>1</n></r><n>2</n>", "N", "2"}, {"<a x=1>one</a><b>two</b>", "b", "two"},
        {"<a>one</a><b>two</x>", "b", ""},     {"<a/><b>two</b>", "a", ""},
        {"<a/><b>two</b>", "B", "two"},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(Text(s.GetXML(c.name)), c.expected) << c.text << " / " << c.name;
    }
}

// ---------------------------------------------------------------------------
// Square-bracket elements

struct ElementCase {
    // A std::string, because one case has a NUL byte inside the markup.
    std::string text;
    bool ok;
    const char* name;
    const char* content;
    const char* message;  // console line, or null for none
};

using ElementParser = bool (String::*)(String&, String&, Array<String>*);

// Runs one element reader over each case: result, name, content and the
// console line it printed (if any).
template <size_t N>
void CheckElements(TextTestHost& host, const ElementCase (&cases)[N], ElementParser parse) {
    for (const auto& c : cases) {
        // Lines from the case before would otherwise be counted against this one.
        host.mLines.clear();
        String s = Make(c.text);
        // The "old" values show that a failed read empties both outputs instead of leaving them as
        // they were.
        String name("old"), content("old");
        EXPECT_EQ((s.*parse)(name, content, nullptr), c.ok) << c.text;
        EXPECT_EQ(Text(name), c.name) << c.text;
        EXPECT_EQ(Text(content), c.content) << c.text;
        if (c.message) {
            // The assertion guards the access to the first line; when it fails it leaves this
            // function, so the remaining cases of the table do not run.
            ASSERT_EQ(host.mLines.size(), 1u) << c.text;
            EXPECT_EQ(host.mLines[0], c.message);
        } else {
            EXPECT_TRUE(host.mLines.empty()) << c.text;
        }
    }
}

TEST_F(MarkupTest, ParseKespMLReadsOneElement) {
    // Nested elements count towards the closing tag when they have the same name. In
    // "[a][a]x[/a][/a]" the first closing tag ends the inner element and the second the outer one,
    // while the unclosed "[ab]" in "[a][ab]y[/a]" is plain content. An opening tag that is itself
    // cut off fails without a console line. In the last case the NUL ends the text, so the closing
    // tag behind it is not seen.
    const ElementCase cases[] = {
        {"[a]x[/a]", true, "a", "x", nullptr},
        {"[a][a]x[/a][/a]", true, "a", "[a]x[/a]", nullptr},
        {"[a][b]x[/b][/a]", true, "a", "[b]x[/b]", nullptr},
        {"[a][a x=1]y[/a][/a]", true, "a", "[a x=1]y[/a]", nullptr},
        {"[a][ab]y[/a]", true, "a", "[ab]y", nullptr},
        {"[a]x[/ab]y[/a]", true, "a", "x[/ab]y", nullptr},
        {"[A]x[/a]", true, "A", "x", nullptr},
        {"text [a size=3]x[/a]", true, "a", "x", nullptr},
        // Leading line breaks and every CR go; trailing bytes 0..31 are trimmed.
        {"[a]\n\r\nx\n\n[/a]", true, "a", "x", nullptr},
        {"[a]x\r\ny\r\n[/a]", true, "a", "x\ny", nullptr},
        {"[a]  x [/a]", true, "a", "  x ", nullptr},
        {"[a]x\t\x01\x1f[/a]", true, "a", "x", nullptr},
        {"[a]x\xC3\xA9[/a]", true, "a", "x\xC3\xA9", nullptr},
        {"[a][/a]", true, "a", "", nullptr},
        {"[br/]", true, "br", "", nullptr},
        {"[br /]tail", true, "br", "", nullptr},
        // Unbalanced or cut-off markup.
        {"[a]x", false, "", "", "PARSEKESPML Error: End tag (a) not found."},
        {"[a][a]x[/a]", false, "", "", "PARSEKESPML Error: End tag (a) not found."},
        {"[a]x[/a", false, "", "", "PARSEKESPML Error: End tag (a) not found."},
        {"[a]x[/", false, "", "", "PARSEKESPML Error: End tag (a) not found."},
        {"[a]x[", false, "", "", "PARSEKESPML Error: End tag (a) not found."},
        {"[abc", false, "", "", nullptr},
        {"no tags", false, "", "", nullptr},
        {"", false, "", "", nullptr},
        {std::string("[a]x\0[/a]", 9), false, "", "", "PARSEKESPML Error: End tag (a) not found."},
    };
    CheckElements(mHost, cases, &String::ParseKespML);
}

TEST_F(MarkupTest, ParseKespMLWalksElementsAndStopsAtTheClosingBracket) {
    String s("[a]1[/a] [b/] [c k=v]3[/c]");
    String name, content;
    ASSERT_TRUE(s.ParseKespML(name, content));
    EXPECT_EQ(Text(name), "a");
    EXPECT_EQ(Text(content), "1");
    // The next call starts on this bracket and searches onward for an opening one, which also
    // skips the blank between elements.
    EXPECT_EQ(s.mMarkupPos, 7);  // the ']' of "[/a]"
    ASSERT_TRUE(s.ParseKespML(name, content));
    EXPECT_EQ(Text(name), "b");
    EXPECT_TRUE(content.IsNull());
    ASSERT_TRUE(s.ParseKespML(name, content));
    EXPECT_EQ(Text(name), "c");
    EXPECT_EQ(Text(content), "3");
    // With no element left the read fails, and the name and content of the last element are
    // cleared.
    EXPECT_FALSE(s.ParseKespML(name, content));
    EXPECT_TRUE(name.IsNull());
    EXPECT_TRUE(content.IsNull());
}

TEST_F(MarkupTest, ParseKespMLGathersAttributesOnlyIntoAGivenArray) {
    String s("[img src='a b.png' w=3/]");
    String name, content;
    Array<String> attributes;
    // The old entry must be gone after the read, which shows that the array is emptied before
    // attributes are added.
    attributes.Add(String("stale"));
    EXPECT_TRUE(s.ParseKespML(name, content, &attributes));
    EXPECT_EQ(Text(name), "img");
    EXPECT_EQ(MarkupTexts(attributes), (std::vector<std::string>{"src='a b.png'", "w=3"}));

    // The first read left the position at the end of the element, so it has to be rewound before
    // the same text can be read again.
    s.mMarkupPos = 0;
    EXPECT_TRUE(s.ParseKespML(name, content));
    EXPECT_EQ(Text(name), "img");

    // A failed read still empties the array.
    String none("nothing here");
    EXPECT_FALSE(none.ParseKespML(name, content, &attributes));
    EXPECT_EQ(attributes.mSize, 0);
}

TEST_F(MarkupTest, AMarkupPositionOutsideTheTextIsSafe) {
    String s("[a]x[/a]");
    String name, content;
    // A negative position reads from the start, and one past the end finds no element.
    s.mMarkupPos = -5;
    EXPECT_TRUE(s.ParseKespML(name, content));
    EXPECT_EQ(Text(content), "x");
    s.mMarkupPos = 1 << 30;
    EXPECT_FALSE(s.ParseKespML(name, content));
    String empty;
    EXPECT_FALSE(empty.ParseXML(name, content));
    // Reading a null text must not give it a buffer.
    EXPECT_TRUE(empty.IsNull());
}

// ---------------------------------------------------------------------------
// Tag text

struct TagCase {
    const char* text;
    // The expected return value: whether the tag text ends in a slash and so needs no closing tag.
    bool closes;
    const char* name;
    std::vector<std::string> attributes;
};

TEST(MarkupTag, ParseXMLTagSplitsNameAndAttributes) {
    // Quotes keep their blanks, so 'a b.png' stays inside one attribute, and the quotes stay in
    // the result. The closing slash belongs to neither name nor attribute: "w=3/" gives "w=3". In
    // "a b/ c" the slash is not the last character, so the tag does not close itself.
    const TagCase cases[] = {
        {"img src='a b.png' w=3/", true, "img", {"src='a b.png'", "w=3"}},
        {"  p title=\"x y\" id=1  ", false, "p", {"title=\"x y\"", "id=1"}},
        {"br/", true, "br", {}},
        {"br /", true, "br", {}},
        {"a b/ c", false, "a", {"b", "c"}},
        // Two blanks in a row end the attributes.
        {"a  b", false, "a", {}},
        {"a '", false, "a", {"'"}},
        {"/", true, "", {}},
        {"", false, "", {}},
    };
    for (const auto& c : cases) {
        String tag(c.text);
        String name("old");
        Array<String> attributes;
        EXPECT_EQ(tag.ParseXMLTag(name, &attributes), c.closes) << c.text;
        EXPECT_EQ(Text(name), c.name) << c.text;
        EXPECT_EQ(MarkupTexts(attributes), c.attributes) << c.text;
        // A second String gives ParseKespMLTag the unread text, and both tag readers must agree on
        // name and result.
        String again(c.text);
        EXPECT_EQ(again.ParseKespMLTag(name), c.closes) << c.text;
        EXPECT_EQ(Text(name), c.name) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Angle-bracket elements

TEST_F(MarkupTest, ParseXMLReadsOneElement) {
    // Unlike the square-bracket reader, this one counts nested tags of any name. In "<a><b>x</a>"
    // the closing tag is used up by the open b, so a is left without an end. "<a>x</b>" comes back
    // to the outer level with the wrong name and is reported as too many closing tags, and so is a
    // closing tag that is cut off.
    const ElementCase cases[] = {
        {"<a>x</a>", true, "a", "x", nullptr},
        {"<a><b>x</b></a>", true, "a", "<b>x</b>", nullptr},
        {"<a><a>x</a></a>", true, "a", "<a>x</a>", nullptr},
        {"<A x='1'>\r\n y\n</a>", true, "A", " y", nullptr},
        {"<a/>", true, "a", "", nullptr},
        // A self-closing tag inside needs no closing tag of its own.
        {"<a><b/></a>", true, "a", "<b/>", nullptr},
        {"<a>x<br />y<i>z</i></a>", true, "a", "x<br />y<i>z</i>", nullptr},
        {"<a>x</b>", false, "", "", "PARSEXML Error: Too many closing tags found."},
        {"<a>x</ab>", false, "", "", "PARSEXML Error: Too many closing tags found."},
        {"<a>x</a", false, "", "", "PARSEXML Error: Too many closing tags found."},
        {"<a>x</", false, "", "", "PARSEXML Error: Too many closing tags found."},
        {"<a>x", false, "", "", "PARSEXML Error: End tag (a) not found."},
        {"<a><b>x</a>", false, "", "", "PARSEXML Error: End tag (a) not found."},
        {"<a>x<", false, "", "", "PARSEXML Error: End tag (a) not found."},
        {"<a", false, "", "", nullptr},
    };
    CheckElements(mHost, cases, &String::ParseXML);
}

TEST_F(MarkupTest, TokenizeXMLAppendsPairsUntilAnElementFails) {
    Array<StringString> out;
    // An entry that is already there must stay in front, since pairs are appended.
    out.Add(StringString(String("kept"), String("1")));
    String s("<a>1</a> <b x=2>two</b><c/><d>4");
    s.TokenizeXML(out);
    // The unclosed d ends the loop and adds no pair, which leaves the old entry plus a, b and c.
    // The assertion also guards the indexing below.
    ASSERT_EQ(out.mSize, 4);
    const char* expected[][2] = {{"kept", "1"}, {"a", "1"}, {"b", "two"}, {"c", ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(out[i][0]), expected[i][0]);
        EXPECT_EQ(Text(out[i][1]), expected[i][1]);
        EXPECT_EQ(Text(out[i][2]), expected[i][0]);  // even indexes: the first
    }
    EXPECT_EQ(mHost.mLines, (std::vector<std::string>{"PARSEXML Error: End tag (d) not found."}));
}

// ---------------------------------------------------------------------------
// Stepping

struct StepCase {
    std::string text;
    std::vector<std::string> pieces;
};

// Collects pieces until a step returns false. The guard ends the loop after 1000 rounds, so a step
// that does not advance fails the comparison instead of hanging the test.
std::vector<std::string> StepAll(String& s, bool xml) {
    std::vector<std::string> pieces;
    String out;
    s.mMarkupPos = 0;
    for (int guard = 0; guard < 1000 && (xml ? s.StepXML(out) : s.StepKespML(out)); ++guard)
        pieces.push_back(Text(out));
    return pieces;
}

TEST(MarkupStep, StepXMLCutsTagsAndTextWithCommentsRemoved) {
    // A comment is cut out without ending the piece around it, so "ab" and "d" come back as "abd",
    // and a tag can have one inside as well. An unclosed comment swallows the rest. A text that
    // holds just a comment yields one empty piece, because there was still something to read when
    // the step began; an empty text yields none. One dash after the bracket makes a tag, not a
    // comment.
    const StepCase cases[] = {
        {"ab<--c-->d<e>f", {"abd", "<e>", "f"}},
        {"<a x=1>text</a>", {"<a x=1>", "text", "</a>"}},
        {"<e<--x-->f>g", {"<ef>", "g"}},
        {"<--a--><--b-->c", {"c"}},
        {"x<--a--><b>", {"x", "<b>"}},
        {"<-->q", {"q"}},
        {"a<--b", {"a"}},
        {"<--x-->", {""}},
        {"<ab", {"<ab"}},
        {"a<-b>", {"a", "<-b>"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        EXPECT_EQ(StepAll(s, true), c.pieces) << c.text;
    }
}

TEST(MarkupStep, StepKespMLUsesSquareBracketsAndComments) {
    // Angle brackets mean nothing here, so "<x>" and "<--c-->" come back as ordinary text.
    const StepCase cases[] = {
        {"ab[--c--]d[e]f", {"abd", "[e]", "f"}},
        {"[b]bold[/b]<x>", {"[b]", "bold", "[/b]", "<x>"}},
        {"ab<--c-->d", {"ab<--c-->d"}},
        {"a[--b", {"a"}},
    };
    for (const auto& c : cases) {
        String s = Make(c.text);
        EXPECT_EQ(StepAll(s, false), c.pieces) << c.text;
    }
}

TEST(MarkupStep, StepCharSkipsACommentAtThePosition) {
    String s("<--x-->yz<--w");
    EXPECT_EQ(s.StepXMLChar(), 'y');
    EXPECT_EQ(s.StepXMLChar(), 'z');
    EXPECT_EQ(s.StepXMLChar(), 0);  // the comment runs to the end
    // At the end the position rests on the terminator, so further calls keep returning 0.
    EXPECT_EQ(s.mMarkupPos, s.TerminatedLength());
    EXPECT_EQ(s.StepXMLChar(), 0);

    // The comment takes seven characters, and the bracket after it is returned as an ordinary
    // character.
    String k("[--x--][a");
    EXPECT_EQ(k.StepKespMLChar(), '[');
    EXPECT_EQ(k.StepKespMLChar(), 'a');
    EXPECT_EQ(k.StepKespMLChar(), 0);

    String empty;
    EXPECT_EQ(empty.StepXMLChar(), 0);
    // Stepping through a null text must not allocate one.
    EXPECT_TRUE(empty.IsNull());
}

}  // namespace
