// corvane.CategoryLabel: the class, its reading methods, text form and
// refused iteration, and its place among the expression-like classes.
#include "corvane_python/expressions/category_label_class.h"

#include <optional>
#include <string>

#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/expression_bodies.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/expression_class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Gives Python a read-only view of a declared category label and lets it stand in an expression as
// the set of its labels. Each entry point runs inside guard and reaches the record through
// label_of, whose BorrowHolder must outlive the returned reference. Native code uses
// category_label_of instead, which reports a foreign object as null without an error. The
// registered category_label_reference connects the class to the expression-like conversions, while
// both iteration slots end in refuse_iteration.
const model::CategoryLabel& label_of(PyObject* self, BorrowHolder& holder) {
  const CategoryLabelValue& value = extract_ref<CategoryLabelValue>(category_label_class(), self, holder);
  if (!value.label) throw InternalError("a CategoryLabel object holds no category label");
  return *value.label;
}

PyRef optional_text(const std::optional<std::string>& text) {
  // An absent text becomes None, while a present but empty one stays an empty str, so Python can
  // tell the two apart.
  if (!text) return PyRef::new_ref(Py_None);
  return string_object(*text);
}

PyObject* method_name(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(label_of(self, holder).name.str());
  });
}

PyObject* method_description(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(label_of(self, holder).description);
  });
}

PyObject* method_custom_latex(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(label_of(self, holder).custom_latex);
  });
}

PyObject* method_count(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    // Only the name is needed, because the count is returned as an expression over the label and
    // not as a number.
    const Symbol name = label_of(self, holder).name;
    return expression_into_pyobject(category_label_count_body(name));
  });
}

PyObject* category_label_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(model::category_label_text(label_of(self, holder).name));
  });
}

// Iterating a category label outside the decorator API could only yield
// nothing, which would silently drop every term of a Python comprehension
// over it (`sum(x[l] for l in L)` adding 0). So both asking for an
// iterator and advancing one are refused with the same coded error.
[[noreturn]] void refuse_iteration(PyObject* self) {
  BorrowHolder holder;
  // The name is copied into a std::string, so the template field does not depend on the borrowed
  // label.
  const TemplateField fields[] = {{"name", std::string(label_of(self, holder).name.str())}};
  raise_python_layer_error(PythonLayerError::CategoryLabelNotIterable, fields);
}

PyObject* category_label_iter(PyObject* self) {
  // The return type has to be written out: the body never returns a value, so the lambda would
  // otherwise be deduced as void instead of the PyRef this slot's guard works with.
  return guard([&]() -> PyRef { refuse_iteration(self); });
}

PyObject* category_label_next(PyObject* self) {
  return guard([&]() -> PyRef { refuse_iteration(self); });
}

// These are methods, so Python code writes label.name() with parentheses. In the doc strings
// CPython takes the text before "--" as the call signature. The null entry ends the table, which
// must have static storage because the type keeps pointing to it.
PyMethodDef methods[] = {
    {"name", &method_name, METH_NOARGS, "name($self)\n--\n\n"},
    {"description", &method_description, METH_NOARGS, "description($self)\n--\n\n"},
    {"custom_latex", &method_custom_latex, METH_NOARGS, "custom_latex($self)\n--\n\n"},
    {"count", &method_count, METH_NOARGS, kCategoryLabelCountDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&category_label_repr)},
                       {Py_tp_iter, reinterpret_cast<void*>(&category_label_iter)},
                       {Py_tp_iternext, reinterpret_cast<void*>(&category_label_next)},
                       {0, nullptr}};

// The set of the label's labels: an IterCategoryLabels node without span.
std::optional<ast::UserExpr> category_label_reference(PyObject* object) {
  const model::CategoryLabel* label = category_label_of(object);
  // Null covers a foreign object and a failure to create the class alike; no Python error is
  // pending in either case.
  if (label == nullptr) return std::nullopt;
  return ast::UserExpr(ast::LExpr(ast::Expr::make(ast::node::IterCategoryLabels{label->name, ast::LaTeXMetadata()})));
}

// Runs during static initialisation. It hands over the address of category_label_class, not its
// result, so this line does not itself build the Python class.
const RegisterExpressionLike register_expression_like(ExpressionLikeClass::CategoryLabel,
                                                      {&category_label_class, &category_label_reference});

}  // namespace

PyClass& category_label_class() {
  // Built on the first call and shared afterwards. If the initialiser throws, the static stays
  // uninitialised and the next call tries again.
  static PyClass cls([] {
    ClassDescription d =
        describe<CategoryLabelValue>("corvane.CategoryLabel", "CategoryLabel", kCategoryLabelDoc, Borrow::Tracked);
    d.fixed = MethodBlock{methods, nullptr, slots};
    return d;
  }());
  return cls;
}

PyRef category_label_object(model::CategoryLabel label) {
  return into_pyobject(category_label_class(),
                       CategoryLabelValue{std::make_unique<model::CategoryLabel>(std::move(label))});
}

const model::CategoryLabel* category_label_of(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  try {
    // Getting the type can throw, and this function is noexcept, so the failure is turned into
    // null and its Python error cleared.
    type = category_label_class().type_object();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
  if (!is_instance_of(object, type)) return nullptr;
  // The cast is valid only after the instance check and only while the class is described with
  // Borrow::Tracked, which sets the TrackedObject layout. The pointer belongs to `object` and must
  // not outlive it.
  return reinterpret_cast<TrackedObject<CategoryLabelValue>*>(object)->value.label.get();
}

}  // namespace corvane::python
