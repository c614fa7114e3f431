"""The README's first model: its code block, run as a newcomer would paste it, prints what the README says it
prints. The block solves the instance with cbc, which scripts/install-deps.sh installs."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

import corvane

REPO = pathlib.Path(__file__).resolve().parents[2]
# The subprocess imports the very package this process imported.
SUBPROCESS_PATH = str(pathlib.Path(corvane.__file__).resolve().parents[1])


def first_model():
    """The code block of the README's "A first model" section and the output block after it."""
    readme = (REPO / "README.md").read_text()
    section = readme.split("\n## A first model\n", 1)
    assert len(section) == 2, "the README has no section \"A first model\""
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", section[1].split("\n## ", 1)[0], re.MULTILINE | re.DOTALL)
    assert [language for language, _ in blocks] == ["python", "text"], blocks
    return blocks[0][1], blocks[1][1]


def test_readme_first_model_prints_what_the_readme_shows(tmp_path):
    assert shutil.which("cbc"), "cbc is not installed: run scripts/install-deps.sh"
    code, expected = first_model()
    env = dict(os.environ, PYTHONPATH=SUBPROCESS_PATH)
    result = subprocess.run([sys.executable, "-"], input=code, cwd=tmp_path, env=env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert result.stdout == expected
