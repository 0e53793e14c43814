// The held-items row: which entries the robot's state gives, where the row
// starts, and what each entry draws (through a painter that records).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_sprintf.h"
#include "game/app/held_items.h"
#include "game/app/in_game_menu.h"
#include "game/bundles/bundle_sheets.h"
#include "tests/support/world_text.h"
#include "tools/assetgen/art_kit.h"

namespace {

// Every character 10 units wide in font 5.
float TenPerCharacter(const String& text) { return 10.0f * static_cast<float>(std::string(text.c()).size()); }

// The trailing members have defaults, so a text piece can stop its initialiser after the colour
// and a bar leaves its text empty.
struct Piece {
    std::string what;  // "icon", "pickup", "text8", "text5", "bar"
    std::string text;
    float x, y;
    Color colour;
    int n = 0;
    float w = 0.0f, h = 0.0f;
};

// Draws nothing: each call is appended as one Piece, so the order of pieces is the paint order and
// a test can tell what lies over what.
class RecordingPainter : public HeldItemsPainter {
public:
    void Icon(bool pickupTile, int n, float x, float y) override {
        pieces.push_back({pickupTile ? "pickup" : "icon", "", x, y, Color(), n});
    }
    // Only font 8 gets its own label; a call with any other font is recorded as "text5".
    void Text(int font, const String& text, float x, float y, const Color& colour) override {
        pieces.push_back({font == 8 ? "text8" : "text5", text.c(), x, y, colour});
    }
    void Bar(float x, float y, float w, float h, const Color& colour) override {
        pieces.push_back({"bar", "", x, y, colour, 0, w, h});
    }
    float Width(const String& text) override { return TenPerCharacter(text); }
    // Returns copies in paint order, so a result outlives the next Draw, which clears pieces.
    std::vector<Piece> Of(const std::string& what) const {
        std::vector<Piece> out;
        for (const Piece& p : pieces)
            if (p.what == what) out.push_back(p);
        return out;
    }
    std::vector<Piece> pieces;
};

// Compares floats exactly, so an expected colour must come out of the same arithmetic as the drawn
// one, bit for bit.
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// The pages' palette: text over the outline ink, the coins in gold.
Color PaletteInk(art::Ink ink) {
    // Dividing by 255 takes a full channel to exactly 1.0 and an empty one to 0.
    const art::Rgb& c = art::kPalette[ink];
    return Color(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
                 1.0f);
}
const Color kOutlineInk = PaletteInk(art::kOutline);
const Color kWhite = PaletteInk(art::kWhite);
const Color kGold = PaletteInk(art::kGold);

class HeldItemsTest : public ::testing::Test {
protected:
    void SetUp() override { world = test_world::MakeWorld({"R..", "###"}); }
    // The list holds plain void pointers, so the entries have to be released through
    // FreeHeldItems, which must also accept a list that is already empty.
    void TearDown() override { FreeHeldItems(list); }
    Robot& robot() { return *world->robot; }
    // Tests that fill a list still holding entries call FreeHeldItems first, so that the counts
    // describe one fill alone.
    void Fill() { FillHeldItems(list, world.get(), &TenPerCharacter); }
    // The cast back from void* is valid because the list only receives HeldItem pointers. The
    // index is not checked, so tests assert the count or the ids before relying on an entry.
    HeldItem& Item(int i) { return *static_cast<HeldItem*>(list.mItems[i]); }
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (int i = 0; i < list.mCount; ++i) ids.push_back(Item(i).id);
        return ids;
    }
    // Clearing first means the recorded pieces belong to this one draw. The World is passed again
    // because some numbers are read while drawing, not while filling.
    void Draw(float startX) {
        painter.pieces.clear();
        DrawHeldItems(list, startX, world.get(), painter);
    }

    test_world::RecordingServices services;
    // Declared after services and before world: members are destroyed in reverse, so the World
    // goes first, while scope and services still exist.
    ScopedGameServices scope{&services};
    std::unique_ptr<World> world;
    PointerList<void*> list;
    RecordingPainter painter;
};

