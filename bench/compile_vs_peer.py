"""Corvane against PuLP (Debian's python3-pulp) on the same models, each side and size in a fresh process.

Models:
  knapsack N  maximise sum(v[i] * x[i]) subject to sum(w[i] * x[i]) <= W, x binary of length N, on seeded
              random NumPy data (v, w uniform in [1, 100), W a third of the total weight)
  basic N     continuous x and y of shape [N, N]; the families x[i, j] - y[i, j] >= i and x[i, j] + y[i, j] >= 0
              over all (i, j); minimise the sum of 2 * x + y

What each figure covers:
  Corvane build    declaring the problem in Python: placeholders, variables, objective, constraints
  Corvane compile  cv.Compiler.from_problem(p, data) and eval_problem(p, constraint_detection=False): from the
                   compiler's construction to the returned zelqa.v1.Instance (the data's conversion,
                   evaluation, assembly, hand-over); constraint detection, on by default, is left out, as
                   the measure is the compilation a solver needs and PuLP finds no hints either
  Corvane bytes    instance.to_bytes(): the bytes a solver reads
  Corvane walk     reading every term of the objective and of every constraint's function through the
                   zelqa.v1 classes, which is what inspecting the instance from Python costs
  PuLP build       the same model in idiomatic PuLP (variables, lpSum, constraints), data read as lists
  PuLP write       LpProblem.writeLP to an LP file in a temporary directory: the bytes a solver reads
  ratio            (PuLP build + write) / (Corvane build + compile + bytes); target at least 20x
  walk ratio       (PuLP build + write) / (Corvane build + compile + bytes + walk); target at least 5x
For each case the Corvane side also runs with zelqa.v1 imported before corvane, each such process right
after or right before one that imports corvane first (alternately), to show that the import order changes nothing: eval_problem + to_bytes
within 10%, as the median ratio within a pair (eval_problem, to_bytes and the walk are shown too).
For the largest knapsack also:
  encoded          bytes of instance.to_bytes()
  added peak       the resident high-water mark during eval_problem (VmHWM, reset just before the call
                   through /proc/self/clear_refs) above the resident size before it, less what the process
                   holds afterwards with the returned instance alive (free heap returned to the system
                   first); target at most 3x the encoded size

Every process is run RUNS times (default 3; the environment variable RUNS changes it) and each figure is the
median, with the range beside the totals; the Corvane side runs in PAIRS pairs of the two import orders (default
RUNS, at least 7; the environment variable PAIRS changes it). Both orders run the same instructions in
eval_problem + to_bytes (callgrind: 994.46M for basic 300 either way, 995.62M for knapsack 10^6) with the same
page faults, so the pairs differ by the load alone, which moved single pairs by a quarter either way: the median of
three pairs was seen 10% off.

Run: python3 bench/compile_vs_peer.py [model:N ...]   (default: all four cases)
"""

import ctypes
import gc
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

from process_memory import reset_peak, status_kb

DEFAULT_CASES = ["knapsack:100000", "knapsack:1000000", "basic:100", "basic:300"]
# The case whose memory is measured.
MEMORY_CASE = "knapsack:1000000"
SEED = 20261218
TARGET_RATIO = 20.0
TARGET_WALK_RATIO = 5.0
TARGET_PEAK = 3.0
TARGET_ORDER = 0.10
RUNS = int(os.environ.get("RUNS", "3"))
PAIRS = int(os.environ.get("PAIRS", str(max(RUNS, 7))))


# ---- process measurements

def release_free_heap():
    """Hands free heap pages back to the system, so the resident size shows what is still held."""
    try:
        ctypes.CDLL("libc.so.6").malloc_trim(0)
    except (OSError, AttributeError):
        pass


# ---- data

def knapsack_data(n):
    import numpy as np

    rng = np.random.default_rng(SEED)
    v = rng.uniform(1.0, 100.0, n)
    w = rng.uniform(1.0, 100.0, n)
    return {"N": n, "v": v, "w": w, "W": float(w.sum() / 3)}


# ---- Corvane

def corvane_knapsack(cv):
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N = p.Length("N")
    v = p.Float("v", shape=[N])
    w = p.Float("w", shape=[N])
    W = p.Float("W")
    x = p.BinaryVar("x", shape=[N])
    p += cv.sum(N, lambda i: v[i] * x[i])
    p += p.Constraint("capacity", cv.sum(N, lambda i: w[i] * x[i]) <= W)
    return p


