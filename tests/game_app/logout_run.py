#!/usr/bin/env python3
"""A session's logout at the moments the web engine is most fragile: the
game, in a process group of its own, gets SIGTERM and SIGHUP to its whole
group while a helper process of its menus' web engine starts (before the
helper has told the engine its process id). The game ends by itself
with status 0, its play saved (the settings, and once its level had loaded,
the level's resume save and a recording), and its helpers end with it.

Usage: logout_run.py GAME WORK_FOLDER
Prints "logout run: passed" or "logout run: failed"."""
import os
import shutil
import signal
import subprocess
import sys
import time


def children(pid):
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += f.read().split()
    except OSError:
        pass
    return found


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def one_round(game, folder, level, helper, order, delay):
    """Returns what went wrong ("" when nothing)."""
    shutil.rmtree(folder, ignore_errors=True)
    sandbox = os.path.join(folder, "data", "QuorletVantorium", "_sandbox")
    os.makedirs(sandbox)
    os.chmod(folder, 0o700)
    with open(os.path.join(sandbox, "settings.txt"), "w") as f:
        f.write("Controls.Pick=false\n")
    env = dict(os.environ, HOME=folder, XDG_DATA_HOME=folder + "/data", XDG_CONFIG_HOME=folder + "/config",
               XDG_CACHE_HOME=folder + "/cache", ZTP_NOAUDIO="1", LP_NUM_THREADS="0")
    env.pop("ZTP_HIDDEN", None)
    out_path = os.path.join(folder, "out.txt")
    with open(out_path, "wb") as out:
        game_process = subprocess.Popen([game] + (["--level", "NOVICELEVEL"] if level else []), env=env,
                                        stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    pgid = game_process.pid
    # The moment the helper of that number appears.
    seen = set()
    end = time.monotonic() + 60
    while time.monotonic() < end and game_process.poll() is None:
        seen.update(children(game_process.pid))
        if len(seen) >= helper:
            break
        time.sleep(0.0005)
    if len(seen) < helper:
        game_process.kill()
        game_process.wait()
        return "no helper %d appeared" % helper
    time.sleep(delay)
    for sig in order:
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            pass
    try:
        status = game_process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        status = None
    end = time.monotonic() + 10
    while status is not None and group_alive(pgid) and time.monotonic() < end:
        time.sleep(0.05)
    helpers_left = group_alive(pgid)
    if helpers_left:
        os.killpg(pgid, signal.SIGKILL)
    if status is None:
        status = game_process.wait()
    text = open(out_path, "rb").read().decode("utf-8", "replace")
    wrong = []
    if status != 0:
        wrong.append("status %d, not 0" % status)
    elif helpers_left:
        wrong.append("the web engine's helpers outlived the game")
    if "Load Level" in text:
        settings = os.path.join(sandbox, "settings.txt")
        if "Game.Startups=1" not in open(settings).read():
            wrong.append("the settings were not saved")
        save = os.path.join(sandbox, "RESUME_NOVICELEVEL.sav")
        if not os.path.exists(save) or os.path.getsize(save) == 0:
            wrong.append("no resume save")
        recordings = os.path.join(sandbox, "recordings")
        if not os.path.isdir(recordings) or not any(
                n.endswith(".qvxrec") and os.path.getsize(os.path.join(recordings, n)) > 0
                for n in os.listdir(recordings)):
            wrong.append("no recording")
    elif level:
        wrong.append("the level never loaded")
    if wrong:
        tail = "\n".join(text.splitlines()[-5:])
        return ", ".join(wrong) + "\n" + tail
    return ""


def main():
    game, work = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("logout run: failed (no display)")
        return 1
    # The engine's page process (its second helper) is the one whose start
    # the engine waits on: signals 30 to 100 ms after it appears ended
    # every such game by SIGTRAP, unsaved.
    rounds = [
        ("menus, 50 ms into the page process", False, 2, [signal.SIGTERM, signal.SIGHUP], 0.05),
        ("a level, 30 ms into the page process", True, 2, [signal.SIGHUP, signal.SIGTERM], 0.03),
        ("a level, 80 ms into the page process", True, 2, [signal.SIGTERM, signal.SIGHUP], 0.08),
    ]
    failed = False
    for n, (name, level, helper, order, delay) in enumerate(rounds):
        wrong = one_round(os.path.abspath(game), os.path.join(work, "round%d" % n), level, helper, order, delay)
        print("%s: %s" % (name, wrong or "saved, status 0"))
        failed = failed or bool(wrong)
    print("logout run: failed" if failed else "logout run: passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
