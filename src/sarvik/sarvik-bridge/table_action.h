// TableAction: reads and writes one function's rows from inside a running
// action or primitive, with an execution state in hand. UnionAction stages
// unions into the union-find table the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/schema_math.h"

namespace sarvik_bridge {

class BackendEGraph;

// Where a row of a key may already be, as the caller of lookup_or_make
// knows it.
enum class KeyReach : std::uint8_t {
  // A stored row or a row the state created.
  kAnywhere,
  // Only a row the state created: the key holds an id the state drew,
  // which no stored row can have, so the table is not probed.
  kCreated,
  // Nowhere, as the caller vouches: the row is made without a look, and
  // the state does not remember it (ExecutionState::make_unremembered_col),
  // so the caller finds it by itself should the key come again.
  kNowhere,
};

class TableAction {
 public:
  // Over a declared function (faults otherwise, and while proofs are on).
  TableAction(const BackendEGraph& egraph, FunctionId func);

  // The key's value; a missing key yields none without a default, else a
  // row made from the default at the current timestamp, once per key in one
  // execution state. Thread-safe: it keeps no scratch state.
  std::optional<Value> lookup_or_default(sarvik::ExecutionState& state, std::span<const Value> key) const;
  // lookup_or_default of a table with a default (faults otherwise), its
  // value returned as is: an optional built on the stack and read back
  // whole waited on its byte stores, and so on every load the lookup had
  // begun, where a caller entering nodes one after another could have
  // started its next one.
  // `reach` says where the key's row may be.
  Value lookup_or_make(sarvik::ExecutionState& state, std::span<const Value> key,
                       KeyReach reach = KeyReach::kAnywhere) const;
  // Stages keys and value with the current timestamp (never subsumed).
  // Faults when `row` is not keys plus value.
  void insert(sarvik::ExecutionState& state, std::span<const Value> row);
  // Stages the removal of the key's row.
  void remove(sarvik::ExecutionState& state, std::span<const Value> key) const;

  TableId table() const { return table_; }
  const SchemaMath& table_math() const { return table_math_; }
  const std::optional<sarvik::MergeVal>& default_val() const { return default_; }
  CounterId timestamp() const { return timestamp_; }

  // Equal actions write the same table the same way (the scratch buffer is
  // not compared), so values that hold them compare by them.
  friend bool operator==(const TableAction& a, const TableAction& b);
  std::size_t hash() const;
  // "TableAction { table: TableId(2), table_math: SchemaMath { ... },
  // default: Some(Counter(CounterId(0))), timestamp: CounterId(2),
  // scratch: [] }"
  std::string debug() const;

 private:
  Value current_ts(const sarvik::ExecutionState& state) const;

  TableId table_;
  SchemaMath table_math_;
  std::optional<sarvik::MergeVal> default_;
  CounterId timestamp_;
  std::vector<Value> scratch_;
};

class UnionAction {
 public:
  explicit UnionAction(const BackendEGraph& egraph);

  // Stages (a, b, current timestamp) into the union-find table; the classes
  // merge when the staged writes are applied.
  void unite(sarvik::ExecutionState& state, Value a, Value b) const;

 private:
  TableId uf_table_;
  CounterId timestamp_;
};

}  // namespace sarvik_bridge
