#!/usr/bin/env python3
"""An independent model of three pieces of the replay viewer: the track
position under a point, the play bar's time text and the path planned through
a recording's saves and restores, with its length in ticks.

Prints a table of cases, one a line, each with the model's answer; the C++
test (viewer_model_test.cpp) computes the same cases with the game's code and
compares. The table is the same on every run (a fixed seed).

  position X BARX WIDTH LENGTH ANSWER     floats in Python's hex form
  time POSITION LENGTH SEEKING TEXT       TEXT to the end of the line
  plan RECORDS = ANSWER                   see encode_record; ANSWER is
                                          "refused" or "steps S:E ... length N"
"""

import random
import struct
import sys

# ---- float32 arithmetic ----------------------------------------------------
# Each operation on two float32 values is done in double and rounded to
# float32: double has more than twice float32's precision, so this equals the
# float32 operation itself for + - * /.


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    return f32(a / b)


# ---- the track position under a point ---------------------------------------
# The track runs from bar x + 14 to bar x + bar width - 14; span is its width,
# or 1 when that is below 1; f = (x - track start) / span, clamped to 0..1;
# the answer is the integer part of length * f + 0.5.


def position_at(x, bar_x, bar_width, length):
    start = add(bar_x, 14.0)
    end = sub(add(bar_x, bar_width), 14.0)
    span = sub(end, start)
    if span < 1.0:
        span = 1.0
    f = div(sub(x, start), span)
    f = min(max(f, 0.0), 1.0)
    return int(add(mul(f32(float(length)), f), 0.5))


# ---- the time text -----------------------------------------------------------
# "elapsed / -remaining" at 50 ticks a second. Elapsed is the shown position
# (below 0 counts as 0); remaining is length - p + 49, 0 when length - p is
# below -48, so that a started second counts as a whole one. Below an hour
# (180000 ticks) m:ss, else h:mm:ss. While a seek runs "  ..." follows.


