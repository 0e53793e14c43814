#!/usr/bin/env python3
"""The headless replay check against recordings that ask it for far more work
than their updates: saves to redo, restores, events, lines to read.

Makes the shapes with build/tools/hostile_recordings (NOVICELEVEL played by
the real recorder; see the tool's first lines: "saves:N" is one update and
N saves between updates, "restores:N" N restores each followed by a save,
"reloads:N:K" N restores of K saves in turn, "events:N" N events in one
update, "lines:N:M" a text recording of N event lines and M more update
lines), each as a protobuf and a text recording, then runs
`ZTP_REPLAY=FILE ZTP_FAST=1 GAME` over each in a fresh home and prints per
file its size, the exit code, the CPU seconds (user + system) of the whole
command, its peak memory (maximum resident set) and the most bytes and files
its per-user folder held at any moment (the folder is looked at every
millisecond while the check runs, so a peak shorter than that can be
missed), and "over" when it misses a goal. The goals: under 1 s of CPU,
100 MB of memory and 64 MB of files for every shape.

The shapes by default: beyond the readers' bounds (65,535 restores of one
save; 16 saves each restored about 4,096 times; 2,097,150 saves between
updates; 2,097,150 events in one update; a 64 MB text of event lines), which
are refused; at the bounds (2,047 restores of one save and of 16; 65,536
saves between updates; 262,144 events in one update; a text of 262,144
event lines and 2,097,152 update lines); and the earlier ones.

    bench/replay_check/hostile_check.py [--game build/bin/ztp] [--tool build/tools/hostile_recordings]
        [--bundle build/bin] [--core 3] [SHAPE...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHAPES = [
    "reloads:65535", "reloads:65535:16", "saves:2097150", "events:2097150", "lines:11184700",
    "reloads:2047", "reloads:2047:16", "saves:65536", "events:262144", "lines:262144:2097151",
    "saves:5444", "saves:20000", "restores:1454",
]
GOAL_CPU = 1.0
GOAL_MEMORY = 100e6
GOAL_FILES = 64e6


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


def run(game, recording, core):
    home = tempfile.mkdtemp(prefix="ztp-hostile-")
    try:
        user = os.path.join(home, "data", "QuorletVantorium", "_sandbox")
        os.makedirs(user)
        with open(os.path.join(user, "settings.txt"), "w") as settings:
            settings.write("Autofix=true\n")
        env = dict(os.environ)
        for name in ("QVX_RECORDINGS", "ZTP_REPLAY_INPUTS", "ZTP_REPLAY_LEVEL", "QVX_PREVIEW_TICK"):
            env.pop(name, None)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), ZTP_REPLAY=recording, ZTP_FAST="1", ZTP_HIDDEN="1",
                   ZTP_NOAUDIO="1", TZ="UTC")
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
    default second number of "reloads" (1) and "lines" (0) added."""
    parts = shape.split(":")
    if parts[0] in ("reloads", "lines") and len(parts) == 2:
        parts.append("1" if parts[0] == "reloads" else "0")
    return "_".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "bin", "ztp"))
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "tools", "hostile_recordings"))
    parser.add_argument("--bundle", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--core", type=int, default=None)
    parser.add_argument("shapes", nargs="*", default=SHAPES)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ztp-hostile-shapes-")
    try:
        made = subprocess.run([args.tool, args.bundle, work] + args.shapes, capture_output=True, text=True)
        if made.returncode != 0:
            sys.stderr.write(made.stderr)
            return 1
        print(f"{'recording':28} {'bytes':>9} {'code':>4} {'cpu s':>7} {'peak MB':>8} {'files MB':>9} {'files':>6}"
              "       first line")
        for shape in args.shapes:
            stem = stem_of(shape)
            for ext in (".qvxrec", ".ztprec"):
                path = os.path.join(work, stem + ext)
                if not os.path.exists(path):
                    continue
                code, cpu, memory, files, count, lines = run(args.game, path, args.core)
                first = lines[0].replace(work + "/", "") if lines else ""
                over = cpu >= GOAL_CPU or memory >= GOAL_MEMORY or files >= GOAL_FILES
                print(f"{stem + ext:28} {os.path.getsize(path):9d} {code:4d} {cpu:7.3f} {memory / 1e6:8.1f} "
                      f"{files / 1e6:9.3f} {count:6d} {'over' if over else '':4}  {first[:70]}")
                sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
