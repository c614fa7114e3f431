"""The enumeration classes DataType, DecisionVarKind, ProblemSense and
ConstraintSense: members, numbers, text forms, equality within one class,
and what they refuse (construction, ordering, hashing)."""

import pytest

import corvane as cv

MEMBERS = [
    (cv.DataType, ["INTEGER", "FLOAT", "BINARY", "NATURAL"]),
    (cv.DecisionVarKind, ["BINARY", "INTEGER", "CONTINUOUS", "SEMI_INTEGER", "SEMI_CONTINUOUS"]),
    (cv.ProblemSense, ["MINIMIZE", "MAXIMIZE"]),
    (cv.ConstraintSense, ["EQUAL", "LESS_THAN_EQUAL", "GREATER_THAN_EQUAL"]),
]
ALL = [(cls, i, name) for cls, names in MEMBERS for i, name in enumerate(names)]


@pytest.mark.parametrize("cls,number,name", ALL, ids=[f"{c.__name__}.{n}" for c, _, n in ALL])
def test_member_number_and_text(cls, number, name):
    member = getattr(cls, name)
    assert type(member) is cls
    assert int(member) == number
    assert repr(member) == f"{cls.__name__}.{name}"
    assert str(member) == repr(member)
    # Class attributes are made once.
    assert getattr(cls, name) is member


@pytest.mark.parametrize("cls,names", MEMBERS, ids=[c.__name__ for c, _ in MEMBERS])
def test_equality_only_between_members_of_one_class(cls, names):
    members = [getattr(cls, n) for n in names]
    for i, a in enumerate(members):
        for j, b in enumerate(members):
            assert (a == b) is (i == j)
            assert (a != b) is (i != j)
        # Another type never equals a member, an int included.
        assert (a == i) is False
        assert (a != i) is True
        assert (a == names[i]) is False


def test_members_of_different_classes_are_never_equal():
    assert cv.DataType.INTEGER != cv.DecisionVarKind.BINARY
    assert not (cv.DataType.BINARY == cv.DecisionVarKind.BINARY)
    assert int(cv.DataType.BINARY) == 2 and int(cv.DecisionVarKind.BINARY) == 0
    assert not (cv.ProblemSense.MINIMIZE == cv.ConstraintSense.EQUAL)


@pytest.mark.parametrize("cls,names", MEMBERS, ids=[c.__name__ for c, _ in MEMBERS])
def test_refusals(cls, names):
    a, b = getattr(cls, names[0]), getattr(cls, names[1])
    for op in (lambda: a < b, lambda: a <= b, lambda: a > b, lambda: a >= b):
        with pytest.raises(TypeError):
            op()
    with pytest.raises(TypeError, match="unhashable"):
        hash(a)
    with pytest.raises(TypeError):
        {a}
    with pytest.raises(TypeError, match="cannot create"):
        cls()
    with pytest.raises(TypeError):
        cls(0)


def test_class_docstrings():
    assert cv.DataType.__doc__.startswith("The type of values in the instance data.")
    assert "(`DataType.NATURAL`, `DataType.NATURAL`)" in cv.DataType.__doc__
    assert cv.DecisionVarKind.__doc__.startswith("The type of values a decision variable may have.")
    assert cv.ProblemSense.__doc__ == (
        "An optimization sense\n\nSpecifies whether the problem is a minization or maximization problem.\n"
        "Mostly used in the constructor for `Problem`, or obtained from\n"
        "an existing problem through `Problem.sense()`")
    assert cv.ConstraintSense.__doc__.startswith("Classification of a constraint based on the comparison used.")


def test_values_handed_out_are_new_equal_objects():
    p = cv.Problem("p", sense=cv.ProblemSense.MAXIMIZE)
    assert p.sense == cv.ProblemSense.MAXIMIZE
    assert p.sense is not cv.ProblemSense.MAXIMIZE
    assert p.sense is not p.sense
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=1)
    assert x.kind == cv.DecisionVarKind.CONTINUOUS
    assert x.kind is not x.kind
    y = p.SemiIntegerVar("y", lower_bound=0, upper_bound=1)
    assert "kind=SEMI_INTEGER" in repr(y)
