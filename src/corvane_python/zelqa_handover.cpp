// zelqa.v1 hand-over: encode, wrap in bytes, call from_bytes.
#include "corvane_python/zelqa_handover.h"

#include <google/protobuf/arena.h>

#include "zelqa/encode.h"

namespace corvane::python {

namespace {

// These strings are the attribute names that import_class looks up in `zelqa.v1`, so they must
// match the spelling of the Python classes exactly.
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

// Each class needs a slot of its own: with a shared slot, a class cached for one kind could be
// handed out for another.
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

// Takes ownership of `p`, so pass it only calls that return a new reference. A borrowed one would
// be released once too often.
PyRef checked(PyObject* p) {
  if (p == nullptr) fail();
  return PyRef::steal(p);
}

PyRef import_class(ZelqaClass cls) {
  PyRef module = checked(PyImport_ImportModule("zelqa.v1"));
  return checked(PyObject_GetAttrString(module.get(), class_name(cls)));
}

// Without a module state there is nowhere to cache, and the class is looked up on each call. With
// one, the slot keeps its own reference and the caller gets an additional one.
PyRef zelqa_class(ModuleState* state, ZelqaClass cls) {
  if (state == nullptr) return import_class(cls);
  return PyRef::new_ref(state->get_or_create(cache_slot(cls), [cls] { return import_class(cls); }));
}

// The message is built on an arena: a large instance has millions of term
// messages, and the arena makes their allocation and release nearly free.
template <class Message, class Record>
PyRef encode_and_hand_over(ModuleState* state, ZelqaClass cls, Record&& record) {
  google::protobuf::ArenaOptions options;
  // Caps the growth of the arena's blocks at 1 << 20 = 1,048,576 bytes.
  options.max_block_size = 1 << 20;
  google::protobuf::Arena arena(options);
  // The arena owns the message, so it is never deleted by hand and must not be used after this
  // function returns. The encoded bytes live in a separate string.
  auto* message = google::protobuf::Arena::CreateMessage<Message>(&arena);
  std::move(record).to_message(message);
  std::string bytes = zelqa::encode_to_vec(*message);
  return zelqa_from_bytes(state, cls, bytes);
}

}  // namespace

// PyBytes_FromStringAndSize copies the bytes, so the view has to stay valid only during this call.
// The explicit length keeps zero bytes inside the encoding intact. A failure at any step,
// including an exception raised by `from_bytes`, leaves as PythonErrorSet with the Python
// exception set.
PyRef zelqa_from_bytes(ModuleState* state, ZelqaClass cls, std::string_view bytes) {
  PyRef data = checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  PyRef klass = zelqa_class(state, cls);
  PyRef from_bytes = checked(PyObject_GetAttrString(klass.get(), "from_bytes"));
  return checked(PyObject_CallOneArg(from_bytes.get(), data.get()));
}

PyRef instance_to_python(ModuleState* state, zelqa::Instance instance) {
  return encode_and_hand_over<zelqa::v1::Instance>(state, ZelqaClass::Instance, std::move(instance));
}

PyRef function_to_python(ModuleState* state, zelqa::Function function) {
  return encode_and_hand_over<zelqa::v1::Function>(state, ZelqaClass::Function, std::move(function));
}

PyRef decision_variable_to_python(ModuleState* state, zelqa::DecisionVariable variable) {
  return encode_and_hand_over<zelqa::v1::DecisionVariable>(state, ZelqaClass::DecisionVariable, std::move(variable));
}

PyRef constraint_to_python(ModuleState* state, zelqa::Constraint constraint) {
  return encode_and_hand_over<zelqa::v1::Constraint>(state, ZelqaClass::Constraint, std::move(constraint));
}

PyRef constraints_to_python_list(ModuleState* state, std::vector<zelqa::Constraint> constraints) {
  // A list made with a size starts with null slots, so it must not reach Python code before the
  // loop has filled them all. If a conversion throws midway, `list` releases the partly filled
  // list, which CPython can free with slots still null. An empty vector gives an empty list.
  PyRef list = checked(PyList_New(static_cast<Py_ssize_t>(constraints.size())));
  Py_ssize_t i = 0;
  for (auto& c : constraints) {
    PyRef item = constraint_to_python(state, std::move(c));
    PyList_SET_ITEM(list.get(), i++, item.release());  // steals the reference
  }
  return list;
}

}  // namespace corvane::python
