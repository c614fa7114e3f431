// The type queries that Problem and Namespace share: the recorded type of
// a name, and the inferred type of an expression, each as a Type object
// located at the asking call.
#pragma once

#include <string_view>

#include "corvane_ast/expr.h"
#include "corvane_model/namespace.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// The Type object of the declared item `name`; None for a category label.
// An undefined name raises the namespace error UndefinedParameter
// (ModelingError E-MD0100).
PyRef type_of_name(const model::Namespace& ns, std::string_view name, ast::SrcSpan span);

// The Type object of the root of `expr` as inferred in a context over `ns`;
// a typing failure is raised with its traceback (the module's TypeError).
PyRef infer_in_namespace(const model::Namespace& ns, const ast::LExpr& expr, ast::SrcSpan span);

}  // namespace corvane::python
