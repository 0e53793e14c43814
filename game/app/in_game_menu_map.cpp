// The level map of the in-game menu: the cells the robot has seen as
// coloured 11-unit squares with outlines, the markers, crates and the
// blinking robot over the dimmed level between two hint bands; scrolled by
// the pad stick or a finger drag, closed by a tap.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/in_game_menu.h"
#include "game/app/pad_navigation.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/ink_colours.h"
#include "game/entities/crate.h"
#include "game/entities/pickup.h"
#include "game/entities/player.h"
#include "game/entities/telepad.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

// Scrolls and draws the explored map around one shared value, mMapOffset, the distance in page
// units between the menu's centre and the robot's cell. Stick and finger input only change that
// offset; DrawMap reads it to place the grid and to work out which cells to visit. Terrain comes
// first, then markers and crates for physics 2 and up, or marks taken from the object list for
// lower physics, and the hint bands go on top. The touch methods share the three globals below and
// need the order start, moves, end, since the start resets the distance that tells a tap from a
// drag.
bool gScrolling = false;
// The length of the finger's path since the touch began, summed move by move, so it grows even
// when the finger comes back to where it started.
float gScrollAccum = 0.0f;
// The last touch position handled; each move is measured from here and then replaces it.
KespPoint gScrollSpot;

