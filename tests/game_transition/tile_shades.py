#!/usr/bin/env python3
"""Prints the tile shades r(0) .. r(9) (and three later ones whose hash goes
negative) of the transition as float32 values
and their bit patterns, computed with Python's unbounded integers wrapped to
32-bit signed ints at each step (the arithmetic the shades are defined by).
The table in transition_test.cpp was made with this script."""
import struct


def i32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def shade(i):
    v = i + 1
    h = i32(v ^ (v << 21))
    h = i32(h ^ (h >> 11))  # Python's >> on a negative int is arithmetic
    h = i32(h ^ (h << 4))
    m = i32(h * 174575567)
    if h < 0:
        m = i32(-m)
    q = (m & 0x3FFFFFFF) % 1000000
    # float32 steps: 0.25 * q, / 1000000, 0.75 + (double rounding to float32
    # after one double operation gives the float32 result).
    return f32(0.75 + f32(f32(0.25 * q) / 1000000.0))


for i in list(range(10)) + [63, 1000, 1880]:
    r = shade(i)
    bits = struct.unpack("<I", struct.pack("<f", r))[0]
    print("    {%d, 0x%08Xu, %.9gf}," % (i, bits, r))
