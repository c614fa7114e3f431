// Heap types built from a PyType_Spec with explicit slots, and the object
// layout of a class that holds one C++ value.
//
// Types are created bound to the module object (PyType_FromModuleAndSpec),
// so a type can find its module (PyType_GetModule). The module's own
// classes are created once per process and kept in the cached-object store
// (module_state.h).
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"

namespace corvane::python {

class TypeSpec {
 public:
  // `name` is the dotted name ("corvane._corvane.Problem"). CPython 3.11
  // keeps the pointer as tp_name, so it must outlive the type: pass a string
  // literal. Method, member and getset tables given as slots are kept by
  // pointer too and must be static.
  TypeSpec(const char* name, int basicsize, unsigned flags = Py_TPFLAGS_DEFAULT);

  // Adds one slot (Py_nb_add, Py_tp_methods, ...). A slot id given twice or
  // a null value is an InternalError: a typo here would silently drop an
  // operator.
  TypeSpec& slot(int id, void* value);
  template <class F>
    requires std::is_function_v<F>
  TypeSpec& slot(int id, F* function) {
    return slot(id, reinterpret_cast<void*>(function));
  }
  TypeSpec& doc(const char* text) { return slot(Py_tp_doc, const_cast<char*>(text)); }

  // Creates the type bound to `module`; `bases` is null (object), a type or
  // a tuple of types. Throws PythonErrorSet when CPython refuses the PyType_Spec.
  PyRef create(PyObject* module, PyObject* bases = nullptr) const;

 private:
  const char* name_;
  int basicsize_;
  unsigned flags_;
  std::vector<PyType_Slot> slots_;
};

// Layout of an instance of a class that owns one C++ value. The value is
// constructed when the object is made and destroyed with it.
template <class T>
struct NativeObject {
  PyObject_HEAD
  T value;
};

template <class T>
T& native_value(PyObject* self) {
  return reinterpret_cast<NativeObject<T>*>(self)->value;
}

// A new instance of `type` (whose basicsize is sizeof(NativeObject<T>))
// holding `value`.
template <class T>
PyRef new_native(PyTypeObject* type, T value) {
  static_assert(std::is_nothrow_move_constructible_v<T>,
                "the value is moved into freshly allocated memory, which must not fail half-way");
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) throw PythonErrorSet{};
  ::new (static_cast<void*>(&native_value<T>(self))) T(std::move(value));
  return PyRef::steal(self);
}

// tp_dealloc of a NativeObject<T> class (heap type: the instance holds a
// reference to its type).
template <class T>
void native_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  if (PyType_HasFeature(type, Py_TPFLAGS_HAVE_GC)) PyObject_GC_UnTrack(self);
  std::destroy_at(&native_value<T>(self));
  type->tp_free(self);
  Py_DECREF(type);
}

}  // namespace corvane::python
