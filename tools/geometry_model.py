#!/usr/bin/env python3
"""Single-precision models of selected geometry formulas, written apart from
the C++ code, to print the bit patterns that tests/math_core holds as
literals. Every operation is a numpy float32 operation (one rounding each);
sine, cosine and arc tangent are rounded correctly from mpmath at 300 bits.

    /usr/bin/python3 tools/geometry_model.py

Needs python3-numpy and python3-mpmath; the random draws come from the
independent generator model in tools/kesp_random_model.py.
"""

import os
import struct
import sys

import mpmath as mp
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kesp_random_model import Model  # noqa: E402

f = np.float32
np.seterr(all="ignore")


def bits(x):
    return "0x%08X" % struct.unpack("<I", struct.pack("<f", float(x)))[0]


def fb(h):
    return f(struct.unpack("<f", struct.pack("<I", h))[0])


PI = fb(0x40490FDA)  # the engine's pi
NEAREST_PI = fb(0x40490FDB)


def cr(fn, *args):
    with mp.workprec(300):
        v = fn(*[mp.mpf(float(a)) for a in args])
    with mp.workprec(24):
        r = +v
    return f(float(r))


def csin(x):
    return cr(mp.sin, x)


def ccos(x):
    return cr(mp.cos, x)


def catan2(y, x):
    return cr(mp.atan2, y, x)


def rad(d):
    return (PI * f(d)) / f(180)


def fraction(m, resolution=100000):
    return f(m.get(resolution + 1)) / f(resolution)


def show(name, *values):
    print(name, " ".join("%s(%r)" % (bits(v), float(v)) for v in values))


def angle_to_vector(d):
    r = rad(d)
    return csin(r), -ccos(r)


def lattice(cx, cy):
    n = (cx + cy * 57) & 0xFFFFFFFF
    n = ((n << 13) & 0xFFFFFFFF) ^ n
    m = (n * ((n * n * 60493 + 19990303) & 0xFFFFFFFF) + 1376312589) & 0x7FFFFFFF
    return f(1) - f(m) * f(2.0**-30)


def trunc(v):
    return int(float(v))


def perlin(x, y):
    x, y = f(x), f(y)
    ix, iy = trunc(x), trunc(y)
    ix1, iy1 = trunc(f(ix) + f(1)), trunc(f(iy) + f(1))
    # The weights use the platform cosf; at the lattice points and at the
    # half points the result does not depend on its last bit.
    cx = f(np.cos(np.float32((x - f(ix)) * NEAREST_PI)))
    cy = f(np.cos(np.float32((y - f(iy)) * NEAREST_PI)))
    fx = (f(1) - cx) * f(0.5)
    fy = (f(1) - cy) * f(0.5)
    top = fx * lattice(ix1, iy1) + (f(1) - fx) * lattice(ix, iy1)
    bottom = lattice(ix1, iy) * fx + lattice(ix, iy) * (f(1) - fx)
    return fy * top + (f(1) - fy) * bottom


