#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_bundle into fuzz/corpus/fuzz_bundle/.

Each seed is two control bytes (pages and flags; which members are fonts)
followed by a sheet record stream."""
import os
import struct
import sys


def sprite(page, x, y, w, h, width, height, ox=0.0, oy=0.0, rotated=0, points=()):
    out = struct.pack('<bffffiiffffBi', page, x, y, w, h, width, height, w, h, ox, oy, rotated, len(points))
    for px, py in points:
        out += struct.pack('<ff', px, py)
    return out


def font(page, glyphs, pairs=((65, 86, -1.0),)):
    out = struct.pack('<fff', 8.0, 6.0, 0.0)
    for a, b, amount in pairs:
        out += struct.pack('<hhf', a, b, amount)
    out += struct.pack('<hh', 0, 0)
    for code, x in glyphs:
        out += struct.pack('<hfff', code, 6.0, 4.0, -4.0) + sprite(page, x, 0, 6, 8, 8, 8, -1.0, 0.0)
    return out + struct.pack('<h', 0)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'corpus', 'fuzz_bundle')
    os.makedirs(root, exist_ok=True)
    seeds = {
        'three_sprites': bytes([0x01, 0x00]) + sprite(0, 2, 2, 24, 24, 24, 24) + sprite(0, 30, 2, 14, 14, 16, 16)
        + sprite(0, 48, 2, 18, 18, 32, 32, -4, 3),
        'sprite_font_points': bytes([0x03, 0x02]) + sprite(0, 0, 0, 8, 8, 8, 8)
        + font(2, [(65, 0), (86, 8), (63, 16)]) + sprite(2, 4, 4, 10, 6, 12, 8, 1, 1, 0, [(1.5, -2.0), (3, 4)]),
        'override_rotated': bytes([0x07, 0x00]) + sprite(2, 10, 20, 40, 30, 100, 50, 5, -3, 1)
        + sprite(1, 0, 0, 4, 4, 4, 4),
        'member_list': bytes([0x0B, 0x10]) + b'sprite 12\nfont 1\n# comment\n',
        'bad_pages': bytes([0x02, 0x00]) + sprite(-1, 0, 0, 8, 8, 8, 8) + sprite(5, 0, 0, 8, 8, 8, 8)
        + sprite(1, 0, 0, 8, 8, 8, 8) + sprite(0, 0, 0, 8, 8, 0, 8),
        'short_points': bytes([0x01, 0x00]) + sprite(0, 0, 0, 8, 8, 8, 8)[:-4] + struct.pack('<i', 1000),
    }
    for name, data in seeds.items():
        with open(os.path.join(root, name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
