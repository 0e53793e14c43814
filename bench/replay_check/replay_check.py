#!/usr/bin/env python3
"""The headless replay check's speed, as a user runs it.

Runs `ZTP_REPLAY=FILE ZTP_FAST=1 GAME` over every stored recording, each in a
fresh home that holds only the settings, pinned to one core, and prints per
recording its ticks, the CPU seconds (user + system) of the whole command and
of its tick phase (from the recorded level, loaded, to the report), and each
as a multiple of real time (the ticks at 50 a second). The median of the
runs is shown. With --instructions each recording is also run once under
valgrind's callgrind and the instructions of the whole command (user space)
are shown: a figure that does not move with the machine's load.

    bench/replay_check/replay_check.py [--game build/bin/ztp] [--runs 5] [--core 3] [--instructions]
"""

import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_once(game, recording, core, wrapper=()):
    home = tempfile.mkdtemp(prefix="ztp-replay-bench-")
    try:
        user = os.path.join(home, "data", "QuorletVantorium", "_sandbox")
        os.makedirs(user)
        with open(os.path.join(user, "settings.txt"), "w") as settings:
            settings.write("Autofix=true\n")
        env = dict(os.environ)
        for name in ("ZTP_HIDDEN", "QVX_RECORDINGS", "ZTP_REPLAY_INPUTS", "ZTP_REPLAY_LEVEL", "QVX_PREVIEW_TICK"):
            env.pop(name, None)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), ZTP_REPLAY=recording, ZTP_FAST="1",
                   ZTP_REPLAY_CPU="1", TZ="UTC")
        command = list(wrapper) + [game]
        if core is not None and shutil.which("taskset"):
            command = ["taskset", "-c", str(core)] + command
        child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # taskset runs the game in its own process: the children's times are
        # the game's.
        out, err = child.communicate()
        return child.returncode, out.decode(errors="replace"), err.decode(errors="replace")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def measure(game, recording, core):
    """One run: (exit code, ticks, whole CPU seconds, tick-phase CPU seconds)."""
    before = os.times()
    code, out, err = run_once(game, recording, core)
    after = os.times()
    whole = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    ticks = 0
    found = re.search(r"^REPLAY   (\d+) updates matched", out, re.M)
    if found:
        ticks = int(found.group(1))
    phase = None
    cpu = re.search(r"^REPLAY-CPU level ([-\d.]+) end ([\d.]+)", err, re.M)
    if cpu and float(cpu.group(1)) >= 0:
        phase = float(cpu.group(2)) - float(cpu.group(1))
    return code, ticks, whole, phase, out


def instructions(game, recording, core):
    """The instructions of one run under callgrind, or None."""
    wrapper = ("valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null")
    _, _, err = run_once(game, recording, core, wrapper)
    found = re.search(r"Collected : (\d+)", err)
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "bin", "ztp"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1 if os.cpu_count() else None)
    parser.add_argument("--instructions", action="store_true", help="also count instructions under callgrind")
    parser.add_argument("recordings", nargs="*")
    args = parser.parse_args()
    recordings = args.recordings or sorted(
        glob.glob(os.path.join(ROOT, "tests", "fixtures", "recordings", "*.qvxrec")) +
        glob.glob(os.path.join(ROOT, "tests", "fixtures", "recordings", "*.ztprec")))
    counting = args.instructions and shutil.which("valgrind") is not None
    heading = f"{'recording':28} {'code':>4} {'ticks':>6} {'cpu s':>7} {'x real':>7} {'ticks s':>8} {'x real':>8}"
    print(heading + (f" {'instr M':>8}" if counting else ""))
    failed = False
    for recording in recordings:
        runs = [measure(args.game, recording, args.core) for _ in range(max(1, args.runs))]
        code, ticks = runs[0][0], runs[0][1]
        whole = statistics.median(r[2] for r in runs)
        phases = [r[3] for r in runs if r[3] is not None]
        phase = statistics.median(phases) if phases else None
        played = ticks / 50.0
        whole_x = played / whole if whole > 0 else 0.0
        phase_text = f"{phase:8.4f} {played / phase if phase else 0.0:8.0f}" if phase is not None else f"{'-':>8} {'-':>8}"
        line = f"{os.path.basename(recording):28} {code:4d} {ticks:6d} {whole:7.4f} {whole_x:7.0f} {phase_text}"
        if counting:
            count = instructions(args.game, recording, args.core)
            line += f" {count / 1e6:8.1f}" if count is not None else f" {'-':>8}"
        print(line)
        if code != 0:
            failed = True
            sys.stdout.write(runs[0][4])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
