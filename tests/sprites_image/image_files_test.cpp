// Image files: the search order, thumbs, packs, alpha companions, the
// existence tests and the PNG and raw exports, on real files under a
// temporary root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "image_support.h"

namespace {

// Binary mode keeps the bytes as stored. A fixture that cannot be opened yields an empty string,
// so the mistake shows up later, as a picture that does not load.
std::string FixtureBytes(const char* name) {
    std::ifstream file(std::string(ZTP_FIXTURES_DIR) + "/graphics/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Bytes(IOBuffer& buffer) {
    // A buffer without data must not reach the string constructor, which may not be given a null
    // pointer. The explicit size keeps zero bytes inside the data.
    return buffer.mData ? std::string(buffer.mData, static_cast<size_t>(buffer.mSize)) : std::string();
}

// A ".thumb" record: version, width, height, then the given bytes.
std::string Thumb(int version, int width, int height, const std::vector<uint8_t>& rest) {
    IOBuffer out;
    out.WriteInt(version);
    out.WriteInt(width);
    out.WriteInt(height);
    // The bytes go in without a count in front. That is the layout of version 0; a version 1
    // record needs a counted block, which the tests build by hand with WriteBytes.
    if (!rest.empty()) out.WriteRaw(rest.data(), static_cast<int>(rest.size()));
    return Bytes(out);
}

// A ".miximage" pack.
std::string Pack(const char* alphaExt, const std::string& alpha, const char* colourExt, const std::string& colour) {
    // The alpha half comes before the colour half, each as an extension followed by a counted
    // block of file bytes. The extensions are taken unchecked, so tests can also build packs that
    // must be refused.
    IOBuffer out;
    out.WriteString(alphaExt);
    out.WriteBytes(alpha.data(), static_cast<int>(alpha.size()));
    out.WriteString(colourExt);
    out.WriteBytes(colour.data(), static_cast<int>(colour.size()));
    return Bytes(out);
}

// Runs the image code on real files through a host that logs the names asked for, and a graphics
// layer that logs what was decoded and saved. Tests compare these logs to pin down the order of a
// search, not just its result.
class ImageFiles : public ::testing::Test {
protected:
    // The bytes of a w x h PNG of one colour (red, green, blue, alpha), made by the export.
    std::string PNGBytes(int w, int h, Px rgba) {
        Image picture;
        picture.MakeBlank(w, h);
        Fill(picture, rgba);
        // The export goes through the scratch folder and leaves scratch/png.png behind. The test
        // that lists the files under the root counts on finding it there.
        picture.ExportPNG("scratch://png");
        return files.Read("scratch://png.png");
    }
    // The same PNG under any name.
    void WritePNG(const char* path, int w, int h, Px rgba) { ASSERT_TRUE(files.Write(path, PNGBytes(w, h, rgba))); }

    // The scoped objects hold pointers to the host and the images, so each must be declared after
    // the object it installs.
    FolderHost files;
    ScopedHost host{&files};
    PlatformImages images;
    ScopedSpriteGraphics graphics{&images};
};

// ---------------------------------------------------------------------------
// Which file a load takes
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, LoadTakesTheFirstFileInTheSearchOrder) {
    // Each kind of file has its own width, so the width of the loaded image is enough to name the
    // winner.
    struct Case {
        const char* what;
        std::vector<const char*> present;  // of "thumb", "png", "jpg", "gif", "badpng"
        const char* name;
        int width;  // the winner's width tells which file loaded (0: nothing)
    };
    // thumb 1 x 1, png 2 x 1, jpg 16 x 16, gif 3 x 2.
    const Case cases[] = {
        {"thumb before png", {"thumb", "png"}, "images://bg", 1},
        {"png alone", {"png"}, "images://bg", 2},
        {"jpg before gif", {"jpg", "gif"}, "images://bg", 16},
        {"png before jpg", {"jpg", "png"}, "images://bg", 2},
        {"gif alone", {"gif"}, "images://bg", 3},
        {"a png that does not decode gives way", {"badpng", "gif"}, "images://bg", 3},
        {"an existing file by its own name", {"png", "thumb"}, "images://bg.png", 2},
        {"an existing thumb by its own name", {"png", "thumb"}, "images://bg.thumb", 1},
        {"a missing file by its own name is a base name", {"png"}, "images://bg.jpg", 0},
        {"nothing", {}, "images://bg", 0},
    };
    const std::string thumb = Thumb(0, 1, 1, {9, 8, 7, 6});
    const std::string png = PNGBytes(2, 1, Px{50, 60, 70, 255});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case; a thumb left over from the first one would
        // otherwise win in the second.
        files.DeleteDirectory("images://");
        files.MakeDirectory("images://");
        for (const char* kind : c.present) {
            const std::string k = kind;
            if (k == "thumb") files.Write("images://bg.thumb", thumb);
            if (k == "png") files.Write("images://bg.png", png);
            if (k == "badpng") files.Write("images://bg.png", "not a picture");
            if (k == "jpg") files.Write("images://bg.jpg", FixtureBytes("flat16.jpg"));
            if (k == "gif") files.Write("images://bg.gif", FixtureBytes("palette3x2.gif"));
        }
        Image image;
        const bool loaded = image.Load(c.name);
        EXPECT_EQ(loaded, c.width != 0);
        EXPECT_EQ(image.mWidth, c.width);
        // A load that fails must leave no pixels behind, so the pointer and the return value have
        // to agree.
        EXPECT_EQ(image.mPixels != nullptr, loaded);
        EXPECT_EQ(image.mDownloadState, 0);
    }
}

