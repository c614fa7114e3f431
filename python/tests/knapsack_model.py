"""The knapsack that the compilation tests share: four items, values
10, 13, 7 and 8, weights 5, 6, 3 and 4, capacity 10; its optimum is 21
(items 1 and 3)."""

import numpy as np

import corvane as cv

VALUES = [10.0, 13.0, 7.0, 8.0]
WEIGHTS = [5.0, 6.0, 3.0, 4.0]
CAPACITY = 10.0


def knapsack():
    """The problem and its decision variable `x`."""
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N = p.Length("N")
    v = p.Float("v", shape=[N])
    w = p.Float("w", shape=[N])
    W = p.Float("W")
    x = p.BinaryVar("x", shape=[N])
    p += cv.sum(N, lambda i: v[i] * x[i])
    p += p.Constraint("capacity", cv.sum(N, lambda i: w[i] * x[i]) <= W)
    return p, x


def knapsack_data(**changes):
    """The instance data, with `changes` put over it."""
    data = {"N": 4, "v": np.array(VALUES), "w": np.array(WEIGHTS), "W": CAPACITY}
    data.update(changes)
    return data
