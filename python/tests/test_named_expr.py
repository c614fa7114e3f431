"""Named expressions: the NamedExpr and DependentVar factories of Problem (typing, storability, warnings and
refusals), the NamedExpr class (properties, text form) and its expression face."""

import inspect
import os
import warnings

import pytest

import corvane as cv
from coded_errors import HINT, doc_url

# The sanitizer run lowers the depth to keep within its time budget.
DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))


def not_storable_text(name, type_name):
    return (f"error[E-MD0008] The named expression `{name}` has type `{type_name}`, which cannot be stored as an ZELQA "
            "NamedFunction.\n\nOnly the following types can be stored:\n  - numeric scalars\n  - tensors of numeric "
            "scalars\n  - dicts of numeric scalars with a fully known key set\n\nPossible fix: pass "
            "`save_in_zelqa=False` or change the definition to a supported type.\n\n" + HINT + doc_url("E-MD0008"))


# ---------------------------------------------------------------- text form and properties

@pytest.mark.parametrize("declare, text", [
    (lambda p: p.NamedExpr("ne", 4), 'NamedExpr(name="ne", definition=4)'),
    (lambda p: p.NamedExpr("s", "text"), 'NamedExpr(name="s", definition="text")'),
    (lambda p: p.NamedExpr("a\"b\\c", 1.5, latex="\\alpha", description="two\nlines", save_in_zelqa=True),
     'NamedExpr(name="a\\"b\\\\c", definition=1.5, latex="\\\\alpha", description="two\\nlines", '
     'save_in_zelqa=true)'),
    (lambda p: p.NamedExpr("d", 1, description="only"), 'NamedExpr(name="d", definition=1, description="only")'),
])
def test_text_form(declare, text):
    p = cv.Problem("p")
    ne = declare(p)
    assert type(ne) is cv.NamedExpr
    assert repr(ne) == str(ne) == text


def test_the_definition_is_typed_once_and_handed_back_fresh():
    p = cv.Problem("p")
    x = p.BinaryVar("b")
    ne = p.NamedExpr("ne", x * 2, latex="n_e", description="twice")
    assert repr(ne) == 'NamedExpr(name="ne", definition=b * 2, latex="n_e", description="twice")'
    assert (ne.name, ne.description, ne.custom_latex, ne.save_in_zelqa) == ("ne", "twice", "n_e", False)
    assert type(ne.definition) is cv.Expression
    assert repr(ne.definition) == "Expression(b * 2)"
    assert ne.definition is not ne.definition
    assert str(p.type_of("ne")) == "natural!"
    plain = p.NamedExpr("plain", 1)
    assert (plain.description, plain.custom_latex) == (None, None)


def test_properties_are_read_only_and_documented():
    p = cv.Problem("p")
    ne = p.NamedExpr("ne", 1)
    for name in ["name", "definition", "description", "custom_latex", "save_in_zelqa"]:
        with pytest.raises(AttributeError):
            setattr(ne, name, 1)
    docs = {name: getattr(cv.NamedExpr, name).__doc__
            for name in ["name", "definition", "description", "custom_latex", "save_in_zelqa"]}
    assert docs == {
        "name": "The name of the named expression",
        "definition": "The expression that defines this named expression",
        "description": "Optional description of the named expression",
        "custom_latex": "Optional custom LaTeX representation",
        "save_in_zelqa": "Whether this named expression is saved as a NamedFunction in ZELQA output",
    }
    assert cv.NamedExpr.__doc__.startswith("A named expression in a mathematical model.")
    with pytest.raises(TypeError, match="cannot create"):
        cv.NamedExpr()


def test_factory_signatures():
    assert str(inspect.signature(cv.Problem.NamedExpr)) == \
        "(self, name, definition, /, *, save_in_zelqa=False, description=None, latex=None)"
    assert str(inspect.signature(cv.Problem.DependentVar)) == \
        "(self, name, definition, /, *, description=None, latex=None)"


# ---------------------------------------------------------------- storability

def test_storable_definitions_are_accepted():
    p = cv.Problem("p")
    x = p.ContinuousVar("y", shape=[3], lower_bound=0, upper_bound=1)
    g = p.Float("g")
    T = p.TotalDict("T", dtype=float, dict_keys=["a", "b"])
    for name, definition in [("scalar", g * g), ("dynamic", x[0] + 1), ("array", [1.0, 2.0]), ("dict", T),
                             ("sum", cv.sum(cv.range(3), lambda i: i))]:
        assert p.NamedExpr(name, definition, save_in_zelqa=True).save_in_zelqa is True


@pytest.mark.parametrize("definition, type_name", [
    ("text", 'Literal["text"]'),
    ((1, 2.0), "Tuple[binary, float]"),
    ({1: 2.0, 2: 3.0}, "PartialDict[natural; float]"),
])
def test_unstorable_definitions_are_refused_and_nothing_is_declared(definition, type_name):
    p = cv.Problem("p")
    before = repr(p)
    with pytest.raises(TypeError) as caught:
        p.NamedExpr("s", definition, save_in_zelqa=True)
    e = caught.value
    assert type(e) is TypeError and e.error_code == "E-MD0008"
    assert str(e) == not_storable_text("s", type_name)
    assert repr(p) == before
    assert p.NamedExpr("s", definition).save_in_zelqa is False


# ---------------------------------------------------------------- refusals

