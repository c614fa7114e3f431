// Top-level field runs of a protobuf encoding.
#include "corvane_python/compiler/zelqa_field_runs.h"

#include <Python.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/compiler/zelqa_field_rests.h"

namespace corvane::python {

namespace {

constexpr std::uint64_t kMaxFieldNumber = (std::uint64_t{1} << 29) - 1;

// Reads a varint at `p`, moving past it; false when it runs past `end` or
// beyond ten bytes. Inlined, as is skip_value, into the walks over every
// field of a repeated field's entries, where a call per field cost more
// than the read.
[[gnu::always_inline]] inline bool read_varint(const unsigned char*& p, const unsigned char* end,
                                               std::uint64_t& value) {
  // Tags and most lengths take one byte.
  if (p < end && *p < 0x80u) {
    value = *p++;
    return true;
  }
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
[[gnu::always_inline]] inline bool skip_value(const unsigned char*& p, const unsigned char* end,
                                              std::uint64_t wire_type) {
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

void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80u) {
    out.push_back(static_cast<char>((value & 0x7fu) | 0x80u));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Where the fields of one message's encoding [p, end) go: those whose number
// is set in `keep` to `head_fields` (cleared first), the others, in the
// order they occur, to `rest`; consecutive fields bound for the same side
// are copied as one. False when a field is malformed.
bool split_fields(const unsigned char* p, const unsigned char* end, std::uint64_t keep, std::string& head_fields,
                  std::string& rest) {
  head_fields.clear();
  const unsigned char* segment = p;
  bool segment_kept = true;
  while (p < end) {
    const unsigned char* entry = p;
    std::uint64_t tag = 0;
    if (!read_varint(p, end, tag) || (tag >> 3) == 0 || (tag >> 3) > kMaxFieldNumber || !skip_value(p, end, tag & 7)) {
      return false;
    }
    std::uint64_t number = tag >> 3;
    const bool kept = number < 64 && ((keep >> number) & 1u) != 0;
    if (kept != segment_kept) {
      (segment_kept ? head_fields : rest).append(reinterpret_cast<const char*>(segment),
                                                  static_cast<std::size_t>(entry - segment));
      segment = entry;
      segment_kept = kept;
    }
  }
  (segment_kept ? head_fields : rest).append(reinterpret_cast<const char*>(segment),
                                              static_cast<std::size_t>(end - segment));
  return true;
}

// A run's offsets, checked against the encoding's size; false with an
// exception set.
bool run_bounds(PyObject* run, Py_ssize_t size, Py_ssize_t& start, Py_ssize_t& end) {
  if (!PyArg_ParseTuple(run, "nn:run", &start, &end)) return false;
  if (start < 0 || start > end || end > size) {
    PyErr_SetString(PyExc_ValueError, "run outside the encoding");
    return false;
  }
  return true;
}

PyObject* split_messages(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 3 || !PyBytes_CheckExact(args[0]) || !PyList_Check(args[1]) || !PyTuple_Check(args[2])) {
    PyErr_SetString(PyExc_TypeError, "_zelqa_split_messages(data: bytes, runs: list, keep: tuple)");
    return nullptr;
  }
  std::uint64_t keep = 0;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(args[2]); ++i) {
    long number = PyLong_AsLong(PyTuple_GET_ITEM(args[2], i));
    if (number == -1 && PyErr_Occurred()) return nullptr;
    if (number < 1 || number > 63) {
      PyErr_SetString(PyExc_ValueError, "a kept field number must be in [1, 63]");
      return nullptr;
    }
    keep |= std::uint64_t{1} << number;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(args[0]));
  const Py_ssize_t size = PyBytes_GET_SIZE(args[0]);
  std::string heads;
  std::string rests;
  std::string head_fields;
  std::vector<std::uint64_t> ends;
  // Each side gets at most the runs' bytes: room made once, not by doubling.
  Py_ssize_t run_bytes = 0;
  for (Py_ssize_t r = 0; r < PyList_GET_SIZE(args[1]); ++r) {
    Py_ssize_t start = 0, stop = 0;
    if (!run_bounds(PyList_GET_ITEM(args[1], r), size, start, stop)) return nullptr;
    run_bytes += stop - start;
  }
  heads.reserve(static_cast<std::size_t>(run_bytes));
  rests.reserve(static_cast<std::size_t>(run_bytes));
  for (Py_ssize_t r = 0; r < PyList_GET_SIZE(args[1]); ++r) {
    Py_ssize_t start = 0, stop = 0;
    if (!run_bounds(PyList_GET_ITEM(args[1], r), size, start, stop)) return nullptr;
    const unsigned char* p = base + start;
    const unsigned char* end = base + stop;
    while (p < end) {
      const unsigned char* entry = p;
      std::uint64_t tag = 0, length = 0;
      // Only length-delimited entries are split; anything else is left to
      // the caller's whole decode, which also gives protobuf's own error.
      if (!read_varint(p, end, tag) || (tag & 7) != 2 || !read_varint(p, end, length) ||
          length > static_cast<std::uint64_t>(end - p)) {
        Py_RETURN_NONE;
      }
      const unsigned char* tag_end = entry;
      while ((*tag_end & 0x80u) != 0) ++tag_end;
      const unsigned char* value_end = p + length;
      if (!split_fields(p, value_end, keep, head_fields, rests)) Py_RETURN_NONE;
      heads.append(reinterpret_cast<const char*>(entry), static_cast<std::size_t>(tag_end + 1 - entry));
      put_varint(heads, head_fields.size());
      heads += head_fields;
      ends.push_back(rests.size());
      p = value_end;
    }
  }
  return Py_BuildValue("(y#y#y#)", heads.data(), static_cast<Py_ssize_t>(heads.size()), rests.data(),
                       static_cast<Py_ssize_t>(rests.size()), reinterpret_cast<const char*>(ends.data()),
                       static_cast<Py_ssize_t>(ends.size() * sizeof(std::uint64_t)));
}

PyMethodDef methods[] = {
    {"_zelqa_field_runs", &field_runs, METH_O,
     "_zelqa_field_runs(data, /)\n--\n\nThe runs of each top-level field of a protobuf encoding (see zelqa.v1)."},
    {"_zelqa_split_messages", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&split_messages)),
     METH_FASTCALL,
     "_zelqa_split_messages(data, runs, keep, /)\n--\n\n"
     "The entries of a repeated message field split into the kept fields and the rest (see zelqa.v1)."},
    {"_zelqa_merge_rests", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&merge_rests)),
     METH_FASTCALL,
     "_zelqa_merge_rests(message, name, rests, ends, /)\n--\n\n"
     "Decodes each message's rest into the repeated field `name` of `message` (see zelqa.v1)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void add_zelqa_field_runs(PyObject* module) {
  if (PyModule_AddFunctions(module, methods) < 0) throw PythonErrorSet{};
}

}  // namespace corvane::python
