// ConstraintDetectionError: the stand-in's constructors and debug form.
#include "corvane_zelqa_compiler/errors/constraint_detection_error.h"

#include "support/error_code_table.h"

namespace corvane::compiler {

ConstraintDetectionError ConstraintDetectionError::out_of_domain(std::string_view subs, std::string_view name) {
  std::string text = "Internal error: the subscript `";
  text += subs;
  text += "` for constraint `";
  text += name;
  text += "` is out of domain.";
  return with_code(ErrorCode{"CE", 400}, std::move(text));
}

ConstraintDetectionError ConstraintDetectionError::with_code(ErrorCode code, std::string text) {
  const ErrorCodeRow& row = error_code_row(code);
  return ConstraintDetectionError{row.code(), row.kind, row.internal, std::move(text)};
}

void write_debug(ast::DebugOut& o, const ConstraintDetectionError& e) {
  ast::write_record(o, "ConstraintDetectionError", ast::field("code", e.code.text()), ast::field("text", e.text));
}

}  // namespace corvane::compiler
