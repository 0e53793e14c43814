#!/usr/bin/env python3
"""Single-precision models of selected 3D geometry routines, written apart
from the C++ code, to print the bit patterns that tests/math_3d holds as
literals.

    python3 tools/geometry3d_model.py

Plain Python: every operation is done in double and rounded to float32 at
once. For +, -, *, / and sqrt of float32 operands that equals the float32
operation (double carries more than twice the bits), so no numpy is needed.
"""

import math
import struct


def f(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def bits(x):
    return "0x%08X" % struct.unpack("<I", struct.pack("<f", f(x)))[0]


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(a, b):
    return f(a * b)


def div(a, b):
    return f(a / b)


def sqrt(a):
    return f(math.sqrt(a)) if a > 0 else 0.0


def v(*c):
    return tuple(f(x) for x in c)


def vsub(a, b):
    return tuple(sub(x, y) for x, y in zip(a, b))


def vadd(a, b):
    return tuple(add(x, y) for x, y in zip(a, b))


def vmul(a, s):
    return tuple(mul(x, s) for x in a)


def vdiv(a, s):
    return tuple(div(x, s) for x in a)


def dot(a, b):
    s = add(mul(a[0], b[0]), mul(a[1], b[1]))
    return add(s, mul(a[2], b[2])) if len(a) == 3 else s


def cross(a, b):
    return (
        sub(mul(a[1], b[2]), mul(a[2], b[1])),
        sub(mul(a[2], b[0]), mul(a[0], b[2])),
        sub(mul(a[0], b[1]), mul(a[1], b[0])),
    )


def show(name, *values):
    flat = []
    for x in values:
        flat.extend(x if isinstance(x, tuple) else (x,))
    print(name, " ".join("%s(%r)" % (bits(x), x) for x in flat))


def closest_on_segment(p, a, b):
    d = vsub(b, a)
    t = dot(vsub(p, a), d)
    if t < 0:
        return a
    len2 = dot(d, d)
    if len2 == 0:
        return a
    if t > len2:
        return b
    return vadd(a, vmul(d, div(t, len2)))


def closest_line_line(p1, p2, q1, q2):
    L = f(1e-15)
    u, w_v, w = vsub(p2, p1), vsub(q2, q1), vsub(p1, q1)
    a, b, c, d, e = dot(u, u), dot(u, w_v), dot(w_v, w_v), dot(u, w), dot(w_v, w)
    D = sub(mul(a, c), mul(b, b))
    if D < L:
        sN, sD, tN, tD = 0.0, 1.0, e, c
    else:
        sN, sD, tN, tD = sub(mul(b, e), mul(c, d)), D, sub(mul(a, e), mul(b, d)), D
        if sN < 0:
            sN, tN, tD = 0.0, e, c
        elif sN > sD:
            sN, tN, tD = sD, add(e, b), c
    if tN < 0:
        tN = 0.0
        if -d < 0:
            sN = 0.0
        elif -d > a:
            sN = sD
        else:
            sN, sD = -d, a
    elif tN > tD:
        tN = tD
        if add(-d, b) < 0:
            sN = 0.0
        elif add(-d, b) > a:
            sN = sD
        else:
            sN, sD = add(-d, b), a
    s = 0.0 if abs(sN) < L else div(sN, sD)
    t = 0.0 if abs(tN) < L else div(tN, tD)
    return vadd(p1, vmul(u, s)), vadd(q1, vmul(w_v, t)), s, t


def circle(a, b, c):
    al, be = vsub(b, a), vsub(c, a)
    n = cross(al, be)
    nn = dot(n, n)
    cb = vsub(c, b)
    v1 = vmul(be, mul(dot(al, al), dot(be, cb)))
    v2 = vmul(al, mul(dot(be, be), dot(cb, al)))
    centre = vadd(a, vdiv(vsub(v1, v2), mul(2.0, nn)))
    ab2, cb2, ac2 = dot(vsub(b, a), vsub(b, a)), dot(cb, cb), dot(vsub(a, c), vsub(a, c))
    radius = sqrt(mul(mul(mul(mul(ab2, cb2), ac2), div(1.0, mul(2.0, nn))), 0.5))
    return centre, radius


def circumcentre(a, b, c):
    e, g_f = vsub(b, a), vsub(c, b)
    D = mul(2.0, sub(mul(e[0], g_f[1]), mul(e[1], g_f[0])))
    g = dot(vadd(c, b), g_f)
    h = dot(vadd(a, b), e)
    return (div(sub(mul(g_f[1], h), mul(e[1], g)), D), div(sub(mul(e[0], g), mul(h, g_f[0])), D))


def heron(a, b, c):
    s1 = sqrt(dot(vsub(b, a), vsub(b, a)))
    s2 = sqrt(dot(vsub(c, b), vsub(c, b)))
    s3 = sqrt(dot(vsub(a, c), vsub(a, c)))
    s = mul(add(add(s1, s2), s3), 0.5)
    product = mul(sub(s, s3), mul(sub(s, s2), mul(sub(s, s1), s)))
    return 0.0 if product < 0 else sqrt(product)


def ray_sphere(origin, direction, centre, r):
    q = vsub(centre, origin)
    c = sqrt(dot(q, q))
    w = dot(q, direction)
    e = add(sub(mul(w, w), mul(c, c)), mul(r, r))
    return -1.0 if e < 0 else sub(w, sqrt(e))


def rounded_cone(p, a, ra, b, rb):
    g = vsub(b, a)
    h = div(dot(vsub(p, a), g), dot(g, g))
    h = min(max(h, 0.0), 1.0)
    q = vadd(a, vmul(g, h))
    return sub(sub(sqrt(dot(vsub(p, q), vsub(p, q))), ra), mul(sub(rb, ra), h))


def circle_list(centre, radius, p1, p2):
    d, e = vsub(p2, p1), vsub(centre, p1)
    A = dot(d, d)
    pBy2 = div(dot(d, e), A)
    q = div(sub(dot(e, e), mul(radius, radius)), A)
    disc = sub(mul(pBy2, pBy2), q)
    s = sqrt(disc)
    out = []
    for u in (sub(s, pBy2), sub(-pBy2, s)):
        if -1 <= u <= 0:
            out.append(vsub(p1, vmul(d, u)))
    return out


def bounce(x):
    x = f(x)
    if x < f(0.36363637):
        return mul(mul(7.5625, x), x)
    for limit, offset, add_on in ((0.72727275, 0.54545456, 0.75), (0.90909094, 0.8181818, 0.9375)):
        if x < f(limit):
            y = sub(x, f(offset))
            return add(mul(mul(7.5625, y), y), add_on)
    y = sub(x, f(0.95454544))
    return add(mul(mul(7.5625, y), y), 0.984375)


def main():
    show(
        "GetClosestPointOnLine",
        closest_on_segment(v(0.3, 1.7, -2.2), v(-1.1, 0.4, 0.9), v(2.3, -0.7, 1.3)),
    )
    a_end, b_end, s, t = closest_line_line(v(-1.1, 0.4, 0.9), v(2.3, -0.7, 1.3), v(0.2, -1.5, -0.3), v(0.7, 2.9, 1.1))
    show("ClosestLineLine", a_end, b_end, s, t)
    centre, radius = circle(v(0.3, 1.1, -0.4), v(2.7, -0.2, 0.5), v(-1.3, 0.8, 1.9))
    show("GetCircleCenter/Radius", centre, radius)
    show("GetCircumCenter", circumcentre(v(0.3, 1.1), v(2.7, -0.2), v(-1.3, 0.8)))
    show("GetTriangleArea", heron(v(0.3, 1.1, 0), v(2.7, -0.2, 0), v(-1.3, 0.8, 0)))
    show("IntersectRaySphere", ray_sphere(v(-3.1, 0.2, 0.7), v(0.6, 0.8, 0), v(0.4, 3.3, 0.9), f(1.7)))
    show("DistanceToRoundedCone", rounded_cone(v(2.2, 3.1, -0.6), v(0.1, 0.2, 0.3), f(0.7), v(5.3, 1.1, -0.9), f(1.9)))
    for point in circle_list(v(0.4, -0.3), f(1.3), v(-2.1, 0.35), v(1.9, 0.15)):
        show("GetLineCircleIntersections", point)
    t = f(0.3)
    show("Ease(10, 0.3)", mul(sub(1.0, bounce(sub(1.0, mul(2.0, t)))), 0.5))
    show("Ease(11, 0.3)", sub(1.0, bounce(sub(1.0, t))))


if __name__ == "__main__":
    main()
