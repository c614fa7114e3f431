"""The expression methods of Expression, NamedExpr, Placeholder, DecisionVar
and CategoryLabel: which class has which, their text signatures, the nodes
they build (the same as the module functions build for the same operand),
and their argument errors."""

import pytest

import corvane._corvane as cv
from model_fixture import shared_model

ELEMENTARY = ["abs", "sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh",
              "acosh", "atanh", "exp", "ln", "log10", "log2", "ceil", "floor"]
VIEWS = ["rows", "indices", "enumerate", "ndenumerate", "unique", "keys", "values", "items"]
LOGICAL = ["bnot", "diff"]
COMPREHENSIONS = ["map", "filter", "flat_map"]
REDUCTIONS = ["roll", "sum", "prod", "max", "min"]
EVERY = ELEMENTARY + VIEWS + LOGICAL + COMPREHENSIONS + REDUCTIONS

METHODS = {
    cv.Expression: EVERY,
    cv.NamedExpr: EVERY,
    cv.Placeholder: EVERY,
    cv.DecisionVar: ELEMENTARY + VIEWS + COMPREHENSIONS + REDUCTIONS,
    cv.CategoryLabel: LOGICAL + COMPREHENSIONS,
}

TEXT_SIGNATURES = {
    "diff": "($self, rhs)", "map": "($self, func)", "filter": "($self, predicate)", "flat_map": "($self, func)",
    "roll": "($self, shift, *, axis=None)", "sum": "($self, axis=None)", "prod": "($self, axis=None)",
    "max": "($self, *args, axis=None)", "min": "($self, *args, axis=None)",
}


@pytest.fixture
def model():
    return shared_model()


def test_each_class_has_its_methods_with_their_signatures():
    for cls, names in METHODS.items():
        for name in EVERY:
            assert hasattr(cls, name) == (name in names), (cls, name)
        for name in names:
            method = getattr(cls, name)
            expected = TEXT_SIGNATURES.get(name, "($self)")
            if cls is cv.CategoryLabel and name == "filter":
                expected = "($self, func)"
            assert method.__text_signature__ == expected, (cls, name)
            if cls is not cv.CategoryLabel:
                # One documentation per method, whichever class has it.
                assert method.__doc__ == getattr(cv.Expression, name).__doc__, (cls, name)
    assert cv.Expression.ln.__doc__.startswith("Returns an expression representing the natural logarithm of this")
    assert cv.Expression.floor.__doc__ is None
    for name in LOGICAL + COMPREHENSIONS:
        assert cv.CategoryLabel.__dict__[name].__doc__ is None, name


def test_methods_build_the_nodes_of_the_functions(model):
    N, n, c, x, e, ne, L = (model[k] for k in ("N", "n", "c", "x", "e", "ne", "L"))
    f = lambda i: c[i]  # noqa: E731
    receivers = {cv.Expression: e, cv.NamedExpr: ne, cv.Placeholder: c, cv.DecisionVar: x, cv.CategoryLabel: L}
    calls = {
        "diff": (lambda o: o.diff(n), lambda o: cv.diff(o, n)),
        "bnot": (lambda o: o.bnot(), lambda o: cv.bnot(o)),
        "map": (lambda o: o.map(f), lambda o: cv.map(f, o)),
        "filter": (lambda o: o.filter(f), lambda o: cv.filter(f, o)),
        "flat_map": (lambda o: o.flat_map(func=f), lambda o: cv.flat_map(f, o)),
        "roll": (lambda o: o.roll(1, axis=0), lambda o: cv.roll(o, 1, axis=0)),
        "sum": (lambda o: o.sum(0), lambda o: cv.sum(o, axis=0)),
        "prod": (lambda o: o.prod(), lambda o: cv.prod(o)),
        "max": (lambda o: o.max(n), lambda o: cv.max(o, n)),
        "min": (lambda o: o.min(axis=[0, 1]), lambda o: cv.min(o, axis=[0, 1])),
    }
    for name in ELEMENTARY + VIEWS:
        calls[name] = (lambda o, name=name: getattr(o, name)(), lambda o, name=name: getattr(cv, name)(o))
    for cls, receiver in receivers.items():
        for name in METHODS[cls]:
            method_form, function_form = calls[name]
            built = method_form(receiver)
            assert type(built) is cv.Expression
            assert cv.is_same(built, function_form(receiver)), (cls, name)


