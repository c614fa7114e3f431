"""Expressions through the e-graph and back (the test module's egraph_round_trip and egraph_decode):
every node kind the Python API builds comes back the same up to the losses of the road back, bound
variables get unique names, the result does not depend on the worker threads, deep chains and long
lists make the trip, and malformed terms raise their coded errors.

Objects of the extension module's classes cannot be read by another extension module, so the
problem is declared through the test module's own Problem class and built with its own functions
(t.api)."""

import os
import re

import pytest

import testing_module
from sizes import size

T = testing_module.load()
cv = T.api

DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))
# The chain and the list go through the engine at full depth: 10^6 terms of the chain take about
# 25 seconds and 2.8 GB at the peak, the list less (bench/egraph_conversion_bench.cpp). The sanitized
# pass, ten to twenty times slower, keeps 2 * 10^4.
ENGINE_DEPTH = min(DEPTH, size(DEPTH, 20_000))
EXTENT = 1000
UNARY = ["neg", "abs", "sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh",
         "acosh", "atanh", "exp", "ln", "log10", "log2", "ceil", "floor"]


def declare():
    p = T.problem_class()("p")
    N = p.Length("N")
    L = p.CategoryLabel("L")
    return dict(N=N, n=p.Natural("n"), c=p.Float("c", shape=[N]), A=p.Float("A", ndim=2),
                x=p.ContinuousVar("x", shape=[EXTENT], lower_bound=0, upper_bound=1), L=L,
                d=p.Float("d", dict_keys=L))


M = declare()
# The set style of a length or natural is LaTeX metadata, which does not come back: the expected
# expressions name N and n through integers of another problem, whose references carry none.
_q = T.problem_class()("q")
PLAIN = dict(M, N=_q.Integer("N"), n=_q.Integer("n"))
Ex = type(M["c"][0])


