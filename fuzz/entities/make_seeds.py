#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_entity_sync: a physics byte, then a
SaveGame file holding, for the robot and then the other seven objects, the
common object chunk followed by the object's own chunk."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "fuzz_entity_sync")


def chunk(data, children=()):
    body = struct.pack("<i", len(data)) + data + struct.pack("<i", len(children))
    for c in children:
        body += c
    return body


def player(kind, x, y, box):
    return (struct.pack("<i", kind) + struct.pack("<ff", x, y) + struct.pack("<i", 1) + b"\x00" +
            struct.pack("<ii", int(x // 40), int(y // 40)) + struct.pack("<ffff", *box) + struct.pack("<i", 0) +
            b"\x00")


def robot_fields(app_count):
    f = struct.pack("<fffff", 2.0, 1.0, 0.5, 0.0, 0.0) + b"\x01" + struct.pack("<f", 10.0) + b"\x00\x00"
    f += struct.pack("<ii", 0, 3) + struct.pack("<f", 1.0) + b"\x00\x01"
    f += struct.pack("<ii", 0, 0) + b"\x00" + struct.pack("<i", 0) + b"\x00" + struct.pack("<i", 0) + b"\x00"
    f += struct.pack("<f", 0.0) + b"\x01" * 12
    f += struct.pack("<i", 0) + struct.pack("<ii", 0, 0) + struct.pack("<iiii", 0, 0, 3, 0)
    f += struct.pack("<i", app_count) + b"".join(struct.pack("<i", 4 + i) for i in range(min(app_count, 4)))
    f += struct.pack("<i", 1) + b"\x00" + struct.pack("<f", 0.0) + b"\x00\x00\x01\x00" + struct.pack("<i", 1)
    f += struct.pack("<f", -1.0) + struct.pack("<i", 5) + struct.pack("<f", 0.0) + struct.pack("<ii", 0, 0)
    f += struct.pack("<ff", 0.0, 0.0)
    return f


def objects(app_count, pickup_type):
    parts = [
        chunk(player(1, 60.0, 180.0, (-7, -13, 14, 34))), chunk(robot_fields(app_count)),
        chunk(player(3, 220.0, 180.0, (-10, -12, 20, 36))),
        chunk(struct.pack("<fi", 1.0, 0) + b"\x01\x00" + struct.pack("<f", 0.0) + b"\x00"),
        chunk(player(4, 100.0, 180.0, (0, 0, 0, 0))),
        chunk(struct.pack("<if", pickup_type, 0.0) + b"\x00" + struct.pack("<f", 1.0)),
        chunk(player(2, 80.0, 167.0, (0, 0, 0, 0))),
        chunk(struct.pack("<fffi", 0.0, 1.0, 1.0, 0) + b"\x01" + struct.pack("<i", 0) + b"\x00"),
        chunk(player(19, 300.0, 100.0, (-20, -20, 40, 40))),
        chunk(b"\x01" + struct.pack("<iff", 0, 1.0, 1.0) + struct.pack("<i", 0)),
        chunk(player(5, 140.0, 180.0, (0, 0, 0, 0))),
        chunk(b"\x00" + struct.pack("<ff", 0.0, 1.0) + struct.pack("<iiiii", 0, 0, 0, 0, 100) + struct.pack("<f", 0.0)),
        chunk(player(28, 260.0, 180.0, (-20, -20, 40, 40))), chunk(b""),
        chunk(player(29, 180.0, 180.0, (0, 0, 0, 0))), chunk(b""),
    ]
    return parts


def savegame(children):
    return struct.pack("<i", 5) + chunk(b"", children) + struct.pack("<i", 0)


os.makedirs(out, exist_ok=True)
seeds = {
    "physics1": b"\x00" + savegame(objects(2, 3)),
    "physics2": b"\x01" + savegame(objects(4, 20)),
    "huge_app_count": b"\x01" + savegame(objects(0x7FFFFFFF, 77)),
    "empty": b"\x00",
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".tmp"), "wb") as f:
        f.write(data)
    os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))
