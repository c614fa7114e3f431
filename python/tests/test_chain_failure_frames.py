"""A failing operand inside a long `e = e + ...` chain reports the same
code, message and frames whichever level it sits at: one "while
inferring" pair per enclosing `+`, innermost last. The digests were
recorded from a build that typed each level on its own stack frame, so a
chain typed any other way must reproduce those texts byte for byte."""

import hashlib
import os
import re

import pytest

import corvane as cv

HERE = os.path.abspath(__file__)


def two_subscripts(xb, c):
    return xb[1, 2]


def comparison(xb, c):
    return xb[1] == xb[2]


def scaled_comparison(xb, c):
    return c[1] * (xb[1] == xb[2])


OPERANDS = {
    "two_subscripts": two_subscripts,
    "comparison": comparison,
    "scaled_comparison": scaled_comparison,
}


def failing_chain(depth, bad_at, bad, scaled):
    p = cv.Problem("p")
    N = p.Length("N")
    xb = p.BinaryVar("xb", shape=[N])
    c = p.Placeholder("c", dtype=float, ndim=1) if scaled else None
    def term(i):
        if i == bad_at:
            return bad(xb, c)
        return c[i] * xb[i] if scaled else xb[i]
    e = term(0)
    for i in range(1, depth):
        e = e + term(i)
    with pytest.raises(Exception) as caught:
        p.infer(e)
    text = f"{type(caught.value).__name__}: {caught.value}".replace(HERE, "<test>")
    # Colour depends on the terminal, not on the typing.
    text = re.sub("\x1b\\[[0-9;]*m", "", text)
    return hashlib.sha256(text.encode()).hexdigest()[:16]


CASES = [
    # (operand, depth, failing level, scaled chain)
    ("two_subscripts", 6, 0, False),
    ("two_subscripts", 6, 3, False),
    ("two_subscripts", 6, 5, False),
    ("comparison", 6, 0, False),
    ("comparison", 6, 3, False),
    ("comparison", 6, 5, False),
    ("scaled_comparison", 6, 2, True),
    ("two_subscripts", 3000, 0, False),
    ("two_subscripts", 3000, 1500, False),
    ("two_subscripts", 3000, 2999, False),
    ("comparison", 3000, 1, True),
]


@pytest.mark.parametrize("operand,depth,bad_at,scaled", CASES)
def test_a_failing_operand_anywhere_in_a_chain_keeps_its_frames(operand, depth, bad_at, scaled):
    digest = failing_chain(depth, bad_at, OPERANDS[operand], scaled)
    assert digest == RECORDED[(operand, depth, bad_at, scaled)]


RECORDED = {
    ('two_subscripts', 6, 0, False): '9f34979739d79ac5',
    ('two_subscripts', 6, 3, False): '0d85f078b37fc25f',
    ('two_subscripts', 6, 5, False): 'cffc089a4da82ee4',
    ('comparison', 6, 0, False): 'bda273ddf63894b4',
    ('comparison', 6, 3, False): '572443021a17c1a0',
    ('comparison', 6, 5, False): 'b1b7197ef141cbe4',
    ('scaled_comparison', 6, 2, True): '50995e5bfd01a6e0',
    ('two_subscripts', 3000, 0, False): '3bee6c784595eb5a',
    ('two_subscripts', 3000, 1500, False): '418a6016485b7f69',
    ('two_subscripts', 3000, 2999, False): '8a92c32d8c6fbf47',
    ('comparison', 3000, 1, True): 'cbadb73c7f72a3eb',
}
