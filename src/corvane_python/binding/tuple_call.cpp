// Tuple-and-dict arguments as a fast call.
#include "corvane_python/binding/tuple_call.h"

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

// Flattens the tuple and the dict into one array, positional values first, then the keyword values
// in the same order as their names in kwnames_.
TupleCall::TupleCall(PyObject* args, PyObject* kwargs) {
  positional_ = args == nullptr ? 0 : PyTuple_GET_SIZE(args);
  const Py_ssize_t keywords = kwargs == nullptr ? 0 : PyDict_GET_SIZE(kwargs);
  items_.reserve(static_cast<std::size_t>(positional_ + keywords));
  for (Py_ssize_t i = 0; i < positional_; ++i) items_.push_back(PyTuple_GET_ITEM(args, i));
  // An empty dict ends here like a null one, leaving kwnames_ null.
  if (keywords == 0) return;
  kwnames_ = check(PyTuple_New(keywords));
  Py_ssize_t pos = 0, i = 0;
  PyObject *key = nullptr, *value = nullptr;
  while (PyDict_Next(kwargs, &pos, &key, &value) && i < keywords) {
    // PyDict_Next lends the key but PyTuple_SET_ITEM steals a reference. With args (a, b) and
    // kwargs {'x': c}, items_ becomes a, b, c and kwnames_ ('x',).
    Py_INCREF(key);
    PyTuple_SET_ITEM(kwnames_.get(), i++, key);
    items_.push_back(value);
  }
}

}  // namespace corvane::python
