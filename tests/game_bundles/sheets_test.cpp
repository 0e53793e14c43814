// The generated sheets over the generated data: counts, preset points, the
// tile index, fill-rect registration, second loads, short and missing record
// files, the dialog look, and the loading-screen holder.

#include <gtest/gtest.h>

#include <filesystem>

#include "bundles_support.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/bundle_format.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/bundle_sounds.h"
#include "game/bundles/ink_colours.h"
#include "game/bundles/loading_screen_bundle.h"

using namespace bundles_test;

namespace {

// Shared setup for the sheet tests. Sheets load from the host's root, which starts as the built
// game folder; a test that needs missing, short or made-up files points host.mRoot at a folder of
// its own before calling Load. The layer's page list, the host's message lines and the app's
// fill-rect table are then read back to see what a load did.
class SheetsTest : public ::testing::Test {
protected:
    SheetsTest() : host(ZTP_BIN_ROOT), hostScope(&host), layerScope(&layer) {}

    // A folder of its own under the test's temp folder, with images/ made.
    std::string Folder(const std::string& name) {
        const std::string folder = std::string(ZTP_BUNDLE_TEMP) + "/" + name;
        // Files left by an earlier run are deleted first, because several tests depend on a page
        // or record file being absent.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/images");
        return folder;
    }

