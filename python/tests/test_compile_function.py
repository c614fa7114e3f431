"""Compiling one expression against instance data into a zelqa.v1.Function
(_corvane_testing.compile_function, which hands the call to the main
module): the terms and constants of the result, decision-variable ids in
declaration order, the hand-over through zelqa.v1 imported at each call,
deep expressions, and no reference kept or error left pending after
successful and failing calls."""

import sys
import types

import numpy as np
import pytest

import corvane._corvane as cv
import leakcheck
import testing_module
import zelqa.v1 as zv1


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


def decode(f):
    """(constant, {id: coefficient}, {(id, id): coefficient}) of a constant, linear or quadratic function."""
    assert isinstance(f, zv1.Function)
    raw = f.raw
    if f.kind == "constant":
        return raw.constant, {}, {}
    if f.kind == "linear":
        return raw.linear.constant, {term.id: term.coefficient for term in raw.linear.terms}, {}
    assert f.kind == "quadratic", f
    q = raw.quadratic
    quadratic = {(a, b): c for a, b, c in zip(q.first_ids, q.second_ids, q.coefficients)}
    assert len(quadratic) == len(q.coefficients)
    return q.linear.constant, {term.id: term.coefficient for term in q.linear.terms}, quadratic


@pytest.fixture()
def model():
    """Scalar y declared first, then x of shape [N]; v a Float of shape [N], d a Float, m an Integer."""
    p = cv.Problem("p")
    y = p.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    N = p.Natural("N")
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    v = p.Float("v", shape=[N])
    d = p.Float("d")
    m = p.Integer("m")
    data = {"N": 3, "v": np.array([1.5, 0.0, -2.0]), "d": 4.0, "m": 9223372036854775807}
    return dict(p=p, y=y, N=N, x=x, v=v, d=d, m=m, data=data)


def compiled(t, model, make):
    return decode(t.compile_function(model["p"], model["data"], make(model)))


@pytest.mark.parametrize("make, expected", [
    # y is id 0, x[0..2] are ids 1 to 3; a zero coefficient leaves no term.
    (lambda m: cv.sum(m["N"], lambda i: m["v"][i] * m["x"][i]), (0.0, {1: 1.5, 3: -2.0}, {})),
    (lambda m: m["y"], (0.0, {0: 1.0}, {})),
    (lambda m: 2.5, (2.5, {}, {})),
    (lambda m: m["d"] * 2, (8.0, {}, {})),
    (lambda m: m["y"] / m["d"] - 1, (-1.0, {0: 0.25}, {})),
    (lambda m: m["x"][2] * m["y"] + 3 * m["y"], (0.0, {0: 3.0}, {(0, 3): 1.0})),
    (lambda m: m["y"] ** 2, (0.0, {}, {(0, 0): 1.0})),
    # The largest Integer plus one wraps around, as integer arithmetic does
    # in evaluation; no error.
    (lambda m: m["m"] + 1, (-9223372036854775808.0, {}, {})),
])
def test_compiled_functions(t, model, make, expected):
    assert compiled(t, model, make) == expected


def test_decision_variables_take_ids_in_declaration_order(t):
    p = cv.Problem("p")
    y = p.ContinuousVar("y", lower_bound=0, upper_bound=1)
    x = p.ContinuousVar("x", shape=[2], lower_bound=0, upper_bound=1)
    # A named expression that mentions x before y changes nothing.
    e = p.NamedExpr("e", x[1] + 2 * y)
    assert decode(t.compile_function(p, {}, y)) == (0.0, {0: 1.0}, {})
    assert decode(t.compile_function(p, {}, e)) == (0.0, {2: 1.0, 0: 2.0}, {})


def test_without_expression(t, model):
    assert t.compile_function(model["p"], model["data"]) is None
    assert t.compile_function(model["p"], model["data"], None) is None
    assert t.compile_function(problem=model["p"], instance_data=model["data"], expr=model["y"]) is not None


