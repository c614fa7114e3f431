// Frames are linked through the objects themselves, which live on the C
// stack of the application that pushed them, so pushing allocates nothing.
#include "corvane_zelqa_compiler/values/bound_frames.h"

namespace corvane::compiler {

namespace bound_frames {
// Each thread has its own top, so applications on different threads don't see each other's values.
thread_local const BoundFrame* g_top = nullptr;
}  // namespace bound_frames

BoundFrame::BoundFrame(const EvalValue* value, const Compiler* compiler, std::span<const ResolvedName> names) noexcept
    : value_(value), compiler_(compiler), names_(names), parent_(bound_frames::g_top) {
  // parent_ has already saved the old top in the initializer list; this line may only follow that.
  bound_frames::g_top = this;
}

BoundFrame::BoundFrame(std::span<const PatternBinding> slots, const Compiler* compiler,
                       std::span<const ResolvedName> names) noexcept
    : value_(nullptr), slots_(slots), compiler_(compiler), names_(names), parent_(bound_frames::g_top) {
  bound_frames::g_top = this;
}

// This restores the saved parent without checking the current top, so frames must be destroyed in
// reverse order of construction.
BoundFrame::~BoundFrame() { bound_frames::g_top = parent_; }

const EvalValue* frame_value(const ast::BoundVar& var) noexcept {
  const BoundFrame* top = bound_frames::g_top;
  if (top == nullptr || var.binder_index != 0) return nullptr;
  // With two slots, offset 2 gives nullptr. An empty slot list falls through to value_, which the
  // pattern constructor leaves null, so it acts as a barrier.
  if (!top->slots_.empty()) return var.var_offset < top->slots_.size() ? &top->slots_[var.var_offset].value : nullptr;
  return var.var_offset == 0 ? top->value_ : nullptr;
}

const EvalValue* frame_name(const Compiler& compiler, Symbol name) noexcept {
  const BoundFrame* top = bound_frames::g_top;
  // Only the top frame is consulted, never its parents.
  if (top == nullptr || top->compiler_ != &compiler) return nullptr;
  for (const ResolvedName& r : top->names_) {
    // The pointer leads into the caller's array, which must outlive its use.
    if (r.name == name) return &r.value;
  }
  return nullptr;
}

}  // namespace corvane::compiler
