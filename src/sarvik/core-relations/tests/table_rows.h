// The live rows of a table as plain numbers, in scan order, for tests that
// compare a table with what they expect.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sarvik/core-relations/database.h"

namespace sarvik::table_rows {

inline std::vector<std::vector<std::uint32_t>> rows_of(const Database& db, TableId t) {
  const WrappedTable& table = db.get_table(t);
  IdTaggedRowBuffer buf = table.scan(table->all().as_view());
  std::vector<std::vector<std::uint32_t>> out;
  buf.for_each([&](std::span<const Value> vals, RowId) {
    std::vector<std::uint32_t> r;
    for (Value v : vals) r.push_back(v.raw());
    out.push_back(std::move(r));
  });
  return out;
}

}  // namespace sarvik::table_rows