def test_texts_of_method_results(model):
    N, n, c, x, e, ne, L = (model[k] for k in ("N", "n", "c", "x", "e", "ne", "L"))
    cases = [
        (x.ln(), "ln(x)"),
        (e.ceil(), "ceil(x + 1)"),
        (ne.abs(), "ne.abs()"),
        (c.sqrt(), "c.sqrt()"),
        (x.sum(), "sum(x)"),
        (x.sum(axis=None), "sum(x)"),
        (c.sum(axis=1), "c.sum(1)"),
        (c.sum(axis=[0, 1]), "c.sum(0, 1)"),
        (c.prod(0), "c.prod(0)"),
        (x.max(), "max(x)"),
        (x.max(n), "max(x, n)"),
        (e.min(2.5), "min(x + 1, 2.5)"),
        (c.max(axis=0), "c.max(0)"),
        (e.roll(1), "(x + 1).roll(1)"),
        (c.roll(n, axis=0), "c.roll(n, axis=0)"),
        (c.map(lambda v: v * 2), "c.map(lambda v: v * 2)"),
        (c.filter(lambda v: v > 0), "c.filter(lambda v: v > 0)"),
        (N.flat_map(lambda i: c), "N.flat_map(lambda i: c)"),
        (L.map(lambda l: l), "L.map(lambda l: l)"),
        (L.filter(lambda l: l), "L.filter(lambda l: l)"),
        (L.diff(L), "diff(L, L)"),
        (ne.bnot(), "! ne"),
        (c.keys(), "c.keys()"),
        (e.items(), "(x + 1).items()"),
        (c.unique(), "unique(c)"),
        (c.rows(), "c.rows()"),
    ]
    for value, text in cases:
        assert repr(value) == "Expression(" + text + ")"


def test_receivers_are_never_changed(model):
    e, c, x, ne = (model[k] for k in ("e", "c", "x", "ne"))
    before = [repr(o) for o in (e, c, x, ne)]
    for o in (e, c, x, ne):
        o.ln()
        o.sum(axis=0)
        o.max(1)
        o.map(lambda i: i)
    assert [repr(o) for o in (e, c, x, ne)] == before


def test_method_argument_errors(model):
    N, n, c, x, e, ne, L = (model[k] for k in ("N", "n", "c", "x", "e", "ne", "L"))
    cases = [
        (lambda: e.max(x, n), TypeError, "E-TE0606",
         "error[E-TE0606] `corvane.max` takes one or two positional arguments.\n\nPossible fix: pass a single "
         "tensor-like expression or two expressions."),
        (lambda: x.min(x, n), TypeError, "E-TE0606", "error[E-TE0606] `corvane.min` takes one or two"),
        (lambda: ne.max(x, axis=0), TypeError, "E-TE0605",
         "error[E-TE0605] `axis` cannot be specified when calling `corvane.max` with two expressions."),
        (lambda: c.min(x, axis=1), TypeError, "E-TE0605", "error[E-TE0605] `axis` cannot be specified when "
                                                          "calling `corvane.min`"),
        (lambda: e.max(object()), TypeError, "E-TE0600",
         "error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        (lambda: x.map(5), TypeError, None,
         "argument 'func': error[E-TE0609] Expected a callable object, but got `int`.\n\nPossible fix: pass a "
         "function or a lambda, such as `lambda i: x[i]`."),
        (lambda: c.filter(5), TypeError, None, "argument 'predicate': error[E-TE0609]"),
        (lambda: L.filter(5), TypeError, None, "argument 'func': error[E-TE0609]"),
        (lambda: ne.flat_map("f"), TypeError, None, "argument 'func': error[E-TE0609] Expected a callable object, "
                                                    "but got `str`."),
        (lambda: e.map(lambda: 0), TypeError, "E-TE0602",
         "error[E-TE0602] A callable used as an expression must take at least one argument"),
        (lambda: L.map(lambda: 0), TypeError, "E-TE0602", "error[E-TE0602]"),
        (lambda: e.diff(object()), TypeError, None,
         "argument 'rhs': error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        (lambda: L.diff(object()), TypeError, None, "argument 'rhs': error[E-TE0600]"),
        (lambda: e.roll(object()), TypeError, "E-TE0600", "error[E-TE0600] Cannot interpret a value of type "
                                                          "`object`"),
        (lambda: c.sum(axis=-1), TypeError, None,
         "argument 'axis': error[E-TE0603] An `axis` must be a non-negative integer or a tuple/list of "
         "non-negative integers, but got `-1`."),
        (lambda: x.prod("0"), TypeError, None, "argument 'axis': error[E-TE0603]"),
        (lambda: e.max(axis=[0, -1]), TypeError, None, "argument 'axis': error[E-TE0603]"),
        (lambda: e.roll(1, axis="0"), TypeError, None, "argument 'axis': "),
        (lambda: e.roll(1, 0), TypeError, None, "Expression.roll() takes 1 positional argument but 2 were given"),
        (lambda: ne.map(), TypeError, None, "NamedExpr.map() missing 1 required positional argument: 'func'"),
        (lambda: x.sum(axis=0, axes=1), TypeError, None, "DecisionVar.sum() got an unexpected keyword argument "
                                                         "'axes'"),
        (lambda: c.diff(), TypeError, None, "Placeholder.diff() missing 1 required positional argument: 'rhs'"),
        (lambda: L.filter(predicate=lambda l: l), TypeError, None,
         "CategoryLabel.filter() got an unexpected keyword argument 'predicate'"),
    ]
    for call, kind, code, start in cases:
        with pytest.raises(kind) as info:
            call()
        assert type(info.value) is kind, start
        assert str(info.value).startswith(start), (start, str(info.value))
        assert getattr(info.value, "error_code", None) == code, start


def test_negative_axis_of_roll_is_an_overflow(model):
    for receiver in (model["e"], model["c"], model["x"], model["ne"]):
        with pytest.raises(OverflowError):
            receiver.roll(1, axis=-1)
