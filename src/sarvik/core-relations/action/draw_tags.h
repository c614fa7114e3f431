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

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

struct QueryEntry;

// A value a count staged that is a draw: the `col`-th value of the `row`-th
// row (or removal key) staged into the table's buffer since its last flush.
struct StagedDraw {
  TableId table;
  bool removal = false;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint8_t tag = 0;
  Value value;
};

class DrawTags {
 public:
  // The tags of a variable's rows, or null when none of them is a draw.
  const std::uint8_t* column(Variable v) const;
  // The variable is bound again: `rows` tags, all 0, for the caller to set.
  std::span<std::uint8_t> bind(Variable v, std::size_t rows);
  // The variable is bound to values none of which is a draw.
  void unbind(Variable v);

  // Per entry, the tags its values carry (null for a constant or a
  // variable without draws).
  using EntryTags = absl::InlinedVector<const std::uint8_t*, 4>;
  EntryTags of_entries(std::span<const QueryEntry> entries) const;

  void note(StagedDraw draw) { staged_.push_back(draw); }
  std::span<const StagedDraw> staged() const { return staged_; }

 private:
  std::vector<std::pair<Variable, std::vector<std::uint8_t>>> columns_;
  std::vector<StagedDraw> staged_;
};

}  // namespace sarvik
