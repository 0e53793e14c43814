// The robot's reach, measured in courses with the real robot and World.

#include <gtest/gtest.h>

#include "tests/levels_play/reach.h"

namespace play {
namespace {

TEST(Calibration, Figures) {
    const Reach& r = MeasuredReach();
    std::printf("walk gap %d\n", r.walkGap);
    for (int a = 0; a < 2; ++a) {
        std::printf("jump%s height %d widths", a ? " addon" : "", r.jumpHeight[a]);
        for (int w : r.jumpWidth[a]) std::printf(" %d", w);
        std::printf("\n");
    }
    std::printf("rocket side %d from a jump %d up %d\n", r.rocketSide, r.rocketJumpSide, r.rocketUp);
}

}  // namespace
}  // namespace play
