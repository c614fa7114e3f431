"""The cost of the notebook display of a long sum.

`e = c[0]*x[0] + ... + c[n-1]*x[n-1]` with `c` a float placeholder and `x`
a binary variable of shape [n], built by a Python loop (a chain n levels
deep), for n = 10^5 and 10^6. Reports, best of 3: `e._repr_latex_()` (time,
microseconds per term, output bytes) beside `repr(e)`; `p._repr_latex_()`
with the sum as objective, where the problem has one; and how far the
peak resident size rose over the whole case. Then, best of R, the display
of `cv.sum(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N))`, whose
comprehension the engine simplifies.

Index ranges (`--ranges`, on by default): a problem of 100 constraints over
`X` binary of shape [N, N], for k in 0..49 `row{k}` (the family
`lambda i: cv.sum(i, lambda j: X[i, j]) <= 1` over `N + k`) and `tri{k}`
(`cv.sum(N + k, lambda i: cv.sum(i, lambda j: X[i, j])) <= k`), each with
memberships the engine turns into index ranges. `p._repr_latex_()` in ms
and ms per constraint, with the engine runs (on kept instances; a display
runs its questions together, so this is runs a display over 100) and the
instances declared per constraint, beside the time with the engine
switched off; at 1 and 15 engine threads, each in a fresh process. Then
the same problem over N (every membership already a range), and one
constraint `cv.sum(N + 1, ...)` plus 10^4 and 10^5 further terms. The
target is 50 ms for the problem at the default thread count.

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/latex_bench.py [--sizes 100000 1000000] [--repeat R]
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import corvane._corvane as cv  # noqa: E402
from process_memory import reset_peak, status_kb  # noqa: E402


def best(f, repeat):
    times = []
    out = None
    for _ in range(repeat):
        start = time.perf_counter()
        out = f()
        times.append(time.perf_counter() - start)
    return min(times), out


def case(n, repeat):
    p = cv.Problem("bench")
    N = p.Natural("N")
    c = p.Float("c", shape=[N])
    x = p.BinaryVar("x", shape=[N])
    e = c[0] * x[0]
    for i in range(1, n):
        e = e + c[i] * x[i]
    reset_peak()
    base_kb = status_kb("VmRSS")
    latex_s, text = best(e._repr_latex_, repeat)
    repr_s, rtext = best(lambda: repr(e), repeat)
    print(f"n={n}: _repr_latex_ {latex_s * 1e3:.1f} ms ({latex_s / n * 1e6:.2f} us/term, {len(text)} bytes); "
          f"repr {repr_s * 1e3:.1f} ms ({len(rtext)} bytes)")
    if hasattr(p, "_repr_latex_"):
        p.objective = e
        problem_s, ptext = best(p._repr_latex_, repeat)
        print(f"n={n}: Problem._repr_latex_ {problem_s * 1e3:.1f} ms ({len(ptext)} bytes)")
    else:
        print(f"n={n}: Problem._repr_latex_ not available")
    print(f"n={n}: peak resident size rose {(status_kb('VmHWM') - base_kb) / 1024:.1f} MB")


def flattened_sum(repeat):
    p = cv.Problem("bench")
    N = p.Natural("N")
    M = p.Natural("M")
    y = p.BinaryVar("y", shape=[M])
    e = cv.sum(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N))
    seconds, text = best(e._repr_latex_, repeat)
    print(f"sum over a flattened map: _repr_latex_ {seconds * 1e3:.2f} ms ({text})")


RANGES_CHILD = r"""
import json, sys, time
import corvane._corvane as cv

def best(f, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)

def problem(shifted):
    p = cv.Problem("bench")
    N = p.Natural("N")
    X = p.BinaryVar("X", shape=[N, N])
    for k in range(50):
        domain = N + k if shifted else N
        p += p.Constraint(f"row{k}", lambda i: cv.sum(i, lambda j: X[i, j]) <= 1, domain=domain)
        p += p.Constraint(f"tri{k}", cv.sum(domain, lambda i: cv.sum(i, lambda j: X[i, j])) <= k)
    return p

repeat = int(sys.argv[1])
out = {}
for shifted in (True, False):
    p = problem(shifted)
    p._repr_latex_()  # the first display declares the kept instances
    before = cv._latex_engine_counts()
    seconds = best(p._repr_latex_, repeat)
    after = cv._latex_engine_counts()
    was = cv._set_latex_engine(False)
    off = best(p._repr_latex_, repeat)
    cv._set_latex_engine(was)
    out["N + k" if shifted else "N"] = {
        "ms": seconds * 1e3, "off_ms": off * 1e3,
        "runs": (after[1] - before[1]) / repeat / 100, "declared": (after[0] - before[0]) / repeat / 100}
p = cv.Problem("bench")
N = p.Natural("N")
x = p.BinaryVar("x", shape=[N])
for n in (10**4, 10**5):
    e = cv.sum(N + 1, lambda i: x[i])
    for _ in range(n):
        e = e + x[0]
    c = p.Constraint("c", e <= 1)
    out[f"long {n}"] = {"ms": best(c._repr_latex_, 1) * 1e3}
print(json.dumps(out))
"""


def index_ranges(repeat):
    for threads in (1, 15):
        env = dict(os.environ, CORVANE_ENGINE_THREADS=str(threads),
                   PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
        run = subprocess.run([sys.executable, "-c", RANGES_CHILD, str(repeat)], env=env, capture_output=True,
                             text=True, check=True)
        figures = json.loads(run.stdout)
        for domain in ("N + k", "N"):
            f = figures[domain]
            print(f"index ranges, domains {domain}, {threads} threads: Problem._repr_latex_ {f['ms']:.1f} ms "
                  f"({f['ms'] / 100:.2f} ms/constraint, {f['runs']:.2f} engine runs and {f['declared']:.2f} "
                  f"instances declared per constraint, {f['runs'] * 100:.0f} runs a display); "
                  f"without the engine {f['off_ms']:.1f} ms")
        for n in (10**4, 10**5):
            print(f"index ranges, one fold and {n} terms, {threads} threads: Constraint._repr_latex_ "
                  f"{figures[f'long {n}']['ms']:.1f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-ranges", dest="ranges", action="store_false")
    args = parser.parse_args()
    for n in args.sizes:
        case(n, args.repeat)
    flattened_sum(args.repeat)
    if args.ranges:
        index_ranges(args.repeat)


if __name__ == "__main__":
    main()
