"""A knapsack declared in Corvane, compiled with NumPy data, and the zelqa.v1 instance it becomes.

Prints the version line, then one line per record of the instance: each decision variable (id, name,
subscripts, kind, bounds), the objective and the constraint. Then the instance is solved: by trying every
choice of items, and by the open-source MILP solver cbc (Debian's coinor-cbc, which scripts/install-deps.sh
installs) from an LP file written here. Both find the model's optimum, 21 (items 1 and 3).
"""

import itertools
import math
import pathlib
import shutil
import subprocess
import tempfile

import numpy as np

import corvane as cv
import zelqa.v1 as zv1

KIND_NAMES = {
    zv1.DecisionVariable.BINARY: "binary",
    zv1.DecisionVariable.INTEGER: "integer",
    zv1.DecisionVariable.CONTINUOUS: "continuous",
    zv1.DecisionVariable.SEMI_INTEGER: "semi-integer",
    zv1.DecisionVariable.SEMI_CONTINUOUS: "semi-continuous",
}
EQUALITY_SIGNS = {zv1.Constraint.EQUAL_TO_ZERO: "=", zv1.Constraint.LESS_THAN_OR_EQUAL_TO_ZERO: "<="}


def build():
    """The knapsack and its data."""
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N = p.Length("N")
    v = p.Float("v", shape=[N])
    w = p.Float("w", shape=[N])
    W = p.Float("W")
    x = p.BinaryVar("x", shape=[N])
    p += cv.sum(N, lambda i: v[i] * x[i])
    p += p.Constraint("capacity", cv.sum(N, lambda i: w[i] * x[i]) <= W)
    data = {"N": 4, "v": np.array([10.0, 13.0, 7.0, 8.0]), "w": np.array([5.0, 6.0, 3.0, 4.0]), "W": 10.0}
    return p, data


def number(value):
    """A float as written in the model: integral values without a fraction, others in full."""
    if math.isfinite(value) and value == int(value):
        return str(int(value))
    return repr(value)


def monomial(coefficient, ids):
    factors = "*".join(f"x{i}" for i in ids)
    if coefficient == 1:
        return factors
    if coefficient == -1:
        return "-" + factors
    return f"{number(coefficient)}*{factors}"


def function_text(function):
    """A zelqa.v1.Function as a sum of terms in ascending variable ids, the constant last."""
    raw = function.raw
    kind = function.kind
    terms, constant = [], 0.0
    if kind == "constant":
        constant = raw.constant
    elif kind == "linear":
        terms = [(t.coefficient, (t.id,)) for t in raw.linear.terms]
        constant = raw.linear.constant
    elif kind == "quadratic":
        q = raw.quadratic
        terms = [(c, (a, b)) for a, b, c in zip(q.first_ids, q.second_ids, q.coefficients)]
        if q.HasField("linear"):
            terms += [(t.coefficient, (t.id,)) for t in q.linear.terms]
            constant = q.linear.constant
    elif kind == "polynomial":
        for t in raw.polynomial.terms:
            if t.ids:
                terms.append((t.coefficient, tuple(t.ids)))
            else:
                constant += t.coefficient
    terms.sort(key=lambda term: (len(term[1]), term[1]))
    parts = [monomial(c, ids) for c, ids in terms]
    if constant != 0 or not parts:
        parts.append(number(constant))
    text = parts[0]
    for part in parts[1:]:
        text += f" - {part[1:]}" if part.startswith("-") else f" + {part}"
    return text


def variable_line(var):
    bound = var.bound
    return (f"decision variable id={var.id} name={var.name} subscripts={list(var.subscripts)} "
            f"kind={KIND_NAMES.get(var.kind, var.kind)} bounds=[{number(bound.lower)}, {number(bound.upper)}]")


def linear_value(function, point):
    """The value of a linear (or constant) function at a point given as {id: value}."""
    if function.kind == "constant":
        return function.raw.constant
    linear = function.raw.linear
    return linear.constant + sum(t.coefficient * point[t.id] for t in linear.terms)


