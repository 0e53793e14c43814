#pragma once
// Joined paint: which of a painted cell's eight neighbours carry paint of the
// same style, as one of 47 shapes. A paint index is (style - 1) * 47 + shape.
//
// A neighbour mask has one bit per neighbour in AROUND order. A corner counts
// only when both edges beside it are present, which leaves 47 distinct masks.

#include <cstdint>

// Neighbour offsets (dx, dy), y growing downwards; bit j of a mask is AROUND[j].
inline constexpr int AROUND[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

enum PaintNeighbour : int {
    kPaintNW = 1 << 0,
    kPaintN = 1 << 1,
    kPaintNE = 1 << 2,
    kPaintW = 1 << 3,
    kPaintE = 1 << 4,
    kPaintSW = 1 << 5,
    kPaintS = 1 << 6,
    kPaintSE = 1 << 7,
};

constexpr int kPaintShapeCount = 47;
constexpr int kPaintShapeAlone = 44;  // no neighbours

// The mask with every corner dropped whose two edges are not both present.
int CornerCorrected(int mask);

// The 8-bit neighbour mask of a shape 0..46 (0 for any other number).
int MaskOfShape(int shape);

// The shape of a neighbour mask (only its low 8 bits count); corners without
// both their edges are ignored.
int ShapeOfMask(int mask);