# (id, build, expected): expected None is the built expression itself (over PLAIN); the losses
# of the road back are written beside their rows.
ROWS = [
    ("int", lambda m: 3, None),
    ("float", lambda m: 2.5, None),
    ("integral float comes back as an integer", lambda m: 2.0, lambda m: 2),
    ("str", lambda m: "s", None),
    ("length", lambda m: m["N"], None),
    ("array", lambda m: m["c"], None),
    ("variable", lambda m: m["x"], None),
    ("category label", lambda m: m["L"], None),
    ("tuple", lambda m: (m["N"], m["n"]), None),
    ("list", lambda m: [1, m["n"]], None),
    ("dict", lambda m: {1: m["n"], "k": m["c"][0]}, None),
    ("slice", lambda m: m["c"][1:m["N"]], None),
    ("slice with a step only", lambda m: m["c"][::2], None),
    ("subscript", lambda m: m["c"][m["n"]], None),
    ("two subscripts", lambda m: m["A"][m["n"], 0], None),
    ("add", lambda m: m["x"][0] + m["n"], None),
    ("sub", lambda m: m["x"][0] - m["n"], None),
    ("mul", lambda m: m["x"][0] * m["n"], None),
    ("div", lambda m: m["x"][0] / m["n"], None),
    ("rem", lambda m: m["x"][0] % m["n"], None),
    ("pow", lambda m: m["x"][0] ** 2, None),
    ("binary min", lambda m: cv.min(m["x"][0], m["n"]), None),
    ("binary max", lambda m: cv.max(m["x"][0], m["n"]), None),
    *[(name, lambda m, name=name: getattr(cv, name)(m["x"][0]), None) for name in UNARY],
    ("and", lambda m: cv.band(m["x"][0], m["n"]), None),
    ("or", lambda m: cv.bor(m["x"][0], m["n"]), None),
    ("xor", lambda m: cv.xor(m["x"][0], m["n"]), None),
    ("diff", lambda m: cv.diff(m["N"], m["n"]), None),
    ("not", lambda m: cv.bnot(m["x"][0]), None),
    ("eq", lambda m: m["x"][0] == m["n"], None),
    ("ne", lambda m: m["x"][0] != m["n"], None),
    ("le", lambda m: m["x"][0] <= m["n"], None),
    ("ge", lambda m: m["x"][0] >= m["n"], None),
    ("lt", lambda m: m["x"][0] < m["n"], None),
    ("gt", lambda m: m["x"][0] > m["n"], None),
    # A fold over a set comes back over the map of its comprehension, without the set().
    ("sum over a set", lambda m: cv.sum(m["N"], lambda i: m["c"][i]),
     lambda m: cv.sum(cv.map(lambda i: m["c"][i], m["N"]))),
    ("prod over a set", lambda m: cv.prod(m["N"], lambda i: m["c"][i]),
     lambda m: cv.prod(cv.map(lambda i: m["c"][i], m["N"]))),
    ("min over a set", lambda m: cv.min(cv.map(lambda i: m["c"][i], m["N"])), None),
    ("max over a set", lambda m: cv.max(cv.set(m["c"])), None),
    ("sum of an array", lambda m: cv.sum(m["c"]), None),
    ("prod of an array", lambda m: cv.prod(m["c"]), None),
    ("min of an array", lambda m: cv.min(m["c"]), None),
    ("max of an array", lambda m: cv.max(m["c"]), None),
    ("sum along an axis", lambda m: cv.sum(m["A"], axis=0), None),
    ("prod along two axes", lambda m: cv.prod(m["A"], axis=[0, 1]), None),
    ("min along an axis", lambda m: cv.min(m["A"], axis=1), None),
    ("max along an axis", lambda m: cv.max(m["A"], axis=0), None),
    # A tensor fold with an empty axis list comes back as the fold of the whole array.
    ("sum along no axis", lambda m: cv.sum(m["c"], axis=[]), lambda m: cv.sum(m["c"])),
    ("map", lambda m: cv.map(lambda i: m["c"][i], m["N"]), None),
    # A comprehension comes back as one map over its source.
    ("filter", lambda m: cv.filter(lambda i: i > 0, m["N"]),
     lambda m: cv.map(lambda i: i, cv.filter(lambda i: i > 0, m["N"]))),
    ("flat_map", lambda m: cv.flat_map(lambda i: m["c"], m["N"]),
     lambda m: cv.map(lambda i, j: j, cv.flat_map(lambda i: cv.map(lambda j: (i, j), m["c"]), m["N"]))),
    ("set", lambda m: cv.set(m["N"]), None),
    ("roll", lambda m: cv.roll(m["c"], 1), None),
    ("roll along an axis", lambda m: cv.roll(m["A"], m["n"], axis=1), None),
    ("rows", lambda m: cv.rows(m["A"]), None),
    ("indices", lambda m: cv.indices(m["c"]), None),
    ("enumerate", lambda m: cv.enumerate(m["c"]), None),
    ("ndenumerate", lambda m: cv.ndenumerate(m["A"]), None),
    ("unique", lambda m: cv.unique(m["c"]), None),
    ("keys", lambda m: cv.keys(m["d"]), None),
    ("values", lambda m: cv.values(m["d"]), None),
    ("items", lambda m: cv.items(m["d"]), None),
    ("range to", lambda m: cv.range(m["N"]), None),
    ("range from to", lambda m: cv.range(2, m["N"]), None),
    ("range with a step", lambda m: cv.range(0, m["N"], 2), None),
    ("genarray", lambda m: cv.genarray(lambda i: m["c"][i], m["N"]), None),
    ("gendict", lambda m: cv.gendict(lambda k: m["c"][k], m["N"]), None),
    ("count", lambda m: cv.count(m["L"]), None),
    ("shape", lambda m: Ex(m["c"]).shape(), None),
    ("len_at", lambda m: Ex(m["A"]).len_at(1), None),
    ("application", lambda m: Ex(m["c"])(m["n"]), None),
]
BINDERS = {"sum over a set", "prod over a set", "min over a set", "map", "filter", "flat_map", "genarray",
           "gendict"}


