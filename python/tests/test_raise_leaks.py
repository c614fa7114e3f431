"""No raising entry point keeps memory or references: every error family,
tracebacks with snippets, the argument prefix and exception-class use."""

import pathlib
import tempfile

import pytest

import corvane._corvane as cv
import leakcheck
import testing_module

T = testing_module.load()
SOURCE = pathlib.Path(tempfile.mkdtemp()) / "model.py"
SOURCE.write_text("a = 1\nb = 2\n    c = x + y\n")
SPAN = (str(SOURCE), 3, 8, 3, 13)
ARGUMENT_ERROR = TypeError("bad")


# The ids leave the temporary path out, so that every test process
# (pytest-xdist runs several) collects the same names.
@pytest.mark.parametrize("entry, args", [
    (T.raise_python_layer, ("RangeArgumentCount", {})),
    (T.raise_python_layer, ("InvalidInstanceDataHint", {"type_name": "int"})),
    (T.raise_python_layer, ("CategoryLabelNotIterable", {"name": "c"})),
    (T.raise_python_layer, ("AsyncComprehension", {}, SPAN)),
    (T.raise_conflicting_name, ("N",)),
    (T.raise_typing_error, (SPAN, SPAN)),
    (T.raise_typing_error, (None, None, True)),
    (T.raise_divide_by_zero, ("x", True)),
    (T.raise_divide_by_zero, ("x", False)),
    (T.raise_not_storable, ("n", "Bool")),
    (T.raise_internal, ("boom",)),
    (T.raise_in_argument, ("x", ARGUMENT_ERROR)),
    (T.snippet, (SPAN,)),
    (T.raise_model_error, (SPAN,)),
    (cv.ModelingError, ("made by hand",)),
    (cv.TypeError, ("made by hand",)),
], ids=lambda v: getattr(v, "__name__", repr(v).replace(str(SOURCE), "model.py")))
@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak(entry, args):
    leakcheck.assert_no_leak(entry, args, watched=(cv.TypeError, cv.ModelingError, TypeError, ValueError))
