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
  void reset() noexcept {
    for (std::size_t k = 0; k < live_; ++k) slot_of_[columns_[k].var.index()] = 0;
    live_ = 0;
  }

  // The variable is bound again: `rows` flags, all clear, for the caller
  // to set where the row's value is an id it drew.
  std::span<std::uint8_t> bind(Variable v, std::size_t rows) {
    Column& c = find_or_add(v);
    c.rows.assign(rows, 0);
    return c.rows;
  }
  // The variable is bound to values none of which is known to be fresh.
  void unbind(Variable v) noexcept {
    const std::size_t k = slot(v);
    if (k == kNone) return;
    // The last live column takes its place; the order is never read.
    const std::size_t last = live_ - 1;
    if (k != last) {
      std::swap(columns_[k], columns_[last]);
      slot_of_[columns_[k].var.index()] = static_cast<std::uint32_t>(k + 1);
    }
    slot_of_[v.index()] = 0;
    --live_;
  }
  // The flags of the variable's rows, or null when none is known fresh.
  const std::uint8_t* column(Variable v) const noexcept {
    const std::size_t k = slot(v);
    return k == kNone ? nullptr : columns_[k].rows.data();
  }
  bool empty() const noexcept { return live_ == 0; }

 private:
  struct Column {
    Variable var;
    std::vector<std::uint8_t> rows;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Found by the variable's index rather than by a scan of the live
  // columns: every instruction that binds a variable asks, so a scan made
  // a program of many variables (one long action of lets and unions)
  // quadratic in its length.
  std::size_t slot(Variable v) const noexcept {
    const std::size_t i = v.index();
    return i < slot_of_.size() && slot_of_[i] != 0 ? slot_of_[i] - 1 : kNone;
  }

  Column& find_or_add(Variable v) {
    if (const std::size_t k = slot(v); k != kNone) return columns_[k];
    if (live_ == columns_.size()) columns_.push_back(Column{v, {}});
    const std::size_t k = live_++;
    columns_[k].var = v;
    if (v.index() >= slot_of_.size()) slot_of_.resize(v.index() + 1, 0);
    slot_of_[v.index()] = static_cast<std::uint32_t>(k + 1);
    return columns_[k];
  }

  // The first `live_` columns are the run's; those after them keep their
  // storage for later runs.
  std::vector<Column> columns_;
  // By variable index: 1 + its live column, 0 for none.
  std::vector<std::uint32_t> slot_of_;
  std::size_t live_ = 0;
};

}  // namespace sarvik
