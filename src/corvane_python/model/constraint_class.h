// The Python class corvane.Constraint: a read-only view of one typed model
// constraint (name, sense, sides, comparison, text form).
#pragma once

#include <memory>

#include "corvane_ast/src_span.h"
#include "corvane_model/constraint.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct ConstraintValue {
  // Never null; boxed so that the object's value moves without failing.
  // Located at the code that made the constraint.
  std::unique_ptr<ast::Located<model::Constraint>> constraint;
};

// Frozen; made only by Problem.Constraint and Problem.constraints.
PyClass& constraint_class();

// A new Constraint object.
PyRef constraint_object(ast::Located<model::Constraint> constraint);

// The constraint held by `object`; nullptr when it is not a Constraint (no
// Python error is set).
const ast::Located<model::Constraint>* constraint_of(PyObject* object) noexcept;

}  // namespace corvane::python
