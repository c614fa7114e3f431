"""The text, class and attributes of every coded exception: labels, hint
lines, the report paragraph, tracebacks with source snippets, terminal
detection and faults."""

import re
import sys
import types

import pytest

import corvane._corvane as cv
from coded_errors import BASE, CHAT, HINT, REPORT, doc_url, fault_text
import testing_module


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    return info.value


def test_addresses_come_from_the_module(t):
    assert t.DOC_BASE == BASE
    assert t.CHAT == CHAT


def test_range_argument_count(t):
    e = raised(lambda: t.raise_python_layer("RangeArgumentCount", {}))
    assert type(e) is TypeError
    assert e.error_code == "E-TE0607"
    assert e.doc_url == BASE + "/en/stable/error_codes/error/E-TE0607.html"
    assert str(e) == (
        "error[E-TE0607] `corvane.range` takes one, two, or three positional arguments.\n\n"
        "Possible fix: call it in one of the following forms:\n  - `range(stop)`\n  - `range(start, stop)`\n"
        "  - `range(start, stop, step)`\n\nHint: You can read the description and possible fix at " + e.doc_url)
    assert "\x1b" not in str(e)


def expected_class(code):
    prefix, number = code[2:4], int(code[4:])
    if prefix == "TE":
        return TypeError
    if prefix == "CE":
        return ValueError if number == 603 else TypeError
    if prefix == "IG":
        return ValueError if number in (100, 101, 103, 106) else TypeError
    if prefix == "IE":
        return RuntimeError
    return {5: ValueError, 6: ValueError, 7: TypeError, 8: ValueError, 9: TypeError, 10: ValueError,
            11: StopIteration}.get(number, SyntaxError)


def test_every_python_layer_variant_has_its_class_and_code(t):
    rows = t.python_layer_rows()
    assert len(rows) == 45
    codes = [code for _, _, code, _, _ in rows]
    assert codes[:18] == [f"E-TE{n:04}" for n in range(600, 618)]
    assert sorted(codes) == sorted(
        [f"E-TE{n:04}" for n in range(600, 618)] + [f"E-CE{n:04}" for n in range(600, 606)]
        + [f"E-IG{n:04}" for n in range(100, 108)] + ["E-IE0100"] + [f"E-SE{n:04}" for n in range(12)])
    for enum, variant, code, internal, template in rows:
        fields = _fields_for(template)
        e = raised(lambda: t.raise_python_layer(variant, fields))
        assert type(e) is expected_class(code), (variant, type(e))
        assert e.error_code == code
        assert e.doc_url == doc_url(code)
        assert internal == (code == "E-IE0100")
        assert str(e).startswith(f"error[{code}] ")
        assert str(e).endswith("\n\n" + HINT + doc_url(code))
        assert (REPORT in str(e)) == internal
        for name in fields:
            assert f"<{name}>" in str(e)


def _fields_for(template):
    # Every "{name}" that is not a doubled brace, filled with "<name>".
    names = re.findall(r"(?<!\{)\{([a-z_]+)\}(?!\})", template)
    return {name: f"<{name}>" for name in names}


def test_stop_iteration_carries_both_attributes(t):
    e = raised(lambda: t.raise_python_layer("CategoryLabelNotIterable", {"name": "c"}))
    assert type(e) is StopIteration
    assert e.error_code == "E-SE0011"
    assert e.doc_url == doc_url("E-SE0011")


def test_doubled_braces_print_single(t):
    e = raised(lambda: t.raise_python_layer("InvalidInstanceDataHint", {"type_name": "int"}))
    assert '`{"value": (0.0, 1.0)}`' in str(e)
    assert "{{" not in str(e)


def test_internal_error_text(t):
    context = "the Python call stack is empty while resolving a source location"
    e = raised(lambda: t.raise_python_layer("InternalError", {"context": context}))
    assert type(e) is RuntimeError
    assert str(e) == (f"error[E-IE0100] Internal error: {context}.\n\nThis is a bug in Corvane - please report it "
                      f"to the developers in community Discord ({CHAT}) with the full error output.\n\n"
                      "Hint: You can read the description and possible fix at " + doc_url("E-IE0100"))


