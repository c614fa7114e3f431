// GeneralPaths: the reference evaluation switched on for a scope, so a test
// can compare a fast path with the general one in the same run.
#pragma once

#include "corvane_zelqa_compiler/functions/reference_evaluation.h"

namespace corvane::compiler {

// Turns the general paths on for its lifetime.
class GeneralPaths {
 public:
  GeneralPaths() : before_(reference_evaluation()) { set_reference_evaluation(true); }
  ~GeneralPaths() { set_reference_evaluation(before_); }
  GeneralPaths(const GeneralPaths&) = delete;
  GeneralPaths& operator=(const GeneralPaths&) = delete;

 private:
  bool before_;
};

}  // namespace corvane::compiler