def clock(ticks):
    seconds = ticks // 50
    if ticks < 180000:
        return "%d:%02d" % (seconds // 60, seconds % 60)
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def time_text(position, length, seeking):
    p = max(position, 0)
    left = length - p
    r = 0 if left < -48 else left + 49
    return "%s / -%s%s" % (clock(p), clock(r), "  ..." if seeking else "")


# ---- the planned path and its length ------------------------------------------
# A record is (kind, number, name, place). Kinds: 'S' a level start, 'T' a
# tick, 'E' an event (name "save" with a number and a place, or "win"), 'D' a
# changed direction, 'R' a restore of save `number`, 'X' an end.


def plan(records):
    """The steps (start, end) of the path, end -1 for the last; None when the
    recording cannot be watched."""
    segments = []  # (first record, number of the save restored or 0)
    saves = {}  # save number -> (segment, record of the save)
    for i, (kind, number, name, _place) in enumerate(records):
        if kind == "S":
            # A start right after a restore or a direction change belongs to
            # the segment before it.
            if i == 0 or records[i - 1][0] not in ("D", "R"):
                segments.append((i, 0))
        elif kind == "R":
            segments.append((i, number))
        elif kind == "E" and name == "save" and segments:
            saves[number] = (len(segments) - 1, i)
    if not segments:
        return None
    steps = []
    current = len(segments) - 1
    end = -1
    while True:
        start, restored = segments[current]
        steps.insert(0, (start, end))
        if restored == 0:
            return steps
        made = saves.get(restored)
        if made is None or made[0] >= current:
            return None
        current, end = made


def step_length(records, start, end):
    """Ticks played from the record after start to the first R or X (or the
    end), up to the step's end save (one tick more when that save was made
    inside a tick), stopping right after the tick of a win."""
    inside = end != -1 and records[end][3] != "between"
    ticks = 0
    won = False
    for i in range(start + 1, len(records)):
        kind, _number, name, _place = records[i]
        if kind in ("R", "X"):
            break
        past_end = end != -1 and i > end
        if past_end and not inside:
            break
        if kind == "E" and name == "win":
            won = True
        if kind == "T":
            ticks += 1
            if won or past_end:
                break
    return ticks


def path_answer(records):
    steps = plan(records)
    if steps is None:
        return "refused"
    length = min(sum(step_length(records, s, e) for s, e in steps), 0x7FFFFFFF)
    return "steps %s length %d" % (" ".join("%d:%d" % step for step in steps), length)


def encode_record(record):
    kind, number, name, place = record
    if kind == "R":
        return "R%d" % number
    if kind == "E" and name == "save":
        return "s%d%s" % (number, "b" if place == "between" else "i")
    if kind == "E":
        return "w"
    return kind


# ---- the table ---------------------------------------------------------------


def position_cases(rng):
    cases = [
        (24.0, 10.0, 228.0, 1000),
        (10.0, 10.0, 228.0, 1000),
        (224.0, 10.0, 228.0, 1000),
        (124.0, 10.0, 228.0, 0),
        (14.0, 0.0, 28.0, 50),  # no track: span 1
        (14.5, 0.0, 28.5, 7),
        (15.0, 0.0, 20.0, 100),  # a bar narrower than its margins
        (14.75, 0.0, 29.5, 1000),  # a track narrower than 2
        (15.25, 2.0, 30.0, 1000),
        (300.0, 44.0, 481.0, 636),
        (0.0, 0.0, 569.0, 30000),
    ]
    for _ in range(1500):
        bar_x = f32(rng.choice([0.0, rng.uniform(0.0, 120.0)]))
        width = f32(rng.choice([rng.uniform(200.0, 1400.0), rng.uniform(0.0, 40.0), float(rng.randint(28, 1300))]))
        x = f32(rng.uniform(bar_x - 40.0, bar_x + width + 40.0))
        length = rng.choice([rng.randint(0, 2000), rng.randint(0, 400000), rng.randint(0, 100000000)])
        cases.append((x, bar_x, width, length))
    return cases


def time_cases(rng):
    cases = [
        (0, 0, False),
        (0, 636, False),
        (636, 636, False),
        (637, 636, True),
        (684, 636, False),
        (685, 636, False),
        (-5, 100, False),
        (179999, 200000, False),
        (180000, 200000, True),
        (0, 180000, False),
        (0, 179951, False),
        (0, 179950, False),
        (360000 * 25 + 12345, 360000 * 30, True),
    ]
    for _ in range(1500):
        length = rng.choice([rng.randint(0, 3000), rng.randint(0, 400000), rng.randint(0, 20000000)])
        position = rng.choice([rng.randint(-100, length + 100), length - rng.randint(-60, 60)])
        cases.append((position, length, rng.random() < 0.3))
    return cases


def rec(kind, number=0, name="", place=""):
    return (kind, number, name, place)


def save(number, place="between"):
    return rec("E", number, "save", place)


WIN = rec("E", 0, "win")


def ticks(n):
    return [rec("T")] * n


def plan_cases(rng):
    cases = [
        # No restore: one step over everything.
        [rec("S")] + ticks(5) + [rec("X")],
        # Saves 1 and 2, restore 2, restore 1: from the start to save 1, then
        # from the restore of 1 on.
        [rec("S")] + ticks(3) + [save(1)] + ticks(4) + [save(2)] + ticks(2) + [rec("X"), rec("R", 2), rec("S")]
        + ticks(6) + [rec("X"), rec("R", 1), rec("S")] + ticks(7) + [rec("X")],
        # A restore of a save never made.
        [rec("S")] + ticks(3) + [rec("X"), rec("R", 3), rec("S")] + ticks(2) + [rec("X")],
        # A save made only after its restore.
        [rec("S")] + ticks(3) + [rec("X"), rec("R", 1), rec("S")] + ticks(2) + [save(1)] + [rec("X")],
        # A win stops the count after its tick.
        [rec("S")] + ticks(3) + [WIN] + ticks(4) + [rec("X")],
        # The later of two saves with one number.
        [rec("S")] + ticks(2) + [save(1)] + ticks(3) + [save(1, "inside")] + ticks(4) + [rec("X"), rec("R", 1), rec("S")]
        + ticks(2) + [rec("X")],
        # A save made inside a tick counts that tick.
        [rec("S")] + ticks(2) + [save(1, "inside")] + ticks(3) + [rec("X"), rec("R", 1), rec("S")] + ticks(2)
        + [rec("X")],
        # A start after a direction change belongs to the segment before it.
        [rec("S")] + ticks(2) + [save(1)] + ticks(1) + [rec("D"), rec("S")] + ticks(3) + [rec("X"), rec("R", 1)]
        + ticks(2),
        # A second fresh start: the path begins there.
        [rec("S")] + ticks(2) + [rec("X"), rec("S")] + ticks(5) + [rec("X")],
        # Nothing to watch.
        [],
        ticks(3),
    ]
    kinds = ["T"] * 10 + ["save"] * 3 + ["R", "X", "S", "D", "win"]
    for _ in range(2000):
        records = [rec("S")] if rng.random() < 0.95 else []
        for _ in range(rng.randint(0, 60)):
            kind = rng.choice(kinds)
            if kind == "save":
                records.append(save(rng.randint(1, 4), rng.choice(["between", "between", "inside"])))
            elif kind == "win":
                records.append(WIN)
            elif kind == "R":
                records.append(rec("X"))
                records.append(rec("R", rng.randint(0, 4)))
                if rng.random() < 0.8:
                    records.append(rec("S"))
            elif kind == "D":
                records.append(rec("D", 1))
                if rng.random() < 0.7:
                    records.append(rec("S"))
            else:
                records.append(rec(kind))
        cases.append(records)
    return cases


def main():
    rng = random.Random(47)
    out = sys.stdout
    for x, bar_x, width, length in position_cases(rng):
        out.write("position %s %s %s %d %d\n" % (x.hex(), bar_x.hex(), width.hex(), length,
                                                   position_at(x, bar_x, width, length)))
    for position, length, seeking in time_cases(rng):
        out.write("time %d %d %d %s\n" % (position, length, 1 if seeking else 0, time_text(position, length, seeking)))
    for records in plan_cases(rng):
        out.write("plan %s = %s\n" % (" ".join(encode_record(r) for r in records), path_answer(records)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
