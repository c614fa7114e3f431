"""Real TeX check: every display formula compiles with pdflatex. Skipped where
pdflatex is not installed (`make latex-check` installs it)."""

import shutil
import subprocess
import tempfile
import pathlib

import pytest

import corvane._corvane as cv
from test_latex_index_ranges import FIXTURE, ROWS
from test_repr_latex import knapsack, labelled_problem

PDFLATEX = shutil.which("pdflatex")
pytestmark = pytest.mark.skipif(PDFLATEX is None, reason="pdflatex is not installed")

PREAMBLE = r"\documentclass{article}\usepackage{amsmath}\usepackage{amssymb}\begin{document}"


def compiles(formula):
    with tempfile.TemporaryDirectory() as directory:
        source = pathlib.Path(directory) / "formula.tex"
        source.write_text(PREAMBLE + formula + "\n\\end{document}\n", encoding="utf-8")
        done = subprocess.run(
            [PDFLATEX, "-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape", source.name],
            cwd=directory, capture_output=True, timeout=60, check=False)
        return done.returncode == 0, done.stdout.decode("utf-8", "replace")[-2000:]


def formulas():
    p = cv.Problem("p")
    N = p.Natural("N")
    x = p.BinaryVar("x", shape=[N])
    a, b, c = (p.ContinuousVar(name, lower_bound=0, upper_bound=1) for name in "abc")
    exprs = [(a + b) * c, -(a + b), a * (b % c), cv.sum(N, lambda i: x[i]), cv.sum(x, lambda t: t), cv.sum(x),
             cv.sum(x, axis=0), cv.Expression(1e-7) + 2.0**63, (a + b <= 1), cv.sqrt(a), cv.sin(a) ** 2]
    out = [e._repr_latex_() for e in exprs]
    out += [p.type_of(name)._repr_latex_() for name in ("x", "N", "a")]
    return out + [problem._repr_latex_() for problem in problems()] + index_ranges()


def index_ranges():
    # The rows whose memberships become index ranges, alone and in one problem.
    scope = {"cv": cv}
    exec(FIXTURE, scope)
    shown = [eval(source, scope) for source, _ in ROWS]
    p = scope["p"]
    added = set()
    for item in shown:
        if isinstance(item, cv.Constraint) and item.name not in added:
            added.add(item.name)
            p += item
    p.objective = cv.sum(scope["N"] + 1, lambda i: scope["x"][i])
    return [item._repr_latex_() for item in shown] + [p._repr_latex_()]


def problems():
    # Every section, descriptions, bounds in a type cell, a family and hostile names.
    full = cv.Problem("a\\b{c}$%#&_^~", description="all of it")
    M = full.Natural("M", description="size")
    U = full.Float("U", shape=[M])
    y = full.ContinuousVar("y", shape=[M], lower_bound=0, upper_bound=U, description="flow")
    full.IntegerVar("z", lower_bound=-1, upper_bound=3)
    full.CategoryLabel("C")
    full.CategoryLabel("D", description="days")
    full.NamedExpr("s", cv.sum(M, lambda i: y[i]), description="total", save_in_zelqa=True)
    full += full.Constraint("hostile\\{}$%#&_^~", lambda i: y[i] <= U[i], domain=M, description="caps")
    full += full.Constraint("all", y >= 0)
    full.objective = cv.sum(M, lambda i: y[i])
    return [knapsack(), labelled_problem(), full]


def test_formulas_compile():
    for formula in formulas():
        ok, log = compiles(formula)
        assert ok, formula + "\n" + log
