// The generated data: every picture on the pages is drawn, not noise; the
// generator gives the same bytes on every run; the manifest agrees with the
// counts; packing fails on what does not fit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "bundles_support.h"
#include "engine/platform/graphics_core.h"
#include "tools/assetgen/manifest.h"
#include "tools/sheet_pack/sheet_pack.h"

using namespace bundles_test;

namespace {

// Reads sprite entries (and fonts' glyph sprites) from a record file.
class Records {
public:
    explicit Records(std::string bytes) : mB(std::move(bytes)) {}
    struct Rect {
        int page, x, y, w, h;
    };
    bool Sprite(std::vector<Rect>& out) {
        if (mAt + 46 > mB.size()) return false;
        Rect r{static_cast<int8_t>(mB[mAt]), 0, 0, 0, 0};
        ++mAt;
        r.x = static_cast<int>(F());
        r.y = static_cast<int>(F());
        r.w = static_cast<int>(F());
        r.h = static_cast<int>(F());
        mAt += 8 + 16 + 1;
        const int n = I();
        mAt += static_cast<size_t>(n) * 8;
        out.push_back(r);
        return true;
    }
    bool Font(std::vector<Rect>& out) {
        mAt += 12;
        while (S() != 0 || S() != 0) mAt += 4;
        for (int code = S(); code != 0; code = S()) {
            mAt += 12;
            if (!Sprite(out)) return false;
        }
        return mAt <= mB.size();
    }

private:
    float F() {
        float v;
        std::memcpy(&v, mB.data() + mAt, 4);
        mAt += 4;
        return v;
    }
    int I() {
        int32_t v;
        std::memcpy(&v, mB.data() + mAt, 4);
        mAt += 4;
        return v;
    }
    int S() {
        int16_t v;
        std::memcpy(&v, mB.data() + mAt, 2);
        mAt += 2;
        return v;
    }
    std::string mB;
    size_t mAt = 0;
};

struct Page {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
};

class DrawnPictures : public ::testing::TestWithParam<const char*> {};

TEST_P(DrawnPictures, NoPictureLooksLikeNoise) {
    const std::string name = GetParam();
    const manifest::Sheet* sheet = manifest::FindSheet(name);
    ASSERT_NE(sheet, nullptr);
    Records records(ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/" + name + ".bundle"));
    std::vector<Records::Rect> rects;
    const int sprites = manifest::SpriteRecords(*sheet);
    for (int i = 0; i < sprites; ++i) ASSERT_TRUE(records.Sprite(rects));
    for (int f = 0; f < manifest::FontRecords(*sheet); ++f) ASSERT_TRUE(records.Font(rects));

    Page page;
    const std::string path = std::string(ZTP_BIN_ROOT) + "/images/" + name + ".png";
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(path.c_str(), &page.pixels, &page.w, &page.h));
    if (sheet->onePage) {
        EXPECT_LE(page.w, 2048);
        EXPECT_LE(page.h, 2048);
        EXPECT_FALSE(std::filesystem::exists(std::string(ZTP_BIN_ROOT) + "/images/" + name + "-1.png"));
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        const Records::Rect& r = rects[i];
        if (r.page != 0) continue;
        ASSERT_LE(r.x + r.w, page.w);
        ASSERT_LE(r.y + r.h, page.h);
        int equal = 0, pairs = 0;
        std::set<uint32_t> colours;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                uint32_t here;
                std::memcpy(&here, page.pixels + (static_cast<size_t>(y) * page.w + x) * 4, 4);
                colours.insert(here);
                if (x + 1 < r.x + r.w) {
                    uint32_t next;
                    std::memcpy(&next, page.pixels + (static_cast<size_t>(y) * page.w + x + 1) * 4, 4);
                    ++pairs;
                    if (here == next) ++equal;
                }
            }
        // Pictures smaller than this are mostly outline (sparks, a coin seen
        // edge on): their neighbour test says nothing about noise.
        if (r.w >= 12 && r.h >= 12) {
            EXPECT_GE(equal * 2, pairs) << name << " record " << i << " (" << r.w << " x " << r.h << ")";
        }
        if (name == "Tiles") {
            EXPECT_LE(colours.size(), 32u) << "tile record " << i;
        }
    }
    delete[] page.pixels;
}

