#!/usr/bin/env python3
"""Reference reader of recording files (formats 3 and 4), written from their
rules, to compare with the game's reader.

  recording_model.py records FILE   the header keys ("H key value", sorted)
                                    and one line per expanded record:
                                    "kind tick frame inputs pressed number
                                    name place key timer hash zoom" ("-" for
                                    empty texts, hex for inputs, hash, zoom)
  recording_model.py write PLAY OUT the recording file (format 4) that the
                                    recorder writes for a play, given as what
                                    its hooks saw (see write_play)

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
    fmt = width = height = segments = 0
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
            segments += 1
            seg = {"restored": 0, "tick": 0, "frame": 0, "start": None, "ig": [], "iv": [], "cg": [], "cs": [],
                   "events": [], "keys": {}, "reason": "unknown", "updates": 0, "dirmod": "", "carried": b"",
                   "from": b""}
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
                elif sf == 15:
                    seg["carried"] = sv
                elif sf == 16:
                    seg["from"] = sv
            # The save a file's first segment carries, when it was restored
            # from one: the recording that save named.
            if segments == 1 and seg["restored"] and seg["carried"]:
                header["carried_from"] = seg["from"].decode("utf-8", "replace")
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
    # Saves made between updates before the first (written at update 0 - 1).
    for e in by_update.get(0xFFFFFFFF, []):
        if e[1] == 4 and e[3]:
            out.append(record("E", seg["tick"] & 0xFFFFFFFF, number=e[2], name=EVENTS[4], place="between"))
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


# ---- writing ----

def put_varint(v):
    v &= 0xFFFFFFFFFFFFFFFF  # a negative number as its 64-bit sign extension
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def tag(field, wire):
    return put_varint(field << 3 | wire)


def f_varint(field, v):
    return tag(field, 0) + put_varint(v)


def f_fixed32(field, v):
    return tag(field, 5) + struct.pack("<I", v & 0xFFFFFFFF)


def f_bytes(field, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return tag(field, 2) + put_varint(len(data)) + data


def f_packed(field, values, signed=False):
    if not values:
        return b""
    body = b"".join(put_varint(((v << 1) ^ (v >> 31)) & 0xFFFFFFFF if signed else v) for v in values)
    return f_bytes(field, body)


def f_keyframe(field, update, timer, hashv):
    return f_bytes(field, f_varint(1, update) + f_varint(2, timer) + f_fixed32(3, hashv))


ACTION_NAMES = ["left", "right", "jump", "shoot", "rocket", "rocketup", "zoomin", "zoomout"]


def header_bytes(h):
    out = f_bytes(1, "10.0") + f_varint(2, 1) + f_fixed32(3, int(h["level_hash"], 16))
    out += f_varint(4, int(h["level_source"]))
    if int(h.get("level_id", "0")):
        out += f_varint(5, int(h["level_id"]))
    if int(h.get("plazaro_id", "0")):
        out += f_varint(6, int(h["plazaro_id"]))
    out += f_bytes(7, h.get("title", ""))
    if h.get("author", ""):
        out += f_bytes(8, h["author"])
    out += f_bytes(9, h.get("level_file", ""))
    if h.get("level_version", "0") == "1":
        out += f_varint(10, 1)
    out += f_varint(11, int(h["game_type"])) + f_varint(12, int(h["seed"]))
    if int(h["physics"]) <= 1:
        out += f_varint(13, int(h["camera_width"])) + f_varint(14, int(h["page_height"]))
    if h.get("touch_controls", "0") == "1":
        out += f_varint(15, 1)
    if h.get("use_controller", "0") == "1":
        out += f_varint(16, 1)
    out += f_varint(18, int(h["started"]))
    for name in ACTION_NAMES:
        out += f_bytes(19, name)
    return out


class Writer:
    """The recorder's rules over a play: every input change, clock jump,
    event and keyframe it stores, and the bytes of each finished segment."""

    def __init__(self):
        self.file = b""
        self.seg = None
        self.physics = 1
        self.save_number = 0

    def begin(self, restored, dirmod, tick, frame, timer, hashv, zoom, carried=b"", carried_from=""):
        self.seg = {"restored": restored, "dirmod": dirmod, "tick": tick, "frame": frame,
                    "start": (timer, hashv), "ig": [], "iv": [], "cg": [], "cs": [], "events": [], "keys": [],
                    "carried": carried, "from": carried_from}
        self.updates = 0
        self.last_mask = self.last_action = self.last_clock = 0
        self.last_time = frame
        self.zoom_after = zoom
        self.in_tick = self.saved_since = self.key_after = self.won = False
        self.deaths = 0
        self.after = (timer, hashv)  # level timer and hash after the last update

    def keyframe(self, timer, hashv):
        self.seg["keys"].append((self.updates, timer, hashv))

    def zoom_at_start(self, zoom):
        if self.seg is None or zoom == self.zoom_after or self.physics > 1:
            return
        events = self.seg["events"]
        if events and events[-1][1] == 7 and events[-1][0] == self.updates:
            events[-1] = (self.updates, 7, 0, False, zoom, b"")
        else:
            events.append((self.updates, 7, 0, False, zoom, b""))

    def begin_tick(self, bonus, catch_up):
        self.in_tick = True
        self.bonus_before, self.catch_up_before = bonus, catch_up

    def actions(self, mask):
        if self.in_tick and mask != self.last_mask:
            self.seg["ig"].append(self.updates - self.last_action)
            self.seg["iv"].append(mask)
            self.last_mask, self.last_action = mask, self.updates

    def event(self, name):
        kind = {"hurt": 1, "die": 2, "win": 3}.get(name)
        if kind is None:
            return
        if kind == 2:
            self.deaths += 1
        if kind == 3:
            self.won = True
        if kind in (2, 3):
            self.key_after = True
        self.seg["events"].append((self.updates, kind, 0, False, 0, b""))

    def end_tick(self, bonus, catch_up, counter, zoom, timer, hashv):
        self.in_tick = self.saved_since = False
        if bonus - self.bonus_before > 0:
            self.seg["events"].append((self.updates, 5, bonus - self.bonus_before, False, 0, b""))
        if catch_up > self.catch_up_before:
            self.seg["events"].append((self.updates, 6, catch_up, False, 0, b""))
        if counter != signed32(self.last_time + 1):
            self.seg["cg"].append(self.updates - self.last_clock)
            self.seg["cs"].append(signed32(counter - self.last_time - 1))
            self.last_clock = self.updates
        self.last_time = counter
        self.zoom_after = zoom
        self.after = (timer, hashv)
        self.updates += 1
        if self.updates % 500 == 0 or self.key_after:
            self.keyframe(timer, hashv)
        self.key_after = False

    def saved(self, timer, hashv, digest=b""):
        self.save_number += 1
        update = self.updates if self.in_tick else (self.updates - 1) & 0xFFFFFFFF
        self.seg["events"].append((update, 4, self.save_number, not self.in_tick, 0, digest))
        self.saved_since = True
        if self.in_tick:
            self.key_after = True
        elif not self.seg["keys"] or self.seg["keys"][-1][0] != self.updates:
            self.keyframe(timer, hashv)

    def end(self, reason, timer, ticks_run):
        seg = self.seg
        if not seg["keys"] or seg["keys"][-1][0] != self.updates:
            # The timer now, the state hash as after the last update.
            self.keyframe(timer, self.after[1])
        out = b""
        if seg["restored"]:
            out += f_varint(1, seg["restored"])
        out += f_varint(2, seg["tick"]) + f_varint(3, seg["frame"])
        out += f_keyframe(4, 0, *seg["start"])
        out += f_packed(7, seg["cg"]) + f_packed(8, seg["cs"], signed=True)
        for update, kind, value, between, zoom, digest in seg["events"]:
            body = f_varint(1, update) + f_varint(2, kind)
            if value:
                body += f_varint(3, value)
            if between:
                body += f_varint(4, 1)
            if kind == 7:
                body += f_fixed32(5, zoom)
            if digest:
                body += f_bytes(6, digest)
            out += f_bytes(9, body)
        for update, t, h in seg["keys"]:
            out += f_keyframe(10, update, t, h)
        end = f_varint(1, reason) + f_varint(2, self.updates) + f_varint(3, timer) + f_varint(4, self.deaths)
        if self.won:
            end += f_varint(5, 1)
        end += f_varint(6, ticks_run)
        out += f_bytes(11, end)
        if seg["dirmod"]:
            out += f_bytes(12, seg["dirmod"])
        out += f_packed(13, seg["ig"]) + f_packed(14, seg["iv"])
        if seg["carried"]:
            out += f_bytes(15, seg["carried"])
            if seg["from"]:
                out += f_bytes(16, seg["from"])
        self.file += f_bytes(3, out)
        self.seg = None


def write_play(lines):
    """A play as lines of words, what the recorder's hooks saw in order:
      H key value                     header values (level_hash in hex;
                                      level_source, game_type, seed,
                                      camera_width, page_height, started and
                                      physics as numbers; title, author and
                                      level_file as the rest of the line)
      START tick frame timer hash zoom          the level start (hash and zoom
                                                bits in hex)
      RESUME save dirmod|- tick frame timer hash zoom   the same recording
                                                continued from a resume save
      APART save from|- bytes tick frame timer hash zoom   a new recording
                                                (the header's values) begun
                                                from a resume save it carries
                                                (bytes in hex), which named
                                                the recording `from`
      Z zoom                          an update starts (zoom bits)
      B bonus catchup                 a tick starts
      A mask                          the tick's action mask (hex)
      EV name                         an event inside the tick
      ET bonus catchup counter zoom timer hash  the tick ends
      SV timer hash [sha256]          a resume save was made (its bytes' SHA-256
                                      in hex, when they were made)
      END timer ticks_run             the level ended
    and answers the file's bytes."""
    w = Writer()
    header = {}
    for text in lines:
        words = text.split()
        if not words:
            continue
        op, args = words[0], words[1:]
        if op == "H":
            header[args[0]] = text.split(" ", 2)[2] if len(text.split(" ", 2)) > 2 else ""
        elif op == "START":
            w.physics = int(header["physics"])
            w.file = f_varint(1, 4) + f_bytes(2, header_bytes(header))
            w.save_number = 0
            t, f, timer, h, z = args
            w.begin(0, "", int(t), int(f), int(timer), int(h, 16), int(z, 16))
        elif op == "RESUME":
            n, dirmod, t, f, timer, h, z = args
            if w.seg is not None:
                raise ValueError("RESUME while a segment is open")
            w.begin(int(n), "" if dirmod == "-" else dirmod, int(t), int(f), int(timer), int(h, 16), int(z, 16))
        elif op == "APART":
            n, origin, carried, t, f, timer, h, z = args
            if w.seg is not None:
                raise ValueError("APART while a segment is open")
            w.physics = int(header["physics"])
            w.file = f_varint(1, 4) + f_bytes(2, header_bytes(header))
            w.save_number = int(n)
            w.begin(int(n), "", int(t), int(f), int(timer), int(h, 16), int(z, 16), bytes.fromhex(carried),
                    "" if origin == "-" else origin)
        elif op == "Z":
            w.zoom_at_start(int(args[0], 16))
        elif op == "B":
            w.begin_tick(int(args[0]), int(args[1]))
        elif op == "A":
            w.actions(int(args[0], 16))
        elif op == "EV":
            w.event(args[0])
        elif op == "ET":
            b, c, counter, z, timer, h = args
            w.end_tick(int(b), int(c), int(counter), int(z, 16), int(timer), int(h, 16))
        elif op == "SV":
            w.saved(int(args[0]), int(args[1], 16), bytes.fromhex(args[2]) if len(args) > 2 else b"")
        elif op == "END":
            reason = 1 if w.won else 3 if w.saved_since else 2
            w.end(reason, int(args[0]), int(args[1]))
        else:
            raise ValueError("unknown play line: " + text)
    return w.file


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "write":
        with open(sys.argv[2]) as play:
            data = write_play(play.read().splitlines())
        with open(sys.argv[3], "wb") as out:
            out.write(data)
        return
    if len(sys.argv) != 3 or sys.argv[1] != "records":
        sys.exit(__doc__)
    header, records = read(sys.argv[2])
    for key in sorted(header):
        print("H %s %s" % (key, header[key]))
    for r in records:
        print(line(r))


if __name__ == "__main__":
    main()
