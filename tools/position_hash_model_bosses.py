#!/usr/bin/env python3
"""An independent model of the position hashes of the bosses.

The blue boss (and the red boss, by the same rule) picks its walking
direction from its position: t = (int)(x * y) + 1 with the product rounded
to float32 and the truncation giving the lowest int for NaN and values
outside the int range; u = t XOR (t >> 11), the shift logical on 32 bits;
+1 when bit 0 of u is set, else -1. Sums wrap on 32 bits.

The phage lays itself out from h(v) of float products of its position:
n = (int)v + 1 (the lowest int plus 1 for NaN and values outside the int
range); n ^= n << 21; n ^= n >> 11 (arithmetic); n ^= n << 4;
m = n * 174575567 (low 32 bits), negated when n is negative;
h = ((m & 0x3FFFFFFF) % 1000000) / 1000000 in float32.

The drip boss picks its diagonal of flight from its position by the same
mixing as the phage, applied to t = (int)(x * y) + 1 with the product
rounded to float32; i = m & 3 indexes x parts (-1, -1, 1, 1) and y parts
(-1, 1, -1, 1).

Usage: position_hash_model_bosses.py blue X Y [X Y ...]
prints one line per position: the direction (1 or -1).
       position_hash_model_bosses.py red X Y [X Y ...]
prints one line per position: the red boss's first facing (1 or -1; it
walks towards -facing).
       position_hash_model_bosses.py phage V [V ...]
prints one line per value: h(V) as the hexadecimal bits of the float32.
       position_hash_model_bosses.py drip X Y [X Y ...]
prints one line per position: the diagonal's x and y parts ("-1 1").
"""

import math
import struct
import sys

INT_MIN = -2147483648


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def float_to_int(value):
    if math.isnan(value) or not (-2147483648.0 <= value < 2147483648.0):
        return INT_MIN
    return int(value)  # truncates toward zero


def wrap32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def blue_boss_direction(x, y):
    t = wrap32(float_to_int(f32(f32(x) * f32(y))) + 1)
    ut = t & 0xFFFFFFFF
    u = ut ^ (ut >> 11)
    return 1 if u & 1 else -1


def red_boss_facing(x, y):
    # The red boss's first update while facing is 0: the blue boss's hash,
    # +1 (facing left) when bit 0 of u is set.
    t = wrap32(float_to_int(f32(f32(x) * f32(y))) + 1)
    ut = t & 0xFFFFFFFF
    u = (ut ^ (ut >> 11)) & 0xFFFFFFFF
    return 1 if u & 1 else -1


def phage_hash(v):
    n = wrap32(float_to_int(f32(v)) + 1)
    n = wrap32(n ^ (n << 21))
    n = wrap32(n ^ (n >> 11))  # Python shifts signed values arithmetically
    n = wrap32(n ^ (n << 4))
    m = wrap32(n * 174575567)
    if n < 0:
        m = wrap32(-m)
    return f32(((m & 0x3FFFFFFF) % 1000000) / 1000000.0)


# ---- drip boss ----

DRIP_FIRST_X = (-1, -1, 1, 1)
DRIP_FIRST_Y = (-1, 1, -1, 1)


def drip_boss_mix(t):
    t = wrap32(t ^ (t << 21))
    t = wrap32(t ^ (t >> 11))  # arithmetic: Python keeps the sign
    t = wrap32(t ^ (t << 4))
    m = wrap32(t * 174575567)
    if t < 0:
        m = wrap32(-m)
    return m


def drip_boss_direction(x, y):
    t = wrap32(float_to_int(f32(f32(x) * f32(y))) + 1)
    i = drip_boss_mix(t) & 3
    return DRIP_FIRST_X[i], DRIP_FIRST_Y[i]


def f32_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def main(argv):
    if len(argv) >= 2 and argv[1] == "phage":
        for v in argv[2:]:
            print("%08x" % f32_bits(phage_hash(float(v))))
        return 0
    if len(argv) >= 2 and argv[1] == "drip":
        if (len(argv) - 2) % 2 != 0:
            sys.stderr.write("usage: position_hash_model_bosses.py drip X Y [X Y ...]\n")
            return 2
        values = [float(v) for v in argv[2:]]
        for i in range(0, len(values), 2):
            print("%d %d" % drip_boss_direction(values[i], values[i + 1]))
        return 0
    if len(argv) < 2 or argv[1] not in ("blue", "red") or (len(argv) - 2) % 2 != 0:
        sys.stderr.write(
            "usage: position_hash_model_bosses.py blue|red X Y [X Y ...] | phage V [V ...]"
            " | drip X Y [X Y ...]\n"
        )
        return 2
    rule = blue_boss_direction if argv[1] == "blue" else red_boss_facing
    values = [float(v) for v in argv[2:]]
    for i in range(0, len(values), 2):
        print(rule(values[i], values[i + 1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
