// Level texts: the listed creature words become "quorlet" / "quorlets" in
// the case of the word replaced; nothing else changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/graphics/kesp_font.h"
#include "game/app/app_services.h"
#include "game/app/pfilter.h"
#include "game/levels/game_services.h"
#include "tests/support/scoped_env.h"

namespace {

// One word form with the flag that picks its replacement: "quorlets" where plural is true,
// "quorlet" where it is false. The words are lower case, which Upper and Capital below depend on.
struct Variant {
    const char* word;
    bool plural;
};

// The variants older level texts use, by length.
const Variant kVariants[] = {
    {"nub", false},      {"nubs", true},      {"nubbo", false},    {"nubboo", false},   {"nubbie", false},
    {"nubbit", false},   {"nubbot", false},   {"nubbos", true},    {"nubboes", true},   {"nubbies", true},
    {"nubbits", true},   {"nubbling", false}, {"nubbykin", false}, {"nubbette", false}, {"nubblings", true},
    {"nubbykins", true}, {"nubbettes", true},
};

// Works on ASCII only: a byte outside a to z passes through unchanged, and no locale has a say in
// the result.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Needs a non-empty word whose first letter is lower case. It subtracts 32 without a test, so 'n'
// (110) becomes 'N' (78), but a letter already upper would turn into something else.
std::string Capital(std::string s) {
    s[0] = static_cast<char>(s[0] - 32);
    return s;
}

// Checks the game's table twice: by counts per word length, and as a set against the list above.
// The counts add up to 17, the size asked for at the end.
TEST(QuorletWords, TheTableHoldsSeventeenVariantsByLength) {
    // Letters -> (singular, plural).
    const std::map<size_t, std::pair<int, int>> want = {
        {3, {1, 0}}, {4, {0, 1}}, {5, {1, 0}}, {6, {4, 1}}, {7, {0, 3}}, {8, {3, 0}}, {9, {0, 3}},
    };
    // A length seen for the first time starts at (0, 0), because operator[] creates a zeroed pair.
    std::map<size_t, std::pair<int, int>> got;
    std::set<std::pair<std::string, bool>> listed;
    for (const QuorletVariant& v : kQuorletVariants) {
        const std::string word = v.word;
        for (char c : word) EXPECT_TRUE(c >= 'a' && c <= 'z') << word;
        (v.plural ? got[word.size()].second : got[word.size()].first) += 1;
        // The set swallows a repeated entry, while the counts in got include it. A duplicate in
        // the table therefore shows up in the comparison with want and not in the set.
        listed.insert({word, v.plural});
    }
    EXPECT_EQ(got, want);
    std::set<std::pair<std::string, bool>> expected;
    for (const Variant& v : kVariants) expected.insert({v.word, v.plural});
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 17u);
}

// Each variant is tried in five spellings. For "nubbo" they are nubbo, NUBBO, Nubbo, nUbbo and
// NUBBo, expected as quorlet, QUORLET, Quorlet, quorlet and Quorlet.
TEST(QuorletWords, EveryVariantFollowsTheCaseOfTheWord) {
    for (const Variant& v : kVariants) {
        const std::string word = v.word;
        const std::string rep = v.plural ? "quorlets" : "quorlet";
        // Inner capital only: the first letter decides, and it is lower.
        std::string inner = word;
        inner[1] = static_cast<char>(inner[1] - 32);
        // First letter upper with lower case after it.
        std::string mixed = Upper(word);
        // One lower letter at the end is enough to leave the all-capitals case: "NUb" must give
        // "Quorlet" and not "QUORLET".
        mixed[word.size() - 1] = word[word.size() - 1];
        const std::pair<std::string, std::string> cases[] = {
            {word, rep}, {Upper(word), Upper(rep)}, {Capital(word), Capital(rep)}, {inner, rep}, {mixed, Capital(rep)},
        };
        for (const auto& [in, out] : cases) EXPECT_EQ(QuorletWords(in), out) << in;
    }
}

