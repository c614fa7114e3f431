// corvane.DecisionVar: the class, its properties and text form, and its
// place among the expression-like classes.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/expressions/decision_var_class.h"

#include <optional>
#include <string>

#include "corvane_ast/phase_conversion.h"
#include "corvane_latex/decision_var_latex.h"
#include "corvane_model/hand_back.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/expression_class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Exposes a declared decision variable to Python through read-only properties, a text form, a
// LaTeX form and subscripting. Entry points run inside guard and get the record from variable_of,
// keeping a BorrowHolder alive for as long as they use the reference. Where the variable takes
// part in an expression, by subscript or through the registered decision_var_reference,
// decision_var_to_expression makes a new reference at the declaration span, so the stored variable
// is not changed. Native callers read the record with decision_var_of, which answers null instead
// of raising.
const ast::Located<model::DecisionVariable>& variable_of(PyObject* self, BorrowHolder& holder) {
  const DecisionVarValue& value = extract_ref<DecisionVarValue>(decision_var_class(), self, holder);
  // Objects made by decision_var_object hold a box, so an empty one is a broken internal invariant
  // and not a user error.
  if (!value.var) throw InternalError("a DecisionVar object holds no variable");
  return *value.var;
}

PyRef optional_text(const std::optional<std::string>& text) {
  // None stands for "not given"; an empty text that was given stays an empty str.
  if (!text) return PyRef::new_ref(Py_None);
  return string_object(*text);
}

const model::DecisionVarRepr::Array* array_of(const model::DecisionVariable& var) {
  // The pointer leads into `var` itself, so it is valid only while the caller's borrow lasts. Null
  // means the variable has some other representation than an array.
  return std::get_if<model::DecisionVarRepr::Array>(&var.repr.v);
}

PyObject* get_name(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(variable_of(self, holder).inner.name.str());
  });
}

PyObject* get_kind(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return decision_var_kind_object(variable_of(self, holder).inner.kind);
  });
}

PyObject* get_description(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(variable_of(self, holder).inner.description);
  });
}

PyObject* get_custom_latex(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(variable_of(self, holder).inner.custom_latex);
  });
}

PyObject* get_ndim(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const auto* array = array_of(variable_of(self, holder).inner);
    // None, not 0, marks a variable that is not an array, and get_shape answers the same way. For
    // an array with shape (3, 4) the result is 2.
    if (array == nullptr) return PyRef::new_ref(Py_None);
    return check(PyLong_FromSize_t(array->shape.inner.size()));
  });
}

PyObject* get_shape(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const auto* array = array_of(variable_of(self, holder).inner);
    if (array == nullptr) return PyRef::new_ref(Py_None);
    const auto& entries = array->shape.inner;
    PyRef tuple = check(PyTuple_New(static_cast<Py_ssize_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Each entry is converted to the model phase and wrapped in a new Expression, so a fixed
      // length of 3 also reaches Python as an Expression and not as an int. Every read of the
      // property builds new objects.
      PyRef entry = expression_into_pyobject(ast::into_model_phase(ast::TypedExpr(entries[i].expr())));
      // Ownership moves into the tuple. Should a later entry throw, the tuple is freed with its
      // remaining slots null, which is allowed.
      PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), entry.release());
    }
    return tuple;
  });
}

PyObject* get_lower_bound(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    // The bound is returned as an Expression whatever its form, so Python code handles constant
    // and computed bounds in the same way. The upper bound follows the same rule.
    return expression_into_pyobject(model::bound_into_expression(variable_of(self, holder).inner.lower_bound));
  });
}

PyObject* get_upper_bound(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return expression_into_pyobject(model::bound_into_expression(variable_of(self, holder).inner.upper_bound));
  });
}

PyObject* decision_var_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(variable_of(self, holder).inner.display());
  });
}

PyObject* decision_var_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    BorrowHolder holder;
    const auto& var = variable_of(self, holder);
    // `reference` is a separate expression made for this call, which is why it can be moved into
    // subscript_body. Subscripting reads no stored element: x[i] results in a new Expression.
    ast::UserExpr reference = model::decision_var_to_expression(var.inner, var.src_span);
    return expression_into_pyobject(subscript_body(std::move(reference).take(), key));
  });
}