def main():
    for d in [0, 90, 180, 270, 45, -30, 1, 359.5]:
        show("AngleToVector(%r)" % d, *angle_to_vector(d))

    def rotate(p, c, d):
        r = rad(d)
        co, s = ccos(r), csin(r)
        dx, dy = f(p[0]) - f(c[0]), f(p[1]) - f(c[1])
        return f(c[0]) + (dx * co - dy * s), f(c[1]) + (dy * co + dx * s)

    for args in [((10, 0), (0, 0), 90), ((3, 4), (1, 1), 30), ((-2, 7), (4, -1), -135)]:
        show("Rotate2D%r" % (args,), *rotate(*args))

    def difference(a, b):
        d = f(b) - f(a)
        s = csin((PI * d) / f(180))
        c = ccos((d * PI) / f(180))
        r = (catan2(s, -c) * f(180)) / PI
        return f(180) - r if r > 0 else f(-180) - r

    for a in [(10, 350), (350, 10), (0, 180), (0, 0), (0, 90), (30, 45), (-720, 5)]:
        show("GetDifferenceBetweenAngles%r" % (a,), difference(*a))

    def normalize(a):
        a = f(a)
        i = trunc(a)
        m = int(np.fmod(i, 360))
        r = f(m) + (a - f(i))
        return r + f(360) if r < 0 else r

    for a in [-1e-8, -0.5, 725.25, -370.5, 359.99997, 1e9 + 0.5]:
        show("NormalizeAngle(%r)" % a, normalize(a))

    m = Model(7)
    for _ in range(2):
        show("AngleToVector(rnd seed 7)", *angle_to_vector(fraction(m) * f(360)))

    m = Model(9)
    for _ in range(2):
        a = m.get(360)
        d = fraction(m) * f(10)
        r = rad(a)
        show("GetRandomPoint(10) seed 9 angle %d" % a, csin(r) * d, d * -ccos(r))

    m = Model(11)
    fr = fraction(m)
    g = f(1) - fr
    show("RandomPointOnLine((1,2),(10,20)) seed 11", fr * f(10) + g * f(1), fr * f(20) + g * f(2))

    m = Model(13)
    fx, fy = fraction(m), fraction(m)
    show("RandomPointInRect((1,2,30,40)) seed 13", f(1) + f(30) * fx, f(2) + f(40) * fy)

    m = Model(42)
    comps = [fraction(m) * (f(5) + f(5)) - f(5) for _ in range(2)]
    show("KespPoint::Randomize(5,false) seed 42", *comps)
    m = Model(42)
    comps = [fraction(m) * (f(5) + f(5)) - f(5) for _ in range(3)]
    show("Vector::Randomize(5,false) seed 42", *comps)
    length = np.sqrt((comps[0] * comps[0] + comps[1] * comps[1]) + comps[2] * comps[2])
    k = f(1) / length
    show("Vector::Randomize(5,true) seed 42", *[c * k for c in comps])

    for p in [(0, 0), (3, 4), (0.5, 0.5), (-0.5, 0), (-1.5, -2.5), (10.5, -3)]:
        show("PerlinNoise%r" % (p,), perlin(*p))

    # KespRect::Size(w, h) on a page 1280 x 720 with the letterbox (100.7, 40.2).
    w, h = f(200.5), f(100.25)
    show("Size(200.5,100.25)", (f(1280) - f(100.7)) * f(0.5) - w * f(0.5), (f(720) - f(40.2)) * f(0.5) - h * f(0.5))

    # Rectangles with inexact values.
    x, y, rw, rh = f(1.1), f(2.3), f(3.7), f(4.9)
    cx, cy = f(0.5) * rw + x, f(0.5) * rh + y
    e = f(1.5)
    px, py = (x - cx) * e + cx, (y - cy) * e + cy
    qx, qy = ((x + rw) - cx) * e + cx, ((y + rh) - cy) * e + cy
    show("ExpandPercent(1.5) of (1.1,2.3,3.7,4.9)", min(px, qx), min(py, qy), max(px, qx) - min(px, qx),
         max(py, qy) - min(py, qy))
    sx, sy = f(0.3), f(-2)
    show("GetScaled(0.3,-2)", (rw * f(0.5) + x) - f(0.5) * (rw * sx), (rh * f(0.5) + y) - f(0.5) * (rh * sy), rw * sx,
         rh * sy)
    x2, y2, w2, h2, t = f(7.7), f(-3.1), f(2.2), f(9.9), f(0.35)
    ipx, ipy = (x2 - x) * t + x, (y2 - y) * t + y
    iqx, iqy = t * ((x2 + w2) - (x + rw)) + (x + rw), t * ((y2 + h2) - (y + rh)) + (y + rh)
    show("Interpolate", min(ipx, iqx), min(ipy, iqy), max(ipx, iqx) - min(ipx, iqx), max(ipy, iqy) - min(ipy, iqy))
    show("MapInto(2.2,3.3)", (f(2.2) - x) / ((x + rw) - x), (f(3.3) - y) / ((y + rh) - y))
    show("Union point width at 3", (f(3) + fb(0x33D6BF95)) - f(3))
    show("Union point width at 1e-3", (f(1e-3) + fb(0x33D6BF95)) - f(1e-3))

    # Ellipse overlap: the reciprocal is formed first, the y term added first.
    c1, r1, c2, r2 = (f(0), f(0)), (f(1), f(1)), (f(1.4), f(1.4)), (f(1), f(1))
    kx, ky = f(1) / (r2[0] + r1[0]), f(1) / (r2[1] + r1[1])
    dy, dx = (c1[1] - c2[1]) * ky, (c1[0] - c2[0]) * kx
    show("EllipseIntersect sum", dy * dy + dx * dx)

    # IsPointInCone uses the platform acosf; print the angle for reference.
    print("done")


if __name__ == "__main__":
    main()
