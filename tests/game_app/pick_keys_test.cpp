// The keys the controls chooser takes: a direction key of a layout picks it,
// Enter, Space and Escape (the screen's way on) the arrow keys; other keys
// pick nothing.
#include <gtest/gtest.h>

#include "game/app/pick_controls.h"

namespace {

TEST(PickControlsKeys, EachKeyPicksItsLayout) {
    struct Case {
        int scancode;
        PickLayout layout;
    };
    const Case cases[] = {
        {80, kPickArrows},  {79, kPickArrows}, {82, kPickArrows},
        {81, kPickArrows},  // the arrows
        {40, kPickArrows},  {88, kPickArrows}, {44, kPickArrows},
        {41, kPickArrows},  // Enter, keypad Enter, Space, Escape
        {26, kPickLetters}, {4, kPickLetters}, {22, kPickLetters},
        {7, kPickLetters},                                        // W, A, S, D
        {43, kPickNone},    {27, kPickNone},   {13, kPickNone},   // Tab, X, J
        {0, kPickNone},     {-1, kPickNone},   {512, kPickNone},  // no key, the mouse
    };
    for (const Case& c : cases) EXPECT_EQ(PickLayoutOfKey(c.scancode), c.layout) << c.scancode;
}

}  // namespace
