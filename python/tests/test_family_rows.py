"""Rows of constraint families give the same instance bytes, and the same failures, with the fast paths and with
the reference evaluation: sides that are a variable or the difference or sum of two (terms that cancel or double
included), sides left to the general conversion, and domains whose elements are numbers, pairs with text or
dictionary keys."""

import math

import pytest

import corvane as cv
import leakcheck

INF = math.inf


def grid(p):
    """The variables x and y of shape [N, N], the floats c[i] and the partial dictionary P[i, j]."""
    N = p.Length("N")
    x = p.ContinuousVar("x", shape=[N, N], lower_bound=-INF, upper_bound=INF)
    y = p.ContinuousVar("y", shape=[N, N], lower_bound=-INF, upper_bound=INF)
    c = p.Float("c", ndim=1)
    P = p.PartialDict("P", dtype=float, dict_keys=(N, N))
    return N, x, y, c, P


def over_pairs(body):
    def make(p):
        N, x, y, c, _ = grid(p)
        p += p.Constraint("f", lambda i, j: body(x, y, c, i, j), domain=cv.product(cv.range(N), cv.range(N)))
    return make


# Bodies over (i, j) in range(3) x range(3); c = [1.5, 0.0, -2.0].
PAIR_BODIES = {
    "difference against the first index": lambda x, y, c, i, j: x[i, j] - y[i, j] >= i,
    "sum against zero": lambda x, y, c, i, j: x[i, j] + y[i, j] >= 0,
    "difference that cancels": lambda x, y, c, i, j: x[i, j] - x[i, j] <= i,
    "sum that doubles": lambda x, y, c, i, j: x[i, j] + x[i, j] == j,
    "transposed difference, cancelling on the diagonal": lambda x, y, c, i, j: x[i, j] - x[j, i] <= c[i],
    "variable against variable": lambda x, y, c, i, j: x[i, j] <= y[j, i],
    "variable against a difference": lambda x, y, c, i, j: x[i, j] >= y[i, j] - x[j, i],
    "sum against a sum": lambda x, y, c, i, j: x[i, j] + y[i, j] <= x[j, i] + y[j, i],
    "difference against a float": lambda x, y, c, i, j: x[i, j] - y[j, i] == c[j],
    "scaled difference": lambda x, y, c, i, j: 2 * x[i, j] - y[i, j] >= 1,
    "three terms": lambda x, y, c, i, j: x[i, j] + y[i, j] + x[j, i] >= i,
    "difference of a sum": lambda x, y, c, i, j: x[i, j] - (y[i, j] + x[j, i]) <= 0,
    "numbers folded on the constant side": lambda x, y, c, i, j: x[i, j] - y[i, j] >= i + 2 * j - 1,
    "float folded on the constant side": lambda x, y, c, i, j: x[i, j] + y[i, j] <= c[i] * 2 - j,
    "constant side on the left": lambda x, y, c, i, j: i - j <= x[i, j] + y[j, i],
    "element read at a constant position": lambda x, y, c, i, j: x[i, j] - y[0, 2] == c[1],
    "variable against a number element": lambda x, y, c, i, j: c[j] >= x[j, i],
    # Two sides of variables: the smaller map merged into the larger, or the right one into the left on a tie,
    # a cancelled term's place taken by the last one.
    "cancelled side against a sum": lambda x, y, c, i, j: x[i, j] - x[i, j] <= y[i, j] + x[j, i],
    "sum against one of its variables": lambda x, y, c, i, j: x[i, j] + y[i, j] >= y[i, j],
    "difference against its transpose": lambda x, y, c, i, j: x[i, j] - y[i, j] <= x[j, i] - y[j, i],
    "variable against its transpose": lambda x, y, c, i, j: x[i, j] == x[j, i],
    "sum against a difference sharing both": lambda x, y, c, i, j: x[i, j] + y[j, i] >= y[j, i] - x[i, j],
}


def over_labelled_pairs(p):
    _, x, y, _, _ = grid(p)
    p += p.Constraint("g", lambda i, s: x[i, i] - y[i, i] <= i, domain=cv.set([(1, "a"), (2, "say \"b\""), (1, "b")]))


def over_dictionary_keys(p):
    _, x, y, _, P = grid(p)
    p += p.Constraint("h", lambda i, j: x[i, j] + y[j, i] >= P[i, j], domain=cv.keys(P))


def over_a_scalar_variable(p):
    N, x, y, _, _ = grid(p)
    z = p.ContinuousVar("z", lower_bound=-INF, upper_bound=INF)
    p += p.Constraint("s", lambda i, j: x[i, j] - z >= j, domain=cv.product(cv.range(N), cv.range(N)))
    p += p.Constraint("t", lambda i, j: z + y[j, i] <= i, domain=cv.product(cv.range(N), cv.range(N)))