def corvane_basic(cv):
    p = cv.Problem("basic")
    N = p.Length("N")
    x = p.ContinuousVar("x", shape=[N, N], lower_bound=-math.inf, upper_bound=math.inf)
    y = p.ContinuousVar("y", shape=[N, N], lower_bound=-math.inf, upper_bound=math.inf)
    pairs = cv.product(cv.range(N), cv.range(N))
    p += cv.sum(2 * x + y)
    p += p.Constraint("difference", lambda i, j: x[i, j] - y[i, j] >= i, domain=pairs)
    p += p.Constraint("total", lambda i, j: x[i, j] + y[i, j] >= 0, domain=pairs)
    return p


def walk_function(f):
    """Reads every term of a zelqa.v1 Function; the number of terms read."""
    kind = f.kind
    if kind == "linear":
        linear = f.linear
        total = linear.constant
        for t in linear.terms:
            total += t.id + t.coefficient
        return len(linear.terms)
    if kind == "quadratic":
        q = f.quadratic
        total = sum(q.first_ids) + sum(q.second_ids) + sum(q.coefficients)
        count = len(q.coefficients)
        if q.HasField("linear"):
            for t in q.linear.terms:
                total += t.id + t.coefficient
            count += len(q.linear.terms)
        return count
    if kind == "polynomial":
        total = 0.0
        for t in f.polynomial.terms:
            total += sum(t.ids) + t.coefficient
        return len(f.polynomial.terms)
    return 0 if kind is None else 1


def walk_instance(instance):
    terms = walk_function(instance.objective)
    for c in instance.constraints:
        terms += walk_function(c.function)
    return terms


def run_corvane(model, n, zelqa_first=False):
    if zelqa_first:
        import zelqa.v1  # noqa: F401  (before corvane, as a user's program may)
    import corvane as cv

    # First-call costs (imports of zelqa.v1 and protobuf) stay out of the figures.
    warm = cv.Problem("warm")
    z = warm.ContinuousVar("z", lower_bound=0, upper_bound=1)
    warm += z
    warm.eval({}, constraint_detection=False)

    data = knapsack_data(n) if model == "knapsack" else {"N": n}
    start = time.perf_counter()
    p = corvane_knapsack(cv) if model == "knapsack" else corvane_basic(cv)
    build_s = time.perf_counter() - start

    gc.collect()
    start = time.perf_counter()
    compiler = cv.Compiler.from_problem(p, data)
    construct_s = time.perf_counter() - start
    gc.collect()
    release_free_heap()
    before_kb = status_kb("VmRSS")
    peak_reset = reset_peak()
    start = time.perf_counter()
    instance = compiler.eval_problem(p, constraint_detection=False)
    eval_s = time.perf_counter() - start
    peak_kb = status_kb("VmHWM")
    gc.collect()
    release_free_heap()
    after_kb = status_kb("VmRSS")

    start = time.perf_counter()
    encoded = instance.to_bytes()
    bytes_s = time.perf_counter() - start
    start = time.perf_counter()
    terms = walk_instance(instance)
    walk_s = time.perf_counter() - start
    return {
        "build_s": build_s,
        "construct_s": construct_s,
        "eval_s": eval_s,
        "compile_s": construct_s + eval_s,
        "bytes_s": bytes_s,
        "walk_s": walk_s,
        "encoded_bytes": len(encoded),
        "variables": len(instance.decision_variables),
        "constraints": len(instance.constraints),
        "terms": terms,
        "peak_above_kb": peak_kb - before_kb if peak_reset else None,
        "held_kb": after_kb - before_kb,
    }


# ---- PuLP

def pulp_knapsack(pulp, data):
    n = data["N"]
    v, w, W = data["v"].tolist(), data["w"].tolist(), data["W"]
    prob = pulp.LpProblem("knapsack", pulp.LpMaximize)
    x = pulp.LpVariable.dicts("x", range(n), cat=pulp.LpBinary)
    prob += pulp.lpSum(v[i] * x[i] for i in range(n))
    prob += pulp.lpSum(w[i] * x[i] for i in range(n)) <= W, "capacity"
    return prob


def pulp_basic(pulp, n):
    prob = pulp.LpProblem("basic", pulp.LpMinimize)
    x = pulp.LpVariable.dicts("x", (range(n), range(n)))
    y = pulp.LpVariable.dicts("y", (range(n), range(n)))
    prob += pulp.lpSum(2 * x[i][j] + y[i][j] for i in range(n) for j in range(n))
    for i in range(n):
        for j in range(n):
            prob += x[i][j] - y[i][j] >= i, f"difference_{i}_{j}"
            prob += x[i][j] + y[i][j] >= 0, f"total_{i}_{j}"
    return prob


