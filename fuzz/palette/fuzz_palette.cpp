// Palette reductions and thumbs: a small picture and 1 to 300 colours
// through both reductions and both exports; the thumb reads back as exactly
// the reduced picture and the palettised thumb holds one in-range index per
// pixel.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int w = 1 + data[0] % 8;
    const int h = 1 + data[1] % 8;
    const int count = 1 + (data[2] | data[3] << 8) % 300;
    size_t at = 4;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    Array<Color> palette;
    for (int i = 0; i < count; ++i) {
        // Channels beyond 0..1 too: the entries are truncated, not clamped.
        const float r = static_cast<float>(next()) / 200.0f;
        const float g = static_cast<float>(next()) / 200.0f;
        const float b = static_cast<float>(next()) / 200.0f;
        palette.Add(Color(r, g, b, 1.0f));
    }
    Image picture(w, h);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(picture.mPixels);
    for (int i = 0; i < w * h * 4; ++i) bytes[i] = next();

    Image reduced;
    reduced.CopyFrom(picture);
    IOBuffer thumb;
    reduced.ExportThumb(thumb, palette);
    if (thumb.mSize != 16 + w * h * 4) abort();
    thumb.SeekBeginning();
    Image back;
    back.LoadThumb(thumb);
    if (back.mWidth != w || back.mHeight != h) abort();
    if (std::memcmp(back.mPixels, reduced.mPixels, static_cast<size_t>(w * h * 4)) != 0) abort();

    Image again;
    again.CopyFrom(picture);
    again.Paletteize(palette);
    if (std::memcmp(again.mPixels, reduced.mPixels, static_cast<size_t>(w * h * 4)) != 0) abort();

    Image indexed;
    indexed.CopyFrom(picture);
    IOBuffer pthumb;
    indexed.ExportPThumb(pthumb, palette);
    if (pthumb.mSize != 12 + w * h) abort();
    for (int i = 0; i < w * h; ++i) {
        const int index = static_cast<uint8_t>(pthumb.mData[12 + i]);
        if (index >= count) abort();
        if (indexed.mPixels[i].mA != 255) abort();
    }
    return 0;
}
