#include <gtest/gtest.h>

#include "game/levels/game_services.h"
#include "game/levels/menu_stand_ins.h"

namespace {

// Without installed services the World sees no recording, no replay, keys
// up, both flags off and the whole page as the safe area.
TEST(WorldServices, NeutralDefaults) {
    uint32_t mask = 77;
    EXPECT_FALSE(RecorderReplayActions(nullptr, &mask));
    EXPECT_EQ(mask, 77u);
    EXPECT_FALSE(ReplayActive());
    EXPECT_FALSE(ReplayViewing());
    EXPECT_FALSE(ReplayViewerHeld());
    EXPECT_FALSE(AppLink::ActionHeld(AppLink::kLeft));
    EXPECT_FALSE(AppLink::ActionPressed(AppLink::kJump));
    EXPECT_FALSE(AppLink::NoFlashes());
    EXPECT_FALSE(AppLink::TouchControls());
    EXPECT_FALSE(WebMenuPlaying());
    KespRect safe = SafeArea();
    EXPECT_EQ(safe.x, 0.0f);
    EXPECT_EQ(safe.w, 569.0f);  // no application: the 569 x 320 page
    EXPECT_EQ(safe.h, 320.0f);
    EXPECT_EQ(gGlitchActions, 0u);
    PauseMenuStandIn menu;
    EXPECT_FALSE(Services().AddToApplication(&menu));
    EXPECT_EQ(Services().ButtonPosition(4).x, 445.0f);  // the centre of (412, 183, 66, 65)
    EXPECT_EQ(Services().ButtonPosition(5).x, 0.0f);
}

TEST(WorldServices, TouchButtonsPressOnlyWhileEnabled) {
    TouchButtons buttons;
    buttons.AddButton(1, KespRect(10, 20, 30, 40), true);
    buttons.EnableButton(1, false);
    buttons.SetPressed(1, true, KespPoint(1, 2));
    EXPECT_FALSE(buttons.IsPressed(1, nullptr));
    buttons.EnableButton(1, true);
    buttons.SetPressed(1, true, KespPoint(1, 2));
    KespPoint where;
    EXPECT_TRUE(buttons.IsPressed(1, &where));
    EXPECT_EQ(where.y, 2.0f);
    buttons.MoveButton(1, KespPoint(5, 6));  // by the centre
    EXPECT_EQ(buttons.GetButtonRect(1).x, 5.0f - 15.0f);
    EXPECT_EQ(buttons.GetButtonRect(1).w, 30.0f);
    buttons.Reset();
    EXPECT_FALSE(buttons.IsPressed(1, nullptr));
    EXPECT_EQ(buttons.GetButtonRect(9).w, 0.0f);
}

}  // namespace
