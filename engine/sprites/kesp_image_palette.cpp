// Palette reduction with error diffusion, the ".thumb" writer and the
// palettised thumb. The palette operations read a pixel's bytes as blue,
// green, red (first to third).

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/sprites/image_trunc.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// Reduces an image to a fixed palette and writes it in two thumb formats. Diffuse does the
// matching: it asks FindClosestPaletteColor for an entry per pixel, hands the pick to its caller
// and passes leftover colour on to later pixels. Paletteize recolours the image from the picks and
// ExportThumb writes that result, while ExportPThumb collects the picks as byte indices, writes
// them and recolours afterwards. Both exports therefore change the image they are called on. Empty
// palettes are turned away at each entry point because Diffuse needs at least one entry.
uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

Array<IntRGBA> ToEntries(Array<Color>& palette) {
    Array<IntRGBA> entries;
    for (int i = 0; i < palette.mSize; ++i) {
        const Color& c = palette[i];
        IntRGBA e;
        // Blue goes first so that component k of an entry lines up with byte k of a pixel in
        // Diffuse and SetToEntry.
        e.c[0] = TruncInt(c.b * 255.0f);
        e.c[1] = TruncInt(c.g * 255.0f);
        e.c[2] = TruncInt(c.r * 255.0f);
        entries.Add(e);
    }
    return entries;
}

// Floyd-Steinberg over work cells made from the image's bytes; calls pick
// (pixel index, entry index) for every pixel in row order.
template <class Pick>
void Diffuse(Image& image, Array<IntRGBA>& entries, Pick pick) {
    const int W = image.mWidth;
    const int H = image.mHeight;
    if (!image.mPixels || W <= 0 || H <= 0) return;
    // The cells are 32-bit and separate from the image: they can rise above 255 as error arrives,
    // and pick may overwrite mPixels without disturbing colours still to be matched.
    std::vector<IntRGBA> cells(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(image.mPixels + i);
        for (int k = 0; k < 3; ++k) cells[i].c[k] = b[k];
    }
    auto spread = [&](int x, int y, const int32_t* error, float weight) {
        IntRGBA& cell = cells[static_cast<size_t>(y) * W + x];
        // Each share is cut to a whole number, so a little error is lost: 100 gives 43 right, 18
        // below left, 31 below and 6 below right, 98 in total.
        for (int k = 0; k < 3; ++k) cell.c[k] += static_cast<int32_t>(static_cast<float>(error[k]) * weight);
    };
    // Row order matters: error goes only to the right and to the next row, that is, to cells not
    // yet matched.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t index = static_cast<size_t>(y) * W + x;
            const int best = FindClosestPaletteColor(cells[index], entries);
            const IntRGBA& entry = entries[best];
            pick(index, best);
            int32_t error[3];
            for (int k = 0; k < 3; ++k) {
                // A cell darker than its entry spreads nothing.
                const int64_t e = static_cast<int64_t>(cells[index].c[k]) - entry.c[k];
                error[k] = static_cast<int32_t>(e < 0 ? 0 : (e > 255 ? 255 : e));
            }
            if (x + 1 < W) spread(x + 1, y, error, 0.4375f);
            if (x > 0 && y + 1 < H) spread(x - 1, y + 1, error, 0.1875f);
            if (y + 1 < H) spread(x, y + 1, error, 0.3125f);
            if (x + 1 < W && y + 1 < H) spread(x + 1, y + 1, error, 0.0625f);
        }
}

void SetToEntry(ImagePixel& pixel, const IntRGBA& entry) {
    uint8_t* b = reinterpret_cast<uint8_t*>(&pixel);
    // Entries come from float colours and may lie outside 0 to 255; clamping turns 300 into 255,
    // where plain narrowing would give 44.
    for (int k = 0; k < 3; ++k) b[k] = ClampByte(entry.c[k]);
    b[3] = 255;
}

}  // namespace

