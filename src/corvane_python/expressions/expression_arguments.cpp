// The integer axis conversion of the expression arguments.
#include "corvane_python/expressions/expression_arguments.h"

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

std::uint64_t extract_axis_index(PyObject* value) {
  PyRef index = check(PyNumber_Index(value));
  const unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return n;
}

}  // namespace corvane::python
