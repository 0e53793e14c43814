#pragma once
// Shared by the picture operations' sources.

#include <climits>

// trunc(v) as an int; NaN gives 0 and values beyond the int range the
// nearest end of it.
inline int TruncInt(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v < -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}
