"""Sums of linear terms (`v[i] * x[i]`, `c * x[i]`, `x[i]`, nested products with one variable) computed per
element straight from the data, compared with the general evaluation (`_set_reference_evaluation(True)`): the
bytes of the compiled function and of the whole instance, and for a failing element its class, code and full
text with its frames. The kernel hands any element it cannot take exactly to the general path, so an element
of another kind, an index out of range or a coefficient the conversion refuses must come out as the general
path makes them."""

import numpy as np
import pytest

import corvane._corvane as cv
from general_path import both
from sizes import size


def linear_model(kind):
    """x of shape [N] and z of shape [N, 3], data v of shape [N] and w of shape [N, 3] of the given kind, the
    scalars c (Float) and k (Integer)."""
    p = cv.Problem("p")
    N = p.Length("N")
    v = p.Float("v", shape=[N]) if kind == "float" else p.Integer("v", shape=[N])
    w = p.Float("w", shape=[N, 3]) if kind == "float" else p.Integer("w", shape=[N, 3])
    c = p.Float("c")
    k = p.Integer("k")
    x = p.ContinuousVar("x", shape=[N], lower_bound=-5, upper_bound=5)
    z = p.IntegerVar("z", shape=[N, 3], lower_bound=-5, upper_bound=5)
    values = [1.5, -0.0, 0.0, -2.25, 3.0, 1e-300] if kind == "float" else [3, 0, -1, 7, -9223372036854775807, 2]
    # Every element of w differs, so a wrong position in its row-major buffer changes the bytes.
    table = np.arange(len(values) * 3).reshape(len(values), 3) * 2 - 5
    data = {"N": len(values), "v": np.array(values), "w": table * 0.75 if kind == "float" else table, "c": -0.5,
            "k": 3}
    return p, data, dict(N=N, v=v, w=w, c=c, k=k, x=x, z=z)


BODIES = {
    # data times variable and the other way round: the operand order is kept in the product
    "v*x": lambda m: lambda i: m["v"][i] * m["x"][i],
    "x*v": lambda m: lambda i: m["x"][i] * m["v"][i],
    # literals of both kinds, and scalar placeholders, as coefficients
    "2*x": lambda m: lambda i: 2 * m["x"][i],
    "x*-0.0": lambda m: lambda i: m["x"][i] * -0.0,
    "c*x": lambda m: lambda i: m["c"] * m["x"][i],
    "x*k": lambda m: lambda i: m["x"][i] * m["k"],
    # a variable alone, the index itself as a coefficient
    "x": lambda m: lambda i: m["x"][i],
    "i*x": lambda m: lambda i: i * m["x"][i],
    # nested products: numbers folded first, and a number after the product (not a leaf any more)
    "(c*v)*x": lambda m: lambda i: (m["c"] * m["v"][i]) * m["x"][i],
    "x*(v*k)": lambda m: lambda i: m["x"][i] * (m["v"][i] * m["k"]),
    "(v*x)*c": lambda m: lambda i: m["v"][i] * m["x"][i] * m["c"],
    # a two-axis variable with the bound index and a fixed one
    "v*z[i,1]": lambda m: lambda i: m["v"][i] * m["z"][i, 1],
    "z[2,i%3]": lambda m: lambda i: m["z"][2, i % 3] * m["v"][i],
    # a two-axis data array, times one- and two-axis variables
    "w[i,2]*x": lambda m: lambda i: m["w"][i, 2] * m["x"][i],
    "z[i,2]*w[i,1]": lambda m: lambda i: m["z"][i, 2] * m["w"][i, 1],
    # two variables, and data alone: not linear terms of one variable
    "x*x": lambda m: lambda i: m["x"][i] * m["x"][i],
    "v": lambda m: lambda i: m["v"][i] * 2,
}


@pytest.mark.parametrize("kind", ["float", "int"])
@pytest.mark.parametrize("body", sorted(BODIES))
def test_sums_match_the_general_evaluation(kind, body):
    p, data, m = linear_model(kind)
    expr = cv.sum(m["N"], BODIES[body](m))
    assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"


def test_instances_with_fixed_variables_and_constraints_match():
    p, data, m = linear_model("float")
    x, v = m["x"], m["v"]
    p += cv.sum(m["N"], lambda i: v[i] * x[i])
    p += p.Constraint("cap", cv.sum(m["N"], lambda i: x[i] * m["c"]) <= 4)
    for options in [{}, {"fixed_variables": {"x": {1: 2.0, 4: -1}}}, {"prune_unused_dec_vars": True}]:
        assert both(lambda: p.eval(data, **options))[0] == "bytes"


def failing_model(values, length=None):
    p = cv.Problem("p")
    N = p.Length("N")
    K = p.Length("K")
    c = p.Float("c", shape=[K])
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    data = {"N": len(values) if length is None else length, "K": len(values), "c": np.array(values)}
    return p, data, cv.sum(N, lambda i: c[i] * x[i])


@pytest.mark.parametrize("values, length, code, text", [
    # the last element reads past the data: the general path's error and frames
    ([1.0] * 999, 1000, "E-CE0008", "Index 999 is out of bounds for axis 0, which has size 999"),
    # a NaN or an infinite coefficient in the middle: refused by the conversion, as before
    ([1.0, float("nan"), 2.0], None, None, "coefficient"),
    ([1.0, 2.0, float("-inf")], None, None, "coefficient"),
])
def test_failing_elements_match_the_general_evaluation(values, length, code, text):
    p, data, expr = failing_model(values, length)
    result = both(lambda: cv._compile_function(p, data, expr))
    assert result[0] == "error"
    if code is not None:
        assert result[2] == code
    assert text in result[3]
    # The compiler stays usable: a good sum compiles afterwards.
    ok_p, ok_data, ok_expr = failing_model([1.0, 2.0])
    assert both(lambda: cv._compile_function(ok_p, ok_data, ok_expr))[0] == "bytes"


def test_a_million_element_sum_matches_the_general_evaluation():
    p, data, expr = failing_model(list(np.linspace(0.5, 2.0, size(10**6, 10**5))))
    assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"
