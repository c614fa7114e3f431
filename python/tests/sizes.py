"""Sizes of the big-input tests. Under the sanitizer pass (make sanitize)
the interpreter runs on the system allocator with AddressSanitizer
preloaded, and the same work takes ten to twenty times longer: there a
test takes the smaller size, still past every threshold of the code it
checks, and the plain and leak passes keep the full one."""

import os

SANITIZED = os.environ.get("CORVANE_SANITIZED_PYTHON") == "1"


def size(full, sanitized):
    return sanitized if SANITIZED else full
