#pragma once
// The pictures of the tile, loader, controls and dialog sheets, and the
// fonts built from the project's 5 x 7 glyphs.

#include <string>
#include <vector>

#include "tools/assetgen/play_art.h"

namespace art {

// Element `element` of member `member` (index in the Tiles sheet's record
// order: 0..7 the single sprites, 8 pickup tiles, 9 background, 10 tile
// sprites, 11 tile sets (element = set * 47 + shape), 12 tube pieces).
SpriteArt TilesArt(int member, int element);
// The joined shape (0..46) of a painted cell from which of its eight
// neighbours carry the same paint.
int ShapeOfJoins(bool n, bool e, bool s, bool w, bool ne, bool se, bool sw, bool nw);
// The picture of pickup type `type` (0 to 35), centred in a 40 x 40 cell;
// a deleting kind shows what it deletes.
SpriteArt PickupArt(int type);
// Sprite n (from 1) of the loader and controls sheets.
SpriteArt LoaderArt(int n);
SpriteArt ControlsArt(int n);
// A dialog member by name, frame f of the two-frame members.
SpriteArt FunDialogArt(const std::string& member, int frame);

// Paints text with the 5 x 7 glyphs at a scale into a canvas.
void DrawText(class Canvas& canvas, const std::string& text, int x, int y, int scale, uint8_t ink);
int TextWidth(const std::string& text, int scale);

struct GlyphArt {
    int code = 0;
    float advance = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    Picture picture;
};
struct FontArt {
    float lineHeight = 0.0f;
    float spaceAdvance = 0.0f;
    std::vector<GlyphArt> glyphs;
};
// White glyphs for ASCII 33..126 at an integer scale; `dilated` grows every
// glyph by one pixel all round, keeping advances and offsets, so it lines up
// under the plain font of the same scale.
FontArt MakeFont(int scale, bool dilated);

}  // namespace art
