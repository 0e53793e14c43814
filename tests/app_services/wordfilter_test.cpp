// The word filter over small lists written by each test, and the shipped
// lists.

#include "engine/app/kesp_wordfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "tests/app_core/app_test_support.h"

namespace {

class LineHost : public PlatformHost {
public:
    void ConsoleLine(const char* text) override { mLines.push_back(text ? text : ""); }
    std::vector<std::string> mLines;
};

class WordFilterTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A filter left loaded by an earlier test would keep its old words, since loaded lists are
        // not read again.
        FreeWordFilter();
        gWasProfanity = false;
        mLists = mRoot + "/filter/";
        OS_Core::LocationAlias("data://filter/", mLists.c_str());
        // Files through the platform, whose paths honour the alias.
        mScoped = std::make_unique<ScopedHost>(&mHost);
    }
    void TearDown() override {
        FreeWordFilter();
        mScoped.reset();
        OS_Core::LocationAlias("data://filter/", "");
        AppTest::TearDown();
    }
    // Writes all three lists, each word ended by CR LF, and frees the filter last so that the next
    // call reads the new files. This lets one test change its lists halfway.
    void Lists(const std::vector<std::string>& bad, const std::vector<std::string>& whole,
               const std::vector<std::string>& good) {
        auto write = [this](const char* name, const std::vector<std::string>& words) {
            std::string text;
            for (const std::string& w : words) text += w + "\r\n";
            WriteText(mLists + name, text);
        };
        write("badwords.txt", bad);
        write("badwholewords.txt", whole);
        write("goodwords.txt", good);
        FreeWordFilter();
    }
    static std::string Filter(const std::string& text, const std::string& replacement, bool whole) {
        // The result is copied into a std::string before the temporary String that owns the
        // characters is destroyed.
        return ProfanityFilter(String(text.c_str()), String(replacement.c_str()), whole).c();
    }

    std::string mLists;
    LineHost mHost;
    // Declared after mHost so that it is destroyed first, should TearDown not have reset it: the
    // scope must not outlive the host it points to.
    std::unique_ptr<ScopedHost> mScoped;
};

TEST_F(WordFilterTest, ReplacesListedWordsInAnyLetterCase) {
    Lists({"CAT", "DOG"}, {"TWIT"}, {"CONCATENATE"});
    struct Case {
        const char* text;
        bool whole;
        const char* result;
        bool found;
    };
    // A replacement as long as the word keeps later positions in place.
    const Case cases[] = {
        {"the cat sat", false, "the ### sat", true},
        {"The CAT, Cat and cAt", false, "The ###, ### and ###", true},
        {"bobcat", false, "bob###", true},
        {"bobcat", true, "###", true},
        {"bobcats run", true, "### run", true},
        {"the catalog", false, "the ###alog", true},
        {"concatenate", false, "concatenate", false},
        {"concatenated", false, "con###enated", true},
        {"twit twitter", false, "### twitter", true},
        {"nothing here", false, "nothing here", false},
        {"", false, "", false},
        {"dog-cat", false, "###-###", true},
        {"caf\xc3\xa9 cat", false, "caf\xc3\xa9 ###", true},
        {"a9cat7", true, "###", true},
    };
    // With whole set, a match grows to the borders of its word: "bobcats run" gives "### run".
    // Digits count as part of a word, so "a9cat7" goes entirely, while the hyphen in "dog-cat"
    // separates two words.
    for (const Case& c : cases) {
        EXPECT_EQ(Filter(c.text, "###", c.whole), c.result) << c.text;
        // The flag tells of the latest call, so it is read straight after each Filter. The excused
        // "concatenate" must leave it false.
        EXPECT_EQ(WasProfanity(), c.found) << c.text;
    }
}

TEST_F(WordFilterTest, TheSearchGoesOnOneCharacterPastTheMatchInTheChangedText) {
    Lists({"CAT", "DOG"}, {}, {});
    // The character after a match never starts one ...
    EXPECT_EQ(Filter("catcat", "###", false), "###cat");
    // ... and after a shorter replacement the step passes over that many more.
    EXPECT_EQ(Filter("dog-cat", "*", false), "*-cat");
    // Positions count in the changed text. In "*-cat" the c stands at index 2, which the search
    // has already passed; in "*---cat" it stands at index 4 and is still found.
    EXPECT_EQ(Filter("dog---cat", "*", false), "*---*");
}

