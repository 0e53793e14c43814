#pragma once
// Counter arithmetic of the level objects. Counters come from saves and
// level files, so any value can arrive; steps wrap around at the int32
// limits as two's complement does instead of overflowing.

#include <cstdint>

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
