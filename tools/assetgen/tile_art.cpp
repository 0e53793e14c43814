// The tile sheet's pictures: cells 40 x 40 by tile code, ten materials of
// 47 joined shapes, pickup tiles, tube pieces and the backdrop.
#include <algorithm>
#include <string>

#include "tools/assetgen/art_kit.h"
#include "tools/assetgen/sheet_art.h"

namespace art {
namespace {
// Short names such as kCell, Done and Face stand in other sources of the
// tool's unity batches too.
namespace tile_art {

// Draws the pictures of the tile sheet from code, each on a small canvas whose finished pixels are
// handed back as a sprite. TilesArt is the way in: a member number picks a family of pictures and
// an element number picks one within it. Joined material tiles get a repeating pattern first, then
// an edge pass that paints over it along the open sides. ShapeOfJoins answers the reverse
// question, which shape fits a set of neighbours, by searching the same table the drawing reads,
// so the two cannot drift apart. Nothing is kept between calls.
constexpr int kCell = 40;

SpriteArt Done(const Canvas& c) {
    SpriteArt a;
    a.picture = c.ToPicture();
    return a;
}

// A material: base, light and dark inks, a surface pattern and how its open
// sides look. Every pattern repeats every 40 pixels both ways, so joined
// cells continue it without a seam.
enum class Edge { kSolid, kGrass, kLiquid, kBack };

struct Material {
    // The middle ink of three that must lie side by side in the palette: the drawing code takes
    // middle - 1 as the dark one and middle + 1 as the light one.
    uint8_t middle;
    // Value 4 has no case of its own in Pattern; it is drawn by the default branch, as would be a
    // number outside this list.
    int pattern;  // 0 bricks, 1 plates, 2 liquid, 3 rows, 4 hooks, 5 truss, 6 ice
    Edge edge;
};

// Paint styles 1 to 10: stone bricks, earth under grass, mossy bricks, steel
// plates, green goo, violet goo, a dim girder truss for the background,
// sandstone, ice and velcro.
constexpr Material kMaterials[10] = {
    {kStone, 0, Edge::kSolid}, {kEarth, 3, Edge::kGrass},   {kMoss, 0, Edge::kSolid}, {kSteel, 1, Edge::kSolid},
    {kGoo, 2, Edge::kLiquid},  {kViolet, 2, Edge::kLiquid}, {kSlate, 5, Edge::kBack}, {kOrange, 3, Edge::kSolid},
    {kCyan, 6, Edge::kSolid},  {kRed, 4, Edge::kSolid},
};

// The surface pattern of a material over the cell's inside.
void Pattern(Canvas& c, const Material& m) {
    const uint8_t dark = static_cast<uint8_t>(m.middle - 1);
    const uint8_t light = static_cast<uint8_t>(m.middle + 1);
    c.Rect(0, 0, kCell, kCell, m.middle);
    switch (m.pattern) {
        case 0:  // bricks: mortar lines every 10 rows, joints offset by row
            for (int row = 0; row < 4; ++row) {
                c.Rect(0, row * 10 + 9, kCell, row * 10 + 10, dark);
                c.Rect(0, row * 10, kCell, row * 10 + 1, light);
                const int off = row % 2 == 0 ? 10 : 0;
                // Joints stand at x 10 and 30 in rows 0 and 2, and at 0 and 20 in rows 1 and 3.
                // Four rows, an even count, keep the stagger going into the cell below. The joint
                // is drawn after the light line and so cuts through it.
                for (int x = off; x < kCell; x += 20) c.Rect(x, row * 10, x + 1, row * 10 + 9, dark);
            }
            break;
        case 1:  // plates with rivets
            c.Rect(0, 19, kCell, 21, dark);
            c.Rect(19, 0, 21, kCell, dark);
            for (int y : {5, 25})
                for (int x : {5, 33}) {
                    c.Rect(x, y, x + 2, y + 2, light);
                    c.Rect(x + 1, y + 1, x + 2, y + 2, dark);
                }
            break;
        case 2:  // liquid: two wave bands and a few bubbles
            for (int x = 0; x < kCell; ++x) {
                // Steps of 5 pixels alternate between 0 and 1. Eight steps fit in a cell, so it
                // ends on 1 and its neighbour starts on 0, which keeps the wave unbroken. The
                // lower band subtracts the step and so moves against the upper one.
                const int wave = (x / 5) % 2;
                c.Set(x, 12 + wave, light);
                c.Set(x, 28 - wave, dark);
            }
            c.Fill(light, Disc(2 * 10 + 1, 2 * 20 + 1, 4));
            c.Fill(light, Disc(2 * 28 + 1, 2 * 6 + 1, 3));
            break;
        case 3:  // strata with pebbles
            for (int y = 6; y < kCell; y += 13) c.Rect(0, y, kCell, y + 2, dark);
            // One light line right under each dark band, shifted by y % 7 so that they do not
            // stack: y = 8, 21 and 34 start at x = 5, 4 and 10.
            for (int y = 8; y < kCell; y += 13) c.Rect(4 + y % 7, y, 16 + y % 7, y + 1, light);
            for (int k = 0; k < 3; ++k)
                c.Rect(26 + k * 3 - k * k * 4, 14 + k * 9, 29 + k * 3 - k * k * 4, 16 + k * 9, light);
            break;
        case 5:  // a truss: crossed braces between two chords
            for (int i = 0; i < kCell; ++i) {
                c.Set(i, i, dark);
                c.Set(kCell - 1 - i, i, dark);
            }
            c.Rect(0, 0, kCell, 2, light);
            c.Rect(0, 2, kCell, 3, dark);
            c.Rect(0, 20, kCell, 21, dark);
            break;
        case 6:  // ice: long shine streaks across the blocks
            for (int i = 0; i < kCell; ++i) {
                // The streak drops two rows per column and wraps at the cell's height, so it is
                // back at row 10 after 20 columns and again after 40, where the next cell picks it
                // up. The second pixel, one row further down, fills the row that the slope skips.
                c.Set(i, (i * 2 + 10) % kCell, light);
                c.Set(i, (i * 2 + 11) % kCell, light);
            }
            c.Rect(0, 30, kCell, 31, dark);
            break;
        default:  // hooks: short diagonal strokes in rows
            for (int y = 4; y < kCell; y += 8)
                for (int x = (y / 8) % 2 * 4 + 2; x < kCell - 3; x += 8) {
                    c.Line(x, y + 3, x + 3, y, light);
                    c.Set(x + 3, y + 1, dark);
                }
            break;
    }
}

// Neighbour flags of a shape: edges N E S W and corners NE SE SW NW.
struct Joins {
    bool n, e, s, w, ne, se, sw, nw;
};

// Looks up which neighbours a shape joins. The shape must be 0 to 46, as it indexes the table
// directly.
Joins JoinsOfShape(int shape) {
    struct Row {
        const char* edges;
        const char* corners;
    };
    // The row's position is the shape number, so reordering rows changes which picture each number
    // means, here and in ShapeOfJoins. Corner letters are a for NE, b for SE, c for SW and d for
    // NW, and a corner is listed only where both of its edges are. Row 43 joins everything, row 44
    // nothing; row 16, "NES" with "a", joins north, east and south and has the north-east corner
    // filled.
    static const Row kShapes[47] = {
        {"N", ""},       {"E", ""},        {"S", ""},      {"W", ""},       {"NE", ""},      {"ES", ""},
        {"SW", ""},      {"NW", ""},       {"NE", "a"},    {"ES", "b"},     {"SW", "c"},     {"NW", "d"},
        {"NES", ""},     {"ESW", ""},      {"NSW", ""},    {"NEW", ""},     {"NES", "a"},    {"NES", "b"},
        {"NES", "ab"},   {"ESW", "b"},     {"ESW", "c"},   {"ESW", "bc"},   {"NSW", "c"},    {"NSW", "d"},
        {"NSW", "cd"},   {"NEW", "a"},     {"NEW", "d"},   {"NEW", "ad"},   {"NESW", ""},    {"NESW", "a"},
        {"NESW", "b"},   {"NESW", "c"},    {"NESW", "d"},  {"NESW", "ab"},  {"NESW", "bc"},  {"NESW", "cd"},
        {"NESW", "ad"},  {"NESW", "ac"},   {"NESW", "bd"}, {"NESW", "abc"}, {"NESW", "abd"}, {"NESW", "acd"},
        {"NESW", "bcd"}, {"NESW", "abcd"}, {"", ""},       {"NS", ""},      {"EW", ""},
    };
    const std::string edges = kShapes[shape].edges, corners = kShapes[shape].corners;
    auto has = [](const std::string& s, char c) { return s.find(c) != std::string::npos; };
    return {has(edges, 'N'),   has(edges, 'E'),   has(edges, 'S'),   has(edges, 'W'),
            has(corners, 'a'), has(corners, 'b'), has(corners, 'c'), has(corners, 'd')};
}

// The side of a painted region a pixel lies nearest to.
enum class Face { kNone, kN, kE, kS, kW };

// One joined piece of a material. Each pixel takes its distance to the open
// cells around it (edges; inner corners whose two edges join but whose
// diagonal neighbour is open), measured so that two cells see the same open
// cells near their common side: the outline and bevels therefore run on
// across joined cells, and meet at inner corners in a mitre.
SpriteArt JoinedTile(int set, int shape) {
    const Material& m = kMaterials[set];
    const uint8_t dark = static_cast<uint8_t>(m.middle - 1);
    const uint8_t light = static_cast<uint8_t>(m.middle + 1);
    Canvas c(kCell, kCell);
    Pattern(c, m);
    const Joins j = JoinsOfShape(shape);
    constexpr int kLast = kCell - 1;
    for (int py = 0; py < kCell; ++py)
        for (int px = 0; px < kCell; ++px) {
            // Starts above the largest possible distance, 39, so the first open side considered is
            // always taken.
            int d = kCell;
            Face face = Face::kNone;
            auto consider = [&](int distance, Face f) {
                // Strictly smaller, so on a tie the side considered first stays. The calls below
                // run N, W, S, E, which gives the diagonal between a lit and a dark side to the
                // lit one, and the diagonal between north and west to north, where grass grows its
                // blades.
                if (distance < d) {
                    d = distance;
                    face = f;
                }
            };
            if (!j.n) consider(py, Face::kN);
            if (!j.w) consider(px, Face::kW);
            if (!j.s) consider(kLast - py, Face::kS);
            if (!j.e) consider(kLast - px, Face::kE);
            // Inner corners: the face of the side whose distance is larger; on the
            // mitre itself the upright side's.
            if (j.n && j.e && !j.ne) consider(std::max(py, kLast - px), py > kLast - px ? Face::kN : Face::kE);
            // The larger of the two offsets is the distance to the open diagonal cell, counted in
            // square rings. Along row 0 this gives px and the west face, just what the cell above
            // sees beside its own open west side, so the bevel carries over. Pixel (2, 3) gets
            // distance 3 and the north face, as 3 > 2; pixel (3, 3) lies on the mitre and goes to
            // west.
            if (j.n && j.w && !j.nw) consider(std::max(py, px), py > px ? Face::kN : Face::kW);
            if (j.s && j.e && !j.se)
                consider(std::max(kLast - py, kLast - px), kLast - py > kLast - px ? Face::kS : Face::kE);
            if (j.s && j.w && !j.sw) consider(std::max(kLast - py, px), kLast - py > px ? Face::kS : Face::kW);
            // Nothing around the cell is open, which happens for shape 43 alone: the bare pattern
            // stays.
            if (face == Face::kNone) continue;
            // Light falls from the upper left, so north and west faces get the light ink and the
            // other two the dark one.
            const bool lit = face == Face::kN || face == Face::kW;
            switch (m.edge) {
                case Edge::kSolid:
                    if (d < 2)
                        c.Set(px, py, kOutline);
                    else if (d < 4)
                        c.Set(px, py, lit ? light : dark);
                    break;
                // Blade lengths follow px % 4 as 8, 11, 8, 10, a period that divides 40, so the
                // fringe runs on into the next cell. In a column of length 8 on a north face,
                // distances 0 and 1 are outline, 2 is the light tip, 3 to 6 are plain green and 7
                // is the dark lower end.
                case Edge::kGrass: {
                    // Blades of uneven length along the top, a plain edge elsewhere.
                    const int blade = 8 + (px % 4 == 1 ? 3 : px % 2 * 2);
                    if (d < 2)
                        c.Set(px, py, kOutline);
                    else if (face == Face::kN && d < blade)
                        c.Set(px, py, d < 3 ? kMossLight : d + 1 < blade ? kMoss : kMossDark);
                    else if (d < 4)
                        c.Set(px, py, lit ? light : dark);
                    break;
                }
                // The north test has to come before the dark one: distance 1 on a north face
                // belongs to the bright surface, and only the other faces fall through to the dark
                // band.
                case Edge::kLiquid:
                    // A thin rim, under it a bright surface on top and a dark
                    // band against the other sides.
                    if (d < 1)
                        c.Set(px, py, kOutline);
                    else if (face == Face::kN && d < 3)
                        c.Set(px, py, light);
                    else if (d < 2)
                        c.Set(px, py, dark);
                    break;
                case Edge::kBack:
                    if (d < 1)
                        c.Set(px, py, kOutline);
                    else if (d < 2)
                        c.Set(px, py, lit ? light : dark);
                    break;
            }
        }
    return Done(c);
}

// A framed block in a material's colours.
Canvas Block(uint8_t middle) {
    Canvas c(kCell, kCell);
    c.Rect(1, 1, kCell - 1, kCell - 1, middle);
    c.Shade(middle);
    // The one-pixel frame comes last and covers whatever the shading left at the rim. Together
    // with the fill it paints the full cell, so no part of a block is see-through.
    c.Rect(0, 0, kCell, 1, kOutline);
    c.Rect(0, kCell - 1, kCell, kCell, kOutline);
    c.Rect(0, 0, 1, kCell, kOutline);
    c.Rect(kCell - 1, 0, kCell, kCell, kOutline);
    return c;
}

// A small outlined creature head for marker cells.
Canvas CreatureIcon(uint8_t middle) {
    Canvas c(kCell, kCell);
    // Discs and ovals are placed in half pixels, so 40 is the middle of a 40-pixel cell, while
    // Rect and Line take whole pixels. The head is centred on (20, 22).
    c.Fill(middle, Oval(40, 44, 26, 22));
    c.Shade(middle);
    c.Fill(kWhite, Disc(32, 38, 6));
    c.Fill(kWhite, Disc(48, 38, 6));
    c.Fill(kOutline, Disc(33, 39, 3));
    c.Fill(kOutline, Disc(49, 39, 3));
    c.Rect(16, 28, 24, 29, kOutline);
    c.Outline();
    return c;
}

// One half of a two-cell door; callers give the upper half the first code of each pair.
Canvas Door(uint8_t ink, bool upper) {
    Canvas c = Block(kSteel);
    // The panel runs to the cell's bottom in the upper half and starts at the top in the lower
    // half, painting over the block's frame there, so the two halves read as one door when
    // stacked.
    c.Rect(6, upper ? 4 : 0, kCell - 6, upper ? kCell : kCell - 4, ink);
    c.Shade(ink);
    c.Rect(6, upper ? 4 : 0, kCell - 6, upper ? 5 : 1, kOutline);
    if (upper) {
        c.Rect(14, 14, 26, 22, kOutline);
        c.Rect(16, 16, 24, 20, kWhite);
    } else {
        c.Rect(26, 12, 30, 16, kGoldLight);
        c.Rect(6, kCell - 5, kCell - 6, kCell - 4, kOutline);
    }
    return c;
}

// Draws an icon chosen by name. A name that matches none of the branches gives an empty, fully
// clear cell and no error, so a misspelt name shows up only in the picture.
Canvas Icon(const std::string& what) {
    Canvas c(kCell, kCell);
    if (what == "computer") {
        c.Rect(6, 6, 34, 28, kSteel);
        c.Rect(9, 9, 31, 25, kCyanDark);
        c.Rect(11, 12, 24, 14, kCyanLight);
        c.Rect(11, 17, 20, 19, kCyan);
        c.Rect(14, 28, 26, 34, kSteelDark);
        c.Outline();
    } else if (what == "target") {
        c.Fill(kRed, Disc(40, 40, 30));
        c.Fill(kWhite, Disc(40, 40, 20));
        c.Fill(kRed, Disc(40, 40, 10));
        c.Outline();
    } else if (what == "telematic") {
        c.Fill(kViolet, Disc(40, 40, 28));
        c.Shade(kViolet);
        c.Fill(kCyanLight, Disc(40, 40, 10));
        c.Outline();
    } else if (what == "slot") {
        c.Rect(10, 10, 30, 30, kSteel);
        c.Shade(kSteel);
        c.Rect(16, 14, 24, 26, kCyanDark);
        c.Outline();
    } else if (what == "telepad") {
        c.Rect(4, 28, 36, 36, kSteel);
        c.Shade(kSteel);
        c.Rect(8, 24, 32, 28, kCyan);
        c.Outline();
    } else if (what == "coin") {
        c.Fill(kGold, Disc(40, 40, 22));
        c.Shade(kGold);
        c.Rect(19, 14, 21, 26, kGoldDark);
        c.Outline();
    } else if (what == "lever") {
        c.Rect(10, 28, 30, 34, kSteel);
        c.Line(20, 28, 28, 12, kOutline);
        c.Line(21, 28, 29, 12, kOutline);
        c.Fill(kRed, Disc(58, 22, 6));
        c.Outline();
    } else if (what == "radio") {
        c.Rect(8, 14, 32, 32, kEarth);
        c.Shade(kEarth);
        c.Fill(kOutline, Disc(30, 46, 8));
        c.Rect(24, 18, 30, 20, kGold);
        c.Line(12, 14, 22, 4, kOutline);
        c.Outline();
    } else if (what == "crate") {
        c.Rect(6, 6, 34, 34, kEarth);
        c.Shade(kEarth);
        c.Line(8, 8, 31, 31, kEarthDark);
        c.Line(31, 8, 8, 31, kEarthDark);
        c.Outline();
    } else if (what == "button") {
        c.Rect(6, 28, 34, 34, kSteel);
        c.Rect(12, 22, 28, 28, kRed);
        c.Shade(kRed);
        c.Outline();
    } else if (what == "energy") {
        c.Fill(kGreenLight, Disc(40, 40, 16));
        c.Fill(kGreen, Disc(40, 40, 10));
        c.Outline();
    } else if (what == "buzzoid") {
        c = CreatureIcon(kOrange);
        c.Fill(kCyanLight, Oval(20, 20, 12, 6));
        c.Fill(kCyanLight, Oval(60, 20, 12, 6));
        c.Outline();
    }
    return c;
}

SpriteArt TileCode(int code) {
    Canvas c(kCell, kCell);
    switch (code) {
        case 0:
            return Done(c);
        case 1:
            // Shape 44 has no neighbours, so this is a lone tile with an edge on all four sides.
            // The first number is the index into kMaterials, one less than the paint style.
            return JoinedTile(0, 44);
        case 2:
            return JoinedTile(4, 44);
        case 3:
            c = Block(kEarth);
            c.Line(6, 8, 18, 20, kOutline);
            c.Line(18, 20, 14, 32, kOutline);
            c.Line(18, 20, 32, 14, kOutline);
            return Done(c);
        case 14:
        case 15:
            return Done(Door(kRed, code == 14));
        case 16:
        case 17:
            return Done(Door(kGreen, code == 16));
        case 18:
        case 19:
            return Done(Door(kBlue, code == 18));
        case 20:
            return Done(Icon("computer"));
        case 21:
            return Done(CreatureIcon(kRed));
        case 22:
            return Done(CreatureIcon(kBlue));
        case 23:
            return Done(CreatureIcon(kGoo));
        case 24: {
            c = CreatureIcon(kViolet);
            c.Rect(14, 4, 26, 8, kGold);
            // CreatureIcon has already outlined the head, so the gold bar added afterwards needs
            // another pass.
            c.Outline();
            return Done(c);
        }
        case 29:
            c = Block(kRed);
            // Strokes start left of the cell to reach its upper left part too: k = -30 runs from
            // (-30, 38) to (6, 2). This relies on Line dropping the pixels that fall outside the
            // canvas.
            for (int k = -kCell; k < kCell; k += 10) c.Line(k, 38, k + 36, 2, kGold);
            c.Rect(14, 14, 26, 26, kOutline);
            DrawText(c, "!", 17, 16, 1, kGold);
            return Done(c);
        case 31:
            return Done(Icon("computer"));
        case 32:
            c = Block(kSteel);
            c.Rect(8, 8, 32, 20, kCyanDark);
            c.Rect(10, 10, 22, 12, kCyanLight);
            c.Rect(8, 24, 32, 26, kSteelDark);
            return Done(c);
        case 33:
        case 34:
        case 35: {
            const uint8_t ink = code == 33 ? kGold : code == 34 ? kCyan : kViolet;
            c.Rect(4, 34, 36, 40, ink);
            c.Shade(ink);
            c.Outline();
            return Done(c);
        }
        case 36: {
            c = CreatureIcon(kRed);
            c.Rect(14, 4, 26, 8, kGold);
            c.Outline();
            return Done(c);
        }
        case 37:
            c = Block(kViolet);
            c.Fill(kWhite, Disc(40, 36, 14));
            c.Fill(kOutline, Disc(34, 34, 3));
            c.Fill(kOutline, Disc(46, 34, 3));
            c.Rect(16, 24, 24, 27, kWhite);
            return Done(c);
        case 38:
        case 43:
            return Done(Icon("telematic"));
        case 39:
            return Done(Icon("slot"));
        case 40:
            return Done(Icon("telepad"));
        case 41: {
            c = CreatureIcon(kGoo);
            c.Rect(14, 4, 26, 8, kGold);
            c.Outline();
            return Done(c);
        }
        case 47:
            c = Block(kCyan);
            c.Line(8, 30, 30, 8, kCyanLight);
            c.Line(14, 32, 32, 14, kCyanLight);
            return Done(c);
        case 48:
            return Done(Icon("target"));
        case 49:
            c = Block(kSteel);
            c.Rect(6, 6, 34, 34, kGreenDark);
            c.Fill(kGoo, Disc(40, 40, 16));
            c.Fill(kOutline, Disc(40, 40, 6));
            return Done(c);
        case 51:
        case 52:
            return Done(Door(kGold, code == 51));
        case 53:
            return Done(CreatureIcon(kGreen));
        case 54:
        case 55: {
            c = Block(kSlate);
            const bool left = code == 54;
            for (int k = 0; k < 2; ++k) {
                const int x = 10 + k * 12;
                if (left) {
                    // The left version bends at x and the right one at x + 8, so the chevrons'
                    // tips point the way the code says.
                    c.Line(x + 8, 10, x, 20, kGoldLight);
                    c.Line(x, 20, x + 8, 30, kGoldLight);
                } else {
                    c.Line(x, 10, x + 8, 20, kGoldLight);
                    c.Line(x + 8, 20, x, 30, kGoldLight);
                }
            }
            return Done(c);
        }
        case 56:
            return Done(Icon("buzzoid"));
        case 57:
            return Done(Icon("coin"));
        case 58:
            c = Block(kGold);
            c.Fill(kGoldLight, Disc(40, 40, 14));
            c.Rect(19, 14, 21, 26, kGoldDark);
            return Done(c);
        case 59:
        case 60:
            c = Block(kSteelDark);
            c.Rect(2, 4, 38, 8, kSteel);
            for (int x = 4; x < 36; x += 8) c.Rect(x, 4, x + 3, 8, kSteelLight);
            c.Fill(kOutline, Disc(14, 60, 10));
            c.Fill(kOutline, Disc(66, 60, 10));
            return Done(c);
        case 61:
            c.Rect(4, 30, 36, 40, kSteel);
            c.Shade(kSteel);
            for (int y = 12; y < 30; y += 6) c.Rect(10, y, 30, y + 2, kSteelLight);
            c.Rect(6, 6, 34, 10, kRed);
            c.Outline();
            return Done(c);
        case 62:
            return Done(Icon("lever"));
        case 63:
            c.Rect(2, 2, 38, 4, kSlateDark);
            c.Rect(2, 36, 38, 38, kSlateDark);
            return Done(c);
        case 64:
            c.Rect(0, 0, kCell, 8, kEarth);
            c.Shade(kEarth);
            c.Outline();
            return Done(c);
        case 66:
            return JoinedTile(9, 44);
        case 67: {
            SpriteArt a = JoinedTile(6, 44);
            return a;
        }
        case 68:
        case 69: {
            const bool up = code == 68;
            for (int k = 0; k < 4; ++k) {
                const int x = k * 10;
                for (int y = 0; y < 16; ++y) {
                    // Half the tooth's width at y rows from its base: 5 at y = 0, where
                    // neighbouring teeth touch, and 1 at y = 12. From y = 13 the division gives 0
                    // and the rectangle is empty, so a tooth is 13 rows tall.
                    const int half = (16 - y) * 5 / 16;
                    const int row = up ? 39 - y : y;
                    c.Rect(x + 5 - half, row, x + 5 + half, row + 1, kSteelLight);
                }
            }
            c.Rect(0, up ? 36 : 0, kCell, up ? 40 : 4, kSteelDark);
            c.Outline();
            return Done(c);
        }
        case 70:
            return Done(Icon("radio"));
        case 71:
            return Done(CreatureIcon(kViolet));
        case 73:
            return Done(Icon("energy"));
        default:
            break;
    }
    // Pickup markers show their pickup.
    if (code >= 4 && code <= 13) return PickupArt(code - 4);
    // The marker codes are scattered, but these lines map them onto pickups 0 to 20 without a gap:
    // 4 to 13 give 0 to 9, 25 to 28 give 10 to 13, 44 to 46 give 15 to 17. A case added to the
    // switch for one of these codes would hide its pickup.
    if (code >= 25 && code <= 28) return PickupArt(code - 15);
    if (code == 42) return PickupArt(14);
    if (code >= 44 && code <= 46) return PickupArt(code - 29);
    if (code == 50) return PickupArt(18);
    if (code == 65) return PickupArt(19);
    if (code == 72) return PickupArt(20);
    // Codes without a behaviour of their own: plain solid stone.
    return Done(Block(kStone));
}

// Tube piece v - 1: a pipe joining the sides of value v.
SpriteArt TubePiece(int index) {
    // Letters name the sides a piece opens to: L, R, T and B. The index must be 0 to 10; value 2
    // is index 1, "LR", a straight level pipe.
    static const char* kSides[11] = {"LRTB", "LR", "TB", "RB", "LB", "LT", "RT", "LRB", "LRT", "LTB", "RTB"};
    const std::string sides = kSides[index];
    Canvas c(kCell, kCell);
    auto arm = [&](char side) {
        if (sides.find(side) == std::string::npos) return;
        // Arms are 10 pixels wide and centred on the cell, so the pipes of adjoining cells meet at
        // their common side.
        if (side == 'L') c.Rect(0, 15, 20, 25, kWhite);
        if (side == 'R') c.Rect(20, 15, kCell, 25, kWhite);
        if (side == 'T') c.Rect(15, 0, 25, 20, kWhite);
        if (side == 'B') c.Rect(15, 20, 25, kCell, kWhite);
    };
    for (char s : std::string("LRTB")) arm(s);
    c.Rect(14, 14, 26, 26, kWhite);
    // A darker core line keeps the pipe readable when drawn as a silhouette.
    const Canvas shape = c;
    // Recolours the white pixels that touch a clear one, which gives the pipe a grey rim around a
    // white middle. At the cell's sides this asks for coordinates -1 and 40, so Get has to accept
    // positions outside the canvas.
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            if (shape.Get(x, y) == kWhite && (shape.Get(x - 1, y) == kClear || shape.Get(x + 1, y) == kClear ||
                                              shape.Get(x, y - 1) == kClear || shape.Get(x, y + 1) == kClear))
                c.Set(x, y, kSteelLight);
    return Done(c);
}

SpriteArt Backdrop() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    c.Rect(0, 0, kSize, kSize, kNight);
    // Large dim panels with a faint seam: low contrast, tiles seamlessly.
    for (int y = 0; y < kSize; y += 64) {
        c.Rect(0, y, kSize, y + 2, kNightDark);
        // Alternate rows shift by half a panel. Four rows of 64 fill the 256 pixels, an even
        // number, so the stagger also holds where the picture wraps from bottom to top.
        const int off = (y / 64) % 2 == 0 ? 0 : 32;
        for (int x = off; x < kSize; x += 64) c.Rect(x, y, x + 2, y + 64, kNightDark);
        for (int x = off + 2; x < kSize; x += 64) c.Rect(x, y + 2, x + 1, y + 64, kNightLight);
    }
    return Done(c);
}

// Draws the loose parts, n from 1 to 8. Several cases replace the 40 x 40 canvas with one of their
// own size, so callers cannot count on a full cell.
SpriteArt Single(int n) {
    Canvas c(kCell, kCell);
    switch (n) {
        case 1:  // belt base
            c = Block(kSteelDark);
            c.Fill(kSteel, Disc(14, 60, 10));
            c.Fill(kSteel, Disc(66, 60, 10));
            break;
        case 2:
        case 3:  // belt strips: treads along the top
            c = Canvas(kCell, 8);
            c.Rect(0, 0, kCell, 8, kSteel);
            // The two strips differ by 5 pixels, half the tread spacing of 10, so swapping one for
            // the other moves the treads by half a step. The spacing divides 40, which lets strips
            // in a row join up.
            for (int x = n == 2 ? 0 : 5; x < kCell; x += 10) c.Rect(x, 1, x + 4, 7, kSteelLight);
            c.Rect(0, 7, kCell, 8, kOutline);
            break;
        case 4:  // belt shine
            c = Canvas(kCell, 4);
            c.Rect(4, 0, kCell - 4, 2, kWhite);
            break;
        case 5:  // chevron
            c = Canvas(16, 24);
            for (int k = 0; k < 3; ++k) {
                c.Line(2 + k, 2, 12 + k, 12, kWhite);
                c.Line(12 + k, 12, 2 + k, 22, kWhite);
            }
            break;
        case 6:  // spring base
            c.Rect(4, 30, 36, 40, kSteel);
            c.Shade(kSteel);
            for (int y = 14; y < 30; y += 5) c.Rect(10, y, 30, y + 2, kSteelLight);
            c.Outline();
            break;
        case 7:  // spring top
            c = Canvas(kCell, 12);
            c.Rect(2, 2, 38, 10, kRed);
            c.Shade(kRed);
            c.Outline();
            break;
        default:  // fill-rect sprite
            c = Canvas::FillArea(8);
            break;
    }
    return Done(c);
}

}  // namespace tile_art
}  // namespace