def best_by_enumeration(instance):
    """The best objective value over every 0/1 point that satisfies the constraints, and the ids set to 1."""
    ids = [var.id for var in instance.decision_variables]
    maximize = instance.sense == zv1.Instance.MAXIMIZE
    best = None
    for values in itertools.product((0, 1), repeat=len(ids)):
        point = dict(zip(ids, values))
        feasible = all(
            linear_value(c.function, point) <= 1e-9 if c.equality == zv1.Constraint.LESS_THAN_OR_EQUAL_TO_ZERO
            else abs(linear_value(c.function, point)) <= 1e-9
            for c in instance.constraints)
        if not feasible:
            continue
        value = linear_value(instance.objective, point)
        if best is None or (value > best[0] if maximize else value < best[0]):
            best = (value, [i for i in ids if point[i] == 1])
    return best


def lp_terms(terms):
    return " ".join(f"{'-' if c < 0 else '+'} {abs(c)!r} x{i}" for c, i in terms) or "0 x0"


def lp_text(instance):
    """The instance as an LP file, for an instance whose functions are linear."""
    def linear(function):
        if function.kind == "constant":
            return function.raw.constant, []
        return function.raw.linear.constant, [(t.coefficient, t.id) for t in function.raw.linear.terms]

    lines = ["Maximize" if instance.sense == zv1.Instance.MAXIMIZE else "Minimize",
             " obj: " + lp_terms(linear(instance.objective)[1]), "Subject To"]
    for c in instance.constraints:
        constant, terms = linear(c.function)
        sign = "<=" if c.equality == zv1.Constraint.LESS_THAN_OR_EQUAL_TO_ZERO else "="
        lines.append(f" c{c.id}: {lp_terms(terms)} {sign} {-constant!r}")
    lines.append("Bounds")
    for var in instance.decision_variables:
        low = "-inf" if math.isinf(var.bound.lower) else repr(var.bound.lower)
        high = "+inf" if math.isinf(var.bound.upper) else repr(var.bound.upper)
        lines.append(f" {low} <= x{var.id} <= {high}")
    integral = [f" x{var.id}" for var in instance.decision_variables
                if var.kind in (zv1.DecisionVariable.BINARY, zv1.DecisionVariable.INTEGER)]
    if integral:
        lines += ["General"] + integral
    lines.append("End")
    return "\n".join(lines) + "\n"


def solve_with_cbc(cbc, instance):
    """The objective value at cbc's optimum and the ids set to 1, or the solver's complaint."""
    with tempfile.TemporaryDirectory() as tmp:
        lp, solution = pathlib.Path(tmp, "knapsack.lp"), pathlib.Path(tmp, "solution.txt")
        lp.write_text(lp_text(instance))
        run = subprocess.run([cbc, str(lp), "solve", "solu", str(solution)], capture_output=True, text=True)
        if run.returncode != 0 or not solution.exists():
            return None, run.stdout + run.stderr
        status, *rows = solution.read_text().splitlines()
    if not status.startswith("Optimal"):
        return None, status
    point = {var.id: 0.0 for var in instance.decision_variables}
    for row in rows:
        _, column, value, _ = row.split()
        point[int(column[1:])] = float(value)
    chosen = [i for i, value in point.items() if round(value) == 1]
    return linear_value(instance.objective, point), chosen


def main() -> None:
    print(f"corvane {cv.__version__}")
    p, data = build()
    instance = p.eval(data)
    for var in instance.decision_variables:
        print(variable_line(var))
    sense = "maximize" if instance.sense == zv1.Instance.MAXIMIZE else "minimize"
    print(f"objective ({sense}): {function_text(instance.objective)}")
    for c in instance.constraints:
        print(f"constraint id={c.id} name={c.name} subscripts={list(c.subscripts)}: "
              f"{function_text(c.function)} {EQUALITY_SIGNS[c.equality]} 0")
    value, chosen = best_by_enumeration(instance)
    print(f"optimum by enumeration: {number(value)} with " + ", ".join(f"x{i} = 1" for i in chosen))
    cbc = shutil.which("cbc")
    if cbc is None:
        print("cbc is not installed (Debian's coinor-cbc; scripts/install-deps.sh installs it)")
        return
    value, chosen = solve_with_cbc(cbc, instance)
    if value is None:
        print(f"cbc found no optimum: {chosen}")
        return
    print(f"optimum found by cbc: {number(value)} with " + ", ".join(f"x{i} = 1" for i in chosen))


if __name__ == "__main__":
    main()
