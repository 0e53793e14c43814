#!/usr/bin/env python3
"""Reference model of the 32-bit position hashes of the level objects,
written from the stated rules and independently of the C++ code.

drip_seed(x, y): the first drop wait of a drip at (x, y), 0..69.
    v = x * y in single precision; i = trunc(v) + 1 (trunc gives -2^31 for
    NaN and values outside the int range); h = i ^ (i << 21);
    h ^= h >> 11 (arithmetic); h ^= h << 4; m = |h| * 174575567; all with
    32-bit wrap-around; the result is (m & 0x3FFFFFFF) % 70.

Prints one line "x y seed" (x and y as float32 bit patterns in hex) for each
position of the table, which tests/entities_drips compares with the C++ code:

    python3 tools/position_hash_model.py
"""

import math
import struct

MASK = 0xFFFFFFFF


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def signed(v):
    v &= MASK
    return v - (1 << 32) if v & 0x80000000 else v


def trunc32(v):
    if math.isnan(v) or not (-2147483648.0 <= v < 2147483648.0):
        return -2147483648
    return int(v)


def drip_seed(x, y):
    # The product of two floats is exact in double: one rounding to float.
    v = f32(f32(x) * f32(y))
    i = (trunc32(v) + 1) & MASK
    h = i ^ ((i << 21) & MASK)
    h ^= (signed(h) >> 11) & MASK
    h ^= (h << 4) & MASK
    a = (-signed(h)) & MASK if signed(h) < 0 else h
    m = (a * 174575567) & MASK
    return (m & 0x3FFFFFFF) % 70


TABLE = [
    (0.0, 0.0),
    (100.0, 200.0),
    (60.0, 60.0),
    (-140.0, 300.0),
    (2020.0, 4060.0),
    (12345.5, -0.25),
    (46340.0, 46341.0),
    (1e10, 1.0),
    (-1e10, 1.0),
    (1e10, -1e10),
    (float("nan"), 100.0),
    (100.0, float("nan")),
    (float("inf"), 0.0),
    (-2147483648.0, 1.0),
    (2147483520.0, 1.0),
    (0.5, 0.5),
    (-0.5, 3.0),
    (-3.0, 1.0),
]


def main():
    for x, y in TABLE:
        print("%08x %08x %d" % (bits(x), bits(y), drip_seed(x, y)))


if __name__ == "__main__":
    main()
