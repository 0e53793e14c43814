#pragma once
// What Player and the World's collision tests take from code that lives
// elsewhere: the game's float-to-int conversion and the robot's helmet app.
// Kept in one place so each can be pointed at its real home.

#include <cstdint>

#if __has_include("game/levels/float_to_int.h")
#include "game/levels/float_to_int.h"
#define ZTP_PLAYER_SHARED_FLOAT_TO_INT 1
#endif

class Robot;

namespace player_deps {

// Toward zero; -2147483648 for NaN and for values outside the int32 range
// (what the x86 conversion instruction gives).
inline int32_t TruncToInt(float v) {
#ifdef ZTP_PLAYER_SHARED_FLOAT_TO_INT
    return ::FloatToInt(v);
#else
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
#endif
}

// Whether the robot holds its helmet app. The robot answers through this hook
// once it installs it; without one the robot has no helmet.
inline bool (*gRobotHelmetHook)(const Robot* robot) = nullptr;

inline bool RobotHasHelmetApp(const Robot* robot) {
    return robot != nullptr && gRobotHelmetHook != nullptr && gRobotHelmetHook(robot);
}

}  // namespace player_deps
