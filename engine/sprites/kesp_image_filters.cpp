// Image resampling and neighbourhood filters: the fixed-point resampler, the
// disc-average resampler, the Gaussian blur, colour bleeding and the edge
// distance mask. ImageFiltersBytes are four independent channels; positions outside an
// image read gNullPixel.

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/sprites/kesp_image.h"

namespace {

// The engine's float pi (one ulp below the float nearest to pi).
const float kEnginePi = std::bit_cast<float>(0x40490FDAu);

// Lets the filters loop over the four channels by index; byte 3 is the alpha that Bleed tests and
// sets.
uint8_t* ImageFiltersBytes(ImagePixel* pixel) { return reinterpret_cast<uint8_t*>(pixel); }

// trunc(v) for values known to lie well inside the int range.
int Trunc(double v) { return static_cast<int>(v); }

// Whether a w x h result may be made: not negative, below 2^31 bytes.
bool ResultSizeOk(int w, int h) {
    if (w < 0 || h < 0) return false;
    // The cast comes before the multiplication, so the product is formed in 64 bits. 23170 x 23170
    // passes with 2,147,395,600 bytes; 23171 x 23171 does not. Zero sides pass, and the callers
    // handle them on their own.
    return static_cast<int64_t>(w) * h * 4 < (int64_t{1} << 31);
}

// Gives target (this image when null) a result of w x h; pixels may be null
// for an empty result.
void Deliver(Image& self, Image* target, ImagePixel* pixels, int w, int h) {
    Image& to = target ? *target : self;
    // The receiver takes ownership of pixels, which must come from new[]. Since the receiver may
    // be the source image itself, call this only when the source has been read for the last time.
    delete[] to.mPixels;
    to.mPixels = pixels;
    to.mWidth = w;
    to.mHeight = h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fixed-point resample
// ---------------------------------------------------------------------------

void Image::Resize(int w, int h, Image* target) {
    // W and H are the source size, w and h the result. Each early return for a refused size or a
    // failed allocation comes before Deliver, so this image and target then stay as they were.
    const int W = mWidth;
    const int H = mHeight;
    if (!mPixels || W <= 0 || H <= 0) return;
    if (!ResultSizeOk(w, h)) return;
    // The receiver loses its pixels but still takes the requested w and h, for example 0 x 20.
    if (w == 0 || h == 0) {
        Deliver(*this, target, nullptr, w, h);
        return;
    }
    const size_t stride = static_cast<size_t>(w) + 4;  // columns 0..w+3, result at 1..w
    // Zeroed because shrinking adds into the cells. The spare columns take the u + 1 share of the
    // last source column, so no bounds test is needed there.
    int32_t* rows = new (std::nothrow) int32_t[static_cast<size_t>(H) * stride * 4]();
    if (!rows) return;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(mPixels);

    // Row pass: 257 weight steps per source column.
    if (W >= w) {
        // Shrinking spreads source column i over the result span p to p + m. For 3 to 2 columns m
        // is 2/3: column 0 lies within result column 1 with weight 171, column 1 is split 85 and
        // 85, and result column 1 gets 171 + 85 = 256 in all.
        const double m = static_cast<double>(static_cast<float>(w) / static_cast<float>(W));
        const int whole = Trunc(257.0 * m);
        for (int i = 0; i < W; ++i) {
            const double p = 1.0 + i * m;
            const int u = Trunc(p);
            const int v = Trunc(p + m);
            // When the span crosses into column v, a is the part before the border and b the part
            // after it.
            const int a = u == v ? whole : Trunc((v - p) * 257.0);
            const int b = u == v ? 0 : Trunc((p + m - v) * 257.0);
            for (int y = 0; y < H; ++y) {
                const uint8_t* s = src + (static_cast<size_t>(y) * W + i) * 4;
                int32_t* row = rows + static_cast<size_t>(y) * stride * 4;
                for (int k = 0; k < 4; ++k) {
                    row[static_cast<size_t>(u) * 4 + k] += a * s[k];
                    if (u != v) row[static_cast<size_t>(u + 1) * 4 + k] += b * s[k];
                }
            }
        }
    } else {
        // Here w is greater than W, so w - 1 is at least 1 and the division is defined. The step
        // puts the first and last result columns exactly on the first and last source columns.
        const float step = static_cast<float>(W - 1) / static_cast<float>(w - 1);
        for (int j = 0; j < w; ++j) {
            const double p = j * static_cast<double>(step);
            int i = Trunc(p);
            // Rounding in the float step can carry p past the last column.
            if (i > W - 1) i = W - 1;
            // Weight of column i; column i + 1 gets the rest. For 2 to 3 columns the middle one
            // has p = 0.5, so a is 128 and the other weight 129.
            const int a = Trunc((i - p + 1.0) * 257.0);
            for (int y = 0; y < H; ++y) {
                const uint8_t* s = src + (static_cast<size_t>(y) * W + i) * 4;
                int32_t* cell = rows + (static_cast<size_t>(y) * stride + j + 1) * 4;
                // The last column takes the full weight alone, since s[k + 4] would lie past the
                // end of the row.
                for (int k = 0; k < 4; ++k) cell[k] = i >= W - 1 ? 257 * s[k] : a * s[k] + (257 - a) * s[k + 4];
            }
        }
    }

    // Column pass: 256 weight steps per source row.
    const size_t outRows = static_cast<size_t>(h) + 4;  // result rows at 1..h
    int32_t* cols = new (std::nothrow) int32_t[outRows * static_cast<size_t>(w) * 4]();
    if (!cols) {
        delete[] rows;
        return;
    }
    // Adds one weighted row of the first pass to a result row. The + 1 skips the unused column 0
    // of rows, so cols holds exactly w columns.
    auto addRow = [&](int to, int from, int weight) {
        int32_t* d = cols + static_cast<size_t>(to) * w * 4;
        const int32_t* s = rows + (static_cast<size_t>(from) * stride + 1) * 4;
        for (size_t n = 0; n < static_cast<size_t>(w) * 4; ++n) d[n] += weight * s[n];
    };
    // The same split as for columns, by rows: for 2 to 1 both source rows get weight 128, together
    // 256.
    if (H >= h) {
        const double n = static_cast<double>(static_cast<float>(h) / static_cast<float>(H));
        const int whole = Trunc(256.0 * n);
        for (int k = 0; k < H; ++k) {
            const double p = 1.0 + k * n;
            const int u = static_cast<int>(std::floor(p));
            const int v = static_cast<int>(std::floor(p + n));
            if (u == v) {
                addRow(u, k, whole);
            } else {
                addRow(u, k, Trunc((v - p) * 256.0));
                // The lower share may fall past the result; the spare rows take it, and the test
                // keeps it inside the buffer.
                if (v < static_cast<int>(outRows)) addRow(v, k, Trunc((p + n - v) * 256.0));
            }
        }
    } else {
        const float step = static_cast<float>(H - 1) / static_cast<float>(h - 1);
        for (int j = 0; j < h; ++j) {
            const double p = j * static_cast<double>(step);
            int k = Trunc(p);
            if (k > H - 1) k = H - 1;
            // On the last row k2 equals k, so both weights fall on the same row and still add up
            // to 256.
            const int k2 = k + 1 < H ? k + 1 : k;
            const int a = Trunc((k - p + 1.0) * 256.0);
            addRow(j + 1, k, a);
            addRow(j + 1, k2, 256 - a);
        }
    }
    delete[] rows;

    ImagePixel* out = new (std::nothrow) ImagePixel[static_cast<size_t>(w) * static_cast<size_t>(h)];
    if (!out) {
        delete[] cols;
        return;
    }
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    const int32_t* first = cols + static_cast<size_t>(w) * 4;
    // Starts at result row 1. Full weight is 257 * 256 = 65792, a little over 2^16, so the shift
    // returns an unscaled byte unchanged: 255 * 65792 = 16776960, which shifts to 255. Such sums
    // fit easily in 32 bits.
    for (size_t n = 0; n < static_cast<size_t>(w) * h * 4; ++n)
        o[n] = static_cast<uint8_t>(static_cast<uint32_t>(first[n]) >> 16);
    delete[] cols;
    Deliver(*this, target, out, w, h);
}

// ---------------------------------------------------------------------------
// Disc-average resample
// ---------------------------------------------------------------------------

void Image::Resize_Lancoz(int w, int h, Image* target) {
    // Every source pixel that passes the disc test counts equally: the result is a plain average,
    // without a weighting curve.
    const int W = mWidth;
    const int H = mHeight;
    if (!mPixels || W <= 0 || H <= 0) return;
    if (!ResultSizeOk(w, h)) return;
    if (w == 0 || h == 0) {
        Deliver(*this, target, nullptr, w, h);
        return;
    }
    // Zeroed because a result pixel with no source pixel in its disc is skipped below and keeps
    // this value.
    ImagePixel* out = new (std::nothrow) ImagePixel[static_cast<size_t>(w) * static_cast<size_t>(h)]();
    if (!out) return;
    // The factors scale distances by the reduction: at half width kx is 0.5, so the disc reaches
    // two source columns from the centre; when enlarging it stays at one.
    const double kx = std::fmin(1.0, static_cast<double>(w) / W);
    const double ky = std::fmin(1.0, static_cast<double>(h) / H);
    const double kx2 = kx * kx;
    const double ky2 = ky * ky;
    std::vector<int> members;
    for (int y = 0; y < h; ++y) {
        const double cy = (y + 0.5) * H / h;
        // Only rows within about one source pixel of the centre are candidates, rounded outwards
        // and clipped to the image; the disc test can only narrow this window.
        const int top = std::max(0, Trunc(cy - 1.0));
        const int bottom = static_cast<int>(std::fmin(std::ceil(cy + 1.0), H - 1));
        const double fy = static_cast<double>(y) / h;
        for (int x = 0; x < w; ++x) {
            const double cx = (x + 0.5) * W / w;
            const int left = std::max(0, Trunc(cx - 1.0));
            const int right = static_cast<int>(std::fmin(std::ceil(cx + 1.0), W - 1));
            const double fx = static_cast<double>(x) / w;
            members.clear();
            for (int sy = top; sy <= bottom; ++sy)
                for (int sx = left; sx <= right; ++sx) {
                    const double dx = sx + fx - cx;
                    const double dy = sy + fy - cy;
                    // Squared distance in reduced units, from the source position shifted by the
                    // result pixel's relative position x / w and y / h. The test below accepts it
                    // while it is under 1.
                    const double d = dx * dx * kx2 + dy * dy * ky2;
                    if (Trunc(d * 100.0) < 100) members.push_back(sy * W + sx);
                }
            if (members.empty()) continue;
            const double share = 1.0 / static_cast<double>(members.size());
            uint8_t* o = ImageFiltersBytes(out + static_cast<size_t>(y) * w + x);
            for (int k = 0; k < 4; ++k) {
                // Each sample's share is cut to a whole number before it is added, so four samples
                // of 255 give 4 * 63 = 252. Summing first and dividing once would change the
                // output.
                unsigned sum = 0;
                for (int index : members)
                    sum += static_cast<unsigned>(Trunc(ImageFiltersBytes(mPixels + index)[k] * share));
                o[k] = static_cast<uint8_t>(sum & 0xFFu);
            }
        }
    }
    Deliver(*this, target, out, w, h);
}

// ---------------------------------------------------------------------------
// Gaussian blur
// ---------------------------------------------------------------------------

void Image::GuassianBlur(int radius, bool flag) {
    (void)flag;
    if (!mPixels) return;
    const size_t count = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
    // Radius 0 is not a no-op: this clears all four channels of the whole picture, alpha included.
    if (radius <= 0) {
        std::memset(static_cast<void*>(mPixels), 0, count * 4);
        return;
    }
    // No picture loads with a side above 16384; a larger radius is refused
    // rather than allocating a kernel beyond any picture.
    if (radius > 16384) return;
    const int taps = 2 * radius + 1;
    std::vector<float> kernel(static_cast<size_t>(taps));
    // A third of the radius, so the kernel ends at three sigma: radius 3 gives seven taps and
    // sigma 1.
    const float sigma = static_cast<float>(radius) / 3.0f;
    const float twoSigma2 = 2.0f * (sigma * sigma);
    // Divides every weight alike, so apart from rounding it cancels when the kernel is divided by
    // its sum.
    const float norm = std::sqrt(2.0f * kEnginePi * sigma);
    float sum = 0.0f;
    for (int i = 0; i < taps; ++i) {
        const float d = static_cast<float>((i - radius) * (i - radius));
        kernel[static_cast<size_t>(i)] = std::exp(-d / twoSigma2) / norm;
    }
    for (int i = 0; i < taps; ++i) sum += kernel[static_cast<size_t>(i)];
    for (int i = 0; i < taps; ++i) kernel[static_cast<size_t>(i)] /= sum;

    // The row pass writes here and the column pass writes back into mPixels. A failed allocation
    // returns before any pixel has changed.
    ImagePixel* scratch = new (std::nothrow) ImagePixel[count];
    if (!scratch) return;
    const int W = mWidth;
    const int H = mHeight;
    const uint8_t* nullBytes = ImageFiltersBytes(&gNullPixel);
    // One pass along rows or columns from src into dst: each line is copied
    // between radius null pixels on either side, so the taps need no tests.
    auto pass = [&](const ImagePixel* src, ImagePixel* dst, bool alongRows) {
        const int length = alongRows ? W : H;
        const int lines = alongRows ? H : W;
        std::vector<uint8_t> line((static_cast<size_t>(length) + 2 * static_cast<size_t>(radius)) * 4);
        // Filled once per pass: the loop below overwrites only the middle, so the null margins
        // stay valid for every line.
        for (size_t i = 0; i < line.size(); i += 4) std::memcpy(&line[i], nullBytes, 4);
        const float* k0 = kernel.data();
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < length; ++i) {
                const ImagePixel* s =
                    alongRows ? src + static_cast<size_t>(l) * W + i : src + static_cast<size_t>(i) * W + l;
                std::memcpy(&line[(static_cast<size_t>(i) + radius) * 4], s, 4);
            }
            for (int i = 0; i < length; ++i) {
                // The running value is a byte, cut down after each tap. With weights 0.25, 0.5,
                // 0.25 on 255 it goes 63, 190, 253, not 255. A float accumulator would give
                // brighter results.
                uint8_t value[4] = {0, 0, 0, 0};
                // Index i in the padded line is source position i - radius, so the taps are
                // centred on i. With radius 2 and i = 0 they cover positions -2 to 2, the first
                // two being null pixels.
                const uint8_t* tap = &line[static_cast<size_t>(i) * 4];
                for (int t = 0; t < taps; ++t, tap += 4) {
                    const float kv = k0[t];
                    for (int k = 0; k < 4; ++k)
                        value[k] = static_cast<uint8_t>(
                            static_cast<int>(static_cast<float>(value[k]) + kv * static_cast<float>(tap[k])));
                }
                ImagePixel* d = alongRows ? dst + static_cast<size_t>(l) * W + i : dst + static_cast<size_t>(i) * W + l;
                std::memcpy(static_cast<void*>(d), value, 4);
            }
        }
    };
    // Rows first, then columns. Because every step truncates, swapping the two passes could change
    // the bytes.
    pass(mPixels, scratch, true);
    pass(scratch, mPixels, false);
    delete[] scratch;
}

