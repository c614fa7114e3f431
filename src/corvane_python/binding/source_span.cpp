// Capture of the Python caller's source location.
#include "corvane_python/binding/source_span.h"

#include <Python.h>
#include <frameobject.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

std::string utf8_or_throw(PyObject* text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

// The frame records of one `inspect.stack()` call, innermost first.
std::vector<PyRef> inspect_stack() {
  PyRef inspect = check(PyImport_ImportModule("inspect"));
  PyRef stack = check(PyObject_CallMethod(inspect.get(), "stack", nullptr));
  if (PyUnicode_Check(stack.get())) {
    PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
    throw PythonErrorSet{};
  }
  PyRef seq = check(PySequence_Fast(stack.get(), "'inspect.stack()' result is not a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
  std::vector<PyRef> records;
  records.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) records.push_back(PyRef::new_ref(PySequence_Fast_GET_ITEM(seq.get(), i)));
  return records;
}

// An attribute read as an unsigned 64-bit integer; None, a negative value
// or a non-integer fails with the Python error set.
std::uint64_t attr_u64(PyObject* object, const char* name) {
  PyRef value = check(PyObject_GetAttrString(object, name));
  unsigned long long n = PyLong_AsUnsignedLongLong(value.get());
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return n;
}

ast::SrcSpan inspect_span_or_throw() {
  std::vector<PyRef> records = inspect_stack();
  if (records.empty()) return ast::SrcSpan::none();
  std::string filename = source_file_of_caller();
  PyObject* frame = records.front().get();
  PyRef positions = PyRef::steal(PyObject_GetAttrString(frame, "positions"));
  if (!positions) {
    // Python before 3.11 has no positions; this module runs on 3.11 only.
    PyErr_Clear();
    return ast::SrcSpan::none();
  }
  ast::SrcLoc start{attr_u64(positions.get(), "lineno"), attr_u64(positions.get(), "col_offset")};
  ast::SrcLoc end{attr_u64(positions.get(), "end_lineno"), attr_u64(positions.get(), "end_col_offset")};
  return ast::SrcSpan::real(filename, start, end);
}

// The span of one instruction, read from the code object's position table.
ast::SrcSpan span_of_instruction(PyCodeObject* code, int offset) noexcept {
  int start_line = -1, start_col = -1, end_line = -1, end_col = -1;
  if (!PyCode_Addr2Location(code, offset, &start_line, &start_col, &end_line, &end_col)) {
    return ast::SrcSpan::none();
  }
  if (start_line < 0 || start_col < 0 || end_line < 0 || end_col < 0) return ast::SrcSpan::none();
  Py_ssize_t size = 0;
  const char* name = PyUnicode_AsUTF8AndSize(code->co_filename, &size);
  if (name == nullptr) {
    PyErr_Clear();
    return ast::SrcSpan::none();
  }
  try {
    return ast::SrcSpan::real(std::string_view(name, static_cast<std::size_t>(size)),
                              ast::SrcLoc{static_cast<std::uint64_t>(start_line), static_cast<std::uint64_t>(start_col)},
                              ast::SrcLoc{static_cast<std::uint64_t>(end_line), static_cast<std::uint64_t>(end_col)});
  } catch (...) {
    return ast::SrcSpan::none();
  }
}

// The spans of recently seen instructions. A Python loop that builds an
// expression calls in from a few instructions millions of times, and the
// position table is scanned from its start on every lookup, so a line far
// down a long function cost more than the rest of the call.
//
// An entry holds a reference to its code object: a borrowed pointer could
// match a new code object allocated where a freed one was. The slot
// depends on the instruction offset alone, so fresh code objects running
// the same instruction (a test that compiles and execs its source again
// and again) replace each other instead of each keeping a slot, and so a
// code object, alive. The file name is compared (and held) too: importing
// from a cached module rewrites co_filename in place. Plain pointers, never
// released at exit, because the interpreter may be gone by then; the
// interpreter lock guards the table.
struct SpanCacheEntry {
  PyObject* code = nullptr;      // owned
  PyObject* filename = nullptr;  // owned
  int offset = -1;
  ast::SrcSpan span;
};

constexpr std::size_t kSpanCacheSlots = 64;
SpanCacheEntry span_cache[kSpanCacheSlots];

ast::SrcSpan cached_span_of_instruction(PyCodeObject* code, int offset) noexcept {
  // Instructions are two bytes long, so the offset's lowest bit is always 0.
  SpanCacheEntry& entry = span_cache[(static_cast<unsigned>(offset) >> 1) % kSpanCacheSlots];
  auto* code_object = reinterpret_cast<PyObject*>(code);
  if (entry.code == code_object && entry.offset == offset && entry.filename == code->co_filename) return entry.span;
  const ast::SrcSpan span = span_of_instruction(code, offset);
  // A position Python does not know is rare, and a failure to read the
  // file name may not happen again: neither is kept.
  if (span.is_none()) return span;
  PyObject* replaced_code = entry.code;
  PyObject* replaced_filename = entry.filename;
  Py_INCREF(code_object);
  Py_INCREF(code->co_filename);
  entry = SpanCacheEntry{code_object, code->co_filename, offset, span};
  // Last, since freeing a code object may run weak-reference callbacks
  // that come back here.
  Py_XDECREF(replaced_code);
  Py_XDECREF(replaced_filename);
  return span;
}

}  // namespace

ast::SrcSpan current_source_span() noexcept {
  PyFrameObject* frame = PyEval_GetFrame();  // borrowed
  if (frame == nullptr) return ast::SrcSpan::none();
  PyRef code_ref = PyRef::steal(reinterpret_cast<PyObject*>(PyFrame_GetCode(frame)));
  return cached_span_of_instruction(reinterpret_cast<PyCodeObject*>(code_ref.get()), PyFrame_GetLasti(frame));
}

std::vector<ast::Located<PyRef>> locate_each(std::vector<PyRef> objects) {
  std::vector<ast::Located<PyRef>> located;
  located.reserve(objects.size());
  for (PyRef& object : objects) located.emplace_back(std::move(object), current_source_span());
  return located;
}

ast::SrcSpan inspect_source_span() noexcept {
  try {
    return inspect_span_or_throw();
  } catch (...) {
    // Every failure, a Python one or an empty stack, means no span.
    if (PyErr_Occurred()) PyErr_Clear();
    return ast::SrcSpan::none();
  }
}

std::string source_file_of_caller() {
  std::vector<PyRef> records = inspect_stack();
  if (records.empty()) throw InternalError("the Python call stack is empty while resolving a source location");
  PyRef filename = check(PyObject_GetAttrString(records.front().get(), "filename"));
  if (!PyUnicode_Check(filename.get())) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PyString'", Py_TYPE(filename.get())->tp_name);
    throw PythonErrorSet{};
  }
  return utf8_or_throw(filename.get());
}

ast::UserExpr caller_span_or_none(ast::UserExpr value) {
  ast::LExpr e = std::move(value).take();
  e.src_span = current_source_span();
  return ast::UserExpr(std::move(e));
}

}  // namespace corvane::python
