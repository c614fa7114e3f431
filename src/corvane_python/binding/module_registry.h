// The registration primitives of module initialisation. Every name added to
// a module is also appended to the module's __all__ (created on first use),
// so __all__ lists the names in the order they were added.
#pragma once

#include <string_view>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Appends `name` to the module's __all__ and sets the attribute `name` to
// `value`. Fails (PythonErrorSet) when __all__ exists but is not a list
// (the wrong-class TypeError) or when the attribute cannot be set.
void module_add(PyObject* module, std::string_view name, PyBorrowed value);

// Creates the function described by `def` (which must be static: the
// function object keeps the pointer) and adds it under its __name__. The
// function is not bound to the module: its __self__ and __module__ are
// None and its body receives a null self (the cached objects it may need
// are in the process-wide store).
void module_add_function(PyObject* module, PyMethodDef* def);

// Adds `submodule` under its own module name (not a dotted path).
void module_add_submodule(PyObject* module, PyObject* submodule);

class PyClass;

// Adds the class's type object (made on this first request) to `module`
// under the class name, and to its __all__.
void add_class(PyObject* module, PyClass& cls);

}  // namespace corvane::python