def run_pulp(model, n):
    import pulp

    data = knapsack_data(n) if model == "knapsack" else None
    start = time.perf_counter()
    prob = pulp_knapsack(pulp, data) if model == "knapsack" else pulp_basic(pulp, n)
    build_s = time.perf_counter() - start
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, f"{model}.lp")
        start = time.perf_counter()
        prob.writeLP(path)
        write_s = time.perf_counter() - start
        lp_bytes = os.path.getsize(path)
    return {"build_s": build_s, "write_s": write_s, "lp_bytes": lp_bytes,
            "variables": len(prob.variables()), "constraints": len(prob.constraints)}


# ---- driver

def run_side(side, spec):
    model, n = spec.split(":")
    if model not in ("knapsack", "basic"):
        raise SystemExit(f"unknown model {model!r}")
    if side == "pulp":
        return run_pulp(model, int(n))
    return run_corvane(model, int(n), zelqa_first=side == "corvane-zelqa-first")


def in_fresh_process(side, spec):
    done = subprocess.run([sys.executable, os.path.abspath(__file__), "--side", side, spec],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{side} {spec}: failed (exit {done.returncode})\n{done.stderr}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def median_runs(side, spec, runs=None):
    """Each figure's median over RUNS fresh processes (or the given runs), with the totals' ranges as
    "<name>_range"."""
    if runs is None:
        runs = [in_fresh_process(side, spec) for _ in range(RUNS)]
    merged = {}
    for key, value in runs[0].items():
        if isinstance(value, float):
            merged[key] = statistics.median(r[key] for r in runs)
        else:
            merged[key] = value
    if side == "pulp":
        totals = [r["build_s"] + r["write_s"] for r in runs]
    else:
        totals = [r["build_s"] + r["compile_s"] + r["bytes_s"] for r in runs]
        walks = [t + r["walk_s"] for t, r in zip(totals, runs)]
        merged["walk_total_range"] = (min(walks), max(walks))
        merged["walk_total"] = statistics.median(walks)
    merged["total_range"] = (min(totals), max(totals))
    merged["total"] = statistics.median(totals)
    return merged


def import_order_runs(spec):
    """The two import orders' medians, from PAIRS pairs of fresh processes run in turn (corvane first, then
    zelqa.v1 first, and the other way round in every other pair), and each figure's median ratio within a
    pair as "<name>_pair_ratio": on a shared
    machine the load drifts between one batch of processes and the next, so two separate batches' medians
    can differ by a fifth either way where the pairs agree."""
    pairs = []
    for i in range(PAIRS):
        # Which order runs first alternates from pair to pair, so that a drift of the load, or a difference
        # between the first and the second process of a pair, is not taken for one between the orders: with
        # zelqa.v1 first always second, eval_problem of basic 300 was once measured 31% slower with it;
        # alternated, on the same build, the pairs' median ratio was 0.93 and 1.01 in two series, within
        # their spread (0.55-1.52).
        if i % 2 == 0:
            pairs.append((in_fresh_process("corvane", spec), in_fresh_process("corvane-zelqa-first", spec)))
        else:
            second = in_fresh_process("corvane-zelqa-first", spec)
            pairs.append((in_fresh_process("corvane", spec), second))
    cv_r = median_runs("corvane", spec, [a for a, _ in pairs])
    zf_r = median_runs("corvane-zelqa-first", spec, [b for _, b in pairs])
    for key in ("eval_s", "bytes_s", "walk_s"):
        ratios = [b[key] / a[key] for a, b in pairs if a[key] > 0]
        zf_r[key + "_pair_ratio"] = statistics.median(ratios) if ratios else 1.0
    handed = [(b["eval_s"] + b["bytes_s"]) / (a["eval_s"] + a["bytes_s"]) for a, b in pairs]
    zf_r["handover_pair_ratio"] = statistics.median(handed)
    return cv_r, zf_r


def s(seconds):
    return f"{seconds:9.3f}"


def span(pair):
    return f"{pair[0]:.3f}-{pair[1]:.3f}"


def print_table(rows):
    print(f"Corvane against PuLP: seconds per step, medians of {PAIRS} fresh processes per import order and of "
          f"{RUNS} for PuLP, per size; load {os.getloadavg()[0]:.1f} at the end.")
    header = (f"{'model':<18}{'vars':>8}{'cons':>8}{'cv build':>10}{'cv compile':>11}{'cv bytes':>10}"
              f"{'cv total':>10}{'cv walk':>9}{'pulp build':>11}{'pulp write':>11}{'pulp total':>11}"
              f"{'ratio':>8}{'walk ratio':>11}")
    print(header)
    print("-" * len(header))
    for spec, cv_r, pl_r, _ in rows:
        print(f"{spec:<18}{cv_r['variables']:>8}{cv_r['constraints']:>8}{s(cv_r['build_s'])} "
              f"{s(cv_r['compile_s'])} {s(cv_r['bytes_s'])}{s(cv_r['total'])}{s(cv_r['walk_s'])}"
              f"{s(pl_r['build_s'])}  {s(pl_r['write_s'])}  {s(pl_r['total'])}"
              f"{pl_r['total'] / cv_r['total']:7.1f}x{pl_r['total'] / cv_r['walk_total']:10.1f}x")
    print()
    for spec, cv_r, pl_r, _ in rows:
        print(f"{spec}: compile = construction {cv_r['construct_s']:.3f} s + eval_problem {cv_r['eval_s']:.3f} s; "
              f"totals' ranges: Corvane {span(cv_r['total_range'])} s, with the walk "
              f"{span(cv_r['walk_total_range'])} s, PuLP {span(pl_r['total_range'])} s; "
              f"encoded {cv_r['encoded_bytes']} bytes, {cv_r['terms']} terms walked; PuLP's LP file "
              f"{pl_r['lp_bytes']} bytes, {pl_r['variables']} variables, {pl_r['constraints']} constraints")
    print()
    print("Import order (medians of processes run in pairs): eval_problem / to_bytes / walk, corvane imported "
          "first against zelqa.v1 first, and the median difference within a pair.")
    for spec, cv_r, _, zf_r in rows:
        figures = []
        for key in ("eval_s", "bytes_s", "walk_s"):
            a, b = cv_r[key], zf_r[key]
            figures.append(f"{a:.4f} / {b:.4f} s ({(zf_r[key + '_pair_ratio'] - 1) * 100:+.0f}%)")
        print(f"{spec}: " + "; ".join(figures))
    print()
    print(f"Targets: ratio at least {TARGET_RATIO:g}x, walk ratio at least {TARGET_WALK_RATIO:g}x, the import "
          f"orders within {TARGET_ORDER * 100:g}%; for {MEMORY_CASE}, added peak at most {TARGET_PEAK:g}x the "
          f"encoded size.")
    for spec, cv_r, pl_r, zf_r in rows:
        ratio = pl_r["total"] / cv_r["total"]
        walk_ratio = pl_r["total"] / cv_r["walk_total"]
        order = abs(zf_r["handover_pair_ratio"] - 1)
        print(f"{spec}: ratio {ratio:.1f}x, {'met' if ratio >= TARGET_RATIO else 'missed'}; walk ratio "
              f"{walk_ratio:.1f}x, {'met' if walk_ratio >= TARGET_WALK_RATIO else 'missed'}; eval_problem + to_bytes "
              f"with zelqa.v1 first {order * 100:.0f}% apart, {'met' if order <= TARGET_ORDER else 'missed'}")
        if spec == MEMORY_CASE:
            encoded = cv_r["encoded_bytes"]
            if cv_r["peak_above_kb"] is None:
                print(f"{spec}: memory not measurable (clear_refs refused)")
                continue
            peak = cv_r["peak_above_kb"] * 1024
            held = cv_r["held_kb"] * 1024
            added = peak - held
            verdict = "met" if added <= TARGET_PEAK * encoded else "missed"
            print(f"{spec}: encoded {encoded / 2**20:.1f} MiB; eval_problem peak {peak / 2**20:.1f} MiB above the "
                  f"resident size before it, {held / 2**20:.1f} MiB still held with the instance alive; added "
                  f"{added / 2**20:.1f} MiB = {added / encoded:.2f}x the encoded size, {verdict}")
            print(f"{spec}: eval_problem turned {cv_r['terms']} terms (objective and constraint) and "
                  f"{cv_r['variables']} variables into {encoded / 1e6:.1f} MB at {cv_r['terms'] / cv_r['eval_s']:.3g} "
                  f"terms/s, {encoded / cv_r['eval_s'] / 1e6:.2f} encoded MB/s")


def main(argv):
    if len(argv) == 3 and argv[0] == "--side":
        print(json.dumps(run_side(argv[1], argv[2])))
        return 0
    rows = []
    for spec in argv or DEFAULT_CASES:
        try:
            cv_r, zf_r = import_order_runs(spec)
            rows.append((spec, cv_r, median_runs("pulp", spec), zf_r))
        except RuntimeError as e:
            print(e, file=sys.stderr)
            return 1
    print_table(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
