"""cv.is_same: structural sameness of model objects and expressions, the
lock-step comparison of iterables, and its four argument errors."""

import math

import pytest

import corvane as cv


@pytest.fixture(scope="module")
def model():
    p = cv.Problem("p")
    N = p.Length("N")
    n = p.Natural("n")
    c = p.Float("c", shape=[N])
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    A = p.Float("A", ndim=2)
    e = A + 1
    return dict(p=p, N=N, n=n, c=c, x=x, A=A, e=e)


SAME = [
    ("e(2, 3) / e(2)(3)", lambda m: (m["e"](2, 3), m["e"](2)(3))),
    ("e() / e", lambda m: (m["e"](), m["e"])),
    ("e[1, 2] / e[[1, 2]]", lambda m: (m["e"][1, 2], m["e"][[1, 2]])),
    (
        "sum over N / sum of a map over set(N)",
        lambda m: (
            cv.sum(m["N"], lambda i: m["c"][i]),
            cv.sum(cv.map(lambda j: m["c"][j], cv.set(m["N"]))),
        ),
    ),
    ("NaN / NaN", lambda m: (math.nan, float("nan"))),
    ("0.0 / -0.0", lambda m: (0.0, -0.0)),
    ("dict literals in any order", lambda m: ({1: m["x"], 2: m["n"]}, {2: m["n"], 1: m["x"]})),
    ("equal strings", lambda m: ("a", "a")),
    ("NamedExpr-free operands built on two lines", lambda m: (m["x"] * 2 + m["n"], m["x"] * 2 + m["n"])),
    (
        "lambdas differing in the parameter name",
        lambda m: (cv.map(lambda i: i + 1, m["c"]), cv.map(lambda j: j + 1, m["c"])),
    ),
    ("a placeholder and its Expression", lambda m: (m["c"], cv.Expression(m["c"]))),
    ("empty lists", lambda m: ([], [])),
    ("lists that convert as a whole", lambda m: ([m["x"], 1], [m["x"], 1])),
]

DIFFERENT = [
    ("1 / 1.0", lambda m: (1, 1.0)),
    ("1 / '1'", lambda m: (1, "1")),
    ("e / e with LaTeX", lambda m: (m["e"], m["e"].with_latex("A"))),
    ("3 - x / x - 3", lambda m: (3 - m["x"], m["x"] - 3)),
    ("different variables", lambda m: (m["x"], m["n"])),
    ("lists differing at the end", lambda m: ([m["x"], 1], [m["x"], 2])),
    # Both convert into expressions, a list literal and a tuple literal.
    ("a list and a tuple of the same elements", lambda m: ([m["x"], 1], (m["x"], 1))),
]


@pytest.mark.parametrize("case,build", SAME, ids=[c for c, _ in SAME])
def test_same(model, case, build):
    src, dst = build(model)
    assert cv.is_same(src, dst) is True


@pytest.mark.parametrize("case,build", DIFFERENT, ids=[c for c, _ in DIFFERENT])
def test_different(model, case, build):
    src, dst = build(model)
    assert cv.is_same(src, dst) is False


def test_placeholders_compare_their_declaration_not_their_texts():
    def declare(**kwargs):
        return cv.Problem("p").Float("a", **kwargs)

    a = declare(ndim=1)
    assert cv.is_same(a, declare(ndim=1))
    assert not cv.is_same(a, declare(ndim=2))
    assert cv.is_same(a, declare(ndim=1, latex="A"))
    assert cv.is_same(a, declare(ndim=1, description="weights"))


def test_decision_variables_compare_their_declaration_not_their_texts():
    def declare(upper=10, **kwargs):
        return cv.Problem("p").ContinuousVar("y", lower_bound=0, upper_bound=upper, **kwargs)

    y = declare()
    assert cv.is_same(y, declare(description="flow", latex="\\phi"))
    assert not cv.is_same(y, declare(upper=20))


