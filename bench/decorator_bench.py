"""The cost of the decorator API's pass over a large model function.

A generated module holds one function that declares N, a, c and x and adds
1,000 constraints `p += p.Constraint(f"c{k}", cv.sum(a[k, i] * x[i] for i
in N) <= c[k])`, and its hand-written twin with `cv.sum(N, lambda i: ...)`.
Times `@p.update` of the first against the twin called on a fresh problem,
best of 5 each, and prints both, their ratio and the pass's own cost per
statement (the difference over the statement count).

Run with `make bench`, or directly:
    PYTHONPATH=python python3 bench/decorator_bench.py [--statements S] [--repeat R]
"""

import argparse
import importlib.util
import pathlib
import sys
import tempfile
import time

import corvane as cv


def module_text(statements):
    head = ("def {name}(p):\n"
            "    N = p.Length({quote}N{quote})\n"
            "    a = p.Float({quote}a{quote}, shape=({rows}, N))\n"
            "    c = p.Float({quote}c{quote}, shape=({rows},))\n"
            "    x = p.BinaryVar({quote}x{quote}, shape=(N,))\n")
    decorated = head.format(name="decorated", quote='"', rows=statements) + "".join(
        f'    p += p.Constraint(f"c{{{k}}}", cv.sum(a[{k}, i] * x[i] for i in N) <= c[{k}])\n'
        for k in range(statements))
    twin = head.format(name="twin", quote='"', rows=statements) + "".join(
        f'    p += p.Constraint(f"c{{{k}}}", cv.sum(N, lambda i: a[{k}, i] * x[i]) <= c[{k}])\n'
        for k in range(statements))
    return "import corvane as cv\n\n" + decorated + "\n" + twin


def load(directory, text):
    path = pathlib.Path(directory) / "decorator_bench_model.py"
    path.write_text(text, encoding="utf-8")
    spec = importlib.util.spec_from_file_location("decorator_bench_model", path)
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module
    spec.loader.exec_module(module)
    return module


def best_of(repeat, run):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--statements", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        module = load(directory, module_text(args.statements))
        decorated = best_of(args.repeat, lambda: cv.Problem("p").update(module.decorated))
        twin = best_of(args.repeat, lambda: module.twin(cv.Problem("p")))
    print(f"statements        {args.statements}")
    print(f"decorated update  {decorated * 1e3:9.1f} ms")
    print(f"hand-written twin {twin * 1e3:9.1f} ms")
    print(f"ratio             {decorated / twin:9.2f}")
    print(f"pass per statement {(decorated - twin) / args.statements * 1e6:8.1f} us")


if __name__ == "__main__":
    main()
