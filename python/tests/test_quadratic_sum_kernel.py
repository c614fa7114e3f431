"""Sums of products of two variables (`x[i] * y[i]`, `x[i] * x[i]`, `c[i] * x[i] * y[0]` with the number anywhere
in the product) computed per element straight from the data, compared with the general evaluation
(`_set_reference_evaluation(True)`): the bytes of the compiled function and of the whole instance, and for a
failing element its class, code and full text with its frames. Terms whose keys repeat must add up (and cancel)
as the general conversion adds them, and an element the kernel cannot take exactly goes the general way."""

import numpy as np
import pytest

import corvane._corvane as cv
import leakcheck
from general_path import both
from sizes import size

# A million elements; 10^5 under the sanitizers.
MANY = size(10**6, 10**5)


def quadratic_model(kind, values=None):
    """x and y of shape [N], z of shape [N, 3], data v of shape [N] of the given kind, the scalars c (Float) and
    k (Integer)."""
    p = cv.Problem("p")
    N = p.Length("N")
    v = p.Float("v", shape=[N]) if kind == "float" else p.Integer("v", shape=[N])
    c = p.Float("c")
    k = p.Integer("k")
    x = p.ContinuousVar("x", shape=[N], lower_bound=-5, upper_bound=5)
    y = p.ContinuousVar("y", shape=[N], lower_bound=-5, upper_bound=5)
    z = p.IntegerVar("z", shape=[N, 3], lower_bound=-5, upper_bound=5)
    if values is None:
        # Zeros of both signs, a coefficient below the conversion's zero threshold, and opposite values whose
        # terms cancel where their keys meet.
        values = [1.5, -0.0, 0.0, -2.25, 3.0, 1e-300, 2.25, -1.5] if kind == "float" else \
            [3, 0, -1, 7, -9223372036854775807, 2, 1, -3]
    data = {"N": len(values), "v": np.array(values), "c": -0.5, "k": 3}
    return p, data, dict(N=N, v=v, c=c, k=k, x=x, y=y, z=z)


BODIES = {
    # two variables in both orders, and one variable squared
    "x*y": lambda m: lambda i: m["x"][i] * m["y"][i],
    "y*x": lambda m: lambda i: m["y"][i] * m["x"][i],
    "x*x": lambda m: lambda i: m["x"][i] * m["x"][i],
    # one factor fixed: the keys share a variable; both fixed: one key whose coefficients add up and cancel
    "x*y[0]": lambda m: lambda i: m["x"][i] * m["y"][0],
    "v*x[0]*y[1]": lambda m: lambda i: m["v"][i] * m["x"][0] * m["y"][1],
    # the number first, in the middle and last, from data, literals and scalar placeholders
    "v*x*y": lambda m: lambda i: m["v"][i] * m["x"][i] * m["y"][i],
    "x*v*y": lambda m: lambda i: m["x"][i] * m["v"][i] * m["y"][i],
    "x*y*v": lambda m: lambda i: m["x"][i] * m["y"][i] * m["v"][i],
    "v*(x*y)": lambda m: lambda i: m["v"][i] * (m["x"][i] * m["y"][i]),
    "x*(v*y)": lambda m: lambda i: m["x"][i] * (m["v"][i] * m["y"][i]),
    "x*(y*v)": lambda m: lambda i: m["x"][i] * (m["y"][i] * m["v"][i]),
    "2*x*y": lambda m: lambda i: 2 * m["x"][i] * m["y"][i],
    "x*-0.0*x": lambda m: lambda i: m["x"][i] * -0.0 * m["x"][i],
    "c*x*y": lambda m: lambda i: m["c"] * m["x"][i] * m["y"][i],
    "x*y*k": lambda m: lambda i: m["x"][i] * m["y"][i] * m["k"],
    "(c*v)*x*y": lambda m: lambda i: (m["c"] * m["v"][i]) * m["x"][i] * m["y"][i],
    "i*x*y": lambda m: lambda i: i * m["x"][i] * m["y"][i],
    # two-axis variables, with the bound index and a fixed one
    "z[i,1]*x": lambda m: lambda i: m["z"][i, 1] * m["x"][i],
    "v*z[i,0]*z[i,2]": lambda m: lambda i: m["v"][i] * m["z"][i, 0] * m["z"][i, 2],
    # sums in the body: each side's operands in order, numbers folded, terms that cancel
    "x*y+v*x": lambda m: lambda i: m["x"][i] * m["y"][i] + m["v"][i] * m["x"][i],
    "x+y": lambda m: lambda i: m["x"][i] + m["y"][i],
    "v*x+x*y+2": lambda m: lambda i: m["v"][i] * m["x"][i] + m["x"][i] * m["y"][i] + 2,
    "2+(x+y)": lambda m: lambda i: 2 + (m["x"][i] + m["y"][i]),
    "(x+v)+y*x": lambda m: lambda i: (m["x"][i] + m["v"][i]) + m["y"][i] * m["x"][i],
    "(x+y)+(x*y+v)": lambda m: lambda i: (m["x"][i] + m["y"][i]) + (m["x"][i] * m["y"][i] + m["v"][i]),
    "x+-1*x": lambda m: lambda i: m["x"][i] + -1 * m["x"][i],
    "(v+k)*x+c": lambda m: lambda i: (m["v"][i] + m["k"]) * m["x"][i] + m["c"],
    "v+c": lambda m: lambda i: m["v"][i] + m["c"],
    # left to the general path: three variables, two numbers around the pair, a sum times a number, a
    # difference, a sum of more operands than the kernel holds
    "x*y*x": lambda m: lambda i: m["x"][i] * m["y"][i] * m["x"][i],
    "c*x*y*k": lambda m: lambda i: m["c"] * m["x"][i] * m["y"][i] * m["k"],
    "(v*x)*(c*y)": lambda m: lambda i: (m["v"][i] * m["x"][i]) * (m["c"] * m["y"][i]),
    "(x+y)*2": lambda m: lambda i: (m["x"][i] + m["y"][i]) * 2,
    "x*y-v*x": lambda m: lambda i: m["x"][i] * m["y"][i] - m["v"][i] * m["x"][i],
    "x+...+x (17)": lambda m: lambda i: sum([m["x"][i]] * 16, m["x"][i]),
}


