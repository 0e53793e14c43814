#!/usr/bin/env python3
"""Writes the hostile recording shapes of tests/support/hostile_recordings.h
as seeds of the recording fuzz targets: small files that claim millions of
updates, in many segments or in one; and many small pieces (events, zooms,
segments, restores, list entries) and lengths that claim more than the file
holds.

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


def segment(body, updates, restored=0):
    start = (u64(1, restored) if restored else b"") + START_KEYFRAME
    return message(3, start + body + message(11, u64(1, 2) + u64(2, updates)))


def event(update, kind, value=0, between=False, zoom=None):
    body = u64(1, update) + u64(2, kind) + (u64(3, value) if value else b"") + (u64(4, 1) if between else b"")
    if zoom is not None:
        body += fixed32(5, zoom)
    return message(9, body)


def packed(field, values):
    return message(field, b"".join(varint(v) for v in values))


SEEDS_OF_PIECES = {
    # 5,000 "hurt" events at update 0 of a one-update segment.
    "events_at_update_0": recording(segment(event(0, 1) * 5000, 1)),
    # 2,000 zoom events at update 0, then one at each of 400 updates.
    "zooms": recording(segment(event(0, 7, zoom=1) * 2000 + b"".join(event(u, 7, zoom=u) for u in range(400)), 400)),
    # 2,000 empty segments.
    "empty_segments": recording(message(3, b"") * 2000),
    # 300 segments that restore save 1 and make it again between updates.
    "restores_and_saves": recording(segment(b"", 1) + segment(event(0, 4, 1, True), 1, 1) * 300),
    # 3,000 input changes and clock marks in a segment of 10 updates.
    "changes_past_the_updates": recording(segment(packed(7, [1] * 3000) + packed(8, [2] * 3000)
                                                  + packed(13, [1] * 3000) + packed(14, [4] * 3000), 10)),
    # A list and a segment whose lengths claim far more than the file holds.
    "lengths_past_the_end": recording(segment(b"", 0xFFFFFFFF) + tag(3, 2) + varint(1 << 40)
                                      + tag(13, 2) + varint(0xFFFFFFF)),
    # DIRMOD texts of 1,000 bytes in 3 restores.
    "dirmod_texts": recording(segment(b"", 1) + segment(message(12, b"L" * 1000), 1, 1) * 3),
}


SEEDS = {
    "many_segments_256": many_segments(256),
    "many_segments_512": many_segments(512),
    "many_segments_2048": many_segments(2048),
    "many_segments_4194": many_segments(4194),
    "keyframed_segment_2097152": keyframed_segment(2097152),
    **SEEDS_OF_PIECES,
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
