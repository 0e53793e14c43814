#!/usr/bin/env python3
"""The headless replay check against recordings that ask it for far more work
than their updates: saves to redo, restores, events, lines to read.

Makes the shapes with build/tools/hostile_recordings (NOVICELEVEL played by
the real recorder; see the tool's first lines: "saves:N" is one update and
N saves between updates, "restores:N" N restores each followed by a save,
"reloads:N:K" N restores of K saves in turn, "events:N" N events in one
update, "lines:N:M" a text recording of N event lines and M more update
lines, "chain:F:K:U:S" one play in F files, each resumed from the last save of
the one before and carrying it, with U updates, S saves between updates and
K restores each), each as
a protobuf and a text recording (a chain as protobuf only), then runs
`ZTP_REPLAY=FILE ZTP_FAST=1 GAME` over each in a fresh home and prints per
file its size, the exit code, the CPU seconds (user + system) of the whole
command, its peak memory (maximum resident set) and the most bytes and files
its per-user folder held at any moment (the folder is looked at every
millisecond while the check runs, so a peak shorter than that can be
missed), and "over" when it misses a goal. The goals: under 1 s of CPU,
100 MB of memory and 64 MB of files for every shape; for a chain 2 s of CPU
beyond its play's updates (judged here only for chains of one update a
file: the longest play's updates cost what the file alone shows, times 16)
and 200 MB.

The shapes by default: beyond the readers' bounds (65,535 restores of one
save; 16 saves each restored about 4,096 times; 2,097,150 saves between
updates; 2,097,150 events in one update; a 64 MB text of event lines), which
are refused; at the bounds (2,047 restores of one save and of 16; 65,536
saves between updates; 131,072 events in one update; a text of 131,072
event lines and 262,143 update lines); chains of files: 16 files of 255
restores each (4,096 segments together, the most a chain may hold), 16 of
256 and 17 files (beyond, played from the last file's save alone), 2 files
of 65,536 saves between updates each (with the save each ends with: the
most a chain may hold) and 3 files of 43,691 (beyond), 16 files of 255
restores and 7,936 more saves between updates each (both bounds at once:
131,072 saves between updates) and of 7,937 (beyond), 16 files
of 262,143 updates each (the longest play a chain holds) and one such file
alone (the cost of those updates); the earlier ones; and genuine plays
at the update bound, "play:LEVEL": the built-in LEVEL played by
build/tools/level_run with the recorder for 262,144 updates of random input
(the same on every run), or to its win, whose goal is 2 s of CPU.

With --players-home each check runs in a home like a player's: the controls
chosen and a few settings in its settings file, the menus on (no
ZTP_HIDDEN) and the display server of DISPLAY, as a player who runs the
check by hand has them.

    bench/replay_check/hostile_check.py [--game build/bin/ztp] [--tool build/tools/hostile_recordings]
        [--bundle build/bin] [--core 3] [--players-home] [SHAPE...]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHAPES = [
    "reloads:65535", "reloads:65535:16", "saves:2097150", "events:2097150", "lines:11184700",
    "reloads:2047", "reloads:2047:16", "saves:65536", "events:131072", "lines:131072:262143",
    "chain:16:255", "chain:16:256", "chain:17:0", "chain:2:0:1:65535", "chain:3:0:1:43690",
    "chain:16:255:1:7936", "chain:16:255:1:7937",
    "chain:16:0:262143", "chain:1:0:262143",
    "saves:5444", "saves:20000", "restores:1454",
    "play:GIRDERLAND", "play:LOVENROCKETS", "play:EXPERTLEVEL",
]
GOAL_CPU = 1.0
GOAL_PLAY_CPU = 2.0
PLAY_UPDATES = 262144
GOAL_MEMORY = 100e6
GOAL_FILES = 64e6
GOAL_CHAIN_CPU = 2.0
GOAL_CHAIN_MEMORY = 200e6


def folder_bytes(folder):
    """(bytes, files) of every regular file below folder."""
    total = 0
    count = 0
    for base, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.lstat(os.path.join(base, name)).st_size
                count += 1
            except OSError:
                pass
    return total, count


def run(game, recording, core, players_home=False):
    home = tempfile.mkdtemp(prefix="ztp-hostile-")
    try:
        user = os.path.join(home, "data", "QuorletVantorium", "_sandbox")
        os.makedirs(user)
        with open(os.path.join(user, "settings.txt"), "w") as settings:
            if players_home:
                settings.write("Controls.Pick=false\nGame.Startups=12\nGraphics.Resolution=1280x720\n"
                               "Audio.MusicVolume=0.6\nGame.Username=player\n")
            else:
                settings.write("Autofix=true\n")
        env = dict(os.environ)
        for name in ("QVX_RECORDINGS", "ZTP_REPLAY_INPUTS", "ZTP_REPLAY_LEVEL", "QVX_PREVIEW_TICK"):
            env.pop(name, None)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), ZTP_REPLAY=recording, ZTP_FAST="1", ZTP_HIDDEN="1",
                   ZTP_NOAUDIO="1", TZ="UTC")
        if players_home:
            env.pop("ZTP_HIDDEN")
        command = [game]
        if core is not None and shutil.which("taskset"):
            command = ["taskset", "-c", str(core)] + command
        peak = [0, 0]
        done = threading.Event()

        def watch():
            while not done.is_set():
                size, count = folder_bytes(home)
                peak[0] = max(peak[0], size)
                peak[1] = max(peak[1], count)
                time.sleep(0.001)

        watcher = threading.Thread(target=watch)
        watcher.start()
        child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        done.set()
        watcher.join()
        code = os.waitstatus_to_exitcode(status)
        lines = [l for l in out.decode(errors="replace").splitlines() if l.startswith("REPLAY ")]
        return code, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, peak[0], peak[1], lines
    finally:
        shutil.rmtree(home, ignore_errors=True)


def stem_of(shape):
    """The files' stem the tool gives a shape: its numbers joined by "_", the
    default second number of "reloads" (1) and "lines" (0) and the default
    third and fourth of "chain" (1 and 0) added."""
    parts = shape.split(":")
    if parts[0] in ("reloads", "lines") and len(parts) == 2:
        parts.append("1" if parts[0] == "reloads" else "0")
    if parts[0] == "chain":
        parts += ["1", "0"][len(parts) - 3:]
    return "_".join(parts)


def record_play(level_run, bundle, work, level):
    """Records a play of the built-in level (a folder of its own, with the
    level copy beside it); the recording's path, or None."""
    folder = os.path.join(work, "play_" + level)
    os.makedirs(folder)
    masks = os.path.join(folder, "masks")
    chooser = random.Random(5)
    with open(masks, "w") as out:
        # A few updates short of the bound: the level's start and end.
        left = PLAY_UPDATES - 8
        while left > 0:
            count = min(left, chooser.randint(5, 60))
            out.write(f"{count} {chooser.choice([1, 2, 5, 6, 0, 9, 10, 4, 17, 33])}\n")
            left -= count
    made = subprocess.run([level_run, f"data://{level}.nubbo", "--masks", masks, "--record", folder, "--bundle",
                           bundle, "--game-type", "1"], capture_output=True, text=True)
    if made.returncode != 0:
        sys.stderr.write(made.stderr)
        return None
    names = [n for n in os.listdir(folder) if n.endswith(".qvxrec")]
    return os.path.join(folder, names[0]) if len(names) == 1 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "bin", "ztp"))
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "tools", "hostile_recordings"))
    parser.add_argument("--bundle", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--level-run", default=os.path.join(ROOT, "build", "tools", "level_run"))
    parser.add_argument("--core", type=int, default=None)
    parser.add_argument("--players-home", action="store_true")
    parser.add_argument("shapes", nargs="*", default=SHAPES)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ztp-hostile-shapes-")
    try:
        plays = [shape.split(":", 1)[1] for shape in args.shapes if shape.startswith("play:")]
        shapes = [shape for shape in args.shapes if not shape.startswith("play:")]
        made = subprocess.run([args.tool, args.bundle, work] + shapes, capture_output=True, text=True)
        if shapes and made.returncode != 0:
            sys.stderr.write(made.stderr)
            return 1
        print(f"{'recording':28} {'bytes':>9} {'code':>4} {'cpu s':>7} {'peak MB':>8} {'files MB':>9} {'files':>6}"
              "       first line")
        def report(name, path, goal_cpu, show, goal_memory=GOAL_MEMORY):
            code, cpu, memory, files, count, lines = run(args.game, path, args.core, args.players_home)
            first = show(lines)
            over = (goal_cpu is not None and cpu >= goal_cpu) or memory >= goal_memory or files >= GOAL_FILES
            print(f"{name:28} {os.path.getsize(path):9d} {code:4d} {cpu:7.3f} {memory / 1e6:8.1f} "
                  f"{files / 1e6:9.3f} {count:6d} {'over' if over else '':4}  {first[:70]}")
            sys.stdout.flush()

        for shape in shapes:
            stem = stem_of(shape)
            chain = stem.startswith("chain_")
            goal_cpu = GOAL_CPU
            if chain:
                goal_cpu = GOAL_CHAIN_CPU if stem.split("_")[3] == "1" else None
            for ext in (".qvxrec", ".ztprec"):
                path = os.path.join(work, stem + ext)
                if os.path.exists(path):
                    report(stem + ext, path, goal_cpu, lambda lines: lines[0].replace(work + "/", "") if lines else "",
                           GOAL_CHAIN_MEMORY if chain else GOAL_MEMORY)
        for level in plays:
            path = record_play(args.level_run, args.bundle, work, level)
            if path is None:
                print(f"play_{level}: no recording was made")
                continue
            # The verdict and the updates matched.
            report("play_" + level + ".qvxrec", path, GOAL_PLAY_CPU,
                   lambda lines: " ".join(l.split(" ", 1)[1].strip() for l in lines if "PASSED" in l or "FAILED" in l
                                          or "FROM-SAVE" in l or "updates matched" in l).replace(os.path.basename(path), "")
                   or (lines[0] if lines else ""))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
