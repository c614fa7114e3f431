"""Capture of the Python caller's source location: the fast C-API reading against inspect.stack(), file names,
positions Python does not know, and source_file_of_caller's failures."""

import inspect
import os
import subprocess
import sys
import textwrap

import pytest

import testing_module


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


def _column(line, needle):
    """The byte offset of needle in the UTF-8 form of line."""
    return line.encode("utf-8").index(needle.encode("utf-8"))


def _this_line():
    return inspect.currentframe().f_back.f_lineno


def test_indented_call_after_non_ascii_text_has_byte_columns(t):
    if True:
        ünïcödé = "é"; fast, slow = t.capture_both()  # noqa: E702
    line = _this_line() - 1
    assert fast == slow
    text = inspect.getsource(test_indented_call_after_non_ascii_text_has_byte_columns).splitlines()[2]
    start = _column(text, "t.capture_both()")
    assert start != text.index("t.capture_both()")  # the characters before it are wider than one byte
    assert fast == (__file__, line, start, line, start + len("t.capture_both()"))
    assert ünïcödé == "é"


def test_lambda_comprehension_and_multi_line_call_agree_with_inspect(t):
    in_lambda = (lambda: t.capture_both())()
    in_comprehension = [t.capture_both() for _ in range(2)]
    first = _this_line() + 1
    over_three_lines = t.capture_both(
        *()
    )
    for fast, slow in [in_lambda, *in_comprehension, over_three_lines]:
        assert fast is not None
        assert fast == slow
    assert in_comprehension[0] == in_comprehension[1]
    assert over_three_lines[0][1:] == (first, over_three_lines[0][2], first + 2, 5)


def test_exec_code_keeps_its_pseudo_file_name(t):
    scope = {"t": t}
    exec(compile("result = t.capture_both()\n", "<corvane-exec>", "exec"), scope)
    fast, slow = scope["result"]
    assert fast == slow == ("<corvane-exec>", 1, 9, 1, 25)


def test_fresh_code_objects_at_reused_addresses_get_their_own_spans(t):
    # Each code object runs the capture at the same instruction offset under
    # the same file name, on another line and column, and is freed before the
    # next is made, so the next often takes its address.
    for k in range(600):
        padding = " " * (k % 5)
        code = compile("\n" * k + f"result = ({padding}t.capture())\n", "<corvane-fresh>", "exec")
        scope = {"t": t}
        exec(code, scope)
        del code
        column = len("result = (") + len(padding)
        assert scope["result"] == ("<corvane-fresh>", k + 1, column, k + 1, column + len("t.capture()")), k


def test_without_debug_ranges_there_is_no_span(t):
    code = textwrap.dedent("""
        import sys
        sys.path.insert(0, sys.argv[1])
        import _corvane_testing as t
        print(t.capture_both(), t.capture())
    """)
    out = subprocess.run([sys.executable, "-X", "no_debug_ranges", "-c", code, str(testing_module.testing_directory())],
                         check=True, capture_output=True, text=True).stdout
    assert out.strip() == "(None, None) None"


def test_elements_of_one_call_get_equal_spans(t):
    items = ["a", 2, None]
    line = _this_line() + 1
    located = t.locate_each(items)
    assert [item for item, _ in located] == items
    assert all(item is original for (item, _), original in zip(located, items))
    spans = {span for _, span in located}
    assert len(spans) == 1
    assert spans.pop()[:2] == (__file__, line)


def test_source_file_of_caller(t):
    assert t.source_file_of_caller() == __file__


@pytest.mark.parametrize("stack, error, text", [
    ([], RuntimeError, "Internal error: the Python call stack is empty while resolving a source location."),
    ("x", TypeError, "Can't extract `str` to `Vec`"),
])
def test_source_file_of_caller_refuses_an_empty_or_str_stack(t, monkeypatch, stack, error, text):
    monkeypatch.setattr(inspect, "stack", lambda: stack)
    with pytest.raises(error) as caught:
        t.source_file_of_caller()
    assert text in str(caught.value)
    if error is RuntimeError:
        assert caught.value.error_code == "E-IE0100"
    # The slow capture gives no span instead of failing; the fast one does not use inspect at all.
    fast, slow = t.capture_both()
    assert slow is None
    assert fast is not None and fast[0] == __file__
