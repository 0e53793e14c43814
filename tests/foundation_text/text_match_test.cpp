// Prefixes, suffixes and pieces of plain text, exact and ignoring ASCII case.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/foundation/text_match.h"

namespace {

struct AffixCase {
    std::string text;
    std::string piece;
    bool starts;        // Utils::StartsWith
    bool startsFolded;  // Utils::StartsWithIgnoringCase
    bool ends;          // Utils::EndsWith
    bool endsFolded;    // Utils::EndsWithIgnoringCase
};

}  // namespace

TEST(TextMatch, PrefixesAndSuffixesTable) {
    const AffixCase cases[] = {
        {"sandbox://a", "sandbox://", true, true, false, false},
        {"SandBox://a", "sandbox://", false, true, false, false},
        {"level.NUBBO", ".nubbo", false, false, false, true},
        {"level.nubbo", ".nubbo", false, false, true, true},
        {"abc", "", true, true, true, true},  // the empty piece is always there
        {"", "", true, true, true, true},
        {"", "a", false, false, false, false},
        {"ab", "abc", false, false, false, false},  // longer than the text
        {"abc", "abc", true, true, true, true},
        // Only A-Z fold: '@' and '`', '[' and '{' differ by the case bit too.
        {"@x", "`x", false, false, false, false},
        {"x[", "x{", false, false, false, false},
        // Bytes above 127 (a Latin-1 A and a with diaeresis) stay as they are.
        {"\xC4x", "\xE4x", false, false, false, false},
        // A NUL inside the text is a byte like any other.
        {std::string("a\0b", 3), std::string("a\0B", 3), false, true, false, true},
        {std::string("a\0b", 3), "a", true, true, false, false},
    };
    for (const AffixCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.piece));
        EXPECT_EQ(Utils::StartsWith(c.text, c.piece), c.starts);
        EXPECT_EQ(Utils::StartsWithIgnoringCase(c.text, c.piece), c.startsFolded);
        EXPECT_EQ(Utils::EndsWith(c.text, c.piece), c.ends);
        EXPECT_EQ(Utils::EndsWithIgnoringCase(c.text, c.piece), c.endsFolded);
    }
}

TEST(TextMatch, EqualityIgnoringCase) {
    EXPECT_TRUE(Utils::EqualsIgnoringCase("LIVE", "live"));
    EXPECT_TRUE(Utils::EqualsIgnoringCase("", ""));
    EXPECT_FALSE(Utils::EqualsIgnoringCase("live", "lives"));
    EXPECT_FALSE(Utils::EqualsIgnoringCase("live", std::string("live", 5)));
    EXPECT_FALSE(Utils::EqualsIgnoringCase("Z[", "z{"));
    // A pointer is read up to its NUL.
    const char* withTail = "HOME\0/x";
    EXPECT_TRUE(Utils::EqualsIgnoringCase(withTail, "home"));
}

TEST(TextMatch, FindIgnoringCaseGivesTheFirstPlace) {
    constexpr auto npos = std::string_view::npos;
    EXPECT_EQ(Utils::FindIgnoringCase("x.NoCloud.nocloud", ".nocloud"), 1u);
    EXPECT_EQ(Utils::FindIgnoringCase("aaab", "AAB"), 1u);  // a false start one byte before
    EXPECT_EQ(Utils::FindIgnoringCase("ab", "b"), 1u);      // at the very end
    EXPECT_EQ(Utils::FindIgnoringCase("abc", ""), 0u);
    EXPECT_EQ(Utils::FindIgnoringCase("", ""), 0u);
    EXPECT_EQ(Utils::FindIgnoringCase("ab", "abc"), npos);
    EXPECT_EQ(Utils::FindIgnoringCase(std::string("a\0bc", 4), "BC"), 2u);
    EXPECT_EQ(Utils::FindIgnoringCase("\xC4", "\xE4"), npos);

    EXPECT_TRUE(Utils::ContainsIgnoringCase("<HTML><body>", "<html>"));
    EXPECT_FALSE(Utils::ContainsIgnoringCase("<htm", "<html>"));
    EXPECT_TRUE(Utils::ContainsIgnoringCase("", ""));
}