TEST_F(WordFilterTest, AWholeWordEntryMatchesOnlyWholeWords) {
    Lists({"ZZ"}, {"TWIT"}, {});
    // The same letters inside "twitter" and "atwit" stay, while the full stop after "TWIT" ends
    // the word and lets it match.
    EXPECT_EQ(Filter("twit twitter atwit TWIT.", "#", false), "# twitter atwit #.");
    EXPECT_FALSE(IsProfanity(String("twitter atwit")));
    EXPECT_TRUE(IsProfanity(String("you Twit")));
    EXPECT_TRUE(WasProfanity());
}

TEST_F(WordFilterTest, TheFirstListedWordDecidesTheLength) {
    Lists({"CAT", "CA"}, {}, {});
    EXPECT_EQ(Filter("cats", "*", false), "*s");
    Lists({"CA", "CAT"}, {}, {});
    // The order in the list wins over length: with CA first, only two letters of "cats" go and
    // "ts" stays.
    EXPECT_EQ(Filter("cats", "*", false), "*ts");
}

TEST_F(WordFilterTest, AnEmptyReplacementDeletes) {
    Lists({"CAT"}, {"TWIT"}, {});
    // Only the words are deleted. The spaces before, between and after them remain, which makes
    // three.
    EXPECT_EQ(Filter("the cat twit end", "", false), "the   end");
    EXPECT_EQ(Filter("bobcat!", "", true), "!");
}

TEST_F(WordFilterTest, AOneCharacterWordNeverMatches) {
    Lists({"X", "CAT"}, {"Y"}, {});
    // Entries of one character are passed over in both kinds of list, even where the character
    // stands alone as a word.
    EXPECT_EQ(Filter("x marks y spot", "*", false), "x marks y spot");
    EXPECT_FALSE(WasProfanity());
    EXPECT_FALSE(IsProfanity(String("x y")));
}

TEST_F(WordFilterTest, GoodWordsExcuseByTheWholeWordOrByTheTail) {
    // The filter looks at the whole word, the test at the word's tail.
    Lists({"CAT"}, {}, {"CONCATENATE", "CATENATED"});
    EXPECT_EQ(Filter("concatenate", "*", false), "concatenate");
    // The match starts at index 3 and the tail from there is "catenate", which is not a good word,
    // so the test reports what the filter has just excused.
    EXPECT_TRUE(IsProfanity(String("concatenate")));
    EXPECT_EQ(Filter("concatenated", "*", false), "con*enated");
    // The reverse case: the tail "catenated" is listed, so the test excuses it, but the filter
    // looks up "concatenated", finds nothing and replaces.
    EXPECT_FALSE(IsProfanity(String("concatenated")));
    // The filter call above had found a word, so false here shows that IsProfanity also sets the
    // flag anew.
    EXPECT_FALSE(WasProfanity());
}

TEST_F(WordFilterTest, AMatchThatDoesNotStartAWordCharacterIsSkipped) {
    Lists({"#HASH", "CAT"}, {}, {});
    // The entry begins with "#", which is not a word character, so it never matches even its own
    // text. The search still goes on to "cat".
    EXPECT_EQ(Filter("a #hash cat", "*", false), "a #hash *");
    EXPECT_FALSE(IsProfanity(String("a #hash b")));
}

TEST_F(WordFilterTest, AReplacementHoldingAListedWordIsNotSearchedAgain) {
    Lists({"AB"}, {"CD"}, {});
    EXPECT_EQ(Filter("ab ab", "xxxAB", false), "xxxAB xxxAB");
    EXPECT_EQ(Filter("zab", "ABAB", true), "ABAB");
    // Text inserted by the whole-word pass is searched by the second pass.
    EXPECT_EQ(Filter("cd ab", "CDAB", false), "CDCDAB CDAB");
}

TEST_F(WordFilterTest, LongTextsEnd) {
    Lists({"CAT"}, {"TWIT"}, {});
    std::string text;
    while (text.size() < 100 * 1024) text += "cat twit bobcat concat xyz ";
    // The replacement holds the listed word itself, so a filter that searched its own insertions
    // again would never end. Here each "cat" grows by two characters, well within twice the
    // length.
    const std::string out = Filter(text, "[cat]", false);
    // Each replaced "cat" is now followed by a bracket, so one followed by a space would be a word
    // the filter missed.
    EXPECT_EQ(out.find("cat "), std::string::npos);
    EXPECT_LE(out.size(), text.size() * 2);
    EXPECT_TRUE(IsProfanity(String(text.c_str())));
}