def over_a_three_axis_array(p):
    """Elements of an array of three axes of unequal lengths, whose row-major positions differ from those of any
    other shape of the same elements."""
    N, x, _, _, _ = grid(p)
    z = p.ContinuousVar("z", shape=[4, 2, N], lower_bound=-INF, upper_bound=INF)
    p += p.Constraint("u", lambda i, j: z[j, 1, i] - x[i, 2 - i] >= j, domain=cv.product(cv.range(N), cv.range(4)))
    p += p.Constraint("v", lambda i, j: z[j, 0, 2 - i] + z[3 - j, 1, i] <= i, domain=cv.product(cv.range(N), cv.range(4)))


MODELS = {name: over_pairs(body) for name, body in PAIR_BODIES.items()}
MODELS["pairs with text"] = over_labelled_pairs
MODELS["dictionary keys"] = over_dictionary_keys
MODELS["scalar variable"] = over_a_scalar_variable
MODELS["three-axis array"] = over_a_three_axis_array

def over_items_past_the_end(p):
    """Elements read at the domain's items themselves, the last row's first one past the end of its axis."""
    N, x, y, _, _ = grid(p)
    p += p.Constraint("w", lambda i, j: x[i, j] - y[j, i] >= 0, domain=cv.product(cv.range(N + 1), cv.range(N)))


# Bodies whose last rows fail: an index past the end of an axis (computed, or an item itself), a negative one.
FAILING_MODELS = dict(MODELS, **{
    "index past the end": over_pairs(lambda x, y, c, i, j: x[i + 1, j] - y[i, j] >= 0),
    "negative index": over_pairs(lambda x, y, c, i, j: x[i, j] + y[i, j - 1] <= i),
    "item past the end": over_items_past_the_end,
})

DATA = {"N": 3, "c": [1.5, 0.0, -2.0], "P": {(2, 0): 4.0, (0, 1): -1.0, (1, 1): 0.5}}


def compiled(make, data, reference):
    p = cv.Problem("rows")
    make(p)
    was = cv._corvane._set_reference_evaluation(reference)
    try:
        return cv.Compiler.from_problem(p, data).eval_problem(p).to_bytes()
    finally:
        cv._corvane._set_reference_evaluation(was)


@pytest.mark.parametrize("name", MODELS)
def test_rows_give_the_bytes_of_the_reference_evaluation(name):
    assert compiled(MODELS[name], DATA, False) == compiled(MODELS[name], DATA, True)


def test_terms_that_cancel_leave_the_constant():
    p = cv.Problem("rows")
    MODELS["difference that cancels"](p)
    instance = cv.Compiler.from_problem(p, DATA).eval_problem(p)
    rows = [(list(c.subscripts), c.function.WhichOneof("function"), c.function.linear.constant,
             [(t.id, t.coefficient) for t in c.function.linear.terms]) for c in instance.raw.constraints]
    # Row i = 0 has no constant either: an empty linear function, not the zero function.
    assert rows == [([i, j], "linear", -float(i), []) for i in range(3) for j in range(3)]


def failure(make, data, reference):
    with pytest.raises(Exception) as info:
        compiled(make, data, reference)
    return type(info.value), getattr(info.value, "error_code", None), str(info.value)


@pytest.mark.parametrize("name, data", [
    ("difference against a float", dict(DATA, c=[1.0, INF, 2.0])),
    ("transposed difference, cancelling on the diagonal", dict(DATA, c=[1.0, math.nan, 2.0])),
    ("difference against a float", dict(DATA, c=[1.0, 2.0])),
    ("index past the end", DATA),
    ("negative index", DATA),
    ("item past the end", DATA),
], ids=["infinite constant side", "NaN constant side", "row out of range", "index past the end", "negative index",
        "item past the end"])
def test_a_failing_row_fails_as_in_the_reference_evaluation(name, data):
    got = failure(FAILING_MODELS[name], data, False)
    assert got == failure(FAILING_MODELS[name], data, True)
    assert got[1] is not None


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
@pytest.mark.parametrize("name", ["difference against the first index", "index past the end"])
def test_rows_and_their_variables_leak_nothing(name):
    """Rows read by the family's own reading of its sides, with the variables kept as blocks, and a family whose
    last rows fail and go the general way: thousands of compilations hold no memory and no references."""
    p = cv.Problem("rows")
    FAILING_MODELS[name](p)
    compiler = cv.Compiler.from_problem(p, DATA)
    # Without constraint detection: its run costs more than the rows' whole compilation, and the leak checks of
    # default compilations elsewhere cover it.
    no_detection = cv.ConstraintDetectionConfig.disable()
    leakcheck.assert_no_leak(lambda problem: compiler.eval_problem(problem, constraint_detection=no_detection), (p,),
                             watched=[DATA["c"], compiler])