INSTANTIATE_TEST_SUITE_P(Sheets, DrawnPictures, ::testing::Values("Play", "Tiles", "Loader", "Controls", "FunDialog"));

// Every sheet's fill-rect sprite is plain opaque white on its page, so an
// untextured fill shows exactly the colour asked for.
class FillSprites : public ::testing::TestWithParam<const char*> {};

TEST_P(FillSprites, ShowPureOpaqueWhite) {
    const std::string name = GetParam();
    const manifest::Sheet* sheet = manifest::FindSheet(name);
    ASSERT_NE(sheet, nullptr);
    Records records(ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/" + name + ".bundle"));
    std::vector<Records::Rect> rects;
    int fill = -1;
    for (const manifest::Member& m : sheet->members) {
        if (m.kind == manifest::Kind::kFont) {
            ASSERT_TRUE(records.Font(rects));
            continue;
        }
        if (m.name == sheet->fillMember) fill = static_cast<int>(rects.size());
        const int count = m.kind == manifest::Kind::kSprite      ? 1
                          : m.kind == manifest::Kind::kAnimation ? m.count
                                                                 : m.count * m.setSize;
        for (int e = 0; e < count; ++e) ASSERT_TRUE(records.Sprite(rects));
    }
    ASSERT_GE(fill, 0) << "no record for " << sheet->fillMember;
    const Records::Rect& r = rects[static_cast<size_t>(fill)];
    ASSERT_GE(r.page, 0);
    ASSERT_GE(r.w, 2);
    ASSERT_GE(r.h, 2);
    Page page;
    const std::string path = std::string(ZTP_BIN_ROOT) + "/images/" + name +
                             (r.page == 0 ? std::string() : "-" + std::to_string(r.page)) + ".png";
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(path.c_str(), &page.pixels, &page.w, &page.h)) << path;
    ASSERT_LE(r.x + r.w, page.w);
    ASSERT_LE(r.y + r.h, page.h);
    int off = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const unsigned char* p = page.pixels + (static_cast<size_t>(y) * page.w + x) * 4;
            if (p[0] != 255 || p[1] != 255 || p[2] != 255 || p[3] != 255) {
                if (off++ == 0)
                    ADD_FAILURE() << name << " fill pixel (" << x << ", " << y << ") is " << int{p[0]} << ", "
                                  << int{p[1]} << ", " << int{p[2]} << ", " << int{p[3]};
            }
        }
    EXPECT_EQ(off, 0) << "of " << r.w * r.h << " pixels";
    delete[] page.pixels;
}

INSTANTIATE_TEST_SUITE_P(Sheets, FillSprites, ::testing::Values("Play", "Tiles", "Loader", "Controls", "FunDialog"));

// The pixels of one record, with its size, for comparing pictures.
std::vector<unsigned char> PicturePixels(const Page& page, const Records::Rect& r) {
    std::vector<unsigned char> out = {static_cast<unsigned char>(r.w), static_cast<unsigned char>(r.h)};
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const unsigned char* p = page.pixels + (static_cast<size_t>(y) * page.w + x) * 4;
            out.insert(out.end(), p, p + 4);
        }
    return out;
}

