// Element types in Python terms: recognising a data type given as a
// DataType member, a Python or NumPy class or a NumPy dtype; the Python
// object that describes a placeholder's element type; and calling a Python
// function with one fresh Expression.
#pragma once

#include <optional>
#include <string>

#include "corvane_ast/phase.h"
#include "corvane_ast/type.h"
#include "corvane_model/hand_back.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A DataType member gives its kind; a NumPy dtype the kind of its scalar
// type's name; a class the kind of its name (data_type_from_type_name);
// anything else nothing. Never fails and leaves no Python error pending.
std::optional<ast::ScalarKind> data_type_of_annotation(PyObject* object) noexcept;

// The kind named by a class's qualified name (`__qualname__` alone for the
// modules "builtins" and "__main__", else "module.qualname"): int and the
// signed NumPy integers Integer, float and NumPy's floating, number and
// inexact Float, bool Binary, the unsigned NumPy integers Natural; any
// other name, or a name that cannot be read, nothing. Never fails.
std::optional<ast::ScalarKind> data_type_from_type_name(PyObject* cls) noexcept;

// A class's qualified name as the kind lookup reads it; nothing when an
// attribute cannot be read or is not a str. Never fails.
std::optional<std::string> qualified_type_name(PyObject* cls) noexcept;

// Calls `callable` with a new Expression holding `value` as its only
// argument; the call's result, or its error (PythonErrorSet).
PyRef call_with_expression(ast::UserExpr value, PyObject* callable);

// The Python object of a placeholder's element type: a DataType member, an
// Expression (the bound of a natural range), a CategoryLabel, or a tuple
// of these. Failures are the Python errors of making the objects
// (PythonErrorSet); a tuple nested beyond Python's recursion limit raises
// RecursionError.
PyRef dtype_value_to_py(const model::DtypeValue& value);

}  // namespace corvane::python