// Sums the absolute channel differences and keeps the smallest: (10, 20, 30) against (12, 20, 25)
// scores 2 + 0 + 5 = 7. The strict test leaves a tie with the lower index. An empty palette yields
// 0, which is then no valid index.
int FindClosestPaletteColor(IntRGBA colour, Array<IntRGBA>& palette) {
    int best = 0;
    int64_t bestDistance = 9999999;
    for (int i = 0; i < palette.mSize; ++i) {
        const IntRGBA& e = palette[i];
        int64_t d = 0;
        for (int k = 0; k < 3; ++k) d += std::llabs(static_cast<int64_t>(colour.c[k]) - e.c[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void Image::Paletteize(Array<Color>& palette) {
    if (palette.mSize == 0) return;
    Array<IntRGBA> entries = ToEntries(palette);
    Diffuse(*this, entries, [&](size_t index, int best) { SetToEntry(mPixels[index], entries[best]); });
}

void Image::ExportThumb(IOBuffer& buffer, Array<Color>& palette) {
    if (palette.mSize == 0) return;
    Paletteize(palette);
    const int W = mPixels ? mWidth : 0;
    const int H = mPixels ? mHeight : 0;
    // Colour of fully transparent pixels with no visible neighbour is
    // cleared (after the reduction every pixel is opaque).
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ImagePixel* p = GetPixelPtr(x, y);
            if (p->mA != 0) continue;
            bool visible = false;
            for (int dy = -1; dy <= 1 && !visible; ++dy)
                for (int dx = -1; dx <= 1 && !visible; ++dx)
                    if (GetPixelPtr(x + dx, y + dy)->mA > 0) visible = true;
            if (!visible) p->mR = p->mG = p->mB = 0;
        }
    buffer.WriteInt(1);
    buffer.WriteInt(W);
    buffer.WriteInt(H);
    const size_t count = static_cast<size_t>(W) * static_cast<size_t>(H);
    // Colour triples for all pixels come first, then one alpha byte each: for 2 x 1 pixels, bytes
    // 0 to 5 are colour and 6 to 7 alpha.
    std::vector<uint8_t> planes(count * 4);
    const bool blueFirst = GetSpriteGraphics().Query("KludgeRGBA");
    for (size_t i = 0; i < count; ++i) {
        const ImagePixel& p = mPixels[i];
        // In memory the bytes are red, green, blue.
        planes[i * 3] = blueFirst ? p.mB : p.mR;
        planes[i * 3 + 1] = p.mG;
        planes[i * 3 + 2] = blueFirst ? p.mR : p.mB;
        planes[count * 3 + i] = p.mA;
    }
    IOBuffer block;
    if (!planes.empty()) block.WriteRaw(planes.data(), static_cast<int>(planes.size()));
    buffer.WriteBuffer(block);
}

bool Image::ExportThumb(String name, Array<Color>& palette) {
    if (palette.mSize == 0) return false;
    IOBuffer buffer;
    ExportThumb(buffer, palette);
    return buffer.CommitFile(name.c());
}

void Image::ExportPThumb(IOBuffer& buffer, Array<Color>& palette) {
    if (palette.mSize == 0) return;
    const int W = mPixels ? mWidth : 0;
    const int H = mPixels ? mHeight : 0;
    buffer.WriteInt(1);
    buffer.WriteInt(W);
    buffer.WriteInt(H);
    Array<IntRGBA> entries = ToEntries(palette);
    std::vector<uint8_t> indices(static_cast<size_t>(W) * static_cast<size_t>(H));
    // Picks are only collected here; the image is recoloured below from the stored bytes. A pick
    // of 300 is stored as 300 - 256 = 44.
    Diffuse(*this, entries, [&](size_t index, int best) { indices[index] = static_cast<uint8_t>(best & 0xFF); });
    // The indices go out raw with no length of their own; their number follows from the width and
    // height written above.
    if (!indices.empty()) buffer.WriteRaw(indices.data(), static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) {
        // The stored byte names the colour, even where the pick was above 255.
        const Color& c = palette[indices[i] < palette.mSize ? indices[i] : 0];
        uint8_t* b = reinterpret_cast<uint8_t*>(mPixels + i);
        b[0] = static_cast<uint8_t>(TruncInt(c.b * 255.0f));
        b[1] = static_cast<uint8_t>(TruncInt(c.g * 255.0f));
        b[2] = static_cast<uint8_t>(TruncInt(c.r * 255.0f));
        b[3] = 255;
    }
}

bool Image::ExportPThumb(String name, Array<Color>& palette) {
    if (palette.mSize == 0) return false;
    IOBuffer buffer;
    ExportPThumb(buffer, palette);
    return buffer.CommitFile(name.c());
}
