/*
 * Turns the text of a level into a Level, or into one message with file, line and column. Reader
 * walks the text line by line: Line takes the keyed lines, MapRow the rows between "map" and
 * "end", and the first fault ends the read. The legend must come before the map because rows are
 * translated as they are read, while robot, goal, radio and paint lines may stand on either side
 * of it, since they are only collected. Finish then checks these against the complete grid and
 * applies the paint, and Join chooses the shapes of style-painted cells once all paint is in
 * place.
 */
#include "tools/make_level/level_source.h"

#include "engine/foundation/shown_bytes.h"
#include "game/world/script_paint.h"

#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

namespace level_source {

namespace {

// A cell word holds the tile code in bits 0 to 6, the paint index in bits 7 to 15 and the painted
// flag in bit 23.
constexpr uint32_t kCodeMask = 0x7Fu;
constexpr uint32_t kPaintShift = 7;
constexpr uint32_t kPaintMask = 0x1FFu << kPaintShift;
// A flag of its own is needed because paint index 0 is a valid paint, so a zero index cannot mean
// unpainted.
constexpr uint32_t kPainted = 0x800000u;
constexpr int kRadioCode = 70;
// Codes from here on are physics-2 content that the old layout cannot hold.
constexpr int kFirstNewCode = 100;
constexpr int kStyles = 10;

// Whether paint style s (1 to 10) paints a cell of tile code `code`: walls and
// background decorations take styles 1 to 4 and 7 to 9, goo 5 and 6, velcro
// walls 10.
bool StylePaints(int style, uint32_t code) {
    // A style outside 1 to 10 would be treated like a wall style, so the range has to be checked
    // before the call, as the legend and paint lines do.
    if (style == 5 || style == 6) return code == 2;
    if (style == 10) return code == 66;
    return code == 1 || code == 67;
}

// The text is a view into the string given to Run, so whatever outlives the line has to be copied
// out of it.
struct Token {
    std::string_view text;
    int column = 0;  // 1-based
};

// Kept with robots, goals, radios and paints, so that a fault found only in Finish still points at
// the place in the source.
struct Where {
    int line = 0;
    int column = 0;
};

// For a robot or goal the word stays 0, which leaves an empty tile in the grid, as Finish demands
// of their cells.
struct LegendEntry {
    enum Kind { kCode, kRobot, kGoal } kind = kCode;
    uint32_t word = 0;
    int style = 0;  // painted in this style, joined to its neighbours
};

struct Placed {
    Cell cell;
    Where where;
};

// Waits in mPaints until Finish, because the map may come later in the text. Without a width and
// height it covers one cell.
struct Paint {
    Cell cell;
    int w = 1;
    int h = 1;
    uint32_t index = 0;
    int style = 0;  // 0: the exact index; else the style, joined
    Where where;
};

// Keeps references to the caller's file name, level and error, which must outlive it. Run fits
// once per Reader: it resets the level, but not the legend, the line count or the flags for keys
// already given.
class Reader {
public:
    Reader(const std::string& file, Level& level, std::string& error) : mFile(file), mLevel(level), mError(error) {}

    bool Run(const std::string& text);

private:
    // Returns false in every case, so callers can report and leave in one return statement.
    bool Fail(Where where, const std::string& what) {
        // The file's name and the source's bytes in the message are shown
        // escaped.
        mError = ShownBytes(mFile) + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
                 ShownBytes(what);
        return false;
    }
    bool Line(std::string_view line);
    bool MapRow(std::string_view line);
    bool Number(const Token& token, int64_t min, int64_t max, const char* what, int64_t& value);
    bool CellArgs(const std::vector<Token>& tokens, size_t first, Cell& cell);
    bool Text(std::string_view line, const Token& key, size_t skip, std::string& value, bool required);
    bool Finish(int lastLine);
    bool InGrid(const Cell& c) const { return c.x >= 0 && c.y >= 0 && c.x < mLevel.width && c.y < mLevel.height; }
    // Does not check the range. Test the cell with InGrid first, or with bounds of your own as
    // Join does.
    uint32_t& Word(const Cell& c) {
        return mLevel.cells[static_cast<size_t>(c.y) * static_cast<size_t>(mLevel.width) + static_cast<size_t>(c.x)];
    }

