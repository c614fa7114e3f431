"""The corvane._corvane module skeleton, and the binding layer under it.

The binding layer is driven through _corvane_testing, a test-only extension
module built beside the library (build/python_testing); it adds nothing to
the public module.
"""

import gc
import importlib
import os
import pathlib
import subprocess
import sys
import textwrap
import threading
import types

import pytest

import corvane
import corvane._corvane as native

REPO = pathlib.Path(__file__).resolve().parents[2]
# Subprocesses import the very package this process imported (a sanitizer
# build keeps its own), then the rest of the source tree.
SUBPROCESS_PATH = os.pathsep.join([str(pathlib.Path(corvane.__file__).resolve().parents[1]), str(REPO / "python")])
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from coded_errors import fault_text  # noqa: E402  (the coded internal error's full text)


@pytest.fixture(scope="module")
def t():
    build = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build"))
    if not build.is_absolute():
        build = REPO / build
    directory = build / "python_testing"
    if not any(directory.glob("_corvane_testing*.so")):
        pytest.fail(f"_corvane_testing is not built in {directory}; build the _corvane_testing target")
    sys.path.insert(0, str(directory))
    try:
        return importlib.import_module("_corvane_testing")
    finally:
        sys.path.remove(str(directory))


def run_python(code):
    env = dict(os.environ, PYTHONPATH=SUBPROCESS_PATH)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          env=env, cwd=REPO, timeout=60)


# --- the module --------------------------------------------------------------

def test_module_identity_and_version():
    assert corvane.__version__ == "2.6.0"
    assert native.__version__ == "2.6.0"
    assert native.__name__ == "corvane._corvane"
    assert native.__doc__ == ""  # an empty string, not None
    assert native.__all__[0] == "__version__"


def test_module_is_created_once_per_process():
    # A second import hands back the very same module object, also when the
    # module was removed from sys.modules and the loader runs the entry
    # point again; nothing is registered a second time.
    names = list(native.__all__)
    assert importlib.import_module("corvane._corvane") is native
    del sys.modules["corvane._corvane"]
    try:
        assert importlib.import_module("corvane._corvane") is native
    finally:
        sys.modules["corvane._corvane"] = native
    assert native.__all__ == names


REFUSAL = ("<class 'ImportError'>: corvane._corvane does not support sub-interpreters; "
           "it is already initialised in another interpreter of this process")

SUBINTERPRETER_CASES = [
    # The main interpreter imports first: a sub-interpreter is refused.
    ("""
        import corvane._corvane
        import _xxsubinterpreters as interpreters
        interpreter = interpreters.create()
        try:
            interpreters.run_string(interpreter, "import corvane._corvane")
        except interpreters.RunFailedError as e:
            print(e)
     """, REFUSAL),
    # The first interpreter to import owns the module, even a sub-interpreter:
    # the main interpreter is refused afterwards.
    ("""
        import _xxsubinterpreters as interpreters
        interpreter = interpreters.create()
        interpreters.run_string(interpreter, "import corvane._corvane")
        try:
            import corvane._corvane
        except ImportError as e:
            print(f"{type(e)}: {e}")
     """, REFUSAL),
]


@pytest.mark.parametrize("code, expected", SUBINTERPRETER_CASES)
def test_only_the_first_interpreter_may_import(code, expected):
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == expected


def test_example_prints_version():
    result = subprocess.run([sys.executable, str(REPO / "examples" / "example.py")], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONPATH=SUBPROCESS_PATH), timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == "corvane 2.6.0"


# --- entry guard -------------------------------------------------------------

GUARD_CASES = [
    # corvane::InternalError: the coded internal error E-IE0100, full stop
    # added, report request, hint line.
    (lambda t: t.raise_internal("boom"), RuntimeError, fault_text("boom")),
    # A fault that already calls itself an internal error (in any case) is
    # not prefixed twice.
    (lambda t: t.raise_internal("internal error: entered unreachable code: x"), RuntimeError,
     fault_text("entered unreachable code: x")),
    (lambda t: t.raise_internal("INTERNAL ERROR: lost"), RuntimeError, fault_text("lost")),
    # A message that ends with a full stop gets no second one.
    (lambda t: t.raise_internal("done."), RuntimeError, fault_text("done")),
    # Any other std::exception is an internal fault too.
    (lambda t: t.raise_std("index 3 out of range"), RuntimeError, fault_text("index 3 out of range")),
    # Something that is not a std::exception at all.
    (lambda t: t.raise_unknown(), RuntimeError,
     fault_text("an unknown C++ exception reached the Python boundary")),
    # Bytes that are not UTF-8 do not break the raise.
    (lambda t: t.raise_internal(b"caf\xe9"), RuntimeError, fault_text("caf\ufffd")),
    # std::bad_alloc is MemoryError.
    (lambda t: t.raise_bad_alloc(), MemoryError, ""),
    # A pending Python exception passes through untouched.
    (lambda t: t.raise_pending("bad value"), ValueError, "bad value"),
    # Failure signalled, or null returned, with no exception set.
    (lambda t: t.signal_without_error(), SystemError, "attempted to fetch exception but none was set"),
    (lambda t: t.return_null(), SystemError, "attempted to fetch exception but none was set"),
]


