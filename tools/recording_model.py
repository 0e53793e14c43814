#!/usr/bin/env python3
"""Reference reader of recording files (formats 3 and 4), written from their
rules, to compare with the game's reader.

  recording_model.py records FILE   the header keys ("H key value", sorted)
                                    and one line per expanded record:
                                    "kind tick frame inputs pressed number
                                    name place key timer hash zoom" ("-" for
                                    empty texts, hex for inputs, hash, zoom)

It reads a well-formed file; it does not defend against damage.
"""
import datetime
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


def fields(data):
    """(field, wire type, value) in file order; value is an int or bytes."""
    pos = 0
    out = []
    while pos < len(data):
        tag, pos = varint(data, pos)
        field, wire = tag >> 3, tag & 7
        if wire == 0:
            value, pos = varint(data, pos)
        elif wire == 1:
            value = struct.unpack_from("<Q", data, pos)[0]
            pos += 8
        elif wire == 2:
            length, pos = varint(data, pos)
            value = bytes(data[pos:pos + length])
            pos += length
        elif wire == 5:
            value = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        else:
            raise ValueError("wire type %d" % wire)
        out.append((field, wire, value))
    return out


def signed32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def signed64(v):
    v &= 0xFFFFFFFFFFFFFFFF
    return v - (1 << 64) if v >= 1 << 63 else v


def packed(data):
    values, pos = [], 0
    while pos < len(data):
        v, pos = varint(data, pos)
        values.append(v)
    return values


def zigzag(v):
    return (v >> 1) ^ -(v & 1)


SOURCES = ["unknown", "builtin", "plazaro", "editor", "file"]
REASONS = {1: "won", 2: "left", 3: "saved", 4: "restart"}
EVENTS = {1: "hurt", 2: "die", 3: "win", 4: "save"}


def keyframe(data):
    update = timer = hashv = 0
    for f, _, v in fields(data):
        if f == 1:
            update = v & 0xFFFFFFFF
        elif f == 2:
            timer = signed32(v)
        elif f == 3:
            hashv = v
    return update, timer, hashv


