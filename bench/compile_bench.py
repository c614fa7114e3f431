"""Benchmark of compiling expressions into zelqa.v1 functions from Python, each case in a fresh process.

Cases:
  linear N   cv.sum(N, lambda i: v[i] * x[i]) with a float64 NumPy v, N terms
  quadratic N  cv.sum(N, lambda i: x[i] * y[i]), N products of two variables
  chain N    e = x[0] + x[1 % 1000] + ... built by `e = e + x[i % 1000]`, N summands, 1,000 terms
  dict N     cv.sum(d.keys(), lambda k: d[k] * x[k]) over a partial dictionary of N entries (two sizes,
             to show the time stays linear in N)

What each figure covers (the compile call is corvane._corvane._compile_function, the entry behind
_corvane_testing.compile_function):
  convert  compile_function(problem, data, None): the compiler built, every placeholder's data read
           from Python and converted
  eval     compile_function(problem, data, expr) minus convert and parse: type check, evaluation, the
           instance SDK's conversion, and the C++ encoding of the message that is handed to Python
  parse    zelqa.v1.Function.from_bytes of the encoded function (the Python half of the hand-over)
  encode   zelqa.v1.Function.to_bytes (protobuf encoding in Python)
  terms/s  input terms (N) per second of that step
  peak     the process's high-water mark during the full compile call, above its resident size just
           before it (data and expression already built), as a multiple of the encoded size

Run: python3 bench/compile_bench.py [case ...]   (default: all cases; a case is e.g. "linear:100000")
"""

import gc
import json
import os
import subprocess
import sys
import time

from process_memory import reset_peak, status_kb

# The smaller dictionary shows whether reading a dictionary placeholder stays linear.
DEFAULT_CASES = ["linear:100000", "linear:1000000", "chain:1000000", "dict:10000", "dict:100000"]
CHAIN_EXTENT = 1000
# Requirements the table is read against (reported, not enforced).
TARGET_RATE = 1e7
TARGET_PEAK = 3.0


def timed(call, repeat):
    """(best seconds, last result) of `repeat` calls."""
    best, result = None, None
    for _ in range(repeat):
        start = time.perf_counter()
        result = call()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def build_case(kind, n):
    """(problem, data, expression, seconds to build the expression in Python)."""
    import numpy as np

    import corvane._corvane as cv

    p = cv.Problem("p")
    if kind == "linear":
        N = p.Length("N")
        v = p.Float("v", shape=[N])
        x = p.ContinuousVar("x", shape=[N], lower_bound=-1, upper_bound=1)
        # Non-zero values, so that every product is a term.
        values = np.random.default_rng(0).uniform(0.5, 2.0, n)
        start = time.perf_counter()
        expr = cv.sum(N, lambda i: v[i] * x[i])
        return p, {"N": n, "v": values}, expr, time.perf_counter() - start
    if kind == "quadratic":
        N = p.Length("N")
        x = p.ContinuousVar("x", shape=[N], lower_bound=-1, upper_bound=1)
        y = p.ContinuousVar("y", shape=[N], lower_bound=-1, upper_bound=1)
        start = time.perf_counter()
        expr = cv.sum(N, lambda i: x[i] * y[i])
        return p, {"N": n}, expr, time.perf_counter() - start
    if kind == "chain":
        x = p.ContinuousVar("x", shape=[CHAIN_EXTENT], lower_bound=0, upper_bound=1)
        start = time.perf_counter()
        expr = x[0]
        for i in range(1, n):
            expr = expr + x[i % CHAIN_EXTENT]
        return p, {}, expr, time.perf_counter() - start
    if kind == "dict":
        d = p.PartialDict("d", dtype=float, dict_keys=int)
        x = p.ContinuousVar("x", dict_keys=d.keys(), lower_bound=-1, upper_bound=1)
        data = {"d": {k: 1.0 + k for k in range(n)}}
        start = time.perf_counter()
        expr = cv.sum(d.keys(), lambda k: d[k] * x[k])
        return p, data, expr, time.perf_counter() - start
    raise SystemExit(f"unknown case kind {kind!r}")


