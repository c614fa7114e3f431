"""The e-graph layer's program runner corvane-sarvik-run: its options, which
prepare the e-graph before the program runs, in their fixed order. Its
parts and exit statuses are sarvik-run's (test_sarvik_run.py)."""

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


# --set-optimisation implies --typing, and the typing layer is declared
# once when both are given.
@pytest.mark.parametrize(
    "args",
    [
        ["--universe", "analysis", "--set-optimisation"],
        ["--set-optimisation", "--typing", "--universe", "latex"],
    ],
)
def test_set_optimisation_declares_its_program_with_the_typing_layer(corvane_sarvik_runner, tmp_path, args):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(print-function type_of)\n(print-function focus)\n(print-function have)\n")
    done = run(corvane_sarvik_runner, *args, program)
    assert (done.returncode, done.stdout, done.stderr) == (0, b"(\n)\n" * 3, b"")


@pytest.mark.parametrize(
    "universe, extension",
    [
        ("analysis", b"(MkNoExt)"),
        ("latex", b"(SGeneral)"),  # the membership kind of the LaTeX universe
    ],
)
def test_the_universe_is_declared_before_the_program_runs(corvane_sarvik_runner, tmp_path, universe, extension):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b'(extract (BelongTo (FVar "i") (FVar "N") ' + extension + b"))\n")
    without = run(corvane_sarvik_runner, program)
    assert without.returncode == 1
    done = run(corvane_sarvik_runner, "--universe", universe, program)
    assert (done.returncode, done.stderr) == (0, b"")
    assert done.stdout == b'(BelongTo (FVar "i") (FVar "N") ' + extension + b")\n"


# The options apply in their fixed order whatever the order on the line:
# the approximate rules' rule needs the typing layer, which needs a universe.
def test_preparations_apply_in_their_order(corvane_sarvik_runner, tmp_path):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(run-schedule (run approx_typing_rules))\n(print-function type_of)\n")
    done = run(corvane_sarvik_runner, "--approx-typing", "--typing", "--universe", "latex", program)
    assert (done.returncode, done.stdout, done.stderr) == (0, b"(\n)\n", b"")


# A preparation the e-graph refuses stops the run before the program, as
# an internal error (status 3) naming the option and the engine's message.
def test_a_refused_preparation_is_an_internal_error(corvane_sarvik_runner, tmp_path):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(print-size)\n")
    done = run(corvane_sarvik_runner, "--typing", program)
    assert (done.returncode, done.stdout) == (3, b"")
    stderr = done.stderr.decode()
    assert stderr.startswith("corvane-sarvik-run: internal error: --typing: Internal error: the e-graph engine "
                             "failed during constraint detection.\n\n")
    assert "Expr" in stderr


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
