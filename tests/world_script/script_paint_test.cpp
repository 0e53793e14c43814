// The 47 paint shapes: derived here from the corner rule, checked against the
// numbered shape list, and both directions of the mask table for every mask.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/script_paint.h"

namespace {

// Bits in neighbour order: NW, N, NE, W, E, SW, S, SE.
int Bit(const std::string& name) {
    static const std::map<std::string, int> kBits = {{"NW", 0}, {"N", 1},  {"NE", 2}, {"W", 3},
                                                     {"E", 4},  {"SW", 5}, {"S", 6},  {"SE", 7}};
    // at() throws on an unknown name, so a typing error in the shape list stops the test instead
    // of giving a wrong mask.
    return 1 << kBits.at(name);
}

// Names are split at blanks, so "N E" gives 2 | 16 = 18 and an empty string gives 0.
int Bits(const std::string& names) {
    std::istringstream in(names);
    std::string name;
    int mask = 0;
    while (in >> name) mask |= Bit(name);
    return mask;
}

// The corner rule: a corner counts only when both edges beside it are there.
int Reduce(int mask) {
    const struct {
        const char* corner;
        const char* a;
        const char* b;
    } kCorners[] = {{"NW", "N", "W"}, {"NE", "N", "E"}, {"SW", "S", "W"}, {"SE", "S", "E"}};
    // The order of the corners does not matter, since only corner bits are cleared and only edge
    // bits are tested. Mask 3 (NW and N) lacks W, so NW goes and 2 is left.
    for (const auto& c : kCorners)
        if (!(mask & Bit(c.a)) || !(mask & Bit(c.b))) mask &= ~Bit(c.corner);
    return mask;
}

// The shapes by number: edges present, corners present.
struct Shape {
    const char* edges;
    const char* corners;
};
// The position in this array is the shape's number, so rows must not be reordered. Row 43 has all
// eight neighbours, row 44 none, and the two straight pieces come last as 45 and 46.
const Shape kShapes[47] = {
    {"N", ""},
    {"E", ""},
    {"S", ""},
    {"W", ""},
    {"N E", ""},
    {"E S", ""},
    {"S W", ""},
    {"N W", ""},
    {"N E", "NE"},
    {"E S", "SE"},
    {"S W", "SW"},
    {"N W", "NW"},
    {"N E S", ""},
    {"E S W", ""},
    {"N S W", ""},
    {"N E W", ""},
    {"N E S", "NE"},
    {"N E S", "SE"},
    {"N E S", "NE SE"},
    {"E S W", "SE"},
    {"E S W", "SW"},
    {"E S W", "SE SW"},
    {"N S W", "SW"},
    {"N S W", "NW"},
    {"N S W", "SW NW"},
    {"N E W", "NE"},
    {"N E W", "NW"},
    {"N E W", "NE NW"},
    {"N E S W", ""},
    {"N E S W", "NE"},
    {"N E S W", "SE"},
    {"N E S W", "SW"},
    {"N E S W", "NW"},
    {"N E S W", "NE SE"},
    {"N E S W", "SE SW"},
    {"N E S W", "SW NW"},
    {"N E S W", "NE NW"},
    {"N E S W", "NE SW"},
    {"N E S W", "SE NW"},
    {"N E S W", "NE SE SW"},
    {"N E S W", "NE SE NW"},
    {"N E S W", "NE SW NW"},
    {"N E S W", "SE SW NW"},
    {"N E S W", "NE SE SW NW"},
    {"", ""},
    {"N S", ""},
    {"E W", ""},
};

TEST(ScriptPaint, TheCornerRuleLeaves47MasksAndEachHasItsNumberedShape) {
    std::set<int> reduced;
    for (int mask = 0; mask < 256; ++mask) reduced.insert(Reduce(mask));
    ASSERT_EQ(reduced.size(), 47u);

    std::set<int> listed;
    for (int shape = 0; shape < 47; ++shape) {
        SCOPED_TRACE(shape);
        const int mask = Bits(kShapes[shape].edges) | Bits(kShapes[shape].corners);
        // Reducing a mask that already obeys the rule changes nothing.
        EXPECT_EQ(Reduce(mask), mask) << "a listed shape breaks the corner rule";
        listed.insert(mask);
        EXPECT_EQ(MaskOfShape(shape), mask);
        EXPECT_EQ(ShapeOfMask(mask), shape);
    }
    // The reduced set has 47 masks and the list 47 rows, so equality also proves that no two rows
    // share a mask.
    EXPECT_EQ(listed, reduced);
}

TEST(ScriptPaint, EveryMaskGoesToTheShapeOfItsCornerCorrectedForm) {
    for (int mask = 0; mask < 256; ++mask) {
        SCOPED_TRACE(mask);
        const int shape = ShapeOfMask(mask);
        ASSERT_GE(shape, 0);
        ASSERT_LT(shape, kPaintShapeCount);
        // For example, mask 1 has only the NW corner. It reduces to 0, and so gets the shape
        // without neighbours.
        EXPECT_EQ(MaskOfShape(shape), Reduce(mask));
        EXPECT_EQ(CornerCorrected(mask), Reduce(mask));
        // Bits above the low eight do not count.
        EXPECT_EQ(ShapeOfMask(mask | 0x300), shape);
    }
}

TEST(ScriptPaint, NumbersOutsideTheShapesHaveNoNeighbours) {
    // Numbers just below and just above the range 0 to 46 give an empty mask rather than reading
    // past the table.
    EXPECT_EQ(MaskOfShape(-1), 0);
    EXPECT_EQ(MaskOfShape(47), 0);
    EXPECT_EQ(ShapeOfMask(0), kPaintShapeAlone);
}

TEST(ScriptPaint, AroundListsTheNeighboursInBitOrder) {
    const char* const names[8] = {"NW", "N", "NE", "W", "E", "SW", "S", "SE"};
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(names[j]);
        const std::string name = names[j];
        // The offsets are read from the letters of the name: "SW" holds a W and an S, so dx is -1
        // and dy is 1. North is -1 because rows are counted downwards.
        const int dx = name.find('W') != std::string::npos ? -1 : name.find('E') != std::string::npos ? 1 : 0;
        const int dy = name.find('N') != std::string::npos ? -1 : name.find('S') != std::string::npos ? 1 : 0;
        EXPECT_EQ(AROUND[j][0], dx);
        EXPECT_EQ(AROUND[j][1], dy);
        // Ties the bit numbers used in this file to the order of AROUND.
        EXPECT_EQ(Bit(name), 1 << j);
    }
}

}  // namespace
