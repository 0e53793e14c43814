// make_pixelfont OUT_DIR: draws the project's 8 x 8 pixel font (ASCII 32..126)
// into one texture page, OUT_DIR/pixelfont.png (white glyphs on transparent
// black), and writes the font record that Font::ManualLoad reads,
// OUT_DIR/pixelfont.font (pixelfont_record.h).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

using namespace pixelfont;

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pixelfont OUT_DIR\n");
        return 2;
    }
    const std::string folder = argv[1];

    // The page.
    std::vector<unsigned char> pixels(static_cast<size_t>(kPageWidth) * kPageHeight * 4, 0);
    for (const Glyph& glyph : kGlyphs) {
        const int index = glyph.code - 32;
        const int cellX = (index % kColumns) * kCell;
        const int cellY = (index / kColumns) * kCell;
        const char* p = glyph.rows;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column, ++p) {
                if (*p != '#' && *p != '.') {
                    std::fprintf(stderr, "make_pixelfont: bad glyph row for '%c'\n", glyph.code);
                    return 1;
                }
                if (*p != '#') continue;
                const size_t at = (static_cast<size_t>(cellY + row) * kPageWidth + cellX + 1 + column) * 4;
                pixels[at] = pixels[at + 1] = pixels[at + 2] = pixels[at + 3] = 255;
            }
            if (*p == ' ') ++p;
        }
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kPageWidth, kPageHeight, 32,
                                                              kPageWidth * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        std::fprintf(stderr, "make_pixelfont: %s\n", SDL_GetError());
        return 1;
    }
    const std::string png = folder + "/pixelfont.png";
    const int saved = IMG_SavePNG(surface, png.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        std::fprintf(stderr, "make_pixelfont: cannot write %s: %s\n", png.c_str(), IMG_GetError());
        return 1;
    }

    // The record.
    const std::vector<unsigned char> record = pixelfont::Record();
    const std::string font = folder + "/pixelfont.font";
    if (!WriteFile(font, record)) {
        std::fprintf(stderr, "make_pixelfont: cannot write %s\n", font.c_str());
        return 1;
    }
    return 0;
}
