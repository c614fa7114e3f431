// Frames are linked through the objects themselves, which live on the C
// stack of the application that pushed them, so pushing allocates nothing.
#include "corvane_zelqa_compiler/values/bound_frames.h"

namespace corvane::compiler {

namespace bound_frames {
thread_local const BoundFrame* g_top = nullptr;
}  // namespace bound_frames

BoundFrame::BoundFrame(const EvalValue* value) noexcept : value_(value), parent_(bound_frames::g_top) {
  bound_frames::g_top = this;
}

BoundFrame::~BoundFrame() { bound_frames::g_top = parent_; }

const EvalValue* frame_value(const ast::BoundVar& var) noexcept {
  const BoundFrame* top = bound_frames::g_top;
  if (top == nullptr || var.binder_index != 0 || var.var_offset != 0) return nullptr;
  return top->value_;
}

}  // namespace corvane::compiler