// ---------------------------------------------------------------------------
// Colour bleeding
// ---------------------------------------------------------------------------

void Image::Bleed(int radius, char alpha) {
    if (!mPixels) return;
    const int W = mWidth;
    const int H = mHeight;
    // A negative radius only clears the colour of fully transparent pixels and fills nothing.
    // Radius 0 ends the same way through the loop below, as its window holds just the transparent
    // pixel itself.
    if (radius < 0) {
        for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i)
            if (mPixels[i].mA == 0) std::memset(static_cast<void*>(mPixels + i), 0, 3);
        return;
    }
    struct Recorded {
        size_t index;
        uint8_t mean[3];
    };
    // Fills are collected and applied after the scan. Written at once with a nonzero alpha, they
    // would count as visible and spread into the means of pixels visited later.
    std::vector<Recorded> recorded;
    // Zeroing a transparent pixel cannot change a later mean: only visible
    // pixels are averaged.
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            ImagePixel& p = mPixels[static_cast<size_t>(y) * W + x];
            if (p.mA != 0) continue;
            // Computed in 64 bits so that a radius near the int limit cannot overflow before it is
            // clipped to the image.
            const int left = static_cast<int>(std::max<int64_t>(0, int64_t{x} - radius));
            const int right = static_cast<int>(std::min<int64_t>(W - 1, int64_t{x} + radius));
            const int top = static_cast<int>(std::max<int64_t>(0, int64_t{y} - radius));
            const int bottom = static_cast<int>(std::min<int64_t>(H - 1, int64_t{y} + radius));
            int64_t sums[3] = {0, 0, 0};
            int64_t n = 0;
            for (int sy = top; sy <= bottom; ++sy)
                for (int sx = left; sx <= right; ++sx) {
                    const uint8_t* s = ImageFiltersBytes(mPixels + static_cast<size_t>(sy) * W + sx);
                    if (s[3] == 0) continue;
                    for (int k = 0; k < 3; ++k) sums[k] += s[k];
                    ++n;
                }
            // Three bytes only: alpha stays 0 here, and a pixel with no visible neighbour in its
            // window ends as transparent black.
            std::memset(static_cast<void*>(&p), 0, 3);
            if (n == 0) continue;
            Recorded r{static_cast<size_t>(y) * W + x, {}};
            // Integer mean, cut down: 10 and 13 give 11.
            for (int k = 0; k < 3; ++k) r.mean[k] = static_cast<uint8_t>(sums[k] / n);
            recorded.push_back(r);
        }
    for (const Recorded& r : recorded) {
        uint8_t* b = ImageFiltersBytes(mPixels + r.index);
        std::memcpy(b, r.mean, 3);
        // The cast maps a char of -1 to 255. With alpha 0 the pixel receives the colour but stays
        // transparent.
        b[3] = static_cast<uint8_t>(alpha);
    }
}

