// The desugaring of a decorated function's definition, in place on
// CPython's `ast` objects: the package imported under a fresh alias, the
// assigned name passed to definition methods called without one, and
// comprehensions passed to the package's reductions, `genarray`, `gendict`
// and the problem's `Constraint` turned into explicit `map`, `filter`,
// `flat_map` and `set` calls. Nothing else changes.
#pragma once

#include <string>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/decorator/decorator_naming.h"
#include "corvane_python/decorator/py_ast_builders.h"

namespace corvane::python {

// Rewrites `definition` (an `ast.FunctionDef`). The walk runs over `_fields`
// in grammar order with an explicit stack, so no depth of the tree
// recurses. Errors found on the way are collected, and the last one is
// returned (null when there was none); once one is collected no further
// assignment or call is rewritten.
PyRef desugar_function_definition(const AstModule& ast, const NamingContext& naming, const std::string& source_file,
                                  PyObject* definition, long first_line);

}  // namespace corvane::python
