"""The Python class Problem: constructor, properties, text form, the
objective (`+=`, `-=`, the setter), constraint registration, and the type
queries `infer` and `type_of`."""

import numpy as np
import pytest

import corvane as cv


def err_text(excinfo):
    return str(excinfo.value)


def test_fresh_problem():
    p = cv.Problem("q")
    assert repr(p) == 'Problem(name="q", sense=MINIMIZE, objective=0, constraints=[])'
    assert str(p) == repr(p)
    assert p.name == "q"
    assert p.description == ""
    assert p.sense == cv.ProblemSense.MINIMIZE
    assert repr(p.objective) == "Expression(0)"
    assert p.constraints == {}
    assert p.decision_vars == {}
    assert p.placeholders == {}
    assert p.named_exprs == {}
    assert p.dependent_vars == {}
    assert p.category_labels == {}


def test_constructor_arguments():
    p = cv.Problem(name="m", sense=cv.ProblemSense.MAXIMIZE, description="text")
    assert repr(p) == 'Problem(name="m", sense=MAXIMIZE, objective=0, constraints=[])'
    assert p.description == "text"
    assert p.sense == cv.ProblemSense.MAXIMIZE and p.sense is not cv.ProblemSense.MAXIMIZE
    assert cv.Problem("m", description=None).description == ""
    # Not validated: the empty name is a name.
    assert cv.Problem("").name == ""


@pytest.mark.parametrize("call,message", [
    (lambda: cv.Problem(), "Problem() missing 1 required positional argument: 'name'"),
    (lambda: cv.Problem("a", cv.ProblemSense.MAXIMIZE), "Problem() takes 1 positional argument but 2 were given"),
    (lambda: cv.Problem("a", objective=1), "Problem() got an unexpected keyword argument 'objective'"),
    (lambda: cv.Problem(1), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda: cv.Problem("a", sense=None), "argument 'sense': 'NoneType' object cannot be cast as 'ProblemSense'"),
    (lambda: cv.Problem("a", sense=0), "argument 'sense': 'int' object cannot be cast as 'ProblemSense'"),
    (lambda: cv.Problem("a", sense=cv.ConstraintSense.EQUAL),
     "argument 'sense': 'ConstraintSense' object cannot be cast as 'ProblemSense'"),
    (lambda: cv.Problem("a", description=3), "argument 'description': 'int' object cannot be converted to 'PyString'"),
    # The first failing argument in the order name, sense, description is reported.
    (lambda: cv.Problem(1, sense=None, description=3), "argument 'name': 'int' object cannot be converted to 'PyString'"),
])
def test_constructor_refusals(call, message):
    with pytest.raises(TypeError) as excinfo:
        call()
    assert type(excinfo.value) is TypeError
    assert str(excinfo.value) == message
    assert not hasattr(excinfo.value, "error_code")


def test_name_is_escaped_in_the_text_form():
    p = cv.Problem('a"b\\c\n\t')
    assert repr(p) == 'Problem(name="a\\"b\\\\c\\n\\t", sense=MINIMIZE, objective=0, constraints=[])'
    assert p.name == 'a"b\\c\n\t'


def test_read_only_properties():
    p = cv.Problem("p")
    for name in ("name", "sense", "description", "constraints", "decision_vars", "placeholders", "named_exprs",
                 "dependent_vars", "category_labels"):
        with pytest.raises(AttributeError):
            setattr(p, name, 1)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del p.objective
    assert cv.Problem.description.__doc__ == "The problem description.\n\nAn empty string if no description was defined."
    assert cv.Problem.__doc__.startswith("A class for creating an optimization problem.")
    assert cv.Problem.__text_signature__ == "(name, *, sense=..., description=None)"


def test_problem_has_identity_equality_and_hash():
    p, q = cv.Problem("p"), cv.Problem("p")
    assert p == p and p != q
    assert hash(p) == hash(p)


def test_definition_tables_are_sorted_by_name():
    p = cv.Problem("p")
    for name in ("b", "a", "B"):
        p.Float(name)
    assert list(p.placeholders) == ["B", "a", "b"]
    for name in ("y", "X", "x"):
        p.BinaryVar(name)
    assert list(p.decision_vars) == ["X", "x", "y"]
    p.NamedExpr("s", 2)
    p.NamedExpr("R", 1)
    assert list(p.named_exprs) == ["R", "s"]
    assert list(p.dependent_vars) == ["R", "s"]
    p.CategoryLabel("L2")
    p.CategoryLabel("L10")
    assert list(p.category_labels) == ["L10", "L2"]
    assert repr(p.decision_vars["x"]) == repr(p.decision_vars["x"])
    assert p.decision_vars["x"] is not p.decision_vars["x"]
    assert repr(p.category_labels["L2"]) == 'CategoryLabel(name="L2")'


