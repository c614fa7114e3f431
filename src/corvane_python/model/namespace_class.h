// The Python class corvane.Namespace: a registry of definitions outside any
// problem (made empty or copied from a problem), filled one definition at a
// time, answering type questions about names and expressions.
#pragma once

#include <memory>

#include "corvane_ast/src_span.h"
#include "corvane_model/namespace.h"
#include "corvane_model/problem.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct NamespaceData {
  ast::SrcSpan span;  // of the code that made the object
  model::Namespace ns;
  model::ConstraintMap constraints;  // copied from a problem; empty otherwise
};

struct NamespaceValue {
  // Never null; boxed so that the object's value moves without failing.
  std::unique_ptr<NamespaceData> data;
};

// Borrow-tracked; its methods take it exclusively.
PyClass& namespace_class();

// Copies of the problem's four tables and constraints, with the caller's
// current span.
NamespaceData namespace_of_problem(const model::Problem& problem);

// A new Namespace object.
PyRef namespace_object(NamespaceData data);

// `object` checked as a Namespace and borrowed exclusively until `holder`
// releases it.
NamespaceData& namespace_mut(PyObject* object, BorrowHolder& holder);

}  // namespace corvane::python