TEST_F(HeldItemsTest, EntriesComeInOrderWithTheirCountsAndSteps) {
    robot().apps[kAppJump] = true;
    robot().apps[kAppZoom] = true;
    // The second 4 is dropped as a repeat and 5 because its flag is not set, which leaves 4 and 7
    // in first-seen order.
    robot().appOrder = {4, 7, 4, 5};  // 5 (jump add-on) is no longer held
    robot().maxHealth = 3;
    robot().crystals = 2;
    robot().apps[kAppRedKey] = true;
    robot().apps[kAppBlueKey] = true;
    world->coins = 3;
    world->coinsTotal = 120;
    Fill();
    ASSERT_EQ(Ids(), (std::vector<int>{4, 7, kHeldHearts, kHeldCrystals, kHeldRedKey, kHeldBlueKey, kHeldCoins}));
    // Hearts count what exceeds the first one, so a maxHealth of 3 gives 2. Keys and coins carry a
    // count of 0.
    const int counts[] = {1, 1, 2, 2, 0, 0, 0};
    // The coins' step is the wider number plus 38, here 30 + 38 = 68.
    const float steps[] = {40.0f, 40.0f, 40.0f, 35.0f, 20.0f, 20.0f, 68.0f};  // "120" is 30 wide
    for (int i = 0; i < list.mCount; ++i) {
        EXPECT_EQ(Item(i).count, counts[i]) << i;
        EXPECT_EQ(Item(i).step, steps[i]) << i;
    }
}

// A count of 1 is drawn without a number, so neither the outline nor the face text may appear.
TEST_F(HeldItemsTest, ARepeatedKeptTypeShowsOneIcon) {
    robot().apps[kAppJump] = true;
    robot().appOrder = {4, 4, 4};
    Fill();
    ASSERT_EQ(list.mCount, 1);
    EXPECT_EQ(Item(0).count, 1);
    Draw(240.0f);
    EXPECT_EQ(painter.Of("icon").size(), 1u);
    EXPECT_TRUE(painter.Of("text8").empty());
}

TEST_F(HeldItemsTest, HeartsShowANumberFromThreeOn) {
    robot().maxHealth = 1;
    Fill();
    EXPECT_EQ(list.mCount, 0);
    robot().maxHealth = 2;
    Fill();
    ASSERT_EQ(Ids(), std::vector<int>{kHeldHearts});
    Draw(100.0f);
    EXPECT_EQ(painter.pieces.size(), 1u);
    // The entry's id doubles as the number of its icon.
    EXPECT_EQ(painter.pieces[0].n, kHeldHearts);
    FreeHeldItems(list);
    robot().maxHealth = 3;
    Fill();
    Draw(100.0f);
    ASSERT_EQ(painter.pieces.size(), 3u);
    // These references point into painter.pieces and last only until the next Draw clears it. The
    // outline comes before the face because later pieces paint over earlier ones.
    const Piece& outline = painter.pieces[1];
    const Piece& face = painter.pieces[2];
    EXPECT_EQ(outline.what, "text8");
    EXPECT_EQ(outline.text, "2");
    // The number sits 12 to the right of the entry's own position, 100.
    EXPECT_EQ(outline.x, 112.0f);
    EXPECT_EQ(outline.y, 40.0f);
    EXPECT_TRUE(Same(outline.colour, kOutlineInk));
    EXPECT_EQ(face.what, "text5");
    EXPECT_TRUE(Same(face.colour, kWhite));
    EXPECT_EQ(face.x, 112.0f);
}

