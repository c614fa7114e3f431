"""Building a large linear objective from Python, side by side with PuLP.

First, in a process that has built nothing else yet: the chain of the loop
`e = x[0]; for i in range(1, n): e = e + x[i]` over a binary variable x
(10^6 steps by default), with its time per step, its bytes per step (the
growth of the resident size over the loop, the chain kept, divided by the
steps), and `p.infer(e)` per step with the resident peak it adds. Then: a sum of N terms c[i] * x[i] over a placeholder c and a
binary variable x, built by the loop `e = e + c[i] * x[i]` and by Python's
built-in `sum` over a generator, then inferred with `p.infer(e)`; the same
objective with PuLP in its idiomatic forms (`e += c[i] * x[i]` and
`lpSum`). Prints each time, the time per term and the Corvane/PuLP ratio
of the two building styles.

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/python_build_bench.py [--terms N] [--repeat R] [--steps S]
"""

import argparse
import gc
import os
import random
import sys
import time

import corvane as cv

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from process_memory import reset_peak, status_kb  # noqa: E402

# Requirements the chain's figures are read against (reported, not enforced).
TARGET_STEP_US = 1.0
TARGET_STEP_BYTES = 250
TARGET_INFER_US = 1.0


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


def chain_case(steps):
    """One run of the chain loop and of its inference: seconds, resident bytes added, inference seconds and the
    resident peak inference adds (None where the peak cannot be reset)."""
    p = cv.Problem("chain")
    N = p.Length("N")
    x = p.BinaryVar("x", shape=[N])
    gc.collect()
    before = status_kb("VmRSS")
    start = time.perf_counter()
    e = x[0]
    for i in range(1, steps):
        e = e + x[i]
    build = time.perf_counter() - start
    grown = (status_kb("VmRSS") - before) * 1024
    resettable = reset_peak()
    before_infer = status_kb("VmRSS")
    start = time.perf_counter()
    t = p.infer(e)
    infer = time.perf_counter() - start
    infer_peak = (status_kb("VmHWM") - before_infer) * 1024 if resettable else None
    return {"build": build, "bytes": grown, "infer": infer, "infer_peak": infer_peak, "type": str(t)}


def print_chain(steps):
    chain = chain_case(steps)
    print(f"chain e = e + x[i]: {steps} steps, one run")
    print(f"  build    {chain['build'] * 1e3:10.1f} ms {chain['build'] / steps * 1e6:8.3f} us/step"
          f"   (target <= {TARGET_STEP_US} us)")
    print(f"  memory   {chain['bytes'] / 2**20:10.1f} MiB {chain['bytes'] / steps:8.1f} B/step"
          f"    (target <= {TARGET_STEP_BYTES} B)")
    peak = "peak not measurable" if chain["infer_peak"] is None else f"{chain['infer_peak'] / 2**20:.1f} MiB peak added"
    print(f"  p.infer  {chain['infer'] * 1e3:10.1f} ms {chain['infer'] / steps * 1e6:8.3f} us/step"
          f"   (target <= {TARGET_INFER_US} us), {peak}, -> {chain['type']}")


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
    parser.add_argument("--steps", type=int, default=1_000_000, help="steps of the chain loop (0 leaves it out)")
    args = parser.parse_args(argv)
    n = args.terms

    if args.steps > 1:
        print_chain(args.steps)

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
