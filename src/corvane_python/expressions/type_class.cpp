// The class Type: its text form (one operation for repr and str), its
// LaTeX display and its structural, span-blind equality. Ordering is not
// offered, so `<` and its kin raise Python's TypeError, and the class is
// unhashable.
#include "corvane_python/expressions/type_class.h"

#include <string>

#include "corvane_ast/printer.h"
#include "corvane_latex/render_type.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

const ast::LType& type_receiver(PyObject* self) { return native_value<ast::LType>(downcast(type_class(), self)); }

PyObject* type_text(PyObject* self) {
  return guard([&] {
    const std::string text = ast::display(type_receiver(self).inner);
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

PyObject* type_richcompare(PyObject* self, PyObject* other, int op) {
  return guard([&]() -> PyRef {
    PyTypeObject* type = type_class().type_object();
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(self, type) || !PyObject_TypeCheck(other, type)) {
      return PyRef::new_ref(Py_NotImplemented);
    }
    const bool equal = type_receiver(self).inner == type_receiver(other).inner;
    return PyRef::new_ref((equal == (op == Py_EQ)) ? Py_True : Py_False);
  });
}

PyObject* type_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    // A bare type knows no problem: an empty name table.
    const std::string text = latex::render_type_repr_latex(type_receiver(self).inner, {});
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

PyMethodDef type_methods[] = {
    {"_repr_latex_", &type_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot type_slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&type_text)},
                            {Py_tp_str, reinterpret_cast<void*>(&type_text)},
                            {Py_tp_richcompare, reinterpret_cast<void*>(&type_richcompare)},
                            {0, nullptr}};

}  // namespace

PyClass& type_class() {
  static PyClass cls([] {
    ClassDescription d = describe<ast::LType>("corvane.Type", "Type", nullptr, Borrow::Frozen);
    d.fixed = MethodBlock{type_methods, nullptr, type_slots};
    return d;
  }());
  return cls;
}

PyRef type_into_pyobject(ast::LType type) { return into_pyobject(type_class(), std::move(type)); }

}  // namespace corvane::python
