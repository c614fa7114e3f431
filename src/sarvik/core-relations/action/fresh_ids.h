// FreshIds: which rows of a batch hold, in a variable, an id the running
// program has just drawn for a row it created. No stored row holds such an
// id (the tables change only at the next merge, and the counter gives each
// id once), so a lookup whose key holds one misses without a probe: a
// proof term built over a term built just before it, as most of a proof
// run's terms are, had cost a probe of the largest tables per nesting level.
// Followed from instruction to instruction and never guessed from a value:
// an id drawn now may equal a value of another sort that a table does hold.
//
// A count follows its draws in DrawTags instead; this is for every other
// run, where the draws are ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class FreshIds {
 public:
  // A new program run: no variable holds a fresh id. The rows' storage is
  // kept for the next run.
  void reset() noexcept { live_ = 0; }

  // The variable is bound again: `rows` flags, all clear, for the caller
  // to set where the row's value is an id it drew.
  std::span<std::uint8_t> bind(Variable v, std::size_t rows) {
    Column& c = find_or_add(v);
    c.rows.assign(rows, 0);
    return c.rows;
  }
  // The variable is bound to values none of which is known to be fresh.
  void unbind(Variable v) noexcept {
    for (std::size_t k = 0; k < live_; ++k) {
      if (columns_[k].var != v) continue;
      // The last live column takes its place; the order is never read.
      std::swap(columns_[k], columns_[live_ - 1]);
      --live_;
      return;
    }
  }
  // The flags of the variable's rows, or null when none is known fresh.
  const std::uint8_t* column(Variable v) const noexcept {
    for (std::size_t k = 0; k < live_; ++k) {
      if (columns_[k].var == v) return columns_[k].rows.data();
    }
    return nullptr;
  }
  bool empty() const noexcept { return live_ == 0; }

 private:
  struct Column {
    Variable var;
    std::vector<std::uint8_t> rows;
  };

  Column& find_or_add(Variable v) {
    for (std::size_t k = 0; k < live_; ++k) {
      if (columns_[k].var == v) return columns_[k];
    }
    if (live_ == columns_.size()) columns_.push_back(Column{v, {}});
    Column& c = columns_[live_++];
    c.var = v;
    return c;
  }

  // The first `live_` columns are the run's; those after them keep their
  // storage for later runs.
  std::vector<Column> columns_;
  std::size_t live_ = 0;
};

}  // namespace sarvik
