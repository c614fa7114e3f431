// DrawTags: which values of a counted batch are fresh ids it drew. A count
// draws stand-ins, since the ids a batch gets are known only once every
// batch before it is counted; a count that stages its writes keeps, for
// each staged value that is a stand-in, where it sits and which counter it
// came from, so that the writes become the batch's run by setting those
// values to the ids the batch is then given. What is a draw is followed
// through the program, never guessed from a value: a stand-in may equal a
// value of another sort.
//
// A tag is 0 for a value that is no draw, else 1 + the index of the draw's
// counter among the counts' FreshDraws, in the order the batch first drew
// from each.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/table.h"

namespace sarvik {

struct QueryEntry;

// The draws a count staged into one table's buffer (its removal keys when
// `removal`): where each sits with its stand-in, and its tag.
struct StagedDraws {
  TableId table;
  bool removal = false;
  std::vector<StagedValue> values;
  std::vector<std::uint8_t> tags;

  // Room for `n` more draws, made once per batch: a count's lists grow
  // from nothing in every batch.
  void reserve_more(std::size_t n) {
    if (values.capacity() - values.size() >= n) return;
    const std::size_t want = std::max(values.size() + n, 2 * values.capacity());
    values.reserve(want);
    tags.reserve(want);
  }
  void note(std::size_t row, std::size_t col, std::uint8_t tag, Value v) {
    values.push_back(StagedValue{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), v});
    tags.push_back(tag);
  }
};

class DrawTags {
 public:
  // The tags of a variable's rows, or null when none of them is a draw.
  const std::uint8_t* column(Variable v) const;
  // The variable is bound again: `rows` tags, all 0, for the caller to set.
  std::span<std::uint8_t> bind(Variable v, std::size_t rows);
  // The variable is bound to values none of which is a draw.
  void unbind(Variable v);

  // The tags an entry's values carry: null for a constant or a variable
  // without draws.
  const std::uint8_t* of_entry(const QueryEntry& e) const;
  // The same per entry.
  using EntryTags = absl::InlinedVector<const std::uint8_t*, 4>;
  EntryTags of_entries(std::span<const QueryEntry> entries) const;

  // The draws staged into the table's buffer, found once per batch rather
  // than per draw; the reference holds until the next call.
  StagedDraws& staged_into(TableId table, bool removal);
  std::span<StagedDraws> staged() { return staged_; }
  bool empty() const { return columns_.empty() && staged_.empty(); }
  // Forgets the variables' tags, which only the counting run reads,
  // keeping the staged draws.
  void forget_columns() noexcept { columns_.clear(); }
  // Forgets every draw, keeping the room of the staged lists for the next
  // count (an emptied list names no buffer).
  void clear() noexcept {
    columns_.clear();
    for (StagedDraws& d : staged_) {
      d.values.clear();
      d.tags.clear();
    }
  }

 private:
  std::vector<std::pair<Variable, std::vector<std::uint8_t>>> columns_;
  std::vector<StagedDraws> staged_;
};

}  // namespace sarvik
