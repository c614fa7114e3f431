// A nesting guard for the recursive type operations (normalisation aside,
// which walks with an explicit stack): join, meet, equivalence and the
// subtyping order recurse into each other once per level of a type. The
// outermost call measures the nesting of its operands once (an explicit
// stack walk), so a type nested deeper than the limit stops at once with a
// clear internal error instead of exhausting the C stack; nested calls
// count levels and stop with the same error when the thread's stack runs
// low.
#pragma once

#include <cstddef>

#include "corvane_ast/type.h"

namespace corvane::typing {

class TypeDepthGuard {
 public:
  static constexpr std::size_t kMaxDepth = 2000;
  TypeDepthGuard(const ast::Type& a, const ast::Type& b);
  ~TypeDepthGuard() { --depth_; }
  TypeDepthGuard(const TypeDepthGuard&) = delete;
  TypeDepthGuard& operator=(const TypeDepthGuard&) = delete;

 private:
  static inline thread_local std::size_t depth_ = 0;
};

// The nesting depth of a type, counting the types reached through array
// specs and the types recorded on RangeNat and ElementOf expressions;
// stops counting past `limit`.
std::size_t type_depth(const ast::Type& t, std::size_t limit);

}  // namespace corvane::typing
