// The reading members of corvane.Problem: the constraints,
// the definition tables, and its namespace. Each takes a shared borrow and
// hands out fresh copies.
#include <map>
#include <string>

#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/model/namespace_class.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// A dict from the name of each entry of `table` to a new object made of the
// entry, keys in byte order of the names.
template <class Table, class Make>
PyRef table_dict(const Table& table, Make make) {
  // The map holds pointers into `table`, so the caller must keep its borrow until the dict is
  // finished. A Python dict keeps insertion order, so filling it from the sorted map fixes the
  // order of the keys: `b`, `a`, `Z` come out as `Z`, `a`, `b`, since capitals have lower byte
  // values.
  std::map<std::string, const typename Table::mapped_type*> sorted;
  for (const auto& [name, item] : table) sorted.emplace(name.to_string(), &item);
  PyRef dict = check(PyDict_New());
  for (const auto& [name, item] : sorted) {
    PyRef value = make(*item);
    // PyDict_SetItem takes references of its own, so the temporary key and `value` are still
    // released here.
    check_status(PyDict_SetItem(dict.get(), string_object(name).get(), value.get()));
  }
  return dict;
}

// Names in byte order, each with its constraints in registration order.
PyObject* get_constraints(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    const model::Problem& problem = problem_ref(self, holder);
    PyRef dict = check(PyDict_New());
    for (const auto& [name, list] : problem.constraint_map) {
      // The list starts with null slots that must all be filled before Python code sees it. If
      // making a constraint object throws midway, the guard reports the error and the partial list
      // is freed, null slots included.
      PyRef items = check(PyList_New(static_cast<Py_ssize_t>(list.size())));
      for (std::size_t i = 0; i < list.size(); ++i) {
        // PyList_SET_ITEM steals the reference, hence release(); without it the object would be
        // released twice.
        PyList_SET_ITEM(items.get(), static_cast<Py_ssize_t>(i), constraint_object(list[i]).release());
      }
      // The dict and its lists are built anew on each read, so appending to
      // `problem.constraints["c"]` does not register a constraint. That is what `+=` is for.
      check_status(PyDict_SetItem(dict.get(), string_object(name).get(), items.get()));
    }
    return dict;
  });
}

PyObject* get_decision_vars(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    // `holder` is a local of the lambda and lives until table_dict has returned, which keeps the
    // table borrowed while its entries are read.
    return table_dict(problem_ref(self, holder).namespace_.decision_vars(),
                      [](const auto& v) { return decision_var_object(v); });
  });
}

PyObject* get_named_exprs(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return table_dict(problem_ref(self, holder).namespace_.named_exprs(),
                      [](const auto& e) { return named_expr_object(e); });
  });
}

PyObject* get_category_labels(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return table_dict(problem_ref(self, holder).namespace_.category_labels(),
                      [](const auto& l) { return category_label_object(l); });
  });
}

PyObject* namespace_method(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    return namespace_object(namespace_of_problem(problem_ref(self, holder)));
  });
}

// `dependent_vars` and `named_exprs` share one getter and so return equal contents under two
// names; only their docs differ. There are no setters, so the properties cannot be assigned.
PyGetSetDef getsets[] = {
    {"constraints", &get_constraints, nullptr, kProblemConstraintsDoc, nullptr},
    {"decision_vars", &get_decision_vars, nullptr, kProblemDecisionVarsDoc, nullptr},
    {"named_exprs", &get_named_exprs, nullptr, kProblemNamedExprsDoc, nullptr},
    {"dependent_vars", &get_named_exprs, nullptr, kProblemDependentVarsDoc, nullptr},
    {"category_labels", &get_category_labels, nullptr, kProblemCategoryLabelsDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// `namespace` is a method, not a property, so Python code has to call it.
PyMethodDef methods[] = {
    {"namespace", &namespace_method, METH_NOARGS, kProblemNamespaceDoc},
    {nullptr, nullptr, 0, nullptr},
};

// The null stands for the type slots, as this block adds no operators.
MethodBlock block{methods, getsets, nullptr};

}  // namespace

MethodBlock& problem_getters_block() { return block; }

}  // namespace corvane::python
