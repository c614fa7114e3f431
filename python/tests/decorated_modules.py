"""Writes small Python modules holding decorated functions into a directory
and imports them, so that `inspect.getsource` reads real files."""

import importlib.util
import itertools
import linecache
import sys
import textwrap

_counter = itertools.count()
# Modules already written, by directory and text: a test body that runs
# again (the leak pass repeats it) gets the same module instead of filling
# sys.modules and linecache with new ones.
_loaded = {}

# Every module gets this helper: the decorator applied from inside the
# module, so that the body runs in the module's namespaces as it would
# where users write it. Its parameters start with "_" so that merging its
# locals into the module changes no name a body uses.
APPLY = """
def _apply(_q, _f):
    return _q.update(_f)
"""


def load(directory, text, stem="model"):
    """Imports `text` (dedented, the helper appended) as a module of its own."""
    key = (str(directory), text, stem)
    if key in _loaded:
        return _loaded[key]
    name = f"{stem}_{next(_counter)}"
    path = directory / f"{name}.py"
    path.write_text(textwrap.dedent(text) + APPLY, encoding="utf-8")
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    _loaded[key] = module
    return module


def served_function(filename, served, real, name):
    """A function compiled from `real` under `filename`, whose source
    `linecache` serves as the lines of `served` instead."""
    scope = {"__name__": filename}
    exec(compile(real, filename, "exec"), scope)
    lines = served.splitlines(keepends=True)
    linecache.cache[filename] = (len(served), None, lines, filename)
    return scope[name]


def line_of(path, fragment):
    """The 1-based number and text of the first line of `path` holding
    `fragment`."""
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if fragment in line:
            return number, line
    raise AssertionError(f"{fragment!r} is not in {path}")