def make_uvw():
    p = cv.Problem("p")
    return (p,) + tuple(cv.Expression(p.ContinuousVar(n, lower_bound=0, upper_bound=1)) for n in "uvw")


def test_objective_accumulates_terms():
    p, u, v, w = make_uvw()
    before = p
    p += u
    assert p is before
    assert cv.is_same(p.objective, u)
    p += v
    p -= w
    assert cv.is_same(p.objective, u + v - w)
    assert repr(p) == 'Problem(name="p", sense=MINIMIZE, objective=u + v - w, constraints=[])'
    p -= 0
    p -= 0.0
    assert cv.is_same(p.objective, u + v - w)
    p += 0
    assert cv.is_same(p.objective, u + v - w + 0)


def test_objective_subtraction_and_the_setter():
    p, u, v, w = make_uvw()
    p -= u
    assert cv.is_same(p.objective, -u)
    p.objective = v * 2
    assert cv.is_same(p.objective, v * 2)
    # A literally zero objective is replaced by the next term.
    p.objective = 0.0
    assert cv.is_same(p.objective, cv.Expression(0.0))
    p += w
    assert cv.is_same(p.objective, w)
    p.objective = 0
    assert cv.is_same(p.objective, cv.Expression(0))


def test_objective_refusals_change_nothing():
    p, u, v, w = make_uvw()
    p += u
    before = repr(p)
    with pytest.raises(TypeError) as excinfo:
        p += 1 + 2j
    assert excinfo.value.error_code == "E-TE0616"
    assert type(excinfo.value) is TypeError
    assert err_text(excinfo).startswith(
        "error[E-TE0616] Unsupported operand type(s) for `+=`: `Problem` and `complex`.\n\n"
        "Only a `Constraint` or an expression can be added to a problem.")
    with pytest.raises(TypeError) as excinfo:
        p += object()
    assert excinfo.value.error_code == "E-TE0616"
    assert "`Problem` and `object`" in err_text(excinfo)
    constraint = p.Constraint("c", u <= 1)
    with pytest.raises(TypeError) as excinfo:
        p -= constraint
    assert excinfo.value.error_code == "E-TE0617"
    assert err_text(excinfo).startswith(
        "error[E-TE0617] Unsupported operand type(s) for `-=`: `Problem` and `Constraint`.\n\n"
        "Only an expression can be subtracted from a problem's objective "
        "(constraints cannot be removed with `-=`).")
    # A comparison is no objective term and registers no constraint.
    with pytest.raises(cv.TypeError) as excinfo:
        p += u <= 1
    assert excinfo.value.error_code == "E-TE0004"
    assert "Could not match actual type `Comparison[float!, float!]` with expected `float!`" in err_text(excinfo)
    for value in ([1, 2], "a", (1, 2)):
        with pytest.raises(cv.TypeError):
            p += value
    with pytest.raises(cv.TypeError):
        p -= [1, 2]
    with pytest.raises(TypeError) as excinfo:
        p.objective = object()
    assert err_text(excinfo).startswith(
        "argument 'objective': error[E-TE0600] Cannot interpret a value of type `object` as an expression.")
    assert not hasattr(excinfo.value, "error_code")
    with pytest.raises(cv.TypeError):
        p.objective = [1.0]
    assert repr(p) == before
    assert p.constraints == {}


def test_terms_naming_another_problems_variable():
    p, u, v, w = make_uvw()
    q = cv.Problem("q")
    y = cv.Expression(q.BinaryVar("y"))
    with pytest.raises(cv.ModelingError) as excinfo:
        p += u + y
    assert excinfo.value.error_code == "E-MD0100"
    assert ("No placeholder, named expression, decision variable, or category label named `y` is defined.\n\n"
            "Currently defined names:\n  - decision variables: [u, v, w]\n  - placeholders: []\n"
            "  - named expressions: []\n  - category labels: []") in err_text(excinfo)
    with pytest.raises(cv.TypeError) as excinfo:
        p.objective = y
    assert excinfo.value.error_code == "E-TE0005"
    assert "Unbound variable `y`." in err_text(excinfo)
    assert repr(p.objective) == "Expression(0)"
    # Names are interned: a variable of another problem counts when this one defines the name.
    r = cv.Problem("r")
    p += cv.Expression(r.BinaryVar("u"))
    assert repr(p.objective) == "Expression(u)"


