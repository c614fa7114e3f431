// The Python class corvane.Problem: its native value, the accessors by
// which every member (including the definition factories that other files
// add as method blocks) borrows the model problem, and new objects.
#pragma once

#include <memory>

#include "corvane_ast/src_span.h"
#include "corvane_model/problem.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

struct ProblemValue {
  // Never null. Boxed because moving a model namespace may allocate, and
  // an object's value must move without failing.
  std::unique_ptr<model::Problem> problem;
  ast::SrcSpan span;  // of the constructor call
};

// Borrow-tracked. Other files add their members with a MethodBlock and a
// RegisterBlock on this class.
PyClass& problem_class();

// `object` checked as a Problem ("'X' object cannot be cast as 'Problem'")
// and borrowed exclusively ("Already borrowed") or shared ("Already mutably
// borrowed") until `holder` releases it.
model::Problem& problem_mut(PyObject* object, BorrowHolder& holder);
const model::Problem& problem_ref(PyObject* object, BorrowHolder& holder);

// A new Problem object.
PyRef problem_object(model::Problem problem, ast::SrcSpan span);

}  // namespace corvane::python
