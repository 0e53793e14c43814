// make_pixelfont OUT_DIR: draws the project's 8 x 8 pixel font (ASCII 32..126)
// into one texture page, OUT_DIR/pixelfont.png, and writes the font record
// that Font::ManualLoad reads, OUT_DIR/pixelfont.font.
//
// Page: 16 cells across, 6 down, 8 x 8 pixels each; the cell of code c is
// (c - 32) % 16, (c - 32) / 16. White glyphs on transparent black.
// Metrics: line height 8, advance 6; a glyph's centre lies (4, -4) from the
// pen, so the cell stands on the pen line. One kerning pair: 'A' 'V' -1.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Glyph {
    char code;
    const char* rows;  // seven rows of five columns, separated by spaces
};

constexpr Glyph kGlyphs[] = {
#include "glyphs.inc"
};

constexpr int kCell = 8;
constexpr int kColumns = 16;
constexpr int kRows = 6;
constexpr int kPageWidth = kColumns * kCell;
constexpr int kPageHeight = kRows * kCell;
constexpr float kLineHeight = 8.0f;
constexpr float kAdvance = 6.0f;

void PutFloat(std::vector<unsigned char>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void PutInt(std::vector<unsigned char>& out, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void PutShort(std::vector<unsigned char>& out, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<unsigned char>(bits));
    out.push_back(static_cast<unsigned char>(bits >> 8));
}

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
    std::vector<unsigned char> record;
    PutFloat(record, kLineHeight);
    PutFloat(record, kAdvance);
    PutFloat(record, 0.0f);
    PutShort(record, 'A');
    PutShort(record, 'V');
    PutFloat(record, -1.0f);
    PutShort(record, 0);
    PutShort(record, 0);
    for (const Glyph& glyph : kGlyphs) {
        const int index = glyph.code - 32;
        PutShort(record, glyph.code);
        PutFloat(record, kAdvance);
        PutFloat(record, kCell * 0.5f);
        PutFloat(record, -kCell * 0.5f);
        // Sprite: its cell on the page in pixels, 8 x 8, drawn whole.
        PutFloat(record, static_cast<float>((index % kColumns) * kCell));
        PutFloat(record, static_cast<float>((index / kColumns) * kCell));
        PutFloat(record, static_cast<float>(kCell));
        PutFloat(record, static_cast<float>(kCell));
        PutInt(record, kCell);
        PutInt(record, kCell);
        PutFloat(record, kCell);
        PutFloat(record, kCell);
        PutFloat(record, 0.0f);
        PutFloat(record, 0.0f);
        record.push_back(0);  // not rotated
        PutInt(record, 0);    // no outline points
    }
    PutShort(record, 0);
    const std::string font = folder + "/pixelfont.font";
    if (!WriteFile(font, record)) {
        std::fprintf(stderr, "make_pixelfont: cannot write %s\n", font.c_str());
        return 1;
    }
    return 0;
}
