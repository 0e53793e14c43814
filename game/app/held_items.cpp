/*
 * Turns what the robot holds into a row of icons with numbers. FillHeldItems writes heap records
 * into a list, HeldItemsStartX works out from their steps where the row begins, and DrawHeldItems
 * walks the same list, moving right by each record's step. FreeHeldItems must end the cycle, since
 * the list holds bare pointers. Icons and stack counts are fixed at fill time, while coin, gold
 * keycard and lazor numbers are read at each draw.
 */
#include "game/app/held_items.h"

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/in_game_menu.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/ink_colours.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/world/world.h"

namespace {

// The menu pages' inks: text over the outline, the coins in gold.
const Color kOutlineInk = InkColour(art::kOutline);
const Color kHeldItemsWhite = InkColour(art::kWhite);
const Color kHeldItemsGold = InkColour(art::kGold);

// The coin fraction: its left edge clear of the coin's disc, the collected
// number's baseline on the bar, the total's glyphs (14 high, one more for the
// outline) wholly under it.
constexpr float kCoinClear = 13.0f;
constexpr float kCollectedBaseline = 22.0f;
constexpr float kBarTop = 23.0f;
// 42 less 14 for the glyph and 1 for its outline is 27, just where the outline bar ends (23 plus
// its height of 4).
constexpr float kTotalBaseline = 42.0f;

// The cast is unchecked, so nothing but HeldItem records may be put in the list.
HeldItem* At(const PointerList<void*>& list, int i) { return static_cast<HeldItem*>(list.mItems[i]); }

bool HasId(const PointerList<void*>& list, int id) {
    for (int i = 0; i < list.mCount; ++i)
        if (At(list, i)->id == id) return true;
    return false;
}

// The list takes over the new record; FreeHeldItems deletes it.
void HeldItemsAppend(PointerList<void*>& list, int id, int count, float step) {
    HeldItem* item = new HeldItem;
    item->id = id;
    item->count = count;
    item->step = step;
    list.Add(item);
}

// The wider of the two coin numbers: the collected one when it is wider,
// else the total.
float CoinWidth(const String& collected, const String& total, const HeldTextWidth& width) {
    const float wc = width(collected);
    const float wt = width(total);
    return wc > wt ? wc : wt;
}

// Outline in font 8, then the face in font 5.
void Twice(HeldItemsPainter& p, const String& text, float x, float y, const Color& face) {
    p.Text(8, text, x, y, kOutlineInk);
    p.Text(5, text, x, y, face);
}

}  // namespace

void FillHeldItems(PointerList<void*>& list, World* world, const HeldTextWidth& width) {
    if (!world || !world->robot) return;
    const Robot& robot = *world->robot;
    // Icons follow the order of appOrder; a type that occurs there twice still gets one entry.
    for (int32_t type : robot.appOrder)
        if (robot.KeepsPowerup(type) && !HasId(list, type)) HeldItemsAppend(list, type, 1, 40.0f);
    // The first heart is not counted: a maxHealth of 3 stores 2, and a maxHealth of 2 stores 1,
    // which draws the icon without a number.
    if (robot.maxHealth > 1) HeldItemsAppend(list, kHeldHearts, robot.maxHealth - 1, 40.0f);
    if (robot.crystals != 0) HeldItemsAppend(list, kHeldCrystals, robot.crystals, 35.0f);
    if (robot.apps[kAppRedKey]) HeldItemsAppend(list, kHeldRedKey, 0, 20.0f);
    if (robot.apps[kAppGreenKey]) HeldItemsAppend(list, kHeldGreenKey, 0, 20.0f);
    if (robot.apps[kAppBlueKey]) HeldItemsAppend(list, kHeldBlueKey, 0, 20.0f);
    if (world->coins > 0) {
        const float w = CoinWidth(Sprintf("%d", world->coins), Sprintf("%d", world->coinsTotal), width);
        // The fraction's outline ends w + 18 right of the coin's centre (13 - 1 + w + 6), so this
        // step leaves 20 before the next icon's centre.
        float step = w + 38.0f;
        if (step < 40.0f) step = 40.0f;
        HeldItemsAppend(list, kHeldCoins, 0, step);
    }
}

// The end entries add half their step and the inner ones a whole step. Three entries of 40 give 20
// + 40 + 20 = 80, so on a page 480 wide the row starts at 240 - 40 = 200. An empty or single-entry
// row starts at the page's middle.
float HeldItemsStartX(const PointerList<void*>& list, float pageWidth) {
    const int n = list.mCount;
    float half = 0.0f;
    if (n >= 2) {
        float span = At(list, 0)->step / 2.0f;
        for (int i = 1; i < n - 1; ++i) span += At(list, i)->step;
        span += At(list, n - 1)->step / 2.0f;
        half = span / 2.0f;
    }
    return pageWidth / 2.0f - half;
}

