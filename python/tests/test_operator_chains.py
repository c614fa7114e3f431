"""Long `e = e + ...` chains built in Python loops, evaluated by one loop over the chain, and sums of whole-array
expressions such as `cv.sum(2 * x + y)`, read from the arrays' structure, compared with the general evaluation
(`_set_reference_evaluation(True)`): the bytes of the compiled function and of the whole instance, and for a
failure its class, code and full text with its frames. Coefficients come from the same additions in the same
order, so float sums that depend on their association (0.1 added over and over), terms that cancel and
constants that fold must come out bit for bit as the general path makes them."""

import numpy as np
import pytest

import corvane._corvane as cv
from general_path import both
import leakcheck


N = 6
C = [1.5, -0.0, 0.1, -2.25, 1e-300, 3.0]
A = [3, 0, -1, 7, -9223372036854775807, 2]


def model():
    """x, y of shape [N, N] (continuous), z of shape [N] (integer), u a scalar variable; data c (floats) and a
    (integers) of shape [N], cc (floats) of shape [N, N], w of unknown length, scalars k (Integer) and f
    (Float)."""
    p = cv.Problem("p")
    n = p.Length("N")
    m = dict(
        N=n,
        x=p.ContinuousVar("x", shape=[n, n], lower_bound=-5, upper_bound=5),
        y=p.ContinuousVar("y", shape=[n, n], lower_bound=-5, upper_bound=5),
        z=p.IntegerVar("z", shape=[n], lower_bound=-5, upper_bound=5),
        u=p.ContinuousVar("u", lower_bound=-1, upper_bound=1),
        c=p.Float("c", shape=[n]),
        a=p.Integer("a", shape=[n]),
        cc=p.Float("cc", shape=[n, n]),
        w=p.Float("w", ndim=1),
        k=p.Integer("k"),
        f=p.Float("f"),
    )
    table = (np.arange(N * N).reshape(N, N) * 0.75 - 5.0)
    data = {"N": N, "c": C, "a": A, "cc": table, "w": [1.0, 2.0, 3.0], "k": 3, "f": -0.5}
    return p, data, m


def loop(first, step, depth):
    e = first
    for i in range(1, depth):
        e = step(e, i)
    return e


# Chains of + and -, products by numbers and data, constants that fold, repeated and cancelling terms.
CHAINS = {
    # one variable element added again and again: each coefficient counts its additions
    "repeats": lambda m: loop(m["z"][0], lambda e, i: e + m["z"][i % N], 300),
    # a float constant added 200 times: the result depends on the association, (((0.1 + 0.1) + 0.1) + ...)
    "float constants": lambda m: loop(m["z"][0] + 0.1, lambda e, i: e + 0.1, 200),
    # constants first, the variables later: the constants fold until a variable arrives
    "constants then variables": lambda m: loop(1.5, lambda e, i: e + (2.5 if i < 50 else m["z"][i % N]), 120),
    # integer literals and an integer placeholder
    "integers": lambda m: loop(m["k"], lambda e, i: e + 1 if i % 3 else e + m["z"][i % N], 90),
    # data times variables, either order, with zero and tiny coefficients
    "data products": lambda m: loop(m["z"][0], lambda e, i: e + (m["c"][i % N] * m["z"][i % N] if i % 2
                                                               else m["z"][i % N] * m["a"][i % N]), 150),
    # a term and its negation cancel, then the variable comes back
    "cancelling": lambda m: loop(m["z"][1], lambda e, i: e + (-1) * m["z"][1] if i % 2 else e + m["z"][1], 101),
    # differences and products of the running value by numbers
    "mixed operators": lambda m: loop(m["z"][0], lambda e, i: (e - m["z"][i % N]) if i % 3 == 0 else
                                      (e * 2 if i % 7 == 0 else e + m["f"] * m["z"][i % N]), 60),
    # two-dimensional subscripts, scalar variables and products of two variables
    "quadratic": lambda m: loop(m["u"], lambda e, i: e + m["x"][i % N, (i * 5) % N] * m["y"][i % N, i % N]
                                if i % 4 == 0 else e + m["cc"][i % N, 2] * m["u"], 80),
    # a right operand that is itself a chain in parentheses
    "nested sums": lambda m: loop(m["z"][0], lambda e, i: e + (m["z"][i % N] + 0.5 + m["z"][(i + 1) % N]), 40),
    # a chain in a lambda's body, applied by substitution: its operands hold the bound value as a stored value
    "inside a lambda": lambda m: cv.sum(m["N"], lambda i: loop(m["z"][i], lambda e, j: e + m["c"][(i + j) % N] *
                                                          m["z"][j % N], 40)),
}


@pytest.mark.parametrize("name", CHAINS)
def test_chains_give_the_bytes_of_the_reference_evaluation(name):
    p, data, m = model()
    expr = CHAINS[name](m)
    kind = both(lambda: cv._compile_function(p, data, expr))
    assert kind[0] == "bytes"
    q, data, m = model()
    q += CHAINS[name](m)
    assert both(lambda: cv.Compiler.from_problem(q, data).eval_problem(q))[0] == "bytes"