    // The order of these members matters. Each scope takes the address of the member declared just
    // before it, so it must be built after that object, and C++ then destroys it before the object
    // it points to.
    App app;
    RootHost host;
    ScopedHost hostScope;
    PageLayer layer;
    ScopedSpriteGraphics layerScope;
};

// The Play record file with every sprite a small square on page 0 and sprite
// 9 carrying 13 points of its own; 9 empty fonts.
std::string SyntheticPlay() {
    // Records have no names, so a sheet takes them purely by position: the sprites first, then the
    // fonts. The loop index counts from 0 while the members count from 1, so index 8 becomes
    // mSprite9. The x values of its 13 points run from 100 to 112, which lets a test tell a point
    // from the record apart from a preset one by its value.
    BundleWriter writer;
    for (int i = 0; i < 678; ++i) {
        BundleSpriteEntry e;
        e.rect = KespRect(1, 1, 4, 4);
        e.width = e.height = 4;
        e.drawWidth = e.drawHeight = 4;
        if (i == 8)
            for (int p = 0; p < 13; ++p) e.points.push_back(KespPoint(100.0f + static_cast<float>(p), 7.0f));
        writer.WriteSprite(e);
    }
    for (int f = 0; f < 9; ++f) writer.WriteFont(BundleFontEntry{});
    return std::string(writer.Bytes().begin(), writer.Bytes().end());
}

// Loads the real Play sheet and checks values that come from different steps of the load: array
// sizes, sprites and fonts read from the records, and the preset points. The last preset of
// mSprite9 is at index 10, so the list needs at least 11 entries before that index may be read;
// hence the ASSERT in place of an EXPECT.
TEST_F(SheetsTest, PlayHoldsItsCountsAndPresetPoints) {
    Bundle_Play play;
    // The global pointer is set by the constructor, before any Load.
    EXPECT_EQ(gBundle_Play, &play);
    play.Load();
    ASSERT_EQ(play.mPages.mSize, 1);
    EXPECT_EQ(play.mAnim30.mSize, 248);
    EXPECT_EQ(play.mAnim48.mSize, 15);
    EXPECT_EQ(play.mAnim1.mSize, 4);
    EXPECT_TRUE(play.mSprite1.IsLoaded());
    EXPECT_TRUE(play.mAnim50[3].IsLoaded());
    EXPECT_TRUE(play.mFont9.IsChar('A'));
    EXPECT_TRUE(play.mFont3.IsChar('.'));
    ASSERT_GE(play.mSprite9.mPoints.mSize, 11);
    EXPECT_EQ(play.mSprite9.mPoints[10].x, -0.3f);
    EXPECT_EQ(play.mSprite9.mPoints[10].y, -8.1f);
    ASSERT_GE(play.mAnim28[6].mPoints.mSize, 1);
    EXPECT_EQ(play.mAnim28[6].mPoints[0].x, 32.8f);
    EXPECT_EQ(play.mAnim28[6].mPoints[0].y, 42.7f);
    EXPECT_EQ(play.mSprite133.mPoints[1].x, -17.9f);
    // mBossBody is another name for the same sprite object, not a copy, so points set on one are
    // seen through the other.
    EXPECT_EQ(&play.mBossBody, &play.mSprite9);
    // The fill sprite on its own page.
    const int page = play.mSprite168.mTexture;
    // The page number is used as an index on the next line, so an unloaded sprite's negative
    // texture has to stop the test here.
    ASSERT_GE(page, 0);
    EXPECT_EQ(app.mGraphics.mFillRectSprites[page], &play.mSprite168);
    EXPECT_EQ(play.mData, nullptr);
}

// Damages two results of the first load, the fill-rect entry and a preset point, then loads again.
// Had the second Load repeated its work, it would have put both back; finding them still damaged
// shows that it did no more than raise mLoadCount.
TEST_F(SheetsTest, ASecondPlayLoadReadsAndRegistersNothing) {
    Bundle_Play play;
    play.Load();
    const int page = play.mSprite168.mTexture;
    ASSERT_GE(page, 0);
    app.mGraphics.mFillRectSprites[page] = nullptr;
    play.mSprite9.mPoints[10] = KespPoint(5.0f, 5.0f);
    const size_t pagesLoaded = layer.mSizes.size();
    play.Load();
    EXPECT_EQ(play.mLoadCount, 2);
    EXPECT_EQ(layer.mSizes.size(), pagesLoaded);
    EXPECT_EQ(app.mGraphics.mFillRectSprites[page], nullptr);
    EXPECT_EQ(play.mSprite9.mPoints[10].x, 5.0f);
}

// Presets overwrite the record's points by index and do not cut the list to their own length.
// Index 10 held 110 in the record and becomes -0.3, while indexes 11 and 12 keep 111 and 112 and
// the size stays 13.
TEST_F(SheetsTest, ARecordWithMorePointsKeepsItsLaterOnes) {
    const std::string folder = Folder("morepoints");
    std::filesystem::copy_file(std::string(ZTP_BIN_ROOT) + "/images/Play.png", folder + "/images/Play.png");
    ASSERT_TRUE(WriteBytes(folder + "/images/Play.bundle", SyntheticPlay()));
    host.mRoot = folder;
    Bundle_Play play;
    play.Load();
    ASSERT_EQ(play.mSprite9.mPoints.mSize, 13);
    EXPECT_EQ(play.mSprite9.mPoints[10].x, -0.3f);
    EXPECT_EQ(play.mSprite9.mPoints[11].x, 111.0f);
    EXPECT_EQ(play.mSprite9.mPoints[12].x, 112.0f);
    // A record without points still gets the presets.
    EXPECT_EQ(play.mSprite123.mPoints.mSize, 2);
}

// Cuts the record file in the middle of a sprite. Sprites before the cut load, the one it falls in
// stays unloaded, and the host gets a message.
TEST_F(SheetsTest, AShortRecordFileLeavesLaterMembersEmptyAndSaysSo) {
    const std::string folder = Folder("short");
    std::filesystem::copy_file(std::string(ZTP_BIN_ROOT) + "/images/Play.png", folder + "/images/Play.png");
    const std::string whole = SyntheticPlay();
    // A sprite record takes 46 bytes plus 8 for each point. The first 100 sprites, with the 13
    // points of sprite 9, fill 4600 + 104 = 4704 bytes; 10 more bytes end the file inside record
    // 101.
    ASSERT_TRUE(WriteBytes(folder + "/images/Play.bundle", whole.substr(0, 46 * 100 + 13 * 8 + 10)));
    host.mRoot = folder;
    Bundle_Play play;
    play.Load();
    EXPECT_TRUE(play.mSprite100.IsLoaded());
    EXPECT_FALSE(play.mSprite101.IsLoaded());
    // The array has its full size even though the records for its sprites were never reached, so
    // code that indexes it stays in range and finds unloaded sprites.
    EXPECT_EQ(play.mAnim30.mSize, 248);
    bool said = false;
    for (const std::string& line : host.mLines)
        said = said || line.find("ended before its last record") != std::string::npos;
    EXPECT_TRUE(said);
}

// Here the page exists but its record file does not. The page is still loaded, while the arrays
// stay at size 0, unlike after a short record file, and one message is logged.
TEST_F(SheetsTest, PagesWithoutRecordsReadNothing) {
    const std::string folder = Folder("norecords");
    std::filesystem::copy_file(std::string(ZTP_BIN_ROOT) + "/images/Tiles.png", folder + "/images/Tiles.png");
    host.mRoot = folder;
    Bundle_Tiles tiles;
    tiles.Load();
    EXPECT_EQ(tiles.mPages.mSize, 1);
    EXPECT_EQ(tiles.mTileSets.mSize, 0);
    EXPECT_EQ(tiles.mDisplayTiles.mSize, 0);
    EXPECT_EQ(host.mLines.size(), 1u);
}

// Without a page the load stops with a single message. Repeating the call does not search or
// complain again, so the line count stays at 1.
TEST_F(SheetsTest, NoPagesLeaveEveryMemberEmpty) {
    host.mRoot = Folder("nopages");
    Bundle_Loader loader;
    loader.Load();
    EXPECT_FALSE(loader.mSprite1.IsLoaded());
    EXPECT_EQ(loader.mData, nullptr);
    ASSERT_EQ(host.mLines.size(), 1u);
    EXPECT_NE(host.mLines[0].find("Sprite sheet Loader: no page"), std::string::npos);
    // A second call only counts.
    loader.Load();
    EXPECT_EQ(host.mLines.size(), 1u);
}

// mDisplayTiles is a flat list of pointers into the ten sets, in set order: tile i of set s is at
// s * 47 + i. Index 47 is therefore the first tile of set 1, and 469 = 9 * 47 + 46 the last tile
// of set 9.
TEST_F(SheetsTest, TilesIndexHoldsEverySetSpriteOnce) {
    Bundle_Tiles tiles;
    EXPECT_EQ(gBundle_Tiles, &tiles);
    tiles.Load();
    ASSERT_EQ(tiles.mTileSets.mSize, 10);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(tiles.mTileSets[s].mSize, 47);
    ASSERT_EQ(tiles.mDisplayTiles.mSize, 470);
    EXPECT_EQ(tiles.mDisplayTiles[0], &tiles.mTileSets[0][0]);
    EXPECT_EQ(tiles.mDisplayTiles[46], &tiles.mTileSets[0][46]);
    EXPECT_EQ(tiles.mDisplayTiles[47], &tiles.mTileSets[1][0]);
    EXPECT_EQ(tiles.mDisplayTiles[469], &tiles.mTileSets[9][46]);
    EXPECT_EQ(tiles.mTileSprites.mSize, 74);
    EXPECT_EQ(tiles.mMapTiles.mSize, 11);
    EXPECT_TRUE(tiles.mMapTiles[10].IsLoaded());
    EXPECT_EQ(tiles.mBackgroundTile[0].mWidth, 256);
    EXPECT_EQ(tiles.mTileSprites[1].mWidth, 40);
    // The index must not be appended to again by a second Load, which would make it 940 long.
    tiles.Load();
    EXPECT_EQ(tiles.mDisplayTiles.mSize, 470);
    EXPECT_EQ(app.mGraphics.mFillRectSprites[tiles.mSprite8.mTexture], &tiles.mSprite8);
}

// Checks that each sheet enters its own fill sprite under that sprite's page. Constructing a
// Loader sheet sets its global pointer, while constructing a Controls sheet leaves
// gBundle_Controls as it was.
TEST_F(SheetsTest, LoaderAndControlsRegisterTheirFillSprites) {
    Bundle_Loader loader;
    EXPECT_EQ(gBundle_Loader, &loader);
    loader.Load();
    EXPECT_EQ(app.mGraphics.mFillRectSprites[loader.mSprite4.mTexture], &loader.mSprite4);
    EXPECT_EQ(loader.mSprite1.mHeight, 192);
    EXPECT_TRUE(loader.mFont1.IsChar('Q'));
    Bundle_Controls* before = gBundle_Controls;
    Bundle_Controls controls;
    EXPECT_EQ(gBundle_Controls, before);
    controls.Load();
    EXPECT_EQ(app.mGraphics.mFillRectSprites[controls.mSprite3.mTexture], &controls.mSprite3);
    // Centred at x 150 and 569 - 150, neither layout crosses the middle.
    EXPECT_LT(controls.mSprite1.mWidth, 269);
    // The middle of a 569 wide screen is 284.5, which is 134.5 from either centre, so a picture
    // narrower than 269 stays on its own half.
    EXPECT_LT(controls.mSprite2.mWidth, 269);
}

// Follows the holder through its life: made by the first request, reused by later ones, killed
// when requests stop, and replaced after it is destroyed. The holder is global, so the test
// requires that none is left from before and deletes both of those it creates.
TEST_F(SheetsTest, GetBundleLoaderKeepsOneHolderWhileAskedFor) {
    ASSERT_EQ(gLoadingScreenBundle, nullptr);
    app.mDrawCount = 7;
    Bundle_Loader* sheet = GetBundleLoader();
    LoadingScreenBundle* holder = gLoadingScreenBundle;
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GetBundleLoader(), sheet);
    EXPECT_EQ(gLoadingScreenBundle, holder);
    // Two requests have been made by now, yet the sheet was loaded once and the update list holds
    // one entry.
    EXPECT_EQ(sheet->mLoadCount, 1);
    EXPECT_EQ(app.mUpdateList.mCount, 1);
    EXPECT_TRUE(sheet->mSprite1.IsLoaded());
    // Last call at frame 7: alive through frame 10, killed at 11.
    for (int frame = 8; frame <= 10; ++frame) {
        app.mDrawCount = frame;
        holder->Update();
        EXPECT_FALSE(holder->IsKilled()) << frame;
    }
    app.mDrawCount = 11;
    holder->Update();
    EXPECT_TRUE(holder->IsKilled());
    // Until it is destroyed the killed holder's sheet is still handed out.
    EXPECT_EQ(GetBundleLoader(), sheet);
    // Taken off the update list before the delete, so that the list does not keep a pointer to
    // freed memory.
    app.mUpdateList.Remove(holder);
    delete holder;
    EXPECT_EQ(gLoadingScreenBundle, nullptr);
    EXPECT_NE(gBundle_Loader, nullptr);
    Bundle_Loader* fresh = GetBundleLoader();
    ASSERT_NE(gLoadingScreenBundle, nullptr);
    EXPECT_EQ(fresh->mLoadCount, 1);
    // A new holder is stamped with the current draw count, so its idle time starts at its
    // creation.
    EXPECT_EQ(gLoadingScreenBundle->mLastUse, 11);
    LoadingScreenBundle* second = gLoadingScreenBundle;
    app.mUpdateList.Remove(second);
    delete second;
}

