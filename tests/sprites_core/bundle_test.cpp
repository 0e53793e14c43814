// SpriteBundle: the page search through the real file layer in a folder of
// the test's own, the record stream, the load count and the record sizes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/bundle_format.h"
#include "sprite_doubles.h"

namespace {

// Gives each test a new folder and a new pair of doubles, so files, texture numbers and recorded
// calls do not carry over from one test to the next.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/sprites_bundle_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        std::filesystem::create_directories(mRoot + "/images");
        world.app.mRoot = mRoot;
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    // One byte is enough for a page, because the fake layer hands out a number without opening the
    // picture. The temporary stream closes at the end of the statement, so the file is complete
    // when Put returns. Subfolders must exist beforehand.
    void Put(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(mRoot + "/images/" + name, std::ios::binary) << bytes;
    }

    std::string mRoot;
    SpriteWorld world;
};

// The search begins with the bare name and goes on with -1, -2 and so on until a number is
// missing. Play-2 is therefore not loaded without Play-1, and Play-1 alone loads nothing. A 4444-
// or 565- prefix makes a file count, yet the layer is asked for the name without it.
TEST_F(BundleTest, PagesAreFoundInOrderWithoutSkippingANumber) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> loaded;
    } cases[] = {
        {{"Play.png", "Play-1.png", "Play-2.png"}, {"images://Play", "images://Play-1", "images://Play-2"}},
        {{"Play.png", "Play-2.png"}, {"images://Play"}},
        {{"4444-Play.png"}, {"images://Play"}},
        {{"565-Play.png", "Play-1.png"}, {"images://Play", "images://Play-1"}},
        {{"play.png", "play-1.png"}, {"images://play", "images://play-1"}},
        {{"Play-1.png"}, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mRoot + "/images");
        std::filesystem::create_directories(mRoot + "/images");
        for (const std::string& f : c.files) Put(f);
        world.layer.mLoadedNames.clear();
        // Restarting the counter lets every case expect its pages as 20, 21, 22 in order.
        world.layer.mNext = 20;
        SpriteBundle sheet;
        EXPECT_EQ(sheet.Load("Play", true), !c.loaded.empty()) << c.files[0];
        EXPECT_EQ(world.layer.mLoadedNames, c.loaded) << c.files[0];
        // Stops the test on a wrong page count, since the loop below indexes by it.
        ASSERT_EQ(sheet.mPages.mSize, static_cast<int>(c.loaded.size()));
        for (int i = 0; i < sheet.mPages.mSize; ++i) EXPECT_EQ(sheet.mPages[i], 20 + i);
        // Loaded flag set whatever the result; the count stays raised.
        EXPECT_TRUE(sheet.mLoaded);
        EXPECT_EQ(sheet.mLoadCount, 1);
    }
}

TEST_F(BundleTest, RecordStreamOpensOnceAndFallsBackToLowerCase) {
    Put("play.png");
    Put("play.bundle", "abcd");
    SpriteBundle sheet;
    ASSERT_TRUE(sheet.Load("Play", true));
    sheet.LoadData("Play");
    ASSERT_NE(sheet.mData, nullptr);
    EXPECT_EQ(sheet.mData->mSize, 4);
    // The layer's lock is taken and released once around opening the stream. The second LoadData
    // finds the stream present and returns without locking, which the unchanged count of 2 below
    // confirms.
    EXPECT_EQ(world.layer.mCalls, std::vector<std::string>({"Lock", "Unlock"}));
    IOBuffer* first = sheet.mData;
    sheet.LoadData("Play");
    EXPECT_EQ(sheet.mData, first);
    EXPECT_EQ(world.layer.mCalls.size(), 2u);
    sheet.UnloadData();
    EXPECT_EQ(sheet.mData, nullptr);
    // After UnloadData the same call opens the file again, so the guard depends on the buffer and
    // not on a separate flag.
    sheet.LoadData("Play");
    EXPECT_NE(sheet.mData, nullptr);
    EXPECT_TRUE(world.app.mLines.empty());
}

TEST_F(BundleTest, ManualStreamTakesThePathAsItIs) {
    Put("Odd.bundle", "ab");
    SpriteBundle sheet;
    // The file is Odd.bundle. Only the ending is added to the path: there is no second try with
    // other letter case, and the layer's lock is not taken.
    sheet.LoadDataManual("images://odd");
    EXPECT_EQ(sheet.mData, nullptr);
    sheet.LoadDataManual("images://Odd");
    ASSERT_NE(sheet.mData, nullptr);
    EXPECT_EQ(sheet.mData->mSize, 2);
    EXPECT_TRUE(world.layer.mCalls.empty());
}

TEST_F(BundleTest, PagesWithoutARecordFileSayWhichSheet) {
    Put("Lonely.png");
    SpriteBundle sheet;
    ASSERT_TRUE(sheet.Load("Lonely", true));
    // The sheet has a page, so a missing record file is worth one console line that contains its
    // name.
    sheet.LoadData("Lonely");
    EXPECT_EQ(sheet.mData, nullptr);
    ASSERT_EQ(world.app.mLines.size(), 1u);
    EXPECT_NE(world.app.mLines[0].find("Lonely"), std::string::npos);

    // No pages at all: nothing to say.
    SpriteBundle none;
    EXPECT_FALSE(none.Load("Nothing", true));
    none.LoadData("Nothing");
    EXPECT_EQ(world.app.mLines.size(), 1u);
}