// ---------------------------------------------------------------------------
// Edge distance mask
// ---------------------------------------------------------------------------

namespace {

// Squared Euclidean distance of every pixel to the nearest marked pixel
// (exact, over integers); INT64_MAX where nothing is marked.
std::vector<int64_t> SquaredDistances(const std::vector<uint8_t>& marked, int W, int H) {
    // A quarter of the range leaves headroom for adding squared offsets. It means no mark found,
    // and without a single mark every pixel keeps it.
    const int64_t inf = INT64_MAX / 4;
    std::vector<int64_t> column(static_cast<size_t>(W) * H, inf);
    // Per column: the squared vertical distance to the nearest mark.
    for (int x = 0; x < W; ++x) {
        // last is the latest marked row, -1 before the first. In a column of five marked at row 1
        // the downward scan gives none, 0, 1, 4, 9, and the upward scan fills row 0 with 1.
        int64_t last = -1;
        for (int y = 0; y < H; ++y) {
            if (marked[static_cast<size_t>(y) * W + x]) last = y;
            if (last >= 0) column[static_cast<size_t>(y) * W + x] = (y - last) * (y - last);
        }
        last = -1;
        for (int y = H - 1; y >= 0; --y) {
            if (marked[static_cast<size_t>(y) * W + x]) last = y;
            if (last >= 0) {
                int64_t& c = column[static_cast<size_t>(y) * W + x];
                c = std::min(c, (last - y) * (last - y));
            }
        }
    }
    // Per row: the lower envelope of the parabolas column(q) + (x - q)^2.
    std::vector<int64_t> out(static_cast<size_t>(W) * H, inf);
    // v lists the source columns whose parabolas form the envelope, left to right; entry k is the
    // lowest from z[k] to z[k + 1]. k is the last entry in use, -1 for none.
    std::vector<int> v(static_cast<size_t>(W));
    std::vector<double> z(static_cast<size_t>(W) + 1);
    for (int y = 0; y < H; ++y) {
        const int64_t* f = column.data() + static_cast<size_t>(y) * W;
        int k = -1;
        for (int q = 0; q < W; ++q) {
            // A column without marks has no parabola. Once any mark exists, its column is finite
            // in every row, so each row then gets an envelope.
            if (f[q] >= inf) continue;
            double s = 0.0;
            while (k >= 0) {
                const int p = v[static_cast<size_t>(k)];
                s = (static_cast<double>(f[q] + int64_t{q} * q) - static_cast<double>(f[p] + int64_t{p} * p)) /
                    (2.0 * (q - p));
                // s is where q starts to beat p. If that is not right of where p itself began, p
                // is nowhere lowest and is dropped. With zeros at columns 0 and 4, s is 16 / 8 =
                // 2.
                if (s > z[static_cast<size_t>(k)]) break;
                --k;
            }
            ++k;
            v[static_cast<size_t>(k)] = q;
            // The bounds of -1e300 and 1e300 act as sentinels: the first keeps entry 0 from being
            // dropped, the second stops the lookup below at the last entry.
            z[static_cast<size_t>(k)] = k == 0 ? -1e300 : s;
            z[static_cast<size_t>(k) + 1] = 1e300;
        }
        if (k < 0) continue;
        // j only moves forward as x grows, so a row takes linear time.
        int j = 0;
        for (int x = 0; x < W; ++x) {
            while (z[static_cast<size_t>(j) + 1] < x) ++j;
            const int p = v[static_cast<size_t>(j)];
            out[static_cast<size_t>(y) * W + x] = f[p] + int64_t{x - p} * (x - p);
        }
    }
    return out;
}

}  // namespace

