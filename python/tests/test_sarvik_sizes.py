"""A vector of a million elements is built and extracted whole by the engine.

Runs through the sarvik-run program of the build directory named by
CORVANE_BUILD_DIR (default: build/ of the repository); the golden programs
hold the other size bounds, whose outputs are short.
"""

import subprocess

import pytest

LENGTH = 1_000_000


@pytest.mark.parametrize("threads", [1, 15])
def test_million_element_vector_extracts_as_one_vec_of(sarvik_runner, tmp_path, threads):
    program = tmp_path / "p.sarvik"
    program.write_text(f"(sort IV (Vec i64))\n(extract (vec-length (vec-range {LENGTH})))\n(extract (vec-range {LENGTH}))\n")
    done = subprocess.run([str(sarvik_runner), "--threads", str(threads), str(program)], capture_output=True, text=True,
                          timeout=600)
    assert (done.returncode, done.stderr) == (0, "")
    expected = f"{LENGTH}\n(vec-of " + " ".join(map(str, range(LENGTH))) + ")\n"
    # Compared whole, but reported by the first difference: the texts are 7 MB.
    if done.stdout != expected:
        at = next((i for i, (a, b) in enumerate(zip(done.stdout, expected)) if a != b), min(len(done.stdout), len(expected)))
        pytest.fail(f"output differs at character {at}: got {done.stdout[at:at + 80]!r}, expected {expected[at:at + 80]!r}")
