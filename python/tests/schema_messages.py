"""The classes protoc makes of proto/corvane_schema/model.proto, from the
build directory named by CORVANE_BUILD_DIR (default build/), and the expected
texts of ProtobufError."""

import importlib
import os
import pathlib
import sys

import pytest

from coded_errors import HINT, REPORT, doc_url

REPO = pathlib.Path(__file__).resolve().parents[2]


def load():
    build = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build"))
    if not build.is_absolute():
        build = REPO / build
    directory = build / "python_schema"
    if not (directory / "corvane_schema" / "model_pb2.py").exists():
        pytest.fail(f"the schema's Python classes are not built in {directory}")
    sys.path.insert(0, str(directory))
    try:
        return importlib.import_module("corvane_schema.model_pb2")
    finally:
        sys.path.remove(str(directory))


def message(code, text, internal=False):
    """The whole text of a ProtobufError: label, text, report request when
    internal, hint line; never a traceback."""
    report = REPORT + "\n\n" if internal else ""
    return f"error[{code}] {text}\n\n{report}{HINT}{doc_url(code)}"
