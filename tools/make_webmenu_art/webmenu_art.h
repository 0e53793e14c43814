#pragma once
// The menu pages' art, made from the game's own sources: the palette as CSS
// custom properties (from the sheets' palette), a TrueType pixel font from
// the 5 x 7 glyphs (each lit pixel a square), and the pages' icons as SVG
// masks drawn here as pixel pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace webmenu_art {

// ":root { --ink-NAME: #rrggbb; ... }", one line per ink but the clear one.
std::string PaletteCss();
// The CSS name of an ink ("night-dark"); empty for the clear ink.
std::string InkName(int ink);

// The pixel font: units per em 1024, a pixel 128 units, ascent 7 pixels,
// descent 1, advance 6; glyph 0 .notdef, glyphs 1.. for codes 32..126.
constexpr int kUnitsPerEm = 1024;
constexpr int kPixel = 128;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
std::vector<uint8_t> PixelFont();

// The icons by name: resume, restart, map, quit, back, star (won), edit,
// globe, gear, user, bug, pad, trash and save
// (a resume save waits).
struct Icon {
    const char* name;
    int size;          // pixels across and down
    const char* rows;  // size rows of size columns, '#' set, '.' clear
};
const std::vector<Icon>& Icons();
// The icon as SVG: one black square a lit pixel (a mask; the page colours it).
std::string IconSvg(const Icon& icon);

}  // namespace webmenu_art
