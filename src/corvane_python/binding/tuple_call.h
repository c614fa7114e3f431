// The arguments of a tp_new or tp_call slot (a tuple and a keyword dict)
// laid out as a fast call, so that Signature::bind can match them.
#pragma once

#include <vector>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

class TupleCall {
 public:
  // `args` is a tuple, `kwargs` a dict or null. The objects are borrowed
  // from them, which the caller keeps alive for the call.
  TupleCall(PyObject* args, PyObject* kwargs);

  CallArgs call() const { return CallArgs{items_.data(), positional_, kwnames_.get()}; }

 private:
  std::vector<PyObject*> items_;
  Py_ssize_t positional_ = 0;
  PyRef kwnames_;
};

}  // namespace corvane::python