    const std::string& mFile;
    Level& mLevel;
    std::string& mError;
    int mLine = 0;
    bool mInMap = false;
    bool mMapDone = false;
    Where mMapStart;
    std::map<char, LegendEntry> mLegend;
    // Filled by a "robot" line or by a legend character in the map, whichever comes first; a
    // second one of either kind is an error. The goal works the same way.
    std::optional<Placed> mRobot;
    std::optional<Placed> mGoal;
    bool mHaveName = false;
    bool mHaveVersion = false;
    bool mHaveTags = false;
    bool mHaveTitle = false;
    bool mHaveMessage = false;
    // Shared by "song" and "songfile", so each of the three numbers gets either a text or a file,
    // not both.
    bool mHaveSong[3] = {false, false, false};
    std::vector<std::pair<Radio, Where>> mRadios;
    std::vector<Paint> mPaints;
    // Per cell: the style whose shape is chosen from the neighbours, or 0.
    std::vector<uint8_t> mJoined;
    void Join();
};

// Blanks and tabs separate tokens. "robot 3 4" gives tokens at columns 1, 7 and 9.
std::vector<Token> Split(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Trailing blanks end here; otherwise they would add an empty token.
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        tokens.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return tokens;
}

// The space counts as printable, yet it cannot be a legend character, because Split never puts one
// in a token. A space in a map row is therefore always reported as not in the legend.
bool Printable(unsigned char c) { return c >= 32 && c <= 126; }

bool Reader::Run(const std::string& text) {
    mLevel = Level();
    size_t start = 0;
    int lastLine = 0;
    // With <= an empty text still passes through the loop once as one empty line, and the errors
    // about what it lacks then come from Finish.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Without this, a file with CRLF line ends would have map rows one cell too wide and would
        // never match "end".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++mLine;
        // A final newline ends the last line; it does not start another.
        if (last && line.empty() && mLine > 1) {
            --mLine;
            break;
        }
        lastLine = mLine;
        // MapRow gets the line untrimmed and knows no comments, so '#' can be a tile character and
        // blanks count as cells.
        if (!(mInMap ? MapRow(line) : Line(line))) return false;
        if (last) break;
        start = end + 1;
    }
    return Finish(lastLine > 0 ? lastLine : 1);
}

bool Reader::Number(const Token& token, int64_t min, int64_t max, const char* what, int64_t& value) {
    int64_t parsed = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    // from_chars takes no leading blank or plus sign. Comparing end with last also refuses a
    // number with a tail, such as "12a", and a value too large for 64 bits gets the same message
    // through ec.
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc() || end != last)
        return Fail({mLine, token.column},
                    std::string(what) + " must be a whole number, not \"" + std::string(token.text) + "\"");
    if (parsed < min || parsed > max)
        return Fail({mLine, token.column},
                    std::string(what) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    value = parsed;
    return true;
}

// The caller makes sure that tokens first and first + 1 exist. The limit here is only a rough one,
// since the map may not have been read yet; Finish tests the cell against the real grid.
bool Reader::CellArgs(const std::vector<Token>& tokens, size_t first, Cell& cell) {
    int64_t x = 0;
    int64_t y = 0;
    if (!Number(tokens[first], 0, kMaxCells, "a column", x)) return false;
    if (!Number(tokens[first + 1], 0, kMaxCells, "a row", y)) return false;
    cell.x = static_cast<int>(x);
    cell.y = static_cast<int>(y);
    return true;
}

// The rest of the line after the key and skip further tokens.
bool Reader::Text(std::string_view line, const Token& key, size_t skip, std::string& value, bool required) {
    // Works on the raw line instead of the tokens so that spacing inside the text survives. For
    // "song 2 My  tune" with skip 1 it starts after "song", steps over "2" and stops at index 7,
    // giving "My  tune" with both blanks.
    size_t i = static_cast<size_t>(key.column - 1) + key.text.size();
    for (size_t n = 0; n <= skip; ++n) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (n == skip) break;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    std::string_view rest = line.substr(std::min(i, line.size()));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    if (required && rest.empty())
        return Fail({mLine, static_cast<int>(i) + 1}, key.text == "name" ? "the name is empty" : "the text is empty");
    if (rest.size() > kMaxText)
        return Fail({mLine, static_cast<int>(i) + 1}, "the text is longer than " + std::to_string(kMaxText) + " bytes");
    // Tabs around the text are already gone, but one inside it fails here.
    for (size_t k = 0; k < rest.size(); ++k)
        if (!Printable(static_cast<unsigned char>(rest[k])))
            return Fail({mLine, static_cast<int>(i + k) + 1}, "the text holds a character that is not printable ASCII");
    value.assign(rest.data(), rest.size());
    return true;
}

bool Reader::Line(std::string_view line) {
    std::vector<Token> tokens = Split(line);
    // The empty test must come first, as tokens[0] is read next. A comment may be indented,
    // whereas a key may not.
    if (tokens.empty() || tokens[0].text[0] == '#') return true;
    const Token& key = tokens[0];
    if (key.column != 1) return Fail({mLine, key.column}, "a key starts at the first column");
    auto once = [&](bool& seen) {
        if (seen) return Fail({mLine, 1}, "\"" + std::string(key.text) + "\" is given twice");
        seen = true;
        return true;
    };
    // Points at the first token too many, or just past the end of the line when some are missing.
    // Several callers use it only to report, with an n that the token count is already known to
    // differ from.
    auto count = [&](size_t n, const char* usage) {
        if (tokens.size() == n) return true;
        int column = tokens.size() > n ? tokens[n].column : static_cast<int>(line.size()) + 1;
        return Fail({mLine, column}, std::string("expected \"") + usage + "\"");
    };
    const std::string_view k = key.text;
    if (k == "name") return once(mHaveName) && Text(line, key, 0, mLevel.name, true);
    if (k == "title") return once(mHaveTitle) && Text(line, key, 0, mLevel.title, false);
    if (k == "message") return once(mHaveMessage) && Text(line, key, 0, mLevel.message, false);
    if (k == "version") {
        int64_t v = 0;
        if (!once(mHaveVersion) || !count(2, "version 1|16") || !Number(tokens[1], 1, 16, "the version", v))
            return false;
        // Number has only checked the range 1 to 16; this leaves the two values at its ends.
        if (v != 1 && v != 16) return Fail({mLine, tokens[1].column}, "the version is 1 (built-in) or 16 (template)");
        mLevel.version = static_cast<int>(v);
        return true;
    }
    if (k == "tags") {
        if (!once(mHaveTags)) return false;
        const std::vector<std::string>& names = TagNames();
        for (size_t i = 1; i < tokens.size(); ++i) {
            size_t bit = 0;
            while (bit < names.size() && names[bit] != tokens[i].text) ++bit;
            if (bit == names.size())
                return Fail({mLine, tokens[i].column}, "unknown tag \"" + std::string(tokens[i].text) + "\"");
            // A tag's position in TagNames is its bit, so "tags kids hard" sets bits 0 and 2,
            // which is 5. Naming a tag twice changes nothing.
            mLevel.tags |= int64_t{1} << bit;
        }
        return true;
    }
    if (k == "song") {
        int64_t n = 0;
        if (tokens.size() < 2) return count(2, "song 1|2|3 TEXT");
        if (!Number(tokens[1], 1, 3, "the song number", n)) return false;
        // Number has limited n to 1 to 3, so n - 1 is a valid index.
        if (mHaveSong[n - 1]) return Fail({mLine, tokens[1].column}, "song " + std::to_string(n) + " is given twice");
        mHaveSong[n - 1] = true;
        return Text(line, key, 1, mLevel.songs[n - 1], false);
    }
    if (k == "songfile") {
        int64_t n = 0;
        if (!count(3, "songfile 1|2|3 NAME")) return false;
        if (!Number(tokens[1], 1, 3, "the song number", n)) return false;
        if (mHaveSong[n - 1]) return Fail({mLine, tokens[1].column}, "song " + std::to_string(n) + " is given twice");
        mHaveSong[n - 1] = true;
        const std::string_view name = tokens[2].text;
        if (name.size() > 64) return Fail({mLine, tokens[2].column}, "the song name is longer than 64 bytes");
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                return Fail({mLine, tokens[2].column}, "a song name holds only a-z, 0-9 and _");
        mLevel.songFiles[n - 1] = std::string(name);
        return true;
    }
    if (k == "radio") {
        // Four tokens ensure that both coordinates exist before CellArgs reads them. More are
        // fine, since the text may hold blanks.
        if (tokens.size() < 4) return count(4, "radio X Y TEXT");
        Radio radio;
        if (!CellArgs(tokens, 1, radio.cell) || !Text(line, key, 2, radio.text, true)) return false;
        mRadios.push_back({radio, {mLine, tokens[1].column}});
        return true;
    }
    if (k == "paint") {
        Paint paint;
        paint.where = {mLine, tokens.size() > 1 ? tokens[1].column : 1};
        int64_t index = 0;
        // Looking at the last token but one covers both styled forms, "paint 3 4 style 2" and
        // "paint 3 4 2 1 style 2".
        const bool styled = tokens.size() >= 2 && tokens[tokens.size() - 2].text == "style";
        if (styled && (tokens.size() == 5 || tokens.size() == 7)) {
            int64_t style = 0;
            if (!CellArgs(tokens, 1, paint.cell) || !Number(tokens.back(), 1, kStyles, "the style", style))
                return false;
            if (tokens.size() == 7) {
                int64_t w = 0;
                int64_t h = 0;
                if (!Number(tokens[3], 1, kMaxCells, "the width", w) ||
                    !Number(tokens[4], 1, kMaxCells, "the height", h))
                    return false;
                paint.w = static_cast<int>(w);
                paint.h = static_cast<int>(h);
            }
            paint.style = static_cast<int>(style);
            mPaints.push_back(paint);
            return true;
        }
        // The usage text has a closing and an opening quote in its middle, which pair with the
        // outer quotes that count adds.
        if (styled) return count(tokens.size() < 5 ? 5 : 7, "paint X Y style S\" or \"paint X Y W H style S");
        if (tokens.size() == 4) {
            if (!CellArgs(tokens, 1, paint.cell) || !Number(tokens[3], 0, 511, "the paint", index)) return false;
        } else if (tokens.size() == 6) {
            int64_t w = 0;
            int64_t h = 0;
            if (!CellArgs(tokens, 1, paint.cell) || !Number(tokens[3], 1, kMaxCells, "the width", w) ||
                !Number(tokens[4], 1, kMaxCells, "the height", h) || !Number(tokens[5], 0, 511, "the paint", index))
                return false;
            paint.w = static_cast<int>(w);
            paint.h = static_cast<int>(h);
        } else {
            return count(tokens.size() < 4 ? 4 : 6, "paint X Y PAINT\" or \"paint X Y W H PAINT");
        }
        paint.index = static_cast<uint32_t>(index);
        mPaints.push_back(paint);
        return true;
    }
    if (k == "robot" || k == "goal") {
        if (!count(3, k == "robot" ? "robot X Y" : "goal X Y")) return false;
        std::optional<Placed>& slot = k == "robot" ? mRobot : mGoal;
        if (slot) return Fail({mLine, 1}, k == "robot" ? "a second robot" : "a second goal");
        Placed placed;
        placed.where = {mLine, tokens[1].column};
        if (!CellArgs(tokens, 1, placed.cell)) return false;
        slot = placed;
        return true;
    }
    if (k == "legend") {
        // Rows already read have been turned into cell words, so a later entry could not reach
        // them.
        if (mInMap || mMapDone) return Fail({mLine, 1}, "the legend comes before the map");
        if (tokens.size() < 3 || tokens.size() > 5)
            return count(tokens.size() < 3 ? 3 : 5, "legend C CODE [PAINT | style S]");
        const Token& ch = tokens[1];
        if (ch.text.size() != 1 || !Printable(static_cast<unsigned char>(ch.text[0])))
            return Fail({mLine, ch.column}, "a legend character is one printable character");
        if (mLegend.count(ch.text[0]))
            return Fail({mLine, ch.column}, "\"" + std::string(ch.text) + "\" is in the legend twice");
        LegendEntry entry;
        if (tokens[2].text == "robot" || tokens[2].text == "goal") {
            if (tokens.size() != 3) return count(3, "legend C robot|goal");
            entry.kind = tokens[2].text == "robot" ? LegendEntry::kRobot : LegendEntry::kGoal;
        } else {
            int64_t code = 0;
            if (!Number(tokens[2], 0, 127, "a tile code", code)) return false;
            if (code >= kFirstNewCode)
                return Fail({mLine, tokens[2].column}, "tile codes 100 and above are not in the old layout");
            entry.word = static_cast<uint32_t>(code);
            if (tokens.size() == 5 && tokens[3].text == "style") {
                int64_t style = 0;
                if (!Number(tokens[4], 1, kStyles, "the style", style)) return false;
                if (!StylePaints(static_cast<int>(style), entry.word))
                    return Fail({mLine, tokens[4].column},
                                "style " + std::to_string(style) + " does not paint tile code " + std::to_string(code));
                // The style stays out of the word here, because the paint index also depends on
                // the neighbours. MapRow puts in a provisional shape and Join the final one.
                entry.style = static_cast<int>(style);
            } else if (tokens.size() == 4) {
                int64_t paint = 0;
                if (!Number(tokens[3], 0, 511, "the paint", paint)) return false;
                // Code 1 with paint 5 becomes 1 | 640 | 0x800000, which is 0x800281.
                entry.word |= (static_cast<uint32_t>(paint) << kPaintShift) | kPainted;
            } else if (tokens.size() != 3) {
                return count(3, "legend C CODE [PAINT | style S]");
            }
        }
        mLegend[ch.text[0]] = entry;
        return true;
    }
    if (k == "map") {
        if (!count(1, "map")) return false;
        if (mMapDone) return Fail({mLine, 1}, "a second map");
        mInMap = true;
        mMapStart = {mLine, 1};
        return true;
    }
    return Fail({mLine, 1}, "unknown key \"" + std::string(k) + "\"");
}

bool Reader::MapRow(std::string_view line) {
    // Only the exact line ends the map; "end" followed by a blank is read as a row. A row of three
    // cells spelled this way cannot be written.
    if (line == "end") {
        mInMap = false;
        mMapDone = true;
        if (mLevel.height == 0) return Fail({mLine, 1}, "the map has no rows");
        return true;
    }
    if (line.empty()) return Fail({mLine, 1}, "an empty map row (the map ends with \"end\")");
    // The cap keeps the cast to int in range for a huge line, and a capped width is still over
    // kMaxCells, so the line is refused below.
    const int width = static_cast<int>(std::min<size_t>(line.size(), static_cast<size_t>(kMaxCells) + 1));
    if (mLevel.height == 0) {
        mLevel.width = width;
    } else if (width != mLevel.width) {
        // The column is the first cell too many, or the place just after a row that is too short.
        return Fail({mLine, std::min(width, mLevel.width) + 1},
                    "the row is " + std::to_string(width) + " cells wide, the map " + std::to_string(mLevel.width));
    }
    // Counts the current row in and runs before its cells are added, so the grid never grows past
    // the limit. The product is taken in 64 bits to avoid overflow.
    if (static_cast<int64_t>(mLevel.width) * (mLevel.height + 1) > kMaxCells)
        return Fail({mLine, 1}, "the map is larger than " + std::to_string(kMaxCells) + " cells");
    for (int x = 0; x < width; ++x) {
        auto found = mLegend.find(line[static_cast<size_t>(x)]);
        if (found == mLegend.end()) {
            unsigned char c = static_cast<unsigned char>(line[static_cast<size_t>(x)]);
            std::string shown = Printable(c) ? std::string("\"") + static_cast<char>(c) + "\""
                                             : "byte " + std::to_string(static_cast<int>(c));
            return Fail({mLine, x + 1}, shown + " is not in the legend");
        }
        const LegendEntry& entry = found->second;
        if (entry.kind != LegendEntry::kCode) {
            std::optional<Placed>& slot = entry.kind == LegendEntry::kRobot ? mRobot : mGoal;
            if (slot)
                return Fail({mLine, x + 1}, entry.kind == LegendEntry::kRobot ? "a second robot" : "a second goal");
            Placed placed;
            // The height is raised only after the row, so here it is still this row's index.
            placed.cell = {x, mLevel.height};
            placed.where = {mLine, x + 1};
            slot = placed;
        }
        uint32_t word = entry.word;
        // The lone shape is provisional, but it places the index within the style's range, which
        // is what styleAt in Join looks at.
        if (entry.style != 0)
            word |= (static_cast<uint32_t>((entry.style - 1) * kPaintShapeCount + kPaintShapeAlone) << kPaintShift) |
                    kPainted;
        // Both vectors grow together, so one index serves for a cell and its style.
        mLevel.cells.push_back(word);
        mJoined.push_back(static_cast<uint8_t>(entry.style));
    }
    ++mLevel.height;
    return true;
}

// Cells painted in a style take the shape of their same-style neighbours,
// as a script's paint does: a neighbour counts when it is in the grid,
// painted, and its paint index lies in the same style's 47.
void Reader::Join() {
    const int w = mLevel.width;
    const int h = mLevel.height;
    // Gives the style counted from 0, or -1 for a cell outside the grid or unpainted, which
    // matches no style. Index 100 gives 100 / 47 = 2, the third style. Cells with an exact index
    // count as neighbours too, and the tile code plays no part.
    auto styleAt = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return -1;
        const uint32_t word = Word({x, y});
        if ((word & kPainted) == 0) return -1;
        return static_cast<int>((word & kPaintMask) >> kPaintShift) / kPaintShapeCount;
    };
    // Shapes are written to a copy, so styleAt keeps reading the cells as they were before any was
    // chosen.
    std::vector<uint32_t> joinedCells = mLevel.cells;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (mJoined[i] == 0) continue;
            const int style = mJoined[i] - 1;
            int mask = 0;
            // Bit j stands for the neighbour at AROUND[j], so the order of that table and the
            // masks ShapeOfMask expects belong together.
            for (int j = 0; j < 8; ++j)
                if (styleAt(x + AROUND[j][0], y + AROUND[j][1]) == style) mask |= 1 << j;
            const uint32_t index = static_cast<uint32_t>(style * kPaintShapeCount + ShapeOfMask(mask));
            joinedCells[i] = (joinedCells[i] & ~kPaintMask) | (index << kPaintShift) | kPainted;
        }
    mLevel.cells.swap(joinedCells);
}

