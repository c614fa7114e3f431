// corvane.NamedExpr: the class, its properties and text form, and its place
// among the expression-like classes.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/expressions/named_expr_class.h"

#include <optional>
#include <string>

#include "corvane_ast/phase_conversion.h"
#include "corvane_ast/printer.h"
#include "corvane_latex/expr_latex.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/expression_class_docs.h"
#include "support/internal_error.h"
#include "support/print_quote.h"

namespace corvane::python {
namespace {

// The returned reference points into the Python object, so the caller declares the holder first
// and finishes with the record before the holder goes out of scope. A null box breaks the rule
// stated for NamedExprValue and is raised as an internal error, not reported as a missing value.
const ast::Located<model::NamedExpr>& record_of(PyObject* self, BorrowHolder& holder) {
  const NamedExprValue& value = extract_ref<NamedExprValue>(named_expr_class(), self, holder);
  if (!value.expr) throw InternalError("a NamedExpr object holds no named expression");
  return *value.expr;
}

// Absence alone gives None: a text that is present but empty comes back as an empty string.
PyRef optional_text(const std::optional<std::string>& text) {
  if (!text) return PyRef::new_ref(Py_None);
  return string_object(*text);
}

PyObject* get_name(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(record_of(self, holder).inner.name.str());
  });
}

PyObject* get_definition(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    // The record is reached through a const reference, so the phase conversion works on a
    // TypedExpr of its own and the stored definition stays as it was.
    return expression_into_pyobject(ast::into_model_phase(ast::TypedExpr(record_of(self, holder).inner.definition)));
  });
}

PyObject* get_description(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(record_of(self, holder).inner.description);
  });
}

PyObject* get_custom_latex(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(record_of(self, holder).inner.custom_latex);
  });
}

PyObject* get_save_in_zelqa(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    // A getter must return a reference its caller owns, so even the shared True and False objects
    // are counted up here.
    return PyRef::new_ref(record_of(self, holder).inner.save_in_zelqa ? Py_True : Py_False);
  });
}

PyObject* named_expr_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(named_expr_text(record_of(self, holder).inner));
  });
}

// The free variable naming the expression, at its declaration span, with
// none of the record's texts.
ast::LExpr reference_of(const ast::Located<model::NamedExpr>& record) {
  // The span is that of the declaration, not of the use. In s + 1 the sum gets the span of the
  // operator call, while the operand s still points to where s was declared.
  return ast::LExpr(ast::Expr::make(ast::node::FVar{record.inner.name, ast::LaTeXMetadata()}), record.src_span);
}

PyObject* named_expr_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    BorrowHolder holder;
    // The subscript applies to the reference, not to the definition: s[i] is built on the free
    // variable s and the defining expression is not inlined.
    return expression_into_pyobject(subscript_body(reference_of(record_of(self, holder)), key));
  });
}

PyObject* named_expr_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    const model::NamedExpr& expr = record_of(self, holder).inner;
    // The callback reads the record by reference, so the holder above has to outlive the
    // rendering.
    return string_object(latex_engine::render_with_display_batch([&] {
      return latex::render_named_expr_repr_latex(expr.name, expr.custom_latex, expr.definition, expr.description, {});
    }));
  });
}

PyMethodDef methods[] = {
    {"_repr_latex_", &named_expr_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

// The null setters make the properties read-only: Python raises AttributeError on assignment.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, kNamedExprNameDoc, nullptr},
    {"definition", &get_definition, nullptr, kNamedExprDefinitionDoc, nullptr},
    {"description", &get_description, nullptr, kNamedExprDescriptionDoc, nullptr},
    {"custom_latex", &get_custom_latex, nullptr, kNamedExprCustomLatexDoc, nullptr},
    {"save_in_zelqa", &get_save_in_zelqa, nullptr, kNamedExprSaveInZelqaDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&named_expr_repr)},
                       {Py_mp_subscript, reinterpret_cast<void*>(&named_expr_subscript)},
                       {0, nullptr}};

// Gives the operator slots their operand. A foreign object yields nothing and leaves no Python
// error, so a slot can decline it.
std::optional<ast::UserExpr> named_expr_reference(PyObject* object) {
  const auto* record = named_expr_of(object);
  if (record == nullptr) return std::nullopt;
  return ast::UserExpr(reference_of(*record));
}

// Passes the accessor functions themselves, not their results, so this registration does not
// construct the class while static objects are being initialised.
const RegisterExpressionLike register_expression_like(ExpressionLikeClass::NamedExpr,
                                                      {&named_expr_class, &named_expr_reference});

}  // namespace

std::string named_expr_text(const model::NamedExpr& expr) {
  std::string text = "NamedExpr(name=" + quoted(expr.name.str()) + ", definition=" + ast::display(expr.definition);
  // The optional parts are tested for presence, not content, so an empty custom_latex still prints
  // as latex="". Note that the printed key is shorter than the field's name.
  if (expr.custom_latex) text += ", latex=" + quoted(*expr.custom_latex);
  if (expr.description) text += ", description=" + quoted(*expr.description);
  if (expr.save_in_zelqa) text += ", save_in_zelqa=true";
  return text + ")";
}

PyClass& named_expr_class() {
  // Built on the first call, so static objects in other source files, such as the operator
  // registrations, can use the class whatever the order of initialisation.
  static PyClass cls([] {
    ClassDescription d = describe<NamedExprValue>("corvane.NamedExpr", "NamedExpr", kNamedExprDoc, Borrow::Tracked);
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

PyRef named_expr_object(ast::Located<model::NamedExpr> expr) {
  return into_pyobject(named_expr_class(),
                       NamedExprValue{std::make_unique<ast::Located<model::NamedExpr>>(std::move(expr))});
}

const ast::Located<model::NamedExpr>* named_expr_of(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  try {
    // Fetching the type object can throw. The failure is treated as "not a NamedExpr" and its
    // Python error cleared, because this function is noexcept and promises to set none.
    type = named_expr_class().type_object();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
  if (!is_instance_of(object, type)) return nullptr;
  // The cast holds only while the class is described with Borrow::Tracked, which decides the
  // object layout. No borrow is taken, so the caller must keep the object alive while using the
  // pointer.
  return reinterpret_cast<TrackedObject<NamedExprValue>*>(object)->value.expr.get();
}

}  // namespace corvane::python
