// The serialisation entry points of the module and of corvane.Problem.
#include "corvane_python/model/problem_protobuf.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corvane_protobuf/deserialize.h"
#include "corvane_protobuf/serialize.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/protobuf_errors.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// Carries a Problem to and from protobuf bytes for Python, both as module functions and as methods
// of the class. Encoding takes the native problem out of a Python object and hands it to bytes_of,
// which serialises it and copies the result into a new bytes object. Decoding runs through
// problem_from_buffer, which views or copies the input, decodes it and wraps the result in a new
// Python object. The helpers report failure by throwing, so they must run inside guard, which the
// entries called by CPython set up.
PyRef bytes_of(const model::Problem& problem) {
  auto encoded = protobuf::serialize_problem(problem);
  if (!encoded.ok()) raise_encode_error(encoded.error());
  const std::string& bytes = encoded.value();
  return check(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// A bytes object (or subclass) is read in place while the caller holds its
// reference; a bytearray (or subclass) is copied, since Python code could
// resize it while the reader runs.
PyRef problem_from_buffer(PyObject* buf) {
  // Declared outside the lambda because the span returned for a bytearray points into it and is
  // read until deserialize_message returns.
  std::vector<std::uint8_t> copy;
  std::span<const std::uint8_t> bytes = extract_argument("buf", [&]() -> std::span<const std::uint8_t> {
    if (PyBytes_Check(buf)) {
      return {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(buf)), static_cast<std::size_t>(PyBytes_GET_SIZE(buf))};
    }
    if (PyByteArray_Check(buf)) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(buf));
      copy.assign(data, data + PyByteArray_GET_SIZE(buf));
      return {copy.data(), copy.size()};
    }
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be cast as 'bytes' or 'bytearray'", Py_TYPE(buf)->tp_name);
    // PythonErrorSet carries no message itself: the Python exception must already be set when it
    // is thrown.
    throw PythonErrorSet{};
  });
  auto problem = protobuf::deserialize_message(bytes);
  if (!problem.ok()) raise_decode_error(problem.error());
  return problem_object(std::move(problem).value(), ast::SrcSpan());
}

constexpr Signature<1> kToProtobuf{"to_protobuf", {required("problem")}};
constexpr Signature<1> kFromProtobuf{"from_protobuf", {required("buf")}};

PyObject* to_protobuf_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guard([&]() -> PyRef {
    BoundArgs<1> bound = kToProtobuf.bind(CallArgs{args, nargs, kwnames});
    BorrowHolder holder;
    // The reference return type is spelled out because a lambda with a deduced return type would
    // return a copy of the Problem. The holder is declared before the call so that it outlives the
    // reference, which bytes_of still reads.
    const model::Problem& problem =
        extract_argument("problem", [&]() -> const model::Problem& { return problem_ref(bound[0], holder); });
    return bytes_of(problem);
  });
}

// Ignores its first parameter, so the same entry serves the module function and the static method.
PyObject* from_protobuf_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guard([&]() -> PyRef {
    BoundArgs<1> bound = kFromProtobuf.bind(CallArgs{args, nargs, kwnames});
    return problem_from_buffer(bound[0]);
  });
}

PyObject* to_protobuf_method(PyObject* self, PyObject*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    return bytes_of(problem_ref(self, holder));
  });
}

PyObject* get_problem_schema(PyObject* self, PyObject*) {
  return guard([&]() -> PyRef {
    {
      BorrowHolder holder;
      (void)problem_ref(self, holder);
    }
    PyErr_SetString(PyExc_NotImplementedError, "not yet implemented: Problem.get_problem_schema");
    throw PythonErrorSet{};
  });
}

template <class F>
constexpr PyCFunction fast(F* f) {
  // The casts erase the real signature, so the compiler cannot check it against the table's flags.
  // METH_FASTCALL with METH_KEYWORDS makes CPython pass self, the argument array, the positional
  // count and the keyword names, which F must accept.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef to_protobuf_function{"to_protobuf", fast(&to_protobuf_entry), METH_FASTCALL | METH_KEYWORDS,
                                 kToProtobufFunctionDoc};
PyMethodDef from_protobuf_function{"from_protobuf", fast(&from_protobuf_entry), METH_FASTCALL | METH_KEYWORDS,
                                   kFromProtobufFunctionDoc};

// CPython reads the table up to the entry with a null name, so new methods go before it.
PyMethodDef methods[] = {
    {"to_protobuf", &to_protobuf_method, METH_NOARGS, kProblemToProtobufDoc},
    {"from_protobuf", fast(&from_protobuf_entry), METH_FASTCALL | METH_KEYWORDS | METH_STATIC, kProblemFromProtobufDoc},
    {"get_problem_schema", &get_problem_schema, METH_NOARGS, kProblemGetProblemSchemaDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};

}  // namespace

// The function object made from a definition keeps this pointer, hence the static storage.
PyMethodDef* to_protobuf_def() { return &to_protobuf_function; }
PyMethodDef* from_protobuf_def() { return &from_protobuf_function; }
MethodBlock& problem_protobuf_block() { return block; }

}  // namespace corvane::python
