"""Decision variables: the factories of Problem (kinds, shapes, keys, bounds and every refusal of them),
the DecisionVar class (properties, text form) and its expression face."""

import inspect
import json
import warnings

import numpy as np
import pytest

import corvane as cv
from coded_errors import HINT, doc_url


def coded_text(code, message):
    """The whole text of a coded error raised without a traceback."""
    return f"error[{code}] {message}\n\n{HINT}{doc_url(code)}"


# ---------------------------------------------------------------- factories and text form

@pytest.mark.parametrize("declare, text", [
    (lambda p: p.ContinuousVar("x", lower_bound=0, upper_bound=10),
     'DecisionVariable(name="x", kind=CONTINUOUS, shape=, lower_bound=0, upper_bound=10, )'),
    (lambda p: p.BinaryVar("x"),
     'DecisionVariable(name="x", kind=BINARY, shape=, lower_bound=0, upper_bound=1, )'),
    (lambda p: p.IntegerVar("x", shape=[3], lower_bound=-1, upper_bound=2.5),
     'DecisionVariable(name="x", kind=INTEGER, shape=3, lower_bound=-1, upper_bound=2.5, )'),
    (lambda p: p.SemiIntegerVar("x", shape=(3, 4), lower_bound=1, upper_bound=5, latex=None, description=None),
     'DecisionVariable(name="x", kind=SEMI_INTEGER, shape=3, 4, lower_bound=1, upper_bound=5, )'),
    (lambda p: p.SemiContinuousVar("x", lower_bound=1, upper_bound=5, description="d \"q\"", latex="\\hat{x}"),
     'DecisionVariable(name="x", kind=SEMI_CONTINUOUS, shape=, lower_bound=1, upper_bound=5, '
     'latex="\\\\hat{x}", description="d \\"q\\"", )'),
    (lambda p: p.DecisionVar("x", kind=cv.DecisionVarKind.INTEGER, lower_bound=0, upper_bound=3),
     'DecisionVariable(name="x", kind=INTEGER, shape=, lower_bound=0, upper_bound=3, )'),
    (lambda p: p.BinaryVar("x", dict_keys=["a", "b"]),
     'DecisionVariable(name="x", kind=BINARY, keys=Literal["a", "b"], lower_bound=0, upper_bound=1, )'),
])
def test_factories_and_the_text_form(declare, text):
    p = cv.Problem("p")
    x = declare(p)
    assert type(x) is cv.DecisionVar
    assert repr(x) == str(x) == text


def test_factories_read_the_problem_namespace():
    p = cv.Problem("p")
    N = p.Length("M")
    U = p.Float("U", shape=[N])
    x = p.IntegerVar("x", shape=[N], lower_bound=0, upper_bound=U)
    assert repr(x) == 'DecisionVariable(name="x", kind=INTEGER, shape=M, lower_bound=0, upper_bound=U, )'
    f = p.ContinuousVar("f", shape=[N, N], lower_bound=0, upper_bound=lambda i, j: U[i] + U[j])
    assert repr(f.upper_bound) == "Expression(lambda (i, j): U[i] + U[j])"
    assert str(p.infer(x)) == "Array[M; int!]"
    assert str(p.infer(p.BinaryVar("b"))) == "binary!"


# ---------------------------------------------------------------- properties

def test_properties_of_an_array_variable():
    p = cv.Problem("p")
    N = p.Length("M")
    x = p.ContinuousVar("x", shape=[N, 2], lower_bound=0, upper_bound=10, latex="X", description="flows")
    assert x.name == "x"
    assert x.kind == cv.DecisionVarKind.CONTINUOUS
    assert x.kind is not x.kind
    assert (x.ndim, x.description, x.custom_latex) == (2, "flows", "X")
    assert [type(s) for s in x.shape] == [cv.Expression, cv.Expression]
    assert cv.is_same(x.shape[0], N) and cv.is_same(x.shape[1], 2)
    assert repr(x.lower_bound) == "Expression(0)" and repr(x.upper_bound) == "Expression(10)"
    assert x.lower_bound is not x.lower_bound


