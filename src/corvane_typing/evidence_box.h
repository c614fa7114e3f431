// EvidenceBox<R>: the box that a nested evidence record holds its inner
// level in. Boxes are immutable and shared (a copy is O(1)); releasing the
// last handle of a long chain of levels frees it without recursion.
#pragma once

#include <utility>

#include "support/rc.h"

namespace corvane::typing {

template <class R>
class EvidenceBox {
 public:
  explicit EvidenceBox(R record) : cell_(new Cell(std::move(record))) {}
  const R& operator*() const { return cell_->record; }
  const R* operator->() const { return &cell_->record; }
  const R& get() const { return cell_->record; }

 private:
  struct Cell final : RcObject {
    explicit Cell(R r) : record(std::move(r)) {}
    R record;
  };
  Rc<const Cell> cell_;
};

}  // namespace corvane::typing
