"""Literals in constraints that the detection's folding meets, each compiled with default detection and compared with
the bytes of the compile without it: a function without a value at a literal the compiler accepts (the square root
of zero, which the engine's primitive leaves undefined at the boundary) keeps its form, and infinite declared bounds
(whose sums with any literal are infinite too) leave the detection finite."""

import pytest

import corvane as cv

DISABLED = cv.ConstraintDetectionConfig.disable()
INF = float("inf")


def binary(comparison):
    p = cv.Problem("p")
    x = p.BinaryVar("x", shape=[2])
    p += p.Constraint("c", comparison(x))
    return p


def unbounded():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[2], lower_bound=-INF, upper_bound=INF)
    y = p.ContinuousVar("y", lower_bound=0, upper_bound=INF)
    p += x[0] + y
    p += p.Constraint("c", x[0] + x[1] + y <= 4)
    p += p.Constraint("d", x[0] - 2 * y >= -1)
    return p


@pytest.mark.parametrize("make", [
    lambda: binary(lambda x: cv.sqrt(0.0) + x[0] + x[1] <= 1),
    lambda: binary(lambda x: x[0] + x[1] == 1 + cv.sqrt(0.0)),
    # Literals the primitives do fold, beside the variables.
    lambda: binary(lambda x: cv.sqrt(4.0) * x[0] + cv.floor(-2.5) * x[1] <= 2),
    unbounded,
], ids=["sqrt(0) on the left", "sqrt(0) on the right", "folded literals", "infinite bounds"])
def test_a_model_compiles_as_without_detection(make):
    p = make()
    assert p.eval({}).to_bytes() == p.eval({}, constraint_detection=DISABLED).to_bytes()