TEST_F(ImageFiles, DecodedFilesHoldRedFirst) {
    WritePNG("images://p.png", 2, 1, Px{50, 60, 70, 128});
    files.Write("images://j.jpg", FixtureBytes("flat16.jpg"));
    files.Write("images://g.gif", FixtureBytes("palette3x2.gif"));
    Image image;
    ASSERT_TRUE(image.Load("images://p"));
    EXPECT_EQ(PixelOf(image, 1, 0), (Px{50, 60, 70, 128}));
    ASSERT_TRUE(image.Load("images://j"));
    // JPEG does not keep exact values, hence the tolerance of 4. Red near 200 and blue near 120
    // are far enough apart that swapped channels would fail.
    EXPECT_NEAR(PixelOf(image, 8, 8).b0, 200, 4);
    EXPECT_NEAR(PixelOf(image, 8, 8).b2, 120, 4);
    ASSERT_TRUE(image.Load("images://g"));
    EXPECT_EQ(PixelOf(image, 0, 0), (Px{255, 0, 0, 255}));
    // Each form went to its own decoder.
    EXPECT_EQ(images.mDecoded,
              (std::vector<std::string>{"png:images://p.png", "jpg:images://j.jpg", "gif:images://g.gif"}));
}

TEST_F(ImageFiles, AMissingNameWithAnExtensionIsSearchedAsABaseName) {
    Image image;
    EXPECT_FALSE(image.Load("images://a.png"));
    // The log is compared whole, so an extra, missing or reordered question fails. The name is
    // tried as it stands, then as a base name with each form added, then with the three alpha
    // companions: a.png leads to a.png.png and a.png_alpha.png.
    EXPECT_EQ(files.mAsked, (std::vector<std::string>{
                                "images://a.png", "images://a.png.miximage", "images://a.png.thumb",
                                "images://a.png.png", "images://a.png.jpg", "images://a.png.gif",
                                "images://a.png_alpha.png", "images://a.png_alpha.jpg", "images://a.png_alpha.gif"}));
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_EQ(image.mPixels, nullptr);
}

// The file exists, so it is taken by its own name, but no decoder handles its extension. The
// companion's name is built without that extension, a_alpha and not a.bmp_alpha, and the load
// succeeds on the companion alone: white pixels with its blue byte, 90, as alpha.
TEST_F(ImageFiles, AnUnknownExtensionDecodesNothingButTakesItsCompanion) {
    files.Write("images://a.bmp", "BM whatever");
    WritePNG("images://a_alpha.png", 3, 2, Px{0, 0, 90, 255});
    Image image;
    ASSERT_TRUE(image.Load("images://a.bmp"));
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(PixelOf(image, 2, 1), (Px{255, 255, 255, 90}));
    EXPECT_EQ(images.mDecoded, (std::vector<std::string>{"png:images://a_alpha.png"}));
}

