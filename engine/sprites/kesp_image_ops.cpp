// Image pixel operations: copies and crop, single pixels, fills and lines,
// flood fill, compositing, borders, rotation and mirroring, per-pixel
// filters, bounds and blank tests.
//
// The colour operations read a pixel's bytes as blue, green, red, alpha
// (first to fourth); a Color's red goes to the third byte. Positions outside
// an image read and write gNullPixel.

#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/sprites/image_trunc.h"
#include "engine/sprites/kesp_image.h"

namespace {

// The low 8 bits of trunc(v * 255).
uint8_t LowByte(float v) { return static_cast<uint8_t>(static_cast<unsigned>(TruncInt(v * 255.0f)) & 0xFFu); }

// A blended channel: trunc(sum), 255 above 255, 0 below 0.
uint8_t Blended(float sum) {
    if (sum > 255.0f) return 255;
    // Written as a negated test so that a NaN sum also ends up as 0 and does not reach TruncInt.
    if (!(sum >= 0.0f)) return 0;
    return static_cast<uint8_t>(TruncInt(sum));
}

uint8_t* ImageOpsBytes(ImagePixel* pixel) { return reinterpret_cast<uint8_t*>(pixel); }

// The pixel at a position that may lie beyond the int range.
ImagePixel* PixelAt(Image& image, int64_t x, int64_t y) {
    // The range test runs on the 64-bit values, so the narrowing to int below it cannot wrap. The
    // result is an address either way, which lets a caller read or write through it without
    // testing the position again.
    if (x < 0 || y < 0 || x >= image.mWidth || y >= image.mHeight) return &gNullPixel;
    return image.GetPixelPtr(static_cast<int>(x), static_cast<int>(y));
}

// The defaults are the "nothing left" value: ClipRect returns a fresh object when the rectangle
// misses the image, and the copy methods use one for an image without pixels.
struct ImageOpsClip {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The rectangle x, y, w, h clipped to the image; 0 x 0 when nothing is left.
ImageOpsClip ClipRect(const Image& image, int x, int y, int w, int h) {
    const int64_t left = x > 0 ? x : 0;
    const int64_t top = y > 0 ? y : 0;
    // right and bottom are the last column and row inside the rectangle, summed in 64 bits so that
    // x + w cannot overflow. For x = -3, w = 5 the last column is 1, left is 0, and the clipped
    // width is 1 - 0 + 1 = 2.
    int64_t right = static_cast<int64_t>(x) + w - 1;
    int64_t bottom = static_cast<int64_t>(y) + h - 1;
    if (right > image.mWidth - 1) right = image.mWidth - 1;
    if (bottom > image.mHeight - 1) bottom = image.mHeight - 1;
    // This also catches a zero or negative w or h (x = 2, w = 0 gives right = 1) and an image side
    // of 0, where right is at most -1.
    if (right < left || bottom < top) return ImageOpsClip();
    ImageOpsClip clip;
    clip.left = static_cast<int>(left);
    clip.top = static_cast<int>(top);
    clip.width = static_cast<int>(right - left + 1);
    clip.height = static_cast<int>(bottom - top + 1);
    return clip;
}

// Hands the pixels and size of from over to to (whose pixels are freed).
void TakeOver(Image& to, Image& from) {
    // The two images must be different objects, since Reset would otherwise drop the very pixels
    // to be moved. Clearing from afterwards leaves a single owner for the buffer.
    to.Reset();
    to.mPixels = from.mPixels;
    to.mWidth = from.mWidth;
    to.mHeight = from.mHeight;
    from.mPixels = nullptr;
    from.mWidth = 0;
    from.mHeight = 0;
}

int64_t PixelCount(const Image& image) {
    // Multiplied in 64 bits, and 0 for an image without pixels even if its sides are set. The
    // filters below rely on this instead of testing mPixels themselves.
    return image.mPixels ? static_cast<int64_t>(image.mWidth) * image.mHeight : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Copies and crop
// ---------------------------------------------------------------------------

void Image::CopyFrom(Image& source) {
    // Copying an image onto itself has to stop here, because Reset would discard the source.
    if (&source == this) return;
    Reset();
    if (!source.mPixels) return;
    MakeBlank(source.mWidth, source.mHeight);
    if (mPixels) std::memcpy(static_cast<void*>(mPixels), source.mPixels, static_cast<size_t>(PixelCount(*this)) * 4);
}

void Image::CopyTo(Image& target) { target.CopyFrom(*this); }

// Forwards with the roles swapped, so that clipping and the case of an image copied onto itself
// are handled in one place.
void Image::CopyFrom(Image& source, int x, int y, int w, int h) { source.CopyTo(*this, x, y, w, h); }

void Image::CopyTo(Image& target, int x, int y, int w, int h) {
    // MakeBlank on the target would destroy the source here, so the work goes to Crop. Crop calls
    // back with a separate scratch image, which is why the two do not recurse endlessly.
    if (&target == this) {
        Crop(x, y, w, h);
        return;
    }
    // The target takes the clipped size, not the requested one: asking for 10 columns from column
    // 5 of an 8-wide image yields 3 columns.
    const ImageOpsClip clip = mPixels ? ClipRect(*this, x, y, w, h) : ImageOpsClip();
    target.MakeBlank(clip.width, clip.height);
    if (!target.mPixels) return;
    const size_t row = static_cast<size_t>(clip.width) * 4;
    for (int j = 0; j < clip.height; ++j)
        std::memcpy(static_cast<void*>(target.GetPixelPtr(0, j)), GetPixelPtr(clip.left, clip.top + j), row);
}

void Image::Crop(int x, int y, int w, int h) {
    // The part to keep is built in scratch while the old pixels still exist, and TakeOver then
    // replaces them. CopyTo clips once more, which changes nothing on a rectangle already inside
    // the image.
    Image scratch;
    const ImageOpsClip clip = mPixels ? ClipRect(*this, x, y, w, h) : ImageOpsClip();
    CopyTo(scratch, clip.left, clip.top, clip.width, clip.height);
    TakeOver(*this, scratch);
}

// ---------------------------------------------------------------------------
// Single pixels
// ---------------------------------------------------------------------------

void Image::SetNullPixelColor(Color c) {
    const float values[4] = {c.b, c.g, c.r, c.a};
    uint8_t* bytes = ImageOpsBytes(&gNullPixel);
    for (int k = 0; k < 4; ++k) {
        // Clamped, whereas LowByte wraps: 1.5 becomes 382 and is stored as 255 here, while LowByte
        // would give 382 & 0xFF = 126.
        const int v = TruncInt(values[k] * 255.0f);
        bytes[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// ---------------------------------------------------------------------------
// Fills and drawing
// ---------------------------------------------------------------------------

void Image::Clear(float first, float second, float third, float fourth) {
    // The arguments go into the bytes in memory order, so in terms of the colour operations first
    // is blue and third is red.
    const uint8_t bytes[4] = {LowByte(first), LowByte(second), LowByte(third), LowByte(fourth)};
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i) std::memcpy(&mPixels[i], bytes, 4);
}

// Overwrites all four bytes, alpha included, with no blending. A rectangle reaching outside the
// image also changes gNullPixel, and so what later reads outside any image return.
void Image::FillRect(int x, int y, int w, int h, Color c) {
    if (w <= 0 || h <= 0) return;
    const uint8_t bytes[4] = {LowByte(c.b), LowByte(c.g), LowByte(c.r), LowByte(c.a)};
    const int64_t right = static_cast<int64_t>(x) + w;
    const int64_t bottom = static_cast<int64_t>(y) + h;
    // Without pixels the image counts as 0 x 0: the whole rectangle is then outside, and the
    // column range below is empty.
    const int width = mPixels ? mWidth : 0;
    const int height = mPixels ? mHeight : 0;
    // Every position outside writes the same bytes into the null pixel.
    if (x < 0 || y < 0 || right > width || bottom > height) std::memcpy(&gNullPixel, bytes, 4);
    const int64_t x0 = x > 0 ? x : 0;
    const int64_t x1 = right < width ? right : width;
    const int64_t y0 = y > 0 ? y : 0;
    const int64_t y1 = bottom < height ? bottom : height;
    // Leaves before walking what may be many rows with no column to fill. An empty row range needs
    // no test, as the loop simply does not start.
    if (x0 >= x1) return;
    for (int64_t row = y0; row < y1; ++row)
        for (int64_t col = x0; col < x1; ++col) std::memcpy(&mPixels[row * width + col], bytes, 4);
}

void Image::SetPixel(int x, int y, Color c) {
    // Positions outside are dropped without touching gNullPixel, unlike in FillRect. BresenhamLine
    // depends on this for its clipping.
    if (!mPixels || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint8_t* pixel = ImageOpsBytes(GetPixelPtr(x, y));
    const uint8_t colour[4] = {LowByte(c.b), LowByte(c.g), LowByte(c.r), LowByte(c.a)};
    const uint8_t ca = colour[3];
    // Nearly opaque colours and fully transparent targets are overwritten instead of blended. With
    // alpha 1 the product is 255; with 0.99 it is 252 * 0.99 = 249.48, which still blends.
    if (c.a * static_cast<float>(ca) >= 250.0f || pixel[3] == 0) {
        std::memcpy(pixel, colour, 4);
        return;
    }
    // Alpha enters twice, once as the byte and once as the float, so 0.5 gives a weight of 127 /
    // 255 * 0.5, about 0.249. This is the blend of a tinted StampImage with c as both pixel and
    // tint.
    const float v = (static_cast<float>(ca) / 255.0f) * c.a;
    const float values[3] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k) {
        // The colour also enters as byte and float, and the two halves add 1 before truncation.
        // White at alpha 0.5 over an opaque black pixel gives 0 + 0.5 + 63.5 + 0.5 = 64.5, stored
        // as 64.
        const float sum =
            static_cast<float>(pixel[k]) * (1.0f - v) + 0.5f + static_cast<float>(colour[k]) * values[k] * v + 0.5f;
        pixel[k] = Blended(sum);
    }
    // Blending can raise the alpha of the target but not lower it.
    if (ca > pixel[3]) pixel[3] = ca;
}

void Image::BresenhamLine(int x1, int y1, int x2, int y2, Color c) {
    // The differences are taken in 64 bits, since two int coordinates can lie further apart than
    // an int can hold.
    const int64_t dx = x2 > x1 ? static_cast<int64_t>(x2) - x1 : static_cast<int64_t>(x1) - x2;
    const int64_t dy = y2 > y1 ? static_cast<int64_t>(y2) - y1 : static_cast<int64_t>(y1) - y2;
    if (dx < dy) {
        // By rows, from the upper end; steps only on an error above 0.
        int x = x1, y = y1, endX = x2, endY = y2;
        // Swapping the ends makes y grow, and makes the line cover the same pixels whichever end
        // is given first.
        if (y2 < y1) {
            x = x2;
            y = y2;
            endX = x1;
            endY = y1;
        }
        const int step = endX > x ? 1 : (endX < x ? -1 : 0);
        // Tracks how far the true line has drifted from the current column, scaled to stay in
        // integers. From (0,0) to (1,3) it runs -1, 1, -3, so x steps on the second row and the
        // pixels are (0,0), (0,1), (1,2), (1,3).
        int64_t error = 2 * dx - dy;
        SetPixel(x, y, c);
        while (y < endY) {
            ++y;
            const bool stepped = error > 0;
            if (stepped) x += step;
            SetPixel(x, y, c);
            error += stepped ? 2 * (dx - dy) : 2 * dx;
        }
    } else {
        // By columns, from the left end; steps also on an error of 0.
        int x = x1, y = y1, endX = x2, endY = y2;
        if (x2 < x1) {
            x = x2;
            y = y2;
            endX = x1;
            endY = y1;
        }
        const int step = endY > y ? 1 : (endY < y ? -1 : 0);
        // Same scheme with the axes exchanged. From (0,0) to (4,2) the error starts at 0 and steps
        // at once, giving (0,0), (1,1), (2,1), (3,2), (4,2). Testing for an error above 0, as the
        // other branch does, would place the ties differently.
        int64_t error = 2 * dy - dx;
        SetPixel(x, y, c);
        while (x < endX) {
            ++x;
            const bool stepped = error >= 0;
            if (stepped) y += step;
            SetPixel(x, y, c);
            error += stepped ? 2 * (dy - dx) : 2 * dy;
        }
    }
}

void Image::FloodFill(int x, int y, Color c) {
    if (!mPixels || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    // Just the region of alpha 0 connected to the start through its four sides is filled; a start
    // on a pixel with any alpha does nothing.
    if (GetPixelPtr(x, y)->mA != 0) return;
    // An explicit stack and a visited mark: a large region cannot exhaust the
    // call stack, and a transparent fill colour cannot loop.
    const int64_t width = mWidth;
    std::vector<uint8_t> visited(static_cast<size_t>(PixelCount(*this)), 0);
    std::vector<int64_t> stack;
    const int64_t start = y * width + x;
    visited[static_cast<size_t>(start)] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
        const int64_t at = stack.back();
        stack.pop_back();
        const int px = static_cast<int>(at % width);
        const int py = static_cast<int>(at / width);
        // A pixel reached here still has alpha 0, so SetPixel stores the colour as it is, even
        // when it is half transparent.
        SetPixel(px, py, c);
        // Pushed in reverse so that left is walked first, then right, up, down.
        const int neighbours[4][2] = {{px, py + 1}, {px, py - 1}, {px + 1, py}, {px - 1, py}};
        for (const auto& n : neighbours) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= mWidth || n[1] >= mHeight) continue;
            const int64_t index = static_cast<int64_t>(n[1]) * width + n[0];
            if (visited[static_cast<size_t>(index)] || mPixels[index].mA != 0) continue;
            // Marked when pushed, not when popped, so a pixel enters the stack at most once and
            // the stack cannot outgrow the pixel count.
            visited[static_cast<size_t>(index)] = 1;
            stack.push_back(index);
        }
    }
}

// ---------------------------------------------------------------------------
// Compositing and borders
// ---------------------------------------------------------------------------

void Image::StampImage(Image& source, int x, int y, KespRect area, Color tint) {
    if (static_cast<int64_t>(x) + source.mWidth < 0 || static_cast<int64_t>(y) + source.mHeight < 0 || x >= mWidth ||
        y >= mHeight)
        return;
    // Pictures of no area (which may still be very tall or wide) give nothing.
    if (PixelCount(*this) == 0 || PixelCount(source) == 0) return;
    // Fractions of the area are dropped towards zero, so an x of 2.9 starts at source column 2.
    const int64_t ax = TruncInt(area.x), ay = TruncInt(area.y), aw = TruncInt(area.w), ah = TruncInt(area.h);
    if (ah <= 0) return;
    const bool untinted = tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f;
    const float t[4] = {tint.b, tint.g, tint.r, tint.a};
    // Rows and columns before 0 on either side are skipped: start past them.
    int64_t j0 = 0;
    // j0 becomes the largest of 0, -y and -ay. With y = -5 and ay = -8 it is first 5, then 8, the
    // first row that lies inside both images. i0 does the same for columns.
    if (y + j0 < 0) j0 = -static_cast<int64_t>(y);
    if (ay + j0 < 0) j0 = -ay;
    int64_t i0 = 0;
    if (x + i0 < 0) i0 = -static_cast<int64_t>(x);
    if (ax + i0 < 0) i0 = -ax;
    for (int64_t j = j0; j < ah && y + j < mHeight && ay + j < source.mHeight; ++j) {
        if (y + j < 0 || ay + j < 0) continue;
        for (int64_t i = i0; i < aw && x + i < mWidth && ax + i < source.mWidth; ++i) {
            if (x + i < 0 || ax + i < 0) continue;
            const uint8_t* s = ImageOpsBytes(&source.mPixels[(ay + j) * source.mWidth + ax + i]);
            uint8_t* d = ImageOpsBytes(&mPixels[(y + j) * mWidth + x + i]);
            const uint8_t sa = s[3];
            // Source pixels with alpha 0 to 2 leave the target as it was.
            if (sa < 3) continue;
            if (untinted) {
                // A fully transparent target takes the source pixel whole, so its hidden colour
                // does not bleed into the result. memmove permits s and d to be the same pixel, as
                // when an image is stamped onto itself in place.
                if (sa == 255 || d[3] == 0) {
                    std::memmove(d, s, 4);
                    continue;
                }
                // Ordinary alpha blending, with 1 added in total before truncation. Source 200
                // with alpha 128 over 100 gives 49.8 + 100.4 + 1 = 151.2, stored as 151.
                const float v = static_cast<float>(sa) / 255.0f;
                for (int k = 0; k < 3; ++k)
                    d[k] = Blended(static_cast<float>(d[k]) * (1.0f - v) + 0.5f + static_cast<float>(s[k]) * v + 0.5f);
                if (sa > d[3]) d[3] = sa;
            } else {
                if (static_cast<float>(sa) * tint.a >= 250.0f || d[3] == 0) {
                    uint8_t out[4];
                    // Each byte, alpha included, is multiplied by its tint, and the low 8 bits are
                    // kept: 200 with a tint of 2 gives 400 & 0xFF = 144. Tints up to 1 do not
                    // wrap.
                    for (int k = 0; k < 4; ++k)
                        out[k] = static_cast<uint8_t>(static_cast<unsigned>(TruncInt(static_cast<float>(s[k]) * t[k])) &
                                                      0xFFu);
                    std::memcpy(d, out, 4);
                    continue;
                }
                const float v = (static_cast<float>(sa) / 255.0f) * tint.a;
                for (int k = 0; k < 3; ++k)
                    d[k] = Blended(static_cast<float>(d[k]) * (1.0f - v) + 0.5f + static_cast<float>(s[k]) * t[k] * v +
                                   0.5f);
                if (sa > d[3]) d[3] = sa;
            }
        }
    }
}

// A negative n trims instead: a 10 x 10 image with n = -2 becomes 6 x 6, and the old picture is
// stamped at (-2, -2), so two pixels are lost on each side.
void Image::AddBorder(int n) {
    int64_t width = static_cast<int64_t>(mWidth) + 2 * static_cast<int64_t>(n);
    int64_t height = static_cast<int64_t>(mHeight) + 2 * static_cast<int64_t>(n);
    // Trimming more than there is leaves nothing.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (!IsValidSize(width, height)) return;
    Image old;
    // The old pixels are moved out first, as MakeBlank sets up this image anew. If it leaves no
    // pixels, the old picture is moved back below.
    TakeOver(old, *this);
    MakeBlank(static_cast<int>(width), static_cast<int>(height));
    if (!mPixels) {
        TakeOver(*this, old);
        return;
    }
    // The untinted stamp copies a pixel unchanged where the new one has alpha 0. Source pixels
    // with alpha below 3 are skipped by StampImage, so the blank value stays there.
    StampImage(old, n, n, KespRect(0.0f, 0.0f, static_cast<float>(old.mWidth), static_cast<float>(old.mHeight)),
               Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void Image::MakeTilingBorder() {
    AddBorder(1);
    // The sides are read after AddBorder because the loops address the enlarged picture, whose
    // outermost rows and columns are the new border.
    const int w = mWidth;
    const int h = mHeight;
    auto copy = [this](int tx, int ty, int sx, int sy) { *GetPixelPtr(tx, ty) = *GetPixelPtr(sx, sy); };
    for (int col = 1; col <= w - 2; ++col) copy(col, 0, col, 1);
    for (int col = 1; col <= w - 2; ++col) copy(col, h - 1, col, h - 2);
    for (int row = 1; row <= h - 2; ++row) copy(0, row, 1, row);
    for (int row = 1; row <= h - 2; ++row) copy(w - 1, row, w - 2, row);
    // The loops above leave out the corners; each takes the picture pixel diagonally inside it.
    copy(0, 0, 1, 1);
    copy(w - 1, 0, w - 2, 1);
    copy(0, h - 1, 1, h - 2);
    copy(w - 1, h - 1, w - 2, h - 2);
}

// Repeats the edge pixels of the area in a one-pixel ring around it, without resizing the image.
// For x = 10, w = 16, left is trunc(9.5) = 9 and right is trunc(27.5) = 27, so columns 9 and 26
// are written around the area's 10 to 25.
void Image::MakeTileSafe(KespRect area) {
    const int64_t left = TruncInt(area.x - 0.5f);
    const int64_t right = TruncInt(area.x - 0.5f + area.w + 2.0f);
    const int64_t top = TruncInt(area.y - 0.5f);
    const int64_t bottom = TruncInt(area.y - 0.5f + area.h + 2.0f);
    // PixelAt makes ring positions outside the image harmless to memory, but such copies read or
    // change gNullPixel.
    auto copy = [this](int64_t tx, int64_t ty, int64_t sx, int64_t sy) {
        *PixelAt(*this, tx, ty) = *PixelAt(*this, sx, sy);
    };
    for (int64_t col = left; col < right; ++col) copy(col, top, col, top + 1);
    for (int64_t col = left; col < right; ++col) copy(col, bottom - 1, col, bottom - 2);
    // The columns must come after the rows: they run over the full height, so each corner takes a
    // value the row copies have just placed beside it.
    for (int64_t row = top; row < bottom; ++row) copy(left, row, left + 1, row);
    for (int64_t row = top; row < bottom; ++row) copy(right - 1, row, right - 2, row);
}

// ---------------------------------------------------------------------------
// Rotation, mirroring, power-of-two sides
// ---------------------------------------------------------------------------

void Image::RotateCW() {
    const int oldWidth = mWidth;
    const int oldHeight = mHeight;
    // With no pixels to move, the recorded sides are still exchanged, as they are for a picture.
    if (!mPixels) {
        mWidth = oldHeight;
        mHeight = oldWidth;
        return;
    }
    // The pixel count stays the same, so one buffer of equal size is enough. In a picture 3 wide
    // and 2 high, old (0,0) goes to index 0 * 2 + 1 = 1, the top right of the new 2-wide picture.
    // If the allocation fails, the image stays as it was.
    ImagePixel* rotated = new (std::nothrow) ImagePixel[static_cast<size_t>(PixelCount(*this))];
    if (!rotated) return;
    // Old (x, y) lands at (oldHeight - 1 - y, x) of a picture oldHeight wide.
    for (int64_t y = 0; y < oldHeight; ++y)
        for (int64_t x = 0; x < oldWidth; ++x) rotated[x * oldHeight + (oldHeight - 1 - y)] = mPixels[y * oldWidth + x];
    delete[] mPixels;
    mPixels = rotated;
    mWidth = oldHeight;
    mHeight = oldWidth;
}

void Image::FlipH() {
    if (PixelCount(*this) == 0) return;
    for (int64_t y = 0; y < mHeight; ++y) {
        ImagePixel* row = mPixels + y * mWidth;
        // Stopping at half the width keeps pairs from being swapped back. In a row of 5, columns 0
        // and 1 trade with 4 and 3, and column 2 stays.
        for (int64_t x = 0; x < mWidth / 2; ++x) std::swap(row[x], row[mWidth - 1 - x]);
    }
}

void Image::FlipV() {
    if (PixelCount(*this) == 0) return;
    // Half the rows suffice for the same reason; with an odd height the middle row stays in place.
    for (int64_t y = 0; y < mHeight / 2; ++y) {
        ImagePixel* top = mPixels + y * mWidth;
        ImagePixel* bottom = mPixels + (mHeight - 1 - y) * mWidth;
        for (int64_t x = 0; x < mWidth; ++x) std::swap(top[x], bottom[x]);
    }
}

void Image::MakePow2(bool clear) {
    // The smallest power of two not below the side: 5 gives 8, 8 stays 8, and 0 gives 1, so even
    // an empty image ends up with at least one pixel.
    auto pow2 = [](int64_t side) {
        int64_t p = 1;
        while (p < side) p <<= 1;
        return p;
    };
    const int64_t width = pow2(mWidth);
    const int64_t height = pow2(mHeight);
    if (!IsValidSize(width, height)) return;
    // The added area is zero whether or not clear asks for it.
    (void)clear;
    // The trailing parentheses value-initialise the array. The added area relies on that, since
    // the copy below writes just the old rectangle, placed at the top left.
    ImagePixel* grown = new (std::nothrow) ImagePixel[static_cast<size_t>(width * height)]();
    if (!grown) return;
    // Copied row by row because the distance between rows changes from mWidth to width.
    if (mPixels)
        for (int64_t y = 0; y < mHeight; ++y)
            std::memcpy(static_cast<void*>(grown + y * width), mPixels + y * mWidth, static_cast<size_t>(mWidth) * 4);
    delete[] mPixels;
    mPixels = grown;
    mWidth = static_cast<int>(width);
    mHeight = static_cast<int>(height);
}

// ---------------------------------------------------------------------------
// Per-pixel filters
// ---------------------------------------------------------------------------

void Image::PremultiplyAlpha() {
    // Scales the three colour bytes by alpha, truncating, and keeps alpha. 200 with alpha 128
    // becomes 100; a second call would make it 50, so it must run once per picture.
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* p = ImageOpsBytes(&mPixels[i]);
        const float a = static_cast<float>(p[3]) / 255.0f;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(TruncInt((static_cast<float>(p[k]) / 255.0f) * a * 255.0f));
    }
}

void Image::SwapRB() {
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i) std::swap(mPixels[i].mR, mPixels[i].mB);
}

void Image::EraseColor(Color c) {
    // Kept as full ints, not reduced to bytes, so a component that scales beyond 255 matches no
    // pixel. The alpha of c plays no part.
    const int r = TruncInt(c.r * 255.0f), g = TruncInt(c.g * 255.0f), b = TruncInt(c.b * 255.0f);
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* p = ImageOpsBytes(&mPixels[i]);
        // An exact match on all three colour bytes is needed. The colour itself stays in the pixel
        // and just its alpha is cleared.
        if (p[2] == r && p[1] == g && p[0] == b) p[3] = 0;
    }
}

void Image::ImageToAlpha(Image& source, bool clearColour) {
    // Pixels are paired by index, so both images must have the same sides; otherwise nothing
    // changes.
    if (!mPixels || !source.mPixels || source.mWidth != mWidth || source.mHeight != mHeight) return;
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* p = ImageOpsBytes(&mPixels[i]);
        // The mask is the red byte of the source, so a grey picture serves as one; the source's
        // own alpha is not looked at.
        p[3] = ImageOpsBytes(&source.mPixels[i])[2];
        if (clearColour && p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
}

void Image::ImageToAlpha(Image& source, KespRect area, bool flag) {
    // A true flag turns the whole call into a no-op.
    if (flag || PixelCount(*this) == 0 || !source.mPixels || source.mWidth != mWidth || source.mHeight != mHeight)
        return;
    // The start is truncated but the size is not: y = 1.7 with h = 2.5 starts at row 1 and runs
    // while row < 3.5, taking rows 1, 2 and 3.
    const int top = TruncInt(area.y);
    const int left = TruncInt(area.x);
    // Only positions inside the images are taken.
    for (int64_t row = top > 0 ? top : 0; row < mHeight && static_cast<float>(row) < static_cast<float>(top) + area.h;
         ++row) {
        for (int64_t col = left > 0 ? left : 0;
             col < mWidth && static_cast<float>(col) < static_cast<float>(left) + area.w; ++col) {
            const int64_t i = row * mWidth + col;
            ImageOpsBytes(&mPixels[i])[3] = ImageOpsBytes(&source.mPixels[i])[2];
        }
    }
}

// ---------------------------------------------------------------------------
// Bounds and blank tests
// ---------------------------------------------------------------------------

namespace {

// The bounding box of the pixels that pass; (0, 0, 1, 1) when none does.
template <class Test>
KespRect ImageOpsBoundsOf(Image& image, Test passes) {
    // The start values lie beyond any real position, so the first passing pixel sets all four.
    // right is still -1 afterwards exactly when no pixel passed.
    int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
    if (PixelCount(image) > 0) {
        for (int64_t y = 0; y < image.mHeight; ++y) {
            for (int64_t x = 0; x < image.mWidth; ++x) {
                if (!passes(reinterpret_cast<const uint8_t*>(&image.mPixels[y * image.mWidth + x]))) continue;
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    }
    if (right < 0) return KespRect(0.0f, 0.0f, 1.0f, 1.0f);
    // Both ends are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    return KespRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                    static_cast<float>(bottom - top + 1));
}

}  // namespace

KespRect Image::GetBounds() {
    // Any alpha above 0 counts, however faint.
    return ImageOpsBoundsOf(*this, [](const uint8_t* p) { return p[3] != 0; });
}

KespRect Image::GetBoundsFromColor(Color c) {
    const int r = TruncInt(c.r * 255.0f), g = TruncInt(c.g * 255.0f), b = TruncInt(c.b * 255.0f);
    // A pixel counts as soon as one colour byte differs from c, whatever its alpha, so c acts as
    // the background colour.
    return ImageOpsBoundsOf(*this, [r, g, b](const uint8_t* p) { return p[2] != r || p[1] != g || p[0] != b; });
}

bool Image::IsBlank(float threshold) {
    // The limit itself still counts as blank: a threshold of 0.1 gives 25, so alpha 25 passes and
    // 26 does not. An image without pixels is blank.
    const int limit = TruncInt(threshold * 255.0f);
    const int64_t count = PixelCount(*this);
    for (int64_t i = 0; i < count; ++i)
        if (mPixels[i].mA > limit) return false;
    return true;
}

bool Image::IsBlank(KespRect area, float threshold) {
    if (PixelCount(*this) == 0) return true;
    const int limit = TruncInt(threshold * 255.0f);
    // Start and end are truncated separately, the end being exclusive: x = 1.6 with w = 2.6 covers
    // columns 1 to 3. An area that misses the image leaves an empty range and so counts as blank.
    int64_t x0 = TruncInt(area.x), x1 = TruncInt(area.x + area.w);
    int64_t y0 = TruncInt(area.y), y1 = TruncInt(area.y + area.h);
    // Only positions inside the image are judged.
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > mWidth) x1 = mWidth;
    if (y1 > mHeight) y1 = mHeight;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            if (mPixels[y * mWidth + x].mA > limit) return false;
    return true;
}
