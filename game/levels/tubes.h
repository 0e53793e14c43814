#pragma once
// The tube layer of a level and the teleporter pieces it joins: which hub
// each crystal slot and pad belongs to by the tubes laid between them, and
// the check that every teleporter piece of a level stands in a cell of its
// own inside the grid.
//
// Tube codes (one byte per cell, row-major): 0 none, 1 crossing, 2
// left-right, 3 up-down, 4 right-down, 5 left-down, 6 left-up, 7 right-up,
// 8 left-right-down, 9 left-right-up, 10 left-up-down, 11 right-up-down;
// every other code opens nowhere.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/kesp_point.h"

class World;

// Sides of a cell as opening bits.
enum TubeSide : int {
    kTubeLeft = 1,
    kTubeRight = 2,
    kTubeUp = 4,
    kTubeDown = 8,
};

// The sides a tube code opens to; 0 for codes above 11.
int TubeOpenings(int code);

// One teleporter piece.
struct TubeNode {
    enum : int8_t { kHub = 0, kSlot = 1, kPad = 2 };
    int32_t x = 0;
    int32_t y = 0;
    int8_t type = kHub;
};

// What the tubes join, per node.
struct TubeJoins {
    // A hub: its own index, or -2 when its tubes reach another hub. A slot
    // or pad: the hub node it belongs to, -1 when no hub reaches it, -2 when
    // a hub that reaches it also reaches another hub.
    std::vector<int32_t> hub;
    // A pad with a hub: the side its hub's network arrives through (0 from
    // below, 1 from above, 2 from the right, 3 from the left); else -1.
    std::vector<int32_t> side;
    bool hubsTouch = false;
};

// Floods each hub's network through the tube layer (null: no cell opens) and
// fills joins. Nodes and cells outside the grid are ignored.
void FollowTubes(int width, int height, const uint8_t* tubes, const std::vector<TubeNode>& nodes, TubeJoins& joins);

// What the check needs of one object a level file holds.
struct TeleporterPiece {
    int32_t kind = 0;  // only 14, 15 and 16 are teleporter pieces
    bool hasCell = false;
    IPoint cell;
    KespPoint position;  // gives the cell when hasCell is clear
};

// "" when every teleporter piece has a cell of its own inside a grid of
// width x height; else "a teleporter outside the grid" or "two teleporters
// in one cell".
std::string CheckTeleporterCells(World* world, const std::vector<TeleporterPiece>& pieces, int width, int height);
