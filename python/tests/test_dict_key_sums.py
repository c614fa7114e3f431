"""Sums over a dictionary's keys whose terms read the dictionary and a dictionary-keyed variable by the key give the
same function bytes, and the same failures with their frames, with the fast paths and with the reference evaluation:
stored floats and integers, keys the variable or a second dictionary lacks, keys that are not integers, tuple keys,
and bodies the linear term kernel leaves to the general path."""

import pytest

import corvane as cv
import leakcheck


def model(body, keys=int, values=float, domain=None):
    """(problem, expression): d and e partial dictionaries, x over d's keys (or `domain`'s), y over e's keys."""
    p = cv.Problem("sums")
    d = p.PartialDict("d", dtype=values, dict_keys=keys)
    e = p.PartialDict("e", dtype=float, dict_keys=keys)
    x = p.ContinuousVar("x", dict_keys=(domain or d).keys(), lower_bound=-1, upper_bound=1)
    y = p.ContinuousVar("y", dict_keys=e.keys(), lower_bound=-1, upper_bound=1)
    return p, body(d, e, x, y)


def over_keys(term):
    return lambda d, e, x, y: cv.sum(d.keys(), lambda k: term(d, e, x, y, k))


D = {3: 1.5, -1: -2.0, 7: 0.0, 0: 4.25}
E = {7: 0.5, 3: 3.0}

# name: (body, data, model options)
CASES = {
    "number times variable": (over_keys(lambda d, e, x, y, k: d[k] * x[k]), {"d": D, "e": E}, {}),
    "variable times number": (over_keys(lambda d, e, x, y, k: x[k] * d[k]), {"d": D, "e": E}, {}),
    "a variable alone": (over_keys(lambda d, e, x, y, k: x[k]), {"d": D, "e": E}, {}),
    "two numbers folded first": (over_keys(lambda d, e, x, y, k: (2.5 * d[k]) * x[k]), {"d": D, "e": E}, {}),
    "integer values": (over_keys(lambda d, e, x, y, k: d[k] * x[k]), {"d": {5: 2, 1: -3, 2: 0}, "e": E},
                       {"values": int}),
    "the key itself as a coefficient": (over_keys(lambda d, e, x, y, k: k * x[k]), {"d": D, "e": E}, {}),
    "two variables, left to the general path": (over_keys(lambda d, e, x, y, k: x[k] * x[k]), {"d": D, "e": E}, {}),
    "variable over another dictionary's keys": (over_keys(lambda d, e, x, y, k: e[k] * x[k]),
                                                 {"d": {7: 1.0, 3: 2.0}, "e": E}, {}),
    "tuple keys": (over_keys(lambda d, e, x, y, k: d[k] * x[k]),
                   {"d": {(1, 2): 1.5, (0, 0): -1.0, (2, 1): 2.0}, "e": {(1, 2): 1.0}}, {"keys": (int, int)}),
    "text keys": (over_keys(lambda d, e, x, y, k: d[k] * x[k]), {"d": {"a": 1.0, "b": 2.0}, "e": {"a": 1.0}},
                  {"keys": str}),
    "an empty dictionary": (over_keys(lambda d, e, x, y, k: d[k] * x[k]), {"d": {}, "e": E}, {}),
    # dictionary entries inside sums and products of two variables in one body
    "a term plus a variable": (over_keys(lambda d, e, x, y, k: d[k] * x[k] + x[k]), {"d": D, "e": E}, {}),
    "a scaled pair plus a number": (over_keys(lambda d, e, x, y, k: d[k] * x[k] * x[k] + d[k]),
                                    {"d": D, "e": E}, {}),
}

FAILING = {
    "a key the second dictionary lacks": (over_keys(lambda d, e, x, y, k: e[k] * x[k]), {"d": D, "e": E}, {}),
    "a key outside the variable's domain": (over_keys(lambda d, e, x, y, k: d[k] * y[k]), {"d": D, "e": E}, {}),
    "a shifted key outside the domain": (over_keys(lambda d, e, x, y, k: d[k] * x[k + 1]), {"d": D, "e": E}, {}),
    "a key outside a smaller domain": (over_keys(lambda d, e, x, y, k: d[k] * x[k]), {"d": D, "e": E},
                                       {"domain": "e"}),
    "a non-finite coefficient": (over_keys(lambda d, e, x, y, k: d[k] * x[k]),
                                 {"d": {1: 1.0, 2: float("inf")}, "e": E}, {}),
}


def build(case):
    body, data, options = case
    options = dict(options)
    if options.get("domain") == "e":
        p = cv.Problem("sums")
        d = p.PartialDict("d", dtype=float, dict_keys=int)
        e = p.PartialDict("e", dtype=float, dict_keys=int)
        x = p.ContinuousVar("x", dict_keys=e.keys(), lower_bound=-1, upper_bound=1)
        y = p.ContinuousVar("y", dict_keys=e.keys(), lower_bound=-1, upper_bound=1)
        return p, body(d, e, x, y), data
    p, expr = model(body, **options)
    return p, expr, data


def outcome(case, reference):
    p, expr, data = build(case)
    was = cv._corvane._set_reference_evaluation(reference)
    try:
        return "bytes", cv.Compiler.from_problem(p, data).eval_function(expr).to_bytes()
    except Exception as error:
        return type(error), getattr(error, "error_code", None), str(error)
    finally:
        cv._corvane._set_reference_evaluation(was)


@pytest.mark.parametrize("name", CASES)
def test_sums_give_the_bytes_of_the_reference_evaluation(name):
    got = outcome(CASES[name], False)
    assert got[0] == "bytes", got
    assert got == outcome(CASES[name], True)


@pytest.mark.parametrize("name", FAILING)
def test_failing_terms_fail_as_in_the_reference_evaluation(name):
    got = outcome(FAILING[name], False)
    assert got[0] != "bytes" and got[1] is not None, got
    assert got == outcome(FAILING[name], True)


def test_terms_keep_the_dictionary_order():
    p, expr, data = build(CASES["number times variable"])
    function = cv.Compiler.from_problem(p, data).eval_function(expr)
    # x's ids follow d's keys in their order; the zero coefficient of key 7 leaves no term.
    assert [(t.id, t.coefficient) for t in function.raw.linear.terms] == [(0, 1.5), (1, -2.0), (3, 4.25)]


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
@pytest.mark.parametrize("name", ["number times variable", "a key the second dictionary lacks"])
def test_dictionary_sums_leak_nothing(name):
    """The terms read in place, and a sum whose element fails and goes the general way: thousands of evaluations
    hold no memory and no references."""
    p, expr, data = build(dict(CASES, **FAILING)[name])
    compiler = cv.Compiler.from_problem(p, data)
    leakcheck.assert_no_leak(compiler.eval_function, (expr,), watched=[data["d"], compiler])
