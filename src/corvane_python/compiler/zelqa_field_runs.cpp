// Top-level field runs of a protobuf encoding.
#include "corvane_python/compiler/zelqa_field_runs.h"

#include <Python.h>

#include <cstdint>

#include "corvane_python/binding/python_error.h"

namespace corvane::python {

namespace {

constexpr std::uint64_t kMaxFieldNumber = (std::uint64_t{1} << 29) - 1;

// Reads a varint at `p`, moving past it; false when it runs past `end` or
// beyond ten bytes.
bool read_varint(const unsigned char*& p, const unsigned char* end, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 70 && p < end; shift += 7) {
    unsigned char byte = *p++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80u) == 0) return true;
  }
  return false;
}

// Moves `p` past the value of a field of wire type `wire_type`; false when it
// is malformed or runs past `end`.
bool skip_value(const unsigned char*& p, const unsigned char* end, std::uint64_t wire_type) {
  std::uint64_t length = 0;
  switch (wire_type) {
    case 0:
      return read_varint(p, end, length);
    case 1:
      length = 8;
      break;
    case 2:
      if (!read_varint(p, end, length)) return false;
      break;
    case 5:
      length = 4;
      break;
    default:  // groups (3, 4) and the reserved 6 and 7
      return false;
  }
  if (length > static_cast<std::uint64_t>(end - p)) return false;
  p += length;
  return true;
}

// Appends the run [start, end) to runs[number]; false with an exception set.
bool add_run(PyObject* runs, std::uint64_t number, Py_ssize_t start, Py_ssize_t end) {
  PyObject* key = PyLong_FromUnsignedLongLong(number);
  if (key == nullptr) return false;
  PyObject* list = PyDict_GetItemWithError(runs, key);  // borrowed
  bool ok = false;
  if (list == nullptr && !PyErr_Occurred()) {
    PyObject* fresh = PyList_New(0);
    if (fresh != nullptr && PyDict_SetItem(runs, key, fresh) == 0) list = fresh;
    Py_XDECREF(fresh);  // the dict holds it
  }
  if (list != nullptr) {
    PyObject* run = Py_BuildValue("(nn)", start, end);
    ok = run != nullptr && PyList_Append(list, run) == 0;
    Py_XDECREF(run);
  }
  Py_DECREF(key);
  return ok;
}

PyObject* field_runs(PyObject*, PyObject* data) {
  if (!PyBytes_CheckExact(data)) {
    PyErr_Format(PyExc_TypeError, "expected bytes, not %s", Py_TYPE(data)->tp_name);
    return nullptr;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(data));
  const unsigned char* end = base + PyBytes_GET_SIZE(data);
  PyObject* runs = PyDict_New();
  if (runs == nullptr) return nullptr;
  std::uint64_t run_number = 0;
  Py_ssize_t run_start = 0;
  const unsigned char* p = base;
  while (p < end) {
    const unsigned char* entry = p;
    std::uint64_t tag = 0;
    if (!read_varint(p, end, tag) || (tag >> 3) == 0 || (tag >> 3) > kMaxFieldNumber || !skip_value(p, end, tag & 7)) {
      Py_DECREF(runs);
      Py_RETURN_NONE;
    }
    std::uint64_t number = tag >> 3;
    if (number == run_number) continue;  // the run goes on
    if (run_number != 0 && !add_run(runs, run_number, run_start, entry - base)) {
      Py_DECREF(runs);
      return nullptr;
    }
    run_number = number;
    run_start = entry - base;
  }
  if (run_number != 0 && !add_run(runs, run_number, run_start, end - base)) {
    Py_DECREF(runs);
    return nullptr;
  }
  return runs;
}

PyMethodDef methods[] = {
    {"_zelqa_field_runs", &field_runs, METH_O,
     "_zelqa_field_runs(data, /)\n--\n\nThe runs of each top-level field of a protobuf encoding (see zelqa.v1)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void add_zelqa_field_runs(PyObject* module) {
  if (PyModule_AddFunctions(module, methods) < 0) throw PythonErrorSet{};
}

}  // namespace corvane::python
