// Shared pieces of the bridge tests: plain-number rows of a table, and
// external functions with observable calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/tests/table_rows.h"

namespace sarvik_bridge::test_util {

using Row = std::vector<std::uint32_t>;
using sarvik::table_rows::rows_of;

inline std::vector<sarvik::Value> values(const Row& row) {
  std::vector<sarvik::Value> out;
  for (std::uint32_t x : row) out.push_back(sarvik::Value(x));
  return out;
}

// A relation of `arity` key columns, without a merge.
inline sarvik::TableId add_relation(sarvik::Database& db, std::size_t arity) {
  return db.add_table(std::make_unique<sarvik::SortedWritesTable>(arity, arity, std::nullopt,
                                                                  std::vector<sarvik::ColumnId>{}, nullptr),
                      std::nullopt, {}, {});
}

// Stages the rows and merges them.
inline void load(sarvik::Database& db, sarvik::TableId t, const std::vector<Row>& rows) {
  {
    sarvik::ExecutionState state(db);
    for (const Row& r : rows) state.stage_insert(t, values(r));
  }
  db.merge_all();
}

// x/2 for even x, nothing for odd x.
struct Half final : sarvik::ExternalFunction {
  std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<Half>(); }
  std::optional<sarvik::Value> invoke(sarvik::ExecutionState&, std::span<const sarvik::Value> args) override {
    if (args[0].raw() % 2 != 0) return std::nullopt;
    return sarvik::Value(args[0].raw() / 2);
  }
};

// x + 1, counting its calls.
struct Inc final : sarvik::ExternalFunction {
  explicit Inc(std::shared_ptr<std::atomic<std::uint64_t>> calls) : calls(std::move(calls)) {}
  std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<Inc>(calls); }
  std::optional<sarvik::Value> invoke(sarvik::ExecutionState&, std::span<const sarvik::Value> args) override {
    calls->fetch_add(1, std::memory_order_relaxed);
    return sarvik::Value(args[0].raw() + 1);
  }
  std::shared_ptr<std::atomic<std::uint64_t>> calls;
};

// Never yields a value.
struct Nothing final : sarvik::ExternalFunction {
  std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<Nothing>(); }
  std::optional<sarvik::Value> invoke(sarvik::ExecutionState&, std::span<const sarvik::Value>) override {
    return std::nullopt;
  }
};

}  // namespace sarvik_bridge::test_util
