"""Placeholders: the factories of Problem (representations, element types, dictionary keys and every
refusal of them), the Placeholder class (properties, text form) and its expression face (len_at,
subscripts)."""

import inspect

import numpy as np
import pytest

import corvane as cv
from coded_errors import HINT, doc_url


def coded_text(code, message):
    """The whole text of a coded error raised without a call stack."""
    return f"error[{code}] {message}\n\n{HINT}{doc_url(code)}"


def assert_undeclared(p, name):
    with pytest.raises(cv.ModelingError) as e:
        p.type_of(name)
    assert e.value.error_code == "E-MD0100"


# ---------------------------------------------------------------- factories and text form

FLOAT = "dtype=Scalar(Float), jagged=false, )"


@pytest.mark.parametrize("declare, text", [
    (lambda p, N, L: p.Float("f1"), "Placeholder(name=f1, ndim=0, dtype=Scalar(Float), jagged=false, )"),
    (lambda p, N, L: p.Placeholder("a", dtype=int), "Placeholder(name=a, ndim=0, dtype=Scalar(Integer), jagged=false, )"),
    # partial_dict alone has no effect; jagged alone stays a scalar.
    (lambda p, N, L: p.Integer("a", partial_dict=True), "Placeholder(name=a, ndim=0, dtype=Scalar(Integer), jagged=false, )"),
    (lambda p, N, L: p.Integer("a", jagged=True), "Placeholder(name=a, ndim=0, dtype=Scalar(Integer), jagged=true, )"),
    (lambda p, N, L: p.Binary("b", ndim=2), "Placeholder(name=b, ndim=2, dtype=Scalar(Binary), jagged=false, )"),
    (lambda p, N, L: p.Float("A", shape=(N, None)), "Placeholder(name=A, ndim=2, shape=[N, :], " + FLOAT),
    (lambda p, N, L: p.Float("A", shape=[3, N], ndim=2), "Placeholder(name=A, ndim=2, shape=[3, N], " + FLOAT),
    (lambda p, N, L: p.Float("A", shape=None), "Placeholder(name=A, ndim=0, " + FLOAT),
    (lambda p, N, L: p.Float("A", shape=N), "Placeholder(name=A, ndim=1, shape=[N], " + FLOAT),
    (lambda p, N, L: p.Float("A", shape=[]), "Placeholder(name=A, ndim=0, shape=[], " + FLOAT),
    (lambda p, N, L: p.Natural("n"), "Placeholder(name=n, ndim=0, dtype=Scalar(Natural), jagged=false, )"),
    (lambda p, N, L: p.Length("n", ndim=None, shape=[3]),
     "Placeholder(name=n, ndim=1, shape=[3], dtype=Scalar(Natural), jagged=false, )"),
    (lambda p, N, L: p.Dim("n", ndim=1), "Placeholder(name=n, ndim=1, dtype=Scalar(Natural), jagged=false, )"),
    (lambda p, N, L: p.Graph("g"),
     "Placeholder(name=g, ndim=1, dtype=Tuple([Scalar(Natural), Scalar(Natural)]), jagged=false, )"),
    (lambda p, N, L: p.Graph("g", dtype=L),
     'Placeholder(name=g, ndim=1, dtype=Tuple([CategoryLabel("L"), CategoryLabel("L")]), jagged=false, )'),
    (lambda p, N, L: p.Placeholder("t", dtype=(int, cv.DataType.BINARY), ndim=1),
     "Placeholder(name=t, ndim=1, dtype=Tuple([Scalar(Integer), Scalar(Binary)]), jagged=false, )"),
    (lambda p, N, L: p.Placeholder("t", dtype=tuple[int, float]),
     "Placeholder(name=t, ndim=0, dtype=Tuple([Scalar(Integer), Scalar(Float)]), jagged=false, )"),
    (lambda p, N, L: p.Float("x", latex="\\alpha", description="never printed"),
     "Placeholder(name=x, ndim=0, dtype=Scalar(Float), jagged=false, latex=\\alpha, )"),
    (lambda p, N, L: p.Float("", jagged=False), "Placeholder(name=, ndim=0, " + FLOAT),
    # Dictionaries: the declared keys as the placeholder text prints them.
    (lambda p, N, L: p.PartialDict("k1", dtype=float, dict_keys=["a", "b", "a"]),
     'Placeholder(name=k1, dict, dict_keys=Literal["a", "b"], ' + FLOAT),
    (lambda p, N, L: p.PartialDict("k2", dtype=float, dict_keys=0), "Placeholder(name=k2, dict, dict_keys=0, " + FLOAT),
    (lambda p, N, L: p.PartialDict("k3", dtype=float, dict_keys=(str, 3)),
     "Placeholder(name=k3, dict, dict_keys=(String, 3), " + FLOAT),
    (lambda p, N, L: p.TotalDict("d", dtype=int, dict_keys=N),
     "Placeholder(name=d, dict, dict_keys=N, dtype=Scalar(Integer), jagged=false, )"),
    (lambda p, N, L: p.Integer("d", dict_keys=(L, ("a", "b"))),
     'Placeholder(name=d, dict, dict_keys=(CategoryLabel(L), Literal["a", "b"]), dtype=Scalar(Integer), jagged=false, )'),
    (lambda p, N, L: p.Float("d", dict_keys=str, partial_dict=True), "Placeholder(name=d, dict, dict_keys=String, " + FLOAT),
])
def test_factories_and_the_text_form(declare, text):
    p = cv.Problem("p")
    N = p.Length("N")
    L = p.CategoryLabel("L")
    x = declare(p, N, L)
    assert type(x) is cv.Placeholder
    assert repr(x) == str(x) == text
    # The declaration is in the namespace.
    assert p.type_of(x.name) is not None


