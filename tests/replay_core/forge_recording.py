#!/usr/bin/env python3
"""Makes recordings a fuzzer won't build from real ones, for the check's tests.

  forge_recording.py splice HEADER_FILE BODY_FILE OUT
      the header of HEADER_FILE with everything else of BODY_FILE
  forge_recording.py header FILE OUT FIELD=VALUE ...
      FILE with header fields set: a number (varint fields) or, after "t:",
      a text with \\n, \\r, \\e and \\t written as those bytes
  forge_recording.py restored FILE OUT NUMBER
      FILE with its first segment's restored save number NUMBER
  forge_recording.py carried-from FILE OUT NAME
      FILE with its first segment naming NAME as the recording its carried
      save came from (the seed fuzz_replay_check/NOVICELEVEL_CHAINED.qvxrec is
      NOVICELEVEL_CARRIED.qvxrec naming "before.qvxrec")
"""
import sys


def varint(data, pos):
    value = shift = 0
    while True:
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, pos


def put_varint(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def fields(data):
    """(field, wire, raw bytes of the whole field, value bytes or int)."""
    pos = 0
    out = []
    while pos < len(data):
        start = pos
        tag, pos = varint(data, pos)
        field, wire = tag >> 3, tag & 7
        if wire == 0:
            value, pos = varint(data, pos)
        elif wire == 2:
            n, pos = varint(data, pos)
            value = data[pos:pos + n]
            pos += n
        elif wire == 5:
            value = data[pos:pos + 4]
            pos += 4
        elif wire == 1:
            value = data[pos:pos + 8]
            pos += 8
        else:
            raise ValueError("wire type %d" % wire)
        out.append((field, wire, data[start:pos], value))
    return out


def field_varint(field, v):
    return put_varint(field << 3) + put_varint(v)


def field_bytes(field, b):
    return put_varint(field << 3 | 2) + put_varint(len(b)) + b


def text(value):
    for a, b in (("\\n", "\n"), ("\\r", "\r"), ("\\e", "\x1b"), ("\\t", "\t")):
        value = value.replace(a, b)
    return value.encode()


def set_header(header, changes):
    kept = [f for f in fields(header) if f[0] not in changes]
    out = b"".join(f[2] for f in kept)
    for field, value in sorted(changes.items()):
        out += field_bytes(field, value) if isinstance(value, bytes) else field_varint(field, value)
    return out


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "splice":
        header = [f[2] for f in fields(open(args[1], "rb").read()) if f[0] == 2][0]
        body = fields(open(args[2], "rb").read())
        out = b"".join(header if f[0] == 2 else f[2] for f in body)
    elif len(args) >= 4 and args[0] == "header":
        changes = {}
        for change in args[3:]:
            key, value = change.split("=", 1)
            changes[int(key)] = text(value[2:]) if value.startswith("t:") else int(value)
        out = b""
        for f in fields(open(args[1], "rb").read()):
            out += field_bytes(2, set_header(f[3], changes)) if f[0] == 2 else f[2]
    elif len(args) == 4 and args[0] == "restored":
        out = b""
        first = True
        for f in fields(open(args[1], "rb").read()):
            if f[0] == 3 and first:
                first = False
                seg = b"".join(g[2] for g in fields(f[3]) if g[0] != 1)
                out += field_bytes(3, field_varint(1, int(args[3])) + seg)
            else:
                out += f[2]
    elif len(args) == 4 and args[0] == "carried-from":
        out = b""
        first = True
        for f in fields(open(args[1], "rb").read()):
            if f[0] == 3 and first:
                first = False
                seg = b"".join(g[2] for g in fields(f[3]) if g[0] != 16)
                out += field_bytes(3, seg + field_bytes(16, args[3].encode()))
            else:
                out += f[2]
    else:
        sys.stderr.write(__doc__)
        return 2
    with open(args[3] if args[0] == "splice" else args[2], "wb") as o:
        o.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
