// Numbers and object arrays handed back to Python.
#include "corvane_python/binding/object_array_py.h"

#include <cstdint>
#include <variant>

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

// Turns native numbers and shapes into Python ints, floats and NumPy object arrays. Both array
// builders convert the dimensions through one shared tuple helper and look up numpy by import on
// each call. One asks NumPy for an array to be filled later; the other views the native buffer and
// lets NumPy box the elements. A failed CPython call leaves as PythonErrorSet, and the PyRef
// locals drop what was built so far.
PyRef number_to_py(const ast::Number& n) {
  if (n.is_integer()) return check(PyLong_FromLongLong(std::get<std::int64_t>(n.value())));
  return check(PyFloat_FromDouble(std::get<double>(n.value())));
}

namespace {
PyRef shape_tuple(const model::ArrayDims& shape) {
  PyRef dims = check(PyTuple_New(static_cast<Py_ssize_t>(shape.size())));
  for (std::size_t k = 0; k < shape.size(); ++k) {
    // PyTuple_SET_ITEM steals the reference, hence release(). If a later conversion throws, the
    // tuple is freed with its remaining slots still null, which CPython accepts.
    PyTuple_SET_ITEM(dims.get(), static_cast<Py_ssize_t>(k), check(PyLong_FromUnsignedLongLong(shape[k])).release());
  }
  return dims;
}
}  // namespace

PyRef object_array(const model::ArrayDims& shape) {
  PyRef dims = shape_tuple(shape);
  PyRef numpy = check(PyImport_ImportModule("numpy"));
  PyRef empty = check(PyObject_GetAttrString(numpy.get(), "empty"));
  // The shape needs this one-element wrapper: passed directly as the arguments, (2, 3) would reach
  // numpy.empty as two positional arguments, with 3 taken for the dtype.
  PyRef args = check(PyTuple_Pack(1, dims.get()));
  PyRef kwargs = check(PyDict_New());
  check_status(PyDict_SetItemString(kwargs.get(), "dtype", reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
  return check(PyObject_Call(empty.get(), args.get(), kwargs.get()));
}

PyRef object_array_of_numbers(const model::NumericStorage& storage) {
  const bool floats = storage.kind() == model::NumericStorage::Kind::Float;
  const void* data = floats ? static_cast<const void*>(storage.float_data().data())
                            : static_cast<const void*>(storage.integer_data().data());
  const std::size_t count = floats ? storage.float_data().size() : storage.integer_data().size();
  // An empty buffer may have no address; a one-byte dummy keeps frombuffer
  // happy and is never read (count is 0).
  static const char kNothing = 0;
  // Both kinds use 8 bytes per element, so three numbers give a 24-byte view. The view does not
  // own the memory, so the storage must stay alive and unchanged until the final conversion.
  PyRef view = check(PyMemoryView_FromMemory(const_cast<char*>(count == 0 ? &kNothing : static_cast<const char*>(data)),
                                             static_cast<Py_ssize_t>(count * 8), PyBUF_READ));
  PyRef numpy = check(PyImport_ImportModule("numpy"));
  PyRef frombuffer = check(PyObject_GetAttrString(numpy.get(), "frombuffer"));
  PyRef dtype = check(PyUnicode_FromString(floats ? "<f8" : "<i8"));
  PyRef flat = check(PyObject_CallFunctionObjArgs(frombuffer.get(), view.get(), dtype.get(), nullptr));
  PyRef dims = shape_tuple(storage.shape());
  PyRef shaped = check(PyObject_CallMethod(flat.get(), "reshape", "O", dims.get()));
  // astype copies, so nothing refers to the buffer afterwards.
  return check(PyObject_CallMethod(shaped.get(), "astype", "O", reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
}

}  // namespace corvane::python