// The same limit with negative draw counts: last used at -20, the holder survives at -17, a
// difference of 3, and is killed at -16, a difference of 4.
TEST_F(SheetsTest, LoadingScreenUpdateComparesSigned) {
    app.mDrawCount = -20;
    GetBundleLoader();
    LoadingScreenBundle* holder = gLoadingScreenBundle;
    app.mDrawCount = -17;
    holder->Update();
    EXPECT_FALSE(holder->IsKilled());
    app.mDrawCount = -16;
    holder->Update();
    EXPECT_TRUE(holder->IsKilled());
    app.mUpdateList.Remove(holder);
    delete holder;
}

// The values the dialog look must hold after a load. The x2 and y2 panel margins are negative
// because they are added to the dialog's width and height.
void ExpectLookValues(const DialogWidgetBundle& look) {
    EXPECT_EQ(look.mTextBoxInset.x, 8.0f);
    EXPECT_EQ(look.mTextBoxInset.y, 5.0f);
    EXPECT_EQ(look.mTextBoxTextOffset.x, 1.0f);
    EXPECT_EQ(look.mTextBoxCursorWidth, 3.0f);
    EXPECT_EQ(look.mValueTextOffset.y, 1.0f);
    EXPECT_EQ(look.mPanelMargins.x1, 46.0f);
    EXPECT_EQ(look.mPanelMargins.y1, 96.0f);
    EXPECT_EQ(look.mPanelMargins.x2, -92.0f);
    EXPECT_EQ(look.mPanelMargins.y2, -134.0f);
    EXPECT_EQ(look.mHeaderColor, InkColour(art::kSteelLight));
    EXPECT_EQ(look.mClickableColor, InkColour(art::kCyanLight));
    EXPECT_TRUE(look.mFrameAllCorners);
    EXPECT_EQ(look.mWidgetBorder.x, 10.0f);
    EXPECT_EQ(look.mPanelMargin, 14.0f);
    EXPECT_EQ(look.mCloseButtonOffset.x, 20.0f);
    EXPECT_EQ(look.mTitleOffset.y, 5.0f);
    EXPECT_EQ(look.mBackButtonOffset.x, 20.0f);
    EXPECT_EQ(look.mBackButtonOffset.y, 5.0f);
}