TEST_F(BundleTest, LoadsAreCountedAndTheLastUnloadReleases) {
    Put("Play.png");
    Put("Play-1.png");
    SpriteBundle sheet;
    EXPECT_TRUE(sheet.Load("Play", true));
    // A repeated Load only raises the count and returns false, so false does not mean that the
    // sheet has no pages.
    EXPECT_FALSE(sheet.Load("Play", true));
    EXPECT_EQ(sheet.mLoadCount, 2);
    EXPECT_EQ(world.layer.mLoadedNames.size(), 2u);
    // With false the count goes from 2 to 1 and the pages stay. The next call reaches 0 and
    // releases both, and a further one neither releases again nor takes the count below 0.
    sheet.Unload(false);
    EXPECT_EQ(sheet.mLoadCount, 1);
    EXPECT_TRUE(world.layer.mUnloaded.empty());
    EXPECT_EQ(sheet.mPages.mSize, 2);
    sheet.Unload(false);
    EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({20, 21}));
    EXPECT_EQ(sheet.mPages.mSize, 0);
    EXPECT_FALSE(sheet.mLoaded);
    sheet.Unload(false);
    EXPECT_EQ(world.layer.mUnloaded.size(), 2u);
    EXPECT_EQ(sheet.mLoadCount, 0);

    // Loaded again from the start.
    EXPECT_TRUE(sheet.Load("Play", true));
    // The fake layer does not reuse numbers: 20 and 21 went to the first load, so the fresh page
    // is 22.
    EXPECT_EQ(sheet.mPages[0], 22);
}

TEST_F(BundleTest, ForcedUnloadReleasesAtOnceAndQuittingKeepsEverything) {
    Put("Play.png");
    SpriteBundle sheet;
    sheet.Load("Play", true);
    sheet.Load("Play", true);
    sheet.Load("Play", true);
    Put("Play.bundle", "ab");
    sheet.LoadData("Play");

    world.app.mQuitting = true;
    // Even a forced unload changes nothing while the application is quitting or absent. Count,
    // pages and record stream all stay as they were.
    sheet.Unload(true);
    EXPECT_EQ(sheet.mLoadCount, 3);
    EXPECT_NE(sheet.mData, nullptr);
    world.app.mQuitting = false;
    world.app.mPresent = false;
    sheet.Unload(true);
    EXPECT_EQ(sheet.mLoadCount, 3);
    world.app.mPresent = true;

    // With an application present and not quitting, force skips the counting: three loads are
    // dropped in one call, the page is released once and the record stream goes with it.
    sheet.Unload(true);
    EXPECT_EQ(sheet.mLoadCount, 0);
    EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({20}));
    EXPECT_EQ(sheet.mData, nullptr);
}

TEST_F(BundleTest, PageSizesAreMeasuredOnce) {
    Put("Play.png");
    Put("Play-1.png");
    SpriteBundle sheet;
    sheet.Load("Play", true);
    // Has to follow Load, because loading a page writes the layer's file size under its number.
    world.layer.mSizes[21] = IPoint(128, 256);
    EXPECT_EQ(sheet.GetSize(1), IPoint(128, 256));
    EXPECT_EQ(sheet.GetSize(0), IPoint(64, 32));
    // There are two pages, so index 2 is out of range and gives a zero size.
    EXPECT_EQ(sheet.GetSize(2), IPoint(0, 0));
    sheet.Unload(false);
    world.layer.mFileSize = IPoint(16, 16);
    sheet.Load("Play", true);
    // The reloaded pages are textures 22 and 23 of 16 by 16, yet the answer is still the size
    // measured before the unload. Sizes are remembered per sheet and page index, not per texture.
    EXPECT_EQ(sheet.GetSize(1), IPoint(128, 256));
}

TEST_F(BundleTest, ManualSheetHasOnePage) {
    Put("Single.png");
    SpriteBundle sheet;
    EXPECT_TRUE(sheet.LoadManual("images://Single"));
    EXPECT_EQ(sheet.mPages.mSize, 1);
    EXPECT_FALSE(sheet.LoadManual("images://Single"));
    EXPECT_EQ(sheet.mLoadCount, 2);
}

// Differs from the plain fake only in the answer about the device. With the plain one the same
// files give false, which shows that the files alone are not enough.
class RetinaLayer : public FakeLayer {
public:
    bool IsRetinaDevice() override { return true; }
};

TEST_F(BundleTest, RetinaNeedsTheDeviceTheRecordsAndThePage) {
    SpriteBundle sheet;
    Put("Play@2X.bundle");
    Put("Play@2X.png");
    EXPECT_FALSE(sheet.IsRetina("Play"));
    RetinaLayer retina;
    // Declared after the layer it points to, so it ends first.
    ScopedSpriteGraphics scope(&retina);
    EXPECT_TRUE(sheet.IsRetina("Play"));
    std::filesystem::remove(mRoot + "/images/Play@2X.bundle");
    EXPECT_FALSE(sheet.IsRetina("Play"));
}

