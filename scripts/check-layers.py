#!/usr/bin/env python3
"""Prints the includes between the layer sub-folders of the libraries under
src/ and flags each one that runs from a lower layer to a higher one.

A library's layers are the SUBDIRS of its corvane_library() call, listed
from the lowest; its CMakeLists.txt is the one place that order is kept.
Files at the library's top level form a floor below every sub-folder.
Folders that are not layers (tests, tools, the engine's component
libraries) are skipped. Exits 1 when an include runs upward.

Usage: scripts/check-layers.py [LIBRARY_DIR...]   (default: the libraries
in LAYERED, whose top level is a floor of shared files; elsewhere, as in
sarvik/core-relations, the sub-folders are parts of the top level's code)
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
KEYWORDS = {"NO_UNITY", "SOURCES", "DEPS", "SEPARATE", "SUBDIRS"}
TOP = "(top)"
LAYERED = ["corvane_zelqa_compiler", "sarvik", "corvane_python", "corvane_constraint_detection"]


def layers_of(cmake_file):
    """The SUBDIRS of the corvane_library() call in cmake_file, or None."""
    text = re.sub(r"#[^\n]*", "", cmake_file.read_text())
    call = re.search(r"corvane_library\(([^)]*)\)", text)
    if not call:
        return None
    words = call.group(1).split()
    if "SUBDIRS" not in words:
        return None
    layers = []
    for word in words[words.index("SUBDIRS") + 1:]:
        if word in KEYWORDS:
            break
        layers.append(word)
    return layers


def check(library_dir):
    layers = layers_of(library_dir / "CMakeLists.txt")
    if layers is None:
        return 0
    prefix = library_dir.relative_to(SRC).as_posix()
    rank = {TOP: -1, **{layer: i for i, layer in enumerate(layers)}}
    include = re.compile(r'^\s*#\s*include\s+"' + re.escape(prefix) + r'/([^"]+)"', re.M)
    edges = collections.Counter()
    upward = []
    for folder in [TOP] + layers:
        directory = library_dir if folder == TOP else library_dir / folder
        if not directory.is_dir():
            continue
        for path in sorted(p for p in directory.iterdir() if p.is_file() and p.suffix in (".h", ".cpp", ".def")):
            for target in include.findall(path.read_text()):
                parts = target.split("/")
                to = TOP if len(parts) == 1 else parts[0]
                if to not in rank or to == folder:
                    continue
                edges[(folder, to)] += 1
                if rank[to] > rank[folder]:
                    upward.append(f"{path.relative_to(SRC)} -> {prefix}/{target}")
    print(f"{prefix}: layers from the lowest: {' '.join(layers)}")
    for (source, target), count in sorted(edges.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
        mark = "  UPWARD" if rank[target] > rank[source] else ""
        print(f"  {source} -> {target}: {count}{mark}")
    for line in upward:
        print(f"  upward: {line}")
    print(f"  {len(upward)} upward include(s)")
    return len(upward)


def main(arguments):
    dirs = [pathlib.Path(a).resolve() for a in arguments] or [SRC / name for name in LAYERED]
    total = sum(check(d) for d in dirs)
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