TEST_F(WordFilterTest, TheCallersTextIsNotChanged) {
    Lists({"CAT"}, {}, {});
    String text("a cat");
    ProfanityFilter(text, String("*"), false);
    EXPECT_STREQ(text.c(), "a cat");
    String empty;
    EXPECT_STREQ(ProfanityFilter(empty, String("*"), false).c(), "");
    EXPECT_FALSE(IsProfanity(empty));
}

TEST_F(WordFilterTest, MissingListsAreReportedAndMatchNothing) {
    LineHost& host = mHost;
    // No list files were written, so this first call tries all three and fails. The text must come
    // back unchanged.
    EXPECT_EQ(Filter("cat twit", "*", false), "cat twit");
    EXPECT_FALSE(IsProfanity(String("cat")));
    ASSERT_NE(gWordFilter, nullptr);
    // Marked as loaded even though the read failed; this is what keeps the IsProfanity call above
    // from trying, and reporting, again.
    EXPECT_TRUE(gWordFilter->mBadWords.mLoaded);
    EXPECT_TRUE(gWordFilter->mGoodWords.mLoaded);
    int failures = 0;
    for (const std::string& line : host.mLines)
        if (line.find("!!!! Failed to load dictionary [data://filter/") != std::string::npos) ++failures;
    // Each list once: a list marked loaded is not read again.
    EXPECT_EQ(failures, 3);
}

TEST_F(WordFilterTest, ListsWithOddLineEndsAndBytes) {
    // CR alone, LF alone, blank lines and a last word without a line end are all accepted. The
    // entry that starts with bytes beyond ASCII matches nothing, but FOX after it is still read.
    WriteText(mLists + "badwords.txt", "CAT\rDOG\r\xc3\x84X\rFOX");
    WriteText(mLists + "badwholewords.txt", "TWIT\n\nPRAT\n");
    WriteText(mLists + "goodwords.txt", "");
    EXPECT_EQ(Filter("cat dog fox twit prat \xc3\x84x", "###", false), "### ### ### ### ### \xc3\x84x");
}

TEST_F(WordFilterTest, IsProfanityLoadsAnUnloadedFilter) {
    Lists({"CAT"}, {}, {});
    // The filter exists but holds no lists, so IsProfanity can't go by the pointer alone and must
    // check whether they are loaded. The global owns this object, and TearDown frees it.
    gWordFilter = new WordFilter;
    EXPECT_TRUE(IsProfanity(String("cat")));
    EXPECT_TRUE(gWordFilter->mBadWords.mLoaded);
}

TEST_F(WordFilterTest, TheShippedListsLoad) {
    // Points the alias set in SetUp at the shipped folder. This has to come before LoadFilter,
    // which reads through it.
    OS_Core::LocationAlias("data://filter/", ZTP_DATA_DIR "/filter/");
    LineHost& host = mHost;
    LoadFilter();
    for (const std::string& line : host.mLines) EXPECT_EQ(line.find("Failed to load dictionary"), std::string::npos);
    EXPECT_GT(gWordFilter->mBadWords.mWords.mCount, 0);
    EXPECT_GT(gWordFilter->mBadWholeWords.mWords.mCount, 0);
    EXPECT_GT(gWordFilter->mGoodWords.mWords.mCount, 0);
    // One word per CR LF line, in order.
    for (const char* name : {"badwords.txt", "badwholewords.txt", "goodwords.txt"}) {
        std::ifstream in(std::string(ZTP_DATA_DIR "/filter/") + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            words.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        // Holds only if the file ends with CR LF; a last word without one would leave start short
        // of the end.
        EXPECT_EQ(start, text.size()) << name;
        // Compares byte by byte, and equal neighbours pass, so a repeated word is not caught here.
        EXPECT_TRUE(std::is_sorted(words.begin(), words.end())) << name;
        // Splitting took out the CR LF pairs, so a CR or LF still inside a word is a stray one.
        for (const std::string& w : words) EXPECT_EQ(w.find_first_of("\r\n"), std::string::npos) << name;
    }
    // Every good word holds a listed unwanted part, and is excused.
    for (int i = 0; i < gWordFilter->mGoodWords.mWords.mCount; ++i) {
        const std::string good = gWordFilter->mGoodWords.mWords[i]->c();
        EXPECT_EQ(Filter(good, "*", false), good);
        bool holds = false;
        // Tries every position as the start of an unwanted word, as "CAT" is found from index 3 of
        // "CONCATENATE". A good word without such a part would have nothing to excuse.
        for (size_t p = 0; p < good.size(); ++p)
            if (gWordFilter->mBadWords.Exists(good.c_str() + p, -1)) holds = true;
        EXPECT_TRUE(holds) << good;
    }
}

}  // namespace