TEST_F(BundleTest, PrefixedImagesCount) {
    Put("565-Menu.png");
    std::filesystem::create_directories(mRoot + "/images/sub");
    Put("sub/4444-Tiles-1.png");
    EXPECT_TRUE(DoesPrefixedImageExist("images://sub/Tiles-1"));
    EXPECT_TRUE(DoesPrefixedImageExist("images://Menu"));
    EXPECT_FALSE(DoesPrefixedImageExist("images://Tiles-1"));
}

TEST_F(BundleTest, NamesFindTheirSprites) {
    SpriteBundle sheet;
    Sprite a, b;
    auto entry = [](const char* name, Sprite* sprite) {
        auto* e = new SpriteBundle::NameToSprite;
        e->mName = name;
        e->mSprite = sprite;
        return SmartPointer<SpriteBundle::NameToSprite>(e);
    };
    sheet.mNames.Add(entry("Hero", &a));
    sheet.mNames.Add(entry("hero", &b));
    // Letter case is ignored, so both entries match and the one added first wins. An unknown name
    // gives null.
    EXPECT_EQ(sheet.GetSpriteByName("HERO"), &a);
    EXPECT_EQ(sheet.GetSpriteByName("villain"), nullptr);
}

// Stands in for a slow sheet. LoadThreaded runs the Load without arguments on another thread, and
// the sleep keeps that thread busy while the test calls Unload. The flag is atomic because one
// thread writes it and the other reads it.
class ThreadedSheet : public SpriteBundle {
public:
    void Load() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mRan = true;
    }
    std::atomic<bool> mRan{false};
};

TEST_F(BundleTest, UnloadWaitsForTheSheetsOwnThread) {
    Put("Play.png");
    ThreadedSheet sheet;
    // The override hides the base overloads, hence the qualified call. It raises the count to 1,
    // which the Unload below takes back to 0.
    sheet.SpriteBundle::Load("Play", true);
    sheet.LoadThreaded();
    EXPECT_TRUE(sheet.mLoadingInThread);
    // Must not return before the thread has finished. Without the wait, mRan would still be false
    // on the next line.
    sheet.Unload(false);
    EXPECT_TRUE(sheet.mRan);
    EXPECT_FALSE(sheet.mLoadingInThread);
    EXPECT_EQ(sheet.mLoadCount, 0);
}

TEST(BundleRecords, EntrySizesFollowTheFormat) {
    BundleWriter writer;
    writer.WriteSprite(BundleSpriteEntry());
    // A sprite record takes 46 bytes without points and 8 more for each point, so two points make
    // 62.
    EXPECT_EQ(writer.Bytes().size(), 46u);
    BundleSpriteEntry two;
    two.points = {KespPoint(1, 2), KespPoint(3, 4)};
    writer.WriteSprite(two);
    EXPECT_EQ(writer.Bytes().size(), 46u + 62u);

    BundleWriter font;
    font.WriteFont(BundleFontEntry());
    // An empty font is 12 header bytes, 4 that end the kerning list and 2 that end the glyph list.
    EXPECT_EQ(font.Bytes().size(), 18u);
    BundleFontEntry one;
    // The pair of two zero codes would read as the end of the list, so the writer leaves it out,
    // whatever its third value.
    one.kerning = {{'A', 'V', -1}, {0, 0, 5}};
    one.glyphs = {BundleGlyphEntry(), BundleGlyphEntry()};
    one.glyphs[0].code = 'A';
    BundleWriter font2;
    font2.WriteFont(one);
    // One pair, one glyph (code 0 would end the list and is left out).
    EXPECT_EQ(font2.Bytes().size(), 18u + 8u + 14u + 46u);
}

TEST(BundleRecords, SpriteEntryBytesStandWhereTheFormatSays) {
    BundleSpriteEntry e;
    e.page = -2;
    e.rect = KespRect(1.5f, 2, 3, 4);
    e.width = 0x01020304;
    e.rotated = true;
    e.points = {KespPoint(9, 10)};
    BundleWriter writer;
    writer.WriteSprite(e);
    const std::vector<uint8_t>& b = writer.Bytes();
    ASSERT_EQ(b.size(), 54u);
    // The page index is one signed byte, so -2 is stored as 0xFE.
    EXPECT_EQ(b[0], 0xFE);
    // 1.5f is 0x3FC00000, little-endian.
    EXPECT_EQ(b[3], 0xC0);
    EXPECT_EQ(b[4], 0x3F);
    // The width starts at byte 17, after the page byte and four floats, with its low byte first:
    // 0x04 at 17 and 0x01 at 20.
    EXPECT_EQ(b[17], 0x04);
    EXPECT_EQ(b[20], 0x01);
    // Byte 41 is the rotation flag and byte 42 the low byte of the point count. Both are 1 here.
    EXPECT_EQ(b[41], 1);
    EXPECT_EQ(b[42], 1);
    // 9.0f is 0x41100000.
    EXPECT_EQ(b[49], 0x41);
}

}  // namespace