def test_hand_over_imports_zelqa_on_every_call(t, model, monkeypatch):
    received = []

    class Function:
        @staticmethod
        def from_bytes(data):
            received.append(data)
            return "decoded"

    fake = types.ModuleType("zelqa.v1")
    fake.Function = Function
    monkeypatch.setitem(sys.modules, "zelqa.v1", fake)
    assert t.compile_function(model["p"], model["data"], model["y"]) == "decoded"
    assert decode(zv1.Function.from_bytes(received[0])) == (0.0, {0: 1.0}, {})

    # A failure of the hand-over is passed on unchanged.
    class Refusing:
        @staticmethod
        def from_bytes(data):
            raise KeyError("refused")

    fake.Function = Refusing
    with pytest.raises(KeyError, match="refused"):
        t.compile_function(model["p"], model["data"], model["y"])
    del fake.Function
    with pytest.raises(AttributeError):
        t.compile_function(model["p"], model["data"], model["y"])


def test_deep_chain(t):
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[10], lower_bound=0, upper_bound=1)
    e = x[0]
    for i in range(1, 100_000):
        e = e + x[i % 10]
    assert decode(t.compile_function(p, {}, e)) == (0.0, {i: 10_000.0 for i in range(10)}, {})


def test_failures_leave_nothing_pending(t, model):
    p, data = model["p"], model["data"]
    failing = [
        ({**data, "zz": 1}, model["y"], cv.ModelingError),
        ({**data, "v": [1.0, "a", 2.0]}, model["y"], cv.TypeError),
        ({**data, "d": 0.0}, model["y"] / model["d"], ValueError),
        ({**data}, model["v"], cv.TypeError),
    ]
    for bad_data, expr, cls in failing:
        with pytest.raises(cls):
            t.compile_function(p, bad_data, expr)
        # The next call runs normally, with no exception left behind.
        assert decode(t.compile_function(p, data, model["y"])) == (0.0, {0: 1.0}, {})
        assert sys.exc_info() == (None, None, None)


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak(t, model):
    p = model["p"]
    row = [1.5, 0.0, -2.0]
    array = np.array(row)
    scale = 2.0
    expr = cv.sum(model["N"], lambda i: model["v"][i] * model["x"][i]) + model["d"]
    watched = [row, array, scale, expr]
    for data in [
        {"N": 3, "v": array, "d": scale, "m": 1},             # succeeds
        {"N": 3, "v": row, "d": scale, "m": 1},               # succeeds from a list
        {"N": 3, "v": [1.0, scale], "d": scale, "m": 1},      # refused length
        {"N": 3, "v": row, "d": scale, "m": 1, "zz": row},    # unknown name
        {"N": 3, "v": [1.0, row, 2.0], "d": scale, "m": 1},   # refused element
    ]:
        leakcheck.assert_no_leak(t.compile_function, (p, data, expr), watched=watched)
    divide = model["y"] / model["d"]
    leakcheck.assert_no_leak(t.compile_function, (p, {"N": 3, "v": array, "d": 0.0, "m": 1}, divide),
                             watched=[array, divide])


