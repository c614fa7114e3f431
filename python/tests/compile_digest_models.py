"""The seeded family of whole models whose compiled bytes test_compile_digests.py compares with digests recorded
from an earlier build: linear and quadratic objectives and constraints, coefficients through min, max and division,
families over products of ranges, total and partial dictionaries, jagged data, fixed variables, named functions
and pruning, and models that fail (division by zero, an index out of range, an operand that is not linear, a
coefficient that overflows, a fixed value a variable refuses).

Error texts quote the lines of this file that built the failing expression, so a change to any line here changes
recorded digests: add a new generator in a new file rather than editing this one."""

import random

import numpy as np

import corvane as cv

# Spread so that every feature meets zero, small, fractional and now and then huge coefficients.
COEFFICIENTS = [0.0, 1.0, -1.0, 2.0, 0.5, -0.25, 3.75, 1e-3, 7.0, -2.5, 1e300, 1e-17]


def coefficient(rng):
    if rng.random() < 0.03:
        return rng.choice([1e308, -1e308, 1e300])
    if rng.random() < 0.5:
        return rng.choice(COEFFICIENTS[:10])
    return round(rng.uniform(-5.0, 5.0), rng.randint(0, 6))


def values(rng, count):
    return [coefficient(rng) for _ in range(count)]


def matrix(rng, rows, cols):
    """A NumPy array, so that a matrix without rows keeps its second axis."""
    return np.array([coefficient(rng) for _ in range(rows * cols)], dtype=np.float64).reshape(rows, cols)