@pytest.mark.parametrize("name, build, expected", ROWS, ids=[r[0] for r in ROWS])
def test_every_node_kind_comes_back(name, build, expected):
    back, text = T.egraph_round_trip(build(M), seed=7)
    want = (expected or build)(PLAIN)
    assert cv.is_same(back, want), (repr(back), repr(want), text)
    if name not in BINDERS:
        assert repr(back) == repr(Ex(want))
    # The worker threads change nothing.
    back15, text15 = T.egraph_round_trip(build(M), seed=7, threads=15)
    assert text15 == text
    assert repr(back15) == repr(back)


def variables(text):
    return re.findall(r'\(MkVar "(\w+)" (\d+) \(MkNonce (-?\d+)\)\)', text)


def test_bound_variables_get_unique_names_and_seeded_nonces():
    N, c = M["N"], M["c"]
    siblings = cv.sum(N, lambda i: c[i]) + cv.sum(N, lambda i: c[i])
    _, text = T.egraph_round_trip(siblings, seed=1)
    found = sorted(set(variables(text)))
    assert [(name, suffix) for name, suffix, _ in found] == [("i", "0"), ("i", "0")]
    assert found[0][2] != found[1][2]

    nested = cv.sum(N, lambda i: cv.sum(N, lambda i: c[i]))
    _, text = T.egraph_round_trip(nested, seed=1)
    assert [(name, suffix) for name, suffix, _ in dict.fromkeys(variables(text))] == [("i", "0"), ("i", "1")]

    back, text = T.egraph_round_trip(nested, seed=1)
    again, text_again = T.egraph_round_trip(nested, seed=1)
    assert (repr(again), text_again) == (repr(back), text)
    _, other = T.egraph_round_trip(nested, seed=2)
    assert [v[:2] for v in variables(other)] == [v[:2] for v in variables(text)]
    assert {v[2] for v in variables(other)}.isdisjoint({v[2] for v in variables(text)})


# One trip a test, so that parallel runs take both at once.
@pytest.mark.no_refleak(reason="a trip of 10^6 terms through an engine instance; too slow to repeat six times")
def test_a_python_loop_chain_makes_the_trip():
    x = M["x"]
    e = x[0]
    for i in range(1, ENGINE_DEPTH):
        e = e + x[i % EXTENT]
    back, text = T.egraph_round_trip(e, seed=3)
    assert cv.is_same(back, e)
    assert text.count("(BAdd )") == ENGINE_DEPTH - 1


@pytest.mark.no_refleak(reason="a trip of 10^6 terms through an engine instance; too slow to repeat six times")
def test_a_long_list_makes_the_trip():
    x = M["x"]
    s = cv.sum([x[i % EXTENT] for i in range(ENGINE_DEPTH)])
    back, text = T.egraph_round_trip(s, seed=3)
    assert cv.is_same(back, s)
    assert text.count("(ConsExprs (Subscript") == ENGINE_DEPTH


@pytest.mark.parametrize("term, code, message", [
    ("(Call (PSum ) (NilExprs ))", "E-IE0001",
     "Internal error: arity mismatch in the e-graph engine: term `Sum` expects 1 arguments, got 0."),
    ("(Bin (Scalar 1.0) (BAdd ) (Nothing ))", "E-IE0003",
     "Internal error: an empty optional term appeared where an expression was required during constraint "
     "detection."),
])
def test_malformed_terms_raise_their_coded_errors(term, code, message):
    with pytest.raises(BaseException) as raised:
        T.egraph_decode(term)
    assert type(raised.value).__name__ == "CompileError"
    assert raised.value.error_code == code
    assert str(raised.value).startswith(f"error[{code}] {message}")


def test_decoding_a_well_formed_term():
    back = T.egraph_decode('(Bin (FVar "x") (BAdd ) (Scalar 2.0))')
    assert repr(back) == "Expression(x + 2)"