def run_case(spec):
    """Runs one case in this process and returns its figures."""
    import corvane._corvane as cv
    import zelqa.v1 as zv1

    kind, n = spec.split(":")
    n = int(n)
    # First-call costs (imports of zelqa.v1 and protobuf) stay out of the figures.
    warm = cv.Problem("warm")
    y = warm.ContinuousVar("y", lower_bound=0, upper_bound=1)
    cv._compile_function(warm, {}, y + 1)

    problem, data, expr, build_seconds = build_case(kind, n)
    repeat = 1 if kind == "chain" else 3
    gc.collect()
    before_kb = status_kb("VmRSS")
    peak_reset = reset_peak()
    start = time.perf_counter()
    function = cv._compile_function(problem, data, expr)
    first_seconds = time.perf_counter() - start
    peak_kb = status_kb("VmHWM")

    full_seconds = first_seconds
    if repeat > 1:
        again, function = timed(lambda: cv._compile_function(problem, data, expr), repeat - 1)
        full_seconds = min(full_seconds, again)
    convert_seconds, _ = timed(lambda: cv._compile_function(problem, data, None), repeat)
    encode_seconds, encoded = timed(function.to_bytes, repeat)
    parse_seconds, _ = timed(lambda: zv1.Function.from_bytes(encoded), repeat)
    terms = len(function.raw.linear.terms) if function.kind == "linear" else \
        len(function.raw.quadratic.coefficients) if function.kind == "quadratic" else None
    return {
        "case": spec,
        "n": n,
        "terms_out": terms,
        "build_s": build_seconds,
        "full_s": full_seconds,
        "convert_s": convert_seconds,
        "eval_s": max(full_seconds - convert_seconds - parse_seconds, 0.0),
        "parse_s": parse_seconds,
        "encode_s": encode_seconds,
        "encoded_bytes": len(encoded),
        "peak_above_kb": peak_kb - before_kb if peak_reset else None,
        "rss_before_kb": before_kb,
    }


def ms(seconds):
    return f"{seconds * 1e3:10.1f}"


def rate(n, seconds):
    return f"{n / seconds:10.3g}" if seconds > 0 else f"{'-':>10}"


def print_table(results):
    print("Compile benchmark (best of 3 runs; chain: one run). ms and input terms per second per step;")
    print("eval = full compile - convert - parse (it holds the C++ encoding of the hand-over).")
    header = (f"{'case':<16}{'convert ms':>11}{'terms/s':>11}{'eval ms':>11}{'terms/s':>11}{'parse ms':>11}"
              f"{'encode ms':>11}{'terms/s':>11}{'full ms':>11}{'encoded':>11}{'peak/enc':>10}")
    print(header)
    print("-" * len(header))
    for r in results:
        peak = r["peak_above_kb"]
        ratio = f"{peak * 1024 / r['encoded_bytes']:10.2f}" if peak is not None and r["encoded_bytes"] else \
            f"{'n/a':>10}"
        print(f"{r['case']:<16}{ms(r['convert_s'])} {rate(r['n'], r['convert_s'])}{ms(r['eval_s'])} "
              f"{rate(r['n'], r['eval_s'])}{ms(r['parse_s'])} {ms(r['encode_s'])}{rate(r['n'], r['encode_s'])} "
              f"{ms(r['full_s'])}{r['encoded_bytes']:>11}{ratio}")
    print()
    for r in results:
        extra = f", {r['terms_out']} terms out" if r["terms_out"] is not None else ""
        peak = "not measurable (clear_refs refused)" if r["peak_above_kb"] is None else \
            f"{r['peak_above_kb'] / 1024:.1f} MiB above {r['rss_before_kb'] / 1024:.1f} MiB"
        print(f"{r['case']}: expression built in Python in {r['build_s'] * 1e3:.1f} ms{extra}; peak {peak}")
    for kind in ("linear", "dict"):
        sizes = {r["n"]: r for r in results if r["case"].startswith(kind + ":")}
        if len(sizes) >= 2:
            small, large = min(sizes), max(sizes)
            growth = sizes[large]["full_s"] / sizes[small]["full_s"]
            print(f"{kind}: full compile time grows {growth:.1f}x for {large // small}x the terms")
    print()
    print(f"Targets: at least {TARGET_RATE:.0e} terms/s per step; peak at most {TARGET_PEAK:g}x the encoded size "
          "(the chain's output is 1,000 terms, so its peak is not held to it).")
    for r in results:
        slow = [step for step in ("convert", "eval", "encode") if r["n"] < TARGET_RATE * r[f"{step}_s"]]
        peak = r["peak_above_kb"]
        heavy = peak is not None and not r["case"].startswith("chain:") and \
            peak * 1024 > TARGET_PEAK * r["encoded_bytes"]
        missed = [f"{step} below the rate" for step in slow] + (["peak above the bound"] if heavy else [])
        print(f"{r['case']}: " + ("met" if not missed else "missed: " + ", ".join(missed)))


def main(argv):
    if len(argv) == 2 and argv[0] == "--case":
        print(json.dumps(run_case(argv[1])))
        return 0
    results = []
    for spec in argv or DEFAULT_CASES:
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--case", spec],
                              capture_output=True, text=True)
        if done.returncode != 0:
            print(f"{spec}: failed (exit {done.returncode})\n{done.stderr}", file=sys.stderr)
            return 1
        results.append(json.loads(done.stdout.strip().splitlines()[-1]))
    print_table(results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
