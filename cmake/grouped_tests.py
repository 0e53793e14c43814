#!/usr/bin/env python3
"""Discovers a test program's GoogleTest cases when ctest runs (as CMake's
gtest_discover_tests does) and writes the ctest commands that run them into
a CMake file for ctest to include. With a cost file of the same cases
(ZTP_CASE_COSTS, ctest's CTestCostData.txt of a build that ran them one by
one), the short cases of a suite run together in one process, a few seconds
of them at a time: a sanitized process costs a tenth of a second or more to
start and end, most of what such a case takes. Every case still runs, with
its suite's fixture, in a process of that program; a case that took five
seconds or more, or one without a cost, runs alone. Each test gets its cost as
COST, so ctest starts the longest first, and a group the time limit its
cases would have had one by one.

    grouped_tests.py --program P --label L --folder F --out FILE [--timeout S]
        [--env NAME=VALUE ...]
"""
import argparse
import os
import re
import subprocess
import sys

# A case this long (in the cost file's build) runs alone; a group stops
# before this many seconds or cases. A group of a suite's cases also shares
# what the suite's fixtures keep for the process (the level tests' measured
# reach: a second of the normal build, ten under the sanitizers, once
# instead of once a case).
ALONE_SECONDS = 5.0
GROUP_SECONDS = 20.0
GROUP_CASES = 60


def cmake_quote(text):
    guard = "="
    while "]" + guard + "]" in text:
        guard += "="
    return "[" + guard + "[" + text + "]" + guard + "]"


def list_cases(program, folder):
    """(filter name, shown name) of every case, in the program's order."""
    listed = subprocess.run([program, "--gtest_list_tests"], cwd=folder, capture_output=True, text=True,
                            timeout=120)
    if listed.returncode != 0:
        sys.exit("grouped_tests: %s --gtest_list_tests failed (%d):\n%s" %
                 (program, listed.returncode, listed.stdout + listed.stderr))
    cases = []
    suite = shown_suite = template_type = None
    for line in listed.stdout.splitlines():
        if not line.strip() or "gtest_main" in line:
            continue
        if not line.startswith("  "):
            suite = re.sub(r"\.( *#.*)?$", "", line)
            shown_suite = re.sub(r"^DISABLED_", "", re.sub(r"/.*", "", line) if "#" in line else suite)
            match = re.match(r".*/[0-9]+[ .#]+TypeParam = (.*)", line)
            template_type = match.group(1) if "#" in line and match else None
            continue
        test = line.strip()
        if "#" in test:
            shown = re.sub(r"/[0-9]+[ #]+GetParam\(\) = ", "/", test)
        else:
            shown = test
        shown = re.sub(r"^DISABLED_", "", shown)
        test = re.sub(r" +#.*", "", test)
        name = shown_suite + "." + shown + ("<" + template_type + ">" if template_type else "")
        cases.append((suite, suite + "." + test, name))
    return cases


def read_costs(path):
    costs = {}
    if not path or not os.path.isfile(path):
        return costs
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line == "---":
                break
            parts = line.rsplit(" ", 2)
            if len(parts) == 3:
                try:
                    costs[parts[0]] = float(parts[2])
                except ValueError:
                    pass
    return costs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--label", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--timeout")
    parser.add_argument("--env", action="append", default=[])
    args = parser.parse_args()
    prefix = args.label + ":"
    cost_path = os.environ.get("ZTP_CASE_COSTS") or ""
    # The list stays while the program and the cost file it came from do.
    def stamp(path):
        return "%s %d" % (path, os.stat(path).st_mtime_ns) if path and os.path.isfile(path) else "-"
    made_from = "# made from %s and %s\n" % (stamp(args.program), stamp(cost_path))
    if os.path.isfile(args.out):
        with open(args.out, encoding="utf-8") as old:
            if old.readline() == made_from:
                return
    costs = read_costs(cost_path)
    tests = []  # (name, filters, cost, alone)

    def close(group):
        if not group:
            return
        if len(group) == 1:
            tests.append((prefix + group[0][2], [group[0][1]], group[0][3], True))
        else:
            name = "%s%s..%s (%d cases)" % (prefix, group[0][2], group[-1][2].split(".", 1)[-1], len(group))
            tests.append((name, [c[1] for c in group], sum(c[3] for c in group), False))

    group = []
    for suite, filter_name, name, in list_cases(args.program, args.folder):
        cost = costs.get(prefix + name)
        if cost is None or cost >= ALONE_SECONDS or "DISABLED_" in filter_name:
            close(group)
            group = []
            tests.append((prefix + name, [filter_name], cost or 0.0, True))
            continue
        if group and (group[0][0] != suite or len(group) >= GROUP_CASES or
                      sum(c[3] for c in group) + cost > GROUP_SECONDS):
            close(group)
            group = []
        group.append((suite, filter_name, name, cost))
    close(group)

    env = ";".join(e.replace(";", "\\;") for e in args.env)
    out = []
    for name, filters, cost, alone in tests:
        quoted = cmake_quote(name)
        out.append("add_test(%s %s %s --gtest_also_run_disabled_tests)" %
                   (quoted, cmake_quote(args.program), cmake_quote("--gtest_filter=" + ":".join(filters))))
        props = ["WORKING_DIRECTORY", cmake_quote(args.folder), "LABELS", cmake_quote(args.label),
                 "COST", "%.3f" % cost]
        # A case that skips is told as skipped; a group whose one case skips
        # still says how the others did.
        if alone:
            props += ["SKIP_REGULAR_EXPRESSION", cmake_quote("\\[  SKIPPED \\]")]
        if any("DISABLED_" in f for f in filters):
            props += ["DISABLED", "TRUE"]
        if env:
            props += ["ENVIRONMENT", cmake_quote(env)]
        # A group has the time its cases would have had one by one.
        if args.timeout:
            props += ["TIMEOUT", "%g" % (float(args.timeout) * len(filters))]
        out.append("set_tests_properties(%s PROPERTIES %s)" % (quoted, " ".join(props)))
    with open(args.out, "w", encoding="utf-8") as file:
        file.write(made_from + "\n".join(out) + "\n")


if __name__ == "__main__":
    main()
