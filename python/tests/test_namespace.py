"""The Python class Namespace: construction, copies of a problem's
definitions, the add_ methods, declaring placeholders, and the type
queries, with the namespace messages."""

import inspect

import pytest

import corvane as cv

EMPTY_LISTS = ("Currently defined names:\n  - decision variables: []\n  - placeholders: []\n"
               "  - named expressions: []\n  - category labels: []")


def test_empty_namespace_knows_no_name():
    ns = cv.Namespace()
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.type_of("foo")
    assert excinfo.value.error_code == "E-MD0100"
    assert ("No placeholder, named expression, decision variable, or category label named `foo` is defined.\n\n"
            + EMPTY_LISTS) in str(excinfo.value)


@pytest.mark.parametrize("call,message", [
    (lambda: cv.Namespace(1), "Namespace() takes 0 positional arguments but 1 was given"),
    (lambda: cv.Namespace(x=1), "Namespace() got an unexpected keyword argument 'x'"),
    (lambda: cv.Namespace.from_problem(3), "argument 'problem': 'int' object cannot be cast as 'Problem'"),
    (lambda: cv.Namespace().type_of(3), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda: cv.Namespace().infer(3), "argument 'expr': 'int' object cannot be cast as 'Expression'"),
    (lambda: cv.Namespace().add_placeholder(3), "argument 'placeholder': 'int' object cannot be cast as 'Placeholder'"),
    (lambda: cv.Namespace().add_decision_var(3), "argument 'var': 'int' object cannot be cast as 'DecisionVar'"),
    (lambda: cv.Namespace().add_category_label(3), "argument 'label': 'int' object cannot be cast as 'CategoryLabel'"),
    (lambda: cv.Namespace().Placeholder("a"), "Placeholder() missing 1 required keyword-only argument: 'dtype'"),
    (lambda: cv.Namespace().Placeholder("a", dtype=float, shape=3),
     "argument 'shape': 'int' object cannot be cast as 'Sequence'"),
    (lambda: cv.Namespace().Placeholder("a", dtype=float, shape="ab"), "argument 'shape': Can't extract `str` to `Vec`"),
    (lambda: cv.Namespace().Placeholder("a", dtype=float, jagged=None),
     "argument 'jagged': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda: cv.Namespace().Placeholder("a", dtype=float, ndim=1.5),
     "argument 'ndim': 'float' object cannot be interpreted as an integer"),
    (lambda: cv.Namespace().Placeholder(1, dtype=float), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda: cv.Namespace().Placeholder("a", dtype=float, latex=1),
     "argument 'latex': 'int' object cannot be converted to 'PyString'"),
])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as excinfo:
        call()
    assert type(excinfo.value) is TypeError
    assert str(excinfo.value) == message


def test_infer_takes_expressions_only():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=1)
    N = p.Length("N")
    ns = cv.Namespace.from_problem(p)
    for value in (3, x, N, [1]):
        with pytest.raises(TypeError) as excinfo:
            ns.infer(value)
        assert str(excinfo.value).startswith("argument 'expr': ")
    assert str(ns.infer(cv.Expression(x) * 2)) == "float!"
    assert str(ns.infer(cv.Expression(N))) == "natural"
    assert str(ns.infer(expr=cv.Expression(3))) == "natural"
    with pytest.raises(cv.TypeError) as excinfo:
        ns.infer(cv.Expression([]))
    assert excinfo.value.error_code == "E-TE0007"


def test_from_problem_copies():
    p = cv.Problem("p")
    p.Float("a")
    L = p.CategoryLabel("L")
    ns = p.namespace()
    assert type(ns) is cv.Namespace
    assert str(ns.type_of("a")) == "float"
    assert ns.type_of("L") is None
    ns.Placeholder("b", dtype=float)
    assert str(ns.type_of("b")) == "float"
    # The problem does not see the namespace's additions, nor the reverse.
    with pytest.raises(cv.ModelingError):
        p.type_of("b")
    p.Float("c")
    with pytest.raises(cv.ModelingError):
        ns.type_of("c")
    ns2 = cv.Namespace.from_problem(problem=p)
    assert str(ns2.type_of("c")) == "float"


