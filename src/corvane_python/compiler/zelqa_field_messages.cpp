// The C++ message behind a Python protobuf message.
#include "corvane_python/compiler/zelqa_field_messages.h"

namespace corvane::python {

// The head of protobuf's C++ interface for Python extensions (the capsule
// "google.protobuf.pyext._message.proto_API"), declared here because the
// distribution installs no header for it: a virtual destructor, then the
// message pointer of a Python message. Nothing after it is used. External
// linkage, so that the compiler cannot assume that no class derives from it.
struct PyProtoApiHead {
  virtual ~PyProtoApiHead() = default;
  virtual const google::protobuf::Message* GetMessagePointer(PyObject* msg) const = 0;
};

namespace {

// The capsule's object is protobuf's own implementation class, which
// PyProtoApiHead only mirrors, so UndefinedBehaviorSanitizer's vptr check
// refuses the call: it is off for this one call.
__attribute__((no_sanitize("vptr"))) const google::protobuf::Message* message_pointer(const PyProtoApiHead* api,
                                                                                    PyObject* msg) {
  return api->GetMessagePointer(msg);
}

// Looked up once per process (under the interpreter lock); the capsule
// lives as long as protobuf's extension module, which is never unloaded. A
// failed import is not retried: the implementation does not change.
const PyProtoApiHead* proto_api() {
  static bool looked_up = false;
  static const PyProtoApiHead* api = nullptr;
  if (!looked_up) {
    api = static_cast<const PyProtoApiHead*>(PyCapsule_Import("google.protobuf.pyext._message.proto_API", 0));
    looked_up = true;
    if (api == nullptr) return nullptr;
  }
  if (api == nullptr) {
    PyErr_SetString(PyExc_TypeError, "protobuf's C++ implementation is not the one in use");
  }
  return api;
}

}  // namespace

const google::protobuf::Message* message_behind(PyObject* msg) {
  const PyProtoApiHead* api = proto_api();
  return api == nullptr ? nullptr : message_pointer(api, msg);
}

}  // namespace corvane::python
