#pragma once
// The row of held items along the top of the pause menu: what the robot
// keeps, extra hearts, crystals, keycards, coins and gold keycards. Filled
// once when the menu opens; drawn every frame through a painter so the
// layout can be checked without a screen.

#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"

class World;
struct HeldItem;

// Special ids of the row.
inline constexpr int kHeldHearts = 42;
inline constexpr int kHeldCrystals = 28;
inline constexpr int kHeldRedKey = 11;
inline constexpr int kHeldGreenKey = 12;
inline constexpr int kHeldBlueKey = 13;
inline constexpr int kHeldCoins = 57;
// The gold keycard's tile sprite.
inline constexpr int kGoldKeyTile = 50;

// Measures a text in the row's white font.
using HeldTextWidth = std::function<float(const String&)>;

// Appends the entries of the world's robot (nothing without a World or a
// robot) as heap HeldItem records.
void FillHeldItems(PointerList<void*>& list, World* world, const HeldTextWidth& width);
// Page x of the first entry's centre for a page width: the row's icon
// centres are centred on the page.
float HeldItemsStartX(const PointerList<void*>& list, float pageWidth);
// Deletes every entry and empties the list.
void FreeHeldItems(PointerList<void*>& list);

// Where the row's pieces go.
class HeldItemsPainter {
public:
    virtual ~HeldItemsPainter() = default;
    // The first "pickup tiles" sprite (pickupTile) or "tile sprites" sprite
    // n, centred on (x, y); nothing for a sprite the sheet does not have.
    virtual void Icon(bool pickupTile, int n, float x, float y) = 0;
    // Centred text in play font 8 (outline) or 5 (face), in a colour.
    virtual void Text(int font, const String& text, float x, float y, const Color& colour) = 0;
    virtual void Bar(float x, float y, float w, float h, const Color& colour) = 0;
    // The width of a text in font 5.
    virtual float Width(const String& text) = 0;
};

// Draws the row starting at startX (less 20 with gold keycards); the coin,
// gold keycard and lazor numbers are read from the world now.
void DrawHeldItems(const PointerList<void*>& list, float startX, const World* world, HeldItemsPainter& painter);

// The painter that draws with the play and tile sheets.
class SheetHeldItemsPainter : public HeldItemsPainter {
public:
    void Icon(bool pickupTile, int n, float x, float y) override;
    void Text(int font, const String& text, float x, float y, const Color& colour) override;
    void Bar(float x, float y, float w, float h, const Color& colour) override;
    float Width(const String& text) override;
};
