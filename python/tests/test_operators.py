"""Python operators on the five expression-like classes (Expression,
NamedExpr, Placeholder, DecisionVar, CategoryLabel): which operators each
class offers, the trees they build in both operand orders, comparisons, and
the operations that are refused."""

import itertools
import operator

import numpy as np
import pytest

import corvane as cv
from model_fixture import shared_model

ARITHMETIC = {
    "+": operator.add,
    "-": operator.sub,
    "*": operator.mul,
    "/": operator.truediv,
    "%": operator.mod,
    "**": operator.pow,
}
LOGICAL = {"&": operator.and_, "|": operator.or_, "^": operator.xor}
COMPARISONS = {
    "<": operator.lt,
    "<=": operator.le,
    "==": operator.eq,
    "!=": operator.ne,
    ">": operator.gt,
    ">=": operator.ge,
}
# The comparison Python falls back to when the left operand declines.
MIRRORED = {"<": ">", "<=": ">=", "==": "==", "!=": "!=", ">": "<", ">=": "<="}


@pytest.fixture(scope="module")
def model():
    return shared_model()


def model_objects(m):
    return {"e": m["e"], "ne": m["ne"], "n": m["n"], "x": m["x"], "L": m["L"]}


PYTHON_VALUES = {
    "2": 2,
    "2.5": 2.5,
    "True": True,
    '"s"': "s",
    "np.int64(2)": np.int64(2),
    "np.float64(2.5)": np.float64(2.5),
    "[1, 2]": [1, 2],
}


def offered(obj):
    """The operator symbols the class of `obj` offers (nothing for a plain
    Python or NumPy value)."""
    if isinstance(obj, cv.CategoryLabel):
        return set(LOGICAL)
    if isinstance(obj, cv.DecisionVar):
        return set(ARITHMETIC)
    if isinstance(obj, (cv.Expression, cv.NamedExpr, cv.Placeholder)):
        return set(ARITHMETIC) | set(LOGICAL)
    return set()


def operand_pairs(m):
    """Each model object against each Python value and each other model
    object, in both orders, with readable labels."""
    objects = model_objects(m)
    for (name, obj), (vname, value) in itertools.product(objects.items(), PYTHON_VALUES.items()):
        yield f"{name} OP {vname}", obj, value
        yield f"{vname} OP {name}", value, obj
    for (a_name, a), (b_name, b) in itertools.permutations(objects.items(), 2):
        yield f"{a_name} OP {b_name}", a, b


def test_arithmetic_and_logical_operators_build_the_expression_of_their_operands(model):
    checked = 0
    for label, a, b in operand_pairs(model):
        for symbol, op in {**ARITHMETIC, **LOGICAL}.items():
            if symbol not in offered(a) | offered(b):
                continue
            if symbol == "%" and isinstance(a, str):
                continue  # Python's own string formatting
            case = label.replace("OP", symbol)
            result = op(a, b)
            assert type(result) is cv.Expression, case
            expected = op(cv.Expression(a), cv.Expression(b))
            assert cv.is_same(result, expected), case
            checked += 1
    # Every class took part on both sides.
    assert checked > 400


def test_comparisons_build_expressions_and_python_mirrors_them(model):
    for label, a, b in operand_pairs(model):
        for symbol, op in COMPARISONS.items():
            case = label.replace("OP", symbol)
            result = op(a, b)
            assert type(result) is cv.Expression, case
            if offered(a) or isinstance(a, cv.CategoryLabel):
                expected = op(cv.Expression(a), cv.Expression(b))
            else:
                # The left operand declines; Python asks the right one with
                # the mirrored operator.
                expected = COMPARISONS[MIRRORED[symbol]](cv.Expression(b), cv.Expression(a))
            assert cv.is_same(result, expected), case


def test_negation(model):
    for name, obj in model_objects(model).items():
        if isinstance(obj, cv.CategoryLabel):
            with pytest.raises(TypeError) as err:
                -obj
            assert not hasattr(err.value, "error_code")
            continue
        result = -obj
        assert type(result) is cv.Expression, name
        assert cv.is_same(result, -cv.Expression(obj)), name


def test_operand_order_and_texts(model):
    x, n = model["x"], model["n"]
    assert not cv.is_same(3 - x, x - 3)
    assert repr(3 - x) == str(3 - x) == "Expression(3 - x)"
    assert repr(x + True) == "Expression(x + 1)"
    assert repr(np.float64(2.5) <= x) == "Expression(x >= 2.5)"
    assert cv.is_same(3 < n, n > 3)
    assert cv.is_same(np.array([1.0, 2.0]) * x, cv.Expression([1.0, 2.0]) * x)
    assert cv.is_same(np.array([1, 2]) + n, cv.Expression([1, 2]) + n)


def test_pow_with_modulo_is_a_remainder_over_a_power(model):
    x, ne = model["x"], model["ne"]
    for result, expected in [
        (pow(x, 2, 5), (cv.Expression(x) ** 2) % 5),
        (pow(2, x, 5), (2 ** cv.Expression(x)) % 5),
        (pow(ne, 2, 3), (cv.Expression(ne) ** 2) % 3),
    ]:
        assert type(result) is cv.Expression
        assert cv.is_same(result, expected)
    # A modulo of None is no modulo.
    assert cv.is_same(pow(ne, 2, None), ne**2)
    assert not cv.is_same(pow(x, 2, 5), x**2)