@pytest.mark.parametrize("call, cls, message", GUARD_CASES)
def test_entry_guard_translates(t, call, cls, message):
    with pytest.raises(BaseException) as info:
        call(t)
    assert type(info.value) is cls
    assert str(info.value) == message


def test_fault_with_pending_error_keeps_it_as_context(t):
    with pytest.raises(RuntimeError) as info:
        t.internal_while_pending("k")
    assert str(info.value) == fault_text("lost track of a key")
    assert type(info.value.__context__) is KeyError
    assert info.value.__context__.args == ("k",)


# --- argument binding --------------------------------------------------------

BIND_CASES = [
    # mixed(a, b, c=None, *, d, e=None)
    (lambda t: t.mixed(1, 2, d=4), {"a": 1, "b": 2, "d": 4}),
    (lambda t: t.mixed(b=2, a=1, e=5, c=3, d=4), {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5}),
    # posonly(a, b=None, /, c=None)
    (lambda t: t.posonly(1, 2, c=3), {"a": 1, "b": 2, "c": 3}),
    (lambda t: t.posonly(1), {"a": 1}),
    # Holder.varargs(operand, *args, axis=None)
    (lambda t: t.varargs(1, 2, 3, axis=0), {"operand": 1, "axis": 0, "*args": (2, 3)}),
    (lambda t: t.varargs(1), {"operand": 1, "*args": ()}),
    (lambda t: t.nothing(), {}),
]


@pytest.mark.parametrize("call, expected", BIND_CASES)
def test_arguments_bind_by_position_and_name(t, call, expected):
    assert call(t) == expected


BIND_ERROR_CASES = [
    (lambda t: t.mixed(1, d=4), "mixed() missing 1 required positional argument: 'b'"),
    (lambda t: t.three(1), "three() missing 2 required positional arguments: 'b' and 'c'"),
    (lambda t: t.three(), "three() missing 3 required positional arguments: 'a', 'b', and 'c'"),
    # Positional ones are reported before keyword-only ones.
    (lambda t: t.three(1, 2, 3), "three() missing 1 required keyword-only argument: 'k'"),
    (lambda t: t.mixed(1, 2), "mixed() missing 1 required keyword-only argument: 'd'"),
    (lambda t: t.mixed(1, 2, 3, 4), "mixed() takes from 2 to 3 positional arguments but 4 were given"),
    (lambda t: t.mixed(1, 2, 3, 4, d=1),
     "mixed() takes from 2 to 3 positional arguments but 4 positional arguments "
     "(and 1 keyword-only argument) were given"),
    (lambda t: t.nothing(1), "nothing() takes 0 positional arguments but 1 was given"),
    (lambda t: t.one(1, 2), "one() takes 1 positional argument but 2 were given"),
    (lambda t: t.mixed(1, 2, z=1), "mixed() got an unexpected keyword argument 'z'"),
    (lambda t: t.mixed(1, 2, a=1, d=1), "mixed() got multiple values for argument 'a'"),
    (lambda t: t.posonly(1, a=2, b=3),
     "posonly() got some positional-only arguments passed as keyword arguments: 'a, b'"),
    # The name given by the caller is used as is (a method's qualified name).
    (lambda t: t.varargs(axis=1), "Holder.varargs() missing 1 required positional argument: 'operand'"),
]


@pytest.mark.parametrize("call, message", BIND_ERROR_CASES)
def test_argument_mismatch_messages(t, call, message):
    with pytest.raises(TypeError) as info:
        call(t)
    assert type(info.value) is TypeError
    assert str(info.value) == message


def test_malformed_signature_is_an_internal_error(t):
    with pytest.raises(RuntimeError) as info:
        t.malformed(1, 2)
    assert str(info.value) == (
        fault_text("required parameter 'b' of malformed() follows an optional one"))


def test_wrong_class_of_a_named_argument(t):
    with pytest.raises(TypeError) as info:
        t.cast_list(None)
    assert str(info.value) == "argument 'items': 'NoneType' object cannot be cast as 'list'"
    # A subclass passes the class check.
    class Items(list):
        pass
    items = Items([1])
    assert t.cast_list(items=items) is items


