"""Differential check of the expression compiler: seeded random linear and quadratic expressions over
small instance data (integer and float scalars, lists and NumPy arrays of length 0 to 4, scalar and 1-D
decision variables of every kind, named expressions; +, -, unary -, *, division by non-zero data, ** 2,
subscripts, and sums over ranges with single and nested lambdas) are compiled with _corvane_testing.compile_function, and the
zelqa.v1.Function that comes back is evaluated at random points and compared with a pure-Python
evaluation of the same expression (compile_data_gen.py). Decision-variable ids follow declaration order,
one block per variable, row-major."""

import random

import numpy as np
import pytest

import compile_data_gen as gen
import corvane._corvane as cv
import testing_module
import zelqa.v1 as zv1

MODELS = 120
EXPRESSIONS_PER_MODEL = 25
POINTS = 5
# Relative to the magnitude of the summed terms (compile_data_gen.evaluate): the compiler and the
# reference add the same terms in different orders.
TOLERANCE = 1e-9


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


def value_at(function, point):
    """The value of a zelqa.v1.Function at a point (a list indexed by decision-variable id)."""
    assert isinstance(function, zv1.Function)
    raw = function.raw
    kind = function.kind
    if kind is None:
        return 0.0
    if kind == "constant":
        return raw.constant
    if kind == "polynomial":
        total = 0.0
        for term in raw.polynomial.terms:
            product = term.coefficient
            for i in term.ids:
                product *= point[i]
            total += product
        return total
    linear = raw.linear if kind == "linear" else raw.quadratic.linear
    total = linear.constant + sum(term.coefficient * point[term.id] for term in linear.terms)
    if kind == "quadratic":
        q = raw.quadratic
        assert len(q.first_ids) == len(q.second_ids) == len(q.coefficients)
        assert all(a <= b for a, b in zip(q.first_ids, q.second_ids))
        total += sum(c * point[a] * point[b] for a, b, c in zip(q.first_ids, q.second_ids, q.coefficients))
    return total


def as_expression(built):
    """A tree without any model item builds a Python number; the compiler takes expressions."""
    return cv.Expression(built) if isinstance(built, (int, float)) else built


@pytest.mark.parametrize("seed", range(MODELS))
def test_compiled_functions_agree_with_the_reference_evaluation(t, seed):
    model, trees = gen.cases(seed, EXPRESSIONS_PER_MODEL)
    points = random.Random(-seed - 1)
    mismatches = []
    for tree in trees:
        expr = as_expression(gen.build(tree, model))
        try:
            function = t.compile_function(model.problem, model.data, expr)
        except Exception as error:  # noqa: BLE001 - every failure is a mismatch to report
            mismatches.append((repr(expr), f"raised {error!r}"))
            continue
        if function.kind == "polynomial":
            mismatches.append((repr(expr), f"degree above two: {function!r}"))
            continue
        for _ in range(POINTS):
            point = [points.uniform(-3.0, 3.0) for _ in range(model.num_ids)]
            want, magnitude = gen.evaluate(tree, model, point)
            try:
                got = value_at(function, point)
            except (IndexError, AssertionError) as error:
                mismatches.append((repr(expr), f"{function!r} is malformed: {error!r}"))
                break
            if not abs(got - want) <= TOLERANCE * magnitude:
                mismatches.append((repr(expr), f"{function!r} at {point}: {got} != {want}"))
                break
    assert mismatches == [], f"{len(mismatches)} mismatches over {model.data}:\n" + "\n".join(
        f"  {e}\n    {why}" for e, why in mismatches)


def test_the_corpus_covers_every_data_form_and_operation():
    """The corpus above stays as broad as it claims: all operations, both array forms, empty arrays,
    nested sums and every degree up to two, over at least 3,000 expressions."""
    seen = set()
    total = 0
    for seed in range(MODELS):
        model, trees = gen.cases(seed, EXPRESSIONS_PER_MODEL)
        total += len(trees)
        for name, value in model.data.items():
            if name in model.lengths:
                continue
            item = model.by_name[name]
            seen.add(("data", "integer" if item.integer else "float",
                      "array" if item.is_array else "scalar",
                      type(value).__name__ if item.is_array else "python"))
            if item.is_array and item.length == 0:
                seen.add(("empty", type(value).__name__))
        seen.update(("var", "array" if item.is_array else "scalar") for item in model.items if item.is_var)
        for tree in trees:
            seen.add(("degree", gen.degree(tree, model)))
            for node in gen.walk(tree):
                seen.add(("op", node[0]))
                if node[0] == "sum":
                    seen.add(("range", node[1]))
                    if any(inner[0] == "sum" for inner in gen.walk(node[5])):
                        seen.add(("nested", "sum"))
                if node[0] == "at":
                    seen.add(("index", node[2][0]))
    assert total >= 3000
    wanted = {("op", op) for op in gen.OPERATIONS}
    wanted |= {("data", kind, "array", form) for kind in ("integer", "float") for form in ("list", "ndarray")}
    wanted |= {("data", kind, "scalar", "python") for kind in ("integer", "float")}
    wanted |= {("empty", "list"), ("empty", "ndarray"), ("var", "array"), ("var", "scalar"), ("nested", "sum")}
    wanted |= {("degree", d) for d in (0, 1, 2)} | {("range", how) for how in ("set", "range", "from")}
    wanted |= {("index", "lit"), ("index", "lam")}
    assert wanted - seen == set()


def test_reference_agrees_with_a_hand_computed_case(t):
    """The pure-Python side on one small case whose function is known: with y declared first and x of
    shape [N], sum(N, lambda i: v[i] * x[i]) / 2 + y ** 2 has y at id 0 and x at ids 1 to 3."""
    p = cv.Problem("p")
    N = p.Length("N")
    y = p.ContinuousVar("y", lower_bound=-1, upper_bound=1)
    x = p.ContinuousVar("x", shape=[N], lower_bound=-1, upper_bound=1)
    v = p.Float("v", shape=[N])
    data = {"N": 3, "v": np.array([1.5, 0.0, -2.0])}
    function = t.compile_function(p, data, cv.sum(N, lambda i: v[i] * x[i]) / 2 + y ** 2)
    assert function.kind == "quadratic"
    q = function.raw.quadratic
    assert (list(q.first_ids), list(q.second_ids), list(q.coefficients)) == ([0], [0], [1.0])
    assert {term.id: term.coefficient for term in q.linear.terms} == {1: 0.75, 3: -1.0}
    assert value_at(function, [2.0, 1.0, 5.0, 3.0]) == 4.0 + 0.75 - 3.0