UNSUPPORTED = [
    ("x + None", lambda m: m["x"] + None),
    ("x & x", lambda m: m["x"] & m["x"]),
    ("L + 1", lambda m: m["L"] + 1),
    ("pow(1, 2, ne)", lambda m: pow(1, 2, m["ne"])),
    ("e // 2", lambda m: m["e"] // 2),
    ("~e", lambda m: ~m["e"]),
    ("+e", lambda m: +m["e"]),
    ("abs(e)", lambda m: abs(m["e"])),
    ("e @ e", lambda m: m["e"] @ m["e"]),
    ("e << 1", lambda m: m["e"] << 1),
    ("divmod(n, 2)", lambda m: divmod(m["n"], 2)),
    ("e + object()", lambda m: m["e"] + object()),
    ("object() & e", lambda m: object() & m["e"]),
]


@pytest.mark.parametrize("case,build", UNSUPPORTED, ids=[c for c, _ in UNSUPPORTED])
def test_unsupported_operations_raise_pythons_own_type_error(model, case, build):
    with pytest.raises(TypeError) as err:
        build(model)
    assert type(err.value) is TypeError
    assert not hasattr(err.value, "error_code")


NOT_AN_EXPRESSION = [
    ("x ** None", lambda m: m["x"] ** None, "NoneType"),
    ("None ** x", lambda m: None ** m["x"], "NoneType"),
    ("e == object()", lambda m: m["e"] == object(), "object"),
    ("L != None", lambda m: m["L"] != None, "NoneType"),  # noqa: E711
    ("pow(2, e, object())", lambda m: pow(2, m["e"], object()), "object"),
    ("pow(ne, None, object())", lambda m: pow(m["ne"], None, object()), "NoneType"),
]


@pytest.mark.parametrize("case,build,type_name", NOT_AN_EXPRESSION, ids=[c for c, _, _ in NOT_AN_EXPRESSION])
def test_power_and_comparison_raise_the_conversion_error(model, case, build, type_name):
    with pytest.raises(TypeError) as err:
        build(model)
    assert err.value.error_code == "E-TE0600"
    assert f"Cannot interpret a value of type `{type_name}` as an expression." in str(err.value)


def test_truth_value_is_refused(model):
    for name, obj in model_objects(model).items():
        with pytest.raises(TypeError) as err:
            bool(obj)
        assert err.value.error_code == "E-TE0611", name
        class_name = type(obj).__name__
        assert str(err.value).startswith(f"error[E-TE0611] A `{class_name}` has no truth value"), name
    x = model["x"]
    with pytest.raises(TypeError) as err:
        0 <= x <= 1
    assert err.value.error_code == "E-TE0611"
    assert str(err.value).startswith("error[E-TE0611] A `Expression` has no truth value")
    with pytest.raises(TypeError):
        if model["e"]:
            pass


def test_iteration_is_refused(model):
    for name in ["e", "ne", "n", "x"]:
        obj = model[name]
        for walk in (list, iter, lambda o: 3 in o):
            with pytest.raises(SyntaxError) as err:
                walk(obj)
            assert err.value.error_code == "E-SE0000", name
            assert str(err.value).startswith("error[E-SE0000] Corvane objects cannot be iterated at runtime."), name


def test_objects_are_unhashable(model):
    for name, obj in model_objects(model).items():
        with pytest.raises(TypeError) as err:
            hash(obj)
        assert "unhashable" in str(err.value), name
        assert type(obj).__hash__ is None, name


def test_numpy_defers_to_the_expression_classes(model):
    for obj in model_objects(model).values():
        assert type(obj).__array_ufunc__ is None
    n = model["n"]
    assert repr(np.int64(2) - n) == "Expression(2 - n)"
    assert repr(np.float64(2.5) ** n) == "Expression(2.5 ** n)"


def test_augmented_assignment_rebinds(model):
    e = model["e"]
    before = repr(e)
    f = e
    f += 1
    assert f is not e
    assert repr(e) == before
    assert cv.is_same(f, e + 1)


def test_operands_are_left_unchanged(model):
    x, n, ne = model["x"], model["n"], model["ne"]
    texts = [repr(x), repr(n), repr(ne)]
    for _ in range(3):
        x * n - ne
        ne**2 <= n
    assert [repr(x), repr(n), repr(ne)] == texts


def test_an_exception_while_converting_the_other_operand_declines_the_operation(model):
    def raising(i):
        raise ZeroDivisionError("boom")

    # A callable is converted by calling it; its failure is dropped by the
    # arithmetic slots and Python reports unsupported operands.
    with pytest.raises(TypeError) as err:
        model["e"] + raising
    assert "unsupported operand" in str(err.value)
    # The power and comparison slots raise it.
    with pytest.raises(ZeroDivisionError):
        model["e"] ** raising
    with pytest.raises(ZeroDivisionError):
        model["e"] == raising