def test_syntax_error_with_a_span_shows_the_source(t, tmp_path):
    source = tmp_path / "model.py"
    source.write_text("".join(f"line {n}\n" for n in range(1, 7)) + "    total = sum(x for x in xs)\n")
    e = raised(lambda: t.raise_python_layer("AsyncComprehension", {}, (str(source), 7, 12, 7, 30)))
    assert type(e) is SyntaxError
    label = "error[E-SE0003] Async comprehensions are not allowed in the decorator API.\n\n" \
            "Possible fix: remove the `async` keyword."
    assert str(e) == (label + "\n\n" + f'File "{source}", line 7, col 13-31:' + "\n\n"
                      + "    7  |      total = sum(x for x in xs)\n" + " " * 10 + " " * 12 + "^" * 18 + "\n\n"
                      + HINT + doc_url("E-SE0003"))


# --- terminals ------------------------------------------------------------------

LINK = "\x1b]8;;" + doc_url("E-TE0607") + "\x1b\\[E-TE0607]\x1b]8;;\x1b\\"


@pytest.mark.parametrize("term, program, label", [
    (None, None, "error[E-TE0607]"),
    (None, "vscode", "error" + LINK),
    ("", None, "\x1b[1;31merror[E-TE0607]\x1b[0m"),
    ("xterm-256color", "iTerm.app", "\x1b[1;31merror" + LINK + "\x1b[0m"),
    (None, "VSCode", "error[E-TE0607]"),
    (None, "iTerm", "error[E-TE0607]"),
    (None, "WezTerm", "error" + LINK),
    (None, "", "error[E-TE0607]"),
])
def test_terminal_label(t, monkeypatch, term, program, label):
    if term is not None:
        monkeypatch.setenv("TERM", term)
    if program is not None:
        monkeypatch.setenv("TERM_PROGRAM", program)
    e = raised(lambda: t.raise_python_layer("RangeArgumentCount", {}))
    assert str(e).startswith(label + " `corvane.range`")


def test_report_paragraph_is_linked_where_links_show(t, monkeypatch):
    monkeypatch.setenv("TERM_PROGRAM", "vscode")
    e = raised(lambda: t.raise_internal("boom"))
    assert "in \x1b]8;;" + CHAT + "\x1b\\community Discord\x1b]8;;\x1b\\ with the full error output." in str(e)


def _fake_ipython(monkeypatch, get_ipython):
    module = types.ModuleType("IPython")
    module.get_ipython = get_ipython
    monkeypatch.setitem(sys.modules, "IPython", module)


def test_notebook_gives_colour_and_no_link(t, monkeypatch):
    ZMQInteractiveShell = type("ZMQInteractiveShell", (), {})
    _fake_ipython(monkeypatch, lambda: ZMQInteractiveShell())
    monkeypatch.setenv("TERM_PROGRAM", "vscode")
    assert t.terminal_features() == (False, True)
    e = raised(lambda: t.raise_python_layer("RangeArgumentCount", {}))
    assert str(e).startswith("\x1b[1;31merror[E-TE0607]\x1b[0m ")


@pytest.mark.parametrize("get_ipython", [
    lambda: type("TerminalInteractiveShell", (), {})(),
    lambda: None,
    lambda: 1 / 0,
    lambda: type("Sub", (type("ZMQInteractiveShell", (), {}),), {})(),
])
def test_other_shells_are_no_notebook(t, monkeypatch, get_ipython):
    _fake_ipython(monkeypatch, get_ipython)
    monkeypatch.setenv("TERM_PROGRAM", "vscode")
    assert t.terminal_features() == (True, False)
    # Nothing is left pending: the next call runs normally.
    assert t.terminal_features() == (True, False)


# --- tracebacks -----------------------------------------------------------------

def test_namespace_error_with_an_empty_call_stack(t):
    e = raised(lambda: t.raise_conflicting_name("N"))
    assert type(e) is cv.ModelingError
    assert e.error_code == "E-MD0101"
    assert str(e) == ("Traceback (most recent last):\n\n\nerror[E-MD0101] The name `N` is already used by a "
                      "placeholder.\n\nPossible fix: choose a different name.\n\n" + HINT + e.doc_url)


