"""Benchmark of random instance data from Python.

Cases:
  dataset    p.generate_random_dataset() for p.Float("c", shape=(10**6,)): the whole call in ms, values
             per second and the peak resident memory above the resident size before the call; split into
             the hand-over (the NumPy conversion of the generated 10^6 doubles into an object array, timed
             alone on a buffer of the same size) and generation (the rest: the generator, the compiler
             record and the buffer)
  numpy      numpy.random.default_rng(1).uniform(-5, 5, 10**6).astype(object): the reference line
  instance   p.generate_random_instance() of a 10^5-item knapsack, beside p.eval of the same data

The target is the dataset line within 2x of the NumPy line (reported, not enforced). Figures are the
best of several runs in one process.

Run: python3 bench/random_data_bench.py
"""

import gc
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

import corvane as cv  # noqa: E402
from process_memory import reset_peak, status_kb  # noqa: E402

N = 10**6
ITEMS = 10**5
RUNS = 7
TARGET = 2.0


def best(f, runs=RUNS):
    times = []
    for _ in range(runs):
        gc.collect()
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def peak_kb(f):
    gc.collect()
    if not reset_peak():
        return None
    before = status_kb("VmRSS")
    result = f()
    peak = status_kb("VmHWM") - before
    del result
    return peak


def knapsack(n):
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N_ = p.Length("N")
    v = p.Float("v", shape=[N_])
    w = p.Float("w", shape=[N_])
    W = p.Float("W")
    x = p.BinaryVar("x", shape=[N_])
    p += cv.sum(N_, lambda i: v[i] * x[i])
    p += p.Constraint("capacity", cv.sum(N_, lambda i: w[i] * x[i]) <= W)
    return p


def main():
    p = cv.Problem("p")
    p.Float("c", shape=(N,))
    total = best(lambda: p.generate_random_dataset(seed=1))
    buffer = np.random.default_rng(2).uniform(-5, 5, N)
    handover = best(lambda: np.frombuffer(memoryview(buffer), dtype="<f8").reshape((N,)).astype(object))
    peak = peak_kb(lambda: p.generate_random_dataset(seed=1))
    reference = best(lambda: np.random.default_rng(1).uniform(-5, 5, N).astype(object))
    reference_peak = peak_kb(lambda: np.random.default_rng(1).uniform(-5, 5, N).astype(object))

    print(f"{'case':<34}{'ms':>10}{'values/s':>14}{'peak MB':>10}")
    print(f"{'dataset (10^6 floats)':<34}{total * 1e3:>10.1f}{N / total:>14.3g}"
          f"{(peak or 0) / 1024:>10.1f}")
    print(f"{'  generation':<34}{(total - handover) * 1e3:>10.1f}{N / max(total - handover, 1e-9):>14.3g}")
    print(f"{'  hand-over':<34}{handover * 1e3:>10.1f}{N / handover:>14.3g}")
    print(f"{'numpy uniform().astype(object)':<34}{reference * 1e3:>10.1f}{N / reference:>14.3g}"
          f"{(reference_peak or 0) / 1024:>10.1f}")
    ratio = total / reference
    print(f"dataset / numpy: {ratio:.2f}x (target: within {TARGET:.0f}x: {'met' if ratio <= TARGET else 'missed'})")

    k = knapsack(ITEMS)
    options = {"N": {"value": ITEMS}, "v": {"value": (0.0, 10.0)}, "w": {"value": (0.0, 10.0)},
               "W": {"value": (1000.0, 5000.0)}}
    data = k.generate_random_dataset(options=options, seed=3)
    instance = best(lambda: k.generate_random_instance(options=options, seed=3), runs=3)
    evaluated = best(lambda: k.eval(data), runs=3)
    print(f"{'knapsack 10^5: generate_random_instance':<44}{instance * 1e3:>10.1f} ms")
    print(f"{'knapsack 10^5: eval of the same data':<44}{evaluated * 1e3:>10.1f} ms")


if __name__ == "__main__":
    main()