def test_properties_of_scalar_and_dictionary_variables():
    p = cv.Problem("p")
    s = p.BinaryVar("s")
    assert (s.ndim, s.shape, s.description, s.custom_latex) == (0, (), None, None)
    d = p.BinaryVar("d", dict_keys=["a", "b"])
    assert (d.ndim, d.shape) == (None, None)


def test_properties_are_read_only_and_the_class_has_no_constructor():
    p = cv.Problem("p")
    x = p.BinaryVar("x")
    for name in ["name", "kind", "description", "ndim", "shape", "lower_bound", "upper_bound", "custom_latex"]:
        with pytest.raises(AttributeError):
            setattr(x, name, 1)
    with pytest.raises(TypeError, match="cannot create"):
        cv.DecisionVar()


def test_property_docstrings():
    assert cv.DecisionVar.__doc__.startswith("A decision variable in a mathematical model.")
    assert cv.DecisionVar.ndim.__doc__ == ("The number of dimensions this decision variable represents.\n\n"
                                           "This is 0 for scalar variables, and None for dictionary variables.")
    assert cv.DecisionVar.shape.__doc__ == (
        "The shape tuple of the decision variable, consisting of `Expression`s\n"
        "that define the size of each dimension.\n\n"
        "This is an empty tuple if the variable is a scalar, and None if it's a\n"
        "dictionary variable.")
    assert cv.DecisionVar.custom_latex.__doc__ == (
        "The custom latex representation of this decision variable, if defined.\n\n"
        "When no custom latex is defined, the default representation is to use the variable name.")


@pytest.mark.parametrize("method, signature", [
    ("DecisionVar", "(name, *, kind, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                    "description=None)"),
    ("BinaryVar", "(name, *, shape=None, dict_keys=None, latex=None, description=None)"),
    ("IntegerVar", "(name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, description=None)"),
    ("ContinuousVar", "(name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                      "description=None)"),
    ("SemiIntegerVar", "(name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                       "description=None)"),
    ("SemiContinuousVar", "(name, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                          "description=None)"),
])
def test_factory_signatures(method, signature):
    assert str(inspect.signature(getattr(cv.Problem, method))) == "(self, /, " + signature[1:]


# ---------------------------------------------------------------- refusals

def test_shape_and_keys_together_are_refused():
    p = cv.Problem("p")
    before = repr(p)
    with pytest.raises(ValueError) as caught:
        p.BinaryVar("b2", shape=(), dict_keys=3)
    e = caught.value
    assert e.error_code == "E-MD0002"
    assert "error[E-MD0002] Conflicting decision variable parameters for `b2`.\n\nCannot specify both `dict_keys` " \
           "and `shape`." in str(e)
    assert repr(p) == before
    p.BinaryVar("b2")


def test_a_bound_of_the_wrong_dimension_names_what_it_may_be():
    p = cv.Problem("p")
    N = p.Length("M")
    U = p.Float("U", ndim=2)
    with pytest.raises(cv.TypeError) as caught:
        p.IntegerVar("x", shape=[N], lower_bound=0, upper_bound=U)
    assert caught.value.error_code == "E-TE0004"
    assert ("Could not match actual type `Array[:, :; float]` with expected `A scalar value "
            "or array of dimension 1 containing no decision variables`") in str(caught.value)
    with pytest.raises(cv.TypeError) as caught:
        p.IntegerVar("x", shape=[N, N], lower_bound=0, upper_bound=lambda i, j: "s")
    assert ("Could not match actual type `Literal[\"s\"]` with expected `A function/closure taking 2 arguments and "
            "returning a scalar, not including decision variables`") in str(caught.value)
    D = p.TotalDict("D", dtype=float, dict_keys=["a", "b"])
    with pytest.raises(cv.TypeError) as caught:
        p.IntegerVar("d", dict_keys=["a", "c"], lower_bound=D, upper_bound=5)
    assert 'with expected `A total dictionary placeholder matching keys: Literal["a", "c"]`' in str(caught.value)
    with pytest.raises(cv.TypeError) as caught:
        p.IntegerVar("d", dict_keys=["a", "c"], lower_bound=lambda k: "s", upper_bound=5)
    assert ("A function/closure with arguments matching `dict_keys`, returning a scalar, not including decision "
            "variables") in str(caught.value)
    assert repr(p.IntegerVar("d", dict_keys=["a", "b"], lower_bound=D, upper_bound=lambda k: 5).upper_bound) == \
        "Expression(lambda k: 5)"