// ---------------------------------------------------------------------------
// Alpha companions
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, ACompanionAloneGivesWhiteWithAlphaFromItsBlueByte) {
    // A coloured companion: red, green and blue differ in every pixel.
    Image companion;
    // Blue is x * 30 + y * 7, which differs in all 32 pixels and reaches at most 7 * 30 + 3 * 7 =
    // 231, within a byte. A wrong channel, a swapped axis or a flipped row would therefore show.
    companion.MakeBlank(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) SetBytes(companion, x, y, Px{200 - x, 17 + y, x * 30 + y * 7, 255});
    companion.ExportPNG("images://x_alpha.png");

    // The companion by itself is enough for the picture to count as existing.
    EXPECT_TRUE(DoesImageExist("images://x"));
    Image image;
    ASSERT_TRUE(image.Load("images://x"));
    ASSERT_EQ(image.mWidth, 8);
    ASSERT_EQ(image.mHeight, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelOf(image, x, y), (Px{255, 255, 255, x * 30 + y * 7})) << x << "," << y;
}

// The alpha changes from 255 to 77, the blue byte of the png companion. Had the gif companion been
// taken instead, its blue of 0 would have made the picture fully transparent.
TEST_F(ImageFiles, ACompanionOfTheSameSizeReplacesTheAlpha) {
    WritePNG("images://c.png", 2, 1, Px{10, 20, 30, 255});
    WritePNG("images://c_alpha.gif", 2, 1, Px{0, 0, 0, 255});  // blue 0: a later companion
    WritePNG("images://c_alpha.png", 2, 1, Px{1, 2, 77, 255});
    Image image;
    ASSERT_TRUE(image.Load("images://c"));
    EXPECT_EQ(PixelOf(image, 0, 0), (Px{10, 20, 30, 77}));
}

// Companions are tried as png, jpg, gif. The broken png is passed over and the jpg supplies blue
// 255, so the alpha rises from 40 to 255; the gif is not decoded, because the search has already
// ended.
TEST_F(ImageFiles, ACompanionThatDoesNotDecodeGivesWayToTheNext) {
    WritePNG("images://c.png", 2, 1, Px{10, 20, 30, 40});
    files.Write("images://c_alpha.png", "broken");
    files.Write("images://c_alpha.gif", FixtureBytes("palette3x2.gif"));  // 3 x 2: another size
    WritePNG("images://c_alpha.jpg", 2, 1, Px{0, 0, 255, 255});
    Image image;
    ASSERT_TRUE(image.Load("images://c"));
    // The jpg slot holds a PNG, which the decoder reads by its content.
    EXPECT_EQ(PixelOf(image, 1, 0), (Px{10, 20, 30, 255}));
    EXPECT_EQ(images.mDecoded.back(), "jpg:images://c_alpha.jpg");
}

// The companion decodes but measures 8 x 4 against 2 x 1, so the picture keeps its own alpha of 40
// and its own size.
TEST_F(ImageFiles, ACompanionOfAnotherSizeIsIgnored) {
    WritePNG("images://c.png", 2, 1, Px{10, 20, 30, 40});
    WritePNG("images://c_alpha.png", 8, 4, Px{0, 0, 77, 255});
    Image image;
    ASSERT_TRUE(image.Load("images://c"));
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(PixelOf(image, 1, 0), (Px{10, 20, 30, 40}));
}

// ---------------------------------------------------------------------------
// ".miximage" packs
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, APackIsUnpackedThenReadDirectly) {
    const std::string colour = PNGBytes(2, 2, Px{10, 20, 30, 255});
    const std::string alpha = PNGBytes(2, 2, Px{0, 0, 99, 255});
    // The colour extension is written in capitals on purpose, to show that the unpacked file gets
    // a lower-case name.
    files.Write("images://n.miximage", Pack("png", alpha, "PNG", colour));

    Image image;
    ASSERT_TRUE(image.Load("images://n"));
    EXPECT_EQ(PixelOf(image, 1, 1), (Px{10, 20, 30, 99}));
    // Unpacking deletes the pack once its two files are written, so the second load below can only
    // come from those files.
    EXPECT_FALSE(files.Exists("images://n.miximage"));
    EXPECT_EQ(files.Read("images://n.png"), colour);  // extension written in lower case
    EXPECT_EQ(files.Read("images://n_alpha.png"), alpha);

    // Cleared so that the list below holds just the second load's decodes.
    images.mDecoded.clear();
    Image again;
    ASSERT_TRUE(again.Load("images://n"));
    EXPECT_EQ(PixelOf(again, 0, 0), (Px{10, 20, 30, 99}));
    EXPECT_EQ(images.mDecoded, (std::vector<std::string>{"png:images://n.png", "png:images://n_alpha.png"}));
}

