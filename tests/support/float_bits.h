#pragma once
// A float's bit pattern and a quiet NaN, for checks that must hold bit for bit.

#include <bit>
#include <cstdint>
#include <limits>

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
