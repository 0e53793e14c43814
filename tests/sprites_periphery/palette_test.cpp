// Palette reduction, the ".thumb" writer and the palettised thumb.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "image_support.h"

namespace {

Array<Color> Palette(std::initializer_list<Color> colours) {
    Array<Color> palette;
    for (const Color& c : colours) palette.Add(c);
    return palette;
}

const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The index plane of a palettised thumb of the image.
std::vector<int> Indices(Image& image, Array<Color>& palette) {
    // The export also reduces the image itself to the palette's colours, so the caller's picture
    // is changed afterwards.
    IOBuffer out;
    image.ExportPThumb(out, palette);
    std::vector<int> indices;
    // The indices follow a 12-byte header, one byte a pixel. The cast keeps an index above 127
    // from turning negative where char is signed.
    for (int i = 12; i < out.mSize; ++i) indices.push_back(static_cast<uint8_t>(out.mData[i]));
    return indices;
}

class ImagePalette : public ::testing::Test {
protected:
    FolderHost files;
    // Members are built in this order and destroyed in reverse, so files outlives the host that
    // holds its address, and images outlives graphics.
    ScopedHost host{&files};
    PlatformImages images;
    ScopedSpriteGraphics graphics{&images};
};

TEST_F(ImagePalette, StatedReductions) {
    Array<Color> bw = Palette({kBlack, kWhite});
    struct Case {
        int grey;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {100, {0, 1, 0, 1, 1, 0, 1, 0}},  // checkerboard
        {128, {1, 1, 1, 1, 1, 1, 1, 1}},  // 381 from white, 384 from black; no negative error
    };
    // With grey 100 the first pixel is nearer black, and the 100 left over lifts the next one past
    // the middle to white. White overshoots, and that negative error is dropped, so the third
    // pixel starts from plain 100 and is black again.
    for (const Case& c : cases) {
        Image image;
        image.MakeBlank(4, 2);
        Fill(image, Px{c.grey, c.grey, c.grey, 7});
        EXPECT_EQ(Indices(image, bw), c.indices) << c.grey;
        // A fresh picture is needed because the export above has already reduced the first one.
        // Paletteize must choose the same entries, and the alpha of 7 becomes 255.
        Image reduced;
        reduced.MakeBlank(4, 2);
        Fill(reduced, Px{c.grey, c.grey, c.grey, 7});
        reduced.Paletteize(bw);
        for (int i = 0; i < 8; ++i) {
            const int v = c.indices[static_cast<size_t>(i)] ? 255 : 0;
            EXPECT_EQ(PixelOf(reduced, i % 4, i / 4), (Px{v, v, v, 255})) << c.grey << " pixel " << i;
        }
    }
}

TEST_F(ImagePalette, NearestEntry) {
    Array<IntRGBA> entries;
    // Distance is the sum of the absolute channel differences: (5, 5, 0) is 10 from each of the
    // first two entries below and 13 from the third.
    auto entry = [](int b, int g, int r) {
        IntRGBA e;
        e.c[0] = b;
        e.c[1] = g;
        e.c[2] = r;
        return e;
    };
    entries.Add(entry(10, 0, 0));
    entries.Add(entry(0, 10, 0));
    entries.Add(entry(0, 0, 3));
    // A tie of 10 and 10 goes to the lower index; 3 beats both.
    EXPECT_EQ(FindClosestPaletteColor(entry(5, 5, 0), entries), 0);
    EXPECT_EQ(FindClosestPaletteColor(entry(0, 0, 0), entries), 2);
    Array<IntRGBA> none;
    // An empty palette also gives 0, an index that doesn't exist there, so a caller has to check
    // for entries before using it.
    EXPECT_EQ(FindClosestPaletteColor(entry(1, 2, 3), none), 0);
    // Nothing nearer than 9999999: index 0.
    Array<IntRGBA> far;
    far.Add(entry(9999999, 0, 0));
    far.Add(entry(0, 9999999, 0));
    EXPECT_EQ(FindClosestPaletteColor(entry(0, 0, 0), far), 0);
}

TEST_F(ImagePalette, IndexAboveByteIsStoredModulo256) {
    Array<Color> palette;
    for (int i = 0; i < 300; ++i) palette.Add(Color(0.0f, 0.0f, static_cast<float>(i % 200) / 255.0f, 1.0f));
    // Entry 257 alone is pure red.
    palette[257] = Color(1.0f, 0.0f, 0.0f, 1.0f);
    // Index 257 is stored as 257 - 256 = 1. Entry 1 gets its own colour to show that the pixel
    // follows the stored byte: 0.5 * 255 = 127.5, cut to 127.
    palette[1] = Color(0.0f, 0.0f, 0.5f, 1.0f);
    Image image;
    image.MakeBlank(1, 1);
    SetBytes(image, 0, 0, Px{0, 0, 255, 255});  // blue, green, red to the palette operations
    EXPECT_EQ(Indices(image, palette), std::vector<int>{1});
    // The pixel takes entry 1's colour: blue 127, green 0, red 0.
    EXPECT_EQ(PixelOf(image, 0, 0), (Px{127, 0, 0, 255}));
}

TEST_F(ImagePalette, ThumbFilesAndReadBack) {
    Array<Color> bw = Palette({kBlack, kWhite});
    Image one;
    one.MakeBlank(1, 1);
    SetBytes(one, 0, 0, Px{200, 200, 200, 10});
    one.ExportThumb(String("sandbox://one"), bw);
    const std::string bytes = files.Read("sandbox://one");
    ASSERT_EQ(bytes.size(), 20u);
    // Four little-endian 32-bit numbers, 1, 1, 1 and 4, then the pixel: 200 is nearer white than
    // black, and its alpha of 10 has become 255. The explicit length is needed because the text
    // holds zero bytes, where a plain C string would end.
    EXPECT_EQ(bytes, std::string("\1\0\0\0\1\0\0\0\1\0\0\0\4\0\0\0\xff\xff\xff\xff", 20));

    // A non-grey palette: a red and blue exchange would show.
    Array<Color> colours =
        Palette({Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f), Color(0.2f, 0.6f, 0.0f, 1.0f), kBlack});
    for (bool kludge : {true, false}) {
        images.mKludgeRGBA = kludge;
        Image picture;
        picture.MakeBlank(5, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) SetBytes(picture, x, y, Px{x * 60, y * 100, 255 - x * 50, 255});
        picture.ExportThumb(String("sandbox://p.thumb"), colours);
        Image back;
        back.LoadThumb(String("sandbox://p.thumb"));
        ASSERT_EQ(back.mWidth, 5);
        // The export has reduced picture in place, so the loaded file is compared with palette
        // colours, not with the ramp drawn above.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelOf(back, x, y), PixelOf(picture, x, y)) << x << "," << y;

        Image p;
        p.MakeBlank(5, 3);
        p.ExportPThumb(String("sandbox://p.pthumb"), colours);
        EXPECT_EQ(files.Read("sandbox://p.pthumb").size(), 12u + 15u);
    }

    // An empty palette changes nothing and writes nothing.
    Array<Color> empty;
    Image kept;
    kept.MakeBlank(2, 1);
    SetBytes(kept, 0, 0, Px{1, 2, 3, 4});
    // Even the alpha of 4 has to survive these calls, where a real reduction would make it 255.
    kept.ExportThumb(String("sandbox://none"), empty);
    kept.ExportPThumb(String("sandbox://none2"), empty);
    kept.Paletteize(empty);
    EXPECT_EQ(PixelOf(kept, 0, 0), (Px{1, 2, 3, 4}));
    EXPECT_FALSE(files.Exists("sandbox://none"));
    EXPECT_FALSE(files.Exists("sandbox://none2"));
}

}  // namespace
