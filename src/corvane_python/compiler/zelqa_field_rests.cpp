// Deferred fields of a repeated field's messages, decoded in place.
#include "corvane_python/compiler/zelqa_field_rests.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstring>

#include "corvane_python/compiler/zelqa_field_messages.h"

namespace corvane::python {

namespace {

// Merging adds to what the message already holds, where a parse would clear it first; so a second
// merge of the same bytes appends their repeated fields again. `size` is narrowed to int, so the
// caller must keep it within INT32_MAX. A stray end-group tag can stop the merge early without
// failing it, which the ConsumedEntireMessage check turns into false.
bool merge_into(google::protobuf::Message* message, const char* data, std::uint64_t size) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(data), static_cast<int>(size));
  return message->MergeFromCodedStream(&input) && input.ConsumedEntireMessage();
}

}  // namespace

PyObject* merge_rests(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 4 || !PyUnicode_Check(args[1]) || !PyBytes_CheckExact(args[2]) || !PyBytes_CheckExact(args[3])) {
    PyErr_SetString(PyExc_TypeError, "_zelqa_merge_rests(message, name: str, rests: bytes, ends: bytes)");
    return nullptr;
  }
  const google::protobuf::Message* held = message_behind(args[0]);
  if (held == nullptr) return nullptr;
  const char* name = PyUnicode_AsUTF8(args[1]);
  if (name == nullptr) return nullptr;
  const google::protobuf::FieldDescriptor* field = held->GetDescriptor()->FindFieldByName(name);
  // Reflection treats a field of the wrong kind as a fatal error, so the kind is checked here,
  // while it can still become a Python exception.
  if (field == nullptr || !field->is_repeated() || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
    PyErr_Format(PyExc_ValueError, "%s has no repeated message field %R", held->GetDescriptor()->full_name().c_str(),
                 args[1]);
    return nullptr;
  }
  // Python's protobuf hands out the message read-only only to keep its own
  // wrappers consistent; the message itself is the mutable one the Python
  // object owns, and the wrappers read it through reflection on every
  // access, so fields decoded here are what they see next.
  auto* message = const_cast<google::protobuf::Message*>(held);
  const google::protobuf::Reflection* reflection = message->GetReflection();
  const char* rests = PyBytes_AS_STRING(args[2]);
  const auto rests_size = static_cast<std::uint64_t>(PyBytes_GET_SIZE(args[2]));
  const Py_ssize_t ends_bytes = PyBytes_GET_SIZE(args[3]);
  const Py_ssize_t count = ends_bytes / static_cast<Py_ssize_t>(sizeof(std::uint64_t));
  // The division drops a partial offset: 20 bytes give a count of 2, which could match a field of
  // two messages, so the remainder is tested too. The equal count also keeps each index below
  // within the field.
  if (ends_bytes % static_cast<Py_ssize_t>(sizeof(std::uint64_t)) != 0 || count != reflection->FieldSize(*message, field)) {
    PyErr_Format(PyExc_ValueError, "%zd offsets for the %d messages of %R", count,
                 reflection->FieldSize(*message, field), args[1]);
    return nullptr;
  }
  std::uint64_t start = 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    std::uint64_t end = 0;
    std::memcpy(&end, PyBytes_AS_STRING(args[3]) + i * static_cast<Py_ssize_t>(sizeof end), sizeof end);
    // Testing the order first keeps `end - start` from wrapping around. With ends 5, 5, 12,
    // message 0 gets bytes 0 to 5, message 1 has an empty rest and is left untouched, and message
    // 2 gets bytes 5 to 12.
    if (end < start || end > rests_size || end - start > INT32_MAX) {
      PyErr_Format(PyExc_ValueError, "offset %zd out of order or past the rests", i);
      return nullptr;
    }
    if (end > start && !merge_into(reflection->MutableRepeatedMessage(message, field, static_cast<int>(i)),
                                   rests + start, end - start)) {
      PyErr_Format(PyExc_ValueError, "the rest of message %zd of %R does not decode", i, args[1]);
      return nullptr;
    }
    start = end;
  }
  Py_RETURN_NONE;
}

}  // namespace corvane::python