def test_problems():
    def build(order, description=None):
        p = cv.Problem("q") if description is None else cv.Problem("q", description=description)
        for name in order:
            p.Float(name)
        return p

    assert cv.is_same(build("ab"), build("ba"))
    assert not cv.is_same(build("ab"), build("ab", description="a model"))
    assert not cv.is_same(build("ab"), build("abc"))
    # Lists of problems compare element by element.
    assert cv.is_same([build("ab"), build("a")], [build("ba"), build("a")])


def test_constraints():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    assert cv.is_same(p.Constraint("k", x <= 5), p.Constraint("k", x <= 5))
    assert not cv.is_same(p.Constraint("k", x <= 5), p.Constraint("k", x <= 6))
    assert not cv.is_same(p.Constraint("k", x <= 5), p.Constraint("j", x <= 5))


def error_of(src, dst):
    with pytest.raises(TypeError) as err:
        cv.is_same(src, dst)
    assert type(err.value) is TypeError
    return err.value


def test_argument_errors():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    k = p.Constraint("k", x <= 5)
    rows = [
        # (src, dst, code, start of the message)
        (None, None, "E-TE0612", "error[E-TE0612] `is_same` does not support values of type `NoneType`."),
        (p, k, "E-TE0613", "error[E-TE0613] `is_same` cannot compare a value of type `Problem` with a value of type `Constraint`."),
        (
            [p, p],
            [p, p, p],
            "E-TE0615",
            "error[E-TE0615] The iterables passed to `is_same` have different lengths (the `dst` argument is longer).",
        ),
        (
            [p, p, p],
            [p, p],
            "E-TE0615",
            "error[E-TE0615] The iterables passed to `is_same` have different lengths (the `src` argument is longer).",
        ),
        (
            [p],
            [k],
            "E-TE0614",
            "error[E-TE0614] The elements at position `0` (counting from 0) of the iterables passed to `is_same` cannot be compared (types `Problem` and `Constraint`).",
        ),
        (
            [[p]],
            [[p]],
            "E-TE0614",
            "error[E-TE0614] The elements at position `0` (counting from 0) of the iterables passed to `is_same` cannot be compared (types `list` and `list`).",
        ),
        (
            [x, None],
            [x, None],
            "E-TE0614",
            "error[E-TE0614] The elements at position `1` (counting from 0) of the iterables passed to `is_same` cannot be compared (types `NoneType` and `NoneType`).",
        ),
    ]
    for src, dst, code, start in rows:
        err = error_of(src, dst)
        assert err.error_code == code, start
        assert str(err).startswith(start), str(err)
    full = str(error_of(None, None))
    assert (
        "\n\nPossible fix: pass Corvane objects (such as `Problem`, `Constraint`, placeholders, decision variables, "
        "or expressions) or iterables of them." in full
    )


def test_generators_stop_at_the_first_difference():
    taken = []

    def numbers(values):
        for v in values:
            taken.append(v)
            yield v

    assert cv.is_same(numbers([1, 2]), numbers([1, 2]))
    taken.clear()
    assert cv.is_same(numbers([1, 5, 6]), numbers([2, 5, 6])) is False
    assert taken == [1, 2]


def test_exceptions_of_iterators_pass_through():
    def failing():
        raise ZeroDivisionError("first step")
        yield  # pragma: no cover

    with pytest.raises(ZeroDivisionError):
        cv.is_same(failing(), [1])
    with pytest.raises(ZeroDivisionError):
        cv.is_same([1], failing())
    # The other iterable is already exhausted at that step: a length error.
    err = error_of(failing(), [])
    assert err.error_code == "E-TE0615"
    assert "(the `src` argument is longer)" in str(err)


def test_signature():
    import inspect

    assert str(inspect.signature(cv.is_same)) == "(src, dst)"
    assert cv.is_same(src=1, dst=1) is True
    with pytest.raises(TypeError) as err:
        cv.is_same(1)
    assert str(err.value) == "is_same() missing 1 required positional argument: 'dst'"
