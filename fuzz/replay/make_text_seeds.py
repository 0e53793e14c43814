#!/usr/bin/env python3
"""Writes seeds of the text recording fuzz target in the shapes that once cost
the reader most: many short lines, many header keys, and lines longer than
the reader's 4,095 bytes (one of them only by CRs before its line end).

    python3 fuzz/replay/make_text_seeds.py [CORPUS_ROOT]

CORPUS_ROOT defaults to fuzz/corpus; the files go into its
fuzz_recording_text folder."""

import os
import sys

HEAD = b"ZTPREC 2\nlevel_file=data://NOVICELEVEL.nubbo\n"


def many_lines():
    lines = b"".join(b"S\n" if i % 3 else b"E %d hurt\n" % i for i in range(780))
    return HEAD + b"BEGIN\nS 1 0 0\n" + lines


def header_keys():
    return b"ZTPREC 2\n" + b"".join(b"k%d=\n" % i for i in range(640)) + b"BEGIN\nS\n"


def long_header_value():
    # Its tail past 4,095 bytes would read as a header line of its own.
    return HEAD + b"title=" + b"a" * 4089 + b"seed=9\nBEGIN\nS\n"


def long_line_of_crs():
    # 4,095 bytes and CRs: not longer than the limit.
    return b"ZTPREC 2\nBEGIN\nS\nEND " + b"w" * 4091 + b"\r" * 40 + b"\nS\n"


SEEDS = {
    "many_lines.txt": many_lines(),
    "header_keys.txt": header_keys(),
    "long_header_value.txt": long_header_value(),
    "long_line_of_crs.txt": long_line_of_crs(),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus")
    folder = os.path.join(root, "fuzz_recording_text")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
