"""The error catalogue linked into the built extension: every entry agrees
with the code table, the entries of all error types built so far are
present (a registration dropped by the linker would show here), and the
Python-layer templates fill to the texts their families raise."""

import re

import corvane._corvane as cv

# The code blocks whose error types exist, as (prefix, first, last).
BUILT_BLOCKS = [
    ("TE", 0, 24), ("TE", 500, 509), ("TE", 600, 617),
    ("MD", 0, 8), ("MD", 100, 102),
    ("CE", 0, 21), ("CE", 100, 101), ("CE", 200, 205), ("CE", 300, 303), ("CE", 500, 500), ("CE", 600, 605),
    ("IG", 0, 4), ("IG", 100, 107), ("IE", 0, 5), ("IE", 100, 100), ("SE", 0, 11),
    ("PE", 0, 9), ("PE", 100, 102),
]


def entries():
    return cv._error_catalogue()


def test_catalogue_holds_every_built_code_once():
    codes = [e[0] for e in entries()]
    expected = sorted(f"E-{p}{n:04d}" for p, first, last in BUILT_BLOCKS for n in range(first, last + 1))
    assert len(expected) == 151
    assert codes == expected


def test_every_entry_agrees_with_the_code_table():
    for code, enum_name, variant, title, template, internal, table_class in entries():
        assert table_class is not None, code
        assert title and template, code
        # Only the defects are internal: the Python layer's InternalError and
        # the typing layer's four, the containers' broken invariants, the
        # compiler's and its tables' own defects, a missing generation schema,
        # and every failure of the conversion between model values and the
        # e-graph engine.
        assert internal == (code in {"E-IE0000", "E-IE0001", "E-IE0002", "E-IE0003", "E-IE0004", "E-IE0005",
                                     "E-IE0100", "E-TE0000", "E-TE0022", "E-TE0023", "E-TE0024",
                                     "E-CE0101", "E-CE0500", "E-CE0000", "E-CE0006", "E-CE0007",
                                     "E-CE0012", "E-CE0014", "E-CE0015", "E-CE0019", "E-CE0200",
                                     "E-CE0202", "E-CE0300", "E-IG0004", "E-PE0100", "E-PE0102"}), code


def test_classes_of_the_python_layer_families():
    by_code = {e[0]: e for e in entries()}
    assert by_code["E-SE0011"][6] == "StopIteration"
    assert by_code["E-SE0000"][6] == "SyntaxError"
    assert by_code["E-SE0009"][6] == "BuiltinTypeError"
    assert by_code["E-CE0603"][6] == "ValueError"
    assert by_code["E-CE0604"][6] == "BuiltinTypeError"
    assert by_code["E-IG0101"][6] == "ValueError"
    assert by_code["E-IG0102"][6] == "BuiltinTypeError"
    assert by_code["E-IE0100"][6] == "RuntimeError"
    assert all(by_code[f"E-IE{n:04d}"][6] == "CompileError" for n in range(6))
    assert by_code["E-TE0504"][6] == "ModelingError"
    assert by_code["E-TE0508"][6] == "ValueError"
    assert by_code["E-MD0008"][6] == "BuiltinTypeError"
    assert all(by_code[f"E-TE{n:04d}"][6] == "TypeError" for n in range(25))
    assert all(by_code[f"E-TE{n:04d}"][6] == "BuiltinTypeError" for n in range(600, 618))


def test_sarvik_conversion_entries():
    by_code = {e[0]: e for e in entries()}
    expected = [
        ("UnexpectedType", "Unexpected type in e-graph conversion",
         "Internal error: unexpected type `{type}` in the e-graph engine."),
        ("ArityMismatch", "Arity mismatch in e-graph conversion",
         "Internal error: arity mismatch in the e-graph engine: term `{node}` expects {expected} arguments, "
         "got {actual}."),
        ("UnexpectedTerm", "Unexpected term in e-graph conversion",
         "Internal error: unexpected term in the e-graph engine: expected {expected}, got `{actual}`."),
        ("NothingOnNonOptional", "Internal: empty optional term in e-graph conversion",
         "Internal error: an empty optional term appeared where an expression was required during constraint "
         "detection."),
        ("TypeMismatch", "Type mismatch in e-graph conversion",
         "Internal error: type mismatch in the e-graph engine: expected {expected}, got {actual}."),
        ("SarvikError", "Internal e-graph error during constraint detection",
         "Internal error: the e-graph engine failed during constraint detection.\n\n{0}"),
    ]
    for number, (variant, title, template) in enumerate(expected):
        code, enum_name, got_variant, got_title, got_template, internal, table_class = by_code[f"E-IE{number:04d}"]
        assert (enum_name, got_variant, got_title, got_template, internal, table_class) == (
            "SarvikConversionError", variant, title, template, True, "CompileError"), code


def test_catalogue_function_is_private():
    assert "_error_catalogue" not in cv.__all__


PYTHON_LAYER_ENUMS = {"ArgumentErrorMessage", "EvalInputErrorMessage", "GenerationHintErrorMessage",
                      "FrontendInternalErrorMessage", "SyntaxErrorMessage"}
BUILTIN_CLASSES = {"RuntimeError": RuntimeError, "ValueError": ValueError, "BuiltinTypeError": TypeError,
                   "SyntaxError": SyntaxError, "StopIteration": StopIteration}


def fill(template, fields):
    """The catalogue's filling rule, written independently: {name} is the
    field's text, {{ and }} one brace."""
    out, i = [], 0
    while i < len(template):
        two = template[i:i + 2]
        if two in ("{{", "}}"):
            out.append(two[0])
            i += 2
        elif template[i] == "{":
            close = template.index("}", i)
            out.append(fields[template[i + 1:close]])
            i = close + 1
        else:
            out.append(template[i])
            i += 1
    return "".join(out)


def field_names(template):
    return set(re.findall(r"(?<!\{)\{(\w+)\}", template))


def test_python_layer_raises_agree_with_the_catalogue():
    """Each Python-layer variant raised through its family's converter shows
    its catalogue template filled, with the table's class and code."""
    from testing_module import load
    t = load()
    layer = [e for e in entries() if e[1] in PYTHON_LAYER_ENUMS]
    assert len(layer) == 45
    for code, _enum_name, variant, _title, template, _internal, table_class in layer:
        fields = {name: f"<{name}>" for name in field_names(template)}
        try:
            t.raise_python_layer(variant, fields)
        except BaseException as e:  # StopIteration and friends alike
            assert type(e) is BUILTIN_CLASSES[table_class], code
            assert e.error_code == code
            assert str(e).startswith(f"error[{code}] " + fill(template, fields) + "\n\n"), code
        else:
            raise AssertionError(f"{code} raised nothing")
