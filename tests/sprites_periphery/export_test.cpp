// JPEG and GIF export: byte walks of the files, the project's decoders and
// ImageMagick reading them back.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/platform/gif_decode.h"
#include "engine/sprites/kesp_image_export.h"
#include "image_support.h"
#include "tests/support/command_output.h"

namespace {

// The example tables of the JPEG standard (Annex K), in natural order.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Zigzag position to natural position.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                         41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                         30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A table as the file stores it (zigzag order) for a quality.
std::vector<int> Scaled(const int* base, int quality) {
    // Quality must be at least 1, or the division fails. For 90 the scale is 200 - 180 = 20, so
    // the first luminance entry is (16 * 20 + 50) / 100 = 3.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> out;
    for (int k = 0; k < 64; ++k) {
        int v = (base[kZigzag[k]] * scale + 50) / 100;
        // Entries are held to 1..255: a divisor of zero cannot be used for quantising, and one
        // byte holds no more than 255.
        out.push_back(v < 1 ? 1 : (v > 255 ? 255 : v));
    }
    return out;
}

// body leaves out the marker and the length field; it is empty for the start marker and for
// markers found after the scan header.
struct Segment {
    int marker;
    std::string body;
};

// The marker segments up to the scan, then the markers after its data.
std::vector<Segment> Walk(const std::string& f) {
    std::vector<Segment> segments;
    size_t i = 0;
    // char may be signed, and then a raw 0xFF byte would compare as -1.
    auto u8 = [&](size_t at) { return static_cast<uint8_t>(f[at]); };
    if (f.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return segments;
    segments.push_back({0xD8, ""});
    i = 2;
    while (i + 4 <= f.size()) {
        if (u8(i) != 0xFF) return {};
        const int marker = u8(i + 1);
        const size_t length = static_cast<size_t>(u8(i + 2) << 8 | u8(i + 3));
        // The stored length counts its own two bytes but not the marker. A 15-byte frame header
        // body is stored with length 17, and the step is 2 + 17 = 19.
        segments.push_back({marker, f.substr(i + 4, length - 2)});
        i += 2 + length;
        if (marker == 0xDA) break;
    }
    // Entropy-coded data: only stuffed bytes and the end marker follow.
    for (; i + 1 < f.size(); ++i)
        if (u8(i) == 0xFF && u8(i + 1) != 0x00) {
            // An 0xFF data byte is followed by a stuffed 0x00; any other follower makes it a
            // marker. The extra step skips the marker's code byte.
            segments.push_back({u8(i + 1), ""});
            ++i;
        }
    return segments;
}

class ImageJPEGExport : public ::testing::Test {
protected:
    std::string Real(const char* path) { return files.FixPath(path); }
    FolderHost files;
    ScopedHost host{&files};
    PlatformImages images;
    ScopedSpriteGraphics graphics{&images};
};

TEST_F(ImageJPEGExport, PureRedAtNinety) {
    Image red;
    red.MakeBlank(16, 16);
    Fill(red, Px{255, 0, 0, 255});
    red.ExportJPG(String("sandbox://red.jpg"), 90);
    Image back;
    ASSERT_TRUE(back.Load(String("sandbox://red.jpg")));
    ASSERT_EQ(back.mWidth, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Px p = PixelOf(back, x, y);
            // JPEG is lossy, so each channel may be off by up to 3.
            EXPECT_GE(p.b0, 252);
            EXPECT_LE(p.b1, 3);
            EXPECT_LE(p.b2, 3);
        }
    // identify works out the quality from the quantisation tables; 1x1 for all three components
    // means the colour channels keep full resolution.
    EXPECT_EQ(CommandOutput("identify -format '%m %w %h %Q %[jpeg:sampling-factor]' " + Real("sandbox://red.jpg")),
              "JPEG 16 16 90 1x1,1x1,1x1");
}

TEST_F(ImageJPEGExport, ByteWalk) {
    Image picture;
    MakeNumbered(picture, 9, 7);
    picture.ExportJPG(String("sandbox://walk"), 90);
    const std::string file = files.Read("sandbox://walk");
    const std::vector<Segment> segments = Walk(file);
    ASSERT_GE(segments.size(), 4u);
    EXPECT_EQ(segments.front().marker, 0xD8);
    EXPECT_EQ(segments.back().marker, 0xD9);
    std::vector<int> markers;
    for (const Segment& s : segments) markers.push_back(s.marker);
    // SOI, APP0, tables, SOF0, tables, SOS, EOI; nothing else.
    std::vector<std::vector<int>> dqt;
    std::vector<std::string> dht;
    int scans = 0;
    for (const Segment& s : segments) {
        switch (s.marker) {
            case 0xD8:
            case 0xD9:
                break;
            case 0xE0:
                EXPECT_EQ(s.body, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
                break;
            case 0xDB:
                // One segment may carry several tables of 65 bytes, an id byte and 64 entries, so
                // both one segment with two tables and two segments with one are accepted.
                for (size_t at = 0; at + 65 <= s.body.size(); at += 65) {
                    std::vector<int> table{static_cast<uint8_t>(s.body[at])};
                    for (int k = 0; k < 64; ++k) table.push_back(static_cast<uint8_t>(s.body[at + 1 + k]));
                    dqt.push_back(table);
                }
                break;
            case 0xC0:
                EXPECT_EQ(s.body, std::string("\x08\0\x07\0\x09\x03\x01\x11\0\x02\x11\x01\x03\x11\x01", 15));
                break;
            case 0xC4:
                for (size_t at = 0; at + 17 <= s.body.size();) {
                    int count = 0;
                    // A table is one class and id byte, 16 counts and as many values as the counts
                    // add up to. The first table's counts add up to 12, so it takes 17 + 12 = 29
                    // bytes.
                    for (int k = 1; k <= 16; ++k) count += static_cast<uint8_t>(s.body[at + k]);
                    dht.push_back(s.body.substr(at, 17 + static_cast<size_t>(count)));
                    at += 17 + static_cast<size_t>(count);
                }
                break;
            case 0xDA:
                ++scans;
                break;
            default:
                ADD_FAILURE() << "unexpected marker " << std::hex << s.marker;
        }
    }
    EXPECT_EQ(scans, 1);
    ASSERT_EQ(dqt.size(), 2u);
    // The leading 0 and 1 are the table ids, luminance first; the entries after them are in file
    // order because Scaled applies the zigzag.
    std::vector<int> lum{0};
    for (int v : Scaled(kLuminance, 90)) lum.push_back(v);
    std::vector<int> chrom{1};
    for (int v : Scaled(kChrominance, 90)) chrom.push_back(v);
    EXPECT_EQ(dqt[0], lum);
    EXPECT_EQ(dqt[1], chrom);
    // The standard Huffman tables: their class and id, then the code counts.
    ASSERT_EQ(dht.size(), 4u);
    EXPECT_EQ(dht[0].substr(0, 17),
              std::string("\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 17));
    EXPECT_EQ(dht[1].substr(0, 17),
              std::string("\x10\x00\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d", 17));
    EXPECT_EQ(dht[2].substr(0, 17),
              std::string("\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00", 17));
    EXPECT_EQ(dht[3].substr(0, 17),
              std::string("\x11\x00\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77", 17));
}

TEST_F(ImageJPEGExport, QualityClampAndSizes) {
    Image picture;
    MakeNumbered(picture, 6, 5);
    struct Pair {
        int given, same;
    };
    for (const Pair& p : {Pair{0, 1}, Pair{255, 100}}) {
        // Out-of-range qualities are clamped to 1..100, so 0 writes the same bytes as 1 and 255
        // the same as 100.
        picture.ExportJPG(String("sandbox://a"), static_cast<uint8_t>(p.given));
        picture.ExportJPG(String("sandbox://b"), static_cast<uint8_t>(p.same));
        EXPECT_EQ(files.Read("sandbox://a"), files.Read("sandbox://b")) << p.given;
    }
    // Every entry 255 at quality 1, 1 at quality 100.
    picture.ExportJPG(String("sandbox://q1"), 1);
    picture.ExportJPG(String("sandbox://q100"), 100);
    for (const auto& [path, value] : {std::pair{"sandbox://q1", 255}, std::pair{"sandbox://q100", 1}}) {
        for (const Segment& s : Walk(files.Read(path)))
            if (s.marker == 0xDB)
                for (size_t k = 0; k < s.body.size(); ++k)
                    if (k % 65 != 0) {
                        // k % 65 skips the id byte before each table. At quality 1 the scale is
                        // 5000 and even the smallest base entry, 10, gives 500, cut to 255; at
                        // quality 100 the scale is 0 and each entry is raised to 1.
                        EXPECT_EQ(static_cast<uint8_t>(s.body[k]), value) << path;
                    }
    }

    // A single pixel fills far less than one 8 by 8 block, so the encoder has to pad. The ".dat"
    // ending does not change the format.
    Image one;
    one.MakeBlank(1, 1);
    Fill(one, Px{10, 200, 30, 255});
    one.ExportJPG(String("sandbox://one.dat"), 90);
    EXPECT_EQ(CommandOutput("identify -format '%m %w %h' " + Real("sandbox://one.dat")), "JPEG 1 1");

    Image empty;
    // Without pixels the file is still created, with no bytes in it, and the global pointer is
    // null afterwards.
    empty.ExportJPG(String("sandbox://empty"), 90);
    EXPECT_TRUE(files.Exists("sandbox://empty"));
    EXPECT_EQ(files.Read("sandbox://empty"), "");
    EXPECT_EQ(gJPGStruct, nullptr);
}

TEST_F(ImageJPEGExport, TwoThreadsBothWriteValidFiles) {
    Image a;
    MakeNumbered(a, 40, 30);
    Image b;
    MakeNumbered(b, 30, 40);
    // Each thread has its own picture and its own file, so the exporter is what they share. Five
    // rounds make it likelier that the calls overlap, and mixed-up state would show as wrong sizes
    // or unreadable files.
    std::thread first([&] {
        for (int i = 0; i < 5; ++i) a.ExportJPG(String("sandbox://ta.jpg"), 80);
    });
    std::thread second([&] {
        for (int i = 0; i < 5; ++i) b.ExportJPG(String("sandbox://tb.jpg"), 80);
    });
    first.join();
    second.join();
    EXPECT_EQ(CommandOutput("identify -format '%w %h ' " + Real("sandbox://ta.jpg") + " " + Real("sandbox://tb.jpg")),
              "40 30 30 40 ");
}

// Reuses the JPEG fixture for its files, paths and decoders; the separate class gives these tests
// their own suite name.
class ImageGIFExport : public ImageJPEGExport {};

TEST_F(ImageGIFExport, OneFrameLayout) {
    Image picture;
    picture.MakeBlank(2, 2);
    SetBytes(picture, 0, 0, Px{255, 0, 0, 255});
    SetBytes(picture, 1, 0, Px{0, 255, 0, 255});
    SetBytes(picture, 0, 1, Px{0, 0, 255, 255});
    // An alpha of 0 with a colour of its own, to see what the exporter makes of transparency: the
    // colour is kept and comes back opaque.
    SetBytes(picture, 1, 1, Px{17, 34, 51, 0});
    picture.ExportGIF(String("sandbox://one"));
    const std::string f = files.Read("sandbox://one");
    ASSERT_GT(f.size(), 40u);
    EXPECT_EQ(f.substr(0, 10), std::string("GIF89a\x02\0\x02\0", 10));
    EXPECT_EQ(static_cast<uint8_t>(f[10]) & 0x80, 0);  // no global table
    // The offsets chain: 13 bytes of header, 19 for the loop block, 8 for the graphic control
    // block, so the image descriptor starts at 40 and its flags are at 40 + 9 = 49. A loop count
    // of 0 repeats forever.
    EXPECT_EQ(f.substr(13, 19), std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19));
    EXPECT_EQ(f.substr(32, 8), std::string("\x21\xf9\x04\x04\0\0\0\0", 8));  // delay 0
    EXPECT_EQ(static_cast<uint8_t>(f[40]), 0x2C);
    EXPECT_EQ(static_cast<uint8_t>(f[49]) & 0x80, 0x80);  // a local table
    EXPECT_EQ(static_cast<uint8_t>(f.back()), 0x3B);

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics_Core::DecodeGif(reinterpret_cast<const unsigned char*>(f.data()), f.size(), &pixels, &w, &h));
    // 2 x 2 pixels of 4 bytes make 16. They are copied before the array is freed, which is the
    // caller's task after DecodeGif.
    const std::vector<int> got(pixels, pixels + 16);
    delete[] pixels;
    // Alpha makes no transparent colour.
    EXPECT_EQ(got, (std::vector<int>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 17, 34, 51, 255}));
}

TEST_F(ImageGIFExport, FramesDelaysAndColours) {
    // 256 colours in long runs and noise, so codes widen to 12 bits and clear.
    std::vector<Image*> owned;
    Array<Image*> frames;
    for (int n = 0; n < 3; ++n) {
        Image* frame = new Image;
        frame->MakeBlank(96, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                // The upper half gives runs of three equal pixels, the lower half changes at each
                // step, and n * 37 shifts the colours between frames. Each colour depends on c
                // alone, so a frame has at most 256 and must survive without loss.
                const int c = (n * 37 + (y < 40 ? x / 3 : (x * 7 + y * 13) % 256)) % 256;
                SetBytes(*frame, x, y, Px{c, 255 - c, (c * 5) % 256, 255});
            }
        owned.push_back(frame);
        frames.Add(frame);
    }
    Array<int> delays;
    delays.Add(10);
    delays.Add(20);
    delays.Add(30);
    Image::ExportGIF(String("sandbox://anim.gif"), frames, delays);
    const std::string real = Real("sandbox://anim.gif");
    EXPECT_EQ(CommandOutput("identify -format '%T ' " + real), "10 20 30 ");
    for (int n = 0; n < 3; ++n) {
        // The quotes keep the shell from expanding the brackets, which pick frame n.
        const std::string rgba =
            CommandOutput("convert '" + real + "[" + std::to_string(n) + "]' -depth 8 rgba:- 2>/dev/null");
        ASSERT_EQ(rgba.size(), 96u * 80u * 4u);
        // Byte equality works because ImagePixel lies in memory as red, green, blue, alpha, the
        // order convert writes for rgba.
        EXPECT_EQ(rgba, std::string(reinterpret_cast<const char*>(owned[static_cast<size_t>(n)]->mPixels), rgba.size()))
            << "frame " << n;
    }
    const std::string f = files.Read("sandbox://anim.gif");
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics_Core::DecodeGif(reinterpret_cast<const unsigned char*>(f.data()), f.size(), &pixels, &w, &h));
    // For an animation the project's decoder returns the first frame.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), 96u * 80u * 4u),
              std::string(reinterpret_cast<const char*>(owned[0]->mPixels), 96u * 80u * 4u));
    delete[] pixels;

