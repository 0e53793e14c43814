#pragma once
// Color (declared with the other graphics value types) and its table of
// named colours.

#include "engine/math/graphics_types.h"

struct ColorName {
    const char* mName;
    const char* mWeb;  // "#RRGGBB"
};

// The CSS named colours in their order, "Lilac", then the end marker "xxx".
constexpr int kColorNameCount = 143;
extern const ColorName gColorNames[kColorNameCount];