// Every pickup kind the level and the held-items row show has a picture of
// its own; a deleting kind shows the kind it deletes.
TEST(PickupPictures, EveryKindHasItsOwn) {
    const manifest::Sheet* sheet = manifest::FindSheet("Tiles");
    ASSERT_NE(sheet, nullptr);
    Records records(ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/Tiles.bundle"));
    std::vector<Records::Rect> rects;
    for (int i = 0; i < manifest::SpriteRecords(*sheet); ++i) ASSERT_TRUE(records.Sprite(rects));
    Page page;
    const std::string path = std::string(ZTP_BIN_ROOT) + "/images/Tiles.png";
    ASSERT_TRUE(Graphics_Core::LoadImage_PNG(path.c_str(), &page.pixels, &page.w, &page.h));
    // Records: 8 sprites, 11 pickup tiles, the backdrop, then the tiles by code.
    auto tile = [&](int code) { return PicturePixels(page, rects[static_cast<size_t>(20 + code)]); };
    auto pickupTile = [&](int i) { return PicturePixels(page, rects[static_cast<size_t>(8 + i)]); };
    std::vector<std::pair<std::string, std::vector<unsigned char>>> kinds;
    for (int code : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 26, 27, 28, 42, 50, 57, 65, 72})
        kinds.push_back({"tile " + std::to_string(code), tile(code)});
    kinds.push_back({"tracks", pickupTile(0)});
    kinds.push_back({"lazor down", pickupTile(10)});
    kinds.push_back({"wall", tile(1)});
    for (size_t a = 0; a < kinds.size(); ++a)
        for (size_t b = a + 1; b < kinds.size(); ++b)
            EXPECT_NE(kinds[a].second, kinds[b].second) << kinds[a].first << " and " << kinds[b].first;
    // Deleting pickups: defense app, launch app, helmet; tracks, jump app,
    // jump addon, zoom app, defense addon, explozor, haxxor, velcro, heart.
    EXPECT_EQ(tile(44), tile(6));
    EXPECT_EQ(tile(45), tile(8));
    EXPECT_EQ(tile(46), tile(10));
    const int deleted[8] = {4, 5, 7, 9, 25, 26, 65, 42};
    EXPECT_EQ(pickupTile(1), pickupTile(0));
    for (int i = 2; i <= 9; ++i) EXPECT_EQ(pickupTile(i), tile(deleted[i - 2])) << "pickup tile " << i;
    delete[] page.pixels;
}