int ShapeOfJoins(bool n, bool e, bool s, bool w, bool ne, bool se, bool sw, bool nw) {
    using namespace tile_art;
    // A corner counts only when both edges beside it are present.
    ne = ne && n && e;
    // Without this masking a set of flags such as north and north-east without east would match no
    // row and end up as a lone tile; with it, the stray corner is dropped and shape 0 is found.
    se = se && s && e;
    sw = sw && s && w;
    nw = nw && n && w;
    for (int shape = 0; shape < 47; ++shape) {
        const Joins j = JoinsOfShape(shape);
        if (j.n == n && j.e == e && j.s == s && j.w == w && j.ne == ne && j.se == se && j.sw == sw && j.nw == nw)
            return shape;
    }
    // A fallback only: once stray corners are masked, the 47 rows cover every combination of flags
    // that is left.
    return 44;
}

// Members 0 to 7 are the loose parts, 8 to 11 are the groups named below, and a higher member is
// taken as tube pieces.
SpriteArt TilesArt(int member, int element) {
    using namespace tile_art;
    if (member < 8) return Single(member + 1);
    switch (member) {
        case 8:  // pickup types 21 to 30, then 35
            return PickupArt(element < 10 ? 21 + element : 35);
        case 9:
            return Backdrop();
        case 10:
            return TileCode(element);
        case 11:
            // Elements count through the 47 shapes of one material before going on to the next,
            // 470 in all. Element 100 is material 2, the mossy bricks, in shape 6, joined to the
            // south and west.
            return JoinedTile(element / 47, element % 47);
        default:
            return TubePiece(element);
    }
}

}  // namespace art
