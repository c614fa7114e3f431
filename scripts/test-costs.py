#!/usr/bin/env python3
"""Writes cmake/TestCosts.cmake, the measured seconds of each ctest entry in
each pass, from the output of ctest runs.

    make test-cpp | tee plain.log   (and so on for the other passes)
    scripts/test-costs.py plain=plain.log asan=asan.log tsan=tsan.log

Give each pass the output of a full run; more logs may follow it, after a
comma (asan=full.log,rerun.log): an entry's last passing time counts, and a
binary that a later log runs as shards loses the entries an earlier log
gave its other layout. A pass left out keeps the figures the file has.
Commit the file.
"""

import pathlib
import re
import sys

REPO = pathlib.Path(__file__).resolve().parents[1]
OUTPUT = REPO / "cmake" / "TestCosts.cmake"
PASSES = ("plain", "asan", "tsan")
# Entries quicker than this keep cost 0: their order does not move a pass's end.
MIN_SECONDS = 2

HEADER = """\
# The seconds each ctest entry took in each pass (plain: make test,
# asan: make sanitize, tsan: make tsan), as ctest measured them;
# corvane_test_costs (cmake/Corvane.cmake) gives them to
# the entries as COST, so that the longest start first. Written by
# scripts/test-costs.py; only the order matters, so figures a few runs old
# do no harm, but a new long entry or a change of shards belongs here.
"""


def read_existing():
    costs = {p: {} for p in PASSES}
    if OUTPUT.exists():
        for match in re.finditer(r"^set\(CORVANE_TEST_COST_(plain|asan|tsan)_(\S+) (\d+)\)$",
                                 OUTPUT.read_text(), re.M):
            costs[match.group(1)][match.group(2)] = int(match.group(3))
    return costs


ENTRY = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\s+Passed\s+([\d.]+) sec$", re.M)


def binary(entry):
    return entry.split("/")[0]


def read_logs(paths):
    costs = {}
    for path in paths:
        found = {m.group(1): round(float(m.group(2))) for m in ENTRY.finditer(pathlib.Path(path).read_text())}
        resharded = {binary(e) for e in found if "/" in e}
        costs = {e: s for e, s in costs.items() if binary(e) not in resharded or e in found}
        costs.update(found)
    return costs


def main(args):
    costs = read_existing()
    for arg in args:
        pass_name, _, logs = arg.partition("=")
        if pass_name not in PASSES or not logs:
            sys.exit(f"usage: {sys.argv[0]} PASS=LOG[,LOG...]... (PASS one of {', '.join(PASSES)})")
        costs[pass_name] = read_logs(logs.split(","))
    lines = [HEADER]
    for pass_name in PASSES:
        lines.append(f"\n# {pass_name}\n")
        for name, seconds in sorted(costs[pass_name].items()):
            if seconds >= MIN_SECONDS:
                lines.append(f"set(CORVANE_TEST_COST_{pass_name}_{name} {seconds})\n")
    OUTPUT.write_text("".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
