"""Leak check of one entry point: warm-up calls, then many more, comparing traced memory and reference counts."""

import ctypes
import gc
import os
import sys
import threading
import tracemalloc

from sizes import SANITIZED

WARMUP_CALLS = 200
# Traced memory may move by a few KiB (free lists, interned texts). On a
# loaded machine, inside a pytest-xdist worker, rounds of entries that keep
# nothing grew by 4 to 27 KiB (4.2 KiB in the quietest of three rounds of
# 1,000 or 5,000 calls), all charged to the calling frame, while the same
# rounds run alone stay under 4 KiB. So the bound is 4 bytes a call, and at
# least 8 KiB: a leak of one smallest block (16 bytes) a call still grows
# every round past it, four times at 5,000 calls and twice at 1,000.
ALLOWED_GROWTH = 8192
ALLOWED_GROWTH_PER_CALL = 4
# Entries that compile and run a module (the decorator passes) keep growing
# for a few thousand calls after the warm-up and then level off: in a
# pytest-xdist worker, define's rounds of 1,000 grew by 50, 17.5 and -2 KiB,
# an update pass's by 35, 29 and 0.8 KiB, all of it allocated under the
# entry's own calls, and once by 11, 9 and 21.5 KiB, which failed a valid
# pass. Five rounds let such growth settle; a leak of one smallest block a
# call still grows every round past the bound, however many rounds run.
ROUNDS = 5
REFCOUNT_MARGIN = 16
# Under the sanitizer pass (make sanitize) the interpreter runs on the
# system allocator with ASan preloaded, and inside pytest some raising
# entries then show tens of KiB of traced growth over the measured calls,
# while the same calls measured in a plain script show none; the source is
# not pinned down. There the size bound is not a reliable signal, so only
# the reference counts are checked; the release build checks both, and
# LSan checks the native side.
CHECK_TRACED_SIZE = not SANITIZED
# A leaked reference raises a count by one per call, so when only the counts
# are checked a few hundred calls show it as surely as thousands; there the
# calls run ten times slower, and one round of 500 keeps the pass short.
MEASURED_CALLS = 500 if SANITIZED else 5000


def _call(entry, args):
    try:
        entry(*args)
    except Exception:  # raising entries are measured through their exceptions too
        pass


def assert_no_leak(entry, args=(), watched=(), measured_calls=MEASURED_CALLS):
    """Calls entry(*args) 200 times, then 5,000 more (up to ROUNDS times while the traced size grows); the traced
    size may grow by the round's bound at most in some round, and the reference counts of the arguments and of
    `watched` (classes, modules) must not grow past REFCOUNT_MARGIN. Under the sanitizer only the counts are
    checked, over one round of 500 calls.

    An entry that takes milliseconds a call may measure fewer calls: at 1,000 a leaked reference still moves a
    count sixty times the margin, and a leaked block of 16 bytes grows the traced size twice the bound.

    The calls run on a thread of their own, whose Python stack is one frame deep: entries that read the whole
    stack through inspect then cost little, whatever depth pytest calls from."""
    failure = []

    def run():
        try:
            _measure(entry, args, watched, min(measured_calls, MEASURED_CALLS))
        except BaseException as e:  # handed to the calling thread
            failure.append(e)

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if failure:
        raise failure[0]


def _measure(entry, args, watched, measured_calls):
    objects = list(args) + list(watched)
    tracemalloc.start()
    try:
        for _ in range(WARMUP_CALLS):
            _call(entry, args)
        gc.collect()
        counts_before = [sys.getrefcount(o) for o in objects]
        growths = []
        allowed = max(ALLOWED_GROWTH, ALLOWED_GROWTH_PER_CALL * measured_calls)
        # A leak grows in every round; a cache that fills once (the line
        # cache behind inspect, free lists) shows up in one round at most.
        # So a round over the bound is measured again, up to ROUNDS times,
        # and only growth in every round fails.
        for _ in range(ROUNDS):
            size_before = tracemalloc.get_traced_memory()[0]
            for _ in range(measured_calls):
                _call(entry, args)
            gc.collect()
            growths.append(tracemalloc.get_traced_memory()[0] - size_before)
            if not CHECK_TRACED_SIZE or growths[-1] <= allowed:
                break
        counts_after = [sys.getrefcount(o) for o in objects]
    finally:
        tracemalloc.stop()
    # A leaked reference raises a count by one per call; the counts of shared
    # objects (interned one-letter strings, False) also move by a few as
    # unrelated objects come and go, so only growth past a small margin fails.
    assert all(after - before <= REFCOUNT_MARGIN for before, after in zip(counts_before, counts_after)), (
        f"reference counts grew: {counts_before} -> {counts_after}")
    if CHECK_TRACED_SIZE:
        assert min(growths) <= allowed, f"traced memory grew in every round: {growths} bytes"


def resident_bytes():
    """The process's resident size: native nodes are invisible to tracemalloc."""
    with open("/proc/self/statm") as f:
        pages = int(f.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE")


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def _libc_mallinfo2():
    try:
        f = ctypes.CDLL(None).mallinfo2
    except AttributeError:
        return None
    f.restype = _MallInfo2
    f.argtypes = []
    return f


_mallinfo2 = None if SANITIZED else _libc_mallinfo2()


def native_bytes_in_use():
    """The bytes the C allocator has handed out and not had back, over all
    its arenas. Freed memory the allocator keeps (it gives back only what
    lies above the last block in use) counts in the resident size, so that
    size after a round depends on where earlier work left its long-lived
    blocks: in a process that had run other engine tests first, a round
    that kept nothing showed 23 MiB more resident than the round before,
    all of it free. Where the allocator is not glibc's (the sanitizer pass),
    the resident size stands in."""
    if _mallinfo2 is None:
        return resident_bytes()
    info = _mallinfo2()
    return info.uordblks + info.hblkhd
