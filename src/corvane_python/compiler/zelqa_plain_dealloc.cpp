// A slots-only class's dealloc without the general path of Python's classes.
#include "corvane_python/compiler/zelqa_plain_dealloc.h"

#include <Python.h>
#include <structmember.h>

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

namespace {

// The dealloc Python gives its classes, as the first class given the plain
// one had it: a class whose bases have any other is refused.
destructor general_dealloc = nullptr;

void plain_dealloc(PyObject* self);

// The nearest class of `type`'s bases (itself included) that has the plain
// dealloc: `type` itself, unless it is a subclass, whose general dealloc
// has cleared its own part before it called this one.
PyTypeObject* plain_class(PyTypeObject* type) {
  while (type->tp_dealloc != &plain_dealloc) type = type->tp_base;
  return type;
}

void plain_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  const bool gc = PyType_IS_GC(type) != 0;
  if (gc) PyObject_GC_UnTrack(self);
  if (type->tp_dealloc == &plain_dealloc && type->tp_finalize != nullptr) {
    // A __del__ assigned to the class after it took this dealloc. It may
    // keep the object alive, so it runs on a tracked object, as the
    // general path runs it.
    if (gc) PyObject_GC_Track(self);
    if (PyObject_CallFinalizerFromDealloc(self) < 0) return;
    if (gc) PyObject_GC_UnTrack(self);
  }
  // Every word past the object header, up to the end of the plain class's
  // part, is an object slot (checked when the dealloc was given).
  const Py_ssize_t end = plain_class(type)->tp_basicsize;
  for (Py_ssize_t offset = sizeof(PyObject); offset < end; offset += sizeof(PyObject*)) {
    Py_CLEAR(*reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset));
  }
  type->tp_free(self);
  Py_DECREF(type);
}

// Whether the class `type` (a base of the class being given the plain
// dealloc, or that class) adds nothing but object slots to its base's
// part; false with an exception set otherwise.
bool slots_only(PyTypeObject* type) {
  if ((type->tp_flags & Py_TPFLAGS_HEAPTYPE) == 0 || type->tp_dictoffset != 0 || type->tp_weaklistoffset != 0 ||
      type->tp_itemsize != 0 || type->tp_finalize != nullptr || type->tp_del != nullptr ||
      (type->tp_dealloc != general_dealloc && type->tp_dealloc != &plain_dealloc) || type->tp_base == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s is not a class of slots alone", type->tp_name);
    return false;
  }
  // Each word the class adds must be one of its own object slots.
  const Py_ssize_t start = type->tp_base->tp_basicsize;
  const Py_ssize_t words = (type->tp_basicsize - start) / static_cast<Py_ssize_t>(sizeof(PyObject*));
  Py_ssize_t found = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  for (Py_ssize_t pos = 0; PyDict_Next(type->tp_dict, &pos, &key, &value);) {
    if (!Py_IS_TYPE(value, &PyMemberDescr_Type)) continue;
    auto* member = reinterpret_cast<PyMemberDescrObject*>(value);
    if (member->d_common.d_type != type) continue;
    const PyMemberDef* def = member->d_member;
    if (def->type != T_OBJECT_EX || def->offset < start || def->offset >= type->tp_basicsize) {
      PyErr_Format(PyExc_TypeError, "%s is not a class of slots alone", type->tp_name);
      return false;
    }
    ++found;
  }
  if (found != words || start + words * static_cast<Py_ssize_t>(sizeof(PyObject*)) != type->tp_basicsize) {
    PyErr_Format(PyExc_TypeError, "%s is not a class of slots alone", type->tp_name);
    return false;
  }
  return true;
}

PyObject* give_plain_dealloc(PyObject*, PyObject* arg) {
  if (!PyType_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "expected a class, not %s", Py_TYPE(arg)->tp_name);
    return nullptr;
  }
  auto* cls = reinterpret_cast<PyTypeObject*>(arg);
  if (cls->tp_dealloc == &plain_dealloc) Py_RETURN_NONE;
  if (general_dealloc == nullptr && (cls->tp_flags & Py_TPFLAGS_HEAPTYPE) != 0) general_dealloc = cls->tp_dealloc;
  for (PyTypeObject* type = cls; type != &PyBaseObject_Type; type = type->tp_base) {
    if (!slots_only(type)) return nullptr;
  }
  cls->tp_dealloc = &plain_dealloc;
  Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"_zelqa_plain_dealloc", &give_plain_dealloc, METH_O,
     "_zelqa_plain_dealloc(cls, /)\n--\n\nGives a class of slots alone a dealloc of its own (see zelqa.v1)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void add_zelqa_plain_dealloc(PyObject* module) {
  if (PyModule_AddFunctions(module, methods) < 0) throw PythonErrorSet{};
}

}  // namespace corvane::python
