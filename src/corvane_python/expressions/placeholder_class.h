// The Python class corvane.Placeholder: a declared placeholder with the span
// of its declaration, read-only properties, its text form, and the
// expression face (len_at, subscripts; the shared methods and operators
// register themselves) through which it stands for the free variable that
// names it.
#pragma once

#include <memory>

#include "corvane_ast/expr.h"
#include "corvane_model/placeholder.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct PlaceholderValue {
  // Never null; boxed so that the object's value moves without failing.
  std::unique_ptr<ast::Located<model::Placeholder>> placeholder;
};

// Borrow-tracked; nothing ever borrows it exclusively.
PyClass& placeholder_class();

// A new Placeholder object.
PyRef placeholder_object(ast::Located<model::Placeholder> placeholder);

// The located placeholder held by `object`; nullptr when it is not a
// Placeholder (no Python error is set).
const ast::Located<model::Placeholder>* placeholder_of(PyObject* object) noexcept;

}  // namespace corvane::python