// The look has two kinds of settings. Plain values are simply assigned again by each Load, but
// glyph offsets and the space advance are changed relative to the record, so applying them twice
// would shift the text further. The test compares against offsets read straight from the record
// file, after one load, a repeated load, and an unload followed by a load. The sounds come first
// because the dialog's mClickSound points into them.
TEST_F(SheetsTest, FunDialogSetsItsLookAndMovesTheGlyphsOnce) {
    Bundle_Sounds sounds;
    Bundle_FunDialog dialog;
    dialog.Load();
    ExpectLookValues(dialog);
    EXPECT_EQ(dialog.mClickSound, &sounds.mClick);
    ASSERT_EQ(dialog.mCheckboxSprites.mSize, 2);
    EXPECT_TRUE(dialog.mSliderKnobSprites[1].IsLoaded());
    EXPECT_TRUE(dialog.mHeaderSprite.IsLoaded());
    EXPECT_EQ(dialog.mNumberButtons.mSize, 0);
    EXPECT_EQ(app.mGraphics.mFillRectSprites[dialog.mFillSprite.mTexture], &dialog.mFillSprite);

    // The recorded offsets of 'A', the highest code '~' and the space advance.
    BundleFontEntry recorded;
    {
        IOBuffer data;
        const std::string bytes = ReadBytes(std::string(ZTP_BIN_ROOT) + "/images/FunDialog.bundle");
        data.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
        Array<int> pages;
        pages[0] = -1;
        Sprite skip;
        // Records can only be reached in order, so the 19 sprites ahead of the fonts are read into
        // one throwaway sprite, and the title font is read to get to the widget font.
        for (int i = 0; i < 19; ++i) skip.BundleLoad(0, pages, data);
        Font title, widget;
        title.BundleLoad(0, pages, data);
        widget.BundleLoad(0, pages, data);
        // The entry serves here just as a place for two numbers: lineHeight carries the y offset
        // of 'A' and spaceAdvance that of '~', not what the field names say.
        recorded.lineHeight = widget.GetCharacter('A')->mOffset.y;
        recorded.spaceAdvance = widget.GetCharacter('~')->mOffset.y;
    }
    EXPECT_EQ(dialog.mWidgetFont.GetCharacter('A')->mOffset.y, recorded.lineHeight - 3.0f);
    EXPECT_EQ(dialog.mWidgetFont.GetCharacter('~')->mOffset.y, recorded.spaceAdvance - 3.0f);
    EXPECT_EQ(dialog.mWidgetFont.mExtraSpacing, -3.0f);
    EXPECT_EQ(dialog.mValueFont.mExtraSpacing, -3.0f);
    const float fallbackY = dialog.mWidgetFont.mFallback.IsNull() ? 0.0f : dialog.mWidgetFont.mFallback->mOffset.y;
    const float space = dialog.mWidgetFont.GetCharacter(32)->mAdvance;

    // A second Load while the sheet is held changes nothing but the values.
    dialog.mPanelMargin = 0.0f;
    dialog.Load();
    EXPECT_EQ(dialog.mPanelMargin, 14.0f);
    EXPECT_EQ(dialog.mWidgetFont.GetCharacter('A')->mOffset.y, recorded.lineHeight - 3.0f);
    EXPECT_EQ(dialog.mWidgetFont.GetCharacter(32)->mAdvance, space);

    // Full unload and a new Load: moved once from the record, not twice.
    dialog.Unload(true);
    dialog.Load();
    EXPECT_EQ(dialog.mWidgetFont.GetCharacter('A')->mOffset.y, recorded.lineHeight - 3.0f);
    if (!dialog.mWidgetFont.mFallback.IsNull()) {
        EXPECT_EQ(dialog.mWidgetFont.mFallback->mOffset.y, fallbackY);
    }

    // Raised, every glyph of the three fonts still stands on its baseline
    // (its last row of 7 x scale just above the pen), so no row or box clips
    // the glyphs' tops.
    const struct {
        Font* font;
        int scale;
    } fonts[] = {{&dialog.mWidgetFont, 2}, {&dialog.mValueFont, 2}, {&dialog.mTitleFont, 3}};
    for (const auto& f : fonts) {
        for (int code : {'A', 'Q', '7', '~'}) {
            SmartPointer<Font::Character> glyph = f.font->GetCharacter(code);
            ASSERT_FALSE(glyph.IsNull()) << code;
            const float height = static_cast<float>(glyph->mSprite.mHeight);
            // A glyph is placed by its centre, so offset minus half the height is its top edge. At
            // scale 2 the seven rows take 14 pixels, so the top must be at -15 to give -1; at
            // scale 3 they take 21 and the top must be at -22.
            const float lastRow = glyph->mOffset.y - height / 2.0f + 7.0f * static_cast<float>(f.scale);
            EXPECT_EQ(lastRow, -1.0f) << static_cast<char>(code) << " scale " << f.scale;
        }
    }
}

