// The text of every exception the module raises: the label line, the
// source trace of errors that travelled with a call stack, the request to
// report internal errors, and the closing hint line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_ast/src_span.h"
#include "corvane_python/binding/terminal.h"
#include "support/error_code.h"

namespace corvane::python {

// "error[E-TE0603]", with the tag hyperlinked to the code's page and the
// whole label in bold red as the terminal allows.
std::string error_label(const ErrorCode& code, TerminalFeatures features);

// "This is a bug in Corvane - please report it to the developers in
// community Discord (<chat>) with the full error output.", the link as a
// hyperlink where the terminal shows them.
std::string defect_report_paragraph(TerminalFeatures features);

// "Hint: You can read the description and possible fix at <doc_url>".
std::string hint_line(const ErrorCode& code);

// The lines L1..L2 of the span's file read through `linecache`, numbered,
// with carets under the span ("<No Code Info Available>" stands in for
// unreadable sources; Python errors are discarded). Needs the interpreter
// lock.
std::string render_source_snippet(const ast::RealSrcSpan& span);

// The message of an error that has no call stack: label and text, the
// snippet paragraph when given, the report paragraph when internal, the
// hint line.
std::string hint_with_code(const ErrorCode& code, std::string_view text, const std::optional<std::string>& snippet,
                           bool internal, TerminalFeatures features);

// The (major, minor) version of the running Python, which decides whether
// the note on imprecise locations is shown; tests put another one in.
struct PythonVersion {
  int major = 3;
  int minor = 11;
};
PythonVersion running_python_version();
void set_python_version_override(std::optional<PythonVersion> version);

// The message of an error that travelled with a call stack: header, the
// already rendered frame lines, the snippet of the innermost located span
// (`spans` innermost first), the label and text, the report paragraph when
// internal, the hint line. Needs the interpreter lock.
std::string traceback_message(std::string_view frame_lines, const std::vector<ast::SrcSpan>& spans,
                              const ErrorCode& code, std::string_view text, bool internal,
                              TerminalFeatures features);

}  // namespace corvane::python
