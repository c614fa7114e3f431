// corvane.Constraint: properties read off the model constraint, and its
// text form.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/model/constraint_class.h"

#include "corvane_ast/phase_conversion.h"
#include "corvane_latex/constraint_latex.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/expression_class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Exposes a model constraint to Python through getters that compute their result on each read from
// the constraint the object owns. The getters run under guard, fetch the constraint through
// constraint_receiver and convert what they find; expressions leave the typed phase on the way
// out. The Python class is built on first use, constraint_object creates instances and
// constraint_of reads one back. The value is frozen and held through a pointer, which is why
// constraint_receiver can return a reference that outlives its local borrow holder.
const model::Constraint& constraint_receiver(PyObject* self) {
  BorrowHolder holder;
  const ConstraintValue& value = extract_frozen<ConstraintValue>(constraint_class(), self, holder);
  if (!value.constraint) throw InternalError("a Constraint object holds no constraint");
  return value.constraint->inner;
}

// A stored typed expression handed to Python as a new user-phase
// Expression with every span kept.
PyRef typed_expression_object(const ast::LExpr& typed) {
  return expression_into_pyobject(ast::into_model_phase(ast::TypedExpr(typed)));
}

PyObject* get_name(PyObject* self, void*) {
  return guard([&] { return string_object(constraint_receiver(self).name); });
}

PyObject* get_sense(PyObject* self, void*) {
  return guard([&] { return constraint_sense_object(constraint_receiver(self).sense().inner); });
}

PyObject* get_left(PyObject* self, void*) {
  return guard([&] { return typed_expression_object(constraint_receiver(self).left()); });
}

PyObject* get_right(PyObject* self, void*) {
  return guard([&] { return typed_expression_object(constraint_receiver(self).right()); });
}

// The whole comparison (or the family's function), its outermost node
// located at the code that reads the property.
PyObject* get_expression(PyObject* self, void*) {
  return guard([&] {
    const model::Constraint& c = constraint_receiver(self);
    // A body is either simple or a family. A simple one has its comparison put together from its
    // parts, while a family already holds the expression inside its function.
    ast::LExpr typed = c.body.simple() != nullptr ? c.body.simple()->to_comparison()
                                                  : c.body.family()->body.function().expr();
    // The new span is written to the converted expression, not to the stored constraint. Only the
    // outermost node changes; the nodes below keep the spans they had.
    ast::LExpr user = std::move(ast::into_model_phase(ast::TypedExpr(std::move(typed)))).take();
    user.src_span = current_source_span();
    return expression_into_pyobject(ast::UserExpr(std::move(user)));
  });
}

PyObject* get_is_equality(PyObject* self, void*) {
  return guard([&] {
    // A getter must return a reference the caller owns, so the shared True or False object is
    // counted up first.
    return PyRef::new_ref(constraint_receiver(self).sense().inner == model::ConstraintSense::Equal ? Py_True : Py_False);
  });
}

PyObject* get_is_inequality(PyObject* self, void*) {
  return guard([&] {
    // The exact complement of is_equality: every sense other than Equal counts as an inequality,
    // so one of the two properties is True for any constraint.
    return PyRef::new_ref(constraint_receiver(self).sense().inner != model::ConstraintSense::Equal ? Py_True : Py_False);
  });
}

PyObject* constraint_repr(PyObject* self) {
  return guard([&] { return string_object(model::constraint_text(constraint_receiver(self))); });
}

// Rendered alone: the problem's custom LaTeX and set styles are not known
// here, so the name table is empty.
PyObject* constraint_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    const model::Constraint& c = constraint_receiver(self);
    // The rendering runs as a callback inside the display batch, and the Python string is made
    // from the text after the batch call has returned.
    return string_object(latex_engine::render_with_display_batch([&] { return latex::render_constraint_repr_latex(c, {}); }));
  });
}

// Jupyter calls a method of this name to display an object. The docstring follows CPython's
// convention in which the text before the "--" line becomes the signature shown by inspect.
PyMethodDef methods[] = {
    {"_repr_latex_", &constraint_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

// The third column is the setter. It is null throughout, so assigning to one of these properties
// raises AttributeError.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, nullptr, nullptr},
    {"sense", &get_sense, nullptr, kConstraintSensePropertyDoc, nullptr},
    {"left", &get_left, nullptr, kConstraintLeftDoc, nullptr},
    {"right", &get_right, nullptr, kConstraintRightDoc, nullptr},
    {"expression", &get_expression, nullptr, kConstraintExpressionDoc, nullptr},
    {"is_equality", &get_is_equality, nullptr, kConstraintIsEqualityDoc, nullptr},
    {"is_inequality", &get_is_inequality, nullptr, kConstraintIsInequalityDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&constraint_repr)}, {0, nullptr}};

}  // namespace

PyClass& constraint_class() {
  // A function-local static is initialised once, on the first call, so code in other files can ask
  // for the class during static initialisation without depending on the order of files.
  static PyClass cls([] {
    ClassDescription d = describe<ConstraintValue>("corvane.Constraint", "Constraint", kConstraintDoc, Borrow::Frozen);
    // The tables are passed by pointer and need static storage, since CPython keeps referring to
    // method and property definitions after the type is made.
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

PyRef constraint_object(ast::Located<model::Constraint> constraint) {
  return into_pyobject(constraint_class(),
                       ConstraintValue{std::make_unique<ast::Located<model::Constraint>>(std::move(constraint))});
}

const ast::Located<model::Constraint>* constraint_of(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  // This function is noexcept, so an exception escaping from the creation of the type would end
  // the process. It is turned into "not a Constraint", and the pending Python error is dropped to
  // match.
  try {
    type = constraint_class().type_object();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
  if (!is_instance_of(object, type)) return nullptr;
  // The pointer belongs to the Python object; the caller must keep that object alive while using
  // it.
  return native_value<ConstraintValue>(object).constraint.get();
}

}  // namespace corvane::python
