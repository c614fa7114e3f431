// The union of Python type objects, and the imported Callable it is built from.
#include "corvane_python/expressions/type_union.h"

#include "corvane_python/binding/python_error.h"
#include "support/internal_error.h"

namespace corvane::python {

PyRef union_type(std::span<const PyBorrowed> types) {
  if (types.empty()) throw InternalError("union_type requires at least one type");
  PyRef joined = PyRef::new_ref(types.front());
  for (std::size_t i = 1; i < types.size(); ++i) joined = check(PyNumber_Or(joined.get(), types[i].get()));
  return joined;
}

PyRef abc_callable() {
  PyRef abc = check(PyImport_ImportModule("collections.abc"));
  return check(PyObject_GetAttrString(abc.get(), "Callable"));
}

}  // namespace corvane::python
