// A table's rows as plain numbers: loaded from them, and read back live in
// scan order, for tests that compare a table with what they expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/sorted_writes_table.h"

namespace sarvik::table_rows {

// A relation of `arity` columns, all of them its key.
inline TableId add_relation(Database& db, std::size_t arity) {
  return db.add_table(std::make_unique<SortedWritesTable>(arity, arity, std::nullopt, std::vector<ColumnId>{}, nullptr),
                      std::nullopt, {}, {});
}

// Stages `rows` into table `t` and merges them.
inline void load(Database& db, TableId t, const std::vector<std::vector<std::uint32_t>>& rows) {
  {
    ExecutionState state(db);
    for (const auto& r : rows) {
      std::vector<Value> vals;
      for (std::uint32_t x : r) vals.push_back(Value(x));
      state.stage_insert(t, vals);
    }
  }
  db.merge_all();
}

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
