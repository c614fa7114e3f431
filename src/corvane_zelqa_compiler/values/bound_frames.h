// The values bound by the lambda applications that evaluate their bodies
// without instantiating them: a stack of frames per thread, innermost on
// top. A frame holds the one variable of the innermost binder; a barrier
// frame (no value) marks an evaluation whose tree binds nothing, such as
// an instantiated body or a stored definition, so that a bound variable in
// it never finds an enclosing application's value.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class BoundFrame {
 public:
  // Pushes `value` (nullptr: a barrier) for the lifetime of the object.
  explicit BoundFrame(const EvalValue* value) noexcept;
  ~BoundFrame();
  BoundFrame(const BoundFrame&) = delete;
  BoundFrame& operator=(const BoundFrame&) = delete;

 private:
  const EvalValue* value_;
  const BoundFrame* parent_;
  friend const EvalValue* frame_value(const ast::BoundVar& var) noexcept;
};

// The value the innermost frame binds to `var`, or nullptr when no frame
// binds it (no frame, a barrier, or a variable of another binder or slot).
const EvalValue* frame_value(const ast::BoundVar& var) noexcept;

}  // namespace corvane::compiler
