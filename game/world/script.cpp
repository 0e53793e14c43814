/*
 * Turns script text into a Program of commands and writes a Program back as a plain canonical
 * text. Compile runs Lex to get tokens and hands them to the Parser, which checks them against the
 * table in Commands and binds the arguments to Command fields. Lex reports no errors itself: it
 * leaves marked tokens that the Parser refuses when it reaches them. The first failure is thrown
 * as Fail and ends the work, and Compile turns it into an error line and text, so the exception
 * does not reach its caller.
 */
#include "game/world/script.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Script {

// Describes the accepted commands and their parameters in order. Canonical uses a command's type
// as an index into this table, so a row's position must equal its type value. Bind picks its
// checks by parameter name: "region", "cell" and "text" are special, and other names take a number
// within the given range. Optional parameters must come last, since Run fills in missing arguments
// from the end.
const std::vector<CommandDef>& Commands() {
    static const std::vector<CommandDef> aDefs = {
        {"base_block", kBaseBlock, {{"type", 0, 127}, {"region"}}},
        {"erase", kErase, {{"region"}}},
        {"paint", kPaint, {{"style", 1, 10}, {"region"}}},
        {"paint_tile", kPaintTile, {{"style", 1, 10}, {"shape", 0, 46}, {"region"}}},
        {"key", kKey, {{"value", 0, 255}, {"region"}}},
        {"activate", kActivate, {{"key", 1, 255}, {"delay", 1, kMaxNumber, true, 1}}},
        {"print", kPrint, {{"text"}}},
        {"robot", kRobot, {{"cell"}}},
        {"quorlet", kQuorlet, {{"cell"}}},
    };
    return aDefs;
}

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void Raise(int line, const char* text) { throw Fail{line, text}; }

class Parser {
public:
    // Keeps a reference, so the tokens must outlive the parser. The list must not be empty,
    // because Peek falls back to its last token; Lex meets this by ending with kEndOfScript.
    explicit Parser(const std::vector<Token>& tokens) : mTokens(tokens) {}

    // Fills the program's commands or raises the first failure.
    void Run(Program& program) {
        const std::vector<CommandDef>& defs = Commands();
        std::vector<Arg> args;
        size_t count = 0;
        int lineOfExtra = 0;
        long long cells = 0;
        for (;;) {
            const Token& head = Peek();
            // Blank lines, comment lines and repeated semicolons leave only separators, which are
            // skipped here.
            if (head.kind == kEndOfCommand) {
                ++mIndex;
                continue;
            }
            if (head.kind == kEndOfScript) break;
            if (head.kind != kName) Raise(head.line, "a command");
            const CommandDef* def = nullptr;
            // Lex has already lowered the letters of names, so "Paint" in a script matches "paint"
            // here.
            for (const CommandDef& row : defs)
                if (head.text == row.name) {
                    def = &row;
                    break;
                }
            if (def == nullptr) Raise(head.line, "no such command");
            const int nameLine = head.line;
            ++mIndex;
            if (Peek().kind != kOpen) Raise(Peek().line, "( after a command");
            ++mIndex;
            args.clear();
            if (Peek().kind != kClose) {
                // A comma must be followed by another argument: in "key(5,)" ReadArg meets the
                // closing bracket and raises.
                for (;;) {
                    args.push_back(ReadArg());
                    if (Peek().kind != kComma) break;
                    ++mIndex;
                }
            }
            if (Peek().kind != kClose) Raise(Peek().line, ") after the arguments");
            const int closeLine = Peek().line;
            ++mIndex;

            size_t required = 0;
            for (const Param& p : def->params)
                if (!p.optional) ++required;
            if (args.size() > def->params.size() || args.size() < required)
                Raise(closeLine, "the wrong number of arguments");
            // Missing arguments take the parameter's default and then pass through Bind like
            // written ones. For example, "activate(5)" has one of two arguments, so the delay is
            // added as 1.
            for (size_t i = args.size(); i < def->params.size(); ++i) {
                Arg fill;
                fill.kind = kNumber;
                fill.value = def->params[i].defaultValue;
                fill.line = closeLine;
                args.push_back(fill);
            }

            Command command;
            command.type = def->type;
            command.line = nameLine;
            // Counts the number arguments of this command alone, while cells runs on over the
            // whole script.
            int numbers = 0;
            for (size_t i = 0; i < args.size(); ++i) Bind(*def, def->params[i], args[i], command, numbers, cells);

            ++count;
            // Only the line of the first command over the limit is noted. The failure is raised
            // after the loop, so a syntax error further down is reported instead of it.
            if (count == static_cast<size_t>(kMaxCommands) + 1) lineOfExtra = nameLine;
            // Commands past the limit are never kept: the program fails.
            if (count <= static_cast<size_t>(kMaxCommands)) program.commands.push_back(std::move(command));

            const int after = Peek().kind;
            // A newline, a semicolon or the end of the script must follow, so "robot(@(1,1))
            // robot(@(2,2))" on one line fails.
            if (after != kEndOfCommand && after != kEndOfScript) Raise(Peek().line, "one command a line");
        }
        if (count > static_cast<size_t>(kMaxCommands)) Raise(lineOfExtra, "too many commands");
        if (cells > kMaxCells) Raise(1, "too many cells");
    }

private:
    // Past the end this keeps returning the last token, so looking ahead needs no bounds check
    // elsewhere.
    const Token& Peek() const { return mTokens[mIndex < mTokens.size() ? mIndex : mTokens.size() - 1]; }

