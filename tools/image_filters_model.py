#!/usr/bin/env python3
"""Reference for the Image resamplers and filters, written from their stated rules.

Reads one case per line on standard input and prints the resulting image per
line as "W H HEX" (HEX: the pixel bytes, first to fourth, row by row):
  resize W H HEX w h        lancoz W H HEX w h
  blur W H HEX radius        bleed W H HEX radius alpha
  edgemask W H HEX distance threshold
Single precision is emulated by rounding every float operation through
struct; expf is the C library's (ctypes).
"""
import ctypes
import math
import struct
import sys

_libm = ctypes.CDLL("libm.so.6")
_libm.expf.restype = ctypes.c_float
_libm.expf.argtypes = [ctypes.c_float]
NULL_PIXEL = (1, 1, 1, 0)
PI = struct.unpack("<f", struct.pack("<I", 0x40490FDA))[0]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc(x):
    return int(math.trunc(x))


def px(img, W, H, x, y):
    if x < 0 or y < 0 or x >= W or y >= H:
        return NULL_PIXEL
    i = (y * W + x) * 4
    return tuple(img[i:i + 4])


def resize(W, H, img, w, h):
    rows = [[[0] * 4 for _ in range(w + 4)] for _ in range(H)]
    if W >= w:
        m = f32(f32(w) / f32(W))
        for i in range(W):
            p = 1 + i * m
            u, v = trunc(p), trunc(p + m)
            for y in range(H):
                s = px(img, W, H, i, y)
                for k in range(4):
                    if u == v:
                        rows[y][u][k] += trunc(257 * m) * s[k]
                    else:
                        rows[y][u][k] += trunc((v - p) * 257) * s[k]
                        rows[y][u + 1][k] += trunc((p + m - v) * 257) * s[k]
    else:
        st = f32(f32(W - 1) / f32(w - 1))
        for j in range(w):
            p = j * st
            i = min(trunc(p), W - 1)
            a = trunc((i - p + 1) * 257)
            for y in range(H):
                s0 = px(img, W, H, i, y)
                s1 = px(img, W, H, i + 1, y)
                for k in range(4):
                    rows[y][j + 1][k] = 257 * s0[k] if i >= W - 1 else a * s0[k] + (257 - a) * s1[k]
    cols = [[[0] * 4 for _ in range(w)] for _ in range(h + 4)]

    def add(to, frm, wt):
        for x in range(w):
            for k in range(4):
                cols[to][x][k] += wt * rows[frm][x + 1][k]

    if H >= h:
        n = f32(f32(h) / f32(H))
        for k in range(H):
            p = 1 + k * n
            u, v = math.floor(p), math.floor(p + n)
            if u == v:
                add(u, k, trunc(256 * n))
            else:
                add(u, k, trunc((v - p) * 256))
                add(v, k, trunc((p + n - v) * 256))
    else:
        st = f32(f32(H - 1) / f32(h - 1))
        for j in range(h):
            p = j * st
            k = min(trunc(p), H - 1)
            k2 = k + 1 if k + 1 < H else k
            a = trunc((k - p + 1) * 256)
            add(j + 1, k, a)
            add(j + 1, k2, 256 - a)
    out = []
    for y in range(h):
        for x in range(w):
            out += [(cols[y + 1][x][k] >> 16) & 0xFF for k in range(4)]
    return w, h, out


def lancoz(W, H, img, w, h):
    kx, ky = min(1.0, w / W), min(1.0, h / H)
    out = []
    for y in range(h):
        cy = (y + 0.5) * H / h
        for x in range(w):
            cx = (x + 0.5) * W / w
            members = []
            for sy in range(max(0, trunc(cy - 1)), min(math.ceil(cy + 1), H - 1) + 1):
                for sx in range(max(0, trunc(cx - 1)), min(math.ceil(cx + 1), W - 1) + 1):
                    d = (sx + x / w - cx) ** 2 * (kx * kx) + (sy + y / h - cy) ** 2 * (ky * ky)
                    if trunc(d * 100) < 100:
                        members.append(px(img, W, H, sx, sy))
            if not members:
                out += [0, 0, 0, 0]
                continue
            share = 1.0 / len(members)
            out += [sum(trunc(m[k] * share) for m in members) % 256 for k in range(4)]
    return w, h, out


