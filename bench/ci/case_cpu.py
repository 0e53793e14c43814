#!/usr/bin/env python3
"""Runs the cases of a built ctest tree the way ctest runs them (its own
command, folder and environment for each) and prints, for each, the CPU
seconds (user and system, with the processes it waited for) beside its wall
seconds, then the sums: where a suite works and where it waits.

    bench/ci/case_cpu.py [--build build] [--jobs 4] [-R REGEX] [-E REGEX] [--top 40] [--csv FILE]

Run it under a display as the suite runs (xvfb-run, LP_NUM_THREADS=0). A
case that waits shows far less CPU than wall time; the CPU sum, divided by
the cores, is what the suite costs when its waiting is hidden by other cases.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time


def cases(build, include, exclude):
    shown = subprocess.run(["ctest", "--show-only=json-v1"] + (["-R", include] if include else []) +
                           (["-E", exclude] if exclude else []), cwd=build, capture_output=True, text=True,
                           check=True)
    for test in json.loads(shown.stdout)["tests"]:
        env = dict(os.environ)
        folder = build
        timeout = 600.0
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for pair in prop["value"]:
                    name, _, value = pair.partition("=")
                    env[name] = value
            elif prop["name"] == "WORKING_DIRECTORY":
                folder = prop["value"]
            elif prop["name"] == "TIMEOUT":
                timeout = float(prop["value"])
        yield test["name"], test["command"], folder, env, timeout


def run(case):
    name, command, folder, env, timeout = case
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = None
    usage = None
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > timeout:
            child.kill()
            pid, status, usage = os.wait4(child.pid, 0)
            break
        time.sleep(0.01)
    wall = time.monotonic() - start
    return name, usage.ru_utime, usage.ru_stime, wall, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("-R", dest="include")
    parser.add_argument("-E", dest="exclude")
    parser.add_argument("--top", type=int, default=40)
    parser.add_argument("--csv")
    args = parser.parse_args()
    todo = list(cases(os.path.abspath(args.build), args.include, args.exclude))
    results = []
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if not todo:
                    return
                case = todo.pop(0)
            result = run(case)
            with lock:
                results.append(result)

    began = time.monotonic()
    threads = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - began
    results.sort(key=lambda r: -(r[1] + r[2]))
    if args.csv:
        with open(args.csv, "w") as out:
            out.write("name,user,sys,wall,status\n")
            for r in results:
                out.write("%s,%.3f,%.3f,%.3f,%d\n" % r)
    print("%-70s %8s %8s %8s" % ("case", "user", "sys", "wall"))
    for r in results[:args.top]:
        print("%-70s %8.2f %8.2f %8.2f%s" % (r[0][:70], r[1], r[2], r[3], "" if r[4] == 0 else "  status %d" % r[4]))
    user = sum(r[1] for r in results)
    system = sum(r[2] for r in results)
    wall = sum(r[3] for r in results)
    failed = sum(1 for r in results if r[4] != 0)
    print("%d cases (%d failed): cpu %.0f s user, %.0f s sys; wall %.0f s summed, %.0f s elapsed at -j%d" %
          (len(results), failed, user, system, wall, elapsed, args.jobs))


if __name__ == "__main__":
    sys.exit(main())
