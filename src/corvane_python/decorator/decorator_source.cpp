// Reading and parsing the source of a decorated function.
#include "corvane_python/decorator/decorator_source.h"

#include <cstdint>
#include <limits>
#include <string>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/decorator/py_ast_builders.h"
#include "corvane_python/errors/python_layer_error.h"

namespace corvane::python {
namespace {

PyRef call_inspect(PyObject* inspect, const char* function, PyObject* argument) {
  PyRef f = attribute_of(inspect, function);
  return check(PyObject_CallOneArg(f.get(), argument));
}

// Position fields of a SyntaxError may be None or missing, so a failure here is cleared and read
// as 0; an exception left pending would mix with the one being built.
long optional_long(PyObject* exception, const char* name) {
  PyRef value = PyRef::steal(PyObject_GetAttrString(exception, name));
  if (!value || !PyLong_Check(value.get())) {
    PyErr_Clear();
    return 0;
  }
  long result = PyLong_AsLong(value.get());
  if (result == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return 0;
  }
  return result;
}

// Prefers the bare `msg`, because str() of a SyntaxError can also append file and line.
std::string exception_message(PyObject* exception) {
  PyRef msg = PyRef::steal(PyObject_GetAttrString(exception, "msg"));
  if (!msg) PyErr_Clear();
  PyRef text = msg && PyUnicode_Check(msg.get()) ? msg : PyRef::steal(PyObject_Str(exception));
  if (!text) throw PythonErrorSet{};
  return extract_string(text.get());
}

// Adds the offset to every line of the tree (`ast.increment_lineno`, which
// walks iteratively).
void shift_lines(PyObject* tree, long offset) {
  if (offset == 0) return;
  PyRef ast = check(PyImport_ImportModule("ast"));
  PyRef increment = attribute_of(ast.get(), "increment_lineno");
  PyRef n = check(PyLong_FromLong(offset));
  check(PyObject_CallFunctionObjArgs(increment.get(), tree, n.get(), nullptr));
}

}  // namespace

std::string parse_failure_text(const std::string& text, const std::string& message, long line, long offset) {
  std::size_t at = 0;
  for (long l = 1; l < line && at < text.size(); ++l) {
    std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  // The first offset - 1 characters of the line, as UTF-8 bytes: a
  // character starts at every byte that is not a continuation byte.
  for (long chars = 0; chars < offset - 1 && at < text.size() && text[at] != '\n'; ++chars) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return message + " at byte offset " + std::to_string(at);
}

DecoratedSource read_decorated_source(PyObject* inspect, PyObject* function, const std::string& name) {
  DecoratedSource source;
  source.file = call_inspect(inspect, "getsourcefile", function);
  if (source.file.get() == Py_None) {
    PyErr_SetString(PyExc_OSError, "could not get source code");
    throw PythonErrorSet{};
  }
  if (!PyUnicode_Check(source.file.get())) {
    PyErr_Format(PyExc_TypeError, "inspect.getsourcefile gave '%.200s', not a str", Py_TYPE(source.file.get())->tp_name);
    throw PythonErrorSet{};
  }
  PyRef text = call_inspect(inspect, "getsource", function);
  source.file_text = extract_string(text.get());
  if (source.file_text.find('\0') != std::string::npos) {
    // The parser reads a C string; what follows a null byte would be lost.
    PyErr_SetString(PyExc_SyntaxError, "source code string cannot contain null bytes");
    throw PythonErrorSet{};
  }
  PyRef code = attribute_of(function, "__code__");
  PyRef first = attribute_of(code.get(), "co_firstlineno");
  const unsigned long first_line = PyLong_AsUnsignedLong(first.get());
  // A negative or non-integer value leaves an exception pending, which must be caught before the
  // range test reads the error result.
  if (PyErr_Occurred()) throw PythonErrorSet{};
  if (first_line > std::numeric_limits<std::uint32_t>::max()) {
    PyErr_SetString(PyExc_OverflowError, "co_firstlineno does not fit in 32 bits");
    throw PythonErrorSet{};
  }
  source.first_line = static_cast<long>(first_line);

  PyCompilerFlags flags{};
  // PyCF_ONLY_AST stops after parsing and returns `ast` objects; cf_feature_version is consulted
  // only with that flag.
  flags.cf_flags = PyCF_ONLY_AST;
  flags.cf_feature_version = PY_MINOR_VERSION;
  source.tree = PyRef::steal(
      Py_CompileStringObject(source.file_text.c_str(), source.file.get(), Py_file_input, &flags, -1));
  if (!source.tree) {
    if (!PyErr_ExceptionMatches(PyExc_SyntaxError)) throw PythonErrorSet{};
    // Fetching takes the error out of the pending state, so its attributes can be read and the
    // coded error raised in its place.
    PendingError pending = PendingError::fetch();
    PyRef error = pending.value();
    const std::string text_of_error =
        parse_failure_text(source.file_text, exception_message(error.get()), optional_long(error.get(), "lineno"),
                           optional_long(error.get(), "offset"));
    const TemplateField fields[] = {{"name", name}, {"error", text_of_error}};
    raise_python_layer_error(PythonLayerError::CannotParseDecoratedFunction, fields);
  }
  shift_lines(source.tree.get(), source.first_line - 1);
  return source;
}

}  // namespace corvane::python
