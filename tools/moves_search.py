#!/usr/bin/env python3
"""Searches a stored input (a .moves file of "count mask" lines) that plays a
built-in level for the recording fixtures: it grows the input a stretch at a
time, trying a few random stretches of walking, jumps, shots and rockets and
keeping the one after which the robot has seen the most of the level (cells
of 48 units visited), died least and come nearest a win. The level runs in
tools/level_run --trace, so the input plays exactly as the fixture records it.

  moves_search.py LEVEL_RUN BUNDLE NAME GAME_TYPE OUT [--ticks N] [--seed S]

Deterministic for a seed. Stops at a win or after N ticks (3000).
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import tempfile

LEFT, RIGHT, JUMP, SHOOT, ROCKET, ROCKETUP = 0x1, 0x2, 0x4, 0x8, 0x10, 0x20
STRETCH = 100
TRIES = 8


def stretch(rng):
    """One stretch of STRETCH masks."""
    direction = rng.choices([RIGHT, LEFT, 0], weights=[5, 4, 1])[0]
    turn = rng.random() < 0.3  # walks back for a part of the stretch
    jump_every = rng.choice([0, 9, 14, 22, 35])
    shoot = rng.random() < 0.45
    rocket = rng.random() < 0.25
    rocket_up = rng.random() < 0.2
    rocket_at = rng.randrange(0, STRETCH - 30)
    masks = []
    for t in range(STRETCH):
        m = direction
        if turn and t >= STRETCH // 2 and direction:
            m = LEFT if direction == RIGHT else RIGHT
        if jump_every and t % jump_every == 0:
            m |= JUMP  # a press of one tick
        if shoot and t % 20 < 6:
            m |= SHOOT
        if rocket and rocket_at <= t < rocket_at + 25:
            m |= ROCKET
        if rocket_up and rocket_at <= t < rocket_at + 18:
            m |= ROCKETUP
        masks.append(m)
    return masks


def lines(masks):
    out = []
    for m in masks:
        if out and out[-1][1] == m:
            out[-1][0] += 1
        else:
            out.append([1, m])
    return "".join("%d %d\n" % (c, m) for c, m in out)


def evaluate(args, masks):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "try.moves")
        with open(path, "w") as f:
            f.write(lines(masks))
        run = subprocess.run([args.level_run, "data://%s.nubbo" % args.name, "--masks", path, "--bundle", args.bundle,
                              "--record", os.path.join(work, "rec"), "--game-type", str(args.game_type), "--trace"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
    cells, deaths, hurts, won, ticks = set(), 0, 0, False, 0
    for line in run.stdout.splitlines():
        w = line.split()
        if w[0] == "at":
            ticks = int(w[1])
            cells.add((int(float(w[2]) // 48), int(float(w[3]) // 48)))
        elif w[0] == "event":
            deaths += w[2] == "die"
            hurts += w[2] == "hurt"
            won = won or w[2] == "win"
    score = 3 * len(cells) - 40 * deaths - 4 * hurts + (100000 if won else 0)
    return score, won, ticks, len(cells), deaths


def main():
    p = argparse.ArgumentParser()
    p.add_argument("level_run")
    p.add_argument("bundle")
    p.add_argument("name")
    p.add_argument("game_type", type=int)
    p.add_argument("out")
    p.add_argument("--ticks", type=int, default=3000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--jobs", type=int, default=3)
    args = p.parse_args()
    rng = random.Random(args.seed)
    masks = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        while len(masks) < args.ticks:
            tries = [masks + stretch(rng) for _ in range(TRIES)]
            results = list(pool.map(lambda m: evaluate(args, m), tries))
            best = max(range(TRIES), key=lambda i: results[i][0])
            masks = tries[best]
            score, won, ticks, cells, deaths = results[best]
            print("%s: %d ticks, %d cells, %d deaths%s" % (args.name, len(masks), cells, deaths,
                                                          ", won at %d" % ticks if won else ""), flush=True)
            if won:
                masks = masks[:ticks]
                break
    with open(args.out, "w") as f:
        f.write(lines(masks))


if __name__ == "__main__":
    main()