// Extensions from a pack become part of file names, so one holding a path could lead a write out
// of the folder. For each bad pack the load must fail, keep the pack byte for byte and write
// nothing, not even the half that was still readable.
TEST_F(ImageFiles, APackThatCouldWriteElsewhereOrIsDamagedIsKept) {
    const std::string png = PNGBytes(2, 2, Px{10, 20, 30, 255});
    // The base for the damaged packs: without its last 5 bytes the colour file is incomplete, and
    // a prefix of 30 bytes ends inside the alpha PNG.
    const std::string good = Pack("png", png, "jpg", png);
    struct Case {
        const char* what;
        std::string pack;
    };
    const Case cases[] = {
        {"a path as the alpha extension", Pack("/../../evil", png, "png", png)},
        {"a path as the colour extension", Pack("png", png, "png/../../../evil", png)},
        {"another extension", Pack("png", png, "exe", png)},
        {"an empty extension", Pack("", png, "png", png)},
        {"cut short in the colour file", good.substr(0, good.size() - 5)},
        {"cut short in the alpha file", good.substr(0, 30)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.DeleteDirectory("images://");
        files.MakeDirectory("images://");
        files.Write("images://n.miximage", c.pack);
        Image image;
        EXPECT_FALSE(image.Load("images://n"));
        EXPECT_EQ(files.Read("images://n.miximage"), c.pack);
        // Nothing was written anywhere below the root, nor beside it.
        std::vector<std::string> found;
        // The whole tree is listed rather than a few expected names, so a file written anywhere
        // under the root is noticed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(files.mRoot))
            found.push_back(std::filesystem::relative(entry.path(), files.mRoot).string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found,
                  (std::vector<std::string>{"images", "images/n.miximage", "sandbox", "scratch", "scratch/png.png"}));
        // Looks one level above the root, where a path that climbs out with two dots could have
        // landed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files.mRoot).parent_path() / "evil"));
    }
}

TEST_F(ImageFiles, PackReaderTakesTheFourFieldsInOrder) {
    IOBuffer source;
    const std::string bytes = Pack("gif", "AB", "Jpg", "CDE");
    source.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    MixImagePack pack;
    ASSERT_TRUE(ReadMixImage(source, pack));
    // The reader hands the extensions over as stored; Jpg keeps its capital here, and lower case
    // is applied when the files are written out.
    EXPECT_STREQ(pack.mAlphaExtension.c(), "gif");
    EXPECT_EQ(Bytes(pack.mAlphaFile), "AB");
    EXPECT_STREQ(pack.mColourExtension.c(), "Jpg");
    EXPECT_EQ(Bytes(pack.mColourFile), "CDE");
    // The cursor must end exactly at the end of the data, which proves that all four fields were
    // consumed and nothing was read twice.
    EXPECT_EQ(source.mCursor, source.mSize);

    // Letter case does not matter, but the match is otherwise exact: jpeg is refused although jpg
    // is accepted, and so is anything with a dot or slash around a valid name.
    const struct {
        const char* text;
        bool accepted;
    } extensions[] = {{"png", true},   {"JPG", true}, {"Gif", true},  {"jpeg", false},
                      {"png.", false}, {"", false},   {"bmp", false}, {"../png", false}};
    for (const auto& e : extensions) EXPECT_EQ(IsMixImageExtension(e.text), e.accepted) << e.text;
}

// ---------------------------------------------------------------------------
// ".thumb" records
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, ThumbsOfBothVersionsStoreBlueFirst) {
    // Version 0: B, G, R, A per pixel.
    files.Write("images://t0.thumb", Thumb(0, 2, 1, {10, 20, 30, 40, 11, 21, 31, 41}));
    // Version 1: a block of the colour plane (B, G, R) then the alpha plane.
    IOBuffer v1;
    // Written field by field because the pixel data must go through WriteBytes, which puts its
    // count in front; the Thumb helper adds its bytes without one.
    v1.WriteInt(1);
    v1.WriteInt(2);
    v1.WriteInt(1);
    // Two B, G, R triples followed by two alpha bytes. Pixel 1 takes 11, 21, 31 from the first
    // part and 41 from the second, and is expected as (31, 21, 11, 41).
    const uint8_t planes[8] = {10, 20, 30, 11, 21, 31, 40, 41};
    v1.WriteBytes(planes, 8);
    files.Write("images://t1.thumb", Bytes(v1));

    // One record is loaded by its base name and the other by its full name, so both ways to a
    // thumb are covered.
    for (const char* name : {"images://t0", "images://t1.thumb"}) {
        SCOPED_TRACE(name);
        Image image;
        ASSERT_TRUE(image.Load(name));
        ASSERT_EQ(image.mWidth, 2);
        ASSERT_EQ(image.mHeight, 1);
        EXPECT_EQ(PixelOf(image, 0, 0), (Px{30, 20, 10, 40}));
        EXPECT_EQ(PixelOf(image, 1, 0), (Px{31, 21, 11, 41}));
    }
    // A platform that keeps red first reads the bytes as they stand.
    images.mKludgeRGBA = false;
    Image plain;
    plain.LoadThumb(String("images://t0.thumb"));
    EXPECT_EQ(PixelOf(plain, 0, 0), (Px{10, 20, 30, 40}));
}