def test_natural_bound_prints_its_debug_form():
    p = cv.Problem("p")
    N = p.Length("N")
    m = p.Natural("m", less_than=N + 1)
    assert repr(m).startswith("Placeholder(name=m, ndim=0, dtype=RangeNat(StaticNaturalExpression(")
    assert repr(m).endswith("), jagged=false, )")
    assert str(p.type_of("m")) == "N + 1"


def test_a_tuple_valued_shape_stands_for_its_components():
    p = cv.Problem("p")
    pair = p.Placeholder("pair", dtype=(cv.DataType.NATURAL, cv.DataType.NATURAL))
    for name, ndim in (("T", None), ("U", 2)):
        t = p.Float(name, shape=pair, ndim=ndim)
        assert repr(t) == f"Placeholder(name={name}, ndim=2, shape=[pair[0], pair[1]], {FLOAT}"
        assert [repr(e) for e in t.shape] == ["Expression(pair[0])", "Expression(pair[1])"]
    with pytest.raises(cv.ModelingError) as e:
        p.Float("V", shape=pair, ndim=1)
    assert e.value.error_code == "E-MD0000"
    assert "is declared to be of dimension 1, but given inconsistent shape [pair[0], pair[1]]" in str(e.value)
    assert str(p.infer(p.Float("W", shape=pair)[0, 1])) == "float"


