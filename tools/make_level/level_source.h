#pragma once
// The text source of a level (data/levels/NAME.txt, described in
// data/levels/README.md) and its reader. The reader knows nothing of the
// World: it checks the whole source and hands back the cells and settings.

#include <cstdint>
#include <string>
#include <vector>

namespace level_source {

// Largest grid a source may describe, in cells.
constexpr int64_t kMaxCells = 1 << 20;
// Longest text value (name, title, message, song, radio text), in bytes.
constexpr size_t kMaxText = 4096;

struct Cell {
    int x = 0;
    int y = 0;
};

struct Radio {
    Cell cell;
    std::string text;
};

struct Level {
    std::string name;
    int version = 0;
    int64_t tags = 0;
    std::string title;
    std::string message;
    std::string songs[3];
    // Songs named by "songfile N NAME": data/songs/NAME.song, turned into
    // song text by the tool.
    std::string songFiles[3];
    int width = 0;
    int height = 0;
    std::vector<uint32_t> cells;  // row by row
    Cell robot;
    Cell goal;
    std::vector<Radio> radios;
};

// The tag names of bits 0 to 13 of the tag mask.
const std::vector<std::string>& TagNames();

// Reads a whole source. On failure error is "file:line:column: what" and
// level is left in an unspecified state.
bool Parse(const std::string& text, const std::string& file, Level& level, std::string& error);

}  // namespace level_source