TEST_F(ImageFiles, ThumbEdgeCases) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loaded;
        int width, height;
    };
    // Enough for exactly one pixel, so the 2 x 1 record comes up four bytes short.
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    // Versions other than 0 and 1 give a 1 x 1 picture whatever size the header states. The large
    // sizes probe the multiplication: 32768 * 16384 * 4 is exactly 2^31, 65536 * 65536 wraps to 0
    // in 32 bits, and 0x67676767 squared times 4 is about 1.2 * 10^19, too much for a signed
    // 64-bit integer. The header cut short needs its explicit length of 6 because the text
    // contains zero bytes.
    const Case cases[] = {
        {"an empty file is version 0 of 0 x 0", "", true, 0, 0},
        {"version 2", Thumb(2, 5, 5, four), true, 1, 1},
        {"version -1", Thumb(-1, 5, 5, four), true, 1, 1},
        {"a negative width", Thumb(0, -1, 1, four), false, 0, 0},
        {"a negative height", Thumb(1, 1, -4, four), false, 0, 0},
        {"a byte count of 2^31", Thumb(0, 32768, 16384, four), false, 0, 0},
        {"a product beyond 32 bits", Thumb(0, 65536, 65536, four), false, 0, 0},
        {"a byte count beyond 64 bits", Thumb(0, 0x67676767, 0x67676767, four), false, 0, 0},
        {"more pixels than bytes left", Thumb(0, 2, 1, four), false, 0, 0},
        {"version 1 without its block", Thumb(1, 1, 1, four), false, 0, 0},
        {"0 x 1000 holds nothing", Thumb(0, 0, 1000, {}), true, 0, 1000},
        {"the header cut short", std::string("\0\0\0\0\2\0", 6), true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Write("images://t.thumb", c.bytes);
        Image image;
        EXPECT_EQ(image.Load("images://t"), c.loaded);
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        // The pixel pointer, not the size, separates success from failure: a 0 x 0 picture that
        // loaded has a pointer, while a refused one has none.
        EXPECT_EQ(image.mPixels != nullptr, c.loaded);
    }
}

// The record is read from wherever the cursor stands, not from the start of the buffer. Bytes that
// the counted block does not supply become 0, so pixel 0 has its colour but alpha 0, and pixel 1
// is all zero.
TEST_F(ImageFiles, ThumbReadsAtTheCursorAndAShortBlockReadsZero) {
    IOBuffer buffer;
    buffer.WriteInt(12345);  // something before the record
    buffer.WriteInt(1);
    buffer.WriteInt(2);
    buffer.WriteInt(1);
    const uint8_t partial[3] = {10, 20, 30};  // one colour triple of two, no alpha
    buffer.WriteBytes(partial, 3);
    // Two pixels need 8 bytes, but the count and its 3 bytes make just 7. These two integers raise
    // what is left to 15, so the record gets past the size check and the short block itself is
    // tested.
    buffer.WriteInt(0);  // padding so that the size check passes
    buffer.WriteInt(0);
    buffer.SeekBeginning();
    // Reading the leading number moves the cursor to the start of the record.
    EXPECT_EQ(buffer.ReadInt(), 12345);
    Image image;
    image.LoadThumb(buffer);
    ASSERT_EQ(image.mWidth, 2);
    EXPECT_EQ(PixelOf(image, 0, 0), (Px{30, 20, 10, 0}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Px{0, 0, 0, 0}));
    // The marker, three header integers, the block's count and its 3 bytes make 23. The cursor
    // stops there, so the padding is left unread.
    EXPECT_EQ(buffer.mCursor, 4 + 12 + 4 + 3);
}

