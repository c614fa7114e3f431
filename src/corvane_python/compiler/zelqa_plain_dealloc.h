// The dealloc zelqa.v1's classes take when corvane._corvane is loaded: a walk
// of an instance makes and drops a wrapper for every constraint and every
// function it reads.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Adds `_zelqa_plain_dealloc(cls)` to `module`. It gives `cls`, a Python
// class whose objects hold nothing but slots (no __dict__, no weak
// references, no finalizer, and bases alike down to object), a dealloc that
// clears the slots and frees the object, without the general path of
// Python's classes (the trashcan, a search of the bases for theirs, the
// finalizer and weak reference checks), which cost about 90 instructions
// more a wrapper. Subclasses keep the general path, which ends in this one as it
// ended in object's. A finalizer given to the class later (assigning
// __del__) is still called. Raises TypeError for another class, and changes
// nothing then. Throws PythonErrorSet when the function cannot be added.
void add_zelqa_plain_dealloc(PyObject* module);

}  // namespace corvane::python