// The ten paint sets' pictures read from the Tiles page: 40 x 40 each.
class PaintSets : public ::testing::Test {
protected:
    void SetUp() override {
        const manifest::Sheet* sheet = manifest::FindSheet("Tiles");
        ASSERT_NE(sheet, nullptr);
        Records records(ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/Tiles.bundle"));
        for (int i = 0; i < manifest::SpriteRecords(*sheet); ++i) ASSERT_TRUE(records.Sprite(rects));
        const std::string path = std::string(ZTP_BIN_ROOT) + "/images/Tiles.png";
        ASSERT_TRUE(Graphics_Core::LoadImage_PNG(path.c_str(), &page.pixels, &page.w, &page.h));
        for (int i = 0; i < 470; ++i) {
            // 8 sprites, 11 pickup tiles, the backdrop and 74 tiles come first.
            const Records::Rect& r = rects[static_cast<size_t>(94 + i)];
            ASSERT_EQ(r.w, 40) << "paint " << i;
            ASSERT_EQ(r.h, 40) << "paint " << i;
        }
    }
    void TearDown() override { delete[] page.pixels; }
    uint32_t Pixel(int paint, int x, int y) const {
        const Records::Rect& r = rects[static_cast<size_t>(94 + paint)];
        uint32_t v;
        std::memcpy(&v, page.pixels + (static_cast<size_t>(r.y + y) * page.w + r.x + x) * 4, 4);
        return v;
    }
    std::vector<Records::Rect> rects;
    Page page;
};

// The shape of a painted cell from which neighbours carry the same paint, as
// the level maker and the scripts choose it: bit j for neighbour j in the
// order NW, N, NE, W, E, SW, S, SE; a corner counts only with both its edges.
int ShapeOf(int mask) {
    const int N = 2, NE = 4, W = 8, E = 16, S = 64, SE = 128, SW = 32, NW = 1;
    if ((mask & (N | W)) != (N | W)) mask &= ~NW;
    if ((mask & (N | E)) != (N | E)) mask &= ~NE;
    if ((mask & (S | W)) != (S | W)) mask &= ~SW;
    if ((mask & (S | E)) != (S | E)) mask &= ~SE;
    static const int kMasks[47] = {N,
                                   E,
                                   S,
                                   W,
                                   N | E,
                                   E | S,
                                   S | W,
                                   N | W,
                                   N | E | NE,
                                   E | S | SE,
                                   S | W | SW,
                                   N | W | NW,
                                   N | E | S,
                                   E | S | W,
                                   N | S | W,
                                   N | E | W,
                                   N | E | S | NE,
                                   N | E | S | SE,
                                   N | E | S | NE | SE,
                                   E | S | W | SE,
                                   E | S | W | SW,
                                   E | S | W | SE | SW,
                                   N | S | W | SW,
                                   N | S | W | NW,
                                   N | S | W | SW | NW,
                                   N | E | W | NE,
                                   N | E | W | NW,
                                   N | E | W | NE | NW,
                                   N | E | S | W,
                                   N | E | S | W | NE,
                                   N | E | S | W | SE,
                                   N | E | S | W | SW,
                                   N | E | S | W | NW,
                                   N | E | S | W | NE | SE,
                                   N | E | S | W | SE | SW,
                                   N | E | S | W | SW | NW,
                                   N | E | S | W | NE | NW,
                                   N | E | S | W | NE | SW,
                                   N | E | S | W | SE | NW,
                                   N | E | S | W | NE | SE | SW,
                                   N | E | S | W | NE | SE | NW,
                                   N | E | S | W | NE | SW | NW,
                                   N | E | S | W | SE | SW | NW,
                                   N | E | S | W | NE | SE | SW | NW,
                                   0,
                                   N | S,
                                   E | W};
    for (int shape = 0; shape < 47; ++shape)
        if (kMasks[shape] == mask) return shape;
    return -1;
}

// Each set's 47 pictures differ from one another.
TEST_F(PaintSets, EveryShapeHasItsOwnPicture) {
    for (int set = 0; set < 10; ++set)
        for (int a = 0; a < 47; ++a)
            for (int b = a + 1; b < 47; ++b) {
                bool differ = false;
                for (int y = 0; y < 40 && !differ; ++y)
                    for (int x = 0; x < 40 && !differ; ++x)
                        differ = Pixel(set * 47 + a, x, y) != Pixel(set * 47 + b, x, y);
                EXPECT_TRUE(differ) << "set " << set << " shapes " << a << " and " << b;
            }
}

// Two painted cells side by side (or one above the other), in every
// arrangement of the ten cells around them: the outline along their common
// side runs on from one picture into the other, and away from the open cells
// the common side shows the inside of the material, as the fully surrounded
// piece does, with no seam.
TEST_F(PaintSets, JoinedCellsMeetWithoutASeam) {
    const uint32_t outline = 0xff24161au;  // the kit's outline ink, bytes r g b a
    int checked = 0;
    for (int set = 0; set < 10; ++set)
        for (int vertical = 0; vertical < 2; ++vertical)
            for (int around = 0; around < 1024; ++around) {
                // A 4 x 3 block (or 3 x 4), A at (1, 1) and B beside or below it.
                auto painted = [&](int x, int y) {
                    if (vertical) std::swap(x, y);
                    if ((x == 1 || x == 2) && y == 1) return true;
                    const int index = y * 4 + x;  // the ten others in order
                    const int bit = index < 5 ? index : index - 2;
                    return (around >> bit & 1) != 0;
                };
                auto shapeAt = [&](int x, int y) {
                    static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                      {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
                    int mask = 0;
                    for (int k = 0; k < 8; ++k)
                        if (painted(x + kAround[k][0], y + kAround[k][1])) mask |= 1 << k;
                    return ShapeOf(mask);
                };
                const int a = vertical ? shapeAt(1, 1) : shapeAt(1, 1);
                const int b = vertical ? shapeAt(1, 2) : shapeAt(2, 1);
                ASSERT_GE(a, 0);
                ASSERT_GE(b, 0);
                for (int t = 0; t < 40; ++t) {
                    // The last column (row) of A against the first of B.
                    const uint32_t pa = vertical ? Pixel(set * 47 + a, t, 39) : Pixel(set * 47 + a, 39, t);
                    const uint32_t pb = vertical ? Pixel(set * 47 + b, t, 0) : Pixel(set * 47 + b, 0, t);
                    EXPECT_EQ(pa == outline, pb == outline)
                        << "set " << set << (vertical ? " above/below" : " side by side") << " shapes " << a << ", "
                        << b << " at " << t;
                    if (t >= 12 && t < 28) {
                        const uint32_t fa = vertical ? Pixel(set * 47 + 43, t, 39) : Pixel(set * 47 + 43, 39, t);
                        const uint32_t fb = vertical ? Pixel(set * 47 + 43, t, 0) : Pixel(set * 47 + 43, 0, t);
                        EXPECT_EQ(pa, fa) << "set " << set << " shape " << a << " at " << t;
                        EXPECT_EQ(pb, fb) << "set " << set << " shape " << b << " at " << t;
                    }
                    ++checked;
                }
                if (::testing::Test::HasFailure()) return;
            }
    EXPECT_EQ(checked, 10 * 2 * 1024 * 40);
}

// The build's own run of the generator is the first; this is the second.
TEST(Generator, TwoRunsWriteTheSameBytes) {
    const std::string root = std::string(ZTP_BUNDLE_TEMP) + "/again";
    std::filesystem::remove_all(root);
    const std::string command = std::string(ZTP_ASSETGEN) + " --code " + root + "/code --data " + root + "/data";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), root);
        const std::filesystem::path inside = std::filesystem::relative(relative, *relative.begin());
        const std::string built =
            (std::filesystem::path(*relative.begin() == "code" ? ZTP_BUILT_CODE : ZTP_BIN_ROOT) / inside).string();
        const std::string bytes = ReadBytes(entry.path().string());
        EXPECT_FALSE(bytes.empty()) << relative;
        EXPECT_EQ(bytes, ReadBytes(built)) << relative << " differs from the build's " << built;
        ++files;
    }
    // 4 class files, 5 pages and 5 record files, 61 sounds (the two rendered
    // songs come from the song renderer).
    EXPECT_EQ(files, 4 + 10 + 61);
    std::filesystem::remove_all(root);
}

