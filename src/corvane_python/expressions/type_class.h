// The Python class `Type`: a frozen object holding one located type, shown
// by its Python-like text; two Type objects are equal when their types are
// structurally equal, whatever their spans.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

PyClass& type_class();

// A new Type object holding `type`.
PyRef type_into_pyobject(ast::LType type);

}  // namespace corvane::python
