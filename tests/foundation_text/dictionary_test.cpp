/*
 * Checks Dictionary from loading to look-up. Load fills mWords with upper-case words and mIndex
 * with position ranges keyed by a word's first two characters, and both forms of Exists are then
 * asked for words that are and are not there. The fixture tests begin with one word file already
 * loaded, while the others put file text into a TextTestHost and load it by its path. The host has
 * to be in place before Load runs, since it serves the file and records the console line that
 * reports a failed load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_dictionary.h"
#include "tests/foundation_text/markup_test_host.h"

namespace {

// apple, Apricot, x, banana
const std::string kFixture = std::string(ZTP_FIXTURES_DIR) + "/text/dictionary_words.txt";

// Keeps the stored order, because the positions in mIndex refer to it and the tests compare order
// as well as content.
std::vector<std::string> Words(const Dictionary& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.mWords.mCount; ++i) out.push_back(d.mWords[i]->c());
    return out;
}

// Member order matters: mScoped takes the address of mHost, so the host is built first and
// destroyed last.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { mDictionary.Load(kFixture.c_str()); }

    TextTestHost mHost;
    ScopedHost mScoped{&mHost};
    Dictionary mDictionary;
};

TEST_F(DictionaryTest, LoadKeepsWordsOfTwoOrMoreInUpperCase) {
    EXPECT_TRUE(mDictionary.mLoaded);
    // Four words are in the file, but "x" has a single letter and is dropped.
    EXPECT_EQ(Words(mDictionary), (std::vector<std::string>{"APPLE", "APRICOT", "BANANA"}));
    EXPECT_TRUE(mHost.mLines.empty());
}

TEST_F(DictionaryTest, IndexSpansTheLoadedCharactersAndIsLocked) {
    EXPECT_EQ(mDictionary.mFirstBase, 'A' - 1);
    EXPECT_EQ(mDictionary.mSecondBase, 'A' - 1);
    // The bases lie one below the lowest character seen. First letters A to B give 'B' - 'A' + 2 =
    // 3 slots, with A at 1 and B at 2; second letters A to P give 17 slots in each row.
    ASSERT_EQ(mDictionary.mIndex.mSize, 'B' - 'A' + 2);
    EXPECT_TRUE(mDictionary.mIndex.mFlags & kArrayLocked);
    for (int r = 0; r < mDictionary.mIndex.mSize; ++r) {
        EXPECT_EQ(mDictionary.mIndex[r].mSize, 'P' - 'A' + 2);
        EXPECT_TRUE(mDictionary.mIndex[r].mFlags & kArrayLocked);
    }
    // An entry holds the first and last word position for its pair of letters, both inclusive.
    // APPLE at 0 and APRICOT at 1 share the pair AP, so the entry is (0, 1).
    const IPoint ap = mDictionary.mIndex['A' - mDictionary.mFirstBase]['P' - mDictionary.mSecondBase];
    EXPECT_EQ(ap.x, 0);
    EXPECT_EQ(ap.y, 1);
    const IPoint ba = mDictionary.mIndex['B' - mDictionary.mFirstBase]['A' - mDictionary.mSecondBase];
    EXPECT_EQ(ba.x, 2);
    EXPECT_EQ(ba.y, 2);
    // No loaded word begins with BB, although the pair lies inside the index, and -1 in both
    // halves marks such an empty entry.
    const IPoint empty = mDictionary.mIndex['B' - mDictionary.mFirstBase]['B' - mDictionary.mSecondBase];
    EXPECT_EQ(empty.x, -1);
    EXPECT_EQ(empty.y, -1);
}

struct WordCase {
    const char* word;
    bool found;
};

TEST_F(DictionaryTest, ExistsMatchesWholeWordsIgnoringCase) {
    // A shared prefix is not enough, and a trailing blank counts as part of the word. Cases such
    // as "1apple", "~~" and the high bytes lie outside the indexed characters and must be turned
    // away before the index is read.
    const WordCase cases[] = {
        {"apricot", true}, {"APPLE", true},     {"Banana", true}, {"app", false},     {"apples", false},
        {"x", false},      {"", false},         {"ap", false},    {"1apple", false},  {"a1", false},
        {"~~", false},     {"\xC3\xA9", false}, {"zz", false},    {"banana ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mDictionary.Exists(String(c.word)), c.found) << c.word;
    EXPECT_FALSE(mDictionary.Exists(String()));
}

// The stored words are upper case, so an exact comparison can match nothing but upper-case input.
TEST_F(DictionaryTest, ACaseSensitiveWordIsFoundOnlyInUpperCase) {
    String lower("apple");
    lower.mCaseSensitive = true;
    EXPECT_FALSE(mDictionary.Exists(lower));
    String upper("APPLE");
    upper.mCaseSensitive = true;
    EXPECT_TRUE(mDictionary.Exists(upper));
}

// A length of -1 asks for a word at the start of the text. The result is the length of the word
// found, or 0 for none.
struct PrefixCase {
    const char* text;
    int length;
    int expected;
};

TEST_F(DictionaryTest, ExistsWithALengthFindsWordsAtTheStartOfText) {
    // A length of 0 or more must be the length of the whole word: "APPLEs" gives 5 with length 5,
    // but 0 with length 6. With -1 the same kind of text matches by its beginning, so "applesauce"
    // gives 5.
    const PrefixCase cases[] = {
        {"applesauce", -1, 5}, {"ap", -1, 0},    {"Apricots!", -1, 7}, {"banana", -1, 6},
        {"bananas", -1, 6},    {"a", -1, 0},     {"", -1, 0},          {"9apple", -1, 0},
        {"APPLEs", 5, 5},      {"APPLEs", 6, 0}, {"apricot", 7, 7},    {"apricot", 5, 0},
        {"ap", 5, 0},          {"apple", 1, 0},  {"apple", 0, 0},      {"apple", -2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mDictionary.Exists(c.text, c.length), c.expected) << c.text << " / " << c.length;
    EXPECT_EQ(mDictionary.Exists(nullptr, -1), 0);
}

TEST_F(DictionaryTest, ALengthBelowTwoReadsNoByteOfText) {
    // One byte with no terminator after it: nothing past it may be read.
    std::vector<char> one{'a'};
    // Words have at least two characters, so these lengths can be answered without looking at the
    // text.
    EXPECT_EQ(mDictionary.Exists(one.data(), 1), 0);
    EXPECT_EQ(mDictionary.Exists(one.data(), 0), 0);
}

TEST(Dictionary, NeverLoadedFindsNothing) {
    Dictionary d;
    EXPECT_FALSE(d.mLoaded);
    EXPECT_EQ(d.mWords.mCount, 0);
    EXPECT_EQ(d.mIndex.mSize, 0);
    EXPECT_FALSE(d.Exists(String("apple")));
    EXPECT_EQ(d.Exists("apple", -1), 0);
}

TEST(Dictionary, AFileWithoutWordsIsReportedAndFindsNothing) {
    TextTestHost host;
    ScopedHost scoped(&host);
    // Each line is empty or one letter long, so no word remains and the outcome is the same as for
    // a missing file.
    host.mFiles["data://short.txt"] = "a\nb\n\n";
    for (const char* file : {"data://missing-words.txt", "data://short.txt"}) {
        host.mLines.clear();
        Dictionary d;
        d.Load(file);
        // The flag tells that Load has run, not that it found words.
        EXPECT_TRUE(d.mLoaded);
        EXPECT_EQ(d.mIndex.mSize, 0);
        EXPECT_FALSE(d.Exists(String("ab")));
        EXPECT_EQ(d.Exists("ab", -1), 0);
        ASSERT_EQ(host.mLines.size(), 1u);
        EXPECT_EQ(host.mLines[0], std::string("!!!! Failed to load dictionary [") + file + "]");
    }
}

struct LinesCase {
    // A std::string, because one case has a NUL byte inside the file.
    std::string file;
    std::vector<std::string> words;
};

TEST(Dictionary, WordsAreTheTextLinesOfTheFile) {
    // Control bytes before a line are skipped but blanks are kept, so a tab, 0x01 and two blanks
    // before "xy" give "  XY". Empty lines and one-letter lines add no word.
    const LinesCase cases[] = {
        {"ab\r\ncd\r\n\r\n\r\nef", {"AB", "CD", "EF"}},
        {"ab\ncd", {"AB", "CD"}},
        {"\t\x01  xy\n", {"  XY"}},
        {"a\nbc", {"BC"}},
        // A line is cut at a NUL byte.
        {std::string("ab\0cd\nef", 8), {"AB", "EF"}},
        // Bytes of 128 and above do not begin a line.
        {"\xC3\xA9le\nok", {"LE", "OK"}},
        // Every LF ends a line, whatever byte comes before it.
        {"ab\x01\ncd", {"AB\x01", "CD"}},
        {"ab\xC3\xA9\ncd", {"AB\xC3\xA9", "CD"}},
        {"", {}},
    };
    TextTestHost host;
    ScopedHost scoped(&host);
    for (const auto& c : cases) {
        host.mFiles["data://lines.txt"] = c.file;
        Dictionary d;
        d.Load("data://lines.txt");
        EXPECT_EQ(Words(d), c.words);
    }
}

TEST(Dictionary, AnUnsortedFileStillFindsEveryWord) {
    TextTestHost host;
    ScopedHost scoped(&host);
    host.mFiles["data://w.txt"] = "apple\nbanana\napricot\nbanana\n";
    Dictionary d;
    d.Load("data://w.txt");
    const IPoint ap = d.mIndex['A' - d.mFirstBase]['P' - d.mSecondBase];
    EXPECT_EQ(ap.x, 0);
    // APPLE is at 0, BANANA at 1 and APRICOT at 2, so the range for AP is 0 to 2 and takes in
    // BANANA. A look-up therefore has to compare the words inside its range.
    EXPECT_EQ(ap.y, 2);
    EXPECT_TRUE(d.Exists(String("apricot")));
    EXPECT_TRUE(d.Exists(String("banana")));
    EXPECT_EQ(d.Exists("apricots", -1), 7);
}

TEST(Dictionary, WordsOfHighBytesIndexAsSignedCharacters) {
    TextTestHost host;
    ScopedHost scoped(&host);
    // The leading blank is needed because a high byte cannot begin a line; it makes 0xC3 the
    // second character of the word.
    host.mFiles["data://w.txt"] = " \xC3\xA9t\xC3\xA9s\nzz\n";
    Dictionary d;
    d.Load("data://w.txt");
    // As a signed character 0xC3 is -61, which puts the base at -62. Unsigned indexing would look
    // in a different slot.
    EXPECT_EQ(d.mSecondBase, static_cast<signed char>('\xC3') - 1);
    EXPECT_TRUE(d.Exists(String(" \xC3\xA9t\xC3\xA9s")));
    EXPECT_EQ(d.Exists(" \xC3\xA9t\xC3\xA9s!", -1), 7);
    EXPECT_TRUE(d.Exists(String("ZZ")));
    EXPECT_FALSE(d.Exists(String(" \xC3\xA8")));
}

// The new words widen the index: '0' lies below the old lowest first letter and 'Z' above the old
// highest. The earlier words must still be found afterwards.
TEST_F(DictionaryTest, ASecondLoadAddsItsWordsToTheIndex) {
    mHost.mFiles["data://more.txt"] = "zebra\n0day\n";
    mDictionary.Load("data://more.txt");
    EXPECT_EQ(Words(mDictionary), (std::vector<std::string>{"APPLE", "APRICOT", "BANANA", "ZEBRA", "0DAY"}));
    for (const char* word : {"apple", "apricot", "banana", "zebra", "0day"})
        EXPECT_TRUE(mDictionary.Exists(String(word))) << word;
    EXPECT_EQ(mDictionary.Exists("zebras", -1), 5);
    EXPECT_TRUE(mDictionary.mIndex.mFlags & kArrayLocked);
    EXPECT_TRUE(mHost.mLines.empty());

    // A failed load is reported but leaves the words and index of earlier loads usable.
    mDictionary.Load("data://none.txt");
    EXPECT_EQ(mHost.mLines, (std::vector<std::string>{"!!!! Failed to load dictionary [data://none.txt]"}));
    EXPECT_TRUE(mDictionary.Exists(String("zebra")));
}

}  // namespace
