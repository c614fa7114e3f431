// Bindings: the batch of matches an action program runs over, held column
// by column in one flat vector. While the join fills the batch (`push`),
// each variable of its first match owns a column of a few slots (as many
// as the previous batch needed), doubled (up to `max_batch_size`) each time
// the batch fills them: most batches of a small run hold one match, and
// filling 128 slots per variable for it was a large part of such a run,
// while widening every batch of a large run step by step was a part of
// that. A column that later matches do not fill reads the stale marker
// past its first match. The vector keeps its length across batches, and
// the slots of the other columns past the match count, which nothing
// reads, keep what an earlier batch left: filling them with the stale
// marker at every batch's first match had been a twentieth of a large
// saturation's time. Once the program
// runs, instructions bind their outputs as whole columns of exactly the
// match count (`insert`), or take a column out and put it back when they
// complete it in place (`take`, `replace`). Output columns get no padding:
// a one-off rule of a long expression binds one column per node on a batch
// of one match, and 128 slots each would cost half a kilobyte a node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

// The stale marker: a row whose first value is this is dead, and unused
// batch slots hold it.
inline constexpr Value kStaleValue = Value(0xFFFFFFFFu);

// A column taken out of a batch, to be written back with `replace`.
struct ExtractedBinding {
  Pooled<kValueVecs> vals;
  std::size_t offset = 0;
  Variable var;
};

class Bindings {
 public:
  // The batch size of the join's action batches.
  static constexpr std::size_t kMaxBatchSize = 128;

  // The slots each column has made for it by the first match, doubled as
  // later ones fill them.
  static constexpr std::size_t kFirstWidth = 4;

  // `first_width` is the slots of each column the first match makes: a
  // feed that knows its batches fill up makes them all at once.
  explicit Bindings(std::size_t max_batch_size = kMaxBatchSize, std::size_t first_width = kFirstWidth)
      : max_batch_size_(max_batch_size), first_width_(first_width) {}

  std::size_t matches() const { return matches_; }
  std::size_t max_batch_size() const { return max_batch_size_; }
  bool is_bound(Variable v) const { return offsets_.get(v) != nullptr; }
  // Whether no variable was ever bound since the last clear: the batch of a
  // rule without variables.
  bool binds_nothing() const { return offsets_.slot_count() == 0; }

  // Appends one match and returns the new match count. The first match of
  // a batch makes a column for every variable it binds; later ones fill only
  // the columns of `used`, which must all be bound in `match`. A batch that
  // already had a column inserted takes no more matches.
  //
  // A later match of the same `used`, with room left in the columns, is
  // written here, inline in the caller's loop: the join pushes every
  // match, and the call, the checks of the general path and the memo's
  // re-reading had cost most of a push's few dozen writes. Everything
  // else, and any fault, takes the general path.
  std::size_t push(const DenseIdMap<Variable, Value>& match, std::span<const Variable> used) {
    if (matches_ == 0 || matches_ >= width_ || inserted_ || !used_known_ || !used_all_columns_ ||
        used.size() != used_vars_.size()) {
      return push_general(match, used);
    }
    const std::span<const std::optional<Value>> slots = match.slots();
    const Variable* known = used_vars_.data();
    const std::size_t* offsets = used_offsets_.data();
    Value* at = data_->data() + matches_;
    for (std::size_t k = 0; k < used.size(); ++k) {
      const Variable v = used[k];
      // The general path writes every slot again, or faults.
      if (v != known[k] || v.index() >= slots.size() || !slots[v.index()]) return push_general(match, used);
      at[offsets[k]] = *slots[v.index()];
    }
    return ++matches_;
  }
  // Appends `rows.size() / used.size()` matches held row by row, each the
  // values of `used` in that order, and returns the new match count: the
  // batch `push` makes from matches binding exactly `used`, without a map
  // per match. `used` must be non-empty and name no variable twice.
  std::size_t push_rows(std::span<const Variable> used, std::span<const Value> rows);

  // Binds `v` to `column` (replacing an earlier binding). A batch that binds
  // nothing yet takes its match count from the column; otherwise the length
  // must equal the match count.
  void insert(Variable v, std::span<const Value> column);

  // The `matches()` values of a bound variable.
  std::span<const Value> column(Variable v) const;
  std::span<Value> column_mut(Variable v);

  // A copy of the column with `v` unbound; none when it was not bound.
  std::optional<ExtractedBinding> take(Variable v);
  // Writes the column back at its offset and binds its variable again.
  void replace(ExtractedBinding binding);

  // Empties the batch for reuse, keeping the vector's capacity.
  void clear();

 private:
  // push's every case: the first match, a widening, another `used`, and
  // the faults.
  std::size_t push_general(const DenseIdMap<Variable, Value>& match, std::span<const Variable> used);
  std::size_t offset_of(Variable v) const;
  // The offsets of the columns of `used`, in its order (kNoColumn for a
  // variable without one), found again only when `used` or the columns
  // changed: every match of a batch fills the same columns, and finding
  // each in the map per match had cost as much as the writes.
  std::span<const std::size_t> used_offsets(std::span<const Variable> used);
  // Whether the memo holds the offsets of exactly `used`.
  bool knows_offsets_of(std::span<const Variable> used) const {
    if (!used_known_ || used.size() != used_vars_.size()) return false;
    for (std::size_t k = 0; k < used.size(); ++k) {
      if (used[k] != used_vars_[k]) return false;
    }
    return true;
  }
  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
  // A later match's writes that `push` leaves to the general path (after
  // a widening, for another `used`, or to fault), finding the offsets of
  // `used` first when the memo does not hold them.
  void write_found(const DenseIdMap<Variable, Value>& match, std::span<const Variable> used);
  // Doubles every column's slots, keeping the matches pushed so far.
  void widen();
  // Writes the stale marker into every column's slots past the match count.
  void pad();
  // Takes n more values of the vector into use.
  void extend(std::size_t n);
  // The slots each column gets at a batch's first match.
  std::size_t first_match_width() const {
    return std::min<std::size_t>(std::max<std::size_t>(first_width_, 1), std::max<std::size_t>(max_batch_size_, 1));
  }

  Pooled<kValueVecs> data_;
  // The values of data_ in use; the rest are left from earlier batches.
  std::size_t size_ = 0;
  DenseIdMap<Variable, std::size_t> offsets_;
  std::size_t matches_ = 0;
  std::size_t max_batch_size_;
  // The slots of each column while matches are pushed, and the slots the
  // first match of a batch makes: at first the constructor's, after a clear
  // the last batch's match count rounded up to a power of two.
  std::size_t width_ = 0;
  std::size_t first_width_;
  // Whether a column was inserted since the last clear: from then on the
  // columns hold exactly `matches_` slots and cannot grow.
  bool inserted_ = false;
  // Whether columns of the first match's `used` variables hold slots past
  // the match count that are not stale, which a push with another `used`
  // must pad first.
  bool unpadded_ = false;
  // used_offsets' memo: the variables it was asked for and their offsets,
  // valid while used_known_.
  std::vector<Variable> used_vars_;
  std::vector<std::size_t> used_offsets_;
  bool used_known_ = false;
  // Whether every variable of the memo has a column.
  bool used_all_columns_ = false;
};

}  // namespace sarvik
