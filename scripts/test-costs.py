#!/usr/bin/env python3
"""Writes cmake/TestCosts.cmake, the measured seconds of each ctest entry in
each pass, from the timings ctest keeps in a build tree after a run
(Testing/Temporary/CTestCostData.txt).

    scripts/test-costs.py plain=build asan=build-sanitize tsan=build-tsan

Run it after a full ctest run of each named tree (make test-cpp,
make sanitize-cpp, make tsan-cpp) and commit the file. A pass left out keeps the figures the file has.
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
if(CORVANE_TSAN)
  set(CORVANE_TEST_PASS tsan)
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  set(CORVANE_TEST_PASS asan)
else()
  set(CORVANE_TEST_PASS plain)
endif()
"""


def read_existing():
    costs = {p: {} for p in PASSES}
    if OUTPUT.exists():
        for match in re.finditer(r"^set\(CORVANE_TEST_COST_(plain|asan|tsan)_(\S+) (\d+)\)$",
                                 OUTPUT.read_text(), re.M):
            costs[match.group(1)][match.group(2)] = int(match.group(3))
    return costs


def read_cost_data(build_dir):
    path = pathlib.Path(build_dir) / "Testing" / "Temporary" / "CTestCostData.txt"
    costs = {}
    for line in path.read_text().splitlines():
        if line == "---":
            break
        name, _runs, seconds = line.rsplit(" ", 2)
        costs[name] = round(float(seconds))
    return costs


def main(args):
    costs = read_existing()
    for arg in args:
        pass_name, _, build_dir = arg.partition("=")
        if pass_name not in PASSES or not build_dir:
            sys.exit(f"usage: {sys.argv[0]} PASS=BUILD_DIR... (PASS one of {', '.join(PASSES)})")
        costs[pass_name] = read_cost_data(build_dir)
    lines = [HEADER]
    for pass_name in PASSES:
        lines.append(f"\n# {pass_name}\n")
        for name, seconds in sorted(costs[pass_name].items()):
            if seconds >= MIN_SECONDS:
                lines.append(f"set(CORVANE_TEST_COST_{pass_name}_{name} {seconds})\n")
    OUTPUT.write_text("".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
