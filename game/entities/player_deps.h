#pragma once
// The robot's helmet app, which the World's collision tests ask about before
// the robot itself is linked in: the robot installs the hook.

#include <cstdint>

class Robot;

namespace player_deps {

// Whether the robot holds its helmet app. The robot answers through this hook
// once it installs it; without one the robot has no helmet.
inline bool (*gRobotHelmetHook)(const Robot* robot) = nullptr;

inline bool RobotHasHelmetApp(const Robot* robot) {
    return robot != nullptr && gRobotHelmetHook != nullptr && gRobotHelmetHook(robot);
}

}  // namespace player_deps
