// Image files: decoding fixtures, bounds, writing and reading back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/graphics_core.h"

namespace {

using namespace Graphics_Core;

std::string Fixture(const char* name) { return std::string(ZTP_FIXTURES_DIR) + "/graphics/" + name; }

// A file that cannot be opened gives an empty vector. Callers therefore assert a minimum size
// before they index into it.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Owns a decoded picture. The loaders' buffers are released with delete[], and the null start
// makes destruction harmless when a load fails.
struct Decoded {
    unsigned char* pixels = nullptr;
    int width = -1, height = -1;
    ~Decoded() { delete[] pixels; }
    // Rows are tightly packed with four bytes per pixel: in a picture 3 wide, channel 0 of pixel
    // (2, 1) is at (1 x 3 + 2) x 4 = 20.
    int At(int x, int y, int channel) const { return pixels[(y * width + x) * 4 + channel]; }
};

TEST(Images, FixturesDecodeToRgba) {
    struct Case {
        const char* file;
        int width, height;
        int x, y;
        int rgba[4];
        int tolerance;
    };
    // A channel of -1 is not compared: for the transparent GIF pixel only the alpha of 0 counts.
    // The JPEG gets a tolerance of 4 because its compression is lossy, while the others must match
    // exactly.
    const Case cases[] = {
        {"rgb3x2.png", 3, 2, 2, 0, {0, 0, 255, 255}, 0},        {"rgb3x2.png", 3, 2, 2, 1, {128, 128, 128, 255}, 0},
        {"rgba4x2.png", 4, 2, 1, 0, {0, 255, 0, 128}, 0},       {"rgba4x2.png", 4, 2, 3, 1, {200, 100, 50, 25}, 0},
        {"palette3x2.gif", 3, 2, 0, 0, {255, 0, 0, 255}, 0},    {"palette3x2.gif", 3, 2, 1, 1, {0, 0, 0, 255}, 0},
        {"flat16.jpg", 16, 16, 7, 9, {200, 40, 120, 255}, 4},   {"transparent4x2.gif", 4, 2, 0, 0, {255, 0, 0, 255}, 0},
        {"transparent4x2.gif", 4, 2, 2, 0, {-1, -1, -1, 0}, 0},
    };
    for (const Case& c : cases) {
        Decoded image;
        // The same call loads the PNG, GIF and JPEG fixtures, so it may not depend on the format
        // in its name.
        ASSERT_TRUE(LoadImage_PNG(Fixture(c.file).c_str(), &image.pixels, &image.width, &image.height)) << c.file;
        EXPECT_EQ(image.width, c.width) << c.file;
        EXPECT_EQ(image.height, c.height) << c.file;
        for (int ch = 0; ch < 4; ++ch) {
            if (c.rgba[ch] >= 0) {
                EXPECT_NEAR(image.At(c.x, c.y, ch), c.rgba[ch], c.tolerance) << c.file;
            }
        }
    }
    Decoded gif, jpeg;
    EXPECT_TRUE(LoadImage_GIF(Fixture("palette3x2.gif").c_str(), &gif.pixels, &gif.width, &gif.height));
    EXPECT_TRUE(LoadImage_JPG(Fixture("flat16.jpg").c_str(), &jpeg.pixels, &jpeg.width, &jpeg.height));
}

TEST(Images, PaddedRowsAreDroppedSoThreeByTwoIsTwentyFourBytes) {
    // The RGB rows of 9 bytes are padded in the decoded surface; the buffer
    // holds exactly 3 x 2 x 4 bytes.
    Decoded image;
    ASSERT_TRUE(LoadImage_PNG(Fixture("rgb3x2.png").c_str(), &image.pixels, &image.width, &image.height));
    // Each row takes 3 x 4 = 12 bytes. A padding byte carried over from the first row would shift
    // the second, which starts at byte 12.
    const unsigned char want[24] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                    255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255};
    EXPECT_EQ(0, std::memcmp(image.pixels, want, sizeof want));
}

