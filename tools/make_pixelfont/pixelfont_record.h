#pragma once
// The project's 8 x 8 pixel font (ASCII 32..126): its glyph pictures and the
// font record that Font::ManualLoad reads. make_pixelfont draws the page and
// writes the record; programs that only measure text (the fuzz targets)
// build the record in memory.
//
// Page: 16 cells across, 6 down, 8 x 8 pixels each; the cell of code c is
// (c - 32) % 16, (c - 32) / 16.
// Metrics: line height 8, advance 6; a glyph's centre lies (4, -4) from the
// pen, so the cell stands on the pen line. One kerning pair: 'A' 'V' -1.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/pixel_glyphs.h"

namespace pixelfont {

using Glyph = PixelGlyph;
inline constexpr const auto& kGlyphs = kPixelGlyphs;

constexpr int kCell = 8;
constexpr int kColumns = 16;
constexpr int kRows = 6;
constexpr int kPageWidth = kColumns * kCell;
constexpr int kPageHeight = kRows * kCell;
constexpr float kLineHeight = 8.0f;
constexpr float kAdvance = 6.0f;

inline void PutFloat(std::vector<unsigned char>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

inline void PutInt(std::vector<unsigned char>& out, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

inline void PutShort(std::vector<unsigned char>& out, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<unsigned char>(bits));
    out.push_back(static_cast<unsigned char>(bits >> 8));
}

// The font record (little-endian), glyph sprites in the manual form.
inline std::vector<unsigned char> Record() {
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
    return record;
}

}  // namespace pixelfont