// A word ends at anything but an ASCII letter: digits, underscores, apostrophes, white space and
// the bytes of non-ASCII characters. So "nubbo_nubbos-nub" holds three words, while "supernubbo"
// is a single unlisted one and stays as it is.
TEST(QuorletWords, OnlyWholeRunsOfLettersAreReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"The Nubbo's door opens.", "The Quorlet's door opens."},
        {"NUBBOS'S", "QUORLETS'S"},
        {"nubbo2 and NUBBIES10", "quorlet2 and QUORLETS10"},
        {"3nubbit", "3quorlet"},
        {"supernubbo nubbox nubboss xnubs", "supernubbo nubbox nubboss xnubs"},
        {"nubbo_nubbos-nub", "quorlet_quorlets-quorlet"},
        {"nu bbo nubb nubbl", "nu bbo nubb nubbl"},
        {"'nubbykins'", "'quorlets'"},
        {"Save the\tnubbling\nnow", "Save the\tquorlet\nnow"},
        {"Grüße, Nubbo!", "Grüße, Quorlet!"},
        {"ünubboé", "üquorleté"},
        {"\xE9nubbo\xFF", "\xE9quorlet\xFF"},
        {"日本nubbettes語", "日本quorlets語"},
        {"no goal here", "no goal here"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(QuorletWords(std::string(in)), out) << in;
}

// A single-byte locale in which isalpha accepts the byte 0xE9: words stay
// runs of ASCII letters there too.
TEST(QuorletWords, TheProcessLocaleDoesNotChangeWhatAWordIs) {
    // mkdtemp writes the folder's real name over the six X characters, so this has to be a
    // writable array and not a pointer to a literal.
    char folder[] = "/tmp/ztp-words-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command =
        std::string("localedef -i de_DE -f ISO-8859-1 ") + folder + "/de_DE.ISO-8859-1 >/dev/null 2>&1";
    // A status other than 0 means that no locale was made, for instance because localedef is not
    // installed. The test then skips itself at the end.
    const int made = std::system(command.c_str());
    ScopedEnv env;
    // glibc looks in LOCPATH for locales, so it must be set before the setlocale call that enters
    // the new one.
    env.Set("LOCPATH", folder);
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    const bool entered = made == 0 && std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr;
    // The words are compared only if this locale really takes 0xE9 for a letter; otherwise the
    // comparison would say nothing about the locale.
    if (entered && std::isalpha(0xE9)) {
        EXPECT_EQ(QuorletWords(std::string("\xE9nubbo \xC9NUBBOS nubbo\xE9")), "\xE9quorlet \xC9QUORLETS quorlet\xE9");
    }
    // The locale and the folder are put back before the skip, since GTEST_SKIP returns from the
    // test at once. The error_code form of remove_all reports a failure there instead of throwing.
    std::setlocale(LC_CTYPE, saved.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!entered) GTEST_SKIP() << "no ISO-8859-1 locale could be made";
}

// The same text goes through PFilter twice, first with no service table installed and then with
// the application's. The first table's scope closes before the second one opens.
TEST(PFilter, TheApplicationsTableRewritesLevelTexts) {
    Font font;
    {
        // The defaults leave the text alone.
        ScopedGameServices none(nullptr);
        EXPECT_STREQ(PFilter(font, String("Find the nubbo"), false).c(), "Find the nubbo");
    }
    ScopedGameServices installed(&gAppServices);
    EXPECT_STREQ(PFilter(font, String("Find the nubbo"), false).c(), "Find the quorlet");
    EXPECT_STREQ(PFilter(font, String("NUBBIES!"), true).c(), "QUORLETS!");
    // A default-built String must come back as a real empty text, not as a null one, so that a
    // caller can read its characters.
    const String none = PFilter(font, String(), false);
    EXPECT_FALSE(none.IsNull());
    EXPECT_STREQ(none.c(), "");
}

}  // namespace