def read(path):
    data = open(path, "rb").read()
    header, records = {}, []
    fmt = width = height = 0
    for f, _, v in fields(data):
        if f == 1:
            fmt = v
        elif f == 2:
            for hf, _, hv in fields(v):
                if hf == 2:
                    header["physics_version"] = str(hv)
                elif hf == 3:
                    header["level_hash"] = "%08x" % hv
                    header["level_copy"] = "levels/%08x.nubbo" % hv
                elif hf == 4:
                    header["level_source"] = SOURCES[hv] if hv <= 4 else "unknown"
                elif hf in (5, 6):
                    header["level_id" if hf == 5 else "plazaro_id"] = str(signed64(hv))
                elif hf in (7, 8, 9):
                    header[{7: "title", 8: "author", 9: "level_file"}[hf]] = hv.decode("utf-8", "replace")
                elif hf == 10 and hv:
                    header["level_version"] = "old"
                elif hf in (11, 12):
                    header["game_type" if hf == 11 else "seed"] = str(signed32(hv))
                elif hf == 13:
                    width = hv
                elif hf == 14:
                    height = hv
                elif hf == 15:
                    header["touch_controls"] = "1" if hv else "0"
                elif hf == 18:
                    t = datetime.datetime.fromtimestamp(hv // 1000, datetime.timezone.utc)
                    header["started"] = t.strftime("%Y-%m-%dT%H:%M:%S+0000")
        elif f == 3:
            seg = {"restored": 0, "tick": 0, "frame": 0, "start": None, "ig": [], "iv": [], "cg": [], "cs": [],
                   "events": [], "keys": {}, "reason": "unknown", "updates": 0, "dirmod": ""}
            for sf, _, sv in fields(v):
                if sf == 1:
                    seg["restored"] = sv
                elif sf == 2:
                    seg["tick"] = signed32(sv)
                elif sf == 3:
                    seg["frame"] = signed32(sv)
                elif sf == 4:
                    seg["start"] = keyframe(sv)
                elif sf in (5, 13):
                    seg["ig"] += packed(sv)
                elif sf in (6, 14):
                    seg["iv"] += packed(sv)
                elif sf == 7:
                    seg["cg"] += packed(sv)
                elif sf == 8:
                    seg["cs"] += [zigzag(x) for x in packed(sv)]
                elif sf == 9:
                    ev = {1: 0, 2: 0, 3: 0, 4: 0, 5: 0}
                    for ef, _, evv in fields(sv):
                        ev[ef] = evv
                    seg["events"].append((ev[1], signed32(ev[2]), signed32(ev[3]), bool(ev[4]), ev[5]))
                elif sf == 10:
                    u, t, h = keyframe(sv)
                    seg["keys"][u] = (t, h)
                elif sf == 11:
                    for ef, _, evv in fields(sv):
                        if ef == 1:
                            seg["reason"] = REASONS.get(evv, "unknown")
                        elif ef == 2:
                            seg["updates"] = evv
                elif sf == 12:
                    seg["dirmod"] = sv.decode("utf-8", "replace")
            records += expand(seg)
    header["format"] = str(fmt)
    if width and height:
        header["resolution"] = "%dx%d" % (width, height)
    header["resumed"] = "0"
    return header, records


def record(kind, tick=0, frame=0, inputs=0, pressed=0, number=0, name="", place="", key=None, zoom=None):
    return (kind, tick, frame, inputs, pressed, number, name, place, key, zoom)


def expand(seg):
    out = []
    if seg["restored"]:
        out.append(record("R", number=seg["restored"]))
    if seg["dirmod"]:
        out.append(record("D", name=seg["dirmod"]))
    out.append(record("S", key=seg["start"][1:] if seg["start"] else None))
    changes, c = [], 0
    for gap, value in zip(seg["ig"], seg["iv"]):
        c += gap
        changes.append((c, value))
    marks, m = [], 0
    for gap, skip in zip(seg["cg"], seg["cs"]):
        m += gap
        marks.append((m, skip))
    by_update = {}
    for e in seg["events"]:
        by_update.setdefault(e[0], []).append(e)
    previous = value = skips = 0
    ci = mi = 0
    for i in range(seg["updates"]):
        while ci < len(changes) and changes[ci][0] <= i:
            value = changes[ci][1]
            ci += 1
        while mi < len(marks) and marks[mi][0] <= i:
            skips += marks[mi][1]
            mi += 1
        frame = (seg["frame"] + i + 1 + skips) & 0xFFFFFFFF
        tick = (seg["tick"] + 1 + i) & 0xFFFFFFFF
        events = by_update.get(i, [])
        zoom = None
        for e in events:
            if e[1] == 7:
                zoom = e[4]
        for between in (False, True):
            if between:
                out.append(record("T", tick, frame, value, value & ~previous & 0xFFFFFFFF,
                                  key=seg["keys"].get(i + 1), zoom=zoom))
            for e in events:
                if 1 <= e[1] <= 4 and e[3] == between:
                    place = ("between" if between else "inside") if e[1] == 4 else ""
                    out.append(record("E", tick, number=e[2] if e[1] == 4 else 0, name=EVENTS[e[1]], place=place))
        previous = value
    out.append(record("X", name=seg["reason"]))
    return out


def line(r):
    kind, tick, frame, inputs, pressed, number, name, place, key, zoom = r
    k = "%d %08x" % key if key else "- -"
    return "%s %d %d %x %x %d %s %s %s %s" % (kind, tick, frame, inputs, pressed, number, name or "-", place or "-", k,
                                              "%08x" % zoom if zoom is not None else "-")


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "records":
        sys.exit(__doc__)
    header, records = read(sys.argv[2])
    for key in sorted(header):
        print("H %s %s" % (key, header[key]))
    for r in records:
        print(line(r))


if __name__ == "__main__":
    main()
