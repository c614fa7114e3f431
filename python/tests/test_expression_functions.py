"""The expression-building module functions: the node each one builds (its
text form, and sameness with the method or the chain it stands for), the
registration order with text signatures, and the argument errors with their
exact codes and messages."""

import inspect

import pytest

import corvane._corvane as cv
from model_fixture import shared_model


@pytest.fixture
def model():
    return shared_model()


ELEMENTARY = ["abs", "sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh",
              "acosh", "atanh", "exp", "ln", "log10", "log2", "ceil", "floor"]

# The 48 functions in registration order, each with its text signature.
SIGNATURES = [
    ("abs", "(expr)"), ("ceil", "(expr)"), ("floor", "(expr)"), ("log2", "(expr)"), ("log10", "(expr)"),
    ("ln", "(expr)"), ("min", "(*args, axis=None)"), ("max", "(*args, axis=None)"), ("map", "(func, arg)"),
    ("genarray", "(func, shape)"), ("gendict", "(func, keys)"), ("sum", "(operand, *args, axis=None)"),
    ("prod", "(operand, *args, axis=None)"), ("cos", "(expr)"), ("sin", "(expr)"), ("tan", "(expr)"),
    ("cosh", "(expr)"), ("sinh", "(expr)"), ("tanh", "(expr)"), ("acos", "(expr)"), ("asin", "(expr)"),
    ("atan", "(expr)"), ("acosh", "(expr)"), ("asinh", "(expr)"), ("atanh", "(expr)"), ("exp", "(expr)"),
    ("roll", "(operand, shift, *, axis=None)"), ("filter", "(predicate, operand)"), ("flat_map", "(func, arg)"),
    ("set", "(operand)"), ("rows", "(array)"), ("indices", "(array)"), ("enumerate", "(operand)"),
    ("unique", "(operand)"), ("ndenumerate", "(operand)"), ("keys", "(dictionary)"), ("values", "(dictionary)"),
    ("items", "(dictionary)"), ("product", "(*sets)"), ("count", "(category_label)"), ("diff", "(lhs, rhs)"),
    ("range", "(*args)"), ("neg", "(expr)"), ("sqrt", "(expr)"), ("band", "(lhs, rhs)"), ("bor", "(lhs, rhs)"),
    ("xor", "(lhs, rhs)"), ("bnot", "(expr)"),
]

NOTE = ("Note that `expr` must be a scalar. Also, evaluating models where this operation is performed on "
        "decision variables is currently unsupported.")


def test_registration_order_signatures_and_docstrings():
    names = [name for name, _ in SIGNATURES]
    assert len(names) == 48
    start = cv.__all__.index("is_same") + 1
    assert cv.__all__[start:start + 48] == names
    for name, signature in SIGNATURES:
        function = getattr(cv, name)
        assert str(inspect.signature(function)) == signature, name
        assert function.__module__ is None
        assert function.__self__ is None
    # Only the text signature, nothing after it.
    for name in ["floor", "prod", "roll", "set", "diff", "range", "neg", "band", "bor", "xor", "bnot"]:
        assert getattr(cv, name).__doc__ in (None, ""), name
    for name in ELEMENTARY:
        if name != "floor":
            assert getattr(cv, name).__doc__.endswith(NOTE), name
    assert cv.ln.__doc__.startswith("Returns an expression representing the natural logarithm of")
    for name in ["map", "flat_map", "filter", "rows", "keys", "values", "items"]:
        doc = getattr(cv, name).__doc__
        for text in ["`Placeholder`", "`DecisionVar`", "`Expression`", "import corvane as cv"]:
            assert text in doc, (name, text)
    for name in ["unique", "enumerate", "ndenumerate"]:
        assert "Parameters:" in getattr(cv, name).__doc__ and "Returns:" in getattr(cv, name).__doc__


