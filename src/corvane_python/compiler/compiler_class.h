// The Python class corvane.Compiler: a compiler built from a namespace (or
// a problem) and instance data, which compiles whole problems, single
// constraints and single expressions into zelqa.v1 messages and answers
// the ids it handed out by name. It is part of the extension module alone:
// the test module links the binding library without it.
#pragma once

#include "corvane_python/binding/py_class.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"

namespace corvane::python {

struct CompilerValue {
  // Never null. Only this object holds the handle, so the record changes
  // in place; should another handle share it, the record is copied before
  // it changes.
  compiler::CompilerPtr compiler;
};

// Borrow-tracked: eval_problem and eval_constraints take it exclusively,
// the other methods shared. No text form, comparison or hashing of its own.
PyClass& compiler_class();

// A new Compiler object.
PyRef compiler_object(compiler::CompilerPtr compiler);

// Adds the class to the module and its __all__.
void add_compiler_class(PyObject* module);

// Does nothing; calling it from the module's entry point keeps the file
// that registers Problem.eval (problem_eval.cpp) in the link.
void link_problem_eval();

}  // namespace corvane::python
