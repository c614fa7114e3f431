// The Python class corvane.CategoryLabel: a declared category label, which
// stands for the set of its labels where an expression is expected. Its
// name, texts and label count are read through methods; iterating it is
// refused, because its labels exist only with the instance data.
#pragma once

#include <memory>

#include "corvane_model/category_label.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct CategoryLabelValue {
  // Never null; boxed so that the object's value moves without failing.
  std::unique_ptr<model::CategoryLabel> label;
};

// Borrow-tracked; nothing ever borrows it exclusively.
PyClass& category_label_class();

// A new CategoryLabel object.
PyRef category_label_object(model::CategoryLabel label);

// The record held by `object`; nullptr when it is not a CategoryLabel (no
// Python error is set).
const model::CategoryLabel* category_label_of(PyObject* object) noexcept;

}  // namespace corvane::python