def test_bounds_must_be_static_and_declared():
    p = cv.Problem("p")
    y = p.BinaryVar("y")
    with pytest.raises(cv.TypeError) as caught:
        p.ContinuousVar("x", lower_bound=y, upper_bound=1)
    assert caught.value.error_code == "E-TE0004"
    other = cv.Problem("q").Float("elsewhere")
    with pytest.raises(cv.TypeError) as caught:
        p.ContinuousVar("x", lower_bound=other, upper_bound=1)
    assert caught.value.error_code == "E-TE0005"
    assert "Unbound variable `elsewhere`.\n\nPossible fix: define it in the problem before using it." \
        in str(caught.value)


# ---------------------------------------------------------------- dictionary bounds over the variable's keys

# Keys written alike for a total dictionary and a variable (from the
# problem's length L and label set C), with one bound per key for the
# dictionary's data. Keys of one component are given bare, others as tuples.
SAME_KEYS = [
    ("a size", lambda L, C: 3, {0: 0.5, 1: 1.5, 2: 2.5}),
    ("a tuple of sizes", lambda L, C: (3, 2), {(i, j): 1 + i + j / 4 for i in range(3) for j in range(2)}),
    ("a length", lambda L, C: L, {0: 0.5, 1: 1.5}),
    ("a category label", lambda L, C: C, {"a": 0.5, "b": 1.5}),
    ("a length and a size", lambda L, C: (L, 3), {(i, j): 1 + i + j / 4 for i in range(2) for j in range(3)}),
    ("a size and a category label", lambda L, C: (3, C),
     {(i, c): 1 + i + (c == "b") / 4 for i in range(3) for c in "ab"}),
    ("a size and literal keys", lambda L, C: (2, ["u", "v"]),
     {(i, c): 1 + i + (c == "v") / 4 for i in range(2) for c in "uv"}),
]
NAME_DATA = {"L": 2, "C": ["a", "b"]}


def subscript_of(v):
    """The key of a dictionary variable's element, as a tuple."""
    return tuple(json.loads(v.parameters["subscripts"]))


@pytest.mark.parametrize("keys, bounds", [row[1:] for row in SAME_KEYS], ids=[row[0] for row in SAME_KEYS])
def test_a_total_dictionary_over_the_same_keys_bounds_a_variable(keys, bounds):
    p = cv.Problem("p")
    L = p.Length("L")
    C = p.CategoryLabel("C")
    ub = p.TotalDict("ub", dtype=float, dict_keys=keys(L, C))
    x = p.ContinuousVar("x", dict_keys=keys(L, C), lower_bound=0, upper_bound=ub)
    assert repr(x.upper_bound) == "Expression(ub)"
    # The same bounds as a function of the key, and as the negated dictionary.
    one = not isinstance(next(iter(bounds)), tuple)
    below = (lambda k: -ub[k]) if one else (lambda i, j: -ub[i, j])
    p.ContinuousVar("y", dict_keys=keys(L, C), lower_bound=below, upper_bound=ub)
    fixed_key = next(iter(bounds))
    inst = p.eval({"ub": bounds, **NAME_DATA}, fixed_variables={"x": {fixed_key: 0.25}})
    got = {(v.name, subscript_of(v)): (v.bound.lower, v.bound.upper) for v in inst.decision_variables}
    key = (lambda k: (k,)) if one else tuple
    assert got == {**{("x", key(k)): (0.0, b) for k, b in bounds.items()},
                   **{("y", key(k)): (-b, b) for k, b in bounds.items()}}
    fixed = [v.substituted_value for v in inst.decision_variables if v.has("substituted_value")]
    assert fixed == [0.25]