def test_constraint_factory_and_its_object():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    c = p.Constraint("k", x <= 5)
    assert repr(c) == 'Constraint(name="k", sense=LESS_THAN_EQUAL, left=x, right=5)'
    assert c.sense == cv.ConstraintSense.LESS_THAN_EQUAL
    assert (c.is_equality, c.is_inequality) == (False, True)
    assert repr(c.left) == "Expression(x)" and repr(c.right) == "Expression(5)"
    assert repr(c.expression) == "Expression(x <= 5)"
    # Made, not registered.
    assert p.constraints == {}
    d = p.Constraint(name="e", expression=x == 1, description="a \"note\"")
    assert repr(d) == 'Constraint(name="e", sense=EQUAL, left=x, right=1, description="a \\"note\\"")'
    assert (d.is_equality, d.is_inequality) == (True, False)
    assert p.Constraint("g", x >= 1).sense == cv.ConstraintSense.GREATER_THAN_EQUAL


@pytest.mark.parametrize("make,exc,code,start", [
    (lambda p, x: p.Constraint("k", x + 1), ValueError, "E-MD0007",
     "error[E-MD0007] A constraint must be defined by a comparison expression such as `x + y <= b`, but got `x + 1`."
     "\n\nPossible fix: write the constraint as a `<=`, `>=`, or `==` comparison."),
    (lambda p, x: p.Constraint("k", x != 1), cv.ModelingError, "E-TE0504", None),
    (lambda p, x: p.Constraint("k", x < 1), cv.ModelingError, "E-TE0504", None),
])
def test_constraint_factory_refusals(make, exc, code, start):
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    before = repr(p)
    with pytest.raises(exc) as excinfo:
        make(p, x)
    assert type(excinfo.value) is exc
    assert excinfo.value.error_code == code
    if start is not None:
        assert err_text(excinfo).startswith(start)
    else:
        assert "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `" in err_text(excinfo)
    assert repr(p) == before


