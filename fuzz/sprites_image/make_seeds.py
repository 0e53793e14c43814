#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_thumb and fuzz_miximage (fuzz/corpus/)."""
import os
import struct

root = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(root, "..", "corpus")
fixtures = os.path.join(root, "..", "..", "tests", "fixtures", "graphics")


def write(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def ints(*values):
    return b"".join(struct.pack("<i", v) for v in values)


# Thumbs: version 0 (B, G, R, A per pixel) and version 1 (one block: colour
# plane then alpha plane), and the damaged forms.
v0 = ints(0, 2, 2) + bytes([10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 1, 2, 3, 4])
planes = bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3]) + bytes([255, 128, 0, 4])
v1 = ints(1, 2, 2, len(planes)) + planes
write("fuzz_thumb", "v0_2x2.thumb", v0)
write("fuzz_thumb", "v1_2x2.thumb", v1)
write("fuzz_thumb", "empty.thumb", b"")
write("fuzz_thumb", "v2.thumb", ints(2, 5, 5))
write("fuzz_thumb", "negative.thumb", ints(0, -1, 4) + bytes(16))
write("fuzz_thumb", "huge.thumb", ints(1, 32768, 16384, 0))
write("fuzz_thumb", "short_block.thumb", ints(1, 2, 2, 64) + planes[:6])


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<i", len(data)) + data


def block(data):
    return struct.pack("<i", len(data)) + data


def fixture(name):
    with open(os.path.join(fixtures, name), "rb") as f:
        return f.read()


png = fixture("rgba4x2.png")
gif = fixture("palette3x2.gif")
write("fuzz_miximage", "png_png.miximage", string("png") + block(png) + string("png") + block(png))
write("fuzz_miximage", "gif_jpg.miximage", string("GIF") + block(gif) + string("jpg") + block(png))
write("fuzz_miximage", "path.miximage", string("../../x") + block(png) + string("png") + block(png))
write("fuzz_miximage", "short.miximage", (string("png") + block(png) + string("png") + block(png))[:-7])
write("fuzz_miximage", "empty_files.miximage", string("png") + block(b"") + string("gif") + block(b""))
