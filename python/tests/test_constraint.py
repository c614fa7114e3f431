"""The Python class Constraint: properties of single constraints and
families, text forms, and what the class refuses."""

import inspect

import pytest

import corvane as cv


@pytest.fixture
def px():
    p = cv.Problem("p")
    x = cv.Expression(p.ContinuousVar("x", lower_bound=0, upper_bound=10))
    return p, x


@pytest.mark.parametrize("build,sense,text", [
    (lambda x: x <= 5, "LESS_THAN_EQUAL", 'Constraint(name="c", sense=LESS_THAN_EQUAL, left=x, right=5)'),
    (lambda x: x >= 5, "GREATER_THAN_EQUAL", 'Constraint(name="c", sense=GREATER_THAN_EQUAL, left=x, right=5)'),
    (lambda x: x == 5, "EQUAL", 'Constraint(name="c", sense=EQUAL, left=x, right=5)'),
    (lambda x: 5 <= x, "GREATER_THAN_EQUAL", 'Constraint(name="c", sense=GREATER_THAN_EQUAL, left=x, right=5)'),
    (lambda x: 2 * x + 1 <= x, "LESS_THAN_EQUAL", 'Constraint(name="c", sense=LESS_THAN_EQUAL, left=2 * x + 1, right=x)'),
])
def test_single_constraints(px, build, sense, text):
    p, x = px
    c = p.Constraint("c", build(x))
    assert type(c) is cv.Constraint
    assert repr(c) == str(c) == text
    assert c.name == "c"
    member = getattr(cv.ConstraintSense, sense)
    assert c.sense == member
    # Every read makes a new object, never the member itself.
    assert c.sense is not member and c.sense is not c.sense
    assert c.is_equality is (sense == "EQUAL")
    assert c.is_inequality is (sense != "EQUAL")
    assert type(c.left) is cv.Expression and type(c.right) is cv.Expression
    assert type(c.expression) is cv.Expression


def test_sides_and_expression(px):
    p, x = px
    c = p.Constraint("c", x + 1 <= 5)
    assert repr(c.left) == "Expression(x + 1)"
    assert repr(c.right) == "Expression(5)"
    assert repr(c.expression) == "Expression(x + 1 <= 5)"
    assert cv.is_same(c.left, x + 1)
    assert cv.is_same(c.expression, x + 1 <= 5)
    assert cv.is_same(c.left, c.left)


def test_description_in_the_text_form(px):
    p, x = px
    c = p.Constraint("c\\d", x <= 1, description='say "hi"\n')
    assert repr(c) == 'Constraint(name="c\\\\d", sense=LESS_THAN_EQUAL, left=x, right=1, description="say \\"hi\\"\\n")'
    assert c.name == "c\\d"


def test_families(px):
    p, x = px
    f = p.Constraint("f", lambda i: x + i == 1, domain=cv.range(3))
    assert repr(f) == 'Constraint(name="f", lambda i: x + i == 1, domain=range(3))'
    assert f.sense == cv.ConstraintSense.EQUAL
    assert (f.is_equality, f.is_inequality) == (True, False)
    assert repr(f.left) == "Expression(lambda i: x + i)"
    assert repr(f.right) == "Expression(lambda i: 1)"
    assert repr(f.expression) == "Expression(lambda i: x + i == 1)"
    g = p.Constraint("g", lambda i, j: x <= i + j, domain=cv.product(cv.range(3), cv.range(2)),
                     description="pairs")
    assert repr(g) == ('Constraint(name="g", lambda (i, j): x <= i + j, domain=set((range(3), range(2))), '
                       'description="pairs")')
    assert g.sense == cv.ConstraintSense.LESS_THAN_EQUAL


def test_family_refusals(px):
    p, x = px
    # A family's errors are typing errors.
    with pytest.raises(cv.TypeError):
        p.Constraint("f", lambda i: x + i, domain=cv.range(3))
    with pytest.raises(cv.TypeError):
        p.Constraint("f", lambda i: x != i, domain=cv.range(3))


def test_the_class_is_read_only(px):
    p, x = px
    c = p.Constraint("c", x <= 5)
    with pytest.raises(TypeError, match="cannot create 'corvane.Constraint' instances"):
        cv.Constraint()
    for name in ("name", "sense", "left", "right", "expression", "is_equality", "is_inequality"):
        with pytest.raises(AttributeError):
            setattr(c, name, 1)
    # No comparison of its own: identity.
    d = p.Constraint("c", x <= 5)
    assert c == c and c != d
    assert hash(c) == hash(c)


def test_docstrings():
    assert cv.Constraint.__doc__.startswith("A constraint in the mathematical optimization model.")
    docs = {
        "left": "The left-hand side expression of the equality/inequality this constraint represents.",
        "right": "The right-hand side expression of the equality/inequality this constraint represents.",
        "expression": "The full expression of the equality/inequality this constraint represents.",
        "is_equality": "Returns true if the constraint is an equality constraint.",
        "is_inequality": "Returns true if the constraint is an inequality constraint.",
    }
    for name, doc in docs.items():
        assert getattr(cv.Constraint, name).__doc__ == doc
    assert cv.Constraint.name.__doc__ is None
    for member in ("EQUAL", "GREATER_THAN_EQUAL", "LESS_THAN_EQUAL", "==", ">=", "<="):
        assert member in cv.Constraint.sense.__doc__
    assert cv.Problem.Constraint.__doc__ == (
        "Constructs a {py:class}`~corvane.Constraint` object, __WITHOUT__ registering it to the problem.\n\n"
        "Use `+=` operator to register the constraint to the problem.")
    assert cv.Problem.Constraint.__text_signature__ == "($self, name, expression, *, domain=None, description=None)"
    assert str(inspect.signature(cv.Problem("p").Constraint)) == "(name, expression, *, domain=None, description=None)"


def test_constraints_handed_out_by_the_problem_are_copies(px):
    p, x = px
    c = p.Constraint("c", x <= 5)
    p += c
    got = p.constraints["c"][0]
    assert got is not c
    assert repr(got) == repr(c)
    assert cv.is_same(got.expression, c.expression)
