"""No entry point of capture and the scalar conversions keeps memory or references: success and failure paths."""

import inspect

import numpy
import pytest

import leakcheck
import testing_module

T = testing_module.load()
FLOAT = 2.5
ARRAY_ELEMENT = numpy.float64(1.5)
LONE_SURROGATE = "a\ud800"


@pytest.mark.parametrize("entry, args", [
    (T.capture, ()),
    (T.capture_both, ()),
    (T.source_file_of_caller, ()),
    (T.locate_each, ([FLOAT, "text"],)),
    (T.extract_int_or_float, (3,)),
    (T.extract_int_or_float, (FLOAT,)),
    (T.extract_int_or_float, ("3",)),
    (T.extract_literal, (FLOAT,)),
    (T.extract_literal, (ARRAY_ELEMENT,)),
    (T.extract_literal, ("text",)),
    (T.extract_literal, (None,)),
    (T.extract_category_label_value, ("a",)),
    (T.extract_category_label_value, (7.0,)),
    (T.extract_category_label_value, (LONE_SURROGATE,)),
], ids=lambda v: getattr(v, "__name__", repr(v)))
@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak(entry, args):
    leakcheck.assert_no_leak(entry, args, watched=(type(args[0]),) if args else (inspect,))


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak_when_inspect_fails(monkeypatch):
    monkeypatch.setattr(inspect, "stack", lambda: [])
    leakcheck.assert_no_leak(T.source_file_of_caller)
    leakcheck.assert_no_leak(T.capture_both)
