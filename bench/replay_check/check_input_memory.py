#!/usr/bin/env python3
"""The peak memory of the check the game runs (ZTP_REPLAY=-), handed its
input as the game hands it: a sealed memory file on its standard input
holding the recording, the files before it and the level copy.

Shapes, each at the bounds the check takes (64 MiB a recording, 64 MiB the
files before it together, 64 MiB a level copy):

    copy     a small recording (NOVICELEVEL played by build/tools/level_run)
             and a 64 MiB level copy that isn't its level
    level    that recording made on a 64 MiB level (NOVICELEVEL with bytes
             after its end, which load as before) and that level as the copy:
             a check that plays
    most     that recording grown to 64 MiB (a field no reader knows), 64 MiB
             of files before it and the 64 MiB level: all the check takes
    chain    the stored play in two files (NOVICELEVEL_CARRIED.qvxrec and the
             file before it), that file grown to 64 MiB: a check through both
    text     the stored text recording of NOVICELEVEL grown to 64 MiB with
             lines that make no record

For each it runs the check in a fresh home and prints the input's size, the
exit status, the peak memory (the maximum resident set, as the kernel counts
it, with the pages of the memory file it maps) and the first report line,
then the same check on files (ZTP_REPLAY=FILE with ZTP_REPLAY_LEVEL) for
comparison; "over" marks a peak of 200 MB or more through ZTP_REPLAY=-.

    bench/replay_check/check_input_memory.py [--game build/bin/ztp]
        [--level-run build/tools/level_run] [--bundle build/bin] [SHAPE...]
"""

import argparse
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MIB = 1 << 20
BOUND = 64 * MIB
# What each input of the most shape leaves for the others' framing: the
# check takes 192 MiB in all.
SLACK = 64 << 10
GOAL = 200e6
SHAPES = ["copy", "level", "most", "chain", "text"]


def varint(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def field(number, data):
    return varint(number << 3 | 2) + varint(len(data)) + data


def grown(data, size):
    """data with a field no reader knows (number 15) added, size bytes in all."""
    pad = size - len(data) - 1 - len(varint(size))
    while len(data) + 1 + len(varint(pad)) + pad > size:
        pad -= 1
    return data + field(15, bytes(pad))


def check_input(name, recording, earlier, level):
    out = field(1, name.encode()) + field(2, recording)
    for n, b in earlier:
        out += field(3, field(1, n.encode()) + field(2, b))
    return out + field(4, level) + field(5, b"(the level copy it was given)")


def environment(home):
    env = dict(os.environ)
    for name in ("QVX_RECORDINGS", "ZTP_REPLAY_INPUTS", "ZTP_REPLAY_LEVEL", "QVX_PREVIEW_TICK", "ZTP_REPLAY_VERDICT"):
        env.pop(name, None)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), ZTP_FAST="1", ZTP_HIDDEN="1", ZTP_NOAUDIO="1", TZ="UTC")
    return env


def run(game, env, stdin=None):
    # Measured by /usr/bin/time, a small process: a child forked from this
    # one would count this one's memory as its own (the kernel keeps the peak
    # of what a process held before it ran another program).
    with tempfile.NamedTemporaryFile(prefix="ztp-memory-peak-") as peak:
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, game], env=env, stdin=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        kib = int(open(peak.name).read().split()[-1])
    lines = [l for l in child.stdout.decode(errors="replace").splitlines() if l.startswith("REPLAY ")]
    return child.returncode, kib * 1024, lines[0] if lines else "(no report)"


