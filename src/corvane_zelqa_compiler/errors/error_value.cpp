// The box of Error values.
#include "corvane_zelqa_compiler/errors/error_value.h"

#include <utility>

namespace corvane::compiler {

namespace {
// Boxes a compile error in a shared node, so that an ErrorValue can carry it behind a pointer to
// the base type; error_of gets it back by a checked cast. The stored error is const, since copies
// of a value share it.
struct ErrorNode final : RcObject {
  explicit ErrorNode(CompileError e) : error(std::move(e)) {}
  const CompileError error;
};
}  // namespace

ErrorValue make_error_value(CompileError e) { return ErrorValue(Rc<const RcObject>(new ErrorNode(std::move(e)))); }

EvalValue error_value(CompileError e) { return EvalValue::error(make_error_value(std::move(e))); }

// The reference points into the node, so it is valid only while something keeps that node alive.
const CompileError& error_of(const ErrorValue& e) {
  const auto* node = dynamic_cast<const ErrorNode*>(e.raw());
  if (node == nullptr) throw InternalError("an error value without its error");
  return node->error;
}

void write_debug(ast::DebugOut& o, const ErrorValue& e) {
  const CompileError& err = error_of(e);
  o.tuple("ErrorValue")
      .field_with([&](ast::DebugOut& out) { ast::write_with_call_stack(out, err.error, err.call_stack.frames); })
      .finish();
}

}  // namespace corvane::compiler
