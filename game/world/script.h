#pragma once
// Level scripts: the compiler from an author's script text to a program of
// commands, and the canonical one-line-per-command print of a program.
//
// The compiler is a total function of its input: any bytes give either an ok
// program or a failed one with a line and one short message. It works in one
// pass (lex the whole text, then parse the tokens) without recursion, in time
// linear in the text's length.

#include <string>
#include <vector>

namespace Script {

// Token kinds; the first three are also the kinds of an argument.
enum TokenKind : int {
    kName = 0,
    kNumber = 1,
    kText = 2,
    kCellMark = 3,  // as an argument kind: a cell or a region
    kOpen = 4,
    kClose = 5,
    kComma = 6,
    kRange = 7,
    kEndOfCommand = 8,
    kStray = 9,
    kBrokenText = 10,
    kEndOfScript = 11,
};

// Command codes, in the order of the command table.
enum CommandType : int {
    kBaseBlock = 0,
    kErase = 1,
    kPaint = 2,
    kPaintTile = 3,
    kKey = 4,
    kActivate = 5,
    kPrint = 6,
    kRobot = 7,
    kQuorlet = 8,
};

// Limits of one script.
constexpr int kMaxNumber = 100000;     // magnitude of a number
constexpr int kMaxTextBytes = 255;     // longest print text
constexpr int kMaxCommands = 100;      // commands per script
constexpr long long kMaxCells = 1000;  // cells of all regions together

struct Token {
    int kind = kEndOfScript;
    int line = 1;
    std::string text;  // a name (lower-cased) or a text's contents
    int value = 0;
    bool tooBig = false;
};

// One argument as written, before binding.
struct Arg {
    int kind = kNumber;  // kNumber, kText or kCellMark
    int value = 0;
    std::string text;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // normalised: x1 <= x2, y1 <= y2
    bool single = true;
    int line = 1;
};

// The parameter's name decides what it takes: "region" a cell or a region,
// "cell" a single cell, "text" a text, anything else a number in lo..hi.
struct Param {
    const char* name = "";
    int lo = 0;
    int hi = 0;
    bool optional = false;
    int defaultValue = 0;
};

struct CommandDef {
    const char* name = "";
    int type = 0;
    std::vector<Param> params;
};

struct Command {
    int type = 0;
    int a = 0;  // first number argument
    int b = 0;  // second number argument
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool single = true;  // false when the region was written with ".."
    std::string text;
    int line = 1;  // the line of the command's name
};

// What Compile returns. A failed program keeps no commands.
class Program {
public:
    bool ok = false;
    std::vector<Command> commands;
    int errorLine = 0;
    std::string errorText;
};

// The failure raised inside the compiler; Compile catches it.
struct Fail {
    int line = 1;
    std::string text;
};

// The command table (built once, on first use).
const std::vector<CommandDef>& Commands();

Program Compile(const std::string& source);
// One command of that type and first argument over (0, 0)..(w - 1, h - 1),
// built without the compiler so that it may cover more cells than a compiled
// script can (the script benchmarks).
Program RegionProgram(int type, int value, int w, int h);

// "error N" for a failed program; otherwise one line per command, the
// command's name and its fields, each after one blank, lines joined by "\n"
// with none after the last.
std::string Canonical(const Program& program);

// The token list of a source (always ending in one kEndOfScript token).
std::vector<Token> Lex(const std::string& source);

}  // namespace Script
