"""Time and peak memory of the numeric buffer bridge on a 10^7-element
float64 NumPy array (80 MB), contiguous and transposed: building the
storage and its delayed array, and reading every element once through it.

Each case runs in a fresh interpreter so that the process's peak resident
size (ru_maxrss) measures that case alone: the figure is how far the peak
rose above the resident size once the NumPy array existed. The bridge must
stay within 1.2 x 80 MB (one copy, no per-element objects); the script
exits with status 1 when a case does not.

    CORVANE_BUILD_DIR=build /usr/bin/python3 bench/numeric_bridge_bench.py
"""

import json
import os
import pathlib
import subprocess
import sys

REPO = pathlib.Path(__file__).resolve().parents[1]
N = 10_000_000
LIMIT_MB = 1.2 * N * 8 / 1e6

CASE = r"""
import json, resource, sys, time
sys.path.insert(0, {testing!r})
import numpy as np
import _corvane_testing as t

def rss_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096 / 1e6

a = np.arange({n}, dtype=np.float64)
if {transposed}:
    a = a.reshape(1000, {n} // 1000).T
base = rss_mb()
start = time.perf_counter()
shape, _ = t.numeric_bridge_read(a, True)
build = time.perf_counter() - start
start = time.perf_counter()
total = t.numeric_bridge_sum(a)
build_and_read = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 / 1e6
assert total == a.sum(dtype=np.float64) or abs(total - a.sum()) < 1e-6 * abs(total)
print(json.dumps({{"shape": shape, "build_s": build, "build_read_s": build_and_read, "peak_mb": peak - base}}))
"""


def main():
    build = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build"))
    if not build.is_absolute():
        build = REPO / build
    testing = str(build / "python_testing")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(build / "python"), str(REPO / "python")]))
    failed = False
    for name, transposed in (("contiguous", False), ("transposed", True)):
        code = CASE.format(testing=testing, n=N, transposed=transposed)
        out = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True,
                             env=env).stdout
        r = json.loads(out)
        ok = r["peak_mb"] <= LIMIT_MB
        failed |= not ok
        print(f"{name:11s} shape={tuple(r['shape'])} build={r['build_s'] * 1e3:7.1f} ms "
              f"build+read={r['build_read_s'] * 1e3:7.1f} ms peak_growth={r['peak_mb']:6.1f} MB "
              f"(limit {LIMIT_MB:.0f} MB) {'ok' if ok else 'OVER'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
