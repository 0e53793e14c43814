#!/usr/bin/env python3
"""Writes a damaged copy of a recording (format 4):
  mutate_recording.py input IN OUT    one input value of the first segment changed
  mutate_recording.py restore IN OUT  the last segment restores save 7, never made
"""
import sys


def varint(data, i):
    value = shift = 0
    while True:
        b = data[i]
        i += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, i


def put_varint(value):
    out = bytearray()
    while True:
        b = value & 0x7F
        value >>= 7
        if value:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def fields(data):
    i, out = 0, []
    while i < len(data):
        key, i = varint(data, i)
        tag, wire = key >> 3, key & 7
        if wire == 0:
            value, i = varint(data, i)
        elif wire == 1:
            value, i = data[i:i + 8], i + 8
        elif wire == 5:
            value, i = data[i:i + 4], i + 4
        elif wire == 2:
            n, i = varint(data, i)
            value, i = data[i:i + n], i + n
        else:
            raise SystemExit("unexpected wire type %d" % wire)
        out.append([tag, wire, value])
    return out


def encode(items):
    out = bytearray()
    for tag, wire, value in items:
        out += put_varint(tag << 3 | wire)
        if wire == 0:
            out += put_varint(value)
        elif wire == 2:
            out += put_varint(len(value)) + value
        else:
            out += value
    return bytes(out)


def packed(data):
    i, out = 0, []
    while i < len(data):
        v, i = varint(data, i)
        out.append(v)
    return out


def main():
    mode, src, dst = sys.argv[1:4]
    top = fields(open(src, "rb").read())
    segments = [f for f in top if f[0] == 3]
    if mode == "input":
        seg = fields(segments[0][2])
        for f in seg:
            if f[0] in (6, 14):
                values = packed(f[2])
                # The robot walks left instead of right from the second change on.
                at = 1 if len(values) > 1 else 0
                values[at] ^= 0x3
                f[2] = b"".join(put_varint(v) for v in values)
                break
        else:
            raise SystemExit("no input values")
        segments[0][2] = encode(seg)
    elif mode == "restore":
        seg = fields(segments[-1][2])
        for f in seg:
            if f[0] == 1:
                f[2] = 7
                break
        else:
            raise SystemExit("the last segment restores nothing")
        segments[-1][2] = encode(seg)
    else:
        raise SystemExit("unknown mode " + mode)
    open(dst, "wb").write(encode(top))


main()
