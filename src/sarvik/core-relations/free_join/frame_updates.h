// FrameUpdates: a batch of partial matches a join stage found, recorded as
// frames (bindings and narrowed atom subsets, closed by an end) rather than
// descended one by one. Draining applies each frame to a BindingInfo in
// order and runs the continuation once per frame; the batch is then empty
// and its subset numbering restarts at 0.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "sarvik/core-relations/free_join/binding_info.h"
#include "support/internal_error.h"

namespace sarvik {

class FrameUpdates {
 public:
  FrameUpdates() = default;
  // Room for `n` frames.
  static FrameUpdates with_capacity(std::size_t n);

  void push_binding(Variable var, Value val) { items_.push_back({Tag::PushBinding, var.raw(), val.raw()}); }
  void refine_atom(AtomId atom, Subset subset);
  void finish_frame() {
    items_.push_back({Tag::EndFrame, 0, 0});
    frame_end_ = items_.size();
    ++frames_;
  }
  // Drops the items since the last finished frame; their subsets wait for
  // the next drain.
  void rollback() { items_.resize(frame_end_); }

  std::size_t frames() const { return frames_; }

  // A bound on the matches below the finished frames, for a buffer that
  // weighs running them here against handing them on: per frame, the
  // product of the sizes of the subsets it narrows (at least 1), summed.
  // Atoms a frame leaves as they were do not count, so it is an estimate
  // of the work, not a limit on it. Stops counting once above `cap`.
  std::size_t work_estimate(std::size_t cap) const;

  // Applies the frames to `info` in order, calling cont() at each frame's
  // end, then releases every subset left and empties the batch.
  template <class F>
  void drain(BindingInfo& info, F&& cont);

  // Moves the recorded frames out (for a task), leaving this batch empty.
  FrameUpdates take() { return std::exchange(*this, FrameUpdates()); }

 private:
  enum class Tag : std::uint32_t { PushBinding = 0, RefineAtom = 1, EndFrame = 2 };
  struct Item {
    Tag tag;
    std::uint32_t a;
    std::uint32_t b;
  };

  void reset() {
    items_.clear();
    subsets_.clear();
    frames_ = 0;
    frame_end_ = 0;
  }

  // A stage deep in a join mostly records one frame of a few items: held
  // inline, recording it allocates nothing.
  using Items = absl::InlinedVector<Item, 8>;
  using Subsets = absl::InlinedVector<std::optional<Subset>, 2>;

  Subsets subsets_;
  Items items_;
  std::size_t frames_ = 0;
  std::size_t frame_end_ = 0;
};

inline std::size_t FrameUpdates::work_estimate(std::size_t cap) const {
  std::size_t total = 0;
  std::size_t frame = 1;
  for (std::size_t i = 0; i < frame_end_; ++i) {
    const Item& item = items_[i];
    if (item.tag == Tag::RefineAtom) {
      const std::optional<Subset>& slot = subsets_[item.b];
      const std::size_t rows = slot ? slot->size() : 0;
      // Saturates rather than overflows: only the comparison with cap counts.
      frame = rows != 0 && frame > cap / rows ? cap + 1 : frame * std::max<std::size_t>(rows, 1);
    } else if (item.tag == Tag::EndFrame) {
      total += frame;
      if (total > cap) return total;
      frame = 1;
    }
  }
  return total;
}

template <class F>
void FrameUpdates::drain(BindingInfo& info, F&& cont) {
  // The continuation may record into other batches, never this one; the
  // items are applied from a moved-out list so a throw leaves this batch
  // empty too.
  Items items = std::move(items_);
  Subsets subsets = std::move(subsets_);
  reset();
  for (const Item& item : items) {
    switch (item.tag) {
      case Tag::PushBinding: info.bindings.insert(Variable(item.a), Value(item.b)); break;
      case Tag::RefineAtom: {
        std::optional<Subset>& slot = subsets.at(item.b);
        if (!slot) throw corvane::InternalError("a frame refers to a subset that was already applied");
        info.set_subset(AtomId(item.a), std::move(*slot));
        slot.reset();
        break;
      }
      case Tag::EndFrame: cont(); break;
    }
  }
}

}  // namespace sarvik