@pytest.mark.parametrize("keys, text", [
    (5, "5"), (True, "1"), (int, "integer"), (cv.DataType.NATURAL, "natural"), (np.uint8, "natural"),
    (np.dtype("int64"), "integer"), (bool, "binary"), (str, "String"),
    (("a", "b"), 'Literal["a", "b"]'), (["b", "a", "b"], 'Literal["b", "a"]'), ([], "Literal[]"),
    (np.array(["a", "b"]), 'Literal["a", "b"]'),
    ((int, str), "(integer, String)"), ((str, 3), "(String, 3)"),
    # Expressions: a static natural bounds a range, a tuple gives an element per component; anything else is read
    # as a key set.
    ("N", "N"), ("N + 1", "N + 1"), ("range(N)", "range(N): natural"), ("S", "set(S): integer"),
    ("(N, 3)", "(N, 3)"), ("(N, S)", "set((N, S)): (natural, integer)"),
])
def test_dictionary_keys(keys, text):
    p = cv.Problem("p")
    N = p.Length("N")
    S = p.Integer("S", ndim=1)
    if isinstance(keys, str) and keys not in ("a", "b"):
        keys = eval(keys, {"N": N, "S": S, "range": cv.range})
    d = p.PartialDict("d", dtype=float, dict_keys=keys)
    assert repr(d) == f"Placeholder(name=d, dict, dict_keys={text}, {FLOAT}"


def test_dictionary_key_refusals():
    p = cv.Problem("p")
    # Not key types, so the expression conversion decides, and its error is the one reported.
    for keys, type_name in [([int, str], "list"), (cv.DataType.FLOAT, "DataType"), (None, "NoneType"),
                            (object(), "object")]:
        with pytest.raises(TypeError) as e:
            p.PartialDict("d", dtype=float, dict_keys=keys)
        assert type(e.value) is TypeError and not hasattr(e.value, "error_code")
        assert str(e.value).startswith(
            f"argument 'dict_keys': error[E-TE0600] Cannot interpret a value of type `{type_name}` as an expression.")
    # A negative or float key bound is an expression that is neither a natural nor a set.
    for keys in (-1, 2.5):
        with pytest.raises(cv.TypeError) as e:
            p.PartialDict("d", dtype=float, dict_keys=keys)
        assert e.value.error_code == "E-TE0014"
    assert_undeclared(p, "d")


# ---------------------------------------------------------------- refusals

@pytest.mark.parametrize("declare, exc, code, message", [
    (lambda p, N: p.Integer("a", jagged=True, partial_dict=False), ValueError, "E-MD0001",
     "Conflicting placeholder parameters for `a`.\n\nCannot specify both dict-related parameters (`partial_dict`) "
     "and array-related parameters (`jagged`)."),
    (lambda p, N: p.Integer("a", ndim=0, dict_keys=N), ValueError, "E-MD0001",
     "Conflicting placeholder parameters for `a`.\n\nCannot specify both dict-related parameters (`dict_keys`) "
     "and array-related parameters (`ndim`)."),
    (lambda p, N: p.Integer("a", shape=[3], jagged=True, dict_keys=N, partial_dict=True), ValueError, "E-MD0001",
     "Conflicting placeholder parameters for `a`.\n\nCannot specify both dict-related parameters (`dict_keys`, "
     "`partial_dict`) and array-related parameters (`shape`, `jagged`)."),
    # The combination is checked before the keys are resolved: these keys would fail on their own.
    (lambda p, N: p.Length("a", dict_keys=2.5), ValueError, "E-MD0001",
     "Conflicting placeholder parameters for `a`.\n\nCannot specify both dict-related parameters (`dict_keys`) "
     "and array-related parameters (`ndim`)."),
    (lambda p, N: p.Float("f", ndim=3, shape=[N, N]), cv.ModelingError, "E-MD0000",
     "Dimension mismatch: placeholder `f` is declared to be of dimension 3, but given inconsistent shape [N, N]"),
    (lambda p, N: p.Float("f", ndim=1, shape=[None, 3]), cv.ModelingError, "E-MD0000",
     "Dimension mismatch: placeholder `f` is declared to be of dimension 1, but given inconsistent shape [:, 3]"),
    (lambda p, N: p.Length("f", shape=[3]), cv.ModelingError, "E-MD0000",
     "Dimension mismatch: placeholder `f` is declared to be of dimension 0, but given inconsistent shape [3]"),
    (lambda p, N: p.TotalDict("d", dtype=float, dict_keys=str), cv.TypeError, "E-TE0500",
     "Could not convert value from undeterminate String to bounded key"),
    (lambda p, N: p.TotalDict("d", dtype=float, dict_keys=(3, int)), cv.TypeError, "E-TE0500",
     "Could not convert value from unbounded key of type Integer to bounded key"),
    (lambda p, N: p.Float("N"), cv.ModelingError, "E-MD0101",
     "The name `N` is already used by a placeholder of type `natural`.\n\nPossible fix: choose a different name."),
    (lambda p, N: p.Placeholder("c", dtype=cv.Problem("q").CategoryLabel("C")), cv.ModelingError, "E-MD0102",
     "Undefined category label `C`; available category labels: []"),
    # An undefined label is reported even when the name is taken too.
    (lambda p, N: p.Graph("N", dtype=cv.Problem("q").CategoryLabel("C")), cv.ModelingError, "E-MD0102",
     "Undefined category label `C`; available category labels: []"),
])
def test_declaration_refusals(declare, exc, code, message):
    p = cv.Problem("p")
    N = p.Length("N")
    before = repr(p)
    with pytest.raises(exc) as e:
        declare(p, N)
    assert type(e.value) is exc
    assert e.value.error_code == code
    assert str(e.value).endswith(coded_text(code, message))
    assert repr(p) == before
    for name in ("a", "f", "d", "c"):
        assert_undeclared(p, name)
    assert str(p.type_of("N")) == "natural"