bool Reader::Finish(int lastLine) {
    // A missing item has no place of its own, so it is reported at the start of the last line. An
    // unclosed map points at its "map" line instead.
    const Where end{lastLine, 1};
    if (mInMap) return Fail(mMapStart, "the map has no \"end\" line");
    if (!mHaveName) return Fail(end, "no name given");
    if (!mHaveVersion) return Fail(end, "no version given");
    if (!mMapDone || mLevel.width == 0 || mLevel.height == 0) return Fail(end, "no map given (a grid of zero size)");
    if (!mRobot) return Fail(end, "no robot given");
    if (!mGoal) return Fail(end, "no goal given");
    for (const std::optional<Placed>* p : {&mRobot, &mGoal}) {
        const Placed& placed = **p;
        const char* what = p == &mRobot ? "the robot" : "the goal";
        // Has to come before the tile test, because Word would index outside the cells.
        if (!InGrid(placed.cell)) return Fail(placed.where, std::string(what) + "'s cell is outside the grid");
        if ((Word(placed.cell) & kCodeMask) != 0) return Fail(placed.where, std::string(what) + "'s cell is not empty");
    }
    if (mRobot->cell.x == mGoal->cell.x && mRobot->cell.y == mGoal->cell.y)
        return Fail(mGoal->where, "the goal stands in the robot's cell");
    mLevel.robot = mRobot->cell;
    mLevel.goal = mGoal->cell;
    // Paints apply in the order of the source, so where two overlap the later one wins. They also
    // override paint from the legend.
    for (const Paint& paint : mPaints) {
        // The last cell is inclusive: column 3 with width 2 ends at 4. Width and height are at
        // least 1, so testing these two corners covers the whole rectangle.
        const Cell last{paint.cell.x + paint.w - 1, paint.cell.y + paint.h - 1};
        if (!InGrid(paint.cell) || !InGrid(last)) return Fail(paint.where, "the painted cells are outside the grid");
        for (int y = paint.cell.y; y <= last.y; ++y)
            for (int x = paint.cell.x; x <= last.x; ++x) {
                uint32_t& word = Word({x, y});
                uint8_t& joined =
                    mJoined[static_cast<size_t>(y) * static_cast<size_t>(mLevel.width) + static_cast<size_t>(x)];
                if (paint.style == 0) {
                    word = (word & ~kPaintMask) | (paint.index << kPaintShift) | kPainted;
                    // Clearing the style stops Join from replacing the exact index with a shape.
                    joined = 0;
                } else if (StylePaints(paint.style, word & kCodeMask)) {
                    // Cells whose tile the style does not paint are skipped without an error, so a
                    // rectangle may cover mixed tiles; the legend refuses such a pair. The index
                    // is the style's first, 47 for style 2, until Join sets the shape.
                    const uint32_t index = static_cast<uint32_t>((paint.style - 1) * kPaintShapeCount);
                    word = (word & ~kPaintMask) | (index << kPaintShift) | kPainted;
                    joined = static_cast<uint8_t>(paint.style);
                }
            }
    }
    // Must follow the loop above, since any paint can change which neighbours match.
    Join();
    for (size_t i = 0; i < mRadios.size(); ++i) {
        const auto& [radio, where] = mRadios[i];
        if (!InGrid(radio.cell)) return Fail(where, "the radio's cell is outside the grid");
        if ((Word(radio.cell) & kCodeMask) != kRadioCode) return Fail(where, "the cell holds no radio (tile code 70)");
        for (size_t j = 0; j < i; ++j)
            if (mRadios[j].first.cell.x == radio.cell.x && mRadios[j].first.cell.y == radio.cell.y)
                return Fail(where, "the radio's text is given twice");
        // Radios keep the order of their lines. A radio tile that no line mentions is not reported
        // and gets no entry here.
        mLevel.radios.push_back(radio);
    }
    return true;
}

}  // namespace

const std::vector<std::string>& TagNames() {
    // The order is part of the data: Reader uses the position as the bit number, so inserting or
    // moving a name would change the meaning of the bits after it.
    static const std::vector<std::string> names = {"kids",  "easy",   "hard", "insane", "tricky", "silly", "arcade",
                                                   "prank", "unfair", "evil", "rpg",    "tiny",   "huge",  "glitchy"};
    return names;
}

// On failure the level may be partly filled and should not be used. On success the error string is
// left as it was.
bool Parse(const std::string& text, const std::string& file, Level& level, std::string& error) {
    Reader reader(file, level, error);
    return reader.Run(text);
}

}  // namespace level_source
