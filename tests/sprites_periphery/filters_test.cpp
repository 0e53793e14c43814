// Image resampling and filters: the stated edge cases, and tables on small
// random pictures checked against tools/image_filters_model.py.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "image_support.h"

namespace {

// Eight hex digits a pixel, in the order the bytes lie in memory, so pictures compare as text byte
// for byte. An image without pixels gives "-", because an empty field would vanish from the
// space-separated line sent to the model.
std::string Hex(const Image& image) {
    if (!image.mPixels || image.mWidth == 0 || image.mHeight == 0) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(image.mPixels);
    for (size_t i = 0; i < static_cast<size_t>(image.mWidth) * image.mHeight * 4; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

// popen gives a pipe in one direction, so the input goes through a temporary file that the shell
// redirects into the command. If the file can't be made or the pipe can't be opened, the result is
// empty, which the caller sees as zero answers.
std::string RunModel(const std::string& command, const std::string& input) {
    char path[] = "/tmp/filters_model_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    FILE* f = fdopen(fd, "w");
    fwrite(input.data(), 1, input.size(), f);
    // Closing flushes the buffered text and also closes fd, so the command started next reads the
    // whole input.
    fclose(f);
    std::string out;
    if (FILE* pipe = popen((command + " < " + path).c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
        pclose(pipe);
    }
    std::remove(path);
    return out;
}

// A small generator of picture bytes (not the game's).
struct Lcg {
    uint32_t state;
    uint8_t Next() {
        // The arithmetic wraps modulo 2^32. The top byte is taken because the low bits of such a
        // generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
};

// The same seed and size give the same picture on each run. With someTransparent, an alpha below
// 110 becomes 0 (109 is cleared, 110 stays), while the colour bytes beneath it stay random, so a
// filter that treats them differently from the model shows.
void Randomise(Image& image, int w, int h, uint32_t seed, bool someTransparent) {
    image.MakeBlank(w, h);
    Lcg lcg{seed};
    uint8_t* b = reinterpret_cast<uint8_t*>(image.mPixels);
    for (int i = 0; i < w * h * 4; ++i) b[i] = lcg.Next();
    if (someTransparent)
        for (int i = 0; i < w * h; ++i)
            if (b[i * 4 + 3] < 110) b[i * 4 + 3] = 0;
}

class ImageResample : public ::testing::Test {
protected:
    NullPixelGuard guard;
};

TEST_F(ImageResample, StatedResizeCases) {
    Image line;
    line.MakeBlank(2, 1);
    SetBytes(line, 0, 0, Px{0, 0, 0, 0});
    SetBytes(line, 1, 0, Px{255, 255, 255, 255});
    // A null target resizes the image itself. The ends keep 0 and 255, and the middle falls
    // halfway, at 127.5, which is rounded to 128.
    line.Resize(3, 1, nullptr);
    ASSERT_EQ(line.mWidth, 3);
    EXPECT_EQ(PixelOf(line, 0, 0).b0, 0);
    EXPECT_EQ(PixelOf(line, 1, 0).b0, 128);
    EXPECT_EQ(PixelOf(line, 2, 0).b0, 255);

    Image square;
    square.MakeBlank(2, 2);
    SetBytes(square, 0, 0, Px{0, 0, 0, 0});
    SetBytes(square, 1, 0, Px{255, 0, 0, 0});
    SetBytes(square, 0, 1, Px{255, 0, 0, 0});
    SetBytes(square, 1, 1, Px{255, 0, 0, 0});
    Image target;
    // All four pixels count equally: (0 + 3 * 255) / 4 = 191.25, stored as 191.
    square.Resize(1, 1, &target);
    ASSERT_EQ(target.mWidth, 1);
    EXPECT_EQ(PixelOf(target, 0, 0).b0, 191);
    // The source stays as it was.
    EXPECT_EQ(square.mWidth, 2);
    EXPECT_EQ(PixelOf(square, 1, 0).b0, 255);

    Image same;
    Randomise(same, 7, 5, 11, false);
    const std::string before = Hex(same);
    same.Resize(7, 5, nullptr);
    EXPECT_EQ(Hex(same), before);
}

TEST_F(ImageResample, RefusedSizesLeaveBothImages) {
    Image source;
    Randomise(source, 3, 3, 5, false);
    const std::string before = Hex(source);
    Image target;
    target.MakeBlank(2, 2);
    // The target's width of 2 differs from each width asked for, so an accepted call would show.
    // 65536 * 65536 is 2^32 pixels, which wraps to 0 in 32 bits; 40000 * 40000 fits a signed int,
    // but its 6.4 billion bytes don't.
    source.Resize(-1, 4, &target);
    source.Resize(65536, 65536, &target);
    source.Resize_Lancoz(4, -2, &target);
    source.Resize_Lancoz(40000, 40000, &target);
    EXPECT_EQ(target.mWidth, 2);
    EXPECT_EQ(Hex(source), before);

    Image empty;
    empty.Resize(4, 4, &target);
    empty.Resize_Lancoz(4, 4, &target);
    EXPECT_EQ(target.mWidth, 2);

    // A side of 0 gives an empty image of that size.
    source.Resize(0, 3, &target);
    EXPECT_EQ(target.mWidth, 0);
    EXPECT_EQ(target.mHeight, 3);
    EXPECT_EQ(target.mPixels, nullptr);
}

TEST_F(ImageResample, LancozTruncatesEveryTerm) {
    Image white;
    white.MakeBlank(4, 4);
    Fill(white, Px{255, 255, 255, 255});
    white.Resize_Lancoz(2, 2, nullptr);
    // Shrinking by half: each result pixel takes part pixels of its window.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int v = PixelOf(white, x, y).b0;
            // Each term is cut to a whole number before the sum, so white darkens as more pixels
            // take part: one gives 255, two give 127 + 127 = 254, four give 4 * 63 = 252.
            EXPECT_TRUE(v == 255 || v == 254 || v == 252) << v;
        }
    Image two;
    two.MakeBlank(2, 1);
    Fill(two, Px{255, 255, 255, 255});
    two.Resize_Lancoz(1, 1, nullptr);
    // Window columns 0..1 around 1.0, rows 0..0: both take part.
    EXPECT_EQ(PixelOf(two, 0, 0).b0, 254);
}

TEST_F(ImageResample, BlurCases) {
    Image image;
    Randomise(image, 4, 3, 3, false);
    // A radius of 0 doesn't mean unchanged: it clears the picture to zero bytes, alpha included.
    image.GuassianBlur(0, false);
    EXPECT_EQ(Hex(image), std::string(4 * 3 * 8, '0'));

    Image flat;
    flat.MakeBlank(15, 15);
    Fill(flat, Px{200, 200, 200, 200});
    flat.GuassianBlur(3, false);
    // Even a flat colour darkens: 200 comes out as 191 in the middle, and lower still in the
    // corner, where part of the window lies off the picture.
    EXPECT_EQ(PixelOf(flat, 7, 7).b0, 191);
    EXPECT_LT(PixelOf(flat, 0, 0).b0, 191);

    Image big;
    Randomise(big, 2, 2, 9, false);
    const std::string before = Hex(big);
    big.GuassianBlur(16385, false);
    EXPECT_EQ(Hex(big), before);
}

TEST_F(ImageResample, BleedCases) {
    Image image;
    image.MakeBlank(5, 1);
    SetBytes(image, 0, 0, Px{90, 10, 20, 255});
    SetBytes(image, 1, 0, Px{7, 7, 7, 0});
    SetBytes(image, 3, 0, Px{5, 6, 7, 0});
    // Pixel 1 touches the opaque pixel 0, so it takes that colour but keeps alpha 0. Pixel 3 is
    // three away, beyond the radius of 1, so its old colour is wiped.
    image.Bleed(1, 0);
    EXPECT_EQ(PixelOf(image, 1, 0), (Px{90, 10, 20, 0}));
    EXPECT_EQ(PixelOf(image, 3, 0), (Px{0, 0, 0, 0}));

    Image negative;
    negative.MakeBlank(2, 1);
    SetBytes(negative, 0, 0, Px{9, 9, 9, 0});
    SetBytes(negative, 1, 0, Px{9, 9, 9, 1});
    // A negative radius reaches no neighbour, so the transparent pixel is wiped. An alpha of 1
    // already counts as not transparent, so the other pixel keeps its colour.
    negative.Bleed(-1, 50);
    EXPECT_EQ(PixelOf(negative, 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(negative, 1, 0), (Px{9, 9, 9, 1}));
}

TEST_F(ImageResample, EdgeMaskCases) {
    Image opaque;
    opaque.MakeBlank(3, 2);
    Fill(opaque, Px{0, 0, 0, 255});
    Image out;
    // No alpha lies below the threshold, so there is no edge to measure from and the whole mask is
    // opaque white.
    opaque.MakeEdgeMask(out, 6.0f, 0.5f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(out, x, y), (Px{255, 255, 255, 255}));

    // A distance of 0 or NaN: every measured pixel reaches the ramp's limit.
    Image half;
    half.MakeBlank(4, 1);
    SetBytes(half, 2, 0, Px{0, 0, 0, 255});
    SetBytes(half, 3, 0, Px{0, 0, 0, 255});
    for (float distance : {0.0f, -1.0f, std::nanf("")}) {
        half.MakeEdgeMask(out, distance, 0.5f);
        EXPECT_EQ(PixelOf(out, 3, 0), (Px{255, 255, 255, 255}));
        EXPECT_EQ(PixelOf(out, 0, 0), (Px{0, 0, 0, 255}));
    }
    // The ramp is distance / 4 * 255, cut to a whole number: 63.75 gives 63 and 127.5 gives 127.
    half.MakeEdgeMask(out, 4.0f, 0.5f);
    // Edge point at x = 1: distances 1 and 2.
    EXPECT_EQ(PixelOf(out, 2, 0).b3, 63);
    EXPECT_EQ(PixelOf(out, 3, 0).b3, 127);
}

// Each case as the model reads it, and the image the engine makes of it.
struct ModelCase {
    std::string line;
    std::string result;
};

TEST(ImageFilterModel, RandomPicturesMatchTheModel) {
    NullPixelGuard guard;
    std::vector<ModelCase> cases;
    // Call this after the operation, with the input still unchanged: the model's line is built
    // from in, the result to compare from out. That is why the filters that work in place are run
    // on a copy.
    auto add = [&](const char* op, const Image& in, const std::string& args, Image& out) {
        std::ostringstream line;
        line << op << " " << in.mWidth << " " << in.mHeight << " " << Hex(in) << " " << args;
        std::ostringstream result;
        result << out.mWidth << " " << out.mHeight << " " << Hex(out);
        cases.push_back({line.str(), result.str()});
    };
    // Source width and height, then the wanted ones: smaller, larger, mixed, a single column to a
    // single row, and an unchanged size.
    const int sizes[][4] = {{5, 4, 3, 2}, {3, 5, 7, 9}, {6, 6, 4, 9}, {4, 7, 9, 3}, {1, 3, 4, 1}, {9, 2, 9, 2}};
    uint32_t seed = 1;
    for (const auto& s : sizes) {
        Image in;
        Randomise(in, s[0], s[1], seed++, false);
        Image out;
        in.Resize(s[2], s[3], &out);
        add("resize", in, std::to_string(s[2]) + " " + std::to_string(s[3]), out);
        Image lan;
        in.Resize_Lancoz(s[2], s[3], &lan);
        add("lancoz", in, std::to_string(s[2]) + " " + std::to_string(s[3]), lan);
    }
    for (int radius : {1, 2, 3, 5}) {
        Image in;
        Randomise(in, 6, 5, seed++, false);
        Image copy;
        copy.CopyFrom(in);
        copy.GuassianBlur(radius, false);
        add("blur", in, std::to_string(radius), copy);
    }
    for (int radius : {0, 1, 2}) {
        Image in;
        Randomise(in, 6, 5, seed++, true);
        Image copy;
        copy.CopyFrom(in);
        copy.Bleed(radius, static_cast<char>(77));
        add("bleed", in, std::to_string(radius) + " 77", copy);
    }
    for (const char* args : {"3.0 0.5", "2.5 0.3", "10.0 0.9", "1.0 0.0"}) {
        Image in;
        Randomise(in, 7, 6, seed++, true);
        Image mask;
        float distance = 0.0f, threshold = 0.0f;
        // The same text is parsed here and sent to the model, so both start from the same
        // decimals.
        std::sscanf(args, "%f %f", &distance, &threshold);
        in.MakeEdgeMask(mask, distance, threshold);
        add("edgemask", in, args, mask);
    }
    std::string input;
    for (const ModelCase& c : cases) input += c.line + "\n";
    // One run of the model takes all the cases; its answers are matched to them by line order.
    const std::string output =
        RunModel(std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR + "/tools/image_filters_model.py", input);
    std::istringstream lines(output);
    std::string line;
    size_t i = 0;
    while (std::getline(lines, line) && i < cases.size()) {
        EXPECT_EQ(cases[i].result, line) << cases[i].line;
        ++i;
    }
    // Without this check an empty answer, as when the model can't be started, would skip the loop
    // and pass.
    EXPECT_EQ(i, cases.size()) << "the model answered " << i << " of " << cases.size();
}

}  // namespace
