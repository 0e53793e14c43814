#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_world_draw into fuzz/corpus/fuzz_world_draw."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "corpus", "fuzz_world_draw")
os.makedirs(out, exist_ok=True)


def level(name, w, h, camera, zoom, phase, shake, flash, updates, cells, tubes=None, keys=None, records=()):
    data = bytes([w - 1, h - 1]) + struct.pack("<6fi", camera[0], camera[1], zoom, phase, shake, flash, updates)
    data += b"".join(struct.pack("<I", c) for c in cells)
    data += bytes(tubes or [0] * (w * h)) + bytes(keys or [0] * (w * h))
    data += b"".join(struct.pack("<3i", *r) for r in records)
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


active = 0x10000
looks = [0x36 | active, 0x37 | active, 0x3B | active, 0x3C | active, 0x3D | active | (1 << 17),
         0x3F | active, 0x40 | active, 1 | 0x800000 | (5 << 7), 74, 127, 0x38 | active, 33]
level("looks", 4, 3, (80, 60), 0.9, 7.5, 0, 0, 123, looks, tubes=[0, 2, 64, 12] * 3,
      keys=[3, 5, 0, 0] * 3, records=[(1, 1, 1), (0, 0, 118), (2, 2, 7), (3, 1, 100)])
level("zoomed_flash", 3, 3, (60, 60), 2.0, -13.2, 6, 2, 7, [0x3B | active] * 9, records=[(5, 5, -1)])
level("zero_zoom", 2, 2, (0, 0), 0.0, 1e9, 1, 0.5, -5, [1 | 0x800000 | (0x1FF << 7)] * 4)
sys.exit(0)
