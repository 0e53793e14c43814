#!/usr/bin/env python3
"""Makes recordings a fuzzer won't build from real ones, for the check's tests.

  forge_recording.py splice HEADER_FILE BODY_FILE OUT
      the header of HEADER_FILE with everything else of BODY_FILE
  forge_recording.py header FILE OUT FIELD=VALUE ...
      FILE with header fields set: a number (varint fields) or, after "t:",
      a text with \\n, \\r, \\e and \\t written as those bytes; "-" removes
      the field
  forge_recording.py restored FILE OUT NUMBER
      FILE with its first segment's restored save number NUMBER
  forge_recording.py carried-from FILE OUT NAME
      FILE with its first segment naming NAME as the recording its carried
      save came from (the seed fuzz_replay_check/NOVICELEVEL_CHAINED.qvxrec is
      NOVICELEVEL_CARRIED.qvxrec naming "before.qvxrec")
  forge_recording.py carrying FILE OUT CARRIER NAME
      FILE whose first segment restores and carries the save CARRIER's first
      segment does, named as coming from NAME: a carried file that makes
      saves of its own, for chains of many files
  forge_recording.py carried-save FILE OUT junk|zeros|robot-on-goal
      FILE whose first segment carries another save: one junk byte, as many
      zero bytes as the save had, or the save with the robot moved onto the
      goal
  forge_recording.py save-robot-on-goal SAVE OUT
      a resume save of an old-format level (version 5 chunks) with the robot
      moved onto the goal: the two floats of its position
  forge_recording.py timers FILE OUT DIVISOR
      FILE with the level timer of every keyframe divided by DIVISOR
  forge_recording.py end FILE OUT UPDATES REASON
      FILE with its last segment ending after UPDATES updates, for REASON (1
      won, 2 left, 3 saved)
  forge_recording.py zoom FILE OUT VALUE
      FILE whose first zoom event (kind 7) of its first segment sets the zoom
      VALUE (a float)
  forge_recording.py input FILE OUT LEVEL
      what the game hands a check of FILE (its name and bytes) on the level
      file LEVEL, for ZTP_REPLAY=- on standard input
"""
import struct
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
        if value is None:
            continue
        out += field_bytes(field, value) if isinstance(value, bytes) else field_varint(field, value)
    return out


def save_chunks(data):
    """The data of every chunk of a version 5 save: (path, start, length)."""
    out = []

    def chunk(pos, path):
        n = struct.unpack_from("<i", data, pos)[0]
        out.append((path, pos + 4, n))
        pos += 4 + n
        count = struct.unpack_from("<i", data, pos)[0]
        pos += 4
        for k in range(count):
            pos = chunk(pos, path + [k])
        return pos

    def body(pos, path):
        pos = chunk(pos, path + ["root"])
        if pos >= len(data):
            return pos
        count = struct.unpack_from("<i", data, pos)[0]
        pos += 4
        for _ in range(count):
            n = struct.unpack_from("<i", data, pos)[0]
            name = data[pos + 4:pos + 4 + n - 1].decode()
            pos = body(pos + 4 + n, path + [name])
        return pos

    body(4, [])
    return out


def robot_on_goal(save):
    """The save with the robot's position set to the goal's: the objects'
    own chunks (46 bytes, the first child of a chunk of the World's) of kind
    1 (the robot) and 3 (the goal)."""
    data = bytearray(save)
    found = {}
    for path, start, n in save_chunks(bytes(data)):
        if len(path) == 4 and path[0] == "World" and path[2] != 0 and path[3] == 0 and n == 46:
            kind = struct.unpack_from("<i", data, start)[0]
            if kind in (1, 3) and kind not in found:
                found[kind] = start + 4
    if 1 not in found or 3 not in found:
        raise ValueError("no robot or goal in the save")
    data[found[1]:found[1] + 8] = data[found[3]:found[3] + 8]
    return bytes(data)


def rewrite_segments(data, change, which="first"):
    """data with one segment's fields passed through change(fields)."""
    segs = [i for i, f in enumerate(fields(data)) if f[0] == 3]
    target = segs[0] if which == "first" else segs[-1]
    out = b""
    for i, f in enumerate(fields(data)):
        out += field_bytes(3, change(fields(f[3]))) if i == target else f[2]
    return out


def keyframe_divided(value, divisor):
    out = b""
    for f in fields(value):
        out += field_varint(2, (f[3] // divisor) & 0xFFFFFFFFFFFFFFFF) if f[0] == 2 else f[2]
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
            changes[int(key)] = (None if value == "-" else
                                 text(value[2:]) if value.startswith("t:") else int(value))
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
    elif len(args) == 5 and args[0] == "carrying":
        carrier = [f for f in fields(open(args[3], "rb").read()) if f[0] == 3][0]
        taken = b"".join(g[2] for g in fields(carrier[3]) if g[0] in (1, 15))

        def carrying(seg_fields):
            kept = b"".join(f[2] for f in seg_fields if f[0] not in (1, 15, 16))
            return taken + kept + field_bytes(16, args[4].encode())
        out = rewrite_segments(open(args[1], "rb").read(), carrying)
    elif len(args) == 4 and args[0] == "carried-save":
        def carried(seg_fields):
            out = b""
            for f in seg_fields:
                if f[0] != 15:
                    out += f[2]
                    continue
                save = f[3]
                if args[3] == "junk":
                    save = b"j"
                elif args[3] == "zeros":
                    save = bytes(len(save))
                else:
                    save = robot_on_goal(save)
                out += field_bytes(15, save)
            return out
        out = rewrite_segments(open(args[1], "rb").read(), carried)
    elif len(args) == 3 and args[0] == "save-robot-on-goal":
        out = robot_on_goal(open(args[1], "rb").read())
    elif len(args) == 4 and args[0] == "timers":
        divisor = int(args[3])
        out = b""
        for f in fields(open(args[1], "rb").read()):
            if f[0] != 3:
                out += f[2]
                continue
            seg = b""
            for g in fields(f[3]):
                seg += field_bytes(g[0], keyframe_divided(g[3], divisor)) if g[0] in (4, 10) else g[2]
            out += field_bytes(3, seg)
    elif len(args) == 5 and args[0] == "end":
        def ended(seg_fields):
            end = field_varint(1, int(args[4])) + field_varint(2, int(args[3]))
            return b"".join(f[2] for f in seg_fields if f[0] != 11) + field_bytes(11, end)
        out = rewrite_segments(open(args[1], "rb").read(), ended, "last")
    elif len(args) == 4 and args[0] == "zoom":
        def zoomed(seg_fields):
            out, done = b"", False
            for f in seg_fields:
                kind = [g[3] for g in fields(f[3]) if g[0] == 2] if f[0] == 9 else []
                if not done and kind == [7]:
                    event = b"".join(g[2] for g in fields(f[3]) if g[0] != 5)
                    event += put_varint(5 << 3 | 5) + struct.pack("<f", float(args[3]))
                    out += field_bytes(9, event)
                    done = True
                else:
                    out += f[2]
            return out
        out = rewrite_segments(open(args[1], "rb").read(), zoomed)
    elif len(args) == 4 and args[0] == "input":
        name = args[1].rsplit("/", 1)[-1].encode()
        out = (field_bytes(1, name) + field_bytes(2, open(args[1], "rb").read()) +
               field_bytes(4, open(args[3], "rb").read()) + field_bytes(5, args[3].encode()))
    else:
        sys.stderr.write(__doc__)
        return 2
    with open(args[3] if args[0] == "splice" else args[2], "wb") as o:
        o.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