// Rendered alone, with only the variable's own custom LaTeX in the table.
PyObject* decision_var_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    const model::DecisionVariable& v = variable_of(self, holder).inner;
    sarvik_ast::LaTeXNameTable names;
    // Without a custom LaTeX text the table stays empty. Other variables' names are not added, so
    // the result depends on this variable alone.
    if (v.custom_latex) names.custom_latex_by_name.emplace(v.name, ast::latex::Raw{*v.custom_latex});
    return string_object(latex_engine::render_with_display_batch([&] { return latex::render_parameter_latex(v, names); }));
  });
}

PyMethodDef methods[] = {
    {"_repr_latex_", &decision_var_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

// The null setters make every property read-only: assigning to one raises AttributeError in
// Python. The all-null entry ends the table, and the array must stay alive as long as the type
// that refers to it.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, nullptr, nullptr},
    {"kind", &get_kind, nullptr, nullptr, nullptr},
    {"description", &get_description, nullptr, nullptr, nullptr},
    {"ndim", &get_ndim, nullptr, kDecisionVarNdimDoc, nullptr},
    {"shape", &get_shape, nullptr, kDecisionVarShapeDoc, nullptr},
    {"lower_bound", &get_lower_bound, nullptr, nullptr, nullptr},
    {"upper_bound", &get_upper_bound, nullptr, nullptr, nullptr},
    {"custom_latex", &get_custom_latex, nullptr, kDecisionVarCustomLatexDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Slots are given as untyped pointers, so the compiler does not check a function's signature
// against its slot; a changed signature has to be compared by hand. The zero entry ends the list.
PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&decision_var_repr)},
                       {Py_mp_subscript, reinterpret_cast<void*>(&decision_var_subscript)},
                       {0, nullptr}};

// The free variable naming the variable, at its declaration span.
std::optional<ast::UserExpr> decision_var_reference(PyObject* object) {
  const auto* var = decision_var_of(object);
  // An empty result tells the caller that `object` is no DecisionVar; no Python error accompanies
  // it.
  if (var == nullptr) return std::nullopt;
  return model::decision_var_to_expression(var->inner, var->src_span);
}

// Carried out at static initialisation, with functions passed by address, so the class is not
// created by this line. extract_dvar_shape, for example, asks for references by this enumerator.
const RegisterExpressionLike register_expression_like(ExpressionLikeClass::DecisionVar,
                                                      {&decision_var_class, &decision_var_reference});

}  // namespace

PyClass& decision_var_class() {
  // One class object serves the whole process, created on first use. A throwing initialiser leaves
  // it unset, and the next call starts over.
  static PyClass cls([] {
    ClassDescription d =
        describe<DecisionVarValue>("corvane.DecisionVar", "DecisionVar", kDecisionVarDoc, Borrow::Tracked);
    // Goes together with the Py_mp_subscript slot; the CategoryLabel description, which has no
    // subscript, does not set it.
    d.mapping = true;
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

PyRef decision_var_object(ast::Located<model::DecisionVariable> var) {
  // The variable is moved into a heap box owned by the Python object, so its address stays the
  // same when the wrapping value itself is moved.
  return into_pyobject(decision_var_class(),
                       DecisionVarValue{std::make_unique<ast::Located<model::DecisionVariable>>(std::move(var))});
}

const ast::Located<model::DecisionVariable>* decision_var_of(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  try {
    type = decision_var_class().type_object();
  } catch (...) {
    // Creating the class may fail, but callers of this noexcept function expect null without a
    // pending error, so the error is dropped here.
    PyErr_Clear();
    return nullptr;
  }
  if (!is_instance_of(object, type)) return nullptr;
  // Depends on the instance check above and on Borrow::Tracked in decision_var_class; a different
  // borrow mode there would need a matching cast here. The result is borrowed, so the caller has
  // to keep `object` alive while using it.
  return reinterpret_cast<TrackedObject<DecisionVarValue>*>(object)->value.var.get();
}

}  // namespace corvane::python