@pytest.mark.parametrize("call, message", [
    (lambda p: p.NamedExpr("s", 1, save_in_zelqa=None),
     "argument 'save_in_zelqa': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda p: p.NamedExpr("s", 1, save_in_zelqa=1), "argument 'save_in_zelqa': 'int' object cannot be converted to 'PyBool'"),
    (lambda p: p.NamedExpr(name="s", definition=1),
     "Problem.NamedExpr() got some positional-only arguments passed as keyword arguments: 'name, definition'"),
    (lambda p: p.NamedExpr("s"), "Problem.NamedExpr() missing 1 required positional argument: 'definition'"),
    (lambda p: p.NamedExpr("s", 1, description=2), "argument 'description': 'int' object cannot be converted to 'PyString'"),
])
def test_argument_errors(call, message):
    p = cv.Problem("p")
    with pytest.raises(TypeError) as caught:
        call(p)
    assert type(caught.value) is TypeError and str(caught.value) == message


def test_an_unconvertible_definition_names_the_parameter():
    p = cv.Problem("p")
    with pytest.raises(TypeError) as caught:
        p.NamedExpr("s", object())
    assert str(caught.value).startswith(
        "argument 'definition': error[E-TE0600] Cannot interpret a value of type `object` as an expression.")


def test_a_callable_touching_the_problem_meets_its_exclusive_borrow():
    p = cv.Problem("p")
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        p.NamedExpr("s", lambda i: p.BinaryVar("z"))
    p.BinaryVar("z")


def test_an_undeclared_name_is_reported_before_a_name_conflict():
    p = cv.Problem("p")
    p.Float("f")
    other = cv.Problem("q").Float("elsewhere")
    with pytest.raises(cv.TypeError) as caught:
        p.NamedExpr("f", other + 1)
    assert caught.value.error_code == "E-TE0005"
    assert "Unbound variable `elsewhere`." in str(caught.value)


def test_a_taken_name_is_refused_after_the_storability_check():
    p = cv.Problem("p")
    p.Float("f")
    before = repr(p)
    with pytest.raises(TypeError) as caught:
        p.NamedExpr("f", "text", save_in_zelqa=True)
    assert caught.value.error_code == "E-MD0008"
    with pytest.raises(cv.ModelingError) as caught:
        p.NamedExpr("f", 1)
    assert caught.value.error_code == "E-MD0101"
    assert "The name `f` is already used by a placeholder of type `float`." in str(caught.value)
    p.CategoryLabel("L")
    with pytest.raises(cv.ModelingError) as caught:
        p.NamedExpr("L", 1)
    assert "The name `L` is already used by a category label.\n\nPossible fix: choose a different name." \
        in str(caught.value)
    assert repr(p) == before


# ---------------------------------------------------------------- DependentVar

def test_dependent_var_warns_and_declares_an_unsaved_named_expression():
    p = cv.Problem("p")
    assert cv.DependentVar is cv.NamedExpr
    with pytest.warns(DeprecationWarning, match="^DependentVar is deprecated, use NamedExpr instead$") as record:
        d = p.DependentVar("d", 3, description="old")
    assert record[0].filename == __file__
    assert type(d) is cv.NamedExpr
    assert repr(d) == 'NamedExpr(name="d", definition=3, description="old")'


def test_dependent_var_under_warnings_as_errors_declares_nothing():
    p = cv.Problem("p")
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning, match="DependentVar is deprecated, use NamedExpr instead"):
            p.DependentVar("d", 3)
    with pytest.warns(DeprecationWarning):
        p.DependentVar("d", 3)


# ---------------------------------------------------------------- expression face

def test_a_named_expression_stands_for_its_name():
    p = cv.Problem("p")
    ne = p.NamedExpr("ne", [[1, 2], [3, 4]])
    assert repr(ne * 2) == "Expression(ne * 2)"
    assert repr(ne[0, 1]) == "Expression(ne[0, 1])"
    assert cv.is_same(ne[0, 1], ne[[0, 1]])
    assert cv.is_same(ne.sum(), cv.Expression(ne).sum())
    assert str(p.infer(ne[0, 1])) == "natural"
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        ne["ab"]


def test_truth_iteration_and_hash_are_refused():
    p = cv.Problem("p")
    ne = p.NamedExpr("ne", 1)
    with pytest.raises(TypeError) as caught:
        bool(ne)
    assert caught.value.error_code == "E-TE0611"
    assert str(caught.value).startswith("error[E-TE0611] A `NamedExpr` has no truth value")
    for iterate in [list, iter]:
        with pytest.raises(SyntaxError) as caught:
            iterate(ne)
        assert str(caught.value).startswith("error[E-SE0000] Corvane objects cannot be iterated at runtime.")
    with pytest.raises(TypeError, match="unhashable"):
        hash(ne)


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_a_million_deep_definition_is_typed_printed_and_handed_back():
    p = cv.Problem("p")
    xb = p.BinaryVar("xb", shape=[DEPTH])
    e = xb[0]
    for i in range(1, DEPTH):
        e = e + xb[i]
    ne = p.NamedExpr("big", e, save_in_zelqa=True)
    text = repr(ne)
    assert text.startswith('NamedExpr(name="big", definition=xb[0] + xb[1] + ')
    assert text.endswith(f" + xb[{DEPTH - 1}], save_in_zelqa=true)")
    assert cv.is_same(ne.definition, e)
    assert str(p.type_of("big")) == "natural!"
