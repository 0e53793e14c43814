// The built-in levels' own messages: each shows as its level opens, long
// enough to read, and every text of theirs a player reads calls the goal the
// Quorlet.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/pfilter.h"
#include "game/levels/level_file.h"
#include "tests/levels_builtin/builtin_support.h"
#include "tests/support/temp_files.h"
#include "tools/make_level/level_source.h"

namespace {

using builtin::IsTemplate;
using builtin::Shipped;
using builtin::SourcePath;
using levels_test::ReadBytes;

// Level texts come back in upper case, so a test sees that they were
// filtered.
class UpperCaseFilter : public levels_test::LevelServices {
public:
    String PFilter(Font&, const String& text, bool) override {
        std::string upper = text.c();
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return String(upper.c_str());
    }
};

class OpeningMessages : public ::testing::Test {
protected:
    levels_test::LevelServices fake;
    ScopedGameServices scoped{&fake};
};

level_source::Level ParsedSource(const std::string& name) {
    level_source::Level level;
    std::string error;
    EXPECT_TRUE(level_source::Parse(ReadBytes(SourcePath(name)), name, level, error)) << error;
    return level;
}

int WordCount(const std::string& text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return words;
}

// A message falls by a quarter a tick, 50 ticks a second.
float SecondsShown(const World& world) { return world.messageTime / 0.25f / 50.0f; }

TEST_F(OpeningMessages, EveryBuiltInLevelOpensWithItsMessage) {
    for (const std::string& name : Shipped()) {
        if (IsTemplate(name)) continue;
        const level_source::Level source = ParsedSource(name);
        ASSERT_FALSE(source.title.empty()) << name;
        ASSERT_FALSE(source.message.empty()) << name;
        const int words = WordCount(source.title) + WordCount(source.message);
        for (int physics : {1, 2}) {
            SCOPED_TRACE(name + " physics " + std::to_string(physics));
            auto world = builtin::Load(name, physics);
            ASSERT_FALSE(world->levelRefused);
            EXPECT_STREQ(world->messageTitle.c(), source.title.c_str());
            EXPECT_STREQ(world->messageText.c(), source.message.c_str());
            EXPECT_EQ(world->messageIcon, nullptr);
            // A second to notice it, then four words a second; never for
            // the whole level.
            EXPECT_GE(SecondsShown(*world), 1.0f + static_cast<float>(words) / 4.0f);
            EXPECT_LE(SecondsShown(*world), 20.0f);
        }
    }
}

// The template opens on an empty room: no message.
TEST_F(OpeningMessages, TheTemplateOpensWithout) {
    auto world = builtin::Load("new_level", 1);
    EXPECT_EQ(world->messageTime, 0.0f);
}

// A level's message goes through the filter of level texts as its radio
// texts do; a title without a body stands higher; a level without either
// opens without one.
TEST_F(OpeningMessages, ASourcesMessageShowsFilteredAsItOpens) {
    UpperCaseFilter filter;
    ScopedGameServices filtered{&filter};
    struct Case {
        const char* what;
        const char* lines;
        const char* title;
        const char* body;
        float yMod;
    };
    const Case cases[] = {
        {"title and message", "title HELLO\nmessage Reach the goal.\n", "HELLO", "REACH THE GOAL.", 0.0f},
        {"a title only", "title Hello there\n", "HELLO THERE", "", -40.0f},
        {"neither", "", nullptr, nullptr, 0.0f},
    };
    const std::string folder = ProcessTempFolder() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = folder + "opening.txt";
        const std::string level = folder + "opening.nubbo";
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            out << "name Opening\nversion 1\n"
                << c.lines << "legend # 1\nlegend . 0\nlegend R robot\nlegend G goal\nmap\n#####\n#R.G#\n#####\nend\n";
        }
        const builtin::Run made = builtin::MakeLevel(source, level);
        ASSERT_EQ(made.status, 0) << made.errors;
        gMessageYMod = 12.0f;
        auto world = levels_test::NewWorld(1);
        world->musicOn = false;
        world->LoadLevel(String(level.c_str()), true);
        ASSERT_FALSE(world->levelRefused);
        if (!c.title) {
            EXPECT_EQ(world->messageTime, 0.0f);
            continue;
        }
        EXPECT_GT(world->messageTime, 0.0f);
        EXPECT_STREQ(world->messageTitle.c(), c.title);
        EXPECT_STREQ(world->messageText.c(), c.body);
        EXPECT_EQ(gMessageYMod, c.yMod);
    }
    gMessageYMod = 0.0f;
}

// Every text of a built-in level a player reads (its name, its message, its
// radio texts) calls the goal by the name the title screen gives it: none
// holds a word the filter of level texts would change.
TEST_F(OpeningMessages, EveryTextNamesTheGoalTheQuorlet) {
    for (const std::string& name : Shipped()) {
        SCOPED_TRACE(name);
        const level_source::Level source = ParsedSource(name);
        std::vector<std::string> texts = {source.name, source.title, source.message};
        for (const level_source::Radio& radio : source.radios) texts.push_back(radio.text);
        for (const std::string& text : texts) EXPECT_EQ(QuorletWords(text), text);
    }
}

}  // namespace