def test_argument_prefix_applies_to_plain_type_error_only(t):
    cause = KeyError("why")
    error = TypeError("bad thing")
    error.__cause__ = cause
    error.error_code = "E-TE0600"
    with pytest.raises(TypeError) as info:
        t.raise_in_argument("operand", error)
    assert type(info.value) is TypeError
    assert str(info.value) == "argument 'operand': bad thing"
    assert info.value.__cause__ is cause
    assert info.value is not error
    assert not hasattr(info.value, "error_code")
    assert not hasattr(info.value, "doc_url")
    # Without a cause on the caught exception the new one has none either.
    with pytest.raises(TypeError) as info:
        t.raise_in_argument("x", TypeError("plain"))
    assert info.value.__cause__ is None
    assert str(info.value) == "argument 'x': plain"

    class OwnTypeError(TypeError):
        pass

    for kept in [OwnTypeError("mine"), ValueError("not a type error"), OverflowError("too big")]:
        with pytest.raises(Exception) as info:
            t.raise_in_argument("operand", kept)
        assert info.value is kept
        assert str(info.value) == str(kept)


# --- types from specs --------------------------------------------------------

def test_type_from_spec_with_slots(t):
    base = t.live_counter_count()
    counter = t.make_counter()
    assert type(counter) is t.Counter
    assert t.Counter.__module__ == "_corvane_testing"
    assert t.Counter.__qualname__ == "Counter"
    assert t.Counter.__doc__ == "A list of counts, for tests of the binding layer."

    grown = counter + 5 + 6
    assert len(grown) == 2 and grown[0] == 5 and grown[1] == 6
    with pytest.raises(KeyError):
        grown[2]
    # Faults inside slots become exceptions too.
    with pytest.raises(RuntimeError, match=r"^error\[E-IE0100\] Internal error: negative amount\."):
        counter + -1
    with pytest.raises(RuntimeError, match=r"^error\[E-IE0100\] Internal error: too many counts to measure\."):
        len(counter + 1 + 2 + 3 + 4)
    with pytest.raises(TypeError):
        counter + "x"

    # Every instance destroys its C++ value when it dies.
    del counter, grown
    gc.collect()
    assert t.live_counter_count() == base


def test_slot_given_twice_is_an_internal_error(t):
    with pytest.raises(RuntimeError, match=r"^error\[E-IE0100\] Internal error: type _corvane_testing\.Broken: slot \d+ is given twice\."):
        t.duplicate_slot()


# --- module registration -----------------------------------------------------

def test_module_add_keeps_all_in_order(t):
    module = types.ModuleType("scratch")
    t.module_add(module, "first", 1)
    t.module_add(module, "second", "two")
    assert module.__all__ == ["first", "second"]
    assert (module.first, module.second) == (1, "two")

    module.__all__ = ("not", "a", "list")
    with pytest.raises(TypeError) as info:
        t.module_add(module, "third", 3)
    assert str(info.value) == "'tuple' object cannot be cast as 'list'"
    assert not hasattr(module, "third")


def test_module_add_function_and_submodule(t):
    module = types.ModuleType("scratch")
    t.module_add_function(module)
    # Functions are not bound to the module: no self, no module name.
    assert module.whoami() is None
    assert module.whoami.__self__ is None
    assert module.whoami.__module__ is None
    assert module.whoami.__text_signature__ == "()"
    assert module.whoami.__doc__ == "The self the function receives."

    # A sub-module is added under its own name, not a dotted path.
    sub = types.ModuleType("inner")
    t.module_add_submodule(module, sub)
    assert module.inner is sub
    assert module.__all__ == ["whoami", "inner"]


# --- once-only values ----------------------------------------------------------

def test_once_cell_initialises_once_across_threads(t):
    # The first caller sleeps inside the initialiser without the interpreter
    # lock; the others must wait for it (also without the lock) and get its
    # value.
    results = []
    threads = [threading.Thread(target=lambda: results.append(t.once_value())) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [(7, 1)] * 8


@pytest.mark.no_refleak(reason="the once-only cell fails only on its first initialisation in the process")
def test_once_cell_retries_after_a_failure_and_refuses_recursion(t):
    with pytest.raises(RuntimeError, match=r"^error\[E-IE0100\] Internal error: first attempt fails\."):
        t.once_retry()
    assert t.once_retry() == (11, 2)
    assert t.once_retry() == (11, 2)
    with pytest.raises(RuntimeError,
                       match=r"^error\[E-IE0100\] Internal error: a once-only value was requested while it was being initialised\."):
        t.once_recursive()