@pytest.mark.parametrize("kind", ["float", "int"])
@pytest.mark.parametrize("body", sorted(BODIES))
def test_sums_match_the_general_evaluation(kind, body):
    p, data, m = quadratic_model(kind)
    expr = cv.sum(m["N"], BODIES[body](m))
    assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"


def test_mixed_sums_and_instances_match():
    """Quadratic sums after and before linear ones, in an objective and a constraint, with fixed variables."""
    p, data, m = quadratic_model("float")
    x, y, v, N = m["x"], m["y"], m["v"], m["N"]
    mixed = [
        cv.sum(N, lambda i: v[i] * x[i]) + cv.sum(N, lambda i: x[i] * y[i]),
        cv.sum(N, lambda i: x[i] * y[i] * v[i]) - cv.sum(N, lambda i: y[i] * x[i] * v[i]),
        3 + cv.sum(N, lambda i: x[i] * x[i]),
    ]
    for expr in mixed:
        assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"
    p += cv.sum(N, lambda i: v[i] * x[i] * y[i])
    p += p.Constraint("cap", cv.sum(N, lambda i: x[i] * x[i]) <= 4)
    for options in [{}, {"fixed_variables": {"x": {1: 2.0, 4: -1}}}, {"prune_unused_dec_vars": True}]:
        assert both(lambda: p.eval(data, **options))[0] == "bytes"


def failing_model(values, length=None, pair_only=False):
    """x[i] * c[i] * y[i] over i < N with c of length K; or x[i] * w[i], w a variable of length K."""
    p = cv.Problem("p")
    N = p.Length("N")
    K = p.Length("K")
    c = p.Float("c", shape=[K])
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    y = p.ContinuousVar("y", shape=[N], lower_bound=0, upper_bound=1)
    w = p.ContinuousVar("w", shape=[K], lower_bound=0, upper_bound=1)
    data = {"N": len(values) if length is None else length, "K": len(values), "c": np.array(values)}
    if pair_only:
        return p, data, cv.sum(N, lambda i: x[i] * w[i])
    return p, data, cv.sum(N, lambda i: x[i] * c[i] * y[i])


@pytest.mark.parametrize("values, length, code, text", [
    # the last of a million elements reads past the data: the general path's error and frames
    (np.linspace(0.5, 2.0, MANY - 1), MANY, "E-CE0008",
     f"Index {MANY - 1} is out of bounds for axis 0, which has size {MANY - 1}"),
    # a NaN or an infinite coefficient in the middle: refused by the conversion, as before
    ([1.0, float("nan"), 2.0], None, None, "coefficient"),
    ([1.0, 2.0, float("-inf")], None, None, "coefficient"),
], ids=["index past the end", "NaN coefficient", "infinite coefficient"])
def test_failing_elements_match_the_general_evaluation(values, length, code, text):
    p, data, expr = failing_model(values, length)
    result = both(lambda: cv._compile_function(p, data, expr))
    assert result[0] == "error"
    if code is not None:
        assert result[2] == code
    assert text in result[3]
    # Pairs of two arrays of variables, taken in one go up to the shorter one's end.
    if length is not None:
        p, data, expr = failing_model(values, length, pair_only=True)
        pairs = both(lambda: cv._compile_function(p, data, expr))
        assert pairs[:3] == result[:3] and text in pairs[3]
    # The compiler stays usable: a good sum compiles afterwards.
    ok_p, ok_data, ok_expr = failing_model([1.0, 2.0])
    assert both(lambda: cv._compile_function(ok_p, ok_data, ok_expr))[0] == "bytes"


def test_a_million_element_sum_matches_the_general_evaluation():
    """Long runs of new keys go into the map in one go; a repeated key among them must still add up."""
    p = cv.Problem("p")
    N = p.Length("N")
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    y = p.ContinuousVar("y", shape=[N], lower_bound=0, upper_bound=1)
    data = {"N": MANY}
    for expr in [cv.sum(N, lambda i: x[i] * y[i]),
                 cv.sum(N, lambda i: x[i] * y[i]) + x[17] * y[17] + cv.sum(N, lambda i: y[i] * x[i])]:
        assert both(lambda: cv._compile_function(p, data, expr))[0] == "bytes"


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
@pytest.mark.parametrize("length", [3, 4], ids=["success", "failure"])
def test_quadratic_sums_leak_nothing(length):
    """Sums taken by the kernel, and one whose last element fails and goes the general way: thousands of
    compilations hold no memory and no references."""
    p, data, expr = failing_model([1.5, -2.0, 0.25], length)

    def compile_once():
        try:
            cv._compile_function(p, data, expr)
        except Exception:  # noqa: BLE001 - the failing case fails on every call
            pass

    leakcheck.assert_no_leak(compile_once, watched=[data["c"], p, expr])
