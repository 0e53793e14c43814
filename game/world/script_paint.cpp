/*
 * Translates between 8-bit neighbour masks and the 47 shape numbers in both directions. The
 * hand-ordered list aMasks gives the mask of each shape, and at compile time BuildShapes inverts
 * it into a 256-entry table, reducing every mask through Corrected first. The public functions
 * only read these constants, so they need no set-up call. The position in aMasks is the shape
 * number, and paint indexes are built from it, so reordering the entries changes what an existing
 * index means.
 */
#include "game/world/script_paint.h"

#include <array>
#include <cstddef>

namespace {
// Short names such as W stand in other sources of the library's unity
// batches too.
namespace script_paint {

constexpr int N = kPaintN, E = kPaintE, S = kPaintS, W = kPaintW;
constexpr int NE = kPaintNE, SE = kPaintSE, SW = kPaintSW, NW = kPaintNW;

// Shape number -> edges and corners present.
constexpr std::array<uint8_t, kPaintShapeCount> aMasks = {
    N,                                  // 0
    E,                                  // 1
    S,                                  // 2
    W,                                  // 3
    N | E,                              // 4
    E | S,                              // 5
    S | W,                              // 6
    N | W,                              // 7
    N | E | NE,                         // 8
    E | S | SE,                         // 9
    S | W | SW,                         // 10
    N | W | NW,                         // 11
    N | E | S,                          // 12
    E | S | W,                          // 13
    N | S | W,                          // 14
    N | E | W,                          // 15
    N | E | S | NE,                     // 16
    N | E | S | SE,                     // 17
    N | E | S | NE | SE,                // 18
    E | S | W | SE,                     // 19
    E | S | W | SW,                     // 20
    E | S | W | SE | SW,                // 21
    N | S | W | SW,                     // 22
    N | S | W | NW,                     // 23
    N | S | W | SW | NW,                // 24
    N | E | W | NE,                     // 25
    N | E | W | NW,                     // 26
    N | E | W | NE | NW,                // 27
    N | E | S | W,                      // 28
    N | E | S | W | NE,                 // 29
    N | E | S | W | SE,                 // 30
    N | E | S | W | SW,                 // 31
    N | E | S | W | NW,                 // 32
    N | E | S | W | NE | SE,            // 33
    N | E | S | W | SE | SW,            // 34
    N | E | S | W | SW | NW,            // 35
    N | E | S | W | NE | NW,            // 36
    N | E | S | W | NE | SW,            // 37
    N | E | S | W | SE | NW,            // 38
    N | E | S | W | NE | SE | SW,       // 39
    N | E | S | W | NE | SE | NW,       // 40
    N | E | S | W | NE | SW | NW,       // 41
    N | E | S | W | SE | SW | NW,       // 42
    N | E | S | W | NE | SE | SW | NW,  // 43
    0,                                  // 44
    N | S,                              // 45
    E | W,                              // 46
};

// A corner bit survives only with both of its edges. Edges are never changed, so the four tests
// are independent and a second pass changes nothing. Example: N | E | NE | SE is 2 + 16 + 4 + 128
// = 150; SE goes because S is missing, which leaves 22, shape 8.
constexpr int Corrected(int mask) {
    mask &= 0xFF;
    if ((mask & (N | W)) != (N | W)) mask &= ~NW;
    if ((mask & (N | E)) != (N | E)) mask &= ~NE;
    if ((mask & (S | W)) != (S | W)) mask &= ~SW;
    if ((mask & (S | E)) != (S | E)) mask &= ~SE;
    return mask;
}

// Mask -> shape, for all 256 masks; a constant table, so readers on any
// thread share it without a race.
constexpr std::array<uint8_t, 256> BuildShapes() {
    std::array<uint8_t, 256> shapes{};
    for (int mask = 0; mask < 256; ++mask) {
        const int reduced = Corrected(mask);
        // Stays -1 without a match; the throw below is then reached during constant evaluation,
        // which stops the build.
        int found = -1;
        for (int shape = 0; shape < kPaintShapeCount; ++shape)
            if (aMasks[static_cast<size_t>(shape)] == reduced) found = shape;
        // Every corner-corrected mask has exactly one shape.
        if (found < 0) throw "a corrected mask without a shape";
        shapes[static_cast<size_t>(mask)] = static_cast<uint8_t>(found);
    }
    return shapes;
}
constexpr std::array<uint8_t, 256> aShapes = BuildShapes();

// Checks the hand-written table at compile time: no reduced mask could match an entry with a loose
// corner, and a duplicate would leave one shape number unreachable.
constexpr bool ShapesAreDistinctAndCorrected() {
    for (int a = 0; a < kPaintShapeCount; ++a) {
        if (Corrected(aMasks[static_cast<size_t>(a)]) != aMasks[static_cast<size_t>(a)]) return false;
        for (int b = a + 1; b < kPaintShapeCount; ++b)
            if (aMasks[static_cast<size_t>(a)] == aMasks[static_cast<size_t>(b)]) return false;
    }
    return true;
}
static_assert(ShapesAreDistinctAndCorrected());

}  // namespace script_paint
}  // namespace

int CornerCorrected(int mask) { return script_paint::Corrected(mask); }

// The 0 for a bad number is also the mask of shape 44, so the result alone doesn't tell them
// apart.
int MaskOfShape(int shape) {
    if (shape < 0 || shape >= kPaintShapeCount) return 0;
    return script_paint::aMasks[static_cast<size_t>(shape)];
}

// Cutting to 8 bits keeps the index inside the table even for a negative mask.
int ShapeOfMask(int mask) { return script_paint::aShapes[static_cast<size_t>(mask & 0xFF)]; }
