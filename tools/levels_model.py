#!/usr/bin/env python3
"""Reference readers of the level files, written from their rules.

  levels_model.py tree FILE    the chunk tree of an old chunk file: one line
                               per chunk "C depth hexbytes" depth first, and
                               "N name" / "E" around each nested body
  levels_model.py parts FILE   the fields of a current container, in file
                               order: "field number hexbytes"
  levels_model.py hash FILE    the 30-bit level content hash, in decimal

The tree reader takes the file as the game writes it (version, body); it does
not defend against damage. The hash follows the rules for both formats.
"""
import struct
import sys
import zlib

FNV_BASIS = 0x811C9DC5
FNV_PRIME = 0x01000193
MASK30 = 0x3FFFFFFF


def fnv1a(data: bytes) -> int:
    h = FNV_BASIS
    for b in data:
        h = ((h ^ b) * FNV_PRIME) & 0xFFFFFFFF
    return h


def int32(data: bytes, pos: int):
    if pos + 4 > len(data):
        return 0, len(data)
    return struct.unpack_from("<i", data, pos)[0], pos + 4


def read_chunk(data, pos, depth, out):
    n, pos = int32(data, pos)
    out.append("C %d %s" % (depth, data[pos:pos + n].hex()))
    pos += n
    k, pos = int32(data, pos)
    for _ in range(k):
        pos = read_chunk(data, pos, depth + 1, out)
    return pos


def read_body(data, pos, out):
    pos = read_chunk(data, pos, 0, out)
    if pos >= len(data):
        return pos
    count, pos = int32(data, pos)
    for _ in range(count):
        length, pos = int32(data, pos)
        name = data[pos:pos + length - 1].decode("latin-1")
        pos += length
        out.append("N " + name)
        pos = read_body(data, pos, out)
        out.append("E")
    return pos


def varint(data, pos):
    value = shift = 0
    for _ in range(10):
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, pos
    raise ValueError("varint too long")


def parts(data: bytes):
    if len(data) < 5 or data[:4] != b"QVXL":
        raise ValueError("not a .quorlet file")
    message = data[5:]
    if data[4] == 1:
        d = zlib.decompressobj()
        message = d.decompress(message)
        if not d.eof or d.unused_data:
            raise ValueError("compressed data damaged")
    elif data[4] != 0:
        raise ValueError("encoding unknown")
    fields = []
    pos = 0
    while pos < len(message):
        key, pos = varint(message, pos)
        field, wire = key >> 3, key & 7
        if wire == 2:
            n, pos = varint(message, pos)
            if pos + n > len(message):
                raise ValueError("damaged")
            fields.append((field, message[pos:pos + n]))
            pos += n
        elif wire == 0:
            _, pos = varint(message, pos)
        elif wire == 1:
            pos += 8
        elif wire == 5:
            pos += 4
        else:
            raise ValueError("damaged")
    return fields


def skip_chunk(data, pos):
    n, pos = int32(data, pos)
    pos = pos + n if 0 <= n <= len(data) - pos else len(data)
    k, pos = int32(data, pos)
    for _ in range(max(k, 0)):
        if pos >= len(data):
            break
        pos = skip_chunk(data, pos)
    return pos


def content_hash(data: bytes) -> int:
    if len(data) > 4 and data[:4] == b"QVXL":
        try:
            world = b""
            for field, value in parts(data):
                if field == 1:
                    world = value
            return fnv1a(world) & MASK30
        except (ValueError, IndexError, zlib.error):
            return 0
    if len(data) < 13:
        return FNV_BASIS & MASK30
    pos = 4
    n, pos = int32(data, pos)
    pos = pos + n if 0 <= n <= len(data) - pos else len(data)
    k, pos = int32(data, pos)
    if k > 0:
        pos = skip_chunk(data, pos)
    return fnv1a(data[pos:]) & MASK30


def main():
    what, path = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    if what == "tree":
        out = []
        read_body(data, 4, out)
        print("\n".join(out))
    elif what == "parts":
        for field, value in parts(data):
            print("field %d %s" % (field, value.hex()))
    elif what == "hash":
        print(content_hash(data))


if __name__ == "__main__":
    main()
