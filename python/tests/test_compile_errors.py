"""Errors of compiling an expression against instance data
(_corvane_testing.compile_function): building the compiler (instance-data
names, missing and refused data, decision-variable bounds and shapes) and
evaluating the expression (division by zero, coefficients the instance
format refuses, subscripts out of bounds), each with its code, class, text
and the frames it travelled through."""

import inspect

import numpy as np
import pytest

import corvane._corvane as cv
import testing_module
from coded_errors import HINT, REPORT, doc_url


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


def failure(call):
    """(class, code, text, frame lines outermost first) of the coded error raised by call()."""
    with pytest.raises(Exception) as info:
        call()
    e = info.value
    code = e.error_code
    head, label, body = str(e).partition(f"error[{code}] ")
    assert label, str(e)
    tail = "\n\n" + HINT + doc_url(code)
    assert body.endswith(tail), str(e)
    frames = [line.strip() for line in head.split("\n") if line.startswith("    while ")]
    return type(e), code, body[:-len(tail)], frames


CREATING = "while creating compiler,"


def checking(name):
    return f"while checking if `{name}` can be a placeholder value,"


# --- instance-data names ---------------------------------------------------------


def placeholders_a_b(p):
    p.Float("a")
    p.Float("b")


CONFLICT = "\n\nOnly placeholders and category labels can receive instance data."


@pytest.mark.parametrize("declare, data, cls, code, text", [
    (placeholders_a_b, {"a": 1, "b": 2, "zz": 3}, cv.ModelingError, "E-CE0002",
     "Unknown instance data entry `zz`; expected one of: a, b"),
    (lambda p: None, {"zz": 1}, cv.ModelingError, "E-CE0002",
     "Unknown instance data entry `zz`; the model declares no placeholders or category labels, so it accepts no "
     "instance data"),
    # Names are checked before any data is read.
    (lambda p: p.Natural("N"), {"zz": 1}, cv.ModelingError, "E-CE0002",
     "Unknown instance data entry `zz`; expected one of: N"),
    (lambda p: p.ContinuousVar("x", lower_bound=0, upper_bound=1), {"x": 1}, cv.ModelingError, "E-CE0004",
     "Instance data entry `x` conflicts with an existing decision variable of the same name." + CONFLICT),
    (lambda p: p.CategoryLabel("L"), {}, cv.CompileError, "E-CE0003",
     "Missing value for category label `L`.\n\nPossible fix: provide its labels in the instance data or generation "
     "config."),
])
def test_instance_data_names(t, declare, data, cls, code, text):
    p = cv.Problem("p")
    declare(p)
    assert failure(lambda: t.compile_function(p, data)) == (cls, code, text, [CREATING])


def test_missing_placeholder_value(t, tmp_path):
    p = cv.Problem("p")
    p.Natural("N")
    cls, code, text, frames = failure(lambda: t.compile_function(p, {}))
    assert (cls, code) == (cv.CompileError, "E-CE0001")
    assert text.startswith("Missing value for placeholder `N` (declared as Placeholder(name=N, ndim=0, ")
    assert text.endswith("jagged=false, )).\n\nPossible fix: provide a value for it in the instance data.")
    assert frames == [CREATING, checking("N")]
    # The compiler's frame is located at the line that asked for it.
    with pytest.raises(cv.CompileError) as info:
        line = inspect.currentframe().f_lineno + 1
        t.compile_function(p, {})
    assert f'defined at File "{__file__}", line {line}, ' in str(info.value)


# --- data conversion -------------------------------------------------------------

SHAPE_FIX = ".\n\nPossible fix: ensure the data matches the declared shape."


def labelled(p):
    C = p.CategoryLabel("C")
    p.Placeholder("c", dtype=C)