    // Takes one token of the form @(x,y), which must be exactly there.
    int CellNumber() {
        const Token& t = Peek();
        if (t.kind != kNumber) Raise(t.line, "a cell, written @(x,y)");
        if (t.tooBig) Raise(t.line, "a number is too big");
        ++mIndex;
        return t.value;
    }
    void CellPunct(int kind) {
        if (Peek().kind != kind) Raise(Peek().line, "a cell, written @(x,y)");
        ++mIndex;
    }
    void ReadCell(int& x, int& y) {
        CellPunct(kCellMark);
        CellPunct(kOpen);
        x = CellNumber();
        CellPunct(kComma);
        y = CellNumber();
        CellPunct(kClose);
    }

    // Reads one argument by the kind of its first token, without knowing which parameter it is
    // for; Bind decides later whether that kind fits.
    Arg ReadArg() {
        const Token& t = Peek();
        Arg arg;
        arg.line = t.line;
        switch (t.kind) {
            case kCellMark: {
                arg.kind = kCellMark;
                int x = 0, y = 0;
                ReadCell(x, y);
                arg.x1 = arg.x2 = x;
                arg.y1 = arg.y2 = y;
                if (Peek().kind == kRange) {
                    ++mIndex;
                    int x2 = 0, y2 = 0;
                    ReadCell(x2, y2);
                    // The corners may be written in any order and are sorted on each axis:
                    // @(5,2)..@(1,8) gives x 1 to 5 and y 2 to 8.
                    arg.x1 = x < x2 ? x : x2;
                    arg.x2 = x < x2 ? x2 : x;
                    arg.y1 = y < y2 ? y : y2;
                    arg.y2 = y < y2 ? y2 : y;
                    // A range stays a range even if both corners are equal, so @(3,3)..@(3,3) is
                    // refused where a single cell is needed.
                    arg.single = false;
                }
                return arg;
            }
            case kText:
                arg.kind = kText;
                arg.text = t.text;
                ++mIndex;
                return arg;
            case kNumber:
                if (t.tooBig) Raise(t.line, "a number is too big");
                arg.kind = kNumber;
                arg.value = t.value;
                ++mIndex;
                return arg;
            default:
                Raise(t.line, "a number, a text, or a cell");
        }
    }