// Deletes through the typed pointer before Clear, because the list itself knows only void
// pointers.
void FreeHeldItems(PointerList<void*>& list) {
    for (int i = 0; i < list.mCount; ++i) delete At(list, i);
    list.Clear();
}

void DrawHeldItems(const PointerList<void*>& list, float startX, const World* world, HeldItemsPainter& painter) {
    const Robot* robot = world ? world->robot : nullptr;
    const int32_t goldKeys = robot ? robot->goldKeys : 0;
    float x = startX;
    // Makes room for the gold keycard, which is no list entry: a lone icon of step 40 moves from
    // 240 to 220 and the keycard lands at 260.
    if (goldKeys != 0) x -= 20.0f;
    const int lazorType = Pickup::PowerupID(21);
    for (int i = 0; i < list.mCount; ++i) {
        const HeldItem& item = *At(list, i);
        int shown = item.id;
        // The remap comes before the tests below, which therefore see the sprite number: an entry
        // with id 35 takes the branch for 72.
        if (shown == 34) shown = 65;
        if (shown == 35) shown = 72;
        if (shown == lazorType)
            painter.Icon(true, 0, x, 25.0f);
        else
            painter.Icon(false, shown, x, 25.0f);
        if (shown == kHeldCoins) {
            const String collected = Sprintf("%d", world ? world->coins : 0);
            const String total = Sprintf("%d", world ? world->coinsTotal : 0);
            const float w = CoinWidth(collected, total, [&painter](const String& text) { return painter.Width(text); });
            const float left = x + kCoinClear;
            // The middle of the gold bar, which is w + 4 wide. With x at 100 and w at 16, left is
            // 113 and xc is 123.
            const float xc = left + (w + 4.0f) / 2.0f;
            // All outline pieces go down before the gold ones, so no outline can cover a gold
            // number or the bar.
            painter.Text(8, collected, xc, kCollectedBaseline, kOutlineInk);
            painter.Text(8, total, xc, kTotalBaseline, kOutlineInk);
            painter.Bar(left - 1.0f, kBarTop, w + 6.0f, 4.0f, kOutlineInk);
            painter.Text(5, collected, xc, kCollectedBaseline, kHeldItemsGold);
            painter.Text(5, total, xc, kTotalBaseline, kHeldItemsGold);
            painter.Bar(left, kBarTop + 1.0f, w + 4.0f, 2.0f, kHeldItemsGold);
        } else {
            if (shown == 72) Twice(painter, Sprintf("+%d", robot ? robot->lazorPower : 0), x, 47.0f, kHeldItemsWhite);
            // Keys are stored with 0 and single items with 1, so neither shows a number.
            if (item.count >= 2) {
                if (shown == kHeldHearts)
                    Twice(painter, Sprintf("%d", item.count), x + 12.0f, 40.0f, kHeldItemsWhite);
                else
                    Twice(painter, Sprintf("%d", item.count), x, 32.0f, kHeldItemsWhite);
            }
        }
        x += item.step;
    }
    // x now stands one step past the last entry, which is the keycard's place.
    if (goldKeys != 0) {
        painter.Icon(false, kGoldKeyTile, x, 25.0f);
        Twice(painter, Sprintf("%d", goldKeys), x, 32.0f, kHeldItemsGold);
    }
}

// ---- drawing with the sheets ----

void SheetHeldItemsPainter::Icon(bool pickupTile, int n, float x, float y) {
    if (!gBundle_Tiles) return;
    Array<Sprite>& sprites = pickupTile ? gBundle_Tiles->mPickupTiles : gBundle_Tiles->mTileSprites;
    // A number past the sheet draws nothing (the array is never grown here).
    if (n < 0 || n >= sprites.mSize) return;
    Graphics* g = CPU::G();
    // Full white, so that a colour left by earlier drawing does not tint the sprite.
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    sprites[n].Center(x, y);
}

void SheetHeldItemsPainter::Text(int font, const String& text, float x, float y, const Color& colour) {
    if (!gBundle_Play) return;
    Font& f = font == 8 ? gBundle_Play->mFont8 : gBundle_Play->mFont5;
    Graphics* g = CPU::G();
    if (g) g->SetColor(colour);
    // The justification belongs to the shared font, so it is put back for the font's other users.
    const int32_t saved = f.mJustify;
    f.mJustify = 0;
    f.Draw(StringUTF8(text), x, y);
    f.mJustify = saved;
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void SheetHeldItemsPainter::Bar(float x, float y, float w, float h, const Color& colour) {
    Graphics* g = CPU::G();
    if (!g) return;
    g->SetColor(colour);
    g->FillRect(x, y, w, h);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Must measure in the same font as the width function given to FillHeldItems, or the coin's
// reserved step would not fit the drawn fraction.
float SheetHeldItemsPainter::Width(const String& text) {
    return gBundle_Play ? gBundle_Play->mFont5.Width(StringUTF8(text)) : 0.0f;
}
