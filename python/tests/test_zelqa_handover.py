"""Protobuf's compiled message classes are behind the zelqa.v1 classes whichever of zelqa.v1 and corvane a program
imports first, each order in a fresh process."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import corvane as cv
import zelqa.v1 as zv1

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[1]


def fresh_process_env():
    """The environment of a child process that imports the same corvane and zelqa as this one."""
    roots = {str(pathlib.Path(cv.__file__).resolve().parents[1]), str(pathlib.Path(zv1.__file__).resolve().parents[2])}
    return dict(os.environ, PYTHONPATH=os.pathsep.join([str(HERE), *sorted(roots), os.environ.get("PYTHONPATH", "")]))


IMPORTS = {"zelqa-first": "import zelqa.v1 as zv1\nimport corvane\n", "corvane-first": "import corvane\nimport zelqa.v1 as zv1\n"}
PROBE = """
import json, testing_module
probe = testing_module.load().message_is_compiled
print(json.dumps({name: probe(getattr(zv1, name)().raw)
                  for name in ("Instance", "Function", "DecisionVariable", "Constraint", "ConstraintHints")}))
"""


@pytest.mark.parametrize("order", sorted(IMPORTS))
def test_message_classes_are_the_compiled_ones_in_either_import_order(order):
    done = subprocess.run([sys.executable, "-c", IMPORTS[order] + PROBE], capture_output=True, text=True,
                          env=fresh_process_env())
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == {name: True for name in
                                       ("Instance", "Function", "DecisionVariable", "Constraint", "ConstraintHints")}
