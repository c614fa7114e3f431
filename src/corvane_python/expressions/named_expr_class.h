// The Python class corvane.NamedExpr (also reachable as DependentVar): a
// named expression of a problem with the span of its declaration, its
// read-only properties and text form, and the expression face through
// which it stands for a reference to its name.
#pragma once

#include <memory>

#include "corvane_ast/expr.h"
#include "corvane_model/named_expr.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct NamedExprValue {
  // Never null; boxed so that the object's value moves without failing.
  std::unique_ptr<ast::Located<model::NamedExpr>> expr;
};

// Borrow-tracked; nothing ever borrows it exclusively.
PyClass& named_expr_class();

// A new NamedExpr object.
PyRef named_expr_object(ast::Located<model::NamedExpr> expr);

// The located record held by `object`; nullptr when it is not a NamedExpr
// (no Python error is set).
const ast::Located<model::NamedExpr>* named_expr_of(PyObject* object) noexcept;

// "NamedExpr(name=\"s\", definition=x * 2, latex=\"..\", description=\"..\",
// save_in_zelqa=true)", the optional parts only when set.
std::string named_expr_text(const model::NamedExpr& expr);

}  // namespace corvane::python