class Model:
    """A problem under construction, its instance data, fixed values and compilation options."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        rng = self.rng
        sense = cv.ProblemSense.MAXIMIZE if rng.random() < 0.3 else cv.ProblemSense.MINIMIZE
        self.p = cv.Problem(f"model{seed}", sense=sense)
        # Now and then no rows at all.
        self.n = 0 if rng.random() < 0.05 else rng.randint(1, 5)
        self.m = rng.randint(1, 4)
        self.N = self.p.Length("N")
        self.M = self.p.Length("M")
        self.data = {"N": self.n, "M": self.m}
        self.fixed = {}
        self.options = {}
        self.objective = []
        self.x = self.variable("x", [self.N])
        self.y = self.variable("y", [self.M])

    def variable(self, name, shape):
        kind = self.rng.choice(["continuous", "integer", "binary"])
        if kind == "binary":
            return self.p.BinaryVar(name, shape=shape)
        if kind == "integer":
            return self.p.IntegerVar(name, shape=shape, lower_bound=-10, upper_bound=10)
        return self.p.ContinuousVar(name, shape=shape, lower_bound=-10.0, upper_bound=10.0)

    def vector(self, name, length_obj, length):
        placeholder = self.p.Float(name, shape=[length_obj])
        self.data[name] = values(self.rng, length)
        return placeholder


def linear(md):
    rng = md.rng
    c = md.vector("c", md.N, md.n)
    w = md.vector("w", md.N, md.n)
    W = md.p.Float("W")
    md.data["W"] = coefficient(rng)
    x = md.x
    md.objective.append(cv.sum(md.N, lambda i: c[i] * x[i]))
    if rng.random() < 0.5:
        if md.n and rng.random() < 0.3:
            md.objective.append(cv.sum(md.N, lambda i: x[i]) - 2 * x[0])
        else:
            md.objective.append(cv.sum(x) + rng.choice([0, 1, -3.5]))
    md.p += md.p.Constraint("capacity", cv.sum(md.N, lambda i: w[i] * x[i]) <= W)
    if rng.random() < 0.3:
        # Terms that cancel.
        md.p += md.p.Constraint("cancel", cv.sum(md.N, lambda i: x[i] - x[i] + c[i]) >= 0)


def quadratic(md):
    rng = md.rng
    Q = md.p.Float("Q", shape=[md.N, md.M])
    md.data["Q"] = matrix(rng, md.n, md.m)
    x, y = md.x, md.y
    pairs = cv.product(cv.range(md.N), cv.range(md.M))
    md.objective.append(cv.sum(pairs, lambda i, j: Q[i, j] * x[i] * y[j]))
    if rng.random() < 0.5:
        md.objective.append(cv.sum(md.N, lambda i: x[i] * x[i] - 0.5 * x[i]))
    if rng.random() < 0.4:
        if md.n:
            md.p += md.p.Constraint("ball", cv.sum(md.M, lambda j: y[j] * y[j] + y[j] * x[0]) <= 4)
        else:
            md.p += md.p.Constraint("ball", cv.sum(md.M, lambda j: y[j] ** 2) <= 4)
    if rng.random() < 0.2:
        # Products that cancel to zero in the quadratic part.
        md.objective.append(cv.sum(md.M, lambda j: y[j] * y[0] - y[0] * y[j]))


def mixed(md):
    rng = md.rng
    d = md.vector("d", md.N, md.n)
    if md.n and rng.random() < 0.7:
        # Mostly non-zero divisors; a zero one fails with its own text.
        md.data["d"] = [v if v != 0.0 or rng.random() < 0.2 else 1.5 for v in md.data["d"]]
    s = md.p.Float("s")
    md.data["s"] = rng.choice([2.0, 0.0, -4.0, 0.5]) if rng.random() < 0.9 else 0.0
    x, y = md.x, md.y
    form = rng.randrange(7)
    if form == 0:
        md.objective.append(cv.sum(md.N, lambda i: cv.max(d[i], 1.0) * x[i] + cv.min(d[i], s) * x[i]))
    elif form == 1:
        md.objective.append(cv.sum(md.N, lambda i: x[i] / d[i]))
    elif form == 2:
        md.objective.append(cv.sum(md.M, lambda j: y[j] / s + cv.abs(s) * y[j]))
    elif form == 3:
        # Division by a variable is not polynomial.
        md.objective.append(cv.sum(md.M, lambda j: 1 / (y[j] + 2)))
    elif form == 4:
        md.p += md.p.Constraint("top", cv.max(y[0], 1) <= 3)
    elif form == 5:
        md.objective.append(cv.sum(md.N, lambda i: cv.max(d[i] * d[i], s / 3) * x[i] - cv.sqrt(cv.abs(d[i]))))
    else:
        md.p += md.p.Constraint("ratio", lambda j: y[j] * (s + 1) / (s - 2) <= s, domain=cv.range(md.M))


def families(md):
    rng = md.rng
    B = md.p.Float("B", shape=[md.N, md.M])
    md.data["B"] = matrix(rng, md.n, md.m)
    x, y = md.x, md.y
    pairs = cv.product(cv.range(md.N), cv.range(md.M))
    form = rng.randrange(4)
    if form == 0:
        md.p += md.p.Constraint("link", lambda i, j: x[i] + y[j] <= B[i, j], domain=pairs)
    elif form == 1:
        md.p += md.p.Constraint("link", lambda i, j: B[i, j] * x[i] - y[j] == 1, domain=pairs)
    elif form == 2:
        md.p += md.p.Constraint("row", lambda i: cv.sum(md.M, lambda j: B[i, j] * y[j]) >= x[i],
                                domain=cv.range(md.N))
    else:
        # One element past the end of `y`.
        md.p += md.p.Constraint("shift", lambda i, j: y[j + 1] <= x[i], domain=pairs)
    if rng.random() < 0.3:
        md.p += md.p.Constraint("grid", x <= 5)


def dictionaries(md):
    rng = md.rng
    keys = rng.sample(["a", "b", "c", "d", "e", "say \"hi\""], rng.randint(1, 4))
    D = md.p.TotalDict("D", dtype=float, dict_keys=keys)
    md.data["D"] = {k: coefficient(rng) for k in keys}
    z = md.p.BinaryVar("z", dict_keys=keys)
    md.objective.append(cv.sum(cv.keys(D), lambda k: D[k] * z[k]))
    if rng.random() < 0.6:
        md.p += md.p.Constraint("pick", lambda k: D[k] * z[k] <= 1, domain=cv.keys(D))
    if rng.random() < 0.5 and md.n:
        P = md.p.PartialDict("P", dtype=float, dict_keys=(md.N, md.M))
        entries = {}
        for _ in range(rng.randint(0, 4)):
            entries[(rng.randrange(md.n), rng.randrange(md.m))] = coefficient(rng)
        md.data["P"] = entries
        x, y = md.x, md.y
        md.p += md.p.Constraint("sparse", lambda i, j: P[i, j] * x[i] + y[j] <= 2, domain=cv.keys(P))
    if rng.random() < 0.3:
        md.p.NamedExpr("priced", cv.sum(cv.keys(D), lambda k: 2 * D[k] * z[k]), save_in_zelqa=True)


def jagged(md):
    rng = md.rng
    J = md.p.Float("J", ndim=2, jagged=True)
    md.data["J"] = [values(rng, rng.randint(0, 3)) for _ in range(md.n)]
    x = md.x
    if rng.random() < 0.6:
        md.p += md.p.Constraint("rows", lambda i: cv.sum(J[i], lambda v: v * x[i]) <= 3, domain=cv.range(md.N))
    else:
        md.objective.append(cv.sum(md.N, lambda i: cv.sum(J[i]) * x[i]))


def fixed(md):
    rng = md.rng
    x, y = md.x, md.y
    if md.n:
        md.fixed["x"] = {rng.randrange(md.n): rng.choice([0, 1, 1, 0.5, 3])}
    if rng.random() < 0.5:
        md.fixed["y"] = {j: rng.choice([0, 1]) for j in range(md.m) if rng.random() < 0.5}
    if rng.random() < 0.05:
        # An element outside the shape.
        md.fixed["y"] = {md.m: 1}
    md.objective.append(cv.sum(x) + 3 * cv.sum(y))
    md.p += md.p.Constraint("fixed", lambda j: y[j] + (x[0] if md.n else 0) <= 1, domain=cv.range(md.M))


FEATURES = [linear, quadratic, mixed, families, dictionaries, jagged, fixed]


def model(seed):
    """(problem, instance data, keyword arguments of Problem.eval) of the seed's model. Every seed has one
    leading feature (seed modulo the number of features) and up to two more drawn at random."""
    md = Model(seed)
    rng = md.rng
    chosen = [FEATURES[seed % len(FEATURES)]]
    for feature in rng.sample(FEATURES, rng.randint(0, 2)):
        if feature not in chosen:
            chosen.append(feature)
    chosen.sort(key=FEATURES.index)
    for feature in chosen:
        feature(md)
    if md.objective:
        total = md.objective[0]
        for term in md.objective[1:]:
            total = total + term
        md.p += total
    if rng.random() < 0.2:
        x = md.x
        md.p.NamedExpr("twice", 2 * x, save_in_zelqa=True)
    options = {}
    if md.fixed:
        options["fixed_variables"] = md.fixed
    if rng.random() < 0.25:
        options["prune_unused_dec_vars"] = True
    return md.p, md.data, options


def compile_model(problem, data, options):
    """The compilation itself, called from here: its outermost frame names this line."""
    return problem.eval(data, **options)


# The failing million-element sums: an index out of range at element 999,999, a division by zero at element
# 500,000. Each returns the problem and its data.
DEEP = 10**6


def deep_index():
    p = cv.Problem("deep_index")
    N = p.Length("N")
    K = p.Length("K")
    c = p.Float("c", shape=[K])
    x = p.BinaryVar("x", shape=[N])
    p += cv.sum(N, lambda i: c[i] * x[i])
    return p, {"N": DEEP, "K": DEEP - 1, "c": [1.0] * (DEEP - 1)}


def deep_division():
    p = cv.Problem("deep_division")
    N = p.Length("N")
    d = p.Float("d", shape=[N])
    x = p.BinaryVar("x", shape=[N])
    p += cv.sum(N, lambda i: x[i] / d[i])
    divisors = [2.0] * DEEP
    divisors[500000] = 0.0
    return p, {"N": DEEP, "d": divisors}