def resident_kb():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak_applying_a_sum_body(t):
    """A sum's body applied to each of 100 elements, where every element succeeds and where one element fails
    (a division by zero half-way, a subscript out of range at the last element, which then is evaluated again
    for its frames), with the element taken whole or taken apart as a pair: 5,000 calls keep neither Python
    objects nor native memory. The resident size catches what
    tracemalloc cannot see: the smallest block kept per element would grow it by 16 MB over the calls, while
    the allocator's own pools move it by about a megabyte at most (80 KB was the most seen once the type
    checker's fresh names were given back; before, each call kept one)."""
    p = cv.Problem("p")
    N, K = p.Length("N"), p.Length("K")
    c = p.Float("c", shape=[K])
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    n = 100
    values = np.linspace(1.0, 2.0, n)
    divisors = values.copy()
    divisors[n // 2] = 0.0
    with_infinity = values.copy()
    with_infinity[n // 2] = np.inf
    cases = [
        ({"N": n, "K": n, "c": values}, cv.sum(N, lambda i: c[i] * x[i])),
        ({"N": n, "K": n, "c": values}, cv.sum(N, lambda i: 2 * x[i] - c[i] / 3 + c[i] * c[i])),
        ({"N": n, "K": n, "c": divisors}, cv.sum(N, lambda i: x[i] / c[i])),
        ({"N": n, "K": n - 1, "c": values[:-1]}, cv.sum(N, lambda i: c[i] * x[i])),
        ({"N": n, "K": n, "c": values}, cv.sum(cv.product(cv.range(N), cv.range(2)), lambda i, j: j * c[i] * x[i])),
        ({"N": n, "K": n, "c": divisors}, cv.sum(cv.product(cv.range(N), cv.range(2)), lambda i, j: x[i] / c[i])),
        # Products of a constant and a variable held compactly: taken into a longer product, and refused in
        # conversion for an infinite coefficient half-way.
        ({"N": n, "K": n, "c": values}, cv.sum(N, lambda i: x[i] * c[i] * x[i] + x[i] * 2)),
        ({"N": n, "K": n, "c": with_infinity}, cv.sum(N, lambda i: x[i] * c[i])),
    ]
    for data, expr in cases:
        for _ in range(leakcheck.WARMUP_CALLS):  # the allocator's pools settle first
            try:
                t.compile_function(p, data, expr)
            except (ValueError, cv.ModelingError):
                pass
        before = resident_kb()
        leakcheck.assert_no_leak(t.compile_function, (p, data, expr), watched=[data["c"], expr])
        if not leakcheck.SANITIZED:  # the sanitizer's quarantine holds freed memory
            assert resident_kb() - before < 1024, (data["K"], str(expr))


def sum_body_outcome(t, problem, data, expr, reference):
    """The encoded function of `expr`, or (class, code, text) of its error, through the fast paths or through
    the reference evaluation alone."""
    was = cv._set_reference_evaluation(reference)
    try:
        return t.compile_function(problem, data, expr).to_bytes()
    except Exception as e:  # noqa: BLE001 - the outcome is compared whole
        return (type(e), getattr(e, "error_code", None), str(e))
    finally:
        cv._set_reference_evaluation(was)


def test_sum_bodies_naming_data_variables_and_named_values(t):
    """A sum's body that names placeholder data (tensors and a scalar), decision variables (an array and a
    scalar) and named expressions gives the bytes, or the error with its frames, of the reference evaluation:
    data and variables are looked up once per sum, a named value still at each element, so a failing element
    or named value fails with the same code and text."""
    p = cv.Problem("p")
    N = p.Length("N")
    c, d, s = p.Float("c", shape=[N]), p.Float("d", shape=[N]), p.Float("s")
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    y = p.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    scaled = p.NamedExpr("scaled", s * y)
    ratio = p.NamedExpr("ratio", cv.sum(N, lambda j: c[j] / d[j]))
    data = {"N": 4, "c": np.array([1.0, -2.0, 3.5, 0.25]), "d": np.array([2.0, 4.0, 1.0, 8.0]), "s": 3.0}
    zero_d = dict(data, d=np.array([2.0, 4.0, 0.0, 8.0]))
    cases = [
        (data, cv.sum(N, lambda i: c[i] * x[i] + s * y)),
        (data, cv.sum(N, lambda i: c[i] * x[i] - scaled + c[i] * c[i] * y)),
        (data, cv.sum(N, lambda i: x[i] / d[i] + ratio * x[i])),
        (zero_d, cv.sum(N, lambda i: x[i] / d[i])),  # the third element divides by zero
        (zero_d, cv.sum(N, lambda i: ratio * x[i] + c[i])),  # the named value is infinite: no finite coefficient
    ]
    for case_data, expr in cases:
        fast = sum_body_outcome(t, p, case_data, expr, reference=False)
        assert fast == sum_body_outcome(t, p, case_data, expr, reference=True), str(expr)
    assert isinstance(sum_body_outcome(t, p, zero_d, cases[3][1], reference=False), tuple)
    assert isinstance(sum_body_outcome(t, p, zero_d, cases[4][1], reference=False), tuple)


def test_sum_bodies_subscripting_dictionaries(t):
    """A sum's body that subscripts dictionaries and dictionary-keyed variables (one key, a tuple key, string
    keys) gives the bytes, or the error with its frames, of the reference evaluation, also when an element's
    key is missing from the dictionary or from the variable's keys."""
    p = cv.Problem("p")
    N = p.Length("N")
    P = p.PartialDict("P", dtype=float, dict_keys=int)
    Q = p.PartialDict("Q", dtype=float, dict_keys=(N, N))
    T = p.TotalDict("T", dtype=float, dict_keys=["a", "say \"hi\""])
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    z = p.ContinuousVar("z", dict_keys=P.keys(), lower_bound=-10, upper_bound=10)
    w = p.BinaryVar("w", dict_keys=["a", "say \"hi\""])
    data = {"N": 3, "P": {0: 1.5, 2: -3.0}, "Q": {(0, 1): 2.0, (2, 2): -0.5}, "T": {"a": 4.0, "say \"hi\"": 0.25}}
    pairs = cv.product(cv.range(N), cv.range(N))
    cases = [
        cv.sum(P.keys(), lambda k: P[k] * z[k] + P[k]),
        cv.sum(cv.keys(T), lambda k: T[k] * w[k] - 1),
        cv.sum(cv.keys(Q), lambda i, j: Q[i, j] * x[i] + Q[i, j] * x[j]),
        cv.sum(N, lambda i: P[i] * x[i]),  # no entry at 1
        cv.sum(pairs, lambda i, j: Q[i, j] * x[i]),  # no entry at (0, 0)
        cv.sum(N, lambda i: z[i]),  # 1 is not a key of z
    ]
    outcomes = []
    for expr in cases:
        fast = sum_body_outcome(t, p, data, expr, reference=False)
        assert fast == sum_body_outcome(t, p, data, expr, reference=True), str(expr)
        outcomes.append(fast)
    assert [isinstance(o, tuple) for o in outcomes] == [False, False, False, True, True, True]


def grid_outcome(t, factory, array, rows, columns):
    """The decoded function of sum(a[i, j] * x[i, j]) over an R x C placeholder `a` holding `array`, or
    (class, code, text) of the error."""
    p = cv.Problem("p")
    R, C = p.Natural("R"), p.Natural("C")
    if array.ndim == 0:
        a = getattr(p, factory)("a")
        expr = a * p.ContinuousVar("y", lower_bound=0, upper_bound=1)
    else:
        a = getattr(p, factory)("a", shape=[R, C])
        x = p.ContinuousVar("x", shape=[R, C], lower_bound=0, upper_bound=1)
        expr = cv.sum(R, lambda i: cv.sum(C, lambda j: a[i, j] * x[i, j]))
    try:
        return decode(t.compile_function(p, {"R": rows, "C": columns, "a": array}, expr))
    except Exception as e:  # noqa: BLE001 - the outcome is compared whole
        return (type(e), getattr(e, "error_code", None), str(e))


def problem_outcome(problem, data, reference):
    """The instance bytes of `problem`, or (class, code, text) of its error, through the fast paths or through
    the reference evaluation alone."""
    was = cv._set_reference_evaluation(reference)
    try:
        return problem.eval(data).to_bytes()
    except Exception as e:  # noqa: BLE001 - the outcome is compared whole
        return (type(e), getattr(e, "error_code", None), str(e))
    finally:
        cv._set_reference_evaluation(was)


def tuple_model():
    """A problem over a 3 x 2 grid and a dictionary keyed by (string, index), with its names."""
    p = cv.Problem("p")
    m = types.SimpleNamespace(p=p)
    m.N, m.M = p.Length("N"), p.Length("M")
    m.B = p.Float("B", shape=[m.N, m.M])
    m.D = p.TotalDict("D", dtype=float, dict_keys=(["a", "b"], m.N))
    m.x = p.ContinuousVar("x", shape=[m.N, m.M], lower_bound=-10, upper_bound=10)
    m.y = p.ContinuousVar("y", shape=[m.M], lower_bound=-10, upper_bound=10)
    m.z = p.BinaryVar("z", dict_keys=(["a", "b"], m.N))
    m.pairs = cv.product(cv.range(m.N), cv.range(m.M))
    return m


def test_products_of_a_constant_and_a_variable_match_the_reference(t):
    """A constant times a variable, either way round, is held without its operand list; sums of such products,
    products built on them, their comparisons and their conversion failures (zero, NaN and infinite
    coefficients, alone or inside a sum) give the bytes or the error of the reference evaluation."""
    p = cv.Problem("p")
    N = p.Length("N")
    c = p.Float("c", shape=[N])
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    y = p.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    plain = np.array([1.5, -2.0, 0.0, 4.0e-17, 3.0])
    cases = [
        (plain, cv.sum(N, lambda i: c[i] * x[i])),
        (plain, cv.sum(N, lambda i: x[i] * c[i] + c[i] * x[(i + 1) % 5])),
        (plain, cv.sum(N, lambda i: c[i] * x[i] * y + 2 * (x[i] * 3))),
        (plain, 2 * y + cv.sum(N, lambda i: x[i] * c[i]) - y * 1.5),
        (plain, cv.sum(N, lambda i: (c[i] * x[i]) * (x[i] * c[i]))),
        (plain, (c[0] * y) * (c[4] * y)),
        (plain, c[2] * y),
        (np.array([1.0, np.nan, 2.0, 1.0, 1.0]), cv.sum(N, lambda i: c[i] * x[i])),
        (np.array([1.0, 2.0, 1.0, np.inf, 1.0]), cv.sum(N, lambda i: x[i] * c[i])),
        (np.array([-np.inf, 2.0, 1.0, 1.0, 1.0]), cv.sum(N, lambda i: c[i] * x[i])),
        (np.array([np.inf, 2.0, 1.0, 1.0, 1.0]), c[0] * y),
    ]
    failing = {7, 8, 9, 10}
    for n, (values, expr) in enumerate(cases):
        data = {"N": 5, "c": values}
        fast = sum_body_outcome(t, p, data, expr, reference=False)
        assert fast == sum_body_outcome(t, p, data, expr, reference=True), n
        assert isinstance(fast, tuple) == (n in failing), (n, fast)


def test_bodies_of_lambdas_taking_tuples_apart(t):
    """Sums and constraint families whose lambdas take their element apart (pairs, triples, string-keyed
    dictionary keys, a tuple component kept whole) give the bytes of the reference evaluation, or its error
    with the same code, text and frames: an element out of range or dividing by zero fails as the substituted
    body does."""
    data = {"N": 3, "M": 2, "B": np.array([[1.0, -2.0], [0.5, 4.0], [3.0, 0.25]]),
            "D": {(s, i): 1.5 * i - (s == "b") for s in "ab" for i in range(3)}}
    zero_b = dict(data, B=np.array([[1.0, -2.0], [0.5, 0.0], [3.0, 0.25]]))
    triples = lambda m: cv.product(cv.range(m.N), cv.range(m.M), cv.range(2))  # noqa: E731
    sums = [
        (data, lambda m: cv.sum(m.pairs, lambda i, j: m.B[i, j] * m.x[i, j] + m.y[j] * m.y[j])),
        (data, lambda m: cv.sum(triples(m), lambda i, j, k: (k + 1) * m.x[i, j] - k)),
        (data, lambda m: cv.sum(cv.keys(m.D), lambda s, i: m.D[s, i] * m.z[s, i])),
        (data, lambda m: cv.sum(cv.product(cv.range(m.N), cv.product(cv.range(m.M), cv.range(2))),
                                lambda i, jk: m.x[i, jk[0]] * jk[1] + m.B[jk[0], jk[1]])),
        # The second column has no right neighbour.
        (data, lambda m: cv.sum(m.pairs, lambda i, j: m.x[i, j + 1])),
        # Element (1, 1) divides by zero.
        (zero_b, lambda m: cv.sum(m.pairs, lambda i, j: m.y[j] / m.B[i, j])),
        # A nested lambda: the body is substituted.
        (data, lambda m: cv.sum(m.pairs, lambda i, j: cv.sum(m.M, lambda k: m.B[i, k] * m.x[i, j]))),
    ]
    failing = {4, 5}
    for n, (case_data, expr) in enumerate(sums):
        m = tuple_model()
        fast = sum_body_outcome(t, m.p, case_data, expr(m), reference=False)
        assert fast == sum_body_outcome(t, m.p, case_data, expr(m), reference=True), n
        assert isinstance(fast, tuple) == (n in failing), (n, fast)

    families = [
        (data, lambda m: m.p.Constraint("link", lambda i, j: m.x[i, j] + m.y[j] <= m.B[i, j], domain=m.pairs)),
        (data, lambda m: m.p.Constraint("bound", lambda i, j: m.x[i, j] >= i - j, domain=m.pairs)),
        (data, lambda m: m.p.Constraint("keyed", lambda s, i: m.D[s, i] * m.z[s, i] <= 1, domain=cv.keys(m.D))),
        (data, lambda m: m.p.Constraint("shift", lambda i, j: m.y[j + 1] <= m.x[i, j], domain=m.pairs)),
        (zero_b, lambda m: m.p.Constraint("ratio", lambda i, j: m.x[i, j] / m.B[i, j] == 1, domain=m.pairs)),
    ]
    failing = {3, 4}
    for n, (case_data, constraint) in enumerate(families):
        m = tuple_model()
        m.p += cv.sum(m.pairs, lambda i, j: m.x[i, j])
        m.p += constraint(m)
        fast = problem_outcome(m.p, case_data, reference=False)
        assert fast == problem_outcome(m.p, case_data, reference=True), n
        assert isinstance(fast, tuple) == (n in failing), (n, fast)


@pytest.fixture()
def main_bridge():
    """Switches the main module's numeric bridge and restores it afterwards."""
    yield cv._set_numeric_bridge
    cv._set_numeric_bridge(True)


# Numeric NumPy data read at once through the bridge and item by item
# compile to the same function, or fail with the same error.
GRID_CASES = [
    ("float64", "Float", np.arange(6.0).reshape(2, 3), 2, 3),
    ("int64", "Integer", np.arange(-3, 3).reshape(3, 2), 3, 2),
    ("int32", "Float", np.array([[7, -8, 9]], dtype=np.int32), 1, 3),
    ("float32", "Float", np.array([[0.1, -2.5]], dtype=np.float32), 1, 2),
    ("transposed", "Float", np.arange(1.0, 7.0).reshape(2, 3).T, 3, 2),
    ("0-d", "Float", np.array(4.5), 0, 0),
    ("first axis length", "Float", np.ones((2, 2)), 3, 2),
    ("second axis length", "Float", np.ones((2, 2)), 2, 3),
    ("binary holding 2", "Binary", np.array([[0, 1], [2, 0]]), 2, 2),
]


@pytest.mark.parametrize("factory, array, rows, columns", [c[1:] for c in GRID_CASES],
                         ids=[c[0] for c in GRID_CASES])
def test_bridge_against_item_path(t, main_bridge, factory, array, rows, columns):
    main_bridge(True)
    on = grid_outcome(t, factory, array, rows, columns)
    main_bridge(False)
    off = grid_outcome(t, factory, array, rows, columns)
    assert on == off


def test_bridge_values(t, main_bridge):
    assert main_bridge(True) is True
    # Row-major order of the logical array, whatever its memory layout.
    assert grid_outcome(t, "Float", np.arange(1.0, 7.0).reshape(2, 3).T, 3, 2) == (
        0.0, {0: 1.0, 1: 4.0, 2: 2.0, 3: 5.0, 4: 3.0, 5: 6.0}, {})
    assert grid_outcome(t, "Float", np.array(4.5), 0, 0) == (0.0, {0: 4.5}, {})
    cls, code, _ = grid_outcome(t, "Binary", np.array([[0, 1], [2, 0]]), 2, 2)
    assert (cls, code) == (cv.TypeError, "E-TE0500")
    assert main_bridge(False) is True
    assert main_bridge(True) is False
