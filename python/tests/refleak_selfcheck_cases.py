"""Cases of the leak pass's self-check (test_refleak_selfcheck.py), run only
by it: two bodies that leak on every call, and one that does not. The file
name keeps pytest from collecting it with the suites."""

import testing_module

testing = testing_module.load()


def test_leaks_one_reference_per_call():
    testing.leak_reference(object())


def test_leaks_100_bytes_per_call():
    testing.leak_bytes(100)


def test_allocates_and_releases():
    values = [object() for _ in range(100)]
    del values


def test_makes_cyclic_garbage():
    # Only the collector frees these: the pass must still collect what the
    # body made, however much was alive before it.
    for _ in range(100):
        cycle = []
        cycle.append(cycle)
