"""examples/knapsack.py, which `make example` runs: its whole output, the same in every process. The example
solves the instance with cbc, which scripts/install-deps.sh installs, as the solver tests need it too."""

import os
import pathlib
import shutil
import subprocess
import sys

import corvane

REPO = pathlib.Path(__file__).resolve().parents[2]
# The subprocess imports the very package this process imported, then the rest of the source tree.
SUBPROCESS_PATH = os.pathsep.join([str(pathlib.Path(corvane.__file__).resolve().parents[1]), str(REPO / "python")])

EXPECTED = [
    f"corvane {corvane.__version__}",
    "decision variable id=0 name=x subscripts=[0] kind=binary bounds=[0, 1]",
    "decision variable id=1 name=x subscripts=[1] kind=binary bounds=[0, 1]",
    "decision variable id=2 name=x subscripts=[2] kind=binary bounds=[0, 1]",
    "decision variable id=3 name=x subscripts=[3] kind=binary bounds=[0, 1]",
    "objective (maximize): 10*x0 + 13*x1 + 7*x2 + 8*x3",
    "constraint id=0 name=capacity subscripts=[]: 5*x0 + 6*x1 + 3*x2 + 4*x3 - 10 <= 0",
    "optimum by enumeration: 21 with x1 = 1, x3 = 1",
    "optimum found by cbc: 21 with x1 = 1, x3 = 1",
]


def run_example(hash_seed):
    env = dict(os.environ, PYTHONPATH=SUBPROCESS_PATH, PYTHONHASHSEED=hash_seed)
    result = subprocess.run([sys.executable, str(REPO / "examples" / "knapsack.py")], capture_output=True, text=True,
                            env=env, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    return result.stdout


def test_example_prints_the_instance_and_its_optimum_the_same_in_every_process():
    assert shutil.which("cbc"), "cbc is not installed: run scripts/install-deps.sh"
    first = run_example("1")
    assert first.splitlines() == EXPECTED
    assert run_example("2") == first
