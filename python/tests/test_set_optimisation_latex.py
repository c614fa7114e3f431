"""The LaTeX of sums and maxima over mapped, filtered and flattened sets, whose
comprehensions the engine simplifies before they are rendered: the same text at
1 and at 15 engine threads, each count in fresh processes."""

import json
import os
import subprocess
import sys

import pytest

import corvane._corvane as cv
from sizes import size

ROWS = [
    ("cv.sum(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N))",
     r"$$\sum _{q=0}^{N-1}{\sum _{r=0}^{M-1}{{y}_{r}}}$$"),
    ("cv.sum(cv.set(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N)))",
     r"$$\sum _{q=0}^{N-1}{\sum _{r=0}^{M-1}{{y}_{r}}}$$"),
    ("cv.max(cv.flat_map(lambda q: cv.map(lambda r: y[r], M), N))",
     r"$$\max _{q=0}^{N-1}{\max _{r=0}^{M-1}{{y}_{r}}}$$"),
    ("cv.sum(cv.map(lambda q: y[q], cv.filter(lambda q: q >= 1, M)))",
     r"$$\sum _{\substack{q=0\\q\geq 1}}^{M-1}{{y}_{q}}$$"),
    ("cv.sum(cv.flat_map(lambda q: cv.filter(lambda x: x >= q, M), N))",
     r"$$\sum _{q=0}^{N-1}{\sum _{\substack{x=0\\x\geq q}}^{M-1}{x}}$$"),
    # Nothing to simplify: the assignment is not the last condition.
    ("cv.sum(cv.filter(lambda q: q >= 1, cv.map(lambda r: y[r], M)))",
     r"$$\sum _{\substack{r=0\\q={y}_{r}\\q\geq 1}}^{M-1}{q}$$"),
    (r"cv.sum(cv.flat_map(lambda q: cv.map(lambda r: y[r].with_latex(r'\Lambda'), M), N))",
     r"$$\sum _{q=0}^{N-1}{\sum _{r=0}^{M-1}{\Lambda}}$$"),
]

# Two variables of suffix 0 made equal (x_0 and r_0): the engine picks one, the
# same one every time.
TIE = "cv.sum(cv.flat_map(lambda q: cv.filter(lambda r: r >= q, M), N))"
TIE_TEXTS = {
    r"$$\sum _{q=0}^{N-1}{\sum _{\substack{r=0\\r\geq q}}^{M-1}{r}}$$",
    r"$$\sum _{q=0}^{N-1}{\sum _{\substack{x=0\\x\geq q}}^{M-1}{x}}$$",
}

CHILD = """
import json, sys
import corvane._corvane as cv
p = cv.Problem("p")
N = p.Natural("N")
M = p.Natural("M")
y = p.BinaryVar("y", shape=[M])
print(json.dumps([eval(source)._repr_latex_() for source in json.loads(sys.argv[1])]))
"""


def fixture():
    p = cv.Problem("p")
    N = p.Natural("N")
    M = p.Natural("M")
    y = p.BinaryVar("y", shape=[M])
    return p, N, M, y


def texts_in_fresh_process(sources, threads):
    env = dict(os.environ, CORVANE_ENGINE_THREADS=str(threads),
               PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", CHILD, json.dumps(sources)], env=env, capture_output=True,
                         text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


@pytest.mark.parametrize("threads", [1, 15])
def test_rows_in_fresh_processes(threads):
    assert texts_in_fresh_process([source for source, _ in ROWS], threads) == [text for _, text in ROWS]


def test_rows_in_process():
    _, N, M, y = fixture()
    names = {"cv": cv, "N": N, "M": M, "y": y}
    for source, text in ROWS:
        assert eval(source, names)._repr_latex_() == text, source


def test_the_tie_is_decided_the_same_way_in_every_process():
    seen = {threads: {texts_in_fresh_process([TIE], threads)[0] for _ in range(5)} for threads in (1, 15)}
    assert len(seen[1]) == 1 and seen[1] == seen[15], seen
    assert seen[1] <= TIE_TEXTS, seen


# The body is one long chain inside a fold. Set optimisation used to take the
# whole chain through the engine's front end (over two minutes at 10^5 terms);
# a comprehension without assignments now skips it, so this checks the chain
# renders without it. 10^4 terms under AddressSanitizer keep the pass's
# processes to their memory.
LONG_CHAIN = size(10**5, 10**4)


@pytest.mark.no_refleak(reason="the leak pass would render the chain six times; the rows above check the path")
def test_a_long_chain_in_the_body_still_renders():
    p, N, _, _ = fixture()
    z = p.BinaryVar("z", shape=[N])

    def body(i):
        e = z[i]
        for _ in range(LONG_CHAIN - 1):
            e = e + z[i]
        return e

    assert cv.sum(N, body)._repr_latex_().startswith(r"$$\sum _{i=0}^{N-1}")
