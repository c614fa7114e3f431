"""The model that the expression, method and operator tests share: a
length, a natural, a float array, a bounded continuous variable, an
expression over it, a named expression and a category label."""

import corvane._corvane as cv


def shared_model():
    p = cv.Problem("p")
    N = p.Length("N")
    n = p.Natural("n")
    c = p.Float("c", shape=[N])
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    e = x + 1
    ne = p.NamedExpr("ne", x * 2)
    L = p.CategoryLabel("L")
    return dict(p=p, N=N, n=n, c=c, x=x, e=e, ne=ne, L=L)