@pytest.mark.parametrize("call,message_start", [
    (lambda p, x: p.Constraint(3, x <= 1), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda p, x: p.Constraint("k", object()),
     "argument 'expression': error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
    (lambda p, x: p.Constraint("k", x <= 1, domain=object()),
     "argument 'domain': error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
    (lambda p, x: p.Constraint("k", x <= 1, description=3),
     "argument 'description': 'int' object cannot be converted to 'PyString'"),
    (lambda p, x: p.Constraint("k"), "Constraint() missing 1 required positional argument: 'expression'"),
    (lambda p, x: p.Constraint("k", x <= 1, None), "Constraint() takes 2 positional arguments but 3 were given"),
])
def test_constraint_argument_errors(call, message_start):
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    with pytest.raises(TypeError) as excinfo:
        call(p, x)
    assert type(excinfo.value) is TypeError
    assert err_text(excinfo).startswith(message_start)


def test_constraint_registration():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    c = p.Constraint("k", x <= 5)
    p += c
    p += c
    assert repr(p) == ('Problem(name="p", sense=MINIMIZE, objective=0, constraints={k: ['
                       'Constraint(name="k", sense=LESS_THAN_EQUAL, left=x, right=5),'
                       'Constraint(name="k", sense=LESS_THAN_EQUAL, left=x, right=5),],})')
    assert [repr(v) for v in p.constraints["k"]] == [repr(c), repr(c)]
    # An equal constraint made again is kept too; a different one is refused.
    p += p.Constraint("k", x <= 5)
    assert len(p.constraints["k"]) == 3
    before = repr(p)
    with pytest.raises(cv.ModelingError) as excinfo:
        p += p.Constraint("k", x <= 6)
    assert excinfo.value.error_code == "E-MD0005"
    text = err_text(excinfo)
    assert text.startswith("Traceback (most recent last):\n    while adding constraint `k`,\n        defined at File ")
    assert ("error[E-MD0005] Constraint `k` has a conflicting definition.\n\n"
            '  existing: Constraint(name="k", sense=LESS_THAN_EQUAL, left=x, right=5)\n'
            "      defined at: File ") in text
    assert '  new: Constraint(name="k", sense=LESS_THAN_EQUAL, left=x, right=6)\n' in text
    assert "Possible fix: use a unique name or make the definitions identical." in text
    assert repr(p) == before


def test_constraint_families():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    f1 = p.Constraint("f", lambda i: x <= i, domain=cv.range(3))
    assert repr(f1) == 'Constraint(name="f", lambda i: x <= i, domain=range(3))'
    assert f1.sense == cv.ConstraintSense.LESS_THAN_EQUAL
    assert repr(f1.left) == "Expression(lambda i: x)"
    assert repr(f1.right) == "Expression(lambda i: i)"
    assert repr(f1.expression) == "Expression(lambda i: x <= i)"
    f2 = p.Constraint("f", lambda i, j: x <= i + j, domain=cv.product(cv.range(3), cv.range(2)))
    assert repr(f2) == 'Constraint(name="f", lambda (i, j): x <= i + j, domain=set((range(3), range(2))))'
    p += f1
    p += p.Constraint("f", lambda i: x >= i, domain=cv.range(4))
    assert len(p.constraints["f"]) == 2
    before = repr(p)
    with pytest.raises(cv.ModelingError) as excinfo:
        p += f2
    assert excinfo.value.error_code == "E-MD0006"
    assert ("error[E-MD0006] Constraint `f` is defined again with a different number of subscripts.\n\n"
            "The existing definition uses 1 subscript(s), but the new one uses 2.\n\n"
            "Possible fix: give every definition of `f` the same number of subscripts, "
            "or use a different constraint name.") in err_text(excinfo)
    with pytest.raises(cv.ModelingError) as excinfo:
        p += p.Constraint("f", x <= 1)
    assert excinfo.value.error_code == "E-MD0005"
    assert repr(p) == before


def test_constraints_are_listed_in_name_order():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    for name in ("b", "a", "B", "a10", "a2"):
        p += p.Constraint(name, x <= 1)
    assert list(p.constraints) == ["B", "a", "a10", "a2", "b"]
    assert repr(p).startswith('Problem(name="p", sense=MINIMIZE, objective=0, constraints={B: [')


def test_constraint_of_another_problem_is_registered_unchecked():
    p, q = cv.Problem("p"), cv.Problem("q")
    y = cv.Expression(q.BinaryVar("y"))
    p += q.Constraint("c", y <= 1)
    assert list(p.constraints) == ["c"]


def test_returned_objects_are_copies():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    p += p.Constraint("k", x <= 5)
    got = p.constraints
    got["k"].append(1)
    got["z"] = []
    assert list(p.constraints) == ["k"] and len(p.constraints["k"]) == 1
    assert p.constraints["k"][0] is not p.constraints["k"][0]


# ---- type queries -------------------------------------------------------------------------------

def make_model():
    p = cv.Problem("p")
    N = p.Length("N")
    n = p.Natural("n")
    c = p.Float("c", shape=[N])
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    L = p.CategoryLabel("L")
    return p, N, n, c, x, L


def test_infer_table():
    p, N, n, c, x, L = make_model()
    rows = [
        (-1, "int"), (0, "binary"), (1, "binary"), (2, "natural"), (2.5, "float"), (True, "binary"),
        ("a", 'Literal["a"]'), (np.int64(2), "natural"), (np.float64(2.5), "float"),
        ([1, 2, 3], "Array[3; natural]"), ([[1, 2], [3, 4]], "Array[2, 2; natural]"),
        ((1, 2.0), "Tuple[binary, float]"),
        ({1: 2.0, 2: 3.0}, "PartialDict[natural; float]"),
        ([p.BinaryVar("b"), 2], "Array[2; natural!]"),
        (cv.range(N), "Set[natural]"), (cv.range(-2, 5), "Set[int]"), (cv.range(0, 10, -1), "Set[natural]"),
        (n <= 2, "bool"), (x <= 1, "Comparison[float!, float!]"),
        (2**63, "float"),
    ]
    for value, text in rows:
        t = p.infer(value)
        assert type(t) is cv.Type
        assert str(t) == text, value


@pytest.mark.parametrize("value,code,fragment", [
    ([], "E-TE0007",
     "Could not infer the element type of an empty list.\n\nPossible fix: annotate the expected type or use a non-empty list."),
    ({}, "E-TE0008", None),
    ([1, "a"], "E-TE0009", "Elements of the list "),
])
def test_infer_failures(value, code, fragment):
    p = make_model()[0]
    with pytest.raises(cv.TypeError) as excinfo:
        p.infer(value)
    assert excinfo.value.error_code == code
    if fragment is not None:
        assert fragment in err_text(excinfo)


def test_infer_failure_traceback():
    p, N, n, c, x, L = make_model()
    with pytest.raises(cv.TypeError) as excinfo:
        p.infer(cv.range(2, 10, 0.5))
    assert excinfo.value.error_code == "E-TE0004"
    assert ("Could not match actual type `set containing (natural, natural, float)` with expected "
            "`set of naturals or integers`") in err_text(excinfo)
    with pytest.raises(cv.TypeError) as excinfo:
        p.infer(n + "a")
    assert excinfo.value.error_code == "E-TE0015"
    text = err_text(excinfo)
    assert '`numeric operator +` is not supported between types `natural` and `Literal["a"]`' in text
    frames = [line for line in text.split("\n") if line.startswith("    while ")]
    assert frames == ['    while inferring the type of expression `n + "a"`,'] * 2 + [
        '    while checking if types `natural` and `Literal["a"]` can be combined with numeric operator `+`,']


def test_infer_argument_errors():
    p = make_model()[0]
    with pytest.raises(TypeError) as excinfo:
        p.infer(object())
    assert err_text(excinfo).startswith(
        "argument 'expr': error[E-TE0600] Cannot interpret a value of type `object` as an expression.")
    assert not hasattr(excinfo.value, "error_code")
    with pytest.raises(TypeError, match=r"^infer\(\) missing 1 required positional argument: 'expr'$"):
        p.infer()


def test_type_of():
    p, N, n, c, x, L = make_model()
    assert str(p.type_of("x")) == "float!"
    assert str(p.type_of(name="n")) == "natural"
    assert str(p.type_of("c")) == "Array[N; float]"
    assert p.type_of("L") is None
    # Spans do not take part in equality; ordering is refused.
    a = p.type_of("x")
    b = p.type_of("x")
    assert a == b and not (a != b)
    assert a != p.type_of("n")
    with pytest.raises(TypeError):
        a < b
    with pytest.raises(TypeError) as excinfo:
        p.type_of(3)
    assert str(excinfo.value) == "argument 'name': 'int' object cannot be converted to 'PyString'"


def test_type_of_undefined_names():
    with pytest.raises(cv.ModelingError) as excinfo:
        cv.Problem("q").type_of("foo")
    assert excinfo.value.error_code == "E-MD0100"
    assert ("No placeholder, named expression, decision variable, or category label named `foo` is defined.\n\n"
            "Currently defined names:\n  - decision variables: []\n  - placeholders: []\n"
            "  - named expressions: []\n  - category labels: []") in err_text(excinfo)
    other = cv.Problem("other")
    other.BinaryVar("z")
    with pytest.raises(cv.ModelingError) as excinfo:
        cv.Problem("q").type_of("z")
    assert excinfo.value.error_code == "E-MD0100"


def test_queries_change_nothing():
    p = make_model()[0]
    before = repr(p), list(p.placeholders), list(p.decision_vars)
    p.infer([1, 2])
    p.type_of("x")
    with pytest.raises(cv.TypeError):
        p.infer([])
    assert (repr(p), list(p.placeholders), list(p.decision_vars)) == before


def test_name_conflict_changes_nothing():
    p = make_model()[0]
    before = repr(p), list(p.placeholders)
    with pytest.raises(cv.ModelingError) as excinfo:
        p.Float("n")
    assert excinfo.value.error_code == "E-MD0101"
    assert ("The name `n` is already used by a placeholder of type `natural`.\n\n"
            "Possible fix: choose a different name.") in err_text(excinfo)
    assert (repr(p), list(p.placeholders)) == before


def test_used_placeholders():
    p = cv.Problem("p")
    N = p.Length("N")
    M = p.Length("M")
    unused = p.Float("unused")
    b = p.Float("b")
    a = p.Float("a", shape=[N])
    x = p.BinaryVar("x", shape=[M])
    ne = p.NamedExpr("ne", cv.Expression(b) * 2)
    assert p.used_placeholders == []
    p += cv.sum(x)
    assert [q.name for q in p.used_placeholders] == ["M"]
    p += p.Constraint("c", cv.Expression(ne) + cv.sum(a) + a[0] <= 1)
    used = p.used_placeholders
    assert [q.name for q in used] == ["M", "N", "a", "b"]
    assert all(type(q) is cv.Placeholder for q in used)
    assert repr(used[2]) == repr(p.placeholders["a"])


def test_names_with_a_nul_character_stay_whole():
    p = cv.Problem("p")
    x = cv.Expression(p.BinaryVar("x\0y"))
    p += p.Constraint("a\0b", x <= 1)
    p += p.Constraint("a\0c", x <= 1)
    p.Float("f\0g")
    p.Float("f\0h")
    assert list(p.constraints) == ["a\0b", "a\0c"]
    assert list(p.placeholders) == ["f\0g", "f\0h"]
    assert list(p.decision_vars) == ["x\0y"]


def test_calls_back_into_a_problem_in_use_meet_its_borrow():
    p = cv.Problem("p")
    x = cv.Expression(p.BinaryVar("x"))
    seen = []

    def body(i):
        # The Constraint factory holds the problem exclusively while it
        # converts its arguments, which calls this function.
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            repr(p)
        with pytest.raises(RuntimeError, match="^Already borrowed$"):
            p.infer(1)
        q = p
        with pytest.raises(TypeError, match=r"^unsupported operand type\(s\) for \+=: "):
            q += x
        seen.append(i)
        return x <= i

    c = p.Constraint("f", body, domain=cv.range(3))
    assert len(seen) == 1
    assert repr(p) == 'Problem(name="p", sense=MINIMIZE, objective=0, constraints=[])'
    p += c
    assert list(p.constraints) == ["f"]


FACTORY_FAILURES = [
    ("Integer jagged and partial_dict", lambda p, m: p.Integer("a", jagged=True, partial_dict=False), ValueError, "E-MD0001"),
    ("Float ndim against shape", lambda p, m: p.Float("f", ndim=3, shape=[m["N"], m["N"]]), cv.ModelingError, "E-MD0000"),
    ("TotalDict over str", lambda p, m: p.TotalDict("d", dtype=float, dict_keys=str), cv.TypeError, "E-TE0500"),
    ("BinaryVar shape and dict_keys", lambda p, m: p.BinaryVar("b2", shape=(), dict_keys=3), ValueError, "E-MD0002"),
    ("IntegerVar 2-D bound", lambda p, m: p.IntegerVar("y", shape=[m["N"]], lower_bound=0, upper_bound=m["U"]),
     cv.TypeError, "E-TE0004"),
    ("ContinuousVar bad bound", lambda p, m: p.ContinuousVar("y", lower_bound=object(), upper_bound=1), TypeError, None),
    ("NamedExpr not storable", lambda p, m: p.NamedExpr("s", "text", save_in_zelqa=True), TypeError, "E-MD0008"),
    ("NamedExpr bad definition", lambda p, m: p.NamedExpr("s", object()), TypeError, None),
    ("CategoryLabel taken name", lambda p, m: p.CategoryLabel("n"), cv.ModelingError, "E-MD0101"),
    ("NamedExpr taken name", lambda p, m: p.NamedExpr("n", m["x"]), cv.ModelingError, "E-MD0101"),
    ("BinaryVar taken name", lambda p, m: p.BinaryVar("n"), cv.ModelingError, "E-MD0101"),
    ("Float bad shape", lambda p, m: p.Float("s", shape=[object()]), TypeError, None),
    ("PartialDict bad keys", lambda p, m: p.PartialDict("s", dtype=float, dict_keys=object()), TypeError, None),
    ("Constraint not a comparison", lambda p, m: p.Constraint("k", m["x"] + 1), ValueError, "E-MD0007"),
]


@pytest.mark.parametrize("case,call,exception,code", FACTORY_FAILURES, ids=[c[0] for c in FACTORY_FAILURES])
def test_a_failed_declaration_changes_nothing_and_leaves_its_name_free(case, call, exception, code):
    p = cv.Problem("p")
    m = dict(N=p.Length("N"), n=p.Natural("n"), U=p.Float("U", ndim=2))
    m["x"] = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    p += m["x"]

    def state():
        return (repr(p), list(p.placeholders), list(p.decision_vars), list(p.named_exprs),
                list(p.category_labels), list(p.constraints), repr(p.objective))

    before = state()
    with pytest.raises(exception) as excinfo:
        call(p, m)
    assert getattr(excinfo.value, "error_code", None) == code
    assert state() == before
    for name in ("a", "f", "d", "b2", "y", "s", "k"):
        p.Float(name)
