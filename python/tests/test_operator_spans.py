"""Where the operators put source locations: the new node (and the
operator inside it, except for powers and comparisons) at the line that
applied the operator, the operand of the slot's own class at its
declaration, and an operand converted from the other side at the line of
the operator."""

import sys

import pytest

import corvane as cv

T = cv._corvane


def here():
    """The line of the caller."""
    return sys._getframe(1).f_lineno


@pytest.fixture(scope="module")
def model():
    p = cv.Problem("p")
    n, n_line = p.Natural("n"), here()
    x, x_line = p.ContinuousVar("x", lower_bound=0, upper_bound=10), here()
    ne, ne_line = p.NamedExpr("ne", x * 2), here()
    L = p.CategoryLabel("L")
    return dict(n=(n, n_line), x=(x, x_line), ne=(ne, ne_line), L=L)


def at(line):
    return (line, line)


def test_binary_operators_locate_node_operator_and_converted_operand(model):
    (x, dx), (ne, dne), (n, dn) = model["x"], model["ne"], model["n"]
    e, line = x + 1, here()
    assert T._expression_spans(e) == (
        "OverloadedBinaryNumeric", at(line), at(line), ("FVar", at(dx), None), ("Literal", at(line), None))
    # Reflected: the written order stays, the instance keeps its declaration.
    e, line = 3 - x, here()
    assert T._expression_spans(e) == (
        "OverloadedBinaryNumeric", at(line), at(line), ("Literal", at(line), None), ("FVar", at(dx), None))
    e, line = 1 + ne, here()
    assert T._expression_spans(e)[4] == ("FVar", at(dne), None)
    # The slot of the left operand does the work: the right one is converted
    # at the operator's line.
    e, line = n + ne, here()
    assert T._expression_spans(e)[3:] == (("FVar", at(dn), None), ("FVar", at(line), None))
    e, line = ne + n, here()
    assert T._expression_spans(e)[3:] == (("FVar", at(dne), None), ("FVar", at(line), None))


def test_an_expression_operand_keeps_its_own_span(model):
    (x, dx), (ne, dne) = model["x"], model["ne"]
    e, e_line = x + 1, here()
    f, line = e * ne, here()
    spans = T._expression_spans(f)
    assert spans[:3] == ("OverloadedBinaryNumeric", at(line), at(line))
    assert spans[3][:2] == ("OverloadedBinaryNumeric", at(e_line))
    assert spans[4] == ("FVar", at(line), None)


def test_logical_operator_over_a_category_label(model):
    L = model["L"]
    e, line = L | 1, here()
    assert T._expression_spans(e) == (
        "OverloadedBinaryLogical", at(line), at(line), ("IterCategoryLabels", None, None), ("Literal", at(line), None))


def test_power_and_comparison_leave_their_operator_unlocated(model):
    x, dx = model["x"]
    e, line = x**2, here()
    assert T._expression_spans(e) == (
        "OverloadedBinaryNumeric", at(line), None, ("FVar", at(dx), None), ("Literal", at(line), None))
    # The modulo: only the outer remainder is located.
    e, line = pow(x, 2, 5), here()
    assert T._expression_spans(e) == (
        "OverloadedBinaryNumeric", at(line), None,
        ("OverloadedBinaryNumeric", None, None, ("FVar", at(dx), None), ("Literal", at(line), None)),
        ("Literal", at(line), None))
    e, line = 3 < x, here()
    assert T._expression_spans(e) == (
        "OverloadedComparison", at(line), None, ("FVar", at(dx), None), ("Literal", at(line), None))


def test_negation_locates_node_and_operator(model):
    x, dx = model["x"]
    e, line = -x, here()
    assert T._expression_spans(e) == ("OverloadedUnaryNumeric", at(line), at(line), ("FVar", at(dx), None))
