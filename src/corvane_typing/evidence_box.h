// EvidenceBox<R>: the box that a nested evidence record holds its inner
// level in. Boxes are immutable and shared (a copy is O(1)); releasing the
// last handle of a long chain of levels frees it without recursion.
#pragma once

#include <utility>

#include "support/hasher.h"
#include "support/rc.h"

namespace corvane::ast {
class DebugOut;
}

namespace corvane::typing {

template <class R>
class EvidenceBox {
 public:
  explicit EvidenceBox(R record) : cell_(new Cell(std::move(record))) {}
  const R& operator*() const { return cell_->record; }
  const R* operator->() const { return &cell_->record; }
  const R& get() const { return cell_->record; }
  // Boxes that share a cell are equal without comparing their records.
  friend bool operator==(const EvidenceBox& a, const EvidenceBox& b) {
    return a.cell_.get() == b.cell_.get() || a.get() == b.get();
  }

 private:
  struct Cell final : RcObject {
    explicit Cell(R r) : record(std::move(r)) {}
    R record;
  };
  Rc<const Cell> cell_;
};

// Hashing and the debug form of a box are those of its record.
template <class R>
void hash_into(Hasher& h, const EvidenceBox<R>& b) {
  hash_into(h, *b);
}
template <class R>
void write_debug(ast::DebugOut& o, const EvidenceBox<R>& b) {
  write_debug(o, *b);
}

}  // namespace corvane::typing