def test_texts_of_the_built_nodes(model):
    N, n, c, x, e, ne, L = (model[k] for k in ("N", "n", "c", "x", "e", "ne", "L"))
    cases = [
        (cv.ln(x), "ln(x)"),
        (cv.ln(2), "ln(2)"),
        (cv.abs(e), "(x + 1).abs()"),
        (cv.sqrt(x), "x.sqrt()"),
        (cv.floor(ne), "floor(ne)"),
        (cv.neg(x), "- x"),
        (cv.bnot(x), "! x"),
        (cv.band(x, n), "x && n"),
        (cv.bor(x, 1), "x || 1"),
        (cv.xor(L, L), "L ^ L"),
        (cv.diff(N, n), "diff(N, n)"),
        (cv.set(N), "set(N)"),
        (cv.set([1, 2]), "set(1, 2)"),
        (cv.rows(c), "c.rows()"),
        (cv.indices(c), "c.indices()"),
        (cv.enumerate(c), "c.enumerate()"),
        (cv.ndenumerate(c), "c.ndenumerate()"),
        (cv.unique(c), "unique(c)"),
        (cv.keys(c), "c.keys()"),
        (cv.values(c), "c.values()"),
        (cv.items(c), "c.items()"),
        (cv.sum(c), "sum(c)"),
        (cv.sum(c, axis=None), "sum(c)"),
        (cv.sum(c, axis=0), "c.sum(0)"),
        (cv.sum(c, axis=[0, 1]), "c.sum(0, 1)"),
        (cv.sum(c, axis=[]), "c.sum()"),
        (cv.prod(c), "prod(c)"),
        (cv.max(c), "max(c)"),
        (cv.min(c, axis=(1,)), "c.min(1)"),
        (cv.max(x, 0), "max(x, 0)"),
        (cv.min(x, n), "min(x, n)"),
        (cv.sum(N, lambda i: c[i]), "sum(set(N).map(lambda i: c[i]))"),
        (cv.prod(N, lambda i: c[i]), "prod(set(N).map(lambda i: c[i]))"),
        (cv.map(lambda i: c[i], N), "N.map(lambda i: c[i])"),
        (cv.flat_map(lambda i: c, N), "N.flat_map(lambda i: c)"),
        (cv.filter(lambda i: i > 0, N), "N.filter(lambda i: i > 0)"),
        (cv.roll(c, 1), "c.roll(1)"),
        (cv.roll(c, n, axis=0), "c.roll(n, axis=0)"),
        (cv.range(N), "range(N)"),
        (cv.range(2, 5), "range(2, 5)"),
        (cv.range(0, 10, 2), "range(0, 10, 2)"),
        (cv.product(), "set(())"),
        (cv.product(N, n), "set((N, n))"),
        (cv.count(L), "L.count()"),
        (cv.genarray(lambda i: c[i], N), "genarray(lambda i: c[i], (N))"),
        (cv.gendict(lambda k: c[k], N), "gendict(lambda k: c[k], (N))"),
    ]
    for value, text in cases:
        assert type(value) is cv.Expression
        assert repr(value) == str(value) == "Expression(" + text + ")"


def test_functions_build_the_nodes_of_methods_and_operators(model):
    N, n, c, x, e, ne, L = (model[k] for k in ("N", "n", "c", "x", "e", "ne", "L"))
    for name in ELEMENTARY:
        for operand in (e, x, ne, n):
            assert cv.is_same(getattr(cv, name)(operand), getattr(operand, name)()), name
            assert cv.is_same(getattr(cv, name)(expr=operand), getattr(operand, name)()), name
    pairs = [
        (cv.neg(x), -x), (cv.band(n, x), n & x), (cv.bor(ne, 2), ne | 2), (cv.xor(L, e), L ^ e),
        (cv.diff(L, N), L.diff(N)), (cv.bnot(n), n.bnot()),
        (cv.sum(c, axis=0), c.sum(axis=0)), (cv.prod(c), c.prod()), (cv.max(c), c.max()), (cv.min(x, n), x.min(n)),
        (cv.rows(c), c.rows()), (cv.keys(c), c.keys()), (cv.unique(e), e.unique()),
        (cv.roll(c, 1, axis=0), c.roll(1, axis=0)),
        (cv.sum(N, lambda i: c[i]), cv.sum(cv.map(lambda j: c[j], cv.set(N)))),
        (cv.prod(operand=N, axis=None), cv.prod(N)),
        (cv.count(L), L.count()),
    ]
    for left, right in pairs:
        assert cv.is_same(left, right), (left, right)
    assert not cv.is_same(cv.sum(N, lambda i: c[i]), cv.prod(N, lambda i: c[i]))
    assert not cv.is_same(cv.range(2, 5), cv.range(5))
    assert not cv.is_same(cv.band(x, n), cv.band(n, x))


def test_inference_of_function_results(model):
    p, N, c, x = (model[k] for k in ("p", "N", "c", "x"))
    cases = [
        (cv.range(N), "Set[natural]"),
        (cv.range(-2, 5), "Set[int]"),
        (cv.range(0, 10, -1), "Set[natural]"),
        (cv.sum(N, lambda i: c[i]), "float"),
        (cv.sum(c), "float"),
        (cv.max(x, 2), "float!"),
        (cv.ln(x), "float!"),
        (cv.count(model["L"]), "natural"),
    ]
    for value, text in cases:
        assert str(p.infer(value)) == text, value


