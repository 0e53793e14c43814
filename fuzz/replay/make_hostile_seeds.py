#!/usr/bin/env python3
"""Writes the hostile recording shapes of tests/support/hostile_recordings.h
as seeds of the recording fuzz targets: small files that claim millions of
updates, in many segments or in one.

    python3 fuzz/replay/make_hostile_seeds.py [CORPUS_ROOT]

CORPUS_ROOT defaults to fuzz/corpus; the files go into its fuzz_recording3
and fuzz_recording4 folders."""

import os
import sys


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def tag(field, wire):
    return varint((field << 3) | wire)


def u64(field, v):
    return tag(field, 0) + varint(v)


def fixed32(field, v):
    return tag(field, 5) + (v & 0xFFFFFFFF).to_bytes(4, "little")


def message(field, body):
    return tag(field, 2) + varint(len(body)) + body


def recording(segments):
    header = (message(1, b"10.0") + u64(2, 1) + fixed32(3, 1) + u64(4, 1)
              + message(9, b"data://NOVICELEVEL.nubbo"))
    return u64(1, 4) + message(2, header) + segments


START_KEYFRAME = message(4, u64(1, 0))


def many_segments(count):
    """Segments of 500 updates each with a start keyframe only."""
    seg = message(3, START_KEYFRAME + message(11, u64(1, 2) + u64(2, 500)))
    return recording(seg * count)


def keyframed_segment(updates):
    """One segment with a keyframe every 500 updates."""
    body = bytearray(START_KEYFRAME)
    for u in range(500, updates + 500, 500):
        body += message(10, u64(1, u) + u64(2, (u // 500) & 0x7F) + fixed32(3, u * 2654435761))
    body += message(11, u64(1, 2) + u64(2, updates))
    return recording(message(3, bytes(body)))


SEEDS = {
    "many_segments_256": many_segments(256),
    "many_segments_512": many_segments(512),
    "many_segments_4194": many_segments(4194),
    "keyframed_segment_2097152": keyframed_segment(2097152),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus")
    for target in ("fuzz_recording3", "fuzz_recording4"):
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in SEEDS.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    for name, data in SEEDS.items():
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
