// A nesting guard for the recursive type operations (normalisation aside,
// which walks with an explicit stack): join, meet, equivalence and the
// subtyping order recurse into each other once per level of a type, so a
// type nested deeper than the limit stops with a clear internal error
// instead of exhausting the C stack.
#pragma once

#include <cstddef>

#include "support/internal_error.h"

namespace corvane::typing {

class TypeDepthGuard {
 public:
  static constexpr std::size_t kMaxDepth = 4000;
  TypeDepthGuard() {
    if (++depth_ > kMaxDepth) {
      --depth_;
      throw InternalError("type nesting is too deep for the subtyping operations (more than 4000 levels)");
    }
  }
  ~TypeDepthGuard() { --depth_; }
  TypeDepthGuard(const TypeDepthGuard&) = delete;
  TypeDepthGuard& operator=(const TypeDepthGuard&) = delete;

 private:
  static inline thread_local std::size_t depth_ = 0;
};

}  // namespace corvane::typing