TEST(Generator, MisuseIsRefused) {
    const std::string command = std::string(ZTP_ASSETGEN) + " --frobnicate x 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(Manifest, CountsAndNames) {
    std::string error;
    EXPECT_TRUE(manifest::Validate(&error)) << error;
    int sprites = 0, fonts = 0;
    for (const manifest::Sheet& s : manifest::Sheets()) {
        sprites += manifest::SpriteRecords(s);
        fonts += manifest::FontRecords(s);
    }
    EXPECT_EQ(sprites, 1279);
    EXPECT_EQ(fonts, 14);
    EXPECT_EQ(manifest::SoundFileName("PhageNibble"), "PhageNibble.wav");
    EXPECT_EQ(manifest::SoundFileName("music_title__STREAM"), "music_title__STREAM.ogg");
    EXPECT_EQ(manifest::SoundFileName("hiss__LOOP"), "hiss__LOOP.wav");
    EXPECT_EQ(manifest::SoundFileName("bubble/bubble1"), "bubble/bubble1.wav");
    EXPECT_EQ(manifest::SoundMemberName("crate_scratch/scratch"), "mCrate_scratch_scratch");
    // FunDialog's record order is not its declaration order.
    const manifest::Sheet* dialog = manifest::FindSheet("FunDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->members[2].name, "mFrameSprite");
    EXPECT_EQ(dialog->members[6].name, "mHeaderSprite");
    EXPECT_EQ(dialog->members[11].name, "mBackButtonSprites");
}

TEST(Packing, APictureLargerThanThePageNamesItself) {
    std::vector<uint8_t> pixels(static_cast<size_t>(64) * 64 * 4, 255);
    sheetpack::Placed small{8, 8, pixels.data()}, large{64, 64, pixels.data()};
    sheetpack::Trim(small);
    sheetpack::Trim(large);
    std::vector<sheetpack::Placed*> order = {&small, &large};
    int failed = -1;
    EXPECT_EQ(sheetpack::PackShelves(order, 32, 32, 2, 4, &failed), -1);
    EXPECT_EQ(failed, 1);
    // Room for one picture a page, two pages allowed: the third fails.
    sheetpack::Placed a{20, 20, pixels.data()}, b{20, 20, pixels.data()}, c{20, 20, pixels.data()};
    for (sheetpack::Placed* p : {&a, &b, &c}) sheetpack::Trim(*p);
    std::vector<sheetpack::Placed*> three = {&a, &b, &c};
    EXPECT_EQ(sheetpack::PackShelves(three, 32, 32, 2, 2, &failed), -1);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(sheetpack::PackShelves(three, 32, 32, 2, 3, &failed), 3);
    EXPECT_EQ(c.page, 2);
    EXPECT_EQ(c.px, 2);
}

}  // namespace
