"""Category labels: the CategoryLabel factory of Problem and the CategoryLabel class (reading methods, count,
text form, refused iteration and truth test)."""

import inspect

import pytest

import corvane as cv
from coded_errors import HINT, doc_url


def not_iterable_text(name):
    return (f"error[E-SE0011] The category label `{name}` supports comprehension syntax only inside the decorator "
            "API.\n\nPossible fix: move the comprehension into a function decorated with `@problem.update` or "
            "`@corvane.Problem.define`, or build the expression with `map`/`filter`/`flat_map` instead.\n\n"
            + HINT + doc_url("E-SE0011"))


def test_declaration_methods_and_text_form():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    M = p.CategoryLabel(name="M \"quoted\"", latex="\\mathcal{M}", description="machines")
    assert type(L) is cv.CategoryLabel
    assert repr(L) == str(L) == 'CategoryLabel(name="L")'
    assert repr(M) == 'CategoryLabel(name="M \\"quoted\\"")'
    assert (L.name(), L.description(), L.custom_latex()) == ("L", None, None)
    assert (M.name(), M.description(), M.custom_latex()) == ('M "quoted"', "machines", "\\mathcal{M}")
    assert str(inspect.signature(cv.Problem.CategoryLabel)) == "(self, /, name, *, latex=None, description=None)"
    assert cv.CategoryLabel.__doc__.startswith("A category label corresponds to a set of labels")
    assert cv.CategoryLabel.count.__doc__ == (
        "Get the count/size of this category label as an expression.\n"
        "Returns an expression that evaluates to the number of labels in this category.")
    with pytest.raises(TypeError, match="cannot create"):
        cv.CategoryLabel()


def test_count_is_an_expression_at_the_line_of_the_call():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    count = L.count()
    assert type(count) is cv.Expression
    assert cv.is_same(count, L.count())
    assert str(p.infer(count)) == "natural"


def test_a_label_set_in_expressions():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    assert str(p.infer(L)) == 'Set[CategoryLabel("L")]'
    assert type(L == 1) is cv.Expression


@pytest.mark.parametrize("iterate", [list, iter, lambda L: next(iter(L)), next, lambda L: [l for l in L],
                                     lambda L: sum(1 for _ in L), tuple])
def test_iteration_is_refused_instead_of_yielding_nothing(iterate):
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    with pytest.raises(StopIteration) as caught:
        iterate(L)
    e = caught.value
    assert e.error_code == "E-SE0011"
    assert str(e) == not_iterable_text("L")


def test_a_for_loop_over_a_label_never_runs_silently():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    ran = []
    with pytest.raises(StopIteration):
        for label in L:
            ran.append(label)
    assert ran == []


def test_truth_and_hash_are_refused():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    with pytest.raises(TypeError) as caught:
        bool(L)
    assert caught.value.error_code == "E-TE0611"
    assert str(caught.value).startswith("error[E-TE0611] A `CategoryLabel` has no truth value")
    with pytest.raises(TypeError, match="unhashable"):
        hash(L)


def test_a_taken_name_is_refused():
    p = cv.Problem("p")
    p.CategoryLabel("L")
    p.Float("f")
    before = repr(p)
    for kind_and_type, name in [("a category label", "L"), ("a placeholder of type `float`", "f")]:
        with pytest.raises(cv.ModelingError) as caught:
            p.CategoryLabel(name)
        assert caught.value.error_code == "E-MD0101"
        assert (f"The name `{name}` is already used by {kind_and_type}.\n\nPossible fix: choose a different name."
                in str(caught.value))
    with pytest.raises(cv.ModelingError, match="already used by a category label"):
        p.BinaryVar("L")
    assert repr(p) == before
    assert p.CategoryLabel("").name() == ""


@pytest.mark.parametrize("call, message", [
    (lambda p: p.CategoryLabel(), "Problem.CategoryLabel() missing 1 required positional argument: 'name'"),
    (lambda p: p.CategoryLabel("L", "x"), "Problem.CategoryLabel() takes 1 positional argument but 2 were given"),
    (lambda p: p.CategoryLabel(3), "argument 'name': 'int' object cannot be converted to 'PyString'"),
    (lambda p: p.CategoryLabel("L", latex=1), "argument 'latex': 'int' object cannot be converted to 'PyString'"),
])
def test_argument_errors(call, message):
    p = cv.Problem("p")
    with pytest.raises(TypeError) as caught:
        call(p)
    assert str(caught.value) == message


def test_a_sum_over_a_label_in_plain_python_fails_and_adds_nothing():
    p = cv.Problem("p")
    L = p.CategoryLabel("L")
    x = p.ContinuousVar("x", dict_keys=L, lower_bound=0, upper_bound=1)
    before = repr(p)
    with pytest.raises(StopIteration) as caught:
        p += sum(x[label] for label in L)
    assert caught.value.error_code == "E-SE0011"
    # Inside a generator Python turns the StopIteration into a RuntimeError
    # whose cause is the refusal: still an error, never an empty sum.
    with pytest.raises(RuntimeError) as caught:
        p += sum(x[label] for _ in range(2) for label in L)
    assert caught.value.__cause__.error_code == "E-SE0011"
    assert str(caught.value.__cause__) == not_iterable_text("L")
    assert repr(p) == before