namespace {

// Side of a map cell in page units. The outline pieces, the telepad strips and the 5.5 tile
// centring are all laid out for this size and must change with it.
constexpr float kCell = 11.0f;
constexpr float kPageToWorld = 3.6666667f;  // 40 / 11
// The engine's single-precision pi, one ulp below the float nearest to pi.
constexpr float kInGameMenuMapEnginePi = std::bit_cast<float>(0x40490FDAu);

// One strip or corner of a cell's outline: the neighbour it faces and its rectangle inside the 11
// by 11 cell. The entry {1, 0, 7, 0, 4, 11} faces the right neighbour and covers x from 7 to 11
// over the full height.
struct Piece {
    int dx, dy;
    float x, y, w, h;
};
// The outline piece toward each neighbour, in the eight-direction order.
constexpr Piece kPieces[8] = {
    {-1, -1, 0, 0, 4, 4}, {0, -1, 0, 0, 11, 4}, {1, -1, 7, 0, 4, 4}, {-1, 0, 0, 0, 4, 11},
    {1, 0, 7, 0, 4, 11},  {-1, 1, 0, 7, 4, 4},  {0, 1, 0, 7, 11, 4}, {1, 1, 7, 7, 4, 4},
};

struct Rgb {
    float r, g, b;
};

// Full-strength colour for a map value. Callers apply the dimming themselves, to the alpha for the
// fill and to the colour for the outline. A value without its own case comes out green.
Rgb TerrainColour(int m) {
    switch (m) {
        case 2:
            return {1.0f, 0.0f, 0.0f};
        case 98:
            return {0.6f, 1.0f, 0.25f};
        case 32:
        case 37:
            return {1.0f, 0.8f, 0.0f};
        case 18:
            return {0.25f, 0.65f, 1.0f};
        case 14:
            return {1.0f, 0.75f, 0.25f};
        case 16:
            return {0.25f, 1.0f, 0.25f};
        case 59:
        case 60:
            return {1.0f, 0.0f, 1.0f};
        default:
            return {0.0f, 0.8f, 0.0f};
    }
}

// The four telepad strips by facing 0..3.
constexpr KespRect kPadStrips[4] = {
    KespRect(0, 9, 11, 2),
    KespRect(0, 0, 11, 2),
    KespRect(9, 0, 2, 11),
    KespRect(0, 0, 2, 11),
};

// A marker of the map: colour, whether it pulses, and its shape (a whole
// cell when strip is -1, else the telepad strip of that facing).
struct InGameMenuMapMark {
    Rgb colour;
    bool pulses;
    int strip;
};

// Physics 2 marker kinds 1..13 of the marks layer; false for the rest.
bool MarkOfKind(int kind, InGameMenuMapMark& out) {
    // Kinds 3 to 6 become strips 0 to 3, so kind 5 gives strip 2, the two-unit band along the
    // cell's right edge. When the answer is false, out is left untouched and must not be read.
    switch (kind) {
        case 1:
            out = {{1.0f, 0.5f, 0.0f}, true, -1};
            return true;
        case 2:
            out = {{0.5f, 0.5f, 0.5f}, false, -1};
            return true;
        case 3:
        case 4:
        case 5:
        case 6:
            out = {{0.5f, 1.0f, 0.5f}, false, kind - 3};
            return true;
        case 7:
            out = {{0.75f, 0.5f, 0.75f}, false, -1};
            return true;
        case 8:
            out = {{0.75f, 0.0f, 0.75f}, false, -1};
            return true;
        case 9:
            out = {{0.75f, 0.75f, 0.75f}, false, -1};
            return true;
        case 10:
            out = {{0.25f, 1.0f, 0.25f}, true, -1};
            return true;
        case 11:
            out = {{1.0f, 0.75f, 0.25f}, true, -1};
            return true;
        case 12:
            out = {{0.25f, 0.65f, 1.0f}, true, -1};
            return true;
        case 13:
            out = {{1.0f, 1.0f, 0.0f}, true, -1};
            return true;
        default:
            return false;
    }
}

// Types 7, 8 and 9 get the same colours as mark kinds 11, 10 and 12, and other types the yellow of
// kind 13, so both drawing paths agree on how a pickup looks.
Rgb PickupColour(int type) {
    switch (type) {
        case 7:
            return {1.0f, 0.75f, 0.25f};
        case 8:
            return {0.25f, 1.0f, 0.25f};
        case 9:
            return {0.25f, 0.65f, 1.0f};
        default:
            return {1.0f, 1.0f, 0.0f};
    }
}

// Sprite k - 1 of the tile sheet's map tiles, or null past its end (the
// sheet's array is never grown from here).
Sprite* MapTile(int k) {
    // k counts from 1, so k = 1 is the first tile and 0 means no tile. The caller must accept
    // null, also when the sheet is not loaded.
    if (!gBundle_Tiles || k < 1) return nullptr;
    Array<Sprite>& tiles = gBundle_Tiles->mMapTiles;
    if (k - 1 >= tiles.mSize) return nullptr;
    return &tiles.mData[k - 1];
}

// The colour, set only when it changes: with render-white on every colour
// change ends the batch.
class Painter {
public:
    explicit Painter(Graphics& g) : mG(g) {}
    // The first call always reaches Graphics because the remembered colour starts out invalid. A
    // colour set directly on Graphics is not noticed here, so mixing the two could make a needed
    // change be skipped; DrawMap sets colours directly only before its first and after its last
    // use of the painter.
    void Colour(float r, float gr, float b, float a) {
        if (mValid && r == mR && gr == mGr && b == mB && a == mA) return;
        mG.SetColor(r, gr, b, a);
        mR = r;
        mGr = gr;
        mB = b;
        mA = a;
        mValid = true;
    }
    void Forget() { mValid = false; }
    // Assumes render-white is off when the painter is made. Code that turns it on has to turn it
    // off again before the painter goes away, or the next painter starts with the wrong idea of
    // the state.
    void White(bool on) {
        if (on == mWhite) return;
        mG.RenderWhite(on);
        mWhite = on;
    }
    Graphics& G() { return mG; }

private:
    Graphics& mG;
    bool mValid = false;
    bool mWhite = false;
    float mR = 0.0f, mGr = 0.0f, mB = 0.0f, mA = 0.0f;
};

// Both fonts at one place, centred: font 8 in the outline ink, then font 5 in
// white, as the menu's labels; each font's justification is restored.
void DrawHint(Graphics& g, const String& text, float x, float y) {
    // The outline font has to come first, since the white caption is drawn over it at the same
    // place.
    const int roles[2] = {GameServices::kCaptionOutlineFont, GameServices::kCaptionFont};
    for (int i = 0; i < 2; ++i) {
        Font* font = Services().PlayFont(roles[i]);
        if (!font) continue;
        g.SetColor(InkColour(i == 0 ? art::kOutline : art::kWhite));
        const int32_t saved = font->mJustify;
        font->mJustify = 0;
        font->Draw(text, x, y);
        font->mJustify = saved;
    }
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

int64_t Trunc(float v) {
    // The negated test also catches NaN, which fails both comparisons. Converting NaN, an infinity
    // or a value beyond the 64-bit range to an integer is undefined, so those give 0; the bounds
    // stay just inside that range.
    if (!(v > -9.0e18f && v < 9.0e18f)) return 0;
    return static_cast<int64_t>(v);
}

}  // namespace

void InGameMenu::ScrollMapWithStick() { ScrollMapWith(PadUIStick()); }

// Moves the offset against the stick, so pushing right slides the map left and shows what lies to
// the right. The clamp at the end runs even with the stick at rest, which also pulls back an
// offset that a finger drag, having no clamp of its own, left out of range.
void InGameMenu::ScrollMapWith(KespPoint stick) {
    if (stick.x * stick.x + stick.y * stick.y > 0.0f)
        mStickHeld = std::min(mStickHeld, 119) + 1;
    else
        mStickHeld = 0;
    const float speed = static_cast<float>(mStickHeld) * 0.08f + 4.0f;
    mMapOffset.x -= stick.x * speed;
    mMapOffset.y -= stick.y * speed;
    World* world = gWorld;
    const Player* robot = world ? world->RobotPlayer() : nullptr;
    // Without a robot there is no cell to measure the limits from, so the offset stays moved but
    // unclamped.
    if (!robot) return;
    const IPoint rc = World::WorldToGrid(robot->position);
    // The limits keep the menu's centre on the grid. With the robot in column 5 of a grid 20 wide,
    // the offset runs from -165, where the grid's right edge meets the centre, to 55, where its
    // left edge does. The 64-bit step keeps the subtraction and the product from overflowing.
    const float left = static_cast<float>((int64_t{rc.x} - world->gridWidth) * 11);
    const float right = static_cast<float>(int64_t{rc.x} * 11);
    const float top = static_cast<float>((int64_t{rc.y} - world->gridHeight) * 11);
    const float bottom = static_cast<float>(int64_t{rc.y} * 11);
    mMapOffset.x = std::max(left, std::min(right, mMapOffset.x));
    mMapOffset.y = std::max(top, std::min(bottom, mMapOffset.y));
}

void InGameMenu::MapTouchStart(int x, int y) {
    gScrollAccum = 0.0f;
    gScrollSpot = KespPoint(static_cast<float>(x), static_cast<float>(y));
    gScrolling = true;
}

void InGameMenu::MapTouchMove(int x, int y) {
    // A move that arrives before any touch start has no valid last position to measure from.
    if (!gScrolling) return;
    const KespPoint d(static_cast<float>(x) - gScrollSpot.x, static_cast<float>(y) - gScrollSpot.y);
    gScrollAccum += std::sqrt(d.x * d.x + d.y * d.y);
    mMapOffset.x += d.x;
    mMapOffset.y += d.y;
    gScrollSpot = KespPoint(static_cast<float>(x), static_cast<float>(y));
}

void InGameMenu::MapTouchEnd(int, int) {
    // Under 10 units of travel counts as a tap. The path is what matters, not the distance between
    // the ends: 6 units out and 6 back make 12, which is a drag and leaves the map open.
    if (gScrollAccum < 10.0f) {
        PlaySound("sounds://select", 1.0f, 1.0f);
        // A tap leaves map mode and closes the menu in the same go, with a negative fade step and
        // the resume action, so it leads back to the level and not to the pause page.
        mMapMode = false;
        mFadeStep = -1.0f;
        mCloseAction = kResume;
        return;
    }
    gScrolling = false;
}

void InGameMenu::DrawMap() {
    World* world = gWorld;
    Graphics* graphics = CPU::G();
    if (!world || !graphics) return;
    const Player* robot = world->RobotPlayer();
    if (!robot) return;
    Graphics& g = *graphics;
    Painter paint(g);

    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    Services().PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const float viewWidth = static_cast<float>(pageWidth) - marginX;
    // Blinking and pulsing are timed by the update count, so drawing the map more or less often
    // does not change their pace.
    const int u = Host().AppUpdateCount();
    const int W = world->gridWidth;
    const int H = world->gridHeight;
    const bool physics2 = world->physics >= 2;

    // Fills batch with the sprites when the play page is bound.
    if (gBundle_Play) {
        // The page index is negative when the sprite has no texture, and then whatever is bound
        // stays bound.
        const int page = SpriteTexture(gBundle_Play->mFillSprite);
        if (page >= 0) g.SetTexture(page);
    }

    // 1. Dimming.
    g.SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    g.FillRect(0.0f, 0.0f, static_cast<float>(pageWidth), static_cast<float>(pageHeight));
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    // 2. The robot's cell at the menu's centre plus the offset.
    g.PushTranslate();
    g.Translate(w * 0.5f + mMapOffset.x, h * 0.5f + mMapOffset.y);

    // 3. The visible range.
    const IPoint rcell = World::WorldToGrid(robot->position);
    // The world position under the menu's centre. The sign is reversed because sliding the map
    // right uncovers what is on the left: an offset of 30 page units moves the view 110 world
    // units to the left.
    const KespPoint view(robot->position.x - mMapOffset.x * kPageToWorld,
                         robot->position.y - mMapOffset.y * kPageToWorld);
    const IPoint vcell = World::WorldToGrid(view);
    // Column range with a margin of two cells for partly visible ones. With a view width of 480
    // and the centre in column 30, c0 is 30 - 21 = 9, the first column 7 and the end, not
    // included, 9 + 43 + 2 = 54, or the grid width if that is less.
    const int64_t c0 = int64_t{vcell.x} - Trunc(viewWidth * 0.5f / kCell);
    const int64_t firstColumn = c0 >= 3 ? c0 - 2 : 0;
    const int64_t endColumn = std::min<int64_t>(c0 + Trunc(viewWidth / kCell) + 2, W);
    // Fourteen rows either side of the centre row, 29 in all, make 319 units, about the height of
    // the page down to the end of the lower band.
    const int64_t firstRow = vcell.y >= 15 ? int64_t{vcell.y} - 14 : 0;
    const int64_t endRow = std::min<int64_t>(int64_t{vcell.y} + 15, H);

    // 4. Cell (c, r) at (c x 11, r x 11).
    g.Translate(static_cast<float>(-int64_t{rcell.x} * 11), static_cast<float>(-int64_t{rcell.y} * 11));

    // Serves for rows as well as columns, since cells are square.
    auto cellX = [](int64_t c) { return static_cast<float>(c * 11); };
    // Cells outside the map window are dimmed to 0.45 of their strength. Terrain uses this only
    // from physics 2 up; below that it is always at full strength.
    auto windowQ = [&](int c, int r) { return world->InMapWindow(c, r) ? 1.0f : 0.45f; };

    // 5. Terrain.
    const bool markers = world->tubeMarks != nullptr;
    for (int64_t r64 = firstRow; r64 < endRow; ++r64) {
        for (int64_t c64 = firstColumn; c64 < endColumn; ++c64) {
            const int c = static_cast<int>(c64);
            const int r = static_cast<int>(r64);
            const uint8_t* mp = world->GetMapPtr(c, r);
            if (!mp) continue;
            const int m = *mp;
            if (m == 0 || m == 63 || m == 99 || m >= 128) continue;
            const float q = physics2 ? windowQ(c, r) : 1.0f;
            const Rgb colour = TerrainColour(m);
            const float px = cellX(c), py = cellX(r);
            // Dimming lowers the alpha of the fill but darkens the colour of the outline, which
            // stays opaque. For value 2 outside the window that is a fill at alpha 0.225 and an
            // outline with red 0.45. Being opaque, outline pieces that overlap at the corners
            // leave no visible seams.
            paint.Colour(colour.r, colour.g, colour.b, q * 0.5f);
            g.FillRect(px, py, kCell, kCell);
            paint.Colour(colour.r * q, colour.g * q, colour.b * q, 1.0f);
            for (const Piece& piece : kPieces) {
                const uint8_t* n = world->GetMapPtr(c + piece.dx, r + piece.dy);
                // Neighbours of equal value run together without a line, while the grid's edge
                // gets one because there is no neighbour there. The values are compared, not the
                // colours, so 32 beside 37 shows a line though both are the same yellow.
                if (!n || *n != m) g.FillRect(px + piece.x, py + piece.y, piece.w, piece.h);
            }
            if (!physics2 && markers) {
                // Row by row index, column plus row times grid width. The same layout holds for
                // objectMarks and mCrateFlags.
                const int k = world->tubeMarks[static_cast<size_t>(c) + static_cast<size_t>(r) * W];
                if (k >= 1 && k <= 63) {
                    if (Sprite* tile = MapTile(k)) {
                        paint.White(true);
                        paint.Colour(0.5f, 1.0f, 0.5f, q);
                        tile->DrawScaled(px + 5.5f, py + 5.5f, 0.25f);
                        // Switched off straight away, because the next cell's fill follows in this
                        // same loop.
                        paint.White(false);
                    }
                }
            }
        }
    }

    if (physics2) {
        // 6.1 Markers of the marks layer.
        const size_t count = static_cast<size_t>(W) * static_cast<size_t>(H);
        // The marks are read below by plain index with no further bounds check, so a layer whose
        // size does not match the grid is left out altogether.
        if (W > 0 && H > 0 && world->objectMarks.size() == count) {
            const uint8_t* marks = world->objectMarks.data();
            // Markers only on seen cells: an unseen map shows none.
            const uint8_t* mapMemory = world->GetMapPtr(0, 0);
            if (markers && mapMemory) {
                for (int64_t r64 = firstRow; r64 < endRow; ++r64) {
                    for (int64_t c64 = firstColumn; c64 < endColumn; ++c64) {
                        const size_t index = static_cast<size_t>(c64) + static_cast<size_t>(r64) * W;
                        // The top bit of a mark lets the tube tile show and the low seven bits
                        // hold the marker kind. A mark of 0x83 therefore shows its tile here and,
                        // in the next pass, the strip for kind 3.
                        if (!(marks[index] & 0x80) || mapMemory[index] == 0) continue;
                        const int k = world->tubeMarks[index];
                        if (k < 1 || k > 63) continue;
                        Sprite* tile = MapTile(k);
                        if (!tile) continue;
                        const int c = static_cast<int>(c64);
                        const int r = static_cast<int>(r64);
                        // Stays on through the whole pass, unlike in the terrain loop, since
                        // nothing but tiles is drawn here.
                        paint.White(true);
                        paint.Colour(0.5f, 1.0f, 0.5f, windowQ(c, r));
                        tile->DrawScaled(cellX(c) + 5.5f, cellX(r) + 5.5f, 0.25f);
                    }
                }
                paint.White(false);
                paint.Colour(1.0f, 1.0f, 1.0f, 1.0f);
            }
            // The absolute sine of 3 degrees per update: 0 at update 0, 1 at update 30, back to 0
            // at 60, and so on.
            const float pulse = std::fabs(cr_sinf(kInGameMenuMapEnginePi * (static_cast<float>(u) * 3.0f) / 180.0f));
            for (int64_t r64 = firstRow; r64 < endRow; ++r64) {
                for (int64_t c64 = firstColumn; c64 < endColumn; ++c64) {
                    const int c = static_cast<int>(c64);
                    const int r = static_cast<int>(r64);
                    const uint8_t* mp = world->GetMapPtr(c, r);
                    if (!mp || *mp == 0) continue;
                    InGameMenuMapMark mark;
                    const size_t index = static_cast<size_t>(c64) + static_cast<size_t>(r64) * W;
                    if (!MarkOfKind(marks[index] & 0x7F, mark)) continue;
                    const float a = windowQ(c, r);
                    paint.Colour(mark.colour.r, mark.colour.g, mark.colour.b, mark.pulses ? a * pulse : a);
                    const float px = cellX(c), py = cellX(r);
                    if (mark.strip < 0) {
                        g.FillRect(px, py, kCell, kCell);
                    } else {
                        const KespRect& s = kPadStrips[mark.strip];
                        g.FillRect(px + s.x, py + s.y, s.w, s.h);
                    }
                }
            }
        }

        // 6.2 Crates: a flag per cell holding a live crate.
        if (!world->crates.empty() && W > 0 && H > 0 && count <= static_cast<size_t>(INT32_MAX)) {
            mCrateFlags.GuaranteeSize(static_cast<int>(count), false);
            uint8_t* flags = mCrateFlags.mData;
            // The array keeps its contents between frames, so without clearing it a crate that
            // moved or was killed would leave its old cell marked.
            std::memset(flags, 0, count);
            for (Crate* crate : world->crates) {
                if (!crate || crate->IsKilled()) continue;
                const IPoint cell = World::WorldToGrid(crate->position);
                // Guards the write below against a crate whose position lies off the grid.
                if (!world->InGrid(cell.x, cell.y)) continue;
                // Several crates in one cell set the same flag and are drawn as one.
                flags[static_cast<size_t>(cell.x) + static_cast<size_t>(cell.y) * W] = 1;
            }
            auto flagged = [&](int64_t c, int64_t r) {
                // Off-grid cells count as empty, so a crate at the border still gets its outline
                // on that side. Whether a cell has been seen plays no part here: an unseen crate
                // is not drawn itself but still removes the line between it and a seen neighbour.
                return c >= 0 && r >= 0 && c < W && r < H && flags[static_cast<size_t>(c) + static_cast<size_t>(r) * W];
            };
            for (int64_t r64 = firstRow; r64 < endRow; ++r64) {
                for (int64_t c64 = firstColumn; c64 < endColumn; ++c64) {
                    if (!flagged(c64, r64)) continue;
                    const int c = static_cast<int>(c64);
                    const int r = static_cast<int>(r64);
                    const uint8_t* mp = world->GetMapPtr(c, r);
                    if (!mp || *mp == 0) continue;
                    const float q = windowQ(c, r);
                    const float px = cellX(c), py = cellX(r);
                    paint.Colour(0.0f, 0.8f, 0.0f, q * 0.5f);
                    g.FillRect(px, py, kCell, kCell);
                    paint.Colour(0.0f, 0.8f * q, 0.0f, 1.0f);
                    for (const Piece& piece : kPieces)
                        if (!flagged(c64 + piece.dx, r64 + piece.dy))
                            g.FillRect(px + piece.x, py + piece.y, piece.w, piece.h);
                }
            }
        }

        // 6.3 The robot, blinking.
        paint.Colour(1.0f, 1.0f, 1.0f, (u / 3) % 2 == 0 ? 0.0f : 1.0f);
        g.FillRect(cellX(rcell.x), cellX(rcell.y), kCell, kCell);
    } else {
        // 7. The objects' marks, in list order.
        const float pulse = std::fabs(cr_sinf(kInGameMenuMapEnginePi * (static_cast<float>(u) * 3.0f) / 180.0f));
        // List order decides what shows when objects share a cell, as later ones are painted over
        // earlier ones.
        for (int i = 0; i < world->objects.mCount; ++i) {
            const Player* object = static_cast<const Player*>(world->objects[i]);
            if (!object) continue;
            const IPoint cell = World::WorldToGrid(object->position);
            const uint8_t* mp = world->GetMapPtr(cell.x, cell.y);
            if (!mp || *mp == 0) continue;
            Rgb colour{0.0f, 0.0f, 0.0f};
            float alpha = 1.0f;
            int strip = -1;
            switch (object->kind) {
                case kKindRobot:
                    colour = {1.0f, 1.0f, 1.0f};
                    alpha = (u / 3) % 2 == 0 ? 0.0f : 1.0f;
                    break;
                case kKindNubbo:
                    colour = {1.0f, 0.5f, 0.0f};
                    alpha = pulse;
                    break;
                case kKindPickup: {
                    const Pickup* pickup = dynamic_cast<const Pickup*>(object);
                    // An object of this kind that is not a Pickup falls back to type 0 and so to
                    // yellow.
                    colour = PickupColour(pickup ? pickup->type : 0);
                    alpha = pulse;
                    break;
                }
                case kKindComputron:
                case kKindTelematic:
                    colour = {0.5f, 0.5f, 0.5f};
                    break;
                case kKindComputer:
                    colour = {0.75f, 0.75f, 0.75f};
                    break;
                case kKindTelematicSlot:
                    colour = {0.75f, 0.5f, 0.75f};
                    break;
                case kKindTelepad: {
                    const Telepad* pad = dynamic_cast<const Telepad*>(object);
                    // The facing indexes kPadStrips, which has four entries, so a pad facing any
                    // other way is passed over.
                    if (!pad || pad->facing < 0 || pad->facing > 3) continue;
                    colour = {0.5f, 1.0f, 0.5f};
                    strip = pad->facing;
                    break;
                }
                case kKindLever:
                case kKindRadio:
                    colour = {0.75f, 0.0f, 0.75f};
                    break;
                default:
                    // Goes on to the next object, not just out of the switch, so kinds without a
                    // mark draw nothing.
                    continue;
            }
            paint.Colour(colour.r, colour.g, colour.b, alpha);
            const float px = cellX(cell.x), py = cellX(cell.y);
            if (strip < 0) {
                g.FillRect(px, py, kCell, kCell);
            } else {
                const KespRect& s = kPadStrips[strip];
                g.FillRect(px + s.x, py + s.y, s.w, s.h);
            }
        }
    }

    // 8.
    g.PopTranslate();

    // 9. Bands.
    g.SetColor(0.0f, 0.3f, 0.0f, 1.0f);
    // Each band is 30 units deep with a 2-unit line on its inner side, leaving y from 32 to 288
    // for the map. They are drawn after the map so that they cover the rows reaching under them.
    g.FillRect(0.0f, 0.0f, viewWidth, 30.0f);
    g.FillRect(0.0f, 290.0f, viewWidth, 30.0f);
    g.SetColor(0.0f, 0.8f, 0.0f, 1.0f);
    g.FillRect(0.0f, 30.0f, viewWidth, 2.0f);
    g.FillRect(0.0f, 288.0f, viewWidth, 2.0f);
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    // 10. Hints, in the words of the player's input: the pad's, the touch
    // controls', the pointer's when it moved the menu last, else the keys'.
    thread_local const String kMove[4] = {String("STICK TO MOVE MAP"), String("SWIPE TO MOVE MAP"),
                                          String("DRAG TO MOVE MAP"), String("ARROWS TO MOVE MAP")};
    thread_local const String kResume[4] = {String("CIRCLE TO RESUME GAME"), String("TAP TO RESUME GAME"),
                                            String("CLICK TO RESUME GAME"), String("ENTER TO RESUME GAME")};
    // Index into both hint arrays, whose entries must keep the same order. The first match wins,
    // so an active pad takes precedence over touch controls, and those over the pointer.
    const int input = PadUIActive() ? 0 : AppLink::TouchControls() ? 1 : mPointerLast ? 2 : 3;
    DrawHint(g, kMove[input], w * 0.5f, 20.0f);
    DrawHint(g, kResume[input], w * 0.5f, 313.0f);
}