@pytest.mark.parametrize("declare, data, cls, code, text, frames", [
    (lambda p: p.Binary("a"), {"a": 2}, cv.TypeError, "E-TE0500",
     "Could not convert value from unsigned integer 2 to binary value", [CREATING, checking("a")]),
    (lambda p: p.Binary("a"), {"a": -1}, ValueError, "E-TE0501",
     "Value `-1` is out of the valid range: non-negative integers", [CREATING, checking("a")]),
    (lambda p: p.Natural("a", less_than=5), {"a": 5}, ValueError, "E-TE0501",
     "Value `5` is out of the valid range: natural number less than 5", [CREATING, checking("a")]),
    (lambda p: p.Integer("a"), {"a": 4.5}, cv.TypeError, "E-TE0500",
     "Could not convert value from floating point number 4.5 to i64", [CREATING, checking("a")]),
    (lambda p: p.Float("a", ndim=2), {"a": [[1, 2], [3]]}, cv.TypeError, "E-TE0503",
     "Invalid array shape while constructing an array: incompatible shapes" + SHAPE_FIX, [CREATING, checking("a")]),
    (lambda p: p.Float("a", ndim=2), {"a": []}, cv.TypeError, "E-TE0503",
     "Invalid array shape while constructing an array: unsupported operation" + SHAPE_FIX,
     [CREATING, checking("a")]),
    (lambda p: p.Float("a", shape=[3, 2]), {"a": [[1, 2], [3, 4]]}, cv.TypeError, "E-TE0500",
     "Could not convert value from list of length 2 to array of shape [Some(3), Some(2)]", [CREATING, checking("a")]),
    (lambda p: p.Float("a", ndim=3, jagged=True), {"a": np.zeros((2, 3), dtype=object)}, cv.TypeError, "E-TE0500",
     "Could not convert value from tensor of dimension 2 to jagged array of dimension 3", [CREATING, checking("a")]),
    (lambda p: p.PartialDict("a", dtype=float, dict_keys=int), {"a": [1, 2]}, cv.TypeError, "E-TE0500",
     "Could not convert value from Python object of type <class 'list'> to dict", [CREATING, checking("a")]),
    (labelled, {"C": ["a", "b", "a"], "c": "z"}, ValueError, "E-TE0501",
     'Value `String("z")` is out of the valid range: one of {String("a"), String("b")}', [CREATING, checking("c")]),
    # A label's own data is read before any placeholder, outside their frames.
    (labelled, {"C": "ab", "c": "a"}, cv.TypeError, "E-TE0500",
     "Could not convert value from Python object of type <class 'str'> to vector", [CREATING]),
    (labelled, {"C": [None], "c": "a"}, cv.TypeError, "E-TE0500",
     "Could not convert value from Python object of type <class 'NoneType'> to category label value", [CREATING]),
])
def test_refused_data(t, declare, data, cls, code, text, frames):
    p = cv.Problem("p")
    declare(p)
    assert failure(lambda: t.compile_function(p, data)) == (cls, code, text, frames)


# --- decision variables ----------------------------------------------------------


def test_bound_never_nan(t):
    p = cv.Problem("p")
    lower = p.Float("lower")
    p.ContinuousVar("x", lower_bound=lower, upper_bound=10)
    cls, code, text, frames = failure(lambda: t.compile_function(p, {"lower": float("nan")}))
    assert (cls, code, text) == (cv.ModelingError, "E-CE0204",
                                 "Invalid bound for a decision variable: lower(NaN) or upper(10) never be NAN")
    assert frames[0] == CREATING
    assert len(frames) == 2 and frames[1].startswith("while registering decision variable `x`: DecisionVariable(")


def test_element_count_beyond_limits(t):
    p = cv.Problem("p")
    N = p.Natural("N")
    p.BinaryVar("x", shape=[N, N])
    cls, code, text, frames = failure(lambda: t.compile_function(p, {"N": 2**32}))
    assert (cls, code, text) == (cv.TypeError, "E-TE0503", "Invalid array shape while constructing an array: the "
                                 "shape does not fit in type limits" + SHAPE_FIX)
    assert frames[0] == CREATING
    assert len(frames) == 2 and frames[1].startswith("while registering decision variable `x`: DecisionVariable(")


# --- evaluation ------------------------------------------------------------------


@pytest.fixture()
def model():
    """Scalar y declared first, then x of shape [N]; v a Float of shape [N], d a Float, k a Natural, m an
    Integer."""
    p = cv.Problem("p")
    y = p.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    N = p.Natural("N")
    x = p.ContinuousVar("x", shape=[N], lower_bound=-10, upper_bound=10)
    v = p.Float("v", shape=[N])
    d = p.Float("d")
    k = p.Natural("k")
    m = p.Integer("m")
    data = {"N": 3, "v": np.array([1.5, 0.0, -2.0]), "d": 2.0, "k": 1, "m": 4}
    return dict(p=p, y=y, x=x, v=v, d=d, k=k, m=m, data=data)


def compile_with(t, model, expr, **data):
    return t.compile_function(model["p"], {**model["data"], **data}, expr)


COEFFICIENT = ("Invalid coefficient for the ZELQA instance: the coefficient is {}.\n\nThe instance format stores each "
               "coefficient as a finite, non-zero number.\n\nPossible fix: look for NaN or infinite values in the "
               "instance data, and for constant parts of the model's expressions that evaluate to NaN, infinity, or "
               "exactly zero.")


