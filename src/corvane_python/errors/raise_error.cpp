// Turning coded errors into pending Python exceptions.
#include "corvane_python/errors/raise_error.h"

#include <cctype>
#include <span>
#include <vector>

#include "corvane_model/frame_lines.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/terminal.h"
#include "corvane_python/errors/error_message.h"
#include "corvane_python/errors/exception_classes.h"
#include "corvane_python/errors/python_layer_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Converts coded errors into pending Python exceptions. The raisers take code, text and internal
// flag from an error, have the message laid out with or without a traceback, and hand it to
// raise_coded, which sets the exception through new_error_with_code and throws PythonErrorSet.
// raise_internal_error differs: it leaves the exception pending and returns normally. Everything
// here calls into Python and so needs the interpreter lock.
PyRef text_object(std::string_view text) {
  // Error texts quote user input and may hold any bytes; undecodable ones
  // are replaced rather than failing the raise.
  return check(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// The throw is right even if building the exception failed, because new_error_with_code leaves
// some exception pending in every case.
void raise_coded(ExceptionKind kind, const ErrorCode& code, std::string message) {
  new_error_with_code(kind, message, code);
  throw PythonErrorSet{};
}

// The two callables adapt the frame types of typing, model and compiler: one gives a frame's line
// text, the other its span. All frames are listed in the text, located or not.
template <class Frame, class TextOf, class SpanOf>
std::string traceback_of(const std::vector<Frame>& frames, const ErrorCode& code, std::string_view text,
                         bool internal, TextOf&& text_of, SpanOf&& span_of) {
  std::string lines = model::format_frames(std::span<const Frame>(frames), "\n", text_of, span_of);
  // Only the innermost located frame gets a snippet.
  std::vector<ast::SrcSpan> spans;
  // Frames without a real span are skipped. If the first is unlocated and the second located, the
  // second supplies the snippet; if none is located, `spans` stays empty and no snippet is shown.
  for (const Frame& f : frames) {
    ast::SrcSpan span = span_of(f);
    if (span.is_real()) {
      spans.push_back(span);
      break;
    }
  }
  return traceback_message(lines, spans, code, text, internal, terminal_features());
}

bool starts_with_internal_error_prefix(std::string_view what) {
  constexpr std::string_view prefix = "internal error: ";
  if (what.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // std::tolower is undefined for negative values, which bytes above 127 have where char is
    // signed, hence the cast.
    if (std::tolower(static_cast<unsigned char>(what[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// BuiltinTypeError is Python's own TypeError, whereas TypeError is the module's class of that
// name, which does not derive from it. The module's classes may be created by this call, so it can
// throw.
PyBorrowed exception_kind_class(ExceptionKind kind) {
  switch (kind) {
    case ExceptionKind::RuntimeError: return PyExc_RuntimeError;
    case ExceptionKind::ValueError: return PyExc_ValueError;
    case ExceptionKind::BuiltinTypeError: return PyExc_TypeError;
    case ExceptionKind::SyntaxError: return PyExc_SyntaxError;
    case ExceptionKind::StopIteration: return PyExc_StopIteration;
    case ExceptionKind::ModelingError: return exception_class(ExceptionClass::ModelingError);
    case ExceptionKind::TypeError: return exception_class(ExceptionClass::TypeError);
    case ExceptionKind::CompileError: return exception_class(ExceptionClass::CompileError);
    case ExceptionKind::ProtobufError: return exception_class(ExceptionClass::ProtobufError);
  }
  throw InternalError("unknown exception kind");
}

void new_error_with_code(ExceptionKind kind, std::string_view message, const ErrorCode& code) noexcept {
  // Taken out before any other Python call, since those must start with no exception set; it is
  // attached as context further down.
  PendingError earlier = PendingError::fetch();
  try {
    PyRef text = text_object(message);
    PyBorrowed cls = exception_kind_class(kind);
    PyRef instance = check(PyObject_CallOneArg(cls.get(), text.get()));
    PyRef code_text = text_object(code.text());
    PyRef url = text_object(doc_url(code));
    // The attributes are set before the exception becomes pending, so a failure here is reported
    // in its place. Built-in exception instances accept new attributes as well.
    check_status(PyObject_SetAttrString(instance.get(), "error_code", code_text.get()));
    check_status(PyObject_SetAttrString(instance.get(), "doc_url", url.get()));
    if (earlier) {
      PyRef earlier_value = earlier.value();
      // PyException_SetContext steals the reference, hence release().
      if (earlier_value) PyException_SetContext(instance.get(), earlier_value.release());
    }
    // Passing a finished instance with its own type makes Python use it as it is, which keeps the
    // attributes set above.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.get())), instance.get());
  } catch (const PythonErrorSet&) {
    // The failure to build the exception is what the caller sees.
  } catch (...) {
    // C++ exceptions, such as a failed allocation or an unknown kind, carry no Python error, so
    // MemoryError stands in for them. Letting them escape a noexcept function would end the
    // process.
    if (!PyErr_Occurred()) PyErr_NoMemory();
  }
  // Covers a PythonErrorSet that arrived with nothing pending, so callers can rely on an exception
  // being set.
  if (!PyErr_Occurred()) PyErr_NoMemory();
}

void raise_with_traceback(const typing::TypingError& error) {
  const typing::TypeError& e = error.error;
  std::string message = traceback_of(error.call_stack.frames, e.code(), e.message(), e.is_internal(),
                                     typing::frame_text, typing::frame_span);
  raise_coded(ExceptionKind::TypeError, e.code(), std::move(message));
}

void raise_with_traceback(const model::ModelErrorWithStack& error) {
  const model::ModelError& e = error.error;
  std::string message = traceback_of(error.call_stack.frames, e.code(), e.message(), e.is_internal(),
                                     model::model_frame_text, model::model_frame_span);
  raise_coded(e.exception_kind(), e.code(), std::move(message));
}

// With no frames and no spans, the empty arguments leave just the traceback header above the
// label.
void raise_with_traceback(const model::NamespaceError& error) {
  std::string message =
      traceback_message("", {}, error.code(), error.message(), error.is_internal(), terminal_features());
  raise_coded(error.exception_kind(), error.code(), std::move(message));
}

void raise_with_traceback(const compiler::CompileError& error) {
  const compiler::CompilerError& e = error.error;
  std::string message = traceback_of(error.call_stack.frames, e.code(), e.message(), e.is_internal(),
                                     compiler::compiler_frame_line_text, compiler::compiler_frame_span);
  raise_coded(e.exception_kind(), e.code(), std::move(message));
}

void raise_with_traceback(const compiler::DVarNamespaceError& error) {
  std::string message =
      traceback_message("", {}, error.code(), error.message(), error.is_internal(), terminal_features());
  raise_coded(error.exception_kind(), error.code(), std::move(message));
}

void raise_with_traceback(const compiler::ConstraintNamespaceError& error) {
  std::string message =
      traceback_message("", {}, error.code(), error.message(), error.is_internal(), terminal_features());
  raise_coded(error.exception_kind(), error.code(), std::move(message));
}

void raise_without_traceback(const model::ModelError& error) {
  raise_coded(error.exception_kind(), error.code(),
              hint_with_code(error.code(), error.message(), std::nullopt, error.is_internal(), terminal_features()));
}

void raise_without_traceback(const typing::ConversionError& error) {
  raise_coded(error.exception_kind(), error.code(),
              hint_with_code(error.code(), error.message(), std::nullopt, error.is_internal(), terminal_features()));
}

// The prefix goes first, then a single full stop: "Internal error: bad slot.." becomes "bad
// slot.". Only the local view is trimmed, and an empty text stays empty.
std::string fault_context(std::string_view what) {
  if (starts_with_internal_error_prefix(what)) what.remove_prefix(std::string_view("internal error: ").size());
  if (!what.empty() && what.back() == '.') what.remove_suffix(1);
  return std::string(what);
}

// Sets the exception but does not throw PythonErrorSet, so the caller has to return its own
// failure value.
void raise_internal_error(std::string_view what) noexcept {
  try {
    const PythonLayerErrorRow& row = python_layer_error_row(PythonLayerError::InternalError);
    const TemplateField context[] = {{"context", fault_context(what)}};
    std::string text = fill_template(row.template_, context);
    std::string message = hint_with_code(row.code(), text, std::nullopt, row.internal, terminal_features());
    new_error_with_code(row.kind, message, row.code());
  } catch (...) {
    if (!PyErr_Occurred()) PyErr_NoMemory();
  }
}

}  // namespace corvane::python
