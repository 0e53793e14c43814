#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_boss_sync: a physics byte, then a SaveGame
file holding, for each object in the target's order (boss, bolt, burner,
green guy, buzzoid, coin, lever, radio, phage, monster energy, drip boss),
the common object chunk followed by the object's own chunk (monster energy
has none)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "fuzz_boss_sync")
NAN = float("nan")


def chunk(data, children=()):
    body = struct.pack("<i", len(data)) + data + struct.pack("<i", len(children))
    for c in children:
        body += c
    return body


def player(kind, x, y, box, health=1, energy=0):
    return (struct.pack("<i", kind) + struct.pack("<ff", x, y) + struct.pack("<i", health) + b"\x01" +
            struct.pack("<ii", int(x // 40) if x == x else 0, int(y // 40) if y == y else 0) +
            struct.pack("<ffff", *box) + struct.pack("<i", 0) + struct.pack("<b", energy))


def drip_boss(p2, x, energy, countdown, period, doomed=False, speed=1.0):
    f = struct.pack
    own = (f("<i", 40) + (b"\x01" if doomed else b"\x00") + f("<fii", 0.5, 0, 3) + f("<ff", 1.0, -1.0) +
           f("<ff", speed, 0.1) + f("<ii", countdown, period))
    if p2:
        own += f("<ff", 0.9, 1.0) + f("<ff", 0.0, 0.0) + f("<i", 0) + b"".join(
            f("<ff", 51.0 * i, 7.5 - i) for i in range(7))
    return [chunk(player(17, x, 140.0, (-40.5, -38.5, 79, 79), 40, energy)), chunk(own)]


def objects(p2, x=300.0, pace=1.0, frame=1, energy=0, text=b"HELLO", squash=1.0, beat=2):
    f = struct.pack
    boss = f("<fff", pace, 1.0, 0.0) + b"\x00" + f("<iii", 40, 0, 10)
    if p2:
        boss += f("<i", 500) + b"\x00" + f("<fff", 0.0, 30.0, 2.0) + b"".join(f("<if", i, 36.0 * i) for i in range(11))
    green = f("<fffi", -1.0, 0.0, 0.0, 0)
    if p2:
        green += b"\x00" + f("<i", 5) + b"\x02" + f("<f", 0.5) + f("<ff", 1.0, -1.0) * 40
    buzz = f("<ffifif", 1.0, 1.0, 0, 1.0, 10, 0.0) + b"\x01"
    if p2:
        buzz += b"\x00" + f("<f", 1.5)
    coin = f("<ff", 2.0, 0.0) + (f("<f", 0.0) if p2 else b"")
    radio = b"\x00" + f("<i", len(text) + 1) + text + b"\x00" + (f("<i", 0) if p2 else b"")
    phage = f("<ffffff", -9999.0, 0.0, 0.0, 2.0, 1.0, 0.0) + f("<ii", 0, frame) + f("<b", beat) + f("<fi", squash, 0)
    return [
        chunk(player(10, x, 260.0, (-60, -60, 120, 80), 40, energy)), chunk(boss),
        chunk(player(27, x - 40.0, 220.0, (0, 0, 0, 0))), chunk(f("<ffff", 0.0, 0.0, -4.5, -6.0)),
        chunk(player(18, 300.0, 260.0, (-20, -20, 40, 40), 3000)),
        chunk(f("<f", 0.0) + b"\x00\x01" + f("<iiii", 7, 6, 7, 6) + f("<iifi", 0, 0, 1.0, 3) + b"\x00" + f("<i", 0)),
        chunk(player(20, 140.0, 260.0, (-20, -20, 40, 40), 8)), chunk(green),
        chunk(player(21, 200.0, 100.0, (-20, -20, 40, 40), 2, energy)), chunk(buzz),
        chunk(player(22, 100.0, 260.0, (0, 0, 0, 0))), chunk(coin),
        chunk(player(23, 60.0, 260.0, (0, 0, 0, 0))), chunk(b"\x00\x00"),
        chunk(player(24, 80.0, 260.0, (0, 0, 0, 0))), chunk(radio),
        chunk(player(25 if p2 else 24, 240.0, 200.0, (0, 0, 0, 0))), chunk(phage),
        chunk(player(26, 380.0, 260.0, (0, 0, 60, 60))),
    ] + drip_boss(p2, x, energy, 2 if pace == 1.0 else -5, 1 if pace == 1.0 else -2147483648,
                  speed=pace)


def savegame(children):
    return struct.pack("<i", 5) + chunk(b"", children) + struct.pack("<i", 0)


os.makedirs(out, exist_ok=True)
seeds = {
    "physics1": b"\x00" + savegame(objects(False)),
    "physics2": b"\x01" + savegame(objects(True)),
    "nan_position": b"\x01" + savegame(objects(True, x=NAN, pace=NAN)),
    "huge_values": b"\x01" + savegame(objects(True, x=1e10, pace=1e10, frame=-2147483648, energy=-128)),
    "empty": b"\x00",
    # A phage frozen after a bite flips its frame at once: the lowest int32.
    "phage_frame_min": b"\x01" + savegame(objects(True, frame=-2147483648, squash=2.0, beat=1)),
    # The drip boss weeping every tick, then doomed with its countdown at 1.
    "drip_volleys": b"\x01" + savegame(objects(True, x=200.0)[:19] + drip_boss(True, 200.0, 2, 1, 0)),
    "drip_doomed": b"\x00" + savegame(objects(False)[:19] + drip_boss(False, 250.0, 0, 5, 5, doomed=True)),
}
for name, data in seeds.items():
    with open(os.path.join(out, name + ".tmp"), "wb") as f:
        f.write(data)
    os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))
