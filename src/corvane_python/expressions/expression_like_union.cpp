// The runtime ExpressionLike union.
#include "corvane_python/expressions/expression_like_union.h"

#include <array>

#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/expressions/type_union.h"

namespace corvane::python {
namespace {

// Gathers eleven Python types, five from the class accessors, five built in and one abstract
// class, as borrowed references in a fixed array and hands them to union_type, which joins them in
// array order.
PyBorrowed type_of(PyClass& cls) { return PyBorrowed(reinterpret_cast<PyObject*>(cls.type_object())); }

PyBorrowed builtin(PyTypeObject& type) { return PyBorrowed(reinterpret_cast<PyObject*>(&type)); }

}  // namespace

PyRef expression_like_union() {
  // The only reference owned here. The array merely borrows it, so it has to stay in scope until
  // union_type returns.
  PyRef callable = abc_callable();
  const std::array<PyBorrowed, 11> members{
      type_of(expression_class()),     builtin(PyLong_Type),        builtin(PyFloat_Type),
      type_of(decision_var_class()),   type_of(named_expr_class()), type_of(category_label_class()),
      type_of(placeholder_class()),    builtin(PyList_Type),        builtin(PyTuple_Type),
      callable.borrow(),               builtin(PyDict_Type),
  };
  return union_type(members);
}

}  // namespace corvane::python