def test_add_methods_and_conflicts():
    p = cv.Problem("p")
    a = p.Float("a")
    x = p.BinaryVar("x")
    L = p.CategoryLabel("L")
    ns = cv.Namespace()
    assert ns.add_placeholder(a) is None
    assert ns.add_decision_var(var=x) is None
    assert ns.add_category_label(L) is None
    assert str(ns.type_of("a")) == "float"
    assert str(ns.type_of("x")) == "binary!"
    assert ns.type_of("L") is None
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.add_placeholder(a)
    assert excinfo.value.error_code == "E-MD0101"
    assert ("The name `a` is already used by a placeholder of type `float`.\n\n"
            "Possible fix: choose a different name.") in str(excinfo.value)
    q = cv.Problem("q")
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.add_decision_var(q.BinaryVar("a"))
    assert excinfo.value.error_code == "E-MD0101"
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.Placeholder("x", dtype=float)
    assert excinfo.value.error_code == "E-MD0101"
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.add_category_label(L)
    assert excinfo.value.error_code == "E-MD0101"
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.type_of("zz")
    assert ("Currently defined names:\n  - decision variables: [x]\n  - placeholders: [a]\n"
            "  - named expressions: []\n  - category labels: [L]") in str(excinfo.value)


def test_placeholder_declarations():
    ns = cv.Namespace()
    N = ns.Placeholder("N", dtype=cv.DataType.NATURAL)
    assert type(N) is cv.Placeholder
    assert repr(N) == "Placeholder(name=N, ndim=0, dtype=Scalar(Natural), jagged=false, )"
    a = ns.Placeholder("a", dtype=float, shape=[N, None])
    assert "shape=[N, :], " in repr(a)
    assert str(ns.type_of("a")) == str(ns.infer(cv.Expression(a)))
    b = ns.Placeholder("b", dtype=int, shape=[3])
    assert "ndim=1" in repr(b)
    c = ns.Placeholder("c", dtype=float, ndim=2, jagged=True, latex="C", description="d")
    assert "ndim=2" in repr(c) and "jagged=true" in repr(c)
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.Placeholder("d", dtype=float, ndim=2, shape=[N])
    assert excinfo.value.error_code == "E-MD0000"
    with pytest.raises(cv.ModelingError):
        ns.type_of("d")
    # A shape entry must be a static natural number.
    with pytest.raises(cv.TypeError) as excinfo:
        ns.Placeholder("e", dtype=float, shape=[2.5])
    assert excinfo.value.error_code == "E-TE0004"
    # A category label the namespace does not hold.
    with pytest.raises(cv.ModelingError) as excinfo:
        ns.Placeholder("e", dtype=cv.Problem("z").CategoryLabel("Q"))
    assert excinfo.value.error_code == "E-MD0102"
    assert "Undefined category label `Q`; available category labels: []" in str(excinfo.value)
    with pytest.raises(cv.ModelingError):
        ns.type_of("e")


def test_signatures():
    expected = {
        "from_problem": "(problem)",
        "add_placeholder": "($self, placeholder)",
        "add_decision_var": "($self, var)",
        "add_category_label": "($self, label)",
        "Placeholder": "($self, name, *, dtype, ndim=None, shape=None, jagged=False, latex=None, description=None)",
        "type_of": "($self, name)",
        "infer": "($self, expr)",
    }
    for name, text in expected.items():
        assert getattr(cv.Namespace, name).__text_signature__ == text, name
    assert cv.Namespace.__text_signature__ == "()"
    assert str(inspect.signature(cv.Namespace)) == "()"
    assert cv.Namespace.add_category_label.__doc__ == "Add a new opaque category label to the namespace."
    assert cv.Problem.namespace.__doc__ == (
        "Access to the internal `Namespace` associated with this problem.\n\n"
        "Accessing this directly is not normally necessary for regular users.")