# A variable's keys against a dictionary's other keys: the expected side names the variable's key type.
@pytest.mark.parametrize("var_keys, dict_keys, actual, expected", [
    (lambda C: 3, lambda C: 4, "TotalDict[4; float]", "3"),
    (lambda C: (3, 2), lambda C: (2, 3), "TotalDict[Tuple[2, 3]; float]", "Tuple[3, 2]"),
    (lambda C: C, lambda C: 2, "TotalDict[2; float]", 'CategoryLabel("C")'),
    (lambda C: 2, lambda C: C, 'TotalDict[CategoryLabel("C"); float]', "2"),
], ids=["3 against 4", "(3, 2) against (2, 3)", "a label against a size", "a size against a label"])
def test_a_total_dictionary_over_other_keys_is_refused(var_keys, dict_keys, actual, expected):
    p = cv.Problem("p")
    C = p.CategoryLabel("C")
    ub = p.TotalDict("ub", dtype=float, dict_keys=dict_keys(C))
    before = repr(p)
    with pytest.raises(cv.TypeError) as caught:
        p.ContinuousVar("x", dict_keys=var_keys(C), lower_bound=0, upper_bound=ub)
    assert caught.value.error_code == "E-TE0004"
    # The mismatch comes without frames, so the traceback is empty.
    assert str(caught.value) == "Traceback (most recent last):\n\n\n" + coded_text(
        "E-TE0004", f"Could not match actual type `{actual}` with expected "
                    f"`A total dictionary placeholder matching keys: {expected}`")
    assert repr(p) == before


@pytest.mark.parametrize("field, record", [("lower_bound", "PyDecisionVarBound"),
                                           ("upper_bound", "PyDecisionVarBound"),
                                           ("dict_keys", "PyTotalDictKeySpec")])
def test_an_unconvertible_record_argument_keeps_the_conversion_error_as_cause(field, record):
    p = cv.Problem("p")
    kwargs = {"lower_bound": 0, "upper_bound": 1, field: object()}
    with pytest.raises(TypeError) as caught:
        p.ContinuousVar("y", **kwargs)
    e = caught.value
    assert type(e) is TypeError
    assert str(e) == f"argument '{field}': failed to extract field {record}.0"
    assert not hasattr(e, "error_code")
    cause = e.__cause__
    assert type(cause) is TypeError and cause.error_code == "E-TE0600"
    assert str(cause).startswith("error[E-TE0600] Cannot interpret a value of type `object` as an expression.")


def test_an_exception_of_a_bound_callable_is_wrapped_too():
    p = cv.Problem("p")
    def bound(i):
        raise ValueError("boom")
    with pytest.raises(TypeError) as caught:
        p.ContinuousVar("y", shape=[2], lower_bound=bound, upper_bound=1)
    assert str(caught.value) == "argument 'lower_bound': failed to extract field PyDecisionVarBound.0"
    assert type(caught.value.__cause__) is ValueError


@pytest.mark.parametrize("call, message", [
    (lambda p: p.ContinuousVar("y", shape="ab", lower_bound=0, upper_bound=1),
     "argument 'shape': Can't extract `str` to `Vec`"),
    (lambda p: p.ContinuousVar("y", upper_bound=1),
     "Problem.ContinuousVar() missing 1 required keyword-only argument: 'lower_bound'"),
    (lambda p: p.BinaryVar("y", lower_bound=0),
     "Problem.BinaryVar() got an unexpected keyword argument 'lower_bound'"),
    (lambda p: p.DecisionVar("y", kind=3, lower_bound=0, upper_bound=1),
     "argument 'kind': 'int' object cannot be cast as 'DecisionVarKind'"),
    (lambda p: p.BinaryVar(3), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda p: p.BinaryVar("y", description=3), "argument 'description': 'int' object cannot be converted to 'PyString'"),
])
def test_argument_errors(call, message):
    p = cv.Problem("p")
    with pytest.raises(TypeError) as caught:
        call(p)
    assert type(caught.value) is TypeError and str(caught.value) == message


