#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_enemy_sync: a physics byte, then a SaveGame
file holding, for a red guy, a blue guy, a drip, an acid drop, a computer, a
hub, a crystal slot and two telepads, the common object chunk followed by the
object's own chunk."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "fuzz_enemy_sync")


def chunk(data, children=()):
    body = struct.pack("<i", len(data)) + data + struct.pack("<i", len(children))
    for c in children:
        body += c
    return body


def cell(v):
    return int(v // 40) if v == v and abs(v) < 1e9 else 0


def player(kind, x, y, box=(-15, -25, 30, 45)):
    return (struct.pack("<i", kind) + struct.pack("<ff", x, y) + struct.pack("<i", 3) + b"\x01" +
            struct.pack("<ii", cell(x), cell(y)) + struct.pack("<ffff", *box) + struct.pack("<i", 0) +
            b"\x00")


def objects(physics2, drops, x_drip, facing):
    red = struct.pack("<fffff", 10.0, 0.0, 1.0, 8.0, 0.0) + b"\x00" + struct.pack("<i", 20) + b"\x00"
    red += struct.pack("<i", 0) + b"\x00" + struct.pack("<f", 0.0)
    if physics2:
        red += struct.pack("<ii", 0, 0) + b"\x00"
    blue = struct.pack("<fff", 1.0, 1.0, 0.0) + b"\x00" + struct.pack("<ifi", 20, -1.0, 0)
    blue += struct.pack("<ffff", 10.0, 10.0, 4.0, 4.0)
    drip = struct.pack("<ff", 0.0, 0.0) + b"\x00" + struct.pack("<iii", 20, 3, 0)
    if physics2:
        drip += struct.pack("<i", drops) + b"".join(struct.pack("<ii", -5 * k, 1) for k in range(min(drops, 3)))
        drip += struct.pack("<i", 0)
    return [
        chunk(player(6, 140.0, 260.0)), chunk(red),
        chunk(player(7, 300.0, 140.0)), chunk(blue),
        chunk(player(8, x_drip, 60.0)), chunk(drip),
        chunk(player(9, 180.0, 100.0, (0, 0, 0, 0))), chunk(struct.pack("<ff", 0.0, 5.0)),
        chunk(player(11, 100.0, 260.0, (0, 0, 0, 0))), chunk(b"\x00" + struct.pack("<iffi", 0, 0.0, 0.0, 0)),
        chunk(player(14, 220.0, 140.0, (0, 0, 0, 0))),
        chunk(struct.pack("<ii", 1, 0) + b"\x00" + struct.pack("<ffiiiii", 0.0, 1.0, 0, 0, 0, 0, 100) +
              struct.pack("<ffii", 0.0, 0.0, 0, 0) + b"\x01"),
        chunk(player(15, 60.0, 260.0, (0, 0, 0, 0))), chunk(b"\x00" + struct.pack("<fii", 0.0, 5, 3) + b"\x00"),
        chunk(player(16, 60.0, 260.0, (0, 0, 0, 0))),
        chunk(struct.pack("<i", facing) + b"\x01" + struct.pack("<iifffi", 5, 3, 0.0, 0.0, 0.0, 0)),
        chunk(player(16, 260.0, 260.0, (0, 0, 0, 0))),
        chunk(struct.pack("<i", 2) + b"\x01" + struct.pack("<iifffi", 5, 3, 1.0, 0.0, 0.5, 0)),
    ]


def savegame(children):
    return struct.pack("<i", 5) + chunk(b"", children) + struct.pack("<i", 0)


os.makedirs(out, exist_ok=True)
seeds = {
    "physics1": b"\x00" + savegame(objects(False, 0, 180.0, 0)),
    "physics2": b"\x01" + savegame(objects(True, 3, 180.0, 1)),
    "huge_drop_count": b"\x01" + savegame(objects(True, 0x7FFFFFFF, 180.0, -9)),
    "far_drip": b"\x01" + savegame(objects(True, 2, 1e10, 7)),
    "nan_drip": b"\x01" + savegame(objects(True, 2, float("nan"), 3)),
    "empty": b"\x00",
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".tmp"), "wb") as f:
        f.write(data)
    os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))
