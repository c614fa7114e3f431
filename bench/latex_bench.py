"""The cost of the notebook display of a long sum.

`e = c[0]*x[0] + ... + c[n-1]*x[n-1]` with `c` a float placeholder and `x`
a binary variable of shape [n], built by a Python loop (a chain n levels
deep), for n = 10^5 and 10^6. Reports, best of 3: `e._repr_latex_()` (time,
microseconds per term, output bytes) beside `repr(e)`; `p._repr_latex_()`
with the sum as objective, where the problem has one; and how far the
peak resident size rose over the whole case. Then, best of R, the display
of `cv.sum(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N))`, whose
comprehension the engine simplifies.

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/latex_bench.py [--sizes 100000 1000000] [--repeat R]
"""

import argparse
import pathlib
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    for n in args.sizes:
        case(n, args.repeat)
    flattened_sum(args.repeat)


if __name__ == "__main__":
    main()
