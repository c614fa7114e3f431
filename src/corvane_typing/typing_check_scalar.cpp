// Checking an expression against one of the scalar types that the model
// reader and the shape and bound checks expect.
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing {

Result<LExpr, TypingError> TypingContext::check_natural(const LExpr& e) {
  return check(e, LType(scalar(Stage::Static, ScalarKind::Natural)));
}

Result<LExpr, TypingError> TypingContext::check_static_float(const LExpr& e) {
  return check(e, LType(scalar(Stage::Static, ScalarKind::Float)));
}

Result<LExpr, TypingError> TypingContext::check_float(const LExpr& e) {
  return check(e, LType(scalar(Stage::Dynamic, ScalarKind::Float)));
}

}  // namespace corvane::typing
