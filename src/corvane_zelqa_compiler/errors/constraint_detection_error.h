// ConstraintDetectionError: what the compiler holds of a failure of
// constraint detection. Detection's own error lives in the detection
// library, which builds on this one; it hands the compiler the error's
// code, exception class, internal flag, message and debug form, and the
// holder gives them back unchanged. The out-of-domain case of the hint
// mapping has its own constructor (CE 400).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "corvane_ast/debug.h"
#include "support/error_code.h"

namespace corvane::compiler {

// The debug form of the error the holder stands for.
class ConstraintDetectionErrorForm {
 public:
  virtual ~ConstraintDetectionErrorForm() = default;
  virtual void write_debug(ast::DebugOut& o) const = 0;
};

struct ConstraintDetectionError {
  ErrorCode code;
  ExceptionKind kind = ExceptionKind::ModelingError;
  bool internal = false;
  std::string text;
  // Shared, so that copies of an error (frames, tracebacks) cost nothing.
  std::shared_ptr<const ConstraintDetectionErrorForm> form;

  // "Internal error: the subscript `{subs}` for constraint `{name}` is out
  // of domain." (E-CE0400); its debug form is
  // ConstraintOutOfDomain { name: "..", subs: ".." }.
  static ConstraintDetectionError out_of_domain(std::string_view subs, std::string_view name);
  // An error of another code, with the class and internal flag of that
  // code's row and the given debug form; an unknown code is an
  // InternalError.
  static ConstraintDetectionError with_code(ErrorCode code, std::string text,
                                            std::shared_ptr<const ConstraintDetectionErrorForm> form);

  std::string message() const { return text; }
};

// The held error's debug form.
void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e);

}  // namespace corvane::compiler