def test_typing_error_traceback(t, tmp_path):
    source = tmp_path / "m.py"
    source.write_text("a = 1\nb = 2\n    c = x + y\nd = 4\ne = f(g)\n")
    inner = (str(source), 3, 8, 3, 13)
    outer = (str(source), 5, 4, 5, 8)
    e = raised(lambda: t.raise_typing_error(outer, inner))
    assert type(e) is cv.TypeError
    assert e.error_code == "E-TE0004"
    lines = str(e).split("\n")
    f = f'File "{source}"'
    assert lines[:6] == [
        "Traceback (most recent last):",
        "    while lifting type `bool` to a typing context,",
        "    while checking if type `str` is convertible to Bool,",
        f"        defined at {f}, line 5, col 5-9",
        "    while checking if type `bool` is convertible to Bool,",
        f"        defined at {f}, line 3, col 9-14",
    ]
    assert lines[6:12] == ["", f"{f}, line 3, col 9-14:", "", "    3  |      c = x + y", " " * 10 + " " * 8 + "^" * 5,
                           ""]
    assert lines[12].startswith("error[E-TE0004] ")
    assert lines[-2:] == ["", HINT + doc_url("E-TE0004")]
    assert "e = f(g)" not in str(e)
    assert "(more precise source location" not in str(e)


def test_model_error_traceback(t, tmp_path):
    source = tmp_path / "m.py"
    source.write_text("problem += x + 1\n")
    e = raised(lambda: t.raise_model_error((str(source), 1, 11, 1, 16)))
    assert type(e) is ValueError
    assert e.error_code == "E-MD0007"
    f = f'File "{source}", line 1, col 12-17'
    assert str(e).startswith("Traceback (most recent last):\n    while adding constraint `c`,\n"
                             f"        defined at {f}\n\n{f}:\n\n    1  |  problem += x + 1\n"
                             + " " * 10 + " " * 11 + "^^^^^\n\nerror[E-MD0007] ")
    assert str(e).endswith("\n\n" + HINT + doc_url("E-MD0007"))


def test_old_python_note(t, tmp_path):
    source = tmp_path / "m.py"
    source.write_text("x\n")
    span = (str(source), 1, 0, 1, 1)
    t.set_python_version(3, 10)
    try:
        e = raised(lambda: t.raise_typing_error(None, span))
    finally:
        t.set_python_version(None)
    assert ("^\n\n(more precise source location is available with Python 3.11 and later)\n\n\nerror[E-TE0004]"
            in str(e))
    # No located frame: no note on old versions either.
    t.set_python_version(3, 9)
    try:
        e = raised(lambda: t.raise_typing_error(None, None))
    finally:
        t.set_python_version(None)
    assert "more precise" not in str(e)


def test_internal_typing_error_asks_for_a_report(t):
    e = raised(lambda: t.raise_typing_error(None, None, True))
    assert type(e) is cv.TypeError
    assert e.error_code == "E-TE0022"
    assert str(e).endswith(" Internal error: lost a type.\n\n" + REPORT + "\n\n" + HINT + doc_url("E-TE0022"))


def test_missing_source_file_gives_an_empty_snippet(t, tmp_path):
    span = (str(tmp_path / "gone.py"), 2, 0, 2, 3)
    e = raised(lambda: t.raise_typing_error(None, span))
    assert f'File "{tmp_path / "gone.py"}", line 2, col 1-4:\n\n\n\nerror[E-TE0004]' in str(e)


def test_conversion_errors(t):
    wrapped = raised(lambda: t.raise_divide_by_zero("x", True))
    assert type(wrapped) is cv.TypeError
    assert wrapped.error_code == "E-TE0508"
    bare = raised(lambda: t.raise_divide_by_zero("x", False))
    assert type(bare) is ValueError
    assert bare.error_code == "E-TE0508"
    assert str(bare) == "error[E-TE0508] Division by zero: `x / 0`\n\n" + HINT + doc_url("E-TE0508")
    stored = raised(lambda: t.raise_not_storable("n", "Bool"))
    assert type(stored) is TypeError
    assert stored.error_code == "E-MD0008"
    assert "Traceback" not in str(stored)


def test_long_call_stack_is_capped(t):
    e = raised(lambda: t.raise_many_frames(100_000))
    text = str(e)
    assert text.count("    while ") == 100
    assert "    ... 99900 more frames ...\n" in text
    assert len(text) < 10_000


# --- faults ---------------------------------------------------------------------

@pytest.mark.parametrize("what, context", [
    ("boom", "boom"),
    ("internal error: entered unreachable code: X", "entered unreachable code: X"),
    ("Internal Error: done.", "done"),
])
def test_faults_are_coded_internal_errors(t, what, context):
    e = raised(lambda: t.raise_internal(what))
    assert type(e) is RuntimeError
    assert e.error_code == "E-IE0100"
    assert e.doc_url == doc_url("E-IE0100")
    assert str(e) == fault_text(context)
    assert str(e).count("nternal error") == 1


def test_bad_alloc_stays_memory_error(t):
    e = raised(t.raise_bad_alloc)
    assert type(e) is MemoryError
