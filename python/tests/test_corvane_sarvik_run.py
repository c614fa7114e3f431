"""The e-graph layer's program runner corvane-sarvik-run: its options, which
prepare the e-graph before the program runs, and the options this build
does not provide yet. Its parts and exit statuses are sarvik-run's
(test_sarvik_run.py)."""

import subprocess

import pytest

USAGE = b"usage: corvane-sarvik-run [--threads N] [--universe analysis|latex]"


def run(runner, *args, cwd=None):
    return subprocess.run([str(runner), *map(str, args)], capture_output=True, cwd=cwd, timeout=120)


@pytest.mark.parametrize(
    "args",
    [
        [],  # no file
        ["--primitives"],  # an option and no file
        ["--primitives", "--primitives", "p.sarvik"],  # an option twice
        ["--universe", "p.sarvik"],  # a universe missing
        ["--universe", "egraph", "p.sarvik"],  # a universe that does not exist
        ["--threads", "0", "p.sarvik"],
        ["--jobs", "2", "p.sarvik"],  # an unknown option
        ["a.sarvik", "b.sarvik"],  # two files
    ],
)
def test_bad_arguments_give_usage_and_status_2(corvane_sarvik_runner, args):
    done = run(corvane_sarvik_runner, *args)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.startswith(USAGE)


@pytest.mark.parametrize(
    "args, option",
    [
        (["--universe", "analysis"], "--universe"),
        (["--universe", "latex", "--primitives"], "--universe"),
        (["--typing"], "--typing"),
        (["--primitives", "--approx-typing"], "--approx-typing"),
        (["--set-optimisation"], "--typing"),  # it implies --typing, the first missing
    ],
)
def test_options_not_built_yet_are_refused_before_anything_runs(corvane_sarvik_runner, tmp_path, args, option):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(print-size)\n")
    done = run(corvane_sarvik_runner, *args, program)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.decode() == f"corvane-sarvik-run: {option} is not built yet\n"


def test_primitives_are_registered_before_the_program_runs(corvane_sarvik_runner, tmp_path):
    # The modelling side's e-graph: "rational" is one of its extensions.
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(extract (sqrt 4.0))\n;;--\n(extract (rational 1 2))\n")
    without = run(corvane_sarvik_runner, program)
    assert without.returncode == 1
    assert without.stdout.startswith(b"All alternative definitions considered failed\n")
    assert without.stdout.endswith(b"\n(rational 1 2)\n")
    for threads in (1, 15):
        done = run(corvane_sarvik_runner, "--primitives", "--threads", threads, program)
        assert (done.returncode, done.stdout, done.stderr) == (0, b"2.0\n(rational 1 2)\n", b"")