// Runs the font adjustment on hand-made fonts, with no sheet or files. Widget glyphs rise by 3 (10
// to 7, 20 to 17) and title glyphs by 1 (4 to 3). The space advance drops by 5 (12 to 7). The
// missing 'B' must be stepped over, and the fallback glyph keeps its offset.
TEST(DialogLook, SpaceAdvanceFallbackAndGaps) {
    DialogWidgetBundle look;
    // The widget font: a space, a gap at 'B', a fallback glyph.
    look.mWidgetFont.CreateCharacter(32)->mAdvance = 12.0f;
    look.mWidgetFont.CreateCharacter('A')->mOffset = KespPoint(1.0f, 10.0f);
    look.mWidgetFont.CreateCharacter('C')->mOffset = KespPoint(1.0f, 20.0f);
    look.mWidgetFont.mFallback = SmartPointer<Font::Character>(new Font::Character);
    look.mWidgetFont.mFallback->mOffset = KespPoint(0.0f, 50.0f);
    // The title font has no space: its fallback's advance is the base.
    look.mTitleFont.CreateCharacter('x')->mOffset = KespPoint(0.0f, 4.0f);
    look.mTitleFont.mFallback = SmartPointer<Font::Character>(new Font::Character);
    look.mTitleFont.mFallback->mAdvance = 9.0f;
    AdjustDialogFonts(look);
    EXPECT_EQ(look.mWidgetFont.GetCharacter('A')->mOffset.y, 7.0f);
    EXPECT_EQ(look.mWidgetFont.GetCharacter('C')->mOffset.y, 17.0f);
    EXPECT_EQ(look.mWidgetFont.mFallback->mOffset.y, 50.0f);
    EXPECT_EQ(look.mWidgetFont.GetCharacter(32)->mAdvance, 7.0f);
    EXPECT_EQ(look.mTitleFont.GetCharacter('x')->mOffset.y, 3.0f);
    // The font had no space, so one is created with the fallback's advance less 5, 9 - 5 = 4. It
    // must be a separate glyph, since the fallback keeps its 9, and the font's lowest code drops
    // from 'x' to 32 to take it in.
    EXPECT_TRUE(look.mTitleFont.IsChar(32));
    EXPECT_EQ(look.mTitleFont.mLowChar, 32);
    EXPECT_EQ(look.mTitleFont.GetCharacter(32)->mAdvance, 4.0f);
    EXPECT_EQ(look.mTitleFont.mFallback->mAdvance, 9.0f);
}

// The far corner of the panel is the dialog's size plus the x2 and y2 margins. With none set it is
// the full 300 by 200; with the dialog look it is 300 - 92 = 208 and 200 - 134 = 66.
TEST(DialogLook, ZeroMarginsGiveTheWholeDialog) {
    DialogWidgetBundle look;
    const AABBRect area = look.PanelArea(300.0f, 200.0f);
    EXPECT_EQ(area.x1, 0.0f);
    EXPECT_EQ(area.y1, 0.0f);
    EXPECT_EQ(area.x2, 300.0f);
    EXPECT_EQ(area.y2, 200.0f);
    SetFunDialogLook(look);
    const AABBRect panel = look.PanelArea(300.0f, 200.0f);
    EXPECT_EQ(panel.x2, 208.0f);
    EXPECT_EQ(panel.y2, 66.0f);
}

}  // namespace