// ---------------------------------------------------------------------------
// Existence
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, DoesImageExistCountsEveryForm) {
    struct Case {
        const char* file;  // the one file present
        const char* name;
        bool exists;
    };
    // The name is treated as a base name: x.png is not found under its own full name, because the
    // search adds a further extension to it. A bmp file does not count at all.
    const Case cases[] = {
        {"images://x.cached", "images://x", true},
        {"images://x.png", "images://x", true},
        {"images://x.thumb", "images://x", true},
        {"images://x.gif", "images://x", true},
        {"images://x.jpg", "images://x", true},
        {"images://x.raw", "images://x", true},
        {"images://x.miximage", "images://x", true},
        {"images://x_alpha.jpg", "images://x", true},
        {"images://x.bmp", "images://x", false},
        {"images://x.png", "images://x.png", false},
        {"images://x_alpha.png", "images://x_alpha", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.name);
        files.DeleteDirectory("images://");
        files.MakeDirectory("images://");
        // The content is a single letter that no decoder would accept; the test for existence goes
        // by names and does not look inside.
        files.Write(c.file, "x");
        EXPECT_EQ(DoesImageExist(c.name), c.exists);
    }
    // Neither ".cached" nor ".raw" loads.
    files.DeleteDirectory("images://");
    files.Write("images://x.cached", "x");
    files.Write("images://x.raw", std::string(16, '\1'));
    Image image;
    EXPECT_FALSE(image.Load("images://x"));
}

// A name that already ends in _alpha is asked for in seven forms and no more, so x_alpha_alpha
// does not turn up in the log.
TEST_F(ImageFiles, DoesImageExistAsksInOrderAndNeverForADoubleAlpha) {
    EXPECT_FALSE(DoesImageExist("images://x_alpha"));
    EXPECT_EQ(files.mAsked,
              (std::vector<std::string>{"images://x_alpha.cached", "images://x_alpha.png", "images://x_alpha.thumb",
                                        "images://x_alpha.gif", "images://x_alpha.jpg", "images://x_alpha.raw",
                                        "images://x_alpha.miximage"}));
    files.mAsked.clear();
    EXPECT_FALSE(DoesImageExist("images://y"));
    // A plain name costs two rounds of seven questions, first for the picture and then for its
    // companion; entry 7 is the first of the second round.
    ASSERT_EQ(files.mAsked.size(), 14u);
    EXPECT_EQ(files.mAsked[7], "images://y_alpha.cached");
}

