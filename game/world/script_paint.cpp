#include "game/world/script_paint.h"

#include <array>
#include <cstddef>

namespace {

constexpr int N = kPaintN, E = kPaintE, S = kPaintS, ScriptPaintW = kPaintW;
constexpr int NE = kPaintNE, SE = kPaintSE, SW = kPaintSW, NW = kPaintNW;

// Shape number -> edges and corners present.
constexpr std::array<uint8_t, kPaintShapeCount> aMasks = {
    N,                                             // 0
    E,                                             // 1
    S,                                             // 2
    ScriptPaintW,                                  // 3
    N | E,                                         // 4
    E | S,                                         // 5
    S | ScriptPaintW,                              // 6
    N | ScriptPaintW,                              // 7
    N | E | NE,                                    // 8
    E | S | SE,                                    // 9
    S | ScriptPaintW | SW,                         // 10
    N | ScriptPaintW | NW,                         // 11
    N | E | S,                                     // 12
    E | S | ScriptPaintW,                          // 13
    N | S | ScriptPaintW,                          // 14
    N | E | ScriptPaintW,                          // 15
    N | E | S | NE,                                // 16
    N | E | S | SE,                                // 17
    N | E | S | NE | SE,                           // 18
    E | S | ScriptPaintW | SE,                     // 19
    E | S | ScriptPaintW | SW,                     // 20
    E | S | ScriptPaintW | SE | SW,                // 21
    N | S | ScriptPaintW | SW,                     // 22
    N | S | ScriptPaintW | NW,                     // 23
    N | S | ScriptPaintW | SW | NW,                // 24
    N | E | ScriptPaintW | NE,                     // 25
    N | E | ScriptPaintW | NW,                     // 26
    N | E | ScriptPaintW | NE | NW,                // 27
    N | E | S | ScriptPaintW,                      // 28
    N | E | S | ScriptPaintW | NE,                 // 29
    N | E | S | ScriptPaintW | SE,                 // 30
    N | E | S | ScriptPaintW | SW,                 // 31
    N | E | S | ScriptPaintW | NW,                 // 32
    N | E | S | ScriptPaintW | NE | SE,            // 33
    N | E | S | ScriptPaintW | SE | SW,            // 34
    N | E | S | ScriptPaintW | SW | NW,            // 35
    N | E | S | ScriptPaintW | NE | NW,            // 36
    N | E | S | ScriptPaintW | NE | SW,            // 37
    N | E | S | ScriptPaintW | SE | NW,            // 38
    N | E | S | ScriptPaintW | NE | SE | SW,       // 39
    N | E | S | ScriptPaintW | NE | SE | NW,       // 40
    N | E | S | ScriptPaintW | NE | SW | NW,       // 41
    N | E | S | ScriptPaintW | SE | SW | NW,       // 42
    N | E | S | ScriptPaintW | NE | SE | SW | NW,  // 43
    0,                                             // 44
    N | S,                                         // 45
    E | ScriptPaintW,                              // 46
};

constexpr int Corrected(int mask) {
    mask &= 0xFF;
    if ((mask & (N | ScriptPaintW)) != (N | ScriptPaintW)) mask &= ~NW;
    if ((mask & (N | E)) != (N | E)) mask &= ~NE;
    if ((mask & (S | ScriptPaintW)) != (S | ScriptPaintW)) mask &= ~SW;
    if ((mask & (S | E)) != (S | E)) mask &= ~SE;
    return mask;
}

// Mask -> shape, for all 256 masks; a constant table, so readers on any
// thread share it without a race.
constexpr std::array<uint8_t, 256> BuildShapes() {
    std::array<uint8_t, 256> shapes{};
    for (int mask = 0; mask < 256; ++mask) {
        const int reduced = Corrected(mask);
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

constexpr bool ShapesAreDistinctAndCorrected() {
    for (int a = 0; a < kPaintShapeCount; ++a) {
        if (Corrected(aMasks[static_cast<size_t>(a)]) != aMasks[static_cast<size_t>(a)]) return false;
        for (int b = a + 1; b < kPaintShapeCount; ++b)
            if (aMasks[static_cast<size_t>(a)] == aMasks[static_cast<size_t>(b)]) return false;
    }
    return true;
}
static_assert(ShapesAreDistinctAndCorrected());

}  // namespace

int CornerCorrected(int mask) { return Corrected(mask); }

int MaskOfShape(int shape) {
    if (shape < 0 || shape >= kPaintShapeCount) return 0;
    return aMasks[static_cast<size_t>(shape)];
}

int ShapeOfMask(int mask) { return aShapes[static_cast<size_t>(mask & 0xFF)]; }
