#pragma once
// The game's one float-to-int conversion: toward zero, and INT_MIN for NaN
// and for values outside the int range, as the x86 truncating conversion
// gives. Every "(int)" of a simulation value goes through it, so results
// never depend on what the compiler does with an out-of-range cast.

#include <climits>

inline int FloatToInt(float value) {
    // Both bounds are exact in float; NaN fails the test.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(value);
}

inline int FloatToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}
