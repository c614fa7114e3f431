"""No pass of the decorator API keeps memory or references: a whole
update, the desugaring and parse failures, a builder call, define and
the stub records."""

import pathlib
import tempfile

import pytest

import corvane as cv
import leakcheck
from decorated_modules import load, served_function
from sizes import size

DIRECTORY = pathlib.Path(tempfile.mkdtemp())
MODULE = load(DIRECTORY, """
import corvane as cv

def model(p):
    N = p.Length()
    c = p.Float(shape=(N,))
    x = p.BinaryVar(shape=(N,))
    p += cv.sum(c[i] * x[i] for i in N)
    p += p.Constraint("row", [x[i] <= 1 for i in N if c[i] > 0])

def bad_target(p):
    N = p.Length()
    p += cv.sum(i for i[0] in N)

q = cv.Problem("q")

@q.update
def applied(p):
    y = p.BinaryVar()
""")
UNPARSABLE = served_function(str(DIRECTORY / "served_leak.py"), "def f(p):\n    x = 'é' +\n",
                             "def f(p):\n    pass\n", "f")
WATCHED = (cv.Problem, cv.DesugaredProblemBuilder, SyntaxError, ValueError)
# A pass compiles and executes a module: up to 18 ms. A thousand of them
# after the warm-up still show a leaked reference or block, at a fifth of
# the time of the default count. Under the sanitizers, where only the
# reference counts are checked and a pass is ten times slower, 200 show a
# leaked reference as surely.
PASSES = size(1000, 200)
# Each test is a leak check of 1,200 passes itself; the leak pass repeating
# it would only take minutes longer.
pytestmark = pytest.mark.no_refleak(reason="checks its own leaks over 1,200 passes")


def test_an_update_pass():
    leakcheck.assert_no_leak(lambda: MODULE._apply(cv.Problem("p"), MODULE.model), watched=WATCHED, measured_calls=PASSES)


def test_a_located_error():
    leakcheck.assert_no_leak(lambda: MODULE._apply(cv.Problem("p"), MODULE.bad_target), watched=WATCHED, measured_calls=PASSES)


def test_a_parse_failure():
    leakcheck.assert_no_leak(lambda: cv.Problem("p").update(UNPARSABLE), watched=WATCHED, measured_calls=PASSES)


def test_a_builder_call():
    leakcheck.assert_no_leak(MODULE.applied, (MODULE.q,), watched=WATCHED, measured_calls=PASSES)


def test_define():
    leakcheck.assert_no_leak(lambda: cv.Problem.define("d")(MODULE.model), watched=WATCHED, measured_calls=PASSES)


def test_stub_records():
    # Each call builds the records' Python form anew, the defaults' reprs
    # included; a thousand calls show a leaked reference or block.
    records = cv._corvane._stub_records
    leakcheck.assert_no_leak(records, watched=(cv.ProblemSense, cv.DataType), measured_calls=PASSES)