TEST_F(HeldItemsTest, CoinsNeedOneCollectedAndTakeTheWiderNumber) {
    // A step of -1 marks the case that expects no entry; real steps are positive.
    struct Case {
        int coins, total;
        float step;
    } const cases[] = {
        {0, 5, -1.0f},    // no entry
        {3, 12, 58.0f},   // 20 + 38
        {3, 1, 48.0f},    // 10 + 38
        {100, 5, 68.0f},  // the collected number is the wider
        {12, 34, 58.0f},  // equally wide
    };
    for (const Case& c : cases) {
        FreeHeldItems(list);
        world->coins = c.coins;
        world->coinsTotal = c.total;
        Fill();
        if (c.step < 0.0f) {
            EXPECT_EQ(list.mCount, 0) << c.coins;
            continue;
        }
        ASSERT_EQ(Ids(), std::vector<int>{kHeldCoins}) << c.coins;
        EXPECT_EQ(Item(0).step, c.step) << c.coins << "/" << c.total;
    }
    // Drawn as collected over total beside the coin, with the bar between:
    // nothing over the coin's disc (radius 12 at most), the collected
    // number's glyphs (14 high) above the bar, the total's and their
    // outline below it.
    FreeHeldItems(list);
    world->coins = 3;
    world->coinsTotal = 12;
    Fill();
    Draw(50.0f);
    const std::vector<Piece> bars = painter.Of("bar");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(Same(bars[0].colour, kOutlineInk));
    EXPECT_TRUE(Same(bars[1].colour, kGold));
    EXPECT_EQ(bars[1].w, 24.0f);  // the wider number and 4
    EXPECT_EQ(bars[0].w, bars[1].w + 2.0f);
    // The step check further down bounds the same edge from the other side. With a step of 58 and
    // an outline bar 26 wide, x may be at most 62, since 62 + 26 - 50 + 8 + 12 = 58.
    EXPECT_GT(bars[0].x, 50.0f + 11.0f);
    const std::vector<Piece> outlines = painter.Of("text8");
    const std::vector<Piece> faces = painter.Of("text5");
    ASSERT_EQ(outlines.size(), 2u);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(outlines[0].text, "3");
    EXPECT_EQ(outlines[1].text, "12");
    for (const std::vector<Piece>* texts : {&outlines, &faces}) {
        // Centred over the bar.
        for (const Piece& p : *texts) EXPECT_EQ(p.x, bars[1].x + bars[1].w / 2.0f) << p.text;
        // A text's y is the bottom of its glyphs. The extra unit on both sides is the outline,
        // which may overlap the top row of the outline bar.
        EXPECT_LE((*texts)[0].y + 1.0f, bars[0].y + 1.0f);
        EXPECT_GE((*texts)[1].y - 14.0f - 1.0f, bars[0].y + bars[0].h);
    }
    // The next entry starts past the fraction and a gap.
    EXPECT_GE(Item(0).step, bars[0].x + bars[0].w - 50.0f + 8.0f + 12.0f);
    // Read again at every draw.
    world->coins = 7;
    // There is no Fill before this draw, so the 7 can only come from the World.
    Draw(50.0f);
    EXPECT_EQ(painter.Of("text5")[0].text, "7");
}

TEST_F(HeldItemsTest, GoldKeycardsMoveTheRowLeftAndFollowTheLastEntry) {
    robot().crystals = 4;
    Fill();
    Draw(200.0f);
    EXPECT_EQ(painter.pieces[0].x, 200.0f);
    // Gold keycards are no entry in the list: the row is not refilled, yet the next draw shows
    // them and starts 20 further left.
    robot().goldKeys = 2;
    Draw(200.0f);
    EXPECT_EQ(painter.pieces[0].x, 180.0f);
    const std::vector<Piece> icons = painter.Of("icon");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[1].n, kGoldKeyTile);
    EXPECT_EQ(icons[1].x, 215.0f);  // 180 + the crystals' 35
    // The keycard is drawn after the entries, and its number's face after the icon and outline, so
    // it is the last piece.
    const Piece& face = painter.pieces.back();
    EXPECT_EQ(face.text, "2");
    EXPECT_EQ(face.x, 215.0f);
    EXPECT_EQ(face.y, 32.0f);
    EXPECT_TRUE(Same(face.colour, kGold));
    // An empty row still shows the gold keycard.
    FreeHeldItems(list);
    Draw(200.0f);
    ASSERT_EQ(painter.Of("icon").size(), 1u);
    EXPECT_EQ(painter.Of("icon")[0].x, 180.0f);
}

