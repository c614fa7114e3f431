// Building exception texts: labels, snippets, tracebacks, hint lines.
#include "corvane_python/errors/error_message.h"

#include "corvane_ast/snippet_lines.h"
#include "corvane_model/frame_lines.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "support/error_addresses.h"

namespace corvane::python {
namespace {

// Assembles message texts from shared pieces: a label, an optional source snippet, an optional
// report paragraph and a closing hint. Two layouts use them, hint_with_code for errors without a
// call stack and traceback_message for those with one. Terminal features are passed in and only
// change the escape sequences and how links are written. Reading source lines calls into Python,
// while the version override is state shared by the whole process.
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kNoCodeInfo = "<No Code Info Available>";
constexpr std::string_view kHintPrefix = "Hint: You can read the description and possible fix at ";
constexpr std::string_view kOldPythonNote = "(more precise source location is available with Python 3.11 and later)";

std::optional<PythonVersion> version_override;

// Wraps the text in the OSC 8 terminal sequence. The second "]8;;", with no address, ends the
// link; without it the terminal would go on linking whatever is printed next.
std::string hyperlink(std::string_view address, std::string_view text) {
  std::string out;
  out += kEsc;
  out += "]8;;";
  out += address;
  out += kEsc;
  out += "\\";
  out += text;
  out += kEsc;
  out += "]8;;";
  out += kEsc;
  out += "\\";
  return out;
}

// The concatenated lines first..last of `filename` through linecache, or
// nothing when any step fails (its Python error is discarded).
std::optional<std::string> read_lines(std::string_view filename, std::uint64_t first, std::uint64_t last) {
  // An exception may already be pending when a message is built. It is set aside here because the
  // calls below must not run with one set, and it is put back at the end.
  PendingError earlier = PendingError::fetch();
  std::optional<std::string> text;
  // The lambda lets every failing step return early and still reach the shared cleanup after it.
  [&] {
    PyRef linecache = PyRef::steal(PyImport_ImportModule("linecache"));
    if (!linecache) return;
    PyRef getline = PyRef::steal(PyObject_GetAttrString(linecache.get(), "getline"));
    if (!getline) return;
    // File names may hold bytes that are not UTF-8; surrogateescape maps them to lone surrogates,
    // the way Python itself represents such paths.
    PyRef name = PyRef::steal(
        PyUnicode_DecodeUTF8(filename.data(), static_cast<Py_ssize_t>(filename.size()), "surrogateescape"));
    if (!name) return;
    std::string out;
    for (std::uint64_t n = first; n <= last; ++n) {
      PyRef number = PyRef::steal(PyLong_FromUnsignedLongLong(n));
      if (!number) return;
      PyRef line = PyRef::steal(PyObject_CallFunctionObjArgs(getline.get(), name.get(), number.get(), nullptr));
      if (!line || !PyUnicode_Check(line.get())) return;
      Py_ssize_t size = 0;
      // The buffer belongs to the line object, so it is copied into `out` before that object is
      // released at the end of the iteration.
      const char* data = PyUnicode_AsUTF8AndSize(line.get(), &size);
      if (data == nullptr) return;
      out.append(data, static_cast<std::size_t>(size));
      if (n == last) break;  // never wraps at the largest line number
    }
    // Assigned only after the whole range was read, so a failure halfway gives nothing rather than
    // a partial snippet.
    text = std::move(out);
  }();
  // Errors of the steps above are dropped first, so that only the earlier exception, if there was
  // one, is pending on return.
  PyErr_Clear();
  if (earlier) earlier.restore();
  return text;
}

}  // namespace

std::string error_label(const ErrorCode& code, TerminalFeatures features) {
  std::string tag = "[" + code.text() + "]";
  // The link goes around the bracketed tag alone, and the colour added below encloses both "error"
  // and the linked tag.
  if (features.hyperlinks) tag = hyperlink(doc_url(code), tag);
  if (!features.colour) return "error" + tag;
  std::string out;
  out += kEsc;
  out += "[1;31m";
  out += "error";
  out += tag;
  out += kEsc;
  out += "[0m";
  return out;
}

std::string defect_report_paragraph(TerminalFeatures features) {
  std::string link = features.hyperlinks ? hyperlink(kCommunityChatUrl, "community Discord")
                                         : "community Discord (" + std::string(kCommunityChatUrl) + ")";
  return "This is a bug in Corvane - please report it to the developers in " + link + " with the full error output.";
}

std::string hint_line(const ErrorCode& code) { return std::string(kHintPrefix) + doc_url(code); }

std::string render_source_snippet(const ast::RealSrcSpan& span) {
  std::optional<std::string> text = read_lines(span.filename.str(), span.start.line, span.end.line);
  // The view points into `text`, which therefore has to stay alive until the snippet is formatted.
  std::string_view lines = text ? std::string_view(*text) : kNoCodeInfo;
  return ast::format_snippet_lines(lines, span.start, span.end, ast::decimal_digits(span.end.line), "\n");
}

// Each optional part opens with its own newline, which leaves one blank line before it. With
// neither part the result is "error[E-TE0603] text", a blank line and the hint, with no newline at
// the end.
std::string hint_with_code(const ErrorCode& code, std::string_view text, const std::optional<std::string>& snippet,
                           bool internal, TerminalFeatures features) {
  std::string out = error_label(code, features);
  out += ' ';
  out += text;
  out += '\n';
  if (snippet) {
    out += '\n';
    out += *snippet;
    out += '\n';
  }
  if (internal) {
    out += '\n';
    out += defect_report_paragraph(features);
    out += '\n';
  }
  out += '\n';
  out += hint_line(code);
  return out;
}

// Without an override this is the version of the Python headers the module was compiled with.
PythonVersion running_python_version() {
  if (version_override) return *version_override;
  return {PY_MAJOR_VERSION, PY_MINOR_VERSION};
}

// Passing nullopt removes the override again. The value is a plain global without locking.
void set_python_version_override(std::optional<PythonVersion> version) { version_override = version; }

std::string traceback_message(std::string_view frame_lines, const std::vector<ast::SrcSpan>& spans,
                              const ErrorCode& code, std::string_view text, bool internal,
                              TerminalFeatures features) {
  std::string out = "Traceback (most recent last):\n";
  out += frame_lines;
  out += "\n\n";
  // Only the first span is looked at. If it is not real, both the snippet and the version note are
  // left out even when later spans are real, so callers put the located span first.
  if (!spans.empty() && spans.front().is_real()) {
    // One snippet, for the innermost located frame.
    out += model::src_span_text(spans.front());
    out += ":\n\n";
    out += render_source_snippet(spans.front().get());
    out += "\n\n";
    PythonVersion version = running_python_version();
    // The note goes with a snippet only: 3.10 gets it, 3.11 and 4.0 do not.
    if (version.major == 3 && version.minor < 11) {
      out += kOldPythonNote;
      out += "\n\n\n";
    }
  }
  out += error_label(code, features);
  out += ' ';
  out += text;
  out += "\n\n";
  if (internal) {
    out += defect_report_paragraph(features);
    out += "\n\n";
  }
  out += hint_line(code);
  return out;
}

}  // namespace corvane::python