def test_a_taken_name_is_refused_and_changes_nothing():
    p = cv.Problem("p")
    p.Natural("n")
    before = repr(p)
    with pytest.raises(cv.ModelingError) as caught:
        p.BinaryVar("n")
    assert caught.value.error_code == "E-MD0101"
    assert ("The name `n` is already used by a placeholder of type `natural`.\n\nPossible fix: choose a different "
            "name.") in str(caught.value)
    assert repr(p) == before
    p.BinaryVar("v")
    with pytest.raises(cv.ModelingError, match="already used by a decision variable of type `binary!`"):
        p.IntegerVar("v", lower_bound=0, upper_bound=1)
    assert p.BinaryVar("").name == ""
    with pytest.raises(cv.ModelingError, match="The name `` is already used by a decision variable"):
        p.BinaryVar("")


def test_a_callable_touching_the_problem_meets_its_exclusive_borrow():
    p = cv.Problem("p")
    with pytest.raises(TypeError) as caught:
        p.ContinuousVar("y", shape=[2], lower_bound=lambda i: p.BinaryVar("z"), upper_bound=1)
    assert str(caught.value) == "argument 'lower_bound': failed to extract field PyDecisionVarBound.0"
    assert type(caught.value.__cause__) is RuntimeError and str(caught.value.__cause__) == "Already borrowed"
    p.BinaryVar("z")


# ---------------------------------------------------------------- expression face

def test_a_variable_stands_for_its_name():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[3], lower_bound=0, upper_bound=1)
    assert repr(x + 1) == "Expression(x + 1)"
    assert repr(x[0]) == "Expression(x[0])"
    assert cv.is_same(x[1, 2], x[[1, 2]])
    assert cv.is_same(x[1], x[(1,)])
    assert cv.is_same(x.sum(), cv.Expression(x).sum())
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        x["ab"]


@pytest.mark.parametrize("missing", ["len_at", "diff", "bnot", "with_latex"])
def test_members_expression_has_and_a_variable_does_not(missing):
    p = cv.Problem("p")
    assert not hasattr(p.BinaryVar("x"), missing)


def test_truth_iteration_and_hash_are_refused():
    p = cv.Problem("p")
    x = p.BinaryVar("x")
    with pytest.raises(TypeError) as caught:
        bool(x)
    assert caught.value.error_code == "E-TE0611"
    assert str(caught.value).startswith("error[E-TE0611] A `DecisionVar` has no truth value")
    with pytest.raises(SyntaxError) as caught:
        list(x)
    assert caught.value.error_code == "E-SE0000"
    with pytest.raises(TypeError, match="unhashable"):
        hash(x)


def snapshot(p):
    return (repr(p), repr(p.objective), list(p.decision_vars), list(p.placeholders), list(p.named_exprs),
            list(p.category_labels))


@pytest.mark.parametrize("refused", [
    lambda p: p.BinaryVar("new", shape=(), dict_keys=3),
    lambda p: p.IntegerVar("new", lower_bound=object(), upper_bound=1),
    lambda p: p.IntegerVar("new", lower_bound=0, upper_bound=p.BinaryVar),
    lambda p: p.ContinuousVar("new", shape=["a"], lower_bound=0, upper_bound=1),
    lambda p: p.SemiContinuousVar("new", lower_bound=0, upper_bound=cv.Problem("q").Float("u")),
    lambda p: p.DecisionVar("taken", kind=cv.DecisionVarKind.BINARY, lower_bound=0, upper_bound=1),
    lambda p: p.NamedExpr("new", "text", save_in_zelqa=True),
    lambda p: p.NamedExpr("taken", 1),
    lambda p: p.CategoryLabel("taken"),
])
def test_no_refused_declaration_changes_the_problem(refused):
    p = cv.Problem("p")
    p.BinaryVar("taken")
    p += p.decision_vars["taken"]
    before = snapshot(p)
    with pytest.raises(Exception):
        refused(p)
    assert snapshot(p) == before