// The start is the page's middle less half the distance between the first and last centres. That
// distance is half the first step, the middle steps whole and half the last: for three steps of 40
// it is 20 + 40 + 20 = 80, so 284.5 - 40 = 244.5.
TEST_F(HeldItemsTest, TheRowIsCentredOnThePage) {
    struct Case {
        std::vector<float> steps;
        float start;
    } const cases[] = {
        {{}, 284.5f},
        {{58.0f}, 284.5f},                        // one entry alone is centred
        {{40.0f, 40.0f, 40.0f}, 244.5f},          // centres at 244.5, 284.5, 324.5
        {{40.0f, 35.0f, 20.0f}, 284.5f - 32.5f},  // (20 + 35 + 10) / 2
    };
    for (const Case& c : cases) {
        // TearDown frees only the fixture's list, so this one is freed at the end of each case.
        // The check is an EXPECT, which lets a failing case still get there.
        PointerList<void*> items;
        for (float s : c.steps) items.Add(new HeldItem{1, 1, s});
        EXPECT_EQ(HeldItemsStartX(items, 569.0f), c.start) << c.steps.size();
        FreeHeldItems(items);
    }
}

TEST_F(HeldItemsTest, ShownTypesAndTheLazorLevel) {
    robot().apps[kAppVelcro] = true;
    robot().apps[kAppDefense] = true;
    robot().apps[kAppTracks] = true;
    robot().lazorPower = 3;
    robot().appOrder = {34, 35, 36};
    Fill();
    ASSERT_EQ(Ids(), (std::vector<int>{34, 35, 36}));
    Draw(100.0f);
    // Two icons, the level's outline and face, then the pickup tile.
    ASSERT_EQ(painter.pieces.size(), 5u);
    EXPECT_EQ(painter.pieces[0].what, "icon");
    EXPECT_EQ(painter.pieces[0].n, 65);
    EXPECT_EQ(painter.pieces[1].n, 72);
    EXPECT_EQ(painter.pieces[2].text, "+3");
    // The second entry starts at 100 + 40, and its level text is drawn at that same x.
    EXPECT_EQ(painter.pieces[2].x, 140.0f);
    EXPECT_EQ(painter.pieces[2].y, 47.0f);
    EXPECT_EQ(painter.pieces[3].what, "text5");
    EXPECT_EQ(painter.pieces[4].what, "pickup");
    EXPECT_EQ(painter.pieces[4].n, 0);
    EXPECT_EQ(painter.pieces[4].x, 180.0f);
    // Without the lazor add-on 35 is no longer kept.
    FreeHeldItems(list);
    // The app flags and appOrder stay as they were, so lazorPower alone decides whether 35 is
    // shown.
    robot().lazorPower = 0;
    Fill();
    EXPECT_EQ(Ids(), (std::vector<int>{34, 36}));
}

TEST_F(HeldItemsTest, NoWorldOrNoRobotGivesAnEmptyRow) {
    FillHeldItems(list, nullptr, &TenPerCharacter);
    EXPECT_EQ(list.mCount, 0);
    auto empty = test_world::MakeWorld({"...", "###"});
    // With a robot, 4 coins would give an entry, so the empty row shows that a missing robot rules
    // out the coins too.
    empty->coins = 4;
    FillHeldItems(list, empty.get(), &TenPerCharacter);
    EXPECT_EQ(list.mCount, 0);
}

TEST_F(HeldItemsTest, IconsPastTheSheetDrawNothingAndGrowNothing) {
    Bundle_Tiles tiles;
    Bundle_Tiles* saved = gBundle_Tiles;
    // The global points at a local object, so it has to be put back before the test returns. No
    // ASSERT stands in between that could leave early.
    gBundle_Tiles = &tiles;
    tiles.mTileSprites.GuaranteeSize(74, false);
    // Reads the size back instead of assuming 74, so the later check is about growth alone.
    const int before = tiles.mTileSprites.mSize;
    SheetHeldItemsPainter sheet;
    // 74 is the first index past the requested size, and -1 covers the other end.
    for (int n : {74, 99, 127, -1}) sheet.Icon(false, n, 10.0f, 10.0f);
    sheet.Icon(true, 0, 10.0f, 10.0f);  // no pickup tiles loaded
    EXPECT_EQ(tiles.mTileSprites.mSize, before);
    EXPECT_EQ(tiles.mPickupTiles.mSize, 0);
    gBundle_Tiles = saved;
}

}  // namespace
