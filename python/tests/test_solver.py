"""Compiled instances solved by an open-source MILP solver: each instance is written as an LP file by a small writer
below, solved with cbc, and the optimum is compared with an enumeration of the model as it was written in Python.
The library itself never calls a solver; cbc is installed by scripts/install-deps.sh."""

import itertools
import math
import shutil
import subprocess

import numpy as np
import pytest

import corvane as cv
import zelqa.v1 as zv1
from knapsack_model import CAPACITY, VALUES, WEIGHTS, knapsack, knapsack_data

EQ = zv1.Constraint.EQUAL_TO_ZERO
INTEGRAL = (zv1.DecisionVariable.BINARY, zv1.DecisionVariable.INTEGER)


# --- the LP writer and the solver run --------------------------------------------


def linear(f):
    """(constant, [(id, coefficient)]) of a constant or linear zelqa.v1.Function."""
    if f is None or f.kind is None:
        return 0.0, []
    if f.kind == "constant":
        return f.raw.constant, []
    assert f.kind == "linear", f"the LP writer handles linear functions only, not {f.kind}"
    return f.raw.linear.constant, [(t.id, t.coefficient) for t in f.raw.linear.terms]


def column(id):
    return f"v{id}"


def number(value):
    return repr(float(value))


def terms_text(terms):
    if not terms:
        return "0 v0"
    return " ".join(f"{'-' if c < 0 else '+'} {number(abs(c))} {column(id)}" for id, c in terms)


def bound_text(v):
    name = column(v.id)
    if v.has("substituted_value"):
        # A fixed variable keeps its record; the solver sees it pinned to its value.
        return f" {name} = {number(v.substituted_value)}"
    lower, upper = v.bound.lower, v.bound.upper
    if math.isinf(lower) and math.isinf(upper):
        return f" {name} free"
    low = "-inf" if math.isinf(lower) else number(lower)
    high = "+inf" if math.isinf(upper) else number(upper)
    return f" {low} <= {name} <= {high}"


def write_lp(inst, path):
    """The instance in LP format; the objective's constant is left out and added back by `solve`."""
    lines = ["Maximize" if inst.sense == zv1.Instance.MAXIMIZE else "Minimize"]
    lines.append(" obj: " + terms_text(linear(inst.objective)[1]))
    lines.append("Subject To")
    for c in inst.constraints:
        constant, terms = linear(c.function)
        # function = 0 or function <= 0, with the constant moved to the right-hand side.
        lines.append(f" c{c.id}: {terms_text(terms)} {'=' if c.equality == EQ else '<='} {number(-constant)}")
    lines.append("Bounds")
    lines.extend(bound_text(v) for v in inst.decision_variables)
    integral = [column(v.id) for v in inst.decision_variables if v.kind in INTEGRAL]
    if integral:
        lines.append("General")
        lines.extend(" " + name for name in integral)
    lines.append("End")
    path.write_text("\n".join(lines) + "\n")


@pytest.fixture(scope="module")
def cbc():
    path = shutil.which("cbc")
    assert path, "cbc is not installed: run scripts/install-deps.sh"
    return path


