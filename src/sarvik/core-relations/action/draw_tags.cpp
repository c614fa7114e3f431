// The draws of a counted batch, followed from variable to variable.
#include "sarvik/core-relations/action/draw_tags.h"

#include "sarvik/core-relations/action/instr.h"

namespace sarvik {

const std::uint8_t* DrawTags::column(Variable v) const {
  for (const auto& [var, tags] : columns_) {
    if (var == v) return tags.data();
  }
  return nullptr;
}

std::span<std::uint8_t> DrawTags::bind(Variable v, std::size_t rows) {
  for (auto& [var, tags] : columns_) {
    if (var != v) continue;
    // Rebinding resets the tags in place, so a variable never has two entries here.
    tags.assign(rows, 0);
    return tags;
  }
  columns_.emplace_back(v, std::vector<std::uint8_t>(rows, 0));
  return columns_.back().second;
}

void DrawTags::unbind(Variable v) {
  // With the entry gone, column answers null; a variable that has none is left as it was.
  std::erase_if(columns_, [&](const auto& c) { return c.first == v; });
}

const std::uint8_t* DrawTags::of_entry(const QueryEntry& e) const { return e.is_var() ? column(e.as_var()) : nullptr; }

DrawTags::EntryTags DrawTags::of_entries(std::span<const QueryEntry> entries) const {
  EntryTags out;
  // Nulls are pushed too, so out[k] belongs to entries[k]: a constant between two drawn variables
  // gives tags, null, tags.
  for (const QueryEntry& e : entries) out.push_back(of_entry(e));
  return out;
}

StagedDraws& DrawTags::staged_into(TableId table, bool removal) {
  for (StagedDraws& d : staged_) {
    // A list emptied by clear still matches, so its room is reused; inserts and removals of one
    // table stay in separate lists.
    if (d.table == table && d.removal == removal) return d;
  }
  return staged_.emplace_back(StagedDraws{table, removal, {}, {}});
}

}  // namespace sarvik