def test_type_errors_of_shapes_and_bounds():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=1)
    M = cv.Problem("q").Length("M")
    cases = [
        (lambda: p.Natural("m", less_than=x), "E-TE0004",
         "    while checking if expression `x` has type `natural`,",
         "error[E-TE0004] Could not match actual type `float!` with expected `natural`"),
        # Shapes are read against the declarations made before; another problem's names are unknown.
        (lambda: p.Float("m", shape=[M]), "E-TE0005",
         "    while checking if expression `M` has type `natural`,", "error[E-TE0005] Unbound variable `M`."),
    ]
    for declare, code, frame, label in cases:
        with pytest.raises(cv.TypeError) as e:
            declare()
        assert e.value.error_code == code
        text = str(e.value)
        assert text.startswith("Traceback (most recent last):\n" + frame)
        assert label in text
    assert_undeclared(p, "m")


@pytest.mark.parametrize("declare, exc, message", [
    (lambda p: p.Placeholder("z", dtype=None), TypeError,
     "argument 'dtype': error[E-TE0608] `None` of type `NoneType` is not a valid placeholder data type."),
    (lambda p: p.Graph("z", dtype=None), TypeError,
     "argument 'dtype': error[E-TE0608] `None` of type `NoneType` is not a valid placeholder data type."),
    (lambda p: p.Float("z", jagged=None), TypeError, "argument 'jagged': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda p: p.Float("z", partial_dict=1), TypeError,
     "argument 'partial_dict': 'int' object cannot be converted to 'PyBool'"),
    (lambda p: p.Float("z", ndim=1.5), TypeError, "argument 'ndim': 'float' object cannot be interpreted as an integer"),
    (lambda p: p.Float("z", ndim=-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda p: p.Float("z", shape="ab"), TypeError, "argument 'shape': Can't extract `str` to `Vec`"),
    (lambda p: p.Float("z", latex=3), TypeError, "argument 'latex': 'int' object cannot be converted to 'PyString'"),
    (lambda p: p.Float(3), TypeError, "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda p: p.Natural("z", less_than=object()), TypeError,
     "argument 'less_than': error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
    (lambda p: p.PartialDict("z", dtype=float), TypeError,
     "Problem.PartialDict() missing 1 required keyword-only argument: 'dict_keys'"),
    (lambda p: p.Float("z", 2), TypeError, "Problem.Float() takes 1 positional argument but 2 were given"),
    (lambda p: p.Graph("z", ndim=1), TypeError, "Problem.Graph() got an unexpected keyword argument 'ndim'"),
    (lambda p: cv.Problem.Float(3, "z"), TypeError,
     "descriptor 'Float' for 'corvane.Problem' objects doesn't apply to a 'int' object"),
])
def test_argument_errors(declare, exc, message):
    p = cv.Problem("p")
    with pytest.raises(exc) as e:
        declare(p)
    assert type(e.value) is exc
    assert not hasattr(e.value, "error_code")
    assert str(e.value).startswith(message)
    assert_undeclared(p, "z")


def test_factories_hold_the_problem_while_converting():
    p = cv.Problem("p")
    class Axis:
        def __index__(self):
            p.Float("inner")
            return 1

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        p.Float("z", ndim=Axis())
    assert_undeclared(p, "z")
    assert_undeclared(p, "inner")


# ---------------------------------------------------------------- properties

def test_properties_of_a_scalar():
    p = cv.Problem("p")
    x = p.Float("x")
    assert x.name == "x"
    assert x.ndim == 0
    assert x.shape == ()
    assert x.shape_spec is None
    assert x.jagged is False
    assert x.dtype == cv.DataType.FLOAT and type(x.dtype) is cv.DataType
    assert x.description is None and x.custom_latex is None
    y = p.Integer("y", latex="y_0", description="the y")
    assert (y.custom_latex, y.description) == ("y_0", "the y")
    for attribute in ("name", "ndim", "dtype", "shape", "shape_spec", "jagged", "description", "custom_latex"):
        with pytest.raises(AttributeError):
            setattr(x, attribute, None)


def test_shapes():
    p = cv.Problem("p")
    N = p.Length("N")
    A = p.Float("A", ndim=2)
    assert [repr(e) for e in A.shape] == ["Expression(A.len_at(0))", "Expression(A.len_at(1))"]
    assert A.shape_spec is None
    assert cv.is_same(A.shape[0], A.len_at(0)) and cv.is_same(A.shape[1], A.len_at(1))
    assert "shape=[" not in repr(A)
    J = p.Integer("J", ndim=3, jagged=True)
    assert repr(J.shape[0]) == "Expression(J.len_at(0))" and J.shape[1:] == (None, None)
    assert J.jagged is True
    B = p.Float("B", shape=(N, None))
    for shape in (B.shape, B.shape_spec):
        assert len(shape) == 2 and repr(shape[0]) == "Expression(N)" and shape[1] is None
    # Each read builds new objects.
    assert B.shape[0] is not B.shape[0]
    d = p.PartialDict("d", dtype=float, dict_keys=str)
    assert (d.ndim, d.shape, d.shape_spec, d.jagged) == (None, None, None, False)


def test_dtypes():
    p = cv.Problem("p")
    N = p.Length("N")
    L = p.CategoryLabel("L")
    m = p.Natural("m", less_than=N)
    assert type(m.dtype) is cv.Expression and repr(m.dtype) == "Expression(N)"
    assert N.dtype == cv.DataType.NATURAL
    g = p.Graph("g", dtype=L)
    assert type(g.dtype) is tuple and [repr(v) for v in g.dtype] == ['CategoryLabel(name="L")'] * 2
    t = p.Placeholder("t", dtype=(cv.DataType.INTEGER, (bool, N)))
    assert t.dtype[0] == cv.DataType.INTEGER
    assert t.dtype[1][0] == cv.DataType.BINARY and repr(t.dtype[1][1]) == "Expression(N)"
    b = p.Binary("b")
    assert b.dtype == cv.DataType.BINARY and b.dtype is not b.dtype


def test_class_facts():
    p = cv.Problem("p")
    x = p.Float("x")
    assert cv.Placeholder.__module__ == "corvane"
    assert cv.Placeholder.__doc__.startswith("A placeholder for instance-specific parameters.")
    assert cv.Placeholder.dtype.__doc__ == "This placeholder's data type (natural, integer, float, etc.)"
    assert cv.Placeholder.custom_latex.__doc__.startswith(
        "The custom latex representation of this placeholder, if defined.")
    with pytest.raises(TypeError, match="^cannot create 'corvane.Placeholder' instances$"):
        cv.Placeholder()
    with pytest.raises(TypeError):
        hash(x)
    with pytest.raises(TypeError):
        {x}


# ---------------------------------------------------------------- expression face

def test_len_at():
    p = cv.Problem("p")
    A = p.Float("A", ndim=2)
    assert repr(A.len_at(0)) == "Expression(A.len_at(0))"
    assert repr(A.len_at(axis=1, latex="m")) == "Expression(A.len_at(1))"
    assert A.len_at(0, latex="m").custom_latex == "m"
    assert cv.is_same(A.len_at(True), A.len_at(1))
    assert str(p.infer(A.len_at(0))) == "natural"
    # Not compared with ndim here: type checking reports it.
    assert repr(A.len_at(5)) == "Expression(A.len_at(5))"
    d = p.PartialDict("d", dtype=float, dict_keys=str)
    assert repr(d.len_at(0)) == "Expression(d.len_at(0))"


@pytest.mark.parametrize("call, exc, message", [
    (lambda A: A.len_at(-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda A: A.len_at(1.5), TypeError, "argument 'axis': 'float' object cannot be interpreted as an integer"),
    (lambda A: A.len_at(0, latex=3), TypeError, "argument 'latex': 'int' object cannot be converted to 'PyString'"),
    (lambda A: A.len_at(), TypeError, "Placeholder.len_at() missing 1 required positional argument: 'axis'"),
    (lambda A: A.len_at(0, 1), TypeError, "Placeholder.len_at() takes 1 positional argument but 2 were given"),
    (lambda A: cv.Placeholder.len_at(3, 0), TypeError,
     "descriptor 'len_at' for 'corvane.Placeholder' objects doesn't apply to a 'int' object"),
    (lambda A: A["ab"], TypeError, "Can't extract `str` to `Vec`"),
])
def test_expression_face_refusals(call, exc, message):
    p = cv.Problem("p")
    A = p.Float("A", ndim=2)
    with pytest.raises(exc) as e:
        call(A)
    assert type(e.value) is exc and str(e.value) == message


def test_subscripts():
    p = cv.Problem("p")
    N = p.Length("N")
    A = p.Float("A", shape=[N, N])
    assert repr(A[0, 1]) == "Expression(A[0, 1])"
    assert cv.is_same(A[[0, 1]], A[0, 1])
    assert cv.is_same(A[(0, 1)], A[0, 1])
    # Passed as an argument, a placeholder converts into the same reference.
    assert cv.is_same(cv.Expression(A)[0, 1], A[0, 1])
    assert repr(A[0:2]) == "Expression(A[0:2])"
    assert repr(A[N - 1]) == "Expression(A[N - 1])"
    assert str(p.infer(A[0, 1])) == "float"
    with pytest.raises(TypeError) as e:
        A[object()]
    assert e.value.error_code == "E-TE0600"
    assert str(e.value).startswith("error[E-TE0600] Cannot interpret a value of type `object` as an expression.")


def test_signatures_and_docstrings():
    p = cv.Problem("p")
    scalar = "ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, latex=None, description=None"
    signatures = {
        "Placeholder": f"(name, *, dtype, {scalar})",
        "Integer": f"(name, *, {scalar})", "Float": f"(name, *, {scalar})", "Binary": f"(name, *, {scalar})",
        "Natural": f"(name, *, less_than=None, {scalar})",
        "Length": "(name, *, less_than=None, ndim=Ellipsis, shape=None, jagged=False, dict_keys=None, "
                  "partial_dict=None, latex=None, description=None)",
        "PartialDict": "(name, *, dtype, dict_keys, latex=None, description=None)",
        "TotalDict": "(name, *, dtype, dict_keys, latex=None, description=None)",
        "Graph": "(name, *, dtype=Ellipsis, latex=None, description=None)",
    }
    signatures["Dim"] = signatures["Length"]
    for name, text in signatures.items():
        assert str(inspect.signature(getattr(p, name))) == text, name
    assert str(inspect.signature(p.Float("A").len_at)) == "(axis, *, latex=None)"
    see = "See {py:class}`~corvane.Placeholder` for more details on placeholders."
    assert cv.Problem.Float.__doc__ == (
        "Defines a {py:class}`~corvane.Placeholder` representing a floating-point (real) number in this problem's "
        "namespace.\n\nA shorthand for {py:meth}`Problem.Placeholder(dtype=DataType.FLOAT) "
        "<corvane.Problem.Placeholder>`, provided for clarity and convenience.\n" + see)
    assert cv.Problem.Binary.__doc__ == (
        "Defines a `Placeholder` representing a binary number in this problem's namespace.\n\n"
        "A shorthand for `Problem.Placeholder(dtype=DataType.BINARY)`, provided for clarity and convenience.\n"
        "See `Problem.Placeholder` for more details on placeholders.")
    assert cv.Problem.Dim.__doc__.split("\n\n")[1].startswith(
        "This is just a shorthand for {py:meth}`Problem.Natural(ndim=0) <corvane.Problem.Natural>` and effectively "
        "the same as any other natural\nplaceholder for practical purposes. The use of `Dim` is recommended")
    assert cv.Problem.Length.__doc__.endswith("\n\n" + see)
    assert cv.Problem.TotalDict.__doc__ == "A shorthand for creating a total dictionary placeholder with key type"
    assert cv.Problem.Graph.__doc__.endswith("By default `vertex` is `DataType.Natural` but can be specified.")
    assert not cv.Problem.Placeholder.__doc__


# ---------------------------------------------------------------- shared methods and operators

@pytest.mark.parametrize("build, text", [
    (lambda n, A, c: A.sum(), "Expression(sum(A))"),
    (lambda n, A, c: A.sum(axis=0), "Expression(A.sum(0))"),
    (lambda n, A, c: A.prod(axis=[0, 1]), "Expression(A.prod(0, 1))"),
    (lambda n, A, c: A.max(), "Expression(max(A))"),
    (lambda n, A, c: n.min(2), "Expression(min(n, 2))"),
    (lambda n, A, c: c.map(lambda v: v * 2), "Expression(c.map(lambda v: v * 2))"),
    (lambda n, A, c: c.abs(), "Expression(c.abs())"),
    (lambda n, A, c: n + 1, "Expression(n + 1)"),
    (lambda n, A, c: 3 < n, "Expression(n > 3)"),
    (lambda n, A, c: n == n, "Expression(n == n)"),
    (lambda n, A, c: c[0] ** 2, "Expression(c[0] ** 2)"),
])
def test_methods_and_operators_build_on_the_reference(build, text):
    p = cv.Problem("p")
    N = p.Length("N")
    n = p.Natural("n")
    A = p.Float("A", ndim=2)
    c = p.Float("c", shape=[N])
    e = build(n, A, c)
    assert type(e) is cv.Expression and repr(e) == text


def test_truth_iteration_and_hash_are_refused():
    p = cv.Problem("p")
    n = p.Natural("n")
    with pytest.raises(TypeError) as e:
        bool(n)
    assert e.value.error_code == "E-TE0611"
    assert str(e.value).startswith("error[E-TE0611] A `Placeholder` has no truth value")
    with pytest.raises(SyntaxError) as e:
        list(n)
    assert e.value.error_code == "E-SE0000"
    with pytest.raises(TypeError, match="unhashable type: 'corvane.Placeholder'"):
        hash(n)
    with pytest.raises(TypeError) as e:
        n.sum(axis=-1)
    assert str(e.value).startswith("argument 'axis': error[E-TE0603]")