def coded(exc_info):
    return getattr(exc_info.value, "error_code", None)


def test_argument_errors(model):
    x, n, e, N = (model[k] for k in ("x", "n", "e", "N"))
    cases = [
        (lambda: cv.max(x, n, e), TypeError, "E-TE0606",
         "error[E-TE0606] `corvane.max` takes one or two positional arguments.\n\nPossible fix: pass a single "
         "tensor-like expression or two expressions."),
        (lambda: cv.max(), TypeError, "E-TE0606", "error[E-TE0606] `corvane.max` takes one or two positional"),
        (lambda: cv.min(), TypeError, "E-TE0606", "error[E-TE0606] `corvane.min` takes one or two positional"),
        (lambda: cv.max(x, n, axis=0), TypeError, "E-TE0605",
         "error[E-TE0605] `axis` cannot be specified when calling `corvane.max` with two expressions.\n\n"
         "Possible fix: drop `axis=`, or pass a single tensor-like expression instead."),
        (lambda: cv.sum(N, 3), TypeError, "E-TE0604",
         "error[E-TE0604] Unexpected extra positional arguments to `corvane.sum`.\n\nPossible fix: call it in one "
         "of the following forms:\n  - `sum(expr)`\n  - `sum(expr, axis=...)`\n  - `sum(index_set, callable)`"),
        (lambda: cv.prod(N, 3), TypeError, "E-TE0604",
         "error[E-TE0604] Unexpected extra positional arguments to `corvane.prod`."),
        (lambda: cv.sum(N, lambda i: i, 3), TypeError, "E-TE0604",
         "error[E-TE0604] Unexpected extra positional arguments to `corvane.sum`."),
        (lambda: cv.sum(N, lambda i: i, axis=0), TypeError, "E-TE0604",
         "error[E-TE0604] Unexpected extra positional arguments to `corvane.sum`."),
        (lambda: cv.prod(N, lambda i: i, axis=0), TypeError, "E-TE0604",
         "error[E-TE0604] Unexpected extra positional arguments to `corvane.prod`."),
        (lambda: cv.range(), TypeError, "E-TE0607",
         "error[E-TE0607] `corvane.range` takes one, two, or three positional arguments.\n\nPossible fix: call it "
         "in one of the following forms:\n  - `range(stop)`\n  - `range(start, stop)`\n  - "
         "`range(start, stop, step)`"),
        (lambda: cv.range(1, 2, 3, 4), TypeError, "E-TE0607", "error[E-TE0607] `corvane.range` takes one"),
        (lambda: cv.range((1, object())), TypeError, "E-TE0601",
         "error[E-TE0601] Expected a tuple of expressions, but the element at position `1` (counting from 0) has "
         "type `object`"),
        (lambda: cv.range([1, object()]), TypeError, "E-TE0600",
         "error[E-TE0600] Cannot interpret a value of type `list` as an expression."),
        (lambda: cv.range(10 ** 400), TypeError, "E-TE0600",
         "error[E-TE0600] Cannot interpret a value of type `int` as an expression."),
        (lambda: cv.product(N, object()), TypeError, "E-TE0600",
         "error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        (lambda: cv.map(3, e), TypeError, None,
         "argument 'func': error[E-TE0609] Expected a callable object, but got `int`.\n\nPossible fix: pass a "
         "function or a lambda, such as `lambda i: x[i]`."),
        (lambda: cv.flat_map(3, e), TypeError, None, "argument 'func': error[E-TE0609]"),
        (lambda: cv.filter(3, e), TypeError, None,
         "argument 'predicate': error[E-TE0609] Expected a callable object, but got `int`."),
        (lambda: cv.genarray(3, N), TypeError, None, "argument 'func': error[E-TE0609]"),
        (lambda: cv.gendict(3, N), TypeError, None, "argument 'func': error[E-TE0609]"),
        (lambda: cv.map(lambda i: i, object()), TypeError, None,
         "argument 'arg': error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        (lambda: cv.ln(object()), TypeError, None, "argument 'expr': error[E-TE0600]"),
        (lambda: cv.band(x, object()), TypeError, None, "argument 'rhs': error[E-TE0600]"),
        (lambda: cv.keys(object()), TypeError, None, "argument 'dictionary': error[E-TE0600]"),
        (lambda: cv.rows(object()), TypeError, None, "argument 'array': error[E-TE0600]"),
        (lambda: cv.sum(object()), TypeError, None, "argument 'operand': error[E-TE0600]"),
        (lambda: cv.gendict(lambda k: k, object()), TypeError, None, "argument 'keys': error[E-TE0600]"),
        (lambda: cv.sum(e, axis=-1), TypeError, None,
         "argument 'axis': error[E-TE0603] An `axis` must be a non-negative integer or a tuple/list of "
         "non-negative integers, but got `-1`.\n\nPossible fix: count axes from 0 (negative axes are not "
         "supported)."),
        (lambda: cv.max(e, axis="0"), TypeError, None, "argument 'axis': error[E-TE0603]"),
        (lambda: cv.genarray(lambda: 0, 3), TypeError, "E-TE0602",
         "error[E-TE0602] A callable used as an expression must take at least one argument, but this one takes "
         "none.\n\nPossible fix: add index parameters (e.g. `lambda i: ...`)."),
        (lambda: cv.gendict(lambda: 0, N), TypeError, "E-TE0602", "error[E-TE0602]"),
        (lambda: cv.map(lambda: 0, N), TypeError, "E-TE0602", "error[E-TE0602]"),
        (lambda: cv.sum(N, lambda: 0), TypeError, "E-TE0602", "error[E-TE0602]"),
        (lambda: cv.roll(e, object()), TypeError, "E-TE0600", "error[E-TE0600] Cannot interpret a value of type "
                                                             "`object`"),
        (lambda: cv.genarray(lambda i: i, "3"), TypeError, None, "argument 'shape': Can't extract `str` to `Vec`"),
        (lambda: cv.count(3), TypeError, None, "argument 'category_label': 'int' object cannot be cast as "
                                               "'CategoryLabel'"),
        (lambda: cv.range(stop=5), TypeError, None, "range() got an unexpected keyword argument 'stop'"),
        (lambda: cv.roll(e, 1, 0), TypeError, None, "roll() takes 2 positional arguments but 3 were given"),
        (lambda: cv.sum(axis=0), TypeError, None, "sum() missing 1 required positional argument: 'operand'"),
        (lambda: cv.ln(), TypeError, None, "ln() missing 1 required positional argument: 'expr'"),
        (lambda: cv.band(x), TypeError, None, "band() missing 1 required positional argument: 'rhs'"),
    ]
    for call, kind, code, start in cases:
        with pytest.raises(kind) as info:
            call()
        assert type(info.value) is kind, start
        assert str(info.value).startswith(start), (start, str(info.value))
        assert coded(info) == code, start


def test_negative_integer_axis_of_roll_is_an_overflow(model):
    e = model["e"]
    with pytest.raises(OverflowError):
        cv.roll(e, 1, axis=-1)
    with pytest.raises(TypeError) as info:
        cv.roll(e, 1, axis="0")
    assert str(info.value).startswith("argument 'axis': ")


def test_range_of_a_huge_integer_is_a_float_elsewhere(model):
    p = model["p"]
    assert str(p.infer(2 ** 63)) == "float"


def test_failures_leave_the_operands_unchanged(model):
    e, x = model["e"], model["x"]
    before = repr(e)
    with pytest.raises(TypeError):
        cv.max(e, x, axis=0)
    with pytest.raises(TypeError):
        cv.sum(e, 3)
    cv.ln(e)
    assert repr(e) == before


def test_nodes_carry_the_span_of_the_call(model):
    """A type error about a built node points at the line of the call; the
    operator of an elementwise function is located there too, the operator
    of a fold or of the two-operand maximum nowhere."""
    p = model["p"]
    frame = inspect.currentframe()
    line = frame.f_lineno + 1
    values = [cv.ln("a"), cv.sum("a"), cv.max("a", "b"), cv.Expression("a").ceil()]
    defined_at = f'defined at File "{frame.f_code.co_filename}", line {line}, '
    expected = [
        (3, '    while checking if type `Literal["a"]` supports unary numeric operator `ln`,\n        ' + defined_at),
        (2, '    while checking if type `Literal["a"]` is reducible with `sum`,\n    while'),
        (2, "`Literal[\"b\"]` can be combined with numeric operator `max`,\n\n"),
        (3, '    while checking if type `Literal["a"]` supports unary numeric operator `ceil`,\n        ' + defined_at),
    ]
    for value, (count, frame_text) in zip(values, expected):
        with pytest.raises(cv.TypeError) as info:
            p.infer(value)
        text = str(info.value)
        assert text.count("defined at") == text.count(defined_at) == count, text
        assert frame_text in text, text
