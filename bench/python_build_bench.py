"""Building a large linear objective from Python, side by side with PuLP.

In one process: a sum of N terms c[i] * x[i] over a placeholder c and a
binary variable x, built by the loop `e = e + c[i] * x[i]` and by Python's
built-in `sum` over a generator, then inferred with `p.infer(e)`; the same
objective with PuLP in its idiomatic forms (`e += c[i] * x[i]` and
`lpSum`). Prints each time, the time per term and the Corvane/PuLP ratio
of the two building styles.

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/python_build_bench.py [--terms N] [--repeat R]
"""

import argparse
import random
import sys
import time

import corvane as cv


def best_of(repeat, build):
    """The smallest wall time of `repeat` runs of `build` and its last result."""
    best = float("inf")
    result = None
    for _ in range(repeat):
        result = None
        start = time.perf_counter()
        result = build()
        best = min(best, time.perf_counter() - start)
    return best, result


def corvane_cases(n, repeat):
    p = cv.Problem("bench")
    N = p.Length("N")
    c = p.Float("c", shape=[N])
    x = p.BinaryVar("x", shape=[N])

    def loop():
        e = c[0] * x[0]
        for i in range(1, n):
            e = e + c[i] * x[i]
        return e

    def builtin_sum():
        return sum(c[i] * x[i] for i in range(n))

    loop_time, e = best_of(repeat, loop)
    sum_time, _ = best_of(repeat, builtin_sum)
    infer_time, t = best_of(repeat, lambda: p.infer(e))
    return {"loop": loop_time, "sum": sum_time, "infer": infer_time, "type": str(t)}


def pulp_cases(n, repeat):
    import pulp

    rng = random.Random(7)
    c = [rng.uniform(0.0, 10.0) for _ in range(n)]
    x = [pulp.LpVariable(f"x_{i}", cat=pulp.LpBinary) for i in range(n)]

    def loop():
        e = pulp.LpAffineExpression()
        for i in range(n):
            e += c[i] * x[i]
        return e

    def lp_sum():
        return pulp.lpSum(c[i] * x[i] for i in range(n))

    loop_time, _ = best_of(repeat, loop)
    sum_time, _ = best_of(repeat, lp_sum)
    return {"loop": loop_time, "sum": sum_time, "version": pulp.__version__}


def row(label, seconds, n):
    return f"  {label:<44} {seconds * 1e3:10.2f} ms {seconds / n * 1e6:10.3f} us/term"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--terms", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args(argv)
    n = args.terms

    print(f"python_build_bench: {n} terms, best of {args.repeat}")
    ours = corvane_cases(n, args.repeat)
    print(f"Corvane {cv.__version__}")
    print(row("e = e + c[i] * x[i]", ours["loop"], n))
    print(row("sum(c[i] * x[i] for i in range(n))", ours["sum"], n))
    print(row(f"p.infer(e) -> {ours['type']}", ours["infer"], n))

    try:
        theirs = pulp_cases(n, args.repeat)
    except ImportError:
        print("PuLP is not installed (Debian package python3-pulp): no comparison")
        return 0
    print(f"PuLP {theirs['version']}")
    print(row("e += c[i] * x[i]", theirs["loop"], n))
    print(row("lpSum(c[i] * x[i] for i in range(n))", theirs["sum"], n))
    print("Corvane / PuLP")
    print(f"  loop (e = e + t against e += t)   {ours['loop'] / theirs['loop']:8.2f}")
    print(f"  sum (built-in sum against lpSum)  {ours['sum'] / theirs['sum']:8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