def blur(W, H, img, radius):
    if radius <= 0:
        return W, H, [0] * (W * H * 4)
    sigma = f32(f32(radius) / f32(3.0))
    two = f32(2.0 * f32(sigma * sigma))
    norm = f32(math.sqrt(f32(f32(2.0 * PI) * sigma)))
    kernel = []
    for i in range(2 * radius + 1):
        d = f32((i - radius) * (i - radius))
        kernel.append(f32(_libm.expf(f32(-d / two)) / norm))
    total = f32(0.0)
    for e in kernel:
        total = f32(total + e)
    kernel = [f32(e / total) for e in kernel]

    def run(src, rows_pass):
        out = []
        for y in range(H):
            for x in range(W):
                val = [0, 0, 0, 0]
                for t in range(-radius, radius + 1):
                    s = px(src, W, H, x + t, y) if rows_pass else px(src, W, H, x, y + t)
                    kv = kernel[t + radius]
                    for k in range(4):
                        val[k] = trunc(f32(f32(val[k]) + f32(kv * s[k]))) & 0xFF
                out += val
        return out

    return W, H, run(run(img, True), False)


def bleed(W, H, img, radius, alpha):
    out = list(img)
    if radius < 0:
        for i in range(W * H):
            if out[i * 4 + 3] == 0:
                out[i * 4:i * 4 + 3] = [0, 0, 0]
        return W, H, out
    rec = []
    for x in range(W):
        for y in range(H):
            if img[(y * W + x) * 4 + 3] != 0:
                continue
            sums, n = [0, 0, 0], 0
            for sy in range(max(0, y - radius), min(H - 1, y + radius) + 1):
                for sx in range(max(0, x - radius), min(W - 1, x + radius) + 1):
                    s = px(img, W, H, sx, sy)
                    if s[3] != 0:
                        sums = [sums[k] + s[k] for k in range(3)]
                        n += 1
            out[(y * W + x) * 4:(y * W + x) * 4 + 3] = [0, 0, 0]
            if n:
                rec.append(((y * W + x), [s // n for s in sums]))
    for i, mean in rec:
        out[i * 4:i * 4 + 4] = mean + [alpha & 0xFF]
    return W, H, out


def edgemask(W, H, img, distance, threshold):
    t = max(1, trunc(f32(f32(threshold) * 255.0)))
    distance = f32(distance)
    alpha = lambda x, y: px(img, W, H, x, y)[3]
    edges = []
    for y in range(H):
        for x in range(W):
            if alpha(x, y) < t and any(alpha(x + dx, y + dy) >= t for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                                       if dx or dy):
                edges.append((x, y))
    out = [0, 0, 0, 255] * (W * H)
    for y in range(H):
        for x in range(W):
            if alpha(x, y) <= t:
                continue
            if edges:
                best = min(f32(f32(f32(ex - x) * f32(ex - x)) + f32(f32(ey - y) * f32(ey - y))) for ex, ey in edges)
                f = f32(math.sqrt(best))
            else:
                f = f32(W * H)
            v = min(255.0, f32(f32(f32(min(distance, f)) / distance) * 255.0))
            out[(y * W + x) * 4:(y * W + x) * 4 + 4] = [255, 255, 255, trunc(v) & 0xFF]
    return W, H, out


def main():
    ops = {"resize": (resize, int, int), "lancoz": (lancoz, int, int), "blur": (blur, int),
           "bleed": (bleed, int, int), "edgemask": (edgemask, float, float)}
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        fn, *kinds = ops[parts[0]]
        W, H = int(parts[1]), int(parts[2])
        img = list(bytes.fromhex(parts[3])) if parts[3] != "-" else []
        args = [kind(a) for kind, a in zip(kinds, parts[4:])]
        w, h, out = fn(W, H, img, *args)
        print(w, h, bytes(out).hex() or "-")


if __name__ == "__main__":
    main()