TEST_F(ImageFiles, DoesImageExistWithASuffix) {
    struct Case {
        const char* file;
        bool exists;
    };
    // The suffix follows the extension after a dot, as in x.png.v2. The raw form does not count
    // here, and a file without the suffix is no match.
    const Case cases[] = {
        {"images://x.cached.v2", true}, {"images://x.png.v2", true},       {"images://x.thumb.v2", true},
        {"images://x.gif.v2", true},    {"images://x.jpg.v2", true},       {"images://x.miximage.v2", true},
        {"images://x.raw.v2", false},   {"images://x_alpha.png.v2", true}, {"images://x.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        files.DeleteDirectory("images://");
        files.MakeDirectory("images://");
        files.Write(c.file, "x");
        EXPECT_EQ(DoesImageExist("images://x", "v2"), c.exists);
    }
    files.mAsked.clear();
    EXPECT_FALSE(DoesImageExist("images://z_alpha", "v2"));
    // Six forms instead of seven, as raw is left out, and again no second round for a name ending
    // in _alpha.
    EXPECT_EQ(files.mAsked.size(), 6u);
}

// ---------------------------------------------------------------------------
// Blank pictures and exports
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, MakeBlankRefusesSizesTheByteCountCannotHold) {
    struct Case {
        int w, h;
        bool pixels;
        int width, height;
    };
    // A size with a zero side is accepted and still gets a pixel pointer, unlike a negative one.
    // The last case, 1 x 536870912, has harmless sides, but at four bytes a pixel it comes to
    // exactly 2^31, one more than a signed 32-bit count can hold.
    const Case cases[] = {
        {3, 2, true, 3, 2},          {0, 0, true, 0, 0},
        {0, 7, true, 0, 7},          {-1, 5, false, 0, 0},
        {5, -1, false, 0, 0},        {32768, 16384, false, 0, 0},
        {65536, 65536, false, 0, 0}, {0x67676767, 0x67676767, false, 0, 0},
        {1, 536870912, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Image image;
        // The image starts out with a 2 x 2 picture to show that a refused size also drops the old
        // pixels and sets both sides to 0, rather than leaving the earlier picture in place.
        MakeNumbered(image, 2, 2);
        image.MakeBlank(c.w, c.h);
        EXPECT_EQ(image.mPixels != nullptr, c.pixels);
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
    }
}

TEST_F(ImageFiles, ExportPNGAppendsTheExtensionUnlessTheNameHoldsIt) {
    struct Case {
        const char* name;
        const char* written;
    };
    // The search for .png ignores case and looks anywhere in the name, not just at its end:
    // a.png.bak is left as it is, while b.jpg becomes b.jpg.png.
    const Case cases[] = {
        {"sandbox://shot", "sandbox://shot.png"},
        {"sandbox://shot.PNG", "sandbox://shot.PNG"},
        {"sandbox://a.png.bak", "sandbox://a.png.bak"},
        {"sandbox://b.jpg", "sandbox://b.jpg.png"},
    };
    Image image;
    MakeNumbered(image, 3, 2);
    for (const Case& c : cases) {
        images.mSaved.clear();
        image.ExportPNG(c.name);
        EXPECT_EQ(images.mSaved, (std::vector<std::string>{c.written}));
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        ASSERT_TRUE(Graphics_Core::LoadImage_PNG(c.written, &pixels, &width, &height)) << c.written;
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        // Three by two pixels of four bytes make the 24 that are compared; PNG is lossless, so
        // they must match exactly.
        EXPECT_EQ(std::memcmp(pixels, image.mPixels, 24), 0);
        // The loader allocates the pixels and leaves them to its caller to free.
        delete[] pixels;
    }
    // An image without pixels, or of no area, writes nothing.
    images.mSaved.clear();
    Image empty;
    empty.ExportPNG("sandbox://none");
    Image flat;
    // A 0 x 4 picture has a pixel pointer, so this covers the refusal by area, apart from the
    // missing pixels of the image above.
    flat.MakeBlank(0, 4);
    flat.ExportPNG("sandbox://flat");
    EXPECT_TRUE(images.mSaved.empty());
    EXPECT_FALSE(files.Exists("sandbox://none.png"));
}

TEST_F(ImageFiles, ExportRAWNamesTheSizeAndWritesTheBytesUnchanged) {
    Image image;
    image.MakeBlank(640, 480);
    SetBytes(image, 0, 0, Px{1, 2, 3, 4});
    // The last column of the last row, so these bytes must be the final four of the file; together
    // with the first pixel they show that no header or trailer is written.
    SetBytes(image, 639, 479, Px{5, 6, 7, 8});
    image.ExportRAW("sandbox://dump.png");
    // The extension is removed from the given name before the size is added, so dump.png becomes
    // dump_640_480.raw.
    const std::string raw = files.Read("sandbox://dump_640_480.raw");
    // 640 * 480 * 4 bytes.
    ASSERT_EQ(raw.size(), 1228800u);
    EXPECT_EQ(raw.substr(0, 4), std::string("\1\2\3\4"));
    // The last escape is octal: \10 is the byte 8.
    EXPECT_EQ(raw.substr(raw.size() - 4), std::string("\5\6\7\10"));
    EXPECT_EQ(std::memcmp(raw.data(), image.mPixels, raw.size()), 0);

    Image small;
    MakeNumbered(small, 3, 1);
    small.ExportRAW("sandbox://plain");
    EXPECT_EQ(files.Read("sandbox://plain_3_1.raw").size(), 12u);
}

// The download state lives apart from the picture: filling the image and resetting it both leave
// the state as it was, while the reset clears the pixels and the size.
TEST_F(ImageFiles, ConstructionAndResetLeaveTheDownloadStateAlone) {
    Image image;
    EXPECT_EQ(image.mDownloadState, 0);
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_EQ(image.mPixels, nullptr);
    image.mDownloadState = Image::kDownloading;
    MakeNumbered(image, 2, 2);
    image.Reset();
    EXPECT_EQ(image.mPixels, nullptr);
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_EQ(image.mDownloadState, Image::kDownloading);
}

}  // namespace
