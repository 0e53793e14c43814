#!/usr/bin/env python3
"""Single-precision model of the polygon values that tests/math_poly holds as
literals, written apart from the C++ code. Every operation is rounded to
float32 on its own (a double result of one operation on float32 values rounds
to the same float32 as the exact result); sine and cosine are rounded
correctly from mpmath at 300 bits.

    python3 tools/poly_model.py

Needs mpmath.
"""

import struct

import mpmath as mp


def f(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def fb(h):
    return struct.unpack("<f", struct.pack("<I", h))[0]


def hexf(x):
    return float(x).hex() + "f"


PI = fb(0x40490FDA)  # the engine's pi


def cr(fn, x):
    with mp.workprec(300):
        v = fn(mp.mpf(x))
    with mp.workprec(24):
        return float(+v)


def angle_to_vector(deg):
    r = f(f(PI * deg) / 180.0)
    return cr(mp.sin, r), -cr(mp.cos, r)


def make_regular(cx, cy, n, radius):
    step = f(360.0 / n)
    angle = 0.0
    out = []
    for _ in range(n):
        dx, dy = angle_to_vector(angle)
        out.append((f(cx + f(dx * radius)), f(cy + f(dy * radius))))
        angle = f(angle + step)
    return out


def transform(px, py, deg, scale, pivot, base):
    r = f(f(PI * deg) / 180.0)
    c = cr(mp.cos, r)
    s = cr(mp.sin, r)
    posx, posy = f(pivot[0] + px), f(pivot[1] + py)
    out = []
    for bx, by in base:
        ex, ey = f(bx - pivot[0]), f(by - pivot[1])
        x = f(posx + f(scale * f(f(c * ex) - f(s * ey))))
        y = f(posy + f(scale * f(f(s * ex) + f(c * ey))))
        out.append((x, y))
    return out


def centroid(ring, offset=(0.0, 0.0)):
    a = sx = sy = 0.0
    n = len(ring)
    for i in range(n):
        x0, y0 = ring[i - 1]
        x1, y1 = ring[i]
        t = f(f(y0 * x1) - f(x0 * y1))
        a = f(a + t)
        sx = f(sx + f(t * f(x0 + x1)))
        sy = f(sy + f(t * f(y0 + y1)))
    a3 = f(3.0 * a)
    return f(f(sx / a3) + offset[0]), f(f(sy / a3) + offset[1])


def inertia(ring):
    s = 0.0
    n = len(ring)
    for i in range(n):
        x0, y0 = ring[i - 1]
        x1, y1 = ring[i]
        cross = f(f(x0 * y1) - f(y0 * x1))
        q = f(x0 * x0)
        for term in (y0 * y0, x0 * x1, y0 * y1, x1 * x1, y1 * y1):
            q = f(q + f(term))
        s = f(s + f(cross * q))
    return f(f(1.0 / 12.0) * abs(s))


def main():
    print("MakeRegular((0,0), 4, 10):")
    for x, y in make_regular(0.0, 0.0, 4, 10.0):
        print("  {%s, %s}," % (hexf(x), hexf(y)))
    print("MakeRegular((3,-2), 6, 2.5):")
    for x, y in make_regular(3.0, -2.0, 6, 2.5):
        print("  {%s, %s}," % (hexf(x), hexf(y)))
    print("Transform((5,5), 90, 1) of (1,0) about (0,0):")
    for x, y in transform(5.0, 5.0, 90.0, 1.0, (0.0, 0.0), [(1.0, 0.0)]):
        print("  {%s, %s}," % (hexf(x), hexf(y)))
    print("Transform((1,2), 30, 2) of (3,1),(4,5) about (1,1):")
    for x, y in transform(1.0, 2.0, 30.0, 2.0, (1.0, 1.0), [(3.0, 1.0), (4.0, 5.0)]):
        print("  {%s, %s}," % (hexf(x), hexf(y)))
    ring = [(0.0, 0.0), (5.0, 0.0), (4.0, 3.0), (0.5, 2.0)]
    print("centroid of", ring, "offset (1,1):", [hexf(v) for v in centroid(ring, (1.0, 1.0))])
    ring = [(0.1, 0.2), (3.3, 0.7), (2.9, 4.1)]
    ring = [(f(x), f(y)) for x, y in ring]
    print("centroid of", ring, ":", [hexf(v) for v in centroid(ring)])
    sq = [(-1.0, -1.0), (1.0, -1.0), (1.0, 1.0), (-1.0, 1.0)]
    print("inertia of the square (-1,-1)-(1,1):", hexf(inertia(sq)))
    sq = [(1.0, 1.0), (3.0, 1.0), (3.0, 3.0), (1.0, 3.0)]
    print("inertia of the square (1,1)-(3,3):", hexf(inertia(sq)))


if __name__ == "__main__":
    main()
