#pragma once
// What the key and door code shares: clearing a door or boss-block cell and
// adding a sliding piece behind the tiles. Internal to game/world.

#include "game/entities/anim.h"
#include "game/world/world.h"

namespace world_doors {

// The paint index (bits 7-15) and the painted bit (23) of a cell word.
constexpr uint32_t kCellKeepWithoutPaint = 0x007F007Fu;

// Clears the cell's code as SetGrid does, then its paint and painted bit.
inline void ClearCellAndPaint(World& world, int x, int y) {
    world.SetGrid(x, y, 0);
    if (uint32_t* word = world.GetGridPtr(x, y)) *word &= kCellKeepWithoutPaint;
}

// A piece of a door moving away from its cell behind the tiles.
inline Anim_Sprite* AddSlidingPiece(World& world, Sprite* sprite, IPoint cell, KespPoint velocity, int life) {
    Anim_Sprite* piece = new Anim_Sprite(sprite);
    piece->position = world.GridToWorld(cell);
    piece->velocity = velocity;
    piece->life = life;
    world.effectsBehindTiles.Add(piece);
    return piece;
}

// The Tiles sheet's picture of a tile code; null without the sheet.
Sprite* TileSprite(int code);

}  // namespace world_doors
