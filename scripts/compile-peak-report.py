#!/usr/bin/env python3
"""Summarises a log of scripts/compile-peak.sh by target and compile pool.

    scripts/compile-peak-report.py LOG [LOG ...]

Prints each target's largest peak, its runs and their CPU-bound wall time,
then the largest peak of each pool under CORVANE_HEAVY_TARGETS of
cmake/CompilePools.cmake, and the targets of the ordinary pool with a run
above 1.2 GiB (candidates for the heavy list)."""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEAVY_THRESHOLD_KIB = int(1.2 * 1024 * 1024)


def heavy_targets():
    text = (ROOT / "cmake" / "CompilePools.cmake").read_text()
    names = set()
    for line in text.split("set(CORVANE_HEAVY_TARGETS", 1)[1].splitlines():
        code = line.split("#")[0]
        names.update(word.strip(")") for word in code.split() if word.strip(")"))
        if ")" in code:
            return names
    return names


def target_of(output):
    """The target of an object (".../CMakeFiles/<target>.dir/...") or, for a
    link, the binary's own name."""
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if match:
        return match.group(1), "compile"
    return pathlib.Path(output).name.split(".")[0], "link"


def main(paths):
    targets = {}
    for path in paths:
        for line in pathlib.Path(path).read_text().splitlines():
            fields = line.split()
            if len(fields) != 3:
                continue
            peak, seconds, output = int(fields[0]), float(fields[1]), fields[2]
            key = target_of(output)
            entry = targets.setdefault(key, [0, 0, 0.0, 0])
            entry[0] = max(entry[0], peak)
            entry[1] += 1
            entry[2] += seconds
            entry[3] += peak > HEAVY_THRESHOLD_KIB
    heavy = heavy_targets()
    pools = {"heavy": 0, "ordinary": 0, "link": 0}
    print(f"{'target':44} {'kind':8} {'peak MiB':>8} {'runs':>5} {'above 1.2G':>10} {'seconds':>8}")
    for (name, kind), (peak, runs, seconds, above) in sorted(
            targets.items(), key=lambda item: -item[1][0]):
        pool = "link" if kind == "link" else ("heavy" if name in heavy else "ordinary")
        pools[pool] = max(pools[pool], peak)
        print(f"{name:44} {pool:8} {peak // 1024:8} {runs:5} {above:10} {seconds:8.0f}")
    print()
    for pool, peak in pools.items():
        print(f"largest peak, {pool} pool: {peak // 1024} MiB")
    misplaced = sorted(name for (name, kind), entry in targets.items()
                       if kind == "compile" and name not in heavy and entry[0] > HEAVY_THRESHOLD_KIB)
    if misplaced:
        print("ordinary targets with a run above 1.2 GiB: " + ", ".join(misplaced))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