    // Checks one argument against its parameter and stores it in the command. Run calls this in
    // parameter order, which decides whether a number lands in a or b.
    static void Bind(const CommandDef& def, const Param& param, const Arg& arg, Command& command, int& numbers,
                     long long& cells) {
        if (std::strcmp(param.name, "region") == 0) {
            if (arg.kind != kCellMark) Raise(arg.line, "a region");
            command.x1 = arg.x1;
            command.y1 = arg.y1;
            command.x2 = arg.x2;
            command.y2 = arg.y2;
            command.single = arg.single;
            // Corners are at most 100000 apart in magnitude, so one region is
            // below 2^36 cells; the total stops growing once it is over the
            // limit, which keeps it exact as far as the check needs.
            const long long n =
                (static_cast<long long>(arg.x2) - arg.x1 + 1) * (static_cast<long long>(arg.y2) - arg.y1 + 1);
            // Both corners belong to the region, hence the + 1 on each axis: @(0,0)..@(3,1) counts
            // 4 * 2 = 8 cells. Overlapping regions are counted again, and "cell" arguments add
            // nothing.
            if (cells <= kMaxCells) cells += n;
        } else if (std::strcmp(param.name, "cell") == 0) {
            if (arg.kind != kCellMark || !arg.single) Raise(arg.line, "a cell");
            command.x1 = command.x2 = arg.x1;
            command.y1 = command.y2 = arg.y1;
            command.single = true;
        } else if (std::strcmp(param.name, "text") == 0) {
            if (arg.kind != kText) Raise(arg.line, "a text");
            // The length is in bytes, taken after Lex has resolved the escapes.
            if (arg.text.size() > static_cast<size_t>(kMaxTextBytes)) Raise(arg.line, "a text too long");
            command.text = arg.text;
        } else {
            if (arg.kind != kNumber) Raise(arg.line, "a number");
            if (arg.value < param.lo || arg.value > param.hi) Raise(arg.line, "a number out of range");
            // These values lie inside the 0 to 127 that the table allows for the type, so the
            // range check above lets them through.
            if (def.type == kBaseBlock && (arg.value == 38 || arg.value == 39 || arg.value == 40 || arg.value == 43))
                Raise(arg.line, "a teleporter");
            // The first number goes to a and the second to b: "paint_tile(3,12,@(0,0))" gives a =
            // 3 and b = 12.
            if (numbers == 0)
                command.a = arg.value;
            else
                command.b = arg.value;
            ++numbers;
        }
    }

    const std::vector<Token>& mTokens;
    size_t mIndex = 0;
};

void AppendNumber(std::string& out, long long value) {
    out += ' ';
    out += std::to_string(value);
}

}  // namespace

// Splits the source into tokens, each with its line counted from 1. Characters that fit nowhere
// become kStray and unfinished texts kBrokenText, so the whole source is read whatever it holds.
std::vector<Token> Lex(const std::string& source) {
    std::vector<Token> tokens;
    const size_t n = source.size();
    int line = 1;
    size_t i = 0;
    // The returned reference lasts only until the next add, which may move the vector's storage.
    auto add = [&](int kind) -> Token& {
        tokens.emplace_back();
        Token& t = tokens.back();
        t.kind = kind;
        t.line = line;
        return t;
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == '\t' || c == '\r' || c == ' ') {
            ++i;
        } else if (c == '\n') {
            // Added before the line count goes up, so the separator carries the number of the line
            // it ends. A command cut short there is reported on its own line.
            add(kEndOfCommand);
            ++line;
            ++i;
        } else if (c == ';') {
            add(kEndOfCommand);
            ++i;
        } else if (c == '#') {
            while (i < n && source[i] != '\n') ++i;
        } else if (c == '@') {
            add(kCellMark);
            ++i;
        } else if (c == '(') {
            add(kOpen);
            ++i;
        } else if (c == ')') {
            add(kClose);
            ++i;
        } else if (c == ',') {
            add(kComma);
            ++i;
        } else if (c == '.') {
            // Three dots in a row give a range and then a stray token.
            if (i + 1 < n && source[i + 1] == '.') {
                add(kRange);
                i += 2;
            } else {
                add(kStray);
                ++i;
            }
        } else if (IsDigit(c) || (c == '-' && i + 1 < n && IsDigit(static_cast<unsigned char>(source[i + 1])))) {
            // A minus sign belongs to the number only when a digit follows directly, so "5-3"
            // becomes the two numbers 5 and -3, not a subtraction.
            Token& t = add(kNumber);
            const bool negative = c == '-';
            if (negative) ++i;
            int value = 0;
            while (i < n && IsDigit(static_cast<unsigned char>(source[i]))) {
                // Adding up stops at the first value above kMaxNumber, which keeps value from
                // growing with the length of the number. The remaining digits are still consumed,
                // so they don't become a second number.
                if (!t.tooBig) {
                    value = value * 10 + (source[i] - '0');
                    if (value > kMaxNumber) t.tooBig = true;
                }
                ++i;
            }
            // The limit was checked on the magnitude, so it is the same on both sides of zero.
            t.value = negative ? -value : value;
        } else if (IsLetter(c) || c == '_') {
            Token& t = add(kName);
            while (i < n) {
                const unsigned char d = static_cast<unsigned char>(source[i]);
                if (d >= 'A' && d <= 'Z')
                    t.text += static_cast<char>(d - 'A' + 'a');
                else if (IsLetter(d) || IsDigit(d) || d == '_')
                    t.text += static_cast<char>(d);
                else
                    break;
                ++i;
            }
        } else if (c == '"') {
            const int startLine = line;
            std::string text;
            bool closed = false;
            ++i;
            while (i < n) {
                const char d = source[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A text can't run over a line end. The newline is left unread so that the main
                // loop still ends the command and counts the line.
                if (d == '\n') break;
                if (d == '\\') {
                    if (i + 1 < n && (source[i + 1] == '"' || source[i + 1] == '\\')) {
                        text += source[i + 1];
                        i += 2;
                        continue;
                    }
                    break;
                }
                text += d;
                ++i;
            }
            if (closed) {
                Token& t = add(kText);
                t.line = startLine;
                t.text = std::move(text);
            } else {
                // The rest of the line is skipped, since where the text was meant to end is
                // unknown and its remains would give misleading tokens.
                add(kBrokenText).line = startLine;
                while (i < n && source[i] != '\n') ++i;
            }
        } else {
            add(kStray);
            ++i;
        }
    }
    add(kEndOfScript);
    return tokens;
}

