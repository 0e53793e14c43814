// make_pixelfont OUT_DIR: draws the project's 8 x 8 pixel font (ASCII 32..126)
// into one texture page, OUT_DIR/pixelfont.png (white glyphs on transparent
// black), and writes the font record that Font::ManualLoad reads,
// OUT_DIR/pixelfont.font (pixelfont_record.h).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/make_pixelfont/pixelfont_record.h"
#include "tools/sheet_pack/sheet_pack.h"

using namespace pixelfont;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pixelfont OUT_DIR\n");
        return 2;
    }
    const std::string folder = argv[1];

    // The page.
    std::vector<uint8_t> pixels(static_cast<size_t>(kPageWidth) * kPageHeight * 4, 0);
    for (const Glyph& glyph : kGlyphs) {
        // Cells follow the codes from 32 on: 'A' (65) has index 33, so column 1 and row 2, and its
        // cell starts at pixel (8, 16).
        const int index = glyph.code - 32;
        const int cellX = (index % kColumns) * kCell;
        const int cellY = (index / kColumns) * kCell;
        const char* p = glyph.rows;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column, ++p) {
                // Stops on a stray character and also on a terminating zero, so a picture that is
                // too short is not read past its end.
                if (*p != '#' && *p != '.') {
                    std::fprintf(stderr, "make_pixelfont: bad glyph row for '%c'\n", glyph.code);
                    return 1;
                }
                if (*p != '#') continue;
                // The extra 1 leaves the cell's first column blank. The first pixel of 'A' is at
                // (16 * 128 + 8 + 1) * 4 = byte 8228.
                const size_t at = (static_cast<size_t>(cellY + row) * kPageWidth + cellX + 1 + column) * 4;
                pixels[at] = pixels[at + 1] = pixels[at + 2] = pixels[at + 3] = 255;
            }
            // Rows may be parted by one space, which is not a pixel.
            if (*p == ' ') ++p;
        }
    }
    const std::string png = folder + "/pixelfont.png";
    std::string error;
    if (!sheetpack::WritePng(png, pixels, kPageWidth, kPageHeight, &error)) {
        std::fprintf(stderr, "make_pixelfont: cannot write %s: %s\n", png.c_str(), error.c_str());
        return 1;
    }

    // The record.
    const std::vector<unsigned char> record = pixelfont::Record();
    // The record's sprite rectangles come from the same index and cell arithmetic as the page
    // above, so the two must change together.
    const std::string font = folder + "/pixelfont.font";
    if (!sheetpack::WriteBytes(font, record)) {
        std::fprintf(stderr, "make_pixelfont: cannot write %s\n", font.c_str());
        return 1;
    }
    return 0;
}