# Whole-array expressions under cv.sum: sides that are variable arrays, data arrays, scalar constants, data and
# variables, nested; and ones the structure does not cover (differences, products of variables), which go the
# general way.
ARRAYS = {
    "2x+y": lambda m: 2 * m["x"] + m["y"],
    "x+y": lambda m: m["x"] + m["y"],
    "x*2.5+y*cc": lambda m: m["x"] * 2.5 + m["y"] * m["cc"],
    # a constant first: the running sum starts at the integer 0, and the first element's constant is kept apart
    "1+x": lambda m: 1 + m["x"],
    "x+1": lambda m: m["x"] + 1,
    "cc+cc": lambda m: m["cc"] + m["cc"],
    "3*2*x": lambda m: 3 * 2 * m["x"],
    "f*x+k": lambda m: m["f"] * m["x"] + m["k"],
    "x*u": lambda m: m["x"] * m["u"],
    "u+x": lambda m: m["u"] + m["x"],
    # every variable and its negation: all terms cancel
    "2x+(-2)x": lambda m: 2 * m["x"] + (-2) * m["x"],
    "x+y+x+cc": lambda m: m["x"] + m["y"] + m["x"] + m["cc"],
    "(x+y)*3": lambda m: (m["x"] + m["y"]) * 3,
    "x-y": lambda m: m["x"] - m["y"],
    "x*y": lambda m: m["x"] * m["y"],
    "x/2": lambda m: m["x"] / 2,
    "integer data": lambda m: m["a"] * m["z"] + m["a"],
    "1-d floats": lambda m: m["c"] * m["z"] + m["c"],
}


@pytest.mark.parametrize("name", ARRAYS)
def test_sums_of_whole_arrays_give_the_bytes_of_the_reference_evaluation(name):
    p, data, m = model()
    expr = cv.sum(ARRAYS[name](m))
    assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"
    q, data, m = model()
    q += cv.sum(ARRAYS[name](m))
    assert both(lambda: cv.Compiler.from_problem(q, data).eval_problem(q))[0] == "bytes"


FOLDS = {
    "method": lambda e: e.sum(),
    "all axes": lambda e: e.sum(axis=(1, 0)),
    # a fold along one axis leaves an array; its elements are summed again
    "one axis, then the rest": lambda e: cv.sum(e.sum(axis=0)),
}


@pytest.mark.parametrize("fold", FOLDS)
@pytest.mark.parametrize("name", ["2x+y", "1+x", "x*2.5+y*cc", "x-y"])
def test_folds_of_whole_arrays_give_the_bytes_of_the_reference_evaluation(fold, name):
    p, data, m = model()
    expr = FOLDS[fold](ARRAYS[name](m))
    assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"


def test_a_large_sum_of_whole_arrays_gives_one_term_per_variable():
    p = cv.Problem("p")
    n = p.Length("N")
    x = p.ContinuousVar("x", shape=[n, n], lower_bound=-1, upper_bound=1)
    y = p.ContinuousVar("y", shape=[n, n], lower_bound=-1, upper_bound=1)
    data = {"N": 200}
    fast = both(lambda: cv._compile_function(p, data, cv.sum(2 * x + y)))
    function = cv._compile_function(p, data, cv.sum(2 * x + y))
    assert fast[0] == "bytes"
    terms = [(t.id, t.coefficient) for t in function.raw.linear.terms]
    # first occurrences in element order: x[0, 0], y[0, 0], x[0, 1], y[0, 1], ...
    assert terms == [term for i in range(200 * 200) for term in ((i, 2.0), (200 * 200 + i, 1.0))]


def failing(m, at, depth=120):
    """A chain whose operand at level `at` (0: its innermost left operand) reads w[7], past w's end."""
    first = m["w"][7] if at == 0 else m["z"][0]
    return loop(first, lambda e, i: e + (m["w"][7] if i == at else m["z"][i % N]), depth)


@pytest.mark.parametrize("at", [0, 1, 60, 119])
def test_a_failing_operand_fails_as_in_the_reference_evaluation(at):
    p, data, m = model()
    expr = failing(m, at)
    got = both(lambda: cv._compile_function(p, data, expr))
    assert got[:3] == ("error", "ModelingError", "E-CE0008")
    assert "Index 7 is out of bounds for axis 0, which has size 3" in got[3]
    assert "while evaluating expression `w[7]`," in got[3]


def test_a_failing_operator_fails_as_in_the_reference_evaluation():
    # an integer remainder by zero of two constants, in the middle of a chain
    p, data, m = model()
    expr = loop(m["k"], lambda e, i: e % 0 if i == 30 else e + 1, 60)
    got = both(lambda: cv._compile_function(p, data, expr))
    assert got[0] == "error"
    # a chain in a lambda's body failing at one element of the sum
    q, data, m = model()
    expr = cv.sum(m["N"], lambda i: loop(m["z"][i], lambda e, j: e + (m["w"][i] if j == 10 else m["z"][j % N]), 30))
    got = both(lambda: cv._compile_function(q, data, expr))
    assert got[:3] == ("error", "ModelingError", "E-CE0008")
    # an element of a sum whose data is not there: the whole-array sum goes the general way
    q, data, m = model()
    got = both(lambda: cv._compile_function(q, dict(data, cc=[[1.0]]), cv.sum(m["x"] + m["cc"])))
    assert got[0] == "error"


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
@pytest.mark.parametrize("case", ["chain", "failing chain", "whole arrays"])
def test_chains_and_whole_array_sums_leak_nothing(case):
    """The chain's loop (with its resolved names and operand programs), a chain failing deep inside, and the sum
    read from an element-wise array: thousands of evaluations hold no memory and no references."""
    p, data, m = model()
    expr = {
        "chain": lambda: CHAINS["data products"](m),
        "failing chain": lambda: failing(m, 60),
        "whole arrays": lambda: cv.sum(2 * m["x"] + m["y"] * m["cc"]),
    }[case]()
    compiler = cv.Compiler.from_problem(p, data)
    leakcheck.assert_no_leak(compiler.eval_function, (expr,), watched=[compiler])
