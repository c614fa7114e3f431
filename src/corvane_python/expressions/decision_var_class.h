// The Python class corvane.DecisionVar: a declared decision variable with
// the span of its declaration, read-only properties, its text form, and the
// expression face (operators, methods, subscripts) through which it stands
// for the free variable that names it.
#pragma once

#include <memory>

#include "corvane_ast/expr.h"
#include "corvane_model/decision_variable.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct DecisionVarValue {
  // Never null; boxed so that the object's value moves without failing.
  std::unique_ptr<ast::Located<model::DecisionVariable>> var;
};

// Borrow-tracked; nothing ever borrows it exclusively.
PyClass& decision_var_class();

// A new DecisionVar object.
PyRef decision_var_object(ast::Located<model::DecisionVariable> var);

// The located variable held by `object`; nullptr when it is not a
// DecisionVar (no Python error is set).
const ast::Located<model::DecisionVariable>* decision_var_of(PyObject* object) noexcept;

}  // namespace corvane::python
