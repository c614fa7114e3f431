// zelqa.v1 hand-over: encode into bytes, call from_bytes.
#include "corvane_python/compiler/zelqa_handover.h"

#include "zelqa/record_encoding.h"

namespace corvane::python {

namespace {

const char* class_name(ZelqaClass cls) {
  switch (cls) {
    case ZelqaClass::Instance:
      return "Instance";
    case ZelqaClass::Function:
      return "Function";
    case ZelqaClass::DecisionVariable:
      return "DecisionVariable";
    case ZelqaClass::Constraint:
      return "Constraint";
  }
  return "";
}

CachedObject cache_slot(ZelqaClass cls) {
  switch (cls) {
    case ZelqaClass::Instance:
      return CachedObject::ZelqaInstanceClass;
    case ZelqaClass::Function:
      return CachedObject::ZelqaFunctionClass;
    case ZelqaClass::DecisionVariable:
      return CachedObject::ZelqaDecisionVariableClass;
    case ZelqaClass::Constraint:
      return CachedObject::ZelqaConstraintClass;
  }
  return CachedObject::ZelqaInstanceClass;
}

// A CPython call that failed must leave an exception; one that does not is
// reported as such rather than as a success.
[[noreturn]] void fail() {
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
  throw PythonErrorSet{};
}

PyRef checked(PyObject* p) {
  if (p == nullptr) fail();
  return PyRef::steal(p);
}

PyRef import_class(ZelqaClass cls) {
  PyRef module = checked(PyImport_ImportModule("zelqa.v1"));
  return checked(PyObject_GetAttrString(module.get(), class_name(cls)));
}

PyRef zelqa_class(ModuleState* state, ZelqaClass cls) {
  if (state == nullptr) return import_class(cls);
  return PyRef::new_ref(state->get_or_create(cache_slot(cls), [cls] { return import_class(cls); }));
}

PyRef from_bytes_object(ModuleState* state, ZelqaClass cls, PyObject* data) {
  PyRef klass = zelqa_class(state, cls);
  PyRef from_bytes = checked(PyObject_GetAttrString(klass.get(), "from_bytes"));
  return checked(PyObject_CallOneArg(from_bytes.get(), data));
}

// A bytes object grown and finally shrunk in place while an instance is
// written into it. Nothing else holds it until it is complete, which is
// what resizing a bytes object requires. A large one is a mapping of its
// own in the usual C library, so growing or shrinking it is a remapping
// that copies no bytes.
class BytesBuffer final : public zelqa::GrowingBuffer {
 public:
  char* reserve(std::size_t capacity, std::size_t) override {
    if (!data_) {
      data_ = checked(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity)));
    } else {
      resize(capacity);
    }
    return PyBytes_AS_STRING(data_.get());
  }
  void finish(std::size_t size) override { resize(size); }

  PyObject* get() const { return data_.get(); }

 private:
  void resize(std::size_t size) {
    PyObject* p = data_.release();
    // On failure the object is freed, the pointer cleared and MemoryError set.
    if (_PyBytes_Resize(&p, static_cast<Py_ssize_t>(size)) != 0) fail();
    data_ = PyRef::steal(p);
  }

  PyRef data_;
};

// The record is encoded straight into the bytes object from_bytes reads,
// and freed part by part as it is written: no message is built, and the
// bytes exist once.
template <class Record>
PyRef encode_and_hand_over(ModuleState* state, ZelqaClass cls, Record record) {
  PyRef data;
  zelqa::encode_record(std::move(record), [&data](std::size_t size) {
    data = checked(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    return PyBytes_AS_STRING(data.get());
  });
  return from_bytes_object(state, cls, data.get());
}

// An instance's variables are written as they are measured, one at a time,
// into a bytes object that grows.
template <>
PyRef encode_and_hand_over(ModuleState* state, ZelqaClass cls, zelqa::Instance record) {
  BytesBuffer data;
  zelqa::encode_record(std::move(record), data);
  return from_bytes_object(state, cls, data.get());
}

}  // namespace

PyRef zelqa_from_bytes(ModuleState* state, ZelqaClass cls, std::string_view bytes) {
  PyRef data = checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  return from_bytes_object(state, cls, data.get());
}

PyRef instance_to_python(ModuleState* state, zelqa::Instance instance) {
  return encode_and_hand_over(state, ZelqaClass::Instance, std::move(instance));
}

PyRef function_to_python(ModuleState* state, zelqa::Function function) {
  return encode_and_hand_over(state, ZelqaClass::Function, std::move(function));
}

PyRef decision_variable_to_python(ModuleState* state, zelqa::DecisionVariable variable) {
  return encode_and_hand_over(state, ZelqaClass::DecisionVariable, std::move(variable));
}

PyRef constraint_to_python(ModuleState* state, zelqa::Constraint constraint) {
  return encode_and_hand_over(state, ZelqaClass::Constraint, std::move(constraint));
}

PyRef constraints_to_python_list(ModuleState* state, std::vector<zelqa::Constraint> constraints) {
  PyRef list = checked(PyList_New(static_cast<Py_ssize_t>(constraints.size())));
  Py_ssize_t i = 0;
  for (auto& c : constraints) {
    PyRef item = constraint_to_python(state, std::move(c));
    PyList_SET_ITEM(list.get(), i++, item.release());  // steals the reference
  }
  return list;
}

}  // namespace corvane::python
