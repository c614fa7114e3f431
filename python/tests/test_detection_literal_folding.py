"""Literals in constraints that the detection's folding meets: a function without a value at a literal the compiler
accepts (the square root of zero, which the engine's primitive leaves undefined at the boundary) must leave the
literal as it is, and the compile must give the bytes it gives without detection."""

import pytest

import corvane as cv

DISABLED = cv.ConstraintDetectionConfig.disable()


@pytest.mark.parametrize("comparison", [
    lambda x: cv.sqrt(0.0) + x[0] + x[1] <= 1,
    lambda x: x[0] + x[1] == 1 + cv.sqrt(0.0),
    # Literals the primitives do fold, beside the variables.
    lambda x: cv.sqrt(4.0) * x[0] + cv.floor(-2.5) * x[1] <= 2,
], ids=["sqrt(0) on the left", "sqrt(0) on the right", "folded literals"])
def test_a_literal_compiles_as_without_detection(comparison):
    p = cv.Problem("p")
    x = p.BinaryVar("x", shape=[2])
    p += p.Constraint("c", comparison(x))
    assert p.eval({}).to_bytes() == p.eval({}, constraint_detection=DISABLED).to_bytes()
