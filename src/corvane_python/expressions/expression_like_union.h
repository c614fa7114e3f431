// The runtime `ExpressionLike` of the class module: the union of every
// Python type that converts into an expression.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Expression | int | float | DecisionVar | NamedExpr | CategoryLabel |
// Placeholder | list | tuple | collections.abc.Callable | dict, joined in
// that order. Throws PythonErrorSet when a type object cannot be made or
// the join fails.
PyRef expression_like_union();

}  // namespace corvane::python