TEST(Images, MissingDamagedAndOversizedFilesLeaveTheOutputsAlone) {
    std::vector<unsigned char> png = ReadBytes(Fixture("rgba4x2.png"));
    // Guards the 40-byte cut and the header edits below, which reach up to byte 23.
    ASSERT_GT(png.size(), 40u);
    // Keeps the 8-byte signature, the 25-byte header chunk and 7 bytes of what follows, so the
    // size is readable but the picture is not.
    std::vector<unsigned char> truncated(png.begin(), png.begin() + 40);
    std::vector<unsigned char> huge = png;
    // A PNG stores its width big-endian at bytes 16 to 19 and its height at 20 to 23. Here 0x4001
    // is 16,385.
    huge[16] = 0;
    huge[17] = 0;
    huge[18] = 0x40;
    huge[19] = 0x01;  // width 16,385
    std::vector<unsigned char> zero = png;
    std::memset(&zero[20], 0, 4);  // height 0
    const unsigned char text[] = "not an image at all";
    const std::vector<std::vector<unsigned char>> bad = {truncated, huge, zero,
                                                         std::vector<unsigned char>(text, text + sizeof text)};
    unsigned char sentinel = 0;
    for (size_t i = 0; i < bad.size(); ++i) {
        // The outputs start with recognisable values, so any write on the failure path shows. A
        // plain pointer is used because Decoded would call delete[] on the address of a local.
        unsigned char* pixels = &sentinel;
        int w = -5, h = -6;
        EXPECT_FALSE(LoadImageMem_PNG(bad[i].data(), static_cast<int>(bad[i].size()), &pixels, &w, &h)) << i;
        EXPECT_EQ(pixels, &sentinel);
        EXPECT_EQ(w, -5);
        EXPECT_EQ(h, -6);
    }
    unsigned char* pixels = &sentinel;
    int w = -5, h = -6;
    EXPECT_FALSE(LoadImage_PNG(Fixture("no-such-file.png").c_str(), &pixels, &w, &h));
    EXPECT_EQ(pixels, &sentinel);
    EXPECT_EQ(w, -5);
    // The data is valid, but a length of 0 must be refused before any of it counts.
    EXPECT_FALSE(LoadImageMem_PNG(png.data(), 0, &pixels, &w, &h));
}

// A JPEG cut short anywhere in its picture data is damaged, as truncated PNG
// and GIF files are: libjpeg would fill the missing part with grey.
TEST(Images, JpegFilesCutShortAreRefused) {
    const std::vector<unsigned char> whole = ReadBytes(Fixture("gradient64x48.jpg"));
    ASSERT_GT(whole.size(), 400u);
    Decoded good;
    ASSERT_TRUE(
        LoadImageMem_PNG(whole.data(), static_cast<int>(whole.size()), &good.pixels, &good.width, &good.height));
    EXPECT_EQ(good.width, 64);
    EXPECT_EQ(good.height, 48);
    // A pixel of the last row proves that the whole picture was decoded. The margin of 6 allows
    // for JPEG loss.
    EXPECT_NEAR(good.At(0, 47, 2), 250, 6);
    // Half way, three quarters in, and all but the end marker.
    for (size_t keep : {whole.size() / 2, whole.size() * 3 / 4, whole.size() - 2}) {
        unsigned char sentinel = 0;
        unsigned char* pixels = &sentinel;
        int w = -5, h = -6;
        EXPECT_FALSE(LoadImageMem_PNG(whole.data(), static_cast<int>(keep), &pixels, &w, &h)) << keep;
        EXPECT_EQ(pixels, &sentinel) << keep;
        EXPECT_EQ(w, -5) << keep;
        EXPECT_EQ(h, -6) << keep;
    }
}

TEST(Images, SavedPngDecodesBackEqual) {
    const int width = 5, height = 3;
    std::vector<unsigned char> pixels(width * height * 4);
    // The step 37 is odd, so the 5 x 3 x 4 = 60 bytes all differ modulo 256. Swapped channels,
    // shifted rows or colours multiplied by alpha would therefore show.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 + 11);
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/graphics_png_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/out.png";
    ASSERT_TRUE(SaveImage_PNG(path.c_str(), pixels.data(), width, height));
    Decoded back;
    ASSERT_TRUE(LoadImage_PNG(path.c_str(), &back.pixels, &back.width, &back.height));
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(0, std::memcmp(back.pixels, pixels.data(), pixels.size()));
    // The parent folders do not exist, and saving reports failure instead of creating them.
    EXPECT_FALSE(SaveImage_PNG((std::string(folder) + "/missing/dir/out.png").c_str(), pixels.data(), width, height));
    // A picture without columns is refused even though the path is writable.
    EXPECT_FALSE(SaveImage_PNG(path.c_str(), pixels.data(), 0, height));
    // The file goes first, since rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
