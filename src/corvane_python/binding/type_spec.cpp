// Creation of heap types from specs.
#include "corvane_python/binding/type_spec.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace corvane::python {

// Gathers type slots one by one, rejecting bad ones at once, and then hands them to CPython as a
// heap type bound to a module.
TypeSpec::TypeSpec(const char* name, int basicsize, unsigned flags)
    : name_(name), basicsize_(basicsize), flags_(flags) {}

TypeSpec& TypeSpec::slot(int id, void* value) {
  // Id 0 marks the end of a slot array, so storing it would hide every slot added after it.
  if (id == 0 || value == nullptr) {
    throw InternalError(fmt::format("type {}: slot {} is empty", name_, id));
  }
  for (const PyType_Slot& s : slots_) {
    if (s.slot == id) throw InternalError(fmt::format("type {}: slot {} is given twice", name_, id));
  }
  slots_.push_back(PyType_Slot{id, value});
  return *this;
}

PyRef TypeSpec::create(PyObject* module, PyObject* bases) const {
  std::vector<PyType_Slot> slots = slots_;
  // The terminator goes on a local copy, so slots_ stays open for more slots and create can be
  // called again.
  slots.push_back(PyType_Slot{0, nullptr});
  PyType_Spec spec{name_, basicsize_, 0, flags_, slots.data()};
  return check(PyType_FromModuleAndSpec(module, &spec, bases));
}

}  // namespace corvane::python
