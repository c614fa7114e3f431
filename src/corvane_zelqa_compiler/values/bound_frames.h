// The values bound by the lambda applications that evaluate their bodies
// without instantiating them: a stack of frames per thread, innermost on
// top. A frame holds the variables of the innermost binder (the whole
// argument for a one-variable lambda, the pattern's bindings by slot for a
// pattern that takes the argument apart); a barrier
// frame (no value) marks an evaluation whose tree binds nothing, such as
// an instantiated body or a stored definition, so that a bound variable in
// it never finds an enclosing application's value.
//
// A frame may also carry the values of the body's free names that its
// application resolved once for every element (placeholder data and
// decision variables), with the compiler they were resolved against.
#pragma once

#include <span>

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/symbol.h"

namespace corvane::compiler {

class Compiler;

// A free name of a body and the value it names in one compiler.
struct ResolvedName {
  Symbol name;
  EvalValue value;
};

class BoundFrame {
 public:
  // Pushes `value` (nullptr: a barrier) for the lifetime of the object,
  // with the names resolved against `compiler`.
  explicit BoundFrame(const EvalValue* value, const Compiler* compiler = nullptr,
                      std::span<const ResolvedName> names = {}) noexcept;
  // Pushes the bindings of a pattern, read by variable offset.
  BoundFrame(std::span<const PatternBinding> slots, const Compiler* compiler,
             std::span<const ResolvedName> names) noexcept;
  ~BoundFrame();
  BoundFrame(const BoundFrame&) = delete;
  BoundFrame& operator=(const BoundFrame&) = delete;

 private:
  const EvalValue* value_;
  std::span<const PatternBinding> slots_;
  const Compiler* compiler_;
  std::span<const ResolvedName> names_;
  const BoundFrame* parent_;
  friend const EvalValue* frame_value(const ast::BoundVar& var) noexcept;
  friend const EvalValue* frame_name(const Compiler& compiler, Symbol name) noexcept;
};

// The value the innermost frame binds to `var`, or nullptr when no frame
// binds it (no frame, a barrier, or a variable of another binder or slot).
const EvalValue* frame_value(const ast::BoundVar& var) noexcept;

// The value the innermost frame resolved for `name` in `compiler`, or
// nullptr (no frame, a barrier, another compiler, or a name not resolved).
const EvalValue* frame_name(const Compiler& compiler, Symbol name) noexcept;

}  // namespace corvane::compiler
