#!/usr/bin/env python3
"""Runs engine golden programs through sarvik-run and compares what they leave.

For each program NAME.sarvik of the programs directory and each thread count,
the program runs in a fresh temporary directory holding a copy of NAME.files/
(when present). Its standard output must equal NAME.expected byte for byte.
When NAME.after/ is present, every file in it must be left with the same
bytes, and no file may appear that neither NAME.files/ nor NAME.after/ names.
Durations in JSON files ({"secs":N,"nanos":M}) are the only part that varies
between runs, so both sides have them set to zero before the comparison.
A program whose first line is ";; options: OPTION..." runs with those runner
options, placed before the file. When NAME.args is present, the program runs
once per line of it, each line holding that run's extra runner options (an
empty line: none), and every run must print NAME.expected.

usage: golden_programs.py --runner PATH --programs DIR [--threads N,N...] [NAME ...]
Exit status 0 when every comparison holds; otherwise each mismatch is shown
as a unified diff and the status is 1.
"""

import argparse
import difflib
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

DURATION = re.compile(rb'\{"secs":\d+,"nanos":\d+\}')
# A whole program may take a while under the sanitizers; a hang is a fault.
TIMEOUT_SECONDS = 1800


def masked(path, data):
    if path.suffix == ".json":
        return DURATION.sub(b'{"secs":0,"nanos":0}', data)
    return data


def files_under(root):
    if not root.is_dir():
        return {}
    return {p.relative_to(root).as_posix(): p for p in sorted(root.rglob("*")) if p.is_file()}


def diff_text(label, expected, actual):
    """A unified diff of two byte strings, line ends shown, so that a missing
    final line feed or a carriage return is visible."""

    def lines(data):
        text = data.decode("utf-8", errors="backslashreplace")
        return [line.replace("\r", "\\r") + ("" if line.endswith("\n") else "\\ (no line feed)\n")
                for line in text.splitlines(keepends=True)]

    return "".join(difflib.unified_diff(lines(expected), lines(actual), f"{label} (expected)", f"{label} (actual)"))


def readable(path, data):
    """What a diff shows of a file: a JSON file one member a line (the
    comparison itself stays on the bytes)."""
    if path.suffix != ".json":
        return data
    try:
        return json.dumps(json.loads(data), indent=1, ensure_ascii=False).encode() + b"\n"
    except ValueError:
        return data


OPTIONS_LINE = re.compile(rb"^;; options:(.*)$")


def runner_options(program):
    """The runner options the program's first line names, if any."""
    first = program.read_bytes().split(b"\n", 1)[0].rstrip(b"\r")
    found = OPTIONS_LINE.match(first)
    return [] if found is None else found.group(1).decode("utf-8").split()


def runs_of(program):
    """The extra runner options of each run: one run per line of NAME.args,
    or a single run without any."""
    args = program.with_name(program.stem + ".args")
    if not args.exists():
        return [[]]
    return [line.split() for line in args.read_text(encoding="utf-8").splitlines()] or [[]]


def run_one(runner, program, threads, extra=()):
    """The mismatches of one program at one thread count, as texts."""
    name = program.stem
    label = " ".join([f"at {threads} threads", *extra])
    inputs = program.with_name(name + ".files")
    after = program.with_name(name + ".after")
    expected_out = program.with_name(name + ".expected")
    problems = []
    with tempfile.TemporaryDirectory(prefix=f"golden-{name}-") as work:
        work = pathlib.Path(work)
        if inputs.is_dir():
            shutil.copytree(inputs, work, dirs_exist_ok=True)
        try:
            command = [str(runner), "--threads", str(threads), *runner_options(program), *extra,
                       str(program.resolve())]
            done = subprocess.run(command, cwd=work, capture_output=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return [f"{name} {label}: no result after {TIMEOUT_SECONDS} s"]
        # 0: every part succeeded; 1: some part failed, which golden programs
        # show on purpose. Anything else (an internal error, a crash) is a fault.
        if done.returncode not in (0, 1):
            problems.append(f"{name} {label}: exit status {done.returncode}\n"
                            + done.stderr.decode("utf-8", errors="backslashreplace"))
        expected = expected_out.read_bytes() if expected_out.exists() else b""
        if not expected_out.exists():
            problems.append(f"{name}: {expected_out.name} is missing")
        if done.stdout != expected:
            problems.append(f"{name} {label}: standard output differs\n"
                            + diff_text(f"{name} stdout", expected, done.stdout))
        if after.is_dir():
            left = files_under(work)
            wanted = files_under(after)
            for rel, path in wanted.items():
                if rel not in left:
                    problems.append(f"{name} {label}: {rel} was not left")
                    continue
                want = masked(path, path.read_bytes())
                got = masked(path, left[rel].read_bytes())
                if want != got:
                    problems.append(f"{name} {label}: {rel} differs\n" + diff_text(rel, readable(path, want), readable(path, got)))
            stray = sorted(set(left) - set(wanted) - set(files_under(inputs)))
            if stray:
                problems.append(f"{name} {label}: unexpected files left: {', '.join(stray)}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runner", required=True, type=pathlib.Path)
    parser.add_argument("--programs", required=True, type=pathlib.Path)
    parser.add_argument("--threads", type=lambda text: [int(n) for n in text.split(",")], default=[1, 15],
                        help="the thread counts, comma-separated (default: 1,15)")
    parser.add_argument("names", nargs="*", help="program names (default: every NAME.sarvik of the directory)")
    args = parser.parse_args()
    args.runner = args.runner.resolve()
    if not args.runner.is_file():
        print(f"golden_programs: runner {args.runner} is not built", file=sys.stderr)
        return 2
    if args.names:
        programs = [args.programs / (name + ".sarvik") for name in args.names]
        missing = [str(p) for p in programs if not p.is_file()]
        if missing:
            print(f"golden_programs: no such program: {', '.join(missing)}", file=sys.stderr)
            return 2
    else:
        programs = sorted(args.programs.glob("*.sarvik"))
    problems = []
    for program in programs:
        for extra in runs_of(program):
            for threads in args.threads:
                problems.extend(run_one(args.runner, program, threads, extra))
    for problem in problems:
        print(problem, end="" if problem.endswith("\n") else "\n")
    print(f"{len(programs)} programs at {args.threads} threads: {len(problems)} mismatches")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
