/*
 * Holds one table, All(), whose rows pair a script source with its expected outcome, and small
 * helpers that build the sources and outputs too long to write by hand. The rows are grouped by
 * the rule they exercise, from blank sources and separators through each failure message to the
 * totals for commands and cells. Many rows come in pairs on either side of a limit, so a change to
 * a limit has to be made in both rows and in the helpers' arguments.
 */
#pragma once
// Script sources and what they compile to: the canonical print of the program
// (or "error N") and, for a failure, the exact message. The compile table
// test checks them and the fuzz target's seed corpus is made from them.

#include <string>
#include <vector>

#include "tests/world_script/script_messages.h"

namespace script_cases {

// One row of the table. The fields are filled by position, so their order must match the rows in
// All(). A row that compiles has an empty message, and a row that fails has both "error N" and its
// message.
struct Case {
    // Labels the row and takes no part in the expected result.
    std::string name;
    // May hold nul bytes. Such rows pass an explicit length, because a plain literal would end at
    // the first nul: the text row with 17 counts print(" as 7 bytes, 8 bytes of text and the
    // closing quote and parenthesis.
    std::string source;
    // One command a line with no break after the last, names in lower case and numbers parted by
    // blanks. Values are normalised: the region @(5,5)..@(2,3) prints as 2 3 5 5 with the smaller
    // corner first, leading zeros go, and an activate without a delay prints 1. A text prints as
    // hex, or as - when empty. N is a line number that starts at 1 and goes up at each line feed,
    // so a carriage return before it adds nothing.
    std::string canonical;  // "error N" when it fails
    std::string message;    // empty when it compiles
};

// A count of zero or less gives an empty string. Each copy keeps its own line break, so an
// expected print built this way adds its last line separately: 99 copies with a break, then one
// without.
inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Gives the form in which print's text appears in the canonical output, two lower-case digits a
// byte. An empty input gives an empty string, not the - that stands for an empty text.
inline std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // The cast matters where char is signed: byte 0xC3 would otherwise be negative and index
        // before the table. As 195 it gives 195 >> 4 = 12 and 195 & 15 = 3, so c3.
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// A source of n commands of every kind, one a line, after a comment line;
// the canonical print of the first 100 of them.
inline std::string ManyCommands(int n) {
    // Entry i must compile to entry i of the list in ManyCanonical, so the two change together.
    // The last entry is in upper case to cover name folding within a long script.
    static const char* const kLines[] = {
        "base_block(1, @(2,3))", "erase(@(1,1)..@(3,2))",   "paint(2, @(0,0)..@(1,4))", "paint_tile(3, 17, @(4,5))",
        "key(5, @(6,6))",        "activate(9, 25)",         "print(\"door open\")",     "robot(@(7,1))",
        "quorlet(@(-2,30))",     "BASE_BLOCK(100, @(9,9))",
    };
    std::string out = "# a long script\n";
    for (int i = 0; i < n; ++i) {
        // The ten lines are reused in turn, so 100 commands hold each of them ten times and stay
        // far below the limit of 1000 cells.
        out += kLines[i % 10];
        out += '\n';
    }
    return out;
}
// Builds the expected print for ManyCommands(n) from the same cycle of ten. The rows use it up to
// 100, the largest number of commands that compiles.
inline std::string ManyCanonical(int n) {
    static const char* const kLines[] = {
        "base_block 1 2 3", "erase 1 1 3 2",      "paint 2 0 0 1 4",          "paint_tile 3 17 4 5",
        "key 5 6 6",        "activate 9 25",      "print 646f6f72206f70656e", "robot 7 1",
        "quorlet -2 30",    "base_block 100 9 9",
    };
    std::string out;
    for (int i = 0; i < n; ++i) {
        // The break goes between lines and not after the last, as in the canonical print. For n =
        // 0 the result is empty.
        if (i > 0) out += '\n';
        out += kLines[i % 10];
    }
    return out;
}

// Builds the table afresh on each call. Some rows fix which failure is reported when several
// apply: the earliest line wins among faulty commands, and print(3, 4) reports its argument count
// before the type of its arguments. A faulty command after 101 good ones is reported on its own
// line, 103, ahead of the command limit. The command limit in turn comes before the cell limit:
// 101 erases of 11 cells make 1111 cells, yet the error is the 101st command.
inline std::vector<Case> All() {
    // The longest text allowed and one byte more. The limit counts the bytes between the quotes,
    // so the 255 bytes print as 510 hex digits.
    const std::string text255(255, 'x');
    const std::string text256(256, 'x');
    return {
        // Sources without commands.
        {"empty", "", "", ""},
        {"only comments and separators", "# a comment\n\n;;  \t\r\n# another ; erase(3)\n;", "", ""},
        {"comment without a line break", "#", "", ""},

        // Names, lines and separators.
        {"upper-case name", "BASE_BLOCK(31, @(2,3))", "base_block 31 2 3", ""},
        {"lower-case name", "base_block(31, @(2,3))", "base_block 31 2 3", ""},
        {"mixed-case name", "Erase(@(1,1))", "erase 1 1", ""},
        {"misspelt name", "base_blok(1, @(2,3))", "error 1", "no such command"},
        {"name with a digit", "\nerase9(@(1,1))", "error 2", "no such command"},
        {"two commands split by ;", "key(5, @(1,1)); activate(2)", "key 5 1 1\nactivate 2 1", ""},
        {"two commands on one line", "erase(@(1,1)) erase(@(2,2))", "error 1", "one command a line"},
        {"a number after a command", "activate(1)\nactivate(2) 7", "error 2", "one command a line"},
        {"a second )", "erase(@(1,1)))", "error 1", "one command a line"},
        {"comment after a command", "activate(1) # ; activate(2)\nactivate(3)", "activate 1 1\nactivate 3 1", ""},
        {"blanks around the tokens", " \t erase ( @ ( 1 , 2 ) .. @ ( 3 , 4 ) ) \r\n", "erase 1 2 3 4", ""},
        {"failure after a comment line", "# first\nerase(@(1,1))\nerase(5)", "error 3", "a region"},
        {"carriage returns", "erase(@(1,1))\r\n\r\nerase(7)\r\n", "error 3", "a region"},
        {"the first failure wins", "erase(3)\nbase_blok(1)", "error 1", "a region"},

        // "a command"
        {"a command: number", "\n\n42", "error 3", "a command"},
        {"a command: open", "(1)", "error 1", "a command"},
        {"a command: stray", "erase(@(1,1))\n$", "error 2", "a command"},
        {"a command: nul byte", std::string("\0", 1), "error 1", "a command"},
        {"a command: high byte", "\xC3\xA9rase(@(1,1))", "error 1", "a command"},
        {"a command: text", "\"erase\"", "error 1", "a command"},
        {"a command: broken text", "\n\"erase", "error 2", "a command"},

        // "( after a command"
        {"( missing", "erase @(1,1)", "error 1", "( after a command"},
        {"( on the next line", "erase\n(@(1,1))", "error 1", "( after a command"},
        {"( missing at the end", "\nactivate", "error 2", "( after a command"},

        // ") after the arguments"
        {") missing at the end", "\nerase(@(1,1)", "error 2", ") after the arguments"},
        {") missing before a cell", "erase(@(1,1) @(2,2))", "error 1", ") after the arguments"},
        {"a lone dot", "erase(@(1,1).@(2,2))", "error 1", ") after the arguments"},
        {") missing on its line", "activate(3\n)", "error 1", ") after the arguments"},

        // "the wrong number of arguments"
        {"too many arguments", "activate(9, 1, 2)", "error 1", "the wrong number of arguments"},
        {"no arguments", "print()", "error 1", "the wrong number of arguments"},
        {"too few arguments", "\n\nbase_block(@(1,1))", "error 3", "the wrong number of arguments"},
        {"wrong count before binding", "print(3, 4)", "error 1", "the wrong number of arguments"},
        {"erase without a region", "erase()", "error 1", "the wrong number of arguments"},

        // "a number, a text, or a cell"
        {"missing closing quote", "print(\"abc)\nactivate(1)", "error 1", "a number, a text, or a cell"},
        {"bad escape", "print(\"a\\nb\")", "error 1", "a number, a text, or a cell"},
        {"backslash at the line end", "print(\"a\\\n\")", "error 1", "a number, a text, or a cell"},
        {"minus before a blank", "activate(- 5)", "error 1", "a number, a text, or a cell"},
        {"a name as argument", "erase(here)", "error 1", "a number, a text, or a cell"},
        {"an empty argument", "activate(9,)", "error 1", "a number, a text, or a cell"},
        {"a line break as argument", "activate(9,\n1)", "error 1", "a number, a text, or a cell"},
        {"an argument before a comma", "activate(,9)", "error 1", "a number, a text, or a cell"},

        // "a cell, written @(x,y)"
        {"cell without (", "erase(@1,1)", "error 1", "a cell, written @(x,y)"},
        {"cell without comma", "erase(@(1 1))", "error 1", "a cell, written @(x,y)"},
        {"cell with a text", "erase(@(\"a\",1))", "error 1", "a cell, written @(x,y)"},
        {"cell with three numbers", "erase(@(1,1,2))", "error 1", "a cell, written @(x,y)"},
        {"region to a number", "erase(@(1,1)..2)", "error 1", "a cell, written @(x,y)"},
        {"cell over a line break", "erase(@(1,\n1))", "error 1", "a cell, written @(x,y)"},

        // Numbers and their limits.
        {"largest number", "activate(5, 100000)", "activate 5 100000", ""},
        {"largest coordinates", "erase(@(-100000,100000))", "erase -100000 100000", ""},
        {"number too big", "activate(5, 100001)", "error 1", "a number is too big"},
        {"negative number too big", "\nactivate(5, -100001)", "error 2", "a number is too big"},
        {"very long number", "activate(5, 99999999999999999999999999999)", "error 1", "a number is too big"},
        {"coordinate too big", "erase(@(100001,0))", "error 1", "a number is too big"},
        {"negative coordinate too big", "robot(@(0,-100001))", "error 1", "a number is too big"},
        {"corner coordinate too big", "erase(@(0,0)..@(5,100001))", "error 1", "a number is too big"},
        {"leading zeros", "activate(007, 0000100000)", "activate 7 100000", ""},
        {"negative coordinates", "base_block(1, @(-5,-5)..@(-1,-1))", "base_block 1 -5 -5 -1 -1", ""},

        // "a region", "a cell", "a text", "a text too long", "a number"
        {"a region: number", "erase(3)", "error 1", "a region"},
        {"a region: text", "paint(2, \"x\")", "error 1", "a region"},
        {"a cell: region", "robot(@(1,1)..@(2,2))", "error 1", "a cell"},
        {"a cell: one-cell region", "quorlet(@(1,1)..@(1,1))", "error 1", "a cell"},
        {"a cell: number", "robot(3)", "error 1", "a cell"},
        {"a text: number", "print(3)", "error 1", "a text"},
        {"a text: cell", "print(@(1,1))", "error 1", "a text"},
        {"a text of 255 bytes", "print(\"" + text255 + "\")", "print " + Hex(text255), ""},
        {"a text of 256 bytes", "\nprint(\"" + text256 + "\")", "error 2", "a text too long"},
        {"a number: text", "activate(\"9\")", "error 1", "a number"},
        {"a number: cell", "base_block(@(1,1), @(1,1))", "error 1", "a number"},
        {"a number: region for a style", "paint_tile(1, @(1,1)..@(2,2), @(1,1))", "error 1", "a number"},

        // "a number out of range"
        {"delay 0", "activate(9, 0)", "error 1", "a number out of range"},
        {"key 0", "activate(0)", "error 1", "a number out of range"},
        {"key 256", "activate(256)", "error 1", "a number out of range"},
        {"negative key", "activate(-5)", "error 1", "a number out of range"},
        {"minus zero key", "activate(-0)", "error 1", "a number out of range"},
        {"style 0", "paint(0, @(1,1))", "error 1", "a number out of range"},
        {"style 11", "paint(11, @(1,1))", "error 1", "a number out of range"},
        {"shape 47", "paint_tile(1, 47, @(1,1))", "error 1", "a number out of range"},
        {"key value 256", "key(256, @(1,1))", "error 1", "a number out of range"},
        {"block type 128", "base_block(128, @(1,1))", "error 1", "a number out of range"},
        {"negative block type", "base_block(-1, @(1,1))", "error 1", "a number out of range"},

        // "a teleporter"
        {"teleporter 38", "base_block(38, @(1,1))", "error 1", "a teleporter"},
        {"teleporter 39", "base_block(39, @(1,1))", "error 1", "a teleporter"},
        {"teleporter 40", "base_block(40, @(1,1))", "error 1", "a teleporter"},
        {"teleporter 43", "\n\n\nbase_block(43, @(1,1))", "error 4", "a teleporter"},
        {"block 41", "base_block(41, @(1,1))", "base_block 41 1 1", ""},
        {"block 37 and 42", "base_block(37, @(1,1))\nbase_block(42, @(2,2))", "base_block 37 1 1\nbase_block 42 2 2",
         ""},
        {"key value 40", "key(40, @(1,1))", "key 40 1 1", ""},

        // Every command and its canonical form.
        {"activate default delay", "activate(9)", "activate 9 1", ""},
        {"activate with delay", "activate(255, 100000)", "activate 255 100000", ""},
        {"region corners swapped", "erase(@(5,5)..@(2,3))", "erase 2 3 5 5", ""},
        {"one-cell region", "key(0, @(1,1)..@(1,1))", "key 0 1 1 1 1", ""},
        {"paint", "paint(10, @(3,4)..@(1,2))", "paint 10 1 2 3 4", ""},
        {"paint_tile", "paint_tile(3, 17, @(4,5))", "paint_tile 3 17 4 5", ""},
        {"paint_tile region", "paint_tile(1, 0, @(0,0)..@(2,0))", "paint_tile 1 0 0 0 2 0", ""},
        {"robot and quorlet", "robot(@(-3,4))\nquorlet(@(7,8))", "robot -3 4\nquorlet 7 8", ""},
        {"empty text", "print(\"\")", "print -", ""},
        {"two escapes", "print(\"a\\\"b\\\\c\")", "print 6122625c63", ""},
        {"text with any bytes", std::string("print(\"#;\xC3\xA9\x01\t\0)\")", 17), "print 233bc3a901090029", ""},

        // Command and cell totals.
        {"100 commands", ManyCommands(100), ManyCanonical(100), ""},
        {"101 commands", ManyCommands(101), "error 102", "too many commands"},
        {"a syntax failure after 101 commands", ManyCommands(101) + "base_blok(1)", "error 103", "no such command"},
        {"commands counted before cells", Repeat("erase(@(0,0)..@(10,0))\n", 101), "error 101", "too many commands"},
        {"1000 cells", "base_block(1, @(0,0)..@(24,39))", "base_block 1 0 0 24 39", ""},
        {"1001 cells", "\nbase_block(1, @(0,0)..@(24,39))\nerase(@(30,30))", "error 1", "too many cells"},
        {"overlapping regions count twice", "erase(@(0,0)..@(24,19))\nerase(@(0,0)..@(24,19))",
         "erase 0 0 24 19\nerase 0 0 24 19", ""},
        {"overlap over the limit", "erase(@(0,0)..@(24,19))\nerase(@(0,0)..@(24,19))\npaint(1, @(0,0))", "error 1",
         "too many cells"},
        {"cells off the grid count", "erase(@(-100,-100)..@(-91,-1))\nerase(@(0,0))", "error 1", "too many cells"},
        {"cells counted in 64 bits", "erase(@(0,0)..@(65535,65535))", "error 1", "too many cells"},
        {"largest region", "erase(@(-100000,-100000)..@(100000,100000))", "error 1", "too many cells"},
        {"cells do not count", Repeat("robot(@(1,1))\n", 100), Repeat("robot 1 1\n", 99) + "robot 1 1", ""},
    };
}

}  // namespace script_cases
