"""The engine's program runner: its arguments, its parts and its exit status.

sarvik-run is the program of the build directory named by CORVANE_BUILD_DIR
(default: build/ of the repository) that the golden programs and the
big-number check run through.
"""

import subprocess

import pytest


def run(runner, *args, cwd=None):
    return subprocess.run([str(runner), *map(str, args)], capture_output=True, cwd=cwd, timeout=120)


@pytest.mark.parametrize(
    "args",
    [
        [],  # no file
        ["--threads"],  # a count missing
        ["--threads", "0", "p.sarvik"],  # counts run from 1 to 256
        ["--threads", "257", "p.sarvik"],
        ["--threads", "x", "p.sarvik"],
        ["--jobs", "2", "p.sarvik"],  # an unknown option
        ["a.sarvik", "b.sarvik"],  # two files
        ["--proofs", "--term-encoding", "p.sarvik"],  # one mode at most
        ["--term-encoding", "--term-encoding", "p.sarvik"],
    ],
)
def test_bad_arguments_give_usage_and_status_2(sarvik_runner, args):
    done = run(sarvik_runner, *args)
    assert done.returncode == 2
    assert done.stdout == b""
    assert done.stderr.startswith(b"usage: sarvik-run [--threads N] [--proofs | --term-encoding] FILE\n")


def test_unreadable_file(sarvik_runner, tmp_path):
    for path, reason in [(tmp_path / "missing.sarvik", "No such file or directory"), (tmp_path, "Is a directory")]:
        done = run(sarvik_runner, path)
        assert done.returncode == 2
        assert done.stdout == b""
        assert done.stderr.decode() == f"sarvik-run: cannot read {path}: {reason}\n"


def test_parts_run_in_turn_on_one_egraph(sarvik_runner, tmp_path):
    # The failing part prints only its error, with the file's line numbers
    # (the commands before the error keep their effects); the separator may
    # end in a carriage return; the last part still runs.
    program = tmp_path / "p.sarvik"
    program.write_bytes(
        b"(function f (i64) i64 :no-merge)\n(set (f 1) 1)\n(print-size f)\n;;--\r\n"
        b"(set (f 2) 2)\n(print-size f)\n(pop)\n;;--\n"
        b"(print-size f)\n"
    )
    for threads in (1, 15):
        done = run(sarvik_runner, "--threads", threads, program, cwd=tmp_path)
        assert done.returncode == 1
        assert done.stdout == b"1\nIn 7:1-5: (pop)\nTried to pop too much\n2\n"
        assert done.stderr == b""


def test_success_gives_status_0(sarvik_runner, tmp_path):
    program = tmp_path / "p.sarvik"
    program.write_bytes(b"(print-size)\n;;--\n;;--\n(print-size)")
    done = run(sarvik_runner, program)
    assert (done.returncode, done.stdout) == (0, b"()\n()\n")
