"""What constraint detection adds to a compile.

Cases, each in a fresh process at CORVANE_ENGINE_THREADS 1 and 15:
  - "family N": x = BinaryVar("x", shape=[N, 5]) with the family
    row: sum(5, lambda j: x[i, j]) == 1 over range(N);
  - "singles N": N constraints c{i}: x[i, 0] + x[i, 1] + x[i, 2] == 1;
  - "empty": a problem with one variable and nothing else (detection
    starts no engine run for it);
  - "singles 1": one constraint (the fixed cost of one engine run);
  - the hint cases over x = BinaryVar("x", shape=[N, 10]): "onehot-family",
    row: sum(10, lambda j: x[i, j]) == 1 over domain N; "onehot-rows", the
    same rows as N single constraints from a Python loop; "sos1-family" and
    "sos1-rows", the same with <= 1. Each must find N records.
Reports, best of R: `eval` with default detection, `eval` with detection
disabled, their difference and ratio, the process's peak resident size and
what detection added to it, and the hint records found; beside them the
process's first `eval` with detection, which also declares the engine
instance that later runs start from.

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/detection_bench.py [--sizes 1000 10000 100000] [--shapes family singles]
        [--repeat R]
    PYTHONPATH=python python3 bench/detection_bench.py --sizes 10000 --shapes onehot-family onehot-rows sos1-family sos1-rows
A watchdog may stop processes above 5 GiB: singles 10^5 needs more than that.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

CHILD = r"""
import json, sys, time
sys.path.insert(0, sys.argv[1])
import corvane as cv
from process_memory import status_kb

shape, n, repeat = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
p = cv.Problem("bench")
if shape == "family":
    x = p.BinaryVar("x", shape=[n, 5])
    p += p.Constraint("row", lambda i: cv.sum(5, lambda j: x[i, j]) == 1, domain=cv.range(n))
elif shape == "singles":
    x = p.BinaryVar("x", shape=[n, 3])
    for i in range(n):
        p += p.Constraint(f"c{i}", x[i, 0] + x[i, 1] + x[i, 2] == 1)
elif shape in ("onehot-family", "sos1-family", "onehot-rows", "sos1-rows"):
    x = p.BinaryVar("x", shape=[n, 10])

    def row(i):
        total = cv.sum(10, lambda j: x[i, j])
        return total == 1 if shape.startswith("onehot") else total <= 1
    if shape.endswith("family"):
        p += p.Constraint("row", row, domain=n)
    else:
        for i in range(n):
            p += p.Constraint(f"row{i}", row(i))
else:
    p.BinaryVar("x")

# One compile first, so that the imports and caches of a first compile
# count in neither figure.
p.eval({}, constraint_detection=cv.ConstraintDetectionConfig.disable())


def best(**options):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        p.eval({}, **options)
        times.append(time.perf_counter() - start)
    return min(times)

disabled = best(constraint_detection=cv.ConstraintDetectionConfig.disable())
peak_disabled = status_kb("VmHWM")
start = time.perf_counter()
hints = p.eval({}).constraint_hints
first = time.perf_counter() - start
default = min(first, best())
print(json.dumps({"default": default, "disabled": disabled, "first": first, "peak_kb": status_kb("VmHWM"),
                  "peak_disabled_kb": peak_disabled,
                  "records": len(hints.one_hot_constraints) + len(hints.sos1_constraints)}))
"""


def run(shape, n, threads, repeat):
    env = dict(os.environ, CORVANE_ENGINE_THREADS=str(threads))
    out = subprocess.run([sys.executable, "-c", CHILD, str(HERE), shape, str(n), str(repeat)], env=env,
                         capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000, 100000])
    parser.add_argument("--shapes", nargs="+", default=["family", "singles"],
                        choices=("family", "singles", "onehot-family", "onehot-rows", "sos1-family", "sos1-rows"))
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    cases = [("empty", 0), ("singles", 1)] + [(shape, n) for n in args.sizes for shape in args.shapes]
    for shape, n in cases:
        for threads in (1, 15):
            r = run(shape, n, threads, args.repeat)
            added = r["default"] - r["disabled"]
            name = shape if shape == "empty" else f"{shape} {n}"
            print(f"{name:>15} threads={threads:2}: default {r['default'] * 1e3:9.1f} ms, disabled "
                  f"{r['disabled'] * 1e3:9.1f} ms, added {added * 1e3:9.1f} ms ({r['default'] / r['disabled']:.2f}x), "
                  f"first {r['first'] * 1e3:9.1f} ms, peak RSS {r['peak_kb'] / 1024:.0f} MiB "
                  f"(+{(r['peak_kb'] - r['peak_disabled_kb']) / 1024:.0f}), records {r['records']}", flush=True)


if __name__ == "__main__":
    main()