    // One delay for all frames; fewer delays than frames count the rest as 0.
    Image::ExportGIF(String("sandbox://same.gif"), frames, 7);
    EXPECT_EQ(CommandOutput("identify -format '%T ' " + Real("sandbox://same.gif")), "7 7 7 ");
    Array<int> short_;
    short_.Add(5);
    Image::ExportGIF(String("sandbox://short.gif"), frames, short_);
    EXPECT_EQ(CommandOutput("identify -format '%T ' " + Real("sandbox://short.gif")), "5 0 0 ");
    for (Image* image : owned) delete image;
}

TEST_F(ImageGIFExport, ManyColoursAndBadFrames) {
    Image rich;
    rich.MakeBlank(40, 40);
    // Each of the 1600 pixels has a colour of its own, far more than a 256-entry table can hold,
    // so the exporter must approximate. The largest value is 39 * 6 = 234, so nothing wraps.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) SetBytes(rich, x, y, Px{x * 6, y * 6, (x + y) * 3, 255});
    rich.ExportGIF(String("sandbox://rich"));
    const std::string rgba = CommandOutput("convert 'gif:" + Real("sandbox://rich") + "' -depth 8 rgba:- 2>/dev/null");
    ASSERT_EQ(rgba.size(), 40u * 40u * 4u);
    const uint8_t* want = reinterpret_cast<const uint8_t*>(rich.mPixels);
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3) {
            // 43 is the largest error accepted in a colour channel; the alpha bytes, where i % 4
            // is 3, are skipped.
            EXPECT_LE(std::abs(static_cast<uint8_t>(rgba[i]) - want[i]), 43) << i;
        }

    // A frame without pixels and one of another size are left out; no usable
    // frame (or none at all) gives an empty file.
    Image small;
    small.MakeBlank(3, 3);
    Image none;
    Array<Image*> frames;
    frames.Add(&none);
    // The first usable frame, rich, sets the size of 40 by 40, so small does not fit, and the null
    // pointer is passed over. Of five entries two remain, both with delay 4.
    frames.Add(&rich);
    frames.Add(&small);
    frames.Add(nullptr);
    frames.Add(&rich);
    Image::ExportGIF(String("sandbox://mixed.gif"), frames, 4);
    EXPECT_EQ(CommandOutput("identify -format '%w %T ' " + Real("sandbox://mixed.gif")), "40 4 40 4 ");
    Array<Image*> empty;
    Image::ExportGIF(String("sandbox://empty.gif"), empty, 4);
    EXPECT_TRUE(files.Exists("sandbox://empty.gif"));
    EXPECT_EQ(files.Read("sandbox://empty.gif"), "");
}

}  // namespace