// Writes a mask of this image's size into out: white where alpha is above the threshold, with an
// alpha that grows with the distance from the edge, and opaque black elsewhere. Edge pixels are
// those below the threshold that touch one at or above it, diagonals included. out must be a
// different image, because MakeBlank discards its pixels before this image's are read.
void Image::MakeEdgeMask(Image& out, float distance, float threshold) {
    const float scaled = threshold * 255.0f;
    // A threshold of 0.5 gives 127. NaN and values beyond int are handled apart, since converting
    // them to int is undefined.
    int t = scaled != scaled
                ? 0
                : (scaled >= 2147483648.0f ? INT_MAX : (scaled < -2147483648.0f ? INT_MIN : static_cast<int>(scaled)));
    // With t at least 1, a fully transparent pixel always counts as outside.
    if (t < 1) t = 1;
    const int W = mWidth;
    const int H = mHeight;
    out.MakeBlank(W, H);
    if (!out.mPixels) return;
    for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i) out.mPixels[i] = ImagePixel{0, 0, 0, 255};
    // Without source pixels the mask stays opaque black.
    if (!mPixels) return;

    // The neighbour test asks for positions one step outside the image, so this relies on
    // GetPixelPtr accepting them.
    auto alphaAt = [&](int x, int y) -> int { return GetPixelPtr(x, y)->mA; };
    std::vector<uint8_t> edge(static_cast<size_t>(W) * H, 0);
    bool anyEdge = false;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (alphaAt(x, y) >= t) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    if ((dx || dy) && alphaAt(x + dx, y + dy) >= t) near = true;
            if (near) {
                edge[static_cast<size_t>(y) * W + x] = 1;
                anyEdge = true;
            }
        }
    std::vector<int64_t> d2;
    if (anyEdge) d2 = SquaredDistances(edge, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // A pixel whose alpha equals t counts as inside for the edge test above, yet it stays
            // black here.
            if (alphaAt(x, y) <= t) continue;
            // Without any edge there is nothing to measure to, and the pixel count serves as the
            // distance.
            const float f = anyEdge ? std::sqrt(static_cast<float>(d2[static_cast<size_t>(y) * W + x]))
                                    : static_cast<float>(static_cast<int64_t>(W) * H);
            uint8_t ramp = 255;
            // A distance of 0 or less (or NaN) has no ramp: its limit, 255.
            if (distance > 0.0f) {
                // Rises linearly to 255 at the given distance and stays there: with distance 4, a
                // pixel 1 away gets 63.75, cut to 63, and one 4 or more away gets 255.
                const float v = std::fmin(255.0f, std::fmin(distance, f) / distance * 255.0f);
                ramp = static_cast<uint8_t>(static_cast<int>(v));
            }
            out.mPixels[static_cast<size_t>(y) * W + x] = ImagePixel{255, 255, 255, ramp};
        }
}
