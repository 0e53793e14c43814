// The script compiler: sources to canonical programs or to one failure
// message with its line, the lexer's tokens, and the seed corpus of the
// compile fuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/fnv_hash.h"
#include "game/world/script.h"
#include "tests/world_script/script_cases.h"

namespace {

// Holds the script compiler to a shared table of cases, then spells out by hand what a table row
// does not show: command fields, line numbers, single tokens and the order of the command table.
// Canonical text is the common measure. Each table row carries it, and a program rebuilt from its
// own fields must compile to the same text. The seed test at the end ties the table to files on
// disk and writes them only when ZTP_UPDATE_SEEDS holds a non-empty value.
TEST(ScriptCompile, EveryTableSourceGivesItsCanonicalTextOrItsFailure) {
    for (const script_cases::Case& c : script_cases::All()) {
        SCOPED_TRACE(c.name);
        const Script::Program program = Script::Compile(c.source);
        EXPECT_EQ(Script::Canonical(program), c.canonical);
        EXPECT_EQ(program.errorText, c.message);
        // An empty message in a row marks a source that must compile, so ok and errorText cannot
        // disagree.
        EXPECT_EQ(program.ok, c.message.empty());
        if (!program.ok) {
            EXPECT_TRUE(program.commands.empty());
        }
    }
}

// The sets are compared for equality, so this fails both when no case provokes a listed message
// and when a case expects a message that is not in the list.
TEST(ScriptCompile, TheTableCoversEveryFailureMessage) {
    std::set<std::string> seen;
    for (const script_cases::Case& c : script_cases::All())
        if (!c.message.empty()) seen.insert(c.message);
    const std::vector<std::string>& messages = script_cases::Messages();
    EXPECT_EQ(seen, std::set<std::string>(messages.begin(), messages.end()));
    // A message listed twice would vanish in the set above; the size of the vector still shows it.
    EXPECT_EQ(messages.size(), 18u);
}

TEST(ScriptCompile, CommandsKeepTheirFieldsAndTheLineOfTheirName) {
    const Script::Program program = Script::Compile(
        "# header\n"
        "\n"
        "base_block(100, @(4,9)..@(1,2)); activate(7)\n"
        "print(\"hi \\\"you\\\"\")\n"
        "quorlet(@(-1,-2))\n");
    ASSERT_TRUE(program.ok) << program.errorText;
    ASSERT_EQ(program.commands.size(), 4u);

    const Script::Command& block = program.commands[0];
    EXPECT_EQ(block.type, Script::kBaseBlock);
    EXPECT_EQ(block.a, 100);
    EXPECT_EQ(block.b, 0);
    // The corners were written as (4,9)..(1,2) and come out sorted: x1 and y1 hold the smaller
    // values 1 and 2, x2 and y2 the larger 4 and 9.
    EXPECT_EQ(block.x1, 1);
    EXPECT_EQ(block.y1, 2);
    EXPECT_EQ(block.x2, 4);
    EXPECT_EQ(block.y2, 9);
    EXPECT_FALSE(block.single);
    EXPECT_EQ(block.line, 3);

    const Script::Command& activate = program.commands[1];
    EXPECT_EQ(activate.type, Script::kActivate);
    EXPECT_EQ(activate.a, 7);
    // activate(7) leaves out its second argument, and the compiler fills in 1, not 0.
    EXPECT_EQ(activate.b, 1);
    EXPECT_TRUE(activate.single);
    // The OR of the four fields is 0 only when each of them is 0.
    EXPECT_EQ(activate.x1 | activate.y1 | activate.x2 | activate.y2, 0);
    EXPECT_EQ(activate.line, 3);

    const Script::Command& print = program.commands[2];
    EXPECT_EQ(print.type, Script::kPrint);
    EXPECT_EQ(print.text, "hi \"you\"");
    EXPECT_EQ(print.a, 0);
    EXPECT_EQ(print.line, 4);

    const Script::Command& quorlet = program.commands[3];
    EXPECT_EQ(quorlet.type, Script::kQuorlet);
    // A single cell is stored as a region whose two corners are equal, so code that walks regions
    // needs no special case for it.
    EXPECT_EQ(quorlet.x1, -1);
    EXPECT_EQ(quorlet.x2, -1);
    EXPECT_EQ(quorlet.y1, -2);
    EXPECT_EQ(quorlet.y2, -2);
    EXPECT_TRUE(quorlet.single);
    EXPECT_EQ(quorlet.line, 5);

    EXPECT_EQ(program.errorText, "");
}

TEST(ScriptCompile, AFailedProgramKeepsNoCommands) {
    const Script::Program program = Script::Compile("activate(1)\nactivate(2)\nactivate(3) activate(4)");
    EXPECT_FALSE(program.ok);
    EXPECT_TRUE(program.commands.empty());
    EXPECT_EQ(program.errorLine, 3);
    EXPECT_EQ(program.errorText, "one command a line");
}

// One token as kind:line[:value or text], '!' marking a number too big.
std::string Describe(const std::vector<Script::Token>& tokens) {
    std::ostringstream out;
    for (const Script::Token& t : tokens) {
        out << t.kind << ':' << t.line;
        if (t.kind == Script::kNumber) out << ':' << t.value << (t.tooBig ? "!" : "");
        if (t.kind == Script::kName || t.kind == Script::kText) out << ':' << t.text;
        out << ' ';
    }
    return out.str();
}

// Kinds as the rows show them: 0 name, 1 number, 2 text, 3 to 6 the signs @ ( ) and comma, 7
// range, 8 a break from a newline or semicolon, 9 a stray character, 10 a broken text, 11 the end.
// Names come out in lower case.
TEST(ScriptLex, TokensAndTheirLines) {
    struct Row {
        std::string source;
        std::string tokens;
    };
    const std::vector<Row> rows = {
        {"", "11:1 "},
        {"a\n", "0:1:a 8:1 11:2 "},
        // A comment ends at the line break, which is then lexed.
        {"Ab_9#x ; y\nC", "0:1:ab_9 8:1 0:2:c 11:2 "},
        {";;", "8:1 8:1 11:1 "},
        {"@(),", "3:1 4:1 5:1 6:1 11:1 "},
        // ".." is a range; a lone "." is a stray character.
        {". .. ...", "9:1 7:1 7:1 9:1 11:1 "},
        // "-" starts a number only directly before a digit.
        {"-5 - 5 -x --3", "1:1:-5 9:1 1:1:5 9:1 0:1:x 9:1 1:1:-3 11:1 "},
        {"100000 -100000 100001", "1:1:100000 1:1:-100000 1:1:100001! 11:1 "},
        // The rest of a too-big number is consumed without being added.
        {"1000000000000000000000000x", "1:1:1000000! 0:1:x 11:1 "},
        {"0012", "1:1:12 11:1 "},
        {"\"a\\\"b\\\\c\" \"\"", "2:1:a\"b\\c 2:1: 11:1 "},
        // A broken text skips to the line break without consuming it.
        {"\"ab\\q rest ( ) \nx", "10:1 8:1 0:2:x 11:2 "},
        {"\n\"open", "8:1 10:2 11:2 "},
        {"\"a\\", "10:1 11:1 "},
        {"\t\r $\x80", "9:1 9:1 11:1 "},
        {"\"a\nb\"", "10:1 8:1 0:2:b 10:2 11:2 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(Describe(Script::Lex(row.source)), row.tokens);
    }
}

TEST(ScriptCommands, TheTableIsBuiltOnceInItsOrder) {
    const std::vector<Script::CommandDef>& defs = Script::Commands();
    // Equal addresses mean that both calls return the same vector, not two equal copies.
    EXPECT_EQ(&defs, &Script::Commands());
    const char* const names[] = {"base_block", "erase", "paint", "paint_tile", "key",
                                 "activate",   "print", "robot", "quorlet"};
    ASSERT_EQ(defs.size(), 9u);
    for (size_t i = 0; i < defs.size(); ++i) {
        EXPECT_STREQ(defs[i].name, names[i]);
        // A command's type is also its index in this table. The rebuilding test below relies on
        // that to find a name from a type.
        EXPECT_EQ(defs[i].type, static_cast<int>(i));
    }
}

TEST(ScriptCanonical, APrintedProgramCompilesToItselfThroughTheCommandTable) {
    // Building the source back from the canonical fields gives the same
    // program: the canonical form carries every field.
    const Script::Program program = Script::Compile(script_cases::ManyCommands(100));
    ASSERT_TRUE(program.ok);
    std::string rebuilt;
    for (const Script::Command& c : program.commands) {
        const std::string name = Script::Commands()[static_cast<size_t>(c.type)].name;
        // Built for activate and print as well, which have no region and leave this string unused.
        std::string region = "@(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")";
        if (!c.single) region += "..@(" + std::to_string(c.x2) + "," + std::to_string(c.y2) + ")";
        std::string args;
        // Erase, robot and quorlet take nothing but a region and share the default branch. A new
        // command with other arguments needs its own case here.
        switch (c.type) {
            case Script::kBaseBlock:
            case Script::kPaint:
            case Script::kKey:
                args = std::to_string(c.a) + "," + region;
                break;
            case Script::kPaintTile:
                args = std::to_string(c.a) + "," + std::to_string(c.b) + "," + region;
                break;
            case Script::kActivate:
                args = std::to_string(c.a) + "," + std::to_string(c.b);
                break;
            case Script::kPrint:
                // No escapes are added, so the texts of this program must hold no quote or
                // backslash.
                args = "\"" + c.text + "\"";
                break;
            default:
                args = region;
        }
        rebuilt += name + "(" + args + ")\n";
    }
    EXPECT_EQ(Script::Canonical(Script::Compile(rebuilt)), Script::Canonical(program));
}

// The fuzz target's seeds are the table's sources, one file each, named by
// a hash of the bytes. ZTP_UPDATE_SEEDS=1 writes the missing ones.
std::string SeedName(const std::string& bytes) {
    // Five characters of prefix, sixteen hex digits and the terminator need 22 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "case_%016llx",
                  static_cast<unsigned long long>(Utils::FnvHash(bytes.data(), bytes.size())));
    return name;
}

TEST(ScriptCompile, TheFuzzSeedsHoldEveryTableSource) {
    const std::string dir = ZTP_SCRIPT_SEED_DIR;
    const char* update = std::getenv("ZTP_UPDATE_SEEDS");
    for (const script_cases::Case& c : script_cases::All()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + SeedName(c.source);
        // A variable that is set but empty counts as off. When it is on, each case's file is
        // written again, whether or not it exists.
        if (update && *update) {
            // The bytes go to a neighbouring file that is then renamed, so a failed write leaves
            // the seed itself as it was.
            const std::string tmp = path + ".tmp";
            {
                // The inner block closes the stream, and so flushes it, before the rename. Binary
                // mode keeps line breaks byte for byte.
                std::ofstream out(tmp, std::ios::binary);
                out.write(c.source.data(), static_cast<std::streamsize>(c.source.size()));
                ASSERT_TRUE(out.good());
            }
            ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path << " is missing; run with ZTP_UPDATE_SEEDS=1";
        std::ostringstream bytes;
        // An empty file makes this insertion set the stream's failbit, but str() is still empty
        // and equals an empty source.
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), c.source);
    }
}

}  // namespace