def handed(game, data):
    """The check of data handed over as the game hands it."""
    home = tempfile.mkdtemp(prefix="ztp-memory-")
    try:
        fd = os.memfd_create("ztp-check-input", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
        with os.fdopen(fd, "wb", closefd=False) as out:
            out.write(data)
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS,
                    fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SEAL)
        os.lseek(fd, 0, os.SEEK_SET)
        env = environment(home)
        env["ZTP_REPLAY"] = "-"
        try:
            return run(game, env, stdin=fd)
        finally:
            os.close(fd)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def on_files(game, work, name, recording, earlier, level):
    """The same check on files beside one another."""
    folder = os.path.join(work, "files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for n, b in earlier + [(name, recording)]:
        with open(os.path.join(folder, n), "wb") as out:
            out.write(b)
    with open(os.path.join(folder, "level.nubbo"), "wb") as out:
        out.write(level)
    home = tempfile.mkdtemp(prefix="ztp-memory-")
    try:
        env = environment(home)
        env.update(ZTP_REPLAY=os.path.join(folder, name), ZTP_REPLAY_LEVEL=os.path.join(folder, "level.nubbo"))
        return run(game, env)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def record(level_run, bundle, work, level_path):
    """A short play of the level recorded by level_run; its bytes."""
    folder = os.path.join(work, "play")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    made = subprocess.run([level_run, level_path, "--ticks", "200", "--record", folder, "--bundle", bundle],
                          capture_output=True, text=True)
    if made.returncode != 0:
        sys.stderr.write(made.stderr)
        return None
    names = [n for n in os.listdir(folder) if n.endswith(".qvxrec")]
    with open(os.path.join(folder, names[0]), "rb") as data:
        return data.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "bin", "ztp"))
    parser.add_argument("--level-run", default=os.path.join(ROOT, "build", "tools", "level_run"))
    parser.add_argument("--bundle", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--fixtures", default=os.path.join(ROOT, "tests", "fixtures", "recordings"))
    parser.add_argument("shapes", nargs="*", default=SHAPES)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ztp-memory-shapes-")
    try:
        with open(os.path.join(args.bundle, "data", "NOVICELEVEL.nubbo"), "rb") as data:
            novice = data.read()
        padded = novice + bytes(BOUND - SLACK - len(novice))
        big_level = os.path.join(work, "NOVICELEVEL_PADDED.nubbo")
        with open(big_level, "wb") as out:
            out.write(padded)
        small = record(args.level_run, args.bundle, work, os.path.join(args.bundle, "data", "NOVICELEVEL.nubbo"))
        on_padded = record(args.level_run, args.bundle, work, big_level)
        if small is None or on_padded is None:
            return 1
        earlier = [("before-%02d.qvxrec" % i, grown(small, (BOUND - SLACK) // 15)) for i in range(15)]
        def fixture(name):
            with open(os.path.join(args.fixtures, name), "rb") as data:
                return data.read()
        carried = fixture("NOVICELEVEL_CARRIED.qvxrec")
        before = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "recording_model.py"), "records",
                                 os.path.join(args.fixtures, "NOVICELEVEL_CARRIED.qvxrec")],
                                capture_output=True, text=True).stdout
        before = [l.split(" ", 2)[2] for l in before.splitlines() if l.startswith("H carried_from ")][0]
        text = fixture("NOVICELEVEL_TEXT.ztprec")
        filler = b"x" * 4000 + b"\n"
        text += filler * ((BOUND - SLACK - len(text)) // len(filler))
        cases = {
            "copy": ("run.qvxrec", small, [], padded),
            "level": ("run.qvxrec", on_padded, [], padded),
            "most": ("run.qvxrec", grown(on_padded, BOUND - SLACK), earlier, padded),
            "chain": ("NOVICELEVEL_CARRIED.qvxrec", carried,
                      [(before, grown(fixture("NOVICELEVEL_RESUMED_LEFT.qvxrec"), BOUND - SLACK))], novice),
            "text": ("NOVICELEVEL_TEXT.ztprec", text, [], novice),
        }
        print(f"{'shape':6} {'input MB':>9} {'code':>4} {'peak MB':>8} {'on files':>9}  first line")
        worst = 0
        for shape in args.shapes:
            name, recording, before, level = cases[shape]
            data = check_input(name, recording, before, level)
            code, peak, first = handed(args.game, data)
            _, files_peak, _ = on_files(args.game, work, name, recording, before, level)
            worst = max(worst, peak)
            over = "  over" if peak >= GOAL else ""
            print(f"{shape:6} {len(data) / 1e6:9.1f} {code:4d} {peak / 1e6:8.1f} {files_peak / 1e6:9.1f}  "
                  f"{first}{over}")
        print(f"most peak through ZTP_REPLAY=-: {worst / 1e6:.1f} MB (goal: under {GOAL / 1e6:.0f} MB)")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
