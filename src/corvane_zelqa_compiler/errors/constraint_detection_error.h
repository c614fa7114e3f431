// ConstraintDetectionError: what the compiler carries of a failure of
// constraint detection: its code, class, internal flag and message. It
// stands in for the detection layer's own error until that layer exists;
// the out-of-domain case has its own code (CE 400) and text.
#pragma once

#include <string>

#include "corvane_ast/debug.h"
#include "support/error_code.h"

namespace corvane::compiler {

struct ConstraintDetectionError {
  ErrorCode code;
  ExceptionKind kind = ExceptionKind::ModelingError;
  bool internal = false;
  std::string text;

  // "Internal error: the subscript `{subs}` for constraint `{name}` is out
  // of domain." (E-CE0400).
  static ConstraintDetectionError out_of_domain(std::string_view subs, std::string_view name);
  // An error of another code (an e-graph conversion or model error), with
  // the class and internal flag of that code's row; an unknown code is an
  // InternalError.
  static ConstraintDetectionError with_code(ErrorCode code, std::string text);

  std::string message() const { return text; }
};

// ConstraintDetectionError { code: "E-CE0400", text: ".." }.
void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e);

}  // namespace corvane::compiler