def solve(cbc, inst, tmp_path):
    """(objective value, {id: value}) of the optimum cbc finds for the instance; the objective is recomputed from
    the instance's own function."""
    lp, solution = tmp_path / "model.lp", tmp_path / "solution.txt"
    write_lp(inst, lp)
    run = subprocess.run([cbc, str(lp), "solve", "solu", str(solution)], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    status, *rows = solution.read_text().splitlines()
    assert status.startswith("Optimal"), status
    values = {}
    for row in rows:
        _, name, value, _ = row.split()
        values[int(name[1:])] = float(value)
    for v in inst.decision_variables:
        values.setdefault(v.id, 0.0)
    constant, terms = linear(inst.objective)
    objective = constant + sum(c * values[id] for id, c in terms)
    # The solution satisfies every constraint of the instance.
    for c in inst.constraints:
        k, t = linear(c.function)
        lhs = k + sum(coefficient * values[id] for id, coefficient in t)
        assert (abs(lhs) <= 1e-6) if c.equality == EQ else (lhs <= 1e-6), (c, values)
    return objective, values


# --- the knapsack ----------------------------------------------------------------


def knapsack_by_enumeration():
    return max(sum(v * c for v, c in zip(VALUES, choice))
               for choice in itertools.product((0, 1), repeat=4)
               if sum(w * c for w, c in zip(WEIGHTS, choice)) <= CAPACITY)


@pytest.mark.parametrize("prune", [False, True])
def test_knapsack_optimum(cbc, tmp_path, prune):
    assert knapsack_by_enumeration() == 21.0
    p, _ = knapsack()
    data = knapsack_data()
    inst = p.eval(data, prune_unused_dec_vars=prune)
    objective, values = solve(cbc, inst, tmp_path)
    assert objective == pytest.approx(21.0)
    # Items 1 and 3.
    assert [round(values[i]) for i in range(4)] == [0, 1, 0, 1]


# --- a minimised model with integer and binary variables -------------------------


COSTS = [2.0, 3.0, 1.5]
FIXED_COSTS = [4.0, 1.0, 6.0]


def facilities():
    """Minimise sum(c[i] y[i] + f[i] z[i]) with y[i] <= 3 z[i], sum(y) == 5 and y[0] + 2 y[1] >= 2."""
    p = cv.Problem("facilities")
    n = p.Length("n")
    c = p.Float("c", shape=[n])
    f = p.Float("f", shape=[n])
    y = p.IntegerVar("y", shape=[n], lower_bound=0, upper_bound=3)
    z = p.BinaryVar("z", shape=[n])
    p += cv.sum(n, lambda i: c[i] * y[i] + f[i] * z[i])
    p += p.Constraint("link", lambda i: y[i] <= 3 * z[i], domain=cv.range(n))
    p += p.Constraint("demand", cv.sum(y) == 5)
    p += p.Constraint("floor", y[0] + 2 * y[1] >= 2)
    data = {"n": 3, "c": np.array(COSTS), "f": np.array(FIXED_COSTS)}
    return p, data


def facilities_by_enumeration(fixed_z=None):
    best = math.inf
    for ys in itertools.product(range(4), repeat=3):
        for zs in itertools.product((0, 1), repeat=3):
            if fixed_z is not None and any(zs[i] != value for i, value in fixed_z.items()):
                continue
            if any(ys[i] > 3 * zs[i] for i in range(3)) or sum(ys) != 5 or ys[0] + 2 * ys[1] < 2:
                continue
            best = min(best, sum(COSTS[i] * ys[i] + FIXED_COSTS[i] * zs[i] for i in range(3)))
    return best


def test_facilities_instance_layout():
    p, data = facilities()
    inst = p.eval(data)
    # y takes ids 0 to 2 and z 3 to 5; constraints are numbered by name in byte order.
    assert [(v.id, v.name, list(v.subscripts), v.kind, v.bound.lower, v.bound.upper)
            for v in inst.decision_variables] == (
        [(i, "y", [i], zv1.DecisionVariable.INTEGER, 0.0, 3.0) for i in range(3)]
        + [(3 + i, "z", [i], zv1.DecisionVariable.BINARY, 0.0, 1.0) for i in range(3)])
    assert [(c.name, list(c.subscripts), c.id) for c in inst.constraints] == [
        ("demand", [], 0), ("floor", [], 1), ("link", [0], 2), ("link", [1], 3), ("link", [2], 4)]
    c = cv.Compiler.from_problem(p, data)
    c.eval_problem(p)
    assert [c.get_constraint_id_by_name(name) for name in ("demand", "floor", "link")] == [
        {(): 0}, {(): 1}, {(0,): 2, (1,): 3, (2,): 4}]


@pytest.mark.parametrize("fixed, prune, expected", [
    (None, False, 17.0),
    (None, True, 17.0),
    ({"z": {0: 0}}, False, 17.5),
    ({"z": {0: 0}}, True, 17.5),
], ids=["free", "free, pruned", "z[0] fixed to 0", "z[0] fixed to 0, pruned"])
def test_facilities_optimum(cbc, tmp_path, fixed, prune, expected):
    assert facilities_by_enumeration(fixed and fixed["z"]) == expected
    p, data = facilities()
    inst = p.eval(data, fixed_variables=fixed, prune_unused_dec_vars=prune)
    objective, values = solve(cbc, inst, tmp_path)
    assert objective == pytest.approx(expected)
    if fixed:
        records = {v.id: v for v in inst.decision_variables}
        # z[0] has id 3: kept with its value unless pruned, and in no function either way.
        assert (3 in records) == (not prune)
        if not prune:
            assert records[3].has("substituted_value") and records[3].substituted_value == 0.0
        functions = [inst.objective] + [c.function for c in inst.constraints]
        assert all(id != 3 for f in functions for id, _ in linear(f)[1])
        assert round(values[0]) == 0
