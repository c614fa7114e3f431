"""Compiling a call both ways, with the evaluator's fast paths and under the general evaluation alone
(`_set_reference_evaluation(True)`), and comparing the bytes of the result or the failure's class, code and full
text with its frames."""

import corvane._corvane as cv


def reference(call):
    """call() under the general evaluation alone."""
    was = cv._set_reference_evaluation(True)
    try:
        return call()
    finally:
        cv._set_reference_evaluation(was)


def outcome(call):
    """The bytes of the compiled result, or the failure's class, code and text (with its frames)."""
    try:
        return "bytes", call().to_bytes()
    except Exception as error:  # noqa: BLE001 - the failure is the outcome compared
        return "error", type(error).__qualname__, getattr(error, "error_code", None), str(error)


def both(call):
    """The outcome of call(), asserted to be the general evaluation's."""
    fast = outcome(call)
    assert fast == outcome(lambda: reference(call))
    return fast