// Builds a program of one command over a w by h area without going through the Parser, so type and
// value are not checked against the table. Corners are inclusive: a width of 10 and a height of 5
// give x2 = 9 and y2 = 4.
Program RegionProgram(int type, int value, int w, int h) {
    Program program;
    program.ok = true;
    Command command;
    command.type = type;
    command.a = value;
    command.x2 = w - 1;
    command.y2 = h - 1;
    command.single = false;
    // Source lines start at 1, so 0 marks a command that came from no script.
    command.line = 0;
    program.commands.push_back(command);
    return program;
}

Program Compile(const std::string& source) {
    Program program;
    try {
        const std::vector<Token> tokens = Lex(source);
        Parser parser(tokens);
        parser.Run(program);
        program.ok = true;
        program.errorLine = 0;
        program.errorText.clear();
    } catch (const Fail& fail) {
        program.ok = false;
        // Commands bound before the failure are dropped, so a failed program holds none.
        program.commands.clear();
        program.errorLine = fail.line;
        program.errorText = fail.text;
    }
    return program;
}

// Writes one line per command with no newline after the last. Spacing, comments, letter case and
// left-out defaults of the source don't show, so scripts that differ only in these give the same
// text. A failed program gives only its error line, not the reason.
std::string Canonical(const Program& program) {
    if (!program.ok) return "error " + std::to_string(program.errorLine);
    static const char kHex[] = "0123456789abcdef";
    const std::vector<CommandDef>& defs = Commands();
    std::string out;
    bool first = true;
    for (const Command& c : program.commands) {
        if (!first) out += '\n';
        first = false;
        // A type outside the table is written as its number, and the default case below then adds
        // nothing to it.
        const bool known = c.type >= 0 && static_cast<size_t>(c.type) < defs.size();
        out += known ? defs[static_cast<size_t>(c.type)].name : std::to_string(c.type).c_str();
        switch (c.type) {
            case kBaseBlock:
            case kPaint:
            case kKey:
                AppendNumber(out, c.a);
                break;
            case kPaintTile:
                AppendNumber(out, c.a);
                AppendNumber(out, c.b);
                break;
            case kActivate:
                AppendNumber(out, c.a);
                AppendNumber(out, c.b);
                // This command has no place on the map, so continue skips the coordinates written
                // after the switch.
                continue;
            case kPrint:
                out += ' ';
                // The dash stands for an empty text and can't be mistaken for one, as texts are
                // written in hex digits: "Hi" becomes 4869. Spaces or line ends within a text
                // therefore can't upset the layout.
                if (c.text.empty()) out += '-';
                for (const char ch : c.text) {
                    const unsigned char byte = static_cast<unsigned char>(ch);
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                }
                continue;
            case kErase:
            case kRobot:
            case kQuorlet:
                break;
            default:
                continue;
        }
        AppendNumber(out, c.x1);
        AppendNumber(out, c.y1);
        // A single cell is written as two numbers and a range as four: "paint 3 1 2" against
        // "paint 3 1 2 4 2".
        if (!c.single) {
            AppendNumber(out, c.x2);
            AppendNumber(out, c.y2);
        }
    }
    return out;
}

}  // namespace Script