@pytest.mark.parametrize("make, data, cls, code, text", [
    (lambda m: m["y"] / m["d"], {"d": 0.0}, ValueError, "E-TE0508", "Division by zero: `x0 / 0`"),
    (lambda m: m["y"] / m["x"][0], {}, cv.TypeError, "E-TE0500",
     "Could not convert value from an expression containing decision variables to a constant coefficient"),
    (lambda m: m["v"][0] * m["y"], {"v": np.array([np.nan, 0.0, 0.0])}, ValueError, "E-TE0509",
     COEFFICIENT.format("NaN")),
    (lambda m: m["v"][0] * m["y"], {"v": np.array([np.inf, 0.0, 0.0])}, ValueError, "E-TE0509",
     COEFFICIENT.format("infinite")),
])
def test_evaluation_errors(t, model, make, data, cls, code, text):
    got_cls, got_code, got_text, _ = failure(lambda: compile_with(t, model, make(model), **data))
    assert (got_cls, got_code, got_text) == (cls, code, text)


def test_index_out_of_bounds_frames(t, model):
    expr = model["v"][model["k"]] * model["y"]
    assert failure(lambda: compile_with(t, model, expr, k=5)) == (
        cv.ModelingError, "E-CE0008", "Index 5 is out of bounds for axis 0, which has size 3", [
            "while evaluating expression `v[k] * y` as a function,",
            "while evaluating expression `v[k] * y` as type `float!`,",
            "while evaluating expression `v[k] * y`,",
            "while evaluating expression `v[k]`,",
        ])


@pytest.mark.parametrize("make, shown, actual", [
    (lambda m: m["v"], "v", "Array[N; float]"),
    (lambda m: "a", '"a"', 'Literal["a"]'),
    (lambda m: lambda i: i, "lambda i: i", "a lambda function"),
])
def test_expression_that_is_no_number(t, model, make, shown, actual):
    # The expression is checked against float! before the evaluation.
    assert failure(lambda: compile_with(t, model, make(model))) == (
        cv.TypeError, "E-TE0004", f"Could not match actual type `{actual}` with expected `float!`",
        [f"while checking if expression `{shown}` has type `float!`,"])


def test_internal_error_asks_for_a_report(t, model):
    # Dictionary literals are not evaluated yet: an internal error, with its
    # frames, that asks for a report.
    expr = cv.Expression({1: 2.0})[1] * model["y"]
    cls, code, text, frames = failure(lambda: compile_with(t, model, expr))
    assert (cls, code, text) == (RuntimeError, "E-CE0007", "Internal error: not yet implemented: Dict evaluation not "
                                 "implemented.\n\n" + REPORT)
    assert frames[-2:] == ["while evaluating expression `{1: 2}[1]`,", "while evaluating expression `{1: 2}`,"]


@pytest.mark.parametrize("args, kwargs, cls, text", [
    ((), {}, TypeError, "_compile_function() missing 2 required positional arguments: 'problem' and 'instance_data'"),
    ((1, {}), {}, TypeError, "argument 'problem': 'int' object cannot be cast as 'Problem'"),
    (("P", [("a", 1)]), {}, TypeError, "argument 'instance_data': instance data must be a dict, not 'list'"),
    (("P", {1: 2}), {}, TypeError, "argument 'instance_data': instance data names must be str, not 'int'"),
    (("P", {}), {"expr": object()}, TypeError, "argument 'expr': "),
])
def test_argument_errors(t, args, kwargs, cls, text):
    p = cv.Problem("p")
    args = tuple(p if a == "P" else a for a in args)
    with pytest.raises(cls) as info:
        t.compile_function(*args, **kwargs)
    assert type(info.value) is cls
    assert str(info.value).startswith(text), str(info.value)


@pytest.mark.parametrize("table, name, code, text", [
    ("dvar", "x", "E-CE0201",
     "Unknown decision variable name `x`.\n\nNo decision variable with this name is registered in the compiler."),
    ("constraint", "c", "E-CE0301", "Unknown constraint name `c`: no matching constraint was found in the compiled model"),
])
def test_errors_of_the_compiler_tables(t, table, name, code, text):
    # Raised as a namespace error is: no frames, the header and two empty lines.
    with pytest.raises(Exception) as info:
        t.raise_unknown_name(table, name)
    # The test module's own copy of the classes.
    assert type(info.value).__name__ == "ModelingError"
    assert info.value.error_code == code
    assert str(info.value) == f"Traceback (most recent last):\n\n\nerror[{code}] {text}\n\n" + HINT + doc_url(code)
